#pragma once
// The catalogue is data: one row per command, one entry per parameter, read by DefineCommand.

#include <initializer_list>
#include <string>

#include "core/CoreTypes.h"

struct ParameterDefinition
{
    const char* name;
    DataType type;
    // Written with the type's length once all parameters are declared; zero leaves the value as
    // declared (zero bytes, an empty octet string).
    INT64 preset = 0;
    // Hidden parameters are neither visible nor editable but keep their place in the index order.
    bool hidden = false;
};

struct CommandDefinition
{
    DWORD id;
    const char* name;
    std::initializer_list<ParameterDefinition> parameters;
    std::initializer_list<ParameterDefinition> returnParameters;
};

// The row of the table that defines the id, or null.
template <class Table>
const CommandDefinition* FindCommandDefinition(const Table& table, DWORD id)
{
    for (const CommandDefinition& row : table)
    {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Names the command and declares its parameters and return parameters in index order, then writes
// the presets. The command must have been reset by its layer base first.
template <class Command>
void DefineCommand(Command& command, const CommandDefinition& row)
{
    command.SetCommandName(row.name, row.id);
    int index = 0;
    for (const ParameterDefinition& p : row.parameters)
    {
        if (p.hidden)
            command.AddParameterEx(index++, p.name, p.type, FALSE, FALSE);
        else
            command.AddParameter(index++, p.name, p.type);
    }
    index = 0;
    for (const ParameterDefinition& p : row.returnParameters)
        command.AddReturnParameter(index++, p.name, p.type);

    // Presets are little-endian, cut to the length the type declares.
    index = 0;
    for (const ParameterDefinition& p : row.parameters)
    {
        if (p.preset != 0)
            command.SetParameterData(index, &p.preset, command.GetParameterLength(index));
        ++index;
    }
    index = 0;
    for (const ParameterDefinition& p : row.returnParameters)
    {
        if (p.preset != 0)
            command.SetReturnParameterData(index, &p.preset, command.GetReturnParameterLength(index));
        ++index;
    }
}
