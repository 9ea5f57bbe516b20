// How the waits for the target and for homing end when the axis does not get there, as a host
// meets it through the exports with the simulated ZUNA2 moving in real time: a drive that is not
// enabled or in quick stop, a halt, a fault mid-move, a stopped homing, a closed handle and a
// handle never opened each end the wait with FALSE and a code of their own, well before its
// Timeout. Then the recovery after a mid-move fault, and the moves refused in another mode.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "DriveWorld.h"

// A namespace of the file's own: its helpers must not reach the other files of a unity batch.
namespace
{
namespace WaitEndingTestLocal
{
using Accesses = std::vector<apitest::SNodeAccess>;
using apitest::DriveApiTest;
using apitest::kClosedHandle;
using apitest::kDriveNode;
using apitest::kHandleNotValid;
using apitest::kUntouched;
using apitest::Rd;
using apitest::SNodeAccess;
using apitest::Wr;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The Timeout of every wait below: what must end, ends well before it.
constexpr DWORD kTimeoutMs = 10000;
constexpr double kEndsWithinMs = 5000;

class WaitEndingTest : public DriveApiTest
{
protected:
    // Enabled through the exports in profile position mode, 1000 rpm (33,333 qc/s) with 5000
    // rpm/s up and down: a move of 400,000 qc lasts 12 s, longer than any wait.
    void EnableForMoves()
    {
        DWORD code = 0;
        ASSERT_TRUE(VCM_SetEnableState(hDrive, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_ActivateProfilePositionMode(hDrive, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_SetPositionProfile(hDrive, 1000, 5000, 5000, &code)) << std::hex << code;
    }
    void MoveFar()
    {
        EnableForMoves();
        DWORD code = 0;
        ASSERT_TRUE(VCM_MoveToPosition(hDrive, 400000, TRUE, TRUE, &code)) << std::hex << code;
    }
    // A homing to the negative limit switch at -5000 and on to an index pulse, at 100 rpm: it
    // takes seconds.
    void StartLongHoming()
    {
        EnableForMoves();
        DWORD code = 0;
        ASSERT_TRUE(VCM_ActivateHomingMode(hDrive, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_SetHomingParameter(hDrive, 1000, 100, 10, 0, 500, 0, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_FindHome(hDrive, 1, &code)) << std::hex << code;
    }
    // The communication and the drive opened anew, after a row closed them.
    void OpenAgain()
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        VCM_CloseAllCommunication(&code);
        hCan = OpenCan();
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hCan, 1000000, 50, &code)) << std::hex << code;
        hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
        ASSERT_NE(hDrive, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetDriveSettings(hDrive, kDriveNode, &code)) << std::hex << code;
    }
    int32_t Velocity()
    {
        int32_t velocity = -1;
        DWORD code = 0;
        EXPECT_TRUE(VCM_GetVelocityIs(hDrive, &velocity, &code)) << std::hex << code;
        return velocity;
    }
};

// Each row: what comes before the wait, what another thread does 200 ms into it (a host's stop
// button, a close before joining the motion thread), which wait, and the code it ends with. The
// table prints each ending's time against the Timeout.
TEST_F(WaitEndingTest, EveryWaitThatCannotReachItsGoalEndsWithACodeOfItsOwnWellBeforeItsTimeout)
{
    enum class EWait
    {
        Target,
        Homing
    };
    struct Row
    {
        const char* what;
        std::function<void()> before;
        std::function<BOOL(DWORD*)> meanwhile; // null: nothing
        EWait wait;
        bool neverOpened;
        DWORD code;
    };
    const Row rows[] = {
        {"a move refused by a disabled drive",
         [&] {
             DWORD code = 0;
             EnableForMoves();
             ASSERT_TRUE(VCM_SetDisableState(hDrive, &code)) << std::hex << code;
             ASSERT_FALSE(VCM_MoveToPosition(hDrive, 6000, TRUE, TRUE, &code));
             ASSERT_EQ(code, ZUNAPCMD_ERROR_NOT_ENABLED);
         },
         nullptr, EWait::Target, false, ZUNAPCMD_ERROR_NOT_ENABLED},
        {"a quick stop before the wait",
         [&] {
             DWORD code = 0;
             MoveFar();
             ASSERT_TRUE(VCM_SetQuickStopState(hDrive, &code)) << std::hex << code;
         },
         nullptr, EWait::Target, false, ZUNAPCMD_ERROR_QUICK_STOP},
        {"a quick stop during the wait", [&] { MoveFar(); },
         [&](DWORD* c) { return VCM_SetQuickStopState(hDrive, c); }, EWait::Target, false, ZUNAPCMD_ERROR_QUICK_STOP},
        {"a disable during the wait", [&] { MoveFar(); }, [&](DWORD* c) { return VCM_SetDisableState(hDrive, c); },
         EWait::Target, false, ZUNAPCMD_ERROR_NOT_ENABLED},
        {"a halt during the wait", [&] { MoveFar(); }, [&](DWORD* c) { return VCM_HaltPositionMovement(hDrive, c); },
         EWait::Target, false, ZUNAPCMD_ERROR_HALTED},
        {"a fault mid-move", [&] { MoveFar(); },
         [&](DWORD*) {
             drive.InjectFault(0x8611);
             return TRUE;
         },
         EWait::Target, false, 0x8611},
        {"a homing stopped during its wait", [&] { StartLongHoming(); },
         [&](DWORD* c) { return VCM_StopHoming(hDrive, c); }, EWait::Homing, false, ZUNAPCMD_ERROR_HOMING_STOPPED},
        {"a homing whose drive is disabled during its wait", [&] { StartLongHoming(); },
         [&](DWORD* c) { return VCM_SetDisableState(hDrive, c); }, EWait::Homing, false, ZUNAPCMD_ERROR_NOT_ENABLED},
        {"the drive closed during the wait", [&] { MoveFar(); }, [&](DWORD* c) { return VCM_CloseDrive(hDrive, c); },
         EWait::Target, false, kHandleNotValid},
        {"the communication closed during the wait", [&] { MoveFar(); },
         [&](DWORD* c) { return VCM_CloseCommunication(hCan, c); }, EWait::Target, false, kHandleNotValid},
        {"every drive closed during the wait", [&] { MoveFar(); }, [&](DWORD* c) { return VCM_CloseAllDrives(c); },
         EWait::Target, false, kHandleNotValid},
        {"the drive closed during a homing wait", [&] { StartLongHoming(); },
         [&](DWORD* c) { return VCM_CloseDrive(hDrive, c); }, EWait::Homing, false, kHandleNotValid},
        {"a target wait on a handle never opened", nullptr, nullptr, EWait::Target, true, kHandleNotValid},
        {"a homing wait on a handle never opened", nullptr, nullptr, EWait::Homing, true, kHandleNotValid},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        OpenAgain();
        drive.SetState(zsim::Cia402State::SwitchOnDisabled);
        if (row.before)
            row.before();
        if (HasFatalFailure())
            return;
        BOOL meanwhileResult = TRUE;
        DWORD meanwhileCode = 0;
        std::thread other;
        if (row.meanwhile)
            other = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                meanwhileResult = row.meanwhile(&meanwhileCode);
            });
        const HANDLE handle = row.neverOpened ? kClosedHandle : hDrive;
        DWORD code = kUntouched;
        const Clock::time_point start = Clock::now();
        const BOOL result = row.wait == EWait::Target ? VCM_WaitForTargetReached(handle, kTimeoutMs, &code)
                                                      : VCM_WaitForHomingAttained(handle, kTimeoutMs, &code);
        const double elapsed = MillisecondsSince(start);
        if (other.joinable())
            other.join();
        std::printf("  %-52s FALSE 0x%08X after %7.1f ms of %u ms\n", row.what, static_cast<unsigned>(code), elapsed,
                    static_cast<unsigned>(kTimeoutMs));
        EXPECT_FALSE(result);
        EXPECT_EQ(code, row.code) << std::hex << code;
        EXPECT_LT(elapsed, kEndsWithinMs) << "ends well before the Timeout";
        EXPECT_TRUE(meanwhileResult) << std::hex << meanwhileCode;
        char text[128] = "";
        EXPECT_TRUE(VCM_GetErrorInfo(code, text, sizeof text)) << "a code with a text";
        if (row.code == 0x8611)
        {
            // The wait returned with the fault reaction over: the axis stands, the drive in fault.
            BOOL fault = FALSE;
            ASSERT_TRUE(VCM_GetFaultState(hDrive, &fault, &code)) << std::hex << code;
            EXPECT_TRUE(fault);
            EXPECT_EQ(drive.State(), zsim::Cia402State::Fault);
            EXPECT_EQ(Velocity(), 0);
        }
    }
}

// The recovery that the header gives after a fault mid-move, end to end: the wait fails with the
// fault's code once the fault reaction has stopped the axis, the history tells the cause, the
// fault is cleared, the drive enabled again, and the next move and its wait succeed with the
// axis at its new target.
TEST_F(WaitEndingTest, AfterAFaultMidMoveClearEnableAndMoveSucceed)
{
    // Where the axis runs at speed, whatever the number of reads it takes to get there.
    drive.FaultAtPosition(5000, 0x8611);
    MoveFar();
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_WaitForTargetReached(hDrive, kTimeoutMs, &code));
    EXPECT_EQ(code, 0x8611u) << std::hex << code;
    BOOL fault = FALSE;
    ASSERT_TRUE(VCM_GetFaultState(hDrive, &fault, &code)) << std::hex << code;
    EXPECT_TRUE(fault);
    BYTE errors = 0;
    DWORD newest = 0;
    ASSERT_TRUE(VCM_GetNbOfDeviceErrors(hDrive, &errors, &code)) << std::hex << code;
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(VCM_GetDeviceErrorCode(hDrive, 1, &newest, &code)) << std::hex << code;
    EXPECT_EQ(newest, 0x8611u);

    ASSERT_TRUE(VCM_ClearFault(hDrive, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    ASSERT_TRUE(VCM_SetEnableState(hDrive, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    int32_t stoppedAt = 0;
    ASSERT_TRUE(VCM_GetPositionIs(hDrive, &stoppedAt, &code)) << std::hex << code;
    // The fault reaction slowed the axis down beyond the fault's place.
    EXPECT_GT(stoppedAt, 5000) << "the fault came during the move";
    EXPECT_LT(stoppedAt, 400000);
    const int32_t target = stoppedAt - 3000;
    ASSERT_TRUE(VCM_MoveToPosition(hDrive, target, TRUE, TRUE, &code)) << std::hex << code;
    EXPECT_TRUE(VCM_WaitForTargetReached(hDrive, kTimeoutMs, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    int32_t position = 0;
    ASSERT_TRUE(VCM_GetPositionIs(hDrive, &position, &code)) << std::hex << code;
    EXPECT_EQ(position, target);
}

// A host that resets the fault as soon as the fault bit shows, while the fault reaction still
// brings the axis to a standstill: the reset waits for the fault, then resets it and empties the
// history, and the drive can be enabled again.
TEST_F(WaitEndingTest, AFaultResetDuringTheFaultReactionWaitsForTheFault)
{
    MoveFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drive.InjectFault(0x8611);
    ASSERT_EQ(drive.State(), zsim::Cia402State::FaultReactionActive) << "the axis was moving";
    drive.Objects().ClearJournal();
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_ClearFault(hDrive, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(drive.State(), zsim::Cia402State::SwitchOnDisabled);
    // The state read until the drive was in fault, and only then the reset and the history.
    const Accesses journal = Journaled();
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(Accesses(journal.begin(), journal.end() - 2), Accesses(journal.size() - 2, Rd(0x6041, 0)));
    EXPECT_EQ(Accesses(journal.end() - 2, journal.end()),
              (Accesses{Wr(0x6040, 0, apitest::BytesOf<DWORD>(0x0080)), Wr(0x1003, 0, apitest::BytesOf<DWORD>(0))}));
    BYTE errors = 0xFF;
    ASSERT_TRUE(VCM_GetNbOfDeviceErrors(hDrive, &errors, &code)) << std::hex << code;
    EXPECT_EQ(errors, 0);
    ASSERT_TRUE(VCM_SetEnableState(hDrive, &code)) << std::hex << code;
}

// A move that needs profile position or profile velocity mode reads the mode display once and,
// in another mode, is refused with nothing written: in homing mode the move's set-point bit
// would start a homing.
TEST_F(WaitEndingTest, AMoveInAnotherModeIsRefusedWithNothingWritten)
{
    EnableForMoves();
    DWORD code = 0;
    ASSERT_TRUE(VCM_ActivateHomingMode(hDrive, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_FindHome(hDrive, 35, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_WaitForHomingAttained(hDrive, kTimeoutMs, &code)) << std::hex << code;
    struct Case
    {
        const char* what;
        std::function<BOOL(DWORD*)> move;
    };
    const Case cases[] = {
        {"a position move in homing mode", [&](DWORD* c) { return VCM_MoveToPosition(hDrive, 5000, TRUE, TRUE, c); }},
        {"a velocity move in homing mode", [&](DWORD* c) { return VCM_MoveWithVelocity(hDrive, 100, c); }},
        {"a velocity move in profile position mode",
         [&](DWORD* c) {
             DWORD activation = 0;
             EXPECT_TRUE(VCM_ActivateProfilePositionMode(hDrive, &activation)) << std::hex << activation;
             drive.Objects().ClearJournal();
             return VCM_MoveWithVelocity(hDrive, 100, c);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        drive.Objects().ClearJournal();
        code = kUntouched;
        EXPECT_FALSE(c.move(&code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_WRONG_MODE) << std::hex << code;
        EXPECT_EQ(Journaled(), (Accesses{Rd(0x6061, 0)})) << "the mode display read, nothing written";
    }
    int32_t position = 1;
    ASSERT_TRUE(VCM_GetPositionIs(hDrive, &position, &code)) << std::hex << code;
    EXPECT_EQ(position, 0) << "the axis stayed at its home";
}
} // namespace WaitEndingTestLocal
} // namespace
