/*
 * Checks that InitEachName calls the init for each name in order, goes on after a failure, and
 * returns FALSE if one of the calls failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/InitEachName.h"

namespace InitEachNameTestLocal
{
namespace
{

TEST(InitEachNameTest, EveryNameIsTriedInOrderAndOneFailureFailsTheWhole)
{
    const char* const names[] = {"RS232", "USB", "HID"};
    struct Case
    {
        const char* failing; // the name whose init fails; null: none
        BOOL result;
    };
    const Case cases[] = {{nullptr, TRUE}, {"RS232", FALSE}, {"USB", FALSE}, {"HID", FALSE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failing ? c.failing : "none");
        std::vector<std::string> tried;
        EXPECT_EQ(InitEachName(names,
                               [&](const char* name) {
                                   tried.push_back(name);
                                   // Comparing the string by content needs a non-null name, so the
                                   // null case is ruled out first.
                                   return c.failing && tried.back() == c.failing ? FALSE : TRUE;
                               }),
                  c.result);
        EXPECT_EQ(tried, (std::vector<std::string>{"RS232", "USB", "HID"}));
    }
    // The callback would fail, so TRUE shows it is not called for an empty list.
    const std::vector<std::string> none;
    EXPECT_TRUE(InitEachName(none, [](const std::string&) { return FALSE; }));
}

} // namespace
} // namespace InitEachNameTestLocal
