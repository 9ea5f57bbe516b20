#pragma once
// Bus time of CAN frames, from the bit fields of the frame format with stuff bits at their worst.

namespace zunabench
{
// A standard (11-bit identifier) data frame of dataBytes bytes, in bits. Start of frame,
// identifier, RTR, IDE, r0, DLC, data and CRC (34 + 8 n bits) are stuffed: at worst one stuff
// bit after the first five equal bits and after every four after that. Then the CRC delimiter,
// ACK slot and delimiter, end of frame (10 bits) and the intermission before the next frame (3).
constexpr unsigned StandardFrameBits(unsigned dataBytes)
{
    const unsigned stuffed = 34 + 8 * dataBytes;
    return stuffed + (stuffed - 1) / 4 + 10 + 3;
}
static_assert(StandardFrameBits(8) == 135);
static_assert(StandardFrameBits(0) == 55);

// An expedited SDO exchange: the request and its answer, both 8-byte standard frames.
constexpr unsigned k_SdoExchangeBits = 2 * StandardFrameBits(8);

constexpr double ExchangeMicroseconds(unsigned bitRate)
{
    return k_SdoExchangeBits * 1e6 / bitRate;
}
} // namespace zunabench
