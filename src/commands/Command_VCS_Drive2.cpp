#include "commands/Command_VCS_Drive2.h"

#include "commands/VcsSharedCommandTables.h"

IMPLEMENT_SERIAL(CCommand_VCS_Drive2, CCommand_VCS, 1)

CCommand_VCS_Drive2::CCommand_VCS_Drive2(DWORD commandId)
{
    InitCommand(commandId);
}

BOOL CCommand_VCS_Drive2::InitCommand(DWORD commandId)
{
    ResetCommand();
    return DefineFromFamilies(*this, DriveCommandFamilies(), DRIVE2_COLUMN, commandId);
}
