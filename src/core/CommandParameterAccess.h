#pragma once
// Typed reads and writes of a command's parameters and return parameters by index, as the
// gateways use them when they turn one command into another.

#include <cstddef>
#include <vector>

#include "core/CommandRoot.h"

template <class T>
T ReadParameter(CCommandRoot* pCommand, int index)
{
    T value{};
    pCommand->GetParameterData(index, &value, sizeof(value));
    return value;
}

// The whole octet parameter, as long as it is.
inline std::vector<BYTE> ReadOctets(CCommandRoot* pCommand, int index)
{
    std::vector<BYTE> data(pCommand->GetParameterLength(index));
    if (!data.empty())
        pCommand->GetParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

// Sets the parameter from a value of the parameter's own type.
template <class T>
void WriteParameter(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class T>
void SetReturn(CCommandRoot* pCommand, int index, T value)
{
    pCommand->SetReturnParameterData(index, &value, sizeof(value));
}

inline void SetReturnOctets(CCommandRoot* pCommand, int index, const BYTE* pData, size_t size)
{
    pCommand->SetReturnParameterData(index, size ? pData : nullptr, static_cast<DWORD>(size));
}

inline void SetReturnOctets(CCommandRoot* pCommand, int index, const std::vector<BYTE>& data)
{
    SetReturnOctets(pCommand, index, data.data(), data.size());
}
