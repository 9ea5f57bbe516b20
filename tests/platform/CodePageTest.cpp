/*
 * Checks the conversions between Windows-1252, UTF-8 and UTF-16. Conversions to and from the code
 * page put a question mark where the target has no character or the input is malformed, while the
 * lenient UTF-8 decoder puts U+FFFD there. How many replacements a broken sequence yields is part
 * of what is checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

namespace CodePageTestLocal
{
namespace
{

TEST(CodePage, WindowsAnsiAndUtf8)
{
    struct Case
    {
        std::string ansi;
        std::string utf8;
    };
    // The last case is built with an explicit length, since a plain literal would end at the
    // embedded zero.
    const Case cases[] = {
        {"\xB5s", "\xC2\xB5s"},
        {"\x80 \xE4\xF6\xFC\xDF", "\xE2\x82\xAC \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
        {"plain", "plain"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    }
}

TEST(CodePage, WhatTheOtherSideCannotHoldBecomesAQuestionMark)
{
    // Undefined in Windows-1252, and outside it; ill-formed UTF-8 too.
    EXPECT_EQ(AnsiToUtf8("a\x81" "b\x9D"), "a?b?");
    // One question mark stands for a whole character, whether it took two, three or four bytes.
    EXPECT_EQ(Utf8ToAnsi("a\xC4\x80" "b\xE4\xB8\xAD" "c\xF0\x9F\x98\x80"), "a?b?c?");
    EXPECT_EQ(Utf8ToAnsi("a\xC2" "b\xE2\x82"), "a?b?");
}

TEST(CodePage, LenientDecodingReplacesEachIllFormedPart)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\xEF\xBF\xBD";
    // A part is the longest run that could still begin a valid character. E2 82 could, so it gives
    // one replacement; after E0 the byte 80 is not allowed, so E0 80 80 gives three.
    const Case cases[] = {
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xB5s", "a" + r + "s"},
        {"\xC0\x80", r + r},                 // overlong
        {"\xE0\x80\x80", r + r + r},         // overlong
        {"\xED\xA0\x80", r + r + r},         // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // beyond U+10FFFF
        {"\xE2\x82", r},                     // cut off: one replacement
        {"\xE2\x82x", r + "x"},
        {"\xF0\x9F\x98", r},
        {std::string("\0\xFF", 2), std::string("\0", 1) + r},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf8Leniently(c.bytes), c.text);
}

TEST(CodePage, Utf16ToTheNarrowCodePage)
{
    EXPECT_EQ(Utf16ToAnsi(u"ZPF"), "ZPF");
    EXPECT_EQ(Utf16ToAnsi(u"\u00B5s \u20AC\u00E4"), "\xB5s \x80\xE4");
    // Outside the code page, an unpaired surrogate, a pair outside it.
    EXPECT_EQ(Utf16ToAnsi(u"a\u0100b"), "a?b");
    // The high surrogate is followed by an ordinary letter, which must survive: only the unpaired
    // unit is replaced.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
    EXPECT_EQ(Utf16ToAnsi(lone), "x?y?");
    EXPECT_EQ(Utf16ToAnsi(u"\U0001F600."), "?.");
    EXPECT_EQ(Utf16ToAnsi(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace CodePageTestLocal
