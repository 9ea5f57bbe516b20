/*
 * Pins down two text comparisons, a wildcard match and an equality test that ignores case. The
 * wildcard rules are narrower than usual, so the table records its limits as well as its matches.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/TextMatch.h"

namespace TextMatchTestLocal
{
namespace
{

TEST(MatchWildcard, PatternsAgainstSectionNames)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // An empty pattern does not match even an empty text, but "*" does. After other text a final
    // '*' needs at least one character: "1018sub0" matches "1018sub*", "1018sub" does not.
    const Case cases[] = {
        {"", "", false},
        {"Version", "", false},
        {"Version", "Version", true},
        {"version", "Version", false},
        {"Version", "Versio", false},
        {"Version", "Ver*", true},
        {"Version", "*sion", true},
        {"Version", "V*n", true},
        {"Version", "*", true},
        {"", "*", true},
        {"", "**", true},
        {"A", "?", true},
        {"", "?", false},
        {"AB", "?", false},
        // '?' stands for a character only as the whole pattern.
        {"ax", "?x", false},
        {"?x", "?x", true},
        {"ax", "*?x", false},
        // A '*' with more pattern after it tries only the first occurrence of the run after it.
        {"nn", "*n*n", false},
        {"xabab", "*ab", false},
        {"xab", "*ab", true},
        {"1018sub0", "1018sub*", true},
        {"1018sub", "1018sub*", false},
        {"ab", "ab*", false},
        {"abc", "ab*", true},
        {"Firmware Zuna2 1", "Firmware*1", true},
        {"Firmware Zuna2 2", "Firmware*1", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("text \"") + c.text + "\", pattern \"" + c.pattern + "\"");
        EXPECT_EQ(MatchWildcard(c.text, c.pattern) != FALSE, c.matches);
    }
}

TEST(EqualNoCase, FoldsAsciiLettersOnly)
{
    EXPECT_TRUE(EqualNoCase("DeviceInfo", "DEVICEINFO"));
    EXPECT_TRUE(EqualNoCase("", ""));
    EXPECT_FALSE(EqualNoCase("Device", "Devices"));
    // Both pairs differ by 0x20, just like 'A' and 'a', so folding by that bit alone would wrongly
    // make them equal.
    EXPECT_FALSE(EqualNoCase("[", "{"));
    EXPECT_FALSE(EqualNoCase("\xE9", "\xC9"));
}

}  // namespace
}  // namespace TextMatchTestLocal
