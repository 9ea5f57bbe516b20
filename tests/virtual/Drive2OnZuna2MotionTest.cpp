// The operation modes and motion of "DRIVE 2" on the simulated ZUNA2, over "CANopen" and "TARLO
// SERIAL V2": profile moves and their controlwords, the statusword bits of a move and a homing,
// the homing start with its controlword poll, homing parameters, the IPM record and status, the
// encoder input's polarity, and the analog setpoints with their decimal notation.

#include <gtest/gtest.h>

#include <limits>

#include "commands/Command_VCS_Drive2.h"
#include "core/ErrorCodes.h"
#include "core/LayerManagerBase.h"
#include "sim/core/World.h"
#include "virtual/DriveMotionHandlers.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"
#include "Drive2OnZuna2Accesses.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Drive2OnZuna2MotionTestLocal
{
using namespace zuna2test;

namespace
{
constexpr WORD k_Controlword = 0x6040;
constexpr WORD k_Statusword = 0x6041;

class Drive2OnZuna2MotionTest : public Drive2OnZuna2AccessTest
{
protected:
    // The two BOOLEANs of "GetHomingState".
    std::pair<BOOL, BOOL> HomingState()
    {
        CCommand_VCS_Drive2 state(0x200065);
        EXPECT_TRUE(world->Run(state)) << std::hex << ErrorOf(state);
        return {Returned<BOOL>(state, 0), Returned<BOOL>(state, 1)};
    }
    BOOL TargetReached()
    {
        CCommand_VCS_Drive2 state(0x200101);
        EXPECT_TRUE(world->Run(state)) << std::hex << ErrorOf(state);
        return Returned<BOOL>(state, 0);
    }
    CCommand_VCS_Drive2 FindHome(INT8 method)
    {
        CCommand_VCS_Drive2 command(0x200060);
        Set<INT8>(command, 0, method);
        return command;
    }
};
} // namespace

// ---- Profile moves and the statusword -------------------------------------------------------

// CiA 402's set-point hand-over: the state and the controlword read, the target, bit 4 rising
// with the move's bits, the statusword read until the drive acknowledges, bit 4 falling.
TEST_P(Drive2OnZuna2MotionTest, MoveToPositionHandsItsSetPointOver)
{
    world->Drive().SetState(zsim::Cia402State::OperationEnabled);
    auto move = [](INT32 target, BOOL absolute, BOOL immediately) {
        CCommand_VCS_Drive2 command(0x200123);
        Set<INT32>(command, 0, target);
        Set<BOOL>(command, 1, absolute ? 9 : 0);
        Set<BOOL>(command, 2, immediately);
        return command;
    };
    struct Case
    {
        BOOL absolute, immediately;
        WORD controlword;
    };
    for (const Case& c : {Case{TRUE, TRUE, 0x003F}, Case{FALSE, TRUE, 0x007F}, Case{TRUE, FALSE, 0x001F},
                          Case{FALSE, FALSE, 0x005F}})
    {
        SCOPED_TRACE(c.controlword);
        CCommand_VCS_Drive2 command = move(-1000, c.absolute, c.immediately);
        ASSERT_TRUE(RunFresh(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(Journaled(), (Accesses{R(0x6061, 0), R(k_Statusword, 0), R(k_Controlword, 0),
                                         W(0x607A, 0, 0xFFFFFC18), W(k_Controlword, 0, c.controlword),
                                         R(k_Statusword, 0), W(k_Controlword, 0, c.controlword & ~0x0010)}));
        // A halt empties the buffer for the next case.
        CCommand_VCS_Drive2 halt(0x200122);
        ASSERT_TRUE(world->Run(halt)) << std::hex << ErrorOf(halt);
    }
}

// What the drive cannot take is refused with its code: outside operation enabled, and a set-point
// not for at once while the buffer holds one already, with nothing written; a hand-over left open
// is closed first; a set-point the drive does not acknowledge within the communication time-out
// fails with the time-out, bit 4 cleared; a refused target leaves the controlword unwritten.
TEST_P(Drive2OnZuna2MotionTest, MoveToPositionRefusesWhatTheDriveCannotTake)
{
    auto move = [](BOOL immediately) {
        CCommand_VCS_Drive2 command(0x200123);
        Set<INT32>(command, 0, 400000);
        Set<BOOL>(command, 1, TRUE);
        Set<BOOL>(command, 2, immediately);
        return command;
    };
    zsim::ObjectDictionary& od = world->Objects();
    CCommand_VCS_Drive2 disabled = move(TRUE);
    EXPECT_FALSE(RunFresh(disabled));
    EXPECT_EQ(ErrorOf(disabled), k_Error_DeviceLayer_NotEnabled);
    EXPECT_EQ(Journaled(), (Accesses{R(0x6061, 0), R(k_Statusword, 0)}));

    world->Drive().SetState(zsim::Cia402State::OperationEnabled);
    CCommand_VCS_Drive2 first = move(TRUE);
    ASSERT_TRUE(RunFresh(first)) << std::hex << ErrorOf(first);
    CCommand_VCS_Drive2 second = move(FALSE);
    ASSERT_TRUE(RunFresh(second)) << std::hex << ErrorOf(second);
    CCommand_VCS_Drive2 third = move(FALSE);
    EXPECT_FALSE(RunFresh(third));
    EXPECT_EQ(ErrorOf(third), k_Error_DeviceLayer_SetPointBufferFull);
    EXPECT_EQ(Journaled(), (Accesses{R(0x6061, 0), R(k_Statusword, 0), R(k_Controlword, 0)}));
    CCommand_VCS_Drive2 atOnce = move(TRUE);
    EXPECT_TRUE(RunFresh(atOnce)) << "one for at once takes over: " << std::hex << ErrorOf(atOnce);

    // A host that sets bit 4 and leaves it.
    od.Write(k_Controlword, 0, std::vector<uint8_t>{0x3F, 0x00});
    CCommand_VCS_Drive2 leftOpen = move(TRUE);
    ASSERT_TRUE(RunFresh(leftOpen)) << std::hex << ErrorOf(leftOpen);
    EXPECT_EQ(Writes(), (Accesses{W(k_Controlword, 0, 0x002F), W(0x607A, 0, 400000), W(k_Controlword, 0, 0x003F),
                                  W(k_Controlword, 0, 0x002F)}));

    // A drive whose statusword never shows the acknowledge.
    od.OnRead(k_Statusword, 0, [](const zsim::OdEntry&, std::vector<uint8_t>& value) {
        value = {0x37, 0x02};
        return 0u;
    });
    {
        // The time-out has passed at the first look at the clock after a read.
        CGatewayClock clock(world->ProtocolTimeout());
        CCommand_VCS_Drive2 unacknowledged = move(TRUE);
        EXPECT_FALSE(RunFresh(unacknowledged));
        EXPECT_EQ(ErrorOf(unacknowledged), k_Error_TimeoutExecutingCommand);
        EXPECT_EQ(Journaled(), (Accesses{R(0x6061, 0), R(k_Statusword, 0), R(k_Controlword, 0), W(0x607A, 0, 400000),
                                         W(k_Controlword, 0, 0x003F), R(k_Statusword, 0),
                                         W(k_Controlword, 0, 0x002F)}));
    }

    od.FailNext(0x607A, 0, zsim::SdoAbort::kValueTooHigh);
    CCommand_VCS_Drive2 refused = move(TRUE);
    EXPECT_FALSE(RunFresh(refused));
    EXPECT_EQ(ErrorOf(refused), zsim::SdoAbort::kValueTooHigh);
    EXPECT_EQ(Writes(), (Accesses{W(0x607A, 0, 400000, zsim::SdoAbort::kValueTooHigh)}));
}

TEST_P(Drive2OnZuna2MotionTest, MovementAndHomingStateFollowTheStatusword)
{
    // At rest the target is reached; a new set-point clears it until the enabled drive has
    // arrived, on a world clock the test moves on (real time again at the end).
    struct SManualClock
    {
        zsim::SimClock& clock = zsim::World::Get().Clock();
        SManualClock() { clock.SetManual(true); }
        ~SManualClock() { clock.SetManual(false); }
    } manual;
    world->Drive().SetState(zsim::Cia402State::OperationEnabled);
    EXPECT_TRUE(TargetReached());
    CCommand_VCS_Drive2 move(0x200123);
    Set<INT32>(move, 0, 500);
    Set<BOOL>(move, 1, TRUE);
    ASSERT_TRUE(world->Run(move));
    EXPECT_FALSE(TargetReached());
    EXPECT_FALSE(TargetReached()) << "under way";
    manual.clock.Advance(1000000);
    EXPECT_TRUE(TargetReached());

    // Homing: attained (on the current position), failed (a method the drive does not know),
    // both (a drive set to show them), as bits 12 and 13 show them once the drive has taken the
    // start up.
    CCommand_VCS_Drive2 homingMode(0x200178);
    Set<INT8>(homingMode, 0, 6);
    ASSERT_TRUE(world->Run(homingMode));
    struct Case
    {
        INT8 method;
        WORD shown;
        std::pair<BOOL, BOOL> state;
    };
    for (const Case& c : {Case{35, 0, {TRUE, FALSE}}, Case{16, 0, {FALSE, TRUE}},
                          Case{35, 0x3000, {TRUE, TRUE}}})
    {
        SCOPED_TRACE(c.shown);
        world->Drive().Motion().SetHomingOutcome(c.shown);
        CCommand_VCS_Drive2 home = FindHome(c.method);
        ASSERT_TRUE(world->Run(home)) << std::hex << ErrorOf(home);
        EXPECT_EQ(HomingState(), (std::pair<BOOL, BOOL>{FALSE, FALSE}));
        manual.clock.Advance(1000);
        EXPECT_EQ(HomingState(), c.state);
    }
    CCommand_VCS_Drive2 state(0x200065);
    ASSERT_TRUE(RunFresh(state));
    EXPECT_EQ(Journaled(), (Accesses{R(k_Statusword, 0)}));

    // A statusword that cannot be read: FALSE, with its error.
    world->Objects().FailNext(k_Statusword, 0, zsim::SdoAbort::kGeneral);
    EXPECT_FALSE(world->Run(state));
    EXPECT_EQ(ErrorOf(state), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(Returned<BOOL>(state, 0), FALSE);
}

// ---- Homing ---------------------------------------------------------------------------------

TEST_P(Drive2OnZuna2MotionTest, FindHomePollsTheControlwordWithinTheCommunicationTimeout)
{
    CGatewayClock clock(10);
    const DWORD timeout = world->ProtocolTimeout();
    ASSERT_GT(timeout, 20u);

    // The controlword reads back as written, bit 12 clear: one poll.
    CCommand_VCS_Drive2 home = FindHome(-3);
    ASSERT_TRUE(RunFresh(home)) << std::hex << ErrorOf(home);
    EXPECT_EQ(Journaled(), (Accesses{W(0x6098, 0, 0xFD), W(k_Controlword, 0, 0x000F),
                                     R(k_Controlword, 0), W(k_Controlword, 0, 0x001F)}));

    // Bit 12 held: polled until the time-out, then the homing starts all the same.
    world->Drive().Motion().HoldControlwordBit12(true);
    ASSERT_TRUE(RunFresh(home)) << std::hex << ErrorOf(home);
    EXPECT_EQ(ErrorOf(home), 0u);
    const size_t polls = EntriesOf(world->DriveJournal(), Kind::Read, k_Controlword).size();
    EXPECT_GE(polls, timeout / 10 / 2);
    EXPECT_LE(polls, timeout / 10);
    EXPECT_EQ(Writes().back(), W(k_Controlword, 0, 0x001F));

    // A failed poll ends the command before the start.
    world->Objects().FailNext(k_Controlword, 0, zsim::SdoAbort::kGeneral, 1, Kind::Read);
    EXPECT_FALSE(RunFresh(home));
    EXPECT_EQ(ErrorOf(home), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(Writes(), (Accesses{W(0x6098, 0, 0xFD), W(k_Controlword, 0, 0x000F)}));

    // A refused method ends it at once.
    world->Objects().FailNext(0x6098, 0, zsim::SdoAbort::kValueRange);
    EXPECT_FALSE(RunFresh(home));
    EXPECT_EQ(Journaled(), (Accesses{W(0x6098, 0, 0xFD, zsim::SdoAbort::kValueRange)}));
}

// A communication time-out of 0 cannot be had here: the layers below make no attempt at their
// locks under it, so no object would be reached at all. The poll's bound is shown instead by a
// time-out that has passed before the first read: none is made.
TEST_P(Drive2OnZuna2MotionTest, FindHomeReadsNothingOnceTheTimeoutHasPassed)
{
    CGatewayClock clock(world->ProtocolTimeout());
    world->Drive().Motion().HoldControlwordBit12(true);
    CCommand_VCS_Drive2 home = FindHome(1);
    ASSERT_TRUE(RunFresh(home)) << std::hex << ErrorOf(home);
    EXPECT_EQ(Journaled(), (Accesses{W(0x6098, 0, 1), W(k_Controlword, 0, 0x000F),
                                     W(k_Controlword, 0, 0x001F)}));
}

TEST_P(Drive2OnZuna2MotionTest, HomingParametersStopAndDefinePosition)
{
    CCommand_VCS_Drive2 set(0x200062);
    Set<DWORD>(set, 0, 1000);
    Set<DWORD>(set, 1, 200);
    Set<DWORD>(set, 2, 20);
    Set<INT32>(set, 3, -50);
    Set<WORD>(set, 4, 300);
    Set<INT32>(set, 5, -7);
    ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
    EXPECT_EQ(Journaled(), (Accesses{W(0x609A, 0, 1000), W(0x6099, 1, 200),
                                     W(0x6099, 2, 20), W(0x607C, 0, 0xFFFFFFCE),
                                     W(0x2080, 0, 300), W(0x2081, 0, 0xFFFFFFF9)}));

    CCommand_VCS_Drive2 get(0x200061);
    ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(Returned<DWORD>(get, 0), 1000u);
    EXPECT_EQ(Returned<DWORD>(get, 1), 200u);
    EXPECT_EQ(Returned<DWORD>(get, 2), 20u);
    EXPECT_EQ(Returned<INT32>(get, 3), -50);
    EXPECT_EQ(Returned<WORD>(get, 4), 300);
    EXPECT_EQ(Returned<INT32>(get, 5), -7);

    // The threshold may be missing: 0, and the command is that of the home position's read.
    world->Objects().FailNext(0x2080, 0, zsim::SdoAbort::kNoObject);
    ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(ErrorOf(get), 0u);
    EXPECT_EQ(Returned<WORD>(get, 4), 0);
    EXPECT_EQ(Returned<INT32>(get, 5), -7);
    EXPECT_EQ(Journaled().back(), R(0x2081, 0));
    // The home position may not: its failure is the command's.
    world->Objects().FailNext(0x2081, 0, zsim::SdoAbort::kNoObject);
    EXPECT_FALSE(RunFresh(get));
    EXPECT_EQ(ErrorOf(get), zsim::SdoAbort::kNoObject);
    EXPECT_EQ(Returned<WORD>(get, 4), 300);
    EXPECT_EQ(Returned<INT32>(get, 5), 0);

    CCommand_VCS_Drive2 define(0x200064);
    Set<INT32>(define, 0, 4096);
    ASSERT_TRUE(RunFresh(define));
    EXPECT_EQ(Journaled(), (Accesses{W(0x2081, 0, 4096)}));

    CCommand_VCS_Drive2 stop(0x200063);
    ASSERT_TRUE(RunFresh(stop));
    EXPECT_EQ(Journaled(), (Accesses{W(k_Controlword, 0, 0x001F), W(k_Controlword, 0, 0x000F)}));
}

// ---- Profiles, windows, halts, actual values ------------------------------------------------

TEST_P(Drive2OnZuna2MotionTest, FixedAndParameterWrites)
{
    struct Case
    {
        DWORD id;
        std::vector<DWORD> parameters; // each written with its own width
        Accesses writes;
    };
    // In profile velocity mode, which the velocity move reads first.
    world->Objects().SetUnsigned(0x6061, 0, 3);
    const Case cases[] = {
        {0x200124, {1, 2, 3}, {W(0x6081, 0, 1), W(0x6083, 0, 2), W(0x6084, 0, 3)}},
        {0x200134, {4, 5}, {W(0x6083, 0, 4), W(0x6084, 0, 5)}},
        {0x200125, {100, 20}, {W(0x6067, 0, 100), W(0x6068, 0, 20)}},
        {0x200135, {300, 40}, {W(0x606D, 0, 300), W(0x606E, 0, 40)}},
        {0x200126, {}, {W(0x6067, 0, 0xFFFFFFFF), W(0x6068, 0, 0)}},
        {0x200136, {}, {W(0x606D, 0, 0xFFFFFFFF), W(0x606E, 0, 0)}},
        {0x200122, {}, {W(k_Controlword, 0, 0x010F)}},
        {0x200132, {}, {W(k_Controlword, 0, 0x010F)}},
        {0x200133, {0xFFFFFED4}, {R(0x6061, 0), W(0x60FF, 0, 0xFFFFFED4), W(k_Controlword, 0, 0x000F)}},
        {0x200111, {0xFFFFFF85}, {W(0x2062, 0, 0xFFFFFF85)}},
        {0x200140, {8, 50}, {W(0x20C4, 2, 8), W(0x20C4, 3, 50)}},
        {0x200142, {}, {W(0x60C4, 6, 0), W(0x60C4, 6, 1)}},
        {0x200145, {}, {W(k_Controlword, 0, 0x001F)}},
        {0x200146, {}, {W(k_Controlword, 0, 0x010F)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id);
        CCommand_VCS_Drive2 command(c.id);
        for (size_t i = 0; i < c.parameters.size(); ++i)
            command.SetParameterData(static_cast<int>(i), &c.parameters[i],
                                     command.GetParameterLength(static_cast<int>(i)));
        ASSERT_TRUE(RunFresh(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(Journaled(), c.writes);
    }
}

TEST_P(Drive2OnZuna2MotionTest, ReadsReturnTheirObjectsBytes)
{
    struct Case
    {
        DWORD id;
        Accesses reads;
        std::vector<UINT64> values; // the return parameters' bytes
    };
    // Velocities of a drive that turns (it has made no move, so they are what its dictionary holds).
    world->Objects().SetUnsigned(0x606C, 0, 1500);
    world->Objects().SetUnsigned(0x2028, 0, 1400);
    const Case cases[] = {
        {0x200100, {R(0x6078, 0)}, {0xFF38}},     // -200
        {0x200105, {R(0x2027, 0)}, {0xFF9C}},     // -100
        {0x200102, {R(0x6064, 0)}, {0xFFFFF830}}, // -2000
        {0x200103, {R(0x606C, 0)}, {1500}},
        {0x200104, {R(0x2028, 0)}, {1400}},
        {0x200110, {R(0x2062, 0)}, {0}},
        {0x200121, {R(0x607A, 0)}, {0}},
        {0x200130, {R(0x60FF, 0)}, {0}},
        {0x200120, {R(0x6081, 0), R(0x6083, 0), R(0x6084, 0)}, {1000, 10000, 10000}},
        {0x200131, {R(0x6083, 0), R(0x6084, 0)}, {10000, 10000}},
        {0x200141, {R(0x20C4, 2), R(0x20C4, 3), R(0x60C4, 1)}, {4, 60, 32}},
        {0x200143, {R(0x60C4, 2)}, {32}},
        {0x200151, {R(0x2300, 2), R(0x2300, 3), R(0x2300, 4), R(0x607F, 0), R(0x60C5, 0)},
         {1, 1, 0, 25000, 0xFFFFFFFF}},
        {0x200161, {R(0x2300, 2), R(0x2300, 3), R(0x2300, 4), R(0x607F, 0), R(0x60C5, 0)},
         {1, 1, 0, 25000, 0xFFFFFFFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id);
        CCommand_VCS_Drive2 command(c.id);
        ASSERT_TRUE(RunFresh(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(Journaled(), c.reads);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(ReturnedUnsigned(command, static_cast<int>(i)), c.values[i]) << i;
    }

    // A failed read ends the sequence: what came before is returned, the rest is 0.
    world->Objects().FailNext(0x6083, 0, zsim::SdoAbort::kGeneral);
    CCommand_VCS_Drive2 profile(0x200120);
    EXPECT_FALSE(RunFresh(profile));
    EXPECT_EQ(Journaled(), (Accesses{R(0x6081, 0), R(0x6083, 0, zsim::SdoAbort::kGeneral)}));
    EXPECT_EQ(Returned<DWORD>(profile, 0), 1000u);
    EXPECT_EQ(Returned<DWORD>(profile, 1), 0u);
    EXPECT_EQ(Returned<DWORD>(profile, 2), 0u);
}

// ---- Interpolated position ------------------------------------------------------------------

TEST_P(Drive2OnZuna2MotionTest, PvtRecordsStatusAndTheBuffer)
{
    struct Case
    {
        INT32 position, velocity;
        BYTE time;
        Bytes record;
    };
    const Case cases[] = {
        {1000, -1, 10, {0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x0A}},
        {-1000, 250, 5, {0x18, 0xFC, 0xFF, 0xFF, 0xFA, 0x00, 0x00, 0x05}},
    };
    for (const Case& c : cases)
    {
        CCommand_VCS_Drive2 add(0x200144);
        Set<INT32>(add, 0, c.position);
        Set<INT32>(add, 1, c.velocity);
        Set<BYTE>(add, 2, c.time);
        ASSERT_TRUE(RunFresh(add)) << std::hex << ErrorOf(add);
        const Journal writes = EntriesOf(world->DriveJournal(), Kind::Write);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].index, 0x20C1);
        EXPECT_EQ(writes[0].bytes, c.record);
    }
    CCommand_VCS_Drive2 free(0x200143);
    ASSERT_TRUE(world->Run(free));
    EXPECT_EQ(Returned<DWORD>(free, 0), 30u);

    // A full buffer refuses the record, and the command says so.
    world->Drive().Motion().SetIpmBufferSize(0);
    CCommand_VCS_Drive2 add(0x200144);
    EXPECT_FALSE(RunFresh(add));
    EXPECT_EQ(ErrorOf(add), zsim::SdoAbort::kValueRange);

    // Each return parameter from its own bit: a word with that bit alone sets it and no other.
    // Trajectory running, then the warnings and the errors of underflow, overflow, velocity and
    // acceleration.
    const WORD bits[9] = {0x8000, 0x0001, 0x0002, 0x0004, 0x0008, 0x0100, 0x0200, 0x0400, 0x0800};
    for (int bit = -1; bit < 9; ++bit)
    {
        // -1: the bits no parameter reads.
        const WORD word = bit < 0 ? WORD(0x70F0) : bits[bit];
        Preset(0x20C4, 0x01, word);
        CCommand_VCS_Drive2 status(0x200147);
        ASSERT_TRUE(RunFresh(status)) << std::hex << ErrorOf(status);
        EXPECT_EQ(Journaled(), (Accesses{R(0x20C4, 0x01)}));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(Returned<BOOL>(status, i), i == bit ? TRUE : FALSE) << std::hex << word << " " << i;
    }
}

// ---- Master encoder and step/direction ------------------------------------------------------

TEST_P(Drive2OnZuna2MotionTest, EncoderInputWritesThePolarityOnlyWhenItChanges)
{
    const Accesses around = {W(0x2300, 2, 3), W(0x2300, 3, 4), W(0x607F, 0, 5000),
                             W(0x60C5, 0, 6000)};
    struct Case
    {
        DWORD id;
        BYTE held;
        bool readFails;
        bool writesPolarity;
    };
    for (const Case& c : {Case{0x200160, 1, false, false}, Case{0x200150, 0, false, true},
                          Case{0x200160, 0, true, false}})
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id << " " << int(c.held));
        Preset(0x2300, 0x04, c.held);
        if (c.readFails)
            world->Objects().FailNext(0x2300, 0x04, zsim::SdoAbort::kGeneral, 1, Kind::Read);
        CCommand_VCS_Drive2 set(c.id);
        Set<WORD>(set, 0, 3);
        Set<WORD>(set, 1, 4);
        Set<BYTE>(set, 2, 1);
        Set<DWORD>(set, 3, 5000);
        Set<DWORD>(set, 4, 6000);
        ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
        EXPECT_EQ(ErrorOf(set), 0u);
        Accesses expected = around;
        if (c.writesPolarity)
            expected.insert(expected.begin() + 2, W(0x2300, 4, 1));
        EXPECT_EQ(Writes(), expected);
    }
}

// ---- Analog setpoints -----------------------------------------------------------------------

TEST_P(Drive2OnZuna2MotionTest, AnalogSetpointScalingGoesAsNumeratorAndNotation)
{
    CCommand_VCS_Drive2 velocity(0x200202);
    Set<WORD>(velocity, 0, 1);
    Set<float>(velocity, 1, 2.5f);
    Set<INT32>(velocity, 2, -100);
    ASSERT_TRUE(RunFresh(velocity)) << std::hex << ErrorOf(velocity);
    EXPECT_EQ(Journaled(), (Accesses{W(0x207B, 1, 1), W(0x2302, 3, 0xFF),
                                     W(0x2302, 1, 25), W(0x2302, 2, 0xFFFFFF9C)}));

    struct Case
    {
        float scaling;
        BYTE notation;
        WORD numerator;
    };
    for (const Case& c : {Case{100.0f, 0, 100}, Case{0.001f, 0xFD, 1}, Case{0.25f, 0xFE, 25},
                          Case{65.535f, 0xFD, 65535}, Case{0.0f, 0, 0}})
    {
        SCOPED_TRACE(c.scaling);
        CCommand_VCS_Drive2 current(0x200052);
        Set<WORD>(current, 0, 2);
        Set<float>(current, 1, c.scaling);
        Set<INT16>(current, 2, -3);
        ASSERT_TRUE(RunFresh(current)) << std::hex << ErrorOf(current);
        EXPECT_EQ(Journaled(), (Accesses{W(0x207B, 2, 0), W(0x2301, 3, c.notation),
                                         W(0x2301, 1, c.numerator), W(0x2301, 2, 0xFFFD)}));
    }

    // A scaling that the drive cannot be given fails before anything is written.
    struct Refused
    {
        DWORD id;
        float scaling;
    };
    for (const Refused& r : {Refused{0x200052, -1.0f}, Refused{0x200112, 70000.0f},
                             Refused{0x200202, 65.5355f * 1000.0f},
                             Refused{0x200052, std::numeric_limits<float>::quiet_NaN()},
                             Refused{0x200112, std::numeric_limits<float>::infinity()}})
    {
        SCOPED_TRACE(r.scaling);
        CCommand_VCS_Drive2 activate(r.id);
        Set<WORD>(activate, 0, 1);
        Set<float>(activate, 1, r.scaling);
        EXPECT_FALSE(RunFresh(activate));
        EXPECT_EQ(activate.GetStatus(), COMMAND_FAILED);
        EXPECT_EQ(ErrorOf(activate), k_Error_BadParameter);
        EXPECT_TRUE(world->DriveJournal().empty());
    }
}

TEST_P(Drive2OnZuna2MotionTest, AnalogSetpointReleaseAndMask)
{
    // The three deactivations are one: 15 down to the first value the drive takes.
    world->Drive().Motion().SetHighestFunctionality(0x207B, 0);
    Preset(0x207D, 0, 0x0007);
    for (DWORD id : {0x200053u, 0x200113u, 0x200203u})
    {
        SCOPED_TRACE(id);
        CCommand_VCS_Drive2 deactivate(id);
        Set<WORD>(deactivate, 0, 2);
        ASSERT_TRUE(RunFresh(deactivate)) << std::hex << ErrorOf(deactivate);
        EXPECT_EQ(ErrorOf(deactivate), 0u);
        const Accesses accesses = Journaled();
        ASSERT_EQ(accesses.size(), 16u);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(accesses[i], W(0x207B, 2, 15 - i,
                                     i < 15 ? zsim::SdoAbort::kValueTooHigh : 0));
    }

    struct Case
    {
        DWORD id;
        WORD before, after;
    };
    for (const Case& c : {Case{0x200114, 0x0001, 0x0005}, Case{0x200055, 0x0005, 0x0004},
                          Case{0x200204, 0x0002, 0x0002}, Case{0x200205, 0x8003, 0x8001},
                          Case{0x200054, 0x0000, 0x0001}, Case{0x200115, 0x0004, 0x0000}})
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id);
        Preset(0x207D, 0, c.before);
        CCommand_VCS_Drive2 command(c.id);
        ASSERT_TRUE(RunFresh(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(Journaled(), (Accesses{R(0x207D, 0), W(0x207D, 0, c.after)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Drive2OnZuna2MotionTest, Zuna2Links(), Zuna2LinkName);

// ---- The homing differences of other drive families, as data in the same handlers ----------

TEST(Drive2OnZuna2Handlers, HomingTraitsOfOtherFamilies)
{
    using namespace DriveMotionHandlers;
    static constexpr SHomingTraits k_NoPollOptionalHome{
        .pollControlwordBeforeStart = FALSE,
        .homePositionMayBeMissing = TRUE,
    };
    CZuna2World world(Zuna2Link::CanOpen);
    auto* pDevices = dynamic_cast<CDeviceCommandSetManagerBase*>(world.DeviceManager());
    ASSERT_NE(pDevices, nullptr);
    HANDLE hDevice = nullptr;
    ASSERT_TRUE(pDevices->GetHandle("ZUNA2", "CANopen", CZuna2World::k_CanInterface, "CAN0",
                                    &hDevice, nullptr));
    CGatewayDrive2ToZuna2 gateway;
    const SDeviceCall call{pDevices, hDevice, nullptr};

    // No poll: the start follows at once, whatever the controlword reads.
    world.Drive().Motion().HoldControlwordBit12(true);
    CCommand_VCS_Drive2 home(0x200060);
    Set<INT8>(home, 0, 2);
    world.Objects().ClearJournal();
    ASSERT_TRUE(RunFindHome(k_NoPollOptionalHome, gateway, &home, call))
        << std::hex << ErrorOf(home);
    EXPECT_EQ(AccessesOf(world.DriveJournal()),
              (Accesses{W(0x6098, 0, 2), W(0x6040, 0, 0x000F), W(0x6040, 0, 0x001F)}));

    // A drive without the home position: success with 0, for reads and writes.
    world.Objects().FailNext(0x2081, 0, k_Error_Device_ObjectDoesNotExist, 3);
    CCommand_VCS_Drive2 get(0x200061);
    ASSERT_TRUE(RunGetHomingParameter(k_NoPollOptionalHome, gateway, &get, call));
    EXPECT_EQ(ErrorOf(get), 0u);
    EXPECT_EQ(Returned<WORD>(get, 4), 500);
    EXPECT_EQ(Returned<INT32>(get, 5), 0);
    CCommand_VCS_Drive2 set(0x200062);
    // The homing's acceleration and speeds, which a drive refuses at 0.
    Set<DWORD>(set, 0, 1000);
    Set<DWORD>(set, 1, 200);
    Set<DWORD>(set, 2, 20);
    ASSERT_TRUE(RunSetHomingParameter(k_NoPollOptionalHome, gateway, &set, call));
    EXPECT_EQ(ErrorOf(set), 0u);
    CCommand_VCS_Drive2 define(0x200064);
    ASSERT_TRUE(RunDefinePosition(k_NoPollOptionalHome, gateway, &define, call));
    // Any other failure of it is still one.
    world.Objects().FailNext(0x2081, 0, zsim::SdoAbort::kGeneral);
    EXPECT_FALSE(RunDefinePosition(k_NoPollOptionalHome, gateway, &define, call));
    EXPECT_EQ(ErrorOf(define), zsim::SdoAbort::kGeneral);
}
} // namespace Drive2OnZuna2MotionTestLocal
} // namespace
