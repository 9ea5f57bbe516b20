/*
 * Gives the dispatch the command rows of a drive behind the controller: the group shared with the
 * PLC gateway first, then the drive's two own groups.
 */
#include "virtual/orim/GatewayDriveToOrim.h"

#include "virtual/orim/OrimCommonHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayDriveToOrim, CGatewayVCStoDCS)

namespace
{
constexpr CommandHandlerGroup<CGatewayDriveToOrim> k_DriveHandlerGroups[] = {
    &OrimCommonHandlers<CGatewayDriveToOrim>,
    &DriveToOrimGeneralHandlers,
    &DriveToOrimDriveHandlers,
};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDriveToOrim>> CGatewayDriveToOrim::HandlerGroups()
{
    return k_DriveHandlerGroups;
}
