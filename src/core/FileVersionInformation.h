#pragma once
// The version record of a module file, read once and answered as text. Only this library's own
// module carries one (compiled in from the project's version); for any other file every answer
// is its default: translation "040904B0", empty strings and "No data".

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CFileVersionInformation
{
public:
    explicit CFileVersionInformation(const std::string& fileName);
    virtual ~CFileVersionInformation();

    std::string GetTranslation() const;
    std::string GetStringValue(const std::string& key) const;
    std::string GetProductName() const;
    std::string GetFileDescription() const;
    std::string GetFileVersion() const;
    std::string GetProductVersion() const;

protected:
    // Null when the file has no version record or it could not be read.
    std::unique_ptr<std::vector<BYTE>> m_pVersionInfo;

private:
    bool Query(const std::string& path, const void** value, UINT* length) const;
    std::string FormatFixedVersion(bool product) const;
};
