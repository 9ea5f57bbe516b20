#pragma once
// The input/output commands of the drives, under the ids of "DRIVE 2".

#include "commands/Command_VCS.h"

class CCommand_VCS_InputsOutputs : public CCommand_VCS
{
    DECLARE_SERIAL(CCommand_VCS_InputsOutputs)

public:
    CCommand_VCS_InputsOutputs() = default;
    // Defined by InitCommand; an id foreign to the class leaves the command undefined.
    explicit CCommand_VCS_InputsOutputs(DWORD commandId);

    // Defines the command with the id from scratch; false, with the command left undefined, when
    // the class does not know the id.
    BOOL InitCommand(DWORD commandId);
};
