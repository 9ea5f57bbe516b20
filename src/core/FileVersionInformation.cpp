/*
 * Loads a file's version resource into one block in the constructor and answers later questions
 * from that block alone. Every lookup goes through Query; named strings first need the
 * translation, whose eight hex digits are part of their path. If loading fails there is no block,
 * Query returns false, and each getter falls back to its default.
 */
#include "core/FileVersionInformation.h"

#include <cstring>

#include "platform/StringFormat.h"
#include "platform/VersionResource.h"

CFileVersionInformation::CFileVersionInformation(const std::string& fileName)
{
    const DWORD size = GetVersionResourceSize(fileName);
    if (size == 0)
        return;
    auto block = std::make_unique<std::vector<BYTE>>(size);
    // The block becomes the member only after a successful read, so a non-null member means
    // complete data.
    if (ReadVersionResource(fileName, size, block->data()))
        m_pVersionInfo = std::move(block);
}

CFileVersionInformation::~CFileVersionInformation() = default;

bool CFileVersionInformation::Query(const std::string& path, const void** value, UINT* length) const
{
    if (!m_pVersionInfo)
        return false;
    return QueryVersionResource(m_pVersionInfo->data(), static_cast<DWORD>(m_pVersionInfo->size()), path, value,
                                length) != FALSE;
}

std::string CFileVersionInformation::GetTranslation() const
{
    std::string translation = "040904B0";
    const void* value = nullptr;
    UINT length = 0;
    if (Query("\\VarFileInfo\\Translation", &value, &length) && length >= 4)
    {
        const BYTE* bytes = static_cast<const BYTE*>(value);
        // Both words are stored low byte first: the bytes 09 04 B0 04 give 0x0409 and 0x04B0,
        // hence "040904b0".
        const unsigned language = bytes[0] | (bytes[1] << 8);
        const unsigned codePage = bytes[2] | (bytes[3] << 8);
        translation = FormatString("%04x%04x", language, codePage);
    }
    return translation;
}

std::string CFileVersionInformation::GetStringValue(const std::string& key) const
{
    std::string text;
    if (!m_pVersionInfo)
        return text;
    const void* value = nullptr;
    UINT length = 0;
    if (Query("\\StringFileInfo\\" + GetTranslation() + "\\" + key, &value, &length))
    {
        const char* chars = static_cast<const char*>(value);
        // Stops at the first zero byte but never reads beyond the reported length, so a missing
        // terminator does no harm.
        text.assign(chars, strnlen(chars, length));
    }
    return text;
}

std::string CFileVersionInformation::GetProductName() const
{
    return GetStringValue("ProductName");
}

std::string CFileVersionInformation::GetFileDescription() const
{
    return GetStringValue("FileDescription");
}

std::string CFileVersionInformation::FormatFixedVersion(bool product) const
{
    const void* value = nullptr;
    UINT length = 0;
    FixedFileVersionInfo fixed;
    if (!Query("\\", &value, &length) || length < sizeof(fixed))
        return "No data";
    std::memcpy(&fixed, value, sizeof(fixed));
    const DWORD ms = product ? fixed.productVersionMS : fixed.fileVersionMS;
    const DWORD ls = product ? fixed.productVersionLS : fixed.fileVersionLS;
    return FormatString("%i.%i.%i.%i", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF),
                        static_cast<int>(ls >> 16), static_cast<int>(ls & 0xFFFF));
}

std::string CFileVersionInformation::GetFileVersion() const
{
    return FormatFixedVersion(false);
}

std::string CFileVersionInformation::GetProductVersion() const
{
    return FormatFixedVersion(true);
}
