/*
 * Turns a tree of storages and streams into the bytes of a compound file. Build first flattens the
 * tree into numbered directory entries, then packs small streams into the mini stream, works out
 * how many sectors each table takes and chains them in the FAT. The sectors follow the header in a
 * fixed order: FAT, DIFAT, directory, mini FAT, mini stream, large streams. The directory entries
 * and the header come last, because they hold start sectors known only after that layout. Build
 * keeps the ids and starts of its last run, and the offset methods for the directory and the mini
 * FAT give meaningful results only after it.
 */
#include "plc/PackageWriter.h"

#include <algorithm>
#include <functional>

#include "platform/CodePage.h"

namespace package_test
{
namespace
{
// These markers sit at the top of the DWORD range, above the sector numbers and entry ids used.
// freeSector and noStream share a value but belong to different tables: sector lists and directory
// links.
constexpr DWORD freeSector = 0xFFFFFFFF;
constexpr DWORD endOfChain = 0xFFFFFFFE;
constexpr DWORD fatSector = 0xFFFFFFFD;
constexpr DWORD difatSector = 0xFFFFFFFC;
constexpr DWORD noStream = 0xFFFFFFFF;

// The narrow name as UTF-16 (the test names stay in the basic plane).
std::u16string Utf16(const std::string& ansi)
{
    const std::string utf8 = AnsiToUtf8(ansi);
    std::u16string out;
    for (size_t i = 0; i < utf8.size();)
    {
        // The unsigned cast keeps bytes above 0x7F positive for the comparisons below.
        // Continuation bytes are read without a check, so the UTF-8 must be well formed: C3 A9
        // gives 3 << 6 | 0x29 = 0xE9.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t code = c;
        size_t length = 1;
        if (c >= 0xE0)
        {
            code = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
            length = 3;
        }
        else if (c >= 0xC0)
        {
            code = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            length = 2;
        }
        out += static_cast<char16_t>(code);
        i += length;
    }
    return out;
}

// Only a to z change; other letters keep their code and are ordered by it.
std::u16string Upper(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

// The order of a sibling tree: shorter names first, then by their upper-case letters.
bool Before(const std::u16string& a, const std::u16string& b)
{
    // Length decides before any letter does, so "b" comes before "AA".
    if (a.size() != b.size())
        return a.size() < b.size();
    return Upper(a) < Upper(b);
}

// A directory entry before it is written. left, right and child are indexes into the flat list,
// which are also the entry ids in the file; an empty stream keeps the default start, endOfChain.
struct SFlat
{
    std::u16string name;
    BYTE type = 0;
    std::string data;
    DWORD left = noStream, right = noStream, child = noStream;
    DWORD start = endOfChain;
    std::string path;
};

// Stores the low byte first; the caller must have sized the vector to hold both bytes.
void PutWord(std::vector<BYTE>& bytes, size_t offset, WORD value)
{
    bytes[offset] = static_cast<BYTE>(value);
    bytes[offset + 1] = static_cast<BYTE>(value >> 8);
}
} // namespace

// The period of 251 does not divide the sector sizes, so neighbouring sectors begin differently:
// with seed 0, byte 512 is 10 and byte 1024 is 20.
std::string Pattern(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i + seed) % 251);
    return data;
}

// Low byte first: 0x12345678 is stored as 78 56 34 12.
void PutDword(std::vector<BYTE>& bytes, size_t offset, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// Relies on the directory being one unbroken run; the 1 skips the header. With 512-byte sectors
// and the directory at sector 1, entry 5 is at (1 + 1 + 1) * 512 + 128 = 1664.
size_t CPackageWriter::EntryOffset(DWORD id) const
{
    const size_t ss = SectorSize();
    const size_t perSector = ss / 128;
    return (1 + m_directoryStart + id / perSector) * ss + (id % perSector) * 128;
}

size_t CPackageWriter::FatEntryOffset(DWORD sector) const
{
    // The FAT's sectors come first in the file.
    const size_t ss = SectorSize();
    // With 128 entries to a 512-byte sector, sector 130 has its entry at 2 * 512 + 2 * 4 = 1032.
    return (1 + sector / (ss / 4)) * ss + (sector % (ss / 4)) * 4;
}

size_t CPackageWriter::MiniFatEntryOffset(DWORD miniSector) const
{
    // The mini FAT's sectors are written as one run.
    const size_t ss = SectorSize();
    return (1 + m_miniFatStart + miniSector / (ss / 4)) * ss + (miniSector % (ss / 4)) * 4;
}

std::vector<BYTE> CPackageWriter::Build()
{
    const size_t ss = SectorSize();
    const size_t idsPerSector = ss / 4;
    m_ids.clear();
    m_starts.clear();

    // Entries in pre-order; each storage's children as a balanced tree in sibling order.
    std::vector<SFlat> flat(1);
    flat[0].name = u"Root Entry";
    flat[0].type = 5;
    // All children of a storage get consecutive ids before any grandchild does. Sibling names must
    // differ, since m_ids keeps one id per path.
    std::function<void(DWORD, const std::vector<SNode>&, std::string)> add =
        [&](DWORD parent, const std::vector<SNode>& children, std::string prefix) {
            std::vector<DWORD> ids;
            for (const SNode& node : children)
            {
                SFlat f;
                f.name = Utf16(node.name);
                f.type = node.storage ? 1 : 2;
                f.data = node.data;
                f.path = prefix.empty() ? node.name : prefix + "\\" + node.name;
                ids.push_back(static_cast<DWORD>(flat.size()));
                m_ids[f.path] = ids.back();
                flat.push_back(std::move(f));
            }
            // Sorts the ids and not the entries, so the ids already stored in m_ids stay valid.
            std::sort(ids.begin(), ids.end(), [&](DWORD a, DWORD b) { return Before(flat[a].name, flat[b].name); });
            std::function<DWORD(size_t, size_t)> balance = [&](size_t from, size_t to) -> DWORD {
                if (from >= to)
                    return noStream;
                // The middle id becomes the subtree's root: of three, the second gets the other
                // two as left and right. An empty range gives noStream, which also marks a storage
                // without children.
                const size_t middle = (from + to) / 2;
                const DWORD id = ids[middle];
                flat[id].left = balance(from, middle);
                flat[id].right = balance(middle + 1, to);
                return id;
            };
            flat[parent].child = balance(0, ids.size());
            for (size_t i = 0; i < children.size(); ++i)
                if (children[i].storage)
                {
                    // The id is looked up by path because ids is now in sorted order and no longer
                    // matches children.
                    const DWORD id = m_ids[prefix.empty() ? children[i].name : prefix + "\\" + children[i].name];
                    add(id, children[i].children, flat[id].path);
                }
        };
    add(0, root, "");

    // The mini stream and its FAT.
    std::string miniStream;
    std::vector<DWORD> miniFat;
    size_t streamSectors = 0;
    for (SFlat& f : flat)
    {
        if (f.type != 2)
            continue;
        if (f.data.size() < 4096)
        {
            // A stream of 100 bytes takes two mini sectors; if it is the first, its mini FAT
            // entries are 1 and endOfChain. The padding below makes the next stream begin on a
            // mini sector boundary.
            const size_t sectors = (f.data.size() + 63) / 64;
            f.start = sectors ? static_cast<DWORD>(miniFat.size()) : endOfChain;
            for (size_t i = 0; i < sectors; ++i)
                miniFat.push_back(i + 1 < sectors ? static_cast<DWORD>(miniFat.size() + 1) : endOfChain);
            std::string padded = f.data;
            padded.resize(sectors * 64, '\0');
            miniStream += padded;
        }
        else
            streamSectors += (f.data.size() + ss - 1) / ss;
    }
    const size_t directorySectors = (flat.size() * 128 + ss - 1) / ss;
    const size_t miniFatSectors = (miniFat.size() * 4 + ss - 1) / ss;
    const size_t miniStreamSectors = (miniStream.size() + ss - 1) / ss;
    const size_t dataSectors = directorySectors + miniFatSectors + miniStreamSectors + streamSectors;
    size_t fatCount = 0, difatCount = 0;
    // The FAT also covers its own sectors and the DIFAT's, so the counts are repeated until they
    // settle. With 128 data sectors of 512 bytes, one FAT sector makes 129 in total, which needs
    // two; 130 still fits in two.
    for (;;)
    {
        const size_t total = dataSectors + fatCount + difatCount;
        const size_t fat = (total + idsPerSector - 1) / idsPerSector;
        // One slot of each DIFAT sector links to the next, leaving 127 of 128 for FAT sectors in
        // version 3.
        const size_t difat = fat > 109 ? (fat - 109 + idsPerSector - 2) / (idsPerSector - 1) : 0;
        if (fat == fatCount && difat == difatCount)
            break;
        fatCount = fat;
        difatCount = difat;
    }
    const size_t totalSectors = dataSectors + fatCount + difatCount;
    std::vector<BYTE> bytes((1 + totalSectors) * ss, 0);
    std::vector<DWORD> fat(fatCount * idsPerSector, freeSector);
    const auto sectorOffset = [&](size_t sector) { return (1 + sector) * ss; };
    size_t next = 0;
    for (size_t i = 0; i < fatCount; ++i)
        fat[next++] = fatSector;
    const size_t difatStart = next;
    for (size_t i = 0; i < difatCount; ++i)
        fat[next++] = difatSector;
    // Lays out a run of sectors as one chain and copies the content into it.
    const auto place = [&](const std::string& content, size_t sectors) -> DWORD {
        // Empty content takes no sector, and its start is the end marker.
        if (sectors == 0)
            return endOfChain;
        const size_t first = next;
        for (size_t i = 0; i < sectors; ++i, ++next)
            fat[next] = i + 1 < sectors ? static_cast<DWORD>(next + 1) : endOfChain;
        std::copy(content.begin(), content.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sectorOffset(first)));
        return static_cast<DWORD>(first);
    };
    m_directoryStart = static_cast<DWORD>(next);
    // Only the space is reserved here; the run must stay contiguous for EntryOffset.
    next += directorySectors; // filled below, once the starts are known
    for (size_t i = 0; i < directorySectors; ++i)
        fat[m_directoryStart + i] = i + 1 < directorySectors ? static_cast<DWORD>(m_directoryStart + i + 1) : endOfChain;
    std::string miniFatBytes;
    for (const DWORD id : miniFat)
        for (int b = 0; b < 4; ++b)
            miniFatBytes += static_cast<char>(id >> (8 * b));
    const DWORD miniFatStart = place(miniFatBytes, miniFatSectors);
    m_miniFatStart = miniFatStart;
    // The root entry's start is that of the mini stream, through which small streams are reached.
    flat[0].start = place(miniStream, miniStreamSectors);
    m_starts[""] = flat[0].start;
    // Small streams are passed over: their start is already set and counts mini sectors, not
    // sectors.
    for (SFlat& f : flat)
        if (f.type == 2 && f.data.size() >= 4096)
            f.start = place(f.data, (f.data.size() + ss - 1) / ss);
    for (const SFlat& f : flat)
        if (f.type == 2)
            m_starts[f.path] = f.start;

    // Written only now, because each call of place adds chains to the table.
    for (size_t i = 0; i < fatCount; ++i)
        for (size_t k = 0; k < idsPerSector; ++k)
            PutDword(bytes, sectorOffset(i) + 4 * k, fat[i * idsPerSector + k]);
    // FAT sectors past the 109th are listed in the DIFAT sectors, each ending with the next.
    for (size_t d = 0; d < difatCount; ++d)
    {
        const size_t at = sectorOffset(difatStart + d);
        for (size_t k = 0; k + 1 < idsPerSector; ++k)
        {
            // The FAT begins at sector 0, so a FAT sector's index is also its sector number. In
            // version 3 the second DIFAT sector starts with 109 + 127 = 236.
            const size_t index = 109 + d * (idsPerSector - 1) + k;
            PutDword(bytes, at + 4 * k, index < fatCount ? static_cast<DWORD>(index) : freeSector);
        }
        PutDword(bytes, at + 4 * (idsPerSector - 1), d + 1 < difatCount ? static_cast<DWORD>(difatStart + d + 1) : endOfChain);
    }

    // Runs over every slot of the directory's sectors, so unused ones also get noStream links
    // instead of 0, which would name the root.
    for (size_t id = 0; id < directorySectors * ss / 128; ++id)
    {
        const size_t at = EntryOffset(static_cast<DWORD>(id));
        PutDword(bytes, at + leftSibling, noStream);
        PutDword(bytes, at + rightSibling, noStream);
        PutDword(bytes, at + childEntry, noStream);
        if (id >= flat.size())
            continue;
        const SFlat& f = flat[id];
        for (size_t c = 0; c < f.name.size() && c < 31; ++c)
            PutWord(bytes, at + 2 * c, f.name[c]);
        // The length is in bytes and counts the terminating zero: "Root Entry" gives (10 + 1) * 2
        // = 22. At most 31 characters are written, leaving room for that zero.
        PutWord(bytes, at + 0x40, static_cast<WORD>((std::min<size_t>(f.name.size(), 31) + 1) * 2));
        bytes[at + 0x42] = f.type;
        bytes[at + 0x43] = 1; // black
        PutDword(bytes, at + leftSibling, f.left);
        PutDword(bytes, at + rightSibling, f.right);
        PutDword(bytes, at + childEntry, f.child);
        PutDword(bytes, at + 0x74, f.type == 1 ? 0 : f.start);
        // The root's size is that of the whole padded mini stream; storages have size 0.
        const ULONGLONG size = f.type == 5 ? miniStream.size() : f.type == 2 ? f.data.size() : 0;
        PutDword(bytes, at + streamSize, static_cast<DWORD>(size));
        PutDword(bytes, at + streamSize + 4, static_cast<DWORD>(size >> 32));
    }

    static const BYTE signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, bytes.begin());
    PutWord(bytes, 0x18, 0x3E);
    PutWord(bytes, 0x1A, static_cast<WORD>(m_version));
    PutWord(bytes, 0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two: 12 for 4096, 9 for 512, and 6 below for mini
    // sectors of 64. They must agree with SectorSize and the packing above.
    PutWord(bytes, 0x1E, m_version == 4 ? 12 : 9);
    PutWord(bytes, 0x20, 6);
    PutDword(bytes, 0x28, m_version == 4 ? static_cast<DWORD>(directorySectors) : 0);
    PutDword(bytes, 0x2C, static_cast<DWORD>(fatCount));
    PutDword(bytes, 0x30, m_directoryStart);
    // The size from which streams have their own sectors; it must match the 4096 tested above.
    PutDword(bytes, 0x38, 4096);
    PutDword(bytes, 0x3C, miniFatStart);
    PutDword(bytes, 0x40, static_cast<DWORD>(miniFatSectors));
    PutDword(bytes, 0x44, difatCount ? static_cast<DWORD>(difatStart) : endOfChain);
    PutDword(bytes, 0x48, static_cast<DWORD>(difatCount));
    // The 109 slots fill the header exactly to byte 512: 0x4C + 109 * 4.
    for (size_t i = 0; i < 109; ++i)
        PutDword(bytes, 0x4C + 4 * i, i < fatCount ? static_cast<DWORD>(i) : freeSector);
    return bytes;
}
} // namespace package_test
