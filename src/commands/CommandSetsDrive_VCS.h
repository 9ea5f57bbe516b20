#pragma once
// The drive command sets of the virtual device "DRIVE": the topics both generations hold.

#include "commands/CommandSetBase.h"
#include "commands/CommandSetTable.h"
#include "commands/CommandSetsDriveShared_VCS.h"
#include "commands/Command_VCS_Drive.h"

ZUNA_DRIVE_GENERATION_SETS(ZUNA_DECLARE_DRIVE_SET, Drive, DRIVE_COMMAND_IDS)
