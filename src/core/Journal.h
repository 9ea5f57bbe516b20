#pragma once
// The sinks for finished transactions inside the library. Every journal keeps a copy of each
// transaction it receives; a callback journal also hands the transaction's XML text to a host
// function, an event journal fires it at a host event sink from its delivery worker.

#include <memory>
#include <string>
#include <vector>

#include "core/JournalEventHandling.h"
#include "core/JournalHostInterfaces.h"
#include "core/JournalManagerBase.h"
#include "core/NonCopyable.h"
#include "core/Transaction.h"
#include "platform/Types.h"

class CJournal : private CNonCopyable
{
public:
    CJournal();
    virtual ~CJournal();

    // Keeps a copy of the transaction; a null one is ignored. Never throws: a copy that finds
    // no memory is dropped.
    virtual void AddTransaction(const CTransaction* pTransaction);

    void SetOwnerHandle(HANDLE handle) { m_ownerHandle = handle; }
    HANDLE GetOwnerHandle() const { return m_ownerHandle; }
    void SetJournalHandle(HANDLE handle) { m_journalHandle = handle; }
    HANDLE GetJournalHandle() const { return m_journalHandle; }

    size_t GetTransactionCount() const { return m_transactions.size(); }

private:
    HANDLE m_ownerHandle = nullptr;
    HANDLE m_journalHandle = nullptr;
    std::vector<std::unique_ptr<CTransaction>> m_transactions;
};

class CCallbackJournal : public CJournal
{
public:
    CCallbackJournal();
    ~CCallbackJournal() override;

    void SetCallback(JournalCallback callback) { m_callback = callback; }
    // Calls the callback, when set, with the transaction's text on the calling thread.
    // The text is the library's and valid only during the call.
    void AddTransaction(const CTransaction* pTransaction) override;

private:
    JournalCallback m_callback = nullptr;
};

class CEventJournal : public CJournal
{
public:
    CEventJournal();
    // Stops the delivery worker, waiting for a delivery in progress, and releases the sink.
    ~CEventJournal() override;

    // Holds one reference on the sink.
    void SetEventSink(IJournalEventSink* pEventSink);
    // Fires the transaction's text at the sink, when set, with the journal handle's low
    // 32 bits as event id; the delivery follows on the worker.
    void AddTransaction(const CTransaction* pTransaction) override;

private:
    IJournalEventSink* m_pEventSink = nullptr;
    std::unique_ptr<CEventJournalHandling> m_pDelivery;
};

// Keeps its file name and its transaction copies; it writes no file.
class CFileJournal : public CJournal
{
public:
    CFileJournal();
    ~CFileJournal() override;

    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    const std::string& GetFileName() const { return m_fileName; }
    void AddTransaction(const CTransaction* pTransaction) override;

private:
    std::string m_fileName;
};
