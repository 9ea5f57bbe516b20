#include "virtual/zuna/GatewayDrive2ToZuna.h"

IMPLEMENT_DYNCREATE(CGatewayDrive2ToZuna, CGatewayVCStoDCS)

namespace
{
CommandHandlers<CGatewayDrive2ToZuna> Handlers()
{
    return {};
}

constexpr CommandHandlerGroup<CGatewayDrive2ToZuna> k_HandlerGroups[] = {&Handlers};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDrive2ToZuna>> CGatewayDrive2ToZuna::HandlerGroups()
{
    return k_HandlerGroups;
}
