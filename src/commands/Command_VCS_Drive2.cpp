/*
 * Binds this class to the DRIVE2_COLUMN ids of the shared drive tables.
 */
#include "commands/Command_VCS_Drive2.h"

#include "commands/VcsSharedCommandTables.h"

ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_VCS_Drive2, CCommand_VCS, DefineDriveCommand, DRIVE2_COLUMN)
