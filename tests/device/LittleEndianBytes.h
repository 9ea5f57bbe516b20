#pragma once

// Little-endian byte helpers for the scripted replies of the device tests.

#include <vector>

#include "platform/Types.h"

inline void AppendU16(std::vector<BYTE>& bytes, WORD value)
{
    bytes.push_back(static_cast<BYTE>(value));
    bytes.push_back(static_cast<BYTE>(value >> 8));
}

inline void AppendU32(std::vector<BYTE>& bytes, DWORD value)
{
    AppendU16(bytes, static_cast<WORD>(value));
    AppendU16(bytes, static_cast<WORD>(value >> 16));
}
