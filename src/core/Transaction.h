#pragma once
// A finished transaction (the tree of its top command) and a running one, which records the
// commands of all four layers and, when it ends, reports its tree to every attached journal.

#include <memory>
#include <string>
#include <vector>

#include "core/NonCopyable.h"
#include "core/TransactionEventData.h"
#include "platform/Types.h"

class CCommandRoot;
class CJournal;

class CTransaction : private CNonCopyable
{
public:
    CTransaction();
    virtual ~CTransaction();

    // A null tree is ignored; otherwise the held tree is replaced.
    void SetEventData(std::unique_ptr<CTransactionEventData> pEventTree);
    const CTransactionEventData* GetEventData() const { return m_pEventTree.get(); }

    // The tree as XML text: the top command's "Command" element holding those of the commands
    // below it. FALSE, the text untouched, when there is no tree or the top writes no element.
    BOOL GetXmlText(std::string* pText) const;

    // A copy whose tree holds the texts and the shape only, no commands (so it writes no XML).
    std::unique_ptr<CTransaction> Clone() const;

private:
    std::unique_ptr<CTransactionEventData> m_pEventTree;
};

class CRunningTransaction : private CNonCopyable
{
public:
    CRunningTransaction();
    virtual ~CRunningTransaction();

    void SetTransactionHandle(HANDLE handle) { m_transactionHandle = handle; }
    HANDLE GetTransactionHandle() const { return m_transactionHandle; }

    // The journals are only borrowed; a null one is ignored.
    void AddJournal(CJournal* pJournal);
    BOOL HasJournals() const;
    BOOL HasJournal(HANDLE journalHandle) const;

    BOOL ClearEvents();
    BOOL AddCommand_VCS(const CCommandRoot* pCommand);
    BOOL AddCommand_DCS(const CCommandRoot* pCommand);
    BOOL AddCommand_PS(const CCommandRoot* pCommand);
    BOOL AddCommand_I(const CCommandRoot* pCommand);

    // Hands the top of the recorded tree to every journal, in the order of attaching, and
    // forgets the rest. TRUE also when nothing was recorded. Marks the transaction as ending
    // first, for good.
    BOOL End();
    // Set once End has begun: the journals may be calling the host, which must not reach the
    // transaction again by its handle while it reports.
    BOOL IsEnding() const { return m_ending ? TRUE : FALSE; }

    CTransactionEventHandler* GetEventHandler() const { return m_pEventHandler.get(); }

private:
    std::unique_ptr<CTransactionEventHandler> m_pEventHandler;
    HANDLE m_transactionHandle = nullptr;
    std::vector<CJournal*> m_journals;
    bool m_ending = false;
};
