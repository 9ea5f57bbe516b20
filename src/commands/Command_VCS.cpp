#include "commands/Command_VCS.h"

IMPLEMENT_SERIAL(CCommand_VCS, CCommandRoot, 1)

void CCommand_VCS::ResetCommand()
{
    CCommandRoot::ResetCommand();
    SetCommandInfo(std::string(), VIRTUAL_COMMAND_SET_LAYER, 0);
}

BOOL CCommand_VCS::SetCommandName(const std::string& name, DWORD commandId)
{
    return SetCommandInfo(name, VIRTUAL_COMMAND_SET_LAYER, commandId);
}
