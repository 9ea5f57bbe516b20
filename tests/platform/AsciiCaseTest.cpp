#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/AsciiCase.h"

namespace AsciiCaseTestLocal
{
namespace
{

// The registry sorts its keys and the version records find theirs by these; only ASCII letters
// fold, and the bytes between 'Z' and 'a' sort as they do after folding to lower case.
TEST(AsciiCase, FoldsOnlyAsciiLettersAndSortsUnsignedAfterFolding)
{
    struct Case
    {
        std::string_view a;
        std::string_view b;
        int order;
    };
    const Case cases[] = {
        {"StringFileInfo", "STRINGFILEINFO", 0},
        {"", "", 0},
        {"abc", "abcd", -1},
        {"ABCD", "abc", 1},
        {"_", "a", -1},        // '_' (0x5F) before 'a' though after 'A'
        {"Z", "_", 1},         // 'z' after '_'
        {"[", "z", -1},
        {"\xC4", "\xE4", -1},  // 8-bit letters stay apart
        {"\xE4", "a", 1},      // unsigned: a high byte after every ASCII byte
        {"@", "`", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(CompareNoCaseAscii(c.a, c.b), c.order);
        EXPECT_EQ(CompareNoCaseAscii(c.b, c.a), -c.order);
        EXPECT_EQ(EqualNoCaseAscii(c.a, c.b), c.order == 0);
    }
    static_assert(EqualNoCaseAscii("VarFileInfo", "varfileinfo"));
}

}  // namespace
}  // namespace AsciiCaseTestLocal
