// The serial V2 translation of ZUNA2 and ORIM2 device commands, checked on the request blocks
// that reach the protocol layer and on the results built from scripted reply blocks.

#include <gtest/gtest.h>

#include <vector>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "device/GatewaysToTarloSerialV2.h"
#include "ScriptedSerialV2Manager.h"

namespace SerialV2TranslationTestLocal
{
namespace
{

namespace
{
using Bytes = std::vector<BYTE>;
// A made-up value that the tests pass through as the lower layer's handle; nothing here
// dereferences it.
HANDLE StackHandle() { return reinterpret_cast<HANDLE>(0x20001); }

// Callers name T so that the parameter gets its exact width: Set<WORD>(command, 0, 0x1000) stores
// 2 bytes, while a type deduced from the int literal would store 4.
template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

// The length stored is that of the vector, independent of any length parameter, so a test can give
// fewer or more bytes than it announces.
void SetOctets(CCommandRoot& command, int index, const Bytes& data)
{
    command.SetParameterData(index, data.data(), static_cast<DWORD>(data.size()));
}

// The value starts at zero, so a parameter that writes nothing reads as 0.
template <class T>
T Returned(CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

// The buffer takes the length the command itself reports, so comparing the result with a Bytes
// literal checks the length as well as the content.
Bytes ReturnedOctets(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    // An empty vector may have a null data pointer, so the call is skipped for a zero-length
    // parameter.
    if (!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

DWORD ErrorCode(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

// Gives an empty string when the command holds no error or the error has no producer, so a test
// fails on the comparison instead of dereferencing null.
std::string ProducerName(const CCommandRoot& command)
{
    const CErrorInfo* pError = command.GetHeldErrorInfo();
    return pError && pError->GetErrorProducer() ? pError->GetErrorProducer()->GetName() : "";
}

class Zuna2TranslationTest : public ::testing::Test
{
protected:
    // Returns the gateway's own result; the command's status and error are checked separately,
    // since some paths return FALSE and leave the command idle.
    BOOL Run(CCommandRoot& command)
    {
        return gateway.ProcessCommand(&command, &lower, StackHandle(), nullptr);
    }
    // Replies are queued, so each must be scripted before the Run that takes it. A Run with
    // nothing queued gets no answer.
    void Script(Bytes data) { lower.replies.push_back({TRUE, std::move(data), 0}); }
    // Neither the gateway lock nor the protocol layer's lock is left with this thread.
    void ExpectNoLockHeld()
    {
        EXPECT_FALSE(gateway.IsLocked());
        EXPECT_FALSE(lower.protocolLockHeld);
    }
    // The open transfer lives in the gateway and the protocol layer, not in the command, so a
    // fresh command with the given id can continue it. The helper uses up one reply and leaves one
    // exchange in the log.
    CCommand_DCS_Zuna2 Opened(DWORD id)
    {
        // Opens a segmented transfer so that the segment commands find the lock held.
        CCommand_DCS_Zuna2 initiate(0x20012);
        Script(Reply(0));
        EXPECT_TRUE(Run(initiate));
        return CCommand_DCS_Zuna2(id);
    }

    // Googletest builds a new fixture for each test, so locks, queued replies and counters start
    // afresh. Within one test the exchange log and the release count run on across commands.
    CScriptedSerialV2Manager lower;
    CGatewayZuna2ToTarloSerialV2 gateway;
};

// The plain path for one exchange: parameters become a request block, the reply is split into
// error code and data, and no lock outlasts the command.
TEST_F(Zuna2TranslationTest, ReadObjectSendsTheAddressAndReturnsTheValue)
{
    CCommand_DCS_Zuna2 command(0x20010);
    Set<WORD>(command, 0, 0x1000);
    Set<BYTE>(command, 1, 0);
    Set<BYTE>(command, 2, 1);
    // A reply block is a 4-byte error code followed by the data, here 8 bytes in all.
    Script(Reply(0, {0x92, 0x01, 0x02, 0x00}));

    ASSERT_TRUE(Run(command));
    ASSERT_EQ(lower.exchanges.size(), 1u);
    EXPECT_EQ(lower.exchanges[0].opCode, 0x10);
    // Words go low byte first: index 0x1000 becomes 00 10, then come subindex 0 and node 1.
    EXPECT_EQ(lower.exchanges[0].request, (Bytes{0x00, 0x10, 0x00, 0x01}));
    EXPECT_EQ(lower.exchanges[0].keepLock, 0);
    EXPECT_EQ(command.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(Returned<DWORD>(command, 0), 0u);
    EXPECT_EQ(ReturnedOctets(command, 1), (Bytes{0x92, 0x01, 0x02, 0x00}));
    ExpectNoLockHeld();
}

TEST_F(Zuna2TranslationTest, ReplyOfTheWrongSizeIsBadDataSizeAndReleasesEveryLock)
{
    for (size_t size : {12u, 7u, 0u})
    {
        SCOPED_TRACE(size);
        CCommand_DCS_Zuna2 command(0x20010);
        Bytes reply = Reply(0, {1, 2, 3, 4});
        // The right size is 8: a 4-byte code and 4 data bytes. Size 12 appends four 0xEE bytes, 7
        // drops the last data byte and 0 leaves an empty block.
        reply.resize(size, 0xEE);
        Script(reply);
        EXPECT_FALSE(Run(command));
        EXPECT_EQ(command.GetStatus(), COMMAND_FAILED);
        EXPECT_EQ(ErrorCode(command), k_Error_SerialV2_BadDataSizeReceived);
        EXPECT_EQ(ProducerName(command), "GatewayZuna2ToTarloSerialV2");
        // Return parameters are set also on failure: no code parsed, zero data.
        EXPECT_EQ(Returned<DWORD>(command, 0), 0u);
        // Even the 12-byte block, which holds 1, 2, 3, 4 in the right place, yields zeros: nothing
        // from a block of the wrong size is passed on.
        EXPECT_EQ(ReturnedOctets(command, 1), (Bytes{0, 0, 0, 0}));
        ExpectNoLockHeld();
    }

    // The same on a transfer whose protocol lock was kept: the release command frees it.
    CCommand_DCS_Zuna2 initiate(0x20012);
    // An initiate is answered by the error code alone, as in Opened, so two further bytes make
    // this block too long.
    Script(Reply(0, {0xAA, 0xBB}));
    EXPECT_FALSE(Run(initiate));
    EXPECT_EQ(ErrorCode(initiate), k_Error_SerialV2_BadDataSizeReceived);
    // The count covers the whole test, so 1 also shows that the three failed reads above needed no
    // release command; their exchanges had not kept the lock.
    EXPECT_EQ(lower.releases, 1);
    ExpectNoLockHeld();
}

TEST_F(Zuna2TranslationTest, DeviceErrorCodeFailsTheCommandAndIsReturned)
{
    CCommand_DCS_Zuna2 command(0x20010);
    // The block has its full 8 bytes, so the size check passes and the device's own code is
    // reported rather than a bad data size.
    Script(Reply(k_Error_Device_ObjectDoesNotExist, {0, 0, 0, 0}));
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_Device_ObjectDoesNotExist);
    // The code is found in two places, the command's error and return parameter 0, and both must
    // agree.
    EXPECT_EQ(Returned<DWORD>(command, 0), k_Error_Device_ObjectDoesNotExist);
    ExpectNoLockHeld();
}

// The value field in the request is 4 bytes wide whatever the object length. It takes the smaller
// of the object length and the bytes given, and zeros fill the rest: length 2 with AA BB CC DD
// sends AA BB 00 00.
TEST_F(Zuna2TranslationTest, WriteObjectSendsOnlyTheObjectLengthOfTheData)
{
    struct Case
    {
        DWORD objectLength;
        Bytes data;
        Bytes value;
    };
    const Case cases[] = {
        {2, {0xAA, 0xBB, 0xCC, 0xDD}, {0xAA, 0xBB, 0x00, 0x00}},
        {4, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0x44}},
        // Never beyond the bytes the caller gave.
        {4, {0x55}, {0x55, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        CCommand_DCS_Zuna2 command(0x20011);
        Set<WORD>(command, 0, 0x6081);
        Set<BYTE>(command, 1, 0);
        Set<BYTE>(command, 2, 1);
        SetOctets(command, 3, c.data);
        Set<DWORD>(command, 4, c.objectLength);
        Script(Reply(0));
        // Clearing the log makes at(0) the exchange of this round rather than that of the first
        // case.
        lower.exchanges.clear();
        ASSERT_TRUE(Run(command));
        // Index 0x6081 low byte first, subindex 0, node 1; the 4-byte value field is appended
        // below.
        Bytes expected = {0x81, 0x60, 0x00, 0x01};
        expected.insert(expected.end(), c.value.begin(), c.value.end());
        EXPECT_EQ(lower.exchanges.at(0).opCode, 0x11);
        EXPECT_EQ(lower.exchanges.at(0).request, expected);
    }
}

TEST_F(Zuna2TranslationTest, CanAndLssFramesAreCappedAndZeroFilled)
{
    CCommand_DCS_Zuna2 send(0x20020);
    Set<WORD>(send, 0, 0x601);
    Set<WORD>(send, 1, 12);
    SetOctets(send, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Script(Reply(0));
    ASSERT_TRUE(Run(send));
    // Both the data and the length field are capped: 12 is sent as 8, so the length never exceeds
    // the 8 data bytes in the block.
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0x01, 0x06, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

    CCommand_DCS_Zuna2 shortData(0x20020);
    Set<WORD>(shortData, 1, 6);
    SetOctets(shortData, 2, {9, 9});
    Script(Reply(0));
    ASSERT_TRUE(Run(shortData));
    // The announced length 6 stays, although two bytes were given; the missing ones go out as
    // zeros. The identifier was not set and is sent as 0.
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0, 0, 6, 0, 9, 9, 0, 0, 0, 0, 0, 0}));

    CCommand_DCS_Zuna2 lss(0x20030);
    SetOctets(lss, 0, {0x04, 0x01});
    Script(Reply(0));
    ASSERT_TRUE(Run(lss));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x30);
    // An LSS request has no length field, just 8 data bytes, so the two given are followed by six
    // zeros.
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0x04, 0x01, 0, 0, 0, 0, 0, 0}));

    CCommand_DCS_Zuna2 request(0x20021);
    Set<WORD>(request, 0, 0x181);
    Set<WORD>(request, 1, 4);
    // The same command object runs twice. The first reply has 6 bytes where 4 + 4 are needed, and
    // its failure must not carry over into the second run.
    Script(Reply(0, {1, 2})); // shorter than 4 + length
    EXPECT_FALSE(Run(request));
    EXPECT_EQ(ErrorCode(request), k_Error_SerialV2_BadDataSizeReceived);
    Script(Reply(0, {1, 2, 3, 4}));
    ASSERT_TRUE(Run(request));
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0x81, 0x01, 4, 0}));
    EXPECT_EQ(ReturnedOctets(request, 1), (Bytes{1, 2, 3, 4}));
}

// A segment command needs the lock left by an initiate. Without it the gateway returns FALSE
// before touching the command, so the caller sees an idle command with no error rather than a
// failed one.
TEST_F(Zuna2TranslationTest, SegmentsWithoutAnOpenTransferSendAndSetNothing)
{
    for (DWORD id : {0x20014u, 0x20015u})
    {
        CCommand_DCS_Zuna2 command(id);
        EXPECT_FALSE(Run(command));
        EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
        EXPECT_EQ(command.GetHeldErrorInfo(), nullptr);
    }
    EXPECT_TRUE(lower.exchanges.empty());
}

TEST_F(Zuna2TranslationTest, SegmentedReadReportsTheBytesThatArrived)
{
    // The initiate succeeded, so both locks stay held between commands; the segment below relies
    // on them.
    CCommand_DCS_Zuna2 segment = Opened(0x20014);
    EXPECT_TRUE(gateway.IsLocked());
    EXPECT_TRUE(lower.protocolLockHeld);

    // Announces 20 bytes, carries 10, more segments follow.
    Set<BYTE>(segment, 1, 0x00);
    Bytes carried = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // In the control byte bit 7 means more segments follow, bit 6 is the toggle and the low six
    // bits give the length. 0x80 | 20 is 0x94.
    Bytes rest = {static_cast<BYTE>(0x80 | 20)};
    rest.insert(rest.end(), carried.begin(), carried.end());
    Script(Reply(0, rest));
    ASSERT_TRUE(Run(segment));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x14);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0x00, 0x00}));
    // The length is corrected to what arrived while the flag stays: 0x94 comes back as 0x8A.
    EXPECT_EQ(Returned<BYTE>(segment, 1), 0x80 | 10);
    EXPECT_EQ(ReturnedOctets(segment, 2), carried);
    EXPECT_TRUE(gateway.IsLocked()); // more to come

    // The last segment (bit 7 clear) releases both locks.
    CCommand_DCS_Zuna2 last(0x20014);
    // The toggle bit alternates from segment to segment: the first was sent with 0, this one with
    // 0x40, and the reply must show the same bit.
    Set<BYTE>(last, 1, 0x40);
    Script(Reply(0, {0x40 | 3, 7, 8, 9}));
    ASSERT_TRUE(Run(last));
    EXPECT_EQ(ReturnedOctets(last, 2), (Bytes{7, 8, 9}));
    // One release command ends the whole transfer, however many segments it had.
    EXPECT_EQ(lower.releases, 1);
    ExpectNoLockHeld();
}

TEST_F(Zuna2TranslationTest, ToggleNotAnsweredAsSentIsToggleError)
{
    CCommand_DCS_Zuna2 segment = Opened(0x20014);
    Set<BYTE>(segment, 1, 0x40);
    // The request had bit 6 set and the answer 0x81 has it clear. Bit 7 announces more segments,
    // yet the transfer ends here and both locks are freed.
    Script(Reply(0, {0x80 | 1, 0x55}));
    EXPECT_FALSE(Run(segment));
    EXPECT_EQ(ErrorCode(segment), k_Error_SdoToggle);
    // The device reported code 0, so the gateway itself finds the mismatch and is named as the
    // producer.
    EXPECT_EQ(ProducerName(segment), "GatewayZuna2ToTarloSerialV2");
    ExpectNoLockHeld();
}

TEST_F(Zuna2TranslationTest, SegmentWriteSendsOnlyTheBytesGiven)
{
    CCommand_DCS_Zuna2 segment = Opened(0x20015);
    // 0x80 | 10 is 0x8A. The request goes out with 0x83: the flag is kept and the length is
    // replaced by the 3 bytes really given, so the device is not told of bytes that are not in the
    // block.
    Set<BYTE>(segment, 1, 0x80 | 10); // announces 10, gives 3
    SetOctets(segment, 2, {0xA1, 0xA2, 0xA3});
    Script(Reply(0, {0x80 | 3, 0x00}));
    ASSERT_TRUE(Run(segment));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x15);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0x80 | 3, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(Returned<BYTE>(segment, 1), 0x80 | 3);
    EXPECT_TRUE(gateway.IsLocked()); // the device answered "more follow"

    CCommand_DCS_Zuna2 last(0x20015);
    Set<BYTE>(last, 1, 0x40 | 1);
    SetOctets(last, 2, {0xB1});
    // Bit 7 is clear in this answer, which ends the transfer and frees both locks.
    Script(Reply(0, {0x40 | 1, 0x00}));
    ASSERT_TRUE(Run(last));
    ExpectNoLockHeld();
}

// Abort works with and without an open transfer. It returns TRUE but leaves its own status idle,
// and it goes down as a release, not as an exchange with the device.
TEST_F(Zuna2TranslationTest, AbortReleasesFromAnyState)
{
    CCommand_DCS_Zuna2 abort(0x20016);
    EXPECT_TRUE(Run(abort));
    EXPECT_EQ(abort.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(lower.releases, 1);
    EXPECT_FALSE(gateway.IsLocked());

    CCommand_DCS_Zuna2 segment = Opened(0x20014);
    // The same abort command is run again, now with the locks held by the initiate in Opened.
    EXPECT_TRUE(Run(abort));
    ExpectNoLockHeld();
    EXPECT_EQ(lower.exchanges.size(), 1u); // only the initiate went out
}

// Whether a missing answer is an error depends on the service requested: 0x81 succeeds without
// one, while 0x01 under the same empty script fails as a read error.
TEST_F(Zuna2TranslationTest, ResetServicesSucceedWithoutAnAnswer)
{
    CCommand_DCS_Zuna2 reset(0x2000E);
    Set<WORD>(reset, 0, 1);
    Set<WORD>(reset, 1, 0x81);
    EXPECT_TRUE(Run(reset)); // the script is empty: no answer
    EXPECT_EQ(reset.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(ErrorCode(reset), 0u);
    // Both parameters are words here, so node 1 and service 0x81 take two bytes each.
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{1, 0, 0x81, 0}));

    CCommand_DCS_Zuna2 start(0x2000E);
    Set<WORD>(start, 1, 0x01);
    EXPECT_FALSE(Run(start));
    EXPECT_EQ(ErrorCode(start), k_Error_SerialV2_FailedReadingData);
    ExpectNoLockHeld();
}

// Covers a command of another device family and a ZUNA command whose id the gateway does not
// translate. Both are refused before a lock is taken or an error is set, so the status stays idle.
TEST_F(Zuna2TranslationTest, CommandsOutsideTheTableAreLeftUntouched)
{
    CCommand_DCS_Orim2 foreign(0x30010);
    EXPECT_FALSE(gateway.ProcessCommand(&foreign, &lower, StackHandle(), nullptr));
    CCommand_DCS_Zuna gen1(0x0A);
    EXPECT_FALSE(gateway.ProcessCommand(&gen1, &lower, StackHandle(), nullptr));
    EXPECT_EQ(foreign.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(gen1.GetStatus(), COMMAND_IDLE);
    EXPECT_TRUE(lower.exchanges.empty());
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(Zuna2TranslationTest, ProtocolCommandsGetTheLayerParametersBelowTheDeviceLayer)
{
    CCommand_DCS_Zuna2 command(0x20010);
    CLayerParameterStack stack;
    CLayerParameterSet protocolSet(PROTOCOL_STACK_LAYER);
    const BYTE portNumber = 2;
    protocolSet.AddParameter("PortNumber", &portNumber, 1, 0);
    // The protocol set is pushed first and the device set on top of it; the latter belongs to the
    // layer the gateway translates from and must not travel down.
    stack.PushLayerParameterSet(protocolSet);
    CLayerParameterSet deviceSet(DEVICE_COMMAND_SET_LAYER);
    const BYTE nodeId = 5;
    deviceSet.AddParameter("NodeId", &nodeId, 1, 0);
    stack.PushLayerParameterSet(deviceSet);
    command.SetLayerParameterStack(&stack);

    // Reads the parameter stack from the protocol command at the moment it is executed, then lets
    // the scripted base class answer as usual.
    struct CSeeingManager : CScriptedSerialV2Manager
    {
        CLayerParameterStack seen;
        BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE t) override
        {
            pCommand->GetLayerParameterStack(&seen);
            return CScriptedSerialV2Manager::ExecuteCommand(pCommand, handle, t);
        }
    } seeing;
    seeing.replies.push_back({TRUE, Reply(0, {0, 0, 0, 0}), 0});
    ASSERT_TRUE(gateway.ProcessCommand(&command, &seeing, StackHandle(), nullptr));
    // One set is left of the two pushed, and the checks below show that it is the protocol set
    // with its value intact.
    ASSERT_EQ(seeing.seen.GetCount(), 1u);
    BYTE value = 0;
    EXPECT_TRUE(seeing.seen.GetParameter(PROTOCOL_STACK_LAYER, "PortNumber", &value, 1));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(seeing.seen.GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &value, 1));
}

// ---- ORIM2 ------------------------------------------------------------------------------------

class Orim2TranslationTest : public ::testing::Test
{
protected:
    BOOL Run(CCommandRoot& command)
    {
        return gateway.ProcessCommand(&command, &lower, StackHandle(), nullptr);
    }
    void Script(Bytes data) { lower.replies.push_back({TRUE, std::move(data), 0}); }

    // Works like the ZUNA2 fixture: replies are queued before a Run, and the exchange log grows
    // over the test, hence the use of back() below.
    CScriptedSerialV2Manager lower;
    CGatewayOrim2ToTarloSerialV2 gateway;
};

// The block is network 0x0102, node 3, index 0x2000 and subindex 4, words low byte first, then a
// 4-byte value field. Two bytes are given, so two zeros follow.
TEST_F(Orim2TranslationTest, ObjectRequestsBeginWithTheNetwork)
{
    CCommand_DCS_Orim2 write(0x30011);
    Set<WORD>(write, 0, 0x0102);
    Set<BYTE>(write, 1, 3);
    Set<WORD>(write, 2, 0x2000);
    Set<BYTE>(write, 3, 4);
    SetOctets(write, 4, {0xAB, 0xCD});
    Script(Reply(0));
    ASSERT_TRUE(Run(write));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x48);
    EXPECT_EQ(lower.exchanges.back().request,
              (Bytes{0x02, 0x01, 3, 0x00, 0x20, 4, 0xAB, 0xCD, 0, 0}));
    // No reply buffer is prepared for a write; the history result further down is where a preset
    // appears.
    EXPECT_TRUE(lower.exchanges.back().preset.empty());
}

TEST_F(Orim2TranslationTest, LongObjectKeepsTheLocksForTheSegments)
{
    CCommand_DCS_Orim2 read(0x30010);
    // This error code means the object is too long for one reply. The data field then carries the
    // object length, 40, instead of a value.
    Script(Reply(k_Error_Device_SegmentedTransferRequired, {40, 0, 0, 0}));
    EXPECT_FALSE(Run(read));
    EXPECT_EQ(ErrorCode(read), k_Error_Device_SegmentedTransferRequired);
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{40, 0, 0, 0}));
    // The command has failed and still leaves both locks held: this one error invites the caller
    // to go on with segment reads.
    EXPECT_TRUE(gateway.IsLocked());
    EXPECT_TRUE(lower.protocolLockHeld);
    // The request must ask to keep the lock beforehand, because the need for segments is known
    // only from the reply.
    EXPECT_EQ(lower.exchanges.back().keepLock, 1);

    // The next segment read goes on without taking the lock anew; length in its own byte,
    // bit 1 marks the last segment, and a carried length shorter than announced is cut.
    CCommand_DCS_Orim2 segment(0x30014);
    Set<BYTE>(segment, 0, 0x00);
    // After the error code come the length byte, the flag byte and the data: 20 is announced, 3
    // bytes are carried, so 3 is returned as the length.
    Script(Reply(0, {20, 0x02, 1, 2, 3}));
    ASSERT_TRUE(Run(segment));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x42);
    EXPECT_EQ(Returned<BYTE>(segment, 1), 3);
    EXPECT_EQ(Returned<BYTE>(segment, 2), 0x02);
    EXPECT_EQ(ReturnedOctets(segment, 3), (Bytes{1, 2, 3}));
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_FALSE(lower.protocolLockHeld);

    // Any other answer releases both.
    Script(Reply(0, {1, 2, 3, 4}));
    // Reusing the command that failed above: an ordinary value ends the exchange, so the lock kept
    // for possible segments is given back at once.
    ASSERT_TRUE(Run(read));
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_FALSE(lower.protocolLockHeld);
}

TEST_F(Orim2TranslationTest, BadSizedReplyNamesThisGateway)
{
    CCommand_DCS_Orim2 read(0x30010);
    // One data byte makes a block of 5 bytes where an object read needs 8.
    Script(Reply(0, {1}));
    EXPECT_FALSE(Run(read));
    EXPECT_EQ(ErrorCode(read), k_Error_SerialV2_BadDataSizeReceived);
    EXPECT_EQ(ProducerName(read), "GatewayOrim2ToTarloSerialV2");
}

// Unlike a segment without a transfer, which leaves the command idle, this refusal sets an error
// and return parameter 0, so the caller learns the reason. No lock is taken on the way.
TEST_F(Orim2TranslationTest, ReadCanFrameIsNotOfferedAndSendsNothing)
{
    CCommand_DCS_Orim2 command(0x30022);
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_Device_IllegalCommand);
    EXPECT_EQ(Returned<DWORD>(command, 0), k_Error_Device_IllegalCommand);
    EXPECT_TRUE(lower.exchanges.empty());
    EXPECT_FALSE(gateway.IsLocked());
}

// NMT, CAN and LSS requests begin with the network; frames are capped at 8 bytes and
// zero-filled, and the data read back is the length asked for.
TEST_F(Orim2TranslationTest, BusServicesBeginWithTheNetwork)
{
    CCommand_DCS_Orim2 nmt(0x3000E);
    Set<WORD>(nmt, 0, 0x0102);
    Set<BYTE>(nmt, 1, 5);
    Set<BYTE>(nmt, 2, 0x01);
    Script(Reply(0));
    ASSERT_TRUE(Run(nmt));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x4B);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0x02, 0x01, 5, 0x01}));
    EXPECT_EQ(Returned<DWORD>(nmt, 0), 0u);
    // A reset is not answered; the node identifier is 1 unless set.
    CCommand_DCS_Orim2 reset(0x3000E);
    // Neither network nor node is set, so the request shows the defaults: network 0 and node 1.
    Set<BYTE>(reset, 2, 0x82);
    EXPECT_TRUE(Run(reset));
    EXPECT_EQ(ErrorCode(reset), 0u);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0, 0, 1, 0x82}));

    CCommand_DCS_Orim2 send(0x30020);
    Set<WORD>(send, 0, 0x0102);
    Set<WORD>(send, 1, 0x601);
    Set<WORD>(send, 2, 12);
    SetOctets(send, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Script(Reply(0));
    ASSERT_TRUE(Run(send));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x50);
    // Network, identifier, capped length, data: the announced 12 becomes 8, and the ninth byte
    // given is dropped.
    EXPECT_EQ(lower.exchanges.back().request,
              (Bytes{0x02, 0x01, 0x01, 0x06, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

    CCommand_DCS_Orim2 request(0x30021);
    Set<WORD>(request, 0, 3);
    Set<WORD>(request, 1, 0x181);
    Set<WORD>(request, 2, 3);
    Script(Reply(0, {1, 2})); // shorter than 4 + length
    EXPECT_FALSE(Run(request));
    EXPECT_EQ(ErrorCode(request), k_Error_SerialV2_BadDataSizeReceived);
    // A reply may hold more than was asked for: of 4 data bytes the 3 requested are returned.
    // Fewer are refused, as the 2 bytes above show.
    Script(Reply(0, {1, 2, 3, 4}));
    ASSERT_TRUE(Run(request));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x51);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{3, 0, 0x81, 0x01, 3, 0}));
    EXPECT_EQ(ReturnedOctets(request, 1), (Bytes{1, 2, 3}));

    CCommand_DCS_Orim2 lss(0x30030);
    Set<WORD>(lss, 0, 3);
    SetOctets(lss, 1, {0x04, 0x01});
    Script(Reply(0));
    ASSERT_TRUE(Run(lss));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x54);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{3, 0, 0x04, 0x01, 0, 0, 0, 0, 0, 0}));

    CCommand_DCS_Orim2 readLss(0x30031);
    Set<WORD>(readLss, 0, 3);
    Set<WORD>(readLss, 1, 20);
    // The device reports an error and still sends data. The command fails with 0x1234, yet the
    // data is returned, cut from 9 bytes to the 8 of a frame.
    Script(Reply(0x1234, {9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(Run(readLss));
    EXPECT_EQ(ErrorCode(readLss), 0x1234u);
    EXPECT_EQ(Returned<DWORD>(readLss, 0), 0x1234u);
    EXPECT_EQ(lower.exchanges.back().opCode, 0x55);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{3, 0, 20, 0}));
    EXPECT_EQ(ReturnedOctets(readLss, 1), (Bytes{9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_FALSE(lower.protocolLockHeld);
}

TEST_F(Orim2TranslationTest, SegmentWriteSendsOnlyTheBytesGivenAndEndsOnTheSentLastBit)
{
    CCommand_DCS_Orim2 initiate(0x30013);
    Set<DWORD>(initiate, 4, 5);
    Script(Reply(0));
    ASSERT_TRUE(Run(initiate));
    // Network 2, node 1, index 2, subindex 1 and a 4-byte object length make 10 bytes.
    EXPECT_EQ(lower.exchanges.back().request.size(), 10u);

    CCommand_DCS_Orim2 segment(0x30015);
    Set<BYTE>(segment, 0, 9); // announces 9, gives 2
    // In the ORIM2 flag byte bit 0 is the toggle and bit 1 marks the last segment.
    Set<BYTE>(segment, 1, 0x02 | 0x01);
    SetOctets(segment, 2, {0xC1, 0xC2});
    // The answer repeats the toggle but not the last bit. The locks are freed all the same,
    // because for a write the bit in the request decides; the ZUNA2 gateway goes by the device's
    // answer.
    Script(Reply(0, {2, 0x01}));
    ASSERT_TRUE(Run(segment));
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{2, 0x03, 0xC1, 0xC2}));
    EXPECT_EQ(Returned<BYTE>(segment, 1), 2);
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_FALSE(lower.protocolLockHeld);
}

TEST_F(Orim2TranslationTest, HistoryRangeResultPresetsTheReplyAndNeverReturnsUndefinedBytes)
{
    CCommand_DCS_Orim2 range(0x30040);
    // Each id takes 2 bytes, so the 4 bytes given hold two, and the count is sent as 2 instead of
    // 3.
    Set<WORD>(range, 0, 3); // three ids announced, two given
    SetOctets(range, 1, {0x01, 0x00, 0x02, 0x00});
    Script(Reply(0, {0x10, 0, 0, 0}));
    ASSERT_TRUE(Run(range));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x80);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{2, 0, 0x01, 0x00, 0x02, 0x00}));
    EXPECT_EQ(Returned<DWORD>(range, 1), 0x10u);

    CCommand_DCS_Orim2 result(0x30041);
    Set<DWORD>(result, 0, 0);
    Set<WORD>(result, 1, 6);
    Set<BYTE>(result, 2, 1);
    Script(Reply(0, {0xD1, 0xD2})); // 2 of the 6 bytes asked for
    ASSERT_TRUE(Run(result));
    EXPECT_EQ(lower.exchanges.back().opCode, 0x81);
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0, 0, 0, 0, 6, 0, 1}));
    // The reply buffer is laid out beforehand for the 4-byte code and the 6 bytes asked for. Two
    // data bytes arrive, and the other four read as zeros.
    EXPECT_EQ(lower.exchanges.back().preset.size(), 10u);
    EXPECT_EQ(ReturnedOctets(result, 1), (Bytes{0xD1, 0xD2, 0, 0, 0, 0}));
}

// The clone must be of the same concrete class, carry the parameters added before cloning and keep
// both layer ids. The base gateway has no commands of its own: it clones to null and refuses to
// process.
TEST(GatewayCloneTest, CloneHasItsOwnCommandsAndTheNamedParameters)
{
    CGatewayZuna2ToTarloSerialV2 gateway;
    const BYTE nodeId = 7;
    ASSERT_TRUE(gateway.AddParameter("NodeId", &nodeId, 1));
    // The caller owns the clone, so it goes straight into a unique_ptr.
    std::unique_ptr<CGateway> pClone(gateway.Clone());
    ASSERT_NE(pClone, nullptr);
    EXPECT_NE(dynamic_cast<CGatewayZuna2ToTarloSerialV2*>(pClone.get()), nullptr);
    BYTE value = 0;
    EXPECT_TRUE(pClone->GetParameter("NodeId", &value, 1, nullptr));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(pClone->GetUpperLayerId(), DEVICE_COMMAND_SET_LAYER);
    EXPECT_EQ(pClone->GetLowerLayerId(), PROTOCOL_STACK_LAYER);

    CGatewayDCStoPS base;
    EXPECT_EQ(base.Clone(), nullptr);
    CCommand_DCS_Zuna2 command(0x20010);
    EXPECT_FALSE(base.ProcessCommand(&command, nullptr, nullptr, nullptr));
}
} // namespace

// ---- The translation against the simulated nodes ---------------------------------------------

namespace
{
TEST(SimulatedOrim2Test, LongObjectReadThroughReadObjectAndSegments)
{
    // The node keeps a pointer to the dictionary and the manager one to the node, so they are
    // declared in this order and destroyed in reverse.
    zsim::ObjectDictionary objects;
    Bytes text(300);
    // The running alphabet makes lost, repeated or swapped bytes show in the final comparison.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<BYTE>('a' + i % 26);
    objects.AddDomain(0x1008, 0, zsim::OdAccess::ReadOnly, text);
    zsim::Orim2SerialV2Node node(&objects);
    CScriptedSerialV2Manager lower;
    lower.pNode = &node;
    CGatewayOrim2ToTarloSerialV2 gateway;
    auto run = [&](CCommandRoot& command) {
        return gateway.ProcessCommand(&command, &lower, StackHandle(), nullptr);
    };

    CCommand_DCS_Orim2 read(0x30010);
    Set<BYTE>(read, 1, 1);
    Set<WORD>(read, 2, 0x1008);
    EXPECT_FALSE(run(read));
    EXPECT_EQ(ErrorCode(read), k_Error_Device_SegmentedTransferRequired);
    EXPECT_EQ(ReturnedOctets(read, 1), (Bytes{0x2C, 0x01, 0, 0})); // 300

    Bytes received;
    BYTE toggle = 0;
    // The gateway's lock tells whether segments remain: it is freed after the last one. The limit
    // of 10 keeps a transfer that never ends from hanging the test.
    for (int i = 0; i < 10 && gateway.IsLocked(); ++i)
    {
        CCommand_DCS_Orim2 segment(0x30014);
        Set<BYTE>(segment, 0, toggle);
        ASSERT_TRUE(run(segment));
        const Bytes data = ReturnedOctets(segment, 3);
        EXPECT_EQ(Returned<BYTE>(segment, 1), data.size());
        received.insert(received.end(), data.begin(), data.end());
        // The toggle is bit 0 here, so it runs 0, 1, 0 and so on, starting at 0 for the first
        // segment.
        toggle ^= 1;
    }
    EXPECT_EQ(received, text);
    EXPECT_FALSE(lower.protocolLockHeld);
}

TEST(SimulatedOrim2Test, HistoryBufferInRanges)
{
    zsim::ObjectDictionary objects;
    zsim::Orim2SerialV2Node node(&objects);
    node.history = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CScriptedSerialV2Manager lower;
    lower.pNode = &node;
    CGatewayOrim2ToTarloSerialV2 gateway;

    CCommand_DCS_Orim2 range(0x30040);
    Set<WORD>(range, 0, 1);
    SetOctets(range, 1, {0x05, 0x00});
    ASSERT_TRUE(gateway.ProcessCommand(&range, &lower, StackHandle(), nullptr));
    // The range request returns the number of bytes in the history, 10; the result command then
    // fetches them by offset and length.
    EXPECT_EQ(Returned<DWORD>(range, 1), 10u);

    CCommand_DCS_Orim2 result(0x30041);
    Set<DWORD>(result, 0, 6);
    Set<WORD>(result, 1, 6); // 4 left from offset 6: the rest reads as zeros
    Set<BYTE>(result, 2, 1);
    ASSERT_TRUE(gateway.ProcessCommand(&result, &lower, StackHandle(), nullptr));
    // Offsets 6 to 9 hold 7, 8, 9, 10; offsets 10 and 11 lie past the end.
    EXPECT_EQ(ReturnedOctets(result, 1), (Bytes{7, 8, 9, 10, 0, 0}));
}

TEST(SimulatedZuna2Test, SegmentAnnouncingMoreThanItCarries)
{
    zsim::ObjectDictionary objects;
    objects.AddString(0x1008, 0, zsim::OdAccess::Const, "ZUNA2-SIM!");
    zsim::Zuna2SerialV2Node node(&objects);
    // The string has 10 characters, so an overstatement of 10 makes the control byte claim 20.
    node.overstateNextSegment = 10; // announces 20, carries 10
    CScriptedSerialV2Manager lower;
    lower.pNode = &node;
    CGatewayZuna2ToTarloSerialV2 gateway;

    CCommand_DCS_Zuna2 initiate(0x20012);
    Set<WORD>(initiate, 0, 0x1008);
    Set<BYTE>(initiate, 2, 1);
    ASSERT_TRUE(gateway.ProcessCommand(&initiate, &lower, StackHandle(), nullptr));
    CCommand_DCS_Zuna2 segment(0x20014);
    ASSERT_TRUE(gateway.ProcessCommand(&segment, &lower, StackHandle(), nullptr));
    EXPECT_EQ(lower.exchanges.back().request, (Bytes{0x00, 0x00}));
    // The returned control byte is exactly 10: the length is corrected, and bit 7 is clear, so
    // this was the last segment and the lock is freed.
    EXPECT_EQ(Returned<BYTE>(segment, 1), 10);
    EXPECT_EQ(ReturnedOctets(segment, 2).size(), 10u);
    EXPECT_FALSE(gateway.IsLocked());
}
} // namespace

}  // namespace
}  // namespace SerialV2TranslationTestLocal
