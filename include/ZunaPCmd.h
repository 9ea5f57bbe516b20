/*
 * ZunaPCmd: the command library for ZUNA and ZUNA2 drives and the ZUNA P and ZUNA2 P controllers.
 *
 * A host opens a communication (a protocol stack over an interface port, or a gateway through a
 * controller on its CAN network), opens a drive or PLC on it and sends it commands. Every
 * function runs to completion on the caller's thread.
 *
 * Conventions shared by all functions:
 * - Every function returns a BOOL (nonzero: success) or a HANDLE (0: failure) and, unless told
 *   otherwise, reports the reason through its last argument, a pointer to a 32-bit error code.
 *   That pointer may be null. VCM_GetErrorInfo spells out any code.
 * - Some functions leave the error code untouched on success, and a few fail with code 0; they
 *   are marked below. Test the result first, then read the code.
 * - Output text buffers come with a 16-bit size that counts the terminating zero: a text is
 *   copied only when it is shorter than the size, otherwise the function fails with
 *   ZUNAPCMD_ERROR_BAD_PARAMETER and the buffer stays as it was.
 * - A null name or output argument fails with ZUNAPCMD_ERROR_NULL_POINTER and sends nothing (a
 *   selection answers a null buffer with ZUNAPCMD_ERROR_BAD_PARAMETER).
 * - Bytes sent from a host buffer (VCM_SetObject, VCM_SetVariable, VCM_SetProcessInput,
 *   VCM_SetProcessInputImage, VCM_SendCANFrame) are refused before anything is sent: a count of 0
 *   with ZUNAPCMD_ERROR_BAD_PARAMETER (but for VCM_SendCANFrame, whose frame may carry no data),
 *   a null buffer of a count above 0 with ZUNAPCMD_ERROR_NULL_POINTER. A number
 *   beyond what its field carries (a CAN frame's length or COB-ID, an NMT service's specifier or
 *   node id) is refused with ZUNAPCMD_ERROR_BAD_PARAMETER.
 * - A handle that is not open (never opened, or closed already) fails with
 *   ZUNAPCMD_ERROR_HANDLE_NOT_VALID, except in the device commands while no drive or PLC is open
 *   (below). The close of a communication or gateway closes the drives and PLCs opened on it and
 *   those behind a gateway on it: every call on their handles fails so from then on, also once
 *   a new communication or gateway has the old number, and sends nothing. Only an open of a drive
 *   or PLC gives such a number out again (each open takes the lowest free one). A close waits
 *   for a call under way on its handle; the call fails with ZUNAPCMD_ERROR_HANDLE_NOT_VALID when
 *   the close cut it short, and so does a call that waited for the close. A wait (VCM_WaitForTargetReached, VCM_WaitForHomingAttained) on a handle that
 *   is closed meanwhile, by a close of the drive, of its communication or of all drives, ends so
 *   at its next read.
 * - Calls that wait: VCM_ColdstartPlc, VCM_WarmstartPlc, VCM_HotstartPlc and VCM_StopPlc up to
 *   10 s for the controller to answer again, VCM_ClearPlcProgram up to 30 s, VCM_ResetDevice up to
 *   20 s, VCM_SetEnableState and VCM_SetDisableState up to 5 s a step; VCM_DownloadProgram,
 *   VCM_ImportParameter and VCM_ExportParameter until the whole transfer has ended (a shown
 *   progress dialog 3 s more, which its close box or Escape cuts short);
 *   VCM_WaitForTargetReached and VCM_WaitForHomingAttained up to their
 *   Timeout; a search until it has tried its settings; a dialog until it is closed. Any other call
 *   makes one or a few exchanges with the device, each within the communication's time-out.
 * - Units: velocities in rpm (until VCM_SetVelocityUnits changes them), accelerations in rpm/s,
 *   positions in quadcounts (four per encoder pulse), recorder sampling periods in units of
 *   100 us, time-outs and windows' times in ms.
 * - A function of a drive's configuration, state machine, modes and motion or recorder on a PLC
 *   handle, and a PLC command on a drive handle, fail with code 0. (The inputs and outputs
 *   functions reach a PLC's objects, and fail with the PLC's code for an object it lacks.)
 * - Name selections deliver one entry per call: a nonzero StartOfSelection refills the list and
 *   returns its first entry, each later call with StartOfSelection 0 the next one; the end flag
 *   is 1 with the last entry. Reading past the end fails with ZUNAPCMD_ERROR_BAD_PARAMETER. Each
 *   function has one list for the whole process. These functions leave the code untouched on
 *   success.
 * - Device commands (drive and PLC functions taking hDevice) fail and leave the error code
 *   untouched while no drive or PLC is open: before the first open, and again once the last one
 *   has been closed by VCM_CloseDrive, VCM_ClosePlc or a close of all (not when it was closed
 *   with its communication). Otherwise they always write the code and fill their out arguments
 *   even when the command failed (but VCM_GetState). A null out argument of a device command is
 *   skipped; a null name (a variable name, the variable table's path) is refused.
 * - Handles are pointer-sized and hold 32-bit numbers: communications and gateways count from
 *   0x20001, drives and PLCs from 0x40001.
 * - Dialogs need an X display (DISPLAY) and the display module beside the library. Without them
 *   a dialog that only follows work (the progress of a download, an export or an import) runs
 *   to its end unseen, without its 3 s close wait, and gives the same result and code; a dialog
 *   that needs a choice fails with ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY; a search runs unseen in
 *   every DialogMode; a message box that only informs is confirmed, one that asks and names a
 *   later default button takes that button, and any other that asks is declined, its text going
 *   to the library's log.
 *
 * In the 32-bit library every function uses the standard calling convention (the callee removes
 * its arguments) and is exported under its plain name and under its decorated name, an
 * underscore, the name, "@" and the argument bytes: _VCM_OpenDrive@12.
 */
#ifndef ZUNAPCMD_H
#define ZUNAPCMD_H

#include <stdint.h>

#if defined(__i386__)
#define ZUNAPCMD_CALL __attribute__((stdcall))
#else
#define ZUNAPCMD_CALL
#endif

#if defined(ZUNAPCMD_BUILDING_LIBRARY)
#define ZUNAPCMD_API __attribute__((visibility("default")))
#else
#define ZUNAPCMD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* HANDLE;
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Error codes that the functions below name; all others come from the layers below
   (VCM_GetErrorInfo gives every text). */
#define ZUNAPCMD_ERROR_INTERNAL 0x10000001u          /* "Internal Error": nothing is open yet */
#define ZUNAPCMD_ERROR_NULL_POINTER 0x10000002u      /* "Null Pointer" */
#define ZUNAPCMD_ERROR_HANDLE_NOT_VALID 0x10000003u  /* "Handle is not valid": not open, or closed already */
#define ZUNAPCMD_ERROR_DRIVER_LIBRARY_NOT_LOADED 0x10000009u /* "Driver Library is not loaded": the text names it */
#define ZUNAPCMD_ERROR_TIMEOUT 0x1000000Bu           /* "Timeout executing Command" */
#define ZUNAPCMD_ERROR_BAD_PARAMETER 0x1000000Cu     /* "Bad Parameter": text too long, selection past its end */
#define ZUNAPCMD_ERROR_ABORTED_BY_USER 0x1000000Du   /* "Command aborted by user!" */
#define ZUNAPCMD_ERROR_BUFFER_TOO_SMALL 0x1000000Eu  /* "Buffer is too small!" */
#define ZUNAPCMD_ERROR_NO_SETTINGS_FOUND 0x1000000Fu /* "No communication settings found!" */
#define ZUNAPCMD_ERROR_FUNCTION_NOT_SUPPORTED 0x10000010u  /* "Function not supported" */
#define ZUNAPCMD_ERROR_BAD_PROTOCOL_STACK_HANDLE 0x10000014u /* "Bad Protocol Stack Handle" */
#define ZUNAPCMD_ERROR_BAD_FILE_CONTENT 0x10000021u  /* "Bad File Content" */
#define ZUNAPCMD_ERROR_PATH_NOT_FOUND 0x10000022u    /* "The system cannot find the path specified.": no such folder */
#define ZUNAPCMD_ERROR_FILE_NOT_FOUND 0x10000023u    /* "The system cannot find the file specified." */
#define ZUNAPCMD_ERROR_ACCESS_DENIED 0x10000024u     /* "Access is denied.": a file that may not be read */
#define ZUNAPCMD_ERROR_CANNOT_CREATE_FILE 0x10000025u /* "The file cannot be created." */
#define ZUNAPCMD_ERROR_FILE_FORMAT_NOT_SUPPORTED 0x10000026u /* "File Format is not supported!" */
#define ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY 0x10000027u /* a dialog that needs a choice had no display to show it */
#define ZUNAPCMD_ERROR_PORT_IN_USE 0x2000000Au       /* "Port is already in use": another program holds the port */
#define ZUNAPCMD_ERROR_CONNECTION_LOST 0x2000000Bu   /* "Connection to the device is lost": every call on the handle until it is opened again */
#define ZUNAPCMD_ERROR_HOMING 0x51000002u            /* "Homing Error" */
#define ZUNAPCMD_ERROR_NOT_ENABLED 0x51000005u       /* "Drive is not enabled": a wait met the drive disabled, or switched on without operation enabled */
#define ZUNAPCMD_ERROR_QUICK_STOP 0x51000006u        /* "Drive is in quick stop": a wait met the drive in quick stop active */
#define ZUNAPCMD_ERROR_HALTED 0x51000007u            /* "Movement was halted": halted, not known to be at the target */
#define ZUNAPCMD_ERROR_HOMING_STOPPED 0x51000008u    /* "Homing was stopped": the drive shows it interrupted, or never started */
#define ZUNAPCMD_ERROR_WRONG_MODE 0x51000009u        /* "Drive is in another operation mode": the move was not sent; a wait met another mode */
#define ZUNAPCMD_ERROR_FAULT_REACTION 0x5100000Au    /* "Fault reaction has not ended": the fault could not be reset yet */
#define ZUNAPCMD_ERROR_IN_FAULT 0x5100000Bu          /* "Drive is in fault": clear the fault first */
#define ZUNAPCMD_ERROR_SETPOINT_BUFFER_FULL 0x5100000Cu /* "Set-point buffer is full": a move waits behind the one under way already */
#define ZUNAPCMD_ERROR_TRAJECTORY_BUFFER 0x5100000Du /* "Trajectory ended on a buffer error": no end mark (underflow), overflow, ... */
#define ZUNAPCMD_ERROR_NOT_AT_TARGET 0x5100000Eu     /* "Axis stands away from its target": another move, mode change or position definition ended the move */
#define ZUNAPCMD_ERROR_WRONG_DEVICE_STATE 0x08000022u /* "Wrong Device State" (also an SDO abort): a wait met a fault with no code to read */

/* Device states of VCM_SetState and VCM_GetState. */
#define ZUNAPCMD_STATE_DISABLED 0
#define ZUNAPCMD_STATE_ENABLED 1
#define ZUNAPCMD_STATE_QUICKSTOP 2
#define ZUNAPCMD_STATE_FAULT 3

/* Operation modes of VCM_SetOperationMode and VCM_GetOperationMode. */
#define ZUNAPCMD_MODE_PROFILE_POSITION 1
#define ZUNAPCMD_MODE_PROFILE_VELOCITY 3
#define ZUNAPCMD_MODE_HOMING 6
#define ZUNAPCMD_MODE_INTERPOLATED_POSITION 7
#define ZUNAPCMD_MODE_POSITION (-1)
#define ZUNAPCMD_MODE_VELOCITY (-2)
#define ZUNAPCMD_MODE_CURRENT (-3)
#define ZUNAPCMD_MODE_MASTER_ENCODER (-5)
#define ZUNAPCMD_MODE_STEP_DIRECTION (-6)

/* Trigger types of VCM_EnableTrigger. */
#define ZUNAPCMD_TRIGGER_MOVEMENT 1
#define ZUNAPCMD_TRIGGER_ERROR 2
#define ZUNAPCMD_TRIGGER_DIGITAL_INPUT 4
#define ZUNAPCMD_TRIGGER_END_OF_PROFILE 8

/* ---- Communications and gateways ---------------------------------------------------------- */

/* Opens ProtocolStackName ("CANopen", "TARLO SERIAL V2") on a port of an interface; the same
   names again give the same handle, so that one close ends both opens. The interface and port
   names are entries of VCM_GetInterfaceNameSelection and VCM_GetPortNameSelection for that stack,
   such as "IXXAT_USB-to-CAN compact 0" with "CAN0" for "CANopen", or "RS232" with "COM1" for
   "TARLO SERIAL V2". */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenCommunication(const char* ProtocolStackName, const char* InterfaceName, const char* PortName, DWORD* pErrorCode);
/* The open-communication dialog; a cancel gives 0 with code 0, no display 0 with
   ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenCommunicationDlg(DWORD* pErrorCode);
/* Baud rate and time-out (ms) of a communication or gateway. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProtocolStackSettings(HANDLE hCommunication, DWORD Baudrate, DWORD Timeout, DWORD* pErrorCode);
/* The baud rate and time-out (ms) that VCM_SetProtocolStackSettings set. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProtocolStackSettings(HANDLE hCommunication, DWORD* pBaudrate, DWORD* pTimeout, DWORD* pErrorCode);
/* Closes a communication, shared by every open of its names, with the drives and PLCs opened on
   it or through a gateway on it (the gateways stay open). Leaves the code untouched on success;
   a communication that is not open, or a gateway's handle, gives 0x10000003 ("Handle is not
   valid"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseCommunication(HANDLE hCommunication, DWORD* pErrorCode);
/* Closes every communication opened on an interface, with every drive and PLC; gateways stay
   open. Leaves the code untouched on success. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllCommunication(DWORD* pErrorCode);
/* Opens ProtocolStackName ("CANopen") through the controller DeviceName ("ZUNA2 P") reached on
   hCommunication, with a time-out of 500 ms. The code is that of the time-out step when the
   gateway opened but its settings could not be made. A fresh gateway is on remote network 0
   with the controller's node id 1: network 0 is the controller itself, so a device opened
   through it answers with the controller's own objects, whatever its node id. Choose the network
   behind the controller (and its node id on CAN) with VCM_SetGatewaySettings before opening a
   device through it; the Open Gateway dialog offers the networks 1 and 2. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenGateway(const char* ProtocolStackName, const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode);
/* The open-gateway dialog; a cancel gives 0 with code 0, no display 0 with
   ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenGatewayDlg(HANDLE hCommunication, DWORD* pErrorCode);
/* Node id of the controller and the remote network behind it. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetGatewaySettings(HANDLE hGateway, BYTE NodeId, WORD RemoteNetworkId, DWORD* pErrorCode);
/* The node id and remote network that VCM_SetGatewaySettings set. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewaySettings(HANDLE hGateway, BYTE* pNodeId, WORD* pRemoteNetworkId, DWORD* pErrorCode);
/* Closes a gateway with the drives and PLCs opened through it; a gateway that is not open, or a
   communication's handle, gives 0x10000003 ("Handle is not valid"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseGateway(HANDLE hGateway, DWORD* pErrorCode);
/* Closes every gateway of every communication, with the drives and PLCs opened through them;
   the handle is not read. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllGateways(HANDLE hCommunication, DWORD* pErrorCode);

/* ---- Names, selections and handles (selections leave the code untouched on success) ------- */

/* The protocol stacks a communication can be opened with ("CANopen", "TARLO SERIAL V2"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProtocolStackNameSelection(BOOL StartOfSelection, char* pProtocolStackNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The interfaces that ProtocolStackName runs on, as VCM_OpenCommunication takes them: "RS232"
   and "USB" for "TARLO SERIAL V2", one name per CAN adapter for "CANopen" (such as
   "IXXAT_USB-to-CAN compact 0"). The ports of one of them come from VCM_GetPortNameSelection:
   "COM1" on "RS232", "CAN0" on a CAN adapter. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetInterfaceNameSelection(const char* ProtocolStackName, BOOL StartOfSelection, char* pInterfaceNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The ports of an interface, as VCM_OpenCommunication takes them. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPortNameSelection(const char* ProtocolStackName, const char* InterfaceName, BOOL StartOfSelection, char* pPortNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* A null pBaudrateSel reads the end flag without taking the entry. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetBaudrateSelection(const char* ProtocolStackName, const char* InterfaceName, const char* PortName, BOOL StartOfSelection, DWORD* pBaudrateSel, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The protocol stacks a gateway can be opened with ("CANopen"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayProtocolStackNameSelection(BOOL StartOfSelection, char* pProtocolStackNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The controllers that can serve as gateway for ProtocolStackName. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayNameSelection(const char* ProtocolStackName, BOOL StartOfSelection, char* pGatewayNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The handle of an open communication. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCommunicationHandle(const char* ProtocolStackName, const char* InterfaceName, const char* PortName, HANDLE* pHandle, DWORD* pErrorCode);
/* The handle of an open gateway through the controller with that node id. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayHandle(const char* ProtocolStackName, const char* DeviceName, BYTE NodeId, HANDLE* pHandle, DWORD* pErrorCode);
/* The communication or gateway beneath a drive or PLC; the two functions are one. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceCommunicationHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode);
/* The same as VCM_GetDeviceCommunicationHandle. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceGatewayHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode);
/* The names of a communication or gateway; the two stack-name functions are one. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProtocolStackName(HANDLE hCommunication, char* pProtocolStackName, WORD MaxStrSize, DWORD* pErrorCode);
/* The same as VCM_GetProtocolStackName. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayProtocolStackName(HANDLE hCommunication, char* pProtocolStackName, WORD MaxStrSize, DWORD* pErrorCode);
/* The interface a communication was opened on. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetInterfaceName(HANDLE hCommunication, char* pInterfaceName, WORD MaxStrSize, DWORD* pErrorCode);
/* The port a communication was opened on. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPortName(HANDLE hCommunication, char* pPortName, WORD MaxStrSize, DWORD* pErrorCode);
/* The controller beneath a gateway. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayName(HANDLE hGateway, char* pGatewayName, WORD MaxStrSize, DWORD* pErrorCode);

/* ---- Library information ------------------------------------------------------------------- */

/* The library's product name and version ("1.0.0.0"). Leaves the code untouched on success; when
   only the version does not fit, the name has been copied. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriverInfo(char* pLibraryName, WORD MaxStrNameSize, char* pLibraryVersion, WORD MaxStrVersionSize, DWORD* pErrorCode);
/* The text of a code of the library or a CANopen abort code; FALSE (with "Unknown Error" copied)
   for a code it does not know. Code 0, no error, has an empty text: TRUE with "" copied. No
   error-code argument. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriverErrorInfo(DWORD ErrorCode, char* pErrorInfo, WORD MaxStrSize);

/* ---- CAN frames and NMT services on a CANopen communication -------------------------------- */
/* While no communication is open these fail with the code untouched; on a communication of
   another protocol stack ("TARLO SERIAL V2") with ZUNAPCMD_ERROR_FUNCTION_NOT_SUPPORTED. */

/* Sends a CAN frame of Length bytes (0 to 8) with the 11-bit identifier CobID (up to 0x7FF); with
   0 (a SYNC on 0x080, say) pData may be null. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SendCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, const void* pData, DWORD* pErrorCode);
/* Sends a remote request for CobID (up to 0x7FF) and copies at most Length bytes (up to 8) of the
   answer to pData, which must be there unless Length is 0. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_RequestCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, void* pData, DWORD* pErrorCode);
/* Waits up to Timeout ms for a frame of CobID (up to 0x7FF) and copies at most Length bytes of it
   to pData, which must be there unless Length is 0. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, void* pData, DWORD Timeout, DWORD* pErrorCode);
/* The NMT service CommandSpecifier (0 to 0xFF; more gives ZUNAPCMD_ERROR_BAD_PARAMETER) to all
   nodes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SendNMTService(HANDLE hCommunication, WORD CommandSpecifier, DWORD* pErrorCode);
/* The NMT service CommandSpecifier (up to 0xFF) for node NodeId (1 to 127; 0: all nodes). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SendNMTServiceEx(HANDLE hCommunication, WORD NodeId, WORD CommandSpecifier, DWORD* pErrorCode);

/* ---- Drives and PLCs ------------------------------------------------------------------------ */

/* Opens the drive DeviceName ("ZUNA2") on a "CANopen" communication or gateway; on another stack
   ("TARLO SERIAL V2") it fails with ZUNAPCMD_ERROR_BAD_PROTOCOL_STACK_HANDLE. Each open gives a
   handle of its own, closed by its own VCM_CloseDrive. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenDrive(const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode);
/* Opens the PLC DeviceName ("ZUNA2 P") on a "TARLO SERIAL V2" or "CANopen" communication or
   gateway. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenPlc(const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode);
/* The open-drive and open-PLC dialogs; a cancel gives 0 with code 0, no display 0 with
   ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenDriveDlg(HANDLE hCommunication, DWORD* pErrorCode);
/* See VCM_OpenDriveDlg. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenPlcDlg(HANDLE hCommunication, DWORD* pErrorCode);
/* The node id under which a drive or PLC handle addresses its device. On "CANopen" (also behind a
   gateway) it is 1 to 127: another is refused with ZUNAPCMD_ERROR_BAD_PARAMETER, nothing sent,
   and the handle keeps the node id it had. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetDriveSettings(HANDLE hDevice, BYTE NodeId, DWORD* pErrorCode);
/* See VCM_SetDriveSettings. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPlcSettings(HANDLE hDevice, BYTE NodeId, DWORD* pErrorCode);
/* The node id that VCM_SetDriveSettings set. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriveSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode);
/* The node id that VCM_SetPlcSettings set. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode);
/* Closes a drive handle (the communication stays open). It writes its code on success as well
   (0); a handle that is not open gives 0x10000003. A call under way on the handle ends first. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseDrive(HANDLE hDevice, DWORD* pErrorCode);
/* Closes a PLC handle, as VCM_CloseDrive does. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClosePlc(HANDLE hDevice, DWORD* pErrorCode);
/* Both close every drive and every PLC. Leave the code untouched on success. Call one of them:
   the other, called after it, finds nothing open and fails with ZUNAPCMD_ERROR_INTERNAL. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllDrives(DWORD* pErrorCode);
/* The same as VCM_CloseAllDrives, drives included: calling both, the second fails. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllPlc(DWORD* pErrorCode);
/* The drives VCM_OpenDrive takes ("ZUNA2"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriveDeviceNameSelection(BOOL StartOfSelection, char* pDeviceNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The PLCs VCM_OpenPlc takes ("ZUNA2 P"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcDeviceNameSelection(BOOL StartOfSelection, char* pDeviceNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The handle of an open drive or PLC with that device name and node id; pReservedName is not read. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriveHandle(const char* pReservedName, const char* DeviceName, BYTE NodeId, HANDLE* pHandle, DWORD* pErrorCode);
/* See VCM_GetDriveHandle. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcHandle(const char* pReservedName, const char* DeviceName, BYTE NodeId, HANDLE* pHandle, DWORD* pErrorCode);
/* The device beneath a drive or PLC handle ("ZUNA2", "ZUNA2 P"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceName(HANDLE hDevice, char* pDeviceName, WORD MaxStrSize, DWORD* pErrorCode);
/* The text of any code, drive and PLC fault codes included; FALSE (with "Unknown Error") for a
   code it does not know. Code 0, no error, has an empty text: TRUE with "" copied. No error-code
   argument. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetErrorInfo(DWORD ErrorCode, char* pErrorInfo, WORD MaxStrSize);

/* ---- Data recorder -------------------------------------------------------------------------- */

/* The recorder samples up to four objects into 512 16-bit words: a sample takes one word for an
   object of 1 or 2 bytes, two for one of 4. SamplingPeriod counts units of 100 us; the
   preceding samples (kept from before the trigger) count samples. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetRecorderParameter(HANDLE hDevice, WORD SamplingPeriod, WORD NbOfPrecedingSamples, DWORD* pErrorCode);
/* The sampling period (units of 100 us) and preceding samples that VCM_SetRecorderParameter set. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetRecorderParameter(HANDLE hDevice, WORD* pSamplingPeriod, WORD* pNbOfPrecedingSamples, DWORD* pErrorCode);
/* Adds a trigger (ZUNAPCMD_TRIGGER_*) to those that end a recording. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableTrigger(HANDLE hDevice, BYTE TriggerType, DWORD* pErrorCode);
/* Removes every trigger. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAllTriggers(HANDLE hDevice, DWORD* pErrorCode);
/* Records the object ObjectIndex:ObjectSubIndex of ObjectSize bytes (1, 2 or 4) in channel 1 to 4;
   another ObjectSize gives ZUNAPCMD_ERROR_BAD_PARAMETER and sends nothing. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateChannel(HANDLE hDevice, BYTE ChannelNumber, WORD ObjectIndex, BYTE ObjectSubIndex, BYTE ObjectSize, DWORD* pErrorCode);
/* Clears all four channels. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAllChannels(HANDLE hDevice, DWORD* pErrorCode);
/* Starts the recorder. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StartRecorder(HANDLE hDevice, DWORD* pErrorCode);
/* Stops the recorder. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopRecorder(HANDLE hDevice, DWORD* pErrorCode);
/* Triggers the recorder at once. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ForceTrigger(HANDLE hDevice, DWORD* pErrorCode);
/* Whether the recorder records. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_IsRecorderRunning(HANDLE hDevice, BOOL* pRunning, DWORD* pErrorCode);
/* Whether a trigger has come. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_IsRecorderTriggered(HANDLE hDevice, BOOL* pTriggered, DWORD* pErrorCode);
/* The samples per channel that the recorder's buffer holds, recorded or not (VCM_ReadDataBuffer
   tells how many have been recorded so far). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadChannelVectorSize(HANDLE hDevice, DWORD* pVectorSize, DWORD* pErrorCode);
/* The channel's samples, oldest first; VectorSize counts the bytes of pDataVector, which must
   hold the whole vector (samples per channel times 2 or 4 bytes). Refused before the drive is
   read: a null pDataVector (ZUNAPCMD_ERROR_NULL_POINTER), a channel other than 1 to 4 or one
   without an activated object (ZUNAPCMD_ERROR_BAD_PARAMETER). After the read a VectorSize too
   small gives 0x1000000E ("Buffer is too small!"), numbers of the drive that name no vector
   within its buffer ZUNAPCMD_ERROR_BAD_PARAMETER. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadChannelDataVector(HANDLE hDevice, BYTE ChannelNumber, BYTE* pDataVector, DWORD VectorSize, DWORD* pErrorCode);
/* Shows the recorded data in the "Display Data" window until the user closes it. It writes no
   code of its own: the code holds what the handle's check left (0 for an open drive). FALSE
   without a display (nothing is shown and the recorder is not read) and when channel 1 has no
   activated object. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ShowChannelDataDlg(HANDLE hDevice, DWORD* pErrorCode);
/* Reads the recording and saves it as rda, csv or txt, by the name's extension (in any case). A
   null FileName gives ZUNAPCMD_ERROR_NULL_POINTER and another extension
   ZUNAPCMD_ERROR_FILE_FORMAT_NOT_SUPPORTED, both before the drive is read. A missing folder gives
   ZUNAPCMD_ERROR_PATH_NOT_FOUND; a file that cannot be written whole gives
   ZUNAPCMD_ERROR_CANNOT_CREATE_FILE and leaves an existing file as it was. A device or a FIFO
   that the name leads to is written into; a FIFO that nobody reads gives
   ZUNAPCMD_ERROR_CANNOT_CREATE_FILE at once, without waiting for a reader, while a reader that
   holds it open and never reads holds the call once the pipe is full. A drive that does not
   answer the recorder's reads gives the code of the layer that failed (a time-out, ...), and
   nothing is written. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ExportChannelDataToFile(HANDLE hDevice, const char* FileName, DWORD* pErrorCode);
/* The recorder buffer as the drive holds it: BufferSizeToRead and *pBufferSizeRead count bytes,
   *pVectorStartOffset is the position (in samples) of the oldest sample in each channel's
   vector, *pMaxNbOfSamples the samples per channel and *pNbOfRecordedSamples the samples
   recorded so far. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadDataBuffer(HANDLE hDevice, BYTE* pDataBuffer, DWORD BufferSizeToRead, DWORD* pBufferSizeRead, WORD* pVectorStartOffset, WORD* pMaxNbOfSamples, WORD* pNbOfRecordedSamples, DWORD* pErrorCode);
/* One channel's samples, oldest first, from a buffer of VCM_ReadDataBuffer with the numbers it
   gave; sends nothing. BufferSize and VectorSize count bytes: the channel's vector must lie
   within the buffer, and pDataVector must hold it whole. It writes no code of its own: a failure
   leaves what the handle's check left (0 for an open drive). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ExtractChannelDataVector(HANDLE hDevice, BYTE ChannelNumber, BYTE* pDataBuffer, DWORD BufferSize, BYTE* pDataVector, DWORD VectorSize, WORD VectorStartOffset, WORD MaxNbOfSamples, WORD NbOfRecordedSamples, DWORD* pErrorCode);

/* ---- PLC program download, parameter export and import -------------------------------------- */

/* Downloads the compiled program of a project to a "ZUNA2 P": ProjectPath names the project's
   ".var" file (its program data is "$GEN$/Resource/ProgramData.mem" beside it) or the ".mem"
   file itself. A progress dialog follows the download and closes 3 s after its end. TRUE, with
   code 0, after a successful download. FALSE:
   - with code 0 for a download that started and then failed on the PLC's refusal or on the
     file, or was stopped; one stopped during the transfer leaves the PLC without a program (the
     one it held is erased before the transfer);
   - with the code of the layer that failed (a time-out, ZUNAPCMD_ERROR_CONNECTION_LOST, ...)
     when the PLC did not answer, before the transfer (its firmware version could not be read)
     or during it; the log says that the PLC did not answer;
   - with the code untouched when it did not start: no program data (or an empty file, or one
     that holds no firmware version), or a program compiled for another firmware version than
     the PLC's; a message tells which;
   - with ZUNAPCMD_ERROR_INTERNAL while no drive or PLC is open, else with
     ZUNAPCMD_ERROR_NULL_POINTER for a null ProjectPath. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DownloadProgram(HANDLE hPlc, const char* ProjectPath, DWORD* pErrorCode);
/* Import and export of the parameters of a "ZUNA2" (".dcf" files) or a "ZUNA2 P" (".xdc"), the
   format chosen by the file name's extension (three lower-case letters). ShowDlg shows the
   progress dialog, ShowMsg the messages and, after a failure, the report. TRUE with code 0 after
   a run that succeeded. FALSE:
   - with ZUNAPCMD_ERROR_BAD_FILE_CONTENT when the run could not load or parse the file (or a
     value in it), ZUNAPCMD_ERROR_CANNOT_CREATE_FILE when it could not store it (a full disk, the
     file-size limit), ZUNAPCMD_ERROR_FUNCTION_NOT_SUPPORTED for an entry of a type no device
     access moves (REAL64, OCTET_STRING, DOMAIN), else with the code of the first object it
     failed on, or with code 0 when it failed only in saving or restoring the parameters in the
     device; the report and the log tell its first error line, then every other object it
     could not read;
   - with the code untouched for a handle that is no open "ZUNA2" or "ZUNA2 P", and for a run
     stopped in its progress dialog;
   - with the code of a run refused before it started: ZUNAPCMD_ERROR_FILE_FORMAT_NOT_SUPPORTED
     for another extension; for an import ZUNAPCMD_ERROR_FILE_NOT_FOUND or
     ZUNAPCMD_ERROR_ACCESS_DENIED when the file is not there or may not be read, and
     ZUNAPCMD_ERROR_FUNCTION_NOT_SUPPORTED for a ".zpf" file of a "ZUNA2" (it needs a firmware
     package);
   - with ZUNAPCMD_ERROR_INTERNAL while no drive or PLC is open, else with
     ZUNAPCMD_ERROR_NULL_POINTER for a null ParameterFileName. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ImportParameter(HANDLE hDevice, const char* ParameterFileName, BOOL ShowDlg, BOOL ShowMsg, DWORD* pErrorCode);
/* The export takes its template from the firmware package FirmwareFileName; UserName goes into
   the file as its creator and modifier, Description into a ".dcf" only (an XDC file has no place
   for it). Texts are the library's 8-bit text (Windows-1252), which a ".xdc" holds as the
   characters they stand for. Besides the refusals above it refuses, before anything is read
   from the device, a folder that does not exist (ZUNAPCMD_ERROR_PATH_NOT_FOUND) or a file that
   cannot be created there (ZUNAPCMD_ERROR_CANNOT_CREATE_FILE), also a name too long for the
   folder; then, with the device's code and a log line, a device whose version cannot be read;
   and for the package: none named or not there
   (ZUNAPCMD_ERROR_FILE_NOT_FOUND), not to be read (ZUNAPCMD_ERROR_ACCESS_DENIED), no package or
   none with the device's template (ZUNAPCMD_ERROR_BAD_FILE_CONTENT), a package of several
   firmwares whose choice was cancelled (ZUNAPCMD_ERROR_ABORTED_BY_USER) or could not be shown
   (ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY). A UserName, Description or file name that the file
   cannot hold as it is gives ZUNAPCMD_ERROR_BAD_PARAMETER before anything is read; the log
   names the text. A ".dcf" cannot hold a line break, a ';', '=', '[' or ']', or a blank or tab
   at its start or end; a ".xdc" cannot hold a control character other than tab, line feed and
   carriage return (0x01 to 0x1F), nor the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which stand
   for no character. A refused or failed export writes no file: one already there stays as it
   was. A device or a FIFO that the name leads to is written into once the device has been
   read; a FIFO that nobody reads then
   gives ZUNAPCMD_ERROR_CANNOT_CREATE_FILE at once, without waiting for a reader, while a reader
   that holds it open and never reads holds the export once the pipe is full. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ExportParameter(HANDLE hDevice, const char* ParameterFileName, const char* FirmwareFileName, const char* UserName, const char* Description, BOOL ShowDlg, BOOL ShowMsg, DWORD* pErrorCode);

/* ---- Communication search ---------------------------------------------------------------------
 * A search tries every setting that the given names allow (an empty name matches every name)
 * until a device answers the device-type read as one of the family searched for: a drive reports
 * the drive profile 402 in the low 16 bits of its device type (object 0x1000), a PLC the
 * controller profile 405 or none (0). Any other node, such as a drive at a node id before the
 * PLC's, is passed over as one that did not answer. VCM_FindCommunicationSettings tells the
 * family by the virtual device of each setting it tries ("DRIVE 2" or "PLC 2").
 *
 * The name buffers, SizeName bytes each, give the wanted names and receive the found ones; every
 * found name must be shorter than SizeName (for example "IXXAT_USB-to-CAN compact 0" needs 27).
 * A search fails with ZUNAPCMD_ERROR_BAD_PARAMETER when the names of the setting that answered do
 * not fit, and with ZUNAPCMD_ERROR_NO_SETTINGS_FOUND when nothing answered; either way the
 * caller's handles and names stay as they were and whatever the search opened is closed again.
 * On success the code is left untouched and the handle variables hold the handles found. A
 * caller's drive or PLC handle that they replace is closed; so is a caller's communication or
 * gateway that they replace, unless another drive, PLC or gateway still runs over it.
 *
 * DialogMode: 0 shows the search's progress, 1 shows it and a box with the result at its end, 2
 * runs unseen and shows only the result box, any other value runs unseen without the box. An
 * unseen search puts no window on the screen and takes no keyboard while it runs, and runs to
 * its end (it has no Exit). Exit in the progress dialog ends the search once the setting under
 * way has been tried: unless that one answered, the search fails as one that found nothing:
 * ZUNAPCMD_ERROR_NO_SETTINGS_FOUND, and "No communication setting found!" in the result box of
 * modes 1 and 2. */

/* Searches device, protocol stack, interface, port and baud rate, starting from the communication
   and the device that the handle variables hold (0: none); writes the four names and both
   handles. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_FindCommunicationSettings(HANDLE* pDeviceHandle, char* pDeviceName, char* pProtocolStackName, char* pInterfaceName, char* pPortName, WORD SizeName, HANDLE* pCommunicationHandle, DWORD DialogMode, DWORD* pErrorCode);
/* Searches a gateway over a communication through which a "ZUNA2" drive answers; a non-zero
   *pCommunicationHandle gives the protocol stack, interface and port names in place of the
   caller's. Writes the five names and both handles; the drive probed is not left open. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_FindGatewayCommunicationSettings(HANDLE* pGatewayHandle, char* pGatewayProtocolStackName, char* pGatewayName, char* pProtocolStackName, char* pInterfaceName, char* pPortName, WORD SizeName, HANDLE* pCommunicationHandle, DWORD DialogMode, DWORD* pErrorCode);
/* These two search a drive, or a PLC, over the communication or behind the gateway given; each
   writes the device name and the handle. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_FindDriveCommunicationSettings(HANDLE* pDriveHandle, HANDLE hCommunication, char* pDeviceName, WORD SizeName, DWORD DialogMode, DWORD* pErrorCode);
/* See VCM_FindDriveCommunicationSettings. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_FindPlcCommunicationSettings(HANDLE* pPlcHandle, HANDLE hCommunication, char* pDeviceName, WORD SizeName, DWORD DialogMode, DWORD* pErrorCode);

/* ---- Drive configuration -------------------------------------------------------------------- */

/* The motor type, written to 0x6402:00 in the numbering of the CiA 402 drive profile: 1 a
   (brushed) DC motor, 10 a sinusoidal and 11 a trapezoidal permanent-magnet brushless (EC) motor. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMotorType(HANDLE hDevice, WORD MotorType, DWORD* pErrorCode);
/* The motor type of 0x6402:00 (see VCM_SetMotorType). A read the drive fails gives 0; a call that
   reaches no drive (a handle that is not open, a PLC's) gives 10. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMotorType(HANDLE hDevice, WORD* pMotorType, DWORD* pErrorCode);
/* The data of a DC motor: nominal current, maximal output current, thermal time constant; the
   motor type stays. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetDcMotorParameter(HANDLE hDevice, WORD NominalCurrent, WORD MaxOutputCurrent, WORD ThermalTimeConstant, DWORD* pErrorCode);
/* The data that VCM_SetDcMotorParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDcMotorParameter(HANDLE hDevice, WORD* pNominalCurrent, WORD* pMaxOutputCurrent, WORD* pThermalTimeConstant, DWORD* pErrorCode);
/* The data of an EC (brushless) motor: those of a DC motor and the pole pairs, written last; the
   motor type stays. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetEcMotorParameter(HANDLE hDevice, WORD NominalCurrent, WORD MaxOutputCurrent, WORD ThermalTimeConstant, BYTE NbOfPolePairs, DWORD* pErrorCode);
/* The data that VCM_SetEcMotorParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetEcMotorParameter(HANDLE hDevice, WORD* pNominalCurrent, WORD* pMaxOutputCurrent, WORD* pThermalTimeConstant, BYTE* pNbOfPolePairs, DWORD* pErrorCode);
/* The position sensor type, written to the drive's 0x2210:02 in the drive's own numbering; each
   sensor (incremental encoder, Hall sensors, SSI absolute encoder) has its parameter functions
   below. Type 3 is the sensor without an encoder resolution: a parameter import writes none for
   it. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetSensorType(HANDLE hDevice, WORD SensorType, DWORD* pErrorCode);
/* The position sensor type of 0x2210:02. A read the drive fails gives 0; a call that reaches no
   drive (a handle that is not open, a PLC's) gives 1. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetSensorType(HANDLE hDevice, WORD* pSensorType, DWORD* pErrorCode);
/* The incremental encoder's resolution (pulses a turn; positions count four quadcounts a pulse) and
   its polarity. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetIncEncoderParameter(HANDLE hDevice, DWORD EncoderResolution, BOOL InvertedPolarity, DWORD* pErrorCode);
/* The data that VCM_SetIncEncoderParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetIncEncoderParameter(HANDLE hDevice, DWORD* pEncoderResolution, BOOL* pInvertedPolarity, DWORD* pErrorCode);
/* The polarity of the Hall sensors. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetHallSensorParameter(HANDLE hDevice, BOOL InvertedPolarity, DWORD* pErrorCode);
/* The polarity of the Hall sensors. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetHallSensorParameter(HANDLE hDevice, BOOL* pInvertedPolarity, DWORD* pErrorCode);
/* The SSI absolute encoder's data rate, multi-turn and single-turn data bits and polarity. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetSsiAbsEncoderParameter(HANDLE hDevice, WORD DataRate, WORD NbOfMultiTurnDataBits, WORD NbOfSingleTurnDataBits, BOOL InvertedPolarity, DWORD* pErrorCode);
/* The data that VCM_SetSsiAbsEncoderParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetSsiAbsEncoderParameter(HANDLE hDevice, WORD* pDataRate, WORD* pNbOfMultiTurnDataBits, WORD* pNbOfSingleTurnDataBits, BOOL* pInvertedPolarity, DWORD* pErrorCode);
/* The largest following error (quadcounts). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMaxFollowingError(HANDLE hDevice, DWORD MaxFollowingError, DWORD* pErrorCode);
/* The largest following error (quadcounts). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMaxFollowingError(HANDLE hDevice, DWORD* pMaxFollowingError, DWORD* pErrorCode);
/* The largest velocity of any profile (rpm). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMaxProfileVelocity(HANDLE hDevice, DWORD MaxProfileVelocity, DWORD* pErrorCode);
/* The largest velocity of any profile (rpm). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMaxProfileVelocity(HANDLE hDevice, DWORD* pMaxProfileVelocity, DWORD* pErrorCode);
/* The largest acceleration of any profile (rpm/s). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMaxAcceleration(HANDLE hDevice, DWORD MaxAcceleration, DWORD* pErrorCode);
/* The largest acceleration of any profile (rpm/s). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMaxAcceleration(HANDLE hDevice, DWORD* pMaxAcceleration, DWORD* pErrorCode);
/* The P, I and D gains of the position regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionRegulatorGain(HANDLE hDevice, WORD P, WORD I, WORD D, DWORD* pErrorCode);
/* The P, I and D gains of the position regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionRegulatorGain(HANDLE hDevice, WORD* pP, WORD* pI, WORD* pD, DWORD* pErrorCode);
/* The velocity and acceleration feed-forward of the position regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionRegulatorFeedForward(HANDLE hDevice, WORD VelocityFeedForward, WORD AccelerationFeedForward, DWORD* pErrorCode);
/* The velocity and acceleration feed-forward of the position regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionRegulatorFeedForward(HANDLE hDevice, WORD* pVelocityFeedForward, WORD* pAccelerationFeedForward, DWORD* pErrorCode);
/* The P and I gains of the velocity regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityRegulatorGain(HANDLE hDevice, WORD P, WORD I, DWORD* pErrorCode);
/* The P and I gains of the velocity regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityRegulatorGain(HANDLE hDevice, WORD* pP, WORD* pI, DWORD* pErrorCode);
/* The velocity and acceleration feed-forward of the velocity regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityRegulatorFeedForward(HANDLE hDevice, WORD VelocityFeedForward, WORD AccelerationFeedForward, DWORD* pErrorCode);
/* The velocity and acceleration feed-forward of the velocity regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityRegulatorFeedForward(HANDLE hDevice, WORD* pVelocityFeedForward, WORD* pAccelerationFeedForward, DWORD* pErrorCode);
/* The P and I gains of the current regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetCurrentRegulatorGain(HANDLE hDevice, WORD P, WORD I, DWORD* pErrorCode);
/* The P and I gains of the current regulator. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentRegulatorGain(HANDLE hDevice, WORD* pP, WORD* pI, DWORD* pErrorCode);
/* Gives digital input InputNb the functionality Configuration, with its mask, polarity and
   execution mask bits. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DigitalInputConfiguration(HANDLE hDevice, WORD InputNb, WORD Configuration, BOOL Mask, BOOL Polarity, BOOL ExecutionMask, DWORD* pErrorCode);
/* Gives digital output OutputNb the functionality Configuration, with its state, mask and polarity
   bits. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DigitalOutputConfiguration(HANDLE hDevice, WORD OutputNb, WORD Configuration, BOOL State, BOOL Mask, BOOL Polarity, DWORD* pErrorCode);
/* Gives analog input InputNb the functionality Configuration, with its execution mask bit. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_AnalogInputConfiguration(HANDLE hDevice, WORD InputNb, WORD Configuration, BOOL ExecutionMask, DWORD* pErrorCode);
/* The unit of velocities: dimension index and notation index (a power of ten); rpm until changed. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityUnits(HANDLE hDevice, BYTE VelocityDimensionIndex, int8_t VelocityNotationIndex, DWORD* pErrorCode);
/* The velocity unit; the notation comes back as its unsigned byte (-3 as 253). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityUnits(HANDLE hDevice, BYTE* pVelocityDimension, BYTE* pVelocityNotation, DWORD* pErrorCode);

/* ---- State machine and actual values -------------------------------------------------------- */

/* Resets the device by NMT and waits up to 20 s (on a ZUNA2) for it to answer again. Only the
   reset's own outcome is reported: TRUE with code 0 also when the device has not answered again
   within the 20 s. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ResetDevice(HANDLE hDevice, DWORD* pErrorCode);
/* Takes the drive to operation enabled, step by step from where it is: up to three controlword
   steps, each waiting up to 5 s (1 s on a ZUNA) for its state (ZUNAPCMD_ERROR_TIMEOUT). A state
   without a way to operation enabled fails it before anything is written: fault and fault
   reaction active with ZUNAPCMD_ERROR_IN_FAULT (clear the fault first), not ready to switch on
   with ZUNAPCMD_ERROR_WRONG_DEVICE_STATE. The last step leaves the halt bit set in the controlword
   (the drive stands) until the next move. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetEnableState(HANDLE hDevice, DWORD* pErrorCode);
/* Takes the drive to switch on disabled, waiting for the state as VCM_SetEnableState does; in
   fault or in switch on disabled nothing is sent; from another state without that way it fails
   with code 0. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetDisableState(HANDLE hDevice, DWORD* pErrorCode);
/* A quick stop; only a drive in operation enabled is sent it. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetQuickStopState(HANDLE hDevice, DWORD* pErrorCode);
/* Resets a fault (controlword fault reset) and empties the drive's error history (0x1003:00 := 0):
   read the history first (VCM_GetNbOfDeviceErrors, VCM_GetDeviceErrorCode) to log the cause. The
   drive ends in disabled (switch on disabled). A drive in fault reaction active (its axis still
   slowing down) takes no fault reset: it is read, up to 5 s (1 s on a ZUNA), until it is in
   fault; one still reacting then fails with ZUNAPCMD_ERROR_FAULT_REACTION, nothing written and
   the history kept.
   On a drive that is not in fault the fault reset (0x0080) is written all the same, and disables
   it: a moving axis stops at once. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearFault(HANDLE hDevice, DWORD* pErrorCode);
/* Whether the drive is in operation enabled. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetEnableState(HANDLE hDevice, BOOL* pIsEnabled, DWORD* pErrorCode);
/* Whether the drive is disabled. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDisableState(HANDLE hDevice, BOOL* pIsDisabled, DWORD* pErrorCode);
/* Whether the drive is in quick stop active. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetQuickStopState(HANDLE hDevice, BOOL* pIsQuickStopped, DWORD* pErrorCode);
/* Whether the drive is in fault. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetFaultState(HANDLE hDevice, BOOL* pIsInFault, DWORD* pErrorCode);
/* Whether the target is reached (statusword bit 10). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMovementState(HANDLE hDevice, BOOL* pTargetReached, DWORD* pErrorCode);
/* The actual position (quadcounts). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionIs(HANDLE hDevice, int32_t* pPositionIs, DWORD* pErrorCode);
/* The actual velocity (rpm). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityIs(HANDLE hDevice, int32_t* pVelocityIs, DWORD* pErrorCode);
/* The averaged actual velocity (rpm). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityIsAveraged(HANDLE hDevice, int32_t* pVelocityIsAveraged, DWORD* pErrorCode);
/* The actual current. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentIs(HANDLE hDevice, int16_t* pCurrentIs, DWORD* pErrorCode);
/* The averaged actual current. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentIsAveraged(HANDLE hDevice, int16_t* pCurrentIsAveraged, DWORD* pErrorCode);
/* ZUNAPCMD_STATE_DISABLED, _ENABLED or _QUICKSTOP as VCM_SetDisableState, VCM_SetEnableState and
   VCM_SetQuickStopState do (so _ENABLED from fault fails with ZUNAPCMD_ERROR_IN_FAULT); another
   state fails with the code untouched. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetState(HANDLE hDevice, WORD State, DWORD* pErrorCode);
/* ZUNAPCMD_STATE_*: the state the drive is in. A failed read leaves pState as it was: of the
   device commands the only one that does not fill its out argument on a failure. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetState(HANDLE hDevice, WORD* pState, DWORD* pErrorCode);

/* ---- Operation modes and motion ------------------------------------------------------------- */

/* Operation mode ZUNAPCMD_MODE_PROFILE_POSITION. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateProfilePositionMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_PROFILE_VELOCITY. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateProfileVelocityMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_HOMING. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateHomingMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_INTERPOLATED_POSITION. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateInterpolatedPositionMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_POSITION. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivatePositionMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_VELOCITY. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateVelocityMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_CURRENT. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateCurrentMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_MASTER_ENCODER. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateMasterEncoderMode(HANDLE hDevice, DWORD* pErrorCode);
/* Operation mode ZUNAPCMD_MODE_STEP_DIRECTION. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateStepDirectionMode(HANDLE hDevice, DWORD* pErrorCode);
/* Any operation mode (ZUNAPCMD_MODE_*). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetOperationMode(HANDLE hDevice, int8_t Mode, DWORD* pErrorCode);
/* The operation mode (ZUNAPCMD_MODE_*). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetOperationMode(HANDLE hDevice, int8_t* pMode, DWORD* pErrorCode);
/* Velocity (rpm), acceleration and deceleration (rpm/s) of position moves. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionProfile(HANDLE hDevice, DWORD ProfileVelocity, DWORD ProfileAcceleration, DWORD ProfileDeceleration, DWORD* pErrorCode);
/* Velocity (rpm), acceleration and deceleration (rpm/s) of position moves. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionProfile(HANDLE hDevice, DWORD* pProfileVelocity, DWORD* pProfileAcceleration, DWORD* pProfileDeceleration, DWORD* pErrorCode);
/* Starts a move in profile position mode to TargetPosition (quadcounts), absolute or relative;
   Immediately makes it replace a move under way at once (and drop one that waits). Returns once
   the drive has taken it: VCM_WaitForTargetReached waits for the end. The mode display
   (0x6061:00) is read first: in another mode (homing, where the move's set-point bit would start
   a homing) the move fails with ZUNAPCMD_ERROR_WRONG_MODE and nothing is written. So it does on a
   drive that takes no set-point, with ZUNAPCMD_ERROR_NOT_ENABLED, ZUNAPCMD_ERROR_QUICK_STOP or
   ZUNAPCMD_ERROR_IN_FAULT. The set-point is handed over as CiA 402 has it: the controlword's new
   set-point bit (bit 4) rises, the drive acknowledges (statusword bit 12), the bit falls; a drive
   that does not acknowledge within the communication's time-out fails it with
   ZUNAPCMD_ERROR_TIMEOUT. One move with Immediately 0 can wait behind the one under way: while
   one waits, another with Immediately 0 fails with ZUNAPCMD_ERROR_SETPOINT_BUFFER_FULL, nothing
   written; try it again once the first has ended, or give it with Immediately 1. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_MoveToPosition(HANDLE hDevice, int32_t TargetPosition, BOOL Absolute, BOOL Immediately, DWORD* pErrorCode);
/* The target of the last move (quadcounts): 0x607A:00 as the move wrote it, so after a relative
   move the distance given, not the position it leads to. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetTargetPosition(HANDLE hDevice, int32_t* pTargetPosition, DWORD* pErrorCode);
/* Stops a position move (halt), the drive staying enabled; a VCM_WaitForTargetReached of the
   move (on another thread or handle) then fails with ZUNAPCMD_ERROR_HALTED, unless the axis had
   reached the target of an absolute move (TRUE). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_HaltPositionMovement(HANDLE hDevice, DWORD* pErrorCode);
/* Target reached is reported within PositionWindow quadcounts of the target, held for
   PositionWindowTime ms. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnablePositionWindow(HANDLE hDevice, DWORD PositionWindow, WORD PositionWindowTime, DWORD* pErrorCode);
/* Switches the position window off. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisablePositionWindow(HANDLE hDevice, DWORD* pErrorCode);
/* Acceleration and deceleration (rpm/s) of velocity moves. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityProfile(HANDLE hDevice, DWORD ProfileAcceleration, DWORD ProfileDeceleration, DWORD* pErrorCode);
/* Acceleration and deceleration (rpm/s) of velocity moves. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityProfile(HANDLE hDevice, DWORD* pProfileAcceleration, DWORD* pProfileDeceleration, DWORD* pErrorCode);
/* Turns at TargetVelocity (rpm, signed) in profile velocity mode until halted. As
   VCM_MoveToPosition, it reads the mode display first and fails with ZUNAPCMD_ERROR_WRONG_MODE,
   nothing written, in another mode. VCM_WaitForTargetReached waits until it turns at it. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_MoveWithVelocity(HANDLE hDevice, int32_t TargetVelocity, DWORD* pErrorCode);
/* The target velocity (rpm). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetTargetVelocity(HANDLE hDevice, int32_t* pTargetVelocity, DWORD* pErrorCode);
/* Stops a velocity move (halt), the drive staying enabled. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_HaltVelocityMovement(HANDLE hDevice, DWORD* pErrorCode);
/* Target reached is reported within VelocityWindow rpm of the target, held for VelocityWindowTime
   ms. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableVelocityWindow(HANDLE hDevice, DWORD VelocityWindow, WORD VelocityWindowTime, DWORD* pErrorCode);
/* Switches the velocity window off. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableVelocityWindow(HANDLE hDevice, DWORD* pErrorCode);
/* Homing acceleration (rpm/s), the speeds of the switch search and of the index search (rpm), the
   home offset (quadcounts), the current threshold and the home position (quadcounts, 0x2081:00). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetHomingParameter(HANDLE hDevice, DWORD HomingAcceleration, DWORD SpeedSwitch, DWORD SpeedIndex, int32_t HomeOffset, WORD CurrentThreshold, int32_t HomePosition, DWORD* pErrorCode);
/* The values that VCM_SetHomingParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetHomingParameter(HANDLE hDevice, DWORD* pHomingAcceleration, DWORD* pSpeedSwitch, DWORD* pSpeedIndex, int32_t* pHomeOffset, WORD* pCurrentThreshold, int32_t* pHomePosition, DWORD* pErrorCode);
/* Starts homing with HomingMethod, written to 0x6098:00 in the numbering of the CiA 402 drive
   profile: for example 1 and 2 the negative and positive limit switch with index pulse, 17 and 18
   the same without index pulse, 33 and 34 the index pulse in negative and positive direction, 35
   the current position. Returns at the start: VCM_WaitForHomingAttained waits for the end. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_FindHome(HANDLE hDevice, int8_t HomingMethod, DWORD* pErrorCode);
/* Stops homing. A VCM_WaitForHomingAttained under way (on another thread, on this handle or
   another, or in another program) then ends at the first read that shows the homing interrupted:
   FALSE with ZUNAPCMD_ERROR_HOMING_STOPPED, unless its read shows the homing attained first. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopHoming(HANDLE hDevice, DWORD* pErrorCode);
/* Whether homing is attained, and whether it ended with an error. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetHomingState(HANDLE hDevice, BOOL* pHomingAttained, BOOL* pHomingError, DWORD* pErrorCode);
/* The underflow and overflow warning limits of the interpolated position buffer. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetIpmBufferParameter(HANDLE hDevice, WORD UnderflowWarningLimit, WORD OverflowWarningLimit, DWORD* pErrorCode);
/* The warning limits and the size of the interpolated position buffer. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetIpmBufferParameter(HANDLE hDevice, WORD* pUnderflowWarningLimit, WORD* pOverflowWarningLimit, DWORD* pMaxBufferSize, DWORD* pErrorCode);
/* Empties the interpolated position buffer. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearIpmBuffer(HANDLE hDevice, DWORD* pErrorCode);
/* The free places of the interpolated position buffer. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetFreeIpmBufferSize(HANDLE hDevice, DWORD* pBufferSize, DWORD* pErrorCode);
/* Position and velocity are signed values whose four bytes pass unchanged. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_AddPvtValueToIpmBuffer(HANDLE hDevice, DWORD Position, DWORD Velocity, BYTE Time, DWORD* pErrorCode);
/* Starts the trajectory of the buffered points. VCM_WaitForTargetReached waits for its end. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StartIpmTrajectory(HANDLE hDevice, DWORD* pErrorCode);
/* Stops the trajectory (halt). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopIpmTrajectory(HANDLE hDevice, DWORD* pErrorCode);
/* Whether the trajectory runs, and the buffer's underflow, overflow, velocity and acceleration
   warnings and errors. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetIpmStatus(HANDLE hDevice, BOOL* pTrajectoryRunning, BOOL* pIsUnderflowWarning, BOOL* pIsOverflowWarning, BOOL* pIsVelocityWarning, BOOL* pIsAccelerationWarning, BOOL* pIsUnderflowError, BOOL* pIsOverflowError, BOOL* pIsVelocityError, BOOL* pIsAccelerationError, DWORD* pErrorCode);
/* The position set value of ZUNAPCMD_MODE_POSITION (quadcounts). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionMust(HANDLE hDevice, int32_t PositionMust, DWORD* pErrorCode);
/* The position set value (quadcounts). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionMust(HANDLE hDevice, int32_t* pPositionMust, DWORD* pErrorCode);
/* Makes analog input AnalogInputNumber the position set value: Scaling (0 to 65535, three decimals
   at most; else ZUNAPCMD_ERROR_BAD_PARAMETER) and Offset. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateAnalogPositionSetpoint(HANDLE hDevice, WORD AnalogInputNumber, float Scaling, int32_t Offset, DWORD* pErrorCode);
/* Releases the analog input from the position set value. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAnalogPositionSetpoint(HANDLE hDevice, WORD AnalogInputNumber, DWORD* pErrorCode);
/* Lets the analog position set value act. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableAnalogPositionSetpoint(HANDLE hDevice, DWORD* pErrorCode);
/* Stops the analog position set value acting. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAnalogPositionSetpoint(HANDLE hDevice, DWORD* pErrorCode);
/* The velocity set value of ZUNAPCMD_MODE_VELOCITY (rpm). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityMust(HANDLE hDevice, int32_t VelocityMust, DWORD* pErrorCode);
/* The velocity set value (rpm). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityMust(HANDLE hDevice, int32_t* pVelocityMust, DWORD* pErrorCode);
/* Makes analog input AnalogInputNumber the velocity set value (see
   VCM_ActivateAnalogPositionSetpoint). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateAnalogVelocitySetpoint(HANDLE hDevice, WORD AnalogInputNumber, float Scaling, int32_t Offset, DWORD* pErrorCode);
/* Releases the analog input from the velocity set value. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAnalogVelocitySetpoint(HANDLE hDevice, WORD AnalogInputNumber, DWORD* pErrorCode);
/* Lets the analog velocity set value act. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableAnalogVelocitySetpoint(HANDLE hDevice, DWORD* pErrorCode);
/* Stops the analog velocity set value acting. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAnalogVelocitySetpoint(HANDLE hDevice, DWORD* pErrorCode);
/* The current set value of ZUNAPCMD_MODE_CURRENT. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetCurrentMust(HANDLE hDevice, int16_t CurrentMust, DWORD* pErrorCode);
/* The current set value. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentMust(HANDLE hDevice, int16_t* pCurrentMust, DWORD* pErrorCode);
/* Makes analog input AnalogInputNumber the current set value (see
   VCM_ActivateAnalogPositionSetpoint). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateAnalogCurrentSetpoint(HANDLE hDevice, WORD AnalogInputNumber, float Scaling, int16_t Offset, DWORD* pErrorCode);
/* Releases the analog input from the current set value. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAnalogCurrentSetpoint(HANDLE hDevice, WORD AnalogInputNumber, DWORD* pErrorCode);
/* Lets the analog current set value act. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableAnalogCurrentSetpoint(HANDLE hDevice, DWORD* pErrorCode);
/* Stops the analog current set value acting. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAnalogCurrentSetpoint(HANDLE hDevice, DWORD* pErrorCode);
/* Scaling, polarity, largest velocity (rpm) and acceleration (rpm/s) of
   ZUNAPCMD_MODE_MASTER_ENCODER. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMasterEncoderParameter(HANDLE hDevice, WORD ScalingNumerator, WORD ScalingDenominator, BYTE Polarity, DWORD MaxVelocity, DWORD MaxAcceleration, DWORD* pErrorCode);
/* The values that VCM_SetMasterEncoderParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMasterEncoderParameter(HANDLE hDevice, WORD* pScalingNumerator, WORD* pScalingDenominator, BYTE* pPolarity, DWORD* pMaxVelocity, DWORD* pMaxAcceleration, DWORD* pErrorCode);
/* Scaling, polarity, largest velocity (rpm) and acceleration (rpm/s) of
   ZUNAPCMD_MODE_STEP_DIRECTION. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetStepDirectionParameter(HANDLE hDevice, WORD ScalingNumerator, WORD ScalingDenominator, BYTE Polarity, DWORD MaxVelocity, DWORD MaxAcceleration, DWORD* pErrorCode);
/* The values that VCM_SetStepDirectionParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetStepDirectionParameter(HANDLE hDevice, WORD* pScalingNumerator, WORD* pScalingDenominator, BYTE* pPolarity, DWORD* pMaxVelocity, DWORD* pMaxAcceleration, DWORD* pErrorCode);
/* Reads the movement state until the axis stands at the target of the handle's last move
   (VCM_MoveToPosition) or trajectory (VCM_StartIpmTrajectory), or Timeout ms have passed
   (ZUNAPCMD_ERROR_TIMEOUT, or the code of the last read when that failed). At least one read is
   made, also with a Timeout of 0. TRUE only for an axis at rest at its target in the mode it
   moved in, with no other set-point given since, whatever another thread, handle or master does
   meanwhile. Each read takes the target bit (bit 10) and the drive's state from one statusword,
   so what ends the wait short of the target costs no exchange of its own:
   - the drive in any state but operation enabled (the target bit also shows at rest there):
     FALSE with ZUNAPCMD_ERROR_QUICK_STOP in quick stop active, ZUNAPCMD_ERROR_NOT_ENABLED in the
     others (disabled by a host, another master or its safety chain, or switched on only);
   - the fault bit (bit 3), whatever the target bit shows: the wait reads on, within Timeout,
     while the drive is in fault reaction active (its axis slowing down), so that it returns with
     the axis at rest and the drive in fault, where VCM_GetFaultState says TRUE and VCM_ClearFault
     resets it; then FALSE with the code of the fault: the drive's own error code, the low 16
     bits of the newest entry of its error history as VCM_GetDeviceErrorCode(hDevice, 1, ...)
     reads it (VCM_GetErrorInfo names it, such as 0x8611 "Following Error"), or
     ZUNAPCMD_ERROR_WRONG_DEVICE_STATE when the history holds none or cannot be read. A Timeout
     that ends during the fault reaction returns the same, the drive still in fault reaction
     active (VCM_ClearFault waits for it);
   - a read that can never pass: a handle closed meanwhile fails at once with
     ZUNAPCMD_ERROR_HANDLE_NOT_VALID, and so does one never opened while a drive or PLC is open
     (while none is, the code is left untouched, as for every device command); a lost connection
     fails with ZUNAPCMD_ERROR_CONNECTION_LOST. Any other failed read (a lost frame) does not end
     the wait.
   The target bit also shows after a halt, in other modes and once another actor's move has
   ended: at a read that shows it the wait reads the controlword, the mode display and, in
   interpolated position mode, the buffer's status (VCM_GetIpmStatus), in profile position mode
   after an absolute move the target (0x607A:00), the position and the position window
   (0x6067:00, and the maximal following error 0x6065:00 when the window is off), in profile
   velocity mode after a velocity move the target velocity (0x60FF:00), then the statusword
   again; an axis that moves again meanwhile is read on. They end the wait with:
   - ZUNAPCMD_ERROR_WRONG_MODE in another mode than the move's (profile position, profile
     velocity) or the trajectory's (interpolated position); without a move or trajectory of its
     own on the handle, in any mode but these three;
   - ZUNAPCMD_ERROR_TRAJECTORY_BUFFER for a trajectory that ended on an error of its buffer: an
     underflow (the buffer ran empty without an end mark), an overflow, a velocity or an
     acceleration error. TRUE only for one that ended at its end mark;
   - after an absolute move: TRUE when the drive's target is still the move's and the axis stands
     within the position window of it (the window off: within the maximal following error, and a
     halted axis on the target itself), also when a halt came after it had arrived; else
     ZUNAPCMD_ERROR_HALTED with the halt bit (bit 8) set in the controlword, and
     ZUNAPCMD_ERROR_NOT_AT_TARGET without it (another set-point, a mode change or a
     VCM_DefinePosition ended the move);
   - after a relative move, or without a move of its own, the library knows no absolute target:
     ZUNAPCMD_ERROR_HALTED whenever the halt bit is set (VCM_HaltPositionMovement, also the one
     that VCM_SetEnableState leaves), at the target or short of it, and TRUE without it; a mode
     change made and undone, or a position definition, entirely between two of the wait's reads
     is not seen there;
   - after a velocity move (VCM_MoveWithVelocity): TRUE once the axis turns at the target
     velocity (within the velocity window when it is on), ZUNAPCMD_ERROR_HALTED with the halt bit
     set (VCM_HaltVelocityMovement: the axis stands), ZUNAPCMD_ERROR_NOT_AT_TARGET when the
     drive's target velocity is no longer the move's (another actor's velocity move).
   The reads follow each other without a pause. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_WaitForTargetReached(HANDLE hDevice, DWORD Timeout, DWORD* pErrorCode);
/* Reads the homing state until homing is attained, the drive reports a homing error
   (ZUNAPCMD_ERROR_HOMING) or Timeout ms have passed (ZUNAPCMD_ERROR_TIMEOUT). A drive in another
   state than operation enabled, or in fault, ends it as it ends VCM_WaitForTargetReached, before
   the homing bits count. A read that would end it is followed by one of the mode display: in
   another mode than homing it fails with ZUNAPCMD_ERROR_WRONG_MODE; homing attained counts once
   the statusword read after that shows it too (also past the Timeout). A read that shows the
   axis at rest without an outcome (CiA 402: homing interrupted or not started) is followed by one
   of the controlword: ZUNAPCMD_ERROR_HALTED with the halt bit, ZUNAPCMD_ERROR_HOMING_STOPPED
   once the homing was seen under way or without the start bit (a VCM_StopHoming from any handle
   or master, before the wait or during it; or no homing started); with the start bit and before
   the homing was seen under way, the drive has still to take the start up and the wait reads on. It
   ends at the first failed read, with that read's code (a lost frame fails it). At least one read
   is made, also with a Timeout of 0; the reads follow each other without a pause. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_WaitForHomingAttained(HANDLE hDevice, DWORD Timeout, DWORD* pErrorCode);
/* Makes the current position HomePosition by homing on it. The drive must be enabled (else FALSE
   with code 0). It switches to homing mode unless the drive is in it, writes HomePosition as the
   home position (0x2081:00, as VCM_SetHomingParameter does), starts homing method 35 (the current
   position; 0x6098:00 keeps it), waits up to 100 ms for homing attained (a fault, or the drive
   leaving operation enabled, then fails it with the code of VCM_WaitForHomingAttained) and sets
   the mode it found back. A failure after the switch leaves the drive in homing mode. The switch
   ends a move under way: its VCM_WaitForTargetReached (on another thread or handle) fails with
   ZUNAPCMD_ERROR_WRONG_MODE, or, after an absolute move, ZUNAPCMD_ERROR_NOT_AT_TARGET. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DefinePosition(HANDLE hDevice, int32_t HomePosition, DWORD* pErrorCode);

/* ---- Inputs, outputs, position compare and marker ------------------------------------------- */

/* The digital inputs, one bit per functionality. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetAllDigitalInputs(HANDLE hDevice, WORD* pInputs, DWORD* pErrorCode);
/* The digital outputs, one bit per functionality. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetAllDigitalOutputs(HANDLE hDevice, WORD* pOutputs, DWORD* pErrorCode);
/* Sets the digital outputs, one bit per functionality. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetAllDigitalOutputs(HANDLE hDevice, WORD Outputs, DWORD* pErrorCode);
/* The value of analog input Number. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetAnalogInput(HANDLE hDevice, WORD Number, WORD* pAnalog, DWORD* pErrorCode);
/* The value of the analog output (the drive has one; Number is not read). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetAnalogOutput(HANDLE hDevice, WORD Number, WORD OutputValue, DWORD* pErrorCode);
/* Operational mode, interval mode and direction dependency of position compare, its interval width,
   repetitions and pulse width. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionCompareParameter(HANDLE hDevice, BYTE OperationalMode, BYTE IntervalMode, BYTE DirectionDependency, WORD IntervalWidth, WORD IntervalRepetitions, WORD PulseWidth, DWORD* pErrorCode);
/* The values that VCM_SetPositionCompareParameter writes. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionCompareParameter(HANDLE hDevice, BYTE* pOperationalMode, BYTE* pIntervalMode, BYTE* pDirectionDependency, WORD* pIntervalWidth, WORD* pIntervalRepetitions, WORD* pPulseWidth, DWORD* pErrorCode);
/* Makes digital output Number the position compare output, with its polarity. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivatePositionCompare(HANDLE hDevice, WORD Number, BOOL Polarity, DWORD* pErrorCode);
/* Releases digital output Number from position compare. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivatePositionCompare(HANDLE hDevice, WORD Number, DWORD* pErrorCode);
/* Lets position compare act. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnablePositionCompare(HANDLE hDevice, DWORD* pErrorCode);
/* Stops position compare acting. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisablePositionCompare(HANDLE hDevice, DWORD* pErrorCode);
/* The reference position of position compare (quadcounts). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionCompareReferencePosition(HANDLE hDevice, int32_t ReferencePosition, DWORD* pErrorCode);
/* The edge type and mode of the position marker. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionMarkerParameter(HANDLE hDevice, BYTE PositionMarkerEdgeType, BYTE PositionMarkerMode, DWORD* pErrorCode);
/* The edge type and mode of the position marker. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionMarkerParameter(HANDLE hDevice, BYTE* pPositionMarkerEdgeType, BYTE* pPositionMarkerMode, DWORD* pErrorCode);
/* Makes digital input Number the position marker input, with its polarity. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivatePositionMarker(HANDLE hDevice, WORD Number, BOOL Polarity, DWORD* pErrorCode);
/* Releases digital input Number from the position marker. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivatePositionMarker(HANDLE hDevice, WORD Number, DWORD* pErrorCode);
/* How many positions the marker has captured. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadPositionMarkerCounter(HANDLE hDevice, WORD* pCounter, DWORD* pErrorCode);
/* A captured position (quadcounts): 0 the last, 1 and up the earlier ones. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadPositionMarkerCapturedPosition(HANDLE hDevice, WORD CounterIndex, int32_t* pCapturedPosition, DWORD* pErrorCode);
/* Sets the marker's counter to 0. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ResetPositionMarkerCounter(HANDLE hDevice, DWORD* pErrorCode);

/* ---- PLC commands (the process image is 224 bytes) ------------------------------------------ */

/* What the PLC does with its program at power-on (ProgramControl). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetBootupBehavior(HANDLE hDevice, WORD ProgramControl, DWORD* pErrorCode);
/* What the PLC does with its program at power-on. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetBootupBehavior(HANDLE hDevice, WORD* pProgramControl, DWORD* pErrorCode);
/* Starts the program cold and waits up to 10 s for the controller to answer again. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ColdstartPlc(HANDLE hDevice, DWORD* pErrorCode);
/* Starts the program warm; waits as VCM_ColdstartPlc does. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_WarmstartPlc(HANDLE hDevice, DWORD* pErrorCode);
/* Starts the program hot; waits as VCM_ColdstartPlc does. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_HotstartPlc(HANDLE hDevice, DWORD* pErrorCode);
/* Stops the program; waits as VCM_ColdstartPlc does. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopPlc(HANDLE hDevice, DWORD* pErrorCode);
/* Whether the program runs, and whether there is one. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcStatus(HANDLE hDevice, BOOL* pIsProgramRunning, BOOL* pIsProgramAvailable, DWORD* pErrorCode);
/* Erases the program and waits up to 30 s for the controller to answer again. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearPlcProgram(HANDLE hDevice, DWORD* pErrorCode);
/* Loads the variable table of the project in the folder ProjectPathName (the first file whose name
   ends in "VariableInfo.xml" there or below), for VCM_SetVariable and VCM_GetVariable; the
   previous table is dropped first. A table that cannot be loaded (an empty name, no such folder,
   no such file, an empty or truncated one) fails with code 0. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_InitVariableTable(HANDLE hDevice, const char* ProjectPathName, DWORD* pErrorCode);
/* Writes NbOfBytesToWrite bytes (at least one) to the program variable VariableName of the table.
   More bytes than its type holds (BOOL, BYTE, SINT, USINT 1; WORD, INT, UINT 2; DWORD, DINT,
   UDINT, REAL 4; LWORD, LINT, ULINT, LREAL 8) give ZUNAPCMD_ERROR_BAD_PARAMETER before anything
   is sent, and no more of pData than that is read; a variable of another type takes the bytes
   as given. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVariable(HANDLE hDevice, const char* VariableName, const void* pData, DWORD NbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode);
/* Reads at most NbOfBytesToRead bytes of the program variable VariableName; what the call
   holds in memory follows the variable's size, whatever NbOfBytesToRead says. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVariable(HANDLE hDevice, const char* VariableName, void* pData, DWORD NbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode);
/* Writes element ElementNumber (from 1) of the process inputs of type ProcessInputType: 0 Int8, 1
   UInt8, 2 Int16, 3 UInt16, 4 Int32, 5 UInt32, 6 Int64, 7 UInt64 (6 and 7 take 8 bytes). A type
   above 7, element 0 or a NbOfBytesToWrite above the type's width gives
   ZUNAPCMD_ERROR_BAD_PARAMETER before anything is sent; no more of pData than the width is
   read. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProcessInput(HANDLE hDevice, WORD ProcessInputType, BYTE ElementNumber, const void* pData, DWORD NbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode);
/* Reads element ElementNumber (from 1) of the process outputs of a type (see VCM_SetProcessInput).
   A NbOfBytesToRead below the type's width (8 bytes for types 6 and 7) fails with
   ZUNAPCMD_ERROR_BUFFER_TOO_SMALL before anything is read. What the call holds in memory follows
   the element, whatever NbOfBytesToRead says. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProcessOutput(HANDLE hDevice, WORD ProcessOutputType, BYTE ElementNumber, void* pData, DWORD NbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode);
/* Sets bit BitNumber (below the type's width in bits) of a process input element to BitState. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProcessInputBit(HANDLE hDevice, WORD ProcessInputType, BYTE ElementNumber, BYTE BitNumber, BYTE BitState, DWORD* pErrorCode);
/* Bit BitNumber of a process output element. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProcessOutputBit(HANDLE hDevice, WORD ProcessOutputType, BYTE ElementNumber, BYTE BitNumber, BYTE* pBitState, DWORD* pErrorCode);
/* Writes the whole process input image from pData (224 bytes). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProcessInputImage(HANDLE hDevice, const void* pData, DWORD* pErrorCode);
/* Reads the whole process output image into pData (224 bytes). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProcessOutputImage(HANDLE hDevice, void* pData, DWORD* pErrorCode);

/* ---- Object access, version and device errors ----------------------------------------------- */

/* Reads the object ObjectIndex:ObjectSubIndex: copies at most NbOfBytesToRead bytes, never more
   than the device returned. A read of 1 to 4 bytes asks for one expedited transfer: of an object
   that is longer it fails with ZUNAPCMD_ERROR_BUFFER_TOO_SMALL (the device's transfer ended by
   one abort); one that the device answers in segments (as CiA 301 lets it) is read so when the
   size it announces fits. From 5 bytes on it takes segments until the buffer is full. On a PLC
   (ZUNA2 P) such a read first asks for the object at once; when that fails with anything but the
   controller's "segmented transfer required", a segmented read follows: a refusing controller is
   asked twice, a silent one costs two time-outs. Over CANopen an answer shorter than its kind
   needs is not read: the call fails with 0x05040001 (the transfer ended by one abort of that
   code), copying nothing. What the call holds in memory follows the object (the transfer as it
   arrives), not NbOfBytesToRead, so a large NbOfBytesToRead for a small object costs nothing, in
   either width of the library. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetObject(HANDLE hDevice, WORD ObjectIndex, BYTE ObjectSubIndex, void* pData, DWORD NbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode);
/* Writes NbOfBytesToWrite bytes (at least one) of pData to the object ObjectIndex:ObjectSubIndex.
   A write of 1 to 4 bytes goes in one expedited transfer without size indication (four data
   bytes, zero-padded; the device takes its object's width of them), a longer one in segments,
   which announce NbOfBytesToWrite and go out from pData as they are sent: the library copies
   none of it, so a count far beyond the object costs no memory, and a device that checks the
   size announced refuses such a transfer at its start (0x06070012, larger than the object). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetObject(HANDLE hDevice, WORD ObjectIndex, BYTE ObjectSubIndex, const void* pData, DWORD NbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode);
/* Restores the device's default parameters (object 0x1011). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_Restore(HANDLE hDevice, DWORD* pErrorCode);
/* Stores the device's parameters (object 0x1010) so that they survive a power-off. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_Store(HANDLE hDevice, DWORD* pErrorCode);
/* The hardware and software version and the application number and version of the device. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVersion(HANDLE hDevice, WORD* pHardwareVersion, WORD* pSoftwareVersion, WORD* pApplicationNumber, WORD* pApplicationVersion, DWORD* pErrorCode);
/* How many errors the device's error history holds. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetNbOfDeviceErrors(HANDLE hDevice, BYTE* pNbOfDeviceError, DWORD* pErrorCode);
/* ErrorNumber counts from 1 to the number VCM_GetNbOfDeviceErrors reports. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceErrorCode(HANDLE hDevice, BYTE ErrorNumber, DWORD* pDeviceErrorCode, DWORD* pErrorCode);
/* Clears the device's error history. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearDeviceErrors(HANDLE hDevice, DWORD* pErrorCode);

#ifdef __cplusplus
}
#endif

#endif /* ZUNAPCMD_H */
