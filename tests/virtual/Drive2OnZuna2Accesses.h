#pragma once
// The simulated drive's journal as the list of its whole object accesses (segments left out),
// for tests that check which objects a command read and wrote, in which order and with which
// values:
//
//   EXPECT_EQ(AccessesOf(world->DriveJournal()),
//             (Accesses{R(0x6041, 0), W(0x6040, 0, 0x0006), R(0x6041, 0)}));
//
// A written value is the number made of the bytes the drive received, least significant first:
// zero bytes that a transport adds above the object's width do not change it, a sign carried
// where it should not be shows as 0xFF bytes.

#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>
#include <vector>

#include "Drive2OnZuna2.h"

namespace zuna2test
{
struct SAccess
{
    Kind kind;
    WORD index;
    BYTE subIndex;
    // Writes: the value written; reads compare by object only.
    UINT64 value = 0;
    // The drive's answer: 0 or its abort code.
    DWORD result = 0;
};

inline bool operator==(const SAccess& a, const SAccess& b)
{
    return a.kind == b.kind && a.index == b.index && a.subIndex == b.subIndex &&
           a.result == b.result &&
           (a.kind != Kind::Write || a.value == b.value);
}

inline void PrintTo(const SAccess& a, std::ostream* pOut)
{
    *pOut << (a.kind == Kind::Write ? "W " : "R ") << std::hex << std::setfill('0') << "0x"
          << std::setw(4) << a.index << ":" << std::setw(2) << int(a.subIndex);
    if (a.kind == Kind::Write)
        *pOut << " = 0x" << a.value;
    if (a.result != 0)
        *pOut << " refused 0x" << std::hex << a.result;
    *pOut << std::dec;
}

using Accesses = std::vector<SAccess>;

inline SAccess R(WORD index, BYTE subIndex, DWORD result = 0)
{
    return SAccess{Kind::Read, index, subIndex, 0, result};
}

inline SAccess W(WORD index, BYTE subIndex, UINT64 value, DWORD result = 0)
{
    return SAccess{Kind::Write, index, subIndex, value, result};
}

inline UINT64 LittleEndianValue(const Bytes& bytes)
{
    UINT64 value = 0;
    for (size_t i = std::min<size_t>(bytes.size(), 8); i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

inline Accesses AccessesOf(const Journal& journal)
{
    Accesses accesses;
    for (const zsim::OdJournalEntry& entry : journal)
    {
        if (entry.kind == Kind::Write)
            accesses.push_back(
                W(entry.index, entry.subIndex, LittleEndianValue(entry.bytes), entry.result));
        else if (entry.kind == Kind::Read)
            accesses.push_back(R(entry.index, entry.subIndex, entry.result));
    }
    return accesses;
}

// The writes of the journal only.
inline Accesses WritesOf(const Journal& journal)
{
    Accesses writes;
    for (const SAccess& access : AccessesOf(journal))
        if (access.kind == Kind::Write)
            writes.push_back(access);
    return writes;
}

// Tests that run a command on a cleared journal and compare the accesses it made.
class Drive2OnZuna2AccessTest : public Drive2OnZuna2Test
{
protected:
    BOOL RunFresh(CCommandRoot& command)
    {
        world->Objects().ClearJournal();
        return world->Run(command);
    }
    Accesses Journaled() { return AccessesOf(world->DriveJournal()); }
    Accesses Writes() { return WritesOf(world->DriveJournal()); }
    // Sets an object as the drive itself would, without a journal entry.
    void Preset(WORD index, BYTE subIndex, UINT64 value)
    {
        ASSERT_TRUE(world->Objects().SetUnsigned(index, subIndex, value));
    }
    UINT64 Held(WORD index, BYTE subIndex)
    {
        return world->Objects().GetUnsigned(index, subIndex).value_or(0xDEADBEEF);
    }
};
} // namespace zuna2test
