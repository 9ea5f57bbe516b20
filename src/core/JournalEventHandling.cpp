#include "core/JournalEventHandling.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/Clock.h"
#include "platform/ThreadIdentity.h"

namespace
{
constexpr DWORD kDeliveryDelayMs = 10;
}

CEventJournalHandlingThread::CEventJournalHandlingThread() = default;

CEventJournalHandlingThread::~CEventJournalHandlingThread()
{
    // The body reads this object's members: it must end before they go.
    StopThread();
}

void CEventJournalHandlingThread::SetEvent(IJournalEventSink* pEventSink, LONG eventId,
                                           const std::string& text)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_eventTaken.wait(lock, [this] { return !m_eventPending && !m_delivering; });
    m_text = text;
    m_eventId = eventId;
    m_pEventSink = pEventSink;
    m_eventPending = true;
}

void CEventJournalHandlingThread::DropEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_eventPending = false;
        m_text.clear();
        m_pEventSink = nullptr;
    }
    m_eventTaken.notify_all();
}

DWORD CEventJournalHandlingThread::Run()
{
    // The sink may destroy this object (by closing its journal) on this very thread: the
    // delivery works on copies, holds no lock of the object and a reference of its own on the
    // sink, and touches no member afterwards when the object is gone.
    const std::shared_ptr<const std::atomic<bool>> pDestroyed = WatchForDestruction();
    std::string text;
    IJournalEventSink* pEventSink = nullptr;
    LONG eventId = 0;
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_eventPending)
        {
            text = std::move(m_text);
            m_text.clear();
            pEventSink = m_pEventSink;
            eventId = m_eventId;
            m_eventPending = false;
            m_delivering = true;
            taken = true;
        }
    }
    if (taken)
    {
        SleepMilliseconds(kDeliveryDelayMs);
        if (pEventSink != nullptr)
        {
            const size_t length = std::min<size_t>(text.size(), std::numeric_limits<DWORD>::max());
            pEventSink->AddRef();
            pEventSink->FireTransaction(eventId, text.c_str(), static_cast<DWORD>(length));
            const bool destroyed = pDestroyed->load();
            pEventSink->Release();
            if (destroyed)
                return 0;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_delivering = false;
        m_runFlag.store(0);
    }
    m_eventTaken.notify_all();
    return 0;
}

CEventJournalHandling::CEventJournalHandling() = default;

CEventJournalHandling::~CEventJournalHandling()
{
    m_thread.StopThread();
    ReleaseHostReference(m_pEventSink);
}

void CEventJournalHandling::SetEventSink(IJournalEventSink* pEventSink)
{
    if (pEventSink == m_pEventSink)
        return;
    // A delivery under way still calls the old sink.
    m_thread.StopThread();
    HoldHostReference(m_pEventSink, pEventSink);
}

BOOL CEventJournalHandling::FireEvent(LONG eventId, const std::string& text)
{
    if (m_pEventSink == nullptr)
        return FALSE;
    // A sink that fires again from inside its delivery would wait for itself.
    if (m_thread.GetThreadId() == CurrentThreadId())
        return FALSE;
    try
    {
        m_thread.SetEvent(m_pEventSink, eventId, text);
    }
    catch (const std::exception&)
    {
        return FALSE; // no memory for the copy: the event is dropped
    }
    BOOL started = FALSE;
    try
    {
        started = m_thread.StartThread();
    }
    catch (const std::exception&)
    {
        started = FALSE; // no memory for the new thread
    }
    if (!started)
    {
        // No run will take the event up; left stored, it would block the next one for good.
        m_thread.DropEvent();
        return FALSE;
    }
    return TRUE;
}
