#pragma once
// The commands of the virtual device "DRIVE 2", the second drive generation.

#include "commands/Command_VCS.h"

ZUNA_DECLARE_LAYER_COMMAND(CCommand_VCS_Drive2, CCommand_VCS)
