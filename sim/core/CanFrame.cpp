#include "sim/core/CanFrame.h"

#include <algorithm>
#include <cstdio>

namespace zsim {

bool CanFrame::SameContent(const CanFrame& o) const
{
    if (id != o.id || extended != o.extended || rtr != o.rtr || dlc != o.dlc)
        return false;
    const size_t n = rtr ? 0 : std::min<size_t>(dlc, 8);
    return std::equal(data.begin(), data.begin() + static_cast<long>(n), o.data.begin());
}

std::string CanFrame::ToString() const
{
    char buf[64];
    int at = std::snprintf(buf, sizeof buf, extended ? "%08X#" : "%03X#", id);
    if (rtr)
        std::snprintf(buf + at, sizeof buf - static_cast<size_t>(at), "R");
    else
        for (size_t i = 0; i < std::min<size_t>(dlc, 8); ++i)
            at += std::snprintf(buf + at, sizeof buf - static_cast<size_t>(at), "%02X", data[i]);
    return buf;
}

unsigned CanFrameBits(const CanFrame& frame)
{
    const unsigned dataBits = frame.rtr ? 0u : 8u * std::min<unsigned>(frame.dlc, 8);
    // Start of frame through CRC is stuffed: SOF, identifier, RTR/SRR, IDE, reserved bits, DLC,
    // data, CRC. After every four equal bits a stuff bit may follow, and a stuff bit itself starts
    // the next run: at most (n - 1) / 4 of them.
    const unsigned stuffed = (frame.extended ? 54u : 34u) + dataBits;
    const unsigned stuffBits = (stuffed - 1) / 4;
    // CRC delimiter, ACK slot and delimiter, end of frame (7), interframe space (3).
    return stuffed + stuffBits + 13;
}

CanFrame MakeCanFrame(uint32_t id, std::initializer_list<uint8_t> data, bool extended)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.dlc = static_cast<uint8_t>(std::min<size_t>(data.size(), 8));
    std::copy_n(data.begin(), f.dlc, f.data.begin());
    return f;
}

} // namespace zsim
