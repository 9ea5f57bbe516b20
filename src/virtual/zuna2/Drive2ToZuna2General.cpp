// The handlers of the general commands of "DRIVE 2" on the drive "ZUNA2": device reset and
// errors, safe state, reboot wait, versions and identity, raw object access, store and restore,
// raw CAN frames, NMT and LSS, and the identity and communication services 0x30001 to 0x30016
// (ids that no command of the catalogue carries; any layer-4 command with one is served).

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace Drive2ToZuna2GeneralLocal
{
namespace
{
using namespace DriveGeneralHandlers;

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDrive2ToZuna2, Handler>;

// The objects of the single reads: object, width, return parameter, its width.
// Hardware, software, application number and version, in the order the drive is asked.
constexpr SObjectValue k_Version[] = {{0x2003, 0x02, 2, 0, 2},
                                      {0x2003, 0x01, 2, 1, 2},
                                      {0x2003, 0x03, 2, 2, 2},
                                      {0x2003, 0x04, 2, 3, 2}};
constexpr SObjectValue k_BaseSectorVersion[] = {{0x2003, 0x05, 2, 0, 2}};
constexpr SObjectValue k_SerialNumber[] = {{0x2004, 0x00, 8, 0, 8}};
// The drive's node id, as an unsigned 32-bit value both ways.
constexpr SObjectValue k_NodeId[] = {{0x2000, 0x00, 1, 0, 4}};

constexpr SCommandHandler<CGatewayDrive2ToZuna2> k_Handlers[] = {
    {0x10, Shared<&ResetDevice>},
    {0x11, Shared<&ConstantWrites<k_FaultReset>>},
    {0x12, Shared<&ReadsToReturns<k_NbOfDeviceErrors>>},
    {0x13, Shared<&GetDeviceErrorCode>},
    {0x14, Shared<&GotoSafeState>},
    {0x15, Shared<&WaitForReboot>},
    {0x21, Shared<&ReadsToReturns<k_Version>>},
    {0x22, Shared<&ReadsToReturns<k_DeviceType>>},
    {0x10001, Shared<&GetObject>},
    {0x10002, Shared<&SetObject>},
    {0x10003, Shared<&Restore>},
    {0x10004, Shared<&Store>},
    {0x10005, Shared<&RestoreFactory>},
    {0x10010, Shared<&RequestCANFrame>},
    {0x10011, Shared<&SendCANFrame>},
    {0x10012, Shared<&ReadCANFrame>},
    {0x10013, Shared<&SendNMTService>},
    {0x10020, Shared<&SendLSSFrame>},
    {0x10021, Shared<&ReadLSSFrame>},
    {0x200220, Shared<&ReadsToReturns<k_BaseSectorVersion>>},
    {0x200221, Shared<&ReadsToReturns<k_SerialNumber>>},
    {0x30001, Shared<&ReadsToReturns<k_VendorId>>},
    {0x30002, Shared<&ReadsToReturns<k_DeviceType>>},
    {0x30003, Shared<&GetDeviceName>},
    {0x30004, Shared<&ReadsToReturns<k_ProductCode>>},
    {0x30005, Shared<&ReadsToReturns<k_RevisionNumber>>},
    {0x30006, Shared<&ReadsToReturns<k_IdentitySerialNumber>>},
    {0x30010, Shared<&ReadsToReturns<k_NodeId>>},
    {0x30011, Shared<&ParametersToWrites<k_NodeId>>},
    {0x30012, Shared<&GetDeviceBitrate>},
    {0x30013, Shared<&SetDeviceBitrate>},
    {0x30014, Shared<&Store>},
    {0x30015, Shared<&ResetNode>},
    {0x30016, Shared<&WaitForReboot>},
};
} // namespace
} // namespace Drive2ToZuna2GeneralLocal

CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2GeneralHandlers()
{
    return Drive2ToZuna2GeneralLocal::k_Handlers;
}
