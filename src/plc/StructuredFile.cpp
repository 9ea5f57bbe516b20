/*
 * Reads compound files: Open checks the header and loads the sector tables and the whole directory
 * into memory, and the later calls work from these. A path is resolved to an index into m_entries,
 * where entry 0 is the root storage. A stream's bytes are then gathered by following its chain of
 * sectors, through the FAT for large streams and through the mini FAT for small ones. Chain does
 * the checking of sector ids for both, so code that indexes by a chain's elements relies on it.
 * When loading fails, Reset drops everything read so far.
 */
#include "plc/StructuredFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/TextMatch.h"
#include "platform/CodePage.h"

namespace
{
constexpr BYTE signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr UINT headerSize = 512;
// The ids start at offset 0x4C and fill the header to its end: 0x4C + 4 * 109 = 512.
constexpr UINT headerFatEntries = 109;
constexpr UINT directoryEntrySize = 128;
constexpr UINT miniSectorSize = 64;
// Streams below this size live in the mini stream.
constexpr ULONGLONG miniStreamCutoff = 4096;
constexpr UINT readBlock = 100;

// Ids above this one are marks, such as the end of a chain, and not sectors.
constexpr DWORD maxRegularSector = 0xFFFFFFFA;
constexpr DWORD endOfChain = 0xFFFFFFFE;
constexpr DWORD noStream = 0xFFFFFFFF;

constexpr BYTE typeStorage = 1;
constexpr BYTE typeStream = 2;
constexpr BYTE typeRoot = 5;

// Values are stored low byte first: the bytes 34 12 give 0x1234.
WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

DWORD Dword(const BYTE* p)
{
    // Each byte is widened before the shift, as a plain int shifted by 24 could run into its sign
    // bit.
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Rounds up: 4097 bytes in sectors of 512 need 9, and 0 bytes need none.
size_t SectorsFor(ULONGLONG bytes, UINT sectorSize)
{
    return static_cast<size_t>((bytes + sectorSize - 1) / sectorSize);
}

// The links of a directory entry, needed only while the tree is built.
struct SLinks
{
    DWORD left = noStream;
    DWORD right = noStream;
    DWORD child = noStream;
};

// The element names of a storage path, cleaned.
std::vector<std::string> PathElements(std::string path)
{
    if (path.rfind("Root\\", 0) == 0)
        path.erase(0, 5);
    // With a backslash at the end, the search below finds one for each element, so next is never
    // npos. An empty path becomes a single backslash, gives no elements and so means the root
    // storage.
    if (path.empty() || path.back() != '\\')
        path += '\\';
    std::vector<std::string> elements;
    size_t position = path[0] == '\\' ? 1 : 0;
    while (position < path.size())
    {
        const size_t next = path.find('\\', position);
        std::string piece = path.substr(position, next - position);
        if (piece.empty())
            break;
        // An element made only of these characters becomes empty here; OpenStoragePath refuses it.
        std::erase_if(piece, [](char c) { return c == ':' || c == '\\' || c == '/' || c == '!'; });
        elements.push_back(std::move(piece));
        position = next + 1;
    }
    return elements;
}

// An empty prefix fits every name.
bool BeginsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && EqualNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}
} // namespace

// The tables must be emptied because Load appends to the FAT and mini FAT. The sector size may
// keep its old value, since Load sets it before it reads a sector.
void CStructuredFile::Reset()
{
    m_file.Close();
    m_path.clear();
    m_fileSize = 0;
    m_sectorCount = 0;
    m_fat.clear();
    m_miniFat.clear();
    m_entries.clear();
    m_miniStream.reset();
}

BOOL CStructuredFile::Open(const std::string& path)
{
    if (IsOpen())
        Close();
    if (!m_file.Open(path, CFile::modeRead))
        return FALSE;
    // The file is already open here, so a failed load has to close it again, or IsOpen would
    // report a half-read file.
    if (!Load())
    {
        Reset();
        return FALSE;
    }
    m_path = path;
    return TRUE;
}

BOOL CStructuredFile::Close()
{
    if (!IsOpen())
        return FALSE;
    Reset();
    return TRUE;
}

// The buffer must hold m_sectorSize bytes. Sector 0 follows the header's sector, hence the + 1:
// with 512-byte sectors, id 2 lies at offset 1536. The product is formed in 64 bits because it can
// exceed a DWORD.
bool CStructuredFile::ReadSector(DWORD sector, BYTE* buffer)
{
    const ULONGLONG offset = (static_cast<ULONGLONG>(sector) + 1) * m_sectorSize;
    if (sector >= m_sectorCount || !m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin))
        return false;
    const UINT read = m_file.Read(buffer, m_sectorSize);
    // Only the file's last sector may be cut short.
    if (read < m_sectorSize && offset + read < m_fileSize)
        return false;
    // The missing tail of a short last sector reads as zeros, so callers always get a full sector.
    std::memset(buffer + read, 0, m_sectorSize - read);
    return true;
}

// Works in two ways. With SIZE_MAX it follows the links up to the end mark; with a count it stops
// once it has that many and does not look at what follows. For the table {2, end, 1} and start 0
// it gives 0, 2, 1, or 0, 2 when two are needed. A count of 0 succeeds without looking at the
// start.
bool CStructuredFile::Chain(const std::vector<DWORD>& table, DWORD start, size_t limit, size_t needed,
                            std::vector<DWORD>* chain) const
{
    chain->clear();
    // Keeps both visited[sector] and table[sector] in range, even when the table is shorter than
    // the file.
    limit = std::min(limit, table.size());
    std::vector<bool> visited(limit, false);
    DWORD sector = start;
    while (chain->size() < needed)
    {
        if (sector == endOfChain && needed == SIZE_MAX)
            return true;
        // The end mark is above any limit, so a chain that ends before the needed count fails here
        // as well. A sector met twice would mean a loop.
        if (sector >= limit || visited[sector])
            return false;
        visited[sector] = true;
        chain->push_back(sector);
        sector = table[sector];
    }
    return true;
}

// A chain holds each sector at most once, so the buffer cannot outgrow the file's size rounded up
// to whole sectors.
bool CStructuredFile::ReadChain(const std::vector<DWORD>& chain, std::vector<BYTE>* bytes)
{
    bytes->resize(chain.size() * m_sectorSize);
    for (size_t i = 0; i < chain.size(); ++i)
        if (!ReadSector(chain[i], bytes->data() + i * m_sectorSize))
            return false;
    return true;
}

// Runs in a fixed order: header, FAT, mini FAT, directory entries, then the tree. The mini FAT and
// the directory are themselves chains in the FAT, so the FAT has to be complete first.
bool CStructuredFile::Load()
{
    BYTE header[headerSize];
    m_fileSize = m_file.GetLength();
    if (m_fileSize < headerSize || m_file.Read(header, headerSize) != headerSize ||
        std::memcmp(header, signature, sizeof signature) != 0 || Word(header + 0x1C) != 0xFFFE)
        return false;
    const WORD major = Word(header + 0x1A);
    const WORD shift = Word(header + 0x1E);
    // Version 3 goes with sectors of 1 << 9 = 512 bytes and version 4 with 1 << 12 = 4096. The
    // last field is the shift of the mini sectors, 1 << 6 = 64, which miniSectorSize takes as
    // given.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || Word(header + 0x20) != 6)
        return false;
    m_sectorSize = 1u << shift;
    // The header takes up a whole sector, and the subtraction below would wrap for a smaller file.
    if (m_fileSize < m_sectorSize)
        return false;
    // A sector cut short at the end counts too: a file of 1300 bytes has 788 after its header,
    // which makes 2 sectors of 512.
    m_sectorCount = static_cast<DWORD>(
        std::min<ULONGLONG>(SectorsFor(m_fileSize - m_sectorSize, m_sectorSize), maxRegularSector + 1ull));
    const UINT idsPerSector = m_sectorSize / 4;

    // The FAT's own sectors: the first 109 listed in the header, the rest in the DIFAT chain.
    const DWORD fatSectorCount = Dword(header + 0x2C);
    // Bounds the reserve and the loops below by the file's real size before the header's count is
    // used.
    if (fatSectorCount > m_sectorCount)
        return false;
    std::vector<DWORD> fatSectors;
    for (UINT i = 0; i < headerFatEntries && fatSectors.size() < fatSectorCount; ++i)
        fatSectors.push_back(Dword(header + 0x4C + 4 * i));
    std::vector<BYTE> sector(m_sectorSize);
    std::vector<bool> difatVisited(m_sectorCount, false);
    // Entered only when the header's list was not enough. Each of these sectors holds ids in all
    // its slots but the last, which names the next such sector: 127 ids and one link at 512 bytes.
    // The visited marks stop a chain that loops.
    for (DWORD difat = Dword(header + 0x44); fatSectors.size() < fatSectorCount;)
    {
        if (difat >= m_sectorCount || difatVisited[difat] || !ReadSector(difat, sector.data()))
            return false;
        difatVisited[difat] = true;
        for (UINT i = 0; i + 1 < idsPerSector && fatSectors.size() < fatSectorCount; ++i)
            fatSectors.push_back(Dword(sector.data() + 4 * i));
        difat = Dword(sector.data() + 4 * (idsPerSector - 1));
    }
    m_fat.reserve(static_cast<size_t>(fatSectorCount) * idsPerSector);
    for (const DWORD fatSector : fatSectors)
    {
        if (!ReadSector(fatSector, sector.data()))
            return false;
        for (UINT i = 0; i < idsPerSector; ++i)
            m_fat.push_back(Dword(sector.data() + 4 * i));
    }

    std::vector<DWORD> chain;
    std::vector<BYTE> bytes;
    const DWORD miniFatStart = Dword(header + 0x3C);
    // Without a mini FAT the table stays empty, and Chain then refuses any small stream that is
    // not empty.
    if (miniFatStart != endOfChain && Dword(header + 0x40) != 0)
    {
        if (!Chain(m_fat, miniFatStart, m_sectorCount, SIZE_MAX, &chain) || !ReadChain(chain, &bytes))
            return false;
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            m_miniFat.push_back(Dword(bytes.data() + i));
    }

    if (!Chain(m_fat, Dword(header + 0x30), m_sectorCount, SIZE_MAX, &chain) || !ReadChain(chain, &bytes))
        return false;
    const size_t count = bytes.size() / directoryEntrySize;
    if (count == 0)
        return false;
    m_entries.resize(count);
    std::vector<SLinks> links(count);
    for (size_t i = 0; i < count; ++i)
    {
        const BYTE* e = bytes.data() + i * directoryEntrySize;
        SEntry& entry = m_entries[i];
        std::u16string name;
        // The stored length is in bytes and the name field has room for 32 characters, so a larger
        // length is cut. The loop also stops at the terminating zero: a length of 8 gives 4
        // characters, of which "ABC" uses three.
        const size_t characters = std::min<size_t>(Word(e + 0x40) / 2, 32);
        for (size_t c = 0; c < characters && Word(e + 2 * c) != 0; ++c)
            name += static_cast<char16_t>(Word(e + 2 * c));
        entry.name = Utf16ToAnsi(name);
        entry.type = e[0x42];
        links[i] = {Dword(e + 0x44), Dword(e + 0x48), Dword(e + 0x4C)};
        entry.start = Dword(e + 0x74);
        // Version 3 files may leave garbage in the size's high half.
        entry.size = Dword(e + 0x78) | (major == 4 ? static_cast<ULONGLONG>(Dword(e + 0x7C)) << 32 : 0);
    }
    // The other methods start at index 0 as the root without checking its type again.
    if (m_entries[0].type != typeRoot)
        return false;

    // Every storage's elements, in the order of their sibling tree. Each entry may be reached
    // once only: an entry met twice (a loop, a sibling pointing back to a parent) breaks the file.
    std::vector<bool> visited(count, false);
    // Marked beforehand, so a link leading back to the root is refused like any other repeated
    // entry.
    visited[0] = true;
    std::vector<DWORD> storages{0};
    std::vector<DWORD> stack;
    // Siblings form a binary tree, walked left, node, right with an explicit stack: a node B with
    // A on its left and C on its right gives A, B, C. Storages found on the way are queued for a
    // walk of their own, so depth in the file costs no call stack.
    while (!storages.empty())
    {
        const DWORD storage = storages.back();
        storages.pop_back();
        DWORD node = links[storage].child;
        stack.clear();
        while (node != noStream || !stack.empty())
        {
            while (node != noStream)
            {
                // Checked before the node is used as an index. The marks are shared by all
                // storages, so an entry cannot belong to two of them either.
                if (node >= count || visited[node] ||
                    (m_entries[node].type != typeStorage && m_entries[node].type != typeStream))
                    return false;
                visited[node] = true;
                stack.push_back(node);
                node = links[node].left;
            }
            node = stack.back();
            stack.pop_back();
            m_entries[storage].children.push_back(node);
            if (m_entries[node].type == typeStorage)
                storages.push_back(node);
            node = links[node].right;
        }
    }
    return true;
}

// The type is compared as well, so a stream is not taken for a storage of the same name. The first
// match in enumeration order wins.
std::optional<DWORD> CStructuredFile::FindChild(DWORD storage, const std::string& name, BYTE type) const
{
    for (const DWORD child : m_entries[storage].children)
        if (m_entries[child].type == type && EqualNoCase(m_entries[child].name, name))
            return child;
    return std::nullopt;
}

std::optional<DWORD> CStructuredFile::OpenStoragePath(const std::string& storagePath) const
{
    if (!IsOpen())
        return std::nullopt;
    DWORD storage = 0;
    for (const std::string& element : PathElements(storagePath))
    {
        const std::optional<DWORD> child = element.empty() ? std::nullopt : FindChild(storage, element, typeStorage);
        if (!child)
            return std::nullopt;
        storage = *child;
    }
    return storage;
}

// The size decides where the bytes are. A stream of 5000 bytes takes 10 sectors of 512 from the
// FAT, and the 5120 bytes read are cut back to 5000. One below 4096 is put together from 64-byte
// pieces of the mini stream.
bool CStructuredFile::ReadStreamBytes(const SEntry& stream, std::vector<BYTE>* bytes)
{
    std::vector<DWORD> chain;
    if (stream.size >= miniStreamCutoff)
    {
        // A size that no chain in this file could hold is refused before anything is read.
        if (stream.size > m_fileSize ||
            !Chain(m_fat, stream.start, m_sectorCount, SectorsFor(stream.size, m_sectorSize), &chain) ||
            !ReadChain(chain, bytes))
            return false;
        bytes->resize(static_cast<size_t>(stream.size));
        return true;
    }
    // The mini stream is the root entry's own data and lies in ordinary sectors. It is read once
    // and kept until Reset, since all small streams share it.
    if (!m_miniStream)
    {
        const SEntry& root = m_entries[0];
        std::vector<BYTE> mini;
        if (root.size > m_fileSize ||
            !Chain(m_fat, root.start, m_sectorCount, SectorsFor(root.size, m_sectorSize), &chain) ||
            !ReadChain(chain, &mini))
            return false;
        // Brings the length to whole mini sectors, so copying 64 bytes from the last one stays
        // inside: a size of 100 becomes 128.
        mini.resize(SectorsFor(root.size, miniSectorSize) * miniSectorSize);
        m_miniStream = std::move(mini);
    }
    const size_t miniSectors = m_miniStream->size() / miniSectorSize;
    // The limit is the number of mini sectors really held, which keeps the iterators below in
    // range.
    if (!Chain(m_miniFat, stream.start, miniSectors, SectorsFor(stream.size, miniSectorSize), &chain))
        return false;
    bytes->clear();
    for (const DWORD sector : chain)
    {
        const auto from = m_miniStream->begin() + static_cast<std::ptrdiff_t>(sector) * miniSectorSize;
        bytes->insert(bytes->end(), from, from + miniSectorSize);
    }
    bytes->resize(static_cast<size_t>(stream.size));
    return true;
}

BOOL CStructuredFile::ReadStream(const std::string& storagePath, const std::string& streamName, CMemFile* pFile)
{
    if (!IsOpen() || !pFile)
        return FALSE;
    const std::optional<DWORD> storage = OpenStoragePath(storagePath);
    const std::optional<DWORD> stream = storage ? FindChild(*storage, streamName, typeStream) : std::nullopt;
    std::vector<BYTE> bytes;
    if (!stream || !ReadStreamBytes(m_entries[*stream], &bytes))
        return FALSE;
    // The memory file takes the whole length at once: grown block by block in its small steps,
    // a large stream would be copied over and over.
    const ULONGLONG end = pFile->GetPosition() + bytes.size();
    if (end > pFile->GetLength() && !pFile->SetLength(end))
        return FALSE;
    // The last block is the first one shorter than a block, possibly empty.
    for (size_t at = 0;; at += readBlock)
    {
        // 250 bytes go out as 100, 100 and 50; 200 bytes as 100, 100 and an empty block that ends
        // the loop. The loop ends at the first short block, so at never passes the size and the
        // subtraction cannot wrap.
        const UINT block = static_cast<UINT>(std::min<size_t>(readBlock, bytes.size() - at));
        if (block > 0 && !pFile->Write(bytes.data() + at, block))
            return FALSE;
        if (block < readBlock)
            break;
    }
    pFile->SeekToBegin();
    return TRUE;
}

// Appends to the list without clearing it. Below the empty path the results look like "\Name", a
// form PathElements accepts again.
BOOL CStructuredFile::FindStorages(const std::string& storagePath, const std::string& namePrefix, CStringArray* pList)
{
    const std::optional<DWORD> storage = OpenStoragePath(storagePath);
    if (!storage || !pList)
        return FALSE;
    const std::string base = storagePath; // the path may be an element of the list itself
    for (const DWORD child : m_entries[*storage].children)
        if (m_entries[child].type == typeStorage && BeginsWithNoCase(m_entries[child].name, namePrefix))
            pList->push_back(base + "\\" + m_entries[child].name);
    return TRUE;
}

BOOL CStructuredFile::FindStreams(const std::string& storagePath, const std::string& streamName, CStringArray* pList,
                                  BOOL recursive)
{
    const std::optional<DWORD> storage = OpenStoragePath(storagePath);
    if (!storage || !pList)
        return FALSE;
    // One level of the walk: the storage, its path as it appears in the results, and the index of
    // the child to look at next.
    struct SFrame
    {
        DWORD storage;
        std::string path;
        size_t next;
    };
    // Depth first without recursion: a deep file must not exhaust the stack.
    std::vector<SFrame> frames{{*storage, storagePath, 0}};
    while (!frames.empty())
    {
        SFrame& frame = frames.back();
        const std::vector<DWORD>& children = m_entries[frame.storage].children;
        if (frame.next == children.size())
        {
            frames.pop_back();
            continue;
        }
        // The index moves on before a sub-storage is pushed, so the walk resumes behind that child
        // when its frame is popped.
        const SEntry& child = m_entries[children[frame.next++]];
        // Built before the push below, which may move the frames and leave the reference frame
        // dangling.
        const std::string path = frame.path + "\\" + child.name;
        if (child.type == typeStream && (streamName.empty() || EqualNoCase(child.name, streamName)))
            pList->push_back(path);
        else if (child.type == typeStorage && recursive)
            frames.push_back({static_cast<DWORD>(&child - m_entries.data()), path, 0});
    }
    return TRUE;
}
