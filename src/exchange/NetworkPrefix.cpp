/*
 * Sets and clears one network name here and in the report together; it stays in force until Leave
 * or the next Enter, and Give copies it out.
 */
#include "exchange/NetworkPrefix.h"

#include "exchange/ParameterExportImportReportHandling.h"

void CNetworkPrefix::Enter(CParameterExportImportReportHandling* pReport, const std::string& name)
{
    m_prefix = name;
    if (pReport)
        pReport->SetNetworkName(name);
}

void CNetworkPrefix::Leave(CParameterExportImportReportHandling* pReport)
{
    m_prefix.clear();
    if (pReport)
        pReport->ClearNetworkName();
}

BOOL CNetworkPrefix::Give(std::string* pPrefix) const
{
    if (!pPrefix)
        return FALSE;
    *pPrefix = m_prefix;
    return TRUE;
}
