// Receives arbitrary bytes as "TARLO SERIAL V2" answers, as the line delivers them to the receive
// loop (a read brings exactly the bytes asked for or fails; the clock moves on with every look).
// An answer that is taken must carry the CRC the sender side computes for it; built again by the
// sender side it must be taken again, unchanged, also behind bytes that start no frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ErrorCodes.h"
#include "protocol/TarloSerialV2/TarloSerialV2Frame.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct SAnswer
{
    BOOL taken = FALSE;
    DWORD errorCode = 0;
    BYTE opCode = 0;
    BYTE length = 0;
    std::vector<BYTE> data;
    WORD crc = 0;
};

SAnswer Receive(const std::vector<BYTE>& line, DWORD fallbackSize)
{
    size_t position = 0;
    DWORD now = 0;
    const SerialV2ReadFunction read = [&](DWORD count, std::vector<BYTE>* pBytes) {
        // The loop asks for what the frame still needs, never more than the largest frame: that
        // Len can tell, or the caller's whole size for an answer with Len 0.
        const DWORD largestData =
            fallbackSize > SerialV2::k_MaxDataSize ? fallbackSize : SerialV2::k_MaxDataSize;
        Check(count >= 1 && count <= largestData + 4);
        if (line.size() - position < count)
        {
            position = line.size();
            return false;
        }
        pBytes->assign(line.begin() + static_cast<std::ptrdiff_t>(position),
                       line.begin() + static_cast<std::ptrdiff_t>(position + count));
        position += count;
        return true;
    };
    const SerialV2Clock clock = [&] { return now++; };
    CTarloSerialV2Frame frame;
    SAnswer answer;
    // Long enough for every byte of the line to be looked at, short enough to end soon after.
    const DWORD timeoutMs = static_cast<DWORD>(line.size()) + 16;
    answer.taken = ReceiveSerialV2Frame(read, clock, timeoutMs, fallbackSize, &frame,
                                        &answer.errorCode);
    if (answer.taken)
        Check(frame.GetFrameData(&answer.opCode, &answer.length, &answer.data, &answer.crc));
    else
        Check(frame.GetFrameLength() == 0);
    return answer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The answer size the caller expects where an answer's Len is 0.
    const DWORD fallbackSize = data[0] | ((data[1] & 0x03u) << 8);
    const std::vector<BYTE> line(data + 2, data + size);

    const SAnswer answer = Receive(line, fallbackSize);
    if (!answer.taken)
    {
        Check(answer.errorCode == k_Error_SerialV2_FailedDestuffing ||
              answer.errorCode == k_Error_SerialV2_BadCrc ||
              answer.errorCode == k_Error_SerialV2_FailedReadingData);
        return 0;
    }
    Check(answer.errorCode == 0);
    // Len 0: the whole size the caller expects, also beyond what Len could tell.
    const size_t expectedSize = answer.length ? 2u * answer.length : fallbackSize;
    Check(answer.data.size() == expectedSize);
    std::vector<BYTE> body{answer.opCode, answer.length};
    body.insert(body.end(), answer.data.begin(), answer.data.end());
    Check(CalcSerialV2Crc(body.data(), static_cast<DWORD>(body.size())) == answer.crc);

    // A Len of 0 with data is no frame the sender builds.
    if (answer.length == 0 && !answer.data.empty())
        return 0;
    std::vector<BYTE> resent = answer.data;
    BYTE length = 0;
    WORD crc = 0;
    CTarloSerialV2Frame built;
    Check(built.BuildFrame(answer.opCode, &length, &resent, &crc));
    Check(length == answer.length && crc == answer.crc && resent == answer.data);

    // The line's bytes without any DLE start no frame: the answer behind them is found.
    std::vector<BYTE> noise;
    for (BYTE value : line)
        if (value != SerialV2::k_Dle)
            noise.push_back(value);
    noise.insert(noise.end(), built.GetBuffer(), built.GetBuffer() + built.GetFrameLength());
    const SAnswer again = Receive(noise, fallbackSize);
    Check(again.taken && again.opCode == answer.opCode && again.length == answer.length &&
          again.data == answer.data && again.crc == answer.crc);
    return 0;
}
