// The "TARLO_RS232" protocol gateway over a real RS-232 port (a pseudo-terminal) to a simulated
// ZUNA node: the acknowledge sequence on the line, the lock kept between exchanges, and the
// failures the node can cause.

#include <gtest/gtest.h>

#include "SerialGatewayWorld.h"
#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "protocol/TarloSerialV1/GatewayTarloSerialV1ToI.h"

namespace SerialV1GatewayTestLocal
{
namespace
{

using namespace serial_gateway;

namespace
{
class SerialV1Gateway : public ::testing::Test
{
protected:
    SerialV1Gateway()
    {
        world.objects.Define(0x1000, 0, {0x92, 0x01, 0x02, 0x00});
    }
    BOOL Run(CCommandRoot& command)
    {
        return gateway.ProcessCommand(&command, &world.Manager(), world.Handle(), nullptr);
    }
    CCommand_PS_TarloSerialV1 Exchange(BYTE opCode, const Bytes& data, BYTE keepLock = 0)
    {
        CCommand_PS_TarloSerialV1 command(0x10001);
        Set<BYTE>(command, 0, opCode);
        SetOctets(command, 2, data);
        Set<BYTE>(command, 4, keepLock);
        command.SetTimeout(500);
        return command;
    }

    SerialGatewayWorld<zsim::SerialV1ZunaResponder> world;
    CGatewayTarloSerialV1ToRS232 gateway;
};
} // namespace

TEST_F(SerialV1Gateway, ExampleFrameRunsTheAcknowledgeSequenceOnTheLine)
{
    CCommand_PS_TarloSerialV1 command = Exchange(0x10, {0x61, 0x62, 0x63});
    ASSERT_TRUE(Run(command)) << std::hex << ErrorCode(command);
    // The PC's bytes: op-code, then (after 'O') the rest, then 'O' twice for the answer.
    ASSERT_TRUE(world.Device().WaitReceived(10, 2000));
    const Bytes received = world.Device().Received();
    ASSERT_GE(received.size(), 8u);
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 8),
              (Bytes{0x10, 0x01, 0x61, 0x62, 0x63, 0x00, 0xF1, 0xF4}));
    EXPECT_EQ(Bytes(received.begin() + 8, received.end()), (Bytes{'O', 'O'}));
    const Bytes sent = world.Device().Sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 3), (Bytes{'O', 'O', 0x00}));

    EXPECT_EQ(Parameter<BYTE>(command, 1), 1);
    EXPECT_EQ(Parameter<WORD>(command, 3), 0xF4F1);
    EXPECT_EQ(Octets(command, 2), (Bytes{0x61, 0x62, 0x63, 0x00}));
    // The node reads object 0x6261 sub 0x63, which it does not have.
    EXPECT_EQ(ReturnedOctets(command, 2), (Bytes{0x00, 0x00, 0x02, 0x06, 0, 0, 0, 0}));
    EXPECT_EQ(Returned<BYTE>(command, 1), 3);
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(SerialV1Gateway, RefusedOpCodeFailsBeforeTheRestIsSent)
{
    world.Node([](zsim::SerialV1ZunaNode& node) { node.refuseOpCodes = 1; });
    CCommand_PS_TarloSerialV1 command = Exchange(0x10, {0x61, 0x62, 0x63});
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_SerialV1_NegativeAcknowledge);
    EXPECT_EQ(world.Device().Received(), Bytes{0x10});
    EXPECT_TRUE(ReturnedOctets(command, 2).empty());
    EXPECT_FALSE(gateway.IsLocked());
}

TEST_F(SerialV1Gateway, BadAnswerCrcIsRejectedAndNoAnswerTimesOut)
{
    world.Node([](zsim::SerialV1ZunaNode& node) { node.corruptAnswerCrcs = 1; });
    CCommand_PS_TarloSerialV1 command = Exchange(0x10, {0x00, 0x10, 0x00, 0x01});
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_SerialV1_BadCrc);
    ASSERT_TRUE(world.Device().WaitReceived(10, 2000));
    EXPECT_EQ(world.Device().Received().back(), 'F');

    world.Node([](zsim::SerialV1ZunaNode& node) { node.dropAnswers = 1; });
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_ReadingRS232Data);

    // The node is in step again.
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(ReturnedOctets(command, 2), (Bytes{0, 0, 0, 0, 0x92, 0x01, 0x02, 0x00}));
}

TEST_F(SerialV1Gateway, TooMuchDataIsRefusedBeforeWriting)
{
    CCommand_PS_TarloSerialV1 command = Exchange(0x11, Bytes(513, 0x11));
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(ErrorCode(command), k_Error_Internal);
    EXPECT_TRUE(world.Device().Received().empty());
}

TEST_F(SerialV1Gateway, KeptLockEndsWithSendFrameOrAbort)
{
    CCommand_PS_TarloSerialV1 kept = Exchange(0x10, {0x00, 0x10, 0x00, 0x01}, 1);
    ASSERT_TRUE(Run(kept));
    EXPECT_TRUE(gateway.IsLocked());

    // A frame without answer: the node takes NMT frames silently. It frees the kept lock.
    CCommand_PS_TarloSerialV1 send(0x10002);
    Set<BYTE>(send, 0, 0x0E);
    SetOctets(send, 2, {0x01, 0x00, 0x01, 0x00});
    send.SetTimeout(500);
    ASSERT_TRUE(Run(send)) << std::hex << ErrorCode(send);
    EXPECT_FALSE(gateway.IsLocked());
    EXPECT_EQ(world.Node([](zsim::SerialV1ZunaNode& node) { return node.requests.back().opCode; }),
              0x0E);

    ASSERT_TRUE(Run(kept));
    EXPECT_TRUE(gateway.IsLocked());
    CCommand_PS_TarloSerialV1 abort(0x10003);
    ASSERT_TRUE(Run(abort));
    EXPECT_FALSE(gateway.IsLocked());
}

}  // namespace
}  // namespace SerialV1GatewayTestLocal
