/*
 * Gives the dispatch the command rows of the controller itself: the group shared with the drive
 * gateway, then its own general commands, then the identity services shared more widely.
 */
#include "virtual/orim/GatewayPlcToOrim.h"

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/orim/OrimCommonHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayPlcToOrim, CGatewayVCStoDCS)

namespace
{
constexpr CommandHandlerGroup<CGatewayPlcToOrim> k_PlcHandlerGroups[] = {
    &OrimCommonHandlers<CGatewayPlcToOrim>,
    &PlcToOrimGeneralHandlers,
    &DriveGeneralHandlers::IdentityServiceHandlers<CGatewayPlcToOrim>,
};
} // namespace

std::span<const CommandHandlerGroup<CGatewayPlcToOrim>> CGatewayPlcToOrim::HandlerGroups()
{
    return k_PlcHandlerGroups;
}
