#pragma once
// The handlers of the commands that every drive shares, written once over the shared object
// access: device reset, device errors, safe state, reboot wait, raw object access, store and
// restore, raw CAN frames, NMT and LSS, and the identity and communication services. The reads
// of single objects (versions, identity, device type) are object rows in the family's table
// (RunObjectReads, HandlerCourse.h), since the families keep them in different objects.

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "virtual/DeviceObjectAccess.h"
#include "virtual/HandlerCourse.h"

namespace DriveGeneralHandlers
{
// The objects that every family keeps alike: object, width, return parameter, its width.
inline constexpr SObjectValue k_NbOfDeviceErrors[] = {{0x1003, 0x00, 1, 0, 1}};
inline constexpr SObjectValue k_DeviceType[] = {{0x1000, 0x00, 4, 0, 4}};
inline constexpr SObjectValue k_VendorId[] = {{0x1018, 0x01, 4, 0, 4}};
inline constexpr SObjectValue k_ProductCode[] = {{0x1018, 0x02, 4, 0, 4}};
inline constexpr SObjectValue k_RevisionNumber[] = {{0x1018, 0x03, 4, 0, 4}};
inline constexpr SObjectValue k_IdentitySerialNumber[] = {{0x1018, 0x04, 4, 0, 4}};
// The controlword's fault reset of a drive.
inline constexpr SObjectConstant k_FaultReset[] = {{0x6040, 0x00, 2, 0x0080}};

// One step of a course after its address: the object read whole, up to `length` bytes, a size
// the host gave, into *pBuffer, which holds the bytes stored (*pCount of them, never more than
// length). The buffer grows as the transfer arrives, so the host's size alone allocates nothing;
// one the machine cannot make fails with 0x10000001.
BOOL ReadObjectBytes(CDeviceObjectAccess& access, CHandlerCourse& course, const SDeviceCall& call,
                     WORD index, BYTE subIndex, DWORD length, std::vector<BYTE>* pBuffer,
                     DWORD* pCount);

// "ResetDevice": 0 waitForReboot. Only the NMT command's outcome is reported.
BOOL ResetDevice(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// The reset of the identity services: the wait flag is parameter 1 (parameter 0 is not used).
BOOL ResetNode(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// "GetDeviceErrorCode": 0 errorNumber selects the entry 0x1003:(errorNumber), 32-bit.
BOOL GetDeviceErrorCode(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                        const SDeviceCall& call);
// The same where the entry is errorNumber + offset, computed in 8 bits (a family that counts
// the entries from 0).
BOOL RunGetDeviceErrorCode(BYTE offset, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                           const SDeviceCall& call);
template <BYTE Offset>
BOOL GetDeviceErrorCodeFrom(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call)
{
    return RunGetDeviceErrorCode(Offset, access, pCommand, call);
}
// "GotoSafeState": the transition to switch on disabled.
BOOL GotoSafeState(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// "WaitForReboot".
BOOL WaitForReboot(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);

// "GetObject": 0 objectIndex, 1 objectSubIndex, 2 nbOfBytesToRead; returns 0 data (all
// nbOfBytesToRead bytes, zero behind what was read; empty when the address was not found) and
// 1 nbOfBytesRead.
BOOL GetObject(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// "SetObject": 0 objectIndex, 1 objectSubIndex, 2 data, 3 nbOfBytesToWrite (data shorter than
// that is written with zeros behind it); returns 0 nbOfBytesWritten.
BOOL SetObject(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);

// "Store", "Restore", "RestoreFactory": without a device manager they fail at once and set no
// status.
BOOL Store(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
BOOL Restore(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
BOOL RestoreFactory(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);

// CAN frames, NMT and LSS address the bus, not a node.
BOOL SendCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
BOOL RequestCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call);
BOOL ReadCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
BOOL SendNMTService(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// Return parameter 0 of both is 0 on success, else the error's code.
BOOL SendLSSFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
BOOL ReadLSSFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);

// The identity and communication services: the device name (0x1008:00) as bytes without
// terminator, and the device's own bit rate read and written (parameter 0).
BOOL GetDeviceName(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
BOOL GetDeviceBitrate(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call);
BOOL SetDeviceBitrate(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call);

// The general commands that every pair gateway serves alike under the same ids: device reset,
// error count, reboot wait, device type, object write, restore, raw CAN frames, NMT and the LSS
// read. Every family's common group begins with them (WithCommonGeneral).
template <class TGateway>
inline constexpr SCommandHandler<TGateway> k_CommonGeneralHandlers[] = {
    {0x10, &RunShared<TGateway, &ResetDevice>},
    {0x12, &RunShared<TGateway, &WithRow<&RunObjectReads, k_NbOfDeviceErrors>>},
    {0x15, &RunShared<TGateway, &WaitForReboot>},
    {0x22, &RunShared<TGateway, &WithRow<&RunObjectReads, k_DeviceType>>},
    {0x10002, &RunShared<TGateway, &SetObject>},
    {0x10003, &RunShared<TGateway, &Restore>},
    {0x10010, &RunShared<TGateway, &RequestCANFrame>},
    {0x10011, &RunShared<TGateway, &SendCANFrame>},
    {0x10012, &RunShared<TGateway, &ReadCANFrame>},
    {0x10013, &RunShared<TGateway, &SendNMTService>},
    {0x10021, &RunShared<TGateway, &ReadLSSFrame>},
};

// A family's common group: the general commands of every pair gateway, then the family's rows.
template <class TGateway, size_t N>
constexpr auto WithCommonGeneral(const SCommandHandler<TGateway> (&familyRows)[N])
{
    constexpr size_t k_Common = std::size(k_CommonGeneralHandlers<TGateway>);
    std::array<SCommandHandler<TGateway>, k_Common + N> all{};
    std::copy_n(k_CommonGeneralHandlers<TGateway>, k_Common, all.begin());
    std::copy_n(familyRows, N, all.begin() + k_Common);
    return all;
}

// The identity services that every gateway with them serves alike (ids that no command of the
// catalogue carries; any layer-4 command with one is served): the identity object, the device
// name, the node reset and the reboot wait. A pair gateway lists this group; what the families
// differ in (the node's own object 0x30010 and 0x30011, the bit rate 0x30012 and 0x30013, the
// store 0x30014) stays in its own rows.
template <class TGateway>
CommandHandlers<TGateway> IdentityServiceHandlers()
{
    using G = TGateway;
    static constexpr SCommandHandler<G> k_Handlers[] = {
        {0x30001, &RunShared<G, &WithRow<&RunObjectReads, k_VendorId>>},
        {0x30002, &RunShared<G, &WithRow<&RunObjectReads, k_DeviceType>>},
        {0x30003, &RunShared<G, &GetDeviceName>},
        {0x30004, &RunShared<G, &WithRow<&RunObjectReads, k_ProductCode>>},
        {0x30005, &RunShared<G, &WithRow<&RunObjectReads, k_RevisionNumber>>},
        {0x30006, &RunShared<G, &WithRow<&RunObjectReads, k_IdentitySerialNumber>>},
        {0x30015, &RunShared<G, &ResetNode>},
        {0x30016, &RunShared<G, &WaitForReboot>},
    };
    return k_Handlers;
}
} // namespace DriveGeneralHandlers
