/*
 * Defines the "PLC 2" commands, combining tables of its own with the CAN frame and LSS rows shared
 * with the CANopen class. InitCommand passes the id to DefineWithCanFrames, whose PLC2_COLUMN
 * selects the second id of each shared row. The order of return parameters is not uniform across
 * classes: GetVariable returns nbOfBytesRead before data, whereas GetObject of the CANopen class
 * returns data first, so positions cannot be carried over from one to the other.
 */
#include "commands/Command_VCS_Plc2.h"

#include "commands/VcsSharedCommandTables.h"

namespace
{
// Boot-up behaviour.
constexpr CommandDefinition BOOTUP_COMMANDS[] = {
    {0x400001, "SetBootupBehavior", {{"programControl", ODT_UINT16}}, {}},
    {0x400002, "GetBootupBehavior", {}, {{"programControl", ODT_UINT16}}},
};

// Program control.
constexpr CommandDefinition PROGRAM_CONTROL_COMMANDS[] = {
    {0x400021, "ColdstartPlc", {}, {}},
    {0x400022, "WarmstartPlc", {}, {}},
    {0x400023, "HotstartPlc", {}, {}},
    {0x400024, "StopPlc", {}, {}},
    {0x400025, "GetPlcStatus",
     {},
     {{"isProgramRunning", ODT_BOOLEAN}, {"isProgramAvailable", ODT_BOOLEAN}}},
    {0x400026, "ErasePlc", {}, {}},
};

// Variables, addressed by name.
constexpr CommandDefinition VARIABLE_COMMANDS[] = {
    {0x400030, "InitVariableTable",
     {{"length", ODT_UINT16}, {"projectPathName", ODT_OCTET_STRING}},
     {}},
    {0x400031, "SetVariable",
     {{"nameLength", ODT_UINT32}, {"variableName", ODT_OCTET_STRING},
      {"nbOfBytesToWrite", ODT_UINT32}, {"data", ODT_OCTET_STRING}},
     {{"nbOfBytesWritten", ODT_UINT32}}},
    {0x400032, "GetVariable",
     {{"nameLength", ODT_UINT32}, {"variableName", ODT_OCTET_STRING},
      {"nbOfBytesToRead", ODT_UINT32}},
     {{"nbOfBytesRead", ODT_UINT32}, {"data", ODT_OCTET_STRING}}},
};

// Process inputs and outputs, by element and by bit.
constexpr CommandDefinition PROCESS_ACCESS_COMMANDS[] = {
    {0x400040, "SetProcessInput",
     {{"processInputType", ODT_UINT16}, {"elementNumber", ODT_UINT8},
      {"nbOfBytesToWrite", ODT_UINT32}, {"data", ODT_OCTET_STRING}},
     {{"nbOfBytesWritten", ODT_UINT32}}},
    {0x400041, "GetProcessOutput",
     {{"processOutputType", ODT_UINT16}, {"elementNumber", ODT_UINT8},
      {"nbOfBytesToRead", ODT_UINT32}},
     {{"nbOfBytesRead", ODT_UINT32}, {"data", ODT_OCTET_STRING}}},
    {0x400042, "SetProcessInputBit",
     {{"processInputType", ODT_UINT16}, {"elementNumber", ODT_UINT8}, {"bitNumber", ODT_UINT8},
      {"bitState", ODT_UINT8}},
     {}},
    {0x400043, "GetProcessOutputBit",
     {{"processOutputType", ODT_UINT16}, {"elementNumber", ODT_UINT8}, {"bitNumber", ODT_UINT8}},
     {{"bitState", ODT_UINT8}}},
};

// Process image.
constexpr CommandDefinition PROCESS_IMAGE_COMMANDS[] = {
    {0x400050, "SetProcessInputImage",
     {{"selectionStart", ODT_UINT32}, {"selectionLength", ODT_UINT32}, {"data", ODT_OCTET_STRING}},
     {}},
    {0x400051, "GetProcessOutputImage",
     {{"selectionStart", ODT_UINT32}, {"selectionLength", ODT_UINT32}},
     {{"data", ODT_OCTET_STRING}}},
};

// Serial number and base sector version.
constexpr CommandDefinition PLC_IDENTIFICATION_COMMANDS[] = {
    {0x400080, "GetBaseSectorVersion", {}, {{"baseSectorVersion", ODT_UINT16}}},
    {0x400081, "GetSerialNumber", {}, {{"serialNumber", ODT_UINT64}}},
};

// Holds only the tables this class owns; a new one takes effect once it is listed here. The ids
// 0x400060 to 0x400063 and 0x400070 to 0x400071 are absent because the shared rows supply them, so
// a new row must not reuse them. As an example, 0x400025 is found in PROGRAM_CONTROL_COMMANDS and
// yields GetPlcStatus, with no parameters and two booleans returned.
constexpr CommandTable PLC2_FAMILIES[] = {
    BOOTUP_COMMANDS,        PROGRAM_CONTROL_COMMANDS, VARIABLE_COMMANDS,
    PROCESS_ACCESS_COMMANDS, PROCESS_IMAGE_COMMANDS,   PLC_IDENTIFICATION_COMMANDS,
};
} // namespace

// CAN frames, NMT and LSS are those of CCommand_VCS_CanOpen under ids of this class.
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_VCS_Plc2, CCommand_VCS, DefineWithCanFrames<PLC2_COLUMN>, PLC2_FAMILIES)
