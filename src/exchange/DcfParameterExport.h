#pragma once
// The export of a device's parameters into a CANopen DCF: every readable object of the device
// into a copy of its template, with file header, tool information and commissioning data.
//
// A failure of the template, the header records or their filling ends the run without a file;
// objects the device refuses, and failures of writing the model or saving it, make the result
// FALSE while the remaining steps still run, so the file keeps the template's values for them.

#include <memory>

#include "exchange/ParameterProcessBase.h"

class CDcfParameterFile;

class CDcfParameterExport : public CParameterExport
{
public:
    CDcfParameterExport();
    ~CDcfParameterExport() override;

    // The connected device's version, which selects the template.
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override;
    // "Device Configuration File" / "dcf".
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension) override;

protected:
    DWORD Run() override;

private:
    bool Steps();

    std::unique_ptr<CDcfParameterFile> m_pFile;
};
