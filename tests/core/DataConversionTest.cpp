/*
 * Feeds tables of texts and numbers through two converter classes, CDataConversion and
 * CDataConversionHelper, and checks the result, the output value and the message box of each
 * conversion. A table row holds a text, whether it is accepted, the value and the message;
 * ExpectCases runs the rows through a pointer to a converter method. The Check templates gather
 * the tables and are instantiated for both classes, with the expected box caption passed in as the
 * difference between them. The parameterized tests run them under the C locale and under one with
 * a decimal comma, and the time tests also under a fixed time zone. Plain tests at the end of each
 * group cover behaviour that does not depend on the locale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ConversionFixtures.h"
#include "core/DataConversion.h"

namespace DataConversionTestLocal
{
namespace
{

namespace
{
// These texts are compared as whole strings, spelling and line break included, so a change of
// wording in the converters has to be made here too.
const char* const TOO_SMALL = "Value is too small!";
const char* const FRACTION_TOO_LARGE = "Value is too large or has to many decimal places!";
const char* const NEGATIVE = "Negative Value is not allowed!";
const char* const TIME_FORMAT = "Time format is not correct!\n Use the format DD.MM.YYYY HH.MM";
// CDataConversionHelper shows its boxes under this fixed caption, while those of CDataConversion
// are expected to carry ApplicationTitle().
const char* const HELPER_CAPTION = "Data Conversion";

template <typename T>
struct Case
{
    std::string text;
    bool accepted;
    // Refused rows put 0 here as a filler; ExpectCases then compares the output with the sentinel
    // instead.
    T value;                     // when accepted
    // Null means that no box may appear, even when messages are asked for.
    const char* message = nullptr; // when refused with a message
};

// The value an output holds before a conversion. Both constants are exact in the types used (0x5A
// is 90, which fits INT8), and no accepted row expects either of them, so a write on failure and a
// missing write on success both show up. A new row should not expect these values.
template <typename T>
T Sentinel()
{
    if constexpr (std::is_floating_point_v<T>)
        return T(-7777.25);
    else
        return static_cast<T>(0x5A);
}

// Floating-point values are compared by their bits, so that 0.0 and -0.0 count as different, which
// == would not notice. The copy takes the size of a DWORD, so this branch fits float, the one
// floating type the tables use.
template <typename T>
void ExpectSameValue(T actual, T expected)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        DWORD a = 0;
        DWORD e = 0;
        std::memcpy(&a, &actual, sizeof(a));
        std::memcpy(&e, &expected, sizeof(e));
        EXPECT_EQ(a, e) << actual << " vs " << expected;
    }
    else
        EXPECT_EQ(actual, expected);
}

// Runs every case with and without messages: the value is written only on success, and the
// message (exactly one, with the converter's caption and the information icon) only when asked.
template <typename T, typename Converter>
void ExpectCases(BOOL (Converter::*convert)(std::string, T*, BOOL), const std::vector<Case<T>>& cases,
                 const std::string& caption)
{
    for (const Case<T>& c : cases)
    {
        SCOPED_TRACE("text \"" + c.text + "\"");
        for (BOOL show : {FALSE, TRUE})
        {
            // A fresh capture for each pass starts with an empty list, so the count of boxes below
            // belongs to this conversion alone. Its destructor puts the former handler back at the
            // end of the pass.
            MessageCapture capture;
            Converter converter;
            T value = Sentinel<T>();
            const BOOL result = (converter.*convert)(c.text, &value, show);
            EXPECT_EQ(result != FALSE, c.accepted);
            // For a refused text the sentinel must still be there: the converter may not leave a
            // partly read number in the output.
            ExpectSameValue(value, c.accepted ? c.value : Sentinel<T>());
            if (show && c.message)
            {
                // An assertion rather than an expectation, because the next lines read element 0.
                // When it fails it leaves this function and skips the rest of this table, but the
                // caller goes on with its next table.
                ASSERT_EQ(capture.Shown().size(), 1u);
                EXPECT_EQ(capture.Shown()[0].text, c.message);
                EXPECT_EQ(capture.Shown()[0].caption, caption);
                EXPECT_EQ(capture.Shown()[0].type, MB_ICONINFORMATION | MB_OK);
            }
            else
                EXPECT_TRUE(capture.Shown().empty()) << capture.Shown()[0].text;
            // A null output fails before anything is looked at.
            EXPECT_FALSE((converter.*convert)(c.text, nullptr, show));
        }
    }
}

// Instantiated for both classes, so each must offer these methods with the signature that
// ExpectCases takes. The type given to ExpectCases fixes the output type; the class is deduced
// from the method pointer.
template <typename Converter>
void CheckHexadecimalText(const std::string& caption)
{
    // The prefix is optional and must be a lower-case 0x at the very start. An empty text reads as
    // 0, but a prefix with no digit after it is refused. Leading zeros do not count towards the
    // size: the long text ending in 1 is accepted, while 0x12345 has five significant digits where
    // a WORD holds four.
    ExpectCases<WORD>(&Converter::HexStringToUInt16,
                      {
                          {"0x00FF", true, 255},
                          {"0x0000000000000000001", true, 1},
                          {"ff", true, 255},
                          {"FFFF", true, 65535},
                          {"", true, 0},
                          {"0x", false, 0, NOT_HEX},
                          {"0x0", true, 0},
                          {"0000", true, 0},
                          {"0x12345", false, 0, TOO_LARGE},
                          {"0X1F", false, 0, NOT_HEX},
                          {"0x1G", false, 0, NOT_HEX},
                          {" 1", false, 0, NOT_HEX},
                          {"+1", false, 0, NOT_HEX},
                          {"00x1", false, 0, NOT_HEX},
                          // every character is examined before the digit count
                          {"0x123456789g", false, 0, NOT_HEX},
                      },
                      caption);
    ExpectCases<BYTE>(&Converter::HexStringToUInt8,
                      {{"0xFF", true, 255}, {"0x0a", true, 10}, {"0x100", false, 0, TOO_LARGE}}, caption);
    ExpectCases<DWORD>(&Converter::HexStringToUInt32,
                       {{"0xFFFFFFFF", true, 0xFFFFFFFFu},
                        {"0xdeadBEEF", true, 0xDEADBEEFu},
                        {"0x100000000", false, 0, TOO_LARGE}},
                       caption);
    // 0x10000000000000000 is 2^64, seventeen digits, and would wrap to 0 in a 64-bit sum, so the
    // refusal cannot rest on the finished value.
    ExpectCases<UINT64>(&Converter::HexStringToUInt64,
                        {{"0xFFFFFFFFFFFFFFFF", true, 0xFFFFFFFFFFFFFFFFull},
                         {"0x0123456789abcdef", true, 0x0123456789ABCDEFull},
                         {"0x10000000000000000", false, 0, TOO_LARGE},
                         {"0xFFFFFFFFFFFFFFFFF", false, 0, TOO_LARGE}},
                        caption);
    // The same method name with an INT64 output. The 64 bits are taken over unchanged, so
    // 0x8000000000000000 becomes the smallest value instead of being too large.
    ExpectCases<INT64>(&Converter::HexStringToUInt64,
                       {{"0x8000000000000000", true, std::numeric_limits<INT64>::min()},
                        {"0xFFFFFFFFFFFFFFFF", true, -1}},
                       caption);
    // For signed types the text is a bit pattern, limited by width and not by the positive range.
    // 0x80 is 128, and 128 - 256 gives -128; 0x100 needs a third digit and is refused. A minus
    // sign is no hexadecimal digit, so -1 has to be written 0xFF.
    ExpectCases<INT8>(&Converter::HexStringToInt8,
                      {
                          {"0x80", true, -128},
                          {"0xFF", true, -1},
                          {"0x7F", true, 127},
                          {"0x100", false, 0, TOO_LARGE},
                          {"-1", false, 0, NOT_HEX},
                      },
                      caption);
    ExpectCases<SHORT>(&Converter::HexStringToInt16,
                       {{"0x8000", true, -32768}, {"0x7FFF", true, 32767}, {"0x10000", false, 0, TOO_LARGE}},
                       caption);
    ExpectCases<LONG>(&Converter::HexStringToInt32,
                      {{"0x80000000", true, std::numeric_limits<LONG>::min()},
                       {"0xFFFFFFFE", true, -2},
                       {"0x100000000", false, 0, TOO_LARGE}},
                      caption);
    // The digits are the IEEE 754 bits of the float, not a number to convert. 0x3F800000 has sign
    // 0, exponent 127 and fraction 0, which is 1.0; read as an integer it would be 1065353216.
    ExpectCases<float>(&Converter::HexStringToFloat,
                       {{"0x3F800000", true, 1.0f},
                        {"0xC0490FDB", true, -3.14159274f},
                        {"0x3F8000000", false, 0, TOO_LARGE},
                        {"1.0", false, 0, NOT_HEX}},
                       caption);
}

template <typename Converter>
void CheckDecimalText(const std::string& caption)
{
    // A minus sign is a wrong character for an unsigned type, so -1 gets the message for
    // non-decimal text and not the one for small values. 99999x shows that a wrong character takes
    // precedence over the size. 256 has as many digits as 255, so counting digits is not enough to
    // refuse it.
    ExpectCases<BYTE>(&Converter::DecStringToUInt8,
                      {
                          {"255", true, 255},
                          {"00255", true, 255},
                          {"", true, 0},
                          {"000", true, 0},
                          {"256", false, 0, TOO_LARGE},
                          {"1000", false, 0, TOO_LARGE},
                          {"-1", false, 0, NOT_DEC},
                          {"0x10", false, 0, NOT_DEC},
                          {" 5", false, 0, NOT_DEC},
                          {"5 ", false, 0, NOT_DEC},
                          {"+5", false, 0, NOT_DEC},
                          {"99999x", false, 0, NOT_DEC},
                      },
                      caption);
    ExpectCases<WORD>(&Converter::DecStringToUInt16,
                      {{"65535", true, 65535}, {"65536", false, 0, TOO_LARGE}, {"100000", false, 0, TOO_LARGE}},
                      caption);
    // 4294967296 is 2^32, one past the maximum and with the same ten digits; held in a DWORD it
    // would be 0. The leading zeros of the accepted row must not count as digits.
    ExpectCases<DWORD>(&Converter::DecStringToUInt32,
                       {{"4294967295", true, 4294967295u},
                        {"000004294967295", true, 4294967295u},
                        {"4294967296", false, 0, TOO_LARGE},
                        {"10000000000", false, 0, TOO_LARGE}},
                       caption);
    // The first three refused texts have twenty digits like the maximum, so they get past a digit
    // count and need an overflow test. 99999999999999999999, for instance, would wrap to
    // 7766279631452241919, which looks like a valid result.
    ExpectCases<UINT64>(&Converter::DecStringToUInt64,
                        {
                            {"18446744073709551615", true, 18446744073709551615ull},
                            {"18446744073709551616", false, 0, TOO_LARGE},
                            {"99999999999999999999", false, 0, TOO_LARGE},
                            {"36893488147419103232", false, 0, TOO_LARGE}, // 2^65: wraps to 0 in 64 bits
                            {"100000000000000000000", false, 0, TOO_LARGE},
                        },
                        caption);
    // The negative range reaches one further than the positive one, so -128 passes and 128 does
    // not. The sign also chooses the message: too small with a minus, too large without. A lone
    // minus reads as 0, and a minus anywhere but in front is a wrong character.
    ExpectCases<INT8>(&Converter::DecStringToInt8,
                      {
                          {"-128", true, -128},
                          {"127", true, 127},
                          {"-0005", true, -5},
                          {"-", true, 0},
                          {"-129", false, 0, TOO_SMALL},
                          {"128", false, 0, TOO_LARGE},
                          {"-1000", false, 0, TOO_SMALL},
                          {"1000", false, 0, TOO_LARGE},
                          {"--1", false, 0, NOT_DEC},
                          {"1-", false, 0, NOT_DEC},
                      },
                      caption);
    ExpectCases<SHORT>(&Converter::DecStringToInt16,
                       {{"-32768", true, -32768}, {"32767", true, 32767}, {"32768", false, 0, TOO_LARGE},
                        {"-32769", false, 0, TOO_SMALL}},
                       caption);
    // The digits of -2147483648 alone exceed the largest LONG by one, so the sign has to be taken
    // into account before the range is judged.
    ExpectCases<LONG>(&Converter::DecStringToInt32,
                      {{"-2147483648", true, std::numeric_limits<LONG>::min()},
                       {"2147483647", true, 2147483647},
                       {"-2147483649", false, 0, TOO_SMALL},
                       {"-9999999999", false, 0, TOO_SMALL},
                       {"2147483648", false, 0, TOO_LARGE}},
                      caption);
    // 12345678901234567890 still fits into a UINT64 but not into an INT64, whose maximum is
    // 9223372036854775807. It must therefore be refused by the signed limit, not merely when 64
    // bits overflow.
    ExpectCases<INT64>(&Converter::DecStringToInt64,
                       {
                           {"-5", true, -5},
                           {"-9223372036854775808", true, std::numeric_limits<INT64>::min()},
                           {"9223372036854775807", true, std::numeric_limits<INT64>::max()},
                           {"9223372036854775808", false, 0, TOO_LARGE},
                           {"-9223372036854775809", false, 0, TOO_SMALL},
                           {"12345678901234567890", false, 0, TOO_LARGE},
                           {"-12345678901234567890", false, 0, TOO_SMALL},
                       },
                       caption);
}

template <typename Converter>
void CheckFloatText(const std::string& caption)
{
    // The point is the decimal separator even under the comma locale, where a locale-aware parser
    // would stop at it and read 1.5 as 1. A second point ends the number, so 1.2.3 gives 1.2.
    // Values outside the range are accepted, not refused: 1 with 39 zeros exceeds the float
    // maximum of about 3.4e38 and gives infinity, and the tiny one gives 0. 16777217 is 2^24 + 1,
    // which a float cannot hold, so it rounds to 16777216.
    ExpectCases<float>(&Converter::DecStringToFloat,
                       {
                           {"1.5", true, 1.5f},
                           {"-1.5", true, -1.5f},
                           {"1.2.3", true, 1.2f},
                           {".5", true, 0.5f},
                           {"7.", true, 7.0f},
                           {"0.1", true, 0.1f},
                           {"-", true, 0.0f},
                           {"", true, 0.0f},
                           {"..", true, 0.0f},
                           {"16777217", true, 16777216.0f},
                           {"1" + std::string(39, '0'), true, std::numeric_limits<float>::infinity()},
                           {"0." + std::string(400, '0') + "1", true, 0.0f},
                           {"1e5", false, 0, NOT_DEC},
                           {"1,5", false, 0, NOT_DEC},
                           {"--1", false, 0, NOT_DEC},
                           {"+1", false, 0, NOT_DEC},
                       },
                       caption);
}

// Conversions to text: the formats, the same under every locale.
template <typename Converter>
void CheckNumbersToText()
{
    Converter c;
    // The old content makes a conversion that appends, or that leaves the output alone, fail the
    // comparison.
    std::string text = "old";
    // The conversion is the argument, so it has run before the body returns the text it wrote.
    auto formatted = [&](BOOL result) {
        EXPECT_TRUE(result);
        return text;
    };
    EXPECT_EQ(formatted(c.Int8ToDecString(-128, &text)), "-128");
    EXPECT_EQ(formatted(c.UInt8ToDecString(255, &text)), "255");
    EXPECT_EQ(formatted(c.Int16ToDecString(-32768, &text)), "-32768");
    EXPECT_EQ(formatted(c.UInt16ToDecString(65535, &text)), "65535");
    EXPECT_EQ(formatted(c.Int32ToDecString(std::numeric_limits<LONG>::min(), &text)), "-2147483648");
    EXPECT_EQ(formatted(c.UInt32ToDecString(4294967295u, &text)), "4294967295");
    EXPECT_EQ(formatted(c.Int64ToDecString(std::numeric_limits<INT64>::min(), &text)), "-9223372036854775808");
    EXPECT_EQ(formatted(c.UInt64ToDecString(18446744073709551615ull, &text)), "18446744073709551615");
    // Three decimals, rounded, with a point under both locales.
    EXPECT_EQ(formatted(c.FloatToString(2.0f, &text)), "2.000");
    EXPECT_EQ(formatted(c.FloatToString(-1234.5678f, &text)), "-1234.568");
    // The float nearest to 0.0005 lies slightly above it, so it rounds up to 0.001 and not down to
    // 0.000.
    EXPECT_EQ(formatted(c.FloatToString(0.0005f, &text)), "0.001");
    // Hexadecimal output is upper case after a lower-case prefix and padded to the full width of
    // the type, two digits for each byte: 10 as a BYTE gives 0x0A, 1 as a UINT64 gives sixteen
    // digits.
    EXPECT_EQ(formatted(c.UInt8ToHexString(10, &text)), "0x0A");
    // Only the 16 bits of the value may appear; sign extension to 32 bits would give 0xFFFFFFFE.
    EXPECT_EQ(formatted(c.Int16ToHexString(-2, &text)), "0xFFFE");
    EXPECT_EQ(formatted(c.Int16ToHexString(-32768, &text)), "0x8000");
    EXPECT_EQ(formatted(c.UInt16ToHexString(0xABC, &text)), "0x0ABC");
    EXPECT_EQ(formatted(c.UInt32ToHexString(static_cast<DWORD>(-1), &text)), "0xFFFFFFFF");
    EXPECT_EQ(formatted(c.UInt64ToHexString(1, &text)), "0x0000000000000001");

    EXPECT_FALSE(c.Int8ToDecString(1, nullptr));
    EXPECT_FALSE(c.FloatToString(1.0f, nullptr));
    EXPECT_FALSE(c.UInt64ToHexString(1, nullptr));
}
} // namespace

class DataConversion : public LocaleTest
{
};
// Runs each TEST_P of this fixture twice, with the locale as the end of its name: C and
// de_DE_UTF_8. LocaleTest skips the second run where that locale is not installed.
INSTANTIATE_LOCALES(DataConversion);

TEST_P(DataConversion, HexadecimalText)
{
    CheckHexadecimalText<CDataConversion>(ApplicationTitle());
    CheckHexadecimalText<CDataConversionHelper>(HELPER_CAPTION);
}

TEST_P(DataConversion, DecimalText)
{
    CheckDecimalText<CDataConversion>(ApplicationTitle());
    CheckDecimalText<CDataConversionHelper>(HELPER_CAPTION);
}

TEST_P(DataConversion, FloatingPointText)
{
    CheckFloatText<CDataConversion>(ApplicationTitle());
    CheckFloatText<CDataConversionHelper>(HELPER_CAPTION);
}

TEST_P(DataConversion, NumbersToText)
{
    CheckNumbersToText<CDataConversion>();
    CheckNumbersToText<CDataConversionHelper>();
    // FloatToHexString is asked of CDataConversion alone, so it stands outside the template that
    // both classes share.
    CDataConversion c;
    std::string text;
    ASSERT_TRUE(c.FloatToHexString(1.0f, &text));
    EXPECT_EQ(text, "0x3F800000");
    EXPECT_FALSE(c.FloatToHexString(1.0f, nullptr));
}

// Every value written in hexadecimal reads back to itself through the matching conversion.
TEST_P(DataConversion, HexadecimalFormsReadBack)
{
    CDataConversion c;
    std::string text;
    // -2, for example, is written as 0xFFFE and must come back as 65534 - 65536 = -2.
    for (int v : {-32768, -2, -1, 0, 1, 0x7FFF})
    {
        SHORT back = 0;
        ASSERT_TRUE(c.Int16ToHexString(static_cast<SHORT>(v), &text));
        ASSERT_TRUE(c.HexStringToInt16(text, &back, FALSE)) << text;
        EXPECT_EQ(back, v);
    }
    // The signed byte goes out through the unsigned conversion: -128 is cast to 128, written as
    // 0x80 and read back as -128.
    for (int v : {-128, -1, 0, 127})
    {
        INT8 back = 0;
        ASSERT_TRUE(c.UInt8ToHexString(static_cast<BYTE>(v), &text));
        ASSERT_TRUE(c.HexStringToInt8(text, &back, FALSE)) << text;
        EXPECT_EQ(back, v);
    }
    for (LONG v : {std::numeric_limits<LONG>::min(), -1, 0, std::numeric_limits<LONG>::max()})
    {
        LONG back = 0;
        ASSERT_TRUE(c.UInt32ToHexString(static_cast<DWORD>(v), &text));
        ASSERT_TRUE(c.HexStringToInt32(text, &back, FALSE)) << text;
        EXPECT_EQ(back, v);
    }
    // INT64{-1} and INT64{0} give the list a single element type, which a loop over a braced list
    // needs.
    for (INT64 v : {std::numeric_limits<INT64>::min(), INT64{-1}, INT64{0}, std::numeric_limits<INT64>::max()})
    {
        INT64 back = 0;
        ASSERT_TRUE(c.UInt64ToHexString(static_cast<UINT64>(v), &text));
        ASSERT_TRUE(c.HexStringToUInt64(text, &back, FALSE)) << text;
        EXPECT_EQ(back, v);
    }
    // These values would be lost by a conversion through decimal text or an ordinary comparison:
    // -0.0 has the bits 0x80000000, the smallest denormal 0x00000001. ExpectSameValue compares the
    // bits.
    for (float v : {1.0f, -0.0f, 3.14159274f, std::numeric_limits<float>::denorm_min(),
                    -std::numeric_limits<float>::infinity()})
    {
        float back = 0;
        ASSERT_TRUE(c.FloatToHexString(v, &text));
        ASSERT_TRUE(c.HexStringToFloat(text, &back, FALSE)) << text;
        ExpectSameValue(back, v);
    }
}

TEST_P(DataConversion, FractionText)
{
    struct FractionCase
    {
        std::string text;
        bool accepted;
        WORD numerator;
        WORD denominator;
        const char* message;
    };
    // The digits without the point form the numerator, and the denominator is 10 for each decimal
    // place. Zeros at the end of the decimals are dropped, so 1.50 gives 15/10, but the fraction
    // is not reduced to 3/2. Both parts must fit a WORD: 6.5536 fails on the numerator 65536,
    // 0.00001 on the denominator 100000. The size is judged before the zeros are dropped, so 2.000
    // passes as 2000/1000 on the way, while 1 with thirty decimal zeros fails. An empty text gives
    // 1/1, not 0.
    const std::vector<FractionCase> cases = {
        {"", true, 1, 1, nullptr},
        {"1.5", true, 15, 10, nullptr},
        {"1.50", true, 15, 10, nullptr},
        {"2.000", true, 2, 1, nullptr},
        {"0.00", true, 0, 1, nullptr},
        {"100", true, 100, 1, nullptr},
        {"65535", true, 65535, 1, nullptr},
        {"0.0001", true, 1, 10000, nullptr},
        {"1.2.3", true, 123, 100, nullptr}, // later points change nothing
        {"6.5536", false, 0, 0, FRACTION_TOO_LARGE},
        {"0.00001", false, 0, 0, FRACTION_TOO_LARGE},
        {"65536", false, 0, 0, FRACTION_TOO_LARGE},
        {"-1", false, 0, 0, NEGATIVE},
        {"1,5", false, 0, 0, NOT_DEC},
        {"1e3", false, 0, 0, NOT_DEC},
        // the size test runs after each character, before the bad one is reached
        {"12345678901234567890x", false, 0, 0, FRACTION_TOO_LARGE},
        {"1." + std::string(30, '0'), false, 0, 0, FRACTION_TOO_LARGE},
    };
    for (const FractionCase& c : cases)
    {
        SCOPED_TRACE("text \"" + c.text + "\"");
        MessageCapture capture;
        CDataConversion conversion;
        // No accepted row expects 77, so it shows both a write on refusal and a missing write on
        // success.
        WORD numerator = 77;
        WORD denominator = 77;
        EXPECT_EQ(conversion.DecStringToFraction(c.text, &numerator, &denominator, TRUE) != FALSE, c.accepted);
        EXPECT_EQ(numerator, c.accepted ? c.numerator : 77);
        EXPECT_EQ(denominator, c.accepted ? c.denominator : 77);
        if (c.message)
        {
            // Comparing the whole list checks the number of boxes and the text together, and keeps
            // the next line from reading an empty list.
            ASSERT_EQ(capture.Texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(capture.Shown()[0].caption, ApplicationTitle());
        }
        else
            EXPECT_TRUE(capture.Shown().empty());
    }

    CDataConversion conversion;
    WORD numerator = 0;
    // Unlike the conversions run by ExpectCases, this one accepts a null output: the other part is
    // still written, and with both null the call still succeeds for a valid text.
    EXPECT_TRUE(conversion.DecStringToFraction("1.5", &numerator, nullptr, FALSE));
    EXPECT_EQ(numerator, 15);
    WORD denominator = 0;
    EXPECT_TRUE(conversion.DecStringToFraction("1.5", nullptr, &denominator, FALSE));
    EXPECT_EQ(denominator, 10);
    EXPECT_TRUE(conversion.DecStringToFraction("1.5", nullptr, nullptr, FALSE));
}

TEST(DataConversionHelper, ChoosesHexadecimalOnlyForLowerCasePrefix)
{
    CDataConversionHelper helper;
    EXPECT_EQ(helper.DetectNumberFormat("0x1"), CDataConversionHelper::HEXADECIMAL_FORMAT);
    // The prefix alone decides, even with no digit after it; the hexadecimal reader then refuses
    // such a text.
    EXPECT_EQ(helper.DetectNumberFormat("0x"), CDataConversionHelper::HEXADECIMAL_FORMAT);
    EXPECT_EQ(helper.DetectNumberFormat("0X1"), CDataConversionHelper::DECIMAL_FORMAT);
    EXPECT_EQ(helper.DetectNumberFormat("0"), CDataConversionHelper::DECIMAL_FORMAT);
    EXPECT_EQ(helper.DetectNumberFormat("x"), CDataConversionHelper::DECIMAL_FORMAT);

    // The message tells which reader got the text. -0x10 does not start with the prefix, so it
    // goes to the decimal reader and is refused there at the x.
    ExpectCases<SHORT>(&CDataConversionHelper::StringToInt16,
                       {{"0x8000", true, -32768},
                        {"-12", true, -12},
                        {"0x", false, 0, NOT_HEX},
                        {"-0x10", false, 0, NOT_DEC},
                        {"0X10", false, 0, NOT_DEC}},
                       HELPER_CAPTION);
    ExpectCases<INT64>(&CDataConversionHelper::StringToInt64,
                       {{"0xFFFFFFFFFFFFFFFF", true, -1}, {"-9223372036854775808", true,
                                                           std::numeric_limits<INT64>::min()}},
                       HELPER_CAPTION);
    ExpectCases<UINT64>(&CDataConversionHelper::StringToUInt64,
                        {{"0x10", true, 16}, {"18446744073709551616", false, 0, TOO_LARGE}}, HELPER_CAPTION);
    ExpectCases<float>(&CDataConversionHelper::StringToFloat, {{"0x3F800000", true, 1.0f}, {"2.5", true, 2.5f}},
                       HELPER_CAPTION);
    ExpectCases<BYTE>(&CDataConversionHelper::StringToUInt8, {{"0x1FF", false, 0, TOO_LARGE}, {"12", true, 12}},
                      HELPER_CAPTION);
}

TEST(DataConversionHelper, MessageBoxAddsExclamationOnlyWithoutIcon)
{
    // The exclamation icon is expected for the OK, OK/Cancel, Yes/No and Yes/No/Cancel buttons
    // when no icon is given. The two retry types pass through unchanged, and an icon already
    // present stays as it is. MB_DEFBUTTON2 is kept and does not count as an icon.
    const struct
    {
        UINT type;
        UINT shown;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO | MB_DEFBUTTON2, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
        {MB_YESNO | MB_ICONQUESTION, MB_YESNO | MB_ICONQUESTION},
    };
    for (const auto& c : cases)
    {
        std::vector<ShownMessage> shown;
        // This handler answers IDNO, where MessageCapture answers IDOK, so the check below can
        // tell that the answer of the box is passed back to the caller.
        const MessageBoxHandler previous =
            SetMessageBoxHandler([&](const std::string& text, const std::string& caption, UINT type) {
                shown.push_back({text, caption, type});
                return IDNO;
            });
        EXPECT_EQ(CDataConversionHelper().ShowMessageBox("Question?", c.type), IDNO);
        // The handler refers to the local list, which ends with this round of the loop, so it has
        // to be replaced first. This must also come before the assertion, which can leave the
        // test.
        SetMessageBoxHandler(previous);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Question?");
        EXPECT_EQ(shown[0].caption, HELPER_CAPTION);
        EXPECT_EQ(shown[0].type, c.shown) << "type " << c.type;
    }
}

// A plain test, so it runs once and without a locale parameter; the parameterized tests of the
// same name are listed under Locales/DataConversion.
TEST(DataConversion, HexCharToValue)
{
    CDataConversion c;
    const std::string digits = "0123456789ABCDEFabcdef";
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < digits.size(); ++i)
    {
        BYTE value = 99;
        EXPECT_TRUE(c.HexCharToValue(digits[i], &value));
        EXPECT_EQ(value, values[i]);
    }
    // Includes the characters just outside the accepted ranges: / and : around the digits, @ and G
    // around A to F, and ` and g around a to f. They catch a range that is off by one.
    for (char bad : {'g', 'G', 'x', ' ', '-', '\0', '/', ':', '@', '`'})
    {
        BYTE value = 99;
        EXPECT_FALSE(c.HexCharToValue(bad, &value));
        EXPECT_EQ(value, 99);
    }
    EXPECT_FALSE(c.HexCharToValue('1', nullptr));
}

// ---- date and time text "DD.MM.YYYY HH.MM" ---------------------------------------------------

class DataConversionTime : public LocaleTest
{
protected:
    // As a member, the zone is set before SetUp and restored after TearDown, also when the locale
    // is missing and the test is skipped. The expected seconds below hold only under this zone.
    FixedTimeZone m_zone;
};
INSTANTIATE_LOCALES(DataConversionTime);

TEST_P(DataConversionTime, ReadsLocalCalendarTime)
{
    // 13.45 in December is 12:45 UTC, but in June it is 11:45 UTC, so the daylight saving rule
    // must be applied for the date given. Text after the sixteenth character is ignored. One
    // o'clock on 1 January 1970 is 0, a valid time and not a sign of failure.
    const struct
    {
        const char* text;
        TIME64 expected; // seconds since 1970 UTC, for local time CET/CEST
    } cases[] = {
        {"24.12.2010 13.45", 1293194700},    // winter: UTC+1
        {"24.12.2010 13:45", 1293194700},    // separators are not examined
        {"24.12.2010 13.45:59 and more", 1293194700},
        {"24.06.2010 13.45", 1277379900},    // summer: UTC+2
        {"01.01.1970 01.00", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        MessageCapture capture;
        TIME64 time = -1;
        EXPECT_TRUE(CDataConversion().StringToTime(c.text, &time, TRUE));
        EXPECT_EQ(time, c.expected);
        // Reset so that the second converter cannot pass on the value left by the first.
        time = -1;
        EXPECT_TRUE(CDataConversionHelper().StringToTime(c.text, &time, TRUE));
        EXPECT_EQ(time, c.expected);
        EXPECT_TRUE(capture.Shown().empty());
    }
}

TEST_P(DataConversionTime, RefusesMalformedAndImpossibleTimes)
{
    // A text shorter than sixteen characters is refused without a box even when messages are asked
    // for; the other rows show the format message. The C function mktime would turn 31 April into
    // 1 May and 24.00 into the next day, so its success alone does not prove that a time is valid.
    const struct
    {
        const char* text;
        bool message;
    } cases[] = {
        {"24.12.2010 13.4", false}, // 15 characters: refused at once
        {"", false},
        {"2x.12.2010 13.45", true},
        {"24.12.2010 1 .45", true},
        {"24.12.20+0 13.45", true},
        {"32.12.2010 13.45", true},
        {"00.12.2010 13.45", true},
        {"31.04.2010 13.45", true}, // no 31 April
        {"29.02.2011 13.45", true},
        {"24.13.2010 13.45", true},
        {"24.12.2010 24.00", true},
        {"24.12.2010 13.60", true},
        {"-1.12.2010 13.45", true},
        {"24.12.1899 13.45", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        for (BOOL show : {FALSE, TRUE})
        {
            MessageCapture capture;
            TIME64 time = 42;
            EXPECT_FALSE(CDataConversion().StringToTime(c.text, &time, show));
            EXPECT_EQ(time, 42);
            if (show && c.message)
            {
                ASSERT_EQ(capture.Texts(), std::vector<std::string>{TIME_FORMAT});
                EXPECT_EQ(capture.Shown()[0].caption, ApplicationTitle());
            }
            else
                EXPECT_TRUE(capture.Shown().empty());
        }
    }
    // A leap day exists in a leap year.
    TIME64 time = 0;
    // 2012 is divisible by 4 and has the day that the table above refuses for 2011.
    EXPECT_TRUE(CDataConversion().StringToTime("29.02.2012 00.00", &time, FALSE));
    // A null output fails, but only after the text has been read.
    MessageCapture capture;
    // The order matters, as both calls share one capture. A valid text with a null output fails
    // silently, so the list must still be empty before the second call, whose bad text brings up
    // the format message despite the null output.
    EXPECT_FALSE(CDataConversion().StringToTime("24.12.2010 13.45", nullptr, TRUE));
    EXPECT_TRUE(capture.Shown().empty());
    EXPECT_FALSE(CDataConversionHelper().StringToTime("2x.12.2010 13.45", nullptr, TRUE));
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{TIME_FORMAT});
    EXPECT_EQ(capture.Shown()[0].caption, HELPER_CAPTION);
}

}  // namespace
}  // namespace DataConversionTestLocal
