#include "exchange/ConfigurationDateTimeException.h"

#include "parameters/ObjectEntry.h"

BOOL CConfigurationDateTimeException::Init()
{
    m_pDate = nullptr;
    m_pTime = nullptr;
    return ResetCount();
}

BOOL CConfigurationDateTimeException::ClaimObject(CObjectEntry* pEntry)
{
    if (!pEntry || pEntry->GetIndex() != 0x1020)
        return FALSE;
    if (pEntry->GetSubIndex() == 1)
        m_pDate = pEntry;
    else if (pEntry->GetSubIndex() == 2)
        m_pTime = pEntry;
    else
        return FALSE;
    return IncrementCount();
}

BOOL CConfigurationDateTimeException::Process(CParameterProcessBase* pProcess, LONG* pPosition,
                                              const std::atomic<LONG>* pRunFlag)
{
    if (!pPosition)
        return FALSE;
    LONG position = *pPosition;
    *pPosition += m_count;
    BOOL result = m_pWrapper ? TRUE : FALSE;
    if (m_pWrapper)
        for (CObjectEntry* pEntry : {m_pDate, m_pTime})
        {
            if (!pEntry)
                continue;
            if (!WriteHeldEntry(pEntry, pRunFlag))
                result = FALSE;
            ReportProgress(pProcess, ++position);
        }
    ReportProgress(pProcess, *pPosition);
    Init();
    return result;
}
