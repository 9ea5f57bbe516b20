#pragma once
// The reduction of a drive's statusword to a device state code, and the tables between the
// bit-rate and baud-rate indexes that the devices keep in their objects (CAN bit rate 0x2001:00,
// RS-232 baud rate 0x2002:00) and the rates in bits per second. Pure functions, shared by the
// middle classes of the translation gateways.

#include "core/CoreTypes.h"

// The drive's controlword and statusword (CiA 402), written and read by the state changes.
constexpr WORD k_ControlwordIndex = 0x6040;
constexpr WORD k_StatuswordIndex = 0x6041;

// The device state codes that the state waits compare (CiA 402 states of the statusword).
enum : WORD
{
    k_DeviceState_NotReadyToSwitchOn = 0x00,
    k_DeviceState_SwitchOnDisabled = 0x40,
    k_DeviceState_ReadyToSwitchOn = 0x21,
    k_DeviceState_SwitchedOn = 0x23,
    k_DeviceState_OperationEnabled = 0x27,
    k_DeviceState_QuickStopActive = 0x07,
    k_DeviceState_FaultReactionActive = 0x0F,
    k_DeviceState_Fault = 0x08,
};

// The statusword (0x6041:00) reduced to its state code: its low byte, with bit 5 (quick stop)
// cleared in the states where the bit means nothing, masked with 0x6F. A statusword of no
// named state gives the code as computed.
WORD DeviceStateCode(WORD statusword);

// What keeps a drive in the state of this statusword from carrying out a move: 0 in operation
// enabled; "Drive is in fault" in fault and fault reaction active, "Drive is in quick stop" in
// quick stop active, "Drive is not enabled" in every other state.
DWORD MotionRefusal(WORD statusword);

// The rate 0xFFFFFFFF stands for automatic bit-rate detection.
constexpr DWORD k_AutomaticBitrate = 0xFFFFFFFF;

// Index to rate. The full CAN table has the entry 0 at index 5, which the compact one lacks;
// an index beyond a table gives 1000000 (CAN) or 115200 (RS-232).
DWORD CanIndexToBitrate(WORD index);
DWORD CanIndexToBitrateCompact(WORD index);
DWORD Rs232IndexToBaudrate(WORD index);

// Rate to index; a rate in no list gives 0, which is also the index of 1000000 (CAN) and of
// 9600 (RS-232).
WORD CanBitrateToIndex(DWORD bitrate);
WORD CanBitrateToIndexCompact(DWORD bitrate);
WORD Rs232BaudrateToIndex(DWORD baudrate);

// Whether a rate has an index of its own in the lists above, so that writing its index sets the
// rate asked for (both CAN tables list the same rates).
BOOL IsListedCanBitrate(DWORD bitrate);
BOOL IsListedRs232Baudrate(DWORD baudrate);
