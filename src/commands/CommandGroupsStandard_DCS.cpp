/*
 * Turns each device's constant layout into a concrete group class. Constructing a group runs the
 * layout's factories in order, and the sets they return then take the journal manager and the
 * gateway in that same order.
 */
#include "commands/CommandGroupsStandard_DCS.h"

#include "commands/CommandSetsDevice_DCS.h"

// Member, binding and writing order are one.
#define ZUNA_DEVICE_GROUP_LAYOUT(device)                                                 \
    constexpr CommandGroupLayout s_##device = {                                          \
        .name = "Standard",                                                              \
        .sets = {&NewObject<CCommandSetObjectDictionary_DCS_##device>,                   \
                 &NewObject<CCommandSetNetworkManagement_DCS_##device>,                  \
                 &NewObject<CCommandSetGeneralGateway_DCS_##device>,                     \
                 &NewObject<CCommandSetLayerSettingServices_DCS_##device>},              \
        .writingOrder = {1, 2, 3, 4},                                                    \
    };

namespace
{
// The argument is pasted into the layout's name and into four class names, so Zuna yields s_Zuna
// and needs CCommandSetObjectDictionary_DCS_Zuna and its three siblings to exist.
ZUNA_DEVICE_GROUP_LAYOUT(Zuna)
ZUNA_DEVICE_GROUP_LAYOUT(Zuna2)
ZUNA_DEVICE_GROUP_LAYOUT(Orim2)

// ORIM adds its device control.
constexpr CommandGroupLayout s_Orim = {
    .name = "Standard",
    .sets = {&NewObject<CCommandSetObjectDictionary_DCS_Orim>, &NewObject<CCommandSetNetworkManagement_DCS_Orim>,
             &NewObject<CCommandSetGeneralGateway_DCS_Orim>, &NewObject<CCommandSetLayerSettingServices_DCS_Orim>,
             &NewObject<CCommandSetDeviceControl_DCS_Orim>},
    .writingOrder = {1, 2, 3, 4, 5},
};
} // namespace

// A group keeps a reference to its layout, not a copy, so the layout has to outlive it; these
// constants have static storage.
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_DCS_Zuna, CCommandGroupBase_DCS, s_Zuna)
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_DCS_Orim, CCommandGroupBase_DCS, s_Orim)
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_DCS_Zuna2, CCommandGroupBase_DCS, s_Zuna2)
ZUNA_IMPLEMENT_COMMAND_GROUP(CCommandGroupStandard_DCS_Orim2, CCommandGroupBase_DCS, s_Orim2)
