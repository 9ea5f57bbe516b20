/*
 * Binds this class to the DRIVE_COLUMN ids of the shared drive tables.
 */
#include "commands/Command_VCS_Drive.h"

#include "commands/VcsSharedCommandTables.h"

ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_VCS_Drive, CCommand_VCS, DefineDriveCommand, DRIVE_COLUMN)
