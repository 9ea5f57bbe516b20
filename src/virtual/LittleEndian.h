#pragma once
// Values as the devices' objects carry them: least significant byte first. The object access and
// the handlers' courses both turn bytes into values and back; this is the one way they do it.

#include <algorithm>
#include <array>

#include "core/CoreTypes.h"

namespace LittleEndian
{
// The value of the first `width` bytes (at most eight are read).
inline UINT64 ValueOf(const BYTE* pBytes, DWORD width)
{
    UINT64 value = 0;
    for (DWORD i = std::min<DWORD>(width, 8); i > 0; --i)
        value = (value << 8) | pBytes[i - 1];
    return value;
}

// The value's eight bytes, least significant first.
inline std::array<BYTE, 8> BytesOf(UINT64 value)
{
    std::array<BYTE, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
}
} // namespace LittleEndian
