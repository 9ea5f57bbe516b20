#pragma once
// When a command started, how long after the journal clock's start that was, and how long the
// command took: three 32-bit microsecond counts (a span of more than 1 h 11 min 34.967295 s
// wraps). The texts are the forms of a command's "JournalRunTime" (01:02:03.005) and
// "CommandDuration" (01.234.567) attributes.

#include <atomic>
#include <functional>
#include <string>

#include "platform/Types.h"

class CArchive;

struct JournalTimeParts
{
    DWORD hours = 0;
    DWORD minutes = 0;
    DWORD seconds = 0;
    DWORD milliseconds = 0;
    DWORD microseconds = 0;
};

class CJournalTime
{
public:
    CJournalTime() = default;
    CJournalTime(const CJournalTime&) = default;
    CJournalTime& operator=(const CJournalTime& other);
    virtual ~CJournalTime() = default;

    void Init();

    void SetStartTime(DWORD us) { m_startTime = us; }
    DWORD GetStartTime() const { return m_startTime; }
    void SetCommandDuration(DWORD us) { m_commandDuration = us; }
    DWORD GetCommandDuration() const { return m_commandDuration; }
    void SetJournalRunTime(DWORD us) { m_journalRunTime = us; }
    DWORD GetJournalRunTime() const { return m_journalRunTime; }

    // FALSE for a null out pointer. Hours are 0 or 1 for a 32-bit count.
    static BOOL SplitTime(DWORD us, JournalTimeParts* pParts);

    // hh:mm:ss.mmm, rounded to the nearest millisecond.
    void GetJournalRunTimeText(std::string& text) const;
    // ss.mmm.uuu: the seconds within the minute, then milli- and microseconds.
    void GetCommandDurationText(std::string& text) const;
    // Read from the right: [[[hours:]minutes:]seconds.]milliseconds; missing parts are 0,
    // unreadable ones too. An empty text changes nothing.
    void SetJournalRunTimeText(const std::string& text);
    // As above with microseconds after the last ".": [[[h:]m:]s.]ms.us (or just us).
    void SetCommandDurationText(const std::string& text);

    // Start time, command duration, journal run time: 32 bits each. A short load changes nothing
    // and leaves the archive failed.
    void Serialize(CArchive& ar);

private:
    DWORD m_startTime = 0;
    DWORD m_commandDuration = 0;
    DWORD m_journalRunTime = 0;
};

// The journal clock: stamps commands with their start and duration while it runs.
class CJournalTimeHandler
{
public:
    using CounterSource = std::function<LONGLONG()>;

    // On the monotonic clock.
    CJournalTimeHandler();
    // On a counter of the given ticks per second (tests drive time this way).
    CJournalTimeHandler(CounterSource counter, LONGLONG frequency);
    virtual ~CJournalTimeHandler() = default;

    // Starts the clock unless it runs; the first start counts.
    void StartTimer();
    // Stops the clock.
    void ResetTimer();
    BOOL IsStarted() const { return m_started.load(std::memory_order_acquire); }

    // Before a command: resets the journal time and sets its start and journal run time.
    // FALSE, the time unchanged, for a null time or a stopped clock.
    BOOL SetCommandStart(CJournalTime* pTime) const;
    // After a command: the duration since the start time, right across the 32-bit wrap.
    BOOL SetCommandDuration(CJournalTime* pTime) const;

private:
    DWORD ToMicroseconds(LONGLONG ticks) const;

    CounterSource m_counter;
    LONGLONG m_frequency = 0;
    // Microseconds per tick when that is a whole number (the monotonic clock's 1): a count then
    // becomes microseconds by one 32-bit multiplication, modulo 2^32 as the stamps are, with no
    // 64-bit division; 0 otherwise.
    DWORD m_microsecondsPerTick = 0;
    // Started and reset by the journal's owner while other threads stamp their commands: the
    // counter is published before the flag, and read after it.
    std::atomic<LONGLONG> m_startCounter{0};
    // Its low 32 bits, all that a whole number of microseconds per tick needs: one word to load
    // where the 32-bit build loads a 64-bit atomic in several steps.
    std::atomic<DWORD> m_startCounterLow{0};
    std::atomic<BOOL> m_started{FALSE};
};
