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
#include "core/ErrorCodes.h"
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
using CommandIds::Vcs::k_GetHomingState;
using CommandIds::Vcs::k_GetMovementState;
using CommandIds::Vcs::k_HomingStateFaultReturn;
using CommandIds::Vcs::k_MovementStateFaultReturn;
// A fault whose code the drive's error history does not give: "Wrong Device State".
constexpr DWORD kFaultWithoutItsCode = k_Error_SdoWrongDeviceState;
// The CiA 301 error code of an entry of the error history; the upper half is the drive's own.
constexpr DWORD kErrorHistoryCodeMask = 0xFFFF;
// CiA 402: homing on the current position.
constexpr int8_t kHomingOnCurrentPosition = 35;
constexpr DWORD kDefinePositionHomingTimeoutMs = 100;

// A state read of the waits: the export's command with the return parameter of the fault bit
// added, so that the read that shows the target or the homing shows a fault too. Before each
// read it is brought back to the state it was built in, as the exports' commands are.
class CStateRead
{
public:
    CStateRead(DWORD commandId, int faultReturn) : m_command(commandId), m_pristine(commandId)
    {
        m_command.AddReturnParameterEx(faultReturn, "inFault", ODT_BOOLEAN, FALSE);
        m_pristine.AddReturnParameterEx(faultReturn, "inFault", ODT_BOOLEAN, FALSE);
    }
    CCommandRoot& Fresh()
    {
        m_command.RestoreFrom(m_pristine);
        return m_command;
    }

private:
    CCommand_VCS_Drive2 m_command;
    CCommand_VCS_Drive2 m_pristine;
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

BOOL CWinDevices::WaitForTargetReached(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    CStateRead read(k_GetMovementState, k_MovementStateFaultReturn);
    const DWORD start = s_waitClock.Get().TickCount();
    DWORD elapsed = 0;
    BOOL targetReached = FALSE;
    BOOL result = FALSE;
    bool lastReadFailed = false;
    // A failed read does not end the wait: only the target, a fault or the time does. No pause:
    // each read is a whole exchange with the drive. The elapsed time is a 32-bit difference,
    // right across the tick's wrap.
    while (!targetReached)
    {
        if (elapsed >= timeout)
        {
            if (!lastReadFailed)
                WriteErrorCode(pErrorCode, k_Error_TimeoutExecutingCommand);
            return FALSE;
        }
        BOOL inFault = FALSE;
        result = RunDeviceCommand(read.Fresh(), hDevice, pErrorCode,
                                  {Out<0, 4>(&targetReached), Out<k_MovementStateFaultReturn, 4>(&inFault)});
        lastReadFailed = !result;
        // What the target bit shows in a fault says nothing of the target.
        if (result && inFault)
            return FailWithFault(hDevice, pErrorCode);
        elapsed = s_waitClock.Get().TickCount() - start;
    }
    return result;
}

BOOL CWinDevices::WaitForHomingAttained(HANDLE hDevice, DWORD timeout, DWORD* pErrorCode)
{
    if (!CurrentModel())
        return FALSE;
    CStateRead read(k_GetHomingState, k_HomingStateFaultReturn);
    const DWORD start = s_waitClock.Get().TickCount();
    // At least one read, also with no time at all.
    for (;;)
    {
        BOOL attained = FALSE;
        BOOL homingError = FALSE;
        BOOL inFault = FALSE;
        if (!RunDeviceCommand(read.Fresh(), hDevice, pErrorCode,
                              {Out<0, 4>(&attained), Out<1, 4>(&homingError),
                               Out<k_HomingStateFaultReturn, 4>(&inFault)}))
            return FALSE;
        const bool timedOut = s_waitClock.Get().TickCount() - start > timeout;
        if (inFault)
            return FailWithFault(hDevice, pErrorCode);
        if (attained)
            return TRUE;
        if (homingError || timedOut)
        {
            WriteErrorCode(pErrorCode, homingError ? k_Error_DeviceLayer_Homing : k_Error_TimeoutExecutingCommand);
            return FALSE;
        }
    }
}

BOOL CWinDevices::FailWithFault(HANDLE hDevice, DWORD* pErrorCode)
{
    // The reads' own codes are not the wait's.
    DWORD readCode = k_Error_NoError;
    BYTE count = 0;
    DWORD entry = 0;
    DWORD code = kFaultWithoutItsCode;
    if (GetNbOfDeviceErrors(hDevice, &count, &readCode) && count > 0 &&
        GetDeviceErrorCode(hDevice, 1, &entry, &readCode) && (entry & kErrorHistoryCodeMask) != 0)
        code = entry & kErrorHistoryCodeMask;
    WriteErrorCode(pErrorCode, code);
    return FALSE;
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
