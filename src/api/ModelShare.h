#pragma once
// How a facade holds its model: it owns none (the application object does) and keeps only a
// weak reference, from which each call takes a share for its whole duration. A release on one
// thread therefore never frees a model that a call on another thread still runs on: that call
// finishes on the old model, and the next call finds the new one, or none.

#include <memory>
#include <mutex>

#include "platform/Types.h"

template <class Model>
class CModelShare
{
public:
    // The model as it is, without making one.
    std::shared_ptr<Model> Current() const
    {
        std::lock_guard<std::mutex> guard(m_modelMutex);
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
        std::lock_guard<std::mutex> guard(m_modelMutex);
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
    void Forget()
    {
        std::lock_guard<std::mutex> guard(m_modelMutex);
        m_pModel.reset();
    }

    std::mutex m_ensureMutex; // one thread makes or releases the model at a time
    mutable std::mutex m_modelMutex;
    std::weak_ptr<Model> m_pModel;
};
