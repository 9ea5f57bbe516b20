#pragma once
// The import of a ZPF file into the connected device: the file's values merged into the
// template of the device's version (so that the dictionary holds the template's objects with
// the file's values), then written as a DCF import writes them. A file object that the
// template does not have ends the run before any device access, with the object in the report.

#include "exchange/ParameterProcessBase.h"
#include "parameters/ZpfParameterFile.h"

// The device's version selects the template that the file merges into.
class CZpfParameterImport
    : public CParameterFileProcess<CParameterImport, CZpfParameterFile, ProcessTemplate::ByVersion>
{
public:
    CZpfParameterImport();
    ~CZpfParameterImport() override;

    // "Zuna Parameter File" / "zpf", from a file of its own.
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension) override;

private:
    bool Steps() override;
};
