// Runs the "INFOTEAM SERIAL" answer receiver over arbitrary controller bytes: a read takes the
// bytes asked for when the line holds them, else it fails, takes what was there and costs the
// port's read time-out. The receiver must end in a bounded number of steps, never ask for more
// than the largest answer it may take, and take only an answer whose CRC matches; an answer it
// took, sent again as a clean frame, must be taken again unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ErrorCodes.h"
#include "protocol/InfoteamSerial/InfoteamSerialFrame.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr DWORD k_ReadTimeoutMs = 100;

struct SAnswer
{
    SerialLineStep::Kind end = SerialLineStep::FAILED;
    DWORD errorCode = 0;
    std::vector<BYTE> payload;
    DWORD checksum = 0;
    std::vector<BYTE> acknowledges;
};

SAnswer Receive(const std::vector<BYTE>& line, DWORD largestAccepted, DWORD timeoutMs)
{
    CInfoteamSerialReceivingFrame frame;
    CInfoteamSerialReceiver receiver;
    DWORD now = 5000;
    size_t position = 0;
    receiver.Start(&frame, largestAccepted, now, timeoutMs);
    SAnswer answer;
    // Three tries of a wait, a body read, a reset and an acknowledge each, and the waits.
    for (int steps = 0;; ++steps)
    {
        Check(steps < 64 + 2 * static_cast<int>(timeoutMs / k_ReadTimeoutMs));
        const SerialLineStep step = receiver.Step();
        if (step.kind == SerialLineStep::DONE || step.kind == SerialLineStep::FAILED)
        {
            answer.end = step.kind;
            answer.errorCode = step.errorCode;
            break;
        }
        switch (step.kind)
        {
        case SerialLineStep::RESET_PORT:
            receiver.OnResetPort();
            break;
        case SerialLineStep::WRITE:
            Check(step.count == 1 && step.pData);
            answer.acknowledges.push_back(step.pData[0]);
            receiver.OnWritten(TRUE, 1, now);
            break;
        case SerialLineStep::READ:
            Check(step.count >= 4 &&
                  step.count <= 4 + CInfoteamSerialReceivingFrame::k_MaxPayload &&
                  step.count <= 4 + largestAccepted);
            if (line.size() - position >= step.count)
            {
                receiver.OnRead(TRUE, line.data() + position, step.count, now);
                position += step.count;
            }
            else
            {
                position = line.size();
                now += k_ReadTimeoutMs;
                receiver.OnRead(FALSE, nullptr, 0, now);
            }
            break;
        default:
            Check(false);
        }
    }
    if (answer.end == SerialLineStep::DONE)
    {
        DWORD packageSize = 0;
        Check(frame.GetFrameData(&packageSize, &answer.checksum, &answer.payload));
        Check(packageSize == answer.payload.size());
    }
    return answer;
}

void Append32(std::vector<BYTE>& bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const DWORD largestAccepted = data[0] | (data[1] << 8);
    const DWORD timeoutMs = (data[2] & 0x07u) * k_ReadTimeoutMs;
    const std::vector<BYTE> line(data + 3, data + size);

    const SAnswer answer = Receive(line, largestAccepted, timeoutMs);
    // Every try ends with one acknowledge; only the last may accept a damaged answer.
    Check(answer.acknowledges.size() <= CInfoteamSerialReceiver::k_MaxTries);
    if (answer.end != SerialLineStep::DONE)
        return 0;
    Check(!answer.acknowledges.empty() && answer.acknowledges.back() == k_InfoteamSerial_Accept);
    Check(answer.payload.size() <= largestAccepted);
    Check(answer.checksum ==
          ComputeInfoteamCrc16(answer.payload.data(), static_cast<DWORD>(answer.payload.size())));

    std::vector<BYTE> clean;
    Append32(clean, static_cast<DWORD>(answer.payload.size()));
    Append32(clean, answer.checksum);
    clean.insert(clean.end(), answer.payload.begin(), answer.payload.end());
    const SAnswer again = Receive(clean, largestAccepted, timeoutMs);
    Check(again.end == SerialLineStep::DONE && again.payload == answer.payload &&
          again.acknowledges.size() == 1);
    return 0;
}
