#pragma once
// The conversion of a ZPF file into a DCF file, on the template of the device version that the
// ZPF holds, without any device access. The DCF's commissioning is all 0 or empty: a
// conversion knows no connected device. Every step is hard: a failure writes no file.

#include <memory>

#include "exchange/ParameterProcessBase.h"

class CDcfParameterFile;
class CZpfParameterFile;

class CZpfToDcfParameterConversion : public CParameterConversion
{
public:
    CZpfToDcfParameterConversion();
    ~CZpfToDcfParameterConversion() override;

    // Loads the source to learn its version, then the template of that version; FALSE when
    // either fails.
    BOOL LoadTemplate() override;
    // The device version of the source file (four words in file order); FALSE before it loaded.
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override;
    using CParameterConversion::GetFileFormatInfo;
    // "Zuna Parameter File" / "zpf" to "Device Configuration File" / "dcf".
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension, std::string* pTargetTitle,
                           std::string* pTargetExtension) override;

protected:
    DWORD Run() override;

private:
    bool Steps();

    std::unique_ptr<CZpfParameterFile> m_pSourceFile;
    std::unique_ptr<CDcfParameterFile> m_pTargetFile;
    bool m_sourceLoaded = false;
};
