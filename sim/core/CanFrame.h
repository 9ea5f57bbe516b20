#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zsim {

struct CanFrame
{
    uint32_t id = 0;         // 11 or 29 bits
    bool extended = false;   // 29-bit identifier
    bool rtr = false;        // remote request: carries no data whatever its DLC
    uint8_t dlc = 0;         // 0..8
    std::array<uint8_t, 8> data{};
    int64_t timestampUs = 0; // world time at delivery (at transmission in a bus trace)

    bool SameContent(const CanFrame& o) const;
    std::string ToString() const; // "181#0102" / "18FF0001#R", like the usual CAN tools
};

// The frame's length on the wire in bits, from start of frame through the interframe space,
// with the worst-case number of stuff bits.
unsigned CanFrameBits(const CanFrame& frame);

// A frame with the given data (dlc = size, at most 8 used).
CanFrame MakeCanFrame(uint32_t id, std::initializer_list<uint8_t> data, bool extended = false);

} // namespace zsim
