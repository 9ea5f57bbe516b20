#pragma once
// The conversion of a ZPF file into a DCF file on a worker thread.
//
// STAND-IN: the export/import issues build the conversion's body (loading the ZPF source, the DCF
// template, writing and saving the target). Until then it holds no source file, so its run fails
// at once and its device-version query fails.

#include <memory>

#include "exchange/ParameterProcessBase.h"

class CZpfParameterFile;

class CZpfToDcfParameterConversion : public CParameterConversion
{
public:
    CZpfToDcfParameterConversion();
    ~CZpfToDcfParameterConversion() override;

    // The device version of the source file (four words in file order); FALSE without one.
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override;

protected:
    // A body without its files: the run fails (state 3) without steps.
    DWORD Run() override;

    std::unique_ptr<CZpfParameterFile> m_pSourceFile;
};
