#include "virtual/orim2/GatewayPlc2ToOrim2.h"

IMPLEMENT_DYNCREATE(CGatewayPlc2ToOrim2, CGatewayVCStoDCS)

namespace
{
CommandHandlers<CGatewayPlc2ToOrim2> Handlers()
{
    return {};
}

constexpr CommandHandlerGroup<CGatewayPlc2ToOrim2> k_HandlerGroups[] = {&Handlers};
} // namespace

std::span<const CommandHandlerGroup<CGatewayPlc2ToOrim2>> CGatewayPlc2ToOrim2::HandlerGroups()
{
    return k_HandlerGroups;
}
