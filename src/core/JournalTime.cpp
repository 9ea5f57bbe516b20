/*
 * Measures command times against a journal clock and converts them to and from text and archives.
 * Times are 32-bit counts of microseconds that wrap after about 71.6 minutes, so differences are
 * taken in unsigned arithmetic. The handler must be started before it stamps anything:
 * SetCommandStart fills the start and run time of a time object, and SetCommandDuration later
 * subtracts that start from the current time. The object then carries the three values into text
 * or an archive.
 */
#include "core/JournalTime.h"

#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/StringFormat.h"

namespace
{
// Too large for a signed 32-bit integer, hence the unsigned suffix. A full count holds just over
// one such hour.
constexpr DWORD kMicrosecondsPerHour = 3600000000u;
constexpr DWORD kMicrosecondsPerMinute = 60000000u;

// The unsigned base-10 conversion the texts were always read with, as for a 32-bit unsigned
// long: leading white space, an optional sign (a minus negates modulo 2^32), then digits up to
// the first other character; no digits give 0, too many digits the largest value.
DWORD ReadUnsigned(const std::string& text)
{
    size_t i = 0;
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    UINT64 value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<UINT64>(text[i] - '0');
        if (value > 0xFFFFFFFFu)
        {
            overflow = true;
            // Holding the value at the limit keeps the next multiplication by ten well inside 64
            // bits, however many digits follow.
            value = 0xFFFFFFFFu;
        }
    }
    // Overflow is decided before the sign, so a minus does not negate the largest value.
    if (overflow)
        return 0xFFFFFFFFu;
    const DWORD result = static_cast<DWORD>(value);
    // "-5" gives 4294967291, which is 2^32 - 5.
    return negative ? static_cast<DWORD>(0u - result) : result;
}

// Reads the part after the last separator and cuts the rest before it; with no separator the
// whole rest is the part. Nothing left reads as 0.
DWORD TakeLastPart(std::string& rest, char separator)
{
    const size_t position = rest.rfind(separator);
    std::string part;
    if (position == std::string::npos)
    {
        // The swap leaves the rest empty, so a further call reads 0. That is how missing minutes
        // and hours become 0.
        part.swap(rest);
    }
    else
    {
        part = rest.substr(position + 1);
        rest.resize(position);
    }
    return ReadUnsigned(part);
}

DWORD ReadClockParts(std::string& rest, DWORD milliseconds, DWORD microseconds)
{
    // The parts are cut from the right, so these calls must stay separate and in this order.
    // "01:02:03" gives 3, then 2, then 1; with 4 milliseconds and 5 microseconds the result is
    // 3723004005. Parts are not limited to their usual range: 90 seconds simply count as 90000
    // milliseconds.
    const DWORD seconds = TakeLastPart(rest, ':');
    const DWORD minutes = TakeLastPart(rest, ':');
    const DWORD hours = TakeLastPart(rest, ':');
    // Unsigned arithmetic: the sum wraps modulo 2^32 like the stored count.
    return (milliseconds + minutes * 60000u + hours * 3600000u + seconds * 1000u) * 1000u +
           microseconds;
}
} // namespace

CJournalTime& CJournalTime::operator=(const CJournalTime& other)
{
    if (&other != this)
    {
        m_startTime = other.m_startTime;
        m_commandDuration = other.m_commandDuration;
        m_journalRunTime = other.m_journalRunTime;
    }
    return *this;
}

void CJournalTime::Init()
{
    m_startTime = 0;
    m_commandDuration = 0;
    m_journalRunTime = 0;
}

BOOL CJournalTime::SplitTime(DWORD us, JournalTimeParts* pParts)
{
    if (!pParts)
        return FALSE;
    // Each step divides what the larger unit left over. The largest count, 4294967295, splits into
    // 1 hour, 11 minutes, 34 seconds, 967 milliseconds and 295 microseconds.
    pParts->hours = us / kMicrosecondsPerHour;
    const DWORD withinHour = us % kMicrosecondsPerHour;
    pParts->minutes = withinHour / kMicrosecondsPerMinute;
    const DWORD withinMinute = withinHour % kMicrosecondsPerMinute;
    pParts->seconds = withinMinute / 1000000u;
    pParts->milliseconds = (withinMinute % 1000000u) / 1000u;
    pParts->microseconds = withinMinute % 1000u;
    return TRUE;
}

void CJournalTime::GetJournalRunTimeText(std::string& text) const
{
    JournalTimeParts parts;
    SplitTime(m_journalRunTime, &parts);
    // Rounds to the nearest millisecond and carries upwards: 59999500 microseconds become
    // 00:01:00.000. Milliseconds are incremented only when the first test holds, and stay
    // incremented even without a carry.
    if (parts.microseconds >= 500 && ++parts.milliseconds == 1000)
    {
        parts.milliseconds = 0;
        if (++parts.seconds == 60)
        {
            parts.seconds = 0;
            if (++parts.minutes == 60)
            {
                parts.minutes = 0;
                ++parts.hours;
            }
        }
    }
    text = FormatString("%02u:%02u:%02u.%03u", parts.hours, parts.minutes, parts.seconds,
                        parts.milliseconds);
}

void CJournalTime::GetCommandDurationText(std::string& text) const
{
    JournalTimeParts parts;
    SplitTime(m_commandDuration, &parts);
    text = FormatString("%02u.%03u.%03u", parts.seconds, parts.milliseconds, parts.microseconds);
}

void CJournalTime::SetJournalRunTimeText(const std::string& text)
{
    // An empty text keeps the present value instead of setting 0.
    if (text.empty())
        return;
    std::string rest = text;
    // The milliseconds come off first, leaving the clock part for ReadClockParts: "00:01:02.345"
    // gives 62345000 microseconds.
    const DWORD milliseconds = TakeLastPart(rest, '.');
    m_journalRunTime = ReadClockParts(rest, milliseconds, 0);
}

void CJournalTime::SetCommandDurationText(const std::string& text)
{
    if (text.empty())
        return;
    std::string rest = text;
    // Two dotted parts follow the seconds here, the microseconds last: "02.345.678" gives 2345678.
    const DWORD microseconds = TakeLastPart(rest, '.');
    const DWORD milliseconds = TakeLastPart(rest, '.');
    m_commandDuration = ReadClockParts(rest, milliseconds, microseconds);
}

void CJournalTime::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The order of the three values is the archive format; the reading branch must match it.
        ar << m_startTime << m_commandDuration << m_journalRunTime;
        return;
    }
    // Read into locals first, so that an archive that fails partway leaves the object unchanged.
    DWORD startTime = 0;
    DWORD commandDuration = 0;
    DWORD journalRunTime = 0;
    ar >> startTime >> commandDuration >> journalRunTime;
    if (ar.Failed())
        return;
    m_startTime = startTime;
    m_commandDuration = commandDuration;
    m_journalRunTime = journalRunTime;
}

// ---- CJournalTimeHandler ----

CJournalTimeHandler::CJournalTimeHandler()
    : CJournalTimeHandler([] { return static_cast<LONGLONG>(MonotonicMicroseconds()); }, 1000000)
{
}

// The factor is whole microseconds per tick, or 0 when there is no whole number: 250000 ticks a
// second give 4, 10000000 give 0 and select the division path. Testing the frequency for being
// positive first also prevents a division by zero.
CJournalTimeHandler::CJournalTimeHandler(CounterSource counter, LONGLONG frequency)
    : m_counter(std::move(counter)), m_frequency(frequency),
      m_microsecondsPerTick(frequency > 0 && 1000000 % frequency == 0 ? static_cast<DWORD>(1000000 / frequency)
                                                                       : 0)
{
}

void CJournalTimeHandler::StartTimer()
{
    // A second start keeps the first origin; only ResetTimer allows a new one.
    if (m_started.load(std::memory_order_acquire))
        return;
    const LONGLONG start = m_counter ? m_counter() : 0;
    m_startCounter.store(start, std::memory_order_relaxed);
    m_startCounterLow.store(static_cast<DWORD>(start), std::memory_order_relaxed);
    // Stored last with release order, so a thread that sees the flag through its acquire load also
    // sees the origin stored above.
    m_started.store(TRUE, std::memory_order_release);
}

void CJournalTimeHandler::ResetTimer()
{
    m_started.store(FALSE, std::memory_order_release);
    m_startCounter.store(0, std::memory_order_relaxed);
    m_startCounterLow.store(0, std::memory_order_relaxed);
}

BOOL CJournalTimeHandler::SetCommandStart(CJournalTime* pTime) const
{
    if (!pTime || !m_started.load(std::memory_order_acquire) || !m_counter || m_frequency <= 0)
        return FALSE;
    // One reading serves both the start and the run time, so they describe the same instant.
    const LONGLONG now = m_counter();
    // Clears the duration of an earlier use. It runs after the checks, so a refused call leaves
    // the object unchanged.
    pTime->Init();
    if (m_microsecondsPerTick != 0)
    {
        // ticks * m modulo 2^32 depends on the ticks' low 32 bits alone.
        const DWORD low = static_cast<DWORD>(now);
        pTime->SetStartTime(low * m_microsecondsPerTick);
        const DWORD startLow = m_startCounterLow.load(std::memory_order_relaxed);
        // The subtraction stays right when the low half has wrapped: an origin of 4294967294 and a
        // reading of 3 are 5 ticks apart, or 20 microseconds at 4 per tick.
        pTime->SetJournalRunTime((low - startLow) * m_microsecondsPerTick);
        return TRUE;
    }
    // Division does not survive the loss of the high bits, so this path needs the full 64-bit
    // counters.
    const LONGLONG start = m_startCounter.load(std::memory_order_relaxed);
    pTime->SetStartTime(ToMicroseconds(now));
    pTime->SetJournalRunTime(ToMicroseconds(now - start));
    return TRUE;
}

BOOL CJournalTimeHandler::SetCommandDuration(CJournalTime* pTime) const
{
    if (!pTime || !m_started.load(std::memory_order_acquire) || !m_counter || m_frequency <= 0)
        return FALSE;
    const LONGLONG now = m_counter();
    // Must convert as SetCommandStart did, since the two results are subtracted from each other.
    const DWORD end =
        m_microsecondsPerTick != 0 ? static_cast<DWORD>(now) * m_microsecondsPerTick : ToMicroseconds(now);
    // Right across one wrap of the count: a start of 4294967000 and an end of 500 give 796.
    pTime->SetCommandDuration(end - pTime->GetStartTime());
    return TRUE;
}

// ticks * 1,000,000 / frequency, truncated, modulo 2^32, without forming the full product:
// whole seconds and the remainder are scaled apart, and the wrap is taken in unsigned terms.
DWORD CJournalTimeHandler::ToMicroseconds(LONGLONG ticks) const
{
    // Both callers have checked that the frequency is positive. At 3000000 ticks a second,
    // 10000001 ticks are 3 seconds and 1000001 ticks over, giving 3000000 + 333333 = 3333333.
    const LONGLONG seconds = ticks / m_frequency;
    const LONGLONG remainder = ticks % m_frequency;
    const UINT64 wholeSeconds = static_cast<UINT64>(seconds) * 1000000u;
    const UINT64 fraction = static_cast<UINT64>(remainder * 1000000 / m_frequency);
    return static_cast<DWORD>(wholeSeconds + fraction);
}
