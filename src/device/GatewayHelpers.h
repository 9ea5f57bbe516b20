#pragma once
// What several device gateways need alike: the size of a CAN frame's data, the NMT services
// that reset a node, and the parameter accesses the core's helpers leave out.

#include <cstddef>
#include <vector>

#include "core/CommandRoot.h"

constexpr size_t k_CanDataSize = 8;

// NMT services after which a node does not answer.
inline bool IsResetService(DWORD commandSpecifier)
{
    return commandSpecifier == 0x81 || commandSpecifier == 0x82;
}

template <class T>
void SetCommandParameter(CCommandRoot* pCommand, int index, T value)
{
    pCommand->SetParameterData(index, &value, sizeof(value));
}

// The whole octet return parameter, as long as it is.
inline std::vector<BYTE> GetReturnOctets(CCommandRoot* pCommand, int index)
{
    std::vector<BYTE> data(pCommand->GetReturnParameterLength(index));
    if (!data.empty())
        pCommand->GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}
