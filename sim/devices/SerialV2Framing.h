#pragma once
// The frames of "TARLO SERIAL V2" as the simulated devices build and check them. Written apart
// from the library's framing on purpose, so that it checks it: the CRC is the byte-wise
// CRC-16/XMODEM over Len, OpCode, d1, d0, d3, d2, ..., the library's is the word-wise form.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zsim {

namespace serialv2 {
// DLE STX opens a frame; a DLE inside it is doubled.
inline constexpr uint8_t k_Dle = 0x90;
inline constexpr uint8_t k_Stx = 0x02;

// The whole frame as it goes on the wire: DLE STX, then OpCode, Len, data padded to words and
// the CRC low byte first, each 0x90 of them doubled. Data of more than 255 words goes with
// Len 0.
std::vector<uint8_t> EncodeFrame(uint8_t opCode, std::vector<uint8_t> data);
// The same with the CRC given (to make it wrong); the data must be padded already.
std::vector<uint8_t> Stuffed(uint8_t opCode, const std::vector<uint8_t>& paddedData, uint16_t crc);
uint16_t Crc(uint8_t opCode, const std::vector<uint8_t>& paddedData);
} // namespace serialv2

} // namespace zsim
