#include "virtual/orim/GatewayDriveToOrim.h"

#include "virtual/DriveGeneralHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayDriveToOrim, CGatewayVCStoDCS)

namespace
{
using namespace DriveGeneralHandlers;

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDriveToOrim, Handler>;

constexpr SCommandHandler<CGatewayDriveToOrim> k_Handlers[] = {
    {0x10001, Shared<&GetObject>},
    {0x10002, Shared<&SetObject>},
};

CommandHandlers<CGatewayDriveToOrim> Handlers()
{
    return k_Handlers;
}

constexpr CommandHandlerGroup<CGatewayDriveToOrim> k_HandlerGroups[] = {&Handlers};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDriveToOrim>> CGatewayDriveToOrim::HandlerGroups()
{
    return k_HandlerGroups;
}
