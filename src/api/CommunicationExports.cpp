// The communication and gateway exports: each forwards to the communication facade.

#include "ZunaPCmd.h"
#include "api/CommunicationModelComm.h"
#include "api/CommunicationModelDevice.h"
#include "api/ExportAlias.h"
#include "api/ExportSupport.h"
#include "api/WinCommunication.h"
#include "api/WinDevices.h"
#include "api/ZunaPCmdApp.h"

// The exports below hand pErrorCode to the facade and translate nothing themselves, so a host
// compares the library's internal numbers with the public ZUNAPCMD_ERROR_ constants. Each listed
// pair is therefore compared while compiling, and a value changed on one side alone stops the
// build. The check covers just the pairs written here: a new public code needs its own line. All
// pairs are joined by &&, so the message is the same whichever pair differs.
static_assert(ZUNAPCMD_ERROR_INTERNAL == k_Error_Internal &&
                  ZUNAPCMD_ERROR_NULL_POINTER == k_Error_NullPointer &&
                  ZUNAPCMD_ERROR_HANDLE_NOT_VALID == k_Error_HandleNotValid &&
                  ZUNAPCMD_ERROR_DRIVER_LIBRARY_NOT_LOADED == k_Error_DriverLibraryNotLoaded &&
                  ZUNAPCMD_ERROR_TIMEOUT == k_Error_TimeoutExecutingCommand &&
                  ZUNAPCMD_ERROR_BAD_PARAMETER == k_Error_BadParameter &&
                  ZUNAPCMD_ERROR_ABORTED_BY_USER == k_Error_CommandAbortedByUser &&
                  ZUNAPCMD_ERROR_BUFFER_TOO_SMALL == k_Error_BufferTooSmall &&
                  ZUNAPCMD_ERROR_NO_SETTINGS_FOUND == k_Error_NoCommunicationSettingsFound &&
                  ZUNAPCMD_ERROR_FUNCTION_NOT_SUPPORTED == k_Error_FunctionNotSupported &&
                  ZUNAPCMD_ERROR_BAD_PROTOCOL_STACK_HANDLE == k_Error_BadProtocolStackHandle &&
                  ZUNAPCMD_ERROR_BAD_FILE_CONTENT == k_Error_BadFileContent &&
                  ZUNAPCMD_ERROR_PATH_NOT_FOUND == k_Error_PathNotFound &&
                  ZUNAPCMD_ERROR_FILE_NOT_FOUND == k_Error_FileNotFound &&
                  ZUNAPCMD_ERROR_ACCESS_DENIED == k_Error_AccessDenied &&
                  ZUNAPCMD_ERROR_CANNOT_CREATE_FILE == k_Error_CannotCreateFile &&
                  ZUNAPCMD_ERROR_FILE_FORMAT_NOT_SUPPORTED == k_Error_FileFormatNotSupported &&
                  ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY == k_Error_ChoiceNeedsDisplay &&
                  ZUNAPCMD_ERROR_PORT_IN_USE == k_Error_PortInUse &&
                  ZUNAPCMD_ERROR_CONNECTION_LOST == k_Error_PortConnectionLost &&
                  ZUNAPCMD_ERROR_HOMING == k_Error_DeviceLayer_Homing &&
                  ZUNAPCMD_ERROR_NOT_ENABLED == k_Error_DeviceLayer_NotEnabled &&
                  ZUNAPCMD_ERROR_QUICK_STOP == k_Error_DeviceLayer_QuickStop &&
                  ZUNAPCMD_ERROR_HALTED == k_Error_DeviceLayer_Halted &&
                  ZUNAPCMD_ERROR_HOMING_STOPPED == k_Error_DeviceLayer_HomingStopped &&
                  ZUNAPCMD_ERROR_WRONG_MODE == k_Error_DeviceLayer_WrongOperationMode &&
                  ZUNAPCMD_ERROR_FAULT_REACTION == k_Error_DeviceLayer_FaultReactionUnderWay &&
                  ZUNAPCMD_ERROR_IN_FAULT == k_Error_DeviceLayer_InFault &&
                  ZUNAPCMD_ERROR_WRONG_DEVICE_STATE == k_Error_SdoWrongDeviceState,
              "the public codes are the library's");

// The handle is the result itself, so the reason for a failed open has only pErrorCode to travel
// in. The three names go on as the host's own pointers: no copy is made here, and what a null or
// unknown name means is left to the facade.
ZUNA_EXPORT_ALIAS(VCM_OpenCommunication);
HANDLE ZUNAPCMD_CALL VCM_OpenCommunication(const char* ProtocolStackName, const char* InterfaceName,
                                           const char* PortName, DWORD* pErrorCode)
{
    // The facade is fetched inside the lambda, so WinCommunication() itself also runs under
    // Guarded; taken out of the lambda, it would run before the guard is entered. The exports
    // below keep the same shape. The lambda captures by reference, which holds because its result
    // is needed before this function can return.
    return Guarded<HANDLE>(pErrorCode, [&] {
        return WinCommunication().OpenCommunication(ProtocolStackName, InterfaceName, PortName, pErrorCode);
    });
}

// Takes no names: stack, interface and port have to be settled behind the facade. A host that
// needs them afterwards can ask with VCM_GetProtocolStackName, VCM_GetInterfaceName and
// VCM_GetPortName, which work from the handle.
ZUNA_EXPORT_ALIAS(VCM_OpenCommunicationDlg);
HANDLE ZUNAPCMD_CALL VCM_OpenCommunicationDlg(DWORD* pErrorCode)
{
    return Guarded<HANDLE>(pErrorCode, [&] { return WinCommunication().OpenCommunicationDlg(pErrorCode); });
}

// Baudrate and Timeout are neighbouring DWORD values, so the compiler does not notice when they
// are exchanged. A call with (hCommunication, 1000000, 500, &code) means baud rate 1000000 and
// timeout 500; keep this order here and in the facade call.
ZUNA_EXPORT_ALIAS(VCM_SetProtocolStackSettings);
BOOL ZUNAPCMD_CALL VCM_SetProtocolStackSettings(HANDLE hCommunication, DWORD Baudrate, DWORD Timeout,
                                                DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().SetProtocolStackSettings(hCommunication, Baudrate, Timeout, pErrorCode);
    });
}

// The out pointers stand in the order of the setter's values, with the same width, so what is read
// here can go back into VCM_SetProtocolStackSettings unconverted, for example to change the
// timeout and keep the baud rate.
ZUNA_EXPORT_ALIAS(VCM_GetProtocolStackSettings);
BOOL ZUNAPCMD_CALL VCM_GetProtocolStackSettings(HANDLE hCommunication, DWORD* pBaudrate, DWORD* pTimeout,
                                                DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetProtocolStackSettings(hCommunication, pBaudrate, pTimeout, pErrorCode);
    });
}

// The handle comes by value, so the host's variable still holds the old value after the close; the
// host has to clear it itself.
ZUNA_EXPORT_ALIAS(VCM_CloseCommunication);
BOOL ZUNAPCMD_CALL VCM_CloseCommunication(HANDLE hCommunication, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode,
                         [&] { return WinCommunication().CloseCommunication(hCommunication, pErrorCode); });
}

// Has no handle argument, so a host cannot limit it to one communication; VCM_CloseCommunication
// is the call for a single one.
ZUNA_EXPORT_ALIAS(VCM_CloseAllCommunication);
BOOL ZUNAPCMD_CALL VCM_CloseAllCommunication(DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinCommunication().CloseAllCommunication(pErrorCode); });
}

// The gateway goes over a communication that is already there, so hCommunication has to come from
// an earlier open. A device name takes the place of the interface and port names. A combination
// registered in CommunicationModelComm.cpp is, for example, stack "CANopen" through device "ZUNA2
// P" over a communication on "TARLO SERIAL V2".
ZUNA_EXPORT_ALIAS(VCM_OpenGateway);
HANDLE ZUNAPCMD_CALL VCM_OpenGateway(const char* ProtocolStackName, const char* DeviceName,
                                     HANDLE hCommunication, DWORD* pErrorCode)
{
    return Guarded<HANDLE>(pErrorCode, [&] {
        return WinCommunication().OpenGateway(ProtocolStackName, DeviceName, hCommunication, pErrorCode);
    });
}

// Leaves out only the two names of VCM_OpenGateway: the communication below the gateway is still
// the host's choice and must be given.
ZUNA_EXPORT_ALIAS(VCM_OpenGatewayDlg);
HANDLE ZUNAPCMD_CALL VCM_OpenGatewayDlg(HANDLE hCommunication, DWORD* pErrorCode)
{
    return Guarded<HANDLE>(pErrorCode,
                           [&] { return WinCommunication().OpenGatewayDlg(hCommunication, pErrorCode); });
}

// NodeId is a BYTE and RemoteNetworkId a WORD, so a larger number loses its upper bits when the
// call is made, before any code here runs: a node 257 arrives as 1. VCM_SendNMTServiceEx takes its
// NodeId as a WORD, so the two are not interchangeable in width.
ZUNA_EXPORT_ALIAS(VCM_SetGatewaySettings);
BOOL ZUNAPCMD_CALL VCM_SetGatewaySettings(HANDLE hGateway, BYTE NodeId, WORD RemoteNetworkId,
                                          DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().SetGatewaySettings(hGateway, NodeId, RemoteNetworkId, pErrorCode);
    });
}

// pNodeId points to one byte and pRemoteNetworkId to a WORD, the widths the setter takes. A host
// in another language has to declare its variables with exactly these sizes.
ZUNA_EXPORT_ALIAS(VCM_GetGatewaySettings);
BOOL ZUNAPCMD_CALL VCM_GetGatewaySettings(HANDLE hGateway, BYTE* pNodeId, WORD* pRemoteNetworkId,
                                          DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetGatewaySettings(hGateway, pNodeId, pRemoteNetworkId, pErrorCode);
    });
}

// Wants the handle that an open of a gateway returned, not that of the communication below it; the
// host holds both and closes each with its own export.
ZUNA_EXPORT_ALIAS(VCM_CloseGateway);
BOOL ZUNAPCMD_CALL VCM_CloseGateway(HANDLE hGateway, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] { return WinCommunication().CloseGateway(hGateway, pErrorCode); });
}

// Bound to one communication by hCommunication, unlike VCM_CloseAllCommunication, which takes no
// handle. A host with gateways over two communications calls it once for each.
ZUNA_EXPORT_ALIAS(VCM_CloseAllGateways);
BOOL ZUNAPCMD_CALL VCM_CloseAllGateways(HANDLE hCommunication, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode,
                         [&] { return WinCommunication().CloseAllGateways(hCommunication, pErrorCode); });
}

// No position is kept here between calls: StartOfSelection and pEndOfSelection go through
// unchanged, so how far a selection has come is known only behind the facade. MaxStrSize is a
// WORD, which limits the size a host can announce to 65535; a buffer size of 65536 would arrive as
// 0.
ZUNA_EXPORT_ALIAS(VCM_GetProtocolStackNameSelection);
BOOL ZUNAPCMD_CALL VCM_GetProtocolStackNameSelection(BOOL StartOfSelection, char* pProtocolStackNameSel,
                                                     WORD MaxStrSize, BOOL* pEndOfSelection,
                                                     DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetProtocolStackNameSelection(StartOfSelection, pProtocolStackNameSel,
                                                                MaxStrSize, pEndOfSelection, pErrorCode);
    });
}

// The selections build on each other through their arguments: a stack name is needed here, the
// stack and interface names for the ports, and all three names for the baud rates. The host passes
// the names again in each call, because the export remembers none.
ZUNA_EXPORT_ALIAS(VCM_GetInterfaceNameSelection);
BOOL ZUNAPCMD_CALL VCM_GetInterfaceNameSelection(const char* ProtocolStackName, BOOL StartOfSelection,
                                                 char* pInterfaceNameSel, WORD MaxStrSize,
                                                 BOOL* pEndOfSelection, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetInterfaceNameSelection(ProtocolStackName, StartOfSelection,
                                                            pInterfaceNameSel, MaxStrSize, pEndOfSelection,
                                                            pErrorCode);
    });
}

// Two input names come before StartOfSelection, and both are const char*, so exchanging stack and
// interface compiles without a word. The order is that of VCM_OpenCommunication.
ZUNA_EXPORT_ALIAS(VCM_GetPortNameSelection);
BOOL ZUNAPCMD_CALL VCM_GetPortNameSelection(const char* ProtocolStackName, const char* InterfaceName,
                                            BOOL StartOfSelection, char* pPortNameSel, WORD MaxStrSize,
                                            BOOL* pEndOfSelection, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetPortNameSelection(ProtocolStackName, InterfaceName, StartOfSelection,
                                                       pPortNameSel, MaxStrSize, pEndOfSelection, pErrorCode);
    });
}

// The entry is a number, not text, so there is no MaxStrSize. It is a DWORD like the Baudrate
// argument of VCM_SetProtocolStackSettings and can be passed on there as it is.
ZUNA_EXPORT_ALIAS(VCM_GetBaudrateSelection);
BOOL ZUNAPCMD_CALL VCM_GetBaudrateSelection(const char* ProtocolStackName, const char* InterfaceName,
                                            const char* PortName, BOOL StartOfSelection, DWORD* pBaudrateSel,
                                            BOOL* pEndOfSelection, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetBaudrateSelection(ProtocolStackName, InterfaceName, PortName,
                                                       StartOfSelection, pBaudrateSel, pEndOfSelection,
                                                       pErrorCode);
    });
}

// Uses a facade method of its own, separate from the one behind VCM_GetProtocolStackNameSelection,
// so a change to the plain stack selection does not reach this export by itself. By contrast,
// VCM_GetGatewayProtocolStackName shares its method with the communication side.
ZUNA_EXPORT_ALIAS(VCM_GetGatewayProtocolStackNameSelection);
BOOL ZUNAPCMD_CALL VCM_GetGatewayProtocolStackNameSelection(BOOL StartOfSelection,
                                                            char* pProtocolStackNameSel, WORD MaxStrSize,
                                                            BOOL* pEndOfSelection, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetGatewayProtocolStackNameSelection(
            StartOfSelection, pProtocolStackNameSel, MaxStrSize, pEndOfSelection, pErrorCode);
    });
}

// Narrowed by the stack name alone. No communication handle is taken, so the answer cannot take
// into account over which communication the host means to open the gateway.
ZUNA_EXPORT_ALIAS(VCM_GetGatewayNameSelection);
BOOL ZUNAPCMD_CALL VCM_GetGatewayNameSelection(const char* ProtocolStackName, BOOL StartOfSelection,
                                               char* pGatewayNameSel, WORD MaxStrSize, BOOL* pEndOfSelection,
                                               DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetGatewayNameSelection(ProtocolStackName, StartOfSelection, pGatewayNameSel,
                                                          MaxStrSize, pEndOfSelection, pErrorCode);
    });
}

// Takes the names of VCM_OpenCommunication in the same order, but the handle goes out through
// pHandle, and the result is a BOOL that tells whether the call succeeded. Code that swaps one
// export for the other must not take this result for the handle.
ZUNA_EXPORT_ALIAS(VCM_GetCommunicationHandle);
BOOL ZUNAPCMD_CALL VCM_GetCommunicationHandle(const char* ProtocolStackName, const char* InterfaceName,
                                              const char* PortName, HANDLE* pHandle, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetCommunicationHandle(ProtocolStackName, InterfaceName, PortName, pHandle,
                                                         pErrorCode);
    });
}

// NodeId is handed on beside the two names, as a BYTE like in VCM_SetGatewaySettings, so the same
// loss of upper bits applies to numbers above 255.
ZUNA_EXPORT_ALIAS(VCM_GetGatewayHandle);
BOOL ZUNAPCMD_CALL VCM_GetGatewayHandle(const char* ProtocolStackName, const char* DeviceName, BYTE NodeId,
                                        HANDLE* pHandle, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetGatewayHandle(ProtocolStackName, DeviceName, NodeId, pHandle, pErrorCode);
    });
}

// Goes to WinDevices() and not to WinCommunication(), because the question starts from a device
// handle. This export and the next are the two in this source that use the device facade.
ZUNA_EXPORT_ALIAS(VCM_GetDeviceCommunicationHandle);
BOOL ZUNAPCMD_CALL VCM_GetDeviceCommunicationHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode,
                         [&] { return WinDevices().GetDeviceCommunicationHandle(hDevice, pHandle, pErrorCode); });
}

// Calls the same facade method as VCM_GetDeviceCommunicationHandle, so both exports give the same
// answer for one hDevice. A change to that method changes both.
ZUNA_EXPORT_ALIAS(VCM_GetDeviceGatewayHandle);
BOOL ZUNAPCMD_CALL VCM_GetDeviceGatewayHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode,
                         [&] { return WinDevices().GetDeviceCommunicationHandle(hDevice, pHandle, pErrorCode); });
}

ZUNA_EXPORT_ALIAS(VCM_GetProtocolStackName);
BOOL ZUNAPCMD_CALL VCM_GetProtocolStackName(HANDLE hCommunication, char* pProtocolStackName, WORD MaxStrSize,
                                            DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetProtocolStackName(hCommunication, pProtocolStackName, MaxStrSize,
                                                       pErrorCode);
    });
}

// Shares WinCommunication().GetProtocolStackName with VCM_GetProtocolStackName: the handle is
// passed on without telling the facade which export was called, so the two cannot answer
// differently for one handle.
ZUNA_EXPORT_ALIAS(VCM_GetGatewayProtocolStackName);
BOOL ZUNAPCMD_CALL VCM_GetGatewayProtocolStackName(HANDLE hCommunication, char* pProtocolStackName,
                                                   WORD MaxStrSize, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetProtocolStackName(hCommunication, pProtocolStackName, MaxStrSize,
                                                       pErrorCode);
    });
}

ZUNA_EXPORT_ALIAS(VCM_GetInterfaceName);
BOOL ZUNAPCMD_CALL VCM_GetInterfaceName(HANDLE hCommunication, char* pInterfaceName, WORD MaxStrSize,
                                        DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetInterfaceName(hCommunication, pInterfaceName, MaxStrSize, pErrorCode);
    });
}

// Like the other name queries, it gives the facade the host's buffer and its announced size
// directly. MaxStrSize must not exceed the real room, since no other size is known here.
ZUNA_EXPORT_ALIAS(VCM_GetPortName);
BOOL ZUNAPCMD_CALL VCM_GetPortName(HANDLE hCommunication, char* pPortName, WORD MaxStrSize, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetPortName(hCommunication, pPortName, MaxStrSize, pErrorCode);
    });
}

// Takes a gateway handle where the neighbouring name queries take hCommunication. Both are of type
// HANDLE, so the compiler does not catch a mix-up.
ZUNA_EXPORT_ALIAS(VCM_GetGatewayName);
BOOL ZUNAPCMD_CALL VCM_GetGatewayName(HANDLE hGateway, char* pGatewayName, WORD MaxStrSize, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetGatewayName(hGateway, pGatewayName, MaxStrSize, pErrorCode);
    });
}

// Two buffers, each followed by its own size. Both sizes are WORD, so exchanged sizes compile
// unnoticed: with 64 bytes for the name and 16 for the version the call is (name, 64, version, 16,
// &code).
ZUNA_EXPORT_ALIAS(VCM_GetDriverInfo);
BOOL ZUNAPCMD_CALL VCM_GetDriverInfo(char* pLibraryName, WORD MaxStrNameSize, char* pLibraryVersion,
                                     WORD MaxStrVersionSize, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().GetDriverInfo(pLibraryName, MaxStrNameSize, pLibraryVersion,
                                                MaxStrVersionSize, pErrorCode);
    });
}

// ErrorCode is an input here, the number an earlier export wrote for the host. The export has no
// error variable of its own, so a failure shows only in the BOOL result.
ZUNA_EXPORT_ALIAS(VCM_GetDriverErrorInfo);
BOOL ZUNAPCMD_CALL VCM_GetDriverErrorInfo(DWORD ErrorCode, char* pErrorInfo, WORD MaxStrSize)
{
    // With no pErrorCode in the signature, Guarded gets nullptr in its place.
    return Guarded<BOOL>(nullptr,
                         [&] { return WinCommunication().GetDriverErrorInfo(ErrorCode, pErrorInfo, MaxStrSize); });
}

// pData is untyped and Length is the only size that goes with it, so the host must own at least
// Length bytes there. Nothing is copied here: the host's pointer itself goes to the facade.
ZUNA_EXPORT_ALIAS(VCM_SendCANFrame);
BOOL ZUNAPCMD_CALL VCM_SendCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, const void* pData,
                                    DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().SendCANFrame(hCommunication, CobID, Length, pData, pErrorCode);
    });
}

// Has the arguments of VCM_SendCANFrame, except that pData is not const: here it is the host's
// buffer for data coming back. Length must not be larger than that buffer, as no second size is
// passed.
ZUNA_EXPORT_ALIAS(VCM_RequestCANFrame);
BOOL ZUNAPCMD_CALL VCM_RequestCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, void* pData,
                                       DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().RequestCANFrame(hCommunication, CobID, Length, pData, pErrorCode);
    });
}

// Adds a Timeout for this one call, between pData and pErrorCode. It is a separate argument from
// the Timeout that VCM_SetProtocolStackSettings passes for a communication handle.
ZUNA_EXPORT_ALIAS(VCM_ReadCANFrame);
BOOL ZUNAPCMD_CALL VCM_ReadCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, void* pData, DWORD Timeout,
                                    DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().ReadCANFrame(hCommunication, CobID, Length, pData, Timeout, pErrorCode);
    });
}

// Names no node; a host that wants to give one uses VCM_SendNMTServiceEx.
ZUNA_EXPORT_ALIAS(VCM_SendNMTService);
BOOL ZUNAPCMD_CALL VCM_SendNMTService(HANDLE hCommunication, WORD CommandSpecifier, DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().SendNMTService(hCommunication, CommandSpecifier, pErrorCode);
    });
}

// NodeId stands before CommandSpecifier, in the place where VCM_SendNMTService has the specifier,
// and both are WORD. Moving a call over means inserting the node, not appending it: (h, 1, &code)
// becomes (h, node, 1, &code).
ZUNA_EXPORT_ALIAS(VCM_SendNMTServiceEx);
BOOL ZUNAPCMD_CALL VCM_SendNMTServiceEx(HANDLE hCommunication, WORD NodeId, WORD CommandSpecifier,
                                        DWORD* pErrorCode)
{
    return Guarded<BOOL>(pErrorCode, [&] {
        return WinCommunication().SendNMTServiceEx(hCommunication, NodeId, CommandSpecifier, pErrorCode);
    });
}
