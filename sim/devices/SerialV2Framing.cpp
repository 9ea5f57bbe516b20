#include "sim/devices/SerialV2Framing.h"

namespace zsim {

namespace {
uint16_t Xmodem(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : bytes)
    {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Len counts the data words; an answer longer than Len can tell goes with Len 0, and the host
// reads as many bytes as it expects.
uint8_t LenByte(const std::vector<uint8_t>& paddedData)
{
    const size_t words = paddedData.size() / 2;
    return words <= 0xFF ? static_cast<uint8_t>(words) : 0;
}
} // namespace

namespace serialv2 {

uint16_t Crc(uint8_t opCode, const std::vector<uint8_t>& paddedData)
{
    // Each 16-bit word goes high byte first: Len before OpCode, d1 before d0.
    std::vector<uint8_t> sequence = {LenByte(paddedData), opCode};
    for (size_t i = 0; i + 1 < paddedData.size(); i += 2)
    {
        sequence.push_back(paddedData[i + 1]);
        sequence.push_back(paddedData[i]);
    }
    return Xmodem(sequence);
}

std::vector<uint8_t> Stuffed(uint8_t opCode, const std::vector<uint8_t>& paddedData, uint16_t crc)
{
    std::vector<uint8_t> body = {opCode, LenByte(paddedData)};
    body.insert(body.end(), paddedData.begin(), paddedData.end());
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> frame = {k_Dle, k_Stx};
    for (uint8_t byte : body)
    {
        frame.push_back(byte);
        if (byte == k_Dle)
            frame.push_back(byte);
    }
    return frame;
}

std::vector<uint8_t> EncodeFrame(uint8_t opCode, std::vector<uint8_t> data)
{
    if (data.size() % 2)
        data.push_back(0);
    return Stuffed(opCode, data, Crc(opCode, data));
}

} // namespace serialv2

} // namespace zsim
