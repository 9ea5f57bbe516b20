// "PLC" on the controller "ZUNA P", end to end: the commands go through the virtual layer to
// the simulated controller over "INFOTEAM SERIAL"; the tests read the requests on the line, the
// controller's objects and the journals of the drives behind its port 1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Drive2OnZuna2Accesses.h"
#include "OnZunaP.h"
#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Drive.h"
#include "core/ErrorCodes.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace PlcOnZunaPTestLocal
{
namespace
{
using namespace orimtest;
using zsim::Cia402State;
using zsim::ZunaPControllerValues;
using zuna2test::Accesses;
using zuna2test::AccessesOf;
using zuna2test::CGatewayClock;
using zuna2test::IdentityService;
using zuna2test::R;
using zuna2test::ReturnedUnsigned;
using zuna2test::W;

constexpr BYTE k_ReadObject = 0x10;
constexpr BYTE k_WriteObject = 0x11;
constexpr BYTE k_SendNmtService = 0x0E;
constexpr BYTE k_SendLssFrame = 0x30;

class PlcOnZunaP : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CZunaPWorld>("PLC");
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    // The controller itself: node 0 on port 0.
    template <class TCommand> static TCommand OnController(TCommand command)
    {
        AddressTo(command, 0, 0);
        return command;
    }
    // The request block of the only request on the line: op-code, then its fields.
    Bytes OnlyRequest()
    {
        const auto requests = world->Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? Bytes{} : Bytes(requests[0].begin() + 1, requests[0].end());
    }

    std::unique_ptr<CZunaPWorld> world;
};

// The general commands of "PLC" reach the controller's own objects (before, every one of them
// but the object access reached the dispatch and failed with code 0, sending nothing).
TEST_F(PlcOnZunaP, GeneralReadsReturnTheControllersObjects)
{
    using V = ZunaPControllerValues;
    struct SCase
    {
        CCommandRoot command;
        std::vector<UINT64> returned;
    };
    SCase cases[] = {
        {CCommand_VCS_Common(0x12), {2}},
        {CCommand_VCS_Common(0x22), {V::k_DeviceType}},
        // Hardware, software, application number and version.
        {CCommand_VCS_Common(0x21), {V::k_Versions[1], V::k_Versions[0], V::k_Versions[2],
                                     V::k_Versions[3]}},
        {IdentityService(0x30001), {V::k_VendorId}},
        {IdentityService(0x30002), {V::k_DeviceType}},
        {IdentityService(0x30004), {V::k_ProductCode}},
        {IdentityService(0x30005), {V::k_RevisionNumber}},
        {IdentityService(0x30006), {V::k_SerialNumber}},
        // The service byte, zero-extended to four bytes.
        {IdentityService(0x30010), {V::k_ServiceByte}},
    };
    for (SCase& c : cases)
    {
        SCOPED_TRACE(c.command.GetCommandId());
        AddressTo(c.command, 0, 0);
        ASSERT_TRUE(world->Run(c.command)) << std::hex << ErrorOf(c.command);
        for (size_t i = 0; i < c.returned.size(); ++i)
            EXPECT_EQ(ReturnedUnsigned(c.command, static_cast<int>(i)), c.returned[i]) << i;
    }
    EXPECT_EQ(ReturnedBytes(cases[8].command, 0), (Bytes{V::k_ServiceByte, 0, 0, 0}));

    CCommandRoot name = OnController(IdentityService(0x30003));
    ASSERT_TRUE(world->Run(name)) << std::hex << ErrorOf(name);
    const Bytes text = ReturnedBytes(name, 0);
    EXPECT_EQ(std::string(text.begin(), text.end()), V::k_DeviceName);
}

TEST_F(PlcOnZunaP, ErrorHistoryEntriesCountFromSubindexOne)
{
    CCommand_VCS_Common first = OnController(CCommand_VCS_Common(0x13));
    Set<BYTE>(first, 0, 1);
    ASSERT_TRUE(world->Run(first)) << std::hex << ErrorOf(first);
    EXPECT_EQ(Returned<DWORD>(first, 0), ZunaPControllerValues::k_ErrorHistory[1]);
    // Op-code, port, index, subindex, node.
    EXPECT_EQ(OnlyRequest(), (Bytes{k_ReadObject, 0, 0x03, 0x10, 0x02, 0}));

    // 255 + 1 is subindex 0 in 8 bits: the count.
    world->ClearJournals();
    CCommand_VCS_Common wrapped = OnController(CCommand_VCS_Common(0x13));
    Set<BYTE>(wrapped, 0, 255);
    ASSERT_TRUE(world->Run(wrapped)) << std::hex << ErrorOf(wrapped);
    EXPECT_EQ(Returned<DWORD>(wrapped, 0), 2u);
    EXPECT_EQ(OnlyRequest(), (Bytes{k_ReadObject, 0, 0x03, 0x10, 0x00, 0}));
}

TEST_F(PlcOnZunaP, WritesOfTheControllersObjects)
{
    CCommandRoot service = OnController(IdentityService(0x30011));
    Set<DWORD>(service, 0, 0x12345678);
    ASSERT_TRUE(world->Run(service)) << std::hex << ErrorOf(service);
    EXPECT_EQ(world->Objects().Value(0x5000, 0), (Bytes{0x78}));

    CCommand_VCS_Common clear = OnController(CCommand_VCS_Common(0x11));
    ASSERT_TRUE(world->Run(clear)) << std::hex << ErrorOf(clear);
    EXPECT_EQ(world->Objects().Value(0x1003, 0), (Bytes{0}));

    for (DWORD id : {0x10004u, 0x30014u})
    {
        world->Objects().Define(0x1010, 1, Bytes(4, 0));
        CCommandRoot store = OnController(IdentityService(id));
        ASSERT_TRUE(world->Run(store)) << std::hex << id << " " << ErrorOf(store);
        EXPECT_EQ(world->Objects().Value(0x1010, 1), (Bytes{'s', 'a', 'v', 'e'})) << std::hex << id;
    }
}

// Store and restore each sign their object in one expedited write, nothing else.
TEST_F(PlcOnZunaP, StoreAndRestoreAreOneWriteOfTheSignature)
{
    struct SCase
    {
        DWORD id;
        WORD index;
        Bytes signature;
    };
    const SCase cases[] = {{0x10004, 0x1010, {'s', 'a', 'v', 'e'}},
                           {0x10003, 0x1011, {'l', 'o', 'a', 'd'}}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        world->Objects().Define(c.index, 1, Bytes(4, 0));
        world->ClearJournals();
        CCommand_VCS_CanOpen command = OnController(CCommand_VCS_CanOpen(c.id));
        ASSERT_TRUE(world->Run(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(world->Objects().Value(c.index, 1), c.signature);
        EXPECT_EQ(world->OpCodes(), (std::vector<BYTE>{k_WriteObject}));
    }
}

TEST_F(PlcOnZunaP, IdsTheGatewayDoesNotServeFailWithoutStatusOrTraffic)
{
    for (DWORD id : {0x30012u, 0x30013u, 0x100171u})
    {
        SCOPED_TRACE(id);
        CCommandRoot command = OnController(IdentityService(id));
        EXPECT_FALSE(world->Run(command));
        EXPECT_EQ(ErrorOf(command), 0u);
    }
    EXPECT_TRUE(world->Requests().empty());
}

// The port is the command's, else the handle's (a "ZUNA P" handle has port 1).
TEST_F(PlcOnZunaP, ThePortIsTheCommandsElseTheHandles)
{
    world->Drive().Add(0x2101, 0, zsim::OdAccess::ReadOnly, 1, 0x42, "Byte");
    CCommand_VCS_CanOpen drive = GetObject(0x2101, 0, 1);
    AddressTo(drive, CZunaPWorld::k_DriveNode, std::nullopt);
    ASSERT_TRUE(world->Run(drive)) << std::hex << ErrorOf(drive);
    EXPECT_EQ(ReturnedBytes(drive, 0), (Bytes{0x42}));
    EXPECT_EQ(OnlyRequest(), (Bytes{k_ReadObject, 1, 0x01, 0x21, 0x00, CZunaPWorld::k_DriveNode}));

    world->ClearJournals();
    CCommand_VCS_CanOpen controller = OnController(GetObject(0x5000, 0, 1));
    ASSERT_TRUE(world->Run(controller)) << std::hex << ErrorOf(controller);
    EXPECT_EQ(OnlyRequest(), (Bytes{k_ReadObject, 0, 0x00, 0x50, 0x00, 0}));
}

// Asked for more than the object holds: what was read is returned and counted.
TEST_F(PlcOnZunaP, GetObjectReturnsWhatWasReadOfTheAskedLength)
{
    world->Drive().AddDomain(0x2100, 0, zsim::OdAccess::ReadOnly, Pattern(6));
    CCommand_VCS_CanOpen get = GetObject(0x2100, 0, 10);
    AddressTo(get, CZunaPWorld::k_DriveNode, std::nullopt);
    ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(ReturnedBytes(get, 0), Pattern(6));
    EXPECT_EQ(Returned<DWORD>(get, 1), 6u);
}

TEST_F(PlcOnZunaP, GotoSafeStateTouchesNothing)
{
    CCommand_VCS_Common safe(0x14);
    AddressTo(safe, CZunaPWorld::k_Zuna2Node, CZunaPWorld::k_DrivePort);
    world->Zuna2().SetState(Cia402State::OperationEnabled);
    ASSERT_TRUE(world->Run(safe)) << std::hex << ErrorOf(safe);
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_EQ(world->Zuna2().State(), Cia402State::OperationEnabled);
}

// Frames, NMT and LSS go to a port: they need "PortNumber" and no node.
TEST_F(PlcOnZunaP, BusServicesNameAPortOnly)
{
    CCommand_VCS_CanOpen nmt(0x10013);
    Set<WORD>(nmt, 0, 5);
    Set<WORD>(nmt, 1, 0x01);
    AddressTo(nmt, std::nullopt, 2);
    ASSERT_TRUE(world->Run(nmt)) << std::hex << ErrorOf(nmt);
    // Op-code, port, node identifier, command specifier.
    EXPECT_EQ(OnlyRequest(), (Bytes{k_SendNmtService, 2, 5, 0, 0x01, 0}));

    // Of ten bytes, the first eight go out.
    world->ClearJournals();
    CCommand_VCS_CanOpen lss(0x10020);
    const Bytes data = Pattern(10);
    lss.SetParameterData(0, data.data(), static_cast<DWORD>(data.size()));
    AddressTo(lss, std::nullopt, 1);
    ASSERT_TRUE(world->Run(lss)) << std::hex << ErrorOf(lss);
    EXPECT_EQ(Returned<DWORD>(lss, 0), 0u);
    const Bytes request = OnlyRequest();
    ASSERT_GE(request.size(), 2u);
    EXPECT_EQ(request[0], k_SendLssFrame);
    EXPECT_EQ(Bytes(request.begin() + 2, request.end()), Bytes(data.begin(), data.begin() + 8));
}

// The reset is the NMT to the node on its port, with no pause after it; the wait then reads the
// node's error register until it answers.
TEST_F(PlcOnZunaP, ResetSendsTheNmtToTheNodeOnItsPort)
{
    CGatewayClock clock(1);
    CCommand_VCS_Common reset(0x10);
    Set<BOOL>(reset, 0, FALSE);
    AddressTo(reset, CZunaPWorld::k_DriveNode, CZunaPWorld::k_DrivePort);
    ASSERT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
    // Op-code, port, node identifier, command specifier.
    EXPECT_EQ(OnlyRequest(), (Bytes{k_SendNmtService, CZunaPWorld::k_DrivePort,
                                    CZunaPWorld::k_DriveNode, 0, 0x81, 0}));
    EXPECT_TRUE(clock.Sleeps().empty());

    world->ClearJournals();
    CCommand_VCS_Common withWait = OnController(CCommand_VCS_Common(0x10));
    Set<BOOL>(withWait, 0, TRUE);
    ASSERT_TRUE(world->Run(withWait)) << std::hex << ErrorOf(withWait);
    EXPECT_EQ(world->OpCodes(), (std::vector<BYTE>{k_SendNmtService, k_ReadObject}));
    EXPECT_TRUE(clock.Sleeps().empty());
}

// The state commands of a node under the ids of "DRIVE", on the ZUNA2 drive behind port 1.
class PlcStateOnZunaP : public PlcOnZunaP
{
protected:
    CCommand_VCS_Drive StateCommand(DWORD id)
    {
        CCommand_VCS_Drive command(id);
        AddressTo(command, CZunaPWorld::k_Zuna2Node, std::nullopt);
        return command;
    }
    Accesses Journaled() { return AccessesOf(world->Zuna2().Objects().Journal()); }
};

TEST_F(PlcStateOnZunaP, SetEnableStateFromEachState)
{
    struct SCase
    {
        Cia402State from;
        BOOL result;
        Accesses accesses;
    };
    const SCase cases[] = {
        {Cia402State::SwitchedOn, TRUE,
         {R(0x6041, 0), W(0x6040, 0, 0x010F), R(0x6041, 0)}},
        {Cia402State::OperationEnabled, TRUE, {R(0x6041, 0)}},
        {Cia402State::FaultReactionActive, FALSE, {R(0x6041, 0)}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.from));
        world->Zuna2().SetState(c.from);
        world->ClearJournals();
        CCommand_VCS_Drive enable = StateCommand(0x100177);
        EXPECT_EQ(world->Run(enable), c.result);
        EXPECT_EQ(ErrorOf(enable), c.result ? 0u : k_Error_DeviceLayer_InFault) << std::hex << ErrorOf(enable);
        EXPECT_EQ(Journaled(), c.accesses);
    }
    EXPECT_EQ(world->Zuna2().State(), Cia402State::FaultReactionActive);
}

TEST_F(PlcStateOnZunaP, ClearFaultAndDisable)
{
    world->Zuna2().InjectFault();
    CCommand_VCS_Drive clear = StateCommand(0x100170);
    ASSERT_TRUE(world->Run(clear)) << std::hex << ErrorOf(clear);
    // The state (in fault), then only the fault reset: the history stays.
    EXPECT_EQ(Journaled(), (Accesses{R(0x6041, 0), W(0x6040, 0, 0x0080)}));

    world->Zuna2().SetState(Cia402State::OperationEnabled);
    world->ClearJournals();
    CCommand_VCS_Drive disable = StateCommand(0x100176);
    ASSERT_TRUE(world->Run(disable)) << std::hex << ErrorOf(disable);
    EXPECT_EQ(Journaled(), (Accesses{R(0x6041, 0), W(0x6040, 0, 0x0000), R(0x6041, 0)}));
    EXPECT_EQ(world->Zuna2().State(), Cia402State::SwitchOnDisabled);
}

TEST_F(PlcStateOnZunaP, StateWaitEndsAfterOneSecond)
{
    CGatewayClock clock(300);
    world->Zuna2().SetStuck(true);
    CCommand_VCS_Drive enable = StateCommand(0x100177);
    EXPECT_FALSE(world->Run(enable));
    EXPECT_EQ(ErrorOf(enable), k_Error_TimeoutExecutingCommand);
    // The first controlword stays written; no other follows.
    const Accesses writes = AccessesOf(EntriesOf(world->Zuna2().Objects().Journal(), Kind::Write));
    EXPECT_EQ(writes, (Accesses{W(0x6040, 0, 0x0006)}));
}
} // namespace
} // namespace PlcOnZunaPTestLocal
} // namespace
