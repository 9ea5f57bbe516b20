#include "platform/OutputFile.h"

COutputFile::~COutputFile()
{
    Close();
}

BOOL COutputFile::Create(const std::string& path)
{
    Close();
    m_failed = false;
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr;
}

BOOL COutputFile::Write(const void* pData, size_t n)
{
    if (!m_file || m_failed)
        return FALSE;
    if (n != 0 && std::fwrite(pData, 1, n, m_file) != n)
        m_failed = true;
    return !m_failed;
}

BOOL COutputFile::Close()
{
    if (!m_file)
        return FALSE;
    if (std::fflush(m_file) != 0)
        m_failed = true;
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

BOOL WriteWholeFile(const std::string& path, const void* pData, size_t n)
{
    COutputFile file;
    if (!file.Create(path))
        return FALSE;
    file.Write(pData, n);
    return file.Close();
}

BOOL ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return FALSE;
    BYTE chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok)
        bytes.clear();
    return ok;
}
