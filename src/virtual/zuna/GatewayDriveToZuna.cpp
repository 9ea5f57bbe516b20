/*
 * Names the five handler groups of this gateway in a constant array and returns a view of it;
 * there is no recorder group, and the identity services come from a template instantiated for this
 * class.
 */
#include "virtual/zuna/GatewayDriveToZuna.h"

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/zuna/ZunaCommonHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayDriveToZuna, CGatewayVCStoDCS)

namespace
{
constexpr CommandHandlerGroup<CGatewayDriveToZuna> k_DriveHandlerGroups[] = {
    &ZunaCommonHandlers<CGatewayDriveToZuna>,
    &DriveToZunaGeneralHandlers,
    &DriveToZunaMotionAndStateHandlers,
    &DriveToZunaConfigurationHandlers,
    &DriveGeneralHandlers::IdentityServiceHandlers<CGatewayDriveToZuna>,
};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDriveToZuna>> CGatewayDriveToZuna::HandlerGroups()
{
    return k_DriveHandlerGroups;
}
