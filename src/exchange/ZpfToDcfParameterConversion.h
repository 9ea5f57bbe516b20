#pragma once
// The conversion of a ZPF file into a DCF file, on the template of the device version that the
// ZPF holds, without any device access. The DCF's commissioning is all 0 or empty: a
// conversion knows no connected device. Every step is hard: a failure writes no file.

#include "exchange/ParameterProcessBase.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ZpfParameterFile.h"

// "Zuna Parameter File" / "zpf" to "Device Configuration File" / "dcf". LoadTemplate loads the
// source to learn its version, then the template of that version; FALSE when either fails.
class CZpfToDcfParameterConversion
    : public CFileConversion<CZpfParameterFile, CDcfParameterFile, ProcessTemplate::ByVersion>
{
public:
    CZpfToDcfParameterConversion();
    ~CZpfToDcfParameterConversion() override;

    // The device version of the source file (four words in file order); FALSE before it loaded.
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override;

private:
    bool Steps() override;
};
