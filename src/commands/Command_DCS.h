#pragma once
// Device commands (layer 3): one class per device family. A command id is the device number
// times 0x10000 plus a function code that means the same kind of command on every device.

#include <string>

#include "core/CommandRoot.h"

class CCommand_DCS : public CCommandRoot
{
    DECLARE_SERIAL(CCommand_DCS)

public:
    // Leaves the command undefined: empty name, layer id 0, command id 0.
    CCommand_DCS() = default;

    void ResetCommand();
    using CCommandRoot::SetCommandName;
    BOOL SetCommandName(const std::string& name, DWORD commandId);
};

class CCommand_DCS_Zuna : public CCommand_DCS
{
    DECLARE_SERIAL(CCommand_DCS_Zuna)

public:
    CCommand_DCS_Zuna() = default;
    explicit CCommand_DCS_Zuna(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

class CCommand_DCS_Orim : public CCommand_DCS
{
    DECLARE_SERIAL(CCommand_DCS_Orim)

public:
    CCommand_DCS_Orim() = default;
    explicit CCommand_DCS_Orim(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

class CCommand_DCS_Zuna2 : public CCommand_DCS
{
    DECLARE_SERIAL(CCommand_DCS_Zuna2)

public:
    CCommand_DCS_Zuna2() = default;
    explicit CCommand_DCS_Zuna2(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

class CCommand_DCS_Orim2 : public CCommand_DCS
{
    DECLARE_SERIAL(CCommand_DCS_Orim2)

public:
    CCommand_DCS_Orim2() = default;
    explicit CCommand_DCS_Orim2(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};
