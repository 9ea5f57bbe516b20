/*
 * Declares one group class per device, each a TCommandGroup over the device-layer bases whose
 * default constructor supplies the layout.
 */
#pragma once
// The "Standard" command groups of the four devices.

#include "commands/CommandGroupBase.h"
#include "commands/CommandGroupTable.h"

#define ZUNA_DECLARE_DCS_GROUP(class_name) \
    ZUNA_DECLARE_COMMAND_GROUP(class_name, CCommandGroupBase_DCS, CCommandSetBase_DCS)

ZUNA_DECLARE_DCS_GROUP(CCommandGroupStandard_DCS_Zuna)
ZUNA_DECLARE_DCS_GROUP(CCommandGroupStandard_DCS_Orim)
ZUNA_DECLARE_DCS_GROUP(CCommandGroupStandard_DCS_Zuna2)
ZUNA_DECLARE_DCS_GROUP(CCommandGroupStandard_DCS_Orim2)

#undef ZUNA_DECLARE_DCS_GROUP
