#pragma once
// Small helpers that several interface tests share.

#include <vector>

#include "core/CommandRoot.h"

inline constexpr char k_V2[] = "TARLO SERIAL V2";

inline DWORD CommandCode(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

inline std::vector<BYTE> ReturnedData(CCommandRoot& command)
{
    std::vector<BYTE> data(command.GetReturnParameterLength(0));
    if (!data.empty())
        command.GetReturnParameterData(0, data.data(), static_cast<DWORD>(data.size()));
    return data;
}
