// "TARLO_RS232" framing: the frame bytes and CRC, and both halves of an exchange run byte for
// byte against a scripted line.

#include <gtest/gtest.h>

#include "ScriptedSerialLine.h"
#include "core/ErrorCodes.h"
#include "protocol/TarloSerialV1/SerialV1Frame.h"

namespace SerialV1FrameTestLocal
{
namespace
{

namespace
{
// Adapter through which the scripted line drives the sender: the outcome of a write goes to
// OnWritten, that of a read to OnRead. The time, the last argument, is dropped because the
// sender's handlers take none.
struct V1SenderFeed
{
    // Empty because the tests call Start themselves before they pass the machine to Run.
    void reset(CTarloSerialV1Sender&) {}
    void written(CTarloSerialV1Sender& m, BOOL ok, DWORD n, DWORD) { m.OnWritten(ok, n); }
    void read(CTarloSerialV1Sender& m, BOOL ok, const BYTE* p, DWORD n, DWORD) { m.OnRead(ok, p, n); }
};

// The receiver's counterpart to V1SenderFeed. It passes the line's time on to OnRead, since the
// receiver measures its own time-out from the time given to Start; without it a silent line could
// not be told from one that is merely slow.
struct V1ReceiverFeed
{
    void reset(CTarloSerialV1Receiver&) {}
    void written(CTarloSerialV1Receiver& m, BOOL ok, DWORD n, DWORD) { m.OnWritten(ok, n); }
    void read(CTarloSerialV1Receiver& m, BOOL ok, const BYTE* p, DWORD n, DWORD now)
    {
        m.OnRead(ok, p, n, now);
    }
};

// A device answer as it goes on the line: op-code, Len-1, data, CRC.
std::vector<BYTE> V1AnswerBytes(BYTE opCode, std::vector<BYTE> data)
{
    // The data come in by value because BuildFrame pads them in place. The check is an EXPECT
    // since ASSERT returns without a value and would not compile in a function that has to return
    // one.
    CTarloSerialV1Frame frame;
    BYTE lenMinus1 = 0;
    WORD crc = 0;
    EXPECT_TRUE(frame.BuildFrame(opCode, &lenMinus1, &data, &crc));
    // The two pointers form a range, so the bytes are copied out before the frame goes out of
    // scope.
    return {frame.GetBuffer(), frame.GetBuffer() + frame.GetFrameLength()};
}
} // namespace

TEST(SerialV1Frame, BuildsTheRequestWithPaddingLengthAndCrc)
{
    CTarloSerialV1Frame frame;
    std::vector<BYTE> data{0x61, 0x62, 0x63};
    // Preset to a value the frame cannot give, so the check below shows that BuildFrame really
    // wrote it.
    BYTE lenMinus1 = 0xAA;
    WORD crc = 0;
    ASSERT_TRUE(frame.BuildFrame(0x10, &lenMinus1, &data, &crc));
    // Three bytes are padded to four, which is two words, and the field holds the word count less
    // one: 1.
    EXPECT_EQ(lenMinus1, 1);
    EXPECT_EQ(crc, 0xF4F1);
    EXPECT_EQ(data, (std::vector<BYTE>{0x61, 0x62, 0x63, 0x00}));
    // The CRC goes out low byte first, so 0xF4F1 ends the frame as F1 F4.
    EXPECT_EQ(ScriptedSerialLine::Hex({frame.GetBuffer(), frame.GetBuffer() + frame.GetFrameLength()}),
              "10 01 61 62 63 00 F1 F4");
}

TEST(SerialV1Frame, EmptyDataGiveAFourByteFrame)
{
    CTarloSerialV1Frame frame;
    std::vector<BYTE> data;
    BYTE lenMinus1 = 0xAA;
    WORD crc = 0;
    ASSERT_TRUE(frame.BuildFrame(0x10, &lenMinus1, &data, &crc));
    // No data gives 0, the same value as a single data word (2 / 2 - 1 = 0), so the field alone
    // does not tell the two apart.
    EXPECT_EQ(lenMinus1, 0);
    ASSERT_EQ(frame.GetFrameLength(), 4u);
    // The CRC of the single header word 0x1000.
    const WORD header = 0x1000;
    // The op-code is the high byte of the header word and Len-1 the low byte: 0x10 and 0x00 make
    // 0x1000.
    EXPECT_EQ(crc, CTarloSerialV1Frame::CalcSerialV1Crc(&header, 1));
    EXPECT_EQ(frame.GetBuffer()[2], crc & 0xFF);
    EXPECT_EQ(frame.GetBuffer()[3], crc >> 8);
}

TEST(SerialV1Frame, CrcIsXmodemOverTheSwappedWords)
{
    // CRC-16/XMODEM check value: "123456789" fed as big-endian words "12" "34" ... and a last
    // half word cannot be expressed, so check over an even text.
    const WORD words[] = {0x3132, 0x3334, 0x3536, 0x3738};
    // XMODEM("12345678") = 0x9015 (bytes fed in order, which big-endian words reproduce).
    EXPECT_EQ(CTarloSerialV1Frame::CalcSerialV1Crc(words, 4), 0x9015);
    // No words leave the register at its XMODEM start value of 0, and the null pointer is not
    // read.
    EXPECT_EQ(CTarloSerialV1Frame::CalcSerialV1Crc(nullptr, 0), 0);
}

TEST(SerialV1Frame, RefusesDataLongerThanLenMinus1CanCount)
{
    CTarloSerialV1Frame frame;
    BYTE lenMinus1 = 0;
    WORD crc = 0;
    // 512 bytes are 256 words, so Len-1 is 255, the most a byte can hold. The frame adds op-code,
    // Len-1 and two CRC bytes: 516.
    std::vector<BYTE> most(512, 0x11);
    ASSERT_TRUE(frame.BuildFrame(0x10, &lenMinus1, &most, &crc));
    EXPECT_EQ(lenMinus1, 255);
    EXPECT_EQ(frame.GetFrameLength(), 516u);

    // 513 is the first size over the limit: padding would make it 514 bytes, or 257 words, and
    // Len-1 would be 256.
    for (size_t size : {513u, 514u, 100000u})
    {
        std::vector<BYTE> tooMuch(size, 0x22);
        EXPECT_FALSE(frame.BuildFrame(0x10, &lenMinus1, &tooMuch, &crc)) << size;
        // The same object held a valid 516-byte frame before the loop, so a refused build must
        // also empty what was there.
        EXPECT_EQ(frame.GetFrameLength(), 0u);
        EXPECT_EQ(tooMuch.size(), size) << "the caller's data stay as they were";
    }
    std::vector<BYTE> data{1};
    // Each of the three pointers is required; a null in any one of them makes the build fail.
    EXPECT_FALSE(frame.BuildFrame(0x10, nullptr, &data, &crc));
    EXPECT_FALSE(frame.BuildFrame(0x10, &lenMinus1, nullptr, &crc));
    EXPECT_FALSE(frame.BuildFrame(0x10, &lenMinus1, &data, nullptr));
}

TEST(SerialV1Exchange, RequestAndAnswerRunTheAcknowledgeSequence)
{
    CTarloSerialV1Frame request;
    std::vector<BYTE> data{0x61, 0x62, 0x63};
    BYTE lenMinus1 = 0;
    WORD crc = 0;
    ASSERT_TRUE(request.BuildFrame(0x10, &lenMinus1, &data, &crc));

    ScriptedSerialLine line;
    // The first 'O' acknowledges the op-code, the second the rest of the frame.
    line.Queue({'O', 'O'});
    const std::vector<BYTE> answer = V1AnswerBytes(0x00, {0x00, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00});
    line.Queue(answer);

    CTarloSerialV1Sender sender;
    sender.Start(&request);
    EXPECT_EQ(line.Run(sender, V1SenderFeed{}).kind, SerialLineStep::DONE);
    // The op-code travels alone, and the remaining seven bytes follow only after its acknowledge.
    // In the transcript ">" marks what the PC writes and "<" what it reads.
    EXPECT_EQ(line.Transcript(), "> 10 | < 4F | > 01 61 62 63 00 F1 F4 | < 4F");

    CTarloSerialV1Frame received;
    CTarloSerialV1Receiver receiver;
    receiver.Start(&received, line.Now(), 500);
    EXPECT_EQ(line.Run(receiver, V1ReceiverFeed{}).kind, SerialLineStep::DONE);
    const std::string answerCrc = ScriptedSerialLine::Hex({answer.end() - 2, answer.end()});
    // The transcript carries on from the sender's part because both machines run on the same line.
    // The receiver acknowledges the op-code, reads Len-1 = 3, then takes (3 + 1) * 2 = 8 data
    // bytes and the CRC in one read before the final 'O'.
    EXPECT_EQ(line.Transcript(), "> 10 | < 4F | > 01 61 62 63 00 F1 F4 | < 4F"
                                 " | < 00 | > 4F | < 03 | < 00 00 00 00 34 12 00 00 " +
                                     answerCrc + " | > 4F");
    BYTE opCode = 0xFF;
    std::vector<BYTE> answerData;
    ASSERT_TRUE(received.GetFrameData(&opCode, &lenMinus1, &answerData, &crc));
    EXPECT_EQ(opCode, 0x00);
    EXPECT_EQ(lenMinus1, 3);
    EXPECT_EQ(answerData, (std::vector<BYTE>{0, 0, 0, 0, 0x34, 0x12, 0, 0}));
    EXPECT_EQ(line.Unread(), 0u);
}

TEST(SerialV1Exchange, ARefusedOpCodeStopsBeforeTheRestIsSent)
{
    // Anything other than a capital 'O' counts as a refusal, not just 'F'; the lower-case letter
    // checks that the comparison is exact.
    for (BYTE refusal : {BYTE('F'), BYTE(0x00), BYTE('o')})
    {
        CTarloSerialV1Frame request;
        std::vector<BYTE> data{0x61, 0x62, 0x63};
        BYTE lenMinus1 = 0;
        WORD crc = 0;
        ASSERT_TRUE(request.BuildFrame(0x10, &lenMinus1, &data, &crc));
        ScriptedSerialLine line;
        line.Queue({refusal});
        CTarloSerialV1Sender sender;
        sender.Start(&request);
        const SerialLineStep end = line.Run(sender, V1SenderFeed{});
        EXPECT_EQ(end.kind, SerialLineStep::FAILED);
        EXPECT_EQ(end.errorCode, k_Error_SerialV1_NegativeAcknowledge);
        EXPECT_EQ(line.Written(), std::vector<BYTE>{0x10}) << int(refusal);
    }
}

TEST(SerialV1Exchange, SenderFailures)
{
    struct Case
    {
        const char* name;
        std::vector<BYTE> device;
        DWORD writeLimit;
        bool writeFails;
        // 0 means the sender adds no code of its own because the read or write itself failed. A
        // write that succeeds but takes no bytes is different and gives k_Error_Internal.
        DWORD expectedCode;
        std::string transcript;
    } cases[] = {
        {"frame refused", {'O', 'F'}, 0xFFFFFFFF, false, k_Error_SerialV1_NegativeAcknowledge,
         "> 10 | < 4F | > 00 73 03 | < 46"},
        {"no acknowledge", {}, 0xFFFFFFFF, false, 0, "> 10 | < !"},
        {"op-code not written", {}, 0, false, k_Error_Internal, "> 10"},
        {"write failed", {}, 0xFFFFFFFF, true, 0, "> 10"},
    };
    for (const Case& c : cases)
    {
        CTarloSerialV1Frame request;
        // With no data, what follows the op-code is only Len-1 and the CRC: 00 73 03.
        std::vector<BYTE> data;
        BYTE lenMinus1 = 0;
        WORD crc = 0;
        ASSERT_TRUE(request.BuildFrame(0x10, &lenMinus1, &data, &crc));
        ScriptedSerialLine line;
        line.Queue(c.device);
        line.m_writeLimit = c.writeLimit;
        line.m_writeFails = c.writeFails;
        CTarloSerialV1Sender sender;
        sender.Start(&request);
        const SerialLineStep end = line.Run(sender, V1SenderFeed{});
        EXPECT_EQ(end.kind, SerialLineStep::FAILED) << c.name;
        EXPECT_EQ(end.errorCode, c.expectedCode) << c.name;
        EXPECT_EQ(line.Transcript(), c.transcript) << c.name;
    }
}

TEST(SerialV1Exchange, AWrongAnswerCrcIsRejectedWithF)
{
    std::vector<BYTE> answer = V1AnswerBytes(0x00, {0x01, 0x02});
    // The last byte is the high half of the CRC, so only the checksum is wrong and the data stay
    // intact.
    answer.back() ^= 0x01;
    ScriptedSerialLine line;
    line.Queue(answer);
    CTarloSerialV1Frame received;
    CTarloSerialV1Receiver receiver;
    receiver.Start(&received, line.Now(), 500);
    const SerialLineStep end = line.Run(receiver, V1ReceiverFeed{});
    EXPECT_EQ(end.kind, SerialLineStep::FAILED);
    EXPECT_EQ(end.errorCode, k_Error_SerialV1_BadCrc);
    // The 'O' answers the op-code, before the CRC can be known; the 'F' then rejects the complete
    // frame.
    EXPECT_EQ(line.Written(), (std::vector<BYTE>{'O', 'F'}));
}

TEST(SerialV1Exchange, WaitingForTheAnswerEndsWithTheTimeOut)
{
    ScriptedSerialLine line;
    line.m_readTimeoutMs = 100;
    CTarloSerialV1Frame received;
    CTarloSerialV1Receiver receiver;
    receiver.Start(&received, line.Now(), 450);
    const SerialLineStep end = line.Run(receiver, V1ReceiverFeed{});
    EXPECT_EQ(end.kind, SerialLineStep::FAILED);
    EXPECT_EQ(end.errorCode, 0u) << "the read's own error stands";
    // Each silent read takes 100 ms: the fourth ends at 400 ms, still within 450, and the fifth at
    // 500 ends the wait.
    EXPECT_EQ(line.FailedReads(), 5);
    EXPECT_TRUE(line.Written().empty());

    // A time-out of 0 still ends: one read, bounded by the port.
    ScriptedSerialLine idle;
    // Start makes the failed receiver ready for another run, so the same object can be used again.
    receiver.Start(&received, idle.Now(), 0);
    EXPECT_EQ(idle.Run(receiver, V1ReceiverFeed{}).kind, SerialLineStep::FAILED);
    EXPECT_EQ(idle.FailedReads(), 1);
}

TEST(SerialV1Exchange, AnswerBreakingOffMidFrameFails)
{
    // Op-code and Len-1 arrive, the data do not: the short read is the interface's failure.
    ScriptedSerialLine line;
    // Len-1 = 3 announces 8 data bytes and 2 CRC bytes, but only two bytes are left for that read
    // of ten.
    line.Queue({0x00, 0x03, 0x01, 0x02});
    CTarloSerialV1Frame received;
    CTarloSerialV1Receiver receiver;
    receiver.Start(&received, line.Now(), 500);
    const SerialLineStep end = line.Run(receiver, V1ReceiverFeed{});
    EXPECT_EQ(end.kind, SerialLineStep::FAILED);
    EXPECT_EQ(end.errorCode, 0u);
    EXPECT_EQ(line.Transcript(), "< 00 | > 4F | < 03 | < !");
}

TEST(SerialV1Exchange, LargestAnswerIsReceivedWhole)
{
    std::vector<BYTE> data(512);
    // The product is cut to a byte, so i = 37 gives 259 - 256 = 3. The pattern runs through all
    // byte values, among them 'O' and 'F', which must pass as plain data.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    ScriptedSerialLine line;
    line.Queue(V1AnswerBytes(0x00, data));
    CTarloSerialV1Frame received;
    CTarloSerialV1Receiver receiver;
    receiver.Start(&received, line.Now(), 500);
    ASSERT_EQ(line.Run(receiver, V1ReceiverFeed{}).kind, SerialLineStep::DONE);
    std::vector<BYTE> got;
    // Parts the caller does not want may be passed as null.
    ASSERT_TRUE(received.GetFrameData(nullptr, nullptr, &got, nullptr));
    EXPECT_EQ(got, data);
}

}  // namespace
}  // namespace SerialV1FrameTestLocal
