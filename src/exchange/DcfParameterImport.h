#pragma once
// The import of a CANopen DCF into the connected device: the file's objects, adapted to the
// device's firmware, written to the device, which then stores its parameters and restarts. A
// stop before the end restarts the device without storing. A file that does not load, read or
// convert leaves the device untouched.

#include <memory>

#include "exchange/ParameterProcessBase.h"

class CDcfParameterFile;
class CObjectDictionary;

class CDcfParameterImport : public CParameterImport
{
public:
    CDcfParameterImport();
    ~CDcfParameterImport() override;

    // No template: TRUE.
    BOOL LoadTemplate() override;
    // "Device Configuration File" / "dcf".
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension) override;

protected:
    DWORD Run() override;

private:
    bool Steps();

    std::unique_ptr<CDcfParameterFile> m_pFile;
};

// The end of the DCF and ZPF imports once the dictionary is ready: convert (nothing written
// when that fails), write, then store and restart, or only restart when a stop came.
bool WriteImportedDictionary(CParameterProcessBase* pProcess, CCANopenParameterDevice* pDevice,
                             CObjectDictionary* pDictionary, const ParameterRunFlag* pRunFlag);
