#pragma once
// The commands of the on-device data recorder.

#include "commands/Command_VCS.h"

ZUNA_DECLARE_LAYER_COMMAND(CCommand_VCS_DataRecorder, CCommand_VCS)
