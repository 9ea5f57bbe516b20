// The statusword reduced to device state codes, and the bit-rate and baud-rate index tables.

#include <gtest/gtest.h>

#include "virtual/DeviceStateAndBitrateTables.h"

namespace DeviceStateAndBitrateTablesTestLocal
{
namespace
{

// Bit 5 is kept where it tells two states apart: 0x0237 and 0x0217 differ in that bit alone, and
// are operation enabled and quick stop active. Elsewhere it is dropped, so 0x0260 still gives
// switch on disabled with the bit set.
TEST(DeviceStateCode, ClearsTheQuickStopBitWhereItMeansNothing)
{
    struct Case
    {
        WORD statusword;
        WORD code;
    };
    // In the last row, 0xFFB7 loses its high byte and bits 7 and 4, which leaves 0x27, and 0x0011
    // loses bit 4, which leaves 0x01.
    const Case cases[] = {
        {0x0237, k_DeviceState_OperationEnabled}, {0x0217, k_DeviceState_QuickStopActive},
        {0x0260, k_DeviceState_SwitchOnDisabled}, {0x0228, k_DeviceState_Fault},
        {0x0231, k_DeviceState_ReadyToSwitchOn},  {0x0233, k_DeviceState_SwitchedOn},
        {0x003F, k_DeviceState_FaultReactionActive}, {0x0020, k_DeviceState_NotReadyToSwitchOn},
        // Bits 4 and 7 and the high byte never reach the code; a code of no state stays.
        {0xFFB7, 0x27},                           {0x0011, 0x01},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceStateCode(c.statusword), c.code) << std::hex << c.statusword;
}

TEST(BitrateTables, IndexesAndRatesBothWays)
{
    struct Case
    {
        WORD index;
        DWORD full;
        DWORD compact;
        DWORD rs232;
    };
    // The two CAN tables agree up to index 4. At 5 the full table has a gap that yields 0, while
    // the compact one goes straight on, so 50000 is index 6 in one and 5 in the other. Indexes
    // past the tables, such as 12 and 0xFFFF, fall back to 1000000 and 115200.
    const Case cases[] = {
        {0, 1000000, 1000000, 9600},  {1, 800000, 800000, 14400},
        {2, 500000, 500000, 19200},   {3, 250000, 250000, 38400},
        {4, 125000, 125000, 57600},   {5, 0, 50000, 115200},
        {6, 50000, 20000, 115200},    {7, 20000, 1000000, 115200},
        {8, 1000000, 1000000, 115200}, {9, k_AutomaticBitrate, k_AutomaticBitrate, 115200},
        {12, 1000000, 1000000, 115200}, {0xFFFF, 1000000, 1000000, 115200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CanIndexToBitrate(c.index), c.full);
        EXPECT_EQ(CanIndexToBitrateCompact(c.index), c.compact);
        EXPECT_EQ(Rs232IndexToBaudrate(c.index), c.rs232);
    }

    struct Inverse
    {
        DWORD rate;
        WORD full;
        WORD compact;
        WORD rs232;
        BOOL canListed;
        BOOL rs232Listed;
    };
    // Index 0 is ambiguous, being both the answer for 1000000 or 9600 and the fallback for an
    // unknown rate; only the IsListed functions tell these apart. Where several indexes give one
    // rate, the lowest comes back: 115200 gives 5, though 6 and above yield it too.
    const Inverse inverses[] = {
        {1000000, 0, 0, 0, TRUE, FALSE},     {800000, 1, 1, 0, TRUE, FALSE},
        {125000, 4, 4, 0, TRUE, FALSE},      {50000, 6, 5, 0, TRUE, FALSE},
        {20000, 7, 6, 0, TRUE, FALSE},       {k_AutomaticBitrate, 9, 9, 0, TRUE, FALSE},
        // Rates without an index of their own come out as index 0.
        {100000, 0, 0, 0, FALSE, FALSE},     {10000, 0, 0, 0, FALSE, FALSE},
        {0, 0, 0, 0, FALSE, FALSE},          {9600, 0, 0, 0, FALSE, TRUE},
        {115200, 0, 0, 5, FALSE, TRUE},      {57600, 0, 0, 4, FALSE, TRUE},
        {4800, 0, 0, 0, FALSE, FALSE},
    };
    for (const Inverse& c : inverses)
    {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(CanBitrateToIndex(c.rate), c.full);
        EXPECT_EQ(CanBitrateToIndexCompact(c.rate), c.compact);
        EXPECT_EQ(Rs232BaudrateToIndex(c.rate), c.rs232);
        EXPECT_EQ(IsListedCanBitrate(c.rate), c.canListed);
        EXPECT_EQ(IsListedRs232Baudrate(c.rate), c.rs232Listed);
    }
}

}  // namespace
}  // namespace DeviceStateAndBitrateTablesTestLocal
