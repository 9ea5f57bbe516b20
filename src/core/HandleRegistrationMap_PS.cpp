/*
 * Keeps protocol stack copies under handles, where the layer below is either an interface or a
 * device command set. Each record has one pair of manager and handle for either kind; registering
 * fills one and empties the other, and a pointer to member selects which, so both kinds share the
 * same search and allocation code. Callers that don't care about the kind go through
 * ReadLowerPair, which reduces the filled pair to a general layer manager and handle. Parameters
 * and aborts use that result to act on the stack copy and then pass on downwards. Fields are read
 * under the record's field guard, while calls into stacks and managers are made after it is
 * released.
 */
#include "core/HandleRegistrationMap_PS.h"

#include "core/CommandRoot.h"
#include "core/ErrorProducerNames.h"
#include "core/Gateway.h"
#include "core/LayerManagerBase.h"
#include "core/LayerObjectBase.h"

// ---- CHandleRegistration_PS -----------------------------------------------------------------

CHandleRegistration_PS::CHandleRegistration_PS() : CHandleRegistrationBase("PS") {}

CHandleRegistration_PS::~CHandleRegistration_PS() = default;

bool CHandleRegistration_PS::HoldsRegistration() const
{
    // One complete pair is enough, since a registration fills just one of the two. The function
    // takes no lock itself, because it reads fields that the field guard protects.
    return m_pProtocolStack && (m_interfacePair.IsComplete() || m_devicePair.IsComplete());
}

void CHandleRegistration_PS::ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased)
{
    // Handing the stack to the caller's list delays its destruction until that list is dropped.
    // The pairs hold raw manager pointers and plain handles, so emptying them releases nothing.
    if (m_pProtocolStack)
        pReleased->push_back(std::move(m_pProtocolStack));
    m_pProtocolStack.reset();
    m_interfacePair = {};
    m_devicePair = {};
}

void CHandleRegistration_PS::AbortLayerObject(LONG value)
{
    // The share is taken under the field guard, but the abort runs after the guard is released, so
    // a slow abort does not block other readers of the record, and a close in between cannot
    // destroy the stack.
    if (std::shared_ptr<CProtocolStackBase> pProtocolStack = GetProtocolStack())
        pProtocolStack->SetAbort(value);
}

// The pair must stay a reference to the record's own member. It is then read only once the guard
// is held; passed by value, it would be copied by the caller before the lock.
template <class Manager>
BOOL CHandleRegistration_PS::HoldsPair(const SLowerPair<Manager>& pair) const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    return m_pProtocolStack && pair.IsComplete() ? TRUE : FALSE;
}

BOOL CHandleRegistration_PS::HasInterfaceRegistration() const
{
    return HoldsPair(m_interfacePair);
}

BOOL CHandleRegistration_PS::HasDeviceRegistration() const
{
    return HoldsPair(m_devicePair);
}

// Fails when the record was registered over the other kind of layer, as that pair's manager is
// null. A stack over a device thus gives FALSE for the interface pair, and the out-arguments stay
// untouched. The raw stack pointer is not kept alive for the caller.
template <class Manager>
BOOL CHandleRegistration_PS::ReadPair(const SLowerPair<Manager>& pair,
                                      CProtocolStackBase** ppProtocolStack, Manager** ppManager,
                                      HANDLE* pHandle) const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    if (!pair.pManager)
        return FALSE;
    if (ppProtocolStack)
        *ppProtocolStack = m_pProtocolStack.get();
    if (ppManager)
        *ppManager = pair.pManager;
    if (pHandle)
        *pHandle = pair.hHandle;
    return TRUE;
}

BOOL CHandleRegistration_PS::GetInterfaceRegistration(CProtocolStackBase** ppProtocolStack,
                                                      CInterfaceManagerBase** ppInterfaceManager,
                                                      HANDLE* pInterfaceHandle) const
{
    return ReadPair(m_interfacePair, ppProtocolStack, ppInterfaceManager, pInterfaceHandle);
}

BOOL CHandleRegistration_PS::GetDeviceRegistration(CProtocolStackBase** ppProtocolStack,
                                                   CDeviceCommandSetManagerBase** ppDeviceManager,
                                                   HANDLE* pDeviceHandle) const
{
    return ReadPair(m_devicePair, ppProtocolStack, ppDeviceManager, pDeviceHandle);
}

BOOL CHandleRegistration_PS::GetRegistration(CProtocolStackBase** ppProtocolStack,
                                             CLayerManagerBase** ppLowerManager,
                                             HANDLE* pLowerHandle) const
{
    // ReadLowerPair writes through its arguments without checking them, while the caller's may be
    // null here. The locals take the values first, and each is then stored where it is wanted.
    CLayerManagerBase* pLowerManager = nullptr;
    HANDLE hLowerHandle = nullptr;
    std::lock_guard<std::mutex> guard(FieldGuard());
    if (!ReadLowerPair(&pLowerManager, &hLowerHandle))
        return FALSE;
    // The record keeps the copy alive until its registration is released.
    if (ppProtocolStack)
        *ppProtocolStack = m_pProtocolStack.get();
    if (ppLowerManager)
        *ppLowerManager = pLowerManager;
    if (pLowerHandle)
        *pLowerHandle = hLowerHandle;
    return TRUE;
}

std::shared_ptr<CProtocolStackBase> CHandleRegistration_PS::GetProtocolStack() const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    return m_pProtocolStack;
}

// Unlike GetRegistration, all three arguments must be non-null. The stack comes back as a share,
// so the caller can go on using it after another thread closes the handle.
bool CHandleRegistration_PS::ReadRegistration(std::shared_ptr<CProtocolStackBase>* pProtocolStack,
                                              CLayerManagerBase** ppLowerManager,
                                              HANDLE* pLowerHandle) const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    if (!ReadLowerPair(ppLowerManager, pLowerHandle))
        return false;
    *pProtocolStack = m_pProtocolStack;
    return true;
}

// The caller must hold the field guard: GetRegistration and ReadRegistration both lock before
// calling, and a second lock here would deadlock. The interface pair is looked at first, but the
// order does not change the result while RegisterPair keeps at most one pair filled. On true the
// manager is non-null; on false nothing is written.
bool CHandleRegistration_PS::ReadLowerPair(CLayerManagerBase** ppLowerManager,
                                           HANDLE* pLowerHandle) const
{
    if (m_interfacePair.pManager)
    {
        *ppLowerManager = m_interfacePair.pManager;
        *pLowerHandle = m_interfacePair.hHandle;
        return true;
    }
    if (m_devicePair.pManager)
    {
        *ppLowerManager = m_devicePair.pManager;
        *pLowerHandle = m_devicePair.hHandle;
        return true;
    }
    return false;
}

// ---- CHandleRegistrationMap_PS --------------------------------------------------------------

CHandleRegistrationMap_PS::CHandleRegistrationMap_PS()
    : CHandleRegistrationMapBase(k_ProtocolStackHandleBase, PROTOCOL_STACK_LAYER,
                                 k_Producer_HandleRegistrationMap_PS)
{
}

CHandleRegistrationMap_PS::~CHandleRegistrationMap_PS() = default;

namespace
{
// The name the lower manager gives for its handle; only the names written are compared.
std::string LowerName(CDeviceCommandSetManagerBase* pManager, HANDLE hLowerHandle)
{
    std::string name;
    pManager->GetDeviceName(hLowerHandle, &name, nullptr);
    return name;
}

// Overloading on the manager type lets FindEqualRegistration ask for a name in one way, although
// the two managers name that call differently.
std::string LowerName(CInterfaceManagerBase* pManager, HANDLE hLowerHandle)
{
    std::string name;
    pManager->GetInterfaceName(hLowerHandle, &name, nullptr);
    return name;
}
} // namespace

template <class Manager>
HANDLE CHandleRegistrationMap_PS::FindEqualRegistration(const CProtocolStackBase* pProtocolStack,
                                                        Manager* pLowerManager,
                                                        HANDLE hLowerHandle,
                                                        PairOf<Manager> pair) const
{
    // The lower managers are asked without the list guard or a field guard held: their answers
    // may need the locks of records below, which other threads hold while they use this map.
    // Only the registration guard is held, which nothing but a registration takes.
    for (const RecordPtr& record : Snapshot())
    {
        std::shared_ptr<CProtocolStackBase> pRecordStack;
        CHandleRegistration_PS::SLowerPair<Manager> recordPair;
        HANDLE handle = nullptr;
        {
            // Handle, stack and pair are copied under one guard so that they belong to the same
            // registration. The share keeps the stack alive for the comparison below.
            std::lock_guard<std::mutex> guard(record->FieldGuard());
            handle = record->GetHandle();
            pRecordStack = record->m_pProtocolStack;
            recordPair = (*record).*pair;
        }
        // The snapshot can include free records, ones released during the walk, and ones
        // registered over the other kind of layer, whose selected pair has no manager.
        if (!handle || !pRecordStack || !recordPair.pManager)
            continue;
        if (!pRecordStack->IsEqual(pProtocolStack))
            continue;
        // Name and handle must both match; the manager pointers themselves are not compared. With
        // the same name but lower handles 0x10001 and 0x10002, the record is passed over and a new
        // one is made. If neither manager writes a name, two empty strings compare equal and the
        // handle alone decides.
        if (LowerName(recordPair.pManager, recordPair.hHandle) !=
            LowerName(pLowerManager, hLowerHandle))
            continue;
        if (recordPair.hHandle == hLowerHandle)
            return handle;
    }
    return nullptr;
}

template <class Manager>
HANDLE CHandleRegistrationMap_PS::RegisterPair(const CProtocolStackBase* pProtocolStack,
                                               Manager* pLowerManager, HANDLE hLowerHandle,
                                               PairOf<Manager> pair, BOOL* pExisting)
{
    // Set before the argument check, so that the flag is defined on a refusal too.
    if (pExisting)
        *pExisting = FALSE;
    if (!pProtocolStack || !pLowerManager || !hLowerHandle)
        return nullptr;
    // Held until Allocate has returned. If it covered the search alone, two threads registering
    // the same stack over the same lower handle could both find nothing and each create a record.
    std::lock_guard<std::mutex> registration(m_registrationGuard);
    if (HANDLE handle = FindEqualRegistration(pProtocolStack, pLowerManager, hLowerHandle, pair))
    {
        if (pExisting)
            *pExisting = TRUE;
        return handle;
    }
    std::shared_ptr<CProtocolStackBase> pCopy(pProtocolStack->Clone());
    return Allocate([&](CHandleRegistration_PS& record) {
        record.m_pProtocolStack = pCopy;
        // Both pairs are emptied before the selected one is filled. This upholds the rule that a
        // record has one layer below, on which ReadLowerPair depends: a leftover interface pair
        // would hide a newly set device pair.
        record.m_interfacePair = {};
        record.m_devicePair = {};
        record.*pair = {pLowerManager, hLowerHandle};
    });
}

HANDLE CHandleRegistrationMap_PS::RegisterHandle(const CProtocolStackBase* pProtocolStack,
                                                 CInterfaceManagerBase* pInterfaceManager,
                                                 HANDLE hInterfaceHandle, BOOL* pExisting)
{
    return RegisterPair(pProtocolStack, pInterfaceManager, hInterfaceHandle,
                        &CHandleRegistration_PS::m_interfacePair, pExisting);
}

HANDLE CHandleRegistrationMap_PS::RegisterDeviceHandle(const CProtocolStackBase* pProtocolStack,
                                                       CDeviceCommandSetManagerBase* pDeviceManager,
                                                       HANDLE hDeviceHandle)
{
    return RegisterPair(pProtocolStack, pDeviceManager, hDeviceHandle,
                        &CHandleRegistration_PS::m_devicePair, nullptr);
}

BOOL CHandleRegistrationMap_PS::GetInterfaceRegistration(HANDLE handle,
                                                         CProtocolStackBase** ppProtocolStack,
                                                         CInterfaceManagerBase** ppInterfaceManager,
                                                         HANDLE* pInterfaceHandle) const
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    return pinned.record->GetInterfaceRegistration(ppProtocolStack, ppInterfaceManager,
                                                   pInterfaceHandle);
}

BOOL CHandleRegistrationMap_PS::GetDeviceRegistration(
    HANDLE handle, CProtocolStackBase** ppProtocolStack,
    CDeviceCommandSetManagerBase** ppDeviceManager, HANDLE* pDeviceHandle) const
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    return pinned.record->GetDeviceRegistration(ppProtocolStack, ppDeviceManager, pDeviceHandle);
}

BOOL CHandleRegistrationMap_PS::GetRegistration(HANDLE handle, CProtocolStackBase** ppProtocolStack,
                                                CLayerManagerBase** ppLowerManager,
                                                HANDLE* pLowerHandle) const
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    return pinned.record->GetRegistration(ppProtocolStack, ppLowerManager, pLowerHandle);
}

BOOL CHandleRegistrationMap_PS::ApplyParameter(CHandleRegistration_PS& record,
                                               const SParameterRequest& request)
{
    std::shared_ptr<CProtocolStackBase> pProtocolStack;
    CLayerManagerBase* pLowerManager = nullptr;
    HANDLE hLowerHandle = nullptr;
    if (!record.ReadRegistration(&pProtocolStack, &pLowerManager, &hLowerHandle) ||
        !pProtocolStack || !pLowerManager || !hLowerHandle)
        return FALSE;

    // Requests for the stack's own layer end at its gateway; the rest are handed to the manager
    // below.
    if (request.layerId == PROTOCOL_STACK_LAYER)
        return ApplyToGateway(*pProtocolStack, request);
    // A re-entrant string set is passed down for the interface layer or lower ids only. For layer
    // 3 it is refused here, while a plain set for layer 3 is still forwarded and left to the lower
    // manager to answer.
    if (request.access == PARAMETER_SET_STRING_REENTRANT && request.layerId > INTERFACE_LAYER)
        return FALSE;
    return ForwardParameter(*pLowerManager, hLowerHandle, request);
}

BOOL CHandleRegistrationMap_PS::ExecuteCommand(CCommandRoot* pCommand, HANDLE handle,
                                               HANDLE hTransaction)
{
    return ExecuteOnLayerObject<CProtocolStackBase, CLayerManagerBase>(
        PROTOCOL_STACK_LAYER, handle, pCommand, hTransaction,
        [](CProtocolStackBase& protocolStack, CHandleRegistration_PS& record) {
            // A stack has a gateway accessor for each kind of lower layer, and either may return
            // null. Each gateway that exists is given the record.
            for (CGateway* pGateway :
                 {protocolStack.GetInterfaceGateway(), protocolStack.GetDeviceGateway()})
            {
                if (pGateway)
                    pGateway->SetCoveringRecord(&record);
            }
        });
}

BOOL CHandleRegistrationMap_PS::SetAbort(HANDLE handle, LONG value)
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    std::shared_ptr<CProtocolStackBase> pProtocolStack;
    CLayerManagerBase* pLowerManager = nullptr;
    HANDLE hLowerHandle = nullptr;
    if (!pinned.record->ReadRegistration(&pProtocolStack, &pLowerManager, &hLowerHandle) ||
        !pProtocolStack)
        return FALSE;
    // The value goes to the stack copy, then the lower handle, then the record lock. A refusal
    // ends the sequence without undoing the earlier steps, so after FALSE the stack may already be
    // aborted. The lower manager needs no null check, because ReadRegistration succeeds only with
    // a filled pair.
    if (!pProtocolStack->SetAbort(value))
        return FALSE;
    if (!pLowerManager->SetAbort(hLowerHandle, value))
        return FALSE;
    return pinned.record->SetLockAbort(value);
}
