#pragma once
// The catalogue is data: one row per command, one entry per parameter, read by DefineCommand.

#include <cstddef>
#include <initializer_list>
#include <span>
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

// Marks the column of a class that lacks a command of a shared table.
constexpr DWORD NO_COMMAND_ID = 0;

// A command that two classes define alike under ids of their own, such as the two generations of
// a drive: the definition is written once, with one id column per class.
struct SharedCommandDefinition
{
    DWORD ids[2];
    const char* name;
    std::initializer_list<ParameterDefinition> parameters;
    std::initializer_list<ParameterDefinition> returnParameters;
};

using CommandTable = std::span<const CommandDefinition>;
using SharedCommandTable = std::span<const SharedCommandDefinition>;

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

// The row whose id in the given column (0 or 1) is the id, or null; a class never knows
// NO_COMMAND_ID.
template <class Table>
const SharedCommandDefinition* FindSharedCommandDefinition(const Table& table, int column, DWORD id)
{
    if (id == NO_COMMAND_ID || column < 0 || column > 1)
        return nullptr;
    for (const SharedCommandDefinition& row : table)
    {
        if (row.ids[column] == id)
            return &row;
    }
    return nullptr;
}

// A preset as the little-endian bytes of its value, whatever the host's byte order.
struct PresetBytes
{
    BYTE bytes[sizeof(INT64)];

    const BYTE* Of(INT64 preset)
    {
        UINT64 value = static_cast<UINT64>(preset);
        for (BYTE& b : bytes)
        {
            b = static_cast<BYTE>(value & 0xFF);
            value >>= 8;
        }
        return bytes;
    }
    // The byte count for a value of the given length, never more than the preset holds.
    static DWORD Take(DWORD length) { return length < sizeof(INT64) ? length : DWORD(sizeof(INT64)); }
};

// Writes the presets of the parameters and of the return parameters, little-endian and cut to
// the length the type declares; a zero preset writes nothing. Definitions is a list of rows with
// a preset, in index order.
template <class Command, class Definitions>
void WritePresets(Command& command, const Definitions& parameters, const Definitions& returnParameters)
{
    PresetBytes bytes;
    const auto forEachPreset = [](const Definitions& definitions, auto write) {
        int index = 0;
        for (const auto& p : definitions)
        {
            if (p.preset != 0)
                write(index, p.preset);
            ++index;
        }
    };
    forEachPreset(parameters, [&](int index, INT64 preset) {
        command.SetParameterData(index, bytes.Of(preset), bytes.Take(command.GetParameterLength(index)));
    });
    forEachPreset(returnParameters, [&](int index, INT64 preset) {
        command.SetReturnParameterData(index, bytes.Of(preset), bytes.Take(command.GetReturnParameterLength(index)));
    });
}

// Names the command and declares its parameters and return parameters in index order, then writes
// the presets. The command must have been reset by its layer base first.
template <class Command>
void DefineCommand(Command& command, DWORD id, const char* name,
                   std::initializer_list<ParameterDefinition> parameters,
                   std::initializer_list<ParameterDefinition> returnParameters)
{
    command.SetCommandName(name, id);
    int index = 0;
    for (const ParameterDefinition& p : parameters)
    {
        if (p.hidden)
            command.AddParameterEx(index++, p.name, p.type, FALSE, FALSE);
        else
            command.AddParameter(index++, p.name, p.type);
    }
    index = 0;
    for (const ParameterDefinition& p : returnParameters)
        command.AddReturnParameter(index++, p.name, p.type);
    WritePresets(command, parameters, returnParameters);
}

template <class Command>
void DefineCommand(Command& command, const CommandDefinition& row)
{
    DefineCommand(command, row.id, row.name, row.parameters, row.returnParameters);
}

// Defines the command under the id of the given column.
template <class Command>
void DefineCommand(Command& command, const SharedCommandDefinition& row, int column)
{
    DefineCommand(command, row.ids[column], row.name, row.parameters, row.returnParameters);
}

// Defines the command from the first of the families that has the id; FALSE, leaving the command
// as it is, when none has it.
template <class Command>
BOOL DefineFromFamilies(Command& command, std::span<const CommandTable> families, DWORD id)
{
    for (CommandTable family : families)
    {
        if (const CommandDefinition* row = FindCommandDefinition(family, id))
        {
            DefineCommand(command, *row);
            return TRUE;
        }
    }
    return FALSE;
}

// The same for families shared between classes, by the ids of the given column.
template <class Command>
BOOL DefineFromFamilies(Command& command, std::span<const SharedCommandTable> families, int column, DWORD id)
{
    for (SharedCommandTable family : families)
    {
        if (const SharedCommandDefinition* row = FindSharedCommandDefinition(family, column, id))
        {
            DefineCommand(command, *row, column);
            return TRUE;
        }
    }
    return FALSE;
}

// What the InitCommand of a leaf class does: resets the command, then defines it from the first of
// the families that has the id.
template <class Command>
BOOL RedefineFromFamilies(Command& command, std::span<const CommandTable> families, DWORD id)
{
    command.ResetCommand();
    return DefineFromFamilies(command, families, id);
}
