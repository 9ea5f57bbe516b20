/*
 * Turns numeric error codes into English texts by searching constant tables row by row. Both
 * public functions take the same path: they refuse a null target, let FindText look through their
 * own list of tables, and hand its result to WriteFoundText, which fills the caller's string and
 * forms the return value. Library and abort codes are compared in full, while device fault codes
 * are first cut to 16 bits and have tables of their own. The tables are the only shared data and
 * are never written, so the calls need no order and no lock among themselves.
 */
#include "core/ErrorTexts.h"

#include <span>

#include "core/ErrorCodes.h"

namespace
{
// One code with its text. The rows are compile-time constants and the texts are string literals,
// so a pointer taken from a row stays valid after the search and nobody has to free it.
struct ErrorTextRow
{
    // Compared for exact equality with the code searched for. In the drive and PLC tables it must
    // fit in 16 bits, because GetDeviceErrorText clears the upper half before the search: a row
    // with 0x00018611 could never be found there.
    DWORD code;
    // Must not be null. FindText returns this pointer as its result and null is its sign for "no
    // row", so a row without a text would be reported as an unknown code.
    const char* text;
};

// Written for a code without a row, by both public functions. No table row has this same text, yet
// callers should go by the FALSE that comes with it rather than compare strings.
const char k_UnknownErrorText[] = "Unknown Error";

// Internal and argument errors.
constexpr ErrorTextRow k_GeneralErrors[] = {
    {k_Error_Internal, "Internal Error"},
    {k_Error_NullPointer, "Null Pointer"},
    {k_Error_HandleNotValid, "Handle is not valid"},
    {k_Error_BadVirtualDeviceName, "Bad Virtual Device Name"},
    {k_Error_BadDeviceName, "Bad Device Name"},
    {k_Error_BadProtocolStackName, "Bad ProtocolStack Name"},
    {k_Error_BadInterfaceName, "Bad Interface Name"},
    {k_Error_BadPortName, "Bad Port Name"},
    {k_Error_DriverLibraryNotLoaded, "Driver Library is not loaded"},
    {k_Error_ExecutingCommand, "Error executing Command"},
    {k_Error_TimeoutExecutingCommand, "Timeout executing Command"},
    {k_Error_BadParameter, "Bad Parameter"},
    {k_Error_CommandAbortedByUser, "Command aborted by user!"},
    {k_Error_BufferTooSmall, "Buffer is too small!"},
    {k_Error_NoCommunicationSettingsFound, "No communication settings found!"},
    {k_Error_FunctionNotSupported, "Function not supported"},
    {k_Error_ParameterAlreadyUsed, "Parameter already used"},
    {k_Error_BadVirtualDeviceHandle, "Bad Virtual Device Handle"},
    {k_Error_BadDeviceHandle, "Bad Device Handle"},
    {k_Error_BadProtocolStackHandle, "Bad Protocol Stack Handle"},
    {k_Error_BadInterfaceHandle, "Bad Interface Handle"},
    {k_Error_BadPortHandle, "Bad Port Handle"},
    {k_Error_AddressParametersNotCorrect, "Address Parameters are not correct"},
    {k_Error_VariableInfoFileNotInitialized, "Variable Info File is not initialized"},
    {k_Error_VariableNameNotFound, "Variable Name not found"},
    {k_Error_BadControllerState, "Bad Controller State"},
    {k_Error_BadFileContent, "Bad File Content"},
    {k_Error_PathNotFound, "The system cannot find the path specified."},
    {k_Error_FileNotFound, "The system cannot find the file specified."},
    {k_Error_AccessDenied, "Access is denied."},
    {k_Error_CannotCreateFile, "The file cannot be created."},
    {k_Error_FileFormatNotSupported, "File Format is not supported!"},
    {k_Error_ChoiceNeedsDisplay, "A choice is needed, but there is no display to show the dialog"},
};

// Interface and port, RS-232, CAN, USB, EtherCAT frames, TwinCAT-ADS frames.
constexpr ErrorTextRow k_InterfaceErrors[] = {
    {k_Error_OpeningInterface, "Error opening interface"},
    {k_Error_ClosingInterface, "Error closing interface"},
    {k_Error_InterfaceNotOpen, "Interface is not open"},
    {k_Error_OpeningPort, "Error opening port"},
    {k_Error_ClosingPort, "Error closing port"},
    {k_Error_PortNotOpen, "Port is not open"},
    {k_Error_ResettingPort, "Error resetting port"},
    {k_Error_ConfiguringPortSettings, "Error configuring port settings"},
    {k_Error_ConfiguringPortMode, "Error configuring port mode"},
    {k_Error_PortInUse, "Port is already in use"},
    {k_Error_PortConnectionLost, "Connection to the device is lost"},
    {k_Error_WritingRS232Data, "Error writing RS232 Data"},
    {k_Error_ReadingRS232Data, "Error reading RS232 Data"},
    {k_Error_ReceivingCanFrame, "Error receiving CAN Frame"},
    {k_Error_TransmittingCanFrame, "Error transmitting CAN Frame"},
    {k_Error_WritingUsbData, "Error writing USB Data"},
    {k_Error_ReadingUsbData, "Error reading USB Data"},
    {k_Error_RescanningUsbDevices, "Error Rescanning USB Devices"},
    {k_Error_ReloadingUsbDevices, "Error Reloading USB Devices"},
    {k_Error_WritingEtherCatFrame, "Error writing EtherCAT Frame"},
    {k_Error_ReadingEtherCatFrame, "Error reading EtherCAT Frame"},
    {k_Error_WritingTwinCatAdsFrame, "Error writing TwinCAT-ADS Frame"},
    {k_Error_ReadingTwinCatAdsFrame, "Error reading TwinCAT-ADS Frame"},
};

// One group per protocol: first serial, CANopen, INFOTEAM SERIAL, second serial, EtherCAT.
constexpr ErrorTextRow k_ProtocolErrors[] = {
    {k_Error_SerialV1_NegativeAcknowledge, "Tarlo Serial V1 Protocol - Negative Acknowledge received"},
    {k_Error_SerialV1_BadCrc, "Tarlo Serial V1 Protocol - Bad CRC received"},
    {k_Error_SerialV1_BadData, "Tarlo Serial V1 Protocol - Bad Data received"},
    {k_Error_CANopen_SdoResponseNotReceived, "CANopen Protocol - SDO Response Frame not received"},
    {k_Error_CANopen_RequestedCanFrameNotReceived, "CANopen Protocol - Requested Can Frame not received"},
    {k_Error_CANopen_CanFrameNotReceived, "CANopen Protocol - Can Frame not received"},
    {k_Error_InfoteamSerial_BadAcknowledge, "Infoteam Serial Protocol - Bad Acknowledge received"},
    {k_Error_InfoteamSerial_RepeatAcknowledge, "Infoteam Serial Protocol - Repeat Acknowledge received"},
    {k_Error_InfoteamSerial_BadCrc, "Infoteam Serial Protocol - Bad CRC received"},
    {k_Error_InfoteamSerial_BadData, "Infoteam Serial Protocol - Bad Data received"},
    {k_Error_InfoteamSerial_ChunkSizeTooHigh, "Infoteam Serial Protocol - Chunk Size too hihg"},
    {k_Error_SerialV2_FailedStuffing, "Tarlo Serial V2 Protocol - Failed Stuffing Data"},
    {k_Error_SerialV2_FailedDestuffing, "Tarlo Serial V2 Protocol - Failed Destuffing Data"},
    {k_Error_SerialV2_BadCrc, "Tarlo Serial V2 Protocol - Bad CRC received"},
    {k_Error_SerialV2_BadDataSizeReceived, "Tarlo Serial V2 Protocol - Bad Data Size received"},
    {k_Error_SerialV2_BadDataSizeWritten, "Tarlo Serial V2 Protocol - Bad Data Size written"},
    {k_Error_SerialV2_FailedWritingData, "Tarlo Serial V2 Protocol - Failed Writing Data"},
    {k_Error_SerialV2_FailedReadingData, "Tarlo Serial V2 Protocol - Failed Reading Data"},
    {k_Error_EtherCat_FailedSendFrame, "EtherCAT - Failed sent frame"},
    {k_Error_EtherCat_FailedReceiveFrame, "EtherCAT - Failed receive frame"},
    {k_Error_EtherCat_FrameNotReceived, "EtherCAT - Frame not received"},
};

// CANopen SDO abort codes and the network and node addressing codes.
constexpr ErrorTextRow k_SdoAbortErrors[] = {
    {k_Error_SdoToggle, "Toggle Error"},
    {k_Error_SdoProtocolTimeout, "SDO Protocol Timeout"},
    {k_Error_SdoCommandSpecifier, "Command Specifier not valid or unknown"},
    {k_Error_SdoInvalidBlockSize, "Invalid Block Size"},
    {k_Error_SdoInvalidSequenceNumber, "Invalid Sequence Number"},
    {k_Error_SdoCrc, "Crc Error"},
    {k_Error_SdoOutOfMemory, "Out of Memory"},
    {k_Error_SdoAccessDenied, "Access denied"},
    {k_Error_SdoObjectWriteOnly, "Object is WriteOnly"},
    {k_Error_SdoObjectReadOnly, "Object is ReadOnly"},
    {k_Error_SdoObjectDoesNotExist, "Object does not exist"},
    {k_Error_SdoPdoMapping, "Error PDO Mapping"},
    {k_Error_SdoPdoLength, "Error PDO Length"},
    {k_Error_SdoParameter, "Parameter Error"},
    {k_Error_SdoInternalIncompatibility, "Internal Incompatibility"},
    {k_Error_SdoHardware, "Hardware Error"},
    {k_Error_SdoServiceParameter, "Service Parameter Error"},
    {k_Error_SdoServiceParameterTooHigh, "Service Parameter is too high"},
    {k_Error_SdoServiceParameterTooLow, "Service Parameter is too low"},
    {k_Error_SdoSubObjectDoesNotExist, "SubObject does not exist"},
    {k_Error_SdoValueRange, "Value Range Error"},
    {k_Error_SdoValueTooHigh, "Value is too high"},
    {k_Error_SdoValueTooLow, "Value is too low"},
    {k_Error_SdoMaxLessThanMin, "Max. Value is less than min. Value"},
    {k_Error_SdoResourceNotAvailable, "Resource not available: SDO connection"},
    {k_Error_SdoGeneral, "General Error"},
    {k_Error_SdoTransferOrStore, "Error transfering or storing data"},
    {k_Error_SdoLocalControl, "Error Local Control"},
    {k_Error_SdoWrongDeviceState, "Wrong Device State"},
    {k_Error_SdoNoObjectDictionary, "Object dictionary generation failed or no object dictionary present"},
    {k_Error_SdoNoDataAvailable, "No data available"},
    {k_Error_NetworkIdUnknown, "Network Id is unknown"},
    {k_Error_NodeIdUnknown, "Node Id is unknown"},
};

// General communication errors, asked together with the SDO abort codes.
constexpr ErrorTextRow k_CommunicationErrors[] = {
    {k_Error_Device_DataHistoryBufferOverrun, "Data History Buffer Overrun: Please reduce sampling rate or/and number of variables"},
    {k_Error_CommunicationAborted, "Communication Aborted"},
    {k_Error_CommunicationBufferOverflow, "Communication Buffer Overflow"},
    {k_Error_SegmentedTransfer, "Segmented Transfer Error"},
    {k_Error_WrongAxisNumber, "Wrong Axis Number"},
    {k_Error_WrongNodeId, "Wrong Node Id"},
    {k_Error_CanPortNotValid, "Can Port is not valid"},
    {k_Error_CallingParameter, "Calling Parameter Error"},
    {k_Error_GeneralCommunication, "General Communication Error"},
    {k_Error_CommunicationTimeout, "Communication Timeout"},
};

// The devices' own abort codes.
constexpr ErrorTextRow k_DeviceAbortErrors[] = {
    {k_Error_Device_SubIndexDoesNotExist, "SubIndex does not exist"},
    {k_Error_Device_Address, "Error Address"},
    {k_Error_Device_WrongCanId, "Wrong CAN Id"},
    {k_Error_Device_SdoAbort, "Sdo Abort"},
    {k_Error_Device_NoMoreSegments, "No more segments"},
    {k_Error_Device_ServiceModeNeeded, "Service Mode is needed for this operation"},
    {k_Error_Device_Length, "Error Length"},
    {k_Error_Device_WrongPassword, "Wrong Password"},
    {k_Error_Device_IllegalCommand, "Illegal Command"},
    {k_Error_Device_WrongNmtState, "Wrong NMT State"},
    {k_Error_Device_SegmentedTransferRequired, "Segmented Transfer Required"},
    {k_Error_Device_WrongDeviceControlState, "Wrong Device Control State"},
    {k_Error_Device_LocalControl, "Local Control Error"},
    {k_Error_Device_TransferOrStore, "Transfer or Store Error"},
    {k_Error_Device_General, "General Error"},
    {k_Error_Device_MaxLessMin, "Max. less Min."},
    {k_Error_Device_ValueTooLow, "Value too Low"},
    {k_Error_Device_ValueTooHigh, "Value too High"},
    {k_Error_Device_ValueRange, "Value Range Error"},
    {k_Error_Device_SubIndex, "SubIndex Error"},
    {k_Error_Device_ServiceParameterTooLow, "Service Parameter too Low"},
    {k_Error_Device_ServiceParameterTooHigh, "Service Parameter too High"},
    {k_Error_Device_ServiceParameter, "Service Parameter Error"},
    {k_Error_Device_Hardware, "Hardware Error"},
    {k_Error_Device_InternalIncompatibility, "Internal Incomp Error"},
    {k_Error_Device_Parameter, "Parameter Error"},
    {k_Error_Device_PdoLength, "PDO Length Error"},
    {k_Error_Device_PdoNumber, "PDO Number Error"},
    {k_Error_Device_ObjectDoesNotExist, "Object does not exist"},
    {k_Error_Device_ObjectReadOnly, "Object is ReadOnly"},
    {k_Error_Device_ObjectWriteOnly, "Object is WriteOnly"},
    {k_Error_Device_Access, "Access Error"},
    {k_Error_Device_OutOfMemory, "Out of Memory"},
    {k_Error_Device_Crc, "Crc Error"},
    {k_Error_Device_InvalidSequenceNumber, "Invalid Sequence Number"},
    {k_Error_Device_InvalidBlockSize, "Invalid Block Size"},
    {k_Error_Device_CommandSpecifier, "Command Specifier Error"},
    {k_Error_Device_Timeout, "Timeout Error"},
    {k_Error_Device_Toggle, "Toggle Error"},
};

// Device-layer errors.
constexpr ErrorTextRow k_DeviceLayerErrors[] = {
    {k_Error_DeviceLayer_BadDataSizeReceived, "Bad Data Size received"},
    {k_Error_DeviceLayer_Homing, "Homing Error"},
    {k_Error_DeviceLayer_BadEtherCatSiiCategoryType, "Bad EtherCAT SII Category Type"},
    {k_Error_DeviceLayer_BadEtherCatSiiStringTable, "Bad EtherCAT SII String Table"},
    {k_Error_DeviceLayer_NotEnabled, "Drive is not enabled"},
    {k_Error_DeviceLayer_QuickStop, "Drive is in quick stop"},
    {k_Error_DeviceLayer_Halted, "Movement was halted"},
    {k_Error_DeviceLayer_HomingStopped, "Homing was stopped"},
    {k_Error_DeviceLayer_WrongOperationMode, "Drive is in another operation mode"},
    {k_Error_DeviceLayer_FaultReactionUnderWay, "Fault reaction has not ended"},
    {k_Error_DeviceLayer_InFault, "Drive is in fault"},
    {k_Error_DeviceLayer_SetPointBufferFull, "Set-point buffer is full"},
    {k_Error_DeviceLayer_TrajectoryBufferError, "Trajectory ended on a buffer error"},
    {k_Error_DeviceLayer_NotAtTarget, "Axis stands away from its target"},
};

// Drive fault codes (16-bit); asked before the PLC table, so they win for codes both know.
constexpr ErrorTextRow k_DriveFaults[] = {
    {0x1000, "Generic Error"},
    {0x2310, "Over Current"},
    {0x3210, "Over Voltage"},
    {0x3220, "Under Voltage"},
    {0x4210, "Over Temperature"},
    {0x5113, "Supply Voltage is too low"},
    {0x5114, "Supply Voltage Output Stage is too low"},
    {0x6100, "Internal Software Error"},
    {0x6320, "Software Parameter Error"},
    {0x7320, "Sensor Position Error"},
    {0x8110, "CAN Overrun (Objects lost)"},
    {0x8111, "CAN Overrun"},
    {0x8120, "CAN Passive Mode"},
    {0x8130, "CAN Lifeguard Error"},
    {0x8150, "CAN Transmit COB-ID Collision"},
    {0x81FD, "CAN Bus Off"},
    {0x81FE, "CAN Rx Queue Overrun"},
    {0x81FF, "CAN Tx Queue Overrun"},
    {0x8210, "CAN PDO Length Error"},
    {0x8611, "Following Error"},
    {0xFF01, "Hall Sensor Error"},
    {0xFF02, "Index Processing Error"},
    {0xFF03, "Encoder Resolution Error"},
    {0xFF04, "Hallsensor not found"},
    {0xFF06, "Negative Limit Switch Error"},
    {0xFF07, "Positive Limit Switch Error"},
    {0xFF08, "Hall Angle Detection Error"},
    {0xFF09, "Software Position Limit Error"},
    {0xFF0A, "Position Sensor Breach"},
    {0xFF0B, "System Overloaded"},
    {0xFF0C, "Interpolated Position Mode Error"},
    {0xFF0D, "Auto Tuning Identification Error"},
};

// PLC fault codes (16-bit) that the drive table lacks.
constexpr ErrorTextRow k_PlcFaults[] = {
    {0x5530, "Hardware Error by accessing nonvolatile memory"},
    {0x6181, "Error occurred at interpreting code"},
    {0x6182, "Error occured at executing native code"},
    {0x6183, "Error occured at starting a timer task"},
    {0x6184, "Error occured at starting interrupt/event task"},
    {0x6185, "Data or program access exception detected"},
    {0x6281, "Stack overflow in application task detected"},
    {0x6310, "Error occured at saving or restoring retain variables"},
    {0x6381, "Failed network bootup! Bad device type detected"},
    {0x6382, "Failed network bootup! Bad vendor-Id detected"},
    {0x6383, "Failed network bootup! Bad product code detected"},
    {0x6384, "Failed network bootup! Bad revision number detected"},
    {0x6385, "Failed network bootup! Bad serial number detected"},
    {0x6386, "Failed network bootup! Bad configuration date or time detected"},
    {0x6387, "Failed network bootup! No heartbeat received"},
    {0x6388, "Failed network bootup! Mandatory Node is not defined as slave"},
    {0x8181, "Error occured at configuring CAN controller"},
    {0x8182, "Configured Node does not answer or is not present"},
    {0x81FC, "CAN Frame Error warning level detected"},
    {0xFF81, "Serial Communication interface buffer overflow"},
};

// The tables in the order they are searched; the first row with the code gives the text.
constexpr std::span<const ErrorTextRow> k_ErrorTables[] = {
    k_GeneralErrors,       k_InterfaceErrors,  k_ProtocolErrors,   k_SdoAbortErrors,
    k_CommunicationErrors, k_DeviceAbortErrors, k_DeviceLayerErrors,
};
// Kept apart from the list above because these codes are searched after a cut to 16 bits, which
// would spoil the match for a wider code. Each span holds the address and length of its table, so
// a new row is found without further change, whereas a new table must be entered here. Example:
// 0x6310 has no row among the drive faults, so the search goes on to the PLC faults and finds the
// text about retain variables there.
constexpr std::span<const ErrorTextRow> k_DeviceFaultTables[] = {k_DriveFaults, k_PlcFaults};

// Finds the text of a code in a list of tables, or returns null. The list is taken by reference to
// the array so that the compiler derives N from it, 7 for the library's codes and 2 for the device
// faults; a list can grow without a count or an end marker to maintain. The result points into the
// tables and is not a copy.
template <size_t N>
const char* FindText(const std::span<const ErrorTextRow> (&tables)[N], DWORD code)
{
    // Goes through the tables in list order, which decides between two tables that hold the same
    // code: the earlier one wins. The copy made for each step is only a span, an address and a
    // length, not the rows.
    for (std::span<const ErrorTextRow> table : tables)
    {
        // The rows are read from first to last and need not be sorted, so a new row may stand
        // anywhere in its table. An unknown code costs a comparison with every row, 32 drive rows
        // plus 20 PLC rows in the case of a device fault.
        for (const ErrorTextRow& row : table)
        {
            // All 32 bits must agree; there are no ranges or wildcards. Any reduction of the code,
            // such as the cut to 16 bits, has to be done by the caller. The first hit ends both
            // loops, so a second row with the same code further on would have no effect.
            if (row.code == code)
                return row.text;
        }
    }
    // Reached only after every table has been searched. Null keeps "not found" apart from any
    // text, and WriteFoundText turns it into the substitute text and FALSE.
    return nullptr;
}

// The text of the code when a table has it, else the unknown-error text; FALSE then.
BOOL WriteFoundText(const char* text, std::string* pText)
{
    *pText = text ? text : k_UnknownErrorText;
    // Tests the same pointer as the assignment above, so text and result cannot disagree. By now
    // the string has been overwritten in both cases: a caller that gets FALSE no longer has its
    // former content, but does have a text it can show.
    return text ? TRUE : FALSE;
}
} // namespace

// Searches the seven tables of library and abort codes with the code unchanged. The drive and PLC
// fault tables are not part of this search; a fault code read from a device belongs in
// GetDeviceErrorText. The caller's string receives a copy of the characters, so it may be changed
// freely afterwards.
BOOL GetErrorText(DWORD code, std::string* pText)
{
    // Must come before everything else, since each path below writes through the pointer, the one
    // for "no error" included. FALSE therefore has two meanings, a null target or an unknown code,
    // and only in the second case has a text been written.
    if (!pText)
        return FALSE;
    // Answered ahead of the search because success is no table entry to look for: without a row
    // for it, the code would end as "Unknown Error" and FALSE, and a call that went well would
    // read like a failure.
    if (code == k_Error_NoError)
    {
        // The string may still hold the text of an earlier error when a caller uses it again; left
        // alone, that text would appear to belong to this code.
        pText->clear();
        // TRUE says that the code is known, not that there is something to show. A caller that
        // wants to print a message has to check for an empty text as well.
        return TRUE;
    }
    // FindText's null for a missing row may be passed straight on, because WriteFoundText checks
    // for it before it assigns to the string.
    return WriteFoundText(FindText(k_ErrorTables, code), pText);
}

// Searches the drive faults and then the PLC faults. Unlike GetErrorText it has no early answer
// for 0: neither table has a row for 0, so that value runs through both and gives "Unknown Error"
// and FALSE. A caller that reads 0 as "no fault" must handle it before the call.
BOOL GetDeviceErrorText(DWORD code, std::string* pText)
{
    // WriteFoundText assigns through the pointer without a check of its own, so null has to be
    // stopped here.
    if (!pText)
        return FALSE;
    // The mask drops whatever stands in the upper half: 0x00018611 becomes 0x8611 and gives
    // "Following Error". A value with an empty lower half, such as 0x00010000, becomes 0 and is
    // unknown. Without the mask neither table could match a code that has an upper bit set, as
    // their rows use 16 bits only.
    return WriteFoundText(FindText(k_DeviceFaultTables, code & 0xFFFF), pText);
}
