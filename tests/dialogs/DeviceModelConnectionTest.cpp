// The device model's own registrations (every interface of a stack) through its open-device
// dialog and its searches, down to the simulated IXXAT adapter: the user scripted on the scripted
// backend, the model as the library creates it.

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "api/ApiWorld.h"
#include "api/CommunicationModelDevice.h"
#include "commands/Command_VCS_CanOpen.h"
#include "core/CoreTypes.h"
#include "core/ErrorInfo.h"
#include "dialogs/ComboItems.h"
#include "dialogs/CommunicationThreadBase.h"
#include "dialogs/DeviceTypeProbe.h"
#include "dialogs/InstantClock.h"
#include "dialogs/OpenDeviceDlg.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "virtual/VirtualCommandSetManager.h"

namespace device_model_connection_test
{
using apitest::kCan0;
using apitest::kIxxat;

constexpr const char* kDrive = "DRIVE 2";
constexpr const char* kZuna2 = "ZUNA2";
constexpr const char* kCanOpen = "CANopen";

// Each test scripts the user through ui, then calls the model, which runs the dialog and its
// worker to the end before returning. The search workers sleep on the instant clock, while the
// scripted backend keeps the system clock.
class DeviceModelConnectionTest : public apitest::ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The clock is set on the class, not on one worker, so it reaches the workers that the
        // model's dialogs create internally. It must be taken back in TearDown, before this
        // fixture's clock is destroyed.
        CCommunicationThreadBase::SetClock(&clock);
        ASSERT_TRUE(model.Init());
    }
    void TearDown() override
    {
        // Devices are closed while the clock and the base fixture's set-up are still in place.
        model.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        CCommunicationThreadBase::SetClock(nullptr);
        ApiTest::TearDown();
    }
    // Only adds a step to the script: the vector is filled while the dialog runs, so it must
    // outlive the call that opens the dialog.
    void ReadItems(int id, std::vector<std::string>& items) { ReadComboItems(ui, id, items); }
    void Choose(int id, const std::string& text) { ChooseComboItem(ui, id, text); }
    // The drive on CAN0 at 1 Mbit/s with a short time-out, opened through the model.
    HANDLE OpenDriveOnCan0()
    {
        HANDLE handle = nullptr;
        CErrorInfo error;
        EXPECT_TRUE(model.OpenVirtualDeviceByNames(kDrive, kZuna2, kCanOpen, kIxxat, kCan0, &handle, &error))
            << std::hex << error.GetErrorCode();
        // The time-out of 20 is set after opening, so a probe to a node that does not answer gives
        // up quickly.
        EXPECT_TRUE(model.SetProtocolStackSettings(handle, 1000000, 20, FALSE, &error));
        return handle;
    }
    std::string PortOf(HANDLE handle)
    {
        // Starts empty, so a call that writes no port name makes the comparison with kCan0 fail.
        std::string port;
        model.GetPortName(handle, &port, nullptr);
        return port;
    }

    // Members are destroyed in reverse order, so the clock and the scripted backend outlive the
    // model that uses them.
    CInstantClock clock;
    CScriptedBackendScope ui{SystemClock(), 10000};
    CCommunicationModelDevice model;
    CCommand_VCS_CanOpen probe = DeviceTypeProbe();
};

TEST_F(DeviceModelConnectionTest, OpenDeviceDialogOffersTheAdapterAndOpensOnIt)
{
    std::vector<std::string> interfaces, ports;
    // The script is laid down before the dialog opens and follows the order of dependence: the
    // interfaces are read after the device is chosen, the ports after the interface.
    Choose(COpenDeviceDlg::IDC_DEVICE_NAME, kZuna2);
    ReadItems(COpenDeviceDlg::IDC_INTERFACE_NAME, interfaces);
    Choose(COpenDeviceDlg::IDC_INTERFACE_NAME, kIxxat);
    ReadItems(COpenDeviceDlg::IDC_PORT_NAME, ports);
    Choose(COpenDeviceDlg::IDC_PORT_NAME, kCan0);
    ui->Click(IDOK);

    HANDLE handle = nullptr;
    CErrorInfo error;
    ASSERT_TRUE(model.OpenDeviceDlg({kDrive, "PLC 2"}, &handle, &error)) << std::hex << error.GetErrorCode();
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), kIxxat), interfaces.end())
        << testing::PrintToString(interfaces);
    EXPECT_NE(std::find(ports.begin(), ports.end(), kCan0), ports.end()) << testing::PrintToString(ports);
    EXPECT_EQ(PortOf(handle), kCan0);

    // Drops the frames sent while opening, so that the first frame taken below belongs to the
    // probe.
    TakeSentFrames();
    CCommand_VCS_CanOpen command = DeviceTypeProbe();
    EXPECT_TRUE(model.ExecuteCommand(&command, handle, nullptr));
    const auto frames = TakeSentFrames();
    ASSERT_FALSE(frames.empty());
    // A CANopen SDO request goes out on identifier 0x600 plus the node id; node 5, for example, is
    // addressed on 0x605.
    EXPECT_EQ(frames.front().id, 0x600u + apitest::kDriveNode);
}

// The list search finds the drive that the model's own registrations reach.
TEST_F(DeviceModelConnectionTest, ListSearchFindsTheNodeOverTheModelsRegistrations)
{
    HANDLE hFound = nullptr;
    WORD nodeId = 0;
    // The bus is rebuilt with node 5 as its one node before the drive is opened, so the id
    // reported can come from that node alone.
    apitest::Bus().Reset();
    apitest::Bus().AddAdapter("USB-to-CAN compact", 1);
    apitest::Bus().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 5);
    const HANDLE hStart = OpenDriveOnCan0();
    ASSERT_TRUE(model.FindCommunicationWholeCanIdRangeDlg(hStart, &probe, "", kDrive, kZuna2, kCanOpen, kIxxat,
                                                          kCan0, &nodeId, &hFound, 3));
    EXPECT_EQ(nodeId, 5);
    EXPECT_EQ(PortOf(hFound), kCan0);
}

// One handle is carried through three searches, each writing back the handle that the next one
// starts from. The message boxes add up over the whole test.
TEST_F(DeviceModelConnectionTest, OlderSearchesRunTheListSearches)
{
    // From the drive open on CAN0: the same names, the node answers; the handle written back.
    HANDLE handle = OpenDriveOnCan0();
    ASSERT_TRUE(model.SearchCommunicationDlg(&handle, &probe, kDrive, kZuna2, kCanOpen, kIxxat, TRUE));
    EXPECT_EQ(PortOf(handle), kCan0);
    const auto boxes = ui->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the flag asks for the result box";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the setting listed after the heading is left unchecked.
    EXPECT_EQ(boxes[0].text.rfind("Correct communication setting found!\n\n", 0), 0u) << boxes[0].text;

    // The range form: five names and the status line; nothing on CAN9, so the start comes back.
    HANDLE hRange = handle;
    EXPECT_FALSE(model.SearchCommunicationRangeDlg(nullptr, &probe, {kDrive, kZuna2, kCanOpen, kIxxat, "CAN9", ""},
                                                   &hRange, FALSE));
    EXPECT_EQ(PortOf(hRange), kCan0) << "the starting setting reopened";
    // The count is still the one box of the first search, as the list is never emptied in between.
    EXPECT_EQ(ui->MessageBoxes().size(), 1u) << "no result box without the flag";
    // Later steps use the handle the range search wrote back, because the old value may no longer
    // name an open device after the reopening.
    handle = hRange;

    // The whole range: the drive moved to node 17 is found there.
    apitest::Bus().Reset();
    apitest::Bus().AddAdapter("USB-to-CAN compact", 1);
    apitest::Bus().AddNode(0, 0, zunasim::NodeFamily::Zuna2, 17);
    BYTE nodeId = 0;
    // This form takes five names without a status line and reports the node id as a BYTE, whereas
    // the Find form above uses a WORD.
    ASSERT_TRUE(model.SearchWholeCanIdRangeDlg(nullptr, &probe, {kDrive, kZuna2, kCanOpen, kIxxat, kCan0}, &nodeId,
                                               &handle, FALSE));
    EXPECT_EQ(nodeId, 17);
    EXPECT_EQ(PortOf(handle), kCan0);
}

// This form takes no handle argument: it starts from the model's current handle, so that must be
// set first, and the outcome is read back through GetCurrentHandle.
TEST_F(DeviceModelConnectionTest, OlderSearchesOnTheCurrentHandle)
{
    HANDLE handle = OpenDriveOnCan0();
    model.SetCurrentHandle(handle);
    EXPECT_TRUE(model.SearchCurrentCommunicationRangeDlg(nullptr, &probe, {kDrive, kZuna2, kCanOpen}, FALSE));
    HANDLE hCurrent = nullptr;
    model.GetCurrentHandle(&hCurrent);
    EXPECT_EQ(PortOf(hCurrent), kCan0);
}

TEST_F(DeviceModelConnectionTest, OlderSearchesRefuseMissingArgumentsAndKeepAnUnsearchedHandle)
{
    HANDLE handle = OpenDriveOnCan0();
    BYTE nodeId = 0;
    // Each of these six calls leaves out one required pointer: the handle, the probe or the node
    // id. The result-box flag is TRUE throughout, so the empty box list checked below shows that a
    // refusal stays silent.
    EXPECT_FALSE(model.SearchCommunicationDlg(nullptr, &probe, kDrive, kZuna2, kCanOpen, "", TRUE));
    EXPECT_FALSE(model.SearchCommunicationDlg(&handle, nullptr, kDrive, kZuna2, kCanOpen, "", TRUE));
    EXPECT_FALSE(model.SearchCommunicationRangeDlg(nullptr, nullptr, {}, &handle, TRUE));
    EXPECT_FALSE(model.SearchCommunicationRangeDlg(nullptr, &probe, {}, nullptr, TRUE));
    EXPECT_FALSE(model.SearchWholeCanIdRangeDlg(nullptr, &probe, {}, nullptr, &handle, TRUE));
    EXPECT_FALSE(model.SearchWholeCanIdRangeDlg(nullptr, &probe, {}, &nodeId, nullptr, TRUE));
    // A model on which Init was never called refuses the search even though its arguments are
    // complete.
    CCommunicationModelDevice empty;
    EXPECT_FALSE(empty.SearchCommunicationDlg(&handle, &probe, kDrive, kZuna2, kCanOpen, "", TRUE));
    EXPECT_TRUE(ui->MessageBoxes().empty());

    // Cancelled before its worker started: the open handle is not replaced by none.
    const HANDLE hOpen = handle;
    // Makes the next worker start fail. The search then ends without having opened or closed
    // anything, and the caller's handle must keep its value.
    CCommunicationThreadBase::FailStarts(1);
    EXPECT_FALSE(model.SearchCommunicationDlg(&handle, &probe, kDrive, kZuna2, kCanOpen, kIxxat, FALSE));
    EXPECT_EQ(handle, hOpen);
    CCommunicationThreadBase::FailStarts(1);
    EXPECT_FALSE(model.FindCommunicationDlg(&handle, &probe, "", kDrive, kZuna2, kCanOpen, 0));
    // Clears the failure count, which is shared by all workers, so that it cannot leak into a
    // later search.
    CCommunicationThreadBase::FailStarts(0);
    EXPECT_EQ(handle, hOpen);
    EXPECT_EQ(PortOf(handle), kCan0);
}
} // namespace device_model_connection_test
