#pragma once
// The writes a simulated dictionary's journal holds, each as its object, its value (the bytes
// little-endian) and whether the node refused it, in the order they reached the node.

#include <ostream>
#include <vector>

#include "WrapperWorld.h"

namespace journalwrites
{
struct Written
{
    WORD index;
    BYTE subIndex;
    uint64_t value;
    bool refused = false;
    bool operator==(const Written&) const = default;
};

inline void PrintTo(const Written& w, std::ostream* pOut)
{
    *pOut << std::hex << "0x" << w.index << ":" << int(w.subIndex) << "=" << w.value << (w.refused ? " refused" : "");
}

inline std::vector<Written> WritesOf(const wrapperworld::Journal& journal)
{
    std::vector<Written> writes;
    for (const auto& entry : zuna2test::EntriesOf(journal, wrapperworld::Kind::Write))
    {
        uint64_t value = 0;
        for (size_t i = entry.bytes.size(); i-- > 0;)
            value = (value << 8) | entry.bytes[i];
        writes.push_back({entry.index, entry.subIndex, value, entry.result != 0});
    }
    return writes;
}
} // namespace journalwrites
