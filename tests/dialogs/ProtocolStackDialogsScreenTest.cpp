// Each dialog opens once on the display module, under Xvfb.

#include <gtest/gtest.h>

#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenDeviceDlg.h"
#include "dialogs/OpenDriveAndPlcDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "dialogs/DialogScreenSupport.h"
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
