/*
 * Implements the virtual devices as one shared class driven by four constant tables, each pairing
 * the device names a virtual device accepts with the gateway that carries them out. Registration
 * runs through InitDeviceWith, which finds or creates a device command set manager, checks the
 * name against the table, and keeps a new manager only after its registration succeeded. Name and
 * baud rate selections are then answered by those managers, so they find nothing before a
 * registration. CreateGateway reads the same table when a device is chosen. The concrete classes
 * at the end add only their table, their command group and cloning.
 */
#include "virtual/VirtualDevices.h"

#include <algorithm>

#include "commands/CommandGroupsStandard_VCS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/Gateway.h"
#include "core/OwnErrorHandling.h"
#include "device/DeviceCommandSetManager.h"
#include "virtual/orim/GatewayDriveToOrim.h"
#include "virtual/orim/GatewayPlcToOrim.h"
#include "virtual/orim2/GatewayPlc2ToOrim2.h"
#include "virtual/zuna/GatewayDrive2ToZuna.h"
#include "virtual/zuna/GatewayDriveToZuna.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

namespace
{
// Gives every gateway class a creator of the same plain function type, which is what lets the
// tables below store it as a pointer. The caller owns the returned object; CreateGateway puts it
// into a unique_ptr at once.
template <class TGateway>
CGateway* NewGateway()
{
    return new TGateway();
}

// The device layer finds its devices in any letter case; a virtual device holds a device only
// under its exact name, so that a name of another case fails here, before anything below opens.
bool HoldsDeviceOfExactName(CDeviceCommandSetManagerBase& manager, const std::string& deviceName)
{
    // HasDevice alone would accept a name in another letter case, so the listed names are compared
    // as well. The null error info keeps this probe silent; callers decide whether a miss is an
    // error.
    CStringArray names;
    return manager.HasDevice(deviceName) && manager.GetDeviceNameSelection(&names, nullptr) &&
           std::find(names.begin(), names.end(), deviceName) != names.end();
}

// The tables have static storage because each virtual device keeps only a reference to its own,
// copies included. They are filled by dynamic initialization, so no virtual device may be
// constructed from another file's static initializer that could run earlier.
const SVirtualDeviceType k_Drive = {
    k_Producer_Drive,
    {{"ZUNA", &NewGateway<CGatewayDriveToZuna>}, {"ZUNA P", &NewGateway<CGatewayDriveToOrim>}},
    false,
};

// "ZUNA" is also in the table of DRIVE, but with another gateway class: the device name alone does
// not settle the gateway, only the pair of virtual device and device does.
const SVirtualDeviceType k_Drive2 = {
    k_Producer_Drive2,
    {{"ZUNA", &NewGateway<CGatewayDrive2ToZuna>}, {"ZUNA2", &NewGateway<CGatewayDrive2ToZuna2>}},
    true,
};

const SVirtualDeviceType k_Plc = {
    k_Producer_Plc,
    {{"ZUNA P", &NewGateway<CGatewayPlcToOrim>}},
    false,
};

// The name must match in full: "ZUNA2" is accepted by DRIVE 2 but not here, where only "ZUNA2 P"
// is.
const SVirtualDeviceType k_Plc2 = {
    k_Producer_Plc2,
    {{"ZUNA2 P", &NewGateway<CGatewayPlc2ToOrim2>}},
    true,
};
} // namespace

// ---- CVirtualDeviceBase_VCS -----------------------------------------------------------------

CVirtualDeviceBase_VCS::CVirtualDeviceBase_VCS(const SVirtualDeviceType& type,
                                               std::unique_ptr<CCommandGroupBase_VCS> pGroup)
    : TLayerObjectOfGroup(std::move(pGroup)), m_type(type)
{
    m_name = type.name;
    // The qualified call says openly what holds in a constructor anyway: an override in a derived
    // class is not reached from here.
    CVirtualDeviceBase_VCS::InitErrorHandling();
}

// The copy refers to the same table as its source, but builds its own error handling under the
// same producer name. The command group comes in from the derived class, so that it is not shared
// with the source either.
CVirtualDeviceBase_VCS::CVirtualDeviceBase_VCS(const CVirtualDeviceBase_VCS& other,
                                               std::unique_ptr<CCommandGroupBase_VCS> pGroup)
    : TLayerObjectOfGroup(other, std::move(pGroup)), m_type(other.m_type)
{
    CVirtualDeviceBase_VCS::InitErrorHandling();
}

CVirtualDeviceBase_VCS::~CVirtualDeviceBase_VCS() = default;

// Without an error handling object the code is dropped silently; callers still return FALSE or
// null, so the return value is what signals the failure.
void CVirtualDeviceBase_VCS::SetError(DWORD code, CErrorInfo* pErrorInfo) const
{
    if (m_pErrorHandling)
        m_pErrorHandling->SetError(code, pErrorInfo);
}

// Merges the names of all managers, unlike the selections below, which ask just the one manager
// that holds the device. With no manager the result is TRUE and an empty list.
BOOL CVirtualDeviceBase_VCS::GetDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    if (!pNames)
    {
        SetError(k_Error_NullPointer, pErrorInfo);
        return FALSE;
    }
    pNames->clear();
    for (const auto& pManager : m_lowerManagers)
    {
        CStringArray names;
        // The result is ignored on purpose of the merge: one manager that fails does not end the
        // selection, and the fresh list per pass keeps names of the previous manager out.
        pManager->GetDeviceNameSelection(&names, nullptr);
        AddUniqueStrings(pNames, names);
    }
    return TRUE;
}

// Turns a silent miss into a reported error for the selections below. They only have to test for
// null and return FALSE, since the error is already set by then.
CDeviceCommandSetManagerBase*
CVirtualDeviceBase_VCS::RequireDeviceManager(const std::string& deviceName, CErrorInfo* pErrorInfo)
{
    CDeviceCommandSetManagerBase* pManager = nullptr;
    if (FindDeviceCommandSetManager(deviceName, &pManager))
        return pManager;
    SetError(k_Error_Internal, pErrorInfo);
    return nullptr;
}

// Only the device name is checked at this level. The target pointer and the remaining names go to
// the manager as they are, and its result is returned unchanged; the three selections that follow
// work the same way.
BOOL CVirtualDeviceBase_VCS::GetProtocolStackNameSelection(const std::string& deviceName,
                                                           CStringArray* pNames,
                                                           CErrorInfo* pErrorInfo)
{
    CDeviceCommandSetManagerBase* pManager = RequireDeviceManager(deviceName, pErrorInfo);
    return pManager ? pManager->GetProtocolStackNameSelection(deviceName, pNames, pErrorInfo)
                    : FALSE;
}

BOOL CVirtualDeviceBase_VCS::GetInterfaceNameSelection(const std::string& deviceName,
                                                       const std::string& protocolStackName,
                                                       CStringArray* pNames,
                                                       CErrorInfo* pErrorInfo)
{
    CDeviceCommandSetManagerBase* pManager = RequireDeviceManager(deviceName, pErrorInfo);
    return pManager ? pManager->GetInterfaceNameSelection(deviceName, protocolStackName, pNames,
                                                          pErrorInfo)
                    : FALSE;
}

BOOL CVirtualDeviceBase_VCS::GetPortNameSelection(const std::string& deviceName,
                                                  const std::string& protocolStackName,
                                                  const std::string& interfaceName,
                                                  CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    CDeviceCommandSetManagerBase* pManager = RequireDeviceManager(deviceName, pErrorInfo);
    return pManager ? pManager->GetPortNameSelection(deviceName, protocolStackName, interfaceName,
                                                     pNames, pErrorInfo)
                    : FALSE;
}

BOOL CVirtualDeviceBase_VCS::GetBaudrateSelection(const std::string& deviceName,
                                                  const std::string& protocolStackName,
                                                  const std::string& interfaceName,
                                                  const std::string& portName,
                                                  CDWordArray* pBaudrates,
                                                  CErrorInfo* pErrorInfo)
{
    CDeviceCommandSetManagerBase* pManager = RequireDeviceManager(deviceName, pErrorInfo);
    return pManager ? pManager->GetBaudrateSelection(deviceName, protocolStackName, interfaceName,
                                                     portName, pBaudrates, pErrorInfo)
                    : FALSE;
}

BOOL CVirtualDeviceBase_VCS::AddDeviceCommandSetManager(CDeviceCommandSetManagerBase* pManager)
{
    return AdoptLowerManager(pManager);
}

// Managers are tried in list order and the first match wins. The manager stays owned by this
// object, so the pointer handed out must not be deleted or outlive it. On a miss the target is
// left untouched by this class.
BOOL CVirtualDeviceBase_VCS::FindDeviceCommandSetManager(const std::string& deviceName,
                                                         CDeviceCommandSetManagerBase** ppManager)
{
    if (!ppManager)
        return FALSE;
    for (const auto& pManager : m_lowerManagers)
    {
        if (HoldsDeviceOfExactName(*pManager, deviceName))
        {
            *ppManager = pManager.get();
            return TRUE;
        }
    }
    return CreateDeviceCommandSetManager(deviceName, ppManager);
}

// Returning FALSE here is what lets a lookup miss reach RequireDeviceManager as an error, and
// InitDeviceWith as a sign that no manager holds the device yet.
BOOL CVirtualDeviceBase_VCS::CreateDeviceCommandSetManager(const std::string&,
                                                           CDeviceCommandSetManagerBase**)
{
    return FALSE;
}

BOOL CVirtualDeviceBase_VCS::GetFirstDeviceCommandSetManager(
    CDeviceCommandSetManagerBase** ppManager) const
{
    if (!ppManager || m_lowerManagers.empty())
        return FALSE;
    *ppManager = m_lowerManagers.front().get();
    return TRUE;
}

// The order of steps keeps a failed registration from leaving a new manager behind: it stays in
// the local pCreated until init succeeded, and is destroyed with it on the early return.
template <class Init>
BOOL CVirtualDeviceBase_VCS::InitDeviceWith(const std::string& deviceName, Init&& init)
{
    if (deviceName.empty())
        return TRUE;
    // One device command set manager for every device of the virtual device.
    std::unique_ptr<CDeviceCommandSetManagerBase> pCreated;
    CDeviceCommandSetManagerBase* pManager = LowerManagerOfRegistration(
        [&](CDeviceCommandSetManagerBase** ppFound) {
            return FindDeviceCommandSetManager(deviceName, ppFound);
        },
        [&]() -> std::unique_ptr<CDeviceCommandSetManagerBase> {
            // The id is read at this moment, so SetId has to run before the first registration for
            // the manager to be made with that key.
            return std::make_unique<CDeviceCommandSetManager>(m_id);
        },
        &pCreated);
    // The table is asked first, so an unsupported name never reaches the manager: "ZUNA2" on DRIVE
    // stops here, and no registration call is made.
    if (!IsDeviceSupported(deviceName) || !init(*pManager))
        return FALSE;
    KeepCreated(std::move(pCreated));
    return TRUE;
}

BOOL CVirtualDeviceBase_VCS::InitDevice(const std::string& deviceName,
                                        const std::string& protocolStackName,
                                        const std::string& interfaceName,
                                        const std::string& portName, CErrorInfo* pErrorInfo)
{
    // This test comes before the one for an empty name. With an empty device name DRIVE 2
    // therefore returns TRUE, while DRIVE, whose takesPort is false, returns FALSE.
    if (!m_type.takesPort)
        return FALSE;
    return InitDeviceWith(deviceName, [&](CDeviceCommandSetManagerBase& manager) {
        return manager.InitDevice(deviceName, protocolStackName, interfaceName, portName,
                                  pErrorInfo);
    });
}

BOOL CVirtualDeviceBase_VCS::InitDevice(const std::string& deviceName,
                                        const std::string& protocolStackName,
                                        const std::string& interfaceName, CErrorInfo* pErrorInfo)
{
    return InitDeviceWith(deviceName, [&](CDeviceCommandSetManagerBase& manager) {
        return manager.InitDevice(deviceName, protocolStackName, interfaceName, pErrorInfo);
    });
}

BOOL CVirtualDeviceBase_VCS::InitDevice(const std::string& deviceName, CErrorInfo* pErrorInfo)
{
    return InitDeviceWith(deviceName, [&](CDeviceCommandSetManagerBase& manager) {
        return manager.InitDevice(deviceName, pErrorInfo);
    });
}

// A failure does not stop the loop and nothing is rolled back. If "ZUNA" fails on DRIVE, "ZUNA P"
// is still registered and stays so, though the result is FALSE.
BOOL CVirtualDeviceBase_VCS::InitDevices(CErrorInfo* pErrorInfo)
{
    BOOL all = TRUE;
    for (const SVirtualDevicePairing& pairing : m_type.devices)
    {
        if (!InitDevice(pairing.deviceName, pErrorInfo))
            all = FALSE;
    }
    return all;
}

// The old gateway is dropped before the search, so a failed call does not leave one in place that
// belongs to another device. As copies clone the gateway, this has to run before Clone for the
// copy to carry the right one.
BOOL CVirtualDeviceBase_VCS::CreateGateway(const std::string& deviceName)
{
    DropGateway();
    for (const SVirtualDevicePairing& pairing : m_type.devices)
    {
        // Names compare by content and letter case, so "zuna" matches nothing. The empty callable
        // means this layer has no further setup to do on the new gateway.
        if (pairing.deviceName == deviceName)
            return TakeGateway(std::unique_ptr<CGateway>(pairing.createGateway()), [](CGateway&) {});
    }
    return FALSE;
}

// Unlike InitDevice, this neither checks the device name against the table nor creates a manager.
// The null error info means that the caller learns of a failure only from the return value.
BOOL CVirtualDeviceBase_VCS::InitBaudrateSelection(const std::string& deviceName,
                                                   const std::string& protocolStackName,
                                                   const std::string& interfaceName,
                                                   const CDWordArray& baudrates)
{
    return OnEveryLowerManager([&](CDeviceCommandSetManagerBase& manager) {
        return manager.InitBaudrateSelection(deviceName, protocolStackName, interfaceName,
                                             baudrates, nullptr);
    });
}

BOOL CVirtualDeviceBase_VCS::InitDefaultPortSettings(const std::string& deviceName,
                                                     const std::string& protocolStackName,
                                                     const std::string& interfaceName,
                                                     DWORD baudrate, DWORD timeout)
{
    return OnEveryLowerManager([&](CDeviceCommandSetManagerBase& manager) {
        return manager.InitDefaultPortSettings(deviceName, protocolStackName, interfaceName,
                                               baudrate, timeout, nullptr);
    });
}

// The producer name is taken from the table and not from m_name, so errors keep the type's name
// whatever m_name holds.
BOOL CVirtualDeviceBase_VCS::InitErrorHandling()
{
    return NewOwnErrorHandling(&m_pErrorHandling, VIRTUAL_COMMAND_SET_LAYER, m_type.name);
}

// Only stores the number; managers already created keep the key they were made with.
BOOL CVirtualDeviceBase_VCS::SetId(LONG id)
{
    m_id = id;
    return TRUE;
}

// Searches the same table as CreateGateway with the same exact comparison, so a device accepted
// here also has a gateway there.
BOOL CVirtualDeviceBase_VCS::IsDeviceSupported(const std::string& deviceName) const
{
    return std::any_of(m_type.devices.begin(), m_type.devices.end(),
                       [&](const SVirtualDevicePairing& pairing) {
                           return pairing.deviceName == deviceName;
                       })
               ? TRUE
               : FALSE;
}

// ---- The four virtual devices ---------------------------------------------------------------

#define ZUNA_IMPLEMENT_VIRTUAL_DEVICE(class_name, type, group_class)                             \
    IMPLEMENT_DYNCREATE(class_name, CVirtualDeviceBase)                                          \
    class_name::class_name() : CVirtualDeviceBase_VCS(type, std::make_unique<group_class>()) {}  \
    class_name::class_name(const class_name& other)                                              \
        : CVirtualDeviceBase_VCS(other, std::make_unique<group_class>())                         \
    {                                                                                            \
    }                                                                                            \
    CVirtualDeviceBase* class_name::Clone() const { return new class_name(*this); }

// Each line ties a class to its table and command group. The default constructor makes a
// prototype; Clone goes through the private copy constructor, which creates a new command group
// instead of taking over the source's. The caller of Clone owns the result. A further virtual
// device needs a table above, a line here and its declaration in the header.
ZUNA_IMPLEMENT_VIRTUAL_DEVICE(CVirtualDevice_Drive, k_Drive, CCommandGroupStandard_VCS_Drive)
ZUNA_IMPLEMENT_VIRTUAL_DEVICE(CVirtualDevice_Drive2, k_Drive2, CCommandGroupStandard_VCS_Drive2)
ZUNA_IMPLEMENT_VIRTUAL_DEVICE(CVirtualDevice_Plc, k_Plc, CCommandGroupStandard_VCS_Plc)
ZUNA_IMPLEMENT_VIRTUAL_DEVICE(CVirtualDevice_Plc2, k_Plc2, CCommandGroupStandard_VCS_Plc2)

#undef ZUNA_IMPLEMENT_VIRTUAL_DEVICE
