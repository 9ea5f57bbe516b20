#include "commands/Command_VCS_InputsOutputs.h"

#include "commands/VcsSharedCommandTables.h"

IMPLEMENT_SERIAL(CCommand_VCS_InputsOutputs, CCommand_VCS, 1)

CCommand_VCS_InputsOutputs::CCommand_VCS_InputsOutputs(DWORD commandId)
{
    InitCommand(commandId);
}

BOOL CCommand_VCS_InputsOutputs::InitCommand(DWORD commandId)
{
    ResetCommand();
    // The very rows of CCommand_VCS_Drive2, so that the gateways, which dispatch on the id alone,
    // see the same command from either class.
    const SharedCommandTable families[] = {DriveInputOutputCommands()};
    return DefineFromFamilies(*this, families, DRIVE2_COLUMN, commandId);
}
