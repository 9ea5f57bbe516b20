#pragma once
// The commands of the virtual device "DRIVE", the first drive generation: a subset of those of
// "DRIVE 2", with the same definitions under ids of its own.

#include "commands/Command_VCS.h"

ZUNA_DECLARE_LAYER_COMMAND(CCommand_VCS_Drive, CCommand_VCS)
