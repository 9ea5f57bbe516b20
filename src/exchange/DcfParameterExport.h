#pragma once
// The export of a device's parameters into a CANopen DCF: every readable object of the device
// into a copy of its template, with file header, tool information and commissioning data.
//
// A failure of the template, the header records or their filling ends the run without a file;
// objects the device refuses, and failures of writing the model or saving it, make the result
// FALSE while the remaining steps still run, so the file keeps the template's values for them.

#include "exchange/ParameterProcessBase.h"
#include "parameters/DcfParameterFile.h"

// The file format "Device Configuration File" / "dcf"; the device's version selects the template.
class CDcfParameterExport
    : public CParameterFileProcess<CParameterExport, CDcfParameterFile, ProcessTemplate::ByVersion>
{
public:
    CDcfParameterExport();
    ~CDcfParameterExport() override;

private:
    bool Steps() override;
};
