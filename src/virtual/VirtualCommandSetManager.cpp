/*
 * Opens, looks up, serves and closes virtual devices, which callers know by a handle. Prototypes,
 * one per virtual device name, are made first by InitVirtualDevice and lead to the device command
 * set managers below. An open gets a device handle from such a manager, fits the prototype with a
 * gateway and registers both in the handle map, whose record holds a copy of the prototype. Calls
 * by handle then find that record and pass on to its manager with the device handle. Initialising,
 * opening and closing share m_managerLock, while calls by handle hold their own record.
 */
#include "virtual/VirtualCommandSetManager.h"

#include <algorithm>
#include <mutex>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/HandleRegistrationMap_VCS.h"
#include "core/LayerParameter.h"
#include "virtual/VirtualDevices.h"
#include "virtual/orim2/GatewayPlc2ToOrim2.h"

// Explicit instantiation puts the members of both base templates for these arguments into this
// translation unit, so their definitions have to be visible here and other units can link against
// them.
template class CLayerManagerBaseOfMap<CVirtualCommandSet_ManagerBase, CHandleRegistrationMap_VCS>;
template class CLayerManagerOfCopies<CVirtualCommandSet_ManagerBase, CHandleRegistrationMap_VCS,
                                     CVirtualDeviceBase_VCS>;

IMPLEMENT_DYNCREATE(CVirtualCommandSet_Manager, CVirtualCommandSet_ManagerBase)

namespace
{
// The address parameter by which the first GetHandle tells apart devices that have the same names;
// it is read as one byte on both sides of the comparison.
constexpr char k_NodeId[] = "NodeId";

// The names that can become prototypes, each with the function that makes its class. The entries
// are function pointers, so nothing is constructed until a name is looked up. A new kind of
// virtual device needs a row here, and the name has to be given exactly, including the space in
// "DRIVE 2".
const SClassOfName<CVirtualDeviceBase_VCS> k_VirtualDeviceClasses[] = {
    {"DRIVE", &MakeOfClass<CVirtualDeviceBase_VCS, CVirtualDevice_Drive>},
    {"DRIVE 2", &MakeOfClass<CVirtualDeviceBase_VCS, CVirtualDevice_Drive2>},
    {"PLC", &MakeOfClass<CVirtualDeviceBase_VCS, CVirtualDevice_Plc>},
    {"PLC 2", &MakeOfClass<CVirtualDeviceBase_VCS, CVirtualDevice_Plc2>},
};

// The handle map deals in the general base class, this manager in the _VCS one. The cast yields
// null for a copy of another type, which ByHandle turns into k_Error_Internal.
CVirtualDeviceBase_VCS* AsVirtualDevice(CVirtualDeviceBase* pVirtualDevice)
{
    return dynamic_cast<CVirtualDeviceBase_VCS*>(pVirtualDevice);
}
} // namespace

CVirtualCommandSet_Manager::CVirtualCommandSet_Manager()
{
    // Joins the users of the handle map; the destructor's ReleaseHandleMap is the counterpart, so
    // the two calls have to stay paired.
    AcquireHandleMap();
    // Named with its class because virtual dispatch does not reach a derived class during
    // construction; a derived class that wants another producer has to set it in its own
    // constructor.
    CVirtualCommandSet_Manager::InitErrorHandling();
}

CVirtualCommandSet_Manager::~CVirtualCommandSet_Manager()
{
    // The last user's release deletes the map with the records' copies (their device handles
    // stay open); the prototypes, which own the device command set managers, go after it
    // unless records that another user of the map still holds keep them.
    ReleaseHandleMap();
    m_virtualDevices.clear();
}

BOOL CVirtualCommandSet_Manager::InitErrorHandling()
{
    return InitErrorHandlingWithProducer(k_Producer_VirtualCommandSetManager);
}

// The new manager starts without prototypes, whatever this one holds, and belongs to the caller,
// who has to delete it.
CVirtualCommandSet_ManagerBase* CVirtualCommandSet_Manager::CreateInstance()
{
    return new CVirtualCommandSet_Manager();
}

// ---- Prototypes -----------------------------------------------------------------------------

CVirtualDeviceBase_VCS*
CVirtualCommandSet_Manager::FindVirtualDevice(const std::string& virtualDeviceName) const
{
    // The comparison is exact and case-sensitive, the first match wins, and a prototype that
    // cannot give its name is passed over. The pointer returned is borrowed from m_virtualDevices;
    // code that needs the prototype for longer takes a share through SharePrototype.
    for (const auto& pVirtualDevice : m_virtualDevices)
    {
        std::string name;
        if (pVirtualDevice->GetName(&name) && name == virtualDeviceName)
            return pVirtualDevice.get();
    }
    return nullptr;
}

// Turns a borrowed prototype pointer back into shared ownership, comparing addresses and not
// names. OpenWith hands the share to the handle record, which is what lets a prototype outlast
// this manager's own list. A pointer that is not in the list gives an empty share.
std::shared_ptr<CVirtualDeviceBase_VCS>
CVirtualCommandSet_Manager::SharePrototype(const CVirtualDeviceBase_VCS* pVirtualDevice) const
{
    for (const auto& pPrototype : m_virtualDevices)
        if (pPrototype.get() == pVirtualDevice)
            return pPrototype;
    return nullptr;
}

// Two lookups in a row: the name leads to a prototype, the prototype to its manager for the device
// name. No error is raised for a name that is not found; callers test for null and decide
// themselves whether and how to report it.
CDeviceCommandSetManagerBase*
CVirtualCommandSet_Manager::FindDeviceManager(const std::string& virtualDeviceName,
                                              const std::string& deviceName) const
{
    return FindLowerManager<CDeviceCommandSetManagerBase>(
        FindVirtualDevice(virtualDeviceName), &CVirtualDeviceBase_VCS::FindDeviceCommandSetManager,
        deviceName);
}

// FindVirtualDevice for callers that owe an error: an unknown name is reported as
// k_Error_Internal, not as k_Error_BadVirtualDeviceName, which belongs to creating a prototype and
// to looking up a handle.
CVirtualDeviceBase_VCS*
CVirtualCommandSet_Manager::RequirePrototype(const std::string& virtualDeviceName,
                                             CErrorInfo* pErrorInfo) const
{
    CVirtualDeviceBase_VCS* pVirtualDevice = FindVirtualDevice(virtualDeviceName);
    if (!pVirtualDevice)
        SetError(k_Error_Internal, pErrorInfo);
    return pVirtualDevice;
}

// Gives the prototype of the name, or makes one from the class table. A new one is owned by
// *pCreated and is not yet in m_virtualDevices; InitVirtualDeviceWith puts it there, so until then
// FindVirtualDevice does not see it.
CVirtualDeviceBase_VCS* CVirtualCommandSet_Manager::CreateVirtualDeviceByName(
    const std::string& virtualDeviceName, std::unique_ptr<CVirtualDeviceBase_VCS>* pCreated,
    CErrorInfo* pErrorInfo)
{
    CVirtualDeviceBase_VCS* pVirtualDevice = FindOrMakePrototype(
        virtualDeviceName, k_Error_BadVirtualDeviceName, pCreated, pErrorInfo,
        [&](const std::string& name) { return FindVirtualDevice(name); },
        [](const std::string& name) { return NewOfExactName(k_VirtualDeviceClasses, name); });
    // Applies to a prototype found in the list as well as to a new one, so the id is simply set
    // again when a further device is initialised on it.
    if (pVirtualDevice)
        pVirtualDevice->SetId(m_instanceKey);
    return pVirtualDevice;
}

// The common frame of both InitVirtualDevice overloads, which differ just in the init step. The
// callbacks give the three parts: find or make the prototype, initialise it, and take a new one
// into the list.
template <class Init>
BOOL CVirtualCommandSet_Manager::InitVirtualDeviceWith(const std::string& virtualDeviceName,
                                                       CErrorInfo* pErrorInfo, Init&& init)
{
    // The same lock that opens and closes take: without it an open could walk m_virtualDevices
    // while the push_back below moves its storage.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    return InitPrototypeOfName<CVirtualDeviceBase_VCS>(
        virtualDeviceName,
        [&](const std::string& name, std::unique_ptr<CVirtualDeviceBase_VCS>* pCreated) {
            return CreateVirtualDeviceByName(name, pCreated, pErrorInfo);
        },
        [&](CVirtualDeviceBase_VCS& virtualDevice) { return init(virtualDevice) ? TRUE : FALSE; },
        [&](std::unique_ptr<CVirtualDeviceBase_VCS> pNew) {
            // Ownership passes from the unique pointer to the list's shared one here, which later
            // allows handle records to hold shares of the prototype.
            m_virtualDevices.push_back(std::move(pNew));
        });
}

// Sets up one combination of device, protocol stack, interface and port. Calling it again with the
// same virtual device name works on the existing prototype, so several combinations gather under
// one name.
BOOL CVirtualCommandSet_Manager::InitVirtualDevice(const std::string& virtualDeviceName,
                                                   const std::string& deviceName,
                                                   const std::string& protocolStackName,
                                                   const std::string& interfaceName,
                                                   const std::string& portName,
                                                   CErrorInfo* pErrorInfo)
{
    return InitVirtualDeviceWith(virtualDeviceName, pErrorInfo,
                                 [&](CVirtualDeviceBase_VCS& virtualDevice) {
                                     return virtualDevice.InitDevice(deviceName, protocolStackName,
                                                                     interfaceName, portName,
                                                                     pErrorInfo);
                                 });
}

// The overload for an interface as a whole, where no single port is named.
BOOL CVirtualCommandSet_Manager::InitVirtualDevice(const std::string& virtualDeviceName,
                                                   const std::string& deviceName,
                                                   const std::string& protocolStackName,
                                                   const std::string& interfaceName,
                                                   CErrorInfo* pErrorInfo)
{
    return InitVirtualDeviceWith(virtualDeviceName, pErrorInfo,
                                 [&](CVirtualDeviceBase_VCS& virtualDevice) {
                                     return virtualDevice.InitDevice(deviceName, protocolStackName,
                                                                     interfaceName, pErrorInfo);
                                 });
}

// Works on an existing prototype and does not make one, so InitVirtualDevice for the same name has
// to come first. For an unknown name SetOnPrototype is handed null together with the error info.
BOOL CVirtualCommandSet_Manager::InitBaudrateSelection(const std::string& virtualDeviceName,
                                                       const std::string& deviceName,
                                                       const std::string& protocolStackName,
                                                       const std::string& interfaceName,
                                                       const CDWordArray& baudrates,
                                                       CErrorInfo* pErrorInfo)
{
    return SetOnPrototype(FindVirtualDevice(virtualDeviceName), pErrorInfo,
                          [&](CVirtualDeviceBase_VCS& virtualDevice) {
                              return virtualDevice.InitBaudrateSelection(
                                  deviceName, protocolStackName, interfaceName, baudrates);
                          });
}

// Has the same precondition as InitBaudrateSelection: the prototype must have been made by
// InitVirtualDevice. It sets defaults for one interface and is not tied to a port or to an open
// handle; settings of an open device go through SetVirtualDeviceSettings.
BOOL CVirtualCommandSet_Manager::InitDefaultPortSettings(const std::string& virtualDeviceName,
                                                         const std::string& deviceName,
                                                         const std::string& protocolStackName,
                                                         const std::string& interfaceName,
                                                         DWORD baudrate, DWORD timeout,
                                                         CErrorInfo* pErrorInfo)
{
    return SetOnPrototype(FindVirtualDevice(virtualDeviceName), pErrorInfo,
                          [&](CVirtualDeviceBase_VCS& virtualDevice) {
                              return virtualDevice.InitDefaultPortSettings(
                                  deviceName, protocolStackName, interfaceName, baudrate,
                                  timeout);
                          });
}

// Reaches the prototypes that are in the list at the time of the call. The pointer is not kept
// here for a prototype added later, and the loop does not visit the copies that handle records
// already hold, so the order against InitVirtualDevice and the opens matters.
void CVirtualCommandSet_Manager::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    for (const auto& pVirtualDevice : m_virtualDevices)
        pVirtualDevice->InitJournalManager(pJournalManager);
}

// Walks the same list as InitJournalManager and so also covers prototypes that were added since
// that call.
void CVirtualCommandSet_Manager::ResetJournalManager()
{
    for (const auto& pVirtualDevice : m_virtualDevices)
        pVirtualDevice->ResetJournalManager();
}

// ---- Name selections and defaults -----------------------------------------------------------

BOOL CVirtualCommandSet_Manager::GetDefaultPortSettings(const std::string& virtualDeviceName,
                                                        const std::string& deviceName,
                                                        const std::string& protocolStackName,
                                                        const std::string& interfaceName,
                                                        DWORD* pBaudrate, DWORD* pTimeout,
                                                        CErrorInfo* pErrorInfo)
{
    // Answered by the manager below, not by the prototype that InitDefaultPortSettings went
    // through. If either name is unknown the result is FALSE, with both values and the error info
    // left as they were.
    CDeviceCommandSetManagerBase* pManager = FindDeviceManager(virtualDeviceName, deviceName);
    return pManager ? pManager->GetDefaultPortSettings(deviceName, protocolStackName,
                                                       interfaceName, pBaudrate, pTimeout,
                                                       pErrorInfo)
                    : FALSE;
}

// Lists the prototypes that have been initialised, not the rows of the class table: with just "PLC
// 2" initialised the selection holds that one name. A prototype that cannot give its name is left
// out without failing the call.
BOOL CVirtualCommandSet_Manager::GetVirtualDeviceNameSelection(CStringArray* pNames,
                                                               CErrorInfo* pErrorInfo)
{
    return ListPrototypeNames(m_virtualDevices, pNames, pErrorInfo,
                              [](CStringArray& names, const CVirtualDeviceBase_VCS& virtualDevice) {
                                  std::string name;
                                  if (virtualDevice.GetName(&name))
                                      names.push_back(name);
                              });
}

// The common frame of the selections below: an unknown virtual device is reported once, here, and
// select does not run. The selections build on one another, each taking the names chosen before
// it: device, protocol stack, interface, port, and last the baud rates.
template <class Select>
BOOL CVirtualCommandSet_Manager::SelectOnPrototype(const std::string& virtualDeviceName,
                                                   CErrorInfo* pErrorInfo, Select&& select)
{
    CVirtualDeviceBase_VCS* pVirtualDevice = RequirePrototype(virtualDeviceName, pErrorInfo);
    return pVirtualDevice ? select(*pVirtualDevice) : FALSE;
}

// The first step of the chain, needing no more than the virtual device's name.
BOOL CVirtualCommandSet_Manager::GetDeviceNameSelection(const std::string& virtualDeviceName,
                                                        CStringArray* pNames,
                                                        CErrorInfo* pErrorInfo)
{
    return SelectOnPrototype(virtualDeviceName, pErrorInfo, [&](CVirtualDeviceBase_VCS& prototype) {
        return prototype.GetDeviceNameSelection(pNames, pErrorInfo);
    });
}

// Depends on the device name, since one virtual device can have several devices with protocol
// stacks of their own.
BOOL CVirtualCommandSet_Manager::GetProtocolStackNameSelection(
    const std::string& virtualDeviceName, const std::string& deviceName, CStringArray* pNames,
    CErrorInfo* pErrorInfo)
{
    return SelectOnPrototype(virtualDeviceName, pErrorInfo, [&](CVirtualDeviceBase_VCS& prototype) {
        return prototype.GetProtocolStackNameSelection(deviceName, pNames, pErrorInfo);
    });
}

BOOL CVirtualCommandSet_Manager::GetInterfaceNameSelection(const std::string& virtualDeviceName,
                                                           const std::string& deviceName,
                                                           const std::string& protocolStackName,
                                                           CStringArray* pNames,
                                                           CErrorInfo* pErrorInfo)
{
    return SelectOnPrototype(virtualDeviceName, pErrorInfo, [&](CVirtualDeviceBase_VCS& prototype) {
        return prototype.GetInterfaceNameSelection(deviceName, protocolStackName, pNames,
                                                   pErrorInfo);
    });
}

// Needs the full path down to the interface, as the ports are looked up beneath that one interface
// of that one protocol stack.
BOOL CVirtualCommandSet_Manager::GetPortNameSelection(const std::string& virtualDeviceName,
                                                      const std::string& deviceName,
                                                      const std::string& protocolStackName,
                                                      const std::string& interfaceName,
                                                      CStringArray* pNames,
                                                      CErrorInfo* pErrorInfo)
{
    return SelectOnPrototype(virtualDeviceName, pErrorInfo, [&](CVirtualDeviceBase_VCS& prototype) {
        return prototype.GetPortNameSelection(deviceName, protocolStackName, interfaceName, pNames,
                                              pErrorInfo);
    });
}

// The end of the chain. The port name takes part in the lookup here, whereas InitBaudrateSelection
// sets its list for an interface without naming a port.
BOOL CVirtualCommandSet_Manager::GetBaudrateSelection(const std::string& virtualDeviceName,
                                                      const std::string& deviceName,
                                                      const std::string& protocolStackName,
                                                      const std::string& interfaceName,
                                                      const std::string& portName,
                                                      CDWordArray* pBaudrates,
                                                      CErrorInfo* pErrorInfo)
{
    return SelectOnPrototype(virtualDeviceName, pErrorInfo, [&](CVirtualDeviceBase_VCS& prototype) {
        return prototype.GetBaudrateSelection(deviceName, protocolStackName, interfaceName,
                                              portName, pBaudrates, pErrorInfo);
    });
}

// ---- The managers below ---------------------------------------------------------------------

BOOL CVirtualCommandSet_Manager::AddInterfaceManager(const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     CInterfaceManagerBase* pManager)
{
    // The calls of this section have no error info, so an unknown name shows just as FALSE, the
    // same result as a refusal by the manager below.
    CDeviceCommandSetManagerBase* pDeviceManager = FindDeviceManager(virtualDeviceName, deviceName);
    return pDeviceManager
               ? pDeviceManager->AddInterfaceManager(deviceName, protocolStackName, pManager)
               : FALSE;
}

BOOL CVirtualCommandSet_Manager::GetInterfaceManager(const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName,
                                                     CInterfaceManagerBase** ppManager)
{
    // When no manager is found *ppManager is not written, so a caller has to go by the result and
    // not by the pointer.
    CDeviceCommandSetManagerBase* pDeviceManager = FindDeviceManager(virtualDeviceName, deviceName);
    return pDeviceManager ? pDeviceManager->GetInterfaceManager(deviceName, protocolStackName,
                                                                interfaceName, ppManager)
                          : FALSE;
}

BOOL CVirtualCommandSet_Manager::AddProtocolStackManager(const std::string& virtualDeviceName,
                                                         const std::string& deviceName,
                                                         CProtocolStackManagerBase* pManager)
{
    // One level higher than AddInterfaceManager: the protocol stack manager is placed under the
    // device, so no protocol stack name is needed to find the place.
    CDeviceCommandSetManagerBase* pDeviceManager = FindDeviceManager(virtualDeviceName, deviceName);
    return pDeviceManager ? pDeviceManager->AddProtocolStackManager(deviceName, pManager) : FALSE;
}

BOOL CVirtualCommandSet_Manager::GetProtocolStackManager(const std::string& virtualDeviceName,
                                                         const std::string& deviceName,
                                                         const std::string& protocolStackName,
                                                         CProtocolStackManagerBase** ppManager)
{
    // Like GetInterfaceManager, leaves *ppManager alone when the names lead to no device command
    // set manager.
    CDeviceCommandSetManagerBase* pDeviceManager = FindDeviceManager(virtualDeviceName, deviceName);
    return pDeviceManager
               ? pDeviceManager->GetProtocolStackManager(deviceName, protocolStackName, ppManager)
               : FALSE;
}

// Stops at the prototype instead of going on to FindDeviceManager, because the manager being added
// is the very thing that lookup would search for. The prototype itself has to exist already.
BOOL CVirtualCommandSet_Manager::AddDeviceCommandSetManager(const std::string& virtualDeviceName,
                                                            CDeviceCommandSetManagerBase* pManager)
{
    CVirtualDeviceBase_VCS* pVirtualDevice = FindVirtualDevice(virtualDeviceName);
    return pVirtualDevice ? pVirtualDevice->AddDeviceCommandSetManager(pManager) : FALSE;
}

BOOL CVirtualCommandSet_Manager::GetDeviceCommandSetManager(
    const std::string& virtualDeviceName, const std::string& deviceName,
    CDeviceCommandSetManagerBase** ppManager)
{
    CDeviceCommandSetManagerBase* pManager = FindDeviceManager(virtualDeviceName, deviceName);
    if (!pManager)
        return FALSE;
    // The result pointer may be null, which makes the call a plain test whether the device name is
    // known under this virtual device.
    if (ppManager)
        *ppManager = pManager;
    return TRUE;
}

// ---- Layer managers -------------------------------------------------------------------------

BOOL CVirtualCommandSet_Manager::GetLayerManager(HANDLE handle, LayerId layerId,
                                                 CLayerManagerBase** ppManager)
{
    // Refused before the layer is looked at, since both ways below write through the pointer or
    // pass it on.
    if (!ppManager)
        return FALSE;
    // This layer is answered without looking at the handle, so TRUE here does not prove that the
    // handle is valid. Lower layers do need a registered handle.
    if (layerId == VIRTUAL_COMMAND_SET_LAYER)
    {
        *ppManager = this;
        return TRUE;
    }
    // The by-handle course, reporting nothing.
    return ByHandle(handle, nullptr, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS&, CDeviceCommandSetManagerBase& manager,
                        HANDLE hDeviceHandle) {
                        // The handle is translated on the way down: the manager below knows its
                        // own device handle, not the handle the caller of this layer holds.
                        return manager.GetLayerManager(hDeviceHandle, layerId, ppManager);
                    });
}

// ---- Operations by handle -------------------------------------------------------------------

template <class Call>
BOOL CVirtualCommandSet_Manager::ByHandle(HANDLE handle, CErrorInfo* pErrorInfo,
                                          DWORD lockFailure, Call&& call)
{
    // The way of the operations by handle: the record of the handle is held while the callback
    // runs, so a callback should not do anything that waits for the same record on another thread.
    // lockFailure is the code passed on for a record that cannot be held; it is
    // k_Error_HandleNotValid for all callers but GetProtocolStackHandle.
    return OnHeldRegistration(handle, pErrorInfo, lockFailure,
                              [&](CVirtualDeviceBase& copy, CDeviceCommandSetManagerBase& manager,
                                  HANDLE hDeviceHandle) -> BOOL {
                                  // What arrives is the record's copy, not the prototype, so its
                                  // gateway is the one made when this handle was opened, even if
                                  // the prototype has been fitted with another since.
                                  CVirtualDeviceBase_VCS* pVirtualDevice = AsVirtualDevice(&copy);
                                  if (!pVirtualDevice)
                                  {
                                      SetError(k_Error_Internal, pErrorInfo);
                                      return FALSE;
                                  }
                                  return call(*pVirtualDevice, manager, hDeviceHandle);
                              });
}

// The getters of the device, protocol stack, interface and port names have one signature, so a
// pointer to member chooses among them and the path through ByHandle is written once.
BOOL CVirtualCommandSet_Manager::NameByHandle(HANDLE handle, NameGetter get, std::string* pName,
                                              CErrorInfo* pErrorInfo)
{
    return ByHandle(handle, pErrorInfo, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS&, CDeviceCommandSetManagerBase& manager,
                        HANDLE hDeviceHandle) {
                        return (manager.*get)(hDeviceHandle, pName, pErrorInfo);
                    });
}

// Neither value is kept in this layer: each call asks the manager below, so a change made there
// through another path is seen at the next call.
BOOL CVirtualCommandSet_Manager::GetVirtualDeviceSettings(HANDLE handle, DWORD* pBaudrate,
                                                          DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    return ByHandle(handle, pErrorInfo, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS&, CDeviceCommandSetManagerBase& manager,
                        HANDLE hDeviceHandle) {
                        return manager.GetProtocolStackSettings(hDeviceHandle, pBaudrate, pTimeout,
                                                                pErrorInfo);
                    });
}

// Baud rate and time-out go down together; to change one of them, read both with
// GetVirtualDeviceSettings first and pass the other back unchanged. The comparison that
// onlyIfChanged asks for is left to the manager below.
BOOL CVirtualCommandSet_Manager::SetVirtualDeviceSettings(HANDLE handle, DWORD baudrate,
                                                          DWORD timeout, BOOL onlyIfChanged,
                                                          CErrorInfo* pErrorInfo)
{
    return ByHandle(handle, pErrorInfo, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS&, CDeviceCommandSetManagerBase& manager,
                        HANDLE hDeviceHandle) {
                        return manager.SetProtocolStackSettings(hDeviceHandle, baudrate, timeout,
                                                                onlyIfChanged, pErrorInfo);
                    });
}

BOOL CVirtualCommandSet_Manager::GetVirtualDeviceName(HANDLE handle, std::string* pName,
                                                      CErrorInfo* pErrorInfo)
{
    return ByHandle(handle, pErrorInfo, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS& virtualDevice, CDeviceCommandSetManagerBase&,
                        HANDLE) {
                        // Tested inside the callback, after the handle has been resolved, so an
                        // invalid handle is reported as such even when pName is null too.
                        if (!pName)
                        {
                            SetError(k_Error_Internal, pErrorInfo);
                            return FALSE;
                        }
                        // The name comes from the record's copy, as the managers below know
                        // nothing of virtual device names; that is why NameByHandle does not serve
                        // here.
                        return virtualDevice.GetName(pName);
                    });
}

BOOL CVirtualCommandSet_Manager::GetDeviceName(HANDLE handle, std::string* pName,
                                               CErrorInfo* pErrorInfo)
{
    return NameByHandle(handle, &CDeviceCommandSetManagerBase::GetDeviceName, pName, pErrorInfo);
}

BOOL CVirtualCommandSet_Manager::GetProtocolStackName(HANDLE handle, std::string* pName,
                                                      CErrorInfo* pErrorInfo)
{
    return NameByHandle(handle, &CDeviceCommandSetManagerBase::GetProtocolStackName, pName,
                        pErrorInfo);
}

BOOL CVirtualCommandSet_Manager::GetInterfaceName(HANDLE handle, std::string* pName,
                                                  CErrorInfo* pErrorInfo)
{
    return NameByHandle(handle, &CDeviceCommandSetManagerBase::GetInterfaceName, pName, pErrorInfo);
}

BOOL CVirtualCommandSet_Manager::GetPortName(HANDLE handle, std::string* pName,
                                             CErrorInfo* pErrorInfo)
{
    return NameByHandle(handle, &CDeviceCommandSetManagerBase::GetPortName, pName, pErrorInfo);
}

// The trace is started on the device handle below, so it is tied to that handle and not to this
// layer's record. StopTracing with the same handle reaches the same place.
BOOL CVirtualCommandSet_Manager::StartTracing(HANDLE handle, const std::string& fileName,
                                              CErrorInfo* pErrorInfo)
{
    return ByHandle(handle, pErrorInfo, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS&, CDeviceCommandSetManagerBase& manager,
                        HANDLE hDeviceHandle) {
                        return manager.StartTracing(hDeviceHandle, fileName, pErrorInfo);
                    });
}

BOOL CVirtualCommandSet_Manager::StopTracing(HANDLE handle, CErrorInfo* pErrorInfo)
{
    return ByHandle(handle, pErrorInfo, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS&, CDeviceCommandSetManagerBase& manager,
                        HANDLE hDeviceHandle) {
                        return manager.StopTracing(hDeviceHandle, pErrorInfo);
                    });
}

// Reports k_Error_Internal for both failures, a record that cannot be held and a refusal below.
// The call below gets no error info, so its own cause is dropped and does not mix with the code
// set here.
BOOL CVirtualCommandSet_Manager::GetProtocolStackHandle(HANDLE handle,
                                                        HANDLE* pCommunicationHandle,
                                                        CErrorInfo* pErrorInfo)
{
    return ByHandle(handle, pErrorInfo, k_Error_Internal,
                    [&](CVirtualDeviceBase_VCS&, CDeviceCommandSetManagerBase& manager,
                        HANDLE hDeviceHandle) {
                        if (manager.GetProtocolStackHandle(hDeviceHandle, pCommunicationHandle,
                                                           nullptr))
                            return TRUE;
                        SetError(k_Error_Internal, pErrorInfo);
                        return FALSE;
                    });
}

BOOL CVirtualCommandSet_Manager::GetLargestVariableWrite(HANDLE handle, const std::string& name,
                                                         DWORD* pLargest, CErrorInfo* pErrorInfo)
{
    // A missing result pointer gives FALSE without an error being raised, unlike in
    // GetVirtualDeviceName.
    if (!pLargest)
        return FALSE;
    // Under the record lock: an InitVariableTable on another thread renews the table.
    return ByHandle(handle, pErrorInfo, k_Error_HandleNotValid,
                    [&](CVirtualDeviceBase_VCS& virtualDevice, CDeviceCommandSetManagerBase&, HANDLE) {
                        // The copy's gateway is asked for its type because just this one class has
                        // variable limits to tell; for another gateway, or none, the cast gives
                        // null.
                        const auto* pGateway =
                            dynamic_cast<const CGatewayPlc2ToOrim2*>(virtualDevice.GetGateway());
                        *pLargest = pGateway ? pGateway->LargestVariableWrite(name) : 0;
                        // A count of 0 still comes with TRUE. FALSE means that the handle or the
                        // pointer was bad, so callers have to look at the result before the count.
                        return TRUE;
                    });
}

// ---- Lookups --------------------------------------------------------------------------------

template <class Passed>
BOOL CVirtualCommandSet_Manager::FindHandle(std::span<const DWORD> levelCodes, HANDLE* pHandle,
                                            CErrorInfo* pErrorInfo, Passed&& passed)
{
    // Without a handle map there is nothing to search and FALSE is returned with no error raised.
    if (!m_pHandleMap)
        return FALSE;
    // The callback scores a record by how many levels match in a row from the top, and levelCodes
    // names one error per level. A score equal to the number of codes is a full match; a smaller
    // score is the index of the code for the level that failed.
    return FindHandleByLevels(levelCodes, true, pHandle, pErrorInfo,
                              [&](CHandleRegistration_VCS& record, HANDLE* pFound) {
                                  std::shared_ptr<CVirtualDeviceBase> pCopy;
                                  CDeviceCommandSetManagerBase* pManager = nullptr;
                                  HANDLE hDeviceHandle = nullptr;
                                  // The shared pointer keeps the copy alive through the
                                  // comparison, even if the record is closed meanwhile. A record
                                  // without a registration scores 0, like one with another virtual
                                  // device name.
                                  if (!record.ShareRegistration(pFound, &pCopy, &pManager,
                                                                &hDeviceHandle))
                                      return 0;
                                  return passed(*pCopy, *pManager, hDeviceHandle);
                              });
}

BOOL CVirtualCommandSet_Manager::GetHandle(const std::string& virtualDeviceName,
                                           const std::string& deviceName,
                                           const CLayerParameterStack& layerParameters,
                                           HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    // The order has to follow the scores returned below. A record with both names right but
    // another node scores 2, and the code at index 2 is k_Error_AddressParametersNotCorrect.
    static constexpr DWORD k_Levels[] = {k_Error_BadVirtualDeviceName, k_Error_BadDeviceName,
                                         k_Error_AddressParametersNotCorrect};
    return FindHandle(k_Levels, pHandle, pErrorInfo,
                      [&](CVirtualDeviceBase& copy, CDeviceCommandSetManagerBase& manager,
                          HANDLE hDeviceHandle) {
                          std::string name;
                          // Levels are tested from the top and the first mismatch ends the
                          // scoring, so a matching device name under the wrong virtual device
                          // counts for nothing.
                          if (!copy.GetName(&name) || name != virtualDeviceName)
                              return 0;
                          if (!manager.GetDeviceName(hDeviceHandle, &name, nullptr) ||
                              name != deviceName)
                              return 1;
                          BYTE wanted = 0;
                          BYTE held = 0;
                          // Three ways to fail share one score: the wanted address lacks the
                          // parameter, the open device cannot give its own, or the two bytes
                          // differ. A caller that leaves the node out of layerParameters therefore
                          // finds no handle.
                          if (!layerParameters.GetParameter(DEVICE_COMMAND_SET_LAYER, k_NodeId,
                                                            &wanted, 1) ||
                              !manager.GetParameter(DEVICE_COMMAND_SET_LAYER, hDeviceHandle,
                                                    k_NodeId, &held, 1, pErrorInfo) ||
                              wanted != held)
                              return 2;
                          return 3;
                      });
}

BOOL CVirtualCommandSet_Manager::GetHandle(const std::string& virtualDeviceName,
                                           const std::string& deviceName,
                                           const std::string& protocolStackName,
                                           const std::string& interfaceName,
                                           const std::string& portName, HANDLE* pHandle,
                                           CErrorInfo* pErrorInfo)
{
    // One code more than the name levels listed below, as the virtual device name is compared
    // apart from them.
    static constexpr DWORD k_Levels[] = {k_Error_BadVirtualDeviceName, k_Error_BadDeviceName,
                                         k_Error_BadProtocolStackName, k_Error_BadInterfaceName,
                                         k_Error_BadPortName};
    return FindHandle(
        k_Levels, pHandle, pErrorInfo,
        [&](CVirtualDeviceBase& copy, CDeviceCommandSetManagerBase& manager,
            HANDLE hDeviceHandle) {
            // The rows have to stay in the order of k_Levels from its second entry on; swapping
            // two rows alone would pair a mismatch with the wrong error code.
            const SNameLevel<CDeviceCommandSetManagerBase> levels[] = {
                {&CDeviceCommandSetManagerBase::GetDeviceName, &deviceName},
                {&CDeviceCommandSetManagerBase::GetProtocolStackName, &protocolStackName},
                {&CDeviceCommandSetManagerBase::GetInterfaceName, &interfaceName},
                {&CDeviceCommandSetManagerBase::GetPortName, &portName},
            };
            std::string name;
            if (!copy.GetName(&name) || name != virtualDeviceName)
                return 0;
            // The 1 stands for the virtual device name already matched. With device and protocol
            // stack right and the interface wrong the sum is 1 + 2 = 3, the index of
            // k_Error_BadInterfaceName; all four right give 5, a full match.
            return 1 + PassedNameLevels<CDeviceCommandSetManagerBase>(
                           manager, hDeviceHandle, levels,
                           [](const std::string& held, const std::string& wanted) {
                               return held == wanted;
                           });
        });
}

// ---- Open and close -------------------------------------------------------------------------

template <class Open, class Close>
HANDLE CVirtualCommandSet_Manager::OpenWith(const std::string& virtualDeviceName,
                                            const std::string& deviceName,
                                            CErrorInfo* pErrorInfo, Open&& open, Close&& close)
{
    // Held from the lookup to the registration, because CreateGateway changes the prototype that
    // all opens of this name share. Without it a second open for another device could replace the
    // gateway before RegisterHandle has taken its copy, and the record would get the wrong one.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    CDeviceCommandSetManagerBase* pManager = FindDeviceManager(virtualDeviceName, deviceName);
    // One code stands for three causes: no handle map, an unknown virtual device and an unknown
    // device name.
    if (!m_pHandleMap || !pManager)
    {
        SetError(k_Error_BadDeviceName, pErrorInfo);
        return nullptr;
    }
    HANDLE hDeviceHandle = open(*pManager);
    // No error is set here: both open callbacks hand pErrorInfo to the manager below, and its
    // cause would be overwritten.
    if (!hDeviceHandle)
        return nullptr;
    // The prototype's gateway is always the one for the device opened last; the record takes
    // a copy of the prototype with a clone of it.
    CVirtualDeviceBase_VCS* pVirtualDevice = FindVirtualDevice(virtualDeviceName);
    // Stays null when the gateway cannot be made as well as when the registration fails, so both
    // cases meet in the one cleanup below.
    HANDLE handle = nullptr;
    if (pVirtualDevice && pVirtualDevice->CreateGateway(deviceName))
        handle = m_pHandleMap->RegisterHandle(pVirtualDevice, pManager, hDeviceHandle,
                                              SharePrototype(pVirtualDevice));
    if (!handle)
    {
        // The device is already open below but no record knows it, so nobody could close it later.
        // The close callbacks pass no error info, and the error is set after them.
        close(*pManager, hDeviceHandle);
        SetError(k_Error_Internal, pErrorInfo);
    }
    return handle;
}

// Opens on a communication that the caller has open already. Undoing a failed registration thus
// closes the device alone and does not touch the layers beneath it, which this call did not open.
HANDLE CVirtualCommandSet_Manager::OpenVirtualDevice(const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     HANDLE hCommunicationHandle,
                                                     CErrorInfo* pErrorInfo)
{
    return OpenWith(
        virtualDeviceName, deviceName, pErrorInfo,
        [&](CDeviceCommandSetManagerBase& manager) {
            return manager.OpenDevice(deviceName, hCommunicationHandle, pErrorInfo);
        },
        [&](CDeviceCommandSetManagerBase& manager, HANDLE hDeviceHandle) {
            manager.CloseDevice(hDeviceHandle, hCommunicationHandle, nullptr);
        });
}

// Opens the whole path down to the port by name, so the undo step has to close the lower layers
// too. The matching close is CloseVirtualDeviceAndLowerLayers.
HANDLE CVirtualCommandSet_Manager::OpenVirtualDevice(const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName,
                                                     const std::string& portName,
                                                     CErrorInfo* pErrorInfo)
{
    return OpenWith(
        virtualDeviceName, deviceName, pErrorInfo,
        [&](CDeviceCommandSetManagerBase& manager) {
            return manager.OpenDevice(deviceName, protocolStackName, interfaceName, portName,
                                      pErrorInfo);
        },
        [&](CDeviceCommandSetManagerBase& manager, HANDLE hDeviceHandle) {
            manager.CloseDeviceAndLowerLayers(hDeviceHandle, nullptr);
        });
}

// The common frame of both closes. The device is closed below while its record is still
// registered; if that fails the record stays open, so the handle remains valid and the close can
// be tried again.
template <class CloseBelow>
BOOL CVirtualCommandSet_Manager::CloseHandle(HANDLE handle, CErrorInfo* pErrorInfo,
                                             CloseBelow&& closeBelow)
{
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    if (!m_pHandleMap)
        return FALSE;
    // Tells an unknown handle from a close that failed below, as the result is FALSE in both
    // cases.
    BOOL found = FALSE;
    const BOOL result = m_pHandleMap->CloseRegistration(
        handle,
        [&](CHandleRegistration_VCS& record) -> BOOL {
            CDeviceCommandSetManagerBase* pManager = nullptr;
            HANDLE hDeviceHandle = nullptr;
            // The copy is not asked for, as closing needs just the manager and the device handle.
            // A record that lacks its manager fails here before the callback could use it.
            if (!record.GetRegistration(nullptr, &pManager, &hDeviceHandle) || !pManager)
            {
                SetError(k_Error_Internal, pErrorInfo);
                return FALSE;
            }
            return closeBelow(*pManager, hDeviceHandle);
        },
        &found);
    // Set for an unknown handle alone; after a failed close the error info keeps what the step
    // below reported.
    if (!found)
        SetError(k_Error_HandleNotValid, pErrorInfo);
    return result;
}

// Closes the device on the given communication and leaves the layers beneath it open.
// CloseVirtualDevicesCutOff passes null as the communication.
BOOL CVirtualCommandSet_Manager::CloseVirtualDevice(HANDLE handle, HANDLE hCommunicationHandle,
                                                    CErrorInfo* pErrorInfo)
{
    return CloseHandle(handle, pErrorInfo,
                       [&](CDeviceCommandSetManagerBase& manager, HANDLE hDeviceHandle) {
                           return manager.CloseDevice(hDeviceHandle, hCommunicationHandle,
                                                      pErrorInfo);
                       });
}

// With two records on one device handle, the first close just frees its record, since the callback
// reports success without closing; the second finds the handle unshared and closes the device with
// its lower layers.
BOOL CVirtualCommandSet_Manager::CloseVirtualDeviceAndLowerLayers(HANDLE handle,
                                                                  CErrorInfo* pErrorInfo)
{
    return CloseHandle(handle, pErrorInfo,
                       [&](CDeviceCommandSetManagerBase& manager, HANDLE hDeviceHandle) {
                           // A device handle that another record still uses stays open.
                           if (!m_pHandleMap->IsLowerHandleUnshared(handle, hDeviceHandle))
                               return TRUE;
                           return manager.CloseDeviceAndLowerLayers(hDeviceHandle, pErrorInfo);
                       });
}

template <class Close>
BOOL CVirtualCommandSet_Manager::CloseAll(Close&& close)
{
    if (!m_pHandleMap)
        return FALSE;
    // A closed record stays in the list as a free one, to be reused first: the handles are
    // numbered by position, so removing it would give a later open the number of a record
    // that is still open after a close that failed. After a complete close-all every record is
    // free and the next open gets 0x40001 again.
    std::vector<CHandleRegistration_VCS*> records;
    m_pHandleMap->GetRegistrationList(&records);
    for (CHandleRegistration_VCS* pRecord : records)
    {
        HANDLE handle = nullptr;
        // ShareRegistration serves as the test whether the record is in use; free ones are
        // skipped. The walk stops at the first close that fails, so the records after it stay open
        // and a repeated call starts with the one that failed.
        if (pRecord->ShareRegistration(&handle, nullptr, nullptr, nullptr) && !close(handle))
            return FALSE;
    }
    return TRUE;
}

// The one communication handle goes to the close of each open record, so records opened on another
// communication are offered it too.
BOOL CVirtualCommandSet_Manager::CloseAllVirtualDevices(HANDLE hCommunicationHandle,
                                                        CErrorInfo* pErrorInfo)
{
    return CloseAll([&](HANDLE handle) {
        return CloseVirtualDevice(handle, hCommunicationHandle, pErrorInfo);
    });
}

// Records that share a device handle need no special order here: the check in the single close
// leaves the device open until its last record is reached.
BOOL CVirtualCommandSet_Manager::CloseAllVirtualDevicesAndLowerLayers(CErrorInfo* pErrorInfo)
{
    return CloseAll(
        [&](HANDLE handle) { return CloseVirtualDeviceAndLowerLayers(handle, pErrorInfo); });
}

BOOL CVirtualCommandSet_Manager::CloseVirtualDevicesCutOff(CErrorInfo* pErrorInfo)
{
    // Held across the walk, as an open holds it across its steps: a device opened on the closed
    // communication just before its close is found here, not left open.
    std::lock_guard<CCriticalSection> guard(m_managerLock);
    if (!m_pHandleMap)
        return FALSE;
    // How many gateways deep a device may sit: a gateway on a gateway is the deepest that the
    // registrations make.
    constexpr int k_Hops = 8;
    std::vector<CHandleRegistration_VCS*> records;
    m_pHandleMap->GetRegistrationList(&records);
    // A failed close is remembered and the walk goes on, unlike in CloseAll: the remaining devices
    // are cut off as well and deserve their own attempt.
    BOOL closed = TRUE;
    for (CHandleRegistration_VCS* pRecord : records)
    {
        HANDLE handle = nullptr;
        CDeviceCommandSetManagerBase* pManager = nullptr;
        HANDLE hDeviceHandle = nullptr;
        // Two kinds of record are passed over: free ones, and devices whose path still reaches an
        // open interface. The order of the tests matters, as pManager is set just when the
        // registration could be shared.
        if (!pRecord->ShareRegistration(&handle, nullptr, &pManager, &hDeviceHandle) ||
            pManager->IsOpenDownToInterface(hDeviceHandle, k_Hops))
            continue;
        // No communication handle is given, as the communication has been closed already.
        // CloseHandle takes m_managerLock again on this thread, so the lock has to be one that its
        // owner can enter repeatedly.
        if (!CloseVirtualDevice(handle, nullptr, pErrorInfo))
            closed = FALSE;
    }
    return closed;
}

// FALSE also when there is no handle map, so that answer alone does not prove that a device is
// open.
BOOL CVirtualCommandSet_Manager::AreAllHandlesFree()
{
    return m_pHandleMap ? m_pHandleMap->AreAllHandlesFree() : FALSE;
}

// The answer comes from the managers below, not from the handle records, and the first manager
// that says yes ends the search. A prototype that has no manager yet is passed over, since
// pManager would still be null.
BOOL CVirtualCommandSet_Manager::IsCommunicationInUse(HANDLE hCommunicationHandle) const
{
    for (const auto& pVirtualDevice : m_virtualDevices)
    {
        CDeviceCommandSetManagerBase* pManager = nullptr;
        if (pVirtualDevice->GetFirstDeviceCommandSetManager(&pManager) &&
            pManager->IsProtocolStackHandleInUse(hCommunicationHandle))
            return TRUE;
    }
    return FALSE;
}
