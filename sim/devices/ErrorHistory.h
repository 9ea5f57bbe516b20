#pragma once
// The error history of a simulated device (0x1003, as CiA 301 keeps it): sub-index 0 holds the
// number of errors, 1 the newest, 2 the one before it, and so on up to the capacity, beyond
// which the oldest falls off. A read of a sub-index above the number of errors is answered as a
// CiA 301 device answers it, with the abort 0x08000024 "no data available"; one above the
// capacity does not exist (0x06090011). Writing 0 to sub-index 0 empties the history; any other
// value is refused (0x06090030).

#include <cstdint>
#include <vector>

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
// Adds 0x1003 with `capacity` entries (1 to 254), holding `errors` (newest first).
void AddErrorHistory(ObjectDictionary& objects, uint8_t capacity, const std::vector<uint32_t>& errors);
// A new error at sub-index 1.
void AddError(ObjectDictionary& objects, uint32_t code);
} // namespace zsim
