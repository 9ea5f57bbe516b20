#pragma once
// The commands of the virtual device "DRIVE 2", the second drive generation.

#include "commands/Command_VCS.h"

class CCommand_VCS_Drive2 : public CCommand_VCS
{
    DECLARE_SERIAL(CCommand_VCS_Drive2)

public:
    CCommand_VCS_Drive2() = default;
    // Defined by InitCommand; an id foreign to the class leaves the command undefined.
    explicit CCommand_VCS_Drive2(DWORD commandId);

    // Defines the command with the id from scratch; false, with the command left undefined, when
    // the class does not know the id.
    BOOL InitCommand(DWORD commandId);
};
