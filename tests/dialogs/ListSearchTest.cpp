// The list searches over a virtual command set manager of their own, through every layer: a
// CANopen node on the simulated IXXAT adapter, a serial drive on a pseudo-terminal, the search
// dialogs on the scripted backend.

#include <atomic>
#include <string>
#include <vector>

#include "api/ApiWorld.h"
#include "api/CommunicationModelDevice.h"
#include "commands/Command_VCS_CanOpen.h"
#include "dialogs/DeviceTypeProbe.h"
#include "dialogs/InstantClock.h"
#include "dialogs/SearchCommunicationDlg.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"
#include "virtual/VirtualCommandSetManager.h"

namespace
{
using apitest::kCan0;
using apitest::kIxxat;

constexpr const char* kDrive = "DRIVE 2";
constexpr const char* kZuna2 = "ZUNA2";
constexpr const char* kCanOpen = "CANopen";
constexpr const char* kSerial = "TARLO SERIAL V2";
// Kept short because a sweep waits on every node id that stays silent; a node at 127 is reached
// only after 126 unanswered tries.
constexpr DWORD kListTimeoutMs = 2;

// Notes the progress at every candidate shown.
class CWatchedSearchDlg : public CSearchCommunicationDlg
{
public:
    std::vector<int> positions;
    // Values of -1 remain if no progress control was ever read, so they cannot pass for a range
    // starting at 0.
    int lower = -1, upper = -1;

protected:
    void ShowCandidate(size_t position) override
    {
        // The base class moves the progress bar, so it must run before the position is read.
        CSearchCommunicationDlg::ShowCandidate(position);
        // A dialog without a progress control records nothing.
        if (m_pProgress)
        {
            positions.push_back(m_pProgress->GetPos());
            m_pProgress->GetRange(lower, upper);
        }
    }
};

// Notes the attempt counter of every step message.
class CWatchedWholeRangeDlg : public CSearchCommunicationWholeCanIdRangeDlg
{
public:
    std::vector<WPARAM> steps;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        // The counter is noted before the message is passed on unchanged; the base class must
        // still receive it to handle the step.
        if (message == WM_SEARCH_STEP)
            steps.push_back(w);
        return CSearchCommunicationWholeCanIdRangeDlg::OnWndMsg(message, w, l, result);
    }
};

// Each test registers what the manager may offer, opens a starting device if it needs one, then
// drives a search dialog in a fixed order: Init with the manager, starting handle, probe and mode,
// SetSearchSetting with the names, DoModal, and last the result getters.
class ListSearchTest : public apitest::ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // Clears the bus of the base fixture's nodes. A test that adds no node therefore searches
        // a silent bus.
        apitest::Bus().Reset();
        apitest::Bus().AddAdapter("USB-to-CAN compact", 1);
        CCommunicationThreadBase::SetClock(&clock);
        ASSERT_TRUE(manager.InitVirtualDevice(kDrive, kZuna2, kCanOpen, "IXXAT", nullptr));
    }
    void TearDown() override
    {
        // The devices are closed first, while the clock and the simulated hardware are still
        // there.
        manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        CCommunicationThreadBase::SetClock(nullptr);
        // The failure count belongs to the class, so one left over would stop a worker in the next
        // test.
        CCommunicationThreadBase::FailStarts(0);
        ApiTest::TearDown();
    }
    void OfferCanRates(const CDWordArray& rates)
    {
        ASSERT_TRUE(manager.InitBaudrateSelection(kDrive, kZuna2, kCanOpen, kIxxat, rates, nullptr));
    }
    // The drive over CAN0 at the rate, with a short time-out so that unanswered probes are quick.
    HANDLE OpenStart(DWORD baudrate)
    {
        const HANDLE handle = manager.OpenVirtualDevice(kDrive, kZuna2, kCanOpen, kIxxat, kCan0, nullptr);
        EXPECT_NE(handle, nullptr);
        // The rate is applied after opening, so the starting setting a dialog reads from this
        // handle holds this rate and the 2 ms time-out.
        EXPECT_TRUE(manager.SetVirtualDeviceSettings(handle, baudrate, kListTimeoutMs, FALSE, nullptr));
        return handle;
    }
    std::string StackOf(HANDLE handle)
    {
        std::string stack;
        manager.GetProtocolStackName(handle, &stack, nullptr);
        return stack;
    }

    // Declared before the manager so that it is destroyed after it.
    CInstantClock clock;
    CScriptedBackendScope ui{SystemClock(), 10000};
    CVirtualCommandSet_Manager manager;
    CCommand_VCS_CanOpen probe = DeviceTypeProbe();
};

TEST_F(ListSearchTest, WholeRangeFindsTheNodeOnTheCanCandidate)
{
    // The sweep's first node id, one inside and its last.
    for (const BYTE node : {BYTE(1), BYTE(33), BYTE(127)})
    {
        SCOPED_TRACE(int(node));
        // Without the reset, node 1 of the first pass would still be there and answer before node
        // 33 is reached.
        apitest::Bus().Reset();
        apitest::Bus().AddAdapter("USB-to-CAN compact", 1);
        apitest::Bus().AddNode(0, 0, zunasim::NodeFamily::Zuna2, node);
        // A single rate gives a single candidate, which is what makes the step count below exact.
        OfferCanRates({1000000});
        const HANDLE hStart = OpenStart(1000000);

        CWatchedWholeRangeDlg dialog;
        dialog.Init(&manager, hStart, &probe, "", 0);
        dialog.SetSearchSetting(kDrive, kZuna2, kCanOpen, kIxxat, kCan0);
        dialog.DoModal();
        // One step as the candidate is taken up, then one per node id tried.
        ASSERT_EQ(dialog.steps.size(), 1u + node);
        // For node 33 the counters run from 0 to 33, which makes 34 steps: 0 for taking up the
        // candidate, then one for each id tried.
        EXPECT_EQ(dialog.steps.front(), 0u);
        EXPECT_EQ(dialog.steps.back(), node);

        HANDLE hFound = nullptr;
        WORD nodeId = 0;
        EXPECT_TRUE(dialog.GetSearchResult());
        ASSERT_TRUE(dialog.GetFoundNodeId(&nodeId));
        EXPECT_EQ(nodeId, node);
        ASSERT_TRUE(dialog.GetFoundHandle(&hFound));
        EXPECT_EQ(hFound, hStart) << "the candidate has the starting names: its handle stays";
        EXPECT_EQ(StackOf(hFound), kCanOpen);
        // A null output is refused even after a successful search.
        EXPECT_FALSE(dialog.GetFoundNodeId(nullptr));
        EXPECT_FALSE(dialog.GetFoundHandle(nullptr));
        // Closes the found device so that the next pass opens its own starting handle.
        manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
    }
}

// The serial drive answers for its own node id only: a probe steered to the last node id swept
// reaches a node without objects.
TEST_F(ListSearchTest, WholeRangeProbesALaterSerialCandidateWithItsOwnNodeId)
{
    // The simulated drive is given the addresses of both dictionaries, so they must stay alive as
    // long as it can answer.
    zsim::ObjectDictionary objects, empty;
    objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
    auto drive = std::make_shared<zsim::Zuna2SerialV2Node>(&objects);
    // Node id 127, the last one swept on CAN, leads to the empty dictionary. A serial probe still
    // carrying it would find no object 0x1000 and the search would fail.
    drive->Route(127, &empty);
    zsim::PtyDevice& device = serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(drive));
    // Registers a second protocol stack for the same device, which gives the search a serial
    // candidate besides the CAN one.
    ASSERT_TRUE(manager.InitVirtualDevice(kDrive, kZuna2, kSerial, "RS232", nullptr));
    OfferCanRates({1000000});
    ASSERT_TRUE(manager.InitBaudrateSelection(kDrive, kZuna2, kSerial, "RS232", {115200}, nullptr));
    // With no starting handle the time-outs come from these defaults: 2 ms for the silent CAN
    // sweep, 500 ms for the serial drive that has to answer.
    ASSERT_TRUE(manager.InitDefaultPortSettings(kDrive, kZuna2, kCanOpen, kIxxat, 1000000, kListTimeoutMs, nullptr));
    ASSERT_TRUE(manager.InitDefaultPortSettings(kDrive, kZuna2, kSerial, "RS232", 115200, 500, nullptr));

    CSearchCommunicationWholeCanIdRangeDlg dialog;
    dialog.Init(&manager, nullptr, &probe, "", 0);
    dialog.SetSearchSetting(kDrive, kZuna2, "", "", "");
    dialog.DoModal();

    HANDLE hFound = nullptr;
    ASSERT_TRUE(dialog.GetSearchResult()) << "the serial probe went to the last node id swept";
    dialog.GetFoundHandle(&hFound);
    EXPECT_EQ(StackOf(hFound), kSerial);
    std::string port;
    ASSERT_NE(dialog.GetFoundSetting(), nullptr);
    // Null is passed for the names that are not wanted; only the port is read.
    dialog.GetFoundSetting()->GetNames(nullptr, nullptr, nullptr, nullptr, &port);
    EXPECT_EQ(port, "COM1");
    manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
    // Stopped before the function returns, since the responder would otherwise outlive the two
    // local dictionaries it reads from.
    device.Stop();
}

TEST_F(ListSearchTest, ProgressFollowsTheCandidatesAndTheBoxNamesTheSettingFound)
{
    apitest::Bus().AddNode(0, 0, zunasim::NodeFamily::Zuna2, apitest::kDriveNode);
    // The node answers at 250000 only, so the candidates tried before that rate go unanswered.
    apitest::Bus().SetNodeBitRate(0, 0, apitest::kDriveNode, 250000);
    OfferCanRates({125000, 250000, 500000, 1000000});
    const HANDLE hStart = OpenStart(1000000);

    CWatchedSearchDlg dialog;
    dialog.Init(&manager, hStart, &probe, "", 1);
    dialog.SetSearchSetting(kDrive, kZuna2, kCanOpen, kIxxat, kCan0);
    dialog.DoModal();

    HANDLE hFound = nullptr;
    EXPECT_TRUE(dialog.GetSearchResult());
    dialog.GetFoundHandle(&hFound);
    // The handle can stay because candidate and starting setting differ in nothing but the baud
    // rate.
    EXPECT_EQ(hFound, hStart) << "same names: only the baud rate was applied again";
    EXPECT_EQ(dialog.lower, 0);
    EXPECT_EQ(dialog.upper, 4);
    // The first at the start, then one per candidate tried: the current rate, then downwards.
    EXPECT_EQ(dialog.positions, (std::vector<int>{0, 0, 1, 2}));
    const auto boxes = ui->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The 2 ms shown is the time-out that OpenStart put on the starting handle, carried over to
    // the candidate.
    EXPECT_EQ(boxes[0].text, "Correct communication setting found!\n\n    Baudrate\t250000 bps\n    Timeout\t2 ms\n");
}

TEST_F(ListSearchTest, NothingAnsweringReopensTheStartingSetting)
{
    OfferCanRates({125000, 250000, 500000, 1000000});
    // No node was added to the bus, so every candidate fails.
    const HANDLE hStart = OpenStart(500000);

    CWatchedSearchDlg dialog;
    dialog.Init(&manager, hStart, &probe, "", 1);
    dialog.SetSearchSetting(kDrive, kZuna2, kCanOpen, "", "");
    dialog.DoModal();

    HANDLE hFound = nullptr;
    EXPECT_FALSE(dialog.GetSearchResult());
    dialog.GetFoundHandle(&hFound);
    // The handle is not compared with hStart, since reopening may yield another value; the stack,
    // rate and time-out identify the setting instead.
    ASSERT_NE(hFound, nullptr);
    EXPECT_EQ(StackOf(hFound), kCanOpen);
    DWORD baudrate = 0, timeout = 0;
    ASSERT_TRUE(manager.GetVirtualDeviceSettings(hFound, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 500000u);
    EXPECT_EQ(timeout, kListTimeoutMs);
    // All four rates are tried, giving positions 0 to 3 after the one noted at the start.
    EXPECT_EQ(dialog.positions, (std::vector<int>{0, 0, 1, 2, 3}));
    const auto boxes = ui->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No communication setting found!");
}

TEST_F(ListSearchTest, TheStartingHandleGivesTheCurrentSettingOnlyWhenItCanBeReadWhole)
{
    OfferCanRates({125000, 1000000});
    ASSERT_TRUE(manager.InitDefaultPortSettings(kDrive, kZuna2, kCanOpen, kIxxat, 1000000, kListTimeoutMs, nullptr));
    // Opened at 125000 while the default is 1000000, so the rate read below must come from the
    // handle and not from the defaults.
    const HANDLE hStart = OpenStart(125000);
    {
        CSearchCommunicationDlg dialog;
        // Init alone reads the current setting; neither search names nor a running dialog are
        // needed.
        dialog.Init(&manager, hStart, &probe, "", 3);
        const CDriveCommunicationSetting* pCurrent = dialog.GetCurrentSetting();
        ASSERT_NE(pCurrent, nullptr);
        std::string n[5];
        DWORD baudrate = 0, timeout = 0;
        // The names come in the order virtual device, device, protocol stack, interface, port.
        pCurrent->GetNames(&n[0], &n[1], &n[2], &n[3], &n[4]);
        pCurrent->GetBaudrateAndTimeout(&baudrate, &timeout);
        EXPECT_EQ(std::vector<std::string>(n, n + 5), (std::vector<std::string>{kDrive, kZuna2, kCanOpen, kIxxat, kCan0}));
        EXPECT_EQ(baudrate, 125000u);
        EXPECT_EQ(timeout, kListTimeoutMs);
    }
    // A handle that no longer names a device is no starting setting: nothing is reopened.
    ASSERT_TRUE(manager.CloseVirtualDeviceAndLowerLayers(hStart, nullptr));
    CSearchCommunicationDlg dialog;
    dialog.Init(&manager, hStart, &probe, "", 3);
    EXPECT_EQ(dialog.GetCurrentSetting(), nullptr);
    dialog.SetSearchSetting(kDrive, kZuna2, kCanOpen, kIxxat, kCan0);
    dialog.DoModal();
    // Starts from a non-null value so that the null expected below proves the getter wrote it.
    HANDLE hFound = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(dialog.GetSearchResult());
    // TRUE here means that the output was written, not that a device was found; GetSearchResult
    // tells whether the search succeeded.
    ASSERT_TRUE(dialog.GetFoundHandle(&hFound));
    EXPECT_EQ(hFound, nullptr);
    EXPECT_TRUE(manager.AreAllHandlesFree()) << "the candidates tried were closed";
}

TEST_F(ListSearchTest, AWorkerThatCannotStartEndsTheSearchAsNotFound)
{
    OfferCanRates({1000000});
    // The next worker start fails. DoModal must still return, although no worker will ever report
    // its end.
    CCommunicationThreadBase::FailStarts(1);
    CSearchCommunicationDlg dialog;
    dialog.Init(&manager, nullptr, &probe, "", 3);
    dialog.SetSearchSetting("", "", "", "", "");
    dialog.DoModal();
    HANDLE hFound = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(dialog.GetSearchResult());
    dialog.GetFoundHandle(&hFound);
    EXPECT_EQ(hFound, nullptr);
    EXPECT_TRUE(ui->MessageBoxes().empty()) << "mode 3 is silent";
}

TEST_F(ListSearchTest, ModelOperationsRefuseMissingArguments)
{
    // This model has its own registrations, separate from the fixture's manager.
    CCommunicationModelDevice model;
    ASSERT_TRUE(model.Init());
    HANDLE handle = nullptr, hFound = nullptr;
    WORD nodeId = 0;
    // This overload reads and writes the handle through one pointer; the one tested two calls
    // later takes the starting handle by value and a separate output pointer.
    EXPECT_FALSE(model.FindCommunicationDlg(&handle, nullptr, "", kDrive, kZuna2, kCanOpen, 3));
    EXPECT_FALSE(model.FindCommunicationDlg(nullptr, &probe, "", kDrive, kZuna2, kCanOpen, 3));
    EXPECT_FALSE(model.FindCommunicationDlg(handle, &probe, "", kDrive, kZuna2, kCanOpen, "", "", nullptr, 3));
    EXPECT_FALSE(model.FindCommunicationWholeCanIdRangeDlg(&probe, "", kDrive, kZuna2, kCanOpen, "", "", &nodeId,
                                                           nullptr, 3));
    // Checked before the last search, so it covers the refused calls alone.
    EXPECT_TRUE(ui->MessageBoxes().empty());
    // A port the model's devices do not offer: nothing is found and nothing stays open.
    EXPECT_FALSE(model.FindCommunicationWholeCanIdRangeDlg(&probe, "", kDrive, kZuna2, kCanOpen, kIxxat, "CAN9",
                                                           &nodeId, &hFound, 3));
    EXPECT_EQ(hFound, nullptr);
}
TEST_F(ListSearchTest, WithoutCandidatesTheStartingSettingIsReopenedAndHandedBack)
{
    const HANDLE hStart = OpenStart(500000);
    CSearchCommunicationDlg dialog;
    dialog.Init(&manager, hStart, &probe, "", 0);
    // No registered port is called CAN9, so the candidate list is empty and the worker has nothing
    // to probe.
    dialog.SetSearchSetting(kDrive, kZuna2, kCanOpen, kIxxat, "CAN9");
    dialog.DoModal();

    HANDLE hFound = nullptr;
    EXPECT_FALSE(dialog.GetSearchResult());
    dialog.GetFoundHandle(&hFound);
    ASSERT_NE(hFound, nullptr);
    std::string port;
    // The port read back is that of the starting setting, not the CAN9 that was searched for.
    manager.GetPortName(hFound, &port, nullptr);
    EXPECT_EQ(port, kCan0);
    ASSERT_NE(dialog.GetFoundSetting(), nullptr) << "the starting setting itself";
    DWORD baudrate = 0;
    // The time-out is not wanted, so null is passed for it.
    dialog.GetFoundSetting()->GetBaudrateAndTimeout(&baudrate, nullptr);
    EXPECT_EQ(baudrate, 500000u);
}
} // namespace
