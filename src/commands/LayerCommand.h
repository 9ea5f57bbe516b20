#pragma once
// What the command classes of every layer (virtual command set, device command set, protocol
// stacks, interfaces) share: the layer's base, whose reset and naming give every command the
// layer's id, and the leaf classes (one per virtual device, device family, protocol stack or
// interface), each of which defines a command from its own tables by the command's id.

#include <string>

#include "core/CommandRoot.h"

template <LayerId layer>
class TLayerCommand : public CCommandRoot
{
public:
    void ResetCommand()
    {
        CCommandRoot::ResetCommand();
        SetCommandInfo("", layer, 0);
    }

    using CCommandRoot::SetCommandName;
    BOOL SetCommandName(const std::string& name, DWORD commandId)
    {
        return SetCommandInfo(name, layer, commandId);
    }
};

// A leaf class: undefined when made without an id, defined by InitCommand (FALSE for an id its
// table does not have).
#define ZUNA_DECLARE_LAYER_COMMAND(class_name, base_name) \
    class class_name : public base_name                   \
    {                                                     \
        DECLARE_SERIAL(class_name)                        \
                                                          \
    public:                                               \
        class_name() = default;                           \
        explicit class_name(DWORD commandId);             \
                                                          \
        BOOL InitCommand(DWORD commandId);                \
    };

// Implements the leaf's serial class (schema 1), its constructor and InitCommand:
// define(*this, table, commandId) resets the command and, when the table has the id, defines it
// from that row.
#define ZUNA_IMPLEMENT_LAYER_COMMAND(class_name, base_name, define, table)    \
    IMPLEMENT_SERIAL(class_name, base_name, 1)                                \
    class_name::class_name(DWORD commandId) { InitCommand(commandId); }       \
    BOOL class_name::InitCommand(DWORD commandId) { return define(*this, table, commandId); }
