#pragma once
// Row format of the protocol stack and interface commands. Their parameters need more than the
// device and virtual rows: element counts (SDO data, CAN frame data), parameters that are hidden
// but stay editable, fixed ones that stay visible, and hidden return parameters.

#include <initializer_list>
#include <string>

#include "commands/CommandDefinition.h"
#include "core/CoreTypes.h"

struct TransportParameterDefinition
{
    const char* name;
    DataType type;
    DWORD elementCount = 1;
    bool visible = true;
    bool editable = true;  // return parameters are never editable; ignored for them
    INT64 preset = 0;      // little-endian, cut to the value's length; zero writes nothing

    // Left out of a command description written with the visible-only flag.
    constexpr TransportParameterDefinition Hidden() const
    {
        TransportParameterDefinition p = *this;
        p.visible = false;
        return p;
    }
    constexpr TransportParameterDefinition Fixed() const
    {
        TransportParameterDefinition p = *this;
        p.editable = false;
        return p;
    }
    // Arrays are always visible and editable: no command of these layers needs otherwise.
    constexpr TransportParameterDefinition Elements(DWORD count) const
    {
        TransportParameterDefinition p = *this;
        p.elementCount = count;
        return p;
    }
    constexpr TransportParameterDefinition Preset(INT64 value) const
    {
        TransportParameterDefinition p = *this;
        p.preset = value;
        return p;
    }
};

struct TransportCommandDefinition
{
    DWORD id;
    const char* name;
    std::initializer_list<TransportParameterDefinition> parameters;
    std::initializer_list<TransportParameterDefinition> returnParameters;
};

// Resets the command through its layer base, then defines it from the row of the table that
// carries the id: name and id, parameters and return parameters in index order, then presets.
// FALSE, with the command left reset, when no row carries the id.
template <class Command, class Table>
BOOL InitTransportCommand(Command& command, const Table& table, DWORD commandId)
{
    command.ResetCommand();
    const TransportCommandDefinition* row = nullptr;
    for (const TransportCommandDefinition& candidate : table)
    {
        if (candidate.id == commandId)
        {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr)
        return FALSE;

    command.SetCommandName(row->name, row->id);
    int index = 0;
    for (const TransportParameterDefinition& p : row->parameters)
    {
        if (p.elementCount != 1)
            command.AddArrayParameter(index, p.name, p.type, p.elementCount);
        else if (p.visible && p.editable)
            command.AddParameter(index, p.name, p.type);
        else
            command.AddParameterEx(index, p.name, p.type, p.visible ? TRUE : FALSE, p.editable ? TRUE : FALSE);
        ++index;
    }
    index = 0;
    for (const TransportParameterDefinition& p : row->returnParameters)
    {
        if (p.elementCount != 1)
            command.AddArrayReturnParameter(index, p.name, p.type, p.elementCount);
        else if (p.visible)
            command.AddReturnParameter(index, p.name, p.type);
        else
            command.AddReturnParameterEx(index, p.name, p.type, FALSE);
        ++index;
    }

    WritePresets(command, row->parameters, row->returnParameters);
    return TRUE;
}
