#include "virtual/zuna/GatewayDriveToZuna.h"

IMPLEMENT_DYNCREATE(CGatewayDriveToZuna, CGatewayVCStoDCS)

namespace
{
CommandHandlers<CGatewayDriveToZuna> Handlers()
{
    return {};
}

constexpr CommandHandlerGroup<CGatewayDriveToZuna> k_HandlerGroups[] = {&Handlers};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDriveToZuna>> CGatewayDriveToZuna::HandlerGroups()
{
    return k_HandlerGroups;
}
