// The INFOTEAM SERIAL translation of ORIM ("ZUNA P") device commands, checked on the packages
// that reach the protocol layer and on the results built from scripted replies.

#include <gtest/gtest.h>

#include "ScriptedSerialProtocolManager.h"
#include "SerialTranslationTestHelpers.h"
#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "device/GatewayOrimToInfoteamSerial.h"

namespace InfoteamSerialTranslationTestLocal
{
namespace
{

using namespace serial_translation;

namespace
{
// What the exchange returns as "Data": the device error code, then the fields.
Bytes Reply(DWORD errorCode, const Bytes& rest = {})
{
    Bytes bytes;
    AppendU32(bytes, errorCode);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Runs ORIM commands through the gateway into a scripted protocol layer. Script supplies the reply
// for an exchange, calls records what the gateway sent down, and protocolLockHeld shows the
// layer's lock. Without a scripted reply the exchange counts as unanswered.
class OrimTranslation : public ::testing::Test
{
protected:
    BOOL Run(CCommandRoot& command)
    {
        return gateway.ProcessCommand(&command, &lower, StackHandle(), nullptr);
    }
    // Two locks are involved, the gateway's own and the protocol layer's. Both must be free after
    // a single exchange and after a transfer has ended; an open segmented read holds both in
    // between.
    void ExpectNoLockHeld()
    {
        EXPECT_FALSE(gateway.IsLocked());
        EXPECT_FALSE(lower.protocolLockHeld);
    }
    // Leaves a segmented read open with 200 bytes announced, the state in which 0x10014 is
    // accepted. A failing ASSERT_TRUE returns from this helper only, so the calling test would run
    // on.
    void OpenReadTransfer()
    {
        CCommand_DCS_Orim initiate(0x10012);
        lower.Script(Reply(0, {200, 0, 0, 0}));
        ASSERT_TRUE(Run(initiate));
        EXPECT_EQ(Returned<DWORD>(initiate, 1), 200u);
        EXPECT_TRUE(gateway.IsLocked());
    }

    CScriptedSerialProtocolManager lower{CScriptedSerialProtocolManager::INFOTEAM_SERIAL};
    CGatewayOrimToInfoteamSerial gateway;
};
} // namespace

TEST_F(OrimTranslation, ReadObjectPackageAndReplies)
{
    CCommand_DCS_Orim command(0x10010);
    Set<BYTE>(command, 0, 1);
    Set<WORD>(command, 1, 0x1018);
    Set<BYTE>(command, 2, 2);
    Set<BYTE>(command, 3, 5);
    lower.Script(Reply(0, {0x78, 0x56, 0x34, 0x12}));
    ASSERT_TRUE(Run(command));
    const SProtocolCall& call = lower.calls.back();
    EXPECT_EQ(call.id, 0x20002u);
    EXPECT_EQ(call.opCode, 0x10);
    EXPECT_EQ(call.data, (Bytes{0x01, 0x18, 0x10, 0x02, 0x05}));
    // The size here is the 5 data bytes plus 2, while the login in ControllerServices, sent under
    // 0x20001, counts its 5 data bytes alone. Both fit one chunk, which is therefore also the
    // last.
    EXPECT_EQ(call.packageSize, 7u);
    EXPECT_EQ(call.chunkSize, 7);
    EXPECT_EQ(call.lastChunkFlag, 0xFF);
    EXPECT_EQ(call.packageType, 0xF1);
    EXPECT_EQ(call.keepLock, 0);
    EXPECT_EQ(ReturnedOctets(command, 1), (Bytes{0x78, 0x56, 0x34, 0x12}));
    ExpectNoLockHeld();

    // The error code alone: the value stays zero.
    lower.Script(Reply(0));
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(ReturnedOctets(command, 1), (Bytes{0, 0, 0, 0}));

    lower.Script(Reply(k_Error_SdoObjectDoesNotExist));
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_SdoObjectDoesNotExist);
    EXPECT_EQ(Returned<DWORD>(command, 0), k_Error_SdoObjectDoesNotExist);

    // A size of neither form.
    for (size_t size : {6u, 2u, 12u})
    {
        // Valid replies have 4 bytes (the code alone) or 8 (code and value). These sizes fail as
        // bad data, and the locks must be free even then.
        lower.Script(Bytes(size, 0));
        EXPECT_FALSE(Run(command)) << size;
        EXPECT_EQ(ErrorCode(command), k_Error_InfoteamSerial_BadData) << size;
        EXPECT_EQ(Returned<DWORD>(command, 0), 0u);
        ExpectNoLockHeld();
    }
}

TEST_F(OrimTranslation, WriteObjectSendsFourValueBytes)
{
    CCommand_DCS_Orim command(0x10011);
    Set<BYTE>(command, 0, 0);
    Set<WORD>(command, 1, 0x6040);
    Set<BYTE>(command, 2, 0);
    Set<BYTE>(command, 3, 1);
    // Two bytes given, four sent: 0F 00 becomes 0F 00 00 00, and the package has 1 + 2 + 1 + 1 + 4
    // = 9 bytes.
    SetOctets(command, 4, {0x0F, 0x00});
    lower.Script(Reply(0));
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(lower.calls.back().data, (Bytes{0x00, 0x40, 0x60, 0x00, 0x01, 0x0F, 0x00, 0x00, 0x00}));
    ExpectNoLockHeld();
}

TEST_F(OrimTranslation, RequestCanFrameAlwaysSends54Bytes)
{
    CCommand_DCS_Orim command(0x10021);
    Set<BYTE>(command, 0, 1);
    Set<WORD>(command, 1, 0x181);
    Set<WORD>(command, 2, 3);
    lower.Script(Reply(0, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(Run(command));
    const Bytes& sent = lower.calls.back().data;
    // The caller's fields fill the first 5 bytes: port 1, COB-ID 0x181 and length 3. The length
    // also bounds the result, so 3 of the 8 bytes answered are returned.
    ASSERT_EQ(sent.size(), 54u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), (Bytes{0x01, 0x81, 0x01, 0x03, 0x00}));
    EXPECT_EQ(ReturnedOctets(command, 1), (Bytes{1, 2, 3}));
}

TEST_F(OrimTranslation, SegmentReadEndsOnTheLastSegmentBit)
{
    OpenReadTransfer();
    CCommand_DCS_Orim segment(0x10014);
    Set<BYTE>(segment, 0, 1);
    lower.Script(Reply(0, {0x05, 1, 2, 3, 4, 5}));
    ASSERT_TRUE(Run(segment));
    EXPECT_EQ(lower.calls.back().data, Bytes{0x01});
    EXPECT_EQ(Returned<BYTE>(segment, 1), 0x05);
    EXPECT_TRUE(gateway.IsLocked());
    EXPECT_TRUE(lower.protocolLockHeld);

    // Announces 20, carries 5: what arrived counts.
    lower.Script(Reply(0, {0x80 | 20, 1, 2, 3, 4, 5}));
    ASSERT_TRUE(Run(segment));
    EXPECT_EQ(Returned<BYTE>(segment, 1), 0x85);
    EXPECT_EQ(ReturnedOctets(segment, 2), (Bytes{1, 2, 3, 4, 5}));
    ExpectNoLockHeld();

    // No transfer: nothing sent, nothing set.
    const size_t calls = lower.calls.size();
    CCommand_DCS_Orim stray(0x10014);
    EXPECT_FALSE(Run(stray));
    EXPECT_EQ(lower.calls.size(), calls);
    EXPECT_EQ(stray.GetStatus(), COMMAND_IDLE);
}

TEST_F(OrimTranslation, SegmentReadErrorCodeAloneKeepsTheTransfer)
{
    OpenReadTransfer();
    CCommand_DCS_Orim segment(0x10014);
    // With no control byte in the reply the gateway returns 0: no data and no last bit. The lock
    // therefore stays until 0x10016 aborts the transfer, which succeeds here with no reply
    // scripted.
    lower.Script(Reply(0));
    ASSERT_TRUE(Run(segment));
    EXPECT_EQ(Returned<BYTE>(segment, 1), 0);
    EXPECT_TRUE(gateway.IsLocked());

    CCommand_DCS_Orim abort(0x10016);
    EXPECT_TRUE(Run(abort));
    ExpectNoLockHeld();
}

TEST_F(OrimTranslation, SegmentWriteSendsItsDataAndEndsOnTheSentLastBit)
{
    CCommand_DCS_Orim initiate(0x10013);
    Set<DWORD>(initiate, 4, 10);
    lower.Script(Reply(0));
    ASSERT_TRUE(Run(initiate));
    EXPECT_EQ(lower.calls.back().data.size(), 9u);

    CCommand_DCS_Orim segment(0x10015);
    Set<BYTE>(segment, 0, 1);
    // 0x80 | 10 is 0x8A: ten bytes, last segment. A write ends on the bit the caller sends, a read
    // on the bit in the reply.
    Set<BYTE>(segment, 1, 0x80 | 10);
    SetOctets(segment, 2, Bytes(10, 0x77));
    lower.Script(Reply(0));
    ASSERT_TRUE(Run(segment));
    const Bytes& sent = lower.calls.back().data;
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(sent[0], 0x01);
    EXPECT_EQ(sent[1], 0x8A);
    // Even the last package asks the lower layer to keep its lock; the lock is released
    // afterwards, once the segment is done.
    EXPECT_EQ(lower.calls.back().keepLock, 1);
    ExpectNoLockHeld();
}

TEST_F(OrimTranslation, ControllerServices)
{
    CCommand_DCS_Orim login(0x10040);
    login.SetTimeout(750);
    lower.Script({0x01, 0x00});
    ASSERT_TRUE(Run(login));
    const SProtocolCall& call = lower.calls.back();
    EXPECT_EQ(call.id, 0x20001u);
    // The third byte counts those after it: 2 here for 257 as 01 01, 0 for the logout, 1 for the
    // state value.
    EXPECT_EQ(call.data, (Bytes{0x01, 0x01, 0x02, 0x01, 0x01})) << "maxReceiveSize 257 by default";
    EXPECT_EQ(call.packageSize, 5u);
    EXPECT_EQ(call.chunkSize, 5);
    EXPECT_EQ(call.lastChunkFlag, 0xFF);
    EXPECT_EQ(call.timeout, 750);
    EXPECT_EQ(Returned<BYTE>(login, 0), 0);
    EXPECT_FALSE(gateway.IsLocked());

    // The second byte of the reply is the result: 3 becomes both the error code and return
    // parameter 0. The one-byte reply below lacks it and is bad data.
    lower.Script({0x01, 0x03});
    EXPECT_FALSE(Run(login));
    EXPECT_EQ(ErrorCode(login), 3u);
    EXPECT_EQ(Returned<BYTE>(login, 0), 3);

    lower.Script({0x01});
    EXPECT_FALSE(Run(login));
    EXPECT_EQ(ErrorCode(login), k_Error_InfoteamSerial_BadData);
    EXPECT_FALSE(gateway.IsLocked());

    CCommand_DCS_Orim logout(0x10041);
    lower.Script({0x01, 0x00});
    ASSERT_TRUE(Run(logout));
    EXPECT_EQ(lower.calls.back().data, (Bytes{0x01, 0x01, 0x00}));

    CCommand_DCS_Orim setState(0x10042);
    Set<BYTE>(setState, 0, 2);
    lower.Script({0x01, 0x00});
    ASSERT_TRUE(Run(setState));
    EXPECT_EQ(lower.calls.back().data, (Bytes{0x01, 0x07, 0x01, 0x02}));
}

// CAN and LSS frames begin with the port; frames are capped at 8 bytes and zero-filled, the
// controller answers its error code alone, and a read gives 8 bytes or the error code alone.
TEST_F(OrimTranslation, FramesBeginWithThePort)
{
    CCommand_DCS_Orim send(0x10020);
    Set<BYTE>(send, 0, 2);
    Set<WORD>(send, 1, 0x601);
    // Length 12 is cut to 8 in the length field and in the data, so the ninth byte is dropped.
    Set<WORD>(send, 2, 12);
    SetOctets(send, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    lower.Script(Reply(0));
    ASSERT_TRUE(Run(send));
    EXPECT_EQ(lower.calls.back().opCode, 0x20);
    EXPECT_EQ(lower.calls.back().data, (Bytes{2, 0x01, 0x06, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    lower.Script(Reply(0, {0}));
    EXPECT_FALSE(Run(send));
    EXPECT_EQ(ErrorCode(send), k_Error_InfoteamSerial_BadData);

    CCommand_DCS_Orim lss(0x10030);
    Set<BYTE>(lss, 0, 1);
    SetOctets(lss, 1, {0x04, 0x01});
    lower.Script(Reply(0));
    ASSERT_TRUE(Run(lss));
    EXPECT_EQ(lower.calls.back().opCode, 0x30);
    EXPECT_EQ(lower.calls.back().data, (Bytes{1, 0x04, 0x01, 0, 0, 0, 0, 0, 0}));

    CCommand_DCS_Orim readLss(0x10031);
    Set<BYTE>(readLss, 0, 1);
    Set<WORD>(readLss, 1, 30);
    lower.Script(Reply(0, {9, 8, 7, 6, 5, 4, 3, 2}));
    ASSERT_TRUE(Run(readLss));
    EXPECT_EQ(lower.calls.back().opCode, 0x31);
    EXPECT_EQ(lower.calls.back().data, (Bytes{1, 30, 0}));
    EXPECT_EQ(ReturnedOctets(readLss, 1), (Bytes{9, 8, 7, 6, 5, 4, 3, 2}));
    // The code alone is a valid answer to a read. 0x55 is passed on, and the data are zeros, not
    // those of the previous reply.
    lower.Script(Reply(0x55));
    EXPECT_FALSE(Run(readLss));
    EXPECT_EQ(Returned<DWORD>(readLss, 0), 0x55u);
    EXPECT_EQ(ReturnedOctets(readLss, 1), Bytes(8, 0));
    lower.Script(Reply(0, {1, 2}));
    EXPECT_FALSE(Run(readLss));
    EXPECT_EQ(ErrorCode(readLss), k_Error_InfoteamSerial_BadData);
    EXPECT_EQ(Returned<DWORD>(readLss, 0), 0u);
    ExpectNoLockHeld();
}

TEST_F(OrimTranslation, NmtHasNoResetCaseAndFailsWithoutAnswer)
{
    CCommand_DCS_Orim command(0x1000E);
    Set<BYTE>(command, 0, 1);
    Set<WORD>(command, 1, 3);
    Set<WORD>(command, 2, 0x81);
    EXPECT_FALSE(Run(command)); // nothing scripted: no answer
    EXPECT_NE(ErrorCode(command), 0u);
    // The request went down although the run failed: port 1, then 3 and 0x81 as 16-bit values, low
    // byte first. A missing answer is an error for 0x81 too.
    EXPECT_EQ(lower.calls.back().data, (Bytes{0x01, 0x03, 0x00, 0x81, 0x00}));
    ExpectNoLockHeld();
}

}  // namespace
}  // namespace InfoteamSerialTranslationTestLocal
