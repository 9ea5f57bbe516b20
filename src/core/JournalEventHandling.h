#pragma once
// Delivery of an event journal's transaction texts to the host's event sink. Each fired text is
// handed to the sink once, in the order fired, on a worker thread of its own that waits 10 ms
// before the call; the recording thread never waits for the sink, only for the previous
// delivery when texts are fired faster than they are delivered.

#include <condition_variable>
#include <mutex>
#include <string>

#include "core/JournalHostInterfaces.h"
#include "core/NonCopyable.h"
#include "core/ThreadBase.h"

class CEventJournalHandlingThread : public CThreadBase
{
public:
    CEventJournalHandlingThread();
    ~CEventJournalHandlingThread() override;

    // Stores the event for the next run. Waits until the event stored before has been taken up
    // by its run and handed to the sink, so that no event overwrites an undelivered one.
    // The sink is only borrowed: its holder keeps it alive until the worker is stopped; the
    // run holds a reference of its own while it calls the sink.
    void SetEvent(IJournalEventSink* pEventSink, LONG eventId, const std::string& text);
    // Forgets a stored event that no run will take up (its run could not be started).
    void DropEvent();

protected:
    DWORD Run() override;

private:
    LONG m_eventId = 0;
    std::string m_text;
    IJournalEventSink* m_pEventSink = nullptr;
    // Guards the stored event and the two flags; never held while the sink is called.
    std::mutex m_lock;
    std::condition_variable m_eventTaken;
    bool m_eventPending = false;
    // From a run taking up its event until it has delivered it and cleared the run flag.
    bool m_delivering = false;
};

class CEventJournalHandling : private CNonCopyable
{
public:
    CEventJournalHandling();
    // Stops the worker, waiting for a delivery in progress, then releases the sink. Called by
    // the sink from inside its delivery it cannot wait: that delivery ends on its own.
    virtual ~CEventJournalHandling();

    // Holds one reference on the sink. A sink replaced while a delivery to it is under way is
    // released only after that delivery.
    void SetEventSink(IJournalEventSink* pEventSink);
    IJournalEventSink* GetEventSink() const { return m_pEventSink; }

    // FALSE without a sink, or when the delivery could not be set up; the text is then dropped.
    BOOL FireEvent(LONG eventId, const std::string& text);

private:
    IJournalEventSink* m_pEventSink = nullptr;
    CEventJournalHandlingThread m_thread;
};
