#pragma once
// The few whole-file operations of the recorder's files and the chart picture: a file created
// (or replaced) and written front to back, and a file read whole. A write error is sticky, so a
// writer checks once, at Close, that every byte reached the disk.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

class COutputFile
{
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Creates the file, replacing an existing one; FALSE when it cannot be created.
    BOOL Create(const std::string& path);
    BOOL IsOpen() const { return m_file != nullptr; }
    // TRUE while the file is open and every write so far succeeded.
    BOOL Good() const { return m_file != nullptr && !m_failed; }
    // FALSE once any write has failed (or no file is open); later writes do nothing.
    BOOL Write(const void* pData, size_t n);
    BOOL Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Flushes and closes; FALSE when a write, the flush or the close failed.
    BOOL Close();

private:
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

// Creates the file with exactly these bytes; FALSE when it cannot be created or written.
BOOL WriteWholeFile(const std::string& path, const void* pData, size_t n);

// Reads a whole file; FALSE when it cannot be opened or read.
BOOL ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes);
