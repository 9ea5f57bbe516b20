#pragma once
// Writes compound files for the tests: a tree of storages and streams, in version 3 (512-byte
// sectors) or 4 (4096-byte sectors), streams below 4096 bytes in the mini stream, the FAT listed
// in the header and, past 109 FAT sectors, in DIFAT sectors. The layout of the bytes written is
// kept, so that a test can break one table on purpose.

#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace package_test
{
struct SNode
{
    std::string name; // in the narrow code page
    bool storage = true;
    std::string data;
    std::vector<SNode> children;
};

inline SNode Storage(std::string name, std::vector<SNode> children = {})
{
    return SNode{std::move(name), true, {}, std::move(children)};
}

inline SNode Stream(std::string name, std::string data)
{
    return SNode{std::move(name), false, std::move(data), {}};
}

// Bytes 0, 1, 2 ... 250, 0, 1 ...: a content in which a misplaced sector shows.
std::string Pattern(size_t size, unsigned seed = 0);

class CPackageWriter
{
public:
    explicit CPackageWriter(int version = 3) : m_version(version) {}

    // The elements of the root storage.
    std::vector<SNode> root;

    std::vector<BYTE> Build();

    // Where things went in the last Build. Paths are the element names joined by '\'.
    UINT SectorSize() const { return m_version == 4 ? 4096u : 512u; }
    DWORD EntryId(const std::string& path) const { return m_ids.at(path); }
    size_t EntryOffset(DWORD id) const;
    size_t FatEntryOffset(DWORD sector) const;
    size_t MiniFatEntryOffset(DWORD miniSector) const;
    // The first sector of a stream (in the mini stream for a small one) or of the mini stream
    // (path "").
    DWORD StartSector(const std::string& path) const { return m_starts.at(path); }

    // Field offsets within a directory entry.
    static constexpr size_t leftSibling = 0x44;
    static constexpr size_t rightSibling = 0x48;
    static constexpr size_t childEntry = 0x4C;
    static constexpr size_t streamSize = 0x78;

private:
    int m_version;
    DWORD m_directoryStart = 0;
    DWORD m_miniFatStart = 0;
    std::map<std::string, DWORD> m_ids;
    std::map<std::string, DWORD> m_starts;
};

void PutDword(std::vector<BYTE>& bytes, size_t offset, DWORD value);
} // namespace package_test
