#pragma once
// A device command written as a row of a test table: its id and its parameters as little-endian
// bytes, in order; run on a device handle with a 2000 ms time-out.

#include <memory>
#include <vector>

#include "commands/Command_DCS.h"
#include "device/DeviceCommandSetManager.h"

namespace commandrows
{
using Bytes = std::vector<BYTE>;

inline Bytes U8(BYTE value) { return {value}; }
inline Bytes U16(WORD value) { return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)}; }
inline Bytes U32(DWORD value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

struct SCommand
{
    DWORD id = 0;
    std::vector<Bytes> parameters;
};

struct SOutcome
{
    BOOL result = FALSE;
    DWORD errorCode = 0;
};

// The command of the family its id names (the id's high word).
inline std::unique_ptr<CCommandRoot> Make(const SCommand& row)
{
    std::unique_ptr<CCommandRoot> command;
    switch (row.id >> 16)
    {
    case 0: command = std::make_unique<CCommand_DCS_Zuna>(row.id); break;
    case 1: command = std::make_unique<CCommand_DCS_Orim>(row.id); break;
    case 2: command = std::make_unique<CCommand_DCS_Zuna2>(row.id); break;
    default: command = std::make_unique<CCommand_DCS_Orim2>(row.id); break;
    }
    for (size_t i = 0; i < row.parameters.size(); ++i)
        command->SetParameterData(static_cast<int>(i), row.parameters[i].data(),
                                  static_cast<DWORD>(row.parameters[i].size()));
    command->SetTimeout(2000);
    return command;
}

inline SOutcome Execute(CDeviceCommandSetManager& manager, HANDLE handle, const SCommand& row)
{
    std::unique_ptr<CCommandRoot> command = Make(row);
    SOutcome outcome;
    outcome.result = manager.ExecuteCommand(command.get(), handle, nullptr);
    command->GetErrorCode(&outcome.errorCode);
    return outcome;
}
} // namespace commandrows
