#pragma once
// The device plug-in watch of a serial protocol stack. When USB devices or serial ports come
// and go, its worker waits until the burst of changes has settled and then asks the stack to
// refresh every interface it watches; the stack passes that on to the interface manager that
// holds the interface.
//
// The watch owns its worker, the worker owns the hidden receiver of the notifications. The
// refresh runs on the worker; the stack's own listing of its interfaces refreshes on the
// caller's thread.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/ThreadBase.h"
#include "platform/Clock.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CProtocolStackBase;
class CInterfacePlugInWatch;
class CInterfacePlugInWnd;

// The worker: creates the receiver on its own thread, takes its notifications in and checks
// for a settled burst about every 100 ms.
class CInterfacePlugInThread : public CThreadBase
{
public:
    CInterfacePlugInThread();
    ~CInterfacePlugInThread() override;

    // Stores the watch for the receiver; null detaches both.
    void SetPlugInWatch(CInterfacePlugInWatch* pWatch);
    // The receiver exists and holds a handle.
    BOOL IsWindowCreated() const;
    // Waits (real time, at most the limit) until IsWindowCreated reads the given value.
    bool WaitForWindow(bool created, DWORD timeoutMs) const;

    // Replaces any receiver by a new one; FALSE when the old one stays or the new one fails.
    BOOL CreatePlugInWindow();
    // TRUE when there was a receiver to destroy.
    BOOL DestroyPlugInWindow();

protected:
    DWORD Run() override;

private:
    CClock& Clock() const;

    std::atomic<CInterfacePlugInWatch*> m_pWatch{nullptr};
    // Written by the worker under the guard; read by the controlling thread under it.
    mutable std::mutex m_windowGuard;
    mutable std::condition_variable m_windowChanged;
    std::unique_ptr<CInterfacePlugInWnd> m_pWindow;
};

class CInterfacePlugInWatch
{
public:
    // No stack, no names, a delay of 100 ms, and a worker that is not started. The clock
    // times the delay and the worker's passes.
    explicit CInterfacePlugInWatch(CClock& clock = SystemClock());
    ~CInterfacePlugInWatch();
    CInterfacePlugInWatch(const CInterfacePlugInWatch&) = delete;
    CInterfacePlugInWatch& operator=(const CInterfacePlugInWatch&) = delete;

    // The owning stack (not owned), which receives the refresh of each watched interface.
    void SetProtocolStack(CProtocolStackBase* pStack);

    // A new worker in place of the old one, which is stopped first; FALSE when it cannot be.
    BOOL CreateThread();
    // Each name is watched once, in the order added; the first one starts the worker.
    BOOL AddWatchedInterface(const std::string& interfaceName);
    // TRUE once the worker runs with its receiver, within 5 s.
    BOOL StartWatch();
    // TRUE once the worker has ended and its receiver is gone, within 5 s.
    BOOL StopWatch();
    // The stack's refresh of every watched interface, in list order; always TRUE.
    BOOL UpdateInterfaces();

    void SetUpdateDelay(DWORD delayMs) { m_updateDelay.store(delayMs); }
    BOOL GetUpdateDelay(DWORD* pDelayMs) const;

    CStringArray GetWatchedInterfaces() const;
    CInterfacePlugInThread* GetPlugInThread() const { return m_pThread.get(); }
    CClock& GetClock() const { return m_clock; }

private:
    CClock& m_clock;
    std::atomic<CProtocolStackBase*> m_pStack{nullptr};
    // Appended to on callers' threads, read by the worker's refresh.
    mutable std::mutex m_namesGuard;
    CStringArray m_watchedInterfaces;
    std::unique_ptr<CInterfacePlugInThread> m_pThread;
    std::atomic<DWORD> m_updateDelay{100};
};
