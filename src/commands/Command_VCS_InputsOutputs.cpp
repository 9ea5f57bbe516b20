#include "commands/Command_VCS_InputsOutputs.h"

#include "commands/VcsSharedCommandTables.h"

namespace
{
// The very rows of CCommand_VCS_Drive2, so that the gateways, which dispatch on the id alone, see
// the same command from either class.
BOOL DefineInputOutputCommand(CCommand_VCS& command, int column, DWORD id)
{
    command.ResetCommand();
    const SharedCommandTable families[] = {DriveInputOutputCommands()};
    return DefineFromFamilies(command, families, column, id);
}
} // namespace

ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_VCS_InputsOutputs, CCommand_VCS, DefineInputOutputCommand, DRIVE2_COLUMN)
