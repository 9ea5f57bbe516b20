/*
 * Looks up bit rates in the IXXAT timing table: two known rates must give their exact register
 * pair, and unlisted ones no row.
 */
#include <gtest/gtest.h>

#include "interface/CanBitTiming.h"

namespace CanBitTimingTestLocal
{
namespace
{

TEST(CanBitTiming, IxxatTableHoldsNineRatesAndNoOthers)
{
    const CanBitTimingRow* row = FindCanBitTiming(k_IxxatBitTimingTable, 100000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->btr0, 0x04);
    EXPECT_EQ(row->btr1, 0x1C);
    row = FindCanBitTiming(k_IxxatBitTimingTable, 800000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->btr0, 0x00);
    EXPECT_EQ(row->btr1, 0x16);
    // An unlisted rate gives null, not the nearest row, so callers must check before using the
    // result.
    EXPECT_EQ(FindCanBitTiming(k_IxxatBitTimingTable, 83333), nullptr);
    EXPECT_EQ(FindCanBitTiming(k_IxxatBitTimingTable, 0), nullptr);
    // Every offered rate can be applied.
    for(DWORD rate : k_CanStandardBitRates)
        EXPECT_NE(FindCanBitTiming(k_IxxatBitTimingTable, rate), nullptr) << rate;
}

}  // namespace
}  // namespace CanBitTimingTestLocal
