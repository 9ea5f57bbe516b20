#include "commands/Command_VCS_Drive.h"

#include "commands/VcsSharedCommandTables.h"

IMPLEMENT_SERIAL(CCommand_VCS_Drive, CCommand_VCS, 1)

CCommand_VCS_Drive::CCommand_VCS_Drive(DWORD commandId)
{
    InitCommand(commandId);
}

BOOL CCommand_VCS_Drive::InitCommand(DWORD commandId)
{
    ResetCommand();
    return DefineFromFamilies(*this, DriveCommandFamilies(), DRIVE_COLUMN, commandId);
}
