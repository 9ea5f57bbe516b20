/*
 * Registers protocol stacks by name, opens handles on them and carries calls made with such a
 * handle down to the layer below. Two lists hold the registered prototypes: m_stacks for stacks
 * that run over an interface, m_gatewayStacks for stacks routed through a device. An open resolves
 * names to a prototype and a lower manager, opens the lower handle and enters stack, manager and
 * lower handle as a record in the handle map. Later calls find that record by handle and pass on
 * its lower handle. A stack must therefore be registered before it can be configured or opened,
 * and opens and closes take the manager lock.
 */
#include "protocol/ProtocolStackManager.h"

#include <mutex>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/HandleRegistrationMap_PS.h"
#include "core/InitEachName.h"
#include "core/LayerObjectBase.h"
#include "core/LayerParameter.h"
#include "protocol/ProtocolStackFamily.h"

// Instantiates the shared manager base for this handle map in this translation unit, where the
// full type of the map is included.
template class CLayerManagerBaseOfMap<CProtocolStackManagerBase, CHandleRegistrationMap_PS>;

IMPLEMENT_DYNCREATE(CProtocolStackManager, CProtocolStackManagerBase)

namespace
{
// The names of the four stacks, in the order InitAllProtocolStacks registers them.
const char* const k_StackNames[] = {"TARLO_RS232", "TARLO SERIAL V2", "CANopen",
                                    "INFOTEAM SERIAL"};

// A null stack gives the empty string, so a comparison with a real stack name fails without a
// separate null test.
std::string NameOf(const CProtocolStackBase* pStack)
{
    // Stays empty unless GetName fills it.
    std::string name;
    if (pStack)
        pStack->GetName(&name);
    return name;
}

// The first level of the lookups by names: whether the record is open on the named stack with
// the lower pair that read gives (the interface or the device pair), which it then hands out;
// *pFound is the record's handle.
template <class TManager>
bool IsOpenOnStack(const CHandleRegistration_PS& record,
                   BOOL (CHandleRegistration_PS::*read)(CProtocolStackBase**, TManager**,
                                                        HANDLE*) const,
                   const std::string& protocolStackName, HANDLE* pFound, TManager** ppManager,
                   HANDLE* pLowerHandle)
{
    *pFound = record.GetHandle();
    // The shared pointer keeps the stack alive while its name is compared below.
    std::shared_ptr<CProtocolStackBase> pStack = record.GetProtocolStack();
    // The order of the tests matters: the handle and the stack are checked before the lower pair
    // is read, and the manager is checked after the read has filled it. A TRUE result thus
    // promises callers a manager they can dereference. The stack argument of the read is null
    // because the stack is already held here.
    return *pFound && pStack && (record.*read)(nullptr, ppManager, pLowerHandle) && *ppManager &&
           NameOf(pStack.get()) == protocolStackName;
}
} // namespace

// Managers made without a key all get instance key 0.
CProtocolStackManager::CProtocolStackManager() : CProtocolStackManager(0) {}

// The instance key goes to the base first, then the error producer is set up, and the handle map
// is acquired last. New stacks are given the same key when they are created by name.
CProtocolStackManager::CProtocolStackManager(LONG instanceKey)
    : CLayerManagerSteps(instanceKey)
{
    // The qualified name fixes the call to this class's own version, which is also the one a
    // constructor would reach by virtual dispatch.
    CProtocolStackManager::InitErrorHandling();
    AcquireHandleMap();
}

CProtocolStackManager::~CProtocolStackManager()
{
    // The records hand out plain pointers to lower managers that were found through the stacks, so
    // the map is released while both lists still exist.
    ReleaseHandleMap();
    m_gatewayStacks.clear();
    m_stacks.clear();
}

BOOL CProtocolStackManager::InitErrorHandling()
{
    // Errors set by this manager carry this producer name, which lets a caller tell them from
    // errors of the layers below.
    return InitErrorHandlingWithProducer(k_Producer_ProtocolStackManager);
}

// Runs an operation on the record of a handle and returns the operation's result. The record is
// held until the operation has returned, so neither the record nor a reference to it may be kept
// beyond that. Without a map, or when the record can't be acquired, the operation does not run and
// the error is set here; errors inside the operation are its own to report.
template <class Operation>
BOOL CProtocolStackManager::OnRecord(HANDLE handle, CErrorInfo* pErrorInfo, Operation&& operation)
{
    if (!m_pHandleMap)
    {
        SetError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    CHandleRegistrationMap_PS::CRecordHold hold(*m_pHandleMap);
    // Zero means the record is held. Any other value is the error code to report, so the reason
    // comes from the hold and is not chosen here.
    if (const DWORD error = hold.AcquireOrError(handle))
    {
        SetError(error, pErrorInfo);
        return FALSE;
    }
    return operation(hold.Record());
}

// Narrows OnRecord to handles that rest on an interface: the operation receives the interface
// manager and the interface handle in place of the stack handle. A record that yields no interface
// pair, or a null manager, ends with k_Error_Internal before the operation runs.
template <class Operation>
BOOL CProtocolStackManager::OnInterfaceRecord(HANDLE handle, CErrorInfo* pErrorInfo,
                                              Operation&& operation)
{
    return OnRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        CInterfaceManagerBase* pInterfaceManager = nullptr;
        HANDLE hInterfaceHandle = nullptr;
        // The null test after the read matters because the manager is passed on as a reference.
        if (!record.GetInterfaceRegistration(nullptr, &pInterfaceManager, &hInterfaceHandle) ||
            !pInterfaceManager)
        {
            SetError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        return operation(*pInterfaceManager, hInterfaceHandle);
    });
}

template <class Operation>
BOOL CProtocolStackManager::OnStackRecord(HANDLE handle, CErrorInfo* pErrorInfo,
                                          Operation&& operation)
{
    return OnRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        // Holding the shared pointer keeps the stack alive until the operation on it has finished.
        std::shared_ptr<CProtocolStackBase> pStack = record.GetProtocolStack();
        return pStack ? operation(*pStack) : FALSE;
    });
}

// Applies one step to the record's stack and then one to the manager below, which is how a
// per-handle journal call travels down the layers. TRUE means that the handle was found; the
// results of the two steps are not passed back. A record without a stack or without a lower
// manager has the matching step left out.
template <class StackStep, class LowerStep>
BOOL CProtocolStackManager::ThroughRecord(HANDLE handle, StackStep&& onStack, LowerStep&& onLower)
{
    CHandleRegistration_PS* pRecord = nullptr;
    if (!m_pHandleMap || !m_pHandleMap->FindRegistration(handle, &pRecord))
        return FALSE;
    CLayerManagerBase* pLowerManager = nullptr;
    HANDLE hLowerHandle = nullptr;
    if (std::shared_ptr<CProtocolStackBase> pStack = pRecord->GetProtocolStack())
        onStack(*pStack);
    // GetRegistration gives the lower manager by its common base type, so this works for interface
    // and device records alike.
    if (pRecord->GetRegistration(nullptr, &pLowerManager, &hLowerHandle) && pLowerManager)
        onLower(*pLowerManager, hLowerHandle);
    return TRUE;
}

// Shared path of both closes. The map looks up the record and is given the close step that
// releases the lower handle. The separate found flag tells an unknown handle, reported here as not
// valid, from a close step that failed and has set its own error.
template <class Close>
BOOL CProtocolStackManager::CloseRecord(HANDLE handle, CErrorInfo* pErrorInfo, Close&& close)
{
    // OpenProtocolStack and OpenGateway take the same lock, so on this manager an open can't be
    // handed a handle in the middle of its close.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    if (!m_pHandleMap)
        return FALSE;
    BOOL found = FALSE;
    const BOOL result = m_pHandleMap->CloseRegistration(handle, close, &found);
    if (!found)
        SetError(k_Error_HandleNotValid, pErrorInfo);
    return result;
}

// ---- Common layer-manager operations --------------------------------------------------------

void CProtocolStackManager::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    // Reaches the prototypes registered at this moment in both lists; a stack registered later is
    // not covered by this call.
    for (const auto& pStack : m_stacks)
        pStack->InitJournalManager(pJournalManager);
    for (const auto& pStack : m_gatewayStacks)
        pStack->InitJournalManager(pJournalManager);
}

BOOL CProtocolStackManager::InitJournalManager(HANDLE handle, CJournalManagerBase* pJournalManager)
{
    // Unlike the form without a handle, this one concerns a single open record: its stack first,
    // then the lower manager, which receives its own handle and not the one passed in here.
    return ThroughRecord(
        handle, [&](CProtocolStackBase& stack) { stack.InitJournalManager(pJournalManager); },
        [&](CLayerManagerBase& lower, HANDLE hLower) {
            lower.InitJournalManager(hLower, pJournalManager);
        });
}

void CProtocolStackManager::ResetJournalManager()
{
    // Covers the same two lists as InitJournalManager, so that no registered prototype keeps the
    // journal manager it was given there.
    for (const auto& pStack : m_stacks)
        pStack->ResetJournalManager();
    for (const auto& pStack : m_gatewayStacks)
        pStack->ResetJournalManager();
}

BOOL CProtocolStackManager::ResetJournalManager(HANDLE handle)
{
    return ThroughRecord(
        handle, [](CProtocolStackBase& stack) { stack.ResetJournalManager(); },
        [](CLayerManagerBase& lower, HANDLE hLower) { lower.ResetJournalManager(hLower); });
}

BOOL CProtocolStackManager::ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction)
{
    // The map finds the record and runs the command on it. Without a map nothing is executed and
    // the result is FALSE.
    return m_pHandleMap ? m_pHandleMap->ExecuteCommand(pCommand, handle, hTransaction) : FALSE;
}

// Answers for this layer from the command set of the record's stack and passes a question about
// another layer down. The handle is translated on the way: the lower manager gets the handle it
// issued itself, together with the unchanged layer id.
BOOL CProtocolStackManager::GetCommandInfo(HANDLE handle, LayerId layerId,
                                           std::string* pCommandInfo)
{
    CHandleRegistration_PS* pRecord = nullptr;
    if (!m_pHandleMap || !m_pHandleMap->FindRegistration(handle, &pRecord))
        return FALSE;
    if (layerId == PROTOCOL_STACK_LAYER)
    {
        std::shared_ptr<CProtocolStackBase> pStack = pRecord->GetProtocolStack();
        return pStack ? pStack->WriteCommandInfo(pCommandInfo) : FALSE;
    }
    CLayerManagerBase* pLowerManager = nullptr;
    HANDLE hLowerHandle = nullptr;
    if (!pRecord->GetRegistration(nullptr, &pLowerManager, &hLowerHandle) || !pLowerManager)
        return FALSE;
    return pLowerManager->GetCommandInfo(hLowerHandle, layerId, pCommandInfo);
}

BOOL CProtocolStackManager::GetLayerManager(HANDLE handle, LayerId layerId,
                                            CLayerManagerBase** ppManager)
{
    // This manager is the answer for its own layer whatever the handle, so the handle is not
    // looked up in this case. A null ppManager turns the call into a plain yes.
    if (layerId == PROTOCOL_STACK_LAYER)
    {
        if (ppManager)
            *ppManager = this;
        return TRUE;
    }
    // For the other layers the search goes down one manager at a time, each with its own handle.
    // The null error info means that a bad handle shows only as FALSE.
    return OnRecord(handle, nullptr, [&](CHandleRegistration_PS& record) -> BOOL {
        CLayerManagerBase* pLowerManager = nullptr;
        HANDLE hLowerHandle = nullptr;
        if (!record.GetRegistration(nullptr, &pLowerManager, &hLowerHandle) || !pLowerManager)
            return FALSE;
        return pLowerManager->GetLayerManager(hLowerHandle, layerId, ppManager);
    });
}

// ---- Registration of stacks -----------------------------------------------------------------

CProtocolStackBase* CProtocolStackManager::FindIn(const StackList& list, const std::string& name)
{
    // Names are compared exactly, including case, and the first match wins. The pointer returned
    // stays the property of the list.
    for (const auto& pStack : list)
    {
        if (NameOf(pStack.get()) == name)
            return pStack.get();
    }
    return nullptr;
}

// Searches the interface stacks alone. The same name can stand in both lists, as "CANopen" can run
// over an interface or through a device, so the choice of finder decides which prototype is meant.
CProtocolStackBase* CProtocolStackManager::FindProtocolStack(const std::string& name) const
{
    return FindIn(m_stacks, name);
}

CProtocolStackBase* CProtocolStackManager::FindGatewayProtocolStack(const std::string& name) const
{
    return FindIn(m_gatewayStacks, name);
}

// The lookup for calls that must report an unknown name: a null result comes with
// k_Error_BadProtocolStackName already set, so callers just return FALSE.
CProtocolStackBase* CProtocolStackManager::RequireStack(const StackList& list,
                                                        const std::string& name,
                                                        CErrorInfo* pErrorInfo)
{
    CProtocolStackBase* pStack = FindIn(list, name);
    if (!pStack)
        SetError(k_Error_BadProtocolStackName, pErrorInfo);
    return pStack;
}

// Looks the name up in the given list and creates a stack for it where needed. A newly created
// stack is owned by *pCreated and is not in the list yet; RegisterStack supplies the step that
// puts it there. Because a listed stack is found again, several interfaces or devices can be
// registered on one prototype by repeated calls.
CProtocolStackBase* CProtocolStackManager::CreateProtocolStackByName(
    const StackList& list, const std::string& name, std::unique_ptr<CProtocolStackBase>* pCreated,
    CErrorInfo* pErrorInfo)
{
    return FindOrMakePrototype(
        name, k_Error_BadProtocolStackName, pCreated, pErrorInfo,
        [&](const std::string& stackName) { return FindIn(list, stackName); },
        [&](const std::string& stackName) {
            std::unique_ptr<CProtocolStackBase> pNew = CreateProtocolStack(stackName);
            // The key has to be in place before the stack is initialised, since the device
            // managers that a gateway stack makes take over its key and share handle maps by it. A
            // name that is none of the four leaves a null pointer here.
            if (pNew)
                pNew->SetInstanceKey(m_instanceKey);
            return pNew;
        });
}

// Common path of the registrations, which differ in the list and in the step run on the stack. It
// finds or creates the prototype, runs the registration step on it, and supplies the step that
// moves a new stack into the list, which then owns it.
template <class Registration>
BOOL CProtocolStackManager::RegisterStack(StackList& list, const std::string& name,
                                          CErrorInfo* pErrorInfo, Registration&& registration)
{
    return InitPrototypeOfName<CProtocolStackBase>(
        name,
        [&](const std::string& stackName, std::unique_ptr<CProtocolStackBase>* pCreated) {
            return CreateProtocolStackByName(list, stackName, pCreated, pErrorInfo);
        },
        [&](CProtocolStackBase& stack) { return registration(stack) ? TRUE : FALSE; },
        [&](std::unique_ptr<CProtocolStackBase> pNew) { list.push_back(std::move(pNew)); });
}

BOOL CProtocolStackManager::InitAllProtocolStacks(CErrorInfo* pErrorInfo)
{
    // The interface prototypes are released first, so pointers obtained from FindProtocolStack
    // before this call are void, and baud rates or port settings put on the old prototypes have to
    // be given again. The gateway list is left as it is.
    m_stacks.clear();
    // The call with a name and no interface selects the overload that registers all interfaces of
    // the stack. The array order becomes the registration order.
    return InitEachName(k_StackNames,
                        [&](const char* name) { return InitProtocolStack(name, pErrorInfo); });
}

// Registers a device under a stack of the gateway list. Two stack names are involved:
// protocolStackName is the stack offered to the caller, deviceProtocolStackName the one on the far
// side of the device. The interface list is neither searched nor changed.
BOOL CProtocolStackManager::InitGatewayProtocolStack(const std::string& protocolStackName,
                                                     const std::string& deviceName,
                                                     const std::string& deviceProtocolStackName,
                                                     CErrorInfo* pErrorInfo)
{
    return RegisterStack(m_gatewayStacks, protocolStackName, pErrorInfo,
                         [&](CProtocolStackBase& stack) {
                             return stack.InitDevice(deviceName, deviceProtocolStackName,
                                                     pErrorInfo);
                         });
}

BOOL CProtocolStackManager::InitProtocolStack(const std::string& protocolStackName,
                                              const std::string& interfaceName,
                                              CErrorInfo* pErrorInfo)
{
    return RegisterStack(m_stacks, protocolStackName, pErrorInfo, [&](CProtocolStackBase& stack) {
        return stack.InitInterface(interfaceName, pErrorInfo);
    });
}

// Takes the interfaces from the stack's own table instead of from the caller.
BOOL CProtocolStackManager::InitProtocolStack(const std::string& protocolStackName,
                                              CErrorInfo* pErrorInfo)
{
    return RegisterStack(m_stacks, protocolStackName, pErrorInfo, [&](CProtocolStackBase& stack) {
        return stack.InitAllInterfaces(pErrorInfo);
    });
}

// Differs from the form with an interface name in the device filter, which is passed to the stack
// unread. Whether an interface accepts a filter is decided by the stack.
BOOL CProtocolStackManager::InitProtocolStack(const std::string& protocolStackName,
                                              const std::string& interfaceName,
                                              const std::string& deviceFilter,
                                              CErrorInfo* pErrorInfo)
{
    return RegisterStack(m_stacks, protocolStackName, pErrorInfo, [&](CProtocolStackBase& stack) {
        return stack.InitInterface(interfaceName, deviceFilter, pErrorInfo);
    });
}

BOOL CProtocolStackManager::InitBaudrateSelection(const std::string& protocolStackName,
                                                  const std::string& interfaceName,
                                                  const CDWordArray& baudrates,
                                                  CErrorInfo* pErrorInfo)
{
    // The setting goes to the prototype in the interface list, so the stack must have been
    // registered first. Gateway stacks are not looked at.
    return SetOnPrototype(FindProtocolStack(protocolStackName), pErrorInfo,
                          [&](CProtocolStackBase& stack) {
                              return stack.InitBaudrateSelection(interfaceName, baudrates);
                          });
}

BOOL CProtocolStackManager::InitDefaultPortSettings(const std::string& protocolStackName,
                                                    const std::string& interfaceName,
                                                    DWORD baudrate, DWORD timeout,
                                                    CErrorInfo* pErrorInfo)
{
    return SetOnPrototype(FindProtocolStack(protocolStackName), pErrorInfo,
                          [&](CProtocolStackBase& stack) {
                              return stack.InitDefaultPortSettings(interfaceName, baudrate,
                                                                   timeout);
                          });
}

// ---- Opening and closing --------------------------------------------------------------------

CInterfaceManagerBase*
CProtocolStackManager::FindInterfaceManagerOfStack(const std::string& protocolStackName,
                                                   const std::string& interfaceName) const
{
    // Goes from stack name to prototype to the manager that serves the interface.
    // OpenProtocolStack relies on a non-null result to mean that the stack itself was found as
    // well.
    return FindLowerManager<CInterfaceManagerBase>(FindProtocolStack(protocolStackName),
                                                   &CProtocolStackBase::FindInterfaceManager,
                                                   interfaceName);
}

CDeviceCommandSetManagerBase*
CProtocolStackManager::FindDeviceCommandSetManagerOfStack(const std::string& protocolStackName,
                                                          const std::string& deviceName) const
{
    // The counterpart for gateways: it starts from the gateway list and ends at the device manager
    // that serves the device name.
    return FindLowerManager<CDeviceCommandSetManagerBase>(
        FindGatewayProtocolStack(protocolStackName),
        &CProtocolStackBase::FindDeviceCommandSetManager, deviceName);
}

// Opens a port and returns a stack handle for it, null on failure. The steps build on each other:
// find the manager, refresh the interface, create the gateway, open the port, read its timeout,
// enter the record. Everything before OpenInterfacePort can fail without anything to undo; from
// there on a failure has to give the port back.
HANDLE CProtocolStackManager::OpenProtocolStack(const std::string& protocolStackName,
                                                const std::string& interfaceName,
                                                const std::string& portName,
                                                CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CInterfaceManagerBase* pInterfaceManager =
        FindInterfaceManagerOfStack(protocolStackName, interfaceName);
    // An unknown stack name ends here too, because it leads to no manager, and is therefore
    // reported as a bad interface name.
    if (!pInterfaceManager)
    {
        SetError(k_Error_BadInterfaceName, pErrorInfo);
        return nullptr;
    }
    // No null test is needed: the manager above was reached through this same stack, and the lock
    // is still held.
    CProtocolStackBase* pStack = FindProtocolStack(protocolStackName);
    pStack->UpdateInterface(interfaceName);
    // Comes before the port is opened, so that a stack without a gateway for this interface is
    // refused while no port is in use.
    if (!pStack->CreateInterfaceGateway(interfaceName))
    {
        SetError(k_Error_BadProtocolStackName, pErrorInfo);
        return nullptr;
    }
    const HANDLE hInterfaceHandle =
        pInterfaceManager->OpenInterfacePort(interfaceName, portName, pErrorInfo);
    if (!hInterfaceHandle)
        return nullptr;
    // Needs the open interface handle, and runs before registration so that the stack already has
    // the port's timeout when the record is made.
    pStack->ReadPortTimeout(pInterfaceManager, hInterfaceHandle);
    // Set when the map hands out a handle it had already given. Opening one port twice shows it:
    // the first open leaves the port with 1 user and a new handle, the second raises the users to
    // 2 and gets the same handle with existing TRUE, and the close below brings them back to 1.
    BOOL existing = FALSE;
    const HANDLE handle = m_pHandleMap ? m_pHandleMap->RegisterHandle(
                                             pStack, pInterfaceManager, hInterfaceHandle, &existing)
                                       : nullptr;
    // The open above counted one more user of the interface handle. A stack handle holds one
    // user: one that is handed out again, or none at all, gives the extra user back, or the
    // port would stay open after the stack handle's last close.
    if (!handle || existing)
        pInterfaceManager->CloseInterfacePort(hInterfaceHandle, nullptr);
    // Set after the port was given back. That close got a null error info, so it can't replace
    // this error.
    if (!handle)
        SetError(k_Error_Internal, pErrorInfo);
    return handle;
}

// Opens a device on an existing communication and returns a handle for the stack routed through
// it. The device is opened before the gateway is created, the reverse of OpenProtocolStack, so a
// stack that can't create its gateway has an open device to close again.
HANDLE CProtocolStackManager::OpenGateway(const std::string& protocolStackName,
                                          const std::string& deviceName,
                                          HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CDeviceCommandSetManagerBase* pDeviceManager =
        FindDeviceCommandSetManagerOfStack(protocolStackName, deviceName);
    // As with interfaces, an unknown stack name also leads to no manager and is reported as a bad
    // device name.
    if (!pDeviceManager)
    {
        SetError(k_Error_BadDeviceName, pErrorInfo);
        return nullptr;
    }
    const HANDLE hDeviceHandle =
        pDeviceManager->OpenDevice(deviceName, hCommunicationHandle, pErrorInfo);
    if (!hDeviceHandle)
        return nullptr;
    CProtocolStackBase* pStack = FindGatewayProtocolStack(protocolStackName);
    if (!pStack || !pStack->CreateDeviceGateway(deviceName))
    {
        // Also closes the communication under the device when nothing else uses it.
        pDeviceManager->CloseDeviceAndProtocolStack(hDeviceHandle, nullptr);
        SetError(k_Error_BadProtocolStackName, pErrorInfo);
        return nullptr;
    }
    // The timeout is read through the open device handle, and before the stack is entered in the
    // map.
    pStack->ReadDeviceTimeout(pDeviceManager, hDeviceHandle);
    const HANDLE handle =
        m_pHandleMap ? m_pHandleMap->RegisterDeviceHandle(pStack, pDeviceManager, hDeviceHandle)
                     : nullptr;
    if (!handle)
        SetError(k_Error_Internal, pErrorInfo);
    return handle;
}

BOOL CProtocolStackManager::CloseProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo)
{
    return CloseRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        CInterfaceManagerBase* pInterfaceManager = nullptr;
        HANDLE hInterfaceHandle = nullptr;
        // A gateway's handle is no communication's, as a handle of no record is none.
        if (!record.HasInterfaceRegistration())
            return SetError(k_Error_HandleNotValid, pErrorInfo), FALSE;
        if (!record.GetInterfaceRegistration(nullptr, &pInterfaceManager, &hInterfaceHandle))
            return SetError(k_Error_Internal, pErrorInfo), FALSE;
        // Gives back the one user that this stack handle holds on the port, using the interface
        // handle from the record.
        return pInterfaceManager->CloseInterfacePort(hInterfaceHandle, pErrorInfo);
    });
}

BOOL CProtocolStackManager::CloseGateway(HANDLE handle, HANDLE hCommunicationHandle,
                                         CErrorInfo* pErrorInfo)
{
    return CloseRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
        HANDLE hDeviceHandle = nullptr;
        // A communication's handle is no gateway's.
        if (!record.HasDeviceRegistration())
            return SetError(k_Error_HandleNotValid, pErrorInfo), FALSE;
        if (!record.GetDeviceRegistration(nullptr, &pDeviceManager, &hDeviceHandle))
            return SetError(k_Error_Internal, pErrorInfo), FALSE;
        // The device is closed by its own handle from the record, while the communication handle
        // is passed on as the caller gave it.
        return pDeviceManager->CloseDevice(hDeviceHandle, hCommunicationHandle, pErrorInfo);
    });
}

// Closes the communications and leaves gateway records alone; those belong to CloseAllGateways,
// which needs a communication handle. The first close that fails ends the loop with FALSE, and the
// records after it stay open.
BOOL CProtocolStackManager::CloseAllProtocolStacks(CErrorInfo* pErrorInfo)
{
    std::vector<CHandleRegistration_PS*> records;
    if (!m_pHandleMap || !m_pHandleMap->GetRegistrationList(&records))
        return FALSE;
    for (CHandleRegistration_PS* pRecord : records)
    {
        // The handle is read from the record just before its turn, not collected in advance, and a
        // record with a null handle is skipped.
        const HANDLE handle = pRecord->GetHandle();
        if (handle && pRecord->HasInterfaceRegistration() &&
            !CloseProtocolStack(handle, pErrorInfo))
            return FALSE;
    }
    return TRUE;
}

// The mirror of CloseAllProtocolStacks for device records. The one communication handle given is
// used for all of them, and the first failure ends the loop.
BOOL CProtocolStackManager::CloseAllGateways(HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo)
{
    std::vector<CHandleRegistration_PS*> records;
    if (!m_pHandleMap || !m_pHandleMap->GetRegistrationList(&records))
        return FALSE;
    for (CHandleRegistration_PS* pRecord : records)
    {
        const HANDLE handle = pRecord->GetHandle();
        if (handle && pRecord->HasDeviceRegistration() &&
            !CloseGateway(handle, hCommunicationHandle, pErrorInfo))
            return FALSE;
    }
    return TRUE;
}

BOOL CProtocolStackManager::AreAllHandlesFree()
{
    // Without a map the answer is FALSE, so FALSE alone does not prove that a handle is in use.
    return m_pHandleMap ? m_pHandleMap->AreAllHandlesFree() : FALSE;
}

// Tells whether a handle still leads to an open interface. An interface record answers at once,
// even with hops 0. A gateway record spends one hop and asks its device manager about the layer
// beneath: with hops 1 the manager is asked with 0, while a gateway reached with hops 0 gives
// FALSE. This bounds the walk even if the handles form a circle.
BOOL CProtocolStackManager::IsOpenDownToInterface(HANDLE handle, int hops)
{
    if (!m_pHandleMap)
        return FALSE;
    if (m_pHandleMap->GetInterfaceRegistration(handle, nullptr, nullptr, nullptr))
        return TRUE;
    // A gateway rests on its device, which rests on the communication it was opened on; a
    // number given out again after a close may even lead back up, which the hops end.
    CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
    HANDLE hDeviceHandle = nullptr;
    // The hop count is tested first, so an exhausted search stops without another lookup.
    return hops > 0 &&
           m_pHandleMap->GetDeviceRegistration(handle, nullptr, &pDeviceManager, &hDeviceHandle) &&
           pDeviceManager && pDeviceManager->IsOpenDownToInterface(hDeviceHandle, hops - 1);
}

// ---- Lookups --------------------------------------------------------------------------------

BOOL CProtocolStackManager::GetHandle(const std::string& protocolStackName,
                                      const std::string& interfaceName,
                                      const std::string& portName, HANDLE* pHandle,
                                      CErrorInfo* pErrorInfo)
{
    // The errors stand in the order in which the names are compared. The callback below returns
    // how many levels a record passed, so the count is also the index of the first level that
    // failed: a record on the right stack with another interface gives 1, and k_Levels[1] is the
    // bad interface name.
    static constexpr DWORD k_Levels[] = {k_Error_BadProtocolStackName, k_Error_BadInterfaceName,
                                         k_Error_BadPortName};
    return FindHandleByLevels(
        k_Levels, false, pHandle, pErrorInfo, [&](CHandleRegistration_PS& record, HANDLE* pFound) {
            CInterfaceManagerBase* pInterfaceManager = nullptr;
            HANDLE hInterfaceHandle = nullptr;
            if (!IsOpenOnStack(record, &CHandleRegistration_PS::GetInterfaceRegistration,
                               protocolStackName, pFound, &pInterfaceManager, &hInterfaceHandle))
                return 0;
            // Must stay in the order of k_Levels after its first entry, because the count of
            // passed levels is matched with the errors by position.
            const SNameLevel<CInterfaceManagerBase> levels[] = {
                {&CInterfaceManagerBase::GetInterfaceName, &interfaceName},
                {&CInterfaceManagerBase::GetPortName, &portName},
            };
            // The 1 stands for the stack name, already matched above. With the interface matching
            // and the port not, the sum is 1 + 1 = 2, which belongs to the bad port name; 3 is a
            // full match.
            return 1 + PassedNameLevels<CInterfaceManagerBase>(
                           *pInterfaceManager, hInterfaceHandle, levels,
                           [](const std::string& held, const std::string& wanted) {
                               return held == wanted;
                           });
        });
}

// Finds the open gateway with the given stack, device and node id. The node id comes from the top
// parameter set of the device command set layer, since one device name may be open with several
// nodes.
BOOL CProtocolStackManager::GetGatewayHandle(const std::string& protocolStackName,
                                             const std::string& deviceName,
                                             const CLayerParameterStack* pLayerParameters,
                                             HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    // Node 0 is looked for when no parameters are given, when they have no set for this layer, or
    // when the set has no "NodeId". A failed read puts the value back to 0.
    BYTE nodeId = 0;
    if (pLayerParameters)
    {
        CLayerParameterSet top;
        if (!pLayerParameters->GetTopLayerParameterSet(DEVICE_COMMAND_SET_LAYER, top) ||
            !top.GetParameterData("NodeId", &nodeId, 1))
            nodeId = 0;
    }
    static constexpr DWORD k_Levels[] = {k_Error_BadProtocolStackName, k_Error_BadDeviceName,
                                         k_Error_AddressParametersNotCorrect};
    // The callback returns 0 to 3 passed levels, matched with k_Levels by position. If node 5 is
    // wanted and a record has the right stack and device but node 2, it returns 2, the index of
    // k_Error_AddressParametersNotCorrect.
    return FindHandleByLevels(
        k_Levels, false, pHandle, pErrorInfo, [&](CHandleRegistration_PS& record, HANDLE* pFound) {
            CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
            HANDLE hDeviceHandle = nullptr;
            if (!IsOpenOnStack(record, &CHandleRegistration_PS::GetDeviceRegistration,
                               protocolStackName, pFound, &pDeviceManager, &hDeviceHandle))
                return 0;
            std::string name;
            if (!pDeviceManager->GetDeviceName(hDeviceHandle, &name, nullptr) || name != deviceName)
                return 1;
            BYTE recordNodeId = 0;
            // The node id is asked of the device manager because the record holds just the device
            // handle. A node id that can't be read counts as a mismatch.
            if (!pDeviceManager->GetParameter(DEVICE_COMMAND_SET_LAYER, hDeviceHandle, "NodeId",
                                              &recordNodeId, 1, nullptr) ||
                recordNodeId != nodeId)
                return 2;
            return 3;
        });
}

// Returns the handle of the communication that a gateway's device was opened on. A handle of the
// wrong kind is reported as not valid, while a gateway record that can't be followed down is an
// internal error.
BOOL CProtocolStackManager::GetGatewayCommunicationHandle(HANDLE handle,
                                                          HANDLE* pCommunicationHandle,
                                                          CErrorInfo* pErrorInfo)
{
    return OnRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
        HANDLE hDeviceHandle = nullptr;
        // A communication's handle is no gateway's.
        if (!record.HasDeviceRegistration())
            return SetError(k_Error_HandleNotValid, pErrorInfo), FALSE;
        // The lower call gets a null error info, so the caller sees this manager's error and not
        // one from below.
        if (!record.GetDeviceRegistration(nullptr, &pDeviceManager, &hDeviceHandle) ||
            !pDeviceManager ||
            !pDeviceManager->GetProtocolStackHandle(hDeviceHandle, pCommunicationHandle, nullptr))
        {
            SetError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        return TRUE;
    });
}

BOOL CProtocolStackManager::GetDefaultPortSettings(const std::string& protocolStackName,
                                                   const std::string& interfaceName,
                                                   DWORD* pBaudrate, DWORD* pTimeout,
                                                   CErrorInfo* pErrorInfo)
{
    // The lock is kept until the stack has answered, so the prototype can't be used by an open on
    // this manager in the meantime.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CProtocolStackBase* pStack = RequireStack(m_stacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->GetDefaultPortSettings(interfaceName, pBaudrate, pTimeout, pErrorInfo)
                  : FALSE;
}

BOOL CProtocolStackManager::IsProtocolStackName(const std::string& name)
{
    // A name counts when either list has it, so a stack registered just for gateways is also known
    // here.
    return FindProtocolStack(name) || FindGatewayProtocolStack(name) ? TRUE : FALSE;
}

BOOL CProtocolStackManager::SetDefaultPortSettings(const std::string& protocolStackName,
                                                   const std::string& interfaceName,
                                                   DWORD baudrate, DWORD timeout,
                                                   CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    // Changes the defaults on the registered prototype, found by name. The settings of an open
    // port go through SetProtocolStackSettings and its handle instead.
    CProtocolStackBase* pStack = RequireStack(m_stacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->SetDefaultPortSettings(interfaceName, baudrate, timeout, pErrorInfo)
                  : FALSE;
}

// ---- Name selections ------------------------------------------------------------------------

BOOL CProtocolStackManager::ListNames(const StackList& list, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo)
{
    // Shared by the interface and the gateway selection, which differ in the list passed in; the
    // callback adds one name per stack it is given.
    return ListPrototypeNames(list, pNames, pErrorInfo,
                              [](CStringArray& names, const CProtocolStackBase& stack) {
                                  names.push_back(NameOf(&stack));
                              });
}

BOOL CProtocolStackManager::GetGatewayDeviceProtocolStackNameSelection(
    const std::string& protocolStackName, const std::string& deviceName, CStringArray* pNames,
    CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    // Searches the gateway list, because devices are registered on its stacks.
    CProtocolStackBase* pStack = RequireStack(m_gatewayStacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->GetDeviceProtocolStackNameSelection(deviceName, pNames, pErrorInfo)
                  : FALSE;
}

BOOL CProtocolStackManager::GetProtocolStackNameSelection(CStringArray* pNames,
                                                          CErrorInfo* pErrorInfo)
{
    return ListNames(m_stacks, pNames, pErrorInfo);
}

BOOL CProtocolStackManager::GetInterfaceNameSelection(const std::string& protocolStackName,
                                                      CStringArray* pNames,
                                                      CErrorInfo* pErrorInfo)
{
    // Listing the names is more than a read: the stack first refreshes the interfaces it watches
    // for plug-in changes. The lock keeps opens on this manager out until that is done.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CProtocolStackBase* pStack = RequireStack(m_stacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->GetInterfaceNameSelection(pNames, pErrorInfo) : FALSE;
}

BOOL CProtocolStackManager::GetPortNameSelection(const std::string& protocolStackName,
                                                 const std::string& interfaceName,
                                                 CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CProtocolStackBase* pStack = RequireStack(m_stacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->GetPortNameSelection(interfaceName, pNames, pErrorInfo) : FALSE;
}

BOOL CProtocolStackManager::GetBaudrateSelection(const std::string& protocolStackName,
                                                 const std::string& interfaceName,
                                                 const std::string& portName,
                                                 CDWordArray* pBaudrates, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CProtocolStackBase* pStack = RequireStack(m_stacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->GetBaudrateSelection(interfaceName, portName, pBaudrates, pErrorInfo)
                  : FALSE;
}

BOOL CProtocolStackManager::QueryProtocolStack(const std::string& protocolStackName,
                                               DWORD* pResult, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CProtocolStackBase* pStack = RequireStack(m_stacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->QueryProtocolStack(pResult, pErrorInfo) : FALSE;
}

BOOL CProtocolStackManager::GetGatewayProtocolStackNameSelection(CStringArray* pNames,
                                                                 CErrorInfo* pErrorInfo)
{
    return ListNames(m_gatewayStacks, pNames, pErrorInfo);
}

BOOL CProtocolStackManager::GetDeviceNameSelection(const std::string& protocolStackName,
                                                   CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    // Devices belong to gateway stacks, so a name registered just for interfaces is reported as a
    // bad stack name.
    CProtocolStackBase* pStack = RequireStack(m_gatewayStacks, protocolStackName, pErrorInfo);
    return pStack ? pStack->GetDeviceNameSelection(pNames, pErrorInfo) : FALSE;
}

// ---- Operations on the record behind a handle -----------------------------------------------

BOOL CProtocolStackManager::GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate,
                                                     DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    return OnRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        CProtocolStackBase* pStack = nullptr;
        CInterfaceManagerBase* pInterfaceManager = nullptr;
        HANDLE hInterfaceHandle = nullptr;
        if (record.GetInterfaceRegistration(&pStack, &pInterfaceManager, &hInterfaceHandle) &&
            pStack && pInterfaceManager)
        {
            if (!pInterfaceManager->GetPortSettings(hInterfaceHandle, pBaudrate, pTimeout,
                                                    pErrorInfo))
                return FALSE;
            // Reading has a side effect: the timeout found on the port becomes the stack's
            // default, which keeps the two in step. A caller that passes no pTimeout leaves the
            // default as it was.
            if (pTimeout)
                pStack->SetDefaultTimeout(*pTimeout);
            return TRUE;
        }
        if (record.GetDeviceRegistration(&pStack, nullptr, nullptr) && pStack)
        {
            // A gateway handle has no baud rate of its own.
            if (pTimeout)
                *pTimeout = pStack->GetDefaultTimeout();
            return TRUE;
        }
        SetError(k_Error_Internal, pErrorInfo);
        return FALSE;
    });
}

// Sets the timeout at two places, the record's stack and the communication it rests on. For an
// interface record that is the port itself; for a gateway record the settings go through the
// device manager to the stack beneath the device.
BOOL CProtocolStackManager::SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                                     BOOL onlyIfChanged, CErrorInfo* pErrorInfo)
{
    return OnRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        CProtocolStackBase* pStack = nullptr;
        CInterfaceManagerBase* pInterfaceManager = nullptr;
        HANDLE hInterfaceHandle = nullptr;
        CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
        HANDLE hDeviceHandle = nullptr;
        if (record.GetInterfaceRegistration(&pStack, &pInterfaceManager, &hInterfaceHandle) &&
            pStack && pInterfaceManager)
        {
            pStack->SetDefaultTimeout(timeout);
            return pInterfaceManager->SetPortSettings(hInterfaceHandle, baudrate, timeout,
                                                      onlyIfChanged, pErrorInfo);
        }
        if (record.GetDeviceRegistration(&pStack, &pDeviceManager, &hDeviceHandle) && pStack &&
            pDeviceManager)
        {
            pStack->SetDefaultTimeout(timeout);
            // Besides the stack's own default, the gateway through the device has a timeout to be
            // told of, before the layers below are changed.
            pStack->PassTimeoutToDeviceGateway(pDeviceManager, hDeviceHandle, timeout);
            // For a gateway, baud rate 0 means keep the present one. The rate is read from below
            // and written back with the new timeout: with 0 and 500 passed in and 115200 in use
            // below, the call underneath gets 115200 and 500. The timeout read along with it is
            // dropped, or it would undo the request.
            if (baudrate == 0)
            {
                DWORD currentTimeout = 0;
                pDeviceManager->GetProtocolStackSettings(hDeviceHandle, &baudrate,
                                                         &currentTimeout, nullptr);
            }
            return pDeviceManager->SetProtocolStackSettings(hDeviceHandle, baudrate, timeout,
                                                            onlyIfChanged, pErrorInfo);
        }
        SetError(k_Error_Internal, pErrorInfo);
        return FALSE;
    });
}

BOOL CProtocolStackManager::ForwardToStack(HANDLE handle, DWORD value, CErrorInfo* pErrorInfo)
{
    // The value goes to the stack held by the handle's record, not to the prototype registered
    // under its name.
    return OnStackRecord(handle, pErrorInfo, [&](CProtocolStackBase& stack) {
        return stack.ForwardToStack(value, pErrorInfo);
    });
}

BOOL CProtocolStackManager::ForwardWordToStack(HANDLE handle, WORD value, CErrorInfo* pErrorInfo)
{
    return OnStackRecord(handle, pErrorInfo, [&](CProtocolStackBase& stack) {
        return stack.ForwardWordToStack(value, pErrorInfo);
    });
}

BOOL CProtocolStackManager::GetProtocolStackName(HANDLE handle, std::string* pName,
                                                 CErrorInfo* pErrorInfo)
{
    return OnRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        std::shared_ptr<CProtocolStackBase> pStack = record.GetProtocolStack();
        // A record without a stack and a stack that can't give its name are the same to the
        // caller: both end with k_Error_Internal.
        if (!pStack || !pStack->GetName(pName))
        {
            SetError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        return TRUE;
    });
}

BOOL CProtocolStackManager::GetGatewayDeviceName(HANDLE handle, std::string* pName,
                                                 CErrorInfo* pErrorInfo)
{
    return OnRecord(handle, pErrorInfo, [&](CHandleRegistration_PS& record) -> BOOL {
        CDeviceCommandSetManagerBase* pDeviceManager = nullptr;
        HANDLE hDeviceHandle = nullptr;
        // Needs a device pair in the record. When there is one, the device manager reports its own
        // errors through pErrorInfo.
        if (!record.GetDeviceRegistration(nullptr, &pDeviceManager, &hDeviceHandle) ||
            !pDeviceManager)
        {
            SetError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        return pDeviceManager->GetDeviceName(hDeviceHandle, pName, pErrorInfo);
    });
}

BOOL CProtocolStackManager::GetInterfaceName(HANDLE handle, std::string* pName,
                                             CErrorInfo* pErrorInfo)
{
    // The name is asked of the interface manager with the handle it issued; a gateway handle has
    // no such pair and is refused before this call.
    return OnInterfaceRecord(handle, pErrorInfo,
                             [&](CInterfaceManagerBase& manager, HANDLE hInterface) {
                                 return manager.GetInterfaceName(hInterface, pName, pErrorInfo);
                             });
}

BOOL CProtocolStackManager::GetPortName(HANDLE handle, std::string* pName,
                                        CErrorInfo* pErrorInfo)
{
    return OnInterfaceRecord(handle, pErrorInfo,
                             [&](CInterfaceManagerBase& manager, HANDLE hInterface) {
                                 return manager.GetPortName(hInterface, pName, pErrorInfo);
                             });
}

// ---- Tracing and the managers below ---------------------------------------------------------

BOOL CProtocolStackManager::StartTracing(HANDLE handle, const std::string& fileName,
                                         CErrorInfo* pErrorInfo)
{
    // Tracing works on the interface port, so the request carries the interface handle. A trace
    // can't be started on a gateway handle; use the communication beneath it, which
    // GetGatewayCommunicationHandle returns.
    return OnInterfaceRecord(handle, pErrorInfo,
                             [&](CInterfaceManagerBase& manager, HANDLE hInterface) {
                                 return manager.StartTracing(hInterface, fileName, pErrorInfo);
                             });
}

BOOL CProtocolStackManager::StopTracing(HANDLE handle, CErrorInfo* pErrorInfo)
{
    return OnInterfaceRecord(handle, pErrorInfo,
                             [&](CInterfaceManagerBase& manager, HANDLE hInterface) {
                                 return manager.StopTracing(hInterface, pErrorInfo);
                             });
}

BOOL CProtocolStackManager::AddInterfaceManager(const std::string& protocolStackName,
                                                CInterfaceManagerBase* pManager)
{
    // The stack must already be in the interface list. For an unknown name the manager is not
    // passed on and the result is FALSE.
    CProtocolStackBase* pStack = FindProtocolStack(protocolStackName);
    return pStack ? pStack->AddInterfaceManager(pManager) : FALSE;
}

BOOL CProtocolStackManager::GetInterfaceManager(const std::string& protocolStackName,
                                                const std::string& interfaceName,
                                                CInterfaceManagerBase** ppManager)
{
    CProtocolStackBase* pStack = FindProtocolStack(protocolStackName);
    CInterfaceManagerBase* pManager = nullptr;
    // *ppManager is written only on success, so on FALSE the caller's pointer keeps its old value.
    // With a null ppManager the call just tests whether such a manager exists.
    if (!pStack || !pStack->FindInterfaceManager(interfaceName, &pManager) || !pManager)
        return FALSE;
    if (ppManager)
        *ppManager = pManager;
    return TRUE;
}

BOOL CProtocolStackManager::AddDeviceProtocolStackManager(const std::string& protocolStackName,
                                                          const std::string& deviceName,
                                                          CProtocolStackManagerBase* pManager)
{
    // Two steps lead to the target: the stack and device names select the device manager, which
    // then takes the protocol stack manager for that device name.
    CDeviceCommandSetManagerBase* pDeviceManager =
        FindDeviceCommandSetManagerOfStack(protocolStackName, deviceName);
    return pDeviceManager ? pDeviceManager->AddProtocolStackManager(deviceName, pManager) : FALSE;
}

BOOL CProtocolStackManager::GetDeviceProtocolStackManager(
    const std::string& protocolStackName, const std::string& deviceName,
    const std::string& deviceProtocolStackName, CProtocolStackManagerBase** ppManager)
{
    // The device manager is found as in AddDeviceProtocolStackManager; the third name then picks,
    // among the stacks beneath the device, the one whose manager is wanted.
    CDeviceCommandSetManagerBase* pDeviceManager =
        FindDeviceCommandSetManagerOfStack(protocolStackName, deviceName);
    return pDeviceManager ? pDeviceManager->GetProtocolStackManager(
                                deviceName, deviceProtocolStackName, ppManager)
                          : FALSE;
}

// The new manager has instance key 0 and empty stack lists, so stacks must be registered before it
// can open anything. The caller receives a plain pointer and owns the object.
CProtocolStackManagerBase* CProtocolStackManager::CreateInstance()
{
    return new CProtocolStackManager;
}
