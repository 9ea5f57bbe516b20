#include "interface/InterfacePlugInWatch.h"

#include <algorithm>
#include <chrono>

#include "core/LayerObjectBase.h"
#include "interface/InterfacePlugInWnd.h"
#include "platform/ThreadIdentity.h"

namespace
{
// The worker's pass: one look at the receiver's queue, then a sleep, then the settling check.
constexpr DWORD k_PassMs = 100;
// How long starting and stopping wait for the receiver to appear or go.
constexpr DWORD k_WindowWaitMs = 5000;
} // namespace

// ---- Worker ----------------------------------------------------------------------------------

CInterfacePlugInThread::CInterfacePlugInThread() = default;

CInterfacePlugInThread::~CInterfacePlugInThread()
{
    StopThread();
}

void CInterfacePlugInThread::SetPlugInWatch(CInterfacePlugInWatch* pWatch)
{
    std::lock_guard<std::mutex> lock(m_windowGuard);
    m_pWatch.store(pWatch);
    if (m_pWindow)
        m_pWindow->SetPlugInWatch(pWatch);
}

BOOL CInterfacePlugInThread::IsWindowCreated() const
{
    std::lock_guard<std::mutex> lock(m_windowGuard);
    return m_pWindow && m_pWindow->HasHandle() ? TRUE : FALSE;
}

bool CInterfacePlugInThread::WaitForWindow(bool created, DWORD timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_windowGuard);
    return m_windowChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return (m_pWindow && m_pWindow->HasHandle()) == created; });
}

// Called on the worker only: the worker uses its receiver without the guard.
BOOL CInterfacePlugInThread::CreatePlugInWindow()
{
    DestroyPlugInWindow();
    auto pWindow = std::make_unique<CInterfacePlugInWnd>();
    // Created before it is published, so that its registrations are in place when the
    // starter sees it.
    const BOOL created = pWindow->Create();
    std::lock_guard<std::mutex> lock(m_windowGuard);
    if (m_pWindow)
        return FALSE;
    m_pWindow = std::move(pWindow);
    m_windowChanged.notify_all();
    return created;
}

// Called on the worker only, as above.
BOOL CInterfacePlugInThread::DestroyPlugInWindow()
{
    std::unique_ptr<CInterfacePlugInWnd> pWindow;
    {
        std::lock_guard<std::mutex> lock(m_windowGuard);
        pWindow = std::move(m_pWindow);
    }
    if (!pWindow)
        return FALSE;
    pWindow->Destroy();
    pWindow.reset();
    std::lock_guard<std::mutex> lock(m_windowGuard);
    m_windowChanged.notify_all();
    return TRUE;
}

DWORD CInterfacePlugInThread::Run()
{
    CInterfacePlugInWatch* pWatch = m_pWatch.load();
    CClock& clock = pWatch ? pWatch->GetClock() : SystemClock();
    // Made on this thread, so that its notifications are taken in here.
    CreatePlugInWindow();
    CInterfacePlugInWnd* pWindow = m_pWindow.get();
    if (pWindow)
    {
        {
            std::lock_guard<std::mutex> lock(m_windowGuard);
            pWindow->SetPlugInWatch(m_pWatch.load());
        }
        while (m_runFlag.load())
        {
            pWindow->DispatchPendingMessages();
            SleepUnlessStopped(clock, k_PassMs);
            pWindow->CheckPendingUpdate();
        }
    }
    SleepUnlessStopped(clock, k_PassMs);
    DestroyPlugInWindow();
    m_runFlag.store(0);
    return 0;
}

// ---- Watch -----------------------------------------------------------------------------------

CInterfacePlugInWatch::CInterfacePlugInWatch(CClock& clock) : m_clock(clock)
{
    CreateThread();
}

CInterfacePlugInWatch::~CInterfacePlugInWatch()
{
    if (StopWatch())
    {
        m_pThread.reset();
        return;
    }
    if (m_pThread)
    {
        // A worker that could not be ended (only its own thread can get here) is left to
        // finish by itself; cut off from this watch, it reaches nothing that is gone.
        m_pThread->SetPlugInWatch(nullptr);
        static_cast<void>(m_pThread.release());
    }
}

void CInterfacePlugInWatch::SetProtocolStack(CProtocolStackBase* pStack)
{
    m_pStack.store(pStack);
}

BOOL CInterfacePlugInWatch::CreateThread()
{
    if (m_pThread && StopWatch())
        m_pThread.reset();
    if (m_pThread)
        return FALSE;
    m_pThread = std::make_unique<CInterfacePlugInThread>();
    m_pThread->SetPlugInWatch(this);
    return TRUE;
}

BOOL CInterfacePlugInWatch::AddWatchedInterface(const std::string& interfaceName)
{
    {
        std::lock_guard<std::mutex> lock(m_namesGuard);
        if (std::find(m_watchedInterfaces.begin(), m_watchedInterfaces.end(), interfaceName) !=
            m_watchedInterfaces.end())
            return TRUE;
        m_watchedInterfaces.push_back(interfaceName);
    }
    if (!m_pThread)
        return FALSE;
    return StartWatch();
}

BOOL CInterfacePlugInWatch::StartWatch()
{
    if (!m_pThread)
        return FALSE;
    if (m_pThread->IsRunning())
        return TRUE;
    if (!m_pThread->StartThread())
        return FALSE;
    return m_pThread->WaitForWindow(true, k_WindowWaitMs) ? TRUE : FALSE;
}

BOOL CInterfacePlugInWatch::StopWatch()
{
    if (!m_pThread)
        return FALSE;
    if (!m_pThread->IsRunning())
        return TRUE;
    const bool onWorker = m_pThread->GetThreadId() == CurrentThreadId();
    m_pThread->StopThread();
    // The worker cannot see its own receiver go: that happens after the call it is in.
    if (onWorker)
        return FALSE;
    return m_pThread->WaitForWindow(false, k_WindowWaitMs) ? TRUE : FALSE;
}

BOOL CInterfacePlugInWatch::UpdateInterfaces()
{
    // Taken before the first call: nothing of the watch is touched while the stack works.
    CProtocolStackBase* pStack = m_pStack.load();
    const CStringArray names = GetWatchedInterfaces();
    if (!pStack)
        return TRUE;
    for (const std::string& name : names)
        pStack->UpdateInterface(name);
    return TRUE;
}

BOOL CInterfacePlugInWatch::GetUpdateDelay(DWORD* pDelayMs) const
{
    if (!pDelayMs)
        return FALSE;
    *pDelayMs = m_updateDelay.load();
    return TRUE;
}

CStringArray CInterfacePlugInWatch::GetWatchedInterfaces() const
{
    std::lock_guard<std::mutex> lock(m_namesGuard);
    return m_watchedInterfaces;
}
