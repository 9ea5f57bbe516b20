#pragma once
// The factory that chooses the processes, parameter files and parameter device of an export,
// import or conversion by device and file format, and keeps one object of each file format.
//
// STAND-IN: the export/import issues build the factory (and the XDC and XML formats that its
// format list holds). Until then it holds no format and selects nothing; it keeps only the
// export's header texts.

#include <string>

#include "platform/Types.h"

class CParameterExportImportFactory
{
public:
    CParameterExportImportFactory();
    virtual ~CParameterExportImportFactory();
    CParameterExportImportFactory(const CParameterExportImportFactory&) = delete;
    CParameterExportImportFactory& operator=(const CParameterExportImportFactory&) = delete;

    BOOL SelectDevice(const std::string& deviceName);

    // The header texts of exported files: the user who made them and their description.
    BOOL SetCreatedBy(const std::string& createdBy);
    BOOL GetCreatedBy(std::string* pCreatedBy) const;
    BOOL SetDescription(const std::string& description);
    BOOL GetDescription(std::string* pDescription) const;

private:
    std::string m_createdBy;
    std::string m_description;
};
