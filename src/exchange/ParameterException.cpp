/*
 * Gives the handlers of held-back objects their common claim counting, progress and error
 * reporting, and implements the handler for PDO mappings. A handler claims entries one by one,
 * counting each, and Process later writes them through ProcessClaim, which keeps the shared
 * position in step with the count. WriteObject failures go through ReportObjectError into the
 * report. The PDO handler groups its entries by mapping index, and each group switches its mapping
 * off, writes the entries and switches it on again.
 */
#include "exchange/ParameterException.h"

#include <string>

#include "exchange/DictionaryWalk.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/ObjectEntry.h"

namespace
{
// The CANopen index ranges of the receive and the transmit PDO mappings, both ends included.
bool IsPdoMappingIndex(WORD index)
{
    return (index >= 0x1600 && index <= 0x17FF) || (index >= 0x1A00 && index <= 0x1BFF);
}
} // namespace

BOOL CParameterException::SetOption(DWORD) { return TRUE; }
BOOL CParameterException::Init() { return TRUE; }
BOOL CParameterException::ClaimObject(CObjectEntry*) { return FALSE; }

BOOL CParameterException::Process(CParameterProcessBase*, LONG* pPosition, const std::atomic<LONG>*)
{
    // Nothing is written, but the position still moves past the claimed entries, so the progress
    // of what follows stays right.
    if (pPosition)
        *pPosition += m_count;
    return TRUE;
}

// Example: with *pPosition at 10 and four claims, the caller's position becomes 14 at once while
// `write` counts its own copy up from 10. The closing report gives 14 even if `write` stopped
// early.
BOOL CParameterException::ProcessClaim(CParameterProcessBase* pProcess, LONG* pPosition,
                                       const std::function<BOOL(LONG* pPosition)>& write)
{
    if (!pPosition)
        return FALSE;
    LONG position = *pPosition;
    *pPosition += m_count;
    const BOOL result = write(&position);
    ReportProgress(pProcess, *pPosition);
    // Init is virtual, so a handler's own groups and lists are emptied together with the count. It
    // has to come after `write`, which still uses them.
    Init();
    return result;
}

void CParameterException::WriteCounted(CObjectEntry* pEntry, CParameterProcessBase* pProcess, LONG* pPosition,
                                       const std::atomic<LONG>* pRunFlag, BOOL* pResult)
{
    // The result is only ever lowered, so one failure survives later successes, and a failed entry
    // still counts as progress.
    if (!WriteHeldEntry(pEntry, pRunFlag))
        *pResult = FALSE;
    ReportProgress(pProcess, ++*pPosition);
}

BOOL CParameterException::ResetCount()
{
    m_count = 0;
    return TRUE;
}

BOOL CParameterException::IncrementCount()
{
    ++m_count;
    return TRUE;
}

BOOL CParameterException::ReportProgress(CParameterProcessBase* pProcess, LONG position)
{
    if (!pProcess)
        return FALSE;
    return pProcess->PostProgress(static_cast<DWORD>(position));
}

BOOL RecordObjectError(CParameterExportImportReportHandling* pReport, CExportImportCommunicationWrapperBase* pWrapper,
                       LONG kind, const CObjectEntry* pEntry, DWORD errorCode)
{
    if (!pReport || !pWrapper || !pEntry)
        return FALSE;
    std::string name;
    pEntry->GetParameterName(&name);
    std::string value;
    // The value text is fetched for kind 1 only, the kind that the write paths here report; for
    // other kinds it stays empty.
    if (kind == 1)
        pEntry->GetValueText(&value);
    std::string text;
    pWrapper->GetErrorText(errorCode, &text);
    return pReport->AddObjectError(kind, pEntry->GetIndex(), pEntry->GetSubIndex(), name, value, errorCode, text);
}

BOOL CParameterException::ReportObjectError(LONG kind, const CObjectEntry* pEntry, DWORD errorCode)
{
    return RecordObjectError(m_pReportHandling, m_pWrapper, kind, pEntry, errorCode);
}

BOOL CParameterException::WriteHeldEntry(CObjectEntry* pEntry, const std::atomic<LONG>* pRunFlag)
{
    // A missing wrapper is a failure even when the run has been stopped. A null entry or a stopped
    // run counts as success, because nothing was tried that could fail.
    if (!m_pWrapper)
        return FALSE;
    if (!pEntry || !IsRunning(pRunFlag))
        return TRUE;
    DWORD errorCode = 0;
    if (m_pWrapper->WriteObject(pEntry, &errorCode))
        return TRUE;
    ReportObjectError(1, pEntry, errorCode);
    return FALSE;
}

CPdoParameterException::CPdoMappingException::CPdoMappingException(WORD mappingIndex,
                                                                   CExportImportCommunicationWrapperBase* pWrapper,
                                                                   CPdoParameterException* pOwner)
    : m_mappingIndex(mappingIndex), m_pWrapper(pWrapper), m_pOwner(pOwner)
{
}

// For a mapping with a count of 2, the device gets 0 in sub-index 0, then sub-indices 1 and 2,
// then the 2 in sub-index 0. The order in which the entries were claimed does not matter for
// sub-index 0, which is looked up first.
BOOL CPdoParameterException::CPdoMappingException::Write(CParameterProcessBase* pProcess, LONG* pPosition,
                                                         const std::atomic<LONG>* pRunFlag)
{
    if (!m_pWrapper || !m_pOwner || !pPosition)
        return FALSE;
    CObjectEntry* pCount = nullptr;
    for (CObjectEntry* pEntry : m_entries)
        if (pEntry->GetSubIndex() == 0)
        {
            pCount = pEntry;
            break;
        }

    BOOL result = TRUE;
    auto write = [&](CObjectEntry* pEntry) {
        DWORD errorCode = 0;
        if (!m_pWrapper->WriteObject(pEntry, &errorCode))
        {
            m_pOwner->ReportObjectError(1, pEntry, errorCode);
            result = FALSE;
        }
    };

    // Off first: the device must not run a mapping whose entries are changing.
    CObjectEntry working;
    if (pCount)
    {
        // The zero goes into a copy, because the count from the file is needed again at the end.
        working.CopyFrom(pCount);
        working.SetValueFromText("0", FALSE);
        if (Running(pRunFlag))
            write(&working);
    }
    else
        result = FALSE;

    for (CObjectEntry* pEntry : m_entries)
    {
        if (pEntry->GetSubIndex() == 0)
            continue;
        // `result` also covers the switching off: if that failed, the entries are left alone.
        // Progress advances all the same.
        if (result && Running(pRunFlag))
            write(pEntry);
        m_pOwner->ReportProgress(pProcess, ++*pPosition);
    }

    // On again only when every entry arrived: a failed one leaves the mapping off.
    if (pCount)
    {
        working.CopyFrom(pCount);
        if (result && Running(pRunFlag))
            write(&working);
    }
    m_pOwner->ReportProgress(pProcess, ++*pPosition);
    return result;
}

CPdoParameterException::~CPdoParameterException() = default;

BOOL CPdoParameterException::SetOption(DWORD) { return TRUE; }

BOOL CPdoParameterException::Init()
{
    m_mappings.clear();
    return ResetCount();
}

BOOL CPdoParameterException::ClaimObject(CObjectEntry* pEntry)
{
    if (!pEntry || !IsPdoMappingIndex(pEntry->GetIndex()))
        return FALSE;
    // A new group stores the current wrapper, so the wrapper must be set before the first claim.
    // Sub-index 0 is claimed like the others, since Write needs it for switching.
    GroupOf(m_mappings, pEntry->GetIndex(), &CPdoMappingException::GetMappingIndex, [&] {
        return std::make_unique<CPdoMappingException>(pEntry->GetIndex(), m_pWrapper, this);
    })->AddEntry(pEntry);
    return IncrementCount();
}

BOOL CPdoParameterException::Process(CParameterProcessBase* pProcess, LONG* pPosition,
                                     const std::atomic<LONG>* pRunFlag)
{
    return ProcessClaim(pProcess, pPosition, [&](LONG* pNext) {
        return WriteGroups(m_mappings, pRunFlag,
                           [&](CPdoMappingException& mapping) { return mapping.Write(pProcess, pNext, pRunFlag); });
    });
}
