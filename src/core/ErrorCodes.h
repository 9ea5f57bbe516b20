#pragma once
// Every error code of the library. 0 means no error; the high byte names the group. The codes
// below 0x10000000 are the ones devices report over the protocols (CANopen SDO abort codes and
// the devices' own abort codes) and pass through unchanged.

#include "platform/Types.h"

constexpr DWORD k_Error_NoError = 0x00000000;

// Internal and argument errors.
constexpr DWORD k_Error_Internal = 0x10000001;
constexpr DWORD k_Error_NullPointer = 0x10000002;
constexpr DWORD k_Error_HandleNotValid = 0x10000003;
constexpr DWORD k_Error_BadVirtualDeviceName = 0x10000004;
constexpr DWORD k_Error_BadDeviceName = 0x10000005;
constexpr DWORD k_Error_BadProtocolStackName = 0x10000006;
constexpr DWORD k_Error_BadInterfaceName = 0x10000007;
constexpr DWORD k_Error_BadPortName = 0x10000008;
constexpr DWORD k_Error_DriverLibraryNotLoaded = 0x10000009;
constexpr DWORD k_Error_ExecutingCommand = 0x1000000A;
constexpr DWORD k_Error_TimeoutExecutingCommand = 0x1000000B;
constexpr DWORD k_Error_BadParameter = 0x1000000C;
constexpr DWORD k_Error_CommandAbortedByUser = 0x1000000D;
constexpr DWORD k_Error_BufferTooSmall = 0x1000000E;
constexpr DWORD k_Error_NoCommunicationSettingsFound = 0x1000000F;
constexpr DWORD k_Error_FunctionNotSupported = 0x10000010;
constexpr DWORD k_Error_ParameterAlreadyUsed = 0x10000011;
constexpr DWORD k_Error_BadVirtualDeviceHandle = 0x10000012;
constexpr DWORD k_Error_BadDeviceHandle = 0x10000013;
constexpr DWORD k_Error_BadProtocolStackHandle = 0x10000014;
constexpr DWORD k_Error_BadInterfaceHandle = 0x10000015;
constexpr DWORD k_Error_BadPortHandle = 0x10000016;
constexpr DWORD k_Error_AddressParametersNotCorrect = 0x10000017;
constexpr DWORD k_Error_VariableInfoFileNotInitialized = 0x10000018;
constexpr DWORD k_Error_VariableNameNotFound = 0x10000019;
// 0x1000001A to 0x1000001F are not used.
constexpr DWORD k_Error_BadControllerState = 0x10000020;
constexpr DWORD k_Error_BadFileContent = 0x10000021;
constexpr DWORD k_Error_PathNotFound = 0x10000022;
constexpr DWORD k_Error_FileNotFound = 0x10000023;
constexpr DWORD k_Error_AccessDenied = 0x10000024;
constexpr DWORD k_Error_CannotCreateFile = 0x10000025;
constexpr DWORD k_Error_FileFormatNotSupported = 0x10000026;
// A dialog that needs the user's choice could not be shown.
constexpr DWORD k_Error_ChoiceNeedsDisplay = 0x10000027;

// Interface and port errors.
constexpr DWORD k_Error_OpeningInterface = 0x20000001;
constexpr DWORD k_Error_ClosingInterface = 0x20000002;
constexpr DWORD k_Error_InterfaceNotOpen = 0x20000003;
constexpr DWORD k_Error_OpeningPort = 0x20000004;
constexpr DWORD k_Error_ClosingPort = 0x20000005;
constexpr DWORD k_Error_PortNotOpen = 0x20000006;
constexpr DWORD k_Error_ResettingPort = 0x20000007;
constexpr DWORD k_Error_ConfiguringPortSettings = 0x20000008;
constexpr DWORD k_Error_ConfiguringPortMode = 0x20000009;
// The system refuses the port because another opener holds it.
constexpr DWORD k_Error_PortInUse = 0x2000000A;
// The device behind an open port is gone (unplugged, or the far end closed the line); every
// transfer on the port fails so until it is opened again.
constexpr DWORD k_Error_PortConnectionLost = 0x2000000B;
// RS-232 data.
constexpr DWORD k_Error_WritingRS232Data = 0x21000001;
constexpr DWORD k_Error_ReadingRS232Data = 0x21000002;
// CAN frames.
constexpr DWORD k_Error_ReceivingCanFrame = 0x22000001;
constexpr DWORD k_Error_TransmittingCanFrame = 0x22000002;
// USB.
constexpr DWORD k_Error_WritingUsbData = 0x23000001;
constexpr DWORD k_Error_ReadingUsbData = 0x23000002;
constexpr DWORD k_Error_RescanningUsbDevices = 0x23000003;
constexpr DWORD k_Error_ReloadingUsbDevices = 0x23000004;
// EtherCAT frames.
constexpr DWORD k_Error_WritingEtherCatFrame = 0x25000001;
constexpr DWORD k_Error_ReadingEtherCatFrame = 0x25000002;
// TwinCAT-ADS frames.
constexpr DWORD k_Error_WritingTwinCatAdsFrame = 0x26000001;
constexpr DWORD k_Error_ReadingTwinCatAdsFrame = 0x26000002;

// First serial protocol ("TARLO_RS232").
constexpr DWORD k_Error_SerialV1_NegativeAcknowledge = 0x31000001;
constexpr DWORD k_Error_SerialV1_BadCrc = 0x31000002;
constexpr DWORD k_Error_SerialV1_BadData = 0x31000003;
// CANopen protocol.
constexpr DWORD k_Error_CANopen_SdoResponseNotReceived = 0x32000001;
constexpr DWORD k_Error_CANopen_RequestedCanFrameNotReceived = 0x32000002;
constexpr DWORD k_Error_CANopen_CanFrameNotReceived = 0x32000003;
// INFOTEAM SERIAL protocol.
constexpr DWORD k_Error_InfoteamSerial_BadAcknowledge = 0x33000001;
constexpr DWORD k_Error_InfoteamSerial_RepeatAcknowledge = 0x33000002;
constexpr DWORD k_Error_InfoteamSerial_BadCrc = 0x33000003;
constexpr DWORD k_Error_InfoteamSerial_BadData = 0x33000004;
constexpr DWORD k_Error_InfoteamSerial_ChunkSizeTooHigh = 0x33000005;
// Second serial protocol ("TARLO SERIAL V2").
constexpr DWORD k_Error_SerialV2_FailedStuffing = 0x34000001;
constexpr DWORD k_Error_SerialV2_FailedDestuffing = 0x34000002;
constexpr DWORD k_Error_SerialV2_BadCrc = 0x34000003;
constexpr DWORD k_Error_SerialV2_BadDataSizeReceived = 0x34000004;
constexpr DWORD k_Error_SerialV2_BadDataSizeWritten = 0x34000005;
constexpr DWORD k_Error_SerialV2_FailedWritingData = 0x34000006;
constexpr DWORD k_Error_SerialV2_FailedReadingData = 0x34000007;
// EtherCAT protocol.
constexpr DWORD k_Error_EtherCat_FailedSendFrame = 0x35000001;
constexpr DWORD k_Error_EtherCat_FailedReceiveFrame = 0x35000002;
constexpr DWORD k_Error_EtherCat_FrameNotReceived = 0x35000003;

// CANopen SDO abort codes.
constexpr DWORD k_Error_SdoToggle = 0x05030000;
constexpr DWORD k_Error_SdoProtocolTimeout = 0x05040000;
constexpr DWORD k_Error_SdoCommandSpecifier = 0x05040001;
constexpr DWORD k_Error_SdoInvalidBlockSize = 0x05040002;
constexpr DWORD k_Error_SdoInvalidSequenceNumber = 0x05040003;
constexpr DWORD k_Error_SdoCrc = 0x05040004;
constexpr DWORD k_Error_SdoOutOfMemory = 0x05040005;
constexpr DWORD k_Error_SdoAccessDenied = 0x06010000;
constexpr DWORD k_Error_SdoObjectWriteOnly = 0x06010001;
constexpr DWORD k_Error_SdoObjectReadOnly = 0x06010002;
constexpr DWORD k_Error_SdoObjectDoesNotExist = 0x06020000;
constexpr DWORD k_Error_SdoPdoMapping = 0x06040041;
constexpr DWORD k_Error_SdoPdoLength = 0x06040042;
constexpr DWORD k_Error_SdoParameter = 0x06040043;
constexpr DWORD k_Error_SdoInternalIncompatibility = 0x06040047;
constexpr DWORD k_Error_SdoHardware = 0x06060000;
constexpr DWORD k_Error_SdoServiceParameter = 0x06070010;
constexpr DWORD k_Error_SdoServiceParameterTooHigh = 0x06070012;
constexpr DWORD k_Error_SdoServiceParameterTooLow = 0x06070013;
constexpr DWORD k_Error_SdoSubObjectDoesNotExist = 0x06090011;
constexpr DWORD k_Error_SdoValueRange = 0x06090030;
constexpr DWORD k_Error_SdoValueTooHigh = 0x06090031;
constexpr DWORD k_Error_SdoValueTooLow = 0x06090032;
constexpr DWORD k_Error_SdoMaxLessThanMin = 0x06090036;
constexpr DWORD k_Error_SdoResourceNotAvailable = 0x060A0023;
constexpr DWORD k_Error_SdoGeneral = 0x08000000;
constexpr DWORD k_Error_SdoTransferOrStore = 0x08000020;
constexpr DWORD k_Error_SdoLocalControl = 0x08000021;
constexpr DWORD k_Error_SdoWrongDeviceState = 0x08000022;
constexpr DWORD k_Error_SdoNoObjectDictionary = 0x08000023;
constexpr DWORD k_Error_SdoNoDataAvailable = 0x08000024;

// Network and node addressing.
constexpr DWORD k_Error_NetworkIdUnknown = 0x0A000001;
constexpr DWORD k_Error_NodeIdUnknown = 0x0A000002;

// The devices' own abort codes: 0x0F000000 with the device's 16-bit error code in the low bits.
constexpr DWORD k_Error_Device_Base = 0x0F000000;
constexpr DWORD k_Error_Device_SubIndexDoesNotExist = 0x0F00FFB7;
constexpr DWORD k_Error_Device_Address = 0x0F00FFB8;
constexpr DWORD k_Error_Device_WrongCanId = 0x0F00FFB9;
constexpr DWORD k_Error_Device_SdoAbort = 0x0F00FFBA;
constexpr DWORD k_Error_Device_NoMoreSegments = 0x0F00FFBB;
constexpr DWORD k_Error_Device_ServiceModeNeeded = 0x0F00FFBC;
constexpr DWORD k_Error_Device_Length = 0x0F00FFBD;
constexpr DWORD k_Error_Device_WrongPassword = 0x0F00FFBE;
constexpr DWORD k_Error_Device_IllegalCommand = 0x0F00FFBF;
constexpr DWORD k_Error_Device_WrongNmtState = 0x0F00FFC0;
constexpr DWORD k_Error_Device_SegmentedTransferRequired = 0x0F00FFC2;
constexpr DWORD k_Error_Device_WrongDeviceControlState = 0x0F00FFE4;
constexpr DWORD k_Error_Device_LocalControl = 0x0F00FFE5;
constexpr DWORD k_Error_Device_TransferOrStore = 0x0F00FFE6;
constexpr DWORD k_Error_Device_General = 0x0F00FFE7;
constexpr DWORD k_Error_Device_MaxLessMin = 0x0F00FFE8;
constexpr DWORD k_Error_Device_ValueTooLow = 0x0F00FFE9;
constexpr DWORD k_Error_Device_ValueTooHigh = 0x0F00FFEA;
constexpr DWORD k_Error_Device_ValueRange = 0x0F00FFEB;
constexpr DWORD k_Error_Device_SubIndex = 0x0F00FFEC;
constexpr DWORD k_Error_Device_ServiceParameterTooLow = 0x0F00FFED;
constexpr DWORD k_Error_Device_ServiceParameterTooHigh = 0x0F00FFEE;
constexpr DWORD k_Error_Device_ServiceParameter = 0x0F00FFEF;
constexpr DWORD k_Error_Device_Hardware = 0x0F00FFF0;
constexpr DWORD k_Error_Device_InternalIncompatibility = 0x0F00FFF1;
constexpr DWORD k_Error_Device_Parameter = 0x0F00FFF2;
constexpr DWORD k_Error_Device_PdoLength = 0x0F00FFF3;
constexpr DWORD k_Error_Device_PdoNumber = 0x0F00FFF4;
constexpr DWORD k_Error_Device_ObjectDoesNotExist = 0x0F00FFF5;
constexpr DWORD k_Error_Device_ObjectReadOnly = 0x0F00FFF6;
constexpr DWORD k_Error_Device_ObjectWriteOnly = 0x0F00FFF7;
constexpr DWORD k_Error_Device_Access = 0x0F00FFF8;
constexpr DWORD k_Error_Device_OutOfMemory = 0x0F00FFF9;
constexpr DWORD k_Error_Device_Crc = 0x0F00FFFA;
constexpr DWORD k_Error_Device_InvalidSequenceNumber = 0x0F00FFFB;
constexpr DWORD k_Error_Device_InvalidBlockSize = 0x0F00FFFC;
constexpr DWORD k_Error_Device_CommandSpecifier = 0x0F00FFFD;
constexpr DWORD k_Error_Device_Timeout = 0x0F00FFFE;
constexpr DWORD k_Error_Device_Toggle = 0x0F00FFFF;
constexpr DWORD k_Error_Device_DataHistoryBufferOverrun = 0x0F010072;

// General communication errors.
constexpr DWORD k_Error_CommunicationAborted = 0x0FFFFFF1;
constexpr DWORD k_Error_CommunicationBufferOverflow = 0x0FFFFFF2;
constexpr DWORD k_Error_SegmentedTransfer = 0x0FFFFFF9;
constexpr DWORD k_Error_WrongAxisNumber = 0x0FFFFFFA;
constexpr DWORD k_Error_WrongNodeId = 0x0FFFFFFB;
constexpr DWORD k_Error_CanPortNotValid = 0x0FFFFFFC;
constexpr DWORD k_Error_CallingParameter = 0x0FFFFFFD;
constexpr DWORD k_Error_GeneralCommunication = 0x0FFFFFFE;
constexpr DWORD k_Error_CommunicationTimeout = 0x0FFFFFFF;

// Device-layer errors.
constexpr DWORD k_Error_DeviceLayer_BadDataSizeReceived = 0x51000001;
constexpr DWORD k_Error_DeviceLayer_Homing = 0x51000002;
constexpr DWORD k_Error_DeviceLayer_BadEtherCatSiiCategoryType = 0x51000003;
constexpr DWORD k_Error_DeviceLayer_BadEtherCatSiiStringTable = 0x51000004;
// What ends a drive's wait for the target or for homing short of it, or refuses a motion
// command: the drive is in a state of its state machine where it does not move (disabled, or
// switched on without operation enabled), in quick stop, or in fault; its move was halted, its
// homing stopped; the command needs another operation mode; a fault reset found the fault
// reaction still under way; the drive's set-point buffer holds a set-point already; an
// interpolated trajectory ended on an error of its buffer; the axis came to rest away from the
// target of the move waited for.
constexpr DWORD k_Error_DeviceLayer_NotEnabled = 0x51000005;
constexpr DWORD k_Error_DeviceLayer_QuickStop = 0x51000006;
constexpr DWORD k_Error_DeviceLayer_Halted = 0x51000007;
constexpr DWORD k_Error_DeviceLayer_HomingStopped = 0x51000008;
constexpr DWORD k_Error_DeviceLayer_WrongOperationMode = 0x51000009;
constexpr DWORD k_Error_DeviceLayer_FaultReactionUnderWay = 0x5100000A;
constexpr DWORD k_Error_DeviceLayer_InFault = 0x5100000B;
constexpr DWORD k_Error_DeviceLayer_SetPointBufferFull = 0x5100000C;
constexpr DWORD k_Error_DeviceLayer_TrajectoryBufferError = 0x5100000D;
constexpr DWORD k_Error_DeviceLayer_NotAtTarget = 0x5100000E;

// A code that says a device's answer did not come through: none came in time, none that could
// be read, or the link to the device is lost (the interface and protocol layers' codes).
constexpr bool IsCommunicationFailure(DWORD code)
{
    return code == k_Error_TimeoutExecutingCommand || (code >= 0x20000000 && code < 0x40000000);
}
