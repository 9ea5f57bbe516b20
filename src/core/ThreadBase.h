#pragma once
// Base of the library's worker threads: starts one thread that runs the virtual body, tells
// whether it runs, and stops it by clearing the run flag and waiting for the thread's end.
//
// A body must watch the run flag (or a stop condition of its own) and return soon after
// StopThread clears it. When the body returns by itself the thread clears the run flag, so the
// object is idle again and can be started anew.
//
// Every worker derived from this base must call StopThread in its own destructor. The base
// cannot do it for them: by the time its destructor runs, the derived members (and the body's
// override) are gone while the thread may still be using them.
//
// A body may call out to code that destroys the object (a host sink that closes its journal).
// The thread cannot wait for itself then: it is let go, and a body that may meet this watches
// WatchForDestruction and touches no member once it reads true.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/NonCopyable.h"
#include "platform/Clock.h"
#include "platform/CriticalSection.h"
#include "platform/Types.h"

class CThreadBase : private CNonCopyable
{
public:
    CThreadBase();
    virtual ~CThreadBase();

    // TRUE when a new thread was started; FALSE while one runs or when none could be created.
    BOOL StartThread();
    // Always TRUE; afterwards no thread of this object runs. Call it from the controlling
    // thread: called by the body itself it only clears the run flag.
    BOOL StopThread();
    // TRUE while the run flag is set or the thread has not yet finished its body.
    BOOL IsRunning() const;

    // The run flag, for the workers' helpers that break off their loops when it reads 0.
    std::atomic<LONG>* GetRunFlag() { return &m_runFlag; }
    // The running thread's id (platform/ThreadIdentity.h); 0 when none.
    DWORD GetThreadId() const { return m_threadId.load(); }

protected:
    // The thread body; its result is the thread's exit code. The default body only waits until
    // the run flag is cleared, then returns 0xFFFFFFFF.
    virtual DWORD Run();

    // 1 from a successful start until a stop (or the body's end), 0 otherwise.
    std::atomic<LONG> m_runFlag{0};

    // For the body only: true once the body's own thread has destroyed the object. The body
    // keeps the pointer it took while the object lived, and reads it after each call that may
    // have destroyed it.
    std::shared_ptr<const std::atomic<bool>> WatchForDestruction() const;

    // For the body only: a sleep between passes that StopThread cuts short, so that a stop
    // waits for the body's current work and not for the rest of its pause.
    void SleepUnlessStopped(CClock& clock, DWORD milliseconds);

private:
    // What one started thread shares with its starter and its object; it outlives an object
    // destroyed by its own body.
    struct SRun
    {
        // Set by the starter once it has done with the object, so that a body that destroys the
        // object cannot do so under the starter.
        std::mutex startGuard;
        std::condition_variable startDone;
        bool started = false;
        std::atomic<bool> destroyedByBody{false};
        // Set by the stop, which wakes the body's sleeps.
        CSleepInterrupt stopping;
    };

    static void ThreadProcedure(CThreadBase* self, std::shared_ptr<SRun> pRun);
    bool IsCalledByBody() const;
    // Joins a thread that has ended or is ending; m_control must be held.
    void JoinFinishedThread();

    // Orders the start against the new thread: the body begins only after the run flag is set.
    CCriticalSection m_startLock;
    // Guards m_thread between controlling threads; the worker never takes it.
    std::mutex m_control;
    std::thread m_thread;
    std::atomic<DWORD> m_threadId{0};
    // The latest start's; written only while no thread of the object runs.
    std::shared_ptr<SRun> m_pRun;
};
