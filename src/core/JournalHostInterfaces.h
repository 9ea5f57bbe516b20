#pragma once
// What the library expects of a host application that keeps journals itself: a journal object
// offering two interfaces (journals; transactions, times and archived commands) that a
// CJournalManagerWrapper forwards to, and an event sink that an event journal fires its
// transaction texts into.
//
// Every entry returns a result code: negative means failure, anything else success. Handles and
// times pass as 32-bit integers. Reference counting follows the usual rules: QueryInterface adds
// a reference to what it hands out, the holder releases it.

#include <cstring>

#include "platform/Types.h"

using HRESULT = LONG;

inline constexpr HRESULT HOST_S_OK = 0;
inline constexpr HRESULT HOST_E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT HOST_E_FAIL = static_cast<HRESULT>(0x80004005u);

inline bool HostSucceeded(HRESULT hr)
{
    return hr >= 0;
}

// A 128-bit interface identifier in the usual GUID layout.
struct HostInterfaceId
{
    DWORD data1;
    WORD data2;
    WORD data3;
    BYTE data4[8];

    friend bool operator==(const HostInterfaceId& a, const HostInterfaceId& b)
    {
        return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
               std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
    }
};

// {72D4B970-43DA-4589-8819-DA436B2CF72F}
inline constexpr HostInterfaceId IID_JOURNAL_INTERFACE = {
    0x72D4B970, 0x43DA, 0x4589, {0x88, 0x19, 0xDA, 0x43, 0x6B, 0x2C, 0xF7, 0x2F}};
// {A9D2BDB9-4C89-4260-A4B7-1DB9BB989D93}
inline constexpr HostInterfaceId IID_TRANSACTION_INTERFACE = {
    0xA9D2BDB9, 0x4C89, 0x4260, {0xA4, 0xB7, 0x1D, 0xB9, 0xBB, 0x98, 0x9D, 0x93}};

// The base of every host object the library talks to.
struct IJournalHostObject
{
    // On success *ppInterface is the requested interface with one reference added; on failure
    // it is null.
    virtual HRESULT QueryInterface(const HostInterfaceId& iid, void** ppInterface) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IJournalHostObject() = default;
};

// A reference held on a host object: the new object's is taken before the old one's is given
// back, and a release leaves none.
template <class T>
void HoldHostReference(T*& pHeld, T* pObject)
{
    if (pObject != nullptr)
        pObject->AddRef();
    if (pHeld != nullptr)
        pHeld->Release();
    pHeld = pObject;
}
template <class T>
void ReleaseHostReference(T*& pHeld)
{
    if (pHeld != nullptr)
        pHeld->Release();
    pHeld = nullptr;
}

// Receives the XML text of every transaction reported to an event journal, on the journal's
// delivery thread. The text is the library's and valid only during the call.
struct IJournalEventSink : public IJournalHostObject
{
    virtual HRESULT FireTransaction(LONG eventId, const char* pText, DWORD length) = 0;

protected:
    ~IJournalEventSink() = default;
};

// IID_JOURNAL_INTERFACE.
struct IJournalHostJournals : public IJournalHostObject
{
    // The sink is the one given to the library, passed on as it is.
    virtual HRESULT OpenEventJournal(IJournalEventSink* pEventSink, LONG* pJournalHandle) = 0;
    virtual HRESULT CloseJournal(LONG journalHandle) = 0;

protected:
    ~IJournalHostJournals() = default;
};

// IID_TRANSACTION_INTERFACE.
struct IJournalHostTransactions : public IJournalHostObject
{
    virtual HRESULT BeginTransaction(LONG journalHandle, LONG* pTransactionHandle) = 0;
    virtual HRESULT EndTransaction(LONG transactionHandle) = 0;
    // Microseconds: a start reference and the time since the journal started.
    virtual HRESULT StartCommandTime(DWORD* pStartTime, DWORD* pJournalRunTime) = 0;
    virtual HRESULT StopCommandTime(DWORD startTime, DWORD journalRunTime, DWORD* pDuration) = 0;
    // The command in the library's archive form; the bytes are the library's and valid only
    // during the call.
    virtual HRESULT AddCommand_VCS(LONG transactionHandle, const BYTE* pArchive, DWORD length) = 0;
    virtual HRESULT AddCommand_DCS(LONG transactionHandle, const BYTE* pArchive, DWORD length) = 0;
    virtual HRESULT AddCommand_PS(LONG transactionHandle, const BYTE* pArchive, DWORD length) = 0;
    virtual HRESULT AddCommand_I(LONG transactionHandle, const BYTE* pArchive, DWORD length) = 0;

protected:
    ~IJournalHostTransactions() = default;
};
