// The handlers of the general commands of "PLC 2" on the controller "ZUNA2 P" that are its own:
// the error history emptied, the controller's safe state and the object read; the rest it shares
// with "DRIVE 2" (Zuna2FamilyGeneralHandlers.h). Where the course is that of the drives, the
// shared handler runs on the controller's object access; objects are addressed by network and
// node, CAN frames, NMT and LSS by network.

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

// The error history emptied.
constexpr SObjectConstant k_ClearDeviceErrors[] = {{0x1003, 0x00, 1, 0}};

constexpr SCommandHandler<CGatewayPlc2ToOrim2> k_Handlers[] = {
    {0x11, Shared<&WithRow<&RunConstantWrites, k_ClearDeviceErrors>>},
    {0x14, Shared<&ControllerGeneralHandlers::GotoSafeState>},
    {0x10001, &GetObjectOnController},
};
} // namespace
} // namespace Plc2ToOrim2GeneralLocal

CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2GeneralHandlers()
{
    return Plc2ToOrim2GeneralLocal::k_Handlers;
}
