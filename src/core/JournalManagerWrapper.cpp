/*
 * Translates the journal interface into calls on two interfaces of a host object. Attach must
 * obtain them first; until then the forwarding calls answer FALSE or a null handle. Handles are
 * converted to and from 32-bit integers on the way, and a command is serialized into a byte buffer
 * that the host receives. Journals, transactions and the clock live in the host, so the only state
 * here is the two interface pointers.
 */
#include "core/JournalManagerWrapper.h"

#include <exception>
#include <limits>

#include "core/CommandRoot.h"
#include "core/JournalTime.h"
#include "platform/Archive.h"

namespace
{
// The host sees handles as 32-bit integers; its handles come back sign-extended.
LONG ToHost(HANDLE handle)
{
    // Keeps the low 32 bits, which is lossless for handles made by FromHost: a host handle of -2
    // is widened with its sign and comes back here as -2.
    return static_cast<LONG>(reinterpret_cast<INT_PTR>(handle));
}

HANDLE FromHost(LONG handle)
{
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
}
} // namespace

CJournalManagerWrapper::CJournalManagerWrapper() = default;

CJournalManagerWrapper::~CJournalManagerWrapper() { ReleaseInterfaces(); }

void CJournalManagerWrapper::ReleaseInterfaces()
{
    ReleaseHostReference(m_pTransactionInterface);
    ReleaseHostReference(m_pJournalInterface);
}

BOOL CJournalManagerWrapper::Attach(IJournalHostObject* pHostObject)
{
    if (pHostObject == nullptr)
        return FALSE;
    // Held interfaces of an earlier attach are given back before they are replaced.
    ReleaseInterfaces();

    void* pInterface = nullptr;
    // A success code alone is not enough; the pointer must have been filled in as well. By the
    // QueryInterface convention it arrives with a reference already counted for the caller, which
    // ReleaseInterfaces later gives back.
    if (!HostSucceeded(pHostObject->QueryInterface(IID_JOURNAL_INTERFACE, &pInterface)) ||
        pInterface == nullptr)
        return FALSE;
    m_pJournalInterface = static_cast<IJournalHostJournals*>(pInterface);
    // Cleared so that the null check after the second query cannot be satisfied by the pointer
    // left from the first.
    pInterface = nullptr;
    if (!HostSucceeded(pHostObject->QueryInterface(IID_TRANSACTION_INTERFACE, &pInterface)) ||
        pInterface == nullptr)
        return FALSE;
    m_pTransactionInterface = static_cast<IJournalHostTransactions*>(pInterface);
    return TRUE;
}

BOOL CJournalManagerWrapper::StartCommandTime(CJournalTime* pJournalTime)
{
    if (m_pTransactionInterface == nullptr || pJournalTime == nullptr)
        return FALSE;
    // The host fills locals, and the time object is written only after success, so a failed call
    // leaves it unchanged.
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
    // The host gets back the start and run time that StartCommandTime stored in this same object,
    // and derives the duration from them. The wrapper remembers nothing between the two calls.
    DWORD duration = 0;
    if (!HostSucceeded(m_pTransactionInterface->StopCommandTime(
            pJournalTime->GetStartTime(), pJournalTime->GetJournalRunTime(), &duration)))
        return FALSE;
    pJournalTime->SetCommandDuration(duration);
    return TRUE;
}

BOOL CJournalManagerWrapper::CloseJournal(HANDLE journalHandle)
{
    if (m_pJournalInterface == nullptr)
        return FALSE;
    return HostSucceeded(m_pJournalInterface->CloseJournal(ToHost(journalHandle))) ? TRUE : FALSE;
}

// The owner handle is not passed on: the host's interface has no parameter for it. The same holds
// for BeginTransaction.
HANDLE CJournalManagerWrapper::OpenEventJournal(HANDLE, IJournalEventSink* pEventSink)
{
    if (m_pJournalInterface == nullptr)
        return nullptr;
    LONG journalHandle = 0;
    if (!HostSucceeded(m_pJournalInterface->OpenEventJournal(pEventSink, &journalHandle)))
        return nullptr;
    // A host that reports success but leaves the handle at 0 yields a null handle, which callers
    // read as failure.
    return FromHost(journalHandle);
}

HANDLE CJournalManagerWrapper::BeginTransaction(HANDLE, HANDLE journalHandle)
{
    if (m_pTransactionInterface == nullptr)
        return nullptr;
    LONG transactionHandle = 0;
    if (!HostSucceeded(m_pTransactionInterface->BeginTransaction(ToHost(journalHandle), &transactionHandle)))
        return nullptr;
    return FromHost(transactionHandle);
}

BOOL CJournalManagerWrapper::EndTransaction(HANDLE transactionHandle)
{
    if (m_pTransactionInterface == nullptr)
        return FALSE;
    return HostSucceeded(m_pTransactionInterface->EndTransaction(ToHost(transactionHandle))) ? TRUE : FALSE;
}

// Shared path of the four recording calls; entry selects the host method that receives the bytes.
// The archive is complete before the host is called, so a failure while building it never leaves a
// partly delivered command.
BOOL CJournalManagerWrapper::ForwardCommand(AddEntry entry, HANDLE transactionHandle, CCommandRoot* pCommand)
{
    if (m_pTransactionInterface == nullptr || pCommand == nullptr)
        return FALSE;
    try
    {
        // The command's own class decides what is archived.
        CArchive ar;
        pCommand->Serialize(ar);
        // This refers to the archive's own buffer, so the archive has to outlive the host call
        // below.
        const std::vector<BYTE>& bytes = ar.GetBuffer();
        // The host takes a 32-bit length. Without this check a buffer of 4294967296 bytes would be
        // announced as 0 bytes.
        if (bytes.size() > std::numeric_limits<DWORD>::max())
            return FALSE;
        const HRESULT hr = (m_pTransactionInterface->*entry)(ToHost(transactionHandle), bytes.data(),
                                                             static_cast<DWORD>(bytes.size()));
        return HostSucceeded(hr) ? TRUE : FALSE;
    }
    catch (const std::exception&)
    {
        return FALSE; // no memory for the archive: the command is not recorded
    }
}

BOOL CJournalManagerWrapper::AddCommand_VCS(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_VCS, transactionHandle, pCommand);
}

BOOL CJournalManagerWrapper::AddCommand_DCS(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_DCS, transactionHandle, pCommand);
}

BOOL CJournalManagerWrapper::AddCommand_PS(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_PS, transactionHandle, pCommand);
}

BOOL CJournalManagerWrapper::AddCommand_I(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return ForwardCommand(&IJournalHostTransactions::AddCommand_I, transactionHandle, pCommand);
}
