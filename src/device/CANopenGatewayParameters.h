#pragma once
// How the device gateways to the "CANopen" stack read their device commands' parameters and
// the CANopen commands' answers.

#include <algorithm>
#include <vector>

#include "core/CommandParameterAccess.h"
#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "device/GatewayHelpers.h"

// An unsigned parameter of any width up to 4 bytes, little-endian; 0 when missing. Reading by
// the parameter's own length keeps a 16-bit read of an 8-bit parameter in bounds.
inline DWORD ReadUnsigned(CCommandRoot* pCommand, int index)
{
    BYTE bytes[4] = {};
    // One look-up for the length and the bytes: every object command reads several of these.
    const CParameterInfo* pInfo = pCommand->GetParameterInfo();
    if(const CParameter* pParameter = pInfo ? pInfo->FindParameter(index) : nullptr)
        if(const DWORD length = std::min<DWORD>(pParameter->GetLength(), 4))
            pParameter->GetData(bytes, length);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// count bytes of the octet parameter, zero-padded when it holds fewer.
inline std::vector<BYTE> ReadOctets(CCommandRoot* pCommand, int index, size_t count)
{
    std::vector<BYTE> data = ReadOctets(pCommand, index);
    data.resize(count, 0);
    return data;
}

template <class T> void GetReturn(CCommandRoot* pCommand, int index, T* pValue)
{
    *pValue = T{};
    pCommand->GetReturnParameterData(index, pValue, sizeof(T));
}

// The return parameters from first on, one into each target (GetReturn).
template <class... T> void GetReturns(CCommandRoot* pCommand, int first, T*... pValues)
{
    int index = first;
    (GetReturn(pCommand, index++, pValues), ...);
}

// An octet parameter among the values of SetParameters; null data when empty.
struct SOctets
{
    const BYTE* pData;
    DWORD size;
};
inline SOctets OctetsOf(const std::vector<BYTE>& data)
{
    return {data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size())};
}

inline void SetCommandParameter(CCommandRoot* pCommand, int index, SOctets octets)
{
    pCommand->SetParameterData(index, octets.pData, octets.size);
}

// The command's parameters from 0 on, one from each value, each as wide as its value's type.
template <class... T> void SetParameters(CCommandRoot* pCommand, T... values)
{
    int index = 0;
    (SetCommandParameter(pCommand, index++, values), ...);
}

// The error code a device command returns for a lower failure: 0 when none.
inline DWORD CodeOf(const CErrorInfo& error) { return error.GetErrorCode(); }
