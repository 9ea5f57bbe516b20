// The communication and gateway dialogs through the exports, the user scripted: the choices
// reach the real protocol stack manager, the simulated IXXAT adapter and pseudo-terminals.

#include <string>

#include "api/ApiWorld.h"
#include "dialogs/ComboItems.h"
#include "dialogs/OpenCommunicationDlg.h"
#include "dialogs/OpenGatewayDlg.h"
#include "dialogs/ProtocolStackDialogManager.h"
#include "protocol/ProtocolStackManager.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace
{
using apitest::kUntouched;
using Dlg = COpenCommunicationDlg;

// Drives the dialogs through a scripted user. A modal dialog blocks its caller, so a test queues
// its picks, typing and reads first and then makes the call that opens the dialog; the actions run
// in the order queued while it is up. Results can therefore be checked only after that call
// returns.
class ProtocolStackDialogsTest : public apitest::ApiTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the reset after it clears the bus, and the adapter
        // and nodes added below would be lost if the order were turned round.
        ApiTest::SetUp();
        // A second channel on the adapter.
        apitest::Bus().Reset();
        apitest::Bus().AddAdapter("USB-to-CAN compact", 2);
        // The first argument is the adapter, the second its channel. The drive sits on channel 1,
        // which the tests reach as port CAN1, and the controller on channel 0.
        apitest::Bus().AddNode(0, 1, zunasim::NodeFamily::Zuna2, apitest::kDriveNode);
        apitest::Bus().AddNode(0, 0, zunasim::NodeFamily::Orim2, apitest::kControllerNode);
    }

    // The user picks the item with that text.
    void Choose(int id, const std::string& text) { ChooseComboItem(ui, id, text); }
    // What the dialog shows, read while it is open.
    void Read(int id, std::string& text)
    {
        // The id is captured by value but the text by reference, because the action runs later,
        // inside the modal call. The string must outlive that call and keeps its old content until
        // then.
        ui->Do([id, &text](CDialog& dialog) { text = dialog.GetDlgItemText(id); });
    }

    CScriptedBackendScope ui;
};

TEST_F(ProtocolStackDialogsTest, ChosenCanChannelOpensWithTheConfirmedSettings)
{
    std::string stackAtOpening, timeoutAtOpening;
    // Queued ahead of the first pick, so it catches the stack the dialog selected by itself.
    Read(Dlg::IDC_PROTOCOL_STACK_NAME, stackAtOpening);
    Choose(Dlg::IDC_PROTOCOL_STACK_NAME, "CANopen");
    Choose(Dlg::IDC_INTERFACE_NAME, apitest::kIxxat);
    Choose(Dlg::IDC_PORT_NAME, "CAN1");
    Choose(Dlg::IDC_BAUDRATE, "500000");
    ui->Type(Dlg::IDC_TIMEOUT, "800");
    // Moves the focus off the time-out box, so the box is left with its new text before Open is
    // clicked.
    ui->Focus(Dlg::IDC_BAUDRATE);
    ui->Click(IDOK);

    DWORD code = kUntouched;
    const HANDLE handle = VCM_OpenCommunicationDlg(&code);
    ASSERT_NE(handle, nullptr) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(stackAtOpening, "TARLO SERIAL V2") << "the last offered stack is current";
    DWORD baudrate = 0, timeout = 0;
    ASSERT_TRUE(VCM_GetProtocolStackSettings(handle, &baudrate, &timeout, &code));
    EXPECT_EQ(baudrate, 500000u);
    EXPECT_EQ(timeout, 800u);
    char port[16] = {};
    ASSERT_TRUE(VCM_GetPortName(handle, port, sizeof port, &code));
    EXPECT_STREQ(port, "CAN1");

    // The drive on the second channel answers through the handle.
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", handle, &code);
    // SetUp put this drive on channel 1 only, so an answer from it shows that the chosen port was
    // really opened, beyond the port name reported above.
    ASSERT_NE(hDrive, nullptr) << std::hex << code;
    ASSERT_TRUE(VCM_SetDriveSettings(hDrive, apitest::kDriveNode, &code)) << std::hex << code;
    BYTE data[4] = {};
    DWORD read = 0;
    // Object 0x1000 is the CANopen device type, an unsigned 32-bit value, hence the 4 bytes
    // expected.
    EXPECT_TRUE(VCM_GetObject(hDrive, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

TEST_F(ProtocolStackDialogsTest, ANewPortBringsBackItsDefaultTimeout)
{
    // The order of the script matters: the default is read before anything is typed, then 4321
    // replaces it, and only then does the change of port refill the box.
    std::string defaultTimeout, afterChange;
    Choose(Dlg::IDC_PROTOCOL_STACK_NAME, "CANopen");
    Read(Dlg::IDC_TIMEOUT, defaultTimeout);
    ui->Type(Dlg::IDC_TIMEOUT, "4321");
    Choose(Dlg::IDC_PORT_NAME, "CAN1");
    Read(Dlg::IDC_TIMEOUT, afterChange);
    ui->Click(IDCANCEL);
    DWORD code = kUntouched;
    EXPECT_EQ(VCM_OpenCommunicationDlg(&code), nullptr);
    EXPECT_EQ(code, 0u) << "a cancel is no error";
    // Guards the next check: if the default happened to be 4321, the typed text surviving the
    // change of port would look the same as the default coming back.
    EXPECT_NE(defaultTimeout, "4321");
    EXPECT_EQ(afterChange, defaultTimeout);
}

TEST_F(ProtocolStackDialogsTest, RefusedTimeoutKeepsTheDialogAndHugeOnesAreClamped)
{
    // One script covers both inputs. The click on Open with "12a" is refused and leaves the dialog
    // up, so the remaining actions still find it and Enter confirms the second value.
    Choose(Dlg::IDC_PROTOCOL_STACK_NAME, "CANopen");
    ui->Type(Dlg::IDC_TIMEOUT, "12a");
    ui->Click(IDOK);
    ui->Type(Dlg::IDC_TIMEOUT, "5000000000");
    ui->PressEnter();

    DWORD code = kUntouched;
    const HANDLE handle = VCM_OpenCommunicationDlg(&code);
    ASSERT_NE(handle, nullptr) << std::hex << code;
    const auto boxes = ui->MessageBoxes();
    // Exactly one box: "12a" raises it, while 5000000000 is accepted without a warning and limited
    // to the largest DWORD.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Enter a positive integer.");
    DWORD baudrate = 0, timeout = 0;
    ASSERT_TRUE(VCM_GetProtocolStackSettings(handle, &baudrate, &timeout, &code));
    EXPECT_EQ(timeout, 4294967295u) << "not the low 32 bits (which would be 705032704)";
}

// A press of the mouse on a button takes the focus from an invalid time-out first: the field's
// check refuses it, with its warning, and the focus stays in the field. A press on Cancel runs no
// check, since Cancel throws the time-out away: the dialog ends without a warning.
TEST_F(ProtocolStackDialogsTest, APressLeavingAnInvalidTimeoutWarnsExceptOnCancel)
{
    // The button pressed, the number of warnings expected and the control that should hold the
    // focus after the press. For Open the focus stays in the time-out; for Cancel it moves to the
    // button.
    struct SCase
    {
        int pressed;
        size_t boxes;
        int focusAfter;
    };
    for (const SCase c : {SCase{IDOK, 1, Dlg::IDC_TIMEOUT}, SCase{IDCANCEL, 0, IDCANCEL}})
    {
        SCOPED_TRACE(c.pressed);
        // Each case gets its own scope instead of the fixture's ui, so the boxes and pending
        // actions counted below belong to this case alone.
        CScriptedBackendScope scripted;
        int focusAfter = 0;
        ChooseComboItem(scripted, Dlg::IDC_PROTOCOL_STACK_NAME, "CANopen");
        scripted->Type(Dlg::IDC_TIMEOUT, "12a");
        scripted->Focus(Dlg::IDC_TIMEOUT);
        scripted->Press(c.pressed);
        // Read between the press and the closing click, while the dialog still exists; 0 stands
        // for no window having the focus.
        scripted->Do([&](CDialog&) { focusAfter = CWnd::GetFocus() ? static_cast<int>(CWnd::GetFocus()->GetDlgCtrlID()) : 0; });
        scripted->Click(IDCANCEL);
        DWORD code = kUntouched;
        EXPECT_EQ(VCM_OpenCommunicationDlg(&code), nullptr);
        EXPECT_EQ(code, 0u);
        const auto boxes = scripted->MessageBoxes();
        ASSERT_EQ(boxes.size(), c.boxes);
        // Braced: the assertion is an if-else of its own.
        if (!boxes.empty())
        {
            EXPECT_EQ(boxes[0].text, "Enter a positive integer.");
        }
        EXPECT_EQ(focusAfter, c.focusAfter);
        // Nothing left over means the dialog stayed up through the press and the focus read, and
        // ended by the final click.
        EXPECT_EQ(scripted->PendingActions(), 0u);
    }
}

TEST_F(ProtocolStackDialogsTest, APortThatRefusesTheSettingIsClosedAgain)
{
    // The open itself does not reset the controller; applying the chosen rate does, and fails.
    apitest::Bus().FailNextCall("canControlReset");
    Choose(Dlg::IDC_PROTOCOL_STACK_NAME, "CANopen");
    Choose(Dlg::IDC_INTERFACE_NAME, apitest::kIxxat);
    Choose(Dlg::IDC_PORT_NAME, "CAN1");
    ui->Click(IDOK);

    DWORD code = kUntouched;
    EXPECT_EQ(VCM_OpenCommunicationDlg(&code), nullptr);
    // A count of 1 means the only reset was the one for the chosen rate. A reset during the open
    // would have used up the prepared failure too early.
    EXPECT_EQ(apitest::Bus().GetCallCount("canControlReset"), 1) << "the setting was tried";
    EXPECT_EQ(apitest::Bus().GetOpenChannelCount(), 0) << "the opened handle was closed again";
}

// The manager keeps the time-out of a confirmed run, also when the open then fails; a cancelled
// run keeps nothing and opens nothing.
TEST_F(ProtocolStackDialogsTest, AConfirmedTimeoutIsStoredEvenWhenTheOpenFailsAndACancelStoresNothing)
{
    // Calls the dialog manager directly, since its stored time-out is read back with GetTimeout.
    // The same object serves both runs, so the second can show that 777 survives a cancel.
    CProtocolStackManager stacks;
    CProtocolStackDialogManager dialogs;
    const CStringArray offered{"CANopen"};
    // Queues one whole run, the typing, the optional channel failure and the button, then opens
    // the dialog that plays it.
    auto runWith = [&](const std::string& typed, int button, bool failChannel) {
        ui->Type(Dlg::IDC_TIMEOUT, typed);
        // Laid on once the lists are filled: only the open after Open is to fail.
        if (failChannel)
            ui->Do([](CDialog&) { apitest::Bus().FailNextCall("canChannelOpen"); });
        ui->Click(button);
        return dialogs.OpenCommunicationDlg(&stacks, offered, nullptr);
    };
    EXPECT_EQ(runWith("777", IDOK, true), nullptr) << "the channel does not open";
    EXPECT_EQ(dialogs.GetTimeout(), 777u);
    EXPECT_EQ(runWith("999", IDCANCEL, false), nullptr);
    EXPECT_EQ(dialogs.GetTimeout(), 777u) << "the cancelled 999 was not stored";
    EXPECT_EQ(apitest::Bus().GetOpenChannelCount(), 0) << "neither run left a channel open";
}

TEST_F(ProtocolStackDialogsTest, SerialStackOpensOnAPseudoTerminal)
{
    // The node is given a pointer to this local dictionary, so the dictionary must stay alive as
    // long as the device may answer.
    zsim::ObjectDictionary objects;
    auto drive = std::make_shared<zsim::Zuna2SerialV2Node>(&objects);
    zsim::PtyDevice& device = serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(drive));
    // No stack is picked here: the serial stack is already current when the dialog opens.
    Choose(Dlg::IDC_INTERFACE_NAME, "RS232");
    Choose(Dlg::IDC_PORT_NAME, "COM1");
    ui->Click(IDOK);

    DWORD code = kUntouched;
    const HANDLE handle = VCM_OpenCommunicationDlg(&code);
    ASSERT_NE(handle, nullptr) << std::hex << code;
    char name[32] = {};
    ASSERT_TRUE(VCM_GetProtocolStackName(handle, name, sizeof name, &code));
    EXPECT_STREQ(name, "TARLO SERIAL V2");
    ASSERT_TRUE(VCM_GetPortName(handle, name, sizeof name, &code));
    EXPECT_STREQ(name, "COM1");
    EXPECT_TRUE(VCM_CloseCommunication(handle, &code));
    // The device belongs to serial, which outlives this body, and it shares ownership of the
    // responder and its node. Stopping it here ends its work before the local dictionary goes
    // away.
    device.Stop();
}

TEST_F(ProtocolStackDialogsTest, GatewayTakesTheChosenNodeAndNetwork)
{
    const HANDLE hCan = OpenCan();
    std::string gatewayAtOpening;
    Read(COpenGatewayDlg::IDC_GATEWAY_NAME, gatewayAtOpening);
    // The list item reads "Node 12", but what must arrive in the gateway's settings is the bare
    // number 12; the network items are plain numbers.
    Choose(COpenGatewayDlg::IDC_NODE_ID, "Node 12");
    Choose(COpenGatewayDlg::IDC_REMOTE_NETWORK_ID, "2");
    ui->Click(IDOK);

    DWORD code = kUntouched;
    const HANDLE hGateway = VCM_OpenGatewayDlg(hCan, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    EXPECT_EQ(gatewayAtOpening, "ZUNA2 P");
    BYTE nodeId = 0;
    WORD network = 0;
    ASSERT_TRUE(VCM_GetGatewaySettings(hGateway, &nodeId, &network, &code));
    EXPECT_EQ(nodeId, 12);
    EXPECT_EQ(network, 2);
    DWORD baudrate = 0, timeout = 0;
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hGateway, &baudrate, &timeout, &code));
    EXPECT_EQ(timeout, 500u);
}

// Levels that lead nowhere show their empty-list text and hand back an empty name.
TEST(ProtocolStackDialogLists, EmptyLevelsShowTheirTextsAndGiveEmptyNames)
{
    CScriptedBackendScope ui;
    CDeviceSettingsList tree;
    auto record = std::make_unique<CDeviceSettings>();
    // The record names a stack but has an empty interface and port, so the levels below the stack
    // have nothing to offer.
    record->Init("", "", "CANopen", "", "");
    tree.push_back(std::move(record));
    const CStringArray stacks{"CANopen"};
    std::string shownInterface, shownPort;
    ui->Do([&](CDialog& dialog) {
        shownInterface = dialog.GetDlgItemText(Dlg::IDC_INTERFACE_NAME);
        shownPort = dialog.GetDlgItemText(Dlg::IDC_PORT_NAME);
    });
    ui->Click(IDOK);
    COpenCommunicationDlg communication;
    communication.SetSettings(&tree, &stacks, "", "", "", 0, 0);
    ASSERT_EQ(communication.DoModal(), IDOK);
    // Preset to "?" so that an empty result proves GetSettings wrote it, and that placeholders
    // such as "No Ports" are not handed back as names.
    std::string stack = "?", interfaceName = "?", port = "?";
    communication.GetSettings(&stack, &interfaceName, &port, nullptr, nullptr);
    EXPECT_EQ(shownInterface, "No Interfaces");
    EXPECT_EQ(shownPort, "No Ports");
    EXPECT_EQ(stack, "CANopen");
    EXPECT_EQ(interfaceName, "");
    EXPECT_EQ(port, "");

    std::string shownGateway;
    // The first dialog has used up its actions by now, so the same scope can take a second script
    // for the gateway dialog.
    ui->Do([&](CDialog& dialog) { shownGateway = dialog.GetDlgItemText(COpenGatewayDlg::IDC_GATEWAY_NAME); });
    ui->Click(IDOK);
    const CGatewaySettingsList noGateways;
    COpenGatewayDlg gateway;
    gateway.SetGatewaySettingsList(&noGateways);
    ASSERT_EQ(gateway.DoModal(), IDOK);
    std::string gatewayName = "?", gatewayStack = "?";
    gateway.GetSettings(&gatewayName, &gatewayStack, nullptr, nullptr);
    EXPECT_EQ(shownGateway, "No Gateway");
    EXPECT_EQ(gatewayName, "");
    EXPECT_EQ(gatewayStack, "");
}
} // namespace
