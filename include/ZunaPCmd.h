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
 * - Name selections deliver one entry per call: a nonzero StartOfSelection refills the list and
 *   returns its first entry, each later call with StartOfSelection 0 the next one; the end flag
 *   is 1 with the last entry. Reading past the end fails with ZUNAPCMD_ERROR_BAD_PARAMETER. Each
 *   function has one list for the whole process. These functions leave the code untouched on
 *   success.
 * - Device commands (drive and PLC functions taking hDevice) fail and leave the error code
 *   untouched while no drive or PLC is open: before the first open, and again once the last one
 *   has been closed. Otherwise they always write the code and fill their out arguments even when
 *   the command failed. A null out argument of a device command is skipped; a null name (a
 *   variable name, the variable table's path) is refused.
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
#define ZUNAPCMD_ERROR_TIMEOUT 0x1000000Bu           /* "Timeout executing Command" */
#define ZUNAPCMD_ERROR_BAD_PARAMETER 0x1000000Cu     /* "Bad Parameter": text too long, selection past its end */
#define ZUNAPCMD_ERROR_ABORTED_BY_USER 0x1000000Du   /* "Command aborted by user!" */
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
#define ZUNAPCMD_ERROR_HOMING 0x51000002u            /* "Homing Error" */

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
   names again give the same handle. The interface and port names are entries of
   VCM_GetInterfaceNameSelection and VCM_GetPortNameSelection for that stack, such as
   "IXXAT_USB-to-CAN compact 0" with "CAN0" for "CANopen", or "RS232" with "COM1" for
   "TARLO SERIAL V2". */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenCommunication(const char* ProtocolStackName, const char* InterfaceName, const char* PortName, DWORD* pErrorCode);
/* The open-communication dialog; a cancel gives 0 with code 0, no display 0 with
   ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenCommunicationDlg(DWORD* pErrorCode);
/* Baud rate and time-out (ms) of a communication or gateway. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProtocolStackSettings(HANDLE hCommunication, DWORD Baudrate, DWORD Timeout, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProtocolStackSettings(HANDLE hCommunication, DWORD* pBaudrate, DWORD* pTimeout, DWORD* pErrorCode);
/* Leaves the code untouched on success. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseCommunication(HANDLE hCommunication, DWORD* pErrorCode);
/* Closes every communication opened on an interface; gateways stay open. Leaves the code
   untouched on success. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllCommunication(DWORD* pErrorCode);
/* Opens ProtocolStackName ("CANopen") through the controller DeviceName ("ZUNA2 P") reached on
   hCommunication, with a time-out of 500 ms. The code is that of the time-out step when the
   gateway opened but its settings could not be made. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenGateway(const char* ProtocolStackName, const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode);
/* The open-gateway dialog; a cancel gives 0 with code 0, no display 0 with
   ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenGatewayDlg(HANDLE hCommunication, DWORD* pErrorCode);
/* Node id of the controller and the remote network behind it. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetGatewaySettings(HANDLE hGateway, BYTE NodeId, WORD RemoteNetworkId, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewaySettings(HANDLE hGateway, BYTE* pNodeId, WORD* pRemoteNetworkId, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseGateway(HANDLE hGateway, DWORD* pErrorCode);
/* Closes every gateway of every communication; the handle is not read. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllGateways(HANDLE hCommunication, DWORD* pErrorCode);

/* ---- Names, selections and handles (selections leave the code untouched on success) ------- */

ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProtocolStackNameSelection(BOOL StartOfSelection, char* pProtocolStackNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The interfaces that ProtocolStackName runs on, as VCM_OpenCommunication takes them: "RS232"
   and "USB" for "TARLO SERIAL V2", one name per CAN adapter for "CANopen" (such as
   "IXXAT_USB-to-CAN compact 0"). The ports of one of them come from VCM_GetPortNameSelection:
   "COM1" on "RS232", "CAN0" on a CAN adapter. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetInterfaceNameSelection(const char* ProtocolStackName, BOOL StartOfSelection, char* pInterfaceNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPortNameSelection(const char* ProtocolStackName, const char* InterfaceName, BOOL StartOfSelection, char* pPortNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* A null pBaudrateSel reads the end flag without taking the entry. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetBaudrateSelection(const char* ProtocolStackName, const char* InterfaceName, const char* PortName, BOOL StartOfSelection, DWORD* pBaudrateSel, BOOL* pEndOfSelection, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayProtocolStackNameSelection(BOOL StartOfSelection, char* pProtocolStackNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The controllers that can serve as gateway for ProtocolStackName. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayNameSelection(const char* ProtocolStackName, BOOL StartOfSelection, char* pGatewayNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The handle of an open communication. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCommunicationHandle(const char* ProtocolStackName, const char* InterfaceName, const char* PortName, HANDLE* pHandle, DWORD* pErrorCode);
/* The handle of an open gateway through the controller with that node id. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayHandle(const char* ProtocolStackName, const char* DeviceName, BYTE NodeId, HANDLE* pHandle, DWORD* pErrorCode);
/* The communication or gateway beneath a drive or PLC; the two functions are one. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceCommunicationHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceGatewayHandle(HANDLE hDevice, HANDLE* pHandle, DWORD* pErrorCode);
/* The names of a communication or gateway; the two stack-name functions are one. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProtocolStackName(HANDLE hCommunication, char* pProtocolStackName, WORD MaxStrSize, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayProtocolStackName(HANDLE hCommunication, char* pProtocolStackName, WORD MaxStrSize, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetInterfaceName(HANDLE hCommunication, char* pInterfaceName, WORD MaxStrSize, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPortName(HANDLE hCommunication, char* pPortName, WORD MaxStrSize, DWORD* pErrorCode);
/* The controller beneath a gateway. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetGatewayName(HANDLE hGateway, char* pGatewayName, WORD MaxStrSize, DWORD* pErrorCode);

/* ---- Library information ------------------------------------------------------------------- */

/* The library's product name and version ("1.0.0.0"). Leaves the code untouched on success; when
   only the version does not fit, the name has been copied. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriverInfo(char* pLibraryName, WORD MaxStrNameSize, char* pLibraryVersion, WORD MaxStrVersionSize, DWORD* pErrorCode);
/* The text of a code of the library or a CANopen abort code; FALSE (with "Unknown Error" copied)
   for a code it does not know. No error-code argument. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriverErrorInfo(DWORD ErrorCode, char* pErrorInfo, WORD MaxStrSize);

/* ---- CAN frames and NMT services on a CANopen communication -------------------------------- */

ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SendCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, const void* pData, DWORD* pErrorCode);
/* Sends a remote request and copies at most Length bytes of the answer to pData. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_RequestCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, void* pData, DWORD* pErrorCode);
/* Waits up to Timeout ms for a frame of CobID and copies at most Length bytes of it to pData. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadCANFrame(HANDLE hCommunication, WORD CobID, WORD Length, void* pData, DWORD Timeout, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SendNMTService(HANDLE hCommunication, WORD CommandSpecifier, DWORD* pErrorCode);
/* The NMT service for one node (0: all nodes). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SendNMTServiceEx(HANDLE hCommunication, WORD NodeId, WORD CommandSpecifier, DWORD* pErrorCode);

/* ---- Drives and PLCs ------------------------------------------------------------------------ */

/* Opens the drive DeviceName ("ZUNA2") on a "CANopen" communication or gateway; on another stack
   ("TARLO SERIAL V2") it fails with ZUNAPCMD_ERROR_BAD_PROTOCOL_STACK_HANDLE. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenDrive(const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode);
/* Opens the PLC DeviceName ("ZUNA2 P") on a "TARLO SERIAL V2" or "CANopen" communication or
   gateway. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenPlc(const char* DeviceName, HANDLE hCommunication, DWORD* pErrorCode);
/* The open-drive and open-PLC dialogs; a cancel gives 0 with code 0, no display 0 with
   ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY. */
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenDriveDlg(HANDLE hCommunication, DWORD* pErrorCode);
ZUNAPCMD_API HANDLE ZUNAPCMD_CALL VCM_OpenPlcDlg(HANDLE hCommunication, DWORD* pErrorCode);
/* The node id under which a drive or PLC handle addresses its device. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetDriveSettings(HANDLE hDevice, BYTE NodeId, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPlcSettings(HANDLE hDevice, BYTE NodeId, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriveSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcSettings(HANDLE hDevice, BYTE* pNodeId, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseDrive(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClosePlc(HANDLE hDevice, DWORD* pErrorCode);
/* Both close every drive and every PLC. Leave the code untouched on success. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllDrives(DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_CloseAllPlc(DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriveDeviceNameSelection(BOOL StartOfSelection, char* pDeviceNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcDeviceNameSelection(BOOL StartOfSelection, char* pDeviceNameSel, WORD MaxStrSize, BOOL* pEndOfSelection, DWORD* pErrorCode);
/* The handle of an open drive or PLC with that device name and node id; pReservedName is not read. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDriveHandle(const char* pReservedName, const char* DeviceName, BYTE NodeId, HANDLE* pHandle, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcHandle(const char* pReservedName, const char* DeviceName, BYTE NodeId, HANDLE* pHandle, DWORD* pErrorCode);
/* The device beneath a drive or PLC handle ("ZUNA2", "ZUNA2 P"). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceName(HANDLE hDevice, char* pDeviceName, WORD MaxStrSize, DWORD* pErrorCode);
/* The text of any code, drive and PLC fault codes included; FALSE (with "Unknown Error") for a
   code it does not know. No error-code argument. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetErrorInfo(DWORD ErrorCode, char* pErrorInfo, WORD MaxStrSize);

/* ---- Data recorder -------------------------------------------------------------------------- */

/* The recorder samples up to four objects into 512 16-bit words: a sample takes one word for an
   object of 1 or 2 bytes, two for one of 4. SamplingPeriod counts units of 100 us; the
   preceding samples (kept from before the trigger) count samples. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetRecorderParameter(HANDLE hDevice, WORD SamplingPeriod, WORD NbOfPrecedingSamples, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetRecorderParameter(HANDLE hDevice, WORD* pSamplingPeriod, WORD* pNbOfPrecedingSamples, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableTrigger(HANDLE hDevice, BYTE TriggerType, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAllTriggers(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateChannel(HANDLE hDevice, BYTE ChannelNumber, WORD ObjectIndex, BYTE ObjectSubIndex, BYTE ObjectSize, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAllChannels(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StartRecorder(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopRecorder(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ForceTrigger(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_IsRecorderRunning(HANDLE hDevice, BOOL* pRunning, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_IsRecorderTriggered(HANDLE hDevice, BOOL* pTriggered, DWORD* pErrorCode);
/* The samples per channel. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadChannelVectorSize(HANDLE hDevice, DWORD* pVectorSize, DWORD* pErrorCode);
/* The channel's samples, oldest first; VectorSize counts the bytes of pDataVector, which must
   hold the whole vector (samples per channel times 2 or 4 bytes). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadChannelDataVector(HANDLE hDevice, BYTE ChannelNumber, BYTE* pDataVector, DWORD VectorSize, DWORD* pErrorCode);
/* Shows the recorded data in the "Display Data" window until the user closes it. It writes no
   code of its own: the code holds what the handle's check left (0 for an open drive). FALSE
   without a display (nothing is shown and the recorder is not read) and when channel 1 has no
   activated object. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ShowChannelDataDlg(HANDLE hDevice, DWORD* pErrorCode);
/* Reads the recording and saves it as rda, csv or txt, by the name's extension. A missing folder
   gives ZUNAPCMD_ERROR_PATH_NOT_FOUND; a file that cannot be written whole gives
   ZUNAPCMD_ERROR_CANNOT_CREATE_FILE and leaves an existing file as it was; another extension gives
   FALSE with no code of its own. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ExportChannelDataToFile(HANDLE hDevice, const char* FileName, DWORD* pErrorCode);
/* The recorder buffer as the drive holds it: BufferSizeToRead and *pBufferSizeRead count bytes,
   *pVectorStartOffset is the position (in samples) of the oldest sample in each channel's
   vector, *pMaxNbOfSamples the samples per channel and *pNbOfRecordedSamples the samples
   recorded so far. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadDataBuffer(HANDLE hDevice, BYTE* pDataBuffer, DWORD BufferSizeToRead, DWORD* pBufferSizeRead, WORD* pVectorStartOffset, WORD* pMaxNbOfSamples, WORD* pNbOfRecordedSamples, DWORD* pErrorCode);
/* One channel's samples, oldest first, from a buffer of VCM_ReadDataBuffer with the numbers it
   gave; sends nothing. BufferSize and VectorSize count bytes: the channel's vector must lie
   within the buffer, and pDataVector must hold it whole. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ExtractChannelDataVector(HANDLE hDevice, BYTE ChannelNumber, BYTE* pDataBuffer, DWORD BufferSize, BYTE* pDataVector, DWORD VectorSize, WORD VectorStartOffset, WORD MaxNbOfSamples, WORD NbOfRecordedSamples, DWORD* pErrorCode);

/* ---- PLC program download, parameter export and import -------------------------------------- */

/* Downloads the compiled program of a project to a "ZUNA2 P": ProjectPath names the project's
   ".var" file (its program data is "$GEN$/Resource/ProgramData.mem" beside it) or the ".mem"
   file itself. A progress dialog follows the download and closes 3 s after its end. TRUE, with
   code 0, after a successful download. FALSE:
   - with code 0 for a download that started and then failed or was stopped;
   - with the code untouched when it did not start: no program data (or an empty file), or a
     program compiled for another firmware version than the PLC's (or versions that cannot be
     read, as on a closed handle); a message tells which;
   - with ZUNAPCMD_ERROR_INTERNAL while no drive or PLC is open. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DownloadProgram(HANDLE hPlc, const char* ProjectPath, DWORD* pErrorCode);
/* Import and export of the parameters of a "ZUNA2" (".dcf" files) or a "ZUNA2 P" (".xdc"), the
   format chosen by the file name's extension (three lower-case letters). ShowDlg shows the
   progress dialog, ShowMsg the messages and, after a failure, the report. TRUE with code 0 after
   a run that succeeded. FALSE:
   - with ZUNAPCMD_ERROR_BAD_PARAMETER when the run could not load, parse or store the file,
     else with the code of the first object it failed on, or with code 0 when it failed only in
     saving or restoring the parameters in the device (the report tells);
   - with the code untouched for a handle that is no open "ZUNA2" or "ZUNA2 P", and for a run
     stopped in its progress dialog;
   - with the code of a run refused before it started: ZUNAPCMD_ERROR_FILE_FORMAT_NOT_SUPPORTED
     for another extension; for an import ZUNAPCMD_ERROR_FILE_NOT_FOUND or
     ZUNAPCMD_ERROR_ACCESS_DENIED when the file is not there or may not be read, and
     ZUNAPCMD_ERROR_FUNCTION_NOT_SUPPORTED for a ".zpf" file of a "ZUNA2" (it needs a firmware
     package);
   - with ZUNAPCMD_ERROR_INTERNAL while no drive or PLC is open. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ImportParameter(HANDLE hDevice, const char* ParameterFileName, BOOL ShowDlg, BOOL ShowMsg, DWORD* pErrorCode);
/* The export takes its template from the firmware package FirmwareFileName; UserName and
   Description go into the file. Besides the refusals above it refuses, before anything is read
   from the device, a folder that does not exist (ZUNAPCMD_ERROR_PATH_NOT_FOUND) or a file that
   cannot be created there (ZUNAPCMD_ERROR_CANNOT_CREATE_FILE); then, with the device's code, a
   device whose version cannot be read; and for the package: none named or not there
   (ZUNAPCMD_ERROR_FILE_NOT_FOUND), not to be read (ZUNAPCMD_ERROR_ACCESS_DENIED), no package or
   none with the device's template (ZUNAPCMD_ERROR_BAD_FILE_CONTENT), a package of several
   firmwares whose choice was cancelled (ZUNAPCMD_ERROR_ABORTED_BY_USER) or could not be shown
   (ZUNAPCMD_ERROR_CHOICE_NEEDS_DISPLAY). A refused export writes no file. */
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
 * On success the code is left as earlier steps wrote it and the handle variables hold the handles
 * found. A caller's drive or PLC handle that they replace is closed; so is a caller's
 * communication or gateway that they replace, unless another drive, PLC or gateway still runs
 * over it. */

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
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_FindPlcCommunicationSettings(HANDLE* pPlcHandle, HANDLE hCommunication, char* pDeviceName, WORD SizeName, DWORD DialogMode, DWORD* pErrorCode);

/* ---- Drive configuration -------------------------------------------------------------------- */

ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMotorType(HANDLE hDevice, WORD MotorType, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMotorType(HANDLE hDevice, WORD* pMotorType, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetDcMotorParameter(HANDLE hDevice, WORD NominalCurrent, WORD MaxOutputCurrent, WORD ThermalTimeConstant, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDcMotorParameter(HANDLE hDevice, WORD* pNominalCurrent, WORD* pMaxOutputCurrent, WORD* pThermalTimeConstant, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetEcMotorParameter(HANDLE hDevice, WORD NominalCurrent, WORD MaxOutputCurrent, WORD ThermalTimeConstant, BYTE NbOfPolePairs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetEcMotorParameter(HANDLE hDevice, WORD* pNominalCurrent, WORD* pMaxOutputCurrent, WORD* pThermalTimeConstant, BYTE* pNbOfPolePairs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetSensorType(HANDLE hDevice, WORD SensorType, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetSensorType(HANDLE hDevice, WORD* pSensorType, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetIncEncoderParameter(HANDLE hDevice, DWORD EncoderResolution, BOOL InvertedPolarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetIncEncoderParameter(HANDLE hDevice, DWORD* pEncoderResolution, BOOL* pInvertedPolarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetHallSensorParameter(HANDLE hDevice, BOOL InvertedPolarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetHallSensorParameter(HANDLE hDevice, BOOL* pInvertedPolarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetSsiAbsEncoderParameter(HANDLE hDevice, WORD DataRate, WORD NbOfMultiTurnDataBits, WORD NbOfSingleTurnDataBits, BOOL InvertedPolarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetSsiAbsEncoderParameter(HANDLE hDevice, WORD* pDataRate, WORD* pNbOfMultiTurnDataBits, WORD* pNbOfSingleTurnDataBits, BOOL* pInvertedPolarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMaxFollowingError(HANDLE hDevice, DWORD MaxFollowingError, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMaxFollowingError(HANDLE hDevice, DWORD* pMaxFollowingError, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMaxProfileVelocity(HANDLE hDevice, DWORD MaxProfileVelocity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMaxProfileVelocity(HANDLE hDevice, DWORD* pMaxProfileVelocity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMaxAcceleration(HANDLE hDevice, DWORD MaxAcceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMaxAcceleration(HANDLE hDevice, DWORD* pMaxAcceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionRegulatorGain(HANDLE hDevice, WORD P, WORD I, WORD D, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionRegulatorGain(HANDLE hDevice, WORD* pP, WORD* pI, WORD* pD, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionRegulatorFeedForward(HANDLE hDevice, WORD VelocityFeedForward, WORD AccelerationFeedForward, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionRegulatorFeedForward(HANDLE hDevice, WORD* pVelocityFeedForward, WORD* pAccelerationFeedForward, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityRegulatorGain(HANDLE hDevice, WORD P, WORD I, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityRegulatorGain(HANDLE hDevice, WORD* pP, WORD* pI, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityRegulatorFeedForward(HANDLE hDevice, WORD VelocityFeedForward, WORD AccelerationFeedForward, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityRegulatorFeedForward(HANDLE hDevice, WORD* pVelocityFeedForward, WORD* pAccelerationFeedForward, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetCurrentRegulatorGain(HANDLE hDevice, WORD P, WORD I, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentRegulatorGain(HANDLE hDevice, WORD* pP, WORD* pI, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DigitalInputConfiguration(HANDLE hDevice, WORD InputNb, WORD Configuration, BOOL Mask, BOOL Polarity, BOOL ExecutionMask, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DigitalOutputConfiguration(HANDLE hDevice, WORD OutputNb, WORD Configuration, BOOL State, BOOL Mask, BOOL Polarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_AnalogInputConfiguration(HANDLE hDevice, WORD InputNb, WORD Configuration, BOOL ExecutionMask, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityUnits(HANDLE hDevice, BYTE VelocityDimensionIndex, int8_t VelocityNotationIndex, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityUnits(HANDLE hDevice, BYTE* pVelocityDimension, BYTE* pVelocityNotation, DWORD* pErrorCode);

/* ---- State machine and actual values -------------------------------------------------------- */

ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ResetDevice(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetEnableState(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetDisableState(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetQuickStopState(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearFault(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetEnableState(HANDLE hDevice, BOOL* pIsEnabled, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDisableState(HANDLE hDevice, BOOL* pIsDisabled, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetQuickStopState(HANDLE hDevice, BOOL* pIsQuickStopped, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetFaultState(HANDLE hDevice, BOOL* pIsInFault, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMovementState(HANDLE hDevice, BOOL* pTargetReached, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionIs(HANDLE hDevice, int32_t* pPositionIs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityIs(HANDLE hDevice, int32_t* pVelocityIs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityIsAveraged(HANDLE hDevice, int32_t* pVelocityIsAveraged, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentIs(HANDLE hDevice, int16_t* pCurrentIs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentIsAveraged(HANDLE hDevice, int16_t* pCurrentIsAveraged, DWORD* pErrorCode);
/* ZUNAPCMD_STATE_DISABLED, _ENABLED or _QUICKSTOP; another state fails with the code untouched. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetState(HANDLE hDevice, WORD State, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetState(HANDLE hDevice, WORD* pState, DWORD* pErrorCode);

/* ---- Operation modes and motion ------------------------------------------------------------- */

ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateProfilePositionMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateProfileVelocityMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateHomingMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateInterpolatedPositionMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivatePositionMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateVelocityMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateCurrentMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateMasterEncoderMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateStepDirectionMode(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetOperationMode(HANDLE hDevice, int8_t Mode, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetOperationMode(HANDLE hDevice, int8_t* pMode, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionProfile(HANDLE hDevice, DWORD ProfileVelocity, DWORD ProfileAcceleration, DWORD ProfileDeceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionProfile(HANDLE hDevice, DWORD* pProfileVelocity, DWORD* pProfileAcceleration, DWORD* pProfileDeceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_MoveToPosition(HANDLE hDevice, int32_t TargetPosition, BOOL Absolute, BOOL Immediately, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetTargetPosition(HANDLE hDevice, int32_t* pTargetPosition, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_HaltPositionMovement(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnablePositionWindow(HANDLE hDevice, DWORD PositionWindow, WORD PositionWindowTime, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisablePositionWindow(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityProfile(HANDLE hDevice, DWORD ProfileAcceleration, DWORD ProfileDeceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityProfile(HANDLE hDevice, DWORD* pProfileAcceleration, DWORD* pProfileDeceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_MoveWithVelocity(HANDLE hDevice, int32_t TargetVelocity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetTargetVelocity(HANDLE hDevice, int32_t* pTargetVelocity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_HaltVelocityMovement(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableVelocityWindow(HANDLE hDevice, DWORD VelocityWindow, WORD VelocityWindowTime, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableVelocityWindow(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetHomingParameter(HANDLE hDevice, DWORD HomingAcceleration, DWORD SpeedSwitch, DWORD SpeedIndex, int32_t HomeOffset, WORD CurrentThreshold, int32_t HomePosition, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetHomingParameter(HANDLE hDevice, DWORD* pHomingAcceleration, DWORD* pSpeedSwitch, DWORD* pSpeedIndex, int32_t* pHomeOffset, WORD* pCurrentThreshold, int32_t* pHomePosition, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_FindHome(HANDLE hDevice, int8_t HomingMethod, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopHoming(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetHomingState(HANDLE hDevice, BOOL* pHomingAttained, BOOL* pHomingError, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetIpmBufferParameter(HANDLE hDevice, WORD UnderflowWarningLimit, WORD OverflowWarningLimit, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetIpmBufferParameter(HANDLE hDevice, WORD* pUnderflowWarningLimit, WORD* pOverflowWarningLimit, DWORD* pMaxBufferSize, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearIpmBuffer(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetFreeIpmBufferSize(HANDLE hDevice, DWORD* pBufferSize, DWORD* pErrorCode);
/* Position and velocity are signed values whose four bytes pass unchanged. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_AddPvtValueToIpmBuffer(HANDLE hDevice, DWORD Position, DWORD Velocity, BYTE Time, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StartIpmTrajectory(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopIpmTrajectory(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetIpmStatus(HANDLE hDevice, BOOL* pTrajectoryRunning, BOOL* pIsUnderflowWarning, BOOL* pIsOverflowWarning, BOOL* pIsVelocityWarning, BOOL* pIsAccelerationWarning, BOOL* pIsUnderflowError, BOOL* pIsOverflowError, BOOL* pIsVelocityError, BOOL* pIsAccelerationError, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionMust(HANDLE hDevice, int32_t PositionMust, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionMust(HANDLE hDevice, int32_t* pPositionMust, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateAnalogPositionSetpoint(HANDLE hDevice, WORD AnalogInputNumber, float Scaling, int32_t Offset, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAnalogPositionSetpoint(HANDLE hDevice, WORD AnalogInputNumber, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableAnalogPositionSetpoint(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAnalogPositionSetpoint(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVelocityMust(HANDLE hDevice, int32_t VelocityMust, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVelocityMust(HANDLE hDevice, int32_t* pVelocityMust, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateAnalogVelocitySetpoint(HANDLE hDevice, WORD AnalogInputNumber, float Scaling, int32_t Offset, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAnalogVelocitySetpoint(HANDLE hDevice, WORD AnalogInputNumber, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableAnalogVelocitySetpoint(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAnalogVelocitySetpoint(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetCurrentMust(HANDLE hDevice, int16_t CurrentMust, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetCurrentMust(HANDLE hDevice, int16_t* pCurrentMust, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivateAnalogCurrentSetpoint(HANDLE hDevice, WORD AnalogInputNumber, float Scaling, int16_t Offset, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivateAnalogCurrentSetpoint(HANDLE hDevice, WORD AnalogInputNumber, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnableAnalogCurrentSetpoint(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisableAnalogCurrentSetpoint(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetMasterEncoderParameter(HANDLE hDevice, WORD ScalingNumerator, WORD ScalingDenominator, BYTE Polarity, DWORD MaxVelocity, DWORD MaxAcceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetMasterEncoderParameter(HANDLE hDevice, WORD* pScalingNumerator, WORD* pScalingDenominator, BYTE* pPolarity, DWORD* pMaxVelocity, DWORD* pMaxAcceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetStepDirectionParameter(HANDLE hDevice, WORD ScalingNumerator, WORD ScalingDenominator, BYTE Polarity, DWORD MaxVelocity, DWORD MaxAcceleration, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetStepDirectionParameter(HANDLE hDevice, WORD* pScalingNumerator, WORD* pScalingDenominator, BYTE* pPolarity, DWORD* pMaxVelocity, DWORD* pMaxAcceleration, DWORD* pErrorCode);
/* Reads the movement state until the target is reached or Timeout ms have passed
   (ZUNAPCMD_ERROR_TIMEOUT, or the code of the last read when that failed). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_WaitForTargetReached(HANDLE hDevice, DWORD Timeout, DWORD* pErrorCode);
/* Reads the homing state until homing is attained, the drive reports a homing error
   (ZUNAPCMD_ERROR_HOMING) or Timeout ms have passed (ZUNAPCMD_ERROR_TIMEOUT). */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_WaitForHomingAttained(HANDLE hDevice, DWORD Timeout, DWORD* pErrorCode);
/* Makes the current position HomePosition by homing on it; on a disabled drive it fails with
   code 0. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DefinePosition(HANDLE hDevice, int32_t HomePosition, DWORD* pErrorCode);

/* ---- Inputs, outputs, position compare and marker ------------------------------------------- */

ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetAllDigitalInputs(HANDLE hDevice, WORD* pInputs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetAllDigitalOutputs(HANDLE hDevice, WORD* pOutputs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetAllDigitalOutputs(HANDLE hDevice, WORD Outputs, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetAnalogInput(HANDLE hDevice, WORD Number, WORD* pAnalog, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetAnalogOutput(HANDLE hDevice, WORD Number, WORD OutputValue, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionCompareParameter(HANDLE hDevice, BYTE OperationalMode, BYTE IntervalMode, BYTE DirectionDependency, WORD IntervalWidth, WORD IntervalRepetitions, WORD PulseWidth, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionCompareParameter(HANDLE hDevice, BYTE* pOperationalMode, BYTE* pIntervalMode, BYTE* pDirectionDependency, WORD* pIntervalWidth, WORD* pIntervalRepetitions, WORD* pPulseWidth, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivatePositionCompare(HANDLE hDevice, WORD Number, BOOL Polarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivatePositionCompare(HANDLE hDevice, WORD Number, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_EnablePositionCompare(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DisablePositionCompare(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionCompareReferencePosition(HANDLE hDevice, int32_t ReferencePosition, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetPositionMarkerParameter(HANDLE hDevice, BYTE PositionMarkerEdgeType, BYTE PositionMarkerMode, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPositionMarkerParameter(HANDLE hDevice, BYTE* pPositionMarkerEdgeType, BYTE* pPositionMarkerMode, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ActivatePositionMarker(HANDLE hDevice, WORD Number, BOOL Polarity, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_DeactivatePositionMarker(HANDLE hDevice, WORD Number, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadPositionMarkerCounter(HANDLE hDevice, WORD* pCounter, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ReadPositionMarkerCapturedPosition(HANDLE hDevice, WORD CounterIndex, int32_t* pCapturedPosition, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ResetPositionMarkerCounter(HANDLE hDevice, DWORD* pErrorCode);

/* ---- PLC commands (the process image is 224 bytes) ------------------------------------------ */

ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetBootupBehavior(HANDLE hDevice, WORD ProgramControl, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetBootupBehavior(HANDLE hDevice, WORD* pProgramControl, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ColdstartPlc(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_WarmstartPlc(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_HotstartPlc(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_StopPlc(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetPlcStatus(HANDLE hDevice, BOOL* pIsProgramRunning, BOOL* pIsProgramAvailable, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearPlcProgram(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_InitVariableTable(HANDLE hDevice, const char* ProjectPathName, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetVariable(HANDLE hDevice, const char* VariableName, const void* pData, DWORD NbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVariable(HANDLE hDevice, const char* VariableName, void* pData, DWORD NbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProcessInput(HANDLE hDevice, WORD ProcessInputType, BYTE ElementNumber, const void* pData, DWORD NbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProcessOutput(HANDLE hDevice, WORD ProcessOutputType, BYTE ElementNumber, void* pData, DWORD NbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProcessInputBit(HANDLE hDevice, WORD ProcessInputType, BYTE ElementNumber, BYTE BitNumber, BYTE BitState, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProcessOutputBit(HANDLE hDevice, WORD ProcessOutputType, BYTE ElementNumber, BYTE BitNumber, BYTE* pBitState, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetProcessInputImage(HANDLE hDevice, const void* pData, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetProcessOutputImage(HANDLE hDevice, void* pData, DWORD* pErrorCode);

/* ---- Object access, version and device errors ----------------------------------------------- */

/* Copies at most NbOfBytesToRead bytes, never more than the device returned. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetObject(HANDLE hDevice, WORD ObjectIndex, BYTE ObjectSubIndex, void* pData, DWORD NbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode);
/* A write of 1 to 4 bytes goes in one expedited transfer without size indication (four data
   bytes, zero-padded; the device takes its object's width of them), a longer one in segments. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_SetObject(HANDLE hDevice, WORD ObjectIndex, BYTE ObjectSubIndex, const void* pData, DWORD NbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_Restore(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_Store(HANDLE hDevice, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetVersion(HANDLE hDevice, WORD* pHardwareVersion, WORD* pSoftwareVersion, WORD* pApplicationNumber, WORD* pApplicationVersion, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetNbOfDeviceErrors(HANDLE hDevice, BYTE* pNbOfDeviceError, DWORD* pErrorCode);
/* ErrorNumber counts from 1 to the number VCM_GetNbOfDeviceErrors reports. */
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_GetDeviceErrorCode(HANDLE hDevice, BYTE ErrorNumber, DWORD* pDeviceErrorCode, DWORD* pErrorCode);
ZUNAPCMD_API BOOL ZUNAPCMD_CALL VCM_ClearDeviceErrors(HANDLE hDevice, DWORD* pErrorCode);

#ifdef __cplusplus
}
#endif

#endif /* ZUNAPCMD_H */
