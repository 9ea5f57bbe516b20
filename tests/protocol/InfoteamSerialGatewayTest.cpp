// The "INFOTEAM SERIAL" protocol gateway over a real RS-232 port (a pseudo-terminal) to a
// simulated ORIM controller: the frame on the line, the controller's acknowledges and repeats,
// and the answer limits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <thread>

#include "SerialGatewayWorld.h"
#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "protocol/InfoteamSerial/GatewayInfoteamSerialToI.h"

namespace InfoteamSerialGatewayTestLocal
{
namespace
{

using namespace serial_gateway;

namespace
{
class InfoteamSerialGateway : public ::testing::Test
{
protected:
    InfoteamSerialGateway() { world.objects.Define(0x1000, 0, {0x91, 0x01, 0x00, 0x00}); }
    BOOL Run(CCommandRoot& command)
    {
        return gateway.ProcessCommand(&command, &world.Manager(), world.Handle(), nullptr);
    }
    static CCommand_PS_InfoteamSerial Package(DWORD id, const Bytes& data, WORD chunkSize)
    {
        CCommand_PS_InfoteamSerial command(id);
        Set<DWORD>(command, 0, static_cast<DWORD>(data.size()));
        Set<WORD>(command, 1, chunkSize);
        Set<BYTE>(command, 2, 1);
        Set<DWORD>(command, 3, 0xDEADBEEF); // not read
        SetOctets(command, 4, data);
        command.SetTimeout(500);
        return command;
    }
    static CCommand_PS_InfoteamSerial Operation(BYTE opCode, const Bytes& data, BYTE keepLock = 0)
    {
        CCommand_PS_InfoteamSerial command(0x20002);
        Set<DWORD>(command, 0, static_cast<DWORD>(data.size() + 2));
        Set<WORD>(command, 1, static_cast<WORD>(data.size() + 2));
        Set<BYTE>(command, 2, 0xFF);
        Set<BYTE>(command, 4, 0xF1);
        Set<BYTE>(command, 5, opCode);
        SetOctets(command, 6, data);
        Set<BYTE>(command, 7, keepLock);
        command.SetTimeout(500);
        return command;
    }

    SerialGatewayWorld<zsim::InfoteamSerialOrimResponder> world;
    CGatewayInfoteamSerialToRS232 gateway;
};
} // namespace

TEST_F(InfoteamSerialGateway, ExampleFrameAndChecksumOnTheLine)
{
    CCommand_PS_InfoteamSerial command = Package(0x20001, {0x61, 0x62, 0x63}, 3);
    ASSERT_TRUE(Run(command)) << std::hex << ErrorCode(command);
    ASSERT_TRUE(world.Device().WaitReceived(15, 2000));
    EXPECT_EQ(world.Device().Received(), (Bytes{0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0xD6,
                                                0x9D, 0x00, 0x00, 0x61, 0x62, 0x63, 0xF0}));
    EXPECT_EQ(Parameter<DWORD>(command, 3), 0x9DD6u);
    // The controller answers an unknown plain package with its first byte and status 1.
    EXPECT_EQ(ReturnedOctets(command, 2), (Bytes{0x61, 0x01}));
    EXPECT_EQ(Returned<DWORD>(command, 0), 2u);
}

TEST_F(InfoteamSerialGateway, ChunkSizeAbove132WritesNothing)
{
    CCommand_PS_InfoteamSerial big = Package(0x20004, Bytes(132, 0x11), 132);
    ASSERT_TRUE(Run(big)) << std::hex << ErrorCode(big);
    ASSERT_TRUE(world.Device().WaitReceived(143, 2000));
    world.Device().ClearJournal();

    CCommand_PS_InfoteamSerial tooBig = Package(0x20004, Bytes(132, 0x11), 133);
    EXPECT_FALSE(Run(tooBig));
    EXPECT_EQ(ErrorCode(tooBig), k_Error_InfoteamSerial_ChunkSizeTooHigh);
    EXPECT_TRUE(world.Device().Received().empty());

    CCommand_PS_InfoteamSerial empty = Package(0x20001, {}, 0);
    EXPECT_FALSE(Run(empty));
    EXPECT_EQ(ErrorCode(empty), k_Error_Internal);
    EXPECT_TRUE(world.Device().Received().empty());
}

TEST_F(InfoteamSerialGateway, ThreeRepeatRequestsFail)
{
    world.Node([](zsim::InfoteamSerialOrimNode& node) { node.repeatRequests = 3; });
    CCommand_PS_InfoteamSerial command = Operation(0x10, {0x00, 0x00, 0x10, 0x00, 0x01});
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_InfoteamSerial_RepeatAcknowledge);
    // Three whole frames went out.
    world.Device().WaitReceived(3 * (11 + 7), 2000);
    EXPECT_EQ(world.Device().Received().size(), 3u * (11 + 7));
}

TEST_F(InfoteamSerialGateway, OperationAnswersAndDamagedOnes)
{
    CCommand_PS_InfoteamSerial command = Operation(0x10, {0x00, 0x00, 0x10, 0x00, 0x01});
    ASSERT_TRUE(Run(command)) << std::hex << ErrorCode(command);
    EXPECT_EQ(Returned<BYTE>(command, 2), 0xF1);
    EXPECT_EQ(ReturnedOctets(command, 3), (Bytes{0, 0, 0, 0, 0x91, 0x01, 0x00, 0x00}));

    // Two damaged answers are asked for again; the third is taken and reported.
    world.Node([](zsim::InfoteamSerialOrimNode& node) { node.corruptAnswers = 2; });
    ASSERT_TRUE(Run(command));
    world.Node([](zsim::InfoteamSerialOrimNode& node) { node.corruptAnswers = 3; });
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_InfoteamSerial_BadCrc);
    EXPECT_TRUE(ReturnedOctets(command, 3).empty());
    world.Node([](zsim::InfoteamSerialOrimNode& node) { node.truncateAnswers = 3; });
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_InfoteamSerial_BadData);
    EXPECT_TRUE(world.WaitForNode([](zsim::InfoteamSerialOrimNode& node) {
        const auto& acks = node.answerAcks;
        return acks.size() >= 3 && acks[acks.size() - 3] == 0x0F && acks[acks.size() - 2] == 0x0F &&
               acks.back() == 0xF0;
    }));

    world.Node([](zsim::InfoteamSerialOrimNode& node) { node.dropAnswers = 1; });
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_ReadingRS232Data);
}

TEST_F(InfoteamSerialGateway, KeptLockEndsWithKeepLockZeroOrAbort)
{
    CCommand_PS_InfoteamSerial kept = Operation(0x12, {0x00, 0x00, 0x10, 0x00, 0x01}, 1);
    ASSERT_TRUE(Run(kept));
    EXPECT_TRUE(gateway.IsLocked());
    CCommand_PS_InfoteamSerial abort(0x20003);
    ASSERT_TRUE(Run(abort));
    EXPECT_FALSE(gateway.IsLocked());
}

// "Send only" puts the frame on the line and leaves the answer there; "receive only" takes it:
// the two together carry what one plain package does.
TEST_F(InfoteamSerialGateway, SendOnlyAndReceiveOnlySplitOnePackage)
{
    CCommand_PS_InfoteamSerial send = Package(0x20004, {0x61, 0x62, 0x63}, 3);
    ASSERT_TRUE(Run(send)) << std::hex << ErrorCode(send);
    EXPECT_EQ(Parameter<DWORD>(send, 3), 0x9DD6u);
    EXPECT_EQ(send.GetReturnParameterLength(2), 0u);
    ASSERT_TRUE(world.Device().WaitReceived(14, 2000));
    EXPECT_EQ(world.Device().Received().size(), 14u) << "the answer is not acknowledged yet";
    EXPECT_FALSE(gateway.IsLocked());

    CCommand_PS_InfoteamSerial receive(0x20005);
    receive.SetTimeout(500);
    ASSERT_TRUE(Run(receive)) << std::hex << ErrorCode(receive);
    EXPECT_EQ(ReturnedOctets(receive, 2), (Bytes{0x61, 0x01}));
    EXPECT_EQ(Returned<DWORD>(receive, 0), 2u);
    ASSERT_TRUE(world.Device().WaitReceived(15, 2000));
    EXPECT_EQ(world.Device().Received().back(), 0xF0);
    EXPECT_FALSE(gateway.IsLocked());

    // Nothing is left to receive: the wait ends with the port's read error.
    CCommand_PS_InfoteamSerial nothing(0x20005);
    nothing.SetTimeout(100);
    EXPECT_FALSE(Run(nothing));
    EXPECT_EQ(ErrorCode(nothing), k_Error_ReadingRS232Data);
    EXPECT_EQ(Returned<DWORD>(nothing, 0), 0u);
    EXPECT_FALSE(gateway.IsLocked());
}

// The answer's checksum field is 32 bits, of which the high half must be 0: an answer with a
// right CRC but a high half set is refused and read again.
TEST_F(InfoteamSerialGateway, AChecksumFieldWithAHighHalfIsRefused)
{
    world.Node([](zsim::InfoteamSerialOrimNode& node) { node.highChecksumAnswers = 1; });
    CCommand_PS_InfoteamSerial command = Operation(0x10, {0x00, 0x00, 0x10, 0x00, 0x01});
    ASSERT_TRUE(Run(command)) << std::hex << ErrorCode(command);
    EXPECT_EQ(ReturnedOctets(command, 3), (Bytes{0, 0, 0, 0, 0x91, 0x01, 0x00, 0x00}));
    EXPECT_TRUE(world.WaitForNode([](zsim::InfoteamSerialOrimNode& node) {
        return node.answerAcks == std::vector<uint8_t>{0x0F, 0xF0};
    }));
}

// An operation's answer may carry 256 payload bytes, not one more.
TEST_F(InfoteamSerialGateway, OperationAnswersAreLimitedTo256Bytes)
{
    for (const size_t size : {256u, 257u})
    {
        world.Node([size](zsim::InfoteamSerialOrimNode& node) { node.padAnswersTo = size; });
        CCommand_PS_InfoteamSerial command = Operation(0x10, {0x00, 0x00, 0x10, 0x00, 0x01});
        const BOOL result = Run(command);
        EXPECT_EQ(result, size == 256 ? TRUE : FALSE) << size;
        EXPECT_EQ(ErrorCode(command), size == 256 ? 0u : k_Error_Internal) << size;
        EXPECT_EQ(Returned<DWORD>(command, 0), size == 256 ? 256u : 0u) << size;
        EXPECT_EQ(ReturnedOctets(command, 3).size(), size == 256 ? 255u : 0u) << size;
    }
}

// Each try at the answer has the command's whole time-out (3 s here): the repeat after an answer
// cut short is read although it comes later than the first try's start plus the time-out. The
// test sends the controller's answers itself, timed from what it sees on the line, with margins
// of a second: the first try begins as the request's acknowledge goes out; the answer cut short
// comes 2 s later, the PC waits one port time-out (200 ms) for its missing byte and asks for a
// repeat, so the second try ends no earlier than 5.2 s after the first began; the repeat comes
// at 4 s, 1 s after the first try's time-out.
TEST_F(InfoteamSerialGateway, EachTryAtTheAnswerHasItsOwnTimeOut)
{
    using std::chrono::milliseconds;
    constexpr int k_TimeoutMs = 3000;
    ASSERT_TRUE(world.Manager().SetPortSettings(world.Handle(), 115200, 200, FALSE, nullptr));
    // The controller acknowledges the request and leaves its answer to the test.
    world.Node([](zsim::InfoteamSerialOrimNode& node) { node.dropAnswers = 1; });
    const Bytes payload{0xF1, 0, 0, 0, 0, 0x91, 0x01, 0x00, 0x00};
    const uint16_t crc = zsim::InfoteamCrc(payload.data(), payload.size());
    Bytes answer{static_cast<BYTE>(payload.size()), 0, 0, 0, static_cast<BYTE>(crc),
                 static_cast<BYTE>(crc >> 8), 0, 0};
    answer.insert(answer.end(), payload.begin(), payload.end());
    const Bytes cutShort(answer.begin(), answer.end() - 1);
    constexpr size_t k_RequestBytes = 11 + 7;

    CCommand_PS_InfoteamSerial command = Operation(0x10, {0x00, 0x00, 0x10, 0x00, 0x01});
    command.SetTimeout(k_TimeoutMs);
    auto run = std::async(std::launch::async, [&] { return Run(command); });
    // The request's acknowledge is out: the first try begins.
    ASSERT_TRUE(world.Device().WaitAnswers(1, 10000));
    const auto firstTry = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(firstTry + milliseconds(2000));
    ASSERT_TRUE(world.Device().Inject(cutShort));
    ASSERT_TRUE(world.Device().WaitReceived(k_RequestBytes + 1, 10000));
    EXPECT_EQ(world.Device().Received().back(), 0x0F) << "the PC asks for a repeat";
    std::this_thread::sleep_until(firstTry + milliseconds(k_TimeoutMs + 1000));
    ASSERT_TRUE(world.Device().Inject(answer));

    ASSERT_TRUE(run.get()) << std::hex << ErrorCode(command);
    EXPECT_EQ(ReturnedOctets(command, 3), (Bytes{0, 0, 0, 0, 0x91, 0x01, 0x00, 0x00}));
    ASSERT_TRUE(world.Device().WaitReceived(k_RequestBytes + 2, 10000));
    EXPECT_EQ(world.Device().Received().back(), 0xF0) << "the repeat is accepted";
}

}  // namespace
}  // namespace InfoteamSerialGatewayTestLocal
