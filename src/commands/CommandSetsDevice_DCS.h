#pragma once
// The device command sets of ZUNA, ORIM, ZUNA2 and ORIM2. A device command id is the device
// number in the high 16 bits joined with a function code that every device shares, so one layout
// per topic serves all four devices.

#include "commands/CommandSetBase.h"
#include "commands/CommandSetTable.h"
#include "commands/Command_DCS.h"

constexpr DWORD ZUNA_COMMAND_IDS = 0x00000;
constexpr DWORD ORIM_COMMAND_IDS = 0x10000;
constexpr DWORD ZUNA2_COMMAND_IDS = 0x20000;
constexpr DWORD ORIM2_COMMAND_IDS = 0x30000;

// Only the object-dictionary sets are run-time classes of their own; the others report the
// class of their base.
#define ZUNA_DECLARE_DEVICE_SETS(device, id_base)                                                            \
    ZUNA_DECLARE_COMMAND_SET(CCommandSetObjectDictionary_DCS_##device, CCommandSetBase_DCS,                   \
                             CCommand_DCS_##device, id_base)                                                  \
    ZUNA_DECLARE_PLAIN_COMMAND_SET(CCommandSetNetworkManagement_DCS_##device, CCommandSetBase_DCS,            \
                                   CCommand_DCS_##device, id_base)                                            \
    ZUNA_DECLARE_PLAIN_COMMAND_SET(CCommandSetGeneralGateway_DCS_##device, CCommandSetBase_DCS,               \
                                   CCommand_DCS_##device, id_base)                                            \
    ZUNA_DECLARE_PLAIN_COMMAND_SET(CCommandSetLayerSettingServices_DCS_##device, CCommandSetBase_DCS,         \
                                   CCommand_DCS_##device, id_base)

ZUNA_DECLARE_DEVICE_SETS(Zuna, ZUNA_COMMAND_IDS)
ZUNA_DECLARE_DEVICE_SETS(Orim, ORIM_COMMAND_IDS)
ZUNA_DECLARE_DEVICE_SETS(Zuna2, ZUNA2_COMMAND_IDS)
ZUNA_DECLARE_DEVICE_SETS(Orim2, ORIM2_COMMAND_IDS)

ZUNA_DECLARE_PLAIN_COMMAND_SET(CCommandSetDeviceControl_DCS_Orim, CCommandSetBase_DCS, CCommand_DCS_Orim,
                               ORIM_COMMAND_IDS)

#undef ZUNA_DECLARE_DEVICE_SETS
