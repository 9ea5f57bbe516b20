/*
 * Keeps a device's error list wholly in its object dictionary: one function lays out the entries
 * with their access checks, the other finds the capacity by probing which entries exist and shifts
 * the list.
 */
#include "sim/devices/ErrorHistory.h"

#include <algorithm>

namespace zsim
{
namespace
{
constexpr uint16_t k_HistoryIndex = 0x1003;

uint8_t Count(const ObjectDictionary& objects)
{
    return static_cast<uint8_t>(objects.GetUnsigned(k_HistoryIndex, 0).value_or(0));
}
} // namespace

void AddErrorHistory(ObjectDictionary& objects, uint8_t capacity, const std::vector<uint32_t>& errors)
{
    capacity = std::clamp<uint8_t>(capacity, 1, 254);
    const size_t count = std::min<size_t>(errors.size(), capacity);
    objects.Add(k_HistoryIndex, 0, OdAccess::ReadWrite, 1, count, "Number of errors");
    objects.OnWrite(k_HistoryIndex, 0, [](const OdEntry&, const std::vector<uint8_t>& value) {
        return std::all_of(value.begin(), value.end(), [](uint8_t b) { return b == 0; }) ? 0u
                                                                                          : SdoAbort::kValueRange;
    });
    for (uint8_t sub = 1; sub <= capacity; ++sub)
    {
        objects.Add(k_HistoryIndex, sub, OdAccess::ReadOnly, 4, sub <= count ? errors[sub - 1u] : 0,
                    "Standard error field");
        // The count is looked up at each read, so a count of 0 hides the old codes without
        // clearing them. The handler refers to the dictionary, which must not move.
        objects.OnRead(k_HistoryIndex, sub, [&objects, sub](const OdEntry&, std::vector<uint8_t>&) {
            return sub > Count(objects) ? SdoAbort::kNoData : 0u;
        });
    }
}

void AddError(ObjectDictionary& objects, uint32_t code)
{
    uint8_t capacity = 0;
    while (capacity < 254 && objects.Has(k_HistoryIndex, static_cast<uint8_t>(capacity + 1)))
        ++capacity;
    if (capacity == 0)
        return;
    const uint8_t count = std::min<uint8_t>(Count(objects), capacity);
    // Goes from the highest entry down, so no code is overwritten before it is copied. With
    // capacity 5 and 3 errors, 3 moves to 4, 2 to 3, 1 to 2; with 5 errors it starts at 4 and the
    // oldest is lost.
    for (uint8_t sub = std::min<uint8_t>(count, capacity - 1); sub >= 1; --sub)
        objects.Set(k_HistoryIndex, static_cast<uint8_t>(sub + 1), *objects.Get(k_HistoryIndex, sub));
    objects.SetUnsigned(k_HistoryIndex, 1, code);
    objects.SetUnsigned(k_HistoryIndex, 0, std::min<uint8_t>(count + 1, capacity));
}
} // namespace zsim
