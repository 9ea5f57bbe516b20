// The general commands of "PLC" and "DRIVE" on the controller "ZUNA P": those the two share
// under the same id, then each gateway's own. On "PLC" the maintenance services of its own
// beside the shared identity services (IdentityServiceHandlers; 0x30012 and 0x30013 are not
// served), and the three state commands of a node under the ids of "DRIVE". The controller
// keeps its versions in 0x5003 and a service byte in 0x5000:00.

#include "virtual/ControllerGeneralHandlers.h"
#include "virtual/DriveGeneralHandlers.h"
#include "virtual/DriveStateMachineHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/orim/GatewayDriveToOrim.h"
#include "virtual/orim/GatewayPlcToOrim.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace OrimGeneralLocal
{
namespace
{
using namespace DriveGeneralHandlers;
using DriveStateMachineHandlers::RunClearFault;

template <class TGateway, SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<TGateway, Handler>;

// The objects of the single reads and writes: object, width, (return) parameter, its width.
// Hardware, software, application number and version, in the order the controller is asked.
constexpr SObjectValue k_Version[] = {{0x5003, 0x02, 2, 0, 2},
                                      {0x5003, 0x01, 2, 1, 2},
                                      {0x5003, 0x03, 2, 2, 2},
                                      {0x5003, 0x04, 2, 3, 2}};
// The controller's service byte, as an unsigned 32-bit value both ways: only its low byte goes.
constexpr SObjectValue k_ServiceByte[] = {{0x5000, 0x00, 1, 0, 4}};
// The controller's error history emptied.
constexpr SObjectConstant k_ClearErrorHistory[] = {{0x1003, 0x00, 1, 0}};

template <class G>
constexpr SCommandHandler<G> k_CommonRows[] = {
    {0x21, Shared<G, &WithRow<&RunObjectReads, k_Version>>},
    {0x10004, Shared<G, &Store>},
};
template <class G>
constexpr auto k_CommonHandlers = WithCommonGeneral<G>(k_CommonRows<G>);

// "SendLSSFrame" on "DRIVE" reads its data and sends nothing: it fails with no error code and
// returns 0. Hosts of the first generation check the result, not the code.
BOOL LssFrameNotSent(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    course.Fail();
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, 0);
    return result;
}

using Plc = CGatewayPlcToOrim;
constexpr SCommandHandler<Plc> k_PlcHandlers[] = {
    {0x11, Shared<Plc, &WithRow<&RunConstantWrites, k_ClearErrorHistory>>},
    // The history counts its entries from subindex 1.
    {0x13, Shared<Plc, &GetDeviceErrorCodeFrom<1>>},
    {0x14, Shared<Plc, &ControllerGeneralHandlers::GotoSafeState>},
    {0x10001, Shared<Plc, &ControllerGeneralHandlers::GetObject>},
    {0x10020, Shared<Plc, &SendLSSFrame>},
    {0x30010, Shared<Plc, &WithRow<&RunObjectReads, k_ServiceByte>>},
    {0x30011, Shared<Plc, &WithRow<&RunObjectWrites, k_ServiceByte>>},
    {0x30014, Shared<Plc, &Store>},
    // The state machine of the node the command names.
    {0x100170, Shared<Plc, &WithRow<&RunClearFault, k_FaultReset>>},
    {0x100176, Shared<Plc, &GotoSafeState>},
    {0x100177, Shared<Plc, &DriveStateMachineHandlers::SetEnableState>},
};

using Drive = CGatewayDriveToOrim;
constexpr SCommandHandler<Drive> k_DriveHandlers[] = {
    {0x11, Shared<Drive, &WithRow<&RunConstantWrites, k_FaultReset>>},
    {0x13, Shared<Drive, &GetDeviceErrorCode>},
    {0x14, Shared<Drive, &GotoSafeState>},
    {0x10001, Shared<Drive, &GetObject>},
    {0x10020, Shared<Drive, &LssFrameNotSent>},
    {0x100170, Shared<Drive, &WithRow<&RunClearFault, k_FaultReset>>},
};
} // namespace
} // namespace OrimGeneralLocal

template <class TGateway>
CommandHandlers<TGateway> OrimCommonHandlers()
{
    return OrimGeneralLocal::k_CommonHandlers<TGateway>;
}
template CommandHandlers<CGatewayPlcToOrim> OrimCommonHandlers<CGatewayPlcToOrim>();
template CommandHandlers<CGatewayDriveToOrim> OrimCommonHandlers<CGatewayDriveToOrim>();

CommandHandlers<CGatewayPlcToOrim> PlcToOrimGeneralHandlers()
{
    return OrimGeneralLocal::k_PlcHandlers;
}

CommandHandlers<CGatewayDriveToOrim> DriveToOrimGeneralHandlers()
{
    return OrimGeneralLocal::k_DriveHandlers;
}
