// The TARLO_RS232 translation of ZUNA and ZUNA2 device commands, checked on the frames' data
// that reach the protocol layer and on the results built from scripted replies.

#include <gtest/gtest.h>

#include "ScriptedSerialProtocolManager.h"
#include "SerialTranslationTestHelpers.h"
#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "device/GatewaysToTarloSerialV1.h"

namespace SerialV1TranslationTestLocal
{
namespace
{

using namespace serial_translation;

namespace
{
// A first-generation reply: error code, segmented flag, word count, then the data.
Bytes WordReply(WORD errorCode, WORD segmented, WORD words, const Bytes& data = {})
{
    // Three little-endian words, six bytes, then the data. The word count is an argument of its
    // own and not derived from data, so a test can announce more than it delivers, such as 3 words
    // with only 4 bytes.
    Bytes bytes;
    AppendU16(bytes, errorCode);
    AppendU16(bytes, segmented);
    AppendU16(bytes, words);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

template <class Gateway>
class SerialV1Translation : public ::testing::Test
{
protected:
    // Each call goes through the same gateway and lower manager, so an open transfer and its locks
    // carry over from one command to the next within a test.
    BOOL Run(CCommandRoot& command)
    {
        return gateway.ProcessCommand(&command, &lower, StackHandle(), nullptr);
    }
    // There are two locks: the gateway's own and the protocol layer's. The scripted manager holds
    // the latter after a successful exchange with keep-lock 1, so after such an exchange this also
    // proves that the gateway sent the release command.
    void ExpectNoLockHeld()
    {
        EXPECT_FALSE(gateway.IsLocked());
        EXPECT_FALSE(lower.protocolLockHeld);
    }

    CScriptedSerialProtocolManager lower{CScriptedSerialProtocolManager::SERIAL_V1};
    Gateway gateway;
};

using ZunaV1 = SerialV1Translation<CGatewayZunaToTarloSerialV1>;
using Zuna2V1 = SerialV1Translation<CGatewayZuna2ToTarloSerialV1>;
} // namespace

TEST_F(Zuna2V1, SendOnlyServicesUseTheSendCommand)
{
    CCommand_DCS_Zuna2 nmt(0x2000E);
    Set<WORD>(nmt, 0, 5);
    Set<WORD>(nmt, 1, 0x01);
    // An empty block is a successful reply without data. With nothing scripted, the manager would
    // report a device that does not answer and the service would fail.
    lower.Script({});
    ASSERT_TRUE(Run(nmt));
    ASSERT_EQ(lower.calls.size(), 1u);
    EXPECT_EQ(lower.calls[0].id, 0x10002u);
    EXPECT_EQ(lower.calls[0].opCode, 0x0E);
    // Both parameters travel as little-endian words: 5 as 05 00 and 1 as 01 00.
    EXPECT_EQ(lower.calls[0].data, (Bytes{0x05, 0x00, 0x01, 0x00}));
    ExpectNoLockHeld();

    // A failed send fails the service with the send's error ...
    lower.ScriptFailure(k_Error_SerialV1_NegativeAcknowledge);
    EXPECT_FALSE(Run(nmt));
    EXPECT_EQ(ErrorCode(nmt), k_Error_SerialV1_NegativeAcknowledge);
    // ... except after a reset, which the node may not even acknowledge.
    Set<WORD>(nmt, 1, 0x81);
    lower.ScriptFailure(k_Error_SerialV1_NegativeAcknowledge);
    EXPECT_TRUE(Run(nmt));
    // The reset reports no error at all; the code left by the previous run of this command object
    // must be gone too.
    EXPECT_EQ(ErrorCode(nmt), 0u);

    CCommand_DCS_Zuna2 can(0x20020);
    Set<WORD>(can, 0, 0x181);
    // Claims 12 bytes and supplies 10, but a CAN frame holds at most 8: the length is cut to 8 and
    // the octets 9 and 10 are dropped.
    Set<WORD>(can, 1, 12);
    SetOctets(can, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    lower.Script({});
    ASSERT_TRUE(Run(can));
    EXPECT_EQ(lower.calls.back().id, 0x10002u);
    EXPECT_EQ(lower.calls.back().data, (Bytes{0x81, 0x01, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

    CCommand_DCS_Zuna2 lss(0x20030);
    // Two octets are given and eight are sent, the rest filled with zeros.
    SetOctets(lss, 0, {0x04, 0x01});
    lower.Script({});
    ASSERT_TRUE(Run(lss));
    EXPECT_EQ(lower.calls.back().opCode, 0x30);
    EXPECT_EQ(lower.calls.back().data, (Bytes{0x04, 0x01, 0, 0, 0, 0, 0, 0}));
    ExpectNoLockHeld();
}

// The reply to an object read is exactly 8 bytes, a 4-byte error code and 4 data bytes; a longer
// one is rejected even though the exchange itself succeeded.
TEST_F(Zuna2V1, DriveOperationsUseTheExchangeAndBadSizesAreBadData)
{
    CCommand_DCS_Zuna2 read(0x20010);
    Set<WORD>(read, 0, 0x6041);
    Set<BYTE>(read, 1, 0);
    Set<BYTE>(read, 2, 1);
    Bytes reply;
    AppendU32(reply, 0);
    reply.insert(reply.end(), {0x37, 0x06, 0, 0});
    lower.Script(reply);
    ASSERT_TRUE(Run(read));
    EXPECT_EQ(lower.calls[0].id, 0x10001u);
    // Index 0x6041 with the low byte first, then sub-index 0 and parameter 2 as single bytes.
    EXPECT_EQ(lower.calls[0].data, (Bytes{0x41, 0x60, 0x00, 0x01}));
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{0x37, 0x06, 0, 0}));

    // Four more bytes make 12. The error code at the front still says success, so only the size
    // can give the reply away.
    reply.insert(reply.end(), 4, 0);
    lower.Script(reply);
    EXPECT_FALSE(Run(read));
    EXPECT_EQ(ErrorCode(read), k_Error_SerialV1_BadData);
    EXPECT_EQ(ErrorText(read), "Tarlo Serial V1 Protocol - Bad Data received");
    ExpectNoLockHeld();
}

TEST_F(ZunaV1, ReadODObjectReturnsTheSmallestOfAskedAnnouncedAndReceived)
{
    // Each reply announces 3 words, 6 bytes. Asked for 10 with 6 received gives 6, limited by both
    // the announcement and the data; asked for 10 with 4 received gives 4, limited by the data
    // alone.
    struct Case
    {
        WORD toRead;
        Bytes data;
        WORD expected;
    } cases[] = {
        {4, {1, 2, 3, 4, 5, 6}, 4},
        {10, {1, 2, 3, 4, 5, 6}, 6},
        {4, {1, 2, 3, 4}, 4},
        {10, {1, 2, 3, 4}, 4},
    };
    for (const Case& c : cases)
    {
        CCommand_DCS_Zuna command(0x0A);
        Set<WORD>(command, 0, 1);
        Set<WORD>(command, 1, 0x1008);
        Set<WORD>(command, 2, 0);
        Set<WORD>(command, 3, c.toRead);
        lower.Script(WordReply(0, 0, 3, c.data));
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(lower.calls.back().opCode, 0x0A);
        // Node, index and sub-index as three words. The number of bytes to read is not sent; the
        // gateway applies it to the reply.
        EXPECT_EQ(lower.calls.back().data, (Bytes{1, 0, 0x08, 0x10, 0, 0}));
        // Whether more segments follow is known only from the reply, so the lock is requested in
        // advance and must be released again when the segmented flag is 0.
        EXPECT_EQ(lower.calls.back().keepLock, 1);
        EXPECT_EQ(Returned<WORD>(command, 2), c.expected);
        EXPECT_EQ(ReturnedOctets(command, 3), Bytes(c.data.begin(), c.data.begin() + c.expected));
        ExpectNoLockHeld();
    }
}

TEST_F(ZunaV1, SegmentedReadKeepsTheLocksUntilTheLastSegment)
{
    CCommand_DCS_Zuna first(0x0A);
    Set<WORD>(first, 3, 100);
    // Flag 1 says that more follows, so both locks stay and keep other commands out of the
    // transfer.
    lower.Script(WordReply(0, 1, 2, {1, 2, 3, 4}));
    ASSERT_TRUE(Run(first));
    EXPECT_EQ(Returned<WORD>(first, 1), 1);
    EXPECT_TRUE(gateway.IsLocked());
    EXPECT_TRUE(lower.protocolLockHeld);

    CCommand_DCS_Zuna next(0x0B);
    // The segment delivers 4 bytes but only 3 are asked for, so the fourth is dropped. The flag 0
    // in the reply, not the count, ends the transfer.
    Set<WORD>(next, 1, 3);
    lower.Script(WordReply(0, 0, 2, {5, 6, 7, 8}));
    ASSERT_TRUE(Run(next));
    EXPECT_EQ(lower.calls.back().data, (Bytes{0, 0}));
    EXPECT_EQ(ReturnedOctets(next, 3), (Bytes{5, 6, 7}));
    ExpectNoLockHeld();

    // Without a transfer open, a next segment sends nothing and sets nothing.
    const size_t calls = lower.calls.size();
    CCommand_DCS_Zuna stray(0x0B);
    EXPECT_FALSE(Run(stray));
    EXPECT_EQ(lower.calls.size(), calls);
    EXPECT_EQ(stray.GetStatus(), COMMAND_IDLE);
}

TEST_F(ZunaV1, WriteODObjectPadsOddDataWithTheSign)
{
    CCommand_DCS_Zuna command(0x0C);
    Set<WORD>(command, 0, 1);
    Set<WORD>(command, 1, 0x2000);
    Set<WORD>(command, 2, 1);
    Set<WORD>(command, 3, 5);
    SetOctets(command, 5, {0x11, 0x22, 0x33, 0x44, 0x80});
    Set<LONG>(command, 6, 1);
    lower.Script(WordReply(0, 0, 3));
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(lower.calls.back().opCode, 0x0C);
    // Node 1, index 0x2000, sub-index 1, then 3 words in total and 3 in this segment: 5 bytes
    // rounded up to even. The last byte 0x80 is negative as a signed value, so the pad is 0xFF.
    EXPECT_EQ(lower.calls.back().data,
              (Bytes{1, 0, 0x00, 0x20, 1, 0, 3, 0, 3, 0, 0x11, 0x22, 0x33, 0x44, 0x80, 0xFF}));
    // Three words were acknowledged, 6 bytes, but the pad byte is not reported as written.
    EXPECT_EQ(Returned<WORD>(command, 2), 5);
    ExpectNoLockHeld();

    // Unsigned, or a positive last byte: 0x00.
    Set<LONG>(command, 6, 0);
    lower.Script(WordReply(0, 0, 3));
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(lower.calls.back().data.back(), 0x00);
}

TEST_F(ZunaV1, LongWriteSendsTheFirst54BytesAndKeepsTheLocks)
{
    CCommand_DCS_Zuna command(0x0C);
    Set<WORD>(command, 3, 100);
    SetOctets(command, 5, Bytes(100, 0x5A));
    lower.Script(WordReply(0, 1, 27));
    ASSERT_TRUE(Run(command));
    const Bytes& sent = lower.calls.back().data;
    // An ASSERT, because the header bytes are indexed next. The 10 header bytes are five words:
    // node, index, sub-index, total words and words in this segment.
    ASSERT_EQ(sent.size(), 10u + 54u);
    // The header counts words: 50 for all 100 bytes, 27 for the 54 bytes sent now.
    EXPECT_EQ(sent[6] | (sent[7] << 8), 50);
    EXPECT_EQ(sent[8] | (sent[9] << 8), 27);
    EXPECT_EQ(Returned<WORD>(command, 1), 1);
    EXPECT_EQ(Returned<WORD>(command, 2), 54);
    EXPECT_TRUE(gateway.IsLocked());
    EXPECT_TRUE(lower.protocolLockHeld);

    CCommand_DCS_Zuna next(0x0D);
    // The 46 bytes left of 100 after the first 54. A next segment has only its own word count, 2
    // bytes, in front of the data.
    Set<WORD>(next, 1, 46);
    SetOctets(next, 2, Bytes(46, 0x5A));
    lower.Script(WordReply(0, 0, 23));
    ASSERT_TRUE(Run(next));
    EXPECT_EQ(lower.calls.back().data.size(), 2u + 46u);
    EXPECT_EQ(Returned<WORD>(next, 2), 46);
    ExpectNoLockHeld();
}

// A next segment of odd length is completed by 0xFF for a signed value, whatever its last byte,
// and by 0x00 otherwise; the pad byte does not count as written.
TEST_F(ZunaV1, WriteODObjectNextSegmentPadsAnOddCountBySignedness)
{
    struct SCase
    {
        LONG signedDataType;
        BYTE lastByte;
        BYTE pad;
    };
    // Both cases would give the opposite pad if the last byte's sign decided: 0x01 is positive yet
    // gets 0xFF, and 0x81 has its top bit set yet gets 0x00. The first segment does look at that
    // bit.
    for (const SCase& c : {SCase{1, 0x01, 0xFF}, SCase{0, 0x81, 0x00}})
    {
        CCommand_DCS_Zuna first(0x0C);
        Set<WORD>(first, 3, 100);
        SetOctets(first, 5, Bytes(100, 0x5A));
        // The flag 1 opens the transfer that the next segment needs; each round starts its own
        // because the previous one ended with the locks freed.
        lower.Script(WordReply(0, 1, 27));
        ASSERT_TRUE(Run(first));

        CCommand_DCS_Zuna next(0x0D);
        Set<WORD>(next, 1, 3);
        SetOctets(next, 2, {0x10, 0x20, c.lastByte});
        Set<LONG>(next, 3, c.signedDataType);
        lower.Script(WordReply(0, 0, 2));
        ASSERT_TRUE(Run(next));
        EXPECT_EQ(lower.calls.back().opCode, 0x0D);
        // Three bytes and the pad make 2 words, the leading count.
        EXPECT_EQ(lower.calls.back().data, (Bytes{2, 0, 0x10, 0x20, c.lastByte, c.pad}))
            << c.signedDataType;
        EXPECT_EQ(Returned<WORD>(next, 2), 3);
        ExpectNoLockHeld();
    }
}

TEST_F(ZunaV1, FirstGenerationErrorsAndShortReplies)
{
    CCommand_DCS_Zuna command(0x0A);
    Set<WORD>(command, 3, 4);
    lower.Script(WordReply(0xFFBF, 0, 0));
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_Device_IllegalCommand);
    EXPECT_EQ(ErrorText(command), "Illegal Command");
    // The device's raw code stays readable in return parameter 0, while the command's error is the
    // library's translation of it.
    EXPECT_EQ(Returned<WORD>(command, 0), 0xFFBF);
    ExpectNoLockHeld();

    // Fewer than the three leading words: named as bad data, and every lock goes.
    lower.Script({0x00, 0x00, 0x01, 0x00});
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_SerialV1_BadData);
    ExpectNoLockHeld();

    // A failed exchange keeps the protocol layer's error.
    lower.ScriptFailure(k_Error_SerialV1_BadCrc);
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_SerialV1_BadCrc);
    ExpectNoLockHeld();
}

TEST_F(ZunaV1, ServicesOfTheFirstGenerationAndWhatItLacks)
{
    // ZUNA2 sends its counterpart 0x20030, but here the gateway declines before it reaches the
    // protocol layer and leaves the command's status idle.
    CCommand_DCS_Zuna lss(0x30);
    SetOctets(lss, 0, {1});
    EXPECT_FALSE(Run(lss));
    EXPECT_TRUE(lower.calls.empty());
    EXPECT_EQ(lss.GetStatus(), COMMAND_IDLE);

    CCommand_DCS_Zuna can(0x20);
    Set<WORD>(can, 0, 0x601);
    // The length word stays 2 while the data field is filled up with zeros to 8 bytes.
    Set<WORD>(can, 1, 2);
    SetOctets(can, 2, {0x40, 0x41});
    lower.Script({});
    ASSERT_TRUE(Run(can));
    EXPECT_EQ(lower.calls.back().id, 0x10002u);
    EXPECT_EQ(lower.calls.back().data, (Bytes{0x01, 0x06, 2, 0, 0x40, 0x41, 0, 0, 0, 0, 0, 0}));

    // Shared with ZUNA2: the expedited object read.
    CCommand_DCS_Zuna read(0x10);
    Set<WORD>(read, 0, 0x1000);
    Bytes reply;
    AppendU32(reply, 0);
    reply.insert(reply.end(), {1, 2, 3, 4});
    lower.Script(reply);
    ASSERT_TRUE(Run(read));
    EXPECT_EQ(lower.calls.back().id, 0x10001u);
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{1, 2, 3, 4}));
}

TEST_F(ZunaV1, SegmentWriteEndsOnTheControlByteItSent)
{
    CCommand_DCS_Zuna initiate(0x13);
    Set<DWORD>(initiate, 3, 10);
    // Four zero bytes, the error code for success, are the whole reply to the initiate and the
    // head of the segment's reply below.
    Bytes ok;
    AppendU32(ok, 0);
    lower.Script(ok);
    ASSERT_TRUE(Run(initiate));

    // The device answers "more follows", but the sent control byte says last: the locks go.
    CCommand_DCS_Zuna segment(0x15);
    // The sent 0x0A and the answered 0x8A differ only in bit 7. If the gateway went by the answer,
    // it would keep waiting for a segment and hold both locks.
    Set<BYTE>(segment, 1, 0x0A);
    SetOctets(segment, 2, Bytes(10, 0x33));
    Bytes reply = ok;
    reply.insert(reply.end(), {0x8A, 0x00});
    lower.Script(reply);
    ASSERT_TRUE(Run(segment));
    ExpectNoLockHeld();
}

}  // namespace
}  // namespace SerialV1TranslationTestLocal
