// The device plug-in watch on a drivable clock: device-change events posted to the platform's
// source, the settling of a burst, the refresh of every watched interface, and the worker's
// start and stop.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "PlugInWatchClock.h"
#include "core/LayerObjectBase.h"
#include "interface/InterfacePlugInWatch.h"
#include "interface/InterfacePlugInWnd.h"
#include "platform/DeviceChangeEvents.h"

namespace PlugInWatchTestLocal
{
namespace
{

namespace
{
// Shortly before the 32-bit millisecond tick wraps, so that bursts run across the wrap.
constexpr UINT64 k_StartMs = 0x100000000ull - 250;

// The stack above the watch, as far as the watch sees it: it is asked to refresh interfaces.
class CRecordingStack : public CProtocolStackBase
{
public:
    BOOL UpdateInterface(const std::string& interfaceName) override
    {
        std::lock_guard<std::mutex> lock(m_guard);
        m_calls.push_back(interfaceName);
        return FALSE; // ignored by the watch
    }
    CStringArray Calls()
    {
        std::lock_guard<std::mutex> lock(m_guard);
        return m_calls;
    }

private:
    std::mutex m_guard;
    CStringArray m_calls;
};

void Post(EDeviceClass deviceClass, EDeviceChange change)
{
    SDeviceChangeEvent event;
    event.deviceClass = deviceClass;
    event.change = change;
    event.devicePath = deviceClass == EDeviceClass::ComPort ? "/dev/ttyUSB0" : "";
    CDeviceChangeSource::Instance().Post(event);
}

class PlugInWatchTest : public ::testing::Test
{
protected:
    // A watch with its worker started on the names given, asleep in its first pass.
    void StartWatching(std::initializer_list<const char*> names, DWORD delayMs)
    {
        m_watch.SetProtocolStack(&m_stack);
        m_watch.SetUpdateDelay(delayMs);
        for (const char* name : names)
            ASSERT_TRUE(m_watch.AddWatchedInterface(name));
        ASSERT_TRUE(m_clock.WaitAsleep(1));
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_clock.StopWatch(m_watch));
        EXPECT_EQ(m_clock.WatchdogExpiries(), 0u);
    }

    CPlugInWatchClock m_clock{k_StartMs};
    CRecordingStack m_stack;
    CInterfacePlugInWatch m_watch{m_clock};
};
} // namespace

TEST_F(PlugInWatchTest, OneArrivalRefreshesEveryWatchedInterfaceOnceAfterTheDelay)
{
    StartWatching({"USB", "RS232"}, 500);
    Post(EDeviceClass::UsbDevice, EDeviceChange::Arrived);
    // The next pass takes the arrival in; the burst starts then.
    ASSERT_TRUE(m_clock.Pass());
    // Up to the delay after that, nothing; the first check after it refreshes.
    ASSERT_TRUE(m_clock.Passes(5));
    EXPECT_TRUE(m_stack.Calls().empty());
    ASSERT_TRUE(m_clock.Pass());
    // Both names in the order added, although the stack's refresh of the first failed.
    EXPECT_EQ(m_stack.Calls(), (CStringArray{"USB", "RS232"}));
    ASSERT_TRUE(m_clock.Passes(20));
    EXPECT_EQ(m_stack.Calls().size(), 2u);

    // The next change starts a new burst.
    Post(EDeviceClass::ComPort, EDeviceChange::Removed);
    ASSERT_TRUE(m_clock.Passes(6));
    EXPECT_EQ(m_stack.Calls().size(), 2u);
    ASSERT_TRUE(m_clock.Pass());
    EXPECT_EQ(m_stack.Calls().size(), 4u);
}

TEST_F(PlugInWatchTest, TenChangesWithin300MsRefreshOnceTimedFromTheFirst)
{
    StartWatching({"USB"}, 500);
    // Arrivals and removals of both classes, 30 ms apart from the start of the worker's
    // first pass: a hub with several devices. The worker looks at its queue every 100 ms.
    for (DWORD ms = 0; ms < 300; ms += 10)
    {
        if (ms % 30 == 0)
            Post(ms % 60 ? EDeviceClass::ComPort : EDeviceClass::UsbDevice,
                 ms % 90 ? EDeviceChange::Arrived : EDeviceChange::Removed);
        ASSERT_TRUE(m_clock.Step(10, (ms + 10) % 100 == 0));
    }
    // The burst began when the first four were taken in, at 100 ms; the delay has passed at
    // the check at 700 ms.
    ASSERT_TRUE(m_clock.Passes(3));
    EXPECT_TRUE(m_stack.Calls().empty());
    ASSERT_TRUE(m_clock.Pass());
    EXPECT_EQ(m_stack.Calls(), (CStringArray{"USB"}));
    ASSERT_TRUE(m_clock.Passes(30));
    EXPECT_EQ(m_stack.Calls().size(), 1u);
}

TEST_F(PlugInWatchTest, AddingTheSameInterfaceTwiceKeepsOneEntryAndOneThread)
{
    StartWatching({"USB"}, 100);
    CInterfacePlugInThread* pThread = m_watch.GetPlugInThread();
    ASSERT_NE(pThread, nullptr);
    const DWORD threadId = pThread->GetThreadId();
    EXPECT_NE(threadId, 0u);
    EXPECT_TRUE(pThread->IsWindowCreated());

    EXPECT_TRUE(m_watch.AddWatchedInterface("USB"));
    EXPECT_TRUE(m_watch.AddWatchedInterface("RS232"));
    EXPECT_TRUE(m_watch.AddWatchedInterface("usb")); // names compare exactly
    EXPECT_EQ(m_watch.GetWatchedInterfaces(), (CStringArray{"USB", "RS232", "usb"}));
    EXPECT_EQ(m_watch.GetPlugInThread(), pThread);
    EXPECT_EQ(pThread->GetThreadId(), threadId);
    EXPECT_TRUE(m_watch.StartWatch());
    EXPECT_EQ(pThread->GetThreadId(), threadId);
}

TEST_F(PlugInWatchTest, AStoppedWatchTakesNoEventsAndStartsAgain)
{
    StartWatching({"HID"}, 100);
    CInterfacePlugInThread* pThread = m_watch.GetPlugInThread();
    ASSERT_TRUE(m_clock.StopWatch(m_watch));
    EXPECT_FALSE(pThread->IsRunning());
    EXPECT_FALSE(pThread->IsWindowCreated());
    // Nobody listens now: posting is harmless.
    Post(EDeviceClass::UsbDevice, EDeviceChange::Arrived);

    const size_t slept = m_clock.SleepsEntered();
    ASSERT_TRUE(m_watch.StartWatch());
    EXPECT_TRUE(pThread->IsWindowCreated());
    ASSERT_TRUE(m_clock.WaitAsleep(slept + 1));
    ASSERT_TRUE(m_clock.Passes(5));
    EXPECT_TRUE(m_stack.Calls().empty()); // the event of the stopped time was not kept
    Post(EDeviceClass::UsbDevice, EDeviceChange::Arrived);
    ASSERT_TRUE(m_clock.Passes(3));
    EXPECT_EQ(m_stack.Calls(), (CStringArray{"HID"}));
}

TEST(PlugInWatchIdleTest, AWatchThatNeverStartedStopsAtOnce)
{
    CRecordingStack stack;
    const auto start = std::chrono::steady_clock::now();
    {
        CInterfacePlugInWatch watch;
        DWORD delay = 0;
        ASSERT_TRUE(watch.GetUpdateDelay(&delay));
        EXPECT_EQ(delay, 100u);
        EXPECT_FALSE(watch.GetUpdateDelay(nullptr));
        ASSERT_NE(watch.GetPlugInThread(), nullptr);
        EXPECT_FALSE(watch.GetPlugInThread()->IsRunning());
        EXPECT_TRUE(watch.StopWatch());
        EXPECT_TRUE(watch.CreateThread());
        EXPECT_TRUE(watch.StopWatch());
        // No stack bound: nothing to call.
        EXPECT_TRUE(watch.UpdateInterfaces());
        watch.SetProtocolStack(&stack);
        EXPECT_TRUE(watch.UpdateInterfaces()); // and no name watched yet
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(stack.Calls().empty());
}

// The receiver's handler and settling check, driven directly on its own thread.
TEST(PlugInWatchReceiverTest, OnlyArrivalsAndRemovalsOfInterfacesAndPortsStartABurst)
{
    struct SCase
    {
        DWORD event;
        DWORD deviceType;
        bool withHeader;
        bool startsBurst;
    };
    const SCase cases[] = {
        {k_DeviceEvent_Arrival, k_DeviceType_DeviceInterface, true, true},
        {k_DeviceEvent_Arrival, k_DeviceType_Port, true, true},
        {k_DeviceEvent_RemoveComplete, k_DeviceType_DeviceInterface, true, true},
        {k_DeviceEvent_RemoveComplete, k_DeviceType_Port, true, true},
        {k_DeviceEvent_Arrival, k_DeviceType_Volume, true, false},
        {k_DeviceEvent_Arrival, k_DeviceType_DeviceInterface, false, false},
        {0x8001, k_DeviceType_DeviceInterface, true, false}, // a query to remove
        {0x0007, k_DeviceType_Port, true, false},            // devices changed, no header meant
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.event << " type " << c.deviceType);
        CManualClock clock(k_StartMs * 1000);
        // Not started: the receiver is driven here instead of on the worker.
        CInterfacePlugInWatch watch(clock);
        watch.SetUpdateDelay(500);

        CInterfacePlugInWnd receiver;
        SDeviceNotificationHeader header;
        header.size = sizeof header;
        header.deviceType = c.deviceType;
        const SDeviceNotificationHeader* pHeader = c.withHeader ? &header : nullptr;
        // Without a watch every notification is ignored.
        EXPECT_EQ(receiver.OnDeviceChange(c.event, pHeader), 0);
        clock.AdvanceMilliseconds(1000);
        EXPECT_FALSE(receiver.CheckPendingUpdate());

        receiver.SetPlugInWatch(&watch);
        EXPECT_EQ(receiver.OnDeviceChange(c.event, pHeader), 0);
        clock.AdvanceMilliseconds(400);
        if (c.startsBurst)
        {
            // Later changes do not move the burst's start.
            EXPECT_EQ(receiver.OnDeviceChange(k_DeviceEvent_Arrival, &header), 0);
        }
        clock.AdvanceMilliseconds(100); // exactly the delay: still waiting
        EXPECT_FALSE(receiver.CheckPendingUpdate());
        clock.AdvanceMilliseconds(1);
        EXPECT_EQ(receiver.CheckPendingUpdate(), c.startsBurst ? TRUE : FALSE);
        EXPECT_FALSE(receiver.CheckPendingUpdate());
    }
}

}  // namespace
}  // namespace PlugInWatchTestLocal
