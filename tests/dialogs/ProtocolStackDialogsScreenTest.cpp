// Each dialog opens once on the display module, under Xvfb.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenDeviceDlg.h"
#include "dialogs/OpenDriveAndPlcDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "dialogs/DialogScreenSupport.h"
#include "platform/MessageService.h"
#include "platform/ui/ScreenReading.h"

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
void AddRecord(CDeviceSettingsList& tree, const char* virtualDevice, const char* device, const char* stack,
               const char* interfaceName, const char* port, std::initializer_list<DWORD> rates)
{
    tree.push_back(std::make_unique<CDeviceSettings>());
    tree.back()->Init(virtualDevice, device, stack, interfaceName, port);
    for (DWORD rate : rates)
    {
        auto element = std::make_unique<CProtocolStackSettings>();
        element->Init(rate, 0);
        tree.back()->AddProtocolStackSettings(std::move(element));
    }
}

void AddRecord(CDeviceSettingsList& tree, const char* stack, const char* interfaceName, const char* port,
               std::initializer_list<DWORD> rates)
{
    AddRecord(tree, "", "", stack, interfaceName, port, rates);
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
    const std::vector<int> lists = {COpenCommunicationDlg::IDC_PROTOCOL_STACK_NAME,
                                    COpenCommunicationDlg::IDC_INTERFACE_NAME, COpenCommunicationDlg::IDC_PORT_NAME,
                                    COpenCommunicationDlg::IDC_BAUDRATE};
    // Each choice of a stack (or a port) refills the lists below it; the stack list's index
    // 0 is the first stack of the tree.
    const std::vector<screen_test::SListPick> picks = {{lists[0], 1}, {lists[0], 0}, {lists[0], 1},
                                                       {lists[2], 1}, {lists[0], 2}, {lists[0], 1}};
    const screen_test::SPicksShown shown = screen_test::ShowPicks(scope, dialog, lists, picks);
    EXPECT_EQ(shown.result, IDOK);
    EXPECT_EQ(shown.made, picks.size());
    for (const std::string& fault : shown.faults)
        ADD_FAILURE() << fault;
    std::string stack, interfaceName, port;
    ULONGLONG baudrate = 0;
    dialog.GetSettings(&stack, &interfaceName, &port, &baudrate, nullptr);
    EXPECT_EQ(stack, "CANopen");
    EXPECT_EQ(interfaceName, "IXXAT_USB-to-CAN compact 0");
    EXPECT_EQ(port, "CAN0");
}

TEST(ProtocolStackDialogsScreen, TheOtherOpenDialogsShowTheirSelectionsAfterEveryPick)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CDeviceSettingsList tree;
    AddRecord(tree, "DRIVE 2", "ZUNA2", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", {125000, 1000000});
    AddRecord(tree, "DRIVE 2", "ZUNA2", "TARLO SERIAL V2", "RS232", "COM1", {115200});
    AddRecord(tree, "DRIVE 2", "ZUNA", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN1", {500000});
    const CStringArray virtualDevices = {"DRIVE 2"};
    COpenDeviceDlg device;
    device.SetSettings(&tree, &virtualDevices, "ZUNA2", "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", 1000000, 100);
    COpenDriveDlg drive;
    drive.SetDeviceNames({"ZUNA2", "ZUNA"});
    COpenPlcDlg plc;
    plc.SetDeviceNames({"ZUNA2 P", "ZUNA P"});
    CGatewaySettingsList gateways;
    for (const char* name : {"ZUNA2 P", "ZUNA P"})
    {
        gateways.push_back(std::make_unique<CGatewaySettings>());
        gateways.back()->Init(name, "CANopen");
    }
    COpenGatewayDlg gateway;
    gateway.SetGatewaySettingsList(&gateways);

    using D = COpenDeviceDlg;
    using G = COpenGatewayDlg;
    constexpr int nodes = COpenNodeDeviceDlg::IDC_NODE_ID;
    struct SCase
    {
        const char* name;
        CDialog& dialog;
        std::vector<int> lists;
        std::vector<screen_test::SListPick> picks;
    };
    // A pick of a name above refills the lists below it.
    const SCase cases[] = {
        {"Open Device", device,
         {D::IDC_DEVICE_NAME, D::IDC_PROTOCOL_STACK_NAME, D::IDC_INTERFACE_NAME, D::IDC_PORT_NAME, D::IDC_BAUDRATE},
         {{D::IDC_PROTOCOL_STACK_NAME, 1}, {D::IDC_DEVICE_NAME, 1}, {D::IDC_DEVICE_NAME, 0}, {D::IDC_BAUDRATE, 0}}},
        {"Open Drive", drive, {COpenDriveDlg::IDC_DRIVE_NAME, nodes},
         {{COpenDriveDlg::IDC_DRIVE_NAME, 1}, {nodes, 126}, {nodes, 0}}},
        {"Open PLC", plc, {COpenPlcDlg::IDC_PLC_NAME, nodes}, {{COpenPlcDlg::IDC_PLC_NAME, 1}, {nodes, 9}}},
        {"Open Gateway", gateway, {G::IDC_GATEWAY_NAME, G::IDC_PROTOCOL_STACK_NAME, G::IDC_NODE_ID, G::IDC_REMOTE_NETWORK_ID},
         {{G::IDC_GATEWAY_NAME, 1}, {G::IDC_NODE_ID, 4}, {G::IDC_REMOTE_NETWORK_ID, 2}, {G::IDC_GATEWAY_NAME, 0}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const screen_test::SPicksShown shown = screen_test::ShowPicks(scope, c.dialog, c.lists, c.picks, IDCANCEL);
        EXPECT_EQ(shown.made, c.picks.size());
        for (const std::string& fault : shown.faults)
            ADD_FAILURE() << fault;
    }
}

namespace
{
// The X key symbols of Home, End, Return and Escape (X11/keysym.h, whose macros stay out of the
// tests).
constexpr unsigned long keyHome = 0xFF50;
constexpr unsigned long keyEnd = 0xFF57;
constexpr unsigned long keyReturn = 0xFF0D;
constexpr unsigned long keyEscape = 0xFF1B;
constexpr unsigned long keyDown = 0xFF54;

CPoint FieldCentre(const CDialog& dialog, int id)
{
    // A drop-down list's template height counts its dropped part: its field is the top row.
    const CRect r = dialog.GetDlgItem(id)->GetWindowRect();
    return CPoint((r.left + r.right) / 2, r.top + 8);
}
} // namespace

// An invalid time-out, then what a user does next. A click on Open, or on a drop-down list: the
// check on leaving the box refuses the move, and that one action shows its warning once; Open does
// not run its own check after it, whether the user lets the button go at once or only once the
// warning is up, and the list never drops. While the warning is up the dialog takes nothing:
// clicks and keys given to it then are not acted on once the box is confirmed. Cancel and the
// close box leave at once, without the warning.
TEST(ProtocolStackDialogsScreen, AnInvalidTimeoutWarnsOncePerActionAndNeverOnLeaving)
{
    ZUNA_ON_SCREEN();
    using Input = screen_test::SWindowInput;
    using D = COpenCommunicationDlg;
    struct SCase
    {
        const char* name;
        // The action that follows the typing, and what comes while a box is up; by the centres of
        // Open, Cancel and the stack list's field.
        std::function<void(Input& now, Input& whileShown, CPoint open, CPoint cancel, CPoint list)> act;
        bool warns; // else the dialog ends as cancelled, by itself
    };
    const SCase cases[] = {
        {"a quick click on Open", [](Input& now, Input&, CPoint open, CPoint, CPoint) { now.Click(open); }, true},
        {"Open let go while the box shows",
         [](Input& now, Input& whileShown, CPoint open, CPoint, CPoint) {
             now.Button(open, true);
             whileShown.Button(open, false);
         },
         true},
        {"clicks on Open and Cancel and Return while the box shows",
         [](Input& now, Input& whileShown, CPoint open, CPoint cancel, CPoint) {
             now.Click(open);
             whileShown.Click(open).Click(cancel).Key(keyReturn);
         },
         true},
        {"a click on the stack list", [](Input& now, Input&, CPoint, CPoint, CPoint list) { now.Click(list); }, true},
        // Keys typed right after the click wait behind it and go with it: into neither the box
        // that kept the focus nor the list.
        {"a click on the stack list and keys behind it",
         [](Input& now, Input&, CPoint, CPoint, CPoint list) { now.Click(list).Key('7').Key(keyDown); }, true},
        {"a click on Cancel", [](Input& now, Input&, CPoint, CPoint cancel, CPoint) { now.Click(cancel); }, false},
        {"the close box", [](Input& now, Input&, CPoint, CPoint, CPoint) { now.CloseBox(); }, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen_test::CScreenScope scope;
        ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
        CDeviceSettingsList tree;
        AddRecord(tree, "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", {500000});
        AddRecord(tree, "TARLO SERIAL V2", "USB", "USB0", {115200});
        const CStringArray stacks = {"CANopen", "TARLO SERIAL V2"};
        COpenCommunicationDlg dialog;
        dialog.SetSettings(&tree, &stacks, "", "", "", 0, 0);
        std::unique_ptr<screen_test::CBoxCount> boxes;
        // A list that drops is closed again by Escape.
        std::unique_ptr<screen_test::CPopupWatch> popup;
        screen_test::CProbe probe;
        int step = 0, rounds = 0, stackBefore = -2, stackAfter = -2;
        bool focusBack = false, stillOpen = false;
        std::string timeoutAfter;
        probe.step = [&] {
            if (scope.backend->CaptureWindow(dialog).pixels.empty() || ++rounds < 3)
                return false;
            CWnd* timeout = dialog.GetDlgItem(D::IDC_TIMEOUT);
            auto* stackList = dialog.GetControl<CComboBox>(D::IDC_PROTOCOL_STACK_NAME);
            if (step == 0)
            {
                timeout->SetWindowText("12x");
                dialog.GotoDlgCtrl(timeout);
                stackBefore = stackList->GetCurSel();
                step = 1;
                rounds = 0;
                return false;
            }
            if (step == 1)
            {
                const auto centre = [&](int id) {
                    const CRect r = dialog.GetDlgItem(id)->GetWindowRect();
                    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                };
                Input now = screen_test::InputTo(dialog), whileShown = screen_test::InputTo(dialog);
                c.act(now, whileShown, centre(IDOK), centre(IDCANCEL), FieldCentre(dialog, D::IDC_PROTOCOL_STACK_NAME));
                boxes = std::make_unique<screen_test::CBoxCount>(ApplicationTitle(), 4000, whileShown);
                popup = std::make_unique<screen_test::CPopupWatch>(std::vector<unsigned long>{keyEscape});
                screen_test::Send(now);
                step = 2;
                return false;
            }
            // Once the look for a further box is over.
            if (!c.warns || !boxes->Done())
                return false;
            stillOpen = true;
            focusBack = CWnd::GetFocus() == timeout;
            stackAfter = stackList->GetCurSel();
            timeoutAfter = timeout->GetWindowText();
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
            return true;
        };
        probe.dialog = &dialog;
        probe.Start(c.warns ? 60000 : 20000);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_TRUE(boxes);
        boxes->Stop();
        popup->Stop();
        EXPECT_FALSE(popup->Result().found) << "a list dropped";
        if (c.warns)
        {
            EXPECT_EQ(boxes->Result(), 1) << "\"Enter a positive integer.\" boxes for one action";
            EXPECT_TRUE(stillOpen) << "the refused time-out keeps the dialog open";
            EXPECT_TRUE(focusBack) << "the box that refused the text sends the focus back to it";
            EXPECT_EQ(stackAfter, stackBefore) << "the list pressed took a choice";
            EXPECT_EQ(timeoutAfter, "12x") << "a key went into the box that kept the focus";
        }
        else
        {
            EXPECT_EQ(boxes->Result(), 0) << "leaving asked to repair the time-out";
            EXPECT_FALSE(probe.done) << "the dialog did not end by the user's action";
        }
    }
}

// Node ids 1 to 127 drop within the screen as a list that scrolls. The last one is picked there
// with the keys a user would press; dropped again, Home scrolls back and a click picks the first.
TEST(ProtocolStackDialogsScreen, TheNodeIdsDropWithinTheScreenAndScroll)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CGatewaySettingsList gateways;
    gateways.push_back(std::make_unique<CGatewaySettings>());
    gateways[0]->Init("ZUNA2 P", "CANopen");
    COpenGatewayDlg dialog;
    dialog.SetGatewaySettingsList(&gateways);
    std::vector<screen_test::SPopupSeen> seen;
    std::unique_ptr<screen_test::CPopupWatch> popup;
    std::vector<int> picked;
    screen_test::CProbe probe;
    int rounds = 0;
    probe.step = [&] {
        if (scope.backend->CaptureWindow(dialog).pixels.empty() || ++rounds < 3)
            return false;
        auto* nodes = dialog.GetControl<CComboBox>(COpenGatewayDlg::IDC_NODE_ID);
        const auto drop = [&](std::vector<unsigned long> keys, std::optional<CPoint> click) {
            popup = std::make_unique<screen_test::CPopupWatch>(std::move(keys), click);
            const CPoint at = FieldCentre(dialog, COpenGatewayDlg::IDC_NODE_ID);
            screen_test::SendMouseButton(dialog, at, true);
            screen_test::SendMouseButton(dialog, at, false);
        };
        if (!popup)
        {
            drop({keyEnd, keyReturn}, std::nullopt);
            return false;
        }
        const int wanted = picked.empty() ? nodes->GetCount() - 1 : 0;
        if (nodes->GetCurSel() != wanted && rounds < 200)
            return false;
        picked.push_back(nodes->GetCurSel());
        seen.push_back(popup->Result());
        if (picked.size() == 1)
        {
            drop({keyHome}, CPoint(10, 6));
            return false;
        }
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start(30000);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(seen.size(), 2u);
    for (const screen_test::SPopupSeen& one : seen)
    {
        ASSERT_TRUE(one.found) << "no list dropped";
        EXPECT_GE(one.rect.top, 0);
        EXPECT_GE(one.rect.left, 0);
        EXPECT_LE(one.rect.bottom, one.screen.cy) << "the list stands " << one.rect.Height() << " pixels tall";
        EXPECT_LE(one.rect.right, one.screen.cx);
    }
    EXPECT_EQ(picked, (std::vector<int>{126, 0})) << "the last node id by the keys, then the first by a click";
    BYTE nodeId = 0;
    dialog.GetSettings(nullptr, nullptr, &nodeId, nullptr);
    EXPECT_EQ(nodeId, 1);
}

// Return presses the push button with the focus, the default one (Open) only while the focus is
// on no other push button: with the focus on Cancel it cancels, and no connection opens.
// Escape cancels.
TEST(ProtocolStackDialogsScreen, ReturnPressesTheFocusedButtonOfOpenCommunication)
{
    ZUNA_ON_SCREEN();
    using D = COpenCommunicationDlg;
    struct SCase
    {
        const char* name;
        int focus;
        unsigned long key;
        INT_PTR result;
    };
    const SCase cases[] = {
        {"Return on Cancel", IDCANCEL, keyReturn, IDCANCEL},
        {"Return on Open", IDOK, keyReturn, IDOK},
        {"Return on the stack list", D::IDC_PROTOCOL_STACK_NAME, keyReturn, IDOK},
        {"Return in the time-out", D::IDC_TIMEOUT, keyReturn, IDOK},
        {"Escape on Open", IDOK, keyEscape, IDCANCEL},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen_test::CScreenScope scope;
        ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
        CDeviceSettingsList tree;
        AddRecord(tree, "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", {500000});
        const CStringArray stacks = {"CANopen"};
        COpenCommunicationDlg dialog;
        dialog.SetSettings(&tree, &stacks, "", "", "", 0, 0);
        screen_test::CKeyOnControl type(dialog, c.focus, c.key);
        screen_test::CProbe probe;
        int rounds = 0;
        // The key ends the dialog; else the probe's time does.
        probe.step = [&] {
            if (scope.backend->CaptureWindow(dialog).pixels.empty() || ++rounds < 3)
                return false;
            type();
            return false;
        };
        probe.dialog = &dialog;
        probe.Start(20000);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_FALSE(probe.done) << "the key left the dialog open";
    }
}
