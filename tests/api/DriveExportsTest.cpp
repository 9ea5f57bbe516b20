// A host drives the simulated ZUNA2 through the device-command exports: "DRIVE 2" over
// "CANopen" on the simulated IXXAT adapter. What reached the drive is read from its journal; the
// drive's gateway writes objects expedited without a size, so a value shows in the low bytes of
// four.

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "DriveWorld.h"
#include "sim/core/World.h"
#include "sim/devices/ErrorHistory.h"

namespace
{
using apitest::ApiTest;
using apitest::BytesOf;
using apitest::DriveApiTest;
using apitest::kClosedHandle;
using apitest::kHandleNotValid;
using apitest::kUntouched;
using apitest::Rd;
using apitest::SNodeAccess;
using apitest::Wr;
using Bytes = std::vector<BYTE>;
using Accesses = std::vector<SNodeAccess>;

DWORD TickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Bytes Four(DWORD value)
{
    return BytesOf(value);
}

// The world's clock in the test's hand, back to real time at the end, also when the test ends
// early.
struct SManualClock
{
    zsim::SimClock& clock = zsim::World::Get().Clock();
    SManualClock() { clock.SetManual(true); }
    ~SManualClock() { clock.SetManual(false); }
};

std::string ErrorText(DWORD code)
{
    char text[128] = "";
    return VCM_GetErrorInfo(code, text, sizeof text) ? text : "(none)";
}

TEST_F(DriveApiTest, HomingParametersGoOutEachToItsObjectAndComeBack)
{
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_SetHomingParameter(hDrive, 1000, 200, 10, -5, 300, 0, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(JournaledWrites(), (Accesses{Wr(0x609A, 0, Four(1000)), Wr(0x6099, 1, Four(200)), Wr(0x6099, 2, Four(10)),
                                  Wr(0x607C, 0, Four(0xFFFFFFFB)), Wr(0x2080, 0, Four(300)),
                                  Wr(0x2081, 0, Four(0))}));

    DWORD acceleration = 0, speedSwitch = 0, speedIndex = 0;
    int32_t offset = 0, position = 99;
    WORD threshold = 0;
    ASSERT_TRUE(VCM_GetHomingParameter(hDrive, &acceleration, &speedSwitch, &speedIndex, &offset, &threshold,
                                       &position, &code));
    EXPECT_EQ(acceleration, 1000u);
    EXPECT_EQ(speedSwitch, 200u);
    EXPECT_EQ(speedIndex, 10u);
    EXPECT_EQ(offset, -5);
    EXPECT_EQ(threshold, 300);
    EXPECT_EQ(position, 0);
}

// Set and read back through each pair of exports: a wrong id, parameter index, byte count or
// order of the out arguments in either row shows as a value that does not come back.
struct SRoundTrip
{
    const char* name;
    std::function<BOOL(HANDLE, DWORD*)> set;
    std::function<BOOL(HANDLE, std::vector<int64_t>*, DWORD*)> get;
    std::vector<int64_t> values;
};

template <class... T>
std::vector<int64_t> Values(T... values)
{
    return {static_cast<int64_t>(values)...};
}

const SRoundTrip kRoundTrips[] = {
    {"DcMotor", [](HANDLE h, DWORD* c) { return VCM_SetDcMotorParameter(h, 1200, 2400, 41, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD a = 0, b = 0, d = 0;
         const BOOL r = VCM_GetDcMotorParameter(h, &a, &b, &d, c);
         *v = Values(a, b, d);
         return r;
     },
     Values(1200, 2400, 41)},
    {"EcMotor", [](HANDLE h, DWORD* c) { return VCM_SetEcMotorParameter(h, 1100, 2200, 42, 7, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD a = 0, b = 0, d = 0;
         BYTE poles[2] = {0, 0x5A};
         const BOOL r = VCM_GetEcMotorParameter(h, &a, &b, &d, poles, c);
         // One byte only through the pole pairs.
         *v = Values(a, b, d, poles[0], poles[1]);
         return r;
     },
     Values(1100, 2200, 42, 7, 0x5A)},
    {"IncEncoder", [](HANDLE h, DWORD* c) { return VCM_SetIncEncoderParameter(h, 2048, TRUE, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         DWORD a = 0;
         BOOL b = FALSE;
         const BOOL r = VCM_GetIncEncoderParameter(h, &a, &b, c);
         *v = Values(a, b);
         return r;
     },
     Values(2048, 1)},
    {"PositionRegulator", [](HANDLE h, DWORD* c) { return VCM_SetPositionRegulatorGain(h, 11, 22, 33, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD p = 0, i = 0, d = 0;
         const BOOL r = VCM_GetPositionRegulatorGain(h, &p, &i, &d, c);
         *v = Values(p, i, d);
         return r;
     },
     Values(11, 22, 33)},
    {"VelocityRegulator", [](HANDLE h, DWORD* c) { return VCM_SetVelocityRegulatorGain(h, 44, 55, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD p = 0, i = 0;
         const BOOL r = VCM_GetVelocityRegulatorGain(h, &p, &i, c);
         *v = Values(p, i);
         return r;
     },
     Values(44, 55)},
    {"CurrentRegulator", [](HANDLE h, DWORD* c) { return VCM_SetCurrentRegulatorGain(h, 66, 77, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD p = 0, i = 0;
         const BOOL r = VCM_GetCurrentRegulatorGain(h, &p, &i, c);
         *v = Values(p, i);
         return r;
     },
     Values(66, 77)},
    {"MaxFollowingError", [](HANDLE h, DWORD* c) { return VCM_SetMaxFollowingError(h, 4321, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         DWORD a = 0;
         const BOOL r = VCM_GetMaxFollowingError(h, &a, c);
         *v = Values(a);
         return r;
     },
     Values(4321)},
    {"PositionProfile", [](HANDLE h, DWORD* c) { return VCM_SetPositionProfile(h, 500, 600, 700, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         DWORD a = 0, b = 0, d = 0;
         const BOOL r = VCM_GetPositionProfile(h, &a, &b, &d, c);
         *v = Values(a, b, d);
         return r;
     },
     Values(500, 600, 700)},
    {"VelocityProfile", [](HANDLE h, DWORD* c) { return VCM_SetVelocityProfile(h, 800, 900, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         DWORD a = 0, b = 0;
         const BOOL r = VCM_GetVelocityProfile(h, &a, &b, c);
         *v = Values(a, b);
         return r;
     },
     Values(800, 900)},
    {"VelocityUnits", [](HANDLE h, DWORD* c) { return VCM_SetVelocityUnits(h, 0xA4, -3, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         BYTE dimension = 0, notation = 0;
         const BOOL r = VCM_GetVelocityUnits(h, &dimension, &notation, c);
         *v = Values(dimension, notation);
         return r;
     },
     Values(0xA4, 0xFD)},
    {"OperationMode", [](HANDLE h, DWORD* c) { return VCM_SetOperationMode(h, -6, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         int8_t mode = 0;
         const BOOL r = VCM_GetOperationMode(h, &mode, c);
         *v = Values(mode);
         return r;
     },
     Values(-6)},
    {"MasterEncoder", [](HANDLE h, DWORD* c) { return VCM_SetMasterEncoderParameter(h, 3, 4, 1, 5000, 6000, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD n = 0, d = 0;
         BYTE polarity = 0;
         DWORD velocity = 0, acceleration = 0;
         const BOOL r = VCM_GetMasterEncoderParameter(h, &n, &d, &polarity, &velocity, &acceleration, c);
         *v = Values(n, d, polarity, velocity, acceleration);
         return r;
     },
     Values(3, 4, 1, 5000, 6000)},
    {"StepDirection", [](HANDLE h, DWORD* c) { return VCM_SetStepDirectionParameter(h, 5, 6, 0, 7000, 8000, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD n = 0, d = 0;
         BYTE polarity = 9;
         DWORD velocity = 0, acceleration = 0;
         const BOOL r = VCM_GetStepDirectionParameter(h, &n, &d, &polarity, &velocity, &acceleration, c);
         *v = Values(n, d, polarity, velocity, acceleration);
         return r;
     },
     Values(5, 6, 0, 7000, 8000)},
    {"PositionMarker", [](HANDLE h, DWORD* c) { return VCM_SetPositionMarkerParameter(h, 1, 2, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         BYTE edge = 0, mode = 0;
         const BOOL r = VCM_GetPositionMarkerParameter(h, &edge, &mode, c);
         *v = Values(edge, mode);
         return r;
     },
     Values(1, 2)},
    {"IpmBuffer", [](HANDLE h, DWORD* c) { return VCM_SetIpmBufferParameter(h, 3, 29, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         WORD underflow = 0, overflow = 0;
         DWORD size = 0;
         const BOOL r = VCM_GetIpmBufferParameter(h, &underflow, &overflow, &size, c);
         *v = Values(underflow, overflow, size);
         return r;
     },
     Values(3, 29, 32)},
    {"PositionMust", [](HANDLE h, DWORD* c) { return VCM_SetPositionMust(h, -123456, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         int32_t value = 0;
         const BOOL r = VCM_GetPositionMust(h, &value, c);
         *v = Values(value);
         return r;
     },
     Values(-123456)},
    {"CurrentMust", [](HANDLE h, DWORD* c) { return VCM_SetCurrentMust(h, -321, c); },
     [](HANDLE h, std::vector<int64_t>* v, DWORD* c) {
         int16_t value = 0;
         const BOOL r = VCM_GetCurrentMust(h, &value, c);
         *v = Values(value);
         return r;
     },
     Values(-321)},
};

TEST_F(DriveApiTest, WhatIsSetComesBack)
{
    for (const SRoundTrip& row : kRoundTrips)
    {
        SCOPED_TRACE(row.name);
        DWORD code = kUntouched;
        EXPECT_TRUE(row.set(hDrive, &code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        std::vector<int64_t> values;
        code = kUntouched;
        EXPECT_TRUE(row.get(hDrive, &values, &code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(values, row.values);
    }
}

TEST_F(DriveApiTest, EachModeActivationWritesItsModeAndNothingElse)
{
    const struct
    {
        BOOL(ZUNAPCMD_CALL* activate)(HANDLE, DWORD*);
        BYTE mode;
    } rows[] = {
        {VCM_ActivateProfilePositionMode, 1}, {VCM_ActivateProfileVelocityMode, 3},
        {VCM_ActivateHomingMode, 6},          {VCM_ActivateInterpolatedPositionMode, 7},
        {VCM_ActivatePositionMode, 0xFF},     {VCM_ActivateVelocityMode, 0xFE},
        {VCM_ActivateCurrentMode, 0xFD},      {VCM_ActivateMasterEncoderMode, 0xFB},
        {VCM_ActivateStepDirectionMode, 0xFA},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(int(row.mode));
        drive.Objects().ClearJournal();
        DWORD code = kUntouched;
        EXPECT_TRUE(row.activate(hDrive, &code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(JournaledWrites(), (Accesses{Wr(0x6060, 0, Bytes{row.mode, 0, 0, 0})}));
    }
}

TEST_F(DriveApiTest, TheStateIsReadOneStateAtATimeUpToTheFirstThatHolds)
{
    const struct
    {
        zsim::Cia402State state;
        WORD expected;
        size_t statuswordReads;
    } rows[] = {
        {zsim::Cia402State::SwitchOnDisabled, ZUNAPCMD_STATE_DISABLED, 1},
        {zsim::Cia402State::OperationEnabled, ZUNAPCMD_STATE_ENABLED, 2},
        {zsim::Cia402State::QuickStopActive, ZUNAPCMD_STATE_QUICKSTOP, 3},
        {zsim::Cia402State::Fault, ZUNAPCMD_STATE_FAULT, 4},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.expected);
        drive.SetState(row.state);
        drive.Objects().ClearJournal();
        WORD state = 0x5A5A;
        DWORD code = kUntouched;
        EXPECT_TRUE(VCM_GetState(hDrive, &state, &code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(state, row.expected);
        EXPECT_EQ(Journaled(), Accesses(row.statuswordReads, Rd(0x6041, 0)));
    }

    // A state that is no target sends nothing and writes no code.
    drive.SetState(zsim::Cia402State::SwitchOnDisabled);
    drive.Objects().ClearJournal();
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_SetState(hDrive, ZUNAPCMD_STATE_FAULT, &code));
    EXPECT_EQ(code, kUntouched);
    EXPECT_TRUE(Journaled().empty());
    EXPECT_TRUE(VCM_SetState(hDrive, ZUNAPCMD_STATE_ENABLED, &code)) << std::hex << code;
    EXPECT_EQ(drive.State(), zsim::Cia402State::OperationEnabled);

    // A read that fails leaves the state as it was.
    StopAnswering();
    WORD state = 0x5A5A;
    EXPECT_FALSE(VCM_GetState(hDrive, &state, &code));
    EXPECT_NE(code, 0u);
    EXPECT_EQ(state, 0x5A5A);
}

TEST_F(DriveApiTest, DefinePositionHomesOnTheCurrentPositionAndReturnsToTheMode)
{
    drive.SetState(zsim::Cia402State::OperationEnabled);
    drive.Objects().SetUnsigned(0x6060, 0, 1);
    drive.Objects().SetUnsigned(0x6061, 0, 1);
    drive.Objects().ClearJournal();
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_DefinePosition(hDrive, 1234, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    // The enable-state read, the mode read, mode 6, the home position, method 35 and its start,
    // the homing-state reads up to the attained one (the drive takes a moment), the mode
    // display that tells it is homing's and the homing state that shows it still, mode 1 again.
    const Accesses journal = Journaled();
    const Accesses start = {Rd(0x6041, 0), Rd(0x6061, 0), Wr(0x6060, 0, Four(6)), Wr(0x2081, 0, Four(1234)),
                            Wr(0x6098, 0, Four(35)), Wr(0x6040, 0, Four(0x0F)), Rd(0x6040, 0),
                            Wr(0x6040, 0, Four(0x1F))};
    ASSERT_GE(journal.size(), start.size() + 4);
    EXPECT_EQ(Accesses(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(start.size())), start);
    const Accesses reads(journal.begin() + static_cast<std::ptrdiff_t>(start.size()), journal.end() - 3);
    EXPECT_EQ(reads, Accesses(reads.size(), Rd(0x6041, 0)));
    EXPECT_EQ(Accesses(journal.end() - 3, journal.end() - 1), (Accesses{Rd(0x6061, 0), Rd(0x6041, 0)}));
    EXPECT_EQ(journal.back(), Wr(0x6060, 0, Four(1)));
    int32_t position = 0;
    ASSERT_TRUE(VCM_GetPositionIs(hDrive, &position, &code)) << std::hex << code;
    EXPECT_EQ(position, 1234) << "the position is the one defined";

    // Already homing: no activation, and homing is set again at the end.
    drive.Objects().SetUnsigned(0x6061, 0, 6);
    drive.Objects().ClearJournal();
    ASSERT_TRUE(VCM_DefinePosition(hDrive, 5, &code)) << std::hex << code;
    const Accesses writes = JournaledWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), Wr(0x2081, 0, Four(5)));
    EXPECT_EQ(writes.back(), Wr(0x6060, 0, Four(6)));
    ASSERT_TRUE(VCM_GetPositionIs(hDrive, &position, &code)) << std::hex << code;
    EXPECT_EQ(position, 5);

    // A disabled drive: only the enable-state read, and FALSE with code 0.
    drive.SetState(zsim::Cia402State::SwitchOnDisabled);
    drive.Objects().ClearJournal();
    code = kUntouched;
    EXPECT_FALSE(VCM_DefinePosition(hDrive, 1234, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Journaled(), (Accesses{Rd(0x6041, 0)}));
}

TEST_F(DriveApiTest, TheHomingWaitEndsAtTheFirstHomingError)
{
    SManualClock manual;
    drive.SetState(zsim::Cia402State::OperationEnabled);
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_ActivateHomingMode(hDrive, &code));
    // A method the drive does not know: a homing error, once the drive has taken the start up.
    ASSERT_TRUE(VCM_FindHome(hDrive, 16, &code)) << std::hex << code;
    BOOL attained = TRUE, error = TRUE;
    ASSERT_TRUE(VCM_GetHomingState(hDrive, &attained, &error, &code)) << std::hex << code;
    EXPECT_FALSE(attained);
    EXPECT_FALSE(error);
    manual.clock.Advance(1000);
    drive.Objects().ClearJournal();
    const DWORD start = TickCount();
    EXPECT_FALSE(VCM_WaitForHomingAttained(hDrive, 5000, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_HOMING);
    EXPECT_EQ(Journaled(), (Accesses{Rd(0x6041, 0), Rd(0x6061, 0)}))
        << "the error shows at the first read, the mode display says it is homing's";
    EXPECT_LT(TickCount() - start, 2000u) << "without waiting for the time-out";
}

// A fault during a move ends the wait at the read that shows it, with the drive's own code: the
// move cannot end, the world's clock standing still.
TEST_F(DriveApiTest, AFaultDuringAMoveFailsTheTargetWaitWithTheDrivesCode)
{
    const SManualClock manual;
    drive.SetState(zsim::Cia402State::OperationEnabled);
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_ActivateProfilePositionMode(hDrive, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_MoveToPosition(hDrive, 20000, TRUE, TRUE, &code)) << std::hex << code;
    // The drive faults once it has answered two of the wait's reads.
    node->AfterFrames(2, [this] { drive.InjectFault(0x8611); });
    EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, 5000, &code));
    EXPECT_EQ(code, 0x8611u) << std::hex << code;
    EXPECT_EQ(ErrorText(code), "Following Error");
    EXPECT_EQ(drive.State(), zsim::Cia402State::Fault);
}

// A drive in fault fails the wait at the first read, whatever its target bit shows (it stands
// still): with the newest entry of its error history, or "Wrong Device State" when the history
// gives none. The fault bit comes with that read; the history's reads are all the wait adds.
TEST_F(DriveApiTest, ADriveInFaultFailsTheTargetWaitWithTheCodeOfItsFault)
{
    const struct
    {
        const char* what;
        std::function<void()> history;
        DWORD code;
        Accesses reads;
    } cases[] = {
        {"the newest entry", [] {}, 0x2310, {Rd(0x6041, 0), Rd(0x1003, 0), Rd(0x1003, 1)}},
        // The entry's upper half is the manufacturer's additional information, not the code.
        {"an entry with its upper half set", [this] { drive.Objects().SetUnsigned(0x1003, 1, 0xA5C32310); }, 0x2310,
         {Rd(0x6041, 0), Rd(0x1003, 0), Rd(0x1003, 1)}},
        {"a history that says it is empty", [this] { drive.Objects().SetUnsigned(0x1003, 0, 0); },
         ZUNAPCMD_ERROR_WRONG_DEVICE_STATE, {Rd(0x6041, 0), Rd(0x1003, 0)}},
        {"a history that cannot be read", [this] { drive.Objects().FailNext(0x1003, 0, 0x06060000); },
         ZUNAPCMD_ERROR_WRONG_DEVICE_STATE, {Rd(0x6041, 0), Rd(0x1003, 0)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        drive.InjectFault(0x2310);
        c.history();
        drive.Objects().ClearJournal();
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, 5000, &code));
        EXPECT_EQ(code, c.code) << std::hex << code;
        EXPECT_NE(ErrorText(code), "Unknown Error");
        EXPECT_EQ(Journaled(), c.reads);
    }
}

// The homing wait and the homing of VCM_DefinePosition end as the target wait does when the
// drive faults while homing. The world's clock stands still: no homing ends but by the fault.
TEST_F(DriveApiTest, AFaultWhileHomingFailsTheHomingWaitWithTheDrivesCode)
{
    const SManualClock manual;
    drive.SetState(zsim::Cia402State::OperationEnabled);
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_ActivateHomingMode(hDrive, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_FindHome(hDrive, 35, &code)) << std::hex << code;
    // A negative limit switch, once the drive has answered the first of the wait's reads.
    node->AfterFrames(1, [this] { drive.InjectFault(0xFF06); });
    EXPECT_FALSE(VCM_WaitForHomingAttained(hDrive, 5000, &code));
    EXPECT_EQ(code, 0xFF06u) << std::hex << code;
    EXPECT_EQ(ErrorText(code), "Negative Limit Switch Error");

    // VCM_DefinePosition from profile position mode: the drive faults once homing has started,
    // with its eighth answer (the start's controlword; the exchanges of
    // DefinePositionHomesOnTheCurrentPositionAndReturnsToTheMode), before the homing wait.
    ASSERT_TRUE(VCM_ClearFault(hDrive, &code)) << std::hex << code;
    drive.SetState(zsim::Cia402State::OperationEnabled);
    drive.Objects().SetUnsigned(0x6060, 0, 1);
    drive.Objects().SetUnsigned(0x6061, 0, 1);
    node->AfterFrames(8, [this] { drive.InjectFault(0x8611); });
    EXPECT_FALSE(VCM_DefinePosition(hDrive, 1234, &code));
    EXPECT_EQ(code, 0x8611u) << std::hex << code;
}

TEST_F(DriveApiTest, TheTargetWaitTimesOutWithItsOwnCodeUnlessTheLastReadFailed)
{
    // An enabled drive that stands still has reached its target, also for a wait of no time: one
    // read, then the controlword, the mode display and the statusword again at the end.
    DWORD code = kUntouched;
    drive.SetState(zsim::Cia402State::OperationEnabled);
    EXPECT_TRUE(VCM_WaitForTargetReached(hDrive, 0, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Journaled(), (Accesses{Rd(0x6041, 0), Rd(0x6040, 0), Rd(0x6061, 0), Rd(0x6041, 0)}));

    // A move that the drive does not report reached within the time: the code of the time-out,
    // after one read when there is no time.
    drive.Motion().SetMotionLagUs(int64_t{3600} * 1000000);
    ASSERT_TRUE(VCM_ActivateProfilePositionMode(hDrive, &code));
    ASSERT_TRUE(VCM_MoveToPosition(hDrive, 1000, TRUE, TRUE, &code)) << std::hex << code;
    drive.Objects().ClearJournal();
    EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, 0, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_TIMEOUT);
    EXPECT_EQ(Journaled(), (Accesses{Rd(0x6041, 0)}));
    EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, 30, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_TIMEOUT);
    EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, 30, nullptr));

    // Reads that all fail: the code of the last one.
    StopAnswering();
    EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, 30, &code));
    EXPECT_NE(code, ZUNAPCMD_ERROR_TIMEOUT);
    EXPECT_NE(code, 0u);
}

TEST_F(DriveApiTest, AFailedCommandStillFillsItsOutArgumentsWithTheInitialValues)
{
    BOOL outputs[9];
    std::memset(outputs, 0x5A, sizeof outputs);
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_GetIpmStatus(kClosedHandle, &outputs[0], &outputs[1], &outputs[2], &outputs[3], &outputs[4],
                                  &outputs[5], &outputs[6], &outputs[7], &outputs[8], &code));
    EXPECT_EQ(code, kHandleNotValid);
    for (BOOL output : outputs)
        EXPECT_EQ(output, 0);

    WORD motorType = 0, sensorType = 0, analog = 0x5A5A;
    EXPECT_FALSE(VCM_GetMotorType(kClosedHandle, &motorType, &code));
    EXPECT_EQ(motorType, 10);
    EXPECT_FALSE(VCM_GetSensorType(kClosedHandle, &sensorType, &code));
    EXPECT_EQ(sensorType, 1);
    // Null out arguments are skipped.
    EXPECT_FALSE(VCM_GetHomingState(kClosedHandle, nullptr, nullptr, &code));
    EXPECT_EQ(code, kHandleNotValid);

    // A drive that stops answering: the layer's code, and the reading as the command holds it.
    StopAnswering();
    EXPECT_FALSE(VCM_GetAnalogInput(hDrive, 1, &analog, &code));
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, kHandleNotValid);
    EXPECT_EQ(analog, 0);
    // The drive's translation gives 0 for a type it did not read, in place of the initial value.
    motorType = sensorType = 0x5A5A;
    EXPECT_FALSE(VCM_GetMotorType(hDrive, &motorType, &code));
    EXPECT_EQ(motorType, 0);
    EXPECT_FALSE(VCM_GetSensorType(hDrive, &sensorType, &code));
    EXPECT_EQ(sensorType, 0);
}

// The exports keep their command objects from call to call: what a call fills in comes from
// the command's initial values, never from the call before.
TEST_F(DriveApiTest, ACallAfterASuccessfulOneSeesNothingOfIt)
{
    auto failingRead = [&](Bytes* pData) {
        DWORD read = 0x5A5A;
        DWORD code = kUntouched;
        pData->assign(4, 0xEE);
        EXPECT_FALSE(VCM_GetObject(hDrive, 0x5FFF, 0, pData->data(), 4, &read, &code));
        EXPECT_NE(code, 0u);
        EXPECT_NE(code, kUntouched);
        return read;
    };
    Bytes before;
    const DWORD readBefore = failingRead(&before);
    BYTE data[4] = {};
    DWORD read = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(drive.Objects().SetUnsigned(0x1000, 0, 0x00020192));
    ASSERT_TRUE(VCM_GetObject(hDrive, 0x1000, 0, data, 4, &read, &code)) << std::hex << code;
    ASSERT_EQ(read, 4u);
    Bytes after;
    EXPECT_EQ(failingRead(&after), readBefore);
    EXPECT_EQ(after, before);
}

TEST_F(DriveApiTest, ObjectsAreReadAndWrittenByTheBytesTheHostGives)
{
    BYTE data[8];
    std::memset(data, 0xEE, sizeof data);
    DWORD read = 0;
    DWORD code = kUntouched;
    // The bytes asked for come, and not one more.
    ASSERT_TRUE(VCM_GetObject(hDrive, 0x1000, 0, data, 4, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(Bytes(data + 4, data + 8), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    const auto stored = drive.Objects().GetUnsigned(0x1000, 0);
    ASSERT_TRUE(stored.has_value());
    DWORD value = 0;
    std::memcpy(&value, data, 4);
    EXPECT_EQ(value, *stored);

    const BYTE written[4] = {0x78, 0x56, 0x34, 0x12};
    DWORD count = 0;
    drive.Objects().ClearJournal();
    ASSERT_TRUE(VCM_SetObject(hDrive, 0x607A, 0, written, 4, &count, &code)) << std::hex << code;
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(JournaledWrites(), (Accesses{Wr(0x607A, 0, Four(0x12345678))}));

    // The error history counts from 1.
    ASSERT_TRUE(drive.Objects().SetUnsigned(0x1003, 0, 1));
    ASSERT_TRUE(drive.Objects().SetUnsigned(0x1003, 1, 0x8110));
    BYTE errors = 0;
    DWORD deviceCode = 0;
    ASSERT_TRUE(VCM_GetNbOfDeviceErrors(hDrive, &errors, &code)) << std::hex << code;
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(VCM_GetDeviceErrorCode(hDrive, 1, &deviceCode, &code)) << std::hex << code;
    EXPECT_EQ(deviceCode, 0x8110u);
    char text[64];
    EXPECT_TRUE(VCM_GetErrorInfo(deviceCode, text, sizeof text));
    EXPECT_STREQ(text, "CAN Overrun (Objects lost)");
}

// Moves one after the other as a host makes them: each VCM_MoveToPosition writes one controlword
// and the drive takes every one of them, of each kind. The drive's clock is the test's: a move
// runs while the test moves the clock on.
TEST_F(DriveApiTest, EveryMoveToPositionMovesTheDrive)
{
    struct Case
    {
        const char* name;
        BOOL absolute;
        BOOL immediately;
        int32_t targets[3];
        int32_t reached[3];
    };
    const Case cases[] = {
        {"absolute", TRUE, FALSE, {1000, 5000, -3000}, {1000, 5000, -3000}},
        {"absolute, immediately", TRUE, TRUE, {1000, 5000, -3000}, {1000, 5000, -3000}},
        {"relative", FALSE, FALSE, {1000, 4000, -8000}, {1000, 5000, -3000}},
        {"relative, immediately", FALSE, TRUE, {1000, 4000, -8000}, {1000, 5000, -3000}},
    };
    SManualClock manual;
    zsim::SimClock& clock = manual.clock;
    DWORD code = 0;
    drive.SetState(zsim::Cia402State::OperationEnabled);
    ASSERT_TRUE(VCM_ActivateProfilePositionMode(hDrive, &code)) << std::hex << code;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts at 0.
        ASSERT_TRUE(VCM_MoveToPosition(hDrive, 0, TRUE, TRUE, &code)) << std::hex << code;
        clock.Advance(2000000);
        ASSERT_TRUE(VCM_WaitForTargetReached(hDrive, 5000, &code)) << std::hex << code;
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(VCM_MoveToPosition(hDrive, c.targets[i], c.absolute, c.immediately, &code))
                << std::hex << code;
            BOOL reached = TRUE;
            ASSERT_TRUE(VCM_GetMovementState(hDrive, &reached, &code)) << std::hex << code;
            EXPECT_FALSE(reached) << "move " << i << " under way";
            clock.Advance(2000000);
            EXPECT_TRUE(VCM_WaitForTargetReached(hDrive, 5000, &code)) << std::hex << code;
            int32_t position = 0;
            ASSERT_TRUE(VCM_GetPositionIs(hDrive, &position, &code)) << std::hex << code;
            EXPECT_EQ(position, c.reached[i]) << "move " << i;
        }
    }
}

// A fresh drive has no error. A fault goes into the drive's error history, newest first; what
// lies beyond the number of errors is answered as a CiA 301 device answers it; clearing the fault
// (a fault reset, then the count written to 0) empties the history.
TEST_F(DriveApiTest, AFaultEntersTheErrorHistory)
{
    constexpr DWORD kNoData = 0x08000024;
    DWORD code = 0;
    BYTE errors = 0xFF;
    DWORD deviceCode = 0;
    ASSERT_TRUE(VCM_GetNbOfDeviceErrors(hDrive, &errors, &code)) << std::hex << code;
    EXPECT_EQ(errors, 0) << "a fresh drive";
    EXPECT_FALSE(VCM_GetDeviceErrorCode(hDrive, 1, &deviceCode, &code));
    EXPECT_EQ(code, kNoData);

    zsim::AddError(drive.Objects(), 0x5530);
    zsim::AddError(drive.Objects(), 0x8130);
    drive.InjectFault(0x2310);
    BOOL fault = FALSE;
    ASSERT_TRUE(VCM_GetFaultState(hDrive, &fault, &code)) << std::hex << code;
    EXPECT_TRUE(fault);
    ASSERT_TRUE(VCM_GetNbOfDeviceErrors(hDrive, &errors, &code)) << std::hex << code;
    EXPECT_EQ(errors, 3) << "on the two the drive had";
    ASSERT_TRUE(VCM_GetDeviceErrorCode(hDrive, 1, &deviceCode, &code)) << std::hex << code;
    EXPECT_EQ(deviceCode, 0x2310u);
    ASSERT_TRUE(VCM_GetDeviceErrorCode(hDrive, 3, &deviceCode, &code)) << std::hex << code;
    EXPECT_EQ(deviceCode, 0x5530u);
    EXPECT_FALSE(VCM_GetDeviceErrorCode(hDrive, 4, &deviceCode, &code));
    EXPECT_EQ(code, kNoData);

    ASSERT_TRUE(VCM_ClearFault(hDrive, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_GetFaultState(hDrive, &fault, &code)) << std::hex << code;
    EXPECT_FALSE(fault);
    ASSERT_TRUE(VCM_GetNbOfDeviceErrors(hDrive, &errors, &code)) << std::hex << code;
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(VCM_GetDeviceErrorCode(hDrive, 1, &deviceCode, &code));
    EXPECT_EQ(code, kNoData) << "no stale entry";
}

// The texts of the identity objects, read with a generous buffer as hosts read them: a text
// that fits into one answer comes expedited, though the library began a segmented upload, and
// is taken from that answer; a longer one comes in segments. The count is the text's length,
// and the buffer behind it stays as it was.
TEST_F(DriveApiTest, TextObjectsReadWithAGenerousBufferComeWhicheverWayTheDriveAnswers)
{
    drive.Objects().AddString(0x100A, 0, zsim::OdAccess::Const, "1.0", "Software version");
    const struct
    {
        WORD index;
        const char* text;
    } cases[] = {{0x100A, "1.0"}, {0x1008, "ZUNA2"}, {0x100A, "1.0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto bus = apitest::Bus().GetBus(0, 0);
        bus->ClearTrace();
        BYTE data[32];
        std::memset(data, 0xEE, sizeof data);
        DWORD read = 0;
        DWORD code = kUntouched;
        ASSERT_TRUE(VCM_GetObject(hDrive, c.index, 0, data, sizeof data, &read, &code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        const size_t length = std::strlen(c.text);
        ASSERT_EQ(read, length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), c.text);
        EXPECT_EQ(Bytes(data + length, data + sizeof data), Bytes(sizeof data - length, 0xEE));
        if (length > 4)
            continue;
        // The upload's initiate and its expedited answer, and nothing after them.
        std::vector<Bytes> frames;
        for (const zsim::TraceEntry& entry : bus->Trace())
            if (entry.frame.id == 0x600u + apitest::kDriveNode || entry.frame.id == 0x580u + apitest::kDriveNode)
                frames.emplace_back(entry.frame.data.begin(), entry.frame.data.begin() + entry.frame.dlc);
        EXPECT_EQ(frames, (std::vector<Bytes>{{0x40, 0x0A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},
                                              {0x47, 0x0A, 0x10, 0x00, '1', '.', '0', 0x00}}));
    }
}

// A read whose buffer is said to be far larger than the object: the library holds what the
// transfer brings, not what the host says it has room for, so the read neither fails for want
// of memory (as a 32-bit process would) nor grows the process by gigabytes; it copies the
// object's bytes alone.
TEST_F(DriveApiTest, AReadSaidIntoAHugeBufferHoldsWhatTheObjectHolds)
{
    for (const DWORD said : {DWORD{1} << 30, DWORD{0xFFFFFFF0}})
    {
        SCOPED_TRACE(said);
        BYTE data[32];
        std::memset(data, 0xEE, sizeof data);
        DWORD read = 0;
        DWORD code = kUntouched;
        const long peakBefore = apitest::PeakResidentKib();
        ASSERT_TRUE(VCM_GetObject(hDrive, 0x1008, 0, data, said, &read, &code)) << std::hex << code;
        EXPECT_LT(apitest::PeakResidentKib() - peakBefore, 256 * 1024) << "KiB more at the peak";
        EXPECT_EQ(code, 0u);
        ASSERT_EQ(read, 5u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 5), "ZUNA2");
        EXPECT_EQ(Bytes(data + 5, data + sizeof data), Bytes(sizeof data - 5, 0xEE));
    }
}

// A write of a count far beyond the object over CANopen (apitest::ExpectWritesFarBeyondRefused).
TEST_F(DriveApiTest, AWriteOfACountFarBeyondTheObjectIsRefusedAtItsStartAndCopiesNothing)
{
    apitest::ExpectWritesFarBeyondRefused(hDrive, 0x6065, [&] { return drive.Objects().GetUnsigned(0x6065, 0); });
}

using NothingOpenTest = ApiTest;

TEST_F(NothingOpenTest, DeviceCommandsBeforeAnyOpenLeaveTheCodeAsItWas)
{
    const HANDLE hDrive = reinterpret_cast<HANDLE>(0x40001);
    WORD value = 0x1234;
    WORD state = 0x1234;
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_GetMotorType(hDrive, &value, &code));
    EXPECT_FALSE(VCM_SetState(hDrive, ZUNAPCMD_STATE_ENABLED, &code));
    EXPECT_FALSE(VCM_GetState(hDrive, &state, &code));
    EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, 0, &code));
    EXPECT_FALSE(VCM_DefinePosition(hDrive, 0, &code));
    EXPECT_FALSE(VCM_InitVariableTable(hDrive, nullptr, &code));
    EXPECT_EQ(code, kUntouched);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(state, 0x1234);
}
} // namespace
