/*
 * Keeps pairs of an interface copy and a port copy under handles, and answers searches, parameter
 * requests and aborts on them. Registering is serialized by one mutex and searches the existing
 * records before it clones anything, so an equal pair gets its old handle back. Work on the copies
 * follows one pattern: shared pointers are taken under the record's field guard, the guard is
 * dropped, and the objects are then compared or called. The exception is GetRegistration, which
 * hands out raw pointers and relies on the caller holding the record lock.
 */
#include "core/HandleRegistrationMap_I.h"

#include "core/ErrorProducerNames.h"
#include "core/LayerObjectBase.h"

// ---- CHandleRegistration_I ------------------------------------------------------------------

CHandleRegistration_I::CHandleRegistration_I() : CHandleRegistrationBase("I") {}

CHandleRegistration_I::~CHandleRegistration_I() = default;

// ReadCopies calls this with the field guard already held. That mutex is not recursive, so taking
// it here would deadlock.
bool CHandleRegistration_I::HoldsRegistration() const { return m_pInterface && m_pPort; }

// The copies are moved into the caller's list instead of being destroyed here, so a last release,
// with whatever the destructors do, happens when the caller drops the list.
void CHandleRegistration_I::ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased)
{
    if (m_pPort)
        pReleased->push_back(std::move(m_pPort));
    if (m_pInterface)
        pReleased->push_back(std::move(m_pInterface));
    m_pPort.reset();
    m_pInterface.reset();
}

template <class InterfaceOut, class PortOut>
BOOL CHandleRegistration_I::ReadCopies(InterfaceOut* pInterface, PortOut* pPort) const
{
    std::lock_guard<std::mutex> guard(FieldGuard());
    // The check and both reads share one guard, so a caller gets an interface and port of the same
    // registration, or FALSE with nothing written.
    if (!HoldsRegistration())
        return FALSE;
    if (pInterface)
        StoreCopy(pInterface, m_pInterface);
    if (pPort)
        StoreCopy(pPort, m_pPort);
    return TRUE;
}

BOOL CHandleRegistration_I::GetRegistration(CInterfaceBase** ppInterface, CPortBase** ppPort) const
{
    return ReadCopies(ppInterface, ppPort);
}

BOOL CHandleRegistration_I::ReadRegistration(std::shared_ptr<CInterfaceBase>* ppInterface,
                                             std::shared_ptr<CPortBase>* ppPort) const
{
    return ReadCopies(ppInterface, ppPort);
}

BOOL CHandleRegistration_I::IsPair(const CInterfaceBase* pInterface,
                                   const std::string& portName) const
{
    std::shared_ptr<CInterfaceBase> pOwnInterface;
    std::shared_ptr<CPortBase> pOwnPort;
    {
        // The guard covers just the copying of the two pointers. The comparisons below run without
        // it, on objects that the shares keep alive even if the record is closed meanwhile. A free
        // record yields null shares and so FALSE.
        std::lock_guard<std::mutex> guard(FieldGuard());
        pOwnInterface = m_pInterface;
        pOwnPort = m_pPort;
    }
    return pOwnInterface && pOwnPort && pOwnInterface->IsEqual(pInterface) &&
                   pOwnPort->IsEqual(portName)
               ? TRUE
               : FALSE;
}

// ---- CHandleRegistrationMap_I ---------------------------------------------------------------

CHandleRegistrationMap_I::CHandleRegistrationMap_I()
    : CHandleRegistrationMapBase(k_InterfaceHandleBase, INTERFACE_LAYER,
                                 k_Producer_HandleRegistrationMap_I)
{
}

CHandleRegistrationMap_I::~CHandleRegistrationMap_I() = default;

HANDLE CHandleRegistrationMap_I::FindHandle(const CInterfaceBase* pInterface,
                                            const std::string& portName) const
{
    for (const RecordPtr& record : Snapshot())
    {
        const HANDLE handle = record->GetHandle();
        if (handle && record->IsPair(pInterface, portName))
            return handle;
    }
    return nullptr;
}

HANDLE CHandleRegistrationMap_I::RegisterHandle(const CInterfaceBase* pInterface,
                                                const CPortBase* pPort)
{
    if (!pInterface || !pPort)
        return nullptr;
    std::string portName;
    // The port is matched by name alone. If the pair is found, the caller's port object is not
    // cloned, and the record keeps the port copy it already has.
    pPort->GetPortName(&portName);
    std::lock_guard<std::mutex> registration(m_registrationGuard);
    if (HANDLE handle = FindHandle(pInterface, portName))
        return handle;
    std::shared_ptr<CInterfaceBase> pInterfaceCopy(pInterface->Clone());
    std::shared_ptr<CPortBase> pPortCopy(pPort->Clone());
    if (!pInterfaceCopy || !pPortCopy)
        return nullptr;
    return Allocate([&](CHandleRegistration_I& record) {
        record.m_pInterface = pInterfaceCopy;
        record.m_pPort = pPortCopy;
    });
}

BOOL CHandleRegistrationMap_I::GetRegistration(HANDLE handle, CInterfaceBase** ppInterface,
                                               CPortBase** ppPort) const
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    // The pin ends on return, so it does not protect the pointers handed out.
    return pinned.record->GetRegistration(ppInterface, ppPort);
}

BOOL CHandleRegistrationMap_I::ApplyParameter(CHandleRegistration_I& record,
                                              const SParameterRequest& request)
{
    std::shared_ptr<CInterfaceBase> pInterface;
    std::shared_ptr<CPortBase> pPort;
    {
        std::lock_guard<std::mutex> guard(record.FieldGuard());
        pInterface = record.m_pInterface;
        pPort = record.m_pPort;
    }
    if (!pInterface || !pPort)
        return FALSE;
    if (request.layerId == INTERFACE_LAYER)
        return ApplyToGateway(*pInterface, request);
    // The two plain sets reach the port with layer 0, the other accesses with a negative layer. A
    // plain set for layer 0 goes to the port, as does a read for layer -1; a read for layer 0 or a
    // plain set for layer -1 falls through to FALSE.
    const bool plainSet = request.access == PARAMETER_SET || request.access == PARAMETER_SET_STRING;
    if ((plainSet && request.layerId == NO_LAYER) || (!plainSet && request.layerId < NO_LAYER))
        return ApplyToGateway(*pPort, request);
    return FALSE;
}

HANDLE CHandleRegistrationMap_I::FindHandleOfInterface(const CInterfaceBase* pInterface) const
{
    for (const RecordPtr& record : Snapshot())
    {
        std::shared_ptr<CInterfaceBase> pCopy;
        const HANDLE handle = record->GetHandle();
        if (handle && record->ReadRegistration(&pCopy, nullptr) && pCopy->IsEqual(pInterface))
            return handle;
    }
    return nullptr;
}

DWORD CHandleRegistrationMap_I::CountRegistrationsOfInterface(
    const CInterfaceBase* pInterface) const
{
    DWORD count = 0;
    if (!pInterface)
        return count;
    // Records are counted, not distinct interfaces: one interface registered with two port names
    // gives 2.
    for (const RecordPtr& record : Snapshot())
    {
        std::shared_ptr<CInterfaceBase> pCopy;
        if (record->ReadRegistration(&pCopy, nullptr) && pCopy->IsEqual(pInterface))
            ++count;
    }
    return count;
}

BOOL CHandleRegistrationMap_I::GetPortsOfInterface(
    const CInterfaceBase* pInterface, std::vector<std::shared_ptr<CPortBase>>* pPorts) const
{
    if (!pPorts)
        return FALSE;
    pPorts->clear();
    for (const RecordPtr& record : Snapshot())
    {
        std::shared_ptr<CInterfaceBase> pCopy;
        std::shared_ptr<CPortBase> pPort;
        if (record->ReadRegistration(&pCopy, &pPort) && pCopy->IsEqual(pInterface))
            pPorts->push_back(std::move(pPort));
    }
    // TRUE also when nothing matched; the list is then empty, as earlier contents were cleared.
    return TRUE;
}

BOOL CHandleRegistrationMap_I::SetAbort(HANDLE handle, LONG value)
{
    SPinned pinned;
    if (!Pin(handle, &pinned))
        return FALSE;
    // The shares keep both copies alive without the record lock. The steps stop at the first
    // refusal and earlier ones are not undone: if the port refuses, the interface keeps the new
    // value.
    std::shared_ptr<CInterfaceBase> pInterface;
    std::shared_ptr<CPortBase> pPort;
    if (!pinned.record->ReadRegistration(&pInterface, &pPort))
        return FALSE;
    // The port's gateway is the one the transfers wait for.
    if (!pInterface->SetLockTimeout(value) || !pPort->SetLockTimeout(value))
        return FALSE;
    return pinned.record->SetLockAbort(value);
}
