// The device-command methods of the device facade: those made from the table, and the few that
// run several of them.

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "api/CommunicationModelDevice.h"
#include "api/WinDevices.h"
#include "commands/CommandIds.h"
#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Drive2.h"
#include "commands/Command_VCS_InputsOutputs.h"
#include "commands/Command_VCS_Plc2.h"
#include "core/ErrorCodes.h"
#include "core/NonCopyable.h"
#include "platform/Clock.h"
#include "platform/ClockOverride.h"
#include "virtual/DeviceStateAndBitrateTables.h"
#include "virtual/orim2/GatewayPlc2ToOrim2.h"

#define ZUNA_DEFINE_DEVICE_COMMAND(name, commandClass, id, code, signature, ...)                   \
    BOOL CWinDevices::name(HANDLE hDevice ZUNA_PARAMETERS(signature), DWORD* pErrorCode)          \
    {                                                                                              \
        return ExecuteDeviceCommand<CCommand_VCS_##commandClass>(id, hDevice, pErrorCode,          \
                                                                 {__VA_ARGS__}, ECodeCopy::code); \
    }
ZUNA_DEVICE_COMMANDS(ZUNA_DEFINE_DEVICE_COMMAND)
#undef ZUNA_DEFINE_DEVICE_COMMAND

namespace
{
// The clock of the waits for the target and for homing.
CClockOverride s_waitClock;

// Sets the drive's home position, the step of a homing that defines the position; no export
// of its own.
using CommandIds::Vcs::k_DefinePosition;
using CommandIds::Vcs::k_GetHomingState;
using CommandIds::Vcs::k_GetMovementState;
using CommandIds::Vcs::k_HomingStateStatuswordReturn;
using CommandIds::Vcs::k_MovementStateStatuswordReturn;
using CommandIds::Vcs::k_MoveToPosition;
using CommandIds::Vcs::k_StartIpmTrajectory;
using CommandIds::Vcs::k_MoveWithVelocity;
// A fault whose code the drive's error history does not give: "Wrong Device State".
constexpr DWORD kFaultWithoutItsCode = k_Error_SdoWrongDeviceState;
// The CiA 301 error code of an entry of the error history; the upper half is the drive's own.
constexpr DWORD kErrorHistoryCodeMask = 0xFFFF;
// CiA 402: homing on the current position.
constexpr int8_t kHomingOnCurrentPosition = 35;
constexpr DWORD kDefinePositionHomingTimeoutMs = 100;
// CiA 402: the fault bit and target reached of the statusword; the new set-point (homing
// start) and halt bits of the controlword.
constexpr WORD kStatuswordFault = 0x0008;
constexpr WORD kStatuswordTargetReached = 0x0400;
constexpr WORD kControlwordNewSetPoint = 0x0010;
constexpr WORD kControlwordHalt = 0x0100;
// The position window (CiA 402), 0xFFFFFFFF when it is off.
constexpr WORD kPositionWindowIndex = 0x6067;
constexpr DWORD kPositionWindowOff = 0xFFFFFFFF;

// What a state read of the waits shows: the command's flags (target reached; homing attained
// and homing error) and the statusword they come from.
struct SStateShown
{
    BOOL flags[2] = {FALSE, FALSE};
    WORD statusword = 0;
};

// A state read of the waits: the export's command with the return parameter of the whole
// statusword added after its flags, so that the read that shows the target or the homing shows
// the drive's state and the fault bit too. Before each read it is brought back to the state it
// was built in, as the exports' commands are.
class CStateRead
{
public:
    CStateRead(DWORD commandId, int statuswordReturn)
        : m_command(commandId), m_pristine(commandId), m_statuswordReturn(statuswordReturn)
    {
        m_command.AddReturnParameterEx(statuswordReturn, "statusword", ODT_UINT16, FALSE);
        m_pristine.AddReturnParameterEx(statuswordReturn, "statusword", ODT_UINT16, FALSE);
    }
    // *pShown is written only when the read succeeded. FALSE with the read's code, which is
    // 0x10000003 also when no drive or PLC is open any more (the last one was closed meanwhile).
    BOOL Run(CWinDevices& devices, HANDLE hDevice, SStateShown* pShown, DWORD* pCode)
    {
        m_command.RestoreFrom(m_pristine);
        SStateShown shown;
        const SCommandArgument word{true, nullptr, &shown.statusword, sizeof shown.statusword, m_statuswordReturn};
        // Without a model the frame writes no code. The word's return parameter is also the
        // number of flags before it: one for the movement state, two for the homing state.
        *pCode = k_Error_HandleNotValid;
        const BOOL result =
            m_statuswordReturn == 1
                ? devices.RunDeviceCommand(m_command, hDevice, pCode, {Out<0, 4>(&shown.flags[0]), word})
                : devices.RunDeviceCommand(m_command, hDevice, pCode,
                                           {Out<0, 4>(&shown.flags[0]), Out<1, 4>(&shown.flags[1]), word});
        if (result)
            *pShown = shown;
        return result;
    }

private:
    CCommand_VCS_Drive2 m_command;
    CCommand_VCS_Drive2 m_pristine;
    const int m_statuswordReturn;
};

// A failed read that no other read of the wait can mend: the handle was closed (the close cut
// the read short, or came before it) or was never opened, or the link to the device is lost
// until it is opened again. Any other failure (a lost frame) may pass.
bool EndsTheWait(DWORD code)
{
    return code == k_Error_HandleNotValid || code == k_Error_PortConnectionLost;
}

// The last motion given through each handle, by VCM_MoveToPosition, VCM_MoveWithVelocity or
// VCM_StartIpmTrajectory: what the target wait on the handle judges its end by. Another
// handle's or master's motion leaves it as it is; so the drive's target object tells whether a
// move came since. A motion holds for the device model it was given under, and until the handle
// is opened anew.
struct SMotionGiven
{
    int8_t mode = ZUNAPCMD_MODE_PROFILE_POSITION;
    bool absolute = false;
    int32_t target = 0; // of an absolute move its position, of a velocity move its velocity
};

class CMotionsGiven : private CNonCopyable
{
public:
    void Note(const std::shared_ptr<CCommunicationModelDevice>& model, HANDLE hDevice, SMotionGiven motion)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_motions[hDevice] = {model, motion};
    }
    std::optional<SMotionGiven> Find(const std::shared_ptr<CCommunicationModelDevice>& model, HANDLE hDevice)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_motions.find(hDevice);
        if (it == m_motions.end() || !model || it->second.model.lock() != model)
            return std::nullopt;
        return it->second.motion;
    }
    void Forget(HANDLE hDevice)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_motions.erase(hDevice);
    }

private:
    struct SEntry
    {
        std::weak_ptr<CCommunicationModelDevice> model;
        SMotionGiven motion;
    };
    std::mutex m_mutex;
    std::map<HANDLE, SEntry> m_motions;
};
CMotionsGiven s_motionsGiven;

// A wait met the drive in fault (after a read that showed the fault bit, of this statusword):
// FALSE, once the drive is in fault, with the drive's error code (the newest entry of its error
// history, low 16 bits) or, when that cannot be read, the fixed code of the header.
template <class TimedOut>
BOOL FailInFault(CWinDevices& devices, HANDLE hDevice, CStateRead& read, SStateShown shown,
                 TimedOut&& timedOut, DWORD* pErrorCode)
{
    // The fault reaction brings the axis to a standstill and ends in fault, the state in which a
    // fault reset is taken: the wait reads on until then, as long as its time lasts.
    while (DeviceStateCode(shown.statusword) == k_DeviceState_FaultReactionActive && !timedOut())
    {
        DWORD code = k_Error_NoError;
        if (!read.Run(devices, hDevice, &shown, &code) && EndsTheWait(code))
            return Fail(pErrorCode, code);
    }
    // The reads' own codes are not the wait's.
    DWORD readCode = k_Error_NoError;
    BYTE count = 0;
    DWORD entry = 0;
    DWORD code = kFaultWithoutItsCode;
    if (devices.GetNbOfDeviceErrors(hDevice, &count, &readCode) && count > 0 &&
        devices.GetDeviceErrorCode(hDevice, 1, &entry, &readCode) && (entry & kErrorHistoryCodeMask) != 0)
        code = entry & kErrorHistoryCodeMask;
    return Fail(pErrorCode, code);
}

// What the reads at the end of a target wait make of an axis that the statusword showed at rest
// with the target bit.
struct SEndJudged
{
    enum class EKind
    {
        // The statusword read next decides: the axis still at rest confirms `code` (0: the
        // target reached), one that moves again was given a new set-point meanwhile.
        Confirm,
        // The wait ends with `code`, whatever follows.
        End,
        // The wait reads on; a failed read that may pass leaves its code.
        ReadOn,
    };
    EKind kind;
    DWORD code = k_Error_NoError;
    bool readFailed = false;
};

// The reads at the end of a target wait, in this order so that whatever another actor does
// between two of them shows in one read after it: the controlword (the halt bit), the mode
// display, and in interpolated position mode the buffer's status, in profile position mode after
// an absolute move the target, the position and the position window, in profile velocity mode
// after a velocity move the target velocity. A failed read ends the judgement.
class CEndReads
{
public:
    CEndReads(CWinDevices& devices, HANDLE hDevice) : m_devices(devices), m_hDevice(hDevice) {}

    SEndJudged Judge()
    {
        const std::optional<SMotionGiven> given = s_motionsGiven.Find(m_devices.CurrentModel(), m_hDevice);
        WORD controlword = 0;
        int8_t mode = 0;
        if (!ReadObject(k_ControlwordIndex, &controlword) || !Read(&CWinDevices::GetOperationMode, &mode))
            return m_failed;
        // The mode the motion was given in; without one of the handle's own, any mode whose
        // target bit tells of a target: a position, a trajectory's end, a velocity.
        const bool expected = given ? mode == given->mode
                                    : mode == ZUNAPCMD_MODE_PROFILE_POSITION ||
                                          mode == ZUNAPCMD_MODE_PROFILE_VELOCITY ||
                                          mode == ZUNAPCMD_MODE_INTERPOLATED_POSITION;
        if (!expected)
            return {SEndJudged::EKind::End, k_Error_DeviceLayer_WrongOperationMode};
        const bool halted = (controlword & kControlwordHalt) != 0;
        if (mode == ZUNAPCMD_MODE_INTERPOLATED_POSITION)
            return JudgeTrajectory(halted);
        if (given && mode == ZUNAPCMD_MODE_PROFILE_VELOCITY)
            return JudgeVelocityMove(given->target, halted);
        if (!given || !given->absolute)
            return Confirm(halted ? k_Error_DeviceLayer_Halted : k_Error_NoError);
        return JudgeAbsoluteMove(given->target, halted);
    }

private:
    SEndJudged JudgeTrajectory(bool halted)
    {
        BOOL running = FALSE, unused = FALSE, underflow = FALSE, overflow = FALSE, velocity = FALSE,
             acceleration = FALSE;
        DWORD code = k_Error_NoError;
        if (!m_devices.GetIpmStatus(m_hDevice, &running, &unused, &unused, &unused, &unused, &underflow, &overflow,
                                    &velocity, &acceleration, &code))
            return Failed(code);
        if (running)
            return {SEndJudged::EKind::ReadOn};
        // Underflow: the buffer ran empty before an end mark; overflow: a point was refused. The
        // axis did not run the path it was given.
        if (underflow || overflow || velocity || acceleration)
            return {SEndJudged::EKind::End, k_Error_DeviceLayer_TrajectoryBufferError};
        return Confirm(halted ? k_Error_DeviceLayer_Halted : k_Error_NoError);
    }

    // At the target: the drive's target is still the move's (no other set-point came), and the
    // axis stands within the position window of it. With the window off, a halted axis must
    // stand on the target itself, one that came to its end within the maximal following error
    // (the farthest a drive that ended its move may stand from the target). A halt that left the
    // axis at its target stopped no move.
    SEndJudged JudgeAbsoluteMove(int32_t target, bool halted)
    {
        int32_t driveTarget = 0;
        int32_t position = 0;
        DWORD window = 0;
        if (!Read(&CWinDevices::GetTargetPosition, &driveTarget) || !Read(&CWinDevices::GetPositionIs, &position) ||
            !ReadObject(kPositionWindowIndex, &window))
            return m_failed;
        DWORD tolerance = window;
        if (window == kPositionWindowOff)
        {
            tolerance = 0;
            if (!halted && !Read(&CWinDevices::GetMaxFollowingError, &tolerance))
                return m_failed;
        }
        const int64_t distance = std::llabs(int64_t{position} - int64_t{target});
        if (driveTarget == target && distance <= int64_t{tolerance})
            return Confirm(k_Error_NoError);
        return Confirm(halted ? k_Error_DeviceLayer_Halted : k_Error_DeviceLayer_NotAtTarget);
    }

    // At the move's velocity: the drive's target velocity is still the one the move gave, not
    // another actor's (a standstill or the other direction would show the target bit too).
    SEndJudged JudgeVelocityMove(int32_t velocity, bool halted)
    {
        int32_t driveVelocity = 0;
        if (!Read(&CWinDevices::GetTargetVelocity, &driveVelocity))
            return m_failed;
        if (halted)
            return Confirm(k_Error_DeviceLayer_Halted);
        return Confirm(driveVelocity == velocity ? k_Error_NoError : k_Error_DeviceLayer_NotAtTarget);
    }

    static SEndJudged Confirm(DWORD code) { return {SEndJudged::EKind::Confirm, code}; }

    SEndJudged Failed(DWORD code)
    {
        m_failed = EndsTheWait(code) ? SEndJudged{SEndJudged::EKind::End, code}
                                     : SEndJudged{SEndJudged::EKind::ReadOn, code, true};
        return m_failed;
    }
    template <class T>
    bool Read(BOOL (CWinDevices::*get)(HANDLE, T*, DWORD*), T* pValue)
    {
        DWORD code = k_Error_HandleNotValid;
        if ((m_devices.*get)(m_hDevice, pValue, &code))
            return true;
        Failed(code);
        return false;
    }
    template <class T>
    bool ReadObject(WORD index, T* pValue)
    {
        DWORD count = 0;
        DWORD code = k_Error_HandleNotValid;
        if (m_devices.GetObject(m_hDevice, index, 0, pValue, sizeof(T), &count, &code) && count == sizeof(T))
            return true;
        Failed(code);
        return false;
    }

    CWinDevices& m_devices;
    const HANDLE m_hDevice;
    SEndJudged m_failed{SEndJudged::EKind::ReadOn};
};

} // namespace

BOOL CWinDevices::SetState(HANDLE hDevice, WORD state, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    switch (state)
    {
    case ZUNAPCMD_STATE_DISABLED: return SetDisableState(hDevice, pErrorCode);
    case ZUNAPCMD_STATE_ENABLED: return SetEnableState(hDevice, pErrorCode);
    case ZUNAPCMD_STATE_QUICKSTOP: return SetQuickStopState(hDevice, pErrorCode);
    default: return FALSE;
    }
}

BOOL CWinDevices::GetState(HANDLE hDevice, WORD* pState, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    // One read at a time, up to the first state that holds.
    BOOL disabled = FALSE;
    BOOL enabled = FALSE;
    BOOL quickStop = FALSE;
    BOOL fault = FALSE;
    if (!GetDisableState(hDevice, &disabled, pErrorCode))
        return FALSE;
    if (!disabled && !GetEnableState(hDevice, &enabled, pErrorCode))
        return FALSE;
    if (!disabled && !enabled && !GetQuickStopState(hDevice, &quickStop, pErrorCode))
        return FALSE;
    if (!disabled && !enabled && !quickStop && !GetFaultState(hDevice, &fault, pErrorCode))
        return FALSE;
    WORD state = ZUNAPCMD_STATE_DISABLED;
    if (disabled)
        state = ZUNAPCMD_STATE_DISABLED;
    else if (enabled)
        state = ZUNAPCMD_STATE_ENABLED;
    else if (quickStop)
        state = ZUNAPCMD_STATE_QUICKSTOP;
    else if (fault)
        state = ZUNAPCMD_STATE_FAULT;
    if (pState)
        *pState = state;
    return TRUE;
}

void CWinDevices::SetWaitClock(CClock* pClock)
{
    s_waitClock.Set(pClock);
}

BOOL CWinDevices::MoveToPosition(HANDLE hDevice, int32_t TargetPosition, BOOL Absolute, BOOL Immediately,
                                 DWORD* pErrorCode)
{
    if (!ExecuteDeviceCommand<CCommand_VCS_Drive2>(k_MoveToPosition, hDevice, pErrorCode,
                                                   {In<0, 4>(TargetPosition), In<1, 4>(Absolute), In<2, 4>(Immediately)}))
        return FALSE;
    s_motionsGiven.Note(CurrentModel(), hDevice, {ZUNAPCMD_MODE_PROFILE_POSITION, Absolute != FALSE, TargetPosition});
    return TRUE;
}

BOOL CWinDevices::MoveWithVelocity(HANDLE hDevice, int32_t TargetVelocity, DWORD* pErrorCode)
{
    if (!ExecuteDeviceCommand<CCommand_VCS_Drive2>(k_MoveWithVelocity, hDevice, pErrorCode, {In<0, 4>(TargetVelocity)}))
        return FALSE;
    s_motionsGiven.Note(CurrentModel(), hDevice, {ZUNAPCMD_MODE_PROFILE_VELOCITY, false, TargetVelocity});
    return TRUE;
}

BOOL CWinDevices::StartIpmTrajectory(HANDLE hDevice, DWORD* pErrorCode)
{
    if (!ExecuteDeviceCommand<CCommand_VCS_Drive2>(k_StartIpmTrajectory, hDevice, pErrorCode, {}))
        return FALSE;
    s_motionsGiven.Note(CurrentModel(), hDevice, {ZUNAPCMD_MODE_INTERPOLATED_POSITION});
    return TRUE;
}

void CWinDevices::ForgetMotion(HANDLE hDevice)
{
    s_motionsGiven.Forget(hDevice);
}

BOOL CWinDevices::WaitForTargetReached(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    CStateRead read(k_GetMovementState, k_MovementStateStatuswordReturn);
    const DWORD start = s_waitClock.Get().TickCount();
    const auto timedOut = [&] { return s_waitClock.Get().TickCount() - start >= timeout; };
    DWORD code = k_Error_NoError;
    bool lastReadFailed = false;
    // What the reads at the end made of the axis at rest, for the next statusword to confirm.
    std::optional<DWORD> judged;
    // A failed read that may pass (a lost frame) does not end the wait: only the target, a state
    // without motion, a halt, another mode, a fault, a read that cannot pass or the time does. No
    // pause: each read is a whole exchange with the drive. At least one read, also with no time;
    // the elapsed time is a 32-bit difference, right across the tick's wrap. A judgement made is
    // confirmed also when the time has run out meanwhile.
    do
    {
        SStateShown shown;
        lastReadFailed = !read.Run(*this, hDevice, &shown, &code);
        const std::optional<DWORD> confirmed = std::exchange(judged, std::nullopt);
        if (lastReadFailed)
        {
            if (EndsTheWait(code))
                return Fail(pErrorCode, code);
            continue;
        }
        // What the target bit shows in a fault, or in any state but operation enabled (a drive
        // at rest shows it), says nothing of the target.
        if (shown.statusword & kStatuswordFault)
            return FailInFault(*this, hDevice, read, shown, timedOut, pErrorCode);
        if (const DWORD refusal = MotionRefusal(shown.statusword))
            return Fail(pErrorCode, refusal);
        if (!(shown.statusword & kStatuswordTargetReached))
            continue;
        // At rest since the reads of the end, which were made after a read that showed it at rest
        // too: what they found holds.
        if (confirmed)
        {
            if (*confirmed != k_Error_NoError)
                return Fail(pErrorCode, *confirmed);
            WriteErrorCode(pErrorCode, k_Error_NoError);
            return TRUE;
        }
        // The bit also shows after a halt, in another mode and once another actor's move has
        // ended: the reads of the end tell which, and the next statusword that nothing moved
        // meanwhile.
        const SEndJudged end = CEndReads(*this, hDevice).Judge();
        switch (end.kind)
        {
        case SEndJudged::EKind::End: return Fail(pErrorCode, end.code);
        case SEndJudged::EKind::Confirm: judged = end.code; break;
        case SEndJudged::EKind::ReadOn:
            lastReadFailed = end.readFailed;
            code = end.code;
            break;
        }
    } while (judged || !timedOut());
    return Fail(pErrorCode, lastReadFailed ? code : k_Error_TimeoutExecutingCommand);
}

BOOL CWinDevices::WaitForHomingAttained(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    CStateRead read(k_GetHomingState, k_HomingStateStatuswordReturn);
    const DWORD start = s_waitClock.Get().TickCount();
    const auto timedOut = [&] { return s_waitClock.Get().TickCount() - start > timeout; };
    // The drive has shown the homing under way (its three bits clear).
    bool underWay = false;
    // The last statusword showed homing attained, and the mode display read after it homing
    // mode: the next statusword confirms it, also when the time has run out meanwhile.
    bool attainedInHomingMode = false;
    // At least one read, also with no time at all.
    for (;;)
    {
        SStateShown shown;
        DWORD code = k_Error_NoError;
        if (!read.Run(*this, hDevice, &shown, &code))
            return Fail(pErrorCode, code);
        const bool late = timedOut();
        if (shown.statusword & kStatuswordFault)
            return FailInFault(*this, hDevice, read, shown, timedOut, pErrorCode);
        if (const DWORD refusal = MotionRefusal(shown.statusword))
            return Fail(pErrorCode, refusal);
        const BOOL attained = shown.flags[0];
        const BOOL homingError = shown.flags[1];
        const bool atRest = (shown.statusword & kStatuswordTargetReached) != 0;
        const bool confirmsAttained = std::exchange(attainedInHomingMode, false);
        if (attained && confirmsAttained)
        {
            WriteErrorCode(pErrorCode, k_Error_NoError);
            return TRUE;
        }
        if (!attained && !homingError && !atRest)
        {
            underWay = true;
        }
        else
        {
            // Homing's bits are of homing mode only (in profile position mode bit 12 acknowledges
            // a set-point): a statusword that would end the wait is read with the mode display,
            // and one that shows homing attained once more after it, so that a statusword of
            // another mode, left again before the mode display was read, ends nothing.
            int8_t mode = 0;
            if (!GetOperationMode(hDevice, &mode, &code))
                return Fail(pErrorCode, code);
            if (mode != ZUNAPCMD_MODE_HOMING)
                return Fail(pErrorCode, k_Error_DeviceLayer_WrongOperationMode);
            if (attained)
            {
                attainedInHomingMode = true;
                continue;
            }
            if (homingError)
                return Fail(pErrorCode, k_Error_DeviceLayer_Homing);
            // At rest without an outcome: the homing interrupted, or not started. The controlword
            // tells a halt and a stop (the start bit cleared, by any handle or master) apart from
            // a start that the drive is still to take up.
            WORD controlword = 0;
            DWORD count = 0;
            if (!GetObject(hDevice, k_ControlwordIndex, 0, &controlword, sizeof controlword, &count, &code))
                return Fail(pErrorCode, code);
            if (controlword & kControlwordHalt)
                return Fail(pErrorCode, k_Error_DeviceLayer_Halted);
            if (underWay || !(controlword & kControlwordNewSetPoint))
                return Fail(pErrorCode, k_Error_DeviceLayer_HomingStopped);
        }
        if (late)
            return Fail(pErrorCode, k_Error_TimeoutExecutingCommand);
    }
}

BOOL CWinDevices::DefinePosition(HANDLE hDevice, LONG homePosition, DWORD* pErrorCode)
{
    BOOL enabled = FALSE;
    if (!GetEnableState(hDevice, &enabled, pErrorCode) || !enabled)
        return FALSE;
    int8_t mode = 0;
    if (!GetOperationMode(hDevice, &mode, pErrorCode))
        return FALSE;
    if (mode != ZUNAPCMD_MODE_HOMING && !ActivateHomingMode(hDevice, pErrorCode))
        return FALSE;
    if (!ExecuteDeviceCommand<CCommand_VCS_Drive2>(k_DefinePosition, hDevice, pErrorCode,
                                                   {In<0, 4>(homePosition)}))
        return FALSE;
    if (!FindHome(hDevice, kHomingOnCurrentPosition, pErrorCode))
        return FALSE;
    if (!WaitForHomingAttained(hDevice, kDefinePositionHomingTimeoutMs, pErrorCode))
        return FALSE;
    // Back to the mode the drive was in, also when that was homing.
    return SetOperationMode(hDevice, mode, pErrorCode);
}
