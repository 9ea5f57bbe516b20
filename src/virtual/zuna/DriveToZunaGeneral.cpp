// The general commands of "DRIVE 2" and "DRIVE" on the drive "ZUNA": those the two share under
// the same id, then each gateway's own (the safe state and store, which differ, and the drive
// information under the id of each virtual device), and on "DRIVE" the communication services
// of its own beside the shared identity services (IdentityServiceHandlers).

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/DriveStateMachineHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/zuna/GatewayDrive2ToZuna.h"
#include "virtual/zuna/GatewayDriveToZuna.h"
#include "virtual/zuna/ZunaCommonHandlers.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace DriveToZunaGeneralLocal
{
namespace
{
using namespace DriveGeneralHandlers;
using DriveStateMachineHandlers::RunClearFault;

template <class TGateway, SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<TGateway, Handler>;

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

template <class G>
constexpr SCommandHandler<G> k_CommonRows[] = {
    {0x11, Shared<G, &WithRow<&RunConstantWrites, k_FaultReset>>},
    {0x13, Shared<G, &GetDeviceErrorCode>},
    {0x21, Shared<G, &WithRow<&RunObjectReads, k_Version>>},
    {0x10001, Shared<G, &GetObject>},
    {0x10020, Shared<G, &SendLSSFrame>},
};
template <class G>
constexpr auto k_CommonHandlers = WithCommonGeneral<G>(k_CommonRows<G>);

// "GotoSafeState" on "DRIVE" leaves the drive alone: no node, no traffic, success. Hosts of the
// first generation's virtual device rely on it not touching the drive's state.
BOOL SafeStateWithoutTraffic(CDeviceObjectAccess&, CCommandRoot* pCommand, const SDeviceCall&)
{
    if (!pCommand)
        return FALSE;
    pCommand->SetStatus(TRUE, nullptr);
    return TRUE;
}

// "Store" on "DRIVE" resolves the node first; without a device manager the store fails with no
// error of its own.
BOOL StoreAfterNode(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    if (course.Resolve())
        course.Step(access.StoreParameters(call, course.Address(), course.Error()));
    return course.Finish();
}

using Drive2 = CGatewayDrive2ToZuna;
constexpr SCommandHandler<Drive2> k_Drive2Handlers[] = {
    {0x14, Shared<Drive2, &GotoSafeState>},
    {0x10004, Shared<Drive2, &Store>},
    {0x200170, Shared<Drive2, &WithRow<&RunClearFault, k_FaultReset>>},
    {0x200220, Shared<Drive2, &WithRow<&RunObjectReads, k_BaseSectorVersion>>},
    {0x200221, Shared<Drive2, &WithRow<&RunObjectReads, k_SerialNumber>>},
};

using Drive = CGatewayDriveToZuna;
constexpr SCommandHandler<Drive> k_DriveHandlers[] = {
    {0x14, Shared<Drive, &SafeStateWithoutTraffic>},
    {0x10004, Shared<Drive, &StoreAfterNode>},
    {0x100170, Shared<Drive, &WithRow<&RunClearFault, k_FaultReset>>},
    {0x100220, Shared<Drive, &WithRow<&RunObjectReads, k_BaseSectorVersion>>},
    {0x100221, Shared<Drive, &WithRow<&RunObjectReads, k_SerialNumber>>},
    {0x30010, Shared<Drive, &WithRow<&RunObjectReads, k_NodeId>>},
    {0x30011, Shared<Drive, &WithRow<&RunObjectWrites, k_NodeId>>},
    {0x30012, Shared<Drive, &GetDeviceBitrate>},
    {0x30013, Shared<Drive, &SetDeviceBitrate>},
    {0x30014, Shared<Drive, &StoreAfterNode>},
};
} // namespace
} // namespace DriveToZunaGeneralLocal

template <class TGateway>
CommandHandlers<TGateway> ZunaCommonHandlers()
{
    return DriveToZunaGeneralLocal::k_CommonHandlers<TGateway>;
}
template CommandHandlers<CGatewayDrive2ToZuna> ZunaCommonHandlers<CGatewayDrive2ToZuna>();
template CommandHandlers<CGatewayDriveToZuna> ZunaCommonHandlers<CGatewayDriveToZuna>();

CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaGeneralHandlers()
{
    return DriveToZunaGeneralLocal::k_Drive2Handlers;
}

CommandHandlers<CGatewayDriveToZuna> DriveToZunaGeneralHandlers()
{
    return DriveToZunaGeneralLocal::k_DriveHandlers;
}
