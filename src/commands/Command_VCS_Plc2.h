#pragma once
// The commands of the virtual device "PLC 2".

#include "commands/Command_VCS.h"

ZUNA_DECLARE_LAYER_COMMAND(CCommand_VCS_Plc2, CCommand_VCS)
