#pragma once
// The command ids that code outside the command tables sends or serves, one name per id, per
// layer: the virtual command set (CCommand_VCS_...), the device command set (CCommand_DCS_...),
// the protocol stacks (CCommand_PS_...) and the interfaces (CCommand_I_...). A name is the
// command's name in its table, spelled as an identifier; where two ids of a layer share a name,
// the name says what tells them apart. One id means different commands in different layers (and
// in the device layer for different devices), so a file takes the names of the layer it talks to:
//   using CommandIds::I::k_TransmitCanFrame;
// The protocol stack and interface tables (Command_PS.cpp, Command_I.cpp) take their ids from here.

#include "core/CoreTypes.h"

namespace CommandIds
{
namespace Vcs
{
// Device errors, version and device type (CCommand_VCS_Common).
inline constexpr DWORD k_ResetDevice = 0x10;
inline constexpr DWORD k_ClearDeviceErrors = 0x11;
inline constexpr DWORD k_GotoSafeState = 0x14;
inline constexpr DWORD k_GetVersion = 0x21;
inline constexpr DWORD k_GetDeviceType = 0x22;

// Object access, store and restore (CCommand_VCS_CanOpen).
inline constexpr DWORD k_GetObject = 0x10001;
inline constexpr DWORD k_SetObject = 0x10002;
inline constexpr DWORD k_Restore = 0x10003;
inline constexpr DWORD k_Store = 0x10004;

// The data recorder (CCommand_VCS_DataRecorder).
inline constexpr DWORD k_ActivateChannel = 0x20004;

// The ZUNA2 drive (CCommand_VCS_Drive2); the ZUNA drive's "DefinePosition" is 0x100064.
inline constexpr DWORD k_DefinePosition = 0x200064;
inline constexpr DWORD k_GetHomingState = 0x200065;
inline constexpr DWORD k_MoveToPosition = 0x200123;
inline constexpr DWORD k_StartIpmTrajectory = 0x200145;
inline constexpr DWORD k_MoveWithVelocity = 0x200133;
inline constexpr DWORD k_GetMovementState = 0x200101;
// The drive's waits read these two states with one return parameter more than the commands
// define, hidden, after their own: the whole statusword (16 bits) that the bits come from, with
// the device state and the fault bit, which the drives' handlers return there. A command
// without it (the exports') loses nothing.
inline constexpr int k_HomingStateStatuswordReturn = 2;   // after homingAttained, homingError
inline constexpr int k_MovementStateStatuswordReturn = 1; // after targetReached

// The PLC (CCommand_VCS_Plc2).
inline constexpr DWORD k_StopPlc = 0x400024;
inline constexpr DWORD k_GetPlcStatus = 0x400025;
inline constexpr DWORD k_ErasePlc = 0x400026;
} // namespace Vcs

namespace Dcs
{
// A device command id is the device number (high 16 bits) and the function code (low 16 bits).
namespace Orim2
{
inline constexpr DWORD k_InitiateSegmentedWrite = 0x30013;
inline constexpr DWORD k_SegmentWrite = 0x30015;
inline constexpr DWORD k_AbortSegmentedTransfer = 0x30016;
} // namespace Orim2
} // namespace Dcs

namespace Ps
{
// CANopen (CCommand_PS_CANopen).
inline constexpr DWORD k_InitiateSdoDownload = 0x01;
inline constexpr DWORD k_DownloadSdoSegment = 0x02;
inline constexpr DWORD k_InitiateSdoUpload = 0x03;
inline constexpr DWORD k_UploadSdoSegment = 0x04;
inline constexpr DWORD k_AbortSdoTransfer = 0x05;
inline constexpr DWORD k_NetworkIndication = 0x06;
inline constexpr DWORD k_SendNmtService = 0x10;
inline constexpr DWORD k_SendCanFrame = 0x20;
inline constexpr DWORD k_RequestCanFrame = 0x21;
inline constexpr DWORD k_ReadCanFrame = 0x22;
inline constexpr DWORD k_SendLssFrame = 0x30;
inline constexpr DWORD k_ReadLssFrame = 0x31;

// Tarlo Serial V1 (CCommand_PS_TarloSerialV1).
inline constexpr DWORD k_TarloSerialV1Protocol = 0x10001;
inline constexpr DWORD k_TarloSerialV1SendFrame = 0x10002;
inline constexpr DWORD k_TarloSerialV1AbortProtocol = 0x10003;

// Infoteam Serial (CCommand_PS_InfoteamSerial): 0x20001 and 0x20002 are both named "Infoteam
// Serial Protocol"; the first carries a package, the second an operation (package type and op code).
inline constexpr DWORD k_InfoteamSerialProtocolPackage = 0x20001;
inline constexpr DWORD k_InfoteamSerialProtocolOperation = 0x20002;
inline constexpr DWORD k_InfoteamSerialAbortProtocol = 0x20003;
inline constexpr DWORD k_InfoteamSerialProtocolSendChunk = 0x20004;
inline constexpr DWORD k_InfoteamSerialProtocolReceiveData = 0x20005;

// Tarlo Serial V2 (CCommand_PS_TarloSerialV2).
inline constexpr DWORD k_TarloSerialV2Protocol = 0x30001;
inline constexpr DWORD k_TarloSerialV2AbortProtocol = 0x30002;
} // namespace Ps

namespace I
{
// RS232 (CCommand_I_RS232).
inline constexpr DWORD k_RS232WriteData = 0x01;
inline constexpr DWORD k_RS232ReadData = 0x02;

// CAN (CCommand_I_CAN): the filtered receive commands share their names with the unfiltered ones.
inline constexpr DWORD k_TransmitCanFrame = 0x10001;
inline constexpr DWORD k_ReceiveCanFrame = 0x10002;
inline constexpr DWORD k_ReceiveCanFrameFiltered = 0x10003;
inline constexpr DWORD k_TransmitCanFrameEx = 0x10004;
inline constexpr DWORD k_ReceiveCanFrameEx = 0x10005;
inline constexpr DWORD k_ReceiveCanFrameFilteredEx = 0x10006;

// USB (CCommand_I_USB).
inline constexpr DWORD k_UsbWriteData = 0x20001;
inline constexpr DWORD k_UsbReadData = 0x20002;
inline constexpr DWORD k_UsbEepromRead = 0x20003;
inline constexpr DWORD k_UsbEepromProgram = 0x20004;
inline constexpr DWORD k_UsbRescan = 0x20010;
inline constexpr DWORD k_UsbReload = 0x20011;
} // namespace I
} // namespace CommandIds
