// Homing, profile moves, the state machine, inputs and outputs and the position
// marker of "DRIVE 2" and "DRIVE" on the simulated ZUNA, over "CANopen" and
// "TARLO_RS232": each test runs once per virtual device (a "DRIVE" id is the
// "DRIVE 2" id minus 0x100000) and link, and reads the drive's journal.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "Drive2OnZuna2Accesses.h"
#include "DriveOnZuna.h"
#include "commands/Command_VCS_Drive.h"
#include "commands/Command_VCS_Drive2.h"
#include "core/ErrorCodes.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace DriveOnZunaMotionAndStateTestLocal
{
using namespace zunatest;
using zsim::Cia402State;

namespace
{
constexpr WORD k_Controlword = 0x6040;
constexpr WORD k_Statusword = 0x6041;

using Param = std::tuple<const char*, ZunaLink>;

class DriveOnZunaMotionAndStateTest : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        world = std::make_unique<CZunaWorld>(Link(), VirtualDevice());
        ASSERT_NE(world->Handle(), nullptr);
    }
    void TearDown() override { world.reset(); }

    const char* VirtualDevice() const { return std::get<0>(GetParam()); }
    ZunaLink Link() const { return std::get<1>(GetParam()); }
    bool OnDrive() const { return std::string(VirtualDevice()) == k_Drive; }

    // The command of the "DRIVE 2" id, or its "DRIVE" twin.
    // Kept in its own class: the virtual device accepts the commands of its own
    // set only.
    std::unique_ptr<CCommandRoot> Command(DWORD drive2Id) const
    {
        if (OnDrive())
            return std::make_unique<CCommand_VCS_Drive>(drive2Id - 0x100000);
        return std::make_unique<CCommand_VCS_Drive2>(drive2Id);
    }
    template <class T> static void Set(CCommandRoot& command, int index, T value)
    {
        command.SetParameterData(index, &value, sizeof(value));
    }
    BOOL RunFresh(CCommandRoot& command)
    {
        world->Objects().ClearJournal();
        return world->Run(command);
    }
    Accesses Journaled() { return AccessesOf(world->DriveJournal()); }
    // The writes, each once: over "TARLO_RS232" a refused write is tried again the other way.
    Accesses Writes()
    {
        Accesses writes = WritesOf(world->DriveJournal());
        writes.erase(std::unique(writes.begin(), writes.end()), writes.end());
        return writes;
    }

    std::unique_ptr<CZunaWorld> world;
};

std::string ParamName(const ::testing::TestParamInfo<Param>& info)
{
    const std::string device = std::string(std::get<0>(info.param)) == k_Drive ? "Drive" : "Drive2";
    return device + "_" + (std::get<1>(info.param) == ZunaLink::CanOpen ? "CANopen" : "TarloRs232");
}

Accesses Controlwords(std::initializer_list<WORD> values)
{
    Accesses writes;
    for (WORD value : values)
        writes.push_back(W(k_Controlword, 0, value));
    return writes;
}
} // namespace

// ---- Homing
// ---------------------------------------------------------------------------------

TEST_P(DriveOnZunaMotionAndStateTest, HomingToleratesADriveWithoutItsHomeObjects)
{
    world->Objects().SetUnsigned(0x609A, 0, 1000);
    world->Objects().SetUnsigned(0x607C, 0, 0xFFFFFF9C); // -100
    // No threshold object: any failure is ignored. No home position: "Object does
    // not exist".
    world->Objects().FailNext(0x2080, 0, zsim::SdoAbort::kNoObject, 3, Kind::Read);
    world->Objects().FailNext(0x2081, 0, k_Error_Device_ObjectDoesNotExist, 3, Kind::Read);
    auto p_get = Command(0x200061);
    CCommandRoot& get = *p_get;
    ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(ErrorOf(get), 0u);
    EXPECT_EQ(Returned<DWORD>(get, 0), 1000u);
    EXPECT_EQ(Returned<int>(get, 3), -100);
    EXPECT_EQ(Returned<WORD>(get, 4), 0);
    EXPECT_EQ(Returned<int>(get, 5), 0);

    // "DefinePosition" there succeeds and writes nothing but the refused home
    // position.
    world->Objects().ClearFaults();
    world->Objects().FailNext(0x2081, 0, k_Error_Device_ObjectDoesNotExist, 3, Kind::Write);
    auto p_define = Command(0x200064);
    CCommandRoot& define = *p_define;
    Set<int>(define, 0, 5000);
    ASSERT_TRUE(RunFresh(define)) << std::hex << ErrorOf(define);
    EXPECT_EQ(ErrorOf(define), 0u);
    EXPECT_EQ(Writes(), (Accesses{W(0x2081, 0, 5000, k_Error_Device_ObjectDoesNotExist)}));

    // Any other failure of the home position still fails.
    world->Objects().ClearFaults();
    world->Objects().FailNext(0x2081, 0, zsim::SdoAbort::kGeneral, 3, Kind::Write);
    auto p_again = Command(0x200064);
    CCommandRoot& again = *p_again;
    Set<int>(again, 0, 1);
    EXPECT_FALSE(RunFresh(again));
    EXPECT_EQ(ErrorOf(again), zsim::SdoAbort::kGeneral);
}

TEST_P(DriveOnZunaMotionAndStateTest, FindHomeStopHomingAndHomingState)
{
    auto p_find = Command(0x200060);
    CCommandRoot& find = *p_find;
    Set<signed char>(find, 0, -1);
    ASSERT_TRUE(RunFresh(find)) << std::hex << ErrorOf(find);
    EXPECT_EQ(Writes(), (Accesses{W(0x6098, 0, 0xFF), W(k_Controlword, 0, 0x000F),
                                  W(k_Controlword, 0, 0x001F)}));

    auto p_stop = Command(0x200063);
    CCommandRoot& stop = *p_stop;
    ASSERT_TRUE(RunFresh(stop));
    EXPECT_EQ(Writes(), Controlwords({0x001F, 0x000F}));
}

// ---- Motion
// ---------------------------------------------------------------------------------

TEST_P(DriveOnZunaMotionAndStateTest, MovesAndHaltsWriteTheirControlwords)
{
    struct Case
    {
        BOOL absolute;
        BOOL immediately;
        WORD controlword;
    };
    // The set-point handed over as CiA 402 has it: bit 4 rising with the move's bits, falling
    // once the drive has acknowledged it (ZUNA2's handler, shared).
    world->Drive().Machine().SetState(Cia402State::OperationEnabled);
    for (const Case& c : {Case{TRUE, TRUE, 0x003F}, Case{TRUE, FALSE, 0x001F},
                          Case{FALSE, TRUE, 0x007F}, Case{FALSE, FALSE, 0x005F}})
    {
        SCOPED_TRACE(c.controlword);
        auto p_move = Command(0x200123);
        CCommandRoot& move = *p_move;
        Set<int>(move, 0, -2);
        Set<BOOL>(move, 1, c.absolute);
        Set<BOOL>(move, 2, c.immediately);
        ASSERT_TRUE(RunFresh(move)) << std::hex << ErrorOf(move);
        EXPECT_EQ(Writes(), (Accesses{W(0x607A, 0, 0xFFFFFFFE), W(k_Controlword, 0, c.controlword),
                                      W(k_Controlword, 0, c.controlword & ~0x0010)}));
        // A halt empties the set-point buffer for the next case.
        auto p_halt = Command(0x200122);
        ASSERT_TRUE(RunFresh(*p_halt));
    }
    for (DWORD halt : {0x200122u, 0x200132u})
    {
        SCOPED_TRACE(halt);
        auto p_command = Command(halt);
        CCommandRoot& command = *p_command;
        ASSERT_TRUE(RunFresh(command));
        EXPECT_EQ(Writes(), Controlwords({0x010F}));
    }
    // In profile velocity mode, which the velocity move reads first.
    world->Objects().SetUnsigned(0x6061, 0, 3);
    auto p_velocity = Command(0x200133);
    CCommandRoot& velocity = *p_velocity;
    Set<int>(velocity, 0, 300);
    ASSERT_TRUE(RunFresh(velocity));
    EXPECT_EQ(Writes(), (Accesses{W(0x60FF, 0, 300), W(k_Controlword, 0, 0x000F)}));

    auto p_window = Command(0x200126);
    CCommandRoot& window = *p_window;
    ASSERT_TRUE(RunFresh(window));
    EXPECT_EQ(Writes(), (Accesses{W(0x6067, 0, 0xFFFFFFFF), W(0x6068, 0, 0)}));
}

// ---- State machine
// --------------------------------------------------------------------------

TEST_P(DriveOnZunaMotionAndStateTest, EnableDisableAndQuickStop)
{
    struct Case
    {
        DWORD command;
        Cia402State from;
        std::initializer_list<WORD> controlwords;
        bool succeeds;
        DWORD code;
    };
    const Case cases[] = {
        {0x200177, Cia402State::SwitchOnDisabled, {0x0006, 0x000F, 0x010F}, true, 0},
        {0x200177, Cia402State::OperationEnabled, {}, true, 0},
        {0x200177, Cia402State::Fault, {}, false, k_Error_DeviceLayer_InFault},
        {0x200176, Cia402State::OperationEnabled, {0x0000}, true, 0},
        {0x200176, Cia402State::Fault, {}, true, 0},
        {0x200176, Cia402State::SwitchOnDisabled, {}, true, 0},
        {0x200176, Cia402State::FaultReactionActive, {}, false, 0},
        {0x200179, Cia402State::SwitchOnDisabled, {}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.command << " from " << int(c.from));
        world->Drive().Machine().SetState(c.from);
        auto p_command = Command(c.command);
        CCommandRoot& command = *p_command;
        EXPECT_EQ(RunFresh(command), c.succeeds ? TRUE : FALSE);
        EXPECT_EQ(ErrorOf(command), c.code) << std::hex << ErrorOf(command);
        EXPECT_EQ(Writes(), Controlwords(c.controlwords));
    }

    // Quick stop from Operation enabled: the controlword, and no wait after it.
    world->Drive().Machine().SetState(Cia402State::OperationEnabled);
    auto p_quickStop = Command(0x200179);
    CCommandRoot& quickStop = *p_quickStop;
    ASSERT_TRUE(RunFresh(quickStop)) << std::hex << ErrorOf(quickStop);
    const Accesses accesses = Journaled();
    EXPECT_EQ(Writes(), Controlwords({0x0002}));
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(accesses.back(), W(k_Controlword, 0, 0x0002));
    EXPECT_EQ(std::count(accesses.begin(), accesses.end(), R(k_Statusword, 0)), 1);
}

TEST_P(DriveOnZunaMotionAndStateTest, StateQueriesAndOperationMode)
{
    struct Case
    {
        Cia402State state;
        BOOL disabled, enabled, fault, quickStopped;
    };
    const Case cases[] = {
        {Cia402State::SwitchOnDisabled, TRUE, FALSE, FALSE, FALSE},
        {Cia402State::OperationEnabled, FALSE, TRUE, FALSE, FALSE},
        {Cia402State::QuickStopActive, FALSE, FALSE, FALSE, TRUE},
        {Cia402State::Fault, FALSE, FALSE, TRUE, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state));
        world->Drive().Machine().SetState(c.state);
        const std::pair<DWORD, BOOL> queries[] = {{0x200171, c.disabled},
                                                  {0x200172, c.enabled},
                                                  {0x200173, c.fault},
                                                  {0x200175, c.quickStopped}};
        for (const auto& [id, expected] : queries)
        {
            auto p_query = Command(id);
            CCommandRoot& query = *p_query;
            ASSERT_TRUE(world->Run(query)) << std::hex << id;
            EXPECT_EQ(Returned<BOOL>(query, 0), expected) << std::hex << id;
        }
    }

    world->Objects().SetUnsigned(0x6061, 0, 0xFF);
    auto p_get = Command(0x200174);
    CCommandRoot& get = *p_get;
    ASSERT_TRUE(world->Run(get));
    EXPECT_EQ(Returned<signed char>(get, 0), -1);

    // Over "TARLO_RS232" with the object transfer refused, the mode goes in an OD
    // transfer whose pad byte carries the sign.
    if (world->Line())
        world->Line()->RefuseTransfer(zsim::ZunaTransfer::Object);
    auto p_set = Command(0x200178);
    CCommandRoot& set = *p_set;
    Set<signed char>(set, 0, -3);
    ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
    EXPECT_EQ(Writes(), (Accesses{W(0x6060, 0, 0xFD)}));
    if (world->Line())
    {
        const auto transfers = world->Line()->OdTransfers();
        ASSERT_FALSE(transfers.empty());
        EXPECT_EQ(transfers.back().index, 0x6060);
        EXPECT_EQ(transfers.back().words, (Bytes{0xFD, 0xFF}));
    }
}

// ---- Inputs, outputs, position marker
// -------------------------------------------------------

TEST_P(DriveOnZunaMotionAndStateTest, PositionMarkerAndFunctionalityWords)
{
    world->Objects().SetUnsigned(0x2071, 0x02, 0xF0FF);
    world->Drive().Machine().Motion().SetHighestFunctionality(0x2070, 0);
    auto p_deactivate = Command(0x200093);
    CCommandRoot& deactivate = *p_deactivate;
    Set<WORD>(deactivate, 0, 0x0102); // input 2: the low byte
    ASSERT_TRUE(RunFresh(deactivate)) << std::hex << ErrorOf(deactivate);
    Accesses expected;
    for (int value = 15; value >= 0; --value)
        expected.push_back(W(0x2070, 0x02, WORD(value), value ? 0x06090031 : 0));
    expected.push_back(W(0x2071, 0x02, 0xF0F7));
    EXPECT_EQ(Writes(), expected);

    world->Drive().Machine().Motion().SetHighestFunctionality(0x2070, 0xFFFF);
    auto p_activate = Command(0x200092);
    CCommandRoot& activate = *p_activate;
    Set<WORD>(activate, 0, 1);
    Set<BOOL>(activate, 1, FALSE);
    ASSERT_TRUE(RunFresh(activate)) << std::hex << ErrorOf(activate);
    EXPECT_EQ(Writes(), (Accesses{W(0x2070, 1, 3), W(0x2071, 2, 0xF0FF), W(0x2071, 3, 0),
                                  W(0x2071, 4, 0x0008)}));

    for (const auto& [index, subIndex] : {std::pair<WORD, BYTE>{0, 1}, {1, 5}, {2, 6}})
    {
        auto p_read = Command(0x200095);
        CCommandRoot& read = *p_read;
        Set<WORD>(read, 0, index);
        ASSERT_TRUE(RunFresh(read));
        EXPECT_EQ(Journaled(), (Accesses{R(0x2074, subIndex)}));
    }
}

TEST_P(DriveOnZunaMotionAndStateTest, CommandsTheZunaDoesNotCarryOutAreRefused)
{
    // Analog input configuration, position compare, velocity window, interpolated
    // position.
    for (DWORD id : {0x200072u, 0x200080u, 0x200135u, 0x200140u, 0x200150u, 0x200202u})
    {
        auto p_command = Command(id);
        CCommandRoot& command = *p_command;
        EXPECT_FALSE(RunFresh(command)) << std::hex << id;
        EXPECT_TRUE(Journaled().empty()) << std::hex << id;
    }
}

INSTANTIATE_TEST_SUITE_P(DevicesAndLinks, DriveOnZunaMotionAndStateTest,
                         ::testing::Combine(::testing::Values(k_Drive2, k_Drive), ZunaLinks()),
                         ParamName);
} // namespace DriveOnZunaMotionAndStateTestLocal
} // namespace
