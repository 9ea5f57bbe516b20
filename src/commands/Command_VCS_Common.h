#pragma once
// Device error handling and version, for drives and programmable controllers alike.

#include "commands/Command_VCS.h"

class CCommand_VCS_Common : public CCommand_VCS
{
    DECLARE_SERIAL(CCommand_VCS_Common)

public:
    CCommand_VCS_Common() = default;
    // Defined by InitCommand; an id foreign to the class leaves the command undefined.
    explicit CCommand_VCS_Common(DWORD commandId);

    // Defines the command with the id from scratch; false, with the command left undefined, when
    // the class does not know the id.
    BOOL InitCommand(DWORD commandId);
};
