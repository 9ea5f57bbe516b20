/*
 * Describes four device types as constant tables and implements the one device class that works
 * from them. A table gives the type's name, its protocol stacks with their gateway classes, the
 * order in which to initialise the stacks and the rule for default baudrates. Initialising a stack
 * finds or creates a protocol stack manager in the device's list of lower managers, then gives it
 * default port settings. The selection queries and the lookups by name or handle walk that same
 * list, so a stack must be initialised or its manager added before they can find it. Creating a
 * gateway is a separate step that reads the table alone and replaces the gateway held before.
 */
#include "device/Devices.h"

#include <algorithm>
#include <cctype>

#include "commands/CommandGroupsStandard_DCS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/Gateway.h"
#include "core/LayerManagerBase.h"
#include "core/OwnErrorHandling.h"
#include "core/TextMatch.h"
#include "protocol/ProtocolStackManager.h"

IMPLEMENT_DYNCREATE(CDevice_Zuna, CDeviceBase)
IMPLEMENT_DYNCREATE(CDevice_Zuna2, CDeviceBase)
IMPLEMENT_DYNCREATE(CDevice_Orim, CDeviceBase)
IMPLEMENT_DYNCREATE(CDevice_Orim2, CDeviceBase)

namespace
{
// The spelling matters beyond the tables: ChooseDefaultBaudrate compares k_CANopen, k_RS232 and
// k_USB exactly, while the gateway rows are matched ignoring case.
constexpr char k_CANopen[] = "CANopen";
constexpr char k_TarloRS232[] = "TARLO_RS232";
constexpr char k_TarloSerialV2[] = "TARLO SERIAL V2";
constexpr char k_InfoteamSerial[] = "INFOTEAM SERIAL";
constexpr char k_RS232[] = "RS232";
constexpr char k_USB[] = "USB";
constexpr DWORD k_DefaultPortTimeout = 500;

// The fields are the parameter's name, its width in bytes and its initial value. CreateGateway
// copies the value through a four-byte buffer, so a width must not exceed 4.
const SDeviceGatewayParameter k_NodeId = {"NodeId", 1, 1};
const SDeviceGatewayParameter k_PortNumber = {"PortNumber", 1, 1};
const SDeviceGatewayParameter k_RemoteNetworkId = {"RemoteNetworkId", 2, 0};
const SDeviceGatewayParameter k_RemoteNodeId = {"RemoteNodeId", 1, 0};

// The gateways of the first serial protocol, of INFOTEAM SERIAL and of CANopen come with their
// own layers' work; until their classes are linked in, their rows yield no gateway.
const SDeviceType k_ZunaType = {
    "ZUNA",
    k_Producer_DeviceZuna,
    {
        {k_CANopen, "CGatewayZunaToCANopen", {k_NodeId}},
        {k_TarloRS232, "CGatewayZunaToTarloSerialV1", {k_NodeId}},
    },
    {k_TarloRS232, k_CANopen},
    false,
    EDefaultBaudrateRule::ZUNA,
};

// A stack named in the initialisation order also needs a gateway row, because
// InitProtocolStackWith refuses a name that IsProtocolStackSupported does not find among the rows.
const SDeviceType k_Zuna2Type = {
    "ZUNA2",
    k_Producer_Device_Zuna2,
    {
        {k_CANopen, "CGatewayZuna2ToCANopen", {k_NodeId}},
        {k_TarloRS232, "CGatewayZuna2ToTarloSerialV1", {k_NodeId}},
        {k_TarloSerialV2, "CGatewayZuna2ToTarloSerialV2", {k_NodeId}},
    },
    {k_TarloRS232, k_TarloSerialV2, k_CANopen},
    true,
    EDefaultBaudrateRule::ZUNA2,
};

// The device answers to "ZUNA P", which differs from its class name; the constructor copies this
// text into m_name.
const SDeviceType k_OrimType = {
    "ZUNA P",
    k_Producer_DeviceOrim,
    {
        {k_CANopen, "CGatewayOrimToCANopen", {k_NodeId, k_PortNumber}},
        {k_InfoteamSerial, "CGatewayOrimToInfoteamSerial", {k_NodeId, k_PortNumber}},
    },
    {k_InfoteamSerial, k_CANopen},
    false,
    EDefaultBaudrateRule::ORIM,
};

// Shares the baudrate rule of ZUNA2, so TARLO SERIAL V2 defaults to 115200 over RS232 and to
// 1000000 over USB here as well.
const SDeviceType k_Orim2Type = {
    "ZUNA2 P",
    k_Producer_DeviceOrim2,
    {
        {k_CANopen, "CGatewayOrim2ToCANopen", {k_NodeId, k_RemoteNetworkId, k_RemoteNodeId}},
        {k_TarloSerialV2, "CGatewayOrim2ToTarloSerialV2",
         {k_NodeId, k_RemoteNetworkId, k_RemoteNodeId}},
    },
    {k_TarloSerialV2, k_CANopen},
    true,
    EDefaultBaudrateRule::ZUNA2,
};

// A new gateway of the named run-time class; null when the class is not part of the library.
std::unique_ptr<CGateway> CreateGatewayByClassName(const char* className)
{
    const CRuntimeClass* pClass = CRuntimeClass::FromName(className);
    // The name is plain text that the compiler cannot check, so this test covers both an
    // unregistered class and one that is no gateway. The static_cast below is valid only because
    // of it.
    if (!pClass || !pClass->IsDerivedFrom(RUNTIME_CLASS(CGateway)))
        return nullptr;
    return std::unique_ptr<CGateway>(static_cast<CGateway*>(pClass->CreateObject()));
}
} // namespace

// ---- CDeviceBase_DCS ------------------------------------------------------------------------

CDeviceBase_DCS::CDeviceBase_DCS(const SDeviceType& type,
                                 std::unique_ptr<CCommandGroupBase_DCS> pGroup)
    : TLayerObjectOfGroup(std::move(pGroup)), m_type(type)
{
    // The body runs after m_type is set, which this call needs because it reads the producer name
    // from the type. The qualified name makes plain that no override of a derived class runs
    // during construction.
    CDeviceBase_DCS::InitErrorHandling();
    m_name = type.name;
}

CDeviceBase_DCS::CDeviceBase_DCS(const CDeviceBase_DCS& other,
                                 std::unique_ptr<CCommandGroupBase_DCS> pGroup)
    : TLayerObjectOfGroup(other, std::move(pGroup)), m_type(other.m_type)
{
    // The copy sets up error handling again, under the producer name of the type it took from the
    // other device.
    CDeviceBase_DCS::InitErrorHandling();
}

CDeviceBase_DCS::~CDeviceBase_DCS() = default;

// Adds no criterion to the base comparison; the type table is not compared here.
BOOL CDeviceBase_DCS::IsEqual(const CDeviceBase* pOther) const
{
    return CDeviceBase::IsEqual(pOther);
}

// Merges the names of the lower managers in list order, ignoring case, so the first spelling met
// is kept: "CANopen" followed by "CANOPEN" gives one entry, "CANopen". With no managers the result
// is an empty list and TRUE.
BOOL CDeviceBase_DCS::GetProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    if (!pNames)
    {
        // Without error handling the caller still gets FALSE, but nothing is written to pErrorInfo
        // by this method.
        if (m_pErrorHandling)
            m_pErrorHandling->SetError(k_Error_NullPointer, pErrorInfo);
        return FALSE;
    }
    pNames->clear();
    for (const auto& pManager : m_lowerManagers)
    {
        CStringArray names;
        // The result is not tested and no error info is passed, so one manager's failure does not
        // end the merge.
        pManager->GetProtocolStackNameSelection(&names, nullptr);
        for (const std::string& name : names)
        {
            const bool known = std::any_of(pNames->begin(), pNames->end(), [&](const std::string& held) {
                return EqualNoCase(held, name);
            });
            if (!known)
                pNames->push_back(name);
        }
    }
    return TRUE;
}

// The lookup by name for callers that must report a miss: it adds k_Error_BadProtocolStackName to
// a failed search. The returned pointer still belongs to the device's list, so callers must not
// delete it.
CProtocolStackManagerBase* CDeviceBase_DCS::ManagerOfStack(const std::string& protocolStackName,
                                                           CErrorInfo* pErrorInfo)
{
    CProtocolStackManagerBase* pManager = nullptr;
    if (FindProtocolStackManagerByName(protocolStackName, &pManager))
        return pManager;
    if (m_pErrorHandling)
        m_pErrorHandling->SetError(k_Error_BadProtocolStackName, pErrorInfo);
    return nullptr;
}

BOOL CDeviceBase_DCS::GetInterfaceNameSelection(const std::string& protocolStackName,
                                                CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    // A FALSE has two sources here: no manager for the stack, reported by ManagerOfStack, or a
    // refusal by the manager, which receives the same pErrorInfo. The port name and baudrate
    // selections below follow the same pattern.
    CProtocolStackManagerBase* pManager = ManagerOfStack(protocolStackName, pErrorInfo);
    return pManager ? pManager->GetInterfaceNameSelection(protocolStackName, pNames, pErrorInfo)
                    : FALSE;
}

BOOL CDeviceBase_DCS::GetPortNameSelection(const std::string& protocolStackName,
                                           const std::string& interfaceName, CStringArray* pNames,
                                           CErrorInfo* pErrorInfo)
{
    CProtocolStackManagerBase* pManager = ManagerOfStack(protocolStackName, pErrorInfo);
    return pManager ? pManager->GetPortNameSelection(protocolStackName, interfaceName, pNames,
                                                     pErrorInfo)
                    : FALSE;
}

BOOL CDeviceBase_DCS::GetBaudrateSelection(const std::string& protocolStackName,
                                           const std::string& interfaceName,
                                           const std::string& portName, CDWordArray* pBaudrates,
                                           CErrorInfo* pErrorInfo)
{
    CProtocolStackManagerBase* pManager = ManagerOfStack(protocolStackName, pErrorInfo);
    return pManager ? pManager->GetBaudrateSelection(protocolStackName, interfaceName, portName,
                                                     pBaudrates, pErrorInfo)
                    : FALSE;
}

BOOL CDeviceBase_DCS::AddProtocolStackManager(CProtocolStackManagerBase* pManager)
{
    return AdoptLowerManager(pManager);
}

// Asks each manager which stack the handle belongs to, then requires that manager to recognise the
// name it gave. The first match wins. A miss sets *ppManager to null and reports no error, since
// the probing calls pass no error info.
BOOL CDeviceBase_DCS::FindProtocolStackManagerByHandle(HANDLE hProtocolStackHandle,
                                                       CProtocolStackManagerBase** ppManager)
{
    if (!ppManager)
        return FALSE;
    for (const auto& pManager : m_lowerManagers)
    {
        std::string name;
        if (pManager->GetProtocolStackName(hProtocolStackHandle, &name, nullptr) &&
            pManager->IsProtocolStackName(name))
        {
            *ppManager = pManager.get();
            return TRUE;
        }
    }
    *ppManager = nullptr;
    return FALSE;
}

// The manager decides whether a name is its own, and the first that accepts it wins. A miss sets
// *ppManager to null and is silent, which lets InitProtocolStackWith use this to test whether a
// manager must be created.
BOOL CDeviceBase_DCS::FindProtocolStackManagerByName(const std::string& protocolStackName,
                                                     CProtocolStackManagerBase** ppManager)
{
    if (!ppManager)
        return FALSE;
    for (const auto& pManager : m_lowerManagers)
    {
        if (pManager->IsProtocolStackName(protocolStackName))
        {
            *ppManager = pManager.get();
            return TRUE;
        }
    }
    *ppManager = nullptr;
    return FALSE;
}

// Shared steps of the three InitProtocolStack forms, which differ in the init call and in the
// interfaces that get default port settings. A null pInterfaceName stands for every interface the
// manager lists. pCreated owns a new manager until the end, so a failure on the way deletes it and
// leaves the device's list without it.
template <class Init>
BOOL CDeviceBase_DCS::InitProtocolStackWith(const std::string& protocolStackName, Init&& init,
                                            const std::string* pInterfaceName,
                                            CErrorInfo* pErrorInfo)
{
    // An empty stack name counts as nothing to do and succeeds without creating a manager.
    if (protocolStackName.empty())
        return TRUE;
    std::unique_ptr<CProtocolStackManagerBase> pCreated;
    CProtocolStackManagerBase* pManager = LowerManagerOfRegistration(
        [&](CProtocolStackManagerBase** ppFound) {
            return FindProtocolStackManagerByName(protocolStackName, ppFound);
        },
        [&] {
            return std::unique_ptr<CProtocolStackManagerBase>(
                CreateDeviceProtocolStackManager(m_instanceKey));
        },
        &pCreated);
    // Knowing a stack and supporting it are separate tests: a manager may accept "INFOTEAM
    // SERIAL", yet a ZUNA device refuses it for want of a gateway row. This return sets no error
    // itself.
    if (!pManager || !IsProtocolStackSupported(protocolStackName))
        return FALSE;
    if (!init(*pManager, pErrorInfo))
        return FALSE;

    if (pInterfaceName)
    {
        // The result is ignored on purpose of the rule table: a pair without a default, such as
        // TARLO_RS232 over USB on ZUNA, does not make the initialisation fail.
        InitDeviceDefaultPortSettings(pManager, protocolStackName, *pInterfaceName);
    }
    else
    {
        CStringArray interfaceNames;
        // Asked only after init has run, so that the list can include the interfaces which init
        // registered.
        pManager->GetInterfaceNameSelection(protocolStackName, &interfaceNames, nullptr);
        for (const std::string& interfaceName : interfaceNames)
            InitDeviceDefaultPortSettings(pManager, protocolStackName, interfaceName);
    }
    // A new manager is handed over only once init has succeeded; before this line the lookups by
    // name and handle do not see it.
    KeepCreated(std::move(pCreated));
    return TRUE;
}

// For a type that takes no filter this form returns FALSE even for an empty stack name, which the
// other forms accept. An empty interface name is passed on as it is, not widened to all
// interfaces.
BOOL CDeviceBase_DCS::InitProtocolStack(const std::string& protocolStackName,
                                        const std::string& interfaceName,
                                        const std::string& deviceFilter, CErrorInfo* pErrorInfo)
{
    // Only the types reached over USB by vendor and product id take a device filter.
    if (!m_type.takesDeviceFilter)
        return FALSE;
    return InitProtocolStackWith(
        protocolStackName,
        [&](CProtocolStackManagerBase& manager, CErrorInfo* pError) {
            return manager.InitProtocolStack(protocolStackName, interfaceName, deviceFilter,
                                             pError);
        },
        &interfaceName, pErrorInfo);
}

BOOL CDeviceBase_DCS::InitProtocolStack(const std::string& protocolStackName,
                                        const std::string& interfaceName, CErrorInfo* pErrorInfo)
{
    // The virtual devices register a stack for any interface with an empty name: that is every
    // interface the stack has, as the stack-only form gives them. The stack itself would take an
    // empty name as none.
    if (interfaceName.empty())
        return InitProtocolStack(protocolStackName, pErrorInfo);
    return InitProtocolStackWith(
        protocolStackName,
        [&](CProtocolStackManagerBase& manager, CErrorInfo* pError) {
            return manager.InitProtocolStack(protocolStackName, interfaceName, pError);
        },
        &interfaceName, pErrorInfo);
}

BOOL CDeviceBase_DCS::InitProtocolStack(const std::string& protocolStackName,
                                        CErrorInfo* pErrorInfo)
{
    return InitProtocolStackWith(
        protocolStackName,
        [&](CProtocolStackManagerBase& manager, CErrorInfo* pError) {
            return manager.InitProtocolStack(protocolStackName, pError);
        },
        nullptr, pErrorInfo);
}

// Carries on after a failure, so FALSE means at least one stack failed while others may be
// initialised and stay so. The calls share one pErrorInfo, so it cannot be relied on to describe
// every failure.
BOOL CDeviceBase_DCS::InitAllProtocolStacks(CErrorInfo* pErrorInfo)
{
    BOOL all = TRUE;
    for (const char* protocolStackName : m_type.initialisationOrder)
    {
        if (!InitProtocolStack(protocolStackName, pErrorInfo))
            all = FALSE;
    }
    return all;
}

BOOL CDeviceBase_DCS::CreateGateway(const std::string& protocolStackName)
{
    // The old gateway goes first, so a stack name without a row leaves the device with no gateway
    // rather than one for another stack.
    DropGateway();
    for (const SDeviceGatewayRow& row : m_type.gateways)
    {
        if (!EqualNoCase(row.protocolStackName, protocolStackName))
            continue;
        return TakeGateway(CreateGatewayByClassName(row.gatewayClassName), [&](CGateway& gateway) {
            for (const SDeviceGatewayParameter& parameter : row.parameters)
            {
                // Little-endian: the low bytes of the initial value give the parameter's width.
                const BYTE bytes[4] = {static_cast<BYTE>(parameter.initialValue),
                                       static_cast<BYTE>(parameter.initialValue >> 8),
                                       static_cast<BYTE>(parameter.initialValue >> 16),
                                       static_cast<BYTE>(parameter.initialValue >> 24)};
                // NodeId, with value 1 and width 1, fills the buffer with 01 00 00 00 and passes
                // only the first byte as its content. A two-byte value of 0x0102 would go as 02
                // 01.
                if (!gateway.AddParameter(parameter.name, bytes, parameter.size))
                    break;
            }
        });
    }
    return FALSE;
}

BOOL CDeviceBase_DCS::InitBaudrateSelection(const std::string& protocolStackName,
                                            const std::string& interfaceName,
                                            const CDWordArray& baudrates)
{
    // The names are not matched here: they go down with the call, and the manager has to judge
    // whether they concern it.
    return OnEveryLowerManager([&](CProtocolStackManagerBase& manager) {
        return manager.InitBaudrateSelection(protocolStackName, interfaceName, baudrates, nullptr);
    });
}

// Writes *pBaudrate only when it returns TRUE; the pointer must not be null. For ZUNA and ZUNA2
// the stack is tested before the interface, so CANopen gets 1000000 even over RS232.
BOOL CDeviceBase_DCS::ChooseDefaultBaudrate(const std::string& protocolStackName,
                                            const std::string& interfaceName,
                                            DWORD* pBaudrate) const
{
    // Exact names here, unlike the stack lookups.
    switch (m_type.baudrateRule)
    {
    case EDefaultBaudrateRule::ZUNA:
        if (protocolStackName == k_CANopen)
            *pBaudrate = 1000000;
        else if (interfaceName == k_RS232)
            *pBaudrate = 38400;
        else
            return FALSE;
        return TRUE;
    case EDefaultBaudrateRule::ZUNA2:
        if (protocolStackName == k_CANopen)
            *pBaudrate = 1000000;
        else if (interfaceName == k_RS232)
            *pBaudrate = 115200;
        else if (interfaceName == k_USB)
            *pBaudrate = 1000000;
        else
            return FALSE;
        return TRUE;
    // The stack name plays no part in this rule: CANopen over RS232 gets 115200, and any other
    // interface gets no default.
    case EDefaultBaudrateRule::ORIM:
        if (interfaceName != k_RS232)
            return FALSE;
        *pBaudrate = 115200;
        return TRUE;
    }
    return FALSE;
}

// Takes the manager as an argument because a newly created one is not yet in the list, where a
// lookup by name would miss it. On ZUNA, TARLO_RS232 over RS232 passes down baudrate 38400 and
// timeout 500.
BOOL CDeviceBase_DCS::InitDeviceDefaultPortSettings(CProtocolStackManagerBase* pManager,
                                                    const std::string& protocolStackName,
                                                    const std::string& interfaceName)
{
    if (!pManager)
        return FALSE;
    DWORD baudrate = 0;
    if (!ChooseDefaultBaudrate(protocolStackName, interfaceName, &baudrate))
        return FALSE;
    return pManager->InitDefaultPortSettings(protocolStackName, interfaceName, baudrate,
                                             k_DefaultPortTimeout, nullptr);
}

// Passes the caller's baudrate and timeout down unchanged; the type's baudrate rule and
// k_DefaultPortTimeout are not consulted.
BOOL CDeviceBase_DCS::InitDefaultPortSettings(const std::string& protocolStackName,
                                              const std::string& interfaceName, DWORD baudrate,
                                              DWORD timeout)
{
    return OnEveryLowerManager([&](CProtocolStackManagerBase& manager) {
        return manager.InitDefaultPortSettings(protocolStackName, interfaceName, baudrate, timeout,
                                               nullptr);
    });
}

BOOL CDeviceBase_DCS::InitErrorHandling()
{
    return NewOwnErrorHandling(&m_pErrorHandling, DEVICE_COMMAND_SET_LAYER, m_type.producerName);
}

// InitProtocolStackWith gives this key to the managers it creates. Managers already in the list
// are not updated here, so the key has to be set before the stacks are initialised.
BOOL CDeviceBase_DCS::SetId(LONG instanceKey)
{
    m_instanceKey = instanceKey;
    return TRUE;
}

// Judges by the gateway rows alone, ignoring case. TRUE does not mean that the row's gateway class
// can be created, so a stack may initialise although CreateGateway finds no class for it.
BOOL CDeviceBase_DCS::IsProtocolStackSupported(const std::string& protocolStackName) const
{
    return std::any_of(m_type.gateways.begin(), m_type.gateways.end(),
                       [&](const SDeviceGatewayRow& row) {
                           return EqualNoCase(row.protocolStackName, protocolStackName);
                       })
               ? TRUE
               : FALSE;
}

// Needs a gateway from CreateGateway; without one it returns FALSE, leaves *pText untouched and
// reports nothing.
BOOL CDeviceBase_DCS::GetGatewayParameterString(const std::string& name, std::string* pText)
{
    return m_pGateway ? m_pGateway->GetParameterString(name, pText, nullptr) : FALSE;
}

// ---- The four devices -----------------------------------------------------------------------

CDevice_Zuna::CDevice_Zuna() : TDevice_DCS(k_ZunaType) {}
// The four classes differ only in the table they pass on here, so a change in a type's stacks,
// gateways or defaults belongs in its table.
CDevice_Zuna2::CDevice_Zuna2() : TDevice_DCS(k_Zuna2Type) {}
CDevice_Orim::CDevice_Orim() : TDevice_DCS(k_OrimType) {}
CDevice_Orim2::CDevice_Orim2() : TDevice_DCS(k_Orim2Type) {}

// Returns a new object that the caller owns; InitProtocolStackWith puts it into a unique_ptr at
// once.
CProtocolStackManagerBase* CreateDeviceProtocolStackManager(LONG instanceKey)
{
    return new CProtocolStackManager(instanceKey);
}
