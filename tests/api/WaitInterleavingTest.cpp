// The waits for the target and for homing against another actor whose calls land between any two
// of their reads. The waiting host reaches the simulated ZUNA2 through the simulated ZUNA2 P as
// its gateway over "TARLO SERIAL V2" on a pseudo-terminal; another host's handle reaches the same
// drive over "CANopen". The drive runs that other host's calls before the wait's n-th access of an
// object, on the thread that serves it: each row lands its calls at one place of the wait, however
// fast either side runs, and its wait must end within a second of that landing, with the result
// and code of the row.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DriveWorld.h"

namespace
{
namespace WaitInterleavingTestLocal
{
using apitest::DriveApiTest;
using apitest::kDriveNode;
using apitest::kUntouched;
using Clock = std::chrono::steady_clock;

// The other actor's calls, landed before the wait's `nth` read of `index` (counted from the moment
// the landing is armed; once `after` has been read when it is given). Until they land the wait is
// the only one to reach the drive. Steps land in turn, each counted from the end of the one
// before; the other actor's own requests, while its calls run, count for none.
class CLanding
{
public:
    struct SPlace
    {
        WORD index;
        int nth;
        std::optional<WORD> after;
    };
    struct SStep
    {
        SPlace place;
        std::function<void()> calls;
    };
    CLanding(zsim::Zuna2Drive& drive, std::vector<SStep> steps) : m_objects(drive.Objects()), m_steps(std::move(steps))
    {
        m_objects.BeforeRequest([this](uint16_t index, uint8_t, bool write) { OnRequest(index, write); });
    }
    CLanding(zsim::Zuna2Drive& drive, SPlace place, std::function<void()> calls)
        : CLanding(drive, std::vector<SStep>{{place, std::move(calls)}})
    {
    }
    ~CLanding() { m_objects.BeforeRequest(nullptr); }
    CLanding(const CLanding&) = delete;
    CLanding& operator=(const CLanding&) = delete;

    // When the first step landed.
    std::optional<Clock::time_point> LandedAt()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_landedAt;
    }

private:
    void OnRequest(uint16_t index, bool write)
    {
        size_t step = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_running || m_next == m_steps.size() || write)
                return;
            const SPlace& place = m_steps[m_next].place;
            if (place.after && !m_armed)
            {
                m_armed = index == *place.after;
                return;
            }
            if (index != place.index || ++m_seen < place.nth)
                return;
            if (!m_landedAt)
                m_landedAt = Clock::now();
            step = m_next++;
            m_seen = 0;
            m_armed = false;
            m_running = true;
        }
        m_steps[step].calls();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }

    zsim::ObjectDictionary& m_objects;
    const std::vector<SStep> m_steps;
    std::mutex m_mutex;
    size_t m_next = 0;
    int m_seen = 0;
    bool m_armed = false;
    bool m_running = false;
    std::optional<Clock::time_point> m_landedAt;
};

class WaitInterleavingTest : public DriveApiTest, protected apitest::CSerialControllerWorld
{
protected:
    void SetUp() override
    {
        DriveApiTest::SetUp();
        DWORD code = 0;
        // The other actor's exchanges run within the wait's: each link gets seconds.
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hCan, 1000000, 5000, &code)) << std::hex << code;
        controller.AddRemoteNode(kNetwork, kDriveNode, &drive.Objects());
        OpenSerialController(serial, 5000);
        if (HasFatalFailure())
            return;
        DWORD baudrate = 0, timeout = 0;
        hGateway = VCM_OpenGateway("CANopen", "ZUNA2 P", hSerial, &code);
        ASSERT_NE(hGateway, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetGatewaySettings(hGateway, kPlcNode, kNetwork, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_GetProtocolStackSettings(hGateway, &baudrate, &timeout, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hGateway, baudrate, 5000, &code)) << std::hex << code;
        hWaiter = VCM_OpenDrive("ZUNA2", hGateway, &code);
        ASSERT_NE(hWaiter, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetDriveSettings(hWaiter, kDriveNode, &code)) << std::hex << code;
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        VCM_CloseAllGateways(nullptr, &code);
        DriveApiTest::TearDown();
        if (device)
            device->Stop();
    }

    // Enabled in profile position mode, the axis at rest at 0: 1000 rpm (33,333 qc/s), 5000 rpm/s
    // up and down; the position window off.
    void Enable()
    {
        DWORD code = 0;
        drive.Objects().ClearFaults();
        drive.SetState(zsim::Cia402State::SwitchOnDisabled);
        ASSERT_TRUE(VCM_SetEnableState(hWaiter, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_ActivateProfilePositionMode(hWaiter, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_SetPositionProfile(hWaiter, 1000, 5000, 5000, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_DisablePositionWindow(hWaiter, &code)) << std::hex << code;
        Move(0);
        ASSERT_TRUE(VCM_WaitForTargetReached(hWaiter, 10000, &code)) << std::hex << code;
    }
    // The waiting host's move.
    void Move(int32_t target, BOOL absolute = TRUE)
    {
        DWORD code = 0;
        ASSERT_TRUE(VCM_MoveToPosition(hWaiter, target, absolute, TRUE, &code)) << std::hex << code;
    }
    void Home()
    {
        Enable();
        DWORD code = 0;
        ASSERT_TRUE(VCM_ActivateHomingMode(hWaiter, &code)) << std::hex << code;
        // To the negative limit switch at -5000 and on to an index pulse, at 100 rpm: seconds.
        ASSERT_TRUE(VCM_SetHomingParameter(hWaiter, 1000, 100, 10, 0, 500, 0, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_FindHome(hWaiter, 1, &code)) << std::hex << code;
    }
    // From 0 to 20 * 100 qc in 20 points of 10 ms at 300 rpm (10,000 qc/s), and, with an end
    // mark, to rest at 2,100.
    void StartTrajectory(bool endMark)
    {
        Enable();
        DWORD code = 0;
        ASSERT_TRUE(VCM_ActivateInterpolatedPositionMode(hWaiter, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_ClearIpmBuffer(hWaiter, &code)) << std::hex << code;
        for (DWORD i = 1; i <= 20; ++i)
            ASSERT_TRUE(VCM_AddPvtValueToIpmBuffer(hWaiter, 100 * i, 300, 10, &code)) << std::hex << code;
        if (endMark)
        {
            ASSERT_TRUE(VCM_AddPvtValueToIpmBuffer(hWaiter, 2100, 0, 20, &code)) << std::hex << code;
            ASSERT_TRUE(VCM_AddPvtValueToIpmBuffer(hWaiter, 2100, 0, 0, &code)) << std::hex << code;
        }
        ASSERT_TRUE(VCM_StartIpmTrajectory(hWaiter, &code)) << std::hex << code;
    }
    // The other actor's calls, each of which must succeed.
    void Other(const char* what, BOOL result, DWORD code)
    {
        EXPECT_TRUE(result) << what << ": " << std::hex << code;
    }
    int32_t Position()
    {
        int32_t position = 0;
        DWORD code = 0;
        EXPECT_TRUE(VCM_GetPositionIs(hDrive, &position, &code)) << std::hex << code;
        return position;
    }

    static constexpr WORD kNetwork = 1;
    HANDLE hGateway = nullptr;
    HANDLE hWaiter = nullptr;
};

enum class EWait
{
    Target,
    Homing
};

// Where the other actor's calls land: before the wait's n-th read of the statusword (S), and
// before each read that follows a statusword that showed the axis at rest: the controlword (C),
// the mode display (M), the target (T), the position (P), the position window (W) and the
// statusword after them (S2).
const CLanding::SPlace kS3{0x6041, 3, std::nullopt};
const CLanding::SPlace kC{0x6040, 1, std::nullopt};
const CLanding::SPlace kM{0x6061, 1, std::nullopt};
const CLanding::SPlace kT{0x607A, 1, std::nullopt};
const CLanding::SPlace kP{0x6064, 1, std::nullopt};
const CLanding::SPlace kW{0x6067, 1, std::nullopt};
const CLanding::SPlace kS2{0x6041, 1, WORD{0x6067}};
const CLanding::SPlace kHomingS3{0x6041, 3, std::nullopt};

TEST_F(WaitInterleavingTest, NoOtherActorBetweenTwoReadsMakesAWaitSayWhatTheAxisDidNot)
{
    DWORD code = 0;
    // The waiting host's moves from 0: 3,000 qc (0.27 s), halted at once by the other host;
    // 400,000 qc (12 s); to 1,500 qc.
    const auto haltedShort = [&] {
        Enable();
        Move(3000);
        Other("halt", VCM_HaltPositionMovement(hDrive, &code), code);
    };
    const auto far = [&] {
        Enable();
        Move(400000);
    };
    const auto arrived = [&] {
        Enable();
        Move(1500);
        ASSERT_TRUE(VCM_WaitForTargetReached(hWaiter, 10000, &code)) << std::hex << code;
    };
    const auto resume = [&] { Other("resume", VCM_MoveToPosition(hDrive, 3000, TRUE, TRUE, &code), code); };
    const auto halt = [&] { Other("halt", VCM_HaltPositionMovement(hDrive, &code), code); };
    // The waiting host's velocity move from rest to 500 rpm in 0.1 s.
    const auto turning = [&] {
        Enable();
        ASSERT_TRUE(VCM_ActivateProfileVelocityMode(hWaiter, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_SetVelocityProfile(hWaiter, 5000, 5000, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_MoveWithVelocity(hWaiter, 500, &code)) << std::hex << code;
    };
    struct Row
    {
        const char* what;
        std::function<void()> before;
        std::optional<CLanding::SPlace> place;
        std::function<void()> calls;
        EWait wait;
        BOOL result;
        DWORD code;
        // The axis where a TRUE leaves it.
        std::optional<int32_t> at;
        // A second landing of the other actor's, after the first.
        std::optional<CLanding::SStep> then = std::nullopt;
    };
    const Row rows[] = {
        // A pause and a resume to the same target: TRUE at the target, never short of it.
        {"halted short, nothing more", haltedShort, std::nullopt, nullptr, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_HALTED, {}},
        {"halted short, resumed before C", haltedShort, kC, resume, EWait::Target, TRUE, 0, 3000},
        {"halted short, resumed before M", haltedShort, kM, resume, EWait::Target, TRUE, 0, 3000},
        {"halted short, resumed before T", haltedShort, kT, resume, EWait::Target, TRUE, 0, 3000},
        {"halted short, resumed before P", haltedShort, kP, resume, EWait::Target, TRUE, 0, 3000},
        {"halted short, resumed before W", haltedShort, kW, resume, EWait::Target, TRUE, 0, 3000},
        {"halted short, resumed before S2", haltedShort, kS2, resume, EWait::Target, TRUE, 0, 3000},
        // A mode change or a position definition mid-move.
        {"homing mode mid-move", far, kS3, [&] { Other("mode", VCM_ActivateHomingMode(hDrive, &code), code); },
         EWait::Target, FALSE, ZUNAPCMD_ERROR_WRONG_MODE, {}},
        {"profile velocity mode mid-move", far, kS3,
         [&] { Other("mode", VCM_ActivateProfileVelocityMode(hDrive, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_WRONG_MODE, {}},
        {"interpolated position mode mid-move", far, kS3,
         [&] { Other("mode", VCM_ActivateInterpolatedPositionMode(hDrive, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_WRONG_MODE, {}},
        {"position mode mid-move", far, kS3, [&] { Other("mode", VCM_ActivatePositionMode(hDrive, &code), code); },
         EWait::Target, FALSE, ZUNAPCMD_ERROR_WRONG_MODE, {}},
        {"a position defined mid-move", far, kS3,
         [&] { Other("define", VCM_DefinePosition(hDrive, 1000, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_NOT_AT_TARGET, {}},
        {"homing mode after arrival, before M", arrived, kM,
         [&] { Other("mode", VCM_ActivateHomingMode(hDrive, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_WRONG_MODE, {}},
        // A halt after arrival stopped no move.
        {"a halt after arrival, before the wait", [&] {
             arrived();
             halt();
         }, std::nullopt, nullptr, EWait::Target,
         TRUE, 0, 1500},
        {"a halt after arrival, before C", arrived, kC, halt, EWait::Target, TRUE, 0, 1500},
        {"a halt after arrival, before S2", arrived, kS2, halt, EWait::Target, TRUE, 0, 1500},
        // Another set-point: the wait's move is not the drive's any more.
        {"another move before C, run to its end", arrived, kC,
         [&] {
             Other("move", VCM_MoveToPosition(hDrive, -2000, TRUE, TRUE, &code), code);
             Other("its wait", VCM_WaitForTargetReached(hDrive, 10000, &code), code);
         },
         EWait::Target, FALSE, ZUNAPCMD_ERROR_NOT_AT_TARGET, {}},
        {"another move before S2", arrived, kS2,
         [&] { Other("move", VCM_MoveToPosition(hDrive, -2000, TRUE, TRUE, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_NOT_AT_TARGET, {}},
        {"a disable before S2", arrived, kS2, [&] { Other("disable", VCM_SetDisableState(hDrive, &code), code); },
         EWait::Target, FALSE, ZUNAPCMD_ERROR_NOT_ENABLED, {}},
        {"a quick stop before S2", arrived, kS2,
         [&] { Other("quick stop", VCM_SetQuickStopState(hDrive, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_QUICK_STOP, {}},
        // A relative move: the library knows no absolute target, the halt bit decides.
        {"a relative move halted after arrival", [&] {
             arrived();
             Move(1000, FALSE);
         }, kC, halt, EWait::Target,
         FALSE, ZUNAPCMD_ERROR_HALTED, {}},
        // A trajectory that runs dry, one that ends at its end mark, one stopped.
        {"a trajectory without an end mark", [&] { StartTrajectory(false); }, std::nullopt, nullptr, EWait::Target,
         FALSE, ZUNAPCMD_ERROR_TRAJECTORY_BUFFER, {}},
        {"a trajectory with an end mark", [&] { StartTrajectory(true); }, std::nullopt, nullptr, EWait::Target, TRUE,
         0, 2100},
        {"a trajectory stopped mid-way", [&] { StartTrajectory(true); }, kS3,
         [&] { Other("stop", VCM_StopIpmTrajectory(hDrive, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_HALTED, {}},
        // A homing stopped on the other handle, before the wait or during it, halted, or left
        // for another mode.
        {"a homing stopped before the wait", [&] {
             Home();
             Other("stop", VCM_StopHoming(hDrive, &code), code);
         },
         std::nullopt, nullptr, EWait::Homing, FALSE, ZUNAPCMD_ERROR_HOMING_STOPPED, {}},
        {"a homing stopped during the wait", [&] { Home(); }, kHomingS3,
         [&] { Other("stop", VCM_StopHoming(hDrive, &code), code); }, EWait::Homing, FALSE,
         ZUNAPCMD_ERROR_HOMING_STOPPED, {}},
        {"a homing halted during the wait", [&] { Home(); }, kHomingS3, halt, EWait::Homing, FALSE,
         ZUNAPCMD_ERROR_HALTED, {}},
        {"a homing left for profile position mode", [&] { Home(); }, kHomingS3,
         [&] { Other("mode", VCM_ActivateProfilePositionMode(hDrive, &code), code); }, EWait::Homing, FALSE,
         ZUNAPCMD_ERROR_WRONG_MODE, {}},
        // Bit 12 of profile position mode (a set-point waits) read as homing attained, and homing
        // mode back before the mode display is read.
        {"a homing left for a queued move and taken up again before M", [&] { Home(); }, kHomingS3,
         [&] {
             Other("mode", VCM_ActivateProfilePositionMode(hDrive, &code), code);
             Other("move", VCM_MoveToPosition(hDrive, 100000, TRUE, TRUE, &code), code);
             Other("queued", VCM_MoveToPosition(hDrive, 0, TRUE, FALSE, &code), code);
         },
         EWait::Homing, FALSE, ZUNAPCMD_ERROR_HOMING_STOPPED, {},
         CLanding::SStep{kM, [&] { Other("mode", VCM_ActivateHomingMode(hDrive, &code), code); }}},
        // A velocity move: its target is the velocity, reached, halted or left for another mode.
        {"a velocity move at its velocity", turning, std::nullopt, nullptr, EWait::Target, TRUE, 0, {}},
        {"a velocity move halted during the wait", turning, kS3,
         [&] { Other("halt", VCM_HaltVelocityMovement(hDrive, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_HALTED, {}},
        {"a velocity move given another velocity during the wait", turning, kS3,
         [&] { Other("velocity", VCM_MoveWithVelocity(hDrive, -500, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_NOT_AT_TARGET, {}},
        {"a velocity move left for profile position mode", turning, kS3,
         [&] { Other("mode", VCM_ActivateProfilePositionMode(hDrive, &code), code); }, EWait::Target, FALSE,
         ZUNAPCMD_ERROR_WRONG_MODE, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.before)
            row.before();
        if (HasFatalFailure())
            return;
        std::optional<CLanding> landing;
        if (row.place)
        {
            std::vector<CLanding::SStep> steps{{*row.place, row.calls}};
            if (row.then)
                steps.push_back(*row.then);
            landing.emplace(drive, std::move(steps));
        }
        DWORD waitCode = kUntouched;
        const Clock::time_point start = Clock::now();
        const BOOL result = row.wait == EWait::Target ? VCM_WaitForTargetReached(hWaiter, 10000, &waitCode)
                                                      : VCM_WaitForHomingAttained(hWaiter, 10000, &waitCode);
        const Clock::time_point end = Clock::now();
        const std::optional<Clock::time_point> landed = landing ? landing->LandedAt() : std::optional(start);
        landing.reset();
        ASSERT_TRUE(landed) << "the other actor's calls never landed";
        const double sinceEvent = std::chrono::duration<double, std::milli>(end - *landed).count();
        std::printf("  %-44s %s 0x%08X %7.1f ms after its event\n", row.what, result ? "TRUE " : "FALSE",
                    static_cast<unsigned>(waitCode), sinceEvent);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(waitCode, row.code) << std::hex << waitCode;
        EXPECT_LT(sinceEvent, 1000.0) << "ends within a second of its event";
        if (row.at)
        {
            EXPECT_EQ(Position(), *row.at) << "TRUE at the target";
        }
    }
}

// The events of the drive and the link without another host's calls: a failed read of the
// controlword at the end, which the wait reads on after; a fault whose reaction outlasts the
// Timeout; the far end of the line closing.
TEST_F(WaitInterleavingTest, AFailedReadAFaultReactionOrALostLineAtTheEndOfAWait)
{
    DWORD code = 0;
    Enable();
    Move(1500);
    // Behind the ZUNA2 P a refused upload is asked again as a segmented one: both refused.
    drive.Objects().FailNext(0x6040, 0, zsim::SdoAbort::kGeneral, 2);
    drive.Objects().ClearJournal();
    EXPECT_TRUE(VCM_WaitForTargetReached(hWaiter, 10000, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Position(), 1500);
    const std::vector<apitest::SNodeAccess> journal = Journaled();
    const auto failed = std::find(journal.begin(), journal.end(), apitest::Rd(0x6040, 0));
    ASSERT_NE(failed, journal.end());
    // A statusword at rest again, and the reads of the end anew.
    const std::vector<apitest::SNodeAccess> again = {apitest::Rd(0x6041, 0), apitest::Rd(0x6040, 0)};
    EXPECT_NE(std::search(failed, journal.end(), again.begin(), again.end()), journal.end())
        << ::testing::PrintToString(journal);

    Enable();
    // At full speed at 5,000 qc the drive faults; slowing down at 100 rpm/s from 1000 rpm, its
    // fault reaction lasts 10 s, the wait 500 ms.
    ASSERT_TRUE(VCM_SetPositionProfile(hWaiter, 1000, 5000, 100, &code)) << std::hex << code;
    drive.FaultAtPosition(5000, 0x8611);
    Move(400000);
    DWORD waitCode = kUntouched;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(VCM_WaitForTargetReached(hWaiter, 500, &waitCode));
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_EQ(waitCode, 0x8611u) << std::hex << waitCode;
    EXPECT_LT(elapsed, 1500.0) << "the Timeout, and a second";
    EXPECT_EQ(drive.State(), zsim::Cia402State::FaultReactionActive) << "still slowing down";

    Enable();
    Move(400000);
    CLanding hangUp(drive, kS3, [&] {
        zsim::AnswerFaults faults;
        faults.hangUp = true;
        device->SetFaults(faults);
    });
    waitCode = kUntouched;
    EXPECT_FALSE(VCM_WaitForTargetReached(hWaiter, 10000, &waitCode));
    EXPECT_EQ(waitCode, ZUNAPCMD_ERROR_CONNECTION_LOST) << std::hex << waitCode;
    ASSERT_TRUE(hangUp.LandedAt());
    const double sinceHangUp = std::chrono::duration<double, std::milli>(Clock::now() - *hangUp.LandedAt()).count();
    EXPECT_LT(sinceHangUp, 1000.0);
}

// Moves queued behind the one under way (Immediately 0): the drive keeps one, the next is refused
// with its own code and nothing written; each that was taken runs.
TEST_F(WaitInterleavingTest, AQueuedMoveEitherRunsOrIsRefusedWithItsCode)
{
    DWORD code = 0;
    Enable();
    Move(10000);
    ASSERT_TRUE(VCM_MoveToPosition(hWaiter, 0, TRUE, FALSE, &code)) << std::hex << code;
    drive.Objects().ClearJournal();
    for (const int32_t target : {5000, -3000})
    {
        SCOPED_TRACE(target);
        code = kUntouched;
        EXPECT_FALSE(VCM_MoveToPosition(hWaiter, target, TRUE, FALSE, &code));
        EXPECT_EQ(code, ZUNAPCMD_ERROR_SETPOINT_BUFFER_FULL) << std::hex << code;
    }
    EXPECT_TRUE(JournaledWrites().empty()) << "nothing written";
    char text[64] = "";
    EXPECT_TRUE(VCM_GetErrorInfo(ZUNAPCMD_ERROR_SETPOINT_BUFFER_FULL, text, sizeof text));
    EXPECT_STREQ(text, "Set-point buffer is full");
    // The axis turns at 10,000 and comes back to 0, where the wait of the queued move ends.
    int32_t farthest = 0;
    for (BOOL reached = FALSE; !reached;)
    {
        farthest = std::max(farthest, Position());
        ASSERT_TRUE(VCM_GetMovementState(hDrive, &reached, &code)) << std::hex << code;
    }
    EXPECT_TRUE(VCM_WaitForTargetReached(hWaiter, 10000, &code)) << std::hex << code;
    EXPECT_GT(farthest, 9000);
    EXPECT_EQ(Position(), 0);
}
} // namespace WaitInterleavingTestLocal
} // namespace
