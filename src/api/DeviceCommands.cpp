// The device-command methods of the device facade: those made from the table, and the few that
// run several of them.

#include "api/CommunicationModelDevice.h"
#include "api/WinDevices.h"
#include "commands/CommandIds.h"
#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Drive2.h"
#include "commands/Command_VCS_InputsOutputs.h"
#include "commands/Command_VCS_Plc2.h"
#include "platform/Clock.h"
#include "platform/ClockOverride.h"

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
// CiA 402: homing on the current position.
constexpr int8_t kHomingOnCurrentPosition = 35;
constexpr DWORD kDefinePositionHomingTimeoutMs = 100;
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
    const DWORD start = s_waitClock.Get().TickCount();
    DWORD elapsed = 0;
    BOOL targetReached = FALSE;
    BOOL result = FALSE;
    bool lastReadFailed = false;
    // A failed read does not end the wait: only the target or the time does. No pause: each
    // read is a whole exchange with the drive. The elapsed time is a 32-bit difference, right
    // across the tick's wrap.
    while (!targetReached)
    {
        if (elapsed >= timeout)
        {
            if (!lastReadFailed)
                WriteErrorCode(pErrorCode, k_Error_TimeoutExecutingCommand);
            return FALSE;
        }
        result = GetMovementState(hDevice, &targetReached, pErrorCode);
        lastReadFailed = !result;
        elapsed = s_waitClock.Get().TickCount() - start;
    }
    return result;
}

BOOL CWinDevices::WaitForHomingAttained(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    const DWORD start = s_waitClock.Get().TickCount();
    // At least one read, also with no time at all.
    for (;;)
    {
        BOOL attained = FALSE;
        BOOL homingError = FALSE;
        if (!GetHomingState(hDevice, &attained, &homingError, pErrorCode))
            return FALSE;
        const bool timedOut = s_waitClock.Get().TickCount() - start > timeout;
        if (attained)
            return TRUE;
        if (homingError || timedOut)
        {
            WriteErrorCode(pErrorCode, homingError ? k_Error_DeviceLayer_Homing : k_Error_TimeoutExecutingCommand);
            return FALSE;
        }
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
