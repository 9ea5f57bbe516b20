/*
 * Checks the journal's time values, which are 32-bit counts of microseconds, and the handler that
 * stamps them from a tick counter. The first tests cover CJournalTime alone: writing and reading
 * its texts, splitting a count into parts and archiving it. The later ones feed
 * CJournalTimeHandler from a counter moved by hand, in the order the handler needs: StartTimer,
 * then SetCommandStart, then SetCommandDuration on the same time object. A count wraps after about
 * 71 minutes, so many expected values are the true time modulo 2^32.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/JournalTime.h"
#include "platform/Archive.h"

namespace JournalTimeTestLocal
{
namespace
{

TEST(JournalTime, RunTimeText)
{
    // The text shows milliseconds rounded to the nearest, so 999499 stays at 999 and 999500
    // becomes a full second. The last case is the largest count: adding 500 to it in 32 bits would
    // wrap to 499 and print as zero.
    const std::pair<DWORD, const char*> cases[] = {
        {0, "00:00:00.000"},
        {999499, "00:00:00.999"},
        {999500, "00:00:01.000"},       // the rounding carries into the seconds
        {59999500, "00:01:00.000"},     // and on into the minutes
        {3599999600u, "01:00:00.000"},  // and the hours
        {3723004567u, "01:02:03.005"},
        {4294967295u, "01:11:34.967"},
    };
    for (const auto& [us, expected] : cases)
    {
        CJournalTime time;
        time.SetJournalRunTime(us);
        std::string text;
        time.GetJournalRunTimeText(text);
        EXPECT_EQ(text, expected) << us;
    }
}

TEST(JournalTime, DurationText)
{
    // The groups are seconds, milliseconds and microseconds. The largest count is 4294 whole
    // seconds, and 4294 - 71 * 60 leaves the 34 shown.
    const std::pair<DWORD, const char*> cases[] = {
        {0, "00.000.000"},
        {1234567, "01.234.567"},
        {61000000, "01.000.000"}, // only the seconds within the minute
        {999999, "00.999.999"},   // no rounding here
        {4294967295u, "34.967.295"},
    };
    for (const auto& [us, expected] : cases)
    {
        CJournalTime time;
        time.SetCommandDuration(us);
        std::string text;
        time.GetCommandDurationText(text);
        EXPECT_EQ(text, expected) << us;
    }
}

TEST(JournalTime, ReadingRunTimeTexts)
{
    // Fields are assigned from the right, so a lone "7" is 7 milliseconds, or 7000 µs. The last
    // group is a whole number and not a decimal fraction: "2.5" means 2 s and 5 ms. Results too
    // large for 32 bits wrap instead of being refused.
    const std::pair<const char*, DWORD> cases[] = {
        {"02:03.500", 123500000},
        {"7", 7000},
        {"01:02:03.005", 3723005000u},
        {"00:00:01.000", 1000000},
        {" 5: 4.x", 304000000}, // white space before digits; no digits read as 0
        {"9:0:1:2.5", 62005000}, // what is left of the hours is ignored
        {"01:11:34.968", 704}, // 4,294,968,000 µs wraps past 32 bits
        {"-1", 4294966296u},     // a minus negates modulo 2^32: (2^32 - 1) * 1000
    };
    for (const auto& [text, expected] : cases)
    {
        CJournalTime time;
        time.SetJournalRunTimeText(text);
        EXPECT_EQ(time.GetJournalRunTime(), expected) << text;
    }

    CJournalTime time;
    time.SetJournalRunTime(42);
    // An empty text keeps the earlier value, unlike a field without digits, which reads as 0.
    time.SetJournalRunTimeText("");
    EXPECT_EQ(time.GetJournalRunTime(), 42u);
}

TEST(JournalTime, ReadingDurationTexts)
{
    // Here the rightmost group is microseconds, so "2.003" is 2 ms and 3 µs. Minutes are accepted
    // on reading although the written form leaves them out.
    const std::pair<const char*, DWORD> cases[] = {
        {"01.234.567", 1234567},
        {"567", 567},
        {"2.003", 2003},
        {"1:01.000.000", 61000000},
        {"99999999999", 0xFFFFFFFFu}, // too many digits read as the largest value
    };
    for (const auto& [text, expected] : cases)
    {
        CJournalTime time;
        time.SetCommandDurationText(text);
        EXPECT_EQ(time.GetCommandDuration(), expected) << text;
    }

    // Texts written by the journal read back as the values they show.
    CJournalTime written;
    // Both values are chosen to survive the trip: the duration is below a minute, since its text
    // drops minutes, and the run time is a whole number of milliseconds, since its text rounds.
    written.SetCommandDuration(59123456);
    written.SetJournalRunTime(3723005000u);
    std::string duration, runTime;
    written.GetCommandDurationText(duration);
    written.GetJournalRunTimeText(runTime);
    CJournalTime read;
    read.SetCommandDurationText(duration);
    read.SetJournalRunTimeText(runTime);
    EXPECT_EQ(read.GetCommandDuration(), 59123456u);
    EXPECT_EQ(read.GetJournalRunTime(), 3723005000u);
}

TEST(JournalTime, SplitTime)
{
    JournalTimeParts parts;
    EXPECT_FALSE(CJournalTime::SplitTime(1, nullptr));
    // 1 h, 11 min and 34 s make 4294 s, and the remaining 967295 µs split into 967 and 295.
    // Nothing is rounded, so the parts add up to the count.
    ASSERT_TRUE(CJournalTime::SplitTime(4294967295u, &parts));
    EXPECT_EQ(parts.hours, 1u);
    EXPECT_EQ(parts.minutes, 11u);
    EXPECT_EQ(parts.seconds, 34u);
    EXPECT_EQ(parts.milliseconds, 967u);
    EXPECT_EQ(parts.microseconds, 295u);
}

TEST(JournalTime, ArchiveForm)
{
    CJournalTime time;
    time.SetStartTime(0x11223344);
    time.SetCommandDuration(0xA0B0C0D0);
    time.SetJournalRunTime(5);
    CArchive ar;
    time.Serialize(ar);
    // Start time, duration and run time follow one another, four bytes each with the lowest first.
    const std::vector<BYTE> expected = {0x44, 0x33, 0x22, 0x11, 0xD0, 0xC0, 0xB0, 0xA0,
                                        0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(ar.GetBuffer(), expected);

    CArchive in(ar.GetBuffer());
    CJournalTime loaded;
    loaded.Serialize(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(loaded.GetStartTime(), 0x11223344u);
    EXPECT_EQ(loaded.GetCommandDuration(), 0xA0B0C0D0u);
    EXPECT_EQ(loaded.GetJournalRunTime(), 5u);

    // A short archive is refused and leaves the values alone.
    CArchive shortIn(expected.data(), 11);
    // Clears the values loaded above. The 11 bytes still hold a complete start time and duration,
    // so a load that stored fields as it read them would show 0x11223344 instead of 0.
    loaded.Init();
    loaded.SetJournalRunTime(9);
    loaded.Serialize(shortIn);
    EXPECT_TRUE(shortIn.Failed());
    EXPECT_EQ(loaded.GetStartTime(), 0u);
    EXPECT_EQ(loaded.GetJournalRunTime(), 9u);
}

namespace
{
// A counter the test moves by hand.
struct DrivenCounter
{
    LONGLONG ticks = 0;
    // The returned function keeps a pointer to this object, so the counter must outlive the
    // handler and stay where it is. The tests declare it first for that reason.
    CJournalTimeHandler::CounterSource Source()
    {
        return [this] { return ticks; };
    }
};
} // namespace

TEST(JournalTimeHandler, StampsOnlyWhileStartedAndTheFirstStartCounts)
{
    DrivenCounter counter;
    // At 1000000 ticks per second one tick is one microsecond, so tick values can be compared
    // directly with stamps.
    CJournalTimeHandler handler(counter.Source(), 1000000);
    CJournalTime time;
    time.SetStartTime(1);
    time.SetCommandDuration(2);
    time.SetJournalRunTime(3);
    EXPECT_FALSE(handler.SetCommandStart(&time));
    EXPECT_FALSE(handler.SetCommandDuration(&time));
    EXPECT_EQ(time.GetStartTime(), 1u);
    EXPECT_EQ(time.GetCommandDuration(), 2u);
    EXPECT_EQ(time.GetJournalRunTime(), 3u);

    counter.ticks = 5000000;
    handler.StartTimer();
    counter.ticks = 6000000;
    handler.StartTimer(); // already running: the start stays at 5 s
    counter.ticks = 7000000;
    ASSERT_TRUE(handler.SetCommandStart(&time));
    // The start time is the counter itself, while the run time is measured from StartTimer: 7 s -
    // 5 s = 2 s.
    EXPECT_EQ(time.GetStartTime(), 7000000u);
    EXPECT_EQ(time.GetJournalRunTime(), 2000000u);
    EXPECT_EQ(time.GetCommandDuration(), 0u); // the start resets the whole time
    counter.ticks = 7001500;
    ASSERT_TRUE(handler.SetCommandDuration(&time));
    EXPECT_EQ(time.GetCommandDuration(), 1500u);
    EXPECT_FALSE(handler.SetCommandStart(nullptr));
    EXPECT_FALSE(handler.SetCommandDuration(nullptr));

    // Stops stamping again; the refused call leaves the earlier start time in place.
    handler.ResetTimer();
    EXPECT_FALSE(handler.SetCommandStart(&time));
    EXPECT_EQ(time.GetStartTime(), 7000000u);
}

TEST(JournalTimeHandler, DurationIsRightAcrossTheWrap)
{
    DrivenCounter counter;
    CJournalTimeHandler handler(counter.Source(), 1000000);
    handler.StartTimer();
    counter.ticks = 4294967000LL;
    CJournalTime time;
    ASSERT_TRUE(handler.SetCommandStart(&time));
    EXPECT_EQ(time.GetStartTime(), 4294967000u);
    // The counter has passed 2^32, so its low 32 bits are 704. Subtracting the start of 4294967000
    // modulo 2^32 still gives 296 + 704 = 1000.
    counter.ticks = 4294967296LL + 704;
    ASSERT_TRUE(handler.SetCommandDuration(&time));
    EXPECT_EQ(time.GetCommandDuration(), 1000u);
}

TEST(JournalTimeHandler, ConvertsLargeCountsOfAnyFrequencyWithoutOverflow)
{
    // Ten days of a 10 MHz counter: ticks * 1,000,000 would overflow 64 bits.
    const LONGLONG frequency = 10000000;
    const LONGLONG tenDays = 10LL * 24 * 3600 * frequency + 12345678; // + 1.2345678 s
    DrivenCounter counter;
    CJournalTimeHandler handler(counter.Source(), frequency);
    counter.ticks = 3; // 0.3 µs
    handler.StartTimer();
    counter.ticks = tenDays;
    CJournalTime time;
    ASSERT_TRUE(handler.SetCommandStart(&time));
    // The 12345678 extra ticks are 1234567.8 µs, cut to 1234567. The cast then keeps the low 32
    // bits, 712808071, as the stamps do.
    const UINT64 exactUs = 10ULL * 24 * 3600 * 1000000 + 1234567; // truncated
    EXPECT_EQ(time.GetStartTime(), static_cast<DWORD>(exactUs));
    EXPECT_EQ(time.GetJournalRunTime(), static_cast<DWORD>(exactUs)); // 1234567.5 µs truncated
}

TEST(JournalTimeHandler, CountersOfWholeMicrosecondsPerTickStampModuloTheWrap)
{
    // Counters whose ticks are whole microseconds, as the monotonic clock's are: each stamp is
    // the exact count of microseconds modulo 2^32, also far past the wrap and for a counter
    // that went back.
    struct SCase
    {
        LONGLONG frequency, start, now;
        DWORD startTime, runTime;
    };
    // In the second case 4295 s are 4295000000 µs, which is 32704 past 2^32. In the third the
    // counter is 7 ticks behind its start, and -7 modulo 2^32 is 4294967289. In the last, 2^40 is
    // a multiple of 2^32 and vanishes, leaving 5.
    const SCase cases[] = {
        {1000, 3, 5000000000123LL, 937582712u, 937579712u},  // ms for 158 years
        {1, 0, 4295, 32704u, 32704u},                         // s, just past the wrap
        {1000000, 10, 3, 3u, 4294967289u},                    // back by 7 us
        {1000000, 0, (1LL << 40) + 5, 5u, 5u},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        DrivenCounter counter;
        CJournalTimeHandler handler(counter.Source(), c.frequency);
        counter.ticks = c.start;
        handler.StartTimer();
        counter.ticks = c.now;
        CJournalTime time;
        ASSERT_TRUE(handler.SetCommandStart(&time));
        EXPECT_EQ(time.GetStartTime(), c.startTime);
        EXPECT_EQ(time.GetJournalRunTime(), c.runTime);
        // Two ticks last 2000000 / frequency microseconds: 2000 for the millisecond counter,
        // 2000000 for the one counting seconds. The duration stays exact even where the start time
        // has wrapped.
        counter.ticks = c.now + 2;
        ASSERT_TRUE(handler.SetCommandDuration(&time));
        EXPECT_EQ(time.GetCommandDuration(), static_cast<DWORD>(2000000 / c.frequency));
    }
}

TEST(JournalTimeHandler, RunsOnTheMonotonicClock)
{
    // Without arguments the handler reads a real clock, so only upper bounds can be checked. Each
    // allows the neighbouring calls just under a second.
    CJournalTimeHandler handler;
    handler.StartTimer();
    CJournalTime time;
    ASSERT_TRUE(handler.SetCommandStart(&time));
    EXPECT_LT(time.GetJournalRunTime(), 1000000u);
    ASSERT_TRUE(handler.SetCommandDuration(&time));
    EXPECT_LT(time.GetCommandDuration(), 1000000u);
}

}  // namespace
}  // namespace JournalTimeTestLocal
