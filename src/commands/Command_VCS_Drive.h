#pragma once
// The commands of the virtual device "DRIVE", the first drive generation: a subset of those of
// "DRIVE 2", with the same definitions under ids of its own.

#include "commands/Command_VCS.h"

class CCommand_VCS_Drive : public CCommand_VCS
{
    DECLARE_SERIAL(CCommand_VCS_Drive)

public:
    CCommand_VCS_Drive() = default;
    // Defined by InitCommand; an id foreign to the class leaves the command undefined.
    explicit CCommand_VCS_Drive(DWORD commandId);

    // Defines the command with the id from scratch; false, with the command left undefined, when
    // the class does not know the id.
    BOOL InitCommand(DWORD commandId);
};
