// The names a search found, on their way back into the host's buffers: all or none.

#include <cstring>

#include "api/FoundNames.h"
#include "core/ErrorCodes.h"

namespace
{
TEST(FoundNamesTest, TheWantedNamesAreReadNoFurtherThanTheBuffers)
{
    char device[8] = "ZUNA2";
    char port[4] = {'C', 'O', 'M', '1'}; // no terminating zero within the size
    CFoundNames names(4, {device, port});
    ASSERT_TRUE(names.Valid());
    EXPECT_EQ(names[0], "ZUNA");
    EXPECT_EQ(names[1], "COM1");
    EXPECT_FALSE(CFoundNames(4, {device, nullptr}).Valid());
}

TEST(FoundNamesTest, NamesThatAllFitAreCopiedAndOneThatDoesNotLeavesEveryBuffer)
{
    char stack[8] = "old";
    char port[8] = "old";
    DWORD code = 0xC0DE;
    {
        CFoundNames names(8, {stack, port});
        names[0] = "CANopen"; // seven bytes and the zero: fits
        names[1] = "CAN0";
        EXPECT_TRUE(names.CopyBack(&code));
        EXPECT_EQ(code, 0xC0DEu) << "the code stays on success";
        EXPECT_STREQ(stack, "CANopen");
        EXPECT_STREQ(port, "CAN0");
    }
    {
        CFoundNames names(8, {stack, port});
        names[0] = "RS232";
        names[1] = "USB12345"; // one byte too long
        EXPECT_FALSE(names.CopyBack(&code));
        EXPECT_EQ(code, k_Error_BadParameter);
        EXPECT_STREQ(stack, "CANopen") << "not even the name that fits";
        EXPECT_STREQ(port, "CAN0");
    }
}
} // namespace
