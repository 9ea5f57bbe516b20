#pragma once
// The interface through which command executions reach a journal. Every execution calls the
// timing hooks around its gateway's work and, inside a transaction, records itself for its layer.
// The base answers every operation with FALSE or a 0 handle; the journal managers override them.

#include <string>

#include "core/CoreTypes.h"
#include "core/NonCopyable.h"
#include "platform/Types.h"

class CCommandRoot;
class CJournalTime;
struct IJournalEventSink; // the host's event sink, called through its function table

// A host function that receives a finished transaction: journal handle, zero-terminated text,
// text length in bytes.
using JournalCallback = void (*)(HANDLE hJournal, const char* pText, DWORD length);

class CJournalManagerBase : private CNonCopyable
{
public:
    CJournalManagerBase() = default;

    // Kept for the place it holds in the interface; no journal manager gives it an effect.
    virtual void NoOperation();
    virtual BOOL ResetJournalTime();
    virtual BOOL StartJournalTime();
    virtual BOOL StartCommandTime(CJournalTime* pJournalTime);
    virtual BOOL StopCommandTime(CJournalTime* pJournalTime);
    virtual BOOL IsJournalListEmpty();
    virtual BOOL CloseJournal(HANDLE hJournal);
    virtual HANDLE OpenEventJournal(HANDLE hOwner, IJournalEventSink* pEventSink);
    virtual HANDLE OpenFileJournal(HANDLE hOwner, const std::string& fileName);
    virtual HANDLE OpenCallbackJournal(HANDLE hOwner, JournalCallback pCallback);
    virtual HANDLE BeginTransaction(HANDLE hOwner, HANDLE hJournal);
    virtual BOOL EndTransaction(HANDLE hTransaction);
    virtual BOOL AddCommand_VCS(HANDLE hTransaction, CCommandRoot* pCommand);
    virtual BOOL AddCommand_VCS(HANDLE hTransaction, const std::string& text);
    virtual BOOL AddCommand_DCS(HANDLE hTransaction, CCommandRoot* pCommand);
    virtual BOOL AddCommand_DCS(HANDLE hTransaction, const std::string& text);
    virtual BOOL AddCommand_PS(HANDLE hTransaction, CCommandRoot* pCommand);
    virtual BOOL AddCommand_PS(HANDLE hTransaction, const std::string& text);
    virtual BOOL AddCommand_I(HANDLE hTransaction, CCommandRoot* pCommand);
    virtual BOOL AddCommand_I(HANDLE hTransaction, const std::string& text);
    virtual ~CJournalManagerBase();

    // Records the command with the operation of its layer; FALSE for any other layer id.
    BOOL AddCommand(LayerId layerId, HANDLE hTransaction, CCommandRoot* pCommand);
};
