/*
 * Moves typed values and octet strings in and out of a CCommandRoot by parameter index, so that a
 * test states only index and value. Set and Returned copy the raw bytes of T, so the template
 * argument decides how many bytes are passed.
 */
#pragma once
// Parameter access for the translation tests of the serial device gateways.

#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"

#include "LittleEndianBytes.h"

namespace serial_translation
{
using Bytes = std::vector<BYTE>;
// The scripted managers return FALSE for a null handle, so this only has to be non-null.
inline HANDLE StackHandle() { return reinterpret_cast<HANDLE>(0x20001); }

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

inline void SetOctets(CCommandRoot& command, int index, const Bytes& data)
{
    command.SetParameterData(index, data.data(), static_cast<DWORD>(data.size()));
}

template <class T>
T Returned(CCommandRoot& command, int index)
{
    // Zeroed first, so a failed read does not return an indeterminate value.
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

inline Bytes ReturnedOctets(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if (!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

inline DWORD ErrorCode(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

inline std::string ErrorText(const CCommandRoot& command)
{
    const CErrorInfo* pError = command.GetHeldErrorInfo();
    // Without a held error the text is empty.
    return pError && pError->GetError() ? pError->GetError()->GetErrorText() : "";
}
} // namespace serial_translation
