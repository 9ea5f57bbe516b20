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
