/*
 * Keeps the list of interface objects, one per plain kind or one per CAN board, and turns an
 * interface name and a port name into a handle for later calls. Opening registers the pair in a
 * handle map that other managers of the same key can use too, and from then on work runs on the
 * copies in the handle's record. Opening and closing take m_managerLock first and then hold the
 * record; operations by handle hold only the record. A port counts its users, so a repeated open
 * returns the same handle, and the driver closes with the last port of its interface.
 */
#include "interface/InterfaceManager.h"

#include <algorithm>
#include <mutex>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/HandleRegistrationMap_I.h"
#include "core/InitEachName.h"
#include "interface/HidDeviceRegistry.h"
#include "interface/Interfaces.h"
#include "interface/UsbDeviceRegistry.h"
#include "platform/Registry.h"

// Explicit instantiation: the members of the template base for this pair of types are generated in
// this translation unit, so their definitions have to be visible here.
template class CLayerManagerBaseOfMap<CInterfaceManagerBase, CHandleRegistrationMap_I>;

IMPLEMENT_DYNCREATE(CInterfaceManager, CInterfaceManagerBase)

namespace
{
// The kind names, in the order InitAllInterfaces creates them.
const char* const k_InterfaceKinds[] = {"RS232", "USB", "HID", "IXXAT", "Vector", "NI", "Kvaser"};
// The kinds with an object per adapter board, named "<kind>_..." by the board's gateway.
const std::string k_BoardKinds[] = {"IXXAT", "Vector", "NI", "Kvaser"};

// IXXAT and NI boards: the driver of the first generation, then that of the second, whose
// boards are numbered after the first's.
constexpr WORD k_IxxatVciV2 = 2;
constexpr WORD k_IxxatVciV3 = 3;
constexpr WORD k_NiCan = 0;
constexpr WORD k_NiXnet = 1;

// The copies of a record, shared so that they outlive a close by another manager of the key;
// false when the record holds none of ours.
struct SCopies
{
    // Filled by ReadCopies only. After ReadHeldCopies both shares stay empty, and the plain
    // pointers below are good only as long as the record is held.
    std::shared_ptr<CInterfaceBase> pInterfaceBase;
    std::shared_ptr<CPortBase> pPortBase;
    CInterface* pInterface = nullptr;
    CPort* pPort = nullptr;
};

// The port's commands run under the record's lock, which the port's gateway then takes for its
// own.
void CoverPortGateway(const SCopies& copies, CHandleRegistration_I& record)
{
    // A port without a gateway has no lock of its own to cover, so nothing is set for it.
    if (CGatewayIToDrv* pGateway = copies.pPort->GetGateway())
        pGateway->SetCoveringRecord(&record);
}

// The same for an operation that holds the record, which keeps its copies for it: no shares.
bool ReadHeldCopies(const CHandleRegistration_I& record, SCopies* pCopies)
{
    CInterfaceBase* pInterfaceBase = nullptr;
    CPortBase* pPortBase = nullptr;
    // A record without a registration fails here; one whose objects do not convert to CInterface
    // and CPort fails at the return, so callers that get true need no null checks.
    if (!record.GetRegistration(&pInterfaceBase, &pPortBase))
        return false;
    pCopies->pInterface = pInterfaceBase ? pInterfaceBase->AsInterface() : nullptr;
    pCopies->pPort = pPortBase ? pPortBase->AsPort() : nullptr;
    return pCopies->pInterface && pCopies->pPort;
}

// Takes shares of both objects, so the pointers stay good even without a hold on the record.
// GetHandle relies on this when it walks the records without holding them.
bool ReadCopies(const CHandleRegistration_I& record, SCopies* pCopies)
{
    if (!record.ReadRegistration(&pCopies->pInterfaceBase, &pCopies->pPortBase))
        return false;
    pCopies->pInterface = pCopies->pInterfaceBase ? pCopies->pInterfaceBase->AsInterface() : nullptr;
    pCopies->pPort = pCopies->pPortBase ? pCopies->pPortBase->AsPort() : nullptr;
    return pCopies->pInterface && pCopies->pPort;
}
} // namespace

// Key 0 is what CreateInstance and the probe in CheckInterfacePort run with.
CInterfaceManager::CInterfaceManager() : CInterfaceManager(0) {}

// The handle map is acquired for the instance key, while the interface list starts empty: a new
// manager finds no interface until one of the Init calls has run.
CInterfaceManager::CInterfaceManager(LONG instanceKey) : CLayerManagerBaseOfMap(instanceKey)
{
    InitErrorHandling();
    AcquireHandleMap();
    // Both registries exist before any interface does, because AddInterface hands them to USB and
    // HID objects ahead of their board setup. They are shared pointers, since the interfaces
    // receive them as well.
    m_pUsbRegistry = std::make_shared<CUsbDeviceInfoHandling>(static_cast<DWORD>(instanceKey));
    m_pHidRegistry = std::make_shared<CHidDeviceInfoHandling>();
}

CInterfaceManager::~CInterfaceManager()
{
    ReleaseHandleMap();
    DeleteInterfaces();
}

// Reports a code with or without error handling in place. A null pErrorInfo is allowed: the code
// then goes to the error handling alone, or nowhere if there is none.
void CInterfaceManager::RaiseError(DWORD code, CErrorInfo* pErrorInfo) const
{
    // With error handling the whole report is left to it; without it only the bare code reaches
    // the caller's object.
    if (m_pErrorHandling)
        m_pErrorHandling->SetError(code, pErrorInfo);
    else if (pErrorInfo)
        pErrorInfo->SetErrorCode(code);
}

// ---- The operations every layer manager offers ----------------------------------------------

void CInterfaceManager::Serialize(CArchive&) {}

// Reaches the listed interface objects only. A handle already open works on the copies in its
// record, which the overload with a handle serves.
void CInterfaceManager::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    for (const std::unique_ptr<CInterface>& pInterface : m_interfaces)
        pInterface->InitJournalManager(pJournalManager);
}

// Sets the journal on both copies of the record. The interface's part has no result here, so the
// answer is that of the port alone; a handle that cannot be held gives FALSE.
BOOL CInterfaceManager::InitJournalManager(HANDLE hInterfaceHandle,
                                           CJournalManagerBase* pJournalManager)
{
    return OnRecord(hInterfaceHandle, nullptr, [&](CInterface& interfaceCopy, CPort& portCopy) {
        interfaceCopy.InitJournalManager(pJournalManager);
        return portCopy.SetJournal(hInterfaceHandle, pJournalManager);
    });
}

void CInterfaceManager::ResetJournalManager()
{
    for (const std::unique_ptr<CInterface>& pInterface : m_interfaces)
        pInterface->ResetJournalManager();
}

BOOL CInterfaceManager::ResetJournalManager(HANDLE hInterfaceHandle)
{
    return OnRecord(hInterfaceHandle, nullptr, [&](CInterface& interfaceCopy, CPort& portCopy) {
        interfaceCopy.ResetJournalManager();
        return portCopy.ResetJournal();
    });
}

// Runs one command under the hold of its record. The map takes the hold and passes the record in;
// the lambda's second result tells the map whether the hold outlasts this call.
BOOL CInterfaceManager::ExecuteCommand(CCommandRoot* pCommand, HANDLE hInterfaceHandle,
                                       HANDLE hTransaction)
{
    // Commands of another layer are refused before the record is touched, so they neither wait for
    // it nor change its hold.
    if (!m_pHandleMap || !IsCommandOfLayer(pCommand))
        return FALSE;
    return m_pHandleMap->ExecuteOnRegistration(
        hInterfaceHandle, pCommand, [&](CHandleRegistration_I& record, BOOL* pKeep) {
            SCopies copies;
            if (!ReadHeldCopies(record, &copies))
                return FALSE;
            // Has to come before the command runs, since the port's gateway takes its lock during
            // the command and must know the covering record by then.
            CoverPortGateway(copies, record);
            const BOOL result =
                copies.pInterface->ExecuteCommand(copies.pPort, pCommand, hTransaction);
            // An exchange that goes on over several commands keeps the handle with this thread
            // as long as the port's gateway keeps its lock.
            *pKeep = pCommand->IsGatewayLocked();
            return result;
        });
}

namespace
{
// The steps as ResetPort and ExecuteCommand run them on a held record.
class CHeldPort final : public CPortExchange
{
public:
    // Keeps references to the manager and the copies, so it must not outlive either; RunExchange
    // creates it as a local after both.
    CHeldPort(const CLayerManagerBase& manager, const SCopies& copies, HANDLE hTransaction)
        : m_manager(manager), m_copies(copies), m_hTransaction(hTransaction)
    {
    }
    BOOL ResetPort() override { return m_copies.pInterface->ResetPort(m_copies.pPort, nullptr); }
    BOOL ExecuteCommand(CCommandRoot* pCommand) override
    {
        // A refused command leaves m_ranCommand and m_keep as they were, so it has no influence on
        // how the hold ends.
        if (!m_manager.IsCommandOfLayer(pCommand))
            return FALSE;
        // Set before the command runs: a command that fails still counts, because it may have left
        // the gateway locked.
        m_ranCommand = true;
        const BOOL result =
            m_copies.pInterface->ExecuteCommand(m_copies.pPort, pCommand, m_hTransaction);
        // The last command decides. If the first leaves the gateway locked and the second releases
        // it, m_keep goes from true to false and the hold is not kept.
        m_keep = pCommand->IsGatewayLocked() != FALSE;
        return result;
    }
    bool RanCommand() const { return m_ranCommand; }
    bool Keep() const { return m_keep; }

private:
    const CLayerManagerBase& m_manager;
    const SCopies& m_copies;
    HANDLE m_hTransaction;
    bool m_ranCommand = false;
    bool m_keep = false;
};

// The steps as the calls refuse them after an aborted wait for the record: at once, marking
// nothing.
class CRefusedPort final : public CPortExchange
{
public:
    BOOL ResetPort() override { return FALSE; }
    BOOL ExecuteCommand(CCommandRoot*) override { return FALSE; }
};
} // namespace

// Runs several port steps under one hold of the record, so that no other thread's operation gets
// in between them. The result of the acquisition picks the path: refused steps after an aborted
// wait, the held port on success, and the base class's way for everything else.
BOOL CInterfaceManager::RunExchange(HANDLE hInterfaceHandle, HANDLE hTransaction,
                                    CPortExchangeSteps& steps)
{
    if (!m_pHandleMap)
        return FALSE;
    {
        CHandleRegistrationMap_I::CRecordHold hold(*m_pHandleMap);
        const CHandleRegistrationMap_I::EHoldResult held = hold.Acquire(hInterfaceHandle);
        // The steps still run, with every call answering FALSE, so the caller's own handling of a
        // failed step takes place instead of being skipped.
        if (held == CHandleRegistrationMap_I::HOLD_NOT_LOCKED)
        {
            CRefusedPort port;
            return steps.Run(port);
        }
        SCopies copies;
        // The order matters: the record may be read only after the hold was acquired. A held
        // record that gives no copies leaves the block, which ends the hold before the base class
        // starts its own calls.
        if (held == CHandleRegistrationMap_I::HOLD_ACQUIRED && ReadHeldCopies(hold.Record(), &copies))
        {
            // The port is built first, but the gateway is covered before any step runs, as in
            // ExecuteCommand. An exchange of resets alone never reaches EndAsCommand and ends with
            // the plain hold.
            CHeldPort port(*this, copies, hTransaction);
            CoverPortGateway(copies, hold.Record());
            const BOOL result = steps.Run(port);
            // After a command the hold ends as the last command's would have.
            if (port.RanCommand())
                hold.EndAsCommand(port.Keep());
            return result;
        }
    }
    // No record (or a broken one): each call gives its own refusal.
    return CInterfaceManagerBase::RunExchange(hInterfaceHandle, hTransaction, steps);
}

BOOL CInterfaceManager::GetCommandInfo(HANDLE hInterfaceHandle, LayerId layerId,
                                       std::string* pCommandInfo)
{
    // Checked before the record is held, so a question meant for another layer never waits for a
    // running command.
    if (!IsLayer(layerId))
        return FALSE;
    return OnRecord(hInterfaceHandle, nullptr, [&](CInterface&, CPort& portCopy) {
        return portCopy.WriteCommandInfo(pCommandInfo);
    });
}

// Names this manager as the producer of the errors it raises. Answers FALSE when there is no error
// handling object, which the constructor accepts.
BOOL CInterfaceManager::InitErrorHandling()
{
    if (!m_pErrorHandling)
        return FALSE;
    CErrorProducer producer;
    producer.Init(INTERFACE_LAYER, k_Producer_InterfaceManager);
    return m_pErrorHandling->SetErrorProducer(&producer);
}

BOOL CInterfaceManager::DeleteErrorHandling()
{
    // From here on RaiseError writes the bare code into the caller's CErrorInfo, and a call
    // without one leaves no trace of its error.
    m_pErrorHandling.reset();
    return TRUE;
}

// Answers for its own layer whatever the handle is, since the handle is not looked at. A null
// ppManager turns the call into a mere test of the layer.
BOOL CInterfaceManager::GetLayerManager(HANDLE, LayerId layerId, CLayerManagerBase** ppManager)
{
    if (!IsLayer(layerId))
        return FALSE;
    if (ppManager)
        *ppManager = this;
    return TRUE;
}

// ---- Interface objects ----------------------------------------------------------------------

CInterface* CInterfaceManager::FindInterface(const std::string& interfaceName) const
{
    for (const std::unique_ptr<CInterface>& pInterface : m_interfaces)
    {
        // The whole name has to match, so "IXXAT" does not find a board object named "IXXAT_...";
        // code that means a kind uses the class or the prefix instead. The pointer stays owned by
        // the list and ends with its entry.
        if (pInterface->GetInterfaceName() == interfaceName)
            return pInterface.get();
    }
    return nullptr;
}

// Gives null both for an unknown interface and for an unknown port. Callers that must tell the two
// apart call RequireInterface first.
CPort* CInterfaceManager::FindPortOfInterface(const std::string& interfaceName,
                                              const std::string& portName) const
{
    CInterface* pInterface = FindInterface(interfaceName);
    CPort* pPort = nullptr;
    if (!pInterface || !pInterface->FindPort(interfaceName, portName, &pPort))
        return nullptr;
    return pPort;
}

// Chooses between two causes of a missing port: when the interface's gateway names a driver
// library that is missing, that is reported with the library as detail; otherwise the port name
// itself is to blame.
void CInterfaceManager::RaisePortNotFound(const CInterface& interface, CErrorInfo* pErrorInfo) const
{
    std::string library;
    const CGatewayIToDrv* pGateway = interface.GetGateway();
    if (!pGateway || !pGateway->GetMissingDriverLibrary(&library))
    {
        RaiseError(k_Error_BadPortName, pErrorInfo);
        return;
    }
    RaiseError(k_Error_DriverLibraryNotLoaded, pErrorInfo);
    if (pErrorInfo)
        pErrorInfo->AddErrorDetail(library);
}

// For kind "NI", the name "NI" matches, and so does "NI_x": 4 characters are more than 2 + 1 and
// the one at index 2 is the underscore. "NI_" has only 3 and fails, as something must follow the
// underscore. "RS232_1" fails for "RS232", which is no board kind.
bool CInterfaceManager::IsNameOfKind(const std::string& kind, const std::string& interfaceName)
{
    if (interfaceName == kind)
        return true;
    // The CAN kinds name an object per board after the kind; the others have one object of the
    // kind's name.
    return std::find(std::begin(k_BoardKinds), std::end(k_BoardKinds), kind) != std::end(k_BoardKinds) &&
           interfaceName.size() > kind.size() + 1 && interfaceName.compare(0, kind.size(), kind) == 0 &&
           interfaceName[kind.size()] == '_';
}

// Tells whether a port exists without touching an existing manager's interface list: a temporary
// manager sets up just the one kind, is searched, and goes away on return.
BOOL CInterfaceManager::CheckInterfacePort(const std::string& kind, const std::string& deviceFilter,
                                           const std::string& interfaceName,
                                           const std::string& portName, CErrorInfo* pErrorInfo)
{
    // Setting up the kind asks the registry store for its port and device lists several times:
    // the probe reads the file once and answers from that one state.
    CRegistryReadScope oneReading;
    CInterfaceManager probe;
    // Done before the setup, so a name that cannot belong to the kind costs no device search.
    if (!IsNameOfKind(kind, interfaceName))
    {
        probe.RaiseError(k_Error_BadInterfaceName, pErrorInfo);
        return FALSE;
    }
    // The results of both calls are dropped on purpose of the search below: whether the wanted
    // object came into being shows in RequireInterface, which also raises the error.
    if (kind == "USB")
        probe.InitInterfaceWithDeviceFilter(kind, deviceFilter, nullptr);
    else
        probe.InitInterface(kind, nullptr);
    std::lock_guard<CCriticalSection> lock(probe.m_managerLock);
    const CInterface* pInterface = probe.RequireInterface(interfaceName, pErrorInfo);
    if (!pInterface)
        return FALSE;
    if (probe.FindPortOfInterface(interfaceName, portName))
        return TRUE;
    probe.RaisePortNotFound(*pInterface, pErrorInfo);
    return FALSE;
}

// Removes a kind's single object as well as its board objects: the prefix "NI" takes "NI_..."
// along. Pointers from FindInterface to removed objects are dead afterwards.
void CInterfaceManager::RemoveInterfacesByPrefix(const std::string& prefix)
{
    std::erase_if(m_interfaces, [&](const std::unique_ptr<CInterface>& pInterface) {
        return pInterface->GetInterfaceName().compare(0, prefix.size(), prefix) == 0;
    });
}

void CInterfaceManager::DeleteInterfaces()
{
    m_interfaces.clear();
}

// Asks by class because board objects carry longer names than their kind, so FindInterface with
// the kind's name would miss them.
template <class TInterface>
bool CInterfaceManager::HoldsInterfaceOfClass() const
{
    for (const std::unique_ptr<CInterface>& pInterface : m_interfaces)
    {
        if (dynamic_cast<const TInterface*>(pInterface.get()))
            return true;
    }
    return false;
}

// Counts with a throwaway object that never enters the list. The selector goes in first, since it
// decides which driver's boards are counted.
template <class TInterface>
WORD CInterfaceManager::CountBoards(WORD selector)
{
    TInterface counter;
    counter.SetDriverSelector(selector);
    return counter.CountBoards();
}

WORD CInterfaceManager::CountIxxatBoards(WORD selector)
{
    return CountBoards<CInterface_IXXAT>(selector);
}

WORD CInterfaceManager::CountVectorBoards()
{
    return CountBoards<CInterface_Vector>(0);
}

WORD CInterfaceManager::CountNiBoards(WORD selector)
{
    return CountBoards<CInterface_NI>(selector);
}

WORD CInterfaceManager::CountKvaserBoards()
{
    return CountBoards<CInterface_Kvaser>(0);
}

// Takes ownership in every case: an object whose board setup fails is destroyed on return and the
// list stays as it was.
BOOL CInterfaceManager::AddInterface(std::unique_ptr<CInterface> pInterface, WORD boardNumber,
                                     WORD nameOffset)
{
    // The id and the device registry are given before InitInterfaceBoard, so that the board setup
    // can already use them.
    pInterface->SetId(m_instanceKey);
    AssignDeviceRegistry(pInterface.get());
    if (!pInterface->InitInterfaceBoard(boardNumber, nameOffset))
        return FALSE;
    m_interfaces.push_back(std::move(pInterface));
    return TRUE;
}

// FALSE only means that the kind needs no device registry, which is why AddInterface does not look
// at the answer.
BOOL CInterfaceManager::AssignDeviceRegistry(CInterface* pInterface)
{
    if (dynamic_cast<CInterface_USB*>(pInterface))
        pInterface->AssignDeviceRegistries(m_pUsbRegistry, nullptr);
    else if (dynamic_cast<CInterface_HID*>(pInterface))
        pInterface->AssignDeviceRegistries(nullptr, m_pHidRegistry);
    else
        return FALSE;
    return TRUE;
}

// Creates the objects of one kind if they are not there yet. A repeated call answers TRUE and
// keeps the present objects; a device list is refreshed through UpdateInterface instead. Unknown
// names give FALSE without raising an error.
BOOL CInterfaceManager::InitInterface(const std::string& interfaceName, CErrorInfo*)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);

    // One object for each of the kinds without boards.
    auto initSingle = [&](auto pNew) -> BOOL {
        // The new object was already built by the caller of this lambda; when the name exists it
        // is simply dropped.
        if (FindInterface(interfaceName))
            return TRUE;
        return AddInterface(std::move(pNew), 0, 0);
    };
    // One object per board, as many as countBoards(selector) gives; a second driver's boards are
    // numbered after the first's.
    auto initBoards = [&](auto tag, WORD (*countBoards)(WORD),
                          const std::initializer_list<WORD>& selectors) -> BOOL {
        using TInterface = typename decltype(tag)::type;
        // One object of the class is enough to count the kind as set up, so boards plugged in
        // later are not added by a second call.
        if (HoldsInterfaceOfClass<TInterface>())
            return TRUE;
        WORD nameOffset = 0;
        for (const WORD selector : selectors)
        {
            // Board numbers start at 0 for each driver and only the offset keeps the names apart.
            // If the first driver adds 2 boards, nameOffset becomes 2, and the second driver's
            // board 0 is set up with board number 0 and offset 2.
            const WORD count = countBoards(selector);
            WORD added = 0;
            for (WORD board = 0; board < count; ++board)
            {
                auto pInterface = std::make_unique<TInterface>();
                pInterface->SetDriverSelector(selector);
                // A board that fails its setup is left out and the loop goes on, so one bad
                // adapter does not hide the others.
                if (AddInterface(std::move(pInterface), board, nameOffset))
                    ++added;
            }
            nameOffset = static_cast<WORD>(nameOffset + added);
        }
        return m_interfaces.empty() ? FALSE : TRUE;
    };
    if (interfaceName == "RS232")
        return initSingle(std::make_unique<CInterface_RS232>());
    if (interfaceName == "USB")
        return initSingle(std::make_unique<CInterface_USB>());
    if (interfaceName == "HID")
        return initSingle(std::make_unique<CInterface_HID>());
    if (interfaceName == "IXXAT")
        return initBoards(std::type_identity<CInterface_IXXAT>{}, &CountIxxatBoards,
                          {k_IxxatVciV2, k_IxxatVciV3});
    // CountVectorBoards takes no selector, so a lambda without captures gives it the signature
    // initBoards expects. The list {0} makes the selector loop run once; Kvaser is handled the
    // same way.
    if (interfaceName == "Vector")
        return initBoards(std::type_identity<CInterface_Vector>{},
                          [](WORD) { return CountVectorBoards(); }, {0});
    if (interfaceName == "NI")
        return initBoards(std::type_identity<CInterface_NI>{}, &CountNiBoards, {k_NiCan, k_NiXnet});
    if (interfaceName == "Kvaser")
        return initBoards(std::type_identity<CInterface_Kvaser>{},
                          [](WORD) { return CountKvaserBoards(); }, {0});
    return FALSE;
}

BOOL CInterfaceManager::InitAllInterfaces(CErrorInfo* pErrorInfo)
{
    DeleteInterfaces();
    return InitEachName(k_InterfaceKinds,
                        [&](const char* pKind) { return InitInterface(pKind, pErrorInfo); });
}

// Only USB uses the filter; for other kinds it is ignored. The filter must be in the registry
// before InitInterface, which hands that registry to the new USB object. An existing USB object is
// kept, with just the registry's filter changed.
BOOL CInterfaceManager::InitInterfaceWithDeviceFilter(const std::string& interfaceName,
                                                      const std::string& deviceFilter,
                                                      CErrorInfo* pErrorInfo)
{
    if (interfaceName != "USB")
        return InitInterface(interfaceName, pErrorInfo);
    // The filter selects the FTDI devices the USB registry accepts.
    m_pUsbRegistry->ClearFilter();
    // A text that is not accepted ends the call without an interface being created, and the former
    // filters are already cleared by then.
    if (!m_pUsbRegistry->AddFiltersFromText(deviceFilter))
        return FALSE;
    return InitInterface(interfaceName, pErrorInfo);
}

BOOL CInterfaceManager::InitBaudrateSelection(const std::string& interfaceName,
                                              const CDWordArray& baudrates, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    CInterface* pInterface = FindInterface(interfaceName);
    // An interface that was not created is no failure here, so settings can be given for kinds
    // that are absent on this machine. SetDefaultPortSettings, in contrast, raises an error for an
    // unknown name.
    if (!pInterface)
        return TRUE;
    if (pInterface->InitBaudrateSelection(baudrates))
        return TRUE;
    RaiseError(k_Error_Internal, pErrorInfo);
    return FALSE;
}

BOOL CInterfaceManager::InitDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                                DWORD timeout, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    CInterface* pInterface = FindInterface(interfaceName);
    // As in InitBaudrateSelection, a missing interface counts as done.
    if (!pInterface)
        return TRUE;
    if (pInterface->InitDefaultPortSettings(baudrate, timeout))
        return TRUE;
    RaiseError(k_Error_Internal, pErrorInfo);
    return FALSE;
}

// Refreshes a kind after devices have changed, in one of two ways: the kinds in the first list are
// deleted and created anew, while USB and HID keep their object and only have its ports updated.
BOOL CInterfaceManager::UpdateInterface(const std::string& interfaceName)
{
    // Held over the whole rebuild so that no other thread sees the list with the kind missing.
    // GetDefaultPortSettings, InitInterface and InitDefaultPortSettings take the lock again on
    // this thread, so it has to be re-entrant.
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    if (!m_pHandleMap)
        return FALSE;
    if (interfaceName == "RS232" || interfaceName == "IXXAT" || interfaceName == "Vector" ||
        interfaceName == "NI" || interfaceName == "Kvaser")
    {
        DWORD baudrate = 0;
        DWORD timeout = 0;
        // The settings belong to the object about to be deleted, so they are read first and given
        // to its successor at the end; if they cannot be read, nothing is removed.
        if (!GetDefaultPortSettings(interfaceName, &baudrate, &timeout, nullptr))
            return FALSE;
        RemoveInterfacesByPrefix(interfaceName);
        if (!InitInterface(interfaceName, nullptr))
            return FALSE;
        return InitDefaultPortSettings(interfaceName, baudrate, timeout, nullptr);
    }
    if (interfaceName == "USB" || interfaceName == "HID")
    {
        CInterface* pInterface = FindInterface(interfaceName);
        if (!pInterface)
            return FALSE;
        // The shares keep the open ports alive until UpdatePorts returns, even if a handle is
        // closed meanwhile through another manager. portsInUse holds only plain pointers and
        // depends on this vector.
        std::vector<std::shared_ptr<CPortBase>> openPorts;
        m_pHandleMap->GetPortsOfInterface(pInterface, &openPorts);
        CPortList portsInUse;
        for (const std::shared_ptr<CPortBase>& pPort : openPorts)
            portsInUse.push_back(pPort.get());
        return pInterface->UpdatePorts(portsInUse);
    }
    return FALSE;
}

// FindInterface for callers that treat a missing interface as an error. It takes no lock; the
// callers here hold m_managerLock, and must keep holding it while they use the pointer.
CInterface* CInterfaceManager::RequireInterface(const std::string& interfaceName,
                                                CErrorInfo* pErrorInfo) const
{
    CInterface* pInterface = FindInterface(interfaceName);
    if (!pInterface)
        RaiseError(k_Error_BadInterfaceName, pErrorInfo);
    return pInterface;
}

BOOL CInterfaceManager::HasInterface(const std::string& interfaceName)
{
    // The plug-in watch rebuilds the interfaces on its own thread.
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    return FindInterface(interfaceName) ? TRUE : FALSE;
}

BOOL CInterfaceManager::GetDefaultPortSettings(const std::string& interfaceName, DWORD* pBaudrate,
                                               DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    CInterface* pInterface = RequireInterface(interfaceName, pErrorInfo);
    return pInterface ? pInterface->GetDefaultPortSettings(pBaudrate, pTimeout) : FALSE;
}

BOOL CInterfaceManager::SetDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                               DWORD timeout, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    CInterface* pInterface = RequireInterface(interfaceName, pErrorInfo);
    return pInterface ? pInterface->SetDefaultPortSettings(baudrate, timeout) : FALSE;
}

BOOL CInterfaceManager::GetInterfaceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    // Tested before the list is cleared, since clearing would go through the null pointer.
    if (!pNames)
    {
        RaiseError(k_Error_NullPointer, pErrorInfo);
        return FALSE;
    }
    pNames->clear();
    for (const std::unique_ptr<CInterface>& pInterface : m_interfaces)
        pNames->push_back(pInterface->GetInterfaceName());
    return TRUE;
}

BOOL CInterfaceManager::GetPortNameSelection(const std::string& interfaceName,
                                             CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    CInterface* pInterface = RequireInterface(interfaceName, pErrorInfo);
    return pInterface ? pInterface->GetPortNameSelection(pNames, pErrorInfo) : FALSE;
}

BOOL CInterfaceManager::GetBaudrateSelection(const std::string& interfaceName,
                                             const std::string& portName,
                                             CDWordArray* pBaudrates, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    CInterface* pInterface = RequireInterface(interfaceName, pErrorInfo);
    return pInterface ? pInterface->GetBaudrateSelection(portName, pBaudrates, pErrorInfo) : FALSE;
}

// Created with new and kept nowhere here, so the caller owns the object.
CInterfaceManagerBase* CInterfaceManager::CreateInstance()
{
    return new CInterfaceManager;
}

// ---- Handles --------------------------------------------------------------------------------

template <class Operation>
BOOL CInterfaceManager::OnRecord(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo,
                                 Operation&& operation)
{
    if (!m_pHandleMap)
        return FALSE;
    // The hold lasts until the operation has returned, so work on one handle is serialised. An
    // operation must not take m_managerLock for itself: opening and closing take that lock first
    // and then wait for the record, and the opposite order could deadlock.
    CHandleRegistrationMap_I::CRecordHold hold(*m_pHandleMap);
    // Zero means the record is held. Any other value is the error code itself, which is raised as
    // it is.
    if (const DWORD error = hold.AcquireOrError(hInterfaceHandle))
    {
        RaiseError(error, pErrorInfo);
        return FALSE;
    }
    SCopies copies;
    // The copies are shares that live until the operation returns, so the references passed to it
    // cannot dangle.
    if (!ReadCopies(hold.Record(), &copies))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return operation(*copies.pInterface, *copies.pPort);
}

// Opens a port, or joins one that is open, and returns null on failure. The names are resolved
// first, then an existing handle is tried, then a record is registered and its copies are opened.
// Every success adds one user, which one CloseInterfacePort takes back.
HANDLE CInterfaceManager::OpenInterfacePort(const std::string& interfaceName,
                                            const std::string& portName, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    if (!m_pHandleMap)
        return nullptr;
    CInterface* pInterface = RequireInterface(interfaceName, pErrorInfo);
    if (!pInterface)
        return nullptr;
    CPort* pPort = FindPortOfInterface(interfaceName, portName);
    if (!pPort)
    {
        RaisePortNotFound(*pInterface, pErrorInfo);
        return nullptr;
    }

    // The pair is open already: one more user of its handle.
    if (HANDLE hExisting = m_pHandleMap->FindHandle(pInterface, portName))
    {
        // The user is added under the hold, so the handle cannot be closed between being found and
        // being counted.
        if (OnRecord(hExisting, nullptr, [](CInterface&, CPort& portCopy) {
                portCopy.AddUser();
                return TRUE;
            }))
            return hExisting;
        // Closed meanwhile through another manager of the key: open it afresh.
    }

    // A further port of an interface that is open already takes a copy of the open interface;
    // the first port opens the driver of the interface.
    HANDLE hInterfaceOpen = m_pHandleMap->FindHandleOfInterface(pInterface);
    HANDLE hNew = nullptr;
    if (hInterfaceOpen)
    {
        OnRecord(hInterfaceOpen, nullptr, [&](CInterface& openInterface, CPort&) {
            hNew = m_pHandleMap->RegisterHandle(&openInterface, pPort);
            return TRUE;
        });
    }
    // Taken from hNew and not from hInterfaceOpen: if the open interface was closed before it
    // could be held, hNew is still null, and this port then opens the driver itself.
    const bool firstPort = !hNew;
    if (firstPort)
        hNew = m_pHandleMap->RegisterHandle(pInterface, pPort);
    if (!hNew)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return nullptr;
    }

    // Opens the record's copies, not the listed objects. The interface must be open before its
    // port, and the user is counted only after both have succeeded.
    const BOOL opened = OnRecord(hNew, pErrorInfo, [&](CInterface& interfaceCopy, CPort& portCopy) {
        if (firstPort && !interfaceCopy.OpenInterface(pErrorInfo))
            return FALSE;
        if (!interfaceCopy.OpenPort(&portCopy, portName, pErrorInfo))
        {
            // A driver opened for this port alone must not stay open without it; the port's
            // error is the one to report.
            if (firstPort)
                interfaceCopy.CloseInterface(nullptr);
            return FALSE;
        }
        portCopy.AddUser();
        return TRUE;
    });
    // The record was registered before anything was opened, so a failed open has to take it out
    // again; otherwise the next FindHandle would return a handle to a closed port.
    if (!opened)
    {
        m_pHandleMap->UnregisterHandle(hNew);
        return nullptr;
    }
    return hNew;
}

// Ends one user's share, and closes the port when that was the last one. With two users, the first
// call lowers the count to 1 and stops there; the second finds 1 and goes on to
// ClosePortOfAllUsers.
BOOL CInterfaceManager::CloseInterfacePort(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_managerLock);
    if (!m_pHandleMap)
        return FALSE;
    // Another user keeps the handle: only this user's share ends.
    bool shared = false;
    // An unknown handle already fails here with its error raised. The lambda only counts; the real
    // close comes after OnRecord has returned and its hold is over.
    if (!OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface&, CPort& portCopy) {
            if (portCopy.GetUserCount() > 1)
            {
                portCopy.RemoveUser();
                shared = true;
            }
            return TRUE;
        }))
        return FALSE;
    if (shared)
        return TRUE;
    return ClosePortOfAllUsers(hInterfaceHandle, pErrorInfo);
}

// Closes the port whatever its user count. Callers hold m_managerLock and have checked
// m_pHandleMap, which is used here without a test. The lambda's return value tells the map whether
// to free the record, while result is the answer for the caller.
BOOL CInterfaceManager::ClosePortOfAllUsers(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo)
{
    BOOL result = FALSE;
    BOOL found = FALSE;
    BOOL broken = FALSE;
    m_pHandleMap->CloseRegistration(
        hInterfaceHandle,
        [&](CHandleRegistration_I& record) {
            SCopies copies;
            if (!ReadCopies(record, &copies))
            {
                broken = TRUE;
                return FALSE;
            }
            // Counted before the port closes, so this record is included: 2 means another port
            // still needs the driver, 1 means this is the last and the interface closes too.
            const DWORD registrations =
                m_pHandleMap->CountRegistrationsOfInterface(copies.pInterface);
            // A port that refuses to close keeps its record, so the handle stays usable and the
            // close can be repeated.
            if (!copies.pInterface->ClosePort(copies.pPort, pErrorInfo))
                return FALSE;
            // The last port of the interface takes the driver with it. The handle is freed
            // whatever the driver answers.
            result = registrations > 1 ? TRUE : copies.pInterface->CloseInterface(pErrorInfo);
            return TRUE;
        },
        &found);
    // Neither flag is set when the port or the driver itself failed; those calls were given
    // pErrorInfo directly, and raising here would overwrite their error.
    if (!found)
        RaiseError(k_Error_HandleNotValid, pErrorInfo);
    else if (broken)
        RaiseError(k_Error_Internal, pErrorInfo);
    return result;
}

// Closes all registered ports without regard to their users. It stops at the first failure, so
// later handles may still be open when it answers FALSE.
BOOL CInterfaceManager::CloseAllInterfacePorts(CErrorInfo* pErrorInfo)
{
    if (!m_pHandleMap)
        return FALSE;
    std::vector<CHandleRegistration_I*> records;
    m_pHandleMap->GetRegistrationList(&records);
    BOOL result = TRUE;
    for (CHandleRegistration_I* pRecord : records)
    {
        // The list also contains records that are free for reuse; they have nothing to close and
        // are passed over.
        const HANDLE handle = pRecord->GetHandle();
        if (!handle || pRecord->IsFree())
            continue;
        // Taken anew for each record and not for the whole loop, so other threads can work with
        // the manager between two closes.
        std::lock_guard<CCriticalSection> lock(m_managerLock);
        if (!ClosePortOfAllUsers(handle, pErrorInfo))
        {
            result = FALSE;
            break;
        }
    }
    // The freed records stay for reuse, first free first: numbering starts at 0x10001 again.
    return result;
}

BOOL CInterfaceManager::AreAllHandlesFree()
{
    return m_pHandleMap ? m_pHandleMap->AreAllHandlesFree() : FALSE;
}

// Finds the handle of an open pair by its names, without opening anything or adding a user.
// Interfaces are compared through the record's copies, so the search also works for ports opened
// by another manager that uses this map.
BOOL CInterfaceManager::GetHandle(const std::string& interfaceName, const std::string& portName,
                                  HANDLE* pInterfaceHandle, CErrorInfo* pErrorInfo)
{
    std::vector<CHandleRegistration_I*> records;
    if (m_pHandleMap)
        m_pHandleMap->GetRegistrationList(&records);
    HANDLE hFound = nullptr;
    bool interfaceSeen = false;
    for (CHandleRegistration_I* pRecord : records)
    {
        SCopies copies;
        const HANDLE handle = pRecord->GetHandle();
        // Free and incomplete records are skipped. The shares in copies keep both objects alive
        // for the comparison although the record is not held.
        if (!handle || !ReadCopies(*pRecord, &copies))
            continue;
        if (copies.pInterface->GetInterfaceName() != interfaceName)
            continue;
        interfaceSeen = true;
        if (copies.pPort->IsEqual(portName))
            hFound = handle; // the last match wins
    }
    // Written on failure as well, so the caller's variable then holds null and no stale handle.
    if (pInterfaceHandle)
        *pInterfaceHandle = hFound;
    if (hFound)
        return TRUE;
    // An open interface without this port gives the port name error. If no open record has the
    // interface, its name is blamed, even when the interface exists but has no port open.
    RaiseError(interfaceSeen ? k_Error_BadPortName : k_Error_BadInterfaceName, pErrorInfo);
    return FALSE;
}

// ---- Operations by handle -------------------------------------------------------------------

BOOL CInterfaceManager::ResetPort(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo)
{
    // Two sources of errors, as in the other calls by handle: OnRecord raises those of the handle
    // and the record, and the interface copy gets pErrorInfo for those of the operation.
    return OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface& interfaceCopy, CPort& portCopy) {
        return interfaceCopy.ResetPort(&portCopy, pErrorInfo);
    });
}

BOOL CInterfaceManager::GetPortSettings(HANDLE hInterfaceHandle, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    return OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface& interfaceCopy, CPort& portCopy) {
        return interfaceCopy.GetPortSettings(&portCopy, pBaudrate, pTimeout, pErrorInfo);
    });
}

BOOL CInterfaceManager::SetPortSettings(HANDLE hInterfaceHandle, DWORD baudrate, DWORD timeout,
                                        BOOL onlyIfChanged, CErrorInfo* pErrorInfo)
{
    return OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface& interfaceCopy, CPort& portCopy) {
        return interfaceCopy.SetPortSettings(&portCopy, baudrate, timeout, onlyIfChanged,
                                             pErrorInfo);
    });
}

BOOL CInterfaceManager::GetInterfaceName(HANDLE hInterfaceHandle, std::string* pInterfaceName,
                                         CErrorInfo* pErrorInfo)
{
    return OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface& interfaceCopy, CPort&) {
        // The getter takes no error object, so its failure has to be raised here; GetPortName does
        // the same.
        if (interfaceCopy.GetInterfaceName(pInterfaceName))
            return TRUE;
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    });
}

BOOL CInterfaceManager::GetPortName(HANDLE hInterfaceHandle, std::string* pPortName,
                                    CErrorInfo* pErrorInfo)
{
    return OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface& interfaceCopy, CPort& portCopy) {
        if (interfaceCopy.GetPortName(&portCopy, pPortName))
            return TRUE;
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    });
}

BOOL CInterfaceManager::StartTracing(HANDLE hInterfaceHandle, const std::string& fileName,
                                     CErrorInfo* pErrorInfo)
{
    return OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface& interfaceCopy, CPort& portCopy) {
        return interfaceCopy.StartTracing(&portCopy, fileName, pErrorInfo);
    });
}

BOOL CInterfaceManager::StopTracing(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo)
{
    // Gets the copies of the same record that StartTracing worked on for this handle, so a trace
    // has to be stopped before the handle is closed.
    return OnRecord(hInterfaceHandle, pErrorInfo, [&](CInterface& interfaceCopy, CPort& portCopy) {
        return interfaceCopy.StopTracing(&portCopy, pErrorInfo);
    });
}
