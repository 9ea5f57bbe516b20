/*
 * Checks the conversion of text to numbers, dates and times, and of dates and times back to text,
 * as parameterised tests on a fixture that also holds a fixed time zone. Number cases go through
 * one table-driven helper, which runs every row with messages off and on and presets the output,
 * so that a refused text that still wrote a value can be told from one that wrote nothing. Date
 * and time tables compare against absolute seconds, which are only right in the Central European
 * zone. The last test feeds written text back into the readers and expects the same result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConversionFixtures.h"
#include "core/AsciiDataConversion.h"

namespace AsciiDataConversionTestLocal
{
namespace
{

namespace
{
const char* const NOT_OCT = "Value is not a octal number!";

// Cut to the output type, this is 0xA5 for a BYTE and 0xA5A5 for a WORD. No row expects one of
// these as a converted value, so finding it means the output was not written.
constexpr DWORD UNTOUCHED = 0xA5A5A5A5;

// A null message means that no message may appear even when messages are requested, as in the
// accepted rows.
struct NumberCase
{
    std::string text;
    bool accepted;
    DWORD written; // the output afterwards: also written by a range failure, UNTOUCHED otherwise
    const char* message;
};

// Each row is converted with messages off and then on; result and output must be the same both
// times, and only the message may differ.
template <typename T>
void ExpectNumberCases(BOOL (CAsciiDataConversion::*convert)(std::string, T*, BOOL),
                       const std::vector<NumberCase>& cases)
{
    for (const NumberCase& c : cases)
    {
        SCOPED_TRACE("text \"" + c.text + "\"");
        for (BOOL show : {FALSE, TRUE})
        {
            // Created anew in each pass, so that messages from an earlier conversion are not
            // counted.
            MessageCapture capture;
            T value = static_cast<T>(UNTOUCHED);
            EXPECT_EQ((CAsciiDataConversion().*convert)(c.text, &value, show) != FALSE, c.accepted);
            EXPECT_EQ(value, static_cast<T>(c.written));
            if (show && c.message)
            {
                // An ASSERT, because the next lines index the first message. On failure it leaves
                // this helper and skips the remaining rows, but the calling test goes on.
                ASSERT_EQ(capture.Texts(), std::vector<std::string>{c.message});
                EXPECT_EQ(capture.Shown()[0].caption, "Data Conversion");
                EXPECT_EQ(capture.Shown()[0].type, MB_ICONINFORMATION | MB_OK);
            }
            else
                EXPECT_TRUE(capture.Shown().empty());
            // A null output is refused even for text accepted above. This runs after the captured
            // messages were examined, so a message shown here does not disturb those checks.
            EXPECT_FALSE((CAsciiDataConversion().*convert)(c.text, nullptr, show));
        }
    }
}
} // namespace

class AsciiDataConversion : public LocaleTest
{
protected:
    // Lives as long as the fixture object, so the zone is in place throughout each test body; the
    // expected seconds below depend on it.
    FixedTimeZone m_zone;
};
INSTANTIATE_LOCALES(AsciiDataConversion);

// Only the start of the text decides. A lower-case "0x" means hexadecimal even with no digits
// after it, any other text that goes on after a leading 0 is octal, and "0" alone or an empty text
// is decimal. "0X1F" is therefore octal.
TEST_P(AsciiDataConversion, DetectsNumberFormat)
{
    CAsciiDataConversion c;
    EXPECT_EQ(c.DetectNumberFormat("0"), CAsciiDataConversion::DECIMAL_FORMAT);
    EXPECT_EQ(c.DetectNumberFormat(""), CAsciiDataConversion::DECIMAL_FORMAT);
    EXPECT_EQ(c.DetectNumberFormat("12"), CAsciiDataConversion::DECIMAL_FORMAT);
    EXPECT_EQ(c.DetectNumberFormat("0x1F"), CAsciiDataConversion::HEXADECIMAL_FORMAT);
    EXPECT_EQ(c.DetectNumberFormat("0x"), CAsciiDataConversion::HEXADECIMAL_FORMAT);
    EXPECT_EQ(c.DetectNumberFormat("0X1F"), CAsciiDataConversion::OCTAL_FORMAT);
    EXPECT_EQ(c.DetectNumberFormat("00"), CAsciiDataConversion::OCTAL_FORMAT);
}

TEST_P(AsciiDataConversion, ReadsNumbersAndWritesBeforeTheRangeTest)
{
    // Both value and digit count can be too large. "0377" is 3*64 + 7*8 + 7 = 255 and fits, while
    // "00377" has the same value but one digit too many. The output then holds the low 8 bits:
    // 1000 becomes 1000 - 3*256 = 232. A character foreign to the format fails earlier and writes
    // nothing.
    ExpectNumberCases<BYTE>(&CAsciiDataConversion::StringToUInt8,
                            {
                                {"255", true, 255, nullptr},
                                {"0xFF", true, 255, nullptr},
                                {"0377", true, 255, nullptr},
                                {"0", true, 0, nullptr},
                                {"", true, 0, nullptr},
                                {"0x", true, 0, nullptr},
                                {"00", true, 0, nullptr},
                                {"0400", false, 0x00, TOO_LARGE}, // 256 cut to 8 bits
                                {"256", false, 0x00, TOO_LARGE},
                                {"1000", false, 1000 & 0xFF, TOO_LARGE},
                                {"0x0FF", false, 0xFF, TOO_LARGE}, // leading zeros count
                                {"00377", false, 0xFF, TOO_LARGE},
                                {"08", false, UNTOUCHED, NOT_OCT},
                                {"0x1G", false, UNTOUCHED, NOT_HEX},
                                {"-1", false, UNTOUCHED, NOT_DEC},
                                {"1 ", false, UNTOUCHED, NOT_DEC},
                                {"+1", false, UNTOUCHED, NOT_DEC},
                            });
    // 0200000 and 0x10000 are both 65536, whose low 16 bits are 0. "0x00FFF" is only 4095 but has
    // five digits where four are allowed, so it fails with its value written.
    ExpectNumberCases<WORD>(&CAsciiDataConversion::StringToUInt16,
                            {
                                {"0177777", true, 65535, nullptr},
                                {"65535", true, 65535, nullptr},
                                {"0xFFFF", true, 65535, nullptr},
                                {"65536", false, 0, TOO_LARGE},
                                {"0200000", false, 0, TOO_LARGE},
                                {"0x10000", false, 0, TOO_LARGE},
                                {"0x00FFF", false, 0x0FFF, TOO_LARGE},
                            });
    // Eleven octal sevens make 2^33 - 1, whose low 32 bits are all ones. The 23 nines are 10^23 -
    // 1, which leaves 0xF67FFFFF modulo 2^32. "0X10" counts as octal and stops at the X.
    ExpectNumberCases<DWORD>(&CAsciiDataConversion::StringToUInt32,
                             {
                                 {"037777777777", true, 4294967295u, nullptr},
                                 {"4294967295", true, 4294967295u, nullptr},
                                 {"0xFFFFFFFF", true, 4294967295u, nullptr},
                                 {"4294967296", false, 0, TOO_LARGE},
                                 {"040000000000", false, 0, TOO_LARGE},
                                 {"077777777777", false, 0xFFFFFFFFu, TOO_LARGE},
                                 {"99999999999999999999999", false, 0xF67FFFFFu, TOO_LARGE},
                                 {"0X10", false, UNTOUCHED, NOT_OCT},
                             });
    // The single-syntax forms take their part of the text without looking at the prefix.
    ExpectNumberCases<BYTE>(&CAsciiDataConversion::DecStringToUInt8,
                            {{"007", true, 7, nullptr}, {"0007", false, 7, TOO_LARGE}});
    // "0" is shorter than the 0x prefix and still reads as zero.
    ExpectNumberCases<WORD>(&CAsciiDataConversion::HexStringToUInt16,
                            {{"0xBEEF", true, 0xBEEF, nullptr}, {"0", true, 0, nullptr}});
    ExpectNumberCases<DWORD>(&CAsciiDataConversion::OctStringToUInt32,
                             {{"0777", true, 0777, nullptr}, {"0", true, 0, nullptr}, {"09", false, UNTOUCHED,
                                                                                       NOT_OCT}});
}

// The accepted days run from 2 January 1970 to 31 December 2035. 1 January 1970 is refused
// although 01:00 CET on that day would be second 0. Month and day need two digits and the year
// four, and the day must exist in its month.
TEST_P(AsciiDataConversion, ReadsMonthDayYear)
{
    const struct
    {
        const char* text;
        bool accepted;
        TIME64 expected; // 01:00 local time (CET/CEST) on that day
    } cases[] = {
        {"05-14-2007", true, 1179097200},  // summer: 2007-05-13 23:00 UTC
        {"12-31-2035", true, 2082672000},
        {"01-02-1970", true, 86400},
        {"x05-14-2007", true, 1179097200}, // the fields sit around the first "-"
        {"05-14/2007", true, 1179097200},  // the second separator is not examined
        {"5-14-2007", false, 0},
        {"13-01-2000", false, 0},
        {"00-01-2000", false, 0},
        {"01-32-2000", false, 0},
        {"02-30-2007", false, 0},
        {"01-01-1970", false, 0},
        {"12-31-1969", false, 0},
        {"12-31-2036", false, 0},
        {"05-14-07", false, 0},
        {"05/14/2007", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        MessageCapture capture;
        TIME64 time = 42;
        EXPECT_EQ(CAsciiDataConversion().StringToDate(c.text, &time, TRUE) != FALSE, c.accepted);
        // A refused text must leave the preset 42 alone; no row expects 42 as a date.
        EXPECT_EQ(time, c.accepted ? c.expected : 42);
        // Messages are requested here, yet a refused date shows none.
        EXPECT_TRUE(capture.Shown().empty());
    }
    EXPECT_FALSE(CAsciiDataConversion().StringToDate("05-14-2007", nullptr, FALSE));
}

TEST_P(AsciiDataConversion, ReadsTwelveHourTime)
{
    // Times are placed on this fixed day. It is 365 days after the epoch less one hour, 31536000 -
    // 3600, because midnight CET is 23:00 UTC.
    constexpr TIME64 midnight = 31532400; // 1971-01-01 00:00 CET
    // PM adds twelve hours only to hours below 12: 09:05PM becomes 21:05, while 12:00PM and
    // 13:00PM keep their hour. AM turns hour 12 into 0. Without a suffix the hour is read on the
    // 24-hour clock. The hour needs two digits, but the minute may have one, as in "12:5".
    const struct
    {
        const char* text;
        bool accepted;
        TIME64 expected;
    } cases[] = {
        {"09:05AM", true, midnight + 9 * 3600 + 5 * 60},
        {"09:05PM", true, midnight + 21 * 3600 + 5 * 60},
        {"23:30", true, midnight + 23 * 3600 + 30 * 60},
        {"12:5", true, midnight + 12 * 3600 + 5 * 60},
        {"12:00PM", true, midnight + 12 * 3600},
        {"12:30PM", true, midnight + 12 * 3600 + 30 * 60},
        {"12:30AM", true, midnight + 30 * 60},
        {"12:00AM", true, midnight},
        {"13:00PM", true, midnight + 13 * 3600},
        {"09:05P", true, midnight + 9 * 3600 + 5 * 60}, // a suffix needs two characters
        {"9:05PM", false, 0},
        {"11:60PM", false, 0},
        {"24:00", false, 0},
        {"0905", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        TIME64 time = 42;
        EXPECT_EQ(CAsciiDataConversion().StringToTime(c.text, &time, TRUE) != FALSE, c.accepted);
        EXPECT_EQ(time, c.accepted ? c.expected : 42);
    }
    EXPECT_FALSE(CAsciiDataConversion().StringToTime("09:05AM", nullptr, FALSE));
}

TEST_P(AsciiDataConversion, WritesDateAndTimeThatReadBack)
{
    CAsciiDataConversion c;
    std::string text;
    ASSERT_TRUE(c.DateToString(1179097200, &text));
    // The second given is 23:00 UTC on 13 May, which is 01:00 on 14 May in summer time, so the
    // local day is written.
    EXPECT_EQ(text, "05-14-2007");
    // The same day StringToTime uses. The text holds no date, so only times on this day can read
    // back as the identical number.
    constexpr TIME64 midnight = 31532400;
    const struct
    {
        TIME64 time;
        const char* text;
    } times[] = {
        {midnight + 9 * 3600 + 5 * 60, "09:05AM"},
        {midnight + 21 * 3600 + 5 * 60, "09:05PM"},
        {midnight + 12 * 3600, "12:00PM"},
        {midnight + 30 * 60, "12:30AM"},
    };
    for (const auto& t : times)
    {
        ASSERT_TRUE(c.TimeToString(t.time, &text));
        EXPECT_EQ(text, t.text);
        TIME64 back = 0;
        ASSERT_TRUE(c.StringToTime(text, &back, FALSE)) << text;
        EXPECT_EQ(back, t.time) << text;
    }
    EXPECT_FALSE(c.DateToString(0, nullptr));
    EXPECT_FALSE(c.TimeToString(0, nullptr));

    // Every few days from 2 January 1970 to the end of 2035, through both daylight saving changes.
    for (TIME64 time = 86400 + 12 * 3600; time < 2082754800; time += 3 * 86400 + 3600)
    {
        ASSERT_TRUE(c.DateToString(time, &text));
        TIME64 back = 0;
        ASSERT_TRUE(c.StringToDate(text, &back, FALSE)) << text;
        std::string again;
        ASSERT_TRUE(c.DateToString(back, &again));
        // Compares texts rather than seconds, because StringToDate returns 01:00 of the day and
        // the original time of day is lost.
        ASSERT_EQ(again, text);
    }
}

}  // namespace
}  // namespace AsciiDataConversionTestLocal
