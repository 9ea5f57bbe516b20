/*
 * Runs a protocol stack from a set of traits, so that a concrete stack supplies data and small
 * functions instead of logic. Construction makes the commands; registering a name then finds or
 * makes a manager, initialises the name there and passes a new manager on to the base class.
 * Creating a gateway replaces the former one and binds the commands again, as does a new journal
 * manager. The factory for device managers is shared by all stacks and must be registered before a
 * device first needs a new manager.
 */
#include "protocol/ProtocolStackFamily.h"

#include <algorithm>

#include "commands/CommandDescription.h"
#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/XXMLFile.h"
#include "interface/InterfaceManager.h"
#include "interface/InterfacePlugInWatch.h"
#include "platform/Object.h"


namespace
{
std::unique_ptr<CInterfaceManagerBase> NewInterfaceManager(LONG instanceKey)
{
    return std::make_unique<CInterfaceManager>(instanceKey);
}

// The device layer sits above this one: it registers how its manager is made.
DeviceCommandSetManagerFactory g_deviceManagerFactory = nullptr;

std::unique_ptr<CDeviceCommandSetManagerBase> NewDeviceCommandSetManager(LONG instanceKey)
{
    // Null here makes InitDevice return FALSE when the stack has no device manager yet.
    if (!g_deviceManagerFactory)
        return nullptr;
    return std::unique_ptr<CDeviceCommandSetManagerBase>(g_deviceManagerFactory(instanceKey));
}

// The gateway the stack's row creates for the name; null where the row creates none.
std::unique_ptr<CGateway> NewGateway(std::unique_ptr<CGateway> (*create)(const std::string&),
                                     const std::string& name)
{
    // Both a missing function and a name that the function does not know end in null, so callers
    // need only one test.
    return create ? create(name) : nullptr;
}

// How the stack keeps the managers of one layer below it: the one that has a name, its first,
// and how a new one is made.
template <class Manager>
struct SManagersBelow
{
    BOOL (CProtocolStackBase::*find)(const std::string& name, Manager** ppManager);
    Manager* (CProtocolStackBase::*first)() const;
    std::unique_ptr<Manager> (*makeNew)(LONG instanceKey);
};

// The two tables let one template serve both layers, which differ only in the manager type and in
// these three functions.
const SManagersBelow<CInterfaceManagerBase> k_InterfaceManagers = {
    &CProtocolStackBase::FindInterfaceManager,
    &CProtocolStackBase::GetFirstInterfaceManager,
    NewInterfaceManager,
};

const SManagersBelow<CDeviceCommandSetManagerBase> k_DeviceCommandSetManagers = {
    &CProtocolStackBase::FindDeviceCommandSetManager,
    &CProtocolStackBase::GetFirstDeviceCommandSetManager,
    NewDeviceCommandSetManager,
};

// The manager a name registers with: the stack's manager that has the name, else its first (all
// names of a stack share it), else a new one of the stack's instance key, which *pNew holds until
// the registration is through; null when none can be made.
template <class Manager>
Manager* ManagerToRegisterWith(CProtocolStackBase& stack, const SManagersBelow<Manager>& managers,
                               const std::string& name, std::unique_ptr<Manager>* pNew)
{
    Manager* pManager = nullptr;
    // With an empty list, a first name such as RS232 gets a new manager; once that is added, a
    // second name finds no manager of its own and shares the first.
    if (!(stack.*managers.find)(name, &pManager))
        pManager = (stack.*managers.first)();
    // *pNew is filled only in this branch, which is how the caller knows whether it still has a
    // manager to add.
    if (!pManager)
    {
        *pNew = managers.makeNew(stack.GetInstanceKey());
        pManager = pNew->get();
    }
    return pManager;
}
} // namespace

void RegisterDeviceCommandSetManagerFactory(DeviceCommandSetManagerFactory factory)
{
    g_deviceManagerFactory = factory;
}

CProtocolStackFamily::CProtocolStackFamily(const SProtocolStackTraits& traits) : m_traits(traits)
{
    m_name = traits.name;
    CreateCommandSet();
    // Virtual calls in a constructor do not reach a derived class; the qualified name makes that
    // visible. The call sets the producer in the handling that the base constructor made.
    CProtocolStackFamily::InitErrorHandling();
    // A delay of zero means that the stack has no plug-in watch.
    if (traits.plugInUpdateDelay)
        CreatePlugInWatch();
}

// The commands are made anew from the traits and bound to the gateways that the base constructor
// cloned, so they never point into the source stack. The copy gets no plug-in watch, whatever
// delay the traits give.
CProtocolStackFamily::CProtocolStackFamily(const CProtocolStackFamily& other)
    : CProtocolStackBase(other), m_traits(other.m_traits)
{
    CreateCommandSet();
    BindCommands();
    CProtocolStackFamily::InitErrorHandling();
}

CProtocolStackFamily::~CProtocolStackFamily()
{
    // The watch holds a pointer to this stack and its worker may refresh through the managers, so
    // it must go before the base destructor frees them.
    DeletePlugInWatch();
    m_commands.clear();
}

void CProtocolStackFamily::CreatePlugInWatch()
{
    DeletePlugInWatch();
    m_pPlugInWatch = std::make_unique<CInterfacePlugInWatch>();
    m_pPlugInWatch->SetProtocolStack(this);
    m_pPlugInWatch->SetUpdateDelay(m_traits.plugInUpdateDelay);
}

void CProtocolStackFamily::DeletePlugInWatch()
{
    m_pPlugInWatch.reset();
}

BOOL CProtocolStackFamily::GetInterfaceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    // Refreshing first lets the list show what has been plugged in or removed since. For a null
    // list it is skipped, and the base class reports the error.
    if (pNames && m_pPlugInWatch)
        m_pPlugInWatch->UpdateInterfaces();
    return CProtocolStackBase::GetInterfaceNameSelection(pNames, pErrorInfo);
}

void CProtocolStackFamily::CreateCommandSet()
{
    m_commands.clear();
    for (DWORD id : m_traits.commandIds)
    {
        // An id for which the function gives null is left out of the set.
        if (std::unique_ptr<CCommandRoot> pCommand = m_traits.createCommand(id))
            m_commands.push_back(std::move(pCommand));
    }
}

// The commands keep plain pointers, so this has to run after a gateway or the journal manager has
// been replaced.
void CProtocolStackFamily::BindCommands()
{
    for (const auto& pCommand : m_commands)
    {
        pCommand->SetGateway(GetCommandGateway());
        pCommand->SetJournalManager(m_pJournalManager);
    }
}

BOOL CProtocolStackFamily::InitErrorHandling()
{
    // Sets only the producer and, unlike the base method, makes no new error handling.
    return InitErrorProducer(m_traits.producerName);
}

BOOL CProtocolStackFamily::IsInterfaceSupported(const std::string& interfaceName) const
{
    const auto& names = m_traits.interfaces;
    // The name must match exactly, including upper and lower case.
    return std::find(names.begin(), names.end(), interfaceName) != names.end() ? TRUE : FALSE;
}

BOOL CProtocolStackFamily::IsDeviceSupported(const std::string& deviceName) const
{
    const auto& names = m_traits.devices;
    return std::find(names.begin(), names.end(), deviceName) != names.end() ? TRUE : FALSE;
}

// ---- Registration ---------------------------------------------------------------------------

BOOL CProtocolStackFamily::RegisterInterface(const std::string& interfaceName,
                                             const std::string* pDeviceFilter,
                                             CErrorInfo* pErrorInfo)
{
    // An empty name counts as nothing to register, not as an error.
    if (interfaceName.empty())
        return TRUE;
    std::unique_ptr<CInterfaceManagerBase> pNew;
    CInterfaceManagerBase* pManager =
        ManagerToRegisterWith(*this, k_InterfaceManagers, interfaceName, &pNew);
    // For an unsupported name a newly made manager is deleted on return, because pNew still owns
    // it.
    if (!pManager || !IsInterfaceSupported(interfaceName))
        return FALSE;

    // The pointer tells a missing filter from an empty one. A failed initialisation skips the two
    // settings below, yet the manager is kept, the name is watched and the result is TRUE.
    const BOOL initialised =
        pDeviceFilter
            ? pManager->InitInterfaceWithDeviceFilter(interfaceName, *pDeviceFilter, pErrorInfo)
            : pManager->InitInterface(interfaceName, pErrorInfo);
    if (initialised && !m_traits.baudrates.empty())
        pManager->InitBaudrateSelection(interfaceName, m_traits.baudrates, nullptr);
    if (initialised && m_traits.givesDefaultPortSettings)
        pManager->InitDefaultPortSettings(interfaceName, 115200, 500, nullptr);
    // The manager is in the list before the watch's worker may refresh through it.
    if (pNew)
        AddInterfaceManager(pNew.release());
    if (m_pPlugInWatch)
        m_pPlugInWatch->AddWatchedInterface(interfaceName);
    return TRUE;
}

BOOL CProtocolStackFamily::InitInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo)
{
    return RegisterInterface(interfaceName, nullptr, pErrorInfo);
}

BOOL CProtocolStackFamily::InitInterface(const std::string& interfaceName,
                                         const std::string& deviceFilter, CErrorInfo* pErrorInfo)
{
    // The test comes before any manager is made, so a refusal changes nothing.
    if (!m_traits.offersDeviceFilter)
        return FALSE;
    return RegisterInterface(interfaceName, &deviceFilter, pErrorInfo);
}

BOOL CProtocolStackFamily::InitAllInterfaces(CErrorInfo*)
{
    BOOL result = TRUE;
    for (const std::string& name : m_traits.interfaces)
    {
        // A failing name does not stop the others, and its error details are dropped because no
        // record is passed.
        if (!InitInterface(name, nullptr))
            result = FALSE;
    }
    return result;
}

BOOL CProtocolStackFamily::InitDevice(const std::string& deviceName,
                                      const std::string& deviceProtocolStackName,
                                      CErrorInfo* pErrorInfo)
{
    if (deviceName.empty())
        return TRUE;
    if (m_traits.devices.empty())
        return FALSE;
    std::unique_ptr<CDeviceCommandSetManagerBase> pNew;
    CDeviceCommandSetManagerBase* pManager =
        ManagerToRegisterWith(*this, k_DeviceCommandSetManagers, deviceName, &pNew);
    if (!pManager || !IsDeviceSupported(deviceName))
        return FALSE;
    // Unlike an interface, a device that fails to initialise ends the call, and pNew deletes a
    // manager made for it.
    if (!pManager->InitDevice(deviceName, deviceProtocolStackName, std::string(), pErrorInfo))
        return FALSE;
    if (pNew)
        AddDeviceCommandSetManager(pNew.release());
    return TRUE;
}

// ---- Gateways -------------------------------------------------------------------------------

BOOL CProtocolStackFamily::CreateInterfaceGateway(const std::string& interfaceName)
{
    // The former gateway goes first, so a name that yields none leaves the stack without an
    // interface gateway.
    DeleteInterfaceGateway();
    SetInterfaceGateway(NewGateway(m_traits.createInterfaceGateway, interfaceName));
    return UseNewGateway(GetInterfaceGateway());
}

BOOL CProtocolStackFamily::CreateDeviceGateway(const std::string& deviceName)
{
    DeleteDeviceGateway();
    SetDeviceGateway(NewGateway(m_traits.createDeviceGateway, deviceName));
    return UseNewGateway(GetDeviceGateway());
}

BOOL CProtocolStackFamily::UseNewGateway(CGateway* pNew)
{
    if (!pNew)
        return FALSE;
    // The result cannot be null here, because the caller stored the new gateway before this call.
    ParameterGateway(*this)->DeleteAllParameters();
    BindCommands();
    return TRUE;
}

// ---- Journal and description ----------------------------------------------------------------

BOOL CProtocolStackFamily::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    CProtocolStackBase::InitJournalManager(pJournalManager);
    // Must follow the base call, since BindCommands reads the journal pointer stored there.
    BindCommands();
    return TRUE;
}

BOOL CProtocolStackFamily::ResetJournalManager()
{
    CProtocolStackBase::ResetJournalManager();
    for (const auto& pCommand : m_commands)
        pCommand->ResetJournalManager();
    return TRUE;
}

BOOL CProtocolStackFamily::WriteCommandInfo(std::string* pCommandInfo)
{
    // Without an output string nothing is built; the traits alone decide the result.
    if (!pCommandInfo)
        return m_traits.describesWithoutOutput ? TRUE : FALSE;
    CXXMLFile file;
    CXXMLFile::CElement* pGroup = AppendCommandInfoGroup(&file, m_name);
    if (!pGroup)
        return FALSE;
    // An empty describeOrder means the order of commandIds. For the serial stack that is 0x20001
    // up to 0x20005.
    const std::vector<DWORD>& order =
        m_traits.describeOrder.empty() ? m_traits.commandIds : m_traits.describeOrder;
    for (DWORD id : order)
    {
        auto it = std::find_if(m_commands.begin(), m_commands.end(), [id](const auto& pCommand) {
            return pCommand->GetCommandId() == id;
        });
        // One listed id without a command, or one that cannot be written, fails the whole
        // description. The caller's string is not touched before the last step.
        if (it == m_commands.end() || !(*it)->WriteCommandXml(&file, pGroup, FALSE))
            return FALSE;
    }
    return file.WriteText(pCommandInfo);
}
