#pragma once
// The input/output commands of the drives, under the ids of "DRIVE 2".

#include "commands/Command_VCS.h"

ZUNA_DECLARE_LAYER_COMMAND(CCommand_VCS_InputsOutputs, CCommand_VCS)
