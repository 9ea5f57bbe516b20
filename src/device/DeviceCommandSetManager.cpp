/*
 * Keeps device prototypes by name, opens handles on them and passes calls on a handle down to its
 * protocol stack manager. The Init functions fill m_devices; the selection functions and
 * OpenDevice then find a prototype there, and an open registers the device, its stack manager and
 * the stack handle in the handle map. Later calls resolve their handle through that map and no
 * longer by name. A device therefore has to be initialised before it can be opened. m_managerLock
 * is held while handles are opened or closed and while the Init functions change the list of
 * prototypes.
 */
#include "device/DeviceCommandSetManager.h"

#include <algorithm>
#include <mutex>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/HandleRegistrationMap_DCS.h"
#include "device/Devices.h"
#include "core/TextMatch.h"
#include "protocol/ProtocolStackFamily.h"

// Explicit instantiation: the member functions of the two base templates are generated in this
// translation unit, for this manager's handle map and device types.
template class CLayerManagerBaseOfMap<CDeviceCommandSetManagerBase, CHandleRegistrationMap_DCS>;
template class CLayerManagerOfCopies<CDeviceCommandSetManagerBase, CHandleRegistrationMap_DCS,
                                     CDeviceBase_DCS>;

IMPLEMENT_DYNCREATE(CDeviceCommandSetManager, CDeviceCommandSetManagerBase)

namespace
{
// The device classes, in the order InitAllDevices registers them.
const SClassOfName<CDeviceBase_DCS> k_DeviceClasses[] = {
    {"ZUNA", &MakeOfClass<CDeviceBase_DCS, CDevice_Zuna>},
    {"ZUNA2", &MakeOfClass<CDeviceBase_DCS, CDevice_Zuna2>},
    {"ZUNA P", &MakeOfClass<CDeviceBase_DCS, CDevice_Orim>},
    {"ZUNA2 P", &MakeOfClass<CDeviceBase_DCS, CDevice_Orim2>},
};

// The factory handed to the base class's registration. The caller receives a new manager by plain
// pointer, with the key it asked for.
CDeviceCommandSetManagerBase* NewManagerOfKey(LONG instanceKey)
{
    return new CDeviceCommandSetManager(instanceKey);
}
// The registration runs as a side effect of initialising this constant, before any code here is
// called by name. The comma operator drops the call's own result, so the constant is true in any
// case.
const bool s_factoryRegistered = (RegisterDeviceCommandSetManagerFactory(&NewManagerOfKey), true);
} // namespace

// Delegates with key 0, so a manager made without a key gets its error handling and handle map
// just as a keyed one does.
CDeviceCommandSetManager::CDeviceCommandSetManager() : CDeviceCommandSetManager(0) {}

CDeviceCommandSetManager::CDeviceCommandSetManager(LONG instanceKey)
    : CLayerManagerOfCopies(instanceKey)
{
    // Error handling is set up before the handle map is acquired. The qualified name spells out
    // that this class's version runs, which a virtual call from a constructor would also choose.
    CDeviceCommandSetManager::InitErrorHandling();
    AcquireHandleMap();
}

CDeviceCommandSetManager::~CDeviceCommandSetManager()
{
    // Registrations carry protocol stack manager pointers that were found through the prototypes,
    // so this manager lets go of the map before it destroys the prototypes.
    ReleaseHandleMap();
    m_devices.clear();
}

BOOL CDeviceCommandSetManager::InitErrorHandling()
{
    return InitErrorHandlingWithProducer(k_Producer_DeviceCommandSetManager);
}

CDeviceCommandSetManagerBase* CDeviceCommandSetManager::CreateInstance()
{
    return new CDeviceCommandSetManager();
}

// ---- Prototypes -----------------------------------------------------------------------------

CDeviceBase_DCS* CDeviceCommandSetManager::FindDevice(const std::string& deviceName) const
{
    // A linear search in which the first match wins. The pointer returned is borrowed from
    // m_devices: it survives appending further devices, as each is held by its own unique_ptr, but
    // not the clearing in InitAllDevices.
    for (const auto& pDevice : m_devices)
    {
        if (EqualNoCase(pDevice->GetType().name, deviceName))
            return pDevice.get();
    }
    return nullptr;
}

CDeviceBase_DCS* CDeviceCommandSetManager::CreateDeviceByName(
    const std::string& deviceName, std::unique_ptr<CDeviceBase_DCS>* pCreated,
    CErrorInfo* pErrorInfo)
{
    // Two ways to a device are handed over: the list, searched ignoring case, and the class table,
    // searched by exact name. So "zuna" finds a ZUNA prototype already listed, but does not by
    // itself name a row of the table. A device that is newly made is owned by pCreated until the
    // caller stores it.
    CDeviceBase_DCS* pDevice = FindOrMakePrototype(
        deviceName, k_Error_BadDeviceName, pCreated, pErrorInfo,
        [&](const std::string& name) { return FindDevice(name); },
        [](const std::string& name) { return NewOfExactName(k_DeviceClasses, name); });
    // Set on a found prototype as well as on a new one; both carry this manager's instance key as
    // their id.
    if (pDevice)
        pDevice->SetId(m_instanceKey);
    return pDevice;
}

template <class Init>
BOOL CDeviceCommandSetManager::InitDeviceWith(const std::string& deviceName,
                                              CErrorInfo* pErrorInfo, Init&& init)
{
    // Shared body of the InitDevice overloads, which differ just in the init step they pass. The
    // device is found or made, init is applied to it, and a new device reaches m_devices through
    // the last callback.
    return InitPrototypeOfName<CDeviceBase_DCS>(
        deviceName,
        [&](const std::string& name, std::unique_ptr<CDeviceBase_DCS>* pCreated) {
            return CreateDeviceByName(name, pCreated, pErrorInfo);
        },
        init,
        [&](std::unique_ptr<CDeviceBase_DCS> pNew) {
            // The lock covers the append alone. Creating and initialising the device happen
            // outside it, so slow protocol stack set-up does not hold up opens and closes.
            std::lock_guard<CCriticalSection> guard(m_managerLock);
            m_devices.push_back(std::move(pNew));
        });
}

BOOL CDeviceCommandSetManager::InitDevice(const std::string& deviceName,
                                          const std::string& protocolStackName,
                                          const std::string& interfaceName,
                                          const std::string& deviceFilter, CErrorInfo* pErrorInfo)
{
    // The narrowest set-up: one protocol stack and one interface, with deviceFilter handed on to
    // the device. The overloads below leave out one restriction after another.
    return InitDeviceWith(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.InitProtocolStack(protocolStackName, interfaceName, deviceFilter, pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::InitDevice(const std::string& deviceName,
                                          const std::string& protocolStackName,
                                          const std::string& interfaceName, CErrorInfo* pErrorInfo)
{
    return InitDeviceWith(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.InitProtocolStack(protocolStackName, interfaceName, pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::InitDevice(const std::string& deviceName,
                                          const std::string& protocolStackName,
                                          CErrorInfo* pErrorInfo)
{
    return InitDeviceWith(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.InitProtocolStack(protocolStackName, pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::InitDevice(const std::string& deviceName, CErrorInfo* pErrorInfo)
{
    // With no protocol stack named, the device sets up all of its own.
    return InitDeviceWith(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.InitAllProtocolStacks(pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::InitAllDevices(CErrorInfo* pErrorInfo)
{
    {
        // Starts from an empty list, which destroys the old prototypes and ends the validity of
        // pointers FindDevice gave out before. The inner block releases the lock ahead of the
        // loop, where InitDevice takes it again for each append.
        std::lock_guard<CCriticalSection> guard(m_managerLock);
        m_devices.clear();
    }
    // The table's order becomes the order of m_devices, and with it the order in which names are
    // listed and searched. One device's failure does not stop the following ones.
    for (const SClassOfName<CDeviceBase_DCS>& deviceClass : k_DeviceClasses)
        InitDevice(deviceClass.name, pErrorInfo);
    return FALSE;
}

BOOL CDeviceCommandSetManager::InitBaudrateSelection(const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName,
                                                     const CDWordArray& baudrates,
                                                     CErrorInfo* pErrorInfo)
{
    // Works on a device that is already listed and never creates one. FindDevice may give null,
    // which is passed on together with pErrorInfo for SetOnPrototype to deal with.
    return SetOnPrototype(FindDevice(deviceName), pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.InitBaudrateSelection(protocolStackName, interfaceName, baudrates);
    });
}

BOOL CDeviceCommandSetManager::InitDefaultPortSettings(const std::string& deviceName,
                                                       const std::string& protocolStackName,
                                                       const std::string& interfaceName,
                                                       DWORD baudrate, DWORD timeout,
                                                       CErrorInfo* pErrorInfo)
{
    return SetOnPrototype(FindDevice(deviceName), pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.InitDefaultPortSettings(protocolStackName, interfaceName, baudrate,
                                              timeout);
    });
}

CProtocolStackManagerBase*
CDeviceCommandSetManager::FindProtocolStackManager(const std::string& deviceName,
                                                   const std::string& protocolStackName)
{
    // The way from a pair of names to the protocol stack manager: first the device by name, then
    // the device's own search by protocol stack name. Callers test the result, as either step can
    // come up empty.
    return FindLowerManager<CProtocolStackManagerBase>(
        FindDevice(deviceName), &CDeviceBase_DCS::FindProtocolStackManagerByName,
        protocolStackName);
}

BOOL CDeviceCommandSetManager::GetDefaultPortSettings(const std::string& deviceName,
                                                      const std::string& protocolStackName,
                                                      const std::string& interfaceName,
                                                      DWORD* pBaudrate, DWORD* pTimeout,
                                                      CErrorInfo* pErrorInfo)
{
    // With no manager for the two names the answer is FALSE and pErrorInfo stays as it was; an
    // error is filled in just by the manager's own call.
    CProtocolStackManagerBase* pManager = FindProtocolStackManager(deviceName, protocolStackName);
    if (!pManager)
        return FALSE;
    return pManager->GetDefaultPortSettings(protocolStackName, interfaceName, pBaudrate, pTimeout,
                                            pErrorInfo);
}

CDeviceBase_DCS* CDeviceCommandSetManager::RequireDevice(const std::string& deviceName,
                                                         CErrorInfo* pErrorInfo)
{
    // FindDevice with the error added, for callers that have to report an unknown name. HasDevice
    // and the searches that may fail quietly use FindDevice directly.
    CDeviceBase_DCS* pDevice = FindDevice(deviceName);
    if (!pDevice)
        SetError(k_Error_BadDeviceName, pErrorInfo);
    return pDevice;
}

template <class Select>
BOOL CDeviceCommandSetManager::SelectOnDevice(const std::string& deviceName,
                                              CErrorInfo* pErrorInfo, Select&& select)
{
    // Held over both the lookup and the selection: InitAllDevices clears the list under the same
    // lock, so the prototype cannot be destroyed while select is still working on it.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CDeviceBase_DCS* pDevice = RequireDevice(deviceName, pErrorInfo);
    return pDevice ? select(*pDevice) : FALSE;
}

BOOL CDeviceCommandSetManager::HasDevice(const std::string& deviceName)
{
    return FindDevice(deviceName) ? TRUE : FALSE;
}

BOOL CDeviceCommandSetManager::GetDeviceNameSelection(CStringArray* pNames,
                                                      CErrorInfo* pErrorInfo)
{
    // Lists the names the prototypes report themselves, in the order of m_devices, so a device
    // appears here only after it has been initialised.
    return ListPrototypeNames(m_devices, pNames, pErrorInfo,
                              [](CStringArray& names, const CDeviceBase_DCS& device) {
                                  names.push_back(device.GetType().name);
                              });
}

BOOL CDeviceCommandSetManager::GetProtocolStackNameSelection(const std::string& deviceName,
                                                             CStringArray* pNames,
                                                             CErrorInfo* pErrorInfo)
{
    return SelectOnDevice(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.GetProtocolStackNameSelection(pNames, pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::GetInterfaceNameSelection(const std::string& deviceName,
                                                         const std::string& protocolStackName,
                                                         CStringArray* pNames,
                                                         CErrorInfo* pErrorInfo)
{
    return SelectOnDevice(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.GetInterfaceNameSelection(protocolStackName, pNames, pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::GetPortNameSelection(const std::string& deviceName,
                                                    const std::string& protocolStackName,
                                                    const std::string& interfaceName,
                                                    CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    return SelectOnDevice(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.GetPortNameSelection(protocolStackName, interfaceName, pNames, pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::GetBaudrateSelection(const std::string& deviceName,
                                                    const std::string& protocolStackName,
                                                    const std::string& interfaceName,
                                                    const std::string& portName,
                                                    CDWordArray* pBaudrates,
                                                    CErrorInfo* pErrorInfo)
{
    return SelectOnDevice(deviceName, pErrorInfo, [&](CDeviceBase_DCS& device) {
        return device.GetBaudrateSelection(protocolStackName, interfaceName, portName, pBaudrates,
                                           pErrorInfo);
    });
}

BOOL CDeviceCommandSetManager::AddInterfaceManager(const std::string& deviceName,
                                                   const std::string& protocolStackName,
                                                   CInterfaceManagerBase* pManager)
{
    // protocolStackName is used twice: here to pick the manager, and then inside that manager to
    // pick the stack the interface manager belongs to.
    CProtocolStackManagerBase* pStackManager =
        FindProtocolStackManager(deviceName, protocolStackName);
    return pStackManager ? pStackManager->AddInterfaceManager(protocolStackName, pManager) : FALSE;
}

BOOL CDeviceCommandSetManager::GetInterfaceManager(const std::string& deviceName,
                                                   const std::string& protocolStackName,
                                                   const std::string& interfaceName,
                                                   CInterfaceManagerBase** ppManager)
{
    CProtocolStackManagerBase* pStackManager =
        FindProtocolStackManager(deviceName, protocolStackName);
    return pStackManager
               ? pStackManager->GetInterfaceManager(protocolStackName, interfaceName, ppManager)
               : FALSE;
}

BOOL CDeviceCommandSetManager::AddProtocolStackManager(const std::string& deviceName,
                                                       CProtocolStackManagerBase* pManager)
{
    CDeviceBase_DCS* pDevice = FindDevice(deviceName);
    return pDevice ? pDevice->AddProtocolStackManager(pManager) : FALSE;
}

BOOL CDeviceCommandSetManager::GetProtocolStackManager(const std::string& deviceName,
                                                       const std::string& protocolStackName,
                                                       CProtocolStackManagerBase** ppManager)
{
    if (!ppManager)
        return FALSE;
    *ppManager = FindProtocolStackManager(deviceName, protocolStackName);
    // The out pointer has been written either way, so after FALSE the caller holds null and not an
    // old value.
    return *ppManager ? TRUE : FALSE;
}

void CDeviceCommandSetManager::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    // Reaches the prototypes listed at this moment. A device appended afterwards is not covered by
    // this call, so the order of InitDevice and InitJournalManager matters.
    for (const auto& pDevice : m_devices)
        pDevice->InitJournalManager(pJournalManager);
}

void CDeviceCommandSetManager::ResetJournalManager()
{
    for (const auto& pDevice : m_devices)
        pDevice->ResetJournalManager();
}

// ---- Handles --------------------------------------------------------------------------------

BOOL CDeviceCommandSetManager::GetLayerManager(HANDLE handle, LayerId layerId,
                                               CLayerManagerBase** ppManager)
{
    if (!ppManager)
        return FALSE;
    // This manager's own layer is answered before the handle is looked at, so the call succeeds
    // here for a null or closed handle too. Other layers need a registered one.
    if (layerId == DEVICE_COMMAND_SET_LAYER)
    {
        *ppManager = this;
        return TRUE;
    }
    if (!m_pHandleMap)
        return FALSE;
    // The hold lasts until the function returns, so it also covers the call into the lower manager
    // at the end. Letting go earlier would allow the registration to be closed while its stack
    // handle is still in use.
    CHandleRegistrationMap_DCS::CRecordHold hold(*m_pHandleMap);
    if (hold.Acquire(handle) != CHandleRegistrationMap_DCS::HOLD_ACQUIRED)
        return FALSE;
    // The device is of no interest here, hence the null first argument; the stack manager and its
    // handle are what lead further down.
    CProtocolStackManagerBase* pManager = nullptr;
    HANDLE hProtocolStackHandle = nullptr;
    if (!hold.Record().GetRegistration(nullptr, &pManager, &hProtocolStackHandle))
        return FALSE;
    if (layerId == PROTOCOL_STACK_LAYER)
    {
        *ppManager = pManager;
        return TRUE;
    }
    // Layers below the protocol stack are found by the same question one level down, asked with
    // the stack's handle in place of the device handle.
    return pManager->GetLayerManager(hProtocolStackHandle, layerId, ppManager);
}

template <class Target>
BOOL CDeviceCommandSetManager::ForwardToProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo,
                                                      Target&& target)
{
    // Common path of the calls on an open handle: the registration is held while target runs with
    // the registered device, the stack manager and the stack handle. k_Error_Internal is the error
    // code handed over for this path. Target's own result becomes the result of the call.
    return OnHeldRegistration(handle, pErrorInfo, k_Error_Internal, target);
}

BOOL CDeviceCommandSetManager::GetProtocolStackHandle(HANDLE handle, HANDLE* pProtocolStackHandle,
                                                      CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(handle, pErrorInfo,
                                  [&](CDeviceBase&, CProtocolStackManagerBase&, HANDLE hStack) {
                                      // The out pointer is optional; without it the call still
                                      // tells whether the handle resolves to a registration.
                                      if (pProtocolStackHandle)
                                          *pProtocolStackHandle = hStack;
                                      return TRUE;
                                  });
}

BOOL CDeviceCommandSetManager::GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate,
                                                        DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase&, CProtocolStackManagerBase& manager, HANDLE hStack) {
            return manager.GetProtocolStackSettings(hStack, pBaudrate, pTimeout, pErrorInfo);
        });
}

BOOL CDeviceCommandSetManager::SetProtocolStackSettings(HANDLE handle, DWORD baudrate,
                                                        DWORD timeout, BOOL onlyIfChanged,
                                                        CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase&, CProtocolStackManagerBase& manager, HANDLE hStack) {
            return manager.SetProtocolStackSettings(hStack, baudrate, timeout, onlyIfChanged,
                                                    pErrorInfo);
        });
}

BOOL CDeviceCommandSetManager::GetDeviceName(HANDLE handle, std::string* pName,
                                             CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase& device, CProtocolStackManagerBase&, HANDLE) {
            // The device answers this one itself, without a pErrorInfo parameter, so the null
            // check and its error are made here. It sits inside the callback, so the handle is
            // resolved before the name pointer is judged.
            if (!pName)
            {
                SetError(k_Error_Internal, pErrorInfo);
                return FALSE;
            }
            return device.GetName(pName);
        });
}

BOOL CDeviceCommandSetManager::GetProtocolStackName(HANDLE handle, std::string* pName,
                                                    CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase&, CProtocolStackManagerBase& manager, HANDLE hStack) {
            return manager.GetProtocolStackName(hStack, pName, pErrorInfo);
        });
}

BOOL CDeviceCommandSetManager::GetInterfaceName(HANDLE handle, std::string* pName,
                                                CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase&, CProtocolStackManagerBase& manager, HANDLE hStack) {
            return manager.GetInterfaceName(hStack, pName, pErrorInfo);
        });
}

BOOL CDeviceCommandSetManager::GetPortName(HANDLE handle, std::string* pName,
                                           CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase&, CProtocolStackManagerBase& manager, HANDLE hStack) {
            return manager.GetPortName(hStack, pName, pErrorInfo);
        });
}

BOOL CDeviceCommandSetManager::StartTracing(HANDLE handle, const std::string& fileName,
                                            CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase&, CProtocolStackManagerBase& manager, HANDLE hStack) {
            return manager.StartTracing(hStack, fileName, pErrorInfo);
        });
}

BOOL CDeviceCommandSetManager::StopTracing(HANDLE handle, CErrorInfo* pErrorInfo)
{
    return ForwardToProtocolStack(
        handle, pErrorInfo, [&](CDeviceBase&, CProtocolStackManagerBase& manager, HANDLE hStack) {
            return manager.StopTracing(hStack, pErrorInfo);
        });
}

// ---- Open and close -------------------------------------------------------------------------

HANDLE CDeviceCommandSetManager::OpenDevice(const std::string& deviceName,
                                            HANDLE hProtocolStackHandle, CErrorInfo* pErrorInfo)
{
    // Held from the lookup to the registration, so a close cannot run between finding the stack's
    // manager and registering the new handle on it.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    if (!m_pHandleMap)
    {
        SetError(k_Error_Internal, pErrorInfo);
        return nullptr;
    }
    CDeviceBase_DCS* pDevice = FindDevice(deviceName);
    CProtocolStackManagerBase* pManager = nullptr;
    std::string protocolStackName;
    // The order of the tests matters: pManager is set by the second and used by the third. The
    // name query gets no error info because a failure of any of the three is reported with the one
    // code below.
    if (!pDevice || !pDevice->FindProtocolStackManagerByHandle(hProtocolStackHandle, &pManager) ||
        !pManager->GetProtocolStackName(hProtocolStackHandle, &protocolStackName, nullptr))
    {
        SetError(k_Error_BadProtocolStackHandle, pErrorInfo);
        return nullptr;
    }
    // The gateway depends on the protocol stack's name and has to be created before the device is
    // handed to the map for registration.
    if (!pDevice->CreateGateway(protocolStackName))
    {
        SetError(k_Error_BadProtocolStackHandle, pErrorInfo);
        return nullptr;
    }
    HANDLE handle = m_pHandleMap->RegisterHandle(pDevice, pManager, hProtocolStackHandle);
    // The stack handle came from the caller and stays open when registration fails. The overload
    // by names opens the stack itself and so has to close it again.
    if (!handle)
        SetError(k_Error_Internal, pErrorInfo);
    return handle;
}

HANDLE CDeviceCommandSetManager::OpenDevice(const std::string& deviceName,
                                            const std::string& protocolStackName,
                                            const std::string& interfaceName,
                                            const std::string& portName, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CProtocolStackManagerBase* pManager = FindProtocolStackManager(deviceName, protocolStackName);
    if (!m_pHandleMap || !pManager)
    {
        // One code for several causes: an unknown device name also ends here, because no stack
        // manager can be found without the device.
        SetError(k_Error_BadProtocolStackName, pErrorInfo);
        return nullptr;
    }
    HANDLE hProtocolStackHandle =
        pManager->OpenProtocolStack(protocolStackName, interfaceName, portName, pErrorInfo);
    // OpenProtocolStack was given pErrorInfo, so its own error is left standing and nothing has to
    // be undone yet.
    if (!hProtocolStackHandle)
        return nullptr;
    CDeviceBase_DCS* pDevice = FindDevice(deviceName);
    if (!pDevice || !pDevice->CreateGateway(protocolStackName))
    {
        // From here on the stack is open and no registration refers to it, so each failure has to
        // close it or it would stay open with no device handle to reach it by. The close gets no
        // error info; the caller is to see the cause of the failed open.
        pManager->CloseProtocolStack(hProtocolStackHandle, nullptr);
        SetError(k_Error_BadDeviceName, pErrorInfo);
        return nullptr;
    }
    HANDLE handle = m_pHandleMap->RegisterHandle(pDevice, pManager, hProtocolStackHandle);
    if (!handle)
    {
        pManager->CloseProtocolStack(hProtocolStackHandle, nullptr);
        SetError(k_Error_Internal, pErrorInfo);
    }
    return handle;
}

BOOL CDeviceCommandSetManager::CloseHandle(HANDLE handle, bool closeProtocolStack,
                                           CErrorInfo* pErrorInfo)
{
    // Common body of the closing functions. The caller holds m_managerLock, as all callers here
    // do: the test for other users of the stack handle and the closing of the stack must not be
    // interleaved with another open or close.
    if (!m_pHandleMap)
        return FALSE;
    // found separates an unknown handle from a failed close, and closeFailed records that
    // pErrorInfo has already been dealt with inside the callback.
    BOOL found = FALSE;
    bool closeFailed = false;
    const BOOL result = m_pHandleMap->CloseRegistration(
        handle,
        [&](CHandleRegistration_DCS& record) -> BOOL {
            // Closing the device alone never touches the stack. Otherwise the stack goes with its
            // last user: with two devices on one stack handle, closing the first leaves the stack
            // open, and closing the second closes it.
            if (!closeProtocolStack)
                return TRUE;
            CProtocolStackManagerBase* pManager = nullptr;
            HANDLE hProtocolStackHandle = nullptr;
            if (!record.GetRegistration(nullptr, &pManager, &hProtocolStackHandle) || !pManager)
            {
                SetError(k_Error_Internal, pErrorInfo);
                closeFailed = true;
                return FALSE;
            }
            // A protocol stack handle that other devices still use stays open.
            if (m_pHandleMap->IsLowerHandleUnshared(handle, hProtocolStackHandle) &&
                !pManager->CloseProtocolStack(hProtocolStackHandle, pErrorInfo))
            {
                closeFailed = true;
                return FALSE;
            }
            return TRUE;
        },
        &found);
    if (!found)
    {
        SetError(k_Error_HandleNotValid, pErrorInfo);
        return FALSE;
    }
    // Only a failure that the callback did not report gets the general code, so the protocol
    // stack's more exact error is not overwritten.
    if (!result && !closeFailed)
        SetError(k_Error_Internal, pErrorInfo);
    return result;
}

// The second handle is ignored; the device handle alone identifies the registration.
BOOL CDeviceCommandSetManager::CloseDevice(HANDLE handle, HANDLE, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    return CloseHandle(handle, false, pErrorInfo);
}

BOOL CDeviceCommandSetManager::IsProtocolStackHandleInUse(HANDLE hProtocolStackHandle)
{
    // The null first argument excludes no device from the search, so a single registration on the
    // stack handle already counts as use. CloseHandle passes the handle being closed instead, to
    // leave that one out.
    return m_pHandleMap && hProtocolStackHandle &&
           !m_pHandleMap->IsLowerHandleUnshared(nullptr, hProtocolStackHandle);
}

BOOL CDeviceCommandSetManager::IsOpenDownToInterface(HANDLE handle, int hops)
{
    CProtocolStackManagerBase* pManager = nullptr;
    HANDLE hProtocolStackHandle = nullptr;
    // Each layer uses up one hop. With hops 2 this manager resolves the handle and asks the stack
    // manager with 1; with hops 0 the answer is FALSE here, whatever the handle. The count also
    // bounds how far the question can travel.
    return m_pHandleMap && hops > 0 &&
           m_pHandleMap->GetRegistration(handle, nullptr, &pManager, &hProtocolStackHandle) &&
           pManager && pManager->IsOpenDownToInterface(hProtocolStackHandle, hops - 1);
}

BOOL CDeviceCommandSetManager::CloseDeviceAndProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    return CloseHandle(handle, true, pErrorInfo);
}

BOOL CDeviceCommandSetManager::CloseAll(bool closeProtocolStacks, CErrorInfo* pErrorInfo)
{
    if (!m_pHandleMap)
        return FALSE;
    // A list of the records as they are now; a device opened during the loop is not in it and
    // stays open.
    std::vector<CHandleRegistration_DCS*> records;
    m_pHandleMap->GetRegistrationList(&records);
    // From the tail. The freed records stay in the map for reuse (lookups may still hold
    // them), so the next open numbers from 0x30001 again as after a removal.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
    {
        HANDLE handle = (*it)->GetHandle();
        // Records freed by earlier closes are still listed. They have to be skipped, because a
        // failing CloseHandle ends the whole loop.
        if (handle && !(*it)->IsFree())
        {
            // Taken anew for each handle, so other threads can get in between two closes.
            // CloseHandle relies on the lock being held.
            std::lock_guard<CCriticalSection> guard(m_managerLock);
            // The first failure ends the loop. If the second of three handles fails, the third is
            // already closed and the first is still open.
            if (!CloseHandle(handle, closeProtocolStacks, pErrorInfo))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL CDeviceCommandSetManager::CloseAllDevices(HANDLE, CErrorInfo* pErrorInfo)
{
    return CloseAll(false, pErrorInfo);
}

BOOL CDeviceCommandSetManager::CloseAllDevicesAndProtocolStacks(CErrorInfo* pErrorInfo)
{
    return CloseAll(true, pErrorInfo);
}

BOOL CDeviceCommandSetManager::AreAllHandlesFree()
{
    // Without a handle map nothing can be registered, so there is no handle that could be in use.
    return m_pHandleMap ? m_pHandleMap->AreAllHandlesFree() : TRUE;
}

BOOL CDeviceCommandSetManager::GetHandle(const std::string& deviceName,
                                         const std::string& protocolStackName,
                                         const std::string& interfaceName,
                                         const std::string& portName, HANDLE* pHandle,
                                         CErrorInfo* pErrorInfo)
{
    if (!m_pHandleMap)
        return FALSE;
    // One error code for each name level, outermost first. The callback below returns how many
    // levels matched, and that count is the index of the first level that failed.
    static constexpr DWORD k_Levels[] = {k_Error_BadDeviceName, k_Error_BadProtocolStackName,
                                         k_Error_BadInterfaceName, k_Error_BadPortName};
    // Names ignoring case; the last full match wins.
    return FindHandleByLevels(
        k_Levels, true, pHandle, pErrorInfo, [&](CHandleRegistration_DCS& record, HANDLE* pFound) {
            // The shared pointer keeps the device alive while its name is read, even if the
            // registration were freed meanwhile.
            std::shared_ptr<CDeviceBase> pDevice = record.GetDevice();
            CProtocolStackManagerBase* pManager = nullptr;
            HANDLE hProtocolStackHandle = nullptr;
            if (!pDevice || !record.GetRegistration(nullptr, &pManager, &hProtocolStackHandle))
                return 0;
            *pFound = record.GetHandle();
            // The handle is stored before the names are compared, so it is filled in for a partial
            // match too; the returned count is what tells a full match.
            std::string name;
            if (!pDevice->GetName(&name) || !EqualNoCase(name, deviceName))
                return 0;
            // The order has to be that of k_Levels from index 1 on, or the reported error would
            // name the wrong level.
            const SNameLevel<CProtocolStackManagerBase> levels[] = {
                {&CProtocolStackManagerBase::GetProtocolStackName, &protocolStackName},
                {&CProtocolStackManagerBase::GetInterfaceName, &interfaceName},
                {&CProtocolStackManagerBase::GetPortName, &portName},
            };
            // The 1 stands for the device name, which has matched by now. If the protocol stack
            // matches and the interface does not, the result is 1 + 1 = 2, the index of
            // k_Error_BadInterfaceName; all three matching gives 4, a full match.
            return 1 + PassedNameLevels<CProtocolStackManagerBase>(
                           *pManager, hProtocolStackHandle, levels,
                           [](const std::string& held, const std::string& wanted) {
                               return EqualNoCase(held, wanted);
                           });
        });
}

void AddUniqueStrings(CStringArray* pNames, const CStringArray& others)
{
    if (!pNames)
        return;
    for (const std::string& name : others)
    {
        // Exact comparison, unlike the device name search. The list being filled is searched each
        // time, so repeats within others are dropped too: {"A"} with {"B", "A", "B"} added becomes
        // {"A", "B"}, in order of first appearance.
        if (std::find(pNames->begin(), pNames->end(), name) == pNames->end())
            pNames->push_back(name);
    }
}
