#pragma once
// Firmware packages for the tests: entries with a summary, a ReadMe and parameter templates,
// written as compound files by the test-side writer.

#include <string>
#include <vector>

#include "platform/MessageService.h"
#include "plc/PackageWriter.h"
#include "recorder/TemporaryFolder.h"

namespace package_test
{
// A complete summary; the test takes out or changes lines as it needs.
inline std::string SummaryText(const std::string& meaning = "Release", const std::string& softwareVersion = "0x2126")
{
    return "[Header]\r\n"
           "Date=24.12.2010 17.05\r\n"
           "Visum=XY\r\n"
           "Meaning=" + meaning + "\r\n"
           "[Version]\r\n"
           "SoftwareVersion=" + softwareVersion + "\r\n"
           "HardwareVersion=0x6220\r\n"
           "ApplicationNumber=0x0000\r\n"
           "ApplicationVersion=0x1\r\n"
           "BaseVersion=0x2100\r\n"
           "SampleNumber=S-7\r\n"
           "MinGuiCompatibilityVersion=0x0003\r\n"
           "[BinaryFiles]\r\n"
           "BinaryFile0=a.bin\r\n"
           "BinaryFile1=b.bin\r\n"
           "[DocFiles]\r\n"
           "DocFile0=ReadMe.txt\r\n";
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline std::string Without(const std::string& text, const std::string& line)
{
    return Replaced(text, line, "");
}

// Message boxes go to the installed UI backend, not to a handler a host may have set.
class CMessageScope
{
public:
    CMessageScope() : m_previous(SetMessageBoxHandler(nullptr)) {}
    ~CMessageScope() { SetMessageBoxHandler(m_previous); }
    CMessageScope(const CMessageScope&) = delete;
    CMessageScope& operator=(const CMessageScope&) = delete;

private:
    MessageBoxHandler m_previous;
};

inline SNode Entry(const std::string& name, const std::string& summary, std::vector<SNode> more = {})
{
    more.insert(more.begin(), Stream("Summary.txt", summary));
    return Storage(name, std::move(more));
}

inline std::string WritePackage(const CTemporaryFolder& folder, const std::string& file, std::vector<SNode> root)
{
    CPackageWriter writer;
    writer.root = std::move(root);
    const std::string path = folder.File(file);
    CTemporaryFolder::WriteBytes(path, writer.Build());
    return path;
}
} // namespace package_test
