#include "exchange/ParameterExportImportFactory.h"

// Stand-in: see the header.

CParameterExportImportFactory::CParameterExportImportFactory() = default;
CParameterExportImportFactory::~CParameterExportImportFactory() = default;

BOOL CParameterExportImportFactory::SelectDevice(const std::string&)
{
    return FALSE;
}

BOOL CParameterExportImportFactory::SetCreatedBy(const std::string& createdBy)
{
    m_createdBy = createdBy;
    return TRUE;
}

BOOL CParameterExportImportFactory::GetCreatedBy(std::string* pCreatedBy) const
{
    if (!pCreatedBy)
        return FALSE;
    *pCreatedBy = m_createdBy;
    return TRUE;
}

BOOL CParameterExportImportFactory::SetDescription(const std::string& description)
{
    m_description = description;
    return TRUE;
}

BOOL CParameterExportImportFactory::GetDescription(std::string* pDescription) const
{
    if (!pDescription)
        return FALSE;
    *pDescription = m_description;
    return TRUE;
}
