/*
 * Holds back the entries it claims and writes them together in Process, which ends by forgetting
 * them.
 */
#include "exchange/AxisDataException.h"

#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectEntry.h"

BOOL CAxisDataException::Init()
{
    m_held.clear();
    return ResetCount();
}

// Claims by address alone, up to 32 objects. The count goes up twice because Process moves the
// position once in each pass: three claimed entries take six steps.
BOOL CAxisDataException::ClaimObject(CObjectEntry* pEntry)
{
    if (!pEntry || pEntry->GetSubIndex() != 1 || pEntry->GetIndex() < 0x5280 || pEntry->GetIndex() > 0x529F)
        return FALSE;
    m_held.push_back(pEntry);
    // Two writes each.
    IncrementCount();
    return IncrementCount();
}

BOOL CAxisDataException::Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag)
{
    if (!pPosition)
        return FALSE;
    if (!m_pWrapper)
    {
        Init();
        return FALSE;
    }
    BOOL result = TRUE;
    // Cleared first; a refused clear shows in the second pass's write, so it is not reported.
    for (CObjectEntry* pEntry : m_held)
    {
        if (!IsRunning(pRunFlag))
            break;
        // The zero goes into a copy, since the held entry must keep its own value for the second
        // pass.
        CObjectEntry cleared;
        cleared.CopyFrom(pEntry);
        const BYTE zero[2] = {0, 0};
        cleared.SetValue(zero, sizeof zero);
        if (!m_pWrapper->WriteObject(&cleared, nullptr))
            result = FALSE;
        ReportProgress(pProcess, ++*pPosition);
    }
    for (CObjectEntry* pEntry : m_held)
    {
        if (!IsRunning(pRunFlag))
            break;
        if (!WriteHeldEntry(pEntry, pRunFlag))
            result = FALSE;
        ReportProgress(pProcess, ++*pPosition);
    }
    // The entries belong to the caller's dictionary, so the pointers are dropped here even after a
    // stop.
    Init();
    return result;
}
