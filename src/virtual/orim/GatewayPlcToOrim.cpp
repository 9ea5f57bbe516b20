#include "virtual/orim/GatewayPlcToOrim.h"

IMPLEMENT_DYNCREATE(CGatewayPlcToOrim, CGatewayVCStoDCS)

namespace
{
CommandHandlers<CGatewayPlcToOrim> Handlers()
{
    return {};
}

constexpr CommandHandlerGroup<CGatewayPlcToOrim> k_HandlerGroups[] = {&Handlers};
} // namespace

std::span<const CommandHandlerGroup<CGatewayPlcToOrim>> CGatewayPlcToOrim::HandlerGroups()
{
    return k_HandlerGroups;
}
