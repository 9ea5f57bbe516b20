// "INFOTEAM SERIAL" framing: CRC, request and answer frames, and the acknowledge and repeat
// rules of both directions against a scripted line.

#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedSerialLine.h"
#include "core/ErrorCodes.h"
#include "protocol/InfoteamSerial/InfoteamSerialFrame.h"

namespace InfoteamSerialFrameTestLocal
{
namespace
{

namespace
{
// Lets ScriptedSerialLine::Run drive the sender through the same three calls as the receiver. The
// time argument is dropped because the sender's handlers take no clock.
struct InfoteamSenderFeed
{
    void reset(CInfoteamSerialSender& m) { m.OnResetPort(); }
    void written(CInfoteamSerialSender& m, BOOL ok, DWORD n, DWORD) { m.OnWritten(ok, n); }
    void read(CInfoteamSerialSender& m, BOOL ok, const BYTE* p, DWORD n, DWORD) { m.OnRead(ok, p, n); }
};

// Same three calls as the sender's feed, but the current time is passed on, since the receiver is
// started with a time and a time-out to measure against.
struct InfoteamReceiverFeed
{
    void reset(CInfoteamSerialReceiver& m) { m.OnResetPort(); }
    void written(CInfoteamSerialReceiver& m, BOOL ok, DWORD n, DWORD now) { m.OnWritten(ok, n, now); }
    void read(CInfoteamSerialReceiver& m, BOOL ok, const BYTE* p, DWORD n, DWORD now)
    {
        m.OnRead(ok, p, n, now);
    }
};

// Default payload of Send. Its CRC is 0x9DD6, which shows up low byte first as D6 9D in the
// expected frames.
const BYTE k_Abc[] = {0x61, 0x62, 0x63};

// Builds an answer as it appears on the line: 4 bytes length, 4 bytes CRC field, then the payload.
// The CRC is a separate argument so that a test can damage it: {1, 2, 3} with 0x1234 gives 03 00
// 00 00 34 12 00 00 01 02 03.
std::vector<BYTE> InfoteamAnswerBytes(const std::vector<BYTE>& payload, DWORD crcField)
{
    const DWORD length = static_cast<DWORD>(payload.size());
    std::vector<BYTE> bytes(8);
    // Both fields go out low byte first, so a length of 257 becomes 01 01 00 00.
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<BYTE>(length >> (8 * i));
        bytes[4 + i] = static_cast<BYTE>(crcField >> (8 * i));
    }
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Well-formed variant: the CRC covers the payload alone, not the length field.
std::vector<BYTE> InfoteamAnswerBytes(const std::vector<BYTE>& payload)
{
    return InfoteamAnswerBytes(payload,
                               ComputeInfoteamCrc16(payload.data(), static_cast<DWORD>(payload.size())));
}

// Runs one complete request. The sender is handed a pointer to the frame, so the frame has to
// outlive the run. A request refused by the sender also comes back through the returned step,
// because Start's outcome is not looked at here.
SerialLineStep Send(ScriptedSerialLine& line, CInfoteamSerialSender& sender,
                    CInfoteamSerialSendingFrame& frame, WORD chunkSize,
                    const BYTE* pPayload = k_Abc, DWORD size = 3)
{
    sender.Start(&frame, InfoteamSerialRequest{3, chunkSize, 1, pPayload, size});
    return line.Run(sender, InfoteamSenderFeed{});
}
} // namespace

TEST(InfoteamSerialCrc, IsXmodemAndZeroForEmptyInput)
{
    // 0x31C3 is the published check value of CRC-16/XMODEM for this string. The variant starts
    // from 0, which is why empty input also yields 0.
    EXPECT_EQ(ComputeInfoteamCrc16(reinterpret_cast<const BYTE*>("123456789"), 9), 0x31C3);
    EXPECT_EQ(ComputeInfoteamCrc16(k_Abc, 3), 0x9DD6);
    EXPECT_EQ(ComputeInfoteamCrc16(k_Abc, 0), 0);
    // A null pointer gives 0 even with a non-zero length, so the bytes are not read.
    EXPECT_EQ(ComputeInfoteamCrc16(nullptr, 3), 0);
}

TEST(InfoteamSerialFrame, BuildsTheRequestFrame)
{
    CInfoteamSerialSendingFrame frame;
    DWORD checksum = 0;
    ASSERT_TRUE(frame.BuildFrame(3, 3, 1, &checksum, k_Abc, 3));
    EXPECT_EQ(checksum, 0x9DD6u);
    // The header takes 11 bytes: a 4-byte field, a 2-byte field, one byte and the CRC widened to 4
    // bytes. The payload follows, giving 14 bytes here.
    EXPECT_EQ(ScriptedSerialLine::Hex({frame.GetBuffer(), frame.GetBuffer() + frame.GetFrameLength()}),
              "03 00 00 00 03 00 01 D6 9D 00 00 61 62 63");

    // A failed build must also drop the 14-byte frame built just before, otherwise the old request
    // could still be sent.
    EXPECT_FALSE(frame.BuildFrame(3, 3, 1, &checksum, nullptr, 0));
    EXPECT_EQ(frame.GetFrameLength(), 0u);
    const std::vector<BYTE> tooLong(133, 0x55);
    EXPECT_FALSE(frame.BuildFrame(133, 132, 1, &checksum, tooLong.data(), 133));
    // 132 is the largest payload accepted: 11 header bytes + 132 = 143.
    EXPECT_TRUE(frame.BuildFrame(132, 132, 1, &checksum, tooLong.data(), 132));
    EXPECT_EQ(frame.GetFrameLength(), 143u);
}

TEST(InfoteamSerialFrame, AnswerLengthIsBoundedBeforeAnyAllocation)
{
    CInfoteamSerialReceivingFrame frame;
    // The frame length counts the 8 bytes of length and CRC field: 256 + 8 = 264. The limit itself
    // applies to the payload alone and is inclusive.
    EXPECT_TRUE(frame.InitReceiveFrame(256, 256));
    EXPECT_EQ(frame.GetFrameLength(), 264u);
    EXPECT_FALSE(frame.InitReceiveFrame(257, 256));
    // Lengths that would wrap L + 8, or are merely absurd, are refused whatever the limit.
    for (DWORD length : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFFCu, 0x80000000u, 0x7AFFFFFu})
    {
        // With the limit at its maximum, the caller's bound rejects nothing, so the refusal has to
        // come from the frame's own check. For example, 0xFFFFFFF8 + 8 wraps to 0 and 0xFFFFFFFC +
        // 8 to 4, which would pass as tiny frames.
        EXPECT_FALSE(frame.InitReceiveFrame(length, 0xFFFFFFFF)) << std::hex << length;
        EXPECT_EQ(frame.GetFrameLength(), 0u);
    }
    // Zero is a valid length, even against a limit of zero: the frame is then just its 8 leading
    // bytes.
    EXPECT_TRUE(frame.InitReceiveFrame(0, 0));
    EXPECT_EQ(frame.GetFrameLength(), 8u);
}

TEST(InfoteamSerialExchange, SendsTheFrameAndTakesTheAcknowledge)
{
    ScriptedSerialLine line;
    line.Queue({0xF0});
    CInfoteamSerialSendingFrame frame;
    CInfoteamSerialSender sender;
    EXPECT_EQ(Send(line, sender, frame, 3).kind, SerialLineStep::DONE);
    EXPECT_EQ(line.Transcript(), "reset | > 03 00 00 00 03 00 01 D6 9D 00 00 61 62 63 | < F0");
    EXPECT_EQ(sender.GetChecksum(), 0x9DD6u);
}

TEST(InfoteamSerialExchange, ChunkSizeAbove132FailsBeforeAnythingIsWritten)
{
    ScriptedSerialLine line;
    line.Queue({0xF0});
    CInfoteamSerialSendingFrame frame;
    CInfoteamSerialSender sender;
    // The payload is still 3 bytes, so this pins the bound on the declared chunk size alone: 132
    // passes, 133 does not.
    EXPECT_EQ(Send(line, sender, frame, 132).kind, SerialLineStep::DONE);

    ScriptedSerialLine refused;
    refused.Queue({0xF0});
    const SerialLineStep end = Send(refused, sender, frame, 133);
    EXPECT_EQ(end.kind, SerialLineStep::FAILED);
    EXPECT_EQ(end.errorCode, k_Error_InfoteamSerial_ChunkSizeTooHigh);
    EXPECT_EQ(refused.Transcript(), "") << "not even the port is reset";

    // A payload no chunk can carry is refused the same way, whatever ChunkSize claims.
    const std::vector<BYTE> tooLong(200, 0x55);
    // Here the chunk size of 100 is in range and the 200-byte payload is what fails.
    const SerialLineStep longEnd = Send(refused, sender, frame, 100, tooLong.data(), 200);
    EXPECT_EQ(longEnd.errorCode, k_Error_InfoteamSerial_ChunkSizeTooHigh);
    EXPECT_TRUE(refused.Written().empty());
}

TEST(InfoteamSerialExchange, RepeatRequestsAndBadAcknowledges)
{
    const std::string frameHex = "> 03 00 00 00 03 00 01 D6 9D 00 00 61 62 63";
    // One scripted exchange: the bytes the peer replies with, the expected end, and how many whole
    // frames were written. The limit is three frames in total, so in "three repeats" the third
    // 0x0F ends the exchange and the queued 0xF0 goes unused. Silence is not taken as a request to
    // repeat: one frame is sent and the code stays 0.
    struct Case
    {
        const char* name;
        std::vector<BYTE> acks;
        SerialLineStep::Kind kind;
        DWORD code;
        int frames;
    } cases[] = {
        {"three repeats", {0x0F, 0x0F, 0x0F, 0xF0}, SerialLineStep::FAILED,
         k_Error_InfoteamSerial_RepeatAcknowledge, 3},
        {"two repeats", {0x0F, 0x0F, 0xF0}, SerialLineStep::DONE, 0, 3},
        {"bad byte", {0x55}, SerialLineStep::FAILED, k_Error_InfoteamSerial_BadAcknowledge, 1},
        {"repeat then bad", {0x0F, 0x00}, SerialLineStep::FAILED,
         k_Error_InfoteamSerial_BadAcknowledge, 2},
        {"silence", {}, SerialLineStep::FAILED, 0, 1},
    };
    for (const Case& c : cases)
    {
        ScriptedSerialLine line;
        line.Queue(c.acks);
        CInfoteamSerialSendingFrame frame;
        CInfoteamSerialSender sender;
        const SerialLineStep end = Send(line, sender, frame, 3);
        EXPECT_EQ(end.kind, c.kind) << c.name;
        EXPECT_EQ(end.errorCode, c.code) << c.name;
        // A frame is 11 + 3 = 14 bytes, so "two repeats" must have written 42.
        EXPECT_EQ(line.Written().size(), 14u * c.frames) << c.name;
    }
    // Each repeat resets the port and sends the whole frame again.
    ScriptedSerialLine line;
    line.Queue({0x0F, 0xF0});
    CInfoteamSerialSendingFrame frame;
    CInfoteamSerialSender sender;
    Send(line, sender, frame, 3);
    EXPECT_EQ(line.Transcript(), "reset | " + frameHex + " | < 0F | reset | " + frameHex + " | < F0");
}

TEST(InfoteamSerialExchange, ReceivesAndAcceptsAGoodAnswer)
{
    ScriptedSerialLine line;
    line.Queue(InfoteamAnswerBytes({0xF1, 0x00, 0x00, 0x00, 0x00}));
    CInfoteamSerialReceivingFrame frame;
    CInfoteamSerialReceiver receiver;
    receiver.Start(&frame, 256, line.Now(), 500);
    ASSERT_EQ(line.Run(receiver, InfoteamReceiverFeed{}).kind, SerialLineStep::DONE);
    const DWORD crc = ComputeInfoteamCrc16(std::vector<BYTE>{0xF1, 0, 0, 0, 0}.data(), 5);
    // The receiver reads in two steps: 4 bytes of length first, then the rest in one read, here 4
    // CRC bytes + 5 payload bytes = 9. The acknowledge is written after that.
    EXPECT_EQ(line.Transcript(), "< 05 00 00 00 | < " +
                                     ScriptedSerialLine::Hex({BYTE(crc), BYTE(crc >> 8), 0, 0}) +
                                     " F1 00 00 00 00 | > F0");
    DWORD size = 0, checksum = 0;
    std::vector<BYTE> payload;
    ASSERT_TRUE(frame.GetFrameData(&size, &checksum, &payload));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(checksum, crc);
    EXPECT_EQ(payload, (std::vector<BYTE>{0xF1, 0, 0, 0, 0}));

    // An empty answer carries CRC 0.
    ScriptedSerialLine empty;
    empty.Queue(InfoteamAnswerBytes({}, 0));
    // Receiver, frame and output vector are reused on purpose: the 5 bytes of the previous answer
    // must not show through in the empty one.
    receiver.Start(&frame, 256, empty.Now(), 500);
    ASSERT_EQ(empty.Run(receiver, InfoteamReceiverFeed{}).kind, SerialLineStep::DONE);
    ASSERT_TRUE(frame.GetFrameData(&size, &checksum, &payload));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(payload.empty());
}

TEST(InfoteamSerialExchange, DamagedAnswersAreAskedForAgainThenAcceptedAsErrors)
{
    const std::vector<BYTE> good = InfoteamAnswerBytes({1, 2, 3});
    const std::vector<BYTE> badCrc = InfoteamAnswerBytes({1, 2, 3}, 0x1234);
    // Announces 3 bytes, delivers 2: the body read runs out.
    const std::vector<BYTE> shortBody(good.begin(), good.end() - 1);

    // The acks are the bytes the receiver writes. The third answer is acknowledged with 0xF0
    // whether good or bad, which stops the peer from repeating; the error code alone then tells
    // the caller that the data was damaged. That code follows the kind of damage: wrong CRC or
    // missing bytes.
    struct Case
    {
        const char* name;
        std::vector<std::vector<BYTE>> answers;
        SerialLineStep::Kind kind;
        DWORD code;
        std::vector<BYTE> acks;
    } cases[] = {
        {"bad then good", {badCrc, good}, SerialLineStep::DONE, 0, {0x0F, 0xF0}},
        {"three bad", {badCrc, badCrc, badCrc}, SerialLineStep::FAILED,
         k_Error_InfoteamSerial_BadCrc, {0x0F, 0x0F, 0xF0}},
        {"three short", {shortBody, shortBody, shortBody}, SerialLineStep::FAILED,
         k_Error_InfoteamSerial_BadData, {0x0F, 0x0F, 0xF0}},
        {"bad, bad, good", {badCrc, shortBody, good}, SerialLineStep::DONE, 0, {0x0F, 0x0F, 0xF0}},
    };
    for (const Case& c : cases)
    {
        ScriptedSerialLine line;
        line.Queue(c.answers[0]);
        // Later answers become readable after a write, as a peer would repeat on request. Queued
        // up front, the next answer's first byte could complete a short body and hide the missing
        // byte.
        for (size_t i = 1; i < c.answers.size(); ++i)
            line.QueueAfterNextWrite(c.answers[i]);
        CInfoteamSerialReceivingFrame frame;
        CInfoteamSerialReceiver receiver;
        receiver.Start(&frame, 256, line.Now(), 500);
        const SerialLineStep end = line.Run(receiver, InfoteamReceiverFeed{});
        EXPECT_EQ(end.kind, c.kind) << c.name;
        EXPECT_EQ(end.errorCode, c.code) << c.name;
        EXPECT_EQ(line.Written(), c.acks) << c.name;
    }
}

TEST(InfoteamSerialExchange, AnswerLimitAndSilence)
{
    // 257 bytes against a limit of 256: refused before anything is allocated or acknowledged.
    ScriptedSerialLine line;
    // The CRC is correct, so the length is the sole reason for refusal. Unlike a damaged answer,
    // it is not asked for again.
    line.Queue(InfoteamAnswerBytes(std::vector<BYTE>(257, 0x11)));
    CInfoteamSerialReceivingFrame frame;
    CInfoteamSerialReceiver receiver;
    receiver.Start(&frame, 256, line.Now(), 500);
    SerialLineStep end = line.Run(receiver, InfoteamReceiverFeed{});
    EXPECT_EQ(end.kind, SerialLineStep::FAILED);
    EXPECT_EQ(end.errorCode, k_Error_Internal);
    EXPECT_TRUE(line.Written().empty());

    // A length near 2^32 with no limit of the caller's.
    ScriptedSerialLine huge;
    // Length 0xFFFFFFFC, low byte first.
    huge.Queue({0xFC, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    receiver.Start(&frame, 0xFFFFFFFF, huge.Now(), 500);
    end = huge.Run(receiver, InfoteamReceiverFeed{});
    EXPECT_EQ(end.errorCode, k_Error_Internal);
    EXPECT_EQ(frame.GetFrameLength(), 0u);

    // No answer: each try's wait ends with its time-out, the read's error standing.
    ScriptedSerialLine silent;
    silent.m_readTimeoutMs = 100;
    receiver.Start(&frame, 256, silent.Now(), 300);
    end = silent.Run(receiver, InfoteamReceiverFeed{});
    EXPECT_EQ(end.kind, SerialLineStep::FAILED);
    // Zero means no protocol error was set, so a silent peer can be told apart from a damaged or
    // oversized answer.
    EXPECT_EQ(end.errorCode, 0u);
    EXPECT_EQ(silent.FailedReads(), 3);
    // Silence draws no 0x0F, in contrast to an answer whose body breaks off.
    EXPECT_TRUE(silent.Written().empty());
}

}  // namespace
}  // namespace InfoteamSerialFrameTestLocal
