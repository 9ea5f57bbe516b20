/*
 * Puts together the commands of one pair gateway from seven groups: its own four, two shared by
 * the ZUNA2 family and the identity services. HandlerGroups hands out the list.
 */
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/Zuna2FamilyGeneralHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayDrive2ToZuna2, CGatewayVCStoDCS)

namespace
{
// The elements are functions, not tables; a group left out here leaves its commands out of
// HandlerGroups.
constexpr CommandHandlerGroup<CGatewayDrive2ToZuna2> k_HandlerGroups[] = {
    &Zuna2FamilyGeneralHandlers<CGatewayDrive2ToZuna2>,
    &Drive2ToZuna2GeneralHandlers,
    &Drive2ToZuna2RecorderHandlers,
    &Drive2ToZuna2ConfigurationHandlers,
    &Drive2ToZuna2MotionAndStateHandlers,
    &Zuna2FamilyIoHandlers<CGatewayDrive2ToZuna2>,
    &DriveGeneralHandlers::IdentityServiceHandlers<CGatewayDrive2ToZuna2>,
};
} // namespace

std::span<const CommandHandlerGroup<CGatewayDrive2ToZuna2>> CGatewayDrive2ToZuna2::HandlerGroups()
{
    return k_HandlerGroups;
}
