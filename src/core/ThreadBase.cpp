#include "core/ThreadBase.h"

#include <exception>

#include "platform/Clock.h"
#include "platform/ThreadIdentity.h"

CThreadBase::CThreadBase() = default;

CThreadBase::~CThreadBase()
{
    StopThread();
    // Only left joinable when the body destroys its own object. A thread cannot join itself, and
    // a joinable thread object must not be destroyed, so the thread is let go: the last resort,
    // safe because it is already on its way out and, told by the flag, touches nothing of the
    // object any more.
    if (m_thread.joinable())
    {
        m_pRun->destroyedByBody.store(true);
        m_thread.detach();
    }
}

BOOL CThreadBase::StartThread()
{
    if (m_runFlag.load() != 0 || IsCalledByBody())
        return FALSE; // a body cannot restart its own object while it still runs
    std::shared_ptr<SRun> pRun;
    {
        std::lock_guard<std::mutex> control(m_control);
        if (m_runFlag.load() != 0)
            return FALSE;
        // A thread that ended by itself (or is about to) leaves the object idle but unjoined.
        JoinFinishedThread();

        std::lock_guard<CCriticalSection> start(m_startLock);
        m_threadId.store(0);
        try
        {
            pRun = std::make_shared<SRun>();
            m_thread = std::thread(&CThreadBase::ThreadProcedure, this, pRun);
        }
        catch (const std::exception&)
        {
            return FALSE; // no thread or no memory for one: the object stays idle
        }
        m_pRun = pRun;
        m_runFlag.store(1);
    }
    // The last step of the start touches only the shared part: from here on the body may run,
    // and may destroy the object.
    {
        std::lock_guard<std::mutex> guard(pRun->startGuard);
        pRun->started = true;
    }
    pRun->startDone.notify_one();
    return TRUE;
}

BOOL CThreadBase::StopThread()
{
    if (IsCalledByBody())
    {
        m_runFlag.store(0);
        m_pRun->stopping.Set();
        return TRUE; // the body asked to end; whoever controls the object joins it later
    }
    // The flag is cleared only under the control lock: cleared earlier, a start running at the
    // same moment would set it again and the join below would wait for a body that never ends.
    std::lock_guard<std::mutex> control(m_control);
    m_runFlag.store(0);
    if (m_pRun)
        m_pRun->stopping.Set();
    JoinFinishedThread();
    return TRUE;
}

BOOL CThreadBase::IsRunning() const
{
    return (m_runFlag.load() != 0 || m_threadId.load() != 0) ? TRUE : FALSE;
}

void CThreadBase::SleepUnlessStopped(CClock& clock, DWORD milliseconds)
{
    clock.SleepUnless(milliseconds, m_pRun->stopping);
}

DWORD CThreadBase::Run()
{
    while (m_runFlag.load() != 0)
        SleepUnlessStopped(SystemClock(), 10);
    m_runFlag.store(0);
    return 0xFFFFFFFF;
}

std::shared_ptr<const std::atomic<bool>> CThreadBase::WatchForDestruction() const
{
    return std::shared_ptr<const std::atomic<bool>>(m_pRun, &m_pRun->destroyedByBody);
}

void CThreadBase::ThreadProcedure(CThreadBase* self, std::shared_ptr<SRun> pRun)
{
    {
        std::unique_lock<std::mutex> guard(pRun->startGuard);
        pRun->startDone.wait(guard, [&] { return pRun->started; });
    }
    {
        std::lock_guard<CCriticalSection> start(self->m_startLock);
        self->m_threadId.store(CurrentThreadId());
    }
    self->Run();
    if (pRun->destroyedByBody.load())
        return; // the body destroyed the object
    // A body that returned by itself leaves the object idle, not "running" without a thread.
    self->m_runFlag.store(0);
    self->m_threadId.store(0);
}

bool CThreadBase::IsCalledByBody() const
{
    return m_threadId.load() == CurrentThreadId();
}

void CThreadBase::JoinFinishedThread()
{
    if (m_thread.joinable())
        m_thread.join();
    m_threadId.store(0);
}
