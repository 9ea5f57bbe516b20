#pragma once
// What the simulated devices' object tables and hooks have in common: the rows of a table of
// objects, the "save"/"load" signatures that guard a store or a restore, and the little-endian
// readings of an object's value bytes. For the devices' own sources, not for tests.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
// One object of a device's table, as ObjectDictionary::Add takes it.
struct OdRow
{
    uint16_t index;
    uint8_t subIndex;
    OdAccess access;
    uint8_t width;
    uint64_t value;
    const char* name;
};

// Short enough to keep a table's rows on one line each.
inline constexpr OdAccess RO = OdAccess::ReadOnly;
inline constexpr OdAccess RW = OdAccess::ReadWrite;

// What a configuration object of an input or output holds when it carries no functionality.
inline constexpr uint64_t k_NoFunctionality = 15;

// The controlword of a drive's device profile.
inline constexpr uint16_t k_ControlwordIndex = 0x6040;

// The signatures a store or a restore must be given ("save", "load").
inline constexpr uint32_t k_SaveSignature = 0x65766173;
inline constexpr uint32_t k_LoadSignature = 0x64616F6C;

// The 16-bit little-endian field at `position`; 0 where the bytes end before it.
inline uint16_t U16At(const std::vector<uint8_t>& bytes, size_t position)
{
    return position + 1 < bytes.size()
               ? static_cast<uint16_t>(bytes[position] | (bytes[position + 1] << 8))
               : 0;
}

// A written value as an unsigned number, from its first eight bytes at most.
inline uint64_t UnsignedValue(const std::vector<uint8_t>& bytes)
{
    uint64_t value = 0;
    for (size_t i = std::min<size_t>(bytes.size(), 8); i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

// A write hook that takes a store or restore only with its signature in the first four bytes.
inline ObjectDictionary::WriteHook StoreSignature(uint32_t expected)
{
    return [expected](const OdEntry&, const std::vector<uint8_t>& value)
    {
        const bool given =
            value.size() >= 4 && (value[0] | value[1] << 8 | value[2] << 16 |
                                  static_cast<uint32_t>(value[3]) << 24) == expected;
        return given ? 0u : SdoAbort::kStoreFailed;
    };
}
} // namespace zsim
