#pragma once
// The journal manager that keeps nothing itself: it forwards journals, transactions, command
// times and the archived commands to a journal object of the host application.

#include "core/JournalHostInterfaces.h"
#include "core/JournalManagerBase.h"

class CJournalManagerWrapper : public CJournalManagerBase
{
public:
    CJournalManagerWrapper();
    // Releases the transaction interface, then the journal interface.
    ~CJournalManagerWrapper() override;

    // Asks the host object for the journal interface and, when it has that, for the
    // transaction interface; TRUE only when it has both. Whatever it got stays held.
    BOOL Attach(IJournalHostObject* pHostObject);

    BOOL StartCommandTime(CJournalTime* pJournalTime) override;
    BOOL StopCommandTime(CJournalTime* pJournalTime) override;
    BOOL CloseJournal(HANDLE journalHandle) override;
    HANDLE OpenEventJournal(HANDLE ownerHandle, IJournalEventSink* pEventSink) override;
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

private:
    // Gives back the held host interfaces, the transactions' first.
    void ReleaseInterfaces();
    using AddEntry = HRESULT (IJournalHostTransactions::*)(LONG, const BYTE*, DWORD);
    BOOL ForwardCommand(AddEntry entry, HANDLE transactionHandle, CCommandRoot* pCommand);

    IJournalHostJournals* m_pJournalInterface = nullptr;
    IJournalHostTransactions* m_pTransactionInterface = nullptr;
};
