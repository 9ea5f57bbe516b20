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

class CJournalManager : public CJournalManagerBase
{
public:
    // Journal and transaction handles run from 1 to this.
    static constexpr LONGLONG MAX_HANDLE = 0x7FFFFFFE;

    CJournalManager();
    // Closes every journal (event journals stop their workers) and drops every running
    // transaction unreported.
    ~CJournalManager() override;

    BOOL ResetJournalTime() override;
    BOOL StartJournalTime() override;
    BOOL StartCommandTime(CJournalTime* pJournalTime) override;
    BOOL StopCommandTime(CJournalTime* pJournalTime) override;
    BOOL IsJournalListEmpty() override;
    BOOL CloseJournal(LONGLONG journalHandle) override;
    LONGLONG OpenEventJournal(LONGLONG ownerHandle, IJournalEventSink* pEventSink) override;
    LONGLONG OpenFileJournal(LONGLONG ownerHandle, const std::string& fileName) override;
    LONGLONG OpenCallbackJournal(LONGLONG ownerHandle, JournalCallback callback) override;
    LONGLONG BeginTransaction(LONGLONG ownerHandle, LONGLONG journalHandle) override;
    BOOL EndTransaction(LONGLONG transactionHandle) override;
    using CJournalManagerBase::AddCommand_VCS;
    using CJournalManagerBase::AddCommand_DCS;
    using CJournalManagerBase::AddCommand_PS;
    using CJournalManagerBase::AddCommand_I;
    BOOL AddCommand_VCS(LONGLONG transactionHandle, CCommandRoot* pCommand) override;
    BOOL AddCommand_DCS(LONGLONG transactionHandle, CCommandRoot* pCommand) override;
    BOOL AddCommand_PS(LONGLONG transactionHandle, CCommandRoot* pCommand) override;
    BOOL AddCommand_I(LONGLONG transactionHandle, CCommandRoot* pCommand) override;

    // The smallest handle that no open journal (running transaction) holds; 0 when none is free.
    LONGLONG GetFreeJournalHandle() const;
    LONGLONG GetFreeTransactionHandle() const;
    CJournal* FindJournal(LONGLONG journalHandle) const;
    CRunningTransaction* FindTransaction(LONGLONG transactionHandle) const;
    // Attaches the open journals of that owner and handle; FALSE when none matched.
    BOOL AttachJournals(CRunningTransaction* pTransaction, LONGLONG ownerHandle, LONGLONG journalHandle) const;

private:
    LONGLONG AddJournal(std::unique_ptr<CJournal> pJournal, LONGLONG ownerHandle);
    template <class Record>
    BOOL RecordCommand(LONGLONG transactionHandle, Record record);

    std::unique_ptr<CJournalTimeHandler> m_pTimeHandler;
    std::vector<std::unique_ptr<CJournal>> m_journals;
    std::vector<std::unique_ptr<CRunningTransaction>> m_runningTransactions;
};
