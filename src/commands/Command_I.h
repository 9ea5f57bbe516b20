#pragma once
// Interface commands (layer 1): raw bytes for serial ports and USB devices, raw frames for CAN
// adapters.

#include <string>

#include "core/CommandRoot.h"

class CCommand_I : public CCommandRoot
{
    DECLARE_SERIAL(CCommand_I)

public:
    // Unlike the upper layers, a fresh interface command already carries its layer id.
    CCommand_I();

    void ResetCommand();
    using CCommandRoot::SetCommandName;
    BOOL SetCommandName(const std::string& name, DWORD commandId);
};

class CCommand_I_RS232 : public CCommand_I
{
    DECLARE_SERIAL(CCommand_I_RS232)

public:
    CCommand_I_RS232() = default;
    explicit CCommand_I_RS232(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

class CCommand_I_CAN : public CCommand_I
{
    DECLARE_SERIAL(CCommand_I_CAN)

public:
    CCommand_I_CAN() = default;
    explicit CCommand_I_CAN(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

class CCommand_I_USB : public CCommand_I
{
    DECLARE_SERIAL(CCommand_I_USB)

public:
    CCommand_I_USB() = default;
    explicit CCommand_I_USB(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};
