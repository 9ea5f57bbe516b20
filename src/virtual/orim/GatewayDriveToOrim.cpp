#include "virtual/orim/GatewayDriveToOrim.h"

IMPLEMENT_DYNCREATE(CGatewayDriveToOrim, CGatewayVCStoDCS)

namespace
{
CommandHandlers<CGatewayDriveToOrim> Handlers()
{
    return {};
}

constexpr CommandHandlerGroup<CGatewayDriveToOrim> k_HandlerGroups[] = {&Handlers};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDriveToOrim>> CGatewayDriveToOrim::HandlerGroups()
{
    return k_HandlerGroups;
}
