// The drive, PLC, search and device-command exports: each forwards to the device facade.

#include "ZunaPCmd.h"
#include "api/CommunicationModelDevice.h"
#include "api/ExportAlias.h"
#include "api/ExportSupport.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"

// ---- Drives and PLCs

ZUNA_EXPORT_ALIAS(VCM_OpenDrive);
// The name and both handles go to the facade exactly as the caller gave them, with no null check
// or copy here, so any check on them belongs in OpenDrive. The result type is spelled out as
// Guarded<HANDLE> because this export answers with a handle, where most others answer with a BOOL.
HANDLE ZUNAPCMD_CALL VCM_OpenDrive(const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode)
{
    // The same pErrorCode goes to Guarded and to the facade call, so both can write the caller's
    // code. The lambda captures the parameters by reference, so it has to run before the export
    // returns; keeping it for later would leave it reading dead parameters.
    return Guarded<HANDLE>(pErrorCode, [&] { return WinDevices().OpenDrive(DeviceName, hCommunication, pErrorCode); });
}

// The alias line and the function below it carry the same name throughout this file, so renaming
// an export means changing both.
ZUNA_EXPORT_ALIAS(VCM_OpenPlc);
HANDLE ZUNAPCMD_CALL VCM_OpenPlc(const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode)
{
    return Guarded<HANDLE>(pErrorCode, [&] { return WinDevices().OpenPlc(DeviceName, hCommunication, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_OpenDriveDlg);
HANDLE ZUNAPCMD_CALL VCM_OpenDriveDlg(HANDLE hCommunication, DWORD* pErrorCode)
{
    return Guarded<HANDLE>(pErrorCode, [&] { return WinDevices().OpenDriveDlg(hCommunication, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_OpenPlcDlg);
HANDLE ZUNAPCMD_CALL VCM_OpenPlcDlg(HANDLE hCommunication, DWORD* pErrorCode)
{
    return Guarded<HANDLE>(pErrorCode, [&] { return WinDevices().OpenPlcDlg(hCommunication, pErrorCode); });
}

// NodeId is a BYTE and is not range-checked here: a caller's 300 is already converted to 44 (300 -
// 256) before the facade sees it.
ZUNA_EXPORT_ALIAS(VCM_SetDriveSettings);
BOOL ZUNAPCMD_CALL VCM_SetDriveSettings(HANDLE hDevice, BYTE NodeId, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().SetDriveSettings(hDevice, NodeId, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_SetPlcSettings);
BOOL ZUNAPCMD_CALL VCM_SetPlcSettings(HANDLE hDevice, BYTE NodeId, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().SetDriveSettings(hDevice, NodeId, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_GetDriveSettings);
BOOL ZUNAPCMD_CALL VCM_GetDriveSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().GetDriveSettings(hDevice, pNodeId, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_GetPlcSettings);
BOOL ZUNAPCMD_CALL VCM_GetPlcSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().GetPlcSettings(hDevice, pNodeId, pErrorCode); });
}

// Whether hDevice is known or still open is decided behind the facade; this function keeps no
// record of the handles the open exports gave out.
ZUNA_EXPORT_ALIAS(VCM_CloseDrive);
BOOL ZUNAPCMD_CALL VCM_CloseDrive(HANDLE hDevice, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().CloseDrive(hDevice, pErrorCode); });
}

// Makes the same facade call as VCM_CloseDrive, so a change to CloseDrive in the facade reaches
// PLC handles as well.
ZUNA_EXPORT_ALIAS(VCM_ClosePlc);
BOOL ZUNAPCMD_CALL VCM_ClosePlc(HANDLE hDevice, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().CloseDrive(hDevice, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_CloseAllDrives);
BOOL ZUNAPCMD_CALL VCM_CloseAllDrives(DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().CloseAllDrives(pErrorCode); });
}

// Shares CloseAllDrives with VCM_CloseAllDrives. With no handle or kind passed along, the facade
// can't tell which of the two exports was called, and both have the same effect.
ZUNA_EXPORT_ALIAS(VCM_CloseAllPlc);
BOOL ZUNAPCMD_CALL VCM_CloseAllPlc(DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().CloseAllDrives(pErrorCode); });
}

// No position in the list is kept here. StartOfSelection goes in and pEndOfSelection comes out, so
// whatever must be remembered from one call to the next lives behind WinDevices().
ZUNA_EXPORT_ALIAS(VCM_GetDriveDeviceNameSelection);
BOOL ZUNAPCMD_CALL VCM_GetDriveDeviceNameSelection(BOOL StartOfSelection, char* pDeviceNameSel, WORD MaxStrSize,
                                                   BOOL* pEndOfSelection, DWORD* pErrorCode)
{
    // MaxStrSize is a WORD, so the largest buffer size that can be stated is 65535. A caller's
    // 70000 would arrive as 4464 (70000 - 65536).
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().GetDriveDeviceNameSelection(StartOfSelection, pDeviceNameSel, MaxStrSize,
                                                        pEndOfSelection, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_GetPlcDeviceNameSelection);
BOOL ZUNAPCMD_CALL VCM_GetPlcDeviceNameSelection(BOOL StartOfSelection, char* pDeviceNameSel, WORD MaxStrSize,
                                                 BOOL* pEndOfSelection, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().GetPlcDeviceNameSelection(StartOfSelection, pDeviceNameSel, MaxStrSize, pEndOfSelection,
                                                      pErrorCode);
    });
}

// The answer has two parts: the BOOL result, and the handle through pHandle. This differs from
// VCM_OpenDrive, which returns the handle itself. pReservedName is forwarded unread, so any
// meaning it has is given by the facade.
ZUNA_EXPORT_ALIAS(VCM_GetDriveHandle);
BOOL ZUNAPCMD_CALL VCM_GetDriveHandle(const char* pReservedName, const char* DeviceName, BYTE NodeId,
                                      HANDLE* pHandle, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().GetDriveHandle(pReservedName, DeviceName, NodeId, pHandle, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_GetPlcHandle);
BOOL ZUNAPCMD_CALL VCM_GetPlcHandle(const char* pReservedName, const char* DeviceName, BYTE NodeId, HANDLE* pHandle,
                                    DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().GetPlcHandle(pReservedName, DeviceName, NodeId, pHandle, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_GetDeviceName);
BOOL ZUNAPCMD_CALL VCM_GetDeviceName(HANDLE hDevice, char* pDeviceName, WORD MaxStrSize, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode,
                         [&] { return WinDevices().GetDeviceName(hDevice, pDeviceName, MaxStrSize, pErrorCode); });
}

// ErrorCode is an input here, the code to be explained, and not a place to report one.
ZUNA_EXPORT_ALIAS(VCM_GetErrorInfo);
BOOL ZUNAPCMD_CALL VCM_GetErrorInfo(DWORD ErrorCode, char* pErrorInfo, WORD MaxStrSize)
{
    // There is no pErrorCode parameter to hand on, so Guarded gets a null pointer and the BOOL is
    // the only sign of failure. Guarded must therefore keep accepting null.
    return Guarded<BOOL>(nullptr, [&] { return WinDevices().GetErrorInfo(ErrorCode, pErrorInfo, MaxStrSize); });
}

// ---- Communication search

ZUNA_EXPORT_ALIAS(VCM_FindCommunicationSettings);
// hCommunication is not an input here as it is in the drive and PLC searches below: both the
// device and the communication handle are passed as pointers for the facade to fill.
BOOL ZUNAPCMD_CALL VCM_FindCommunicationSettings(HANDLE* pDeviceHandle, char* pDeviceName, char* pProtocolStackName,
                                                 char* pInterfaceName, char* pPortName, WORD SizeName,
                                                 HANDLE* pCommunicationHandle, DWORD DialogMode, DWORD* pErrorCode)
{
    // One SizeName is forwarded for all four name buffers, so it has to hold for the shortest of
    // them. With buffers of 64, 64, 32 and 32 characters the caller must pass 32.
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().FindCommunicationSettings(pDeviceHandle, pDeviceName, pProtocolStackName, pInterfaceName,
                                                      pPortName, SizeName, pCommunicationHandle, DialogMode,
                                                      pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_FindGatewayCommunicationSettings);
BOOL ZUNAPCMD_CALL VCM_FindGatewayCommunicationSettings(HANDLE* pGatewayHandle, char* pGatewayProtocolStackName,
                                                        char* pGatewayName, char* pProtocolStackName,
                                                        char* pInterfaceName, char* pPortName, WORD SizeName,
                                                        HANDLE* pCommunicationHandle, DWORD DialogMode,
                                                        DWORD* pErrorCode)
{
    // Here the single SizeName covers five buffers, two for the gateway and three for the stack,
    // interface and port. All five are char pointers, so swapping two of them still compiles;
    // their order must match the facade's.
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().FindGatewayCommunicationSettings(pGatewayHandle, pGatewayProtocolStackName, pGatewayName,
                                                             pProtocolStackName, pInterfaceName, pPortName, SizeName,
                                                             pCommunicationHandle, DialogMode, pErrorCode);
    });
}

// Searches over a communication handle the caller already has, so only the device name and the
// drive handle come back, and SizeName describes just one buffer.
ZUNA_EXPORT_ALIAS(VCM_FindDriveCommunicationSettings);
BOOL ZUNAPCMD_CALL VCM_FindDriveCommunicationSettings(HANDLE* pDriveHandle, HANDLE hCommunication, char* pDeviceName,
                                                      WORD SizeName, DWORD DialogMode, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().FindDriveCommunicationSettings(pDriveHandle, hCommunication, pDeviceName, SizeName,
                                                           DialogMode, pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_FindPlcCommunicationSettings);
BOOL ZUNAPCMD_CALL VCM_FindPlcCommunicationSettings(HANDLE* pPlcHandle, HANDLE hCommunication, char* pDeviceName,
                                                    WORD SizeName, DWORD DialogMode, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().FindPlcCommunicationSettings(pPlcHandle, hCommunication, pDeviceName, SizeName,
                                                         DialogMode, pErrorCode);
    });
}

// ---- Device commands: one export per row of the table, and those made of several

#define ZUNA_DEVICE_COMMAND_EXPORT(name, commandClass, id, code, signature, ...)                   \
    ZUNA_EXPORT_ALIAS(VCM_##name);                                                                 \
    BOOL ZUNAPCMD_CALL VCM_##name(HANDLE hDevice ZUNA_PARAMETERS(signature), DWORD* pErrorCode)   \
    {                                                                                              \
        return Guarded<BOOL>(pErrorCode, [&] {                                                     \
            return WinDevices().name(hDevice ZUNA_ARGUMENTS(signature), pErrorCode);              \
        });                                                                                        \
    }
// Each row of the table becomes an alias and a function: a row named Foo gives VCM_Foo, which
// calls WinDevices().Foo, so the facade needs a method of that name taking the same arguments. No
// comma is written before ZUNA_PARAMETERS and ZUNA_ARGUMENTS, so they must supply their own when
// the signature has parameters and nothing when it has none. The class, id and code columns are
// not used here. A row must not repeat a name written out below, such as SetState, or the export
// would be defined twice.
ZUNA_DEVICE_COMMANDS(ZUNA_DEVICE_COMMAND_EXPORT)
#undef ZUNA_DEVICE_COMMAND_EXPORT

ZUNA_EXPORT_ALIAS(VCM_SetState);
BOOL ZUNAPCMD_CALL VCM_SetState(HANDLE hDevice, WORD State, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().SetState(hDevice, State, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_GetState);
BOOL ZUNAPCMD_CALL VCM_GetState(HANDLE hDevice, WORD* pState, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().GetState(hDevice, pState, pErrorCode); });
}

// Timeout is unsigned and forwarded unchanged, so a caller passing -1 asks for 4294967295. The
// same holds for VCM_WaitForHomingAttained.
ZUNA_EXPORT_ALIAS(VCM_WaitForTargetReached);
BOOL ZUNAPCMD_CALL VCM_WaitForTargetReached(HANDLE hDevice, DWORD Timeout, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().WaitForTargetReached(hDevice, Timeout, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_WaitForHomingAttained);
BOOL ZUNAPCMD_CALL VCM_WaitForHomingAttained(HANDLE hDevice, DWORD Timeout, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode,
                         [&] { return WinDevices().WaitForHomingAttained(hDevice, Timeout, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_MoveToPosition);
BOOL ZUNAPCMD_CALL VCM_MoveToPosition(HANDLE hDevice, int32_t TargetPosition, BOOL Absolute, BOOL Immediately,
                                      DWORD* pErrorCode)
{
    // TargetPosition, Absolute and Immediately are all integer types to the compiler, so
    // exchanging them in this call gives no error. Keep the order equal to the facade's
    // declaration.
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinDevices().MoveToPosition(hDevice, TargetPosition, Absolute, Immediately, pErrorCode);
    });
}

// TargetVelocity is signed, and a negative value reaches the facade with its sign intact.
ZUNA_EXPORT_ALIAS(VCM_MoveWithVelocity);
BOOL ZUNAPCMD_CALL VCM_MoveWithVelocity(HANDLE hDevice, int32_t TargetVelocity, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().MoveWithVelocity(hDevice, TargetVelocity, pErrorCode); });
}

// Only the handle is passed, so the trajectory itself has to be supplied through other calls.
ZUNA_EXPORT_ALIAS(VCM_StartIpmTrajectory);
BOOL ZUNAPCMD_CALL VCM_StartIpmTrajectory(HANDLE hDevice, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().StartIpmTrajectory(hDevice, pErrorCode); });
}

// HomePosition is a signed 32-bit value and is not limited here, so any range check is up to the
// facade or the device.
ZUNA_EXPORT_ALIAS(VCM_DefinePosition);
BOOL ZUNAPCMD_CALL VCM_DefinePosition(HANDLE hDevice, int32_t HomePosition, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinDevices().DefinePosition(hDevice, HomePosition, pErrorCode); });
}
