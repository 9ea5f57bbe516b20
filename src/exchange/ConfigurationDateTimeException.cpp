/*
 * Holds the two entries of 0x1020 until Process writes them, date before time. Init forgets the
 * entries of an earlier run, and ClaimObject fills the two slots again.
 */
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
    return ProcessClaim(pProcess, pPosition, [&](LONG* pNext) {
        if (!m_pWrapper)
            return FALSE;
        BOOL result = TRUE;
        // Either entry may be missing from the file; the other is then written alone, and with
        // neither the result stays TRUE.
        for (CObjectEntry* pEntry : {m_pDate, m_pTime})
            if (pEntry)
                WriteCounted(pEntry, pProcess, pNext, pRunFlag, &result);
        return result;
    });
}
