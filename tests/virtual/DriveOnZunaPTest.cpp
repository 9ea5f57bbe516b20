// "DRIVE" on a drive behind the controller "ZUNA P", end to end: the commands go through the
// virtual layer to the simulated controller over "INFOTEAM SERIAL", which carries them to the
// simulated ZUNA2 drive behind its port 1; the tests read the drive's journal.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Drive2OnZuna2Accesses.h"
#include "OnZunaP.h"
#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Drive.h"
#include "core/ErrorCodes.h"
#include "sim/devices/ErrorHistory.h"
#include "virtual/orim/GatewayDriveToOrim.h"
#include "virtual/orim/GatewayPlcToOrim.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace DriveOnZunaPTestLocal
{
namespace
{
using namespace orimtest;
using zsim::Cia402State;
using zuna2test::Accesses;
using zuna2test::AccessesOf;
using zuna2test::IdentityService;
using zuna2test::R;
using zuna2test::ReturnedUnsigned;
using zuna2test::W;

class DriveOnZunaP : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CZunaPWorld>("DRIVE");
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    // The command addressed to the ZUNA2 drive behind port 1.
    template <class TCommand> static TCommand ToDrive(TCommand command)
    {
        AddressTo(command, CZunaPWorld::k_Zuna2Node, CZunaPWorld::k_DrivePort);
        return command;
    }
    zsim::ObjectDictionary& Objects() { return world->Zuna2().Objects(); }
    Accesses Journaled() { return AccessesOf(Objects().Journal()); }
    BOOL RunFresh(CCommandRoot& command)
    {
        world->ClearJournals();
        return world->Run(command);
    }

    std::unique_ptr<CZunaPWorld> world;
};

TEST_F(DriveOnZunaP, CommandsAccessTheDriveBehindThePortInOrder)
{
    struct SCase
    {
        const char* name;
        std::function<CCommandRoot()> make;
        Accesses accesses;
        // Return parameter 0 when given.
        std::optional<UINT64> returned;
    };
    auto drive = [](DWORD id, std::function<void(CCommandRoot&)> parameters = {}) {
        return [=]() {
            CCommandRoot command = CCommand_VCS_Drive(id);
            if (parameters)
                parameters(command);
            return command;
        };
    };
    const SCase cases[] = {
        {"GetAnalogInput", drive(0x100075, [](CCommandRoot& c) { Set<WORD>(c, 0, 2); }),
         {R(0x207C, 2)}, 2345},
        {"StopHoming", drive(0x100063), {W(0x6040, 0, 0x001F), W(0x6040, 0, 0x000F)}, {}},
        // No poll of the controlword between the two.
        {"FindHome", drive(0x100060, [](CCommandRoot& c) { Set<INT8>(c, 0, -1); }),
         {W(0x6098, 0, 0xFF), W(0x6040, 0, 0x000F), W(0x6040, 0, 0x001F)}, {}},
        {"MoveToPosition relative, immediately",
         drive(0x100123,
               [](CCommandRoot& c) {
                   Set<INT32>(c, 0, -100);
                   Set<BOOL>(c, 1, FALSE);
                   Set<BOOL>(c, 2, TRUE);
               }),
         // The homing start before it left bit 4 set: cleared first, for a rising edge.
         {R(0x6061, 0), R(0x6041, 0), R(0x6040, 0), W(0x6040, 0, 0x000F), R(0x6041, 0), W(0x607A, 0, 0xFFFFFF9C),
          W(0x6040, 0, 0x007F), R(0x6041, 0), W(0x6040, 0, 0x006F)},
         {}},
        // Each move reads the mode display first.
        {"SetOperationMode profile velocity", drive(0x100178, [](CCommandRoot& c) { Set<INT8>(c, 0, 3); }),
         {W(0x6060, 0, 3)}, {}},
        {"MoveWithVelocity", drive(0x100133, [](CCommandRoot& c) { Set<INT32>(c, 0, 300); }),
         {R(0x6061, 0), W(0x60FF, 0, 300), W(0x6040, 0, 0x000F)}, {}},
        {"HaltVelocityMovement", drive(0x100132), {W(0x6040, 0, 0x010F)}, {}},
        {"GetMotorParameter", drive(0x100020),
         {R(0x6402, 0), R(0x6410, 1), R(0x6410, 2), R(0x6410, 3), R(0x6410, 5)}, {}},
        {"SetPositionRegulatorGain",
         drive(0x100001,
               [](CCommandRoot& c) {
                   Set<WORD>(c, 0, 10);
                   Set<WORD>(c, 1, 20);
                   Set<WORD>(c, 2, 30);
               }),
         {W(0x60FB, 1, 10), W(0x60FB, 2, 20), W(0x60FB, 3, 30)}, {}},
        {"SetOperationMode", drive(0x100178, [](CCommandRoot& c) { Set<INT8>(c, 0, -1); }),
         {W(0x6060, 0, 0xFF)}, {}},
        // The fault reset under both ids (the state machine's after a read of the state, which
        // a fault reaction under way would be waited out on); the history is not touched.
        {"ClearFault", drive(0x100170), {R(0x6041, 0), W(0x6040, 0, 0x0080)}, {}},
        {"ClearDeviceErrors", [] { return CCommandRoot(CCommand_VCS_Common(0x11)); },
         {W(0x6040, 0, 0x0080)}, {}},
        // Entry n is subindex n on a drive.
        {"GetDeviceErrorCode",
         [] {
             CCommandRoot command = CCommand_VCS_Common(0x13);
             Set<BYTE>(command, 0, 1);
             return command;
         },
         {R(0x1003, 1)}, 0x00008130},
    };
    // The error the history read finds; a drive that takes the move's set-point.
    zsim::AddError(Objects(), 0x8130);
    world->Zuna2().SetState(Cia402State::OperationEnabled);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCommandRoot command = ToDrive(c.make());
        ASSERT_TRUE(RunFresh(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(Journaled(), c.accesses);
        if (c.returned)
        {
            EXPECT_EQ(ReturnedUnsigned(command, 0), *c.returned);
        }
    }
}

TEST_F(DriveOnZunaP, MovementStateIsTargetReachedBit)
{
    for (bool reached : {false, true})
    {
        SCOPED_TRACE(reached);
        world->Zuna2().SetState(reached ? Cia402State::OperationEnabled
                                        : Cia402State::SwitchOnDisabled);
        CCommand_VCS_Drive state = ToDrive(CCommand_VCS_Drive(0x100101));
        // The simulated drive shows bit 10 in operation enabled when no move runs.
        Objects().OnRead(0x6041, 0, [reached](const zsim::OdEntry&, std::vector<uint8_t>& value) {
            value = {0x37, static_cast<uint8_t>(reached ? 0x06 : 0x02)};
            return 0u;
        });
        ASSERT_TRUE(RunFresh(state)) << std::hex << ErrorOf(state);
        EXPECT_EQ(Returned<BOOL>(state, 0), reached ? 1 : 0);
    }
}

TEST_F(DriveOnZunaP, HomingParametersWithoutHomePositionOrThreshold)
{
    // A drive without 0x2081: the controller reports "Object does not exist".
    Objects().FailNext(0x2081, 0, k_Error_Device_ObjectDoesNotExist, 1, Kind::Read);
    CCommand_VCS_Drive get = ToDrive(CCommand_VCS_Drive(0x100061));
    ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(ErrorOf(get), 0u);
    EXPECT_EQ(Returned<WORD>(get, 4), 500u);
    EXPECT_EQ(Returned<INT32>(get, 5), 0);

    // A threshold that cannot be read returns 0; the home position still decides.
    Objects().SetUnsigned(0x2081, 0, 777);
    Objects().FailNext(0x2080, 0, 0x06090011, 1, Kind::Read);
    CCommand_VCS_Drive again = ToDrive(CCommand_VCS_Drive(0x100061));
    ASSERT_TRUE(RunFresh(again)) << std::hex << ErrorOf(again);
    EXPECT_EQ(Returned<WORD>(again, 4), 0u);
    EXPECT_EQ(Returned<INT32>(again, 5), 777);

    // Another failure of the home position is the command's.
    Objects().FailNext(0x2081, 0, 0x06010002, 1, Kind::Write);
    CCommand_VCS_Drive set = ToDrive(CCommand_VCS_Drive(0x100062));
    // The homing's acceleration and speeds, which a drive refuses at 0.
    Set<DWORD>(set, 0, 1000);
    Set<DWORD>(set, 1, 200);
    Set<DWORD>(set, 2, 20);
    EXPECT_FALSE(RunFresh(set));
    EXPECT_NE(ErrorOf(set), 0u);
    EXPECT_EQ(Journaled().size(), 6u);
}

TEST_F(DriveOnZunaP, EnableAndDisableThroughTheController)
{
    CCommand_VCS_Drive enable = ToDrive(CCommand_VCS_Drive(0x100177));
    ASSERT_TRUE(RunFresh(enable)) << std::hex << ErrorOf(enable);
    EXPECT_EQ(AccessesOf(EntriesOf(Objects().Journal(), Kind::Write)),
              (Accesses{W(0x6040, 0, 0x0006), W(0x6040, 0, 0x000F), W(0x6040, 0, 0x010F)}));
    EXPECT_EQ(world->Zuna2().State(), Cia402State::OperationEnabled);

    CCommand_VCS_Drive query = ToDrive(CCommand_VCS_Drive(0x100172));
    ASSERT_TRUE(RunFresh(query)) << std::hex << ErrorOf(query);
    EXPECT_EQ(Returned<BOOL>(query, 0), 1);

    CCommand_VCS_Drive disable = ToDrive(CCommand_VCS_Drive(0x100176));
    ASSERT_TRUE(RunFresh(disable)) << std::hex << ErrorOf(disable);
    EXPECT_EQ(world->Zuna2().State(), Cia402State::SwitchOnDisabled);

    // Fault reaction active: no way to enable, nothing written, the code of a drive in fault.
    world->Zuna2().SetState(Cia402State::FaultReactionActive);
    CCommand_VCS_Drive refused = ToDrive(CCommand_VCS_Drive(0x100177));
    EXPECT_FALSE(RunFresh(refused));
    EXPECT_EQ(ErrorOf(refused), k_Error_DeviceLayer_InFault) << std::hex << ErrorOf(refused);
    EXPECT_EQ(Journaled(), (Accesses{R(0x6041, 0)}));

    // The safe state from fault is no transition.
    world->Zuna2().SetState(Cia402State::Fault);
    CCommand_VCS_Common safe = ToDrive(CCommand_VCS_Common(0x14));
    ASSERT_TRUE(RunFresh(safe)) << std::hex << ErrorOf(safe);
    EXPECT_EQ(Journaled(), (Accesses{R(0x6041, 0)}));
}

TEST_F(DriveOnZunaP, AStateTheDriveDoesNotReachIsAwaitedForOneSecond)
{
    // Each look at the gateways' clock moves it by 100 ms.
    zuna2test::CGatewayClock clock(100);
    // The controlword is taken, but the drive stays where it is.
    Objects().OnWrite(0x6040, 0, [](const zsim::OdEntry&, const std::vector<uint8_t>&) { return 0u; });
    CCommand_VCS_Drive enable = ToDrive(CCommand_VCS_Drive(0x100177));
    EXPECT_FALSE(RunFresh(enable));
    EXPECT_EQ(ErrorOf(enable), k_Error_TimeoutExecutingCommand);
    // The state before the first write, then the wait's reads until more than 1000 ms passed.
    const Journal journal = Objects().Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(AccessesOf(EntriesOf(journal, Kind::Write)), (Accesses{W(0x6040, 0, 0x0006)}));
    EXPECT_EQ(EntriesOf(journal, Kind::Read, 0x6041).size(), 1u + 11u);
}

TEST_F(DriveOnZunaP, ServicesAndLssSendNothing)
{
    for (DWORD id : {0x30001u, 0x30010u, 0x30011u, 0x30014u, 0x30016u})
    {
        SCOPED_TRACE(id);
        CCommandRoot command = ToDrive(IdentityService(id));
        EXPECT_FALSE(world->Run(command));
        EXPECT_EQ(ErrorOf(command), 0u);
    }
    CCommand_VCS_CanOpen lss(0x10020);
    const Bytes data = Pattern(8);
    lss.SetParameterData(0, data.data(), static_cast<DWORD>(data.size()));
    AddressTo(lss, std::nullopt, CZunaPWorld::k_DrivePort);
    EXPECT_FALSE(world->Run(lss));
    EXPECT_EQ(ErrorOf(lss), 0u);
    EXPECT_EQ(Returned<DWORD>(lss, 0), 0u);
    EXPECT_TRUE(world->Requests().empty());
}

// Without a device handle, nothing gives a port: "DRIVE" fails before any access even with a
// node, and its "GetObject" returns no data; "PLC" takes port 1 for the node and returns the
// asked number of zero bytes when the read cannot run.
TEST(OrimAddress, DriveNeedsAPortPlcDefaultsIt)
{
    CGatewayDriveToOrim drive;
    CCommand_VCS_CanOpen driveGet = GetObject(0x2100, 0, 6);
    AddressTo(driveGet, 2, std::nullopt);
    EXPECT_FALSE(drive.ProcessCommand(&driveGet, nullptr, nullptr, nullptr));
    EXPECT_EQ(ErrorOf(driveGet), k_Error_BadParameter);
    EXPECT_TRUE(ReturnedBytes(driveGet, 0).empty());
    EXPECT_EQ(Returned<DWORD>(driveGet, 1), 0u);

    CGatewayPlcToOrim plc;
    CCommand_VCS_CanOpen plcGet = GetObject(0x2100, 0, 6);
    AddressTo(plcGet, std::nullopt, std::nullopt);
    EXPECT_FALSE(plc.ProcessCommand(&plcGet, nullptr, nullptr, nullptr));
    EXPECT_EQ(ReturnedBytes(plcGet, 0), Bytes(6, 0));
    EXPECT_EQ(Returned<DWORD>(plcGet, 1), 0u);
}
} // namespace
} // namespace DriveOnZunaPTestLocal
} // namespace
