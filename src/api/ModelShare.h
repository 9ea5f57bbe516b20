#pragma once
// How a facade holds its model: it owns none (the application object does) and keeps only a
// weak reference, from which each call takes a share for its whole duration. A release on one
// thread therefore never frees a model that a call on another thread still runs on: that call
// finishes on the old model, and the next call finds the new one, or none.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "core/NonCopyable.h"
#include "platform/Types.h"

template <class Model>
class CModelShare
{
public:
    // The model as it is, without making one.
    std::shared_ptr<Model> Current() const
    {
        const CReferenceGuard guard(m_referenceLock);
        return m_pModel.lock();
    }

    // When no model is held: takes make() -> shared_ptr<Model> (the application's, constructed
    // when it has none), initialises it before any other thread can see it and keeps it whatever
    // the initialisation gives, which is the result. FALSE when a model is held already or none
    // can be made.
    template <class Make>
    BOOL Ensure(Make&& make)
    {
        std::lock_guard<std::mutex> ensure(m_ensureMutex);
        if (Current())
            return FALSE;
        std::shared_ptr<Model> model = make();
        if (!model)
            return FALSE;
        const BOOL initialised = model->Init();
        const CReferenceGuard guard(m_referenceLock);
        m_pModel = model;
        return initialised;
    }

    // Forgets the model and lets the application delete it (erase()); calls still running on it
    // keep it alive until they end.
    template <class Erase>
    void Release(Erase&& erase)
    {
        std::lock_guard<std::mutex> ensure(m_ensureMutex);
        Forget();
        erase();
    }

    // The release rule: the model goes when it is still the one held and none of its handles is
    // registered any more.
    template <class Erase>
    void ReleaseIfAllHandlesFree(const std::shared_ptr<Model>& model, Erase&& erase)
    {
        std::lock_guard<std::mutex> ensure(m_ensureMutex);
        if (!model || Current() != model || !model->AreAllHandlesFree())
            return;
        Forget();
        erase();
    }

private:
    // Guards the reference only, for the few instructions of its copy or assignment: every
    // command takes a share, and a flag costs it one exchange where a mutex costs two calls and
    // two locked operations. A thread that finds it taken gives way until it is free.
    class CReferenceGuard : private CNonCopyable
    {
    public:
        explicit CReferenceGuard(std::atomic<bool>& taken) : m_taken(taken)
        {
            while (m_taken.exchange(true, std::memory_order_acquire))
                while (m_taken.load(std::memory_order_relaxed))
                    std::this_thread::yield();
        }
        ~CReferenceGuard() { m_taken.store(false, std::memory_order_release); }

    private:
        std::atomic<bool>& m_taken;
    };

    void Forget()
    {
        const CReferenceGuard guard(m_referenceLock);
        m_pModel.reset();
    }

    std::mutex m_ensureMutex; // one thread makes or releases the model at a time
    mutable std::atomic<bool> m_referenceLock{false};
    std::weak_ptr<Model> m_pModel;
};
