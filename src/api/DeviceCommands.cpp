// The device-command methods of the device facade: those made from the table, and the few that
// run several of them.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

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
using CommandIds::Vcs::k_StopHoming;
// A fault whose code the drive's error history does not give: "Wrong Device State".
constexpr DWORD kFaultWithoutItsCode = k_Error_SdoWrongDeviceState;
// The CiA 301 error code of an entry of the error history; the upper half is the drive's own.
constexpr DWORD kErrorHistoryCodeMask = 0xFFFF;
// CiA 402: homing on the current position.
constexpr int8_t kHomingOnCurrentPosition = 35;
constexpr DWORD kDefinePositionHomingTimeoutMs = 100;
// CiA 402: the fault bit of the statusword, the halt bit of the controlword.
constexpr WORD kStatuswordFault = 0x0008;
constexpr WORD kControlwordHalt = 0x0100;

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

// What ends a wait in the state the statusword shows, the fault apart: 0 in operation enabled,
// the only state in which the drive carries a move or a homing out.
DWORD StateEndCode(WORD statusword)
{
    switch (DeviceStateCode(statusword))
    {
    case k_DeviceState_OperationEnabled: return k_Error_NoError;
    case k_DeviceState_QuickStopActive: return k_Error_DeviceLayer_QuickStop;
    default: return k_Error_DeviceLayer_NotEnabled;
    }
}

// A failed read that no other read of the wait can mend: the handle was closed (the close cut
// the read short, or came before it) or was never opened, or the link to the device is lost
// until it is opened again. Any other failure (a lost frame) may pass.
bool EndsTheWait(DWORD code)
{
    return code == k_Error_HandleNotValid || code == k_Error_PortConnectionLost;
}

// The homing waits under way, by handle, so that a stop of homing on a handle ends them.
class CHomingWaits : private CNonCopyable
{
public:
    class CWait : private CNonCopyable
    {
    public:
        CWait(CHomingWaits& waits, HANDLE hDevice) : m_waits(waits), m_hDevice(hDevice)
        {
            std::lock_guard<std::mutex> lock(m_waits.m_mutex);
            m_waits.m_waits.push_back(this);
        }
        ~CWait()
        {
            std::lock_guard<std::mutex> lock(m_waits.m_mutex);
            std::erase(m_waits.m_waits, this);
        }
        bool Stopped() const { return m_stopped.load(std::memory_order_acquire); }

    private:
        friend class CHomingWaits;
        CHomingWaits& m_waits;
        const HANDLE m_hDevice;
        std::atomic<bool> m_stopped{false};
    };

    void Stop(HANDLE hDevice)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (CWait* pWait : m_waits)
            if (pWait->m_hDevice == hDevice)
                pWait->m_stopped.store(true, std::memory_order_release);
    }

private:
    std::mutex m_mutex;
    std::vector<CWait*> m_waits;
};
CHomingWaits s_homingWaits;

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

BOOL CWinDevices::WaitForTargetReached(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    CStateRead read(k_GetMovementState, k_MovementStateStatuswordReturn);
    const DWORD start = s_waitClock.Get().TickCount();
    const auto timedOut = [&] { return s_waitClock.Get().TickCount() - start >= timeout; };
    DWORD code = k_Error_NoError;
    bool lastReadFailed = false;
    // A failed read that may pass (a lost frame) does not end the wait: only the target, a state
    // without motion, a halt, a fault, a read that cannot pass or the time does. No pause: each
    // read is a whole exchange with the drive. The elapsed time is a 32-bit difference, right
    // across the tick's wrap.
    for (DWORD elapsed = 0; elapsed < timeout; elapsed = s_waitClock.Get().TickCount() - start)
    {
        SStateShown shown;
        lastReadFailed = !read.Run(*this, hDevice, &shown, &code);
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
        if (const DWORD stateCode = StateEndCode(shown.statusword))
            return Fail(pErrorCode, stateCode);
        const BOOL reached = shown.flags[0];
        if (!reached)
            continue;
        // With the halt bit set the bit means velocity 0, the axis stopped short: one read of the
        // controlword at the end tells it apart.
        WORD controlword = 0;
        DWORD count = 0;
        code = k_Error_HandleNotValid;
        lastReadFailed = !GetObject(hDevice, k_ControlwordIndex, 0, &controlword, sizeof controlword, &count, &code);
        if (lastReadFailed)
        {
            if (EndsTheWait(code))
                return Fail(pErrorCode, code);
            continue;
        }
        if (controlword & kControlwordHalt)
            return Fail(pErrorCode, k_Error_DeviceLayer_Halted);
        WriteErrorCode(pErrorCode, k_Error_NoError);
        return TRUE;
    }
    return Fail(pErrorCode, lastReadFailed ? code : k_Error_TimeoutExecutingCommand);
}

BOOL CWinDevices::WaitForHomingAttained(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    CStateRead read(k_GetHomingState, k_HomingStateStatuswordReturn);
    const CHomingWaits::CWait wait(s_homingWaits, hDevice);
    const DWORD start = s_waitClock.Get().TickCount();
    const auto timedOut = [&] { return s_waitClock.Get().TickCount() - start > timeout; };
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
        if (const DWORD stateCode = StateEndCode(shown.statusword))
            return Fail(pErrorCode, stateCode);
        const BOOL attained = shown.flags[0];
        const BOOL homingError = shown.flags[1];
        if (attained)
        {
            WriteErrorCode(pErrorCode, k_Error_NoError);
            return TRUE;
        }
        if (homingError)
            return Fail(pErrorCode, k_Error_DeviceLayer_Homing);
        // A homing that ended before the stop took effect has shown it by now.
        if (wait.Stopped())
            return Fail(pErrorCode, k_Error_DeviceLayer_HomingStopped);
        if (late)
            return Fail(pErrorCode, k_Error_TimeoutExecutingCommand);
    }
}

BOOL CWinDevices::StopHoming(HANDLE hDevice, DWORD* pErrorCode)
{
    if (!ExecuteDeviceCommand<CCommand_VCS_Drive2>(k_StopHoming, hDevice, pErrorCode, {}))
        return FALSE;
    s_homingWaits.Stop(hDevice);
    return TRUE;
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
