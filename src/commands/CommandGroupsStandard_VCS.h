#pragma once
// The "Standard" command groups of the four virtual devices.

#include "commands/CommandGroupBase.h"
#include "commands/CommandGroupTable.h"

#define ZUNA_DECLARE_VCS_GROUP(class_name) \
    ZUNA_DECLARE_COMMAND_GROUP(class_name, CCommandGroupBase_VCS, CCommandSetBase_VCS)

ZUNA_DECLARE_VCS_GROUP(CCommandGroupStandard_VCS_Drive2)  // "DRIVE 2"
ZUNA_DECLARE_VCS_GROUP(CCommandGroupStandard_VCS_Drive)   // "DRIVE"
ZUNA_DECLARE_VCS_GROUP(CCommandGroupStandard_VCS_Plc2)    // "PLC 2"
ZUNA_DECLARE_VCS_GROUP(CCommandGroupStandard_VCS_Plc)     // "PLC"

#undef ZUNA_DECLARE_VCS_GROUP
