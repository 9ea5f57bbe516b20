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
    for (SharedCommandTable family : DriveCommandFamilies())
    {
        if (const SharedCommandDefinition* row = FindSharedCommandDefinition(family, DRIVE_COLUMN, commandId))
        {
            DefineCommand(*this, *row, DRIVE_COLUMN);
            return TRUE;
        }
    }
    return FALSE;
}
