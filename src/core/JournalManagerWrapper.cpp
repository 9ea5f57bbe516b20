#include "core/JournalManagerWrapper.h"

#include <exception>
#include <limits>

#include "core/CommandRoot.h"
#include "core/JournalTime.h"
#include "platform/Archive.h"

CJournalManagerWrapper::CJournalManagerWrapper() = default;

CJournalManagerWrapper::~CJournalManagerWrapper()
{
    if (m_pTransactionInterface != nullptr)
        m_pTransactionInterface->Release();
    m_pTransactionInterface = nullptr;
    if (m_pJournalInterface != nullptr)
        m_pJournalInterface->Release();
    m_pJournalInterface = nullptr;
}

BOOL CJournalManagerWrapper::Attach(IJournalHostObject* pHostObject)
{
    if (pHostObject == nullptr)
        return FALSE;
    // Held interfaces of an earlier attach are given back before they are replaced.
    if (m_pTransactionInterface != nullptr)
        m_pTransactionInterface->Release();
    m_pTransactionInterface = nullptr;
    if (m_pJournalInterface != nullptr)
        m_pJournalInterface->Release();
    m_pJournalInterface = nullptr;

    void* pInterface = nullptr;
    if (!HostSucceeded(pHostObject->QueryInterface(IID_JOURNAL_INTERFACE, &pInterface)) || pInterface == nullptr)
        return FALSE;
    m_pJournalInterface = static_cast<IJournalHostJournals*>(pInterface);
    pInterface = nullptr;
    if (!HostSucceeded(pHostObject->QueryInterface(IID_TRANSACTION_INTERFACE, &pInterface)) || pInterface == nullptr)
        return FALSE;
    m_pTransactionInterface = static_cast<IJournalHostTransactions*>(pInterface);
    return TRUE;
}

BOOL CJournalManagerWrapper::StartCommandTime(CJournalTime* pJournalTime)
{
    if (m_pTransactionInterface == nullptr || pJournalTime == nullptr)
        return FALSE;
    DWORD startTime = 0;
    DWORD journalRunTime = 0;
    if (!HostSucceeded(m_pTransactionInterface->StartCommandTime(&startTime, &journalRunTime)))
        return FALSE;
    pJournalTime->SetStartTime(startTime);
    pJournalTime->SetJournalRunTime(journalRunTime);
    return TRUE;
}

BOOL CJournalManagerWrapper::StopCommandTime(CJournalTime* pJournalTime)
{
    if (m_pTransactionInterface == nullptr || pJournalTime == nullptr)
        return FALSE;
    DWORD duration = 0;
    if (!HostSucceeded(m_pTransactionInterface->StopCommandTime(pJournalTime->GetStartTime(),
                                                                 pJournalTime->GetJournalRunTime(), &duration)))
        return FALSE;
    pJournalTime->SetCommandDuration(duration);
    return TRUE;
}

BOOL CJournalManagerWrapper::CloseJournal(LONGLONG journalHandle)
{
    if (m_pJournalInterface == nullptr)
        return FALSE;
    return HostSucceeded(m_pJournalInterface->CloseJournal(static_cast<LONG>(journalHandle))) ? TRUE : FALSE;
}

LONGLONG CJournalManagerWrapper::OpenEventJournal(LONGLONG, IJournalEventSink* pEventSink)
{
    if (m_pJournalInterface == nullptr)
        return 0;
    LONG journalHandle = 0;
    if (!HostSucceeded(m_pJournalInterface->OpenEventJournal(pEventSink, &journalHandle)))
        return 0;
    return journalHandle;
}

LONGLONG CJournalManagerWrapper::BeginTransaction(LONGLONG, LONGLONG journalHandle)
{
    if (m_pTransactionInterface == nullptr)
        return 0;
    LONG transactionHandle = 0;
    if (!HostSucceeded(m_pTransactionInterface->BeginTransaction(static_cast<LONG>(journalHandle), &transactionHandle)))
        return 0;
    return transactionHandle;
}

BOOL CJournalManagerWrapper::EndTransaction(LONGLONG transactionHandle)
{
    if (m_pTransactionInterface == nullptr)
        return FALSE;
    return HostSucceeded(m_pTransactionInterface->EndTransaction(static_cast<LONG>(transactionHandle))) ? TRUE : FALSE;
}

BOOL CJournalManagerWrapper::ForwardCommand(AddEntry entry, LONGLONG transactionHandle, CCommandRoot* pCommand)
{
    if (m_pTransactionInterface == nullptr || pCommand == nullptr)
        return FALSE;
    try
    {
        // The command's own class decides what is archived.
        CArchive ar;
        pCommand->Serialize(ar);
        const std::vector<BYTE>& bytes = ar.GetBuffer();
        if (bytes.size() > std::numeric_limits<DWORD>::max())
            return FALSE;
        const HRESULT hr = (m_pTransactionInterface->*entry)(static_cast<LONG>(transactionHandle), bytes.data(),
                                                             static_cast<DWORD>(bytes.size()));
        return HostSucceeded(hr) ? TRUE : FALSE;
    }
    catch (const std::exception&)
    {
        return FALSE; // no memory for the archive: the command is not recorded
    }
}

BOOL CJournalManagerWrapper::AddCommand_VCS(LONGLONG transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_VCS, transactionHandle, pCommand);
}

BOOL CJournalManagerWrapper::AddCommand_DCS(LONGLONG transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_DCS, transactionHandle, pCommand);
}

BOOL CJournalManagerWrapper::AddCommand_PS(LONGLONG transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_PS, transactionHandle, pCommand);
}

BOOL CJournalManagerWrapper::AddCommand_I(LONGLONG transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_I, transactionHandle, pCommand);
}
