#pragma once
// Protocol stack commands (layer 2): one class per protocol stack, each command one unit of
// its protocol.

#include <string>

#include "core/CommandRoot.h"

class CCommand_PS : public CCommandRoot
{
    DECLARE_SERIAL(CCommand_PS)

public:
    // Unlike the upper layers, a fresh protocol stack command already carries its layer id.
    CCommand_PS();

    void ResetCommand();
    using CCommandRoot::SetCommandName;
    BOOL SetCommandName(const std::string& name, DWORD commandId);
};

// Stack "CANopen": SDO transfers, NMT, raw CAN frames and LSS frames.
class CCommand_PS_CANopen : public CCommand_PS
{
    DECLARE_SERIAL(CCommand_PS_CANopen)

public:
    CCommand_PS_CANopen() = default;
    explicit CCommand_PS_CANopen(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

// Stack "TARLO_RS232", the first serial protocol.
class CCommand_PS_TarloSerialV1 : public CCommand_PS
{
    DECLARE_SERIAL(CCommand_PS_TarloSerialV1)

public:
    CCommand_PS_TarloSerialV1() = default;
    explicit CCommand_PS_TarloSerialV1(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

// Stack "TARLO SERIAL V2".
class CCommand_PS_TarloSerialV2 : public CCommand_PS
{
    DECLARE_SERIAL(CCommand_PS_TarloSerialV2)

public:
    CCommand_PS_TarloSerialV2() = default;
    explicit CCommand_PS_TarloSerialV2(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};

// Stack "INFOTEAM SERIAL", the programmable controller's serial protocol.
class CCommand_PS_InfoteamSerial : public CCommand_PS
{
    DECLARE_SERIAL(CCommand_PS_InfoteamSerial)

public:
    CCommand_PS_InfoteamSerial() = default;
    explicit CCommand_PS_InfoteamSerial(DWORD commandId);

    BOOL InitCommand(DWORD commandId);
};
