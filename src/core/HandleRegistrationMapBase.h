#pragma once
// The machinery that the handle maps of the four layers share: records with their own lock, the
// list that numbers them and the rules for locking a record around a command, a parameter
// access or a close. The process-wide table of maps by instance key is in
// core/HandleRegistrationMapOfKey.h.
//
// A handle is the map's base number plus the record's position in the list; the first free
// record is reused, so a freed number comes back at once. Records stay in the list while the
// map lives, so a record keeps its position and its handle number.
//
// Threads: the list and the key table are guarded by short locks that are never held while a
// record lock is awaited or a layer object or lower manager is called. A record's registration
// is read and written under the record's own field guard. Records and layer-object copies are
// shared so that a thread that found a record can still wait on its lock, or finish a call on
// its copy, while another thread frees the registration: such a thread notices by the record's
// generation, which changes with every registration and every release.
//
// A close waits for an operation that runs on the record (bounded by the operation's own
// time-out and by the abort the close hands to the record's layer object), but it does not wait
// for a thread that merely holds the record between the commands of an exchange: it takes the
// record over, and that thread's next command finds the handle gone. Operations that would have
// to wait while a close is under way wait for its outcome: they fail with "Handle is not valid"
// when the close freed the record, and run as usual when it failed.
//
// One registration's course (g: the generation Allocate gave it; C: the closing thread):
//
//   Allocate: ++generation (g) --> REGISTERED
//     Take by any thread: runs at once when the record lock is its own or free, else waits on
//     the lock; the operation counts as running (m_operations) until Leave.
//   REGISTERED --TakeForClose by C (another close of g goes first)--> CLOSING (g, C)
//     Take by another thread starts nothing: it waits on m_closeEnded for the outcome (a wait on
//     the lock is broken so that it does); C's own Takes run as usual. C comes to hold the lock:
//       HELD_BEFORE  C held it already.
//       LOCKED       an operation runs: its layer object is given an abort (once) and C waits,
//                    step by step, until the operation lets go of the lock.
//       TAKEN_OVER   no operation runs: C takes the lock from the thread that holds it between
//                    the commands of an exchange (or from none, when it is free).
//   CLOSING --closeBelow fails or throws: EndClose--> REGISTERED
//     Hand-back: TAKEN_OVER hands the lock back to the former holder, LOCKED unlocks; the layer
//     object gets the user's abort value back; the waiting Takes go on as usual.
//   CLOSING --closeBelow succeeds: Release--> FREE
//     Cleared, handle 0, ++generation: the waiting Takes see another generation and find the
//     handle gone. A former holder (TAKEN_OVER) is noted in m_takenFrom, so that its next Take
//     on the handle fails as a closed one (0x10000003), once; registering the number again
//     drops the note. C then lets go of the lock.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/CommandRoot.h"
#include "core/CoreTypes.h"
#include "core/ErrorCodes.h"
#include "core/CriticalSectionEx.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "core/NonCopyable.h"
#include "platform/Object.h"
#include "platform/ThreadIdentity.h"

class CCommandRoot;

// The wait of the managers on a record lock: until the lock is free or an abort is set.
constexpr DWORD k_RecordLockWaitForever = 0xFFFFFFFF;

// Marks a command that could not run because its handle names no open record.
void SetCommandHandleNotValid(CCommandRoot* pCommand);

// A record's layer-object copy handed out through an out-argument: as a pointer, valid while the
// caller holds the record's lock, or as a share that keeps the copy alive.
template <class T>
void StoreCopy(T** ppTarget, const std::shared_ptr<T>& pCopy)
{
    *ppTarget = pCopy.get();
}
template <class T>
void StoreCopy(std::shared_ptr<T>* pTarget, const std::shared_ptr<T>& pCopy)
{
    *pTarget = pCopy;
}

// The part that every record shares: the handle, the lock and the registration's generation.
class CHandleRegistrationBase : private CNonCopyable
{
public:
    virtual ~CHandleRegistrationBase();

    // 0 when the record is free.
    HANDLE GetHandle() const;

    // The record lock, re-entrant for its holder and not counted (one Unlock frees it).
    BOOL Lock(DWORD timeout);
    // Takes the lock only when it is free, without waiting.
    BOOL TryLock();
    BOOL Unlock() { return m_pLock ? m_pLock->Unlock(m_layerTag) : FALSE; }
    BOOL IsLocked() const { return m_pLock ? m_pLock->IsLocked(m_layerTag) : FALSE; }
    // The threads now in a wait for the record lock (a moment's view, for tests).
    int GetLockWaiterCount() const { return m_pLock ? m_pLock->GetWaiterCount() : 0; }
    // A nonzero value makes every waiter on the record lock give up after its current step.
    BOOL SetLockAbort(LONG value);

    // Holds no complete registration.
    BOOL IsFree() const;

protected:
    // layerTag names the layer in the lock's caller name, "HandleRegistration <tag> 0x%.8x".
    explicit CHandleRegistrationBase(const char* layerTag);

    // The guard of the registration fields of the derived records.
    std::mutex& FieldGuard() const { return m_fieldGuard; }
    // Both are called with the field guard held.
    virtual bool HoldsRegistration() const = 0;
    // Empties the registration; owned copies go to pReleased, to be destroyed outside the guard.
    virtual void ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased) = 0;
    // Hands an abort value to the record's layer object, so that an operation running on it
    // ends early; called without the field guard. Nothing for records without one.
    virtual void AbortLayerObject(LONG /*value*/) {}

private:
    template <class TRecord>
    friend class CHandleRegistrationMapBase;

    // The close's interruption of the waits on the record lock, apart from the user's abort.
    void BreakLockWaits(bool breaking);

    // Measured once: the lock operations take it as a view.
    const std::string_view m_layerTag;
    std::atomic<UINT_PTR> m_handle{0};
    // Changed with every registration and every release; 0 never names a registration.
    UINT64 m_generation = 0;
    // The generation a close is under way for, and the closing thread; operations of other
    // threads that have to wait wait for the close's outcome.
    UINT64 m_closingGeneration = 0;
    TThreadIdentity m_closingThread = 0;
    // Operations running on the record under its lock (only its holder runs them); counted up
    // under the field guard.
    std::atomic<int> m_operations{0};
    mutable std::mutex m_fieldGuard;
    // Signalled when a close ends, freeing the record or not.
    mutable std::condition_variable m_closeEnded;
    std::unique_ptr<CCriticalSectionEx> m_pLock;
};

// The list of records of one map and the operations that do not depend on the record contents.
template <class TRecord>
class CHandleRegistrationMapBase : private CNonCopyable
{
protected:
    using RecordPtr = std::shared_ptr<TRecord>;
    // A record found by handle, and the generation of the registration it held then.
    struct SPinned
    {
        RecordPtr record;
        UINT64 generation = 0;
    };

public:
    using RecordType = TRecord;

    virtual ~CHandleRegistrationMapBase() = default;

    // The records in list order, a snapshot; FALSE for a null target.
    BOOL GetRegistrationList(std::vector<TRecord*>* pList) const;
    // FALSE for a null handle or target.
    BOOL FindRegistration(HANDLE handle, TRecord** ppRecord) const;
    // Frees the handle's record for reuse: ends the waits on it, takes its lock (unless the
    // calling thread holds it), clears it and releases the lock. FALSE when no record holds it.
    BOOL UnregisterHandle(HANDLE handle);
    // No record holds a handle.
    BOOL IsEmpty() const;
    BOOL AreAllHandlesFree() const { return IsEmpty(); }

    // Outcome of taking a record for an operation by handle.
    enum EHoldResult
    {
        HOLD_ACQUIRED,
        HOLD_NOT_FOUND,  // no record holds the handle, or it was closed meanwhile
        HOLD_NOT_LOCKED, // the wait for the record lock was aborted
    };

    // A record held for one operation by handle: Acquire locks it unless the calling thread
    // holds it already, and the destructor unlocks only what Acquire locked, on every path.
    // While the hold lasts the operation counts as running on the record, so a close waits
    // for it instead of taking the record over.
    class CRecordHold : private CNonCopyable
    {
    public:
        explicit CRecordHold(const CHandleRegistrationMapBase& map) : m_map(map) {}
        ~CRecordHold()
        {
            if (m_acquired)
                m_map.Leave(m_pinned, m_forCommand ? !m_keep : m_taken != FALSE);
        }

        EHoldResult Acquire(HANDLE handle)
        {
            if (m_acquired)
                return HOLD_ACQUIRED;
            const EHoldResult result = m_map.Take(handle, &m_pinned, &m_taken, &m_noRecord);
            m_acquired = result == HOLD_ACQUIRED;
            return result;
        }
        // Acquire, told as the error its caller reports: 0 for a held record, "Handle is not
        // valid" for none, lockFailure for an aborted wait.
        DWORD AcquireOrError(HANDLE handle, DWORD lockFailure = k_Error_Internal)
        {
            switch (Acquire(handle))
            {
            case HOLD_ACQUIRED:
                return 0;
            case HOLD_NOT_FOUND:
                return k_Error_HandleNotValid;
            case HOLD_NOT_LOCKED:
                break;
            }
            return lockFailure;
        }
        TRecord& Record() const { return *m_pinned.record; }
        // Ends the hold as a command's ends (ExecuteOnRegistration): keep says whether the
        // exchange goes on with the record held.
        void EndAsCommand(bool keep)
        {
            m_forCommand = true;
            m_keep = keep;
        }
        // HOLD_NOT_FOUND because no record held the handle when Acquire looked, and no close
        // had taken it from this thread's hold.
        bool FoundNoRecord() const { return m_noRecord; }

    private:
        friend class CHandleRegistrationMapBase;

        const CHandleRegistrationMapBase& m_map;
        SPinned m_pinned;
        BOOL m_taken = FALSE;
        bool m_acquired = false;
        bool m_noRecord = false;
        // A command's hold ends the record lock however it was taken, unless m_keep says that
        // the exchange goes on (a gateway below still holds its lock for this thread).
        bool m_forCommand = false;
        bool m_keep = false;
    };

    // Runs a command on the handle's record: finds it, locks it unless the calling thread holds
    // it, calls run(record, &keep) and unlocks it unless run set keep (a gateway below still
    // holds its lock for this thread, so the exchange goes on with the record held); an
    // exception from run unlocks it too and passes on. A handle that names no open record, or
    // whose record is closed while the command waits, gives FALSE with the command Failed and
    // 0x10000003; so does a command that fails while another thread closes the record (the
    // close's abort cut it short, or what it ran on went away): its failure is the closed
    // handle's. An aborted wait gives FALSE alone.
    template <class Run>
    BOOL ExecuteOnRegistration(HANDLE handle, CCommandRoot* pCommand, Run&& run);

    // Closes the handle's record: makes the operations that would wait for it wait for the
    // close's outcome instead, takes its lock and calls closeBelow(record) under the lock. An
    // operation running on the record is waited for (and its layer object given an abort so
    // that it ends early); a thread that only holds the record between commands has it taken
    // over. When closeBelow succeeds the record is freed and its lock released, and a former
    // holder's next command fails with 0x10000003; otherwise the record stays registered, a
    // former holder gets its hold back and the waiting operations run. *pFound tells whether a
    // record held the handle.
    template <class CloseBelow>
    BOOL CloseRegistration(HANDLE handle, CloseBelow&& closeBelow, BOOL* pFound = nullptr);

    // Named parameters by handle, which the layer managers forward to their map. Each finds and
    // holds the record, locking it only when the calling thread does not hold it already (so
    // that a holder's lock survives the call), and routes the access by layer id: parameters
    // of the map's own layer go to its layer object's gateway, whose refusal gives "Bad
    // Parameter" with the map's producer; others go to the lower manager or are refused, as
    // each map says. A handle of no open record, or an aborted wait, gives FALSE and no error.
    BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name, const void* pData,
                      DWORD size, CErrorInfo* pErrorInfo)
    {
        return AccessParameter(
            handle, {PARAMETER_SET, layerId, name, pData, nullptr, size, nullptr, pErrorInfo});
    }
    BOOL SetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                            const std::string& text, CErrorInfo* pErrorInfo)
    {
        return AccessParameter(
            handle, {PARAMETER_SET_STRING, layerId, name, nullptr, nullptr, 0, &text, pErrorInfo});
    }
    BOOL SetParameterStringReentrant(LayerId layerId, HANDLE handle, const std::string& name,
                                     const std::string& text, CErrorInfo* pErrorInfo)
    {
        return AccessParameter(handle, {PARAMETER_SET_STRING_REENTRANT, layerId, name, nullptr,
                                        nullptr, 0, &text, pErrorInfo});
    }
    BOOL GetParameter(LayerId layerId, HANDLE handle, const std::string& name, void* pBuffer,
                      DWORD size, CErrorInfo* pErrorInfo)
    {
        return AccessParameter(
            handle, {PARAMETER_GET, layerId, name, nullptr, pBuffer, size, nullptr, pErrorInfo});
    }
    BOOL GetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                            std::string* pText, CErrorInfo* pErrorInfo)
    {
        if (!pText)
            return FALSE;
        return AccessParameter(handle, {PARAMETER_GET_STRING, layerId, name, nullptr, nullptr, 0,
                                        nullptr, pErrorInfo, pText});
    }

    CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }

protected:
    CHandleRegistrationMapBase(UINT_PTR handleBase, LayerId producerKind, const char* producerName);

    // Whether a command on a handle that no record holds is failed with "Handle is not valid"
    // written into it (the default), or only refused, as the device layer does. A command whose
    // record was closed under it, or taken from its thread's hold, is always marked.
    void SetMarksCommandsOfUnknownHandles(bool marks) { m_marksUnknownHandles = marks; }

    // The record that holds the handle; FALSE for a null handle or when none holds it.
    BOOL Pin(HANDLE handle, SPinned* pPinned) const;
    // The record at the handle's position, registered or not; null when there is none.
    RecordPtr RecordAt(UINT_PTR value) const;
    std::vector<RecordPtr> Snapshot() const;
    // Takes the first free record, or appends one, numbers it and calls fill(record) with the
    // field guard held; fill stores the registration and must call out to nothing. Returns the
    // new handle; 0 when fill stored nothing complete or no record could be made.
    template <class Fill>
    HANDLE Allocate(Fill&& fill);

    // Named parameters by handle.
    enum EParameterAccess
    {
        PARAMETER_SET,
        PARAMETER_SET_STRING,
        PARAMETER_SET_STRING_REENTRANT,
        PARAMETER_GET,
        PARAMETER_GET_STRING,
    };
    struct SParameterRequest
    {
        EParameterAccess access;
        LayerId layerId;
        const std::string& name;
        const void* pData;        // PARAMETER_SET
        void* pBuffer;            // PARAMETER_GET
        DWORD size;               // PARAMETER_SET, PARAMETER_GET
        const std::string* pText; // the string forms of setting
        CErrorInfo* pErrorInfo;
        std::string* pTextOut = nullptr; // PARAMETER_GET_STRING
    };
    BOOL AccessParameter(HANDLE handle, const SParameterRequest& request);
    // The map's routing by layer, called with the record held.
    virtual BOOL ApplyParameter(TRecord& record, const SParameterRequest& request) = 0;
    // The access on a layer object's named gateway parameters; a refusal writes "Bad Parameter"
    // with the map's producer.
    template <class TLayerObject>
    BOOL ApplyToGateway(TLayerObject& layerObject, const SParameterRequest& request) const;
    // The access handed to the lower manager; the re-entrant set goes down as a plain text set.
    static BOOL ForwardParameter(CLayerManagerBase& lowerManager, HANDLE hLowerHandle,
                                 const SParameterRequest& request);

    // A command on the handle's record, for the maps whose records name a layer-object copy and
    // the way down from it (see ExecuteOnRegistration). The registration is read at once (the
    // held record keeps the copy). A command of the map's own layer runs on the copy, with the
    // lower manager and handle for its gateway, after cover(copy, record) has put the copy's
    // gateways under this record's lock; any other goes unchanged through the lower manager.
    // The record stays held when the gateway that ran the command still holds its lock.
    template <class TLayerObject, class TLowerManager, class Cover>
    BOOL ExecuteOnLayerObject(LayerId ownLayer, HANDLE handle, CCommandRoot* pCommand,
                              HANDLE hTransaction, Cover&& cover);
    // No registered record other than the handle's own has hLowerHandle in its field
    // lowerHandle.
    BOOL IsLowerHandleUnsharedIn(HANDLE TRecord::*lowerHandle, HANDLE handle,
                                 HANDLE hLowerHandle) const;

private:
    // The record's hooks, reached through the base that this map is a friend of.
    static bool Holds(const TRecord& record)
    {
        return static_cast<const CHandleRegistrationBase&>(record).HoldsRegistration();
    }
    static void Clear(TRecord& record, std::vector<std::shared_ptr<CObject>>* pReleased)
    {
        static_cast<CHandleRegistrationBase&>(record).ClearRegistration(pReleased);
    }
    static void AbortLayerObject(TRecord& record, LONG value)
    {
        static_cast<CHandleRegistrationBase&>(record).AbortLayerObject(value);
    }

    // Another thread is closing the pinned registration, or has closed it.
    bool ClosedByOther(const SPinned& pinned) const;

    // Take, TakeForClose, EndClose and Release move a registration along the course drawn at
    // the top of this file (REGISTERED, CLOSING, FREE).
    // Takes the record for an operation, which then counts as running on it until Leave.
    EHoldResult Take(HANDLE handle, SPinned* pPinned, BOOL* pTaken, bool* pNoRecord) const;
    // Ends the operation; unlock releases the calling thread's hold of the record lock.
    void Leave(const SPinned& pinned, bool unlock) const;

    // How a close came to hold the record.
    struct SCloseHold
    {
        enum EHow
        {
            HELD_BEFORE, // the closing thread held it already
            LOCKED,      // the closing thread locked it
            TAKEN_OVER,  // taken from a thread that held it between commands
        } how = HELD_BEFORE;
        TThreadIdentity formerHolder = 0;  // TAKEN_OVER
        bool abortedLayerObject = false;
    };
    // Marks the close, waits for an operation running on the record and takes the record;
    // FALSE when the pinned registration is gone meanwhile or closing already.
    bool TakeForClose(const SPinned& pinned, SCloseHold* pHold);
    // A close that failed: the record stays as it was and its waiters go on.
    void EndClose(const SPinned& pinned, const SCloseHold& hold);
    void Release(const SPinned& pinned);

    // A close that took a record over from a thread's hold notes (handle, thread), so that
    // the thread's next operation on the handle learns that it is gone; consumed by that
    // operation, dropped when the number is registered again.
    void NoteTakenFrom(UINT_PTR handle, TThreadIdentity thread);
    bool ConsumeTakenFrom(UINT_PTR handle, TThreadIdentity thread) const;

    const UINT_PTR m_handleBase;
    std::unique_ptr<CErrorHandling> m_pErrorHandling;
    mutable std::mutex m_listGuard;
    std::vector<RecordPtr> m_records;
    bool m_marksUnknownHandles = true;
    mutable std::mutex m_takenGuard;
    mutable std::set<std::pair<UINT_PTR, TThreadIdentity>> m_takenFrom;
};

// ---- CHandleRegistrationMapBase -------------------------------------------------------------

template <class TRecord>
CHandleRegistrationMapBase<TRecord>::CHandleRegistrationMapBase(UINT_PTR handleBase,
                                                                LayerId producerKind,
                                                                const char* producerName)
    : m_handleBase(handleBase), m_pErrorHandling(std::make_unique<CErrorHandling>())
{
    CErrorProducer producer;
    producer.Init(producerKind, producerName);
    m_pErrorHandling->SetErrorProducer(&producer);
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::GetRegistrationList(std::vector<TRecord*>* pList) const
{
    if (!pList)
        return FALSE;
    std::lock_guard<std::mutex> guard(m_listGuard);
    pList->clear();
    for (const RecordPtr& record : m_records)
        pList->push_back(record.get());
    return TRUE;
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::FindRegistration(HANDLE handle, TRecord** ppRecord) const
{
    if (!ppRecord)
        return FALSE;
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    *ppRecord = pinned.record.get();
    return TRUE;
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::UnregisterHandle(HANDLE handle)
{
    return CloseRegistration(handle, [](TRecord&) { return TRUE; });
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::IsEmpty() const
{
    std::lock_guard<std::mutex> guard(m_listGuard);
    for (const RecordPtr& record : m_records)
    {
        if (record->GetHandle() && !record->IsFree())
            return FALSE;
    }
    return TRUE;
}

template <class TRecord>
typename CHandleRegistrationMapBase<TRecord>::RecordPtr
CHandleRegistrationMapBase<TRecord>::RecordAt(UINT_PTR value) const
{
    // A handle is the base plus the record's position, and records never move.
    if (value < m_handleBase)
        return nullptr;
    const UINT_PTR position = value - m_handleBase;
    std::lock_guard<std::mutex> listGuard(m_listGuard);
    if (position >= m_records.size())
        return nullptr;
    return m_records[position];
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::Pin(HANDLE handle, SPinned* pPinned) const
{
    const UINT_PTR value = reinterpret_cast<UINT_PTR>(handle);
    if (value == 0)
        return FALSE;
    RecordPtr record = RecordAt(value);
    if (!record)
        return FALSE;
    std::lock_guard<std::mutex> fieldGuard(record->m_fieldGuard);
    if (record->m_handle.load() != value || !Holds(*record))
        return FALSE;
    pPinned->generation = record->m_generation;
    pPinned->record = std::move(record);
    return TRUE;
}

template <class TRecord>
void CHandleRegistrationMapBase<TRecord>::NoteTakenFrom(UINT_PTR handle, TThreadIdentity thread)
{
    std::lock_guard<std::mutex> guard(m_takenGuard);
    m_takenFrom.insert({handle, thread});
}

template <class TRecord>
bool CHandleRegistrationMapBase<TRecord>::ConsumeTakenFrom(UINT_PTR handle, TThreadIdentity thread) const
{
    std::lock_guard<std::mutex> guard(m_takenGuard);
    return m_takenFrom.erase({handle, thread}) != 0;
}

template <class TRecord>
std::vector<typename CHandleRegistrationMapBase<TRecord>::RecordPtr>
CHandleRegistrationMapBase<TRecord>::Snapshot() const
{
    std::lock_guard<std::mutex> guard(m_listGuard);
    return m_records;
}

template <class TRecord>
template <class Fill>
HANDLE CHandleRegistrationMapBase<TRecord>::Allocate(Fill&& fill)
{
    std::vector<std::shared_ptr<CObject>> released; // a fill that stored nothing complete
    std::lock_guard<std::mutex> listGuard(m_listGuard);
    RecordPtr record;
    size_t position = 0;
    for (; position < m_records.size(); ++position)
    {
        if (m_records[position]->IsFree())
        {
            record = m_records[position];
            break;
        }
    }
    if (!record)
    {
        try
        {
            m_records.push_back(std::make_shared<TRecord>());
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        record = m_records.back();
        position = m_records.size() - 1;
    }

    std::lock_guard<std::mutex> fieldGuard(record->m_fieldGuard);
    fill(*record);
    if (!Holds(*record))
    {
        Clear(*record, &released);
        return nullptr;
    }
    const UINT_PTR handle = m_handleBase + position;
    {
        std::lock_guard<std::mutex> takenGuard(m_takenGuard);
        for (auto it = m_takenFrom.lower_bound({handle, 0});
             it != m_takenFrom.end() && it->first == handle;)
            it = m_takenFrom.erase(it);
    }
    record->m_handle.store(handle);
    ++record->m_generation;
    record->m_closingGeneration = 0;
    return reinterpret_cast<HANDLE>(handle);
}

template <class TRecord>
typename CHandleRegistrationMapBase<TRecord>::EHoldResult
CHandleRegistrationMapBase<TRecord>::Take(HANDLE handle, SPinned* pPinned, BOOL* pTaken,
                                          bool* pNoRecord) const
{
    *pTaken = FALSE;
    *pNoRecord = false;
    const UINT_PTR value = reinterpret_cast<UINT_PTR>(handle);
    const TThreadIdentity self = CurrentThreadIdentity();
    pPinned->record = value ? RecordAt(value) : nullptr;
    bool found = pPinned->record != nullptr;
    if (found)
    {
        // The common case in one pass under the field guard: the record is registered, no close
        // is under way, and its lock is this thread's already or free (taken here, no wait).
        TRecord& record = *pPinned->record;
        std::lock_guard<std::mutex> guard(record.m_fieldGuard);
        if (record.m_handle.load() != value || !Holds(record))
            found = false;
        else
        {
            pPinned->generation = record.m_generation;
            const bool closing = record.m_closingGeneration == record.m_generation &&
                                 record.m_closingThread != self;
            if (!closing && (record.IsLocked() || (*pTaken = record.TryLock()) != FALSE))
            {
                record.m_operations.fetch_add(1);
                return HOLD_ACQUIRED;
            }
        }
    }
    if (!found)
    {
        pPinned->record = nullptr;
        *pNoRecord = !ConsumeTakenFrom(value, self);
        return HOLD_NOT_FOUND;
    }
    TRecord& record = *pPinned->record;
    const UINT64 generation = pPinned->generation;
    // A close by another thread decides first whether the registration stays.
    auto closedByOther = [&] {
        return record.m_closingGeneration == generation && record.m_closingThread != self;
    };
    // Set while this call holds a lock it took; a close that took it over and failed hands it
    // back, and it is then still this call's to release.
    bool lockedHere = false;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard(record.m_fieldGuard);
            record.m_closeEnded.wait(
                guard, [&] { return record.m_generation != generation || !closedByOther(); });
            if (record.m_generation != generation || !Holds(record))
                return HOLD_NOT_FOUND;
            if (record.IsLocked())
            {
                record.m_operations.fetch_add(1);
                *pTaken = lockedHere ? TRUE : FALSE;
                return HOLD_ACQUIRED;
            }
        }
        lockedHere = false;
        if (!record.Lock(k_RecordLockWaitForever))
        {
            std::lock_guard<std::mutex> guard(record.m_fieldGuard);
            if (record.m_generation != generation || !Holds(record))
                return HOLD_NOT_FOUND;
            // A wait that a close broke goes on with the close's outcome; one that the user
            // aborted ends here.
            if (!closedByOther() && record.m_pLock->GetAbort() != 0)
                return HOLD_NOT_LOCKED;
            continue;
        }
        lockedHere = true;
        bool gone = false;
        {
            std::lock_guard<std::mutex> guard(record.m_fieldGuard);
            gone = record.m_generation != generation || !Holds(record);
            if (!gone && !closedByOther())
            {
                record.m_operations.fetch_add(1);
                *pTaken = TRUE;
                return HOLD_ACQUIRED;
            }
        }
        // Got ahead of a close that marked the record meanwhile: give way to it (unless it has
        // taken the lock over already).
        if (record.Unlock())
            lockedHere = false;
        if (gone)
            return HOLD_NOT_FOUND;
    }
}

template <class TRecord>
void CHandleRegistrationMapBase<TRecord>::Leave(const SPinned& pinned, bool unlock) const
{
    TRecord& record = *pinned.record;
    // After a take-over the calling thread no longer holds it; Unlock then changes nothing.
    if (unlock)
        record.Unlock();
    // Only then the count, without the field guard: a close that finds no operation running
    // takes the record over from whoever holds it, and hands it back to that thread when it
    // fails. Counted down first, a thread done with the record could be found still holding it,
    // and be handed back a record it would never let go of again.
    record.m_operations.fetch_sub(1);
}

template <class TRecord>
template <class Run>
BOOL CHandleRegistrationMapBase<TRecord>::ExecuteOnRegistration(HANDLE handle,
                                                                CCommandRoot* pCommand, Run&& run)
{
    if (!pCommand)
        return FALSE;
    CRecordHold hold(*this);
    hold.m_forCommand = true;
    switch (hold.Acquire(handle))
    {
    case HOLD_ACQUIRED:
        break;
    case HOLD_NOT_FOUND:
        if (m_marksUnknownHandles || !hold.FoundNoRecord())
            SetCommandHandleNotValid(pCommand);
        return FALSE;
    case HOLD_NOT_LOCKED:
        return FALSE;
    }
    BOOL keep = FALSE;
    const BOOL result = run(hold.Record(), &keep);
    // Without keep the hold also ends a lock kept from an earlier command of the exchange.
    hold.m_keep = keep != FALSE;
    if (!result && ClosedByOther(hold.m_pinned))
        SetCommandHandleNotValid(pCommand);
    return result;
}

template <class TRecord>
bool CHandleRegistrationMapBase<TRecord>::ClosedByOther(const SPinned& pinned) const
{
    const TRecord& record = *pinned.record;
    std::lock_guard<std::mutex> guard(record.m_fieldGuard);
    return record.m_generation != pinned.generation ||
           (record.m_closingGeneration == pinned.generation && record.m_closingThread != CurrentThreadIdentity());
}

template <class TRecord>
bool CHandleRegistrationMapBase<TRecord>::TakeForClose(const SPinned& pinned, SCloseHold* pHold)
{
    TRecord& record = *pinned.record;
    const TThreadIdentity self = CurrentThreadIdentity();
    *pHold = SCloseHold();
    {
        std::unique_lock<std::mutex> guard(record.m_fieldGuard);
        // Another close of the same registration goes first.
        record.m_closeEnded.wait(guard, [&] {
            return record.m_generation != pinned.generation ||
                   record.m_closingGeneration != pinned.generation;
        });
        if (record.m_generation != pinned.generation || !Holds(record))
            return false;
        record.m_closingGeneration = pinned.generation;
        record.m_closingThread = self;
    }
    if (record.IsLocked())
        return true;
    // Breaking the waits sends the waiters to wait for the close's outcome instead. The user's
    // abort value is left alone: it must still be in force when the close fails.
    record.BreakLockWaits(true);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard(record.m_fieldGuard);
            // No operation runs (none can start while the close is marked): whoever holds the
            // record holds it between commands, and the record is taken from it.
            if (record.m_operations.load() == 0)
            {
                pHold->how = SCloseHold::TAKEN_OVER;
                pHold->formerHolder = record.m_pLock->TakeOver();
                break;
            }
        }
        if (!pHold->abortedLayerObject)
        {
            pHold->abortedLayerObject = true;
            AbortLayerObject(record, 1);
        }
        // One step: the lock is ours as soon as the running operation lets go of it.
        if (record.Lock(k_RecordLockWaitForever))
        {
            pHold->how = SCloseHold::LOCKED;
            break;
        }
    }
    record.BreakLockWaits(false);
    return true;
}

template <class TRecord>
void CHandleRegistrationMapBase<TRecord>::EndClose(const SPinned& pinned, const SCloseHold& hold)
{
    TRecord& record = *pinned.record;
    if (hold.abortedLayerObject)
        AbortLayerObject(record, record.m_pLock->GetAbort());
    if (hold.how == SCloseHold::TAKEN_OVER)
        record.m_pLock->HandOver(hold.formerHolder);
    else if (hold.how == SCloseHold::LOCKED)
        record.Unlock();
    {
        std::lock_guard<std::mutex> guard(record.m_fieldGuard);
        if (record.m_closingGeneration == pinned.generation)
        {
            record.m_closingGeneration = 0;
            record.m_closingThread = 0;
        }
    }
    record.m_closeEnded.notify_all();
}

template <class TRecord>
void CHandleRegistrationMapBase<TRecord>::Release(const SPinned& pinned)
{
    std::vector<std::shared_ptr<CObject>> released; // destroyed after the guard is left
    TRecord& record = *pinned.record;
    {
        std::lock_guard<std::mutex> guard(record.m_fieldGuard);
        if (record.m_generation != pinned.generation)
            return;
        Clear(record, &released);
        record.m_handle.store(0);
        ++record.m_generation;
        record.m_closingGeneration = 0;
        record.m_closingThread = 0;
    }
    record.m_closeEnded.notify_all();
}

template <class TRecord>
template <class CloseBelow>
BOOL CHandleRegistrationMapBase<TRecord>::CloseRegistration(HANDLE handle, CloseBelow&& closeBelow,
                                                            BOOL* pFound)
{
    if (pFound)
        *pFound = FALSE;
    SPinned pinned;
    SCloseHold hold;
    if (!Pin(handle, &pinned) || !TakeForClose(pinned, &hold))
        return FALSE;
    if (pFound)
        *pFound = TRUE;
    // Ends a close that closeBelow failed or threw out of, leaving the record registered.
    struct SFailedClose
    {
        CHandleRegistrationMapBase* pMap;
        const SPinned& pinned;
        const SCloseHold& hold;
        bool armed = true;
        ~SFailedClose()
        {
            if (armed)
                pMap->EndClose(pinned, hold);
        }
    } failedClose{this, pinned, hold};
    if (!closeBelow(*pinned.record))
        return FALSE;
    failedClose.armed = false;
    Release(pinned);
    if (hold.how == SCloseHold::TAKEN_OVER && hold.formerHolder)
        NoteTakenFrom(reinterpret_cast<UINT_PTR>(handle), hold.formerHolder);
    // The hold protected a registration that is gone; a hold kept by this thread from an
    // earlier command would otherwise pass on to the record's next registration.
    pinned.record->Unlock();
    return TRUE;
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::AccessParameter(HANDLE handle,
                                                          const SParameterRequest& request)
{
    CRecordHold hold(*this);
    if (hold.Acquire(handle) != HOLD_ACQUIRED)
        return FALSE;
    return ApplyParameter(hold.Record(), request);
}

template <class TRecord>
template <class TLayerObject>
BOOL CHandleRegistrationMapBase<TRecord>::ApplyToGateway(TLayerObject& layerObject,
                                                         const SParameterRequest& request) const
{
    BOOL result = FALSE;
    switch (request.access)
    {
    case PARAMETER_SET:
        result = layerObject.SetGatewayParameter(request.name, request.pData, request.size);
        break;
    case PARAMETER_SET_STRING:
    case PARAMETER_SET_STRING_REENTRANT:
        result = layerObject.SetGatewayParameterString(request.name, *request.pText);
        break;
    case PARAMETER_GET:
        result = layerObject.GetGatewayParameter(request.name, request.pBuffer, request.size);
        break;
    case PARAMETER_GET_STRING:
        result = layerObject.GetGatewayParameterString(request.name, request.pTextOut);
        break;
    }
    if (!result && m_pErrorHandling)
        m_pErrorHandling->SetError(k_Error_BadParameter, request.pErrorInfo);
    return result;
}

template <class TRecord>
template <class TLayerObject, class TLowerManager, class Cover>
BOOL CHandleRegistrationMapBase<TRecord>::ExecuteOnLayerObject(LayerId ownLayer, HANDLE handle,
                                                               CCommandRoot* pCommand,
                                                               HANDLE hTransaction, Cover&& cover)
{
    return ExecuteOnRegistration(handle, pCommand, [&](TRecord& record, BOOL* pKeep) -> BOOL {
        TLayerObject* pLayerObject = nullptr;
        TLowerManager* pLowerManager = nullptr;
        HANDLE hLowerHandle = nullptr;
        if (!record.GetRegistration(&pLayerObject, &pLowerManager, &hLowerHandle))
            return FALSE;
        if (pCommand->GetLayerId() == ownLayer)
        {
            cover(*pLayerObject, record);
            const BOOL result =
                pLayerObject->ExecuteCommand(pCommand, pLowerManager, hLowerHandle, hTransaction);
            *pKeep = pLayerObject->IsGatewayLocked();
            return result;
        }
        const BOOL result = pLowerManager->ExecuteCommand(pCommand, hLowerHandle, hTransaction);
        *pKeep = pCommand->IsGatewayLocked();
        return result;
    });
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::IsLowerHandleUnsharedIn(HANDLE TRecord::*lowerHandle,
                                                                  HANDLE handle,
                                                                  HANDLE hLowerHandle) const
{
    for (const RecordPtr& record : Snapshot())
    {
        std::lock_guard<std::mutex> guard(record->FieldGuard());
        if (Holds(*record) && record->GetHandle() != handle &&
            (*record).*lowerHandle == hLowerHandle)
            return FALSE;
    }
    return TRUE;
}

template <class TRecord>
BOOL CHandleRegistrationMapBase<TRecord>::ForwardParameter(CLayerManagerBase& lowerManager,
                                                           HANDLE hLowerHandle,
                                                           const SParameterRequest& request)
{
    switch (request.access)
    {
    case PARAMETER_SET:
        return lowerManager.SetParameter(request.layerId, hLowerHandle, request.name, request.pData,
                                         request.size, request.pErrorInfo);
    case PARAMETER_SET_STRING:
    case PARAMETER_SET_STRING_REENTRANT:
        return lowerManager.SetParameterString(request.layerId, hLowerHandle, request.name,
                                               *request.pText, request.pErrorInfo);
    case PARAMETER_GET:
        return lowerManager.GetParameter(request.layerId, hLowerHandle, request.name,
                                         request.pBuffer, request.size, request.pErrorInfo);
    case PARAMETER_GET_STRING:
        return lowerManager.GetParameterString(request.layerId, hLowerHandle, request.name,
                                               request.pTextOut, request.pErrorInfo);
    }
    return FALSE;
}
