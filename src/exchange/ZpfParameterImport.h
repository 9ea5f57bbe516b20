#pragma once
// The import of a ZPF file into the connected device: the file's values merged into the
// template of the device's version (so that the dictionary holds the template's objects with
// the file's values), then written as a DCF import writes them. A file object that the
// template does not have ends the run before any device access, with the object in the report.

#include <memory>

#include "exchange/ParameterProcessBase.h"

class CZpfParameterFile;

class CZpfParameterImport : public CParameterImport
{
public:
    CZpfParameterImport();
    ~CZpfParameterImport() override;

    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override;
    // "Zuna Parameter File" / "zpf".
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension) override;

protected:
    DWORD Run() override;

private:
    bool Steps();

    std::unique_ptr<CZpfParameterFile> m_pFile;
};
