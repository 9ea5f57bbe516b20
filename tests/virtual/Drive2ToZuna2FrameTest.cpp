// The frame of the "DRIVE 2" gateway on the ZUNA2: refusals that leave the command untouched,
// the gateway lock, the node id of the objects, and the producer of the gateway's own errors.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Plc2.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "core/LayerParameter.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"
#include "Drive2OnZuna2.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Drive2ToZuna2FrameTestLocal
{
using namespace zuna2test;

namespace
{
HANDLE AsHandle(UINT_PTR value) { return reinterpret_cast<HANDLE>(value); }

CCommand_VCS_CanOpen GetObject(WORD index, DWORD length)
{
    CCommand_VCS_CanOpen command(0x10001);
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, 0);
    Set<DWORD>(command, 2, length);
    return command;
}

CLayerParameterStack NodeIdParameters(BYTE nodeId)
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    set.AddParameter("NodeId", &nodeId, 1, ODT_UINT8);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return stack;
}

class Drive2ToZuna2FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CZuna2World>(Zuna2Link::CanOpen);
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    std::unique_ptr<CZuna2World> world;
};
} // namespace

TEST_F(Drive2ToZuna2FrameTest, RefusalsLeaveTheCommandAsItWasAndTheLockFree)
{
    CGatewayDrive2ToZuna2 gateway;
    CLayerManagerBase* pDevices = world->DeviceManager();

    // Another thread holds the gateway: a command of layer 3 is refused before the lock is
    // asked for, so it does not wait out its time-out.
    std::promise<void> release;
    std::promise<void> held;
    auto holder = std::async(std::launch::async, [&] {
        gateway.Lock(0);
        held.set_value();
        release.get_future().wait();
        gateway.Unlock();
    });
    held.get_future().wait();
    CCommand_DCS_Zuna2 deviceCommand(0x20010);
    deviceCommand.SetTimeout(3000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(gateway.ProcessCommand(&deviceCommand, pDevices, nullptr, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(deviceCommand.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(deviceCommand.GetHeldErrorInfo(), nullptr);
    release.set_value();
    Await(holder, "the thread holding the gateway");

    // An id without handler: refused untouched, and the lock is given back.
    CCommand_VCS_Plc2 plcCommand(0x400021);
    EXPECT_FALSE(gateway.ProcessCommand(&plcCommand, pDevices, nullptr, nullptr));
    EXPECT_EQ(plcCommand.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(plcCommand.GetHeldErrorInfo(), nullptr);
    EXPECT_FALSE(gateway.IsLocked());
    auto next = std::async(std::launch::async, [&] {
        CCommand_VCS_Common type(0x22);
        type.SetTimeout(1000);
        const auto begin = std::chrono::steady_clock::now();
        gateway.ProcessCommand(&type, pDevices, AsHandle(0x3FFFF), nullptr);
        return std::make_pair(type.GetStatus(), std::chrono::steady_clock::now() - begin);
    });
    // Its handler ran at once (the device handle is not valid, which the status tells).
    const auto [status, took] = Await(next, "the next command");
    EXPECT_EQ(status, COMMAND_FAILED);
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST_F(Drive2ToZuna2FrameTest, ObjectsAreOnTheCommandsNodeElseTheHandles)
{
    zsim::Zuna2Drive other;
    world->AddCanDrive(other, 5);
    const BYTE five = 5;
    ASSERT_TRUE(world->Manager().SetParameter(DEVICE_COMMAND_SET_LAYER, world->Handle(), "NodeId",
                                              &five, 1, nullptr));
    other.Objects().ClearJournal();

    // Without a "NodeId" of its own the command reads node 5, the handle's.
    auto handles = GetObject(0x1000, 4);
    ASSERT_TRUE(world->Run(handles)) << std::hex << ErrorOf(handles);
    EXPECT_EQ(EntriesOf(other.Objects().Journal(), Kind::Read, 0x1000).size(), 1u);
    EXPECT_TRUE(world->DriveJournal().empty());

    const CLayerParameterStack nodeOne = NodeIdParameters(CZuna2World::k_NodeId);
    auto own = GetObject(0x1000, 4);
    own.SetLayerParameterStack(&nodeOne);
    ASSERT_TRUE(world->Run(own)) << std::hex << ErrorOf(own);
    EXPECT_EQ(EntriesOf(world->DriveJournal(), Kind::Read, 0x1000).size(), 1u);
    EXPECT_EQ(EntriesOf(other.Objects().Journal(), Kind::Read, 0x1000).size(), 1u);

    // A node id found nowhere: no object is touched, the status holds the lookup's error (the
    // command's own, as the device manager reports none for a handle it does not know), and the
    // return parameters are set all the same.
    CGatewayDrive2ToZuna2 gateway;
    auto lost = GetObject(0x1000, 10);
    EXPECT_FALSE(gateway.ProcessCommand(&lost, world->DeviceManager(), AsHandle(0x3FFFF), nullptr));
    EXPECT_EQ(lost.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(lost), k_Error_BadParameter);
    EXPECT_EQ(lost.GetReturnParameterLength(0), 0u);
    EXPECT_EQ(Returned<DWORD>(lost, 1), 0u);
    EXPECT_EQ(world->DriveJournal().size(), 1u);
    EXPECT_EQ(other.Objects().Journal().size(), 1u);
}

// The gateway's kept device commands carry what a command hands down below layer 4, and nothing
// once a command hands down nothing, in any order of commands with and without.
TEST(Drive2ToZuna2KeptCommands, CarryTheLayerParametersOfTheLastCommand)
{
    struct CProbe : CGatewayDrive2ToZuna2
    {
        using CGatewayVCStoFamily::m_kept;
    } gateway;
    CLayerParameterStack withFourOnTop = NodeIdParameters(7);
    CLayerParameterSet four(VIRTUAL_COMMAND_SET_LAYER);
    const BYTE nine = 9;
    four.AddParameter("NodeId", &nine, 1, ODT_UINT8);
    withFourOnTop.PushLayerParameterSet(four);
    CLayerParameterStack onlyFour;
    onlyFour.PushLayerParameterSet(four);
    const CLayerParameterStack none;
    const struct
    {
        const CLayerParameterStack* pHanded;
        int carried; // the layer-3 "NodeId" the kept commands carry, 0 for an empty stack
    } steps[] = {{&none, 0},          {&none, 0}, {&withFourOnTop, 7}, {&none, 0}, {&none, 0},
                 {&onlyFour, 0},      {&withFourOnTop, 7}, {&withFourOnTop, 7}, {&onlyFour, 0}};
    for (size_t step = 0; step < std::size(steps); ++step)
    {
        auto command = GetObject(0x1000, 4);
        command.SetLayerParameterStack(steps[step].pHanded);
        ASSERT_TRUE(gateway.InitSubCommands(&command));
        for (size_t role = 0; role < CKeptCommands::k_RoleCount; ++role)
        {
            CLayerParameterStack kept;
            ASSERT_TRUE(gateway.m_kept.Command(CKeptCommands::Role(role))->GetLayerParameterStack(&kept));
            BYTE nodeId = 0;
            kept.GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &nodeId, 1);
            EXPECT_EQ(kept.IsEmpty() != FALSE, steps[step].carried == 0) << "step " << step << ", role " << role;
            EXPECT_EQ(nodeId, steps[step].carried) << "step " << step << ", role " << role;
        }
    }
}

TEST_F(Drive2ToZuna2FrameTest, TheGatewaysOwnErrorsNameIt)
{
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 1));
    auto aborted = GetObject(0x1008, 10);
    EXPECT_FALSE(world->Run(aborted));
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 0));
    ASSERT_NE(aborted.GetHeldErrorInfo(), nullptr);
    const CErrorProducer* pProducer = aborted.GetHeldErrorInfo()->GetErrorProducer();
    ASSERT_NE(pProducer, nullptr);
    EXPECT_EQ(aborted.GetHeldErrorInfo()->GetErrorCode(), k_Error_CommandAbortedByUser);
    EXPECT_EQ(pProducer->GetKind(), VIRTUAL_COMMAND_SET_LAYER);
    EXPECT_EQ(pProducer->GetName(), "GatewayDrive2ToZuna2");
}
} // namespace Drive2ToZuna2FrameTestLocal
} // namespace
