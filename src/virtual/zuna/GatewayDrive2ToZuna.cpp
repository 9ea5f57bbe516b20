/*
 * Names the five handler groups of this gateway as functions in a constant array and returns a
 * view of it, which stays valid because the array has static storage.
 */
#include "virtual/zuna/GatewayDrive2ToZuna.h"

#include "virtual/zuna/ZunaCommonHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayDrive2ToZuna, CGatewayVCStoDCS)

namespace
{
constexpr CommandHandlerGroup<CGatewayDrive2ToZuna> k_Drive2HandlerGroups[] = {
    &ZunaCommonHandlers<CGatewayDrive2ToZuna>,
    &Drive2ToZunaGeneralHandlers,
    &Drive2ToZunaRecorderHandlers,
    &Drive2ToZunaMotionAndStateHandlers,
    &Drive2ToZunaConfigurationHandlers,
};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDrive2ToZuna>> CGatewayDrive2ToZuna::HandlerGroups()
{
    return k_Drive2HandlerGroups;
}
