#include "virtual/orim/GatewayPlcToOrim.h"

#include "virtual/DriveGeneralHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayPlcToOrim, CGatewayVCStoDCS)

namespace
{
using namespace DriveGeneralHandlers;

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayPlcToOrim, Handler>;

constexpr SCommandHandler<CGatewayPlcToOrim> k_Handlers[] = {
    {0x10001, Shared<&GetObject>},
    {0x10002, Shared<&SetObject>},
};

CommandHandlers<CGatewayPlcToOrim> Handlers()
{
    return k_Handlers;
}

constexpr CommandHandlerGroup<CGatewayPlcToOrim> k_HandlerGroups[] = {&Handlers};
} // namespace

std::span<const CommandHandlerGroup<CGatewayPlcToOrim>> CGatewayPlcToOrim::HandlerGroups()
{
    return k_HandlerGroups;
}
