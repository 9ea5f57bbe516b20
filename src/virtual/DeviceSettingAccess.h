#pragma once
// The device's own bit rate, which the drives keep as an index in 0x2001:00 (CAN, in one of two
// tables) or 0x2002:00 (RS-232), read and written once over the shared object access for the
// drive families' middle classes.

#include "core/CoreTypes.h"
#include "virtual/DeviceObjectAccess.h"

namespace DeviceBitrate
{
// Which rate the device's setting holds over the handle's stack and interface: the CAN bit rate
// over "CANopen", the RS-232 baud rate over "RS232"; None when the names are not given or fit
// neither.
enum class Setting
{
    None,
    Rs232,
    Can
};
Setting SettingOf(const SDeviceCall& call);

// Whether the device takes the index 7 in 0x2001:00 (the full CAN table) or refuses it (the
// compact one). The index it held is written back, once more when that fails; FALSE, with that
// write's error, when it cannot be.
BOOL ProbeCanBitrateTable(CDeviceObjectAccess& access, const SDeviceCall& call, BYTE nodeId,
                          BOOL* pAccepted, CErrorInfo* pErrorInfo);

// The device's rate in bits per second; FALSE without an error over a pairing with no setting.
BOOL Read(CDeviceObjectAccess& access, const SDeviceCall& call, const SObjectAddress& address,
          DWORD* pBitrate, CErrorInfo* pErrorInfo);
// A rate that no table lists is refused with 0x1000000C before anything is written.
BOOL Write(CDeviceObjectAccess& access, const SDeviceCall& call, const SObjectAddress& address,
           DWORD bitrate, CErrorInfo* pErrorInfo);
} // namespace DeviceBitrate
