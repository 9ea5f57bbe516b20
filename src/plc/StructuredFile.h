#pragma once
// A read-only reader of compound files (structured storage: storages and streams in one file),
// the container of firmware packages. Storages and streams are named by backslash-separated
// paths from the root storage: a leading "Root\" is dropped, a backslash at either end is
// allowed, and ':', '/' and '!' are dropped from each element name. Names compare without
// regard to the case of ASCII letters.
//
// The file comes from outside, so nothing in it is trusted: every sector id is checked against
// the file, every chain is followed at most once through each sector, the directory must form a
// tree, and a stream must fit the chain it names. A file that breaks any of these is refused
// (FALSE), never followed into a loop or an allocation larger than the file.

#include <optional>
#include <string>
#include <vector>

#include "platform/Collections.h"
#include "platform/File.h"
#include "platform/Types.h"

class CStructuredFile
{
public:
    CStructuredFile() = default;
    virtual ~CStructuredFile() = default;
    CStructuredFile(const CStructuredFile&) = delete;
    CStructuredFile& operator=(const CStructuredFile&) = delete;

    // Closes an open file, then opens and checks the file at the path; FALSE when it is not a
    // compound file or its tables are broken.
    BOOL Open(const std::string& path);
    // FALSE when no file is open.
    BOOL Close();
    BOOL IsOpen() const { return m_file.IsOpen() ? TRUE : FALSE; }
    std::string GetFilePath() const { return m_path; }

    // Copies the stream, read in blocks of 100 bytes, into the memory file at its position,
    // then puts the memory file at its start.
    BOOL ReadStream(const std::string& storagePath, const std::string& streamName, CMemFile* pFile);
    // Appends "<storage path>\<name>" of every sub-storage whose name begins with the prefix.
    BOOL FindStorages(const std::string& storagePath, const std::string& namePrefix, CStringArray* pList);
    // Appends "<storage path>\<name>" of every stream of that name (every stream when the name
    // is empty); recursive: of the sub-storages too, depth first.
    BOOL FindStreams(const std::string& storagePath, const std::string& streamName, CStringArray* pList,
                     BOOL recursive);

private:
    struct SEntry
    {
        std::string name; // in the narrow code page
        BYTE type = 0;
        DWORD start = 0;
        ULONGLONG size = 0;
        std::vector<DWORD> children; // storages: their elements in the order of enumeration
    };

    bool Load();
    bool LoadDirectory();
    bool ReadSector(DWORD sector, BYTE* buffer);
    // The sectors of a chain through the table: needed ones (SIZE_MAX: up to its end mark), each
    // below the limit and met once.
    bool Chain(const std::vector<DWORD>& table, DWORD start, size_t limit, size_t needed,
               std::vector<DWORD>* chain) const;
    bool ReadChain(const std::vector<DWORD>& chain, std::vector<BYTE>* bytes);
    std::optional<DWORD> OpenStoragePath(const std::string& storagePath) const;
    std::optional<DWORD> FindChild(DWORD storage, const std::string& name, BYTE type) const;
    bool ReadStreamBytes(const SEntry& stream, std::vector<BYTE>* bytes);
    void Reset();

    CFile m_file;
    std::string m_path;
    ULONGLONG m_fileSize = 0;
    UINT m_sectorSize = 512;
    DWORD m_sectorCount = 0;
    std::vector<DWORD> m_fat;
    std::vector<DWORD> m_miniFat;
    std::vector<SEntry> m_entries;
    std::optional<std::vector<BYTE>> m_miniStream; // read on first use
};
