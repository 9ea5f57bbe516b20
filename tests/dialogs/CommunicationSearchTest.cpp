// The four find exports over simulated worlds, through every layer: CANopen nodes on the two
// channels of the simulated IXXAT adapter at set node ids and bit rates, controllers on
// pseudo-terminals, and the search dialog on the scripted backend.

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "api/ApiWorld.h"
#include "api/WinCommunication.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"
#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "core/CoreTypes.h"
#include "dialogs/CommunicationSearchDlg.h"
#include "dialogs/InstantClock.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace
{
using apitest::kIxxat;
using apitest::kUntouched;
using SearchDlg = CCommunicationSearchDlg;

// The wanted drive needs three values to agree: channel CAN1, node 9 and 250000 bit/s. The tests
// open CAN0 or another rate when the search has to move on, and CAN1 at this rate when the first
// candidate should answer.
constexpr BYTE kSearchedNode = 9;
constexpr DWORD kSearchedRate = 250000;
// Passed as the time-out of the communications the searches start from and as the default for
// ports not yet open, because a sweep asks many node ids that nobody answers.
constexpr DWORD kSearchTimeoutMs = 2;

// What the dialog showed when the script first looked.
struct SShown
{
    // Starts true, so a test that wants proof of visibility must set it false before the search.
    // Otherwise a script action that did not run would read as a visible dialog.
    bool visible = true;
    // A row that is hidden, or lacks its label or value control, keeps the empty string. A
    // comparison with "" therefore checks that the row is not shown.
    std::string rows[SearchDlg::rowCount];
    // Height and exitTop are in pixels, while the expected values start from dialog units and go
    // through DluToPixelsY.
    LONG height = 0;
    LONG exitTop = 0;
    int progressUpper = 0;
};

// Fixture for searches on a simulated bus with one two-channel adapter and one drive on the second
// channel. Tests that need another population reset the bus themselves. The usual order is to open
// the starting handles, queue the dialog script, call the find export, and then check handles,
// names, code and message boxes.
class CommunicationSearchTest : public apitest::ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The bus is reached through a free function and not owned by the fixture, so nodes and
        // adapters of an earlier test have to be cleared before new ones are added.
        apitest::Bus().Reset();
        apitest::Bus().AddAdapter("USB-to-CAN compact", 2);
        apitest::Bus().AddNode(0, 1, zunasim::NodeFamily::Zuna2, kSearchedNode);
        // Channel and adapter are given by index: adapter 0, channel 1 is the port opened as CAN1.
        // The rate is set on a node that already exists, so this follows AddNode.
        apitest::Bus().SetNodeBitRate(0, 1, kSearchedNode, kSearchedRate);
        // The search threads get a pointer to a member of this fixture, which TearDown has to take
        // back before the member is destroyed.
        CCommunicationThreadBase::SetClock(&clock);
    }
    void TearDown() override
    {
        // Withdrawn first, so that no search thread class keeps a pointer to the fixture's clock
        // once the fixture is gone.
        CCommunicationThreadBase::SetClock(nullptr);
        DWORD code = 0;
        // Drives and PLCs run over communications, so they are closed before the base class takes
        // down its own part. This also covers tests that stopped early at a failed ASSERT.
        VCM_CloseAllDrives(&code);
        VCM_CloseAllPlc(&code);
        ApiTest::TearDown();
    }

    // A communication on the channel at the rate, with a short time-out so that sweeps are quick.
    static HANDLE OpenChannel(const char* port, DWORD baudrate)
    {
        DWORD code = 0;
        const HANDLE handle = VCM_OpenCommunication("CANopen", kIxxat, port, &code);
        // The ASSERT macros need a function returning void, so a failure here is recorded and the
        // handle is still returned. Callers that cannot go on without it check it again.
        EXPECT_NE(handle, nullptr) << std::hex << code;
        EXPECT_TRUE(VCM_SetProtocolStackSettings(handle, baudrate, kSearchTimeoutMs, &code)) << std::hex << code;
        return handle;
    }

    // The caller's drive over the communication, with the default port settings that make a
    // search over the other channel quick.
    static HANDLE OpenCallersDrive(HANDLE hCommunication)
    {
        DWORD code = 0;
        const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCommunication, &code);
        EXPECT_NE(hDrive, nullptr) << std::hex << code;
        // The defaults matter for channels the search opens itself, which have no settings of a
        // caller to take over. Without them the other channel would be swept with the library's
        // own time-out.
        WinCommunication().GetModel()->SetDefaultPortSettings("CANopen", kIxxat, 1000000, kSearchTimeoutMs, nullptr);
        return hDrive;
    }

    // Reads the dialog as the script's first action.
    void Look(SShown& shown)
    {
        // The action is only queued here and runs once the search has its dialog open, so Look
        // must be called before the find export. The lambda holds a reference, so shown must
        // outlive that call.
        ui->Do([&shown](CDialog& dialog) {
            shown.visible = dialog.IsWindowVisible();
            for (int row = 0; row < SearchDlg::rowCount; ++row)
            {
                CWnd* label = dialog.GetDlgItem(SearchDlg::labelIds[row]);
                CWnd* value = dialog.GetDlgItem(SearchDlg::valueIds[row]);
                // Label and value are joined as "Port=CAN1", so one comparison covers the text of
                // both and their being in the same row.
                if (label && value && label->IsWindowVisible())
                    shown.rows[row] = label->GetWindowText() + "=" + value->GetWindowText();
            }
            shown.height = dialog.GetWindowRect().Height();
            // The Exit button carries the id IDOK. Its top is recorded beside the height to show
            // that the button moved up with the rows taken out.
            shown.exitTop = dialog.GetDlgItem(IDOK)->GetWindowRect().top;
            int lower = 0;
            // Only the upper end of the range is kept; it is the number of steps the search
            // expects to make.
            dialog.GetControl<CProgressCtrl>(SearchDlg::IDC_PROGRESS)->GetRange(lower, shown.progressUpper);
        });
    }

    // Returns 0 when the settings cannot be read, with the failure recorded. 0 is not a CANopen
    // node id, so a comparison with the expected id fails as well.
    static BYTE NodeIdOf(HANDLE hDevice)
    {
        BYTE nodeId = 0;
        DWORD code = 0;
        EXPECT_TRUE(VCM_GetDriveSettings(hDevice, &nodeId, &code)) << std::hex << code;
        return nodeId;
    }

    CInstantClock clock;
    // Takes the dialogs and message boxes of the test in place of a screen. Tests that loop over
    // modes open a further scope per round, so that each round has its own boxes and log.
    CScriptedBackendScope ui{SystemClock(), 10000};
};

TEST_F(CommunicationSearchTest, FindsTheDriveOnTheSecondChannelAndShowsTheCurrentSettingFirst)
{
    // Channel and rate already match the drive, so the first candidate is the one that answers and
    // the dialog's first look shows a known setting.
    const HANDLE hCurrent = OpenChannel("CAN1", kSearchedRate);
    SShown shown;
    Look(shown);
    HANDLE hDrive = nullptr;
    // The find export takes the handle in and out through the same variable. The copy keeps
    // hCurrent as the value to compare with afterwards.
    HANDLE hCommunication = hCurrent;
    // A name that is filled in is given to the search, and an empty one is left for it to find and
    // write back. Here the device and stack are fixed, and the interface and port are open.
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    // Preset to a marker so that a call which writes no code can be told from one that writes 0.
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 1,
                                              &code))
        << std::hex << code;
    EXPECT_EQ(code, kUntouched) << "a search that found writes no code";
    EXPECT_STREQ(interfaceName, kIxxat);
    EXPECT_STREQ(port, "CAN1");
    EXPECT_EQ(hCommunication, hCurrent) << "the caller's communication is the one that answered";
    EXPECT_EQ(NodeIdOf(hDrive), kSearchedNode);
    // Reading four bytes of the device type through the new handle shows that it is a working
    // drive and not merely a number that was handed back.
    BYTE data[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(VCM_GetObject(hDrive, 0x1000, 0, data, sizeof data, &read, &code)) << std::hex << code;

    // The first candidate is the current communication; the device and stack are given, so the
    // rows are Interface, Port, Baudrate and Timeout and the window lost two rows.
    EXPECT_EQ(shown.rows[0], std::string("Interface=") + kIxxat);
    EXPECT_EQ(shown.rows[1], "Port=CAN1");
    EXPECT_EQ(shown.rows[2], "Baudrate=250000 bps");
    EXPECT_EQ(shown.rows[3], "Timeout=2 ms");
    EXPECT_EQ(shown.rows[4], "");
    EXPECT_EQ(shown.rows[5], "");
    // A hidden row takes 15 pixels off the window: two rows make 30 here, and the four rows hidden
    // in the gateway search make 60.
    EXPECT_EQ(shown.height, DluToPixelsY(122) - 30);
    EXPECT_EQ(shown.exitTop, DluToPixelsY(100) - 30);
    // Needed beside the next check, because an upper end of 0 would also be divisible by 127.
    EXPECT_GT(shown.progressUpper, 0);
    EXPECT_EQ(shown.progressUpper % 127, 0) << "127 steps per CANopen candidate";
    const auto boxes = ui->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // "Port" is followed by two tabs and the longer labels by one, so that the values start at the
    // same tab stop.
    EXPECT_EQ(boxes[0].text, std::string("Correct communication setting found!\n\n    Interface\t") + kIxxat +
                                 "\n    Port\t\tCAN1\n    Baudrate\t250000 bps\n    Timeout\t2 ms\n");
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

// The sweep of a CANopen candidate reaches the last node id.
TEST_F(CommunicationSearchTest, ADriveAtTheLastNodeIdIsFound)
{
    // Clears the drive at node 9 that SetUp placed on the same channel; it would otherwise answer
    // long before the sweep came to node 127, the highest id CANopen allows.
    apitest::Bus().Reset();
    apitest::Bus().AddAdapter("USB-to-CAN compact", 2);
    apitest::Bus().AddNode(0, 1, zunasim::NodeFamily::Zuna2, 127);
    apitest::Bus().SetNodeBitRate(0, 1, 127, kSearchedRate);
    HANDLE hCommunication = OpenChannel("CAN1", kSearchedRate);
    HANDLE hDrive = nullptr;
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 0,
                                              &code))
        << std::hex << code;
    EXPECT_STREQ(port, "CAN1");
    EXPECT_EQ(NodeIdOf(hDrive), 127);
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

TEST_F(CommunicationSearchTest, SearchesEveryPortAndRateWithoutACurrentCommunication)
{
    // A communication of the host's own that the search is not given: used, never closed.
    const HANDLE hOther = OpenChannel("CAN0", 500000);
    // No communication is passed in, so there is no time-out for the search to start from and the
    // default of the ports has to be short instead.
    WinCommunication().GetModel()->SetDefaultPortSettings("CANopen", kIxxat, 1000000, kSearchTimeoutMs, nullptr);
    HANDLE hDrive = nullptr;
    // With null here the search has to open the port of a candidate itself, or use one the host
    // already has open.
    HANDLE hCommunication = nullptr;
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 0,
                                              &code))
        << std::hex << code;
    EXPECT_STREQ(interfaceName, kIxxat);
    EXPECT_STREQ(port, "CAN1");
    ASSERT_NE(hCommunication, nullptr);
    EXPECT_NE(hCommunication, hOther);
    EXPECT_EQ(NodeIdOf(hDrive), kSearchedNode);
    DWORD baudrate = 0, timeout = 0;
    // The rate was given nowhere in the call. Reading 250000 back shows that the handle returned
    // is left at the setting that answered, not at the last or the default one.
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hCommunication, &baudrate, &timeout, &code));
    EXPECT_EQ(baudrate, kSearchedRate);
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hOther, &baudrate, &timeout, &code)) << "still open";
    EXPECT_EQ(baudrate, 500000u) << "its own settings are back";
    EXPECT_EQ(timeout, kSearchTimeoutMs);
    EXPECT_TRUE(ui->MessageBoxes().empty()) << "mode 0 shows no box";
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

TEST_F(CommunicationSearchTest, NothingAnsweringLeavesTheCallersHandlesAsTheyWere)
{
    // The adapter comes back with both channels but without nodes, so there are candidates to
    // sweep and nothing to find.
    apitest::Bus().Reset();
    apitest::Bus().AddAdapter("USB-to-CAN compact", 2);
    const HANDLE hCurrent = OpenChannel("CAN0", 500000);
    DWORD code = 0;
    const HANDLE hCurrentDrive = VCM_OpenDrive("ZUNA2", hCurrent, &code);
    ASSERT_NE(hCurrentDrive, nullptr) << std::hex << code;
    // Node id 5 marks the caller's drive. A search that borrowed this handle for its probes would
    // leave another id in it, which the check after the search would show.
    ASSERT_TRUE(VCM_SetDriveSettings(hCurrentDrive, 5, &code));
    HANDLE hDrive = hCurrentDrive;
    HANDLE hCommunication = hCurrent;
    // Stack, interface and port are all given, which keeps the search on CAN0 and leaves the rates
    // and node ids to try.
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "CAN0";
    std::strcpy(interfaceName, kIxxat);
    code = kUntouched;
    EXPECT_FALSE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 1,
                                               &code));
    // The code for a search that ended without a result. The tests for Exit and for a worker that
    // fails to start expect the same one.
    EXPECT_EQ(code, 0x1000000Fu);
    EXPECT_EQ(hDrive, hCurrentDrive);
    EXPECT_EQ(hCommunication, hCurrent);
    EXPECT_STREQ(port, "CAN0");
    DWORD baudrate = 0, timeout = 0;
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hCurrent, &baudrate, &timeout, &code)) << "still open";
    EXPECT_EQ(baudrate, 500000u);
    EXPECT_EQ(timeout, kSearchTimeoutMs);
    EXPECT_EQ(NodeIdOf(hCurrentDrive), 5) << "the caller's drive was not probed";
    const auto boxes = ui->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No communication setting found!");
    EXPECT_TRUE(VCM_CloseDrive(hCurrentDrive, &code));
    EXPECT_TRUE(VCM_CloseCommunication(hCurrent, &code));
    // Meaningful only after the caller's own drive and communication are closed: a handle still in
    // use now would be one the search had left behind.
    EXPECT_TRUE(WinCommunication().GetModel()->AreAllHandlesFree()) << "the search left nothing open";
}

TEST_F(CommunicationSearchTest, ExitDuringASweepEndsAfterTheCurrentProbeInEitherVisibleMode)
{
    apitest::Bus().Reset();
    apitest::Bus().AddAdapter("USB-to-CAN compact", 2);
    struct SCase
    {
        DWORD mode;
        const char* box;
    };
    // Modes 1 and 0 both show the dialog. They differ at the end, where mode 1 reports the outcome
    // in a box and mode 0 does not.
    const SCase cases[] = {{1, "No communication setting found!"}, {0, nullptr}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        CScriptedBackendScope scope{SystemClock(), 10000};
        const HANDLE hCurrent = OpenChannel("CAN0", 1000000);
        SShown shown;
        shown.visible = false;
        // The script runs in the order it is queued, so visibility is read before the click on
        // Exit closes the dialog.
        scope->Do([&shown](CDialog& dialog) { shown.visible = dialog.IsWindowVisible(); });
        scope->Click(IDOK);
        HANDLE hDrive = nullptr;
        HANDLE hCommunication = hCurrent;
        char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication,
                                                   c.mode, &code));
        EXPECT_EQ(code, 0x1000000Fu);
        EXPECT_TRUE(shown.visible);
        const auto boxes = scope->MessageBoxes();
        // Stops the test before boxes[0] is read when the expected box is missing.
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0].text, c.box);
        }
        // Far fewer probes than the whole sweep of every rate of both channels.
        EXPECT_LT(apitest::Bus().GetSentFrames(0, 0).size(), 127u);
        // The frame list belongs to the bus and outlives the round. Without clearing it the second
        // mode would be charged with the probes of the first.
        apitest::Bus().ClearSentFrames(0, 0);
        EXPECT_TRUE(VCM_CloseCommunication(hCurrent, &code));
    }
}

// Modes 2 and 3 search without coming to the screen, where no user could reach their Exit: the
// dialog is never opened on the backend, and only mode 2 shows its box at the end.
TEST_F(CommunicationSearchTest, AHiddenSearchNeverOpensItsDialog)
{
    const HANDLE hCurrent = OpenChannel("CAN1", kSearchedRate);
    const struct
    {
        DWORD mode;
        std::vector<std::string> boxes;
    } cases[] = {
        {2, {std::string("Correct communication setting found!\n\n    Interface\t") + kIxxat +
             "\n    Port\t\tCAN1\n    Baudrate\t250000 bps\n    Timeout\t2 ms\n"}},
        {3, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // A new scope for each mode, so that the box of mode 2 is not counted again when mode 3 is
        // checked.
        CScriptedBackendScope scope{SystemClock(), 10000};
        HANDLE hDrive = nullptr;
        // Set from hCurrent again in each round, because the search may write to the variable.
        HANDLE hCommunication = hCurrent;
        char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
        DWORD code = kUntouched;
        ASSERT_TRUE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication,
                                                  c.mode, &code))
            << std::hex << code;
        EXPECT_EQ(NodeIdOf(hDrive), kSearchedNode);
        std::vector<std::string> boxes;
        for (const auto& box : scope->MessageBoxes())
            boxes.push_back(box.text);
        EXPECT_EQ(boxes, c.boxes);
        // No script is queued in this test. The log is what shows whether a dialog came up: rfind
        // with position 0 matches only at the start, so any entry beginning with "open " fails.
        for (const std::string& line : scope->Log())
            EXPECT_NE(line.rfind("open ", 0), 0u) << line;
        EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
    }
}

TEST_F(CommunicationSearchTest, SerialControllerIsFoundWithTheNodeIdItHolds)
{
    zsim::ObjectDictionary objects;
    // A controller reports the controller profile as its device type.
    objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00000195);
    // The object and ownNodeId below both hold 3, where the other controllers in these tests hold
    // 1. An id that was merely assumed would therefore not pass.
    objects.Add(0x2000, 0, zsim::OdAccess::ReadWrite, 1, 3);
    auto controller = std::make_shared<zsim::Orim2SerialV2Node>(&objects);
    controller->ownNodeId = 3;
    zsim::PtyDevice& line = serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(controller));
    HANDLE hPlc = nullptr;
    // There is no communication to start from, but the four names are given, so the search opens
    // COM1 itself and the test has to close the handle it gets.
    HANDLE hCommunication = nullptr;
    char device[32] = "ZUNA2 P", stack[32] = "TARLO SERIAL V2", interfaceName[64] = "RS232", port[32] = "COM1";
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_FindCommunicationSettings(&hPlc, device, stack, interfaceName, port, 32, &hCommunication, 0,
                                              &code))
        << std::hex << code;
    BYTE nodeId = 0;
    // Reads the id from the device command set layer of the model, where it is held as a parameter
    // one byte wide.
    EXPECT_TRUE(WinDevices().CurrentModel()->GetParameter(DEVICE_COMMAND_SET_LAYER, hPlc, "NodeId", &nodeId,
                                                          sizeof nodeId, nullptr));
    EXPECT_EQ(nodeId, 3);
    EXPECT_TRUE(VCM_ClosePlc(hPlc, &code));
    EXPECT_TRUE(VCM_CloseCommunication(hCommunication, &code));
    // The device stops before the dictionaries it answers from go.
    line.Stop();
}

TEST_F(CommunicationSearchTest, DriveSearchOnAGatewayFindsTheDriveBehindItAndWritesOnlyItsNames)
{
    // The controller's own dictionary stays empty. The device type is in the second one, so a
    // drive can only be recognised by going through the gateway.
    zsim::ObjectDictionary own, driveObjects;
    driveObjects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
    auto controller = std::make_shared<zsim::Orim2SerialV2Node>(&own);
    // Requests for node 4 are answered from driveObjects, which is why the drive found must report
    // node id 4.
    controller->Route(4, &driveObjects);
    zsim::PtyDevice& line = serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(controller));
    DWORD code = 0;
    const HANDLE hSerial = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM1", &code);
    ASSERT_NE(hSerial, nullptr) << std::hex << code;
    const HANDLE hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hSerial, &code);
    ASSERT_NE(hGateway, nullptr) << std::hex << code;
    DWORD baudrate = 0, timeout = 0;
    // The rate is read first because the setter takes rate and time-out together; passing it back
    // changes the time-out alone, to 50 ms, which shortens the wait for nodes that are not there.
    ASSERT_TRUE(VCM_GetProtocolStackSettings(hGateway, &baudrate, &timeout, &code));
    ASSERT_TRUE(VCM_SetProtocolStackSettings(hGateway, baudrate, 50, &code)) << std::hex << code;
    SShown shown;
    Look(shown);
    HANDLE hDrive = nullptr;
    char device[32] = "";
    code = kUntouched;
    ASSERT_TRUE(VCM_FindDriveCommunicationSettings(&hDrive, hGateway, device, sizeof device, 0, &code))
        << std::hex << code;
    // Behind a gateway the rows name the gateway; the two further rows stay empty.
    EXPECT_EQ(shown.rows[0], "ProtocolStack=CANopen");
    EXPECT_EQ(shown.rows[1], "Gateway=ZUNA2 P");
    EXPECT_EQ(shown.rows[2], "");
    // Compare the 127 steps of a candidate on CANopen itself: the sweep behind a gateway is not
    // broken down by node id in the progress bar.
    EXPECT_EQ(shown.progressUpper, 1) << "a gateway candidate counts one step";
    EXPECT_STREQ(device, "ZUNA2");
    ASSERT_NE(hDrive, nullptr);
    EXPECT_EQ(NodeIdOf(hDrive), 4);
    char name[32] = {};
    EXPECT_TRUE(VCM_GetGatewayName(hGateway, name, sizeof name, &code)) << "the caller's gateway stays open";
    // Closed from the top down: the drive runs over the gateway, and the gateway over the serial
    // communication.
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
    EXPECT_TRUE(VCM_CloseGateway(hGateway, &code));
    EXPECT_TRUE(VCM_CloseCommunication(hSerial, &code));
    // The device stops before the dictionaries it answers from go.
    line.Stop();
}

TEST_F(CommunicationSearchTest, AWorkerThatCannotStartEndsTheSearchAsNotFound)
{
    const HANDLE hCurrent = OpenChannel("CAN1", kSearchedRate);
    // Makes the next start of a search thread fail. The find call must then return by itself,
    // since no worker is there to report an end.
    CCommunicationThreadBase::FailStarts(1);
    HANDLE hDrive = nullptr;
    HANDLE hCommunication = hCurrent;
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 3,
                                               &code));
    EXPECT_EQ(code, 0x1000000Fu);
    EXPECT_EQ(hDrive, nullptr);
    EXPECT_EQ(hCommunication, hCurrent);
    for (const std::string& line : ui->Log())
        EXPECT_EQ(line.find("idle close"), std::string::npos) << "the dialog closed itself";
    DWORD c = 0;
    EXPECT_TRUE(VCM_CloseCommunication(hCurrent, &c));
}
TEST_F(CommunicationSearchTest, AFoundSettingReplacesTheCallersHandlesWhichAreClosed)
{
    const HANDLE hWrongChannel = OpenChannel("CAN0", 500000);
    // Gives the search a drive as well as a communication to replace, and shortens the default
    // time-out for CAN1, which it will have to open.
    const HANDLE hWrongDrive = OpenCallersDrive(hWrongChannel);
    ASSERT_NE(hWrongDrive, nullptr);
    HANDLE hDrive = hWrongDrive;
    HANDLE hCommunication = hWrongChannel;
    // With the interface and port left empty the search may leave the caller's channel; CAN0 has
    // no node, so the answer can come only from CAN1.
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 0,
                                              &code))
        << std::hex << code;
    EXPECT_STREQ(port, "CAN1");
    EXPECT_NE(hCommunication, hWrongChannel);
    EXPECT_NE(hDrive, hWrongDrive);
    char name[32] = {};
    // Asking a closed handle for its port name fails, which is how the test sees that the search
    // closed it. The communication goes here because nothing but the replaced drive ran over it.
    EXPECT_FALSE(VCM_GetPortName(hWrongChannel, name, sizeof name, &code)) << "the replaced communication is closed";
    BYTE nodeId = 0;
    EXPECT_FALSE(VCM_GetDriveSettings(hWrongDrive, &nodeId, &code)) << "the replaced drive is closed";
    EXPECT_EQ(NodeIdOf(hDrive), kSearchedNode);
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

TEST_F(CommunicationSearchTest, EscapeAfterTheHandOverStillReportsAndCopiesTheFoundSetting)
{
    const HANDLE hCurrent = OpenChannel("CAN1", kSearchedRate);
    // The worker finds node 9 at once; once it has handed the setting over, Escape ends the
    // dialog before its end message is read (the script runs in the dialog's modal loop, which
    // reads no message meanwhile).
    ui->Do([](CDialog& dialog) {
        auto* pSearch = dynamic_cast<CCommunicationSearchDlg*>(&dialog);
        // A failed ASSERT leaves the lambda, not the test, so the search still runs on and its
        // results are checked below.
        ASSERT_NE(pSearch, nullptr);
        // The limit turns a worker that does not hand over into a failed check instead of an
        // endless wait. The steady clock is not affected by changes of the system time.
        const auto handedOverBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pSearch->GetFoundSetting() && std::chrono::steady_clock::now() < handedOverBy)
            SleepMilliseconds(1);
        EXPECT_NE(pSearch->GetFoundSetting(), nullptr) << "the worker handed the setting over";
        // SendMessage has the dialog handle the cancel before it returns. A posted message would
        // queue behind the worker's end message, and the case under test would not occur.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    });
    HANDLE hDrive = nullptr;
    HANDLE hCommunication = hCurrent;
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    DWORD code = kUntouched;
    // The call succeeds although the dialog was cancelled: the setting handed over decides, not
    // the button that closed the dialog.
    ASSERT_TRUE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 1,
                                              &code))
        << std::hex << code;
    EXPECT_STREQ(port, "CAN1");
    EXPECT_EQ(NodeIdOf(hDrive), kSearchedNode);
    EXPECT_TRUE(ui->MessageBoxes().empty()) << "the end message never arrived";
    EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
}

TEST_F(CommunicationSearchTest, GatewaySearchFindsTheControllerOnTheGivenPortAndClosesTheProbedDevice)
{
    zsim::ObjectDictionary own;
    // The device type is the one the simulated drive reports elsewhere, so that the controller
    // also passes the probe for a drive behind the gateway.
    own.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
    own.Add(0x2000, 0, zsim::OdAccess::ReadWrite, 1, 1);
    auto controller = std::make_shared<zsim::Orim2SerialV2Node>(&own);
    zsim::PtyDevice& line = serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(controller));
    SShown shown;
    Look(shown);
    HANDLE hGateway = nullptr;
    HANDLE hCommunication = nullptr;
    // The gateway and its stack are left empty for the search to fill in; the three names below it
    // pin the search to one port.
    char gatewayStack[32] = "", gateway[32] = "", stack[32] = "TARLO SERIAL V2", interfaceName[64] = "RS232",
         port[32] = "COM1";
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_FindGatewayCommunicationSettings(&hGateway, gatewayStack, gateway, stack, interfaceName, port, 32,
                                                     &hCommunication, 1, &code))
        << std::hex << code;
    EXPECT_STREQ(gatewayStack, "CANopen");
    EXPECT_STREQ(gateway, "ZUNA2 P");
    EXPECT_STREQ(port, "COM1");
    char name[32] = {};
    EXPECT_TRUE(VCM_GetGatewayName(hGateway, name, sizeof name, &code)) << std::hex << code;
    EXPECT_TRUE(VCM_GetPortName(hCommunication, name, sizeof name, &code)) << std::hex << code;
    // Stack, interface and port given: only the baud rate and time-out rows, four rows less.
    EXPECT_EQ(shown.rows[0].rfind("Baudrate=", 0), 0u) << shown.rows[0];
    // Nothing in this test sets a time-out, so the row shows the default of the serial stack
    // instead of the 2 ms used on CAN.
    EXPECT_EQ(shown.rows[1], "Timeout=500 ms");
    EXPECT_EQ(shown.rows[2], "");
    EXPECT_EQ(shown.height, DluToPixelsY(122) - 60);
    // The device model may not exist at all when no device is open, so null counts as no open
    // handle too.
    EXPECT_TRUE(WinDevices().CurrentModel() == nullptr || WinDevices().CurrentModel()->AreAllHandlesFree())
        << "the device probed behind the gateway is not left open";
    EXPECT_TRUE(VCM_CloseGateway(hGateway, &code));
    EXPECT_TRUE(VCM_CloseCommunication(hCommunication, &code));
    // The device stops before the dictionaries it answers from go.
    line.Stop();
}
TEST_F(CommunicationSearchTest, EverySearchRunsUnseenWhereNoWindowCanBeShown)
{
    const HANDLE hCurrent = OpenChannel("CAN1", kSearchedRate);
    // Keeps the scripted backend to put back at the end. The checks in between are EXPECTs, since
    // an ASSERT would return with the no-display backend still installed.
    const auto previous = SetUiBackend(std::make_shared<CNoDisplayBackend>());
    struct SCase
    {
        DWORD mode;
        BOOL found;
    };
    // A search needs no answer from the user: every mode searches unseen.
    for (const SCase& c : {SCase{3, TRUE}, SCase{2, TRUE}, SCase{1, TRUE}, SCase{0, TRUE}})
    {
        SCOPED_TRACE(c.mode);
        HANDLE hDrive = nullptr;
        HANDLE hCommunication = hCurrent;
        char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
        DWORD code = kUntouched;
        EXPECT_EQ(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication,
                                                c.mode, &code),
                  c.found)
            << std::hex << code;
        if (c.found)
        {
            EXPECT_STREQ(port, "CAN1");
            EXPECT_EQ(NodeIdOf(hDrive), kSearchedNode);
            EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
        }
    }
    SetUiBackend(previous);
}

TEST_F(CommunicationSearchTest, ASearchCountsOnlyADeviceOfTheFamilySearchedFor)
{
    struct SCase
    {
        // Selects the export: true searches for a PLC, false for a drive.
        bool plc;
        zunasim::NodeFamily first;  // at node 1, the first the sweep asks
        zunasim::NodeFamily second; // at node 2
        BYTE expected;
    };
    const SCase cases[] = {
        {true, zunasim::NodeFamily::Zuna2, zunasim::NodeFamily::Orim2, 2},
        {false, zunasim::NodeFamily::Orim2, zunasim::NodeFamily::Zuna2, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.plc ? "PLC search" : "drive search");
        // Each case needs its own pair of nodes at ids 1 and 2, without the drive at node 9 or the
        // nodes of the case before.
        apitest::Bus().Reset();
        apitest::Bus().AddAdapter("USB-to-CAN compact", 1);
        apitest::Bus().AddNode(0, 0, c.first, 1);
        apitest::Bus().AddNode(0, 0, c.second, 2);
        // The nodes keep the rate they were added with, so the channel has to be opened at 1000000
        // for them to answer.
        const HANDLE hCan = OpenChannel("CAN0", 1000000);
        HANDLE hDevice = nullptr;
        char device[32] = "";
        DWORD code = kUntouched;
        const BOOL found = c.plc ? VCM_FindPlcCommunicationSettings(&hDevice, hCan, device, sizeof device, 0, &code)
                                 : VCM_FindDriveCommunicationSettings(&hDevice, hCan, device, sizeof device, 0, &code);
        ASSERT_TRUE(found) << std::hex << code;
        EXPECT_STREQ(device, c.plc ? "ZUNA2 P" : "ZUNA2");
        BYTE nodeId = 0;
        // The same export serves both cases: it is used here to read the node id of a drive handle
        // as well as of a PLC handle.
        EXPECT_TRUE(VCM_GetPlcSettings(hDevice, &nodeId, &code)) << std::hex << code;
        EXPECT_EQ(nodeId, c.expected);
        // The device found is what it was searched as: its own commands work on it.
        BYTE data[4] = {};
        DWORD read = 0;
        EXPECT_TRUE(VCM_GetObject(hDevice, 0x1018, 2, data, sizeof data, &read, &code)) << std::hex << code;
        // The four bytes arrive lowest first, so data[2] is bits 16 to 23 of the product code: 3
        // for the controller and 2 for the drive.
        EXPECT_EQ(data[2], c.plc ? 3 : 2) << "the product code of the family";
        EXPECT_TRUE(VCM_CloseDrive(hDevice, &code));
        EXPECT_TRUE(VCM_CloseCommunication(hCan, &code));
    }
}

TEST_F(CommunicationSearchTest, FoundNamesThatDoNotFitLeaveTheCallersHandlesAndCloseWhatTheSearchOpened)
{
    // The caller's drive and communication are on the channel without a node; the search finds
    // the drive on the other one, whose interface name is 26 characters long.
    const HANDLE hCallers = OpenChannel("CAN0", 500000);
    const HANDLE hCallersDrive = OpenCallersDrive(hCallers);
    ASSERT_NE(hCallersDrive, nullptr);
    HANDLE hDrive = hCallersDrive;
    HANDLE hCommunication = hCallers;
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "CAN1";
    DWORD code = kUntouched;
    // The size 16 holds for all four names. "ZUNA2", "CANopen" and "CAN1" fit, but the interface
    // needs 26 characters and a terminator, 27 bytes, so the whole result is refused.
    EXPECT_FALSE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 16, &hCommunication, 0,
                                               &code));
    EXPECT_EQ(code, 0x1000000Cu);
    EXPECT_EQ(hDrive, hCallersDrive);
    EXPECT_EQ(hCommunication, hCallers);
    EXPECT_STREQ(interfaceName, "");
    char name[32] = {};
    EXPECT_TRUE(VCM_GetPortName(hCallers, name, sizeof name, &code)) << "the caller's communication stays open";
    EXPECT_STREQ(name, "CAN0");
    BYTE nodeId = 0;
    EXPECT_TRUE(VCM_GetDriveSettings(hCallersDrive, &nodeId, &code)) << "the caller's drive stays open";
    // The one channel still open is the caller's CAN0; a count of 2 would mean that CAN1 had been
    // left open after the refusal.
    EXPECT_EQ(apitest::Bus().GetOpenChannelCount(), 1) << "the channel the search found is closed again";
    EXPECT_TRUE(VCM_CloseDrive(hCallersDrive, &code));
    EXPECT_TRUE(VCM_CloseCommunication(hCallers, &code));
    EXPECT_TRUE(WinCommunication().GetModel() == nullptr || WinCommunication().GetModel()->AreAllHandlesFree());
}

TEST_F(CommunicationSearchTest, ThePlcAndGatewaySearchesRefuseFoundNamesThatDoNotFit)
{
    zsim::ObjectDictionary own;
    own.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00000195);
    own.Add(0x2000, 0, zsim::OdAccess::ReadWrite, 1, 1);
    auto controller = std::make_shared<zsim::Orim2SerialV2Node>(&own);
    zsim::PtyDevice& line = serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(controller));
    DWORD code = 0;
    const HANDLE hSerial = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM1", &code);
    ASSERT_NE(hSerial, nullptr) << std::hex << code;

    // "ZUNA2 P" needs 8 bytes.
    HANDLE hPlc = nullptr;
    char device[32] = "";
    code = kUntouched;
    // The buffer has 32 bytes, but the call is told 7, one short of the seven characters and the
    // terminator. The same search with 8 succeeds below, so the size alone makes the difference.
    EXPECT_FALSE(VCM_FindPlcCommunicationSettings(&hPlc, hSerial, device, 7, 0, &code));
    EXPECT_EQ(code, 0x1000000Cu);
    EXPECT_EQ(hPlc, nullptr);
    EXPECT_STREQ(device, "");
    code = kUntouched;
    ASSERT_TRUE(VCM_FindPlcCommunicationSettings(&hPlc, hSerial, device, 8, 0, &code)) << std::hex << code;
    EXPECT_STREQ(device, "ZUNA2 P");
    EXPECT_TRUE(VCM_ClosePlc(hPlc, &code));

    // "TARLO SERIAL V2" needs 16 bytes; what the search opened over the port goes again. This
    // controller's own objects answer the probe for the drive behind it, as in the gateway
    // search above.
    zsim::ObjectDictionary gatewayOwn;
    gatewayOwn.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
    gatewayOwn.Add(0x2000, 0, zsim::OdAccess::ReadWrite, 1, 1);
    auto gatewayController = std::make_shared<zsim::Orim2SerialV2Node>(&gatewayOwn);
    // A second port, because COM1 is still held by hSerial and its controller reports another
    // device type.
    zsim::PtyDevice& gatewayLine =
        serial.AddDevice("COM2", std::make_shared<zsim::SerialV2LineResponder>(gatewayController));
    HANDLE hGateway = nullptr;
    HANDLE hCommunication = nullptr;
    char gatewayStack[32] = "", gateway[32] = "", stack[32] = "TARLO SERIAL V2", interfaceName[64] = "RS232",
         port[32] = "COM2";
    code = kUntouched;
    // 15 is one byte short for the stack name, which has 15 characters and a terminator. The other
    // names would fit.
    EXPECT_FALSE(VCM_FindGatewayCommunicationSettings(&hGateway, gatewayStack, gateway, stack, interfaceName, port,
                                                      15, &hCommunication, 0, &code));
    EXPECT_EQ(code, 0x1000000Cu);
    EXPECT_EQ(hGateway, nullptr);
    EXPECT_EQ(hCommunication, nullptr);
    // "CANopen" would have fitted into 15 bytes, so an empty name here shows that nothing is
    // written when one of the names is too long.
    EXPECT_STREQ(gatewayStack, "");
    EXPECT_TRUE(VCM_CloseCommunication(hSerial, &code));
    EXPECT_TRUE(WinCommunication().GetModel() == nullptr || WinCommunication().GetModel()->AreAllHandlesFree())
        << "the search left nothing open";
    // Both devices stop before the function returns, since their threads read the dictionaries
    // declared here.
    line.Stop();
    gatewayLine.Stop();
}

TEST_F(CommunicationSearchTest, AReplacedCommunicationStaysOpenWhileAnotherHandleRunsOverIt)
{
    enum class EOther { drive, plc, gateway };
    struct SCase
    {
        const char* other;
        EOther kind;
    };
    for (const SCase& c : {SCase{"another drive", EOther::drive}, SCase{"a PLC", EOther::plc},
                           SCase{"a gateway", EOther::gateway}})
    {
        SCOPED_TRACE(c.other);
        // CAN0 has no node, so the search has to go to CAN1 and replace this communication in the
        // caller's variable.
        const HANDLE hReplaced = OpenChannel("CAN0", 500000);
        const HANDLE hCallersDrive = OpenCallersDrive(hReplaced);
        ASSERT_NE(hCallersDrive, nullptr);
        DWORD code = 0;
        // A third handle over the same communication. The search is not told of it, so it has to
        // notice by itself that the communication is still in use.
        const HANDLE hOther = c.kind == EOther::gateway ? VCM_OpenGateway("CANopen", "ZUNA2 P", hReplaced, &code)
                              : c.kind == EOther::plc   ? VCM_OpenPlc("ZUNA2 P", hReplaced, &code)
                                                        : VCM_OpenDrive("ZUNA2", hReplaced, &code);
        ASSERT_NE(hOther, nullptr) << std::hex << code;
        // The search tries every candidate with the time-out of the communication it starts from,
        // which a gateway opened over it raised.
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hReplaced, 500000, kSearchTimeoutMs, &code)) << std::hex << code;
        HANDLE hDrive = hCallersDrive;
        HANDLE hCommunication = hReplaced;
        char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "CAN1";
        ASSERT_TRUE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication,
                                                  0, &code))
            << std::hex << code;
        EXPECT_NE(hCommunication, hReplaced);
        BYTE nodeId = 0;
        EXPECT_FALSE(VCM_GetDriveSettings(hCallersDrive, &nodeId, &code)) << "the replaced drive is closed";
        char name[64] = {};
        // Contrast with the test where nothing else ran over the replaced communication and it was
        // closed: here the drive goes and the communication stays for hOther.
        EXPECT_TRUE(VCM_GetPortName(hReplaced, name, sizeof name, &code)) << "the replaced communication is not";
        // Each kind is read through its own export, to show that the handle still works, and then
        // closed so that the communication below it is free.
        switch (c.kind)
        {
        case EOther::gateway:
            EXPECT_TRUE(VCM_GetGatewayName(hOther, name, sizeof name, &code)) << std::hex << code;
            EXPECT_TRUE(VCM_CloseGateway(hOther, &code));
            break;
        case EOther::plc:
            EXPECT_TRUE(VCM_GetPlcSettings(hOther, &nodeId, &code)) << std::hex << code;
            EXPECT_TRUE(VCM_ClosePlc(hOther, &code));
            break;
        case EOther::drive:
            EXPECT_TRUE(VCM_GetDriveSettings(hOther, &nodeId, &code)) << std::hex << code;
            EXPECT_TRUE(VCM_CloseDrive(hOther, &code));
            break;
        }
        EXPECT_TRUE(VCM_CloseDrive(hDrive, &code));
        // Succeeds only because the search left the handle open. Closing it and the found one lets
        // the next round open CAN0 anew and makes the search open CAN1 again.
        EXPECT_TRUE(VCM_CloseCommunication(hReplaced, &code));
        EXPECT_TRUE(VCM_CloseCommunication(hCommunication, &code));
    }
}
} // namespace
