#pragma once
// The journal manager that keeps its journals inside the library: callback, event and file
// journals, the transactions running for them, and the journal clock that stamps commands.
// It has no lock: it is used by the thread that executes commands.

#include <memory>
#include <string>
#include <vector>

#include "core/Journal.h"
#include "core/JournalManagerBase.h"
#include "core/JournalTime.h"
#include "core/Transaction.h"
#include "platform/Types.h"

class CJournalManager : public CJournalManagerBase
{
public:
    // Journal and transaction handles run from 1 to this.
    static constexpr UINT_PTR MAX_HANDLE = 0x7FFFFFFE;

    CJournalManager();
    // Closes every journal (event journals stop their workers) and drops every running
    // transaction unreported.
    ~CJournalManager() override;

    BOOL ResetJournalTime() override;
    BOOL StartJournalTime() override;
    BOOL StartCommandTime(CJournalTime* pJournalTime) override;
    BOOL StopCommandTime(CJournalTime* pJournalTime) override;
    BOOL IsJournalListEmpty() override;
    BOOL CloseJournal(HANDLE journalHandle) override;
    HANDLE OpenEventJournal(HANDLE ownerHandle, IJournalEventSink* pEventSink) override;
    HANDLE OpenFileJournal(HANDLE ownerHandle, const std::string& fileName) override;
    HANDLE OpenCallbackJournal(HANDLE ownerHandle, JournalCallback callback) override;
    HANDLE BeginTransaction(HANDLE ownerHandle, HANDLE journalHandle) override;
    BOOL EndTransaction(HANDLE transactionHandle) override;
    using CJournalManagerBase::AddCommand_DCS;
    using CJournalManagerBase::AddCommand_I;
    using CJournalManagerBase::AddCommand_PS;
    using CJournalManagerBase::AddCommand_VCS;
    BOOL AddCommand_VCS(HANDLE transactionHandle, CCommandRoot* pCommand) override;
    BOOL AddCommand_DCS(HANDLE transactionHandle, CCommandRoot* pCommand) override;
    BOOL AddCommand_PS(HANDLE transactionHandle, CCommandRoot* pCommand) override;
    BOOL AddCommand_I(HANDLE transactionHandle, CCommandRoot* pCommand) override;

    // The smallest handle that no open journal (running transaction) holds; 0 when none is free.
    HANDLE GetFreeJournalHandle() const;
    HANDLE GetFreeTransactionHandle() const;
    CJournal* FindJournal(HANDLE journalHandle) const;
    // A transaction that is ending (reporting to its journals) is not found.
    CRunningTransaction* FindTransaction(HANDLE transactionHandle) const;
    // Attaches the open journals of that owner and handle; FALSE when none matched.
    BOOL AttachJournals(CRunningTransaction* pTransaction, HANDLE ownerHandle, HANDLE journalHandle) const;

private:
    HANDLE AddJournal(std::unique_ptr<CJournal> pJournal, HANDLE ownerHandle);
    // A new journal of the class, set up by configure, added as AddJournal does; 0 also when no
    // memory is left for it.
    template <class Journal, class Configure>
    HANDLE OpenJournal(HANDLE ownerHandle, Configure configure);
    template <class Record> BOOL RecordCommand(HANDLE transactionHandle, Record record);

    std::unique_ptr<CJournalTimeHandler> m_pTimeHandler;
    std::vector<std::unique_ptr<CJournal>> m_journals;
    std::vector<std::unique_ptr<CRunningTransaction>> m_runningTransactions;
};
