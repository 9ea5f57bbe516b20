#pragma once
// Object access, store and restore, CAN frames and NMT services, LSS frames.

#include "commands/Command_VCS.h"

ZUNA_DECLARE_LAYER_COMMAND(CCommand_VCS_CanOpen, CCommand_VCS)
