// The setting records of the communication search, the candidate order helpers and the worker
// base's start and stop.

#include <gtest/gtest.h>

#include <atomic>

#include "dialogs/CommunicationSetting.h"
#include "dialogs/CommunicationThreadBase.h"
#include "dialogs/SearchDeviceCommunicationDlg.h"
#include "platform/ui/Window.h"

namespace
{
// Makes a distinct handle value out of a small number. The tests only store and compare these
// values, so no real handle is opened or closed.
HANDLE H(UINT_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

TEST(CommunicationSettingRecords, FreshDriveRecordCarriesTheGatewayDefaultsOnly)
{
    const CDriveCommunicationSetting record;
    // Each variable starts at a value other than the one expected below, so a getter that leaves
    // its output untouched fails the check.
    DWORD baudrate = 1, timeout = 1, gatewayBaudrate = 0, gatewayTimeout = 0;
    record.GetBaudrateAndTimeout(&baudrate, &timeout);
    record.GetGatewayBaudrateAndTimeout(&gatewayBaudrate, &gatewayTimeout);
    EXPECT_EQ(baudrate, 0u);
    EXPECT_EQ(timeout, 0u);
    EXPECT_EQ(gatewayBaudrate, 1000000u);
    EXPECT_EQ(gatewayTimeout, 500u);
    // The handles start non-null for the same reason: a null afterwards must have been written by
    // the getter. Outputs the caller does not want are passed as null pointers.
    HANDLE handles[3] = {H(1), H(1), H(1)};
    record.GetCommunication(&handles[0], nullptr, nullptr, nullptr);
    record.GetGateway(&handles[1], nullptr, nullptr);
    record.GetDevice(&handles[2], nullptr, nullptr, nullptr);
    for (HANDLE handle : handles)
        EXPECT_EQ(handle, nullptr);
}

TEST(CommunicationSettingRecords, AssignmentCopiesEveryPartAndSelfAssignmentKeepsThem)
{
    // The three handles, the two rates and the two timeouts all differ, so a copy that mixes up
    // these parts shows in the checks. "BASE VD" from SetNames and "DRIVE 2" from SetDevice must
    // both survive, as two separate names.
    CDriveCommunicationSetting source;
    source.SetNames("BASE VD", "ZUNA2", "CANopen", "IXXAT", "CAN1");
    source.SetDevice(H(3), "DRIVE 2", "ZUNA2", 9);
    source.SetCommunication(H(1), "CANopen", "IXXAT", "CAN1");
    source.SetGateway(H(2), "CANopen", "ZUNA2 P");
    source.SetBaudrateAndTimeout(250000, 20);
    source.SetGatewayBaudrateAndTimeout(125000, 40);

    CDriveCommunicationSetting copy;
    copy = source;
    // The reference names the same object, so the next line assigns the record to itself. All
    // checks come after it and thus cover both assignments.
    CDriveCommunicationSetting& alias = copy;
    copy = alias;

    std::string baseVirtualDevice, virtualDevice, device, stack, interfaceName, port, gatewayStack, gateway;
    HANDLE hCommunication = nullptr, hGateway = nullptr, hDevice = nullptr;
    BYTE nodeId = 0;
    DWORD values[4] = {};
    copy.GetNames(&baseVirtualDevice, nullptr, nullptr, nullptr, nullptr);
    copy.GetDevice(&hDevice, &virtualDevice, &device, &nodeId);
    copy.GetCommunication(&hCommunication, &stack, &interfaceName, &port);
    copy.GetGateway(&hGateway, &gatewayStack, &gateway);
    copy.GetBaudrateAndTimeout(&values[0], &values[1]);
    copy.GetGatewayBaudrateAndTimeout(&values[2], &values[3]);
    EXPECT_EQ(baseVirtualDevice, "BASE VD") << "the base record's own name travels along";
    EXPECT_EQ(virtualDevice, "DRIVE 2");
    EXPECT_EQ(device, "ZUNA2");
    EXPECT_EQ(nodeId, 9);
    EXPECT_EQ(hDevice, H(3));
    EXPECT_EQ(hCommunication, H(1));
    EXPECT_EQ(hGateway, H(2));
    EXPECT_EQ(stack + "|" + interfaceName + "|" + port, "CANopen|IXXAT|CAN1");
    EXPECT_EQ(gatewayStack + "|" + gateway, "CANopen|ZUNA2 P");
    EXPECT_EQ(values[0], 250000u);
    EXPECT_EQ(values[1], 20u);
    EXPECT_EQ(values[2], 125000u);
    EXPECT_EQ(values[3], 40u);
}

TEST(CandidateOrder, PreferredNameAndRateComeFirstTheRestKeepsItsOrder)
{
    struct SNames
    {
        CStringArray names;
        std::string preferred;
        CStringArray expected;
    };
    // The match ignores case and the list's own spelling stays: "ixxat" brings "IXXAT" to the
    // front. An empty or absent name changes nothing. Of "B" and "b" only the first match moves,
    // giving B, A, b.
    const SNames nameCases[] = {
        {{"USB", "RS232", "IXXAT"}, "ixxat", {"IXXAT", "USB", "RS232"}},
        {{"USB", "RS232"}, "", {"USB", "RS232"}},
        {{"USB", "RS232"}, "CAN", {"USB", "RS232"}},
        {{"A", "B", "b"}, "B", {"B", "A", "b"}},
    };
    for (const SNames& c : nameCases)
    {
        // The helper reorders its argument in place, so it gets a copy and the case stays
        // constant.
        CStringArray names = c.names;
        MoveNameToFront(names, c.preferred);
        EXPECT_EQ(names, c.expected) << c.preferred;
    }
    struct SRates
    {
        CDWordArray rates;
        DWORD preferred;
        CDWordArray expected;
    };
    // Rates are sorted from high to low, then a preferred rate found in the list goes first:
    // 250000 leads, followed by 1000000, 500000, 125000. With 0, or with 19200 that is not in the
    // list, the plain descending order remains and nothing is inserted.
    const SRates rateCases[] = {
        {{125000, 1000000, 250000, 500000}, 0, {1000000, 500000, 250000, 125000}},
        {{125000, 1000000, 250000, 500000}, 250000, {250000, 1000000, 500000, 125000}},
        {{9600, 115200, 57600}, 115200, {115200, 57600, 9600}},
        {{9600, 57600}, 19200, {57600, 9600}},
    };
    for (const SRates& c : rateCases)
    {
        CDWordArray rates = c.rates;
        SortBaudrates(rates, c.preferred);
        EXPECT_EQ(rates, c.expected) << c.preferred;
    }
}

// A worker whose body posts its end message at once, or waits for the stop first.
class CTestWorker : public CCommunicationThreadBase, public CSearchTarget
{
public:
    explicit CTestWorker(bool waitForStop) : m_waitForStop(waitForStop) { m_window.CreateChild(nullptr, 1, {}, ""); }
    // The thread must be stopped here and not left to the base class: its body uses m_window and
    // the other members of this class, which are gone by the time the base destructor runs.
    ~CTestWorker() override { StopSearchThread(); }
    HWND GetSearchWindow() const override { return m_window.GetSafeHwnd(); }
    BOOL SetFoundSetting(const CDriveCommunicationSetting*) override { return FALSE; }
    // Atomic because the worker thread writes these two while the test thread reads them.
    std::atomic<int> runs{0};
    std::atomic<bool> sawRunFlag{false};

    // Counts the end messages that reach the window.
    class CCountingWnd : public CWnd
    {
    public:
        int finished = 0;

    protected:
        BOOL OnWndMsg(UINT message, WPARAM, LPARAM, LRESULT*) override
        {
            // The comparison adds 1 for the end message and 0 for any other.
            finished += message == WM_SEARCH_FINISHED;
            return TRUE;
        }
    };
    CCountingWnd m_window;

protected:
    DWORD Run() override
    {
        // The flag is read before the run is counted: the test stops the worker once it counts.
        sawRunFlag = KeepRunning();
        ++runs;
        // With m_waitForStop false the loop is skipped and the body ends by itself. Otherwise it
        // spins until the stop clears the run flag, and the end message still follows.
        while (m_waitForStop && KeepRunning())
            SleepMilliseconds(1);
        Finish(FALSE, 0);
        return 0xFFFFFFFF;
    }

private:
    const bool m_waitForStop;
};

TEST(CommunicationThreadBase, StartsOnceJoinsAlwaysAndEndsWithOneMessage)
{
    CTestWorker running(true);
    // The worker is its own target, which ties its end message to the counting window. This is set
    // before the start, so the thread finds it in place.
    running.SetTarget(&running);
    ASSERT_TRUE(running.StartSearchThread());
    EXPECT_FALSE(running.StartSearchThread()) << "a running worker starts nothing";
    // Without this wait the stop could come before the body has read its flag, and sawRunFlag
    // would stay false.
    while (running.runs == 0)
        SleepMilliseconds(1);
    running.StopSearchThread();
    EXPECT_FALSE(running.IsSearchRunning());
    EXPECT_TRUE(running.sawRunFlag) << "the body finds the run flag set from its first test on";

    CTestWorker ending(false);
    ending.SetTarget(&ending);
    ASSERT_TRUE(ending.StartSearchThread());
    while (ending.IsSearchRunning())
        SleepMilliseconds(1);
    ending.StopSearchThread(); // returns at once: the thread has ended and is joined
    ending.StopSearchThread();
    // Posted messages reach the window only when they are pumped, so the count is read after this
    // call. The two stops above must add no second message.
    PumpPostedMessages();
    EXPECT_EQ(ending.m_window.finished, 1);
    EXPECT_EQ(ending.runs, 1);

    // Makes one start fail. The failed start runs no body and posts nothing, so the successful one
    // after it raises the count from 1 to 2.
    CCommunicationThreadBase::FailStarts(1);
    EXPECT_FALSE(ending.StartSearchThread());
    EXPECT_TRUE(ending.StartSearchThread()) << "only the next start fails";
    // Joining before the pump ensures that the end message is already posted; pumping earlier
    // could miss it.
    ending.StopSearchThread();
    PumpPostedMessages();
    EXPECT_EQ(ending.m_window.finished, 2);
}
} // namespace
