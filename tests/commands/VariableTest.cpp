/*
 * Checks that CVariable starts with empty strings and address 0, and that each setter replaces the
 * value its getter returns.
 */
#include <gtest/gtest.h>

#include "commands/Variable.h"

namespace VariableTestLocal
{
namespace
{

TEST(Variable, StartsEmpty)
{
    CVariable variable;
    EXPECT_EQ(variable.GetName(), "");
    EXPECT_EQ(variable.GetType(), "");
    EXPECT_EQ(variable.GetSelectionAddress(), 0u);
}

TEST(Variable, KeepsTheLastValuesSet)
{
    CVariable variable;
    variable.SetName("Counter");
    variable.SetName("Speed");
    variable.SetType("DINT");
    // The upper 32 bits select too; they must not be cut off.
    variable.SetSelectionAddress(0x0000000180002010ull);
    EXPECT_EQ(variable.GetName(), "Speed");
    EXPECT_EQ(variable.GetType(), "DINT");
    EXPECT_EQ(variable.GetSelectionAddress(), 0x0000000180002010ull);

    // With all 64 bits set, a setter or getter that masks bits or reserves the highest value would
    // fail here.
    variable.SetSelectionAddress(0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(variable.GetSelectionAddress(), 0xFFFFFFFFFFFFFFFFull);
}

}  // namespace
}  // namespace VariableTestLocal
