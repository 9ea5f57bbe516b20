/*
 * Converts between a rate in bits per second and the index a drive stores for it, using the object
 * access the caller passes in. Read and Write both start with SettingOf, which picks the RS-232 or
 * the CAN object from the handle's stack and interface. On CAN, some indexes and rates depend on
 * which of two tables the device uses, so both paths then call ProbeCanBitrateTable before
 * converting. That probe writes to the device, so even a Read can cause writes.
 */
#include "virtual/DeviceSettingAccess.h"

#include <string>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "virtual/DeviceStateAndBitrateTables.h"

namespace
{
constexpr WORD k_CanBitrateIndex = 0x2001;
constexpr WORD k_Rs232BaudrateIndex = 0x2002;
constexpr WORD k_ProbeBitrateIndex = 7;
// From this rate down the two CAN tables part.
constexpr DWORD k_CompactTablesFrom = 125000;
// Indexes 0 to 4 give the same rate in both tables; index 5 is 0 in the full one and 50000 in the
// compact one.
constexpr WORD k_FirstCompactIndex = 5;
constexpr char k_CanOpenStack[] = "CANopen";
constexpr char k_Rs232Interface[] = "RS232";
} // namespace

namespace DeviceBitrate
{
Setting SettingOf(const SDeviceCall& call)
{
    std::string stack;
    std::string interfaceName;
    if (!StackAndInterfaceOf(call, &stack, &interfaceName))
        return Setting::None;
    // The stack is tested first, so with CANopen the interface name has no influence.
    if (stack == k_CanOpenStack)
        return Setting::Can;
    return interfaceName == k_Rs232Interface ? Setting::Rs232 : Setting::None;
}

BOOL ProbeCanBitrateTable(CDeviceObjectAccess& access, const SDeviceCall& call, BYTE nodeId,
                          BOOL* pAccepted, CErrorInfo* pErrorInfo)
{
    const SObjectAddress address{.nodeId = nodeId};
    BOOL accepted = FALSE;
    WORD held = 0;
    // When this read fails nothing is written, since there would be no index to restore; accepted
    // stays FALSE and the result is still TRUE.
    if (access.ReadUInt16(call, address, k_CanBitrateIndex, 0, &held, nullptr))
    {
        // A refusal is one of the two expected answers, so its error is not passed on.
        accepted = access.WriteUInt16(call, address, k_CanBitrateIndex, 0, k_ProbeBitrateIndex,
                                      nullptr);
        // The device must not be left at the probe's index: that would change its bit rate at
        // its next start.
        CErrorInfo restoreError;
        if (!access.WriteUInt16(call, address, k_CanBitrateIndex, 0, held, &restoreError) &&
            !access.WriteUInt16(call, address, k_CanBitrateIndex, 0, held, &restoreError))
        {
            if (pErrorInfo)
                *pErrorInfo = restoreError;
            return FALSE;
        }
    }
    if (pAccepted)
        *pAccepted = accepted;
    return TRUE;
}

BOOL Read(CDeviceObjectAccess& access, const SDeviceCall& call, const SObjectAddress& address,
          DWORD* pBitrate, CErrorInfo* pErrorInfo)
{
    if (!call.pManager || !pBitrate)
        return FALSE;
    WORD index = 0;
    switch (SettingOf(call))
    {
    case Setting::Rs232:
        if (!access.ReadUInt16(call, address, k_Rs232BaudrateIndex, 0, &index, pErrorInfo))
            return FALSE;
        *pBitrate = Rs232IndexToBaudrate(index);
        return TRUE;
    case Setting::Can:
    {
        if (!access.ReadUInt16(call, address, k_CanBitrateIndex, 0, &index, pErrorInfo))
            return FALSE;
        BOOL fullTable = TRUE;
        // Index 3 is 250000 in either table and needs no probe. Index 6 does: it is 50000 in the
        // full table and 20000 in the compact one.
        if (index >= k_FirstCompactIndex &&
            !ProbeCanBitrateTable(access, call, address.nodeId, &fullTable, pErrorInfo))
            return FALSE;
        *pBitrate = fullTable ? CanIndexToBitrate(index) : CanIndexToBitrateCompact(index);
        return TRUE;
    }
    case Setting::None:
    default:
        return FALSE;
    }
}

BOOL Write(CDeviceObjectAccess& access, const SDeviceCall& call, const SObjectAddress& address,
           DWORD bitrate, CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    const Setting setting = SettingOf(call);
    if (setting == Setting::None)
        return FALSE;
    // A rate without an index of its own would be written as index 0, which is 1 Mbit/s or
    // 9600 baud: the device would be lost at its next start.
    const BOOL listed = setting == Setting::Can ? IsListedCanBitrate(bitrate)
                                                : IsListedRs232Baudrate(bitrate);
    if (!listed)
    {
        access.RaiseError(k_Error_BadParameter, pErrorInfo);
        return FALSE;
    }
    if (setting == Setting::Rs232)
        return access.WriteUInt16(call, address, k_Rs232BaudrateIndex, 0,
                                  Rs232BaudrateToIndex(bitrate), pErrorInfo);
    BOOL fullTable = TRUE;
    // 125000 is index 4 in both tables and skips the probe, as does the automatic rate, which is
    // numerically the largest and is index 9 in both. 50000 needs it: index 6 in the full table, 5
    // in the compact one.
    if (bitrate < k_CompactTablesFrom &&
        !ProbeCanBitrateTable(access, call, address.nodeId, &fullTable, pErrorInfo))
        return FALSE;
    const WORD index = fullTable ? CanBitrateToIndex(bitrate) : CanBitrateToIndexCompact(bitrate);
    return access.WriteUInt16(call, address, k_CanBitrateIndex, 0, index, pErrorInfo);
}
} // namespace DeviceBitrate
