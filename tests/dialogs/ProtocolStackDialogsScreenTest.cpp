// Each dialog opens once on the display module, under Xvfb.

#include <gtest/gtest.h>

#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "dialogs/DialogScreenSupport.h"
#include "platform/ui/ScreenInspection.h"

TEST(ProtocolStackDialogsScreen, OpenCommunicationShowsThePortsDefaults)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CDeviceSettingsList tree;
    tree.push_back(std::make_unique<CDeviceSettings>());
    tree[0]->Init("", "", "CANopen", "IXXAT", "CAN0");
    CProtocolStackSettings defaults;
    defaults.Init(500000, 650);
    tree[0]->SetDefaultProtocolStackSettings(&defaults);
    for (DWORD rate : {250000u, 500000u, 1000000u})
    {
        auto element = std::make_unique<CProtocolStackSettings>();
        element->Init(rate, 0);
        tree[0]->AddProtocolStackSettings(std::move(element));
    }
    const CStringArray stacks = {"CANopen"};
    COpenCommunicationDlg dialog;
    dialog.SetSettings(&tree, &stacks, "", "", "", 0, 0);
    INT_PTR result = 0;
    EXPECT_GT(screen_test::ShowAndConfirm(scope, dialog, COpenCommunicationDlg::IDC_BAUDRATE, result), 2u);
    EXPECT_EQ(result, IDOK);
    std::string port;
    ULONGLONG baudrate = 0, timeout = 0;
    dialog.GetSettings(nullptr, nullptr, &port, &baudrate, &timeout);
    EXPECT_EQ(port, "CAN0");
    EXPECT_EQ(baudrate, 500000u);
    EXPECT_EQ(timeout, 650u) << "the box's text came back through the widget";
}

TEST(ProtocolStackDialogsScreen, OpenGatewayShowsTheFirstGateway)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CGatewaySettingsList gateways;
    gateways.push_back(std::make_unique<CGatewaySettings>());
    gateways[0]->Init("ZUNA2 P", "CANopen");
    COpenGatewayDlg dialog;
    dialog.SetGatewaySettingsList(&gateways);
    INT_PTR result = 0;
    EXPECT_GT(screen_test::ShowAndConfirm(scope, dialog, COpenGatewayDlg::IDC_NODE_ID, result), 2u);
    EXPECT_EQ(result, IDOK);
    std::string gateway;
    BYTE nodeId = 0;
    WORD network = 0;
    dialog.GetSettings(&gateway, nullptr, &nodeId, &network);
    EXPECT_EQ(gateway, "ZUNA2 P");
    EXPECT_EQ(nodeId, 1);
    EXPECT_EQ(network, 1);
}

namespace
{
void AddRecord(CDeviceSettingsList& tree, const char* stack, const char* interfaceName, const char* port,
               std::initializer_list<DWORD> rates)
{
    tree.push_back(std::make_unique<CDeviceSettings>());
    tree.back()->Init("", "", stack, interfaceName, port);
    for (DWORD rate : rates)
    {
        auto element = std::make_unique<CProtocolStackSettings>();
        element->Init(rate, 0);
        tree.back()->AddProtocolStackSettings(std::move(element));
    }
}
} // namespace

TEST(ProtocolStackDialogsScreen, EveryDropDownShowsItsSelectionAfterItsListChanged)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CDeviceSettingsList tree;
    AddRecord(tree, "TARLO SERIAL V2", "USB", "USB0", {115200});
    AddRecord(tree, "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", {125000, 1000000});
    AddRecord(tree, "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN1", {500000});
    AddRecord(tree, "INFOTEAM SERIAL", "RS232", "", {});
    const CStringArray stacks = {"TARLO SERIAL V2", "CANopen", "INFOTEAM SERIAL"};
    COpenCommunicationDlg dialog;
    dialog.SetSettings(&tree, &stacks, "TARLO SERIAL V2", "USB", "USB0", 115200, 100);
    const int lists[] = {COpenCommunicationDlg::IDC_PROTOCOL_STACK_NAME, COpenCommunicationDlg::IDC_INTERFACE_NAME,
                         COpenCommunicationDlg::IDC_PORT_NAME, COpenCommunicationDlg::IDC_BAUDRATE};
    // Each choice of a stack (or a port) refills the lists below it; the stack list's index
    // 0 is the first stack of the tree.
    const std::pair<int, int> choices[] = {{lists[0], 1}, {lists[0], 0}, {lists[0], 1}, {lists[2], 1},
                                           {lists[0], 2}, {lists[0], 1}};
    size_t next = 0;
    int settle = 0;
    std::vector<std::string> faults;
    screen_test::CProbe probe;
    probe.step = [&] {
        if (scope.backend->CaptureWindow(dialog).pixels.empty() || ++settle < 3)
            return false;
        settle = 0;
        const CRasterImage before = scope.backend->CaptureWindow(dialog);
        screen_test::RedrawWhole(dialog);
        const CRasterImage after = scope.backend->CaptureWindow(dialog);
        for (int id : lists)
        {
            auto* combo = dialog.GetControl<CComboBox>(id);
            const std::string selected = combo->GetCurSel() >= 0 ? combo->GetLBText(combo->GetCurSel()) : "";
            const std::string step = next == 0 ? "at opening" : "after choice " + std::to_string(next);
            if (screen_test::ShownChoiceText(dialog, id) != selected)
                faults.push_back(step + ": list " + std::to_string(id) + " holds \"" +
                                 screen_test::ShownChoiceText(dialog, id) + "\", not \"" + selected + "\"");
            const CRect r = combo->GetWindowRect();
            bool same = before.width == after.width && before.height == after.height && !before.pixels.empty();
            for (int y = r.top; same && y < std::min<LONG>(r.top + 20, before.height); ++y)
                for (int x = r.left; same && x < std::min<LONG>(r.right, before.width); ++x)
                    same = before.Pixel(x, y) == after.Pixel(x, y);
            if (!same)
                faults.push_back(step + ": list " + std::to_string(id) + " was not drawn anew (\"" + selected + "\")");
        }
        if (next == std::size(choices))
        {
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            return true;
        }
        dialog.GetControl<CComboBox>(choices[next].first)->UserSelect(choices[next].second);
        ++next;
        return false;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(next, std::size(choices));
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
    std::string stack, interfaceName, port;
    ULONGLONG baudrate = 0;
    dialog.GetSettings(&stack, &interfaceName, &port, &baudrate, nullptr);
    EXPECT_EQ(stack, "CANopen");
    EXPECT_EQ(interfaceName, "IXXAT_USB-to-CAN compact 0");
    EXPECT_EQ(port, "CAN0");
}
