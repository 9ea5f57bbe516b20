/*
 * Ties a directory on disk to an object's lifetime: the constructor creates it, File gives paths
 * inside it, and the destructor deletes it with its contents. The static helpers move whole files
 * through CFile, and a file that cannot be opened reads as empty.
 */
#pragma once
// A fresh folder under /tmp for the life of the object, for tests that write files.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"

class CTemporaryFolder
{
public:
    CTemporaryFolder()
    {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/zuna-recorder-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "";
    }
    ~CTemporaryFolder()
    {
        // With an error code, remove_all reports failure there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

    std::string File(const std::string& name) const { return m_folder + "/" + name; }

    static std::vector<BYTE> ReadBytes(const std::string& path)
    {
        CFile file;
        std::vector<BYTE> bytes;
        if (file.Open(path, CFile::modeRead))
        {
            bytes.resize(static_cast<size_t>(file.GetLength()));
            // Trims the buffer to the bytes really read if Read delivers fewer than the file's
            // length.
            bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        }
        return bytes;
    }
    static std::string ReadText(const std::string& path)
    {
        const std::vector<BYTE> bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    static bool WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
    {
        CFile file;
        return file.Open(path, CFile::modeCreate | CFile::modeWrite) &&
               file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }

private:
    std::string m_folder;
};
