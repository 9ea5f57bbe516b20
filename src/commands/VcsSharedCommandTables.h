#pragma once
// The families of the virtual command set that more than one class defines. Each is written once
// and read by every class that has it, so the definitions cannot drift apart.

#include <span>

#include "commands/CommandDefinition.h"

// Columns of the drive tables: the "DRIVE 2" id, then the "DRIVE" id (NO_COMMAND_ID where the
// first generation lacks the command).
constexpr int DRIVE2_COLUMN = 0;
constexpr int DRIVE_COLUMN = 1;

// Every family of both drive classes.
std::span<const SharedCommandTable> DriveCommandFamilies();
// The digital and analog input/output commands, which CCommand_VCS_InputsOutputs defines too
// under the "DRIVE 2" ids.
SharedCommandTable DriveInputOutputCommands();

// Columns of the CAN frame, NMT and LSS tables: the CCommand_VCS_CanOpen id, then the
// CCommand_VCS_Plc2 id.
constexpr int CANOPEN_COLUMN = 0;
constexpr int PLC2_COLUMN = 1;

std::span<const SharedCommandTable> CanFrameCommandFamilies();

// Resets the command and defines it from the drive families by the ids of the column.
template <class Command>
BOOL DefineDriveCommand(Command& command, int column, DWORD id)
{
    command.ResetCommand();
    return DefineFromFamilies(command, DriveCommandFamilies(), column, id);
}

// Resets the command and defines it from the class's own families or, when none has the id, from
// the CAN frame, NMT and LSS families by the ids of the column.
template <int column, class Command>
BOOL DefineWithCanFrames(Command& command, std::span<const CommandTable> families, DWORD id)
{
    if (RedefineFromFamilies(command, families, id))
        return TRUE;
    return DefineFromFamilies(command, CanFrameCommandFamilies(), column, id);
}
