/*
 * Reduces a statusword to a state code and looks up rates and indexes in constant tables, without
 * keeping state or accessing a device. RateAt serves the index-to-rate functions and IndexOf the
 * reverse ones. The IsListed checks rest on the reverse lookups, so a change to those lists
 * changes which rates pass.
 */
#include "virtual/DeviceStateAndBitrateTables.h"

#include <span>

#include "core/ErrorCodes.h"

namespace
{
// Rates by index; an index beyond a table gives its fallback.
constexpr DWORD k_CanBitrates[] = {1000000, 800000, 500000, 250000, 125000,
                                   0,       50000,  20000,  1000000, k_AutomaticBitrate};
constexpr DWORD k_CanBitratesCompact[] = {1000000, 800000, 500000,  250000,  125000,
                                          50000,   20000,  1000000, 1000000, k_AutomaticBitrate};
constexpr DWORD k_CanFallback = 1000000;
constexpr DWORD k_Rs232Baudrates[] = {9600, 14400, 19200, 38400, 57600, 115200};
constexpr DWORD k_Rs232Fallback = 115200;

// The inverse lists: each rate with its index; any other rate gives index 0.
struct SRateIndex
{
    DWORD rate;
    WORD index;
};
// 1000000 is left out because a miss already gives its index 0. The full table's index 5 is left
// out too, as its rate is 0.
constexpr SRateIndex k_CanIndexes[] = {{800000, 1}, {500000, 2}, {250000, 3}, {125000, 4},
                                       {50000, 6},  {20000, 7},  {k_AutomaticBitrate, 9}};
constexpr SRateIndex k_CanIndexesCompact[] = {{800000, 1}, {500000, 2}, {250000, 3},
                                              {125000, 4}, {50000, 5},  {20000, 6},
                                              {k_AutomaticBitrate, 9}};
constexpr SRateIndex k_Rs232Indexes[] = {{14400, 1}, {19200, 2}, {38400, 3}, {57600, 4},
                                         {115200, 5}};

DWORD RateAt(std::span<const DWORD> table, WORD index, DWORD fallback)
{
    // Both CAN tables have ten entries, so index 10 is the first to give the fallback.
    return index < table.size() ? table[index] : fallback;
}

WORD IndexOf(std::span<const SRateIndex> list, DWORD rate)
{
    for (const SRateIndex& entry : list)
    {
        if (entry.rate == rate)
            return entry.index;
    }
    return 0;
}
} // namespace

WORD DeviceStateCode(WORD statusword)
{
    WORD code = statusword & 0x00FF;
    // The mask leaves bit 5 out, so these states match whether it is set or not: 0x0260 matches as
    // 0x40 and its code 0x60 becomes 0x40.
    switch (statusword & 0x004F)
    {
    case 0x0000:
    case 0x0008:
    case 0x000F:
    case 0x0040:
        code &= ~0x0020;
        break;
    default:
        break;
    }
    // Drops bits 4 and 7, which do not tell states apart: 0x0237 has the low byte 0x37 and gives
    // 0x27, operation enabled.
    return code & 0x6F;
}

DWORD MotionRefusal(WORD statusword)
{
    switch (DeviceStateCode(statusword))
    {
    case k_DeviceState_OperationEnabled: return k_Error_NoError;
    case k_DeviceState_Fault:
    case k_DeviceState_FaultReactionActive: return k_Error_DeviceLayer_InFault;
    case k_DeviceState_QuickStopActive: return k_Error_DeviceLayer_QuickStop;
    default: return k_Error_DeviceLayer_NotEnabled;
    }
}

DWORD CanIndexToBitrate(WORD index)
{
    return RateAt(k_CanBitrates, index, k_CanFallback);
}

DWORD CanIndexToBitrateCompact(WORD index)
{
    return RateAt(k_CanBitratesCompact, index, k_CanFallback);
}

DWORD Rs232IndexToBaudrate(WORD index)
{
    return RateAt(k_Rs232Baudrates, index, k_Rs232Fallback);
}

WORD CanBitrateToIndex(DWORD bitrate)
{
    return IndexOf(k_CanIndexes, bitrate);
}

WORD CanBitrateToIndexCompact(DWORD bitrate)
{
    return IndexOf(k_CanIndexesCompact, bitrate);
}

WORD Rs232BaudrateToIndex(DWORD baudrate)
{
    return IndexOf(k_Rs232Indexes, baudrate);
}

BOOL IsListedCanBitrate(DWORD bitrate)
{
    // 1000000 needs its own test, because its index 0 looks the same as a miss.
    return bitrate == k_CanFallback || CanBitrateToIndex(bitrate) != 0;
}

BOOL IsListedRs232Baudrate(DWORD baudrate)
{
    return baudrate == k_Rs232Baudrates[0] || Rs232BaudrateToIndex(baudrate) != 0;
}
