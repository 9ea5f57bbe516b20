// The data recorder commands of "DRIVE 2" on the drive "ZUNA": the drives' shared recorder
// handlers, with the first generation's stop word 0x0000 in its recorder control 0x2010:00.

#include "virtual/DriveRecorderHandlers.h"
#include "virtual/zuna/GatewayDrive2ToZuna.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace Drive2ToZunaRecorderLocal
{
namespace
{
using namespace DriveRecorderHandlers;

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDrive2ToZuna, Handler>;

constexpr SObjectConstant k_StopRecorder[] = {{k_ControlIndex, 0x00, 2, 0x0000}};

constexpr SCommandHandler<CGatewayDrive2ToZuna> k_Handlers[] = {
    {0x20000, Shared<&ParametersToWrites<k_RecorderParameter>>},
    {0x20001, Shared<&ReadsToReturns<k_RecorderParameter>>},
    {0x20002, Shared<&EnableTrigger>},
    {0x20003, Shared<&DisableAllTrigger>},
    {0x20004, Shared<&ActivateChannel>},
    {0x20005, Shared<&ConstantWrites<k_DeactivateAllChannels>>},
    {0x20010, Shared<&ConstantWrites<k_StartRecorder>>},
    {0x20011, Shared<&ConstantWrites<k_StopRecorder>>},
    {0x20012, Shared<&ConstantWrites<k_ForceTrigger>>},
    {0x20013, Shared<&BitsToReturn<k_Running>>},
    {0x20014, Shared<&BitsToReturn<k_Triggered>>},
    {0x20020, Shared<&ReadsToReturns<k_ChannelVectorSize>>},
    {0x20030, Shared<&ReadDataBuffer>},
};
} // namespace
} // namespace Drive2ToZunaRecorderLocal

CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaRecorderHandlers()
{
    return Drive2ToZunaRecorderLocal::k_Handlers;
}
