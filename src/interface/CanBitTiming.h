#pragma once
// Bit rates of the CAN driver gateways as data: the rates offered to users, and the two
// bus-timing register bytes that the IXXAT controllers take for each rate they accept.

#include <span>

#include "platform/Types.h"

// The standard CAN list offered by most CAN gateways, in the order users see it.
inline constexpr DWORD k_CanStandardBitRates[] = {1000000, 800000, 500000, 250000,
                                                  125000,  50000,  20000};

// The selections of the NI gateways: high-speed transceivers, and NI-CAN's low-speed and
// single-wire ones.
inline constexpr DWORD k_CanHighSpeedBitRates[] = {1000000, 800000, 500000, 250000, 125000, 50000};
inline constexpr DWORD k_CanLowSpeedBitRates[] = {125000, 50000, 20000};
inline constexpr DWORD k_CanSingleWireBitRates[] = {50000, 20000};

struct CanBitTimingRow
{
    DWORD bitRate;  // bit/s
    BYTE btr0;
    BYTE btr1;
};

// The controller timing of the IXXAT adapters. It accepts 10000 and 100000 bit/s although the
// offered list does not name them; every other rate is refused.
inline constexpr CanBitTimingRow k_IxxatBitTimingTable[] = {
    {10000, 0x31, 0x1C},  {20000, 0x18, 0x1C},  {50000, 0x09, 0x1C},
    {100000, 0x04, 0x1C}, {125000, 0x03, 0x1C}, {250000, 0x01, 0x1C},
    {500000, 0x00, 0x1C}, {800000, 0x00, 0x16}, {1000000, 0x00, 0x14},
};

// The row of the rate, or null when the table does not hold it.
const CanBitTimingRow* FindCanBitTiming(std::span<const CanBitTimingRow> table, DWORD bitRate);
