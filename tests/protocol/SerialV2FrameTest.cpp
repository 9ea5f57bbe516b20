// The V2 frame against byte strings: what goes on the wire, what the receiver makes of it.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "protocol/TarloSerialV2/TarloSerialV2Frame.h"

namespace SerialV2FrameTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;

// A line that hands out the scripted bytes; a read past them brings what is left (a short read).
struct SScriptedLine
{
    // Bytes not yet read; what remains after a receive shows whether the receiver took too much.
    std::deque<BYTE> bytes;
    // The sizes asked for, not the sizes delivered, so a test can check how the receiver splits
    // its reads.
    std::vector<DWORD> readSizes;
    // Simulated time in milliseconds. Only reads move it, which makes the time-out tests exact and
    // free of real waiting.
    DWORD now = 0;
    DWORD msPerRead = 10;

    // The returned function keeps a pointer to this line, so the line must outlive it; the same
    // holds for Clock.
    SerialV2ReadFunction Reader()
    {
        return [this](DWORD count, Bytes* pBytes) {
            readSizes.push_back(count);
            now += msPerRead;
            while (count-- && !bytes.empty())
            {
                pBytes->push_back(bytes.front());
                bytes.pop_front();
            }
            // A short read still succeeds; only one that leaves the buffer empty fails. The
            // receiver therefore has to look at the size it got.
            return !pBytes->empty();
        };
    }
    SerialV2Clock Clock()
    {
        return [this] { return now; };
    }
};

struct SReceived
{
    BOOL ok = FALSE;
    DWORD error = 0;
    BYTE opCode = 0;
    BYTE length = 0;
    Bytes data;
    WORD crc = 0;
};

// Adds the wire bytes to whatever the line still holds and runs one receive. The frame is unpacked
// only on success, so after a failure the fields other than ok and error keep their defaults.
SReceived Receive(SScriptedLine& line, const Bytes& wire, DWORD timeoutMs = 100,
                  DWORD fallbackSize = 0)
{
    line.bytes.insert(line.bytes.end(), wire.begin(), wire.end());
    CTarloSerialV2Frame frame;
    SReceived received;
    received.ok = ReceiveSerialV2Frame(line.Reader(), line.Clock(), timeoutMs, fallbackSize,
                                       &frame, &received.error);
    if (received.ok)
        frame.GetFrameData(&received.opCode, &received.length, &received.data, &received.crc);
    return received;
}

Bytes Build(BYTE opCode, Bytes data)
{
    CTarloSerialV2Frame frame;
    BYTE length = 0;
    WORD crc = 0;
    EXPECT_TRUE(frame.BuildFrame(opCode, &length, &data, &crc));
    return Bytes(frame.GetBuffer(), frame.GetBuffer() + frame.GetFrameLength());
}

// Start pair 90 02, op-code 10, Len 02 for two words, "abc" with its padding byte, then the CRC
// 0xCB3E low byte first.
const Bytes k_Example = {0x90, 0x02, 0x10, 0x02, 0x61, 0x62, 0x63, 0x00, 0x3E, 0xCB};
} // namespace

TEST(SerialV2Crc, HoldsTheXmodemCheckValue)
{
    // Leading zero bits leave a zero register unchanged, so "123456789" fits into words.
    const WORD words[] = {0x0031, 0x3233, 0x3435, 0x3637, 0x3839};
    EXPECT_EQ(CalcSerialV2Crc(words, 5), 0x31C3);
    // The cast picks the form that counts in words; a bare nullptr carries no type to choose it
    // by.
    EXPECT_EQ(CalcSerialV2Crc(static_cast<const WORD*>(nullptr), 0), 0x0000);
}

TEST(SerialV2Frame, TheExampleGoesOnTheWireAsGiven)
{
    CTarloSerialV2Frame frame;
    Bytes data = {0x61, 0x62, 0x63};
    BYTE length = 0;
    WORD crc = 0;
    ASSERT_TRUE(frame.BuildFrame(0x10, &length, &data, &crc));
    EXPECT_EQ(Bytes(frame.GetBuffer(), frame.GetBuffer() + frame.GetFrameLength()), k_Example);
    EXPECT_EQ(data, (Bytes{0x61, 0x62, 0x63, 0x00}));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(crc, 0xCB3E);
}

TEST(SerialV2Frame, EmptyDataIsSixBytesWithTheCrcOfTheOpCodeWord)
{
    const Bytes wire = Build(0x21, {});
    // Here the op-code is the low byte of the first word and Len the high byte, so op-code 0x21
    // with Len 0 is 0x0021.
    const WORD word = 0x0021;
    const WORD crc = CalcSerialV2Crc(&word, 1);
    ASSERT_EQ(wire.size(), 6u);
    EXPECT_EQ(wire, (Bytes{0x90, 0x02, 0x21, 0x00, BYTE(crc & 0xFF), BYTE(crc >> 8)}));
}

TEST(SerialV2Frame, RefusesDataThatLenCannotCarry)
{
    CTarloSerialV2Frame frame;
    BYTE length = 0;
    WORD crc = 0;
    // Len holds the word count itself, so 255 words or 510 bytes is the limit. 511 bytes are
    // padded to 512, which is 256 words and no longer fits in a byte.
    Bytes fits(510, 0x11);
    EXPECT_TRUE(frame.BuildFrame(0x10, &length, &fits, &crc));
    EXPECT_EQ(length, 0xFF);
    Bytes tooLong(511, 0x11); // 512 after padding
    EXPECT_FALSE(frame.BuildFrame(0x10, &length, &tooLong, &crc));
    // The frame built just before is gone too: a refused build leaves the object empty.
    EXPECT_EQ(frame.GetFrameLength(), 0u);
    EXPECT_FALSE(frame.BuildFrame(0x10, nullptr, &fits, &crc));
}

TEST(SerialV2Frame, EveryDleAfterTheStxIsDoubledAndComesBackSingle)
{
    // 0x90 as opcode, as length (288 bytes), in the data and in the CRC.
    struct SCase
    {
        BYTE opCode;
        Bytes data;
    };
    const SCase cases[] = {
        {0x90, {0x01, 0x02}},
        {0x10, Bytes(2 * 0x90, 0x33)},
        {0x10, {0x90, 0x90, 0x01}},
    };
    for (const SCase& c : cases)
    {
        const Bytes wire = Build(c.opCode, c.data);
        size_t dles = 0;
        // Starts behind the start pair, whose 0x90 stays single. After it each 0x90 is sent twice,
        // so the count must be even: the data 90 90 01 alone give four.
        for (size_t i = 2; i < wire.size(); ++i)
            dles += wire[i] == 0x90;
        EXPECT_EQ(dles % 2, 0u);
        EXPECT_GT(dles, 0u);
        SScriptedLine line;
        const SReceived received = Receive(line, wire);
        ASSERT_TRUE(received.ok) << std::hex << received.error;
        // The padding byte comes back as data, since Len counts words and cannot tell that the
        // last byte was added.
        Bytes padded = c.data;
        if (padded.size() % 2)
            padded.push_back(0);
        EXPECT_EQ(received.opCode, c.opCode);
        EXPECT_EQ(received.data, padded);
    }

    // A CRC byte 0x90: search an opcode whose single-word CRC holds one.
    for (int op = 0; op < 256; ++op)
    {
        const WORD word = static_cast<WORD>(op);
        const WORD crc = CalcSerialV2Crc(&word, 1);
        if ((crc & 0xFF) != 0x90 && (crc >> 8) != 0x90)
            continue;
        const Bytes wire = Build(BYTE(op), {});
        // An unstuffed frame without data has six bytes, so a longer one shows that a byte was
        // doubled.
        EXPECT_GT(wire.size(), 6u);
        SScriptedLine line;
        EXPECT_TRUE(Receive(line, wire).ok);
        break;
    }
}

TEST(SerialV2Receive, ACleanAnswerArrivesInTwoReads)
{
    SScriptedLine line;
    const SReceived received = Receive(line, k_Example);
    ASSERT_TRUE(received.ok);
    EXPECT_EQ(received.opCode, 0x10);
    EXPECT_EQ(received.length, 2);
    EXPECT_EQ(received.data, (Bytes{0x61, 0x62, 0x63, 0x00}));
    EXPECT_EQ(received.crc, 0xCB3E);
    // The first read takes the start pair, op-code and Len. Len 2 then calls for 2 * 2 data bytes
    // and 2 CRC bytes, so the second read asks for exactly 6 and cannot reach into a following
    // frame.
    EXPECT_EQ(line.readSizes, (std::vector<DWORD>{4, 6}));
    EXPECT_TRUE(line.bytes.empty()) << "a read took bytes beyond the frame";
}

TEST(SerialV2Receive, FindsTheFrameAfterStrayBytes)
{
    // In the second case the receiver must keep the last 0x90 as a possible start. In the third,
    // 0x90 0x02 inside the body drops the frame begun and starts a new one.
    const std::vector<Bytes> prefixes = {
        {0x00, 0x55, 0xAA},       // garbage
        {0x90, 0x90, 0x90},       // repeated DLE before the STX
        {0x90, 0x02, 0x10, 0x02, 0x61}, // a frame cut off by a new frame start
    };
    for (const Bytes& prefix : prefixes)
    {
        Bytes wire = prefix;
        wire.insert(wire.end(), k_Example.begin(), k_Example.end());
        SScriptedLine line;
        const SReceived received = Receive(line, wire);
        ASSERT_TRUE(received.ok) << std::hex << received.error;
        EXPECT_EQ(received.data, (Bytes{0x61, 0x62, 0x63, 0x00}));
    }
}

TEST(SerialV2Receive, FailuresGiveTheirCodes)
{
    Bytes badCrc = k_Example;
    badCrc.back() ^= 0x01;
    struct SCase
    {
        const char* what;
        Bytes wire;
        DWORD error;
    };
    // After a 0x90 inside a frame only a second 0x90, meaning a data byte, or 0x02, meaning a new
    // start, is valid; another byte is a destuffing error. Missing bytes end as a read failure
    // whether nothing, only noise or part of a frame came.
    const SCase cases[] = {
        {"DLE then a byte other than STX", {0x90, 0x03, 0, 0}, k_Error_SerialV2_FailedDestuffing},
        {"DLE inside the body then other", {0x90, 0x02, 0x10, 0x02, 0x90, 0x41, 0, 0, 0, 0},
         k_Error_SerialV2_FailedDestuffing},
        {"DLE in the opcode then other", {0x90, 0x02, 0x90, 0x00},
         k_Error_SerialV2_FailedDestuffing},
        {"bad CRC", badCrc, k_Error_SerialV2_BadCrc},
        {"silence", {}, k_Error_SerialV2_FailedReadingData},
        {"noise only", {0x11, 0x22, 0x33, 0x44, 0x55}, k_Error_SerialV2_FailedReadingData},
        {"cut inside the frame", {0x90, 0x02, 0x10, 0x02, 0x61},
         k_Error_SerialV2_FailedReadingData},
    };
    for (const SCase& c : cases)
    {
        // A fresh line for each case, so bytes left by a failed receive do not reach the next one.
        SScriptedLine line;
        const SReceived received = Receive(line, c.wire);
        EXPECT_FALSE(received.ok) << c.what;
        EXPECT_EQ(received.error, c.error) << c.what;
    }
}

TEST(SerialV2Receive, SilenceEndsAtTheTimeOutAndATimeOutOfZeroAtOnce)
{
    SScriptedLine line;
    const SReceived silent = Receive(line, {}, 100);
    EXPECT_EQ(silent.error, k_Error_SerialV2_FailedReadingData);
    EXPECT_GE(line.now, 100u);
    // Time moves in steps of 10 ms, so the wait may pass the limit by one read at most.
    EXPECT_LE(line.now, 110u);

    SScriptedLine waiting;
    const SReceived immediate = Receive(waiting, k_Example, 0);
    EXPECT_FALSE(immediate.ok);
    EXPECT_EQ(immediate.error, k_Error_SerialV2_FailedReadingData);
    // A complete frame is waiting, yet with a time-out of 0 the receiver gives up before its first
    // read.
    EXPECT_TRUE(waiting.readSizes.empty());
}

TEST(SerialV2Receive, AnAnswerOfLenZeroIsReadWithTheCallersSize)
{
    // Len 0 and four data bytes: the device leaves the size to the request.
    Bytes body = {0x10, 0x00, 0x01, 0x02, 0x03, 0x04};
    // For a byte pointer the count is in bytes: op-code, Len and four data bytes. Len goes into
    // the CRC as the 0 that is sent.
    const WORD crc = CalcSerialV2Crc(body.data(), 6);
    Bytes wire = {0x90, 0x02};
    wire.insert(wire.end(), body.begin(), body.end());
    wire.push_back(BYTE(crc & 0xFF));
    wire.push_back(BYTE(crc >> 8));
    for (BYTE& b : wire)
        ASSERT_TRUE(&b < &wire[2] || b != 0x90) << "test frame needs no stuffing";
    SScriptedLine line;
    // The 4 is the data size in bytes that stands in for the missing Len; the receiver then
    // expects 4 + 2 bytes after the header.
    const SReceived received = Receive(line, wire, 100, 4);
    ASSERT_TRUE(received.ok) << std::hex << received.error;
    // Len is reported as received, so the size has to be taken from the data.
    EXPECT_EQ(received.length, 0);
    EXPECT_EQ(received.data, (Bytes{0x01, 0x02, 0x03, 0x04}));
}

}  // namespace
}  // namespace SerialV2FrameTestLocal
