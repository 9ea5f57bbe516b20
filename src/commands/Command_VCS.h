#pragma once
// Base of the commands of the virtual command set, the layer that the exported functions speak.

#include <string>

#include "core/CommandRoot.h"

class CCommand_VCS : public CCommandRoot
{
    DECLARE_SERIAL(CCommand_VCS)

public:
    // Constructs the command root only: the command stays undefined, with layer id 0, until a leaf
    // class defines it.
    CCommand_VCS() = default;
    ~CCommand_VCS() override = default;

    // Undefines the command (name, id, parameters, status, error) and gives it this layer's id.
    void ResetCommand();

    using CCommandRoot::SetCommandName;
    // Names the command and gives it the id and this layer's id.
    BOOL SetCommandName(const std::string& name, DWORD commandId);
};
