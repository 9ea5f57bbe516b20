#pragma once
// Device error handling and version, for drives and programmable controllers alike.

#include "commands/Command_VCS.h"

ZUNA_DECLARE_LAYER_COMMAND(CCommand_VCS_Common, CCommand_VCS)
