/*
 * Keeps journals and running transactions in two owning lists and hands callers small integer
 * handles to name them by. A journal is opened under an owner, BeginTransaction attaches it to a
 * new transaction, commands are recorded into that transaction, and EndTransaction reports it and
 * drops it. Transactions hold plain pointers to the journals, so a journal can be closed only
 * while no listed transaction uses it. Opening a journal and beginning a transaction turn a
 * standard exception into a null handle, the same answer as for every other failure there.
 */
#include "core/JournalManager.h"

#include <algorithm>
#include <exception>

namespace
{
// The smallest value from 1 to the limit that is not among the taken ones; null when all are.
template <class List, class HandleOf> HANDLE SmallestFreeHandle(const List& list, HandleOf handleOf)
{
    // Works on a sorted copy because the list itself need not be in handle order: a handle freed
    // in the middle goes to an item appended at the end.
    std::vector<UINT_PTR> taken;
    taken.reserve(list.size());
    for (const auto& pItem : list)
        taken.push_back(reinterpret_cast<UINT_PTR>(handleOf(*pItem)));
    std::sort(taken.begin(), taken.end());
    // Starting at 1 keeps 0 out of circulation, so a null handle can stand for failure. With 1, 2
    // and 4 taken the candidate climbs to 3, meets 4 and stops, giving 3; an empty list gives 1.
    UINT_PTR candidate = 1;
    for (UINT_PTR handle : taken)
    {
        // In sorted order a handle above the candidate proves the candidate free. Handles below it
        // are passed over, so a duplicate does no harm.
        if (handle > candidate)
            break;
        if (handle == candidate)
            ++candidate;
    }
    return candidate <= CJournalManager::MAX_HANDLE ? reinterpret_cast<HANDLE>(candidate) : nullptr;
}
} // namespace

CJournalManager::CJournalManager() : m_pTimeHandler(std::make_unique<CJournalTimeHandler>()) {}

CJournalManager::~CJournalManager()
{
    // The transactions borrow the journals: they go first.
    m_runningTransactions.clear();
    m_journals.clear();
    m_pTimeHandler.reset();
}

BOOL CJournalManager::ResetJournalTime()
{
    m_pTimeHandler->ResetTimer();
    return TRUE;
}

// A clock that is already running keeps its origin, and the answer is still TRUE. To count from a
// new origin, call ResetJournalTime first; between the two calls StartCommandTime and
// StopCommandTime return FALSE.
BOOL CJournalManager::StartJournalTime()
{
    m_pTimeHandler->StartTimer();
    return TRUE;
}

BOOL CJournalManager::StartCommandTime(CJournalTime* pJournalTime)
{
    return m_pTimeHandler->SetCommandStart(pJournalTime);
}

BOOL CJournalManager::StopCommandTime(CJournalTime* pJournalTime)
{
    return m_pTimeHandler->SetCommandDuration(pJournalTime);
}

BOOL CJournalManager::IsJournalListEmpty()
{
    return m_journals.empty() ? TRUE : FALSE;
}

BOOL CJournalManager::CloseJournal(HANDLE journalHandle)
{
    // Transactions hold plain pointers to their journals, so erasing one in use would leave them
    // dangling. A transaction that is just ending is still listed and therefore blocks the close
    // too.
    for (const auto& pTransaction : m_runningTransactions)
        if (pTransaction->HasJournal(journalHandle))
            return FALSE;
    auto it =
        std::find_if(m_journals.begin(), m_journals.end(),
                     [&](const auto& pJournal) { return pJournal->GetJournalHandle() == journalHandle; });
    if (it == m_journals.end())
        return FALSE;
    // Erasing destroys the journal and frees its handle, which a later open may hand out again.
    m_journals.erase(it);
    return TRUE;
}

HANDLE CJournalManager::AddJournal(std::unique_ptr<CJournal> pJournal, HANDLE ownerHandle)
{
    // On success the list owns the journal. With no handle free, the journal is destroyed on
    // return and the list stays as it was.
    const HANDLE journalHandle = GetFreeJournalHandle();
    if (journalHandle == nullptr)
        return nullptr;
    pJournal->SetJournalHandle(journalHandle);
    pJournal->SetOwnerHandle(ownerHandle);
    m_journals.push_back(std::move(pJournal));
    return journalHandle;
}

template <class Journal, class Configure>
HANDLE CJournalManager::OpenJournal(HANDLE ownerHandle, Configure configure)
{
    try
    {
        // The journal is configured before it is listed, so an exception in between destroys it
        // without a trace. The configure step runs within this call, which is why the callers'
        // lambdas may capture their arguments by reference.
        auto pJournal = std::make_unique<Journal>();
        configure(*pJournal);
        return AddJournal(std::move(pJournal), ownerHandle);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

HANDLE CJournalManager::OpenEventJournal(HANDLE ownerHandle, IJournalEventSink* pEventSink)
{
    return OpenJournal<CEventJournal>(
        ownerHandle, [&](CEventJournal& journal) { journal.SetEventSink(pEventSink); });
}

HANDLE CJournalManager::OpenFileJournal(HANDLE ownerHandle, const std::string& fileName)
{
    return OpenJournal<CFileJournal>(
        ownerHandle, [&](CFileJournal& journal) { journal.SetFileName(fileName); });
}

HANDLE CJournalManager::OpenCallbackJournal(HANDLE ownerHandle, JournalCallback callback)
{
    return OpenJournal<CCallbackJournal>(
        ownerHandle, [&](CCallbackJournal& journal) { journal.SetCallback(callback); });
}

HANDLE CJournalManager::BeginTransaction(HANDLE ownerHandle, HANDLE journalHandle)
{
    try
    {
        // A handle counts as taken only once its transaction is in the list, so the early returns
        // below have nothing to give back.
        const HANDLE transactionHandle = GetFreeTransactionHandle();
        if (transactionHandle == nullptr)
            return nullptr;
        auto pTransaction = std::make_unique<CRunningTransaction>();
        pTransaction->SetTransactionHandle(transactionHandle);
        // A transaction needs at least one journal to report to; without a match it is discarded
        // here and never listed.
        if (!AttachJournals(pTransaction.get(), ownerHandle, journalHandle))
            return nullptr;
        pTransaction->ClearEvents();
        m_runningTransactions.push_back(std::move(pTransaction));
        return transactionHandle;
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

BOOL CJournalManager::EndTransaction(HANDLE transactionHandle)
{
    CRunningTransaction* pTransaction = FindTransaction(transactionHandle);
    if (pTransaction == nullptr)
        return FALSE;
    // Still listed while it reports, so that a host callback cannot close its journals under it
    // nor get its handle handed out again; but marked ending, so that a callback that ends or
    // records into it by its handle finds nothing and cannot delete it under this call.
    try
    {
        pTransaction->End();
    }
    catch (const std::exception&)
    {
        // What could not be reported for want of memory is lost; the transaction is over.
    }
    // The list is searched again by address because a host callback during End may have begun or
    // ended other transactions and moved the entries. The transaction object itself stays in
    // place, since the list holds only the pointer that owns it.
    auto it = std::find_if(m_runningTransactions.begin(), m_runningTransactions.end(),
                           [&](const auto& pRunning) { return pRunning.get() == pTransaction; });
    if (it != m_runningTransactions.end())
        m_runningTransactions.erase(it);
    return TRUE;
}

// Shared path of the four recording calls: it resolves the handle and runs the given step on the
// transaction. An unknown handle, or one whose transaction is ending, gives FALSE without running
// the step.
template <class Record> BOOL CJournalManager::RecordCommand(HANDLE transactionHandle, Record record)
{
    CRunningTransaction* pTransaction = FindTransaction(transactionHandle);
    if (pTransaction == nullptr)
        return FALSE;
    return record(*pTransaction);
}

BOOL CJournalManager::AddCommand_VCS(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return RecordCommand(transactionHandle,
                         [&](CRunningTransaction& t) { return t.AddCommand_VCS(pCommand); });
}

BOOL CJournalManager::AddCommand_DCS(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return RecordCommand(transactionHandle,
                         [&](CRunningTransaction& t) { return t.AddCommand_DCS(pCommand); });
}

BOOL CJournalManager::AddCommand_PS(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return RecordCommand(transactionHandle,
                         [&](CRunningTransaction& t) { return t.AddCommand_PS(pCommand); });
}

BOOL CJournalManager::AddCommand_I(HANDLE transactionHandle, CCommandRoot* pCommand)
{
    return RecordCommand(transactionHandle, [&](CRunningTransaction& t) { return t.AddCommand_I(pCommand); });
}

// Journals and transactions are numbered separately, so a journal and a transaction may both have
// handle 1.
HANDLE CJournalManager::GetFreeJournalHandle() const
{
    return SmallestFreeHandle(m_journals, [](const CJournal& journal) { return journal.GetJournalHandle(); });
}

// Ending transactions are counted here although FindTransaction hides them, so their handles are
// not reused until they are erased.
HANDLE CJournalManager::GetFreeTransactionHandle() const
{
    return SmallestFreeHandle(m_runningTransactions, [](const CRunningTransaction& transaction)
                              { return transaction.GetTransactionHandle(); });
}

// The pointer is borrowed: the list keeps ownership, and closing the journal ends its life.
CJournal* CJournalManager::FindJournal(HANDLE journalHandle) const
{
    for (const auto& pJournal : m_journals)
        if (pJournal->GetJournalHandle() == journalHandle)
            return pJournal.get();
    return nullptr;
}

CRunningTransaction* CJournalManager::FindTransaction(HANDLE transactionHandle) const
{
    for (const auto& pTransaction : m_runningTransactions)
        if (pTransaction->GetTransactionHandle() == transactionHandle && !pTransaction->IsEnding())
            return pTransaction.get();
    return nullptr;
}

BOOL CJournalManager::AttachJournals(CRunningTransaction* pTransaction, HANDLE ownerHandle,
                                     HANDLE journalHandle) const
{
    if (pTransaction == nullptr)
        return FALSE;
    // Both the owner and the handle must match, so an owner cannot attach a journal opened under
    // another one. Handles are unique among the listed journals, hence at most one is attached.
    for (const auto& pJournal : m_journals)
        if (pJournal->GetOwnerHandle() == ownerHandle && pJournal->GetJournalHandle() == journalHandle)
            pTransaction->AddJournal(pJournal.get());
    return pTransaction->HasJournals();
}
