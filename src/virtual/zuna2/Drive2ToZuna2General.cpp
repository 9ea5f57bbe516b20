// The handlers of the general commands of "DRIVE 2" on the drive "ZUNA2" that are its own: the
// fault reset, the safe state, the object read, and the base sector version and serial number.
// The rest of its general commands it shares with "PLC 2" (Zuna2FamilyGeneralHandlers.h).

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
constexpr SObjectValue k_BaseSectorVersion[] = {{0x2003, 0x05, 2, 0, 2}};
constexpr SObjectValue k_SerialNumber[] = {{0x2004, 0x00, 8, 0, 8}};

constexpr SCommandHandler<CGatewayDrive2ToZuna2> k_Handlers[] = {
    {0x11, Shared<&WithRow<&RunConstantWrites, k_FaultReset>>},
    {0x14, Shared<&GotoSafeState>},
    {0x10001, Shared<&GetObject>},
    {0x200220, Shared<&WithRow<&RunObjectReads, k_BaseSectorVersion>>},
    {0x200221, Shared<&WithRow<&RunObjectReads, k_SerialNumber>>},
};
} // namespace
} // namespace Drive2ToZuna2GeneralLocal

CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2GeneralHandlers()
{
    return Drive2ToZuna2GeneralLocal::k_Handlers;
}
