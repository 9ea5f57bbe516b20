#include "commands/CommandSetsDevice_DCS.h"

// The layouts list function codes; in device command sets the members stand in binding order.

namespace
{
// The SDO object accesses, writes first; described reads first.
constexpr CommandSetLayout s_dcsObjectDictionary = {
    .name = "ObjectDictionary",
    // WriteObject, InitiateSegmentedWrite, SegmentWrite, ReadObject, InitiateSegmentedRead,
    // SegmentRead, AbortSegmentedTransfer
    .members = {0x11, 0x13, 0x15, 0x10, 0x12, 0x14, 0x16},
    // ReadObject, WriteObject, InitiateSegmentedRead, SegmentRead, InitiateSegmentedWrite,
    // SegmentWrite, AbortSegmentedTransfer
    .writingOrder = {0x10, 0x11, 0x12, 0x14, 0x13, 0x15, 0x16},
};

// ZUNA also holds the object-dictionary commands of its first serial protocol; they are bound
// but not described.
constexpr CommandSetLayout s_objectDictionaryZuna = {
    .name = "ObjectDictionary",
    // WriteODObject, WriteODObjectNextSegment, WriteObject, InitiateSegmentedWrite, SegmentWrite,
    // ReadODObject, ReadODObjectNextSegment, ReadObject, InitiateSegmentedRead, SegmentRead,
    // AbortSegmentedTransfer
    .members = {0x0C, 0x0D, 0x11, 0x13, 0x15, 0x0A, 0x0B, 0x10, 0x12, 0x14, 0x16},
    .writingOrder = {0x10, 0x11, 0x12, 0x14, 0x13, 0x15, 0x16},
};

// SendNMTService.
constexpr CommandSetLayout s_networkManagement = {
    .name = "NetworkManagement",
    .members = {0x0E},
};

// RequestCANFrame, SendCANFrame, ReadCANFrame; described with SendCANFrame first.
constexpr CommandSetLayout s_dcsGeneralGateway = {
    .name = "CAN Commands",
    .members = {0x21, 0x20, 0x22},
    .writingOrder = {0x20, 0x21, 0x22},
};

// SendLSSFrame, ReadLSSFrame.
constexpr CommandSetLayout s_dcsLayerSettingServices = {
    .name = "LayerSettingServices",
    .members = {0x30, 0x31},
};

// Login, Logout, SetState.
constexpr CommandSetLayout s_deviceControl = {
    .name = "DeviceControl",
    .members = {0x40, 0x41, 0x42},
};
} // namespace

ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetObjectDictionary_DCS_Zuna, CCommandSetBase_DCS, s_objectDictionaryZuna)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetObjectDictionary_DCS_Orim, CCommandSetBase_DCS, s_dcsObjectDictionary)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetObjectDictionary_DCS_Zuna2, CCommandSetBase_DCS, s_dcsObjectDictionary)
ZUNA_IMPLEMENT_COMMAND_SET(CCommandSetObjectDictionary_DCS_Orim2, CCommandSetBase_DCS, s_dcsObjectDictionary)

#define ZUNA_IMPLEMENT_DEVICE_SETS(device)                                                               \
    ZUNA_IMPLEMENT_PLAIN_COMMAND_SET(CCommandSetNetworkManagement_DCS_##device, s_networkManagement)     \
    ZUNA_IMPLEMENT_PLAIN_COMMAND_SET(CCommandSetGeneralGateway_DCS_##device, s_dcsGeneralGateway)           \
    ZUNA_IMPLEMENT_PLAIN_COMMAND_SET(CCommandSetLayerSettingServices_DCS_##device, s_dcsLayerSettingServices)

ZUNA_IMPLEMENT_DEVICE_SETS(Zuna)
ZUNA_IMPLEMENT_DEVICE_SETS(Orim)
ZUNA_IMPLEMENT_DEVICE_SETS(Zuna2)
ZUNA_IMPLEMENT_DEVICE_SETS(Orim2)

ZUNA_IMPLEMENT_PLAIN_COMMAND_SET(CCommandSetDeviceControl_DCS_Orim, s_deviceControl)
