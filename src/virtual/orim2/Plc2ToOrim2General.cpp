// The handlers of the general commands of "PLC 2" on the controller "ZUNA2 P": device reset and
// errors, safe state, reboot wait, versions and identity, raw object access, store and restore,
// raw CAN frames, NMT and LSS, and the identification and maintenance services 0x30001 to
// 0x30016 (ids that no command of the catalogue carries; any layer-4 command with one is
// served). Where the course is that of the drives, the shared handler runs on the controller's
// object access; objects are addressed by network and node, CAN frames, NMT and LSS by network.

#include <vector>

#include "virtual/ControllerGeneralHandlers.h"
#include "virtual/DriveGeneralHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/orim2/GatewayPlc2ToOrim2.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace Plc2ToOrim2GeneralLocal
{
namespace
{
using namespace DriveGeneralHandlers;

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayPlc2ToOrim2, Handler>;

// "GetObject": 0 objectIndex, 1 objectSubIndex, 2 nbOfBytesToRead. The data returned is
// nbOfBytesToRead bytes, zero behind what was read, also when nothing was (the controllers'
// handler); 0 bytes to read read the whole object, and the data is then as long as the object.
BOOL GetObjectOnController(CGatewayPlc2ToOrim2& gateway, CCommandRoot* pCommand,
                           CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                           HANDLE hTransaction)
{
    if (!pCommand)
        return FALSE;
    const SDeviceCall call{pLowerManager, hLowerHandle, hTransaction};
    DWORD length = 0;
    pCommand->GetParameterData(2, &length, sizeof(length));
    if (length != 0)
        return ControllerGeneralHandlers::GetObject(gateway, pCommand, call);
    CHandlerCourse course(gateway, *pCommand, call);
    const WORD index = course.Parameter<WORD>(0);
    const BYTE subIndex = course.Parameter<BYTE>(1);
    std::vector<BYTE> data;
    DWORD count = 0;
    if (course.Resolve())
        course.Step(gateway.ReadWholeObject(call, course.Address(), index, subIndex, &data, &count,
                                            course.Error()));
    const BOOL result = course.Finish();
    course.ReturnBytes(0, data);
    course.Return<DWORD>(1, count);
    return result;
}

// The objects of the single reads and writes: object, width, (return) parameter, its width.
// Hardware, software, application number and version, in the order the controller is asked.
constexpr SObjectValue k_Version[] = {{0x2003, 0x02, 2, 0, 2},
                                      {0x2003, 0x01, 2, 1, 2},
                                      {0x2003, 0x03, 2, 2, 2},
                                      {0x2003, 0x04, 2, 3, 2}};
// The controller's node id, as an unsigned 32-bit value both ways.
constexpr SObjectValue k_NodeId[] = {{0x2000, 0x00, 1, 0, 4}};
// The error history emptied.
constexpr SObjectConstant k_ClearDeviceErrors[] = {{0x1003, 0x00, 1, 0}};

constexpr SCommandHandler<CGatewayPlc2ToOrim2> k_Handlers[] = {
    {0x10, Shared<&ResetDevice>},
    {0x11, Shared<&ConstantWrites<k_ClearDeviceErrors>>},
    {0x12, Shared<&ReadsToReturns<k_NbOfDeviceErrors>>},
    {0x13, Shared<&GetDeviceErrorCode>},
    {0x14, Shared<&ControllerGeneralHandlers::GotoSafeState>},
    {0x15, Shared<&WaitForReboot>},
    {0x21, Shared<&ReadsToReturns<k_Version>>},
    {0x22, Shared<&ReadsToReturns<k_DeviceType>>},
    {0x10001, &GetObjectOnController},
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
} // namespace Plc2ToOrim2GeneralLocal

CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2GeneralHandlers()
{
    return Plc2ToOrim2GeneralLocal::k_Handlers;
}
