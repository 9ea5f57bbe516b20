#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/ThreadBase.h"
#include "platform/Clock.h"

namespace ThreadBaseTestLocal
{
namespace
{

namespace
{
bool WaitUntilIdle(const CThreadBase& worker, DWORD limitMs = 5000)
{
    const UINT64 start = MonotonicMilliseconds();
    while (worker.IsRunning())
    {
        if (MonotonicMilliseconds() - start > limitMs)
            return false;
        SleepMilliseconds(1);
    }
    return true;
}

// Keeps the default body, recording what it returns.
class DefaultBodyWorker : public CThreadBase
{
public:
    ~DefaultBodyWorker() override { StopThread(); }
    std::atomic<DWORD> result{0};

protected:
    DWORD Run() override
    {
        result = CThreadBase::Run();
        return result;
    }
};

// A body that returns at once, as a worker with nothing (more) to do.
class OneShotWorker : public CThreadBase
{
public:
    ~OneShotWorker() override { StopThread(); }
    std::atomic<int> runs{0};
    std::atomic<int> runsThatSawTheFlagClear{0};

protected:
    DWORD Run() override
    {
        if (m_runFlag.load() == 0)
            ++runsThatSawTheFlagClear;
        ++runs;
        return 7;
    }
};

// Watches the run flag, then needs a while to wind down.
class SlowStopWorker : public CThreadBase
{
public:
    ~SlowStopWorker() override { StopThread(); }
    std::atomic<bool> finished{false};

protected:
    DWORD Run() override
    {
        while (m_runFlag.load() != 0)
            SleepMilliseconds(1);
        SleepMilliseconds(100);
        finished = true;
        return 0;
    }
};
// A body that destroys its own object, as a worker whose callee drops its owner does; it reports
// what it saw and that its thread went on to the end.
class SelfDestroyingWorker : public CThreadBase
{
public:
    struct Report
    {
        std::atomic<bool> sawDestruction{false};
        std::atomic<bool> bodyReturned{false};
    };
    explicit SelfDestroyingWorker(Report& report) : m_report(report) {}
    ~SelfDestroyingWorker() override { StopThread(); }

protected:
    DWORD Run() override
    {
        Report& report = m_report;
        const auto pDestroyed = WatchForDestruction();
        EXPECT_FALSE(pDestroyed->load());
        delete this;
        report.sawDestruction = pDestroyed->load();
        report.bodyReturned = true;
        return 0;
    }

private:
    Report& m_report;
};
} // namespace

TEST(ThreadBase, StartsOnceAndStopsTheDefaultBody)
{
    DefaultBodyWorker worker;
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.StartThread());
    EXPECT_FALSE(worker.StartThread());
    EXPECT_TRUE(worker.IsRunning());

    EXPECT_TRUE(worker.StopThread());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.GetThreadId(), 0u);
    EXPECT_EQ(worker.result.load(), 0xFFFFFFFFu);
    EXPECT_TRUE(worker.StopThread()); // idle again
}

TEST(ThreadBase, StopOnAnIdleObjectReturnsAtOnce)
{
    CThreadBase worker;
    const UINT64 start = MonotonicMilliseconds();
    EXPECT_TRUE(worker.StopThread());
    EXPECT_LT(MonotonicMilliseconds() - start, 50u);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(ThreadBase, BodyThatReturnsByItselfLeavesTheObjectIdleAndRestartable)
{
    OneShotWorker worker;
    for (int i = 1; i <= 50; ++i)
    {
        ASSERT_TRUE(worker.StartThread()) << "start " << i;
        ASSERT_TRUE(WaitUntilIdle(worker)) << "still running after its body returned, run " << i;
        EXPECT_EQ(worker.runs.load(), i);
    }
    // The body always started after the start had set the run flag.
    EXPECT_EQ(worker.runsThatSawTheFlagClear.load(), 0);
    EXPECT_TRUE(worker.StopThread());
    EXPECT_TRUE(worker.StartThread()); // and once more after a stop; the destructor joins it
}

TEST(ThreadBase, StopWaitsForTheBodyToEnd)
{
    SlowStopWorker worker;
    ASSERT_TRUE(worker.StartThread());
    SleepMilliseconds(20);
    EXPECT_TRUE(worker.StopThread());
    EXPECT_TRUE(worker.finished.load());
    EXPECT_FALSE(worker.IsRunning());
}

TEST(ThreadBase, DestroyingARunningWorkerStopsIt)
{
    // The base destructor alone must stop and join the default body.
    auto worker = std::make_unique<CThreadBase>();
    ASSERT_TRUE(worker->StartThread());
    worker.reset();
    SUCCEED();
}

TEST(ThreadBase, ABodyMayDestroyItsOwnObject)
{
    SelfDestroyingWorker::Report report;
    auto* pWorker = new SelfDestroyingWorker(report);
    ASSERT_TRUE(pWorker->StartThread());
    const UINT64 start = MonotonicMilliseconds();
    while (!report.bodyReturned && MonotonicMilliseconds() - start < 5000)
        SleepMilliseconds(1);
    EXPECT_TRUE(report.bodyReturned);
    EXPECT_TRUE(report.sawDestruction);
    // The let-go thread still has to leave the thread procedure, which must not touch the
    // object; the sanitizer trees catch it when it does.
    SleepMilliseconds(50);
}

TEST(ThreadBase, StopRacingAStartNeverWaitsForARunningBody)
{
    // A stop that cleared the run flag before a concurrent start set it would then join a body
    // that never ends: the round below would hang.
    for (int round = 0; round < 200; ++round)
    {
        DefaultBodyWorker worker;
        std::thread starter([&] { worker.StartThread(); });
        std::thread stopper([&] { worker.StopThread(); });
        starter.join();
        stopper.join();
        EXPECT_TRUE(worker.StopThread());
        EXPECT_FALSE(worker.IsRunning());
    }
}

}  // namespace
}  // namespace ThreadBaseTestLocal
