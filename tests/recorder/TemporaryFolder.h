#pragma once
// A fresh folder under /tmp for the life of the object, for tests that write files.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/OutputFile.h"

class CTemporaryFolder
{
public:
    CTemporaryFolder()
    {
        char pattern[] = "/tmp/zuna-recorder-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "";
    }
    ~CTemporaryFolder()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

    std::string File(const std::string& name) const { return m_folder + "/" + name; }

    static std::string ReadText(const std::string& path)
    {
        std::vector<BYTE> bytes;
        ReadWholeFile(path, bytes);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string m_folder;
};
