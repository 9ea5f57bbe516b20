// The behaviour that the four protocol stacks share (the class is declared in the core, for the
// handle map that keeps a copy of a stack per handle).

#include <algorithm>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/LayerManagerBase.h"
#include "core/LayerObjectBase.h"
#include "protocol/ProtocolStackFamily.h"

// Creation at run time needs a class that can be instantiated, so the methods that derived stacks
// replace must keep a body here and not become pure virtual.
IMPLEMENT_DYNCREATE(CProtocolStackBase, CObject)

namespace
{
// Appends the names not yet in the list, keeping the order of first appearance.
void AppendNew(const CStringArray& names, CStringArray* pTarget)
{
    // The search runs over the growing target, so a name that occurs twice within the new names is
    // also added only once.
    for (const std::string& name : names)
    {
        if (std::find(pTarget->begin(), pTarget->end(), name) == pTarget->end())
            pTarget->push_back(name);
    }
}

// The names of the selection (a member of the managers) that each manager gives, each once.
template <class Managers, class Selection>
void CollectNames(const Managers& managers, Selection selection, CStringArray* pNames)
{
    // Old content of the caller's list is dropped first. Managers that give RS232, USB and then
    // USB, CAN yield RS232, USB, CAN.
    pNames->clear();
    for (const auto& pManager : managers)
    {
        // A list of its own for each manager keeps the names of one whose selection fails out of
        // the result; the others still count.
        CStringArray names;
        if (((*pManager).*selection)(&names, nullptr))
            AppendNew(names, pNames);
    }
}

// Sets the code in the record, where the stack has an error handling; FALSE.
BOOL Raise(const std::unique_ptr<CErrorHandling>& pHandling, DWORD code, CErrorInfo* pErrorInfo)
{
    // Without an error handling, as after DeleteErrorHandling, the record stays untouched. The
    // result is FALSE either way, so that callers can return this call directly.
    if (pHandling)
        pHandling->SetError(code, pErrorInfo);
    return FALSE;
}

// The manager of the stack's list that has the name (has: the managers' member that tells),
// else the one the stack's resolve gives; *ppManager, where given, is set to it.
template <class Managers, class Manager>
BOOL FindManager(CProtocolStackBase& stack, const Managers& managers,
                 BOOL (Manager::*has)(const std::string&),
                 BOOL (CProtocolStackBase::*resolve)(const std::string&, Manager**),
                 const std::string& name, Manager** ppManager)
{
    // Managers are asked in the order they were added, and the first that has the name wins. A
    // null ppManager turns the search into a plain test for existence.
    for (const auto& pManager : managers)
    {
        if (((*pManager).*has)(name))
        {
            if (ppManager)
                *ppManager = pManager.get();
            return TRUE;
        }
    }
    // Reached only when no manager in the list has the name. A resolve method that returns TRUE
    // must also set the pointer, because the callers below use it without a further test.
    return (stack.*resolve)(name, ppManager);
}

// The time-out of the settings (baud rate and time-out) that the manager below gives for its
// handle; *pTimeout is left as it was when they cannot be had.
template <class Manager>
BOOL ReadSettingsTimeout(Manager* pManager, HANDLE handle,
                         BOOL (Manager::*getSettings)(HANDLE, DWORD*, DWORD*, CErrorInfo*),
                         DWORD* pTimeout)
{
    if (!pManager)
        return FALSE;
    // The settings are read into locals so that a failed read cannot disturb *pTimeout. The baud
    // rate is fetched only because the getter delivers both values together.
    DWORD baudrate = 0;
    DWORD timeout = 0;
    if (!(pManager->*getSettings)(handle, &baudrate, &timeout, nullptr))
        return FALSE;
    *pTimeout = timeout;
    return TRUE;
}
} // namespace

// Chooses the gateway that the four parameter methods address: the interface gateway, else the
// device gateway, else null. This is the reverse of GetCommandGateway, so with both present the
// parameters go to the interface gateway while commands go to the device gateway.
CGateway* ParameterGateway(const CProtocolStackBase& stack)
{
    return stack.GetInterfaceGateway() ? stack.GetInterfaceGateway() : stack.GetDeviceGateway();
}

// The error handling made here has no producer yet; InitErrorProducer sets it.
CProtocolStackBase::CProtocolStackBase() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {}

// The copy takes over the name, time-out and instance key, shares the journal manager and gets
// clones of the gateways. The lists of managers stay empty, and the new error handling has no
// producer until the derived class sets one. The journal pointer is read with load because an
// atomic member cannot be copied directly.
CProtocolStackBase::CProtocolStackBase(const CProtocolStackBase& other)
    : CObject(), m_name(other.m_name), m_defaultTimeout(other.m_defaultTimeout),
      m_instanceKey(other.m_instanceKey),
      m_pErrorHandling(std::make_unique<CErrorHandling>()),
      m_pJournalManager(other.m_pJournalManager.load())
{
    // Each stack owns its gateways alone and deletes them in its destructor, so the copy needs
    // objects of its own.
    if (other.m_pInterfaceGateway)
        m_pInterfaceGateway.reset(other.m_pInterfaceGateway->Clone());
    if (other.m_pDeviceGateway)
        m_pDeviceGateway.reset(other.m_pDeviceGateway->Clone());
}

CProtocolStackBase::~CProtocolStackBase()
{
    // Gateways first: they may still name the managers below.
    m_pInterfaceGateway.reset();
    m_pDeviceGateway.reset();
    m_interfaceManagers.clear();
    m_deviceCommandSetManagers.clear();
    m_pErrorHandling.reset();
}

void CProtocolStackBase::Serialize(CArchive&) {}

CProtocolStackBase* CProtocolStackBase::Clone() const
{
    // The base class has no copy to give. A derived stack returns a new object, which then belongs
    // to the caller.
    return nullptr;
}

BOOL CProtocolStackBase::IsEqual(const CProtocolStackBase* pOther) const
{
    if (!pOther)
        return FALSE;
    // Only the name and the instance key count, not gateways, managers or time-out. A copy
    // therefore equals its source until one of the two values changes.
    return m_name == pOther->m_name && m_instanceKey == pOther->m_instanceKey ? TRUE : FALSE;
}

// ---- Name selections and defaults -----------------------------------------------------------

BOOL CProtocolStackBase::GetInterfaceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    if (!pNames)
        return Raise(m_pErrorHandling, k_Error_NullPointer, pErrorInfo);
    // A stack without managers gives an empty list and still returns TRUE.
    CollectNames(m_interfaceManagers, &CInterfaceManagerBase::GetInterfaceNameSelection, pNames);
    return TRUE;
}

BOOL CProtocolStackBase::GetPortNameSelection(const std::string& interfaceName,
                                              CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    CInterfaceManagerBase* pManager = nullptr;
    // An unknown name is reported here, in the stack's own error handling; after that the manager
    // found fills pErrorInfo itself. The same split holds for the other methods that look up a
    // manager by name.
    if (!FindInterfaceManager(interfaceName, &pManager))
        return Raise(m_pErrorHandling, k_Error_BadInterfaceName, pErrorInfo);
    return pManager->GetPortNameSelection(interfaceName, pNames, pErrorInfo);
}

BOOL CProtocolStackBase::GetBaudrateSelection(const std::string& interfaceName,
                                              const std::string& portName,
                                              CDWordArray* pBaudrates, CErrorInfo* pErrorInfo)
{
    CInterfaceManagerBase* pManager = nullptr;
    if (!FindInterfaceManager(interfaceName, &pManager))
        return Raise(m_pErrorHandling, k_Error_BadInterfaceName, pErrorInfo);
    return pManager->GetBaudrateSelection(interfaceName, portName, pBaudrates, pErrorInfo);
}

BOOL CProtocolStackBase::QueryProtocolStack(DWORD*, CErrorInfo*)
{
    return FALSE;
}

BOOL CProtocolStackBase::GetDefaultPortSettings(const std::string& interfaceName,
                                                DWORD* pBaudrate, DWORD* pTimeout,
                                                CErrorInfo* pErrorInfo)
{
    CInterfaceManagerBase* pManager = nullptr;
    if (!FindInterfaceManager(interfaceName, &pManager))
        return Raise(m_pErrorHandling, k_Error_BadInterfaceName, pErrorInfo);
    return pManager->GetDefaultPortSettings(interfaceName, pBaudrate, pTimeout, pErrorInfo);
}

// Changes the defaults at the one manager that has the interface and reports errors, whereas
// InitDefaultPortSettings offers the values to the whole list and reports none.
BOOL CProtocolStackBase::SetDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                                DWORD timeout, CErrorInfo* pErrorInfo)
{
    CInterfaceManagerBase* pManager = nullptr;
    if (!FindInterfaceManager(interfaceName, &pManager))
        return Raise(m_pErrorHandling, k_Error_BadInterfaceName, pErrorInfo);
    return pManager->SetDefaultPortSettings(interfaceName, baudrate, timeout, pErrorInfo);
}

BOOL CProtocolStackBase::GetDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    // The null test comes first because CollectNames clears the list without testing the pointer.
    if (!pNames)
        return Raise(m_pErrorHandling, k_Error_NullPointer, pErrorInfo);
    CollectNames(m_deviceCommandSetManagers, &CDeviceCommandSetManagerBase::GetDeviceNameSelection,
                 pNames);
    return TRUE;
}

BOOL CProtocolStackBase::GetDeviceProtocolStackNameSelection(const std::string& deviceName,
                                                             CStringArray* pNames,
                                                             CErrorInfo* pErrorInfo)
{
    CDeviceCommandSetManagerBase* pManager = nullptr;
    if (!FindDeviceCommandSetManager(deviceName, &pManager))
        return Raise(m_pErrorHandling, k_Error_BadDeviceName, pErrorInfo);
    return pManager->GetProtocolStackNameSelection(deviceName, pNames, pErrorInfo);
}

BOOL CProtocolStackBase::GetName(std::string* pName) const
{
    if (!pName)
        return FALSE;
    *pName = m_name;
    return TRUE;
}

BOOL CProtocolStackBase::ForwardToStack(DWORD, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackBase::ForwardWordToStack(WORD, CErrorInfo*) { return FALSE; }

// ---- The managers below ---------------------------------------------------------------------

BOOL CProtocolStackBase::AddDeviceCommandSetManager(CDeviceCommandSetManagerBase* pManager)
{
    if (!pManager)
        return FALSE;
    // The list takes ownership of the raw pointer and deletes the manager with the stack. A caller
    // that holds it in a unique_ptr must release it, as InitDevice of the family does, or it would
    // be deleted twice.
    m_deviceCommandSetManagers.emplace_back(pManager);
    return TRUE;
}

BOOL CProtocolStackBase::AddInterfaceManager(CInterfaceManagerBase* pManager)
{
    if (!pManager)
        return FALSE;
    // Ownership passes to the stack here too. The order of adding matters, since the first manager
    // is the one that further interface names share.
    m_interfaceManagers.emplace_back(pManager);
    return TRUE;
}

BOOL CProtocolStackBase::FindDeviceCommandSetManager(const std::string& deviceName,
                                                     CDeviceCommandSetManagerBase** ppManager)
{
    return FindManager(*this, m_deviceCommandSetManagers, &CDeviceCommandSetManagerBase::HasDevice,
                       &CProtocolStackBase::ResolveDeviceCommandSetManager, deviceName, ppManager);
}

BOOL CProtocolStackBase::FindInterfaceManager(const std::string& interfaceName,
                                              CInterfaceManagerBase** ppManager)
{
    return FindManager(*this, m_interfaceManagers, &CInterfaceManagerBase::HasInterface,
                       &CProtocolStackBase::ResolveInterfaceManager, interfaceName, ppManager);
}

BOOL CProtocolStackBase::ResolveDeviceCommandSetManager(const std::string&,
                                                        CDeviceCommandSetManagerBase** ppManager)
{
    // Setting null lets a caller such as UpdateInterface go on with its own pointer after a failed
    // search.
    if (ppManager)
        *ppManager = nullptr;
    return FALSE;
}

BOOL CProtocolStackBase::ResolveInterfaceManager(const std::string&,
                                                 CInterfaceManagerBase** ppManager)
{
    if (ppManager)
        *ppManager = nullptr;
    return FALSE;
}

CInterfaceManagerBase* CProtocolStackBase::GetFirstInterfaceManager() const
{
    // Null for an empty list tells a registration that it has to make a new manager.
    return m_interfaceManagers.empty() ? nullptr : m_interfaceManagers.front().get();
}

CDeviceCommandSetManagerBase* CProtocolStackBase::GetFirstDeviceCommandSetManager() const
{
    return m_deviceCommandSetManagers.empty() ? nullptr : m_deviceCommandSetManagers.front().get();
}

// ---- Registration ---------------------------------------------------------------------------

BOOL CProtocolStackBase::InitDevice(const std::string&, const std::string&, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackBase::InitInterface(const std::string&, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackBase::InitAllInterfaces(CErrorInfo*) { return FALSE; }
BOOL CProtocolStackBase::InitInterface(const std::string&, const std::string&, CErrorInfo*)
{
    return FALSE;
}

// Refreshes one interface through the manager that has it, else through the first one. The name
// must be supported by the stack in both cases, so the fallback serves names that are supported
// but not yet known to a manager. With IsInterfaceSupported as defined in this class, the result
// is FALSE for every name.
BOOL CProtocolStackBase::UpdateInterface(const std::string& interfaceName)
{
    CInterfaceManagerBase* pManager = nullptr;
    if (!FindInterfaceManager(interfaceName, &pManager))
        pManager = GetFirstInterfaceManager();
    if (!pManager || !IsInterfaceSupported(interfaceName))
        return FALSE;
    return pManager->UpdateInterface(interfaceName);
}

BOOL CProtocolStackBase::CreateInterfaceGateway(const std::string&) { return FALSE; }
BOOL CProtocolStackBase::CreateDeviceGateway(const std::string&) { return FALSE; }

BOOL CProtocolStackBase::InitBaudrateSelection(const std::string& interfaceName,
                                               const CDWordArray& baudrates)
{
    // One refusal makes the result FALSE but does not end the loop, so the remaining managers
    // still get the baud rates. With no managers the result is TRUE.
    BOOL result = TRUE;
    for (const auto& pManager : m_interfaceManagers)
    {
        if (!pManager->InitBaudrateSelection(interfaceName, baudrates, nullptr))
            result = FALSE;
    }
    return result;
}

// Works like InitBaudrateSelection: the whole list is served, and FALSE means that at least one
// manager refused.
BOOL CProtocolStackBase::InitDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                                 DWORD timeout)
{
    BOOL result = TRUE;
    for (const auto& pManager : m_interfaceManagers)
    {
        if (!pManager->InitDefaultPortSettings(interfaceName, baudrate, timeout, nullptr))
            result = FALSE;
    }
    return result;
}

// ---- Execution ------------------------------------------------------------------------------

CGateway* CProtocolStackBase::GetCommandGateway() const
{
    // The device gateway goes first: with both gateways present, commands run through it, and the
    // interface gateway serves only when there is no device gateway. Null is possible when neither
    // was created.
    return m_pDeviceGateway ? m_pDeviceGateway.get() : m_pInterfaceGateway.get();
}

// Lends the command the stack's gateway, journal manager and, if needed, time-out for the length
// of one execution, then takes them back. The command gets plain pointers to objects that the
// stack may replace or delete later, so it must not keep them after the call.
BOOL CProtocolStackBase::ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                        HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!pCommand)
        return FALSE;
    pCommand->SetGateway(GetCommandGateway());
    pCommand->SetJournalManager(m_pJournalManager);
    // Remembered before SetTimeout, because afterwards the command could no longer tell a time-out
    // of its own from the stack's. With a default of 500, a command without a time-out runs with
    // 500 and is reset, while one set to 2000 keeps 2000.
    const bool defaultTimeout = !pCommand->IsTimeoutSet();
    if (defaultTimeout)
        pCommand->SetTimeout(static_cast<LONG>(m_defaultTimeout));
    // The result is held back instead of returned at once, so that the clean-up below also runs
    // after a failed execution.
    const BOOL result = pCommand->Execute(pLowerManager, hLowerHandle, hTransaction);
    // Resetting lets the next execution pick up a default that ReadPortTimeout or
    // ReadDeviceTimeout has changed meanwhile.
    if (defaultTimeout)
        pCommand->ResetTimeout();
    pCommand->ResetGateway();
    pCommand->ResetJournalManager();
    return result;
}

BOOL CProtocolStackBase::WriteCommandInfo(std::string*) { return FALSE; }

BOOL CProtocolStackBase::SetAbort(LONG value)
{
    // Both gateways are told, even when the first refuses, so that an abort reaches whichever of
    // them is at work. Without gateways the result is TRUE.
    BOOL result = TRUE;
    if (m_pInterfaceGateway && !m_pInterfaceGateway->SetAbort(value))
        result = FALSE;
    if (m_pDeviceGateway && !m_pDeviceGateway->SetAbort(value))
        result = FALSE;
    return result;
}

BOOL CProtocolStackBase::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    // The stack keeps the pointer but does not own it: its destructor leaves the journal manager
    // alone. The loops reach the managers that are in the lists at the time of this call.
    m_pJournalManager = pJournalManager;
    for (const auto& pManager : m_interfaceManagers)
        pManager->InitJournalManager(pJournalManager);
    for (const auto& pManager : m_deviceCommandSetManagers)
        pManager->InitJournalManager(pJournalManager);
    return TRUE;
}

BOOL CProtocolStackBase::ResetJournalManager()
{
    // The stack drops its own pointer first, then has the managers below drop theirs. Commands
    // that a derived class keeps must be reset by that class.
    m_pJournalManager = nullptr;
    for (const auto& pManager : m_interfaceManagers)
        pManager->ResetJournalManager();
    for (const auto& pManager : m_deviceCommandSetManagers)
        pManager->ResetJournalManager();
    return TRUE;
}

BOOL CProtocolStackBase::InitErrorHandling()
{
    // A new object replaces the old one, and the producer set earlier goes with it;
    // InitErrorProducer has to follow.
    m_pErrorHandling = std::make_unique<CErrorHandling>();
    return TRUE;
}

BOOL CProtocolStackBase::InitErrorProducer(const char* producerName)
{
    // After DeleteErrorHandling there is nothing to hold the producer, so the call fails until a
    // handling exists again.
    if (!m_pErrorHandling)
        return FALSE;
    CErrorProducer producer;
    producer.Init(PROTOCOL_STACK_LAYER, producerName);
    return m_pErrorHandling->SetErrorProducer(&producer);
}

BOOL CProtocolStackBase::DeleteErrorHandling()
{
    m_pErrorHandling.reset();
    return TRUE;
}

void CProtocolStackBase::SetInstanceKey(LONG instanceKey)
{
    // The key is handed to managers when they are made, and IsEqual compares it. Set it before the
    // first registration, since managers already in the lists are not told of a change.
    m_instanceKey = instanceKey;
}

BOOL CProtocolStackBase::IsInterfaceSupported(const std::string&) const { return FALSE; }
BOOL CProtocolStackBase::IsDeviceSupported(const std::string&) const { return FALSE; }

BOOL CProtocolStackBase::IsGatewayLocked() const
{
    // An interface gateway decides alone; the device gateway is asked only when there is none. A
    // stack without gateways counts as not locked.
    if (m_pInterfaceGateway)
        return m_pInterfaceGateway->IsLocked();
    if (m_pDeviceGateway)
        return m_pDeviceGateway->IsLocked();
    return FALSE;
}

// ---- Gateway parameters ---------------------------------------------------------------------

BOOL CProtocolStackBase::SetGatewayParameter(const std::string& name, const void* pData,
                                             DWORD size)
{
    // The parameter methods look the gateway up on each call, so a replaced gateway is used at
    // once. They pass no error record, so FALSE can mean either a missing gateway or a refusal by
    // it.
    CGateway* pGateway = ParameterGateway(*this);
    return pGateway ? pGateway->SetParameter(name, pData, size, nullptr) : FALSE;
}

BOOL CProtocolStackBase::SetGatewayParameterString(const std::string& name,
                                                   const std::string& text)
{
    CGateway* pGateway = ParameterGateway(*this);
    return pGateway ? pGateway->SetParameterString(name, text, nullptr) : FALSE;
}

BOOL CProtocolStackBase::GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size)
{
    CGateway* pGateway = ParameterGateway(*this);
    return pGateway ? pGateway->GetParameter(name, pBuffer, size, nullptr) : FALSE;
}

BOOL CProtocolStackBase::GetGatewayParameterString(const std::string& name, std::string* pText)
{
    CGateway* pGateway = ParameterGateway(*this);
    return pGateway ? pGateway->GetParameterString(name, pText, nullptr) : FALSE;
}

// ---- Time-outs and gateways -----------------------------------------------------------------

BOOL CProtocolStackBase::ReadPortTimeout(CInterfaceManagerBase* pInterfaceManager,
                                         HANDLE hInterfaceHandle)
{
    // The value goes straight into the default time-out that ExecuteCommand lends to commands
    // without their own. If the settings cannot be read, the former default stays in force.
    return ReadSettingsTimeout(pInterfaceManager, hInterfaceHandle,
                               &CInterfaceManagerBase::GetPortSettings, &m_defaultTimeout);
}

BOOL CProtocolStackBase::ReadDeviceTimeout(CDeviceCommandSetManagerBase* pDeviceManager,
                                           HANDLE hDeviceHandle)
{
    // Reads into the same default as ReadPortTimeout, so whichever of the two succeeded last
    // decides.
    return ReadSettingsTimeout(pDeviceManager, hDeviceHandle,
                               &CDeviceCommandSetManagerBase::GetProtocolStackSettings,
                               &m_defaultTimeout);
}

BOOL CProtocolStackBase::PassTimeoutToDeviceGateway(CDeviceCommandSetManagerBase* pDeviceManager,
                                                    HANDLE hDeviceHandle, DWORD timeout)
{
    if (!m_pDeviceGateway || !pDeviceManager)
        return FALSE;
    return m_pDeviceGateway->SetGatewayTimeout(pDeviceManager, hDeviceHandle,
                                               static_cast<WORD>(timeout));
}

BOOL CProtocolStackBase::DeleteInterfaceGateway()
{
    m_pInterfaceGateway.reset();
    return TRUE;
}

BOOL CProtocolStackBase::DeleteDeviceGateway()
{
    m_pDeviceGateway.reset();
    return TRUE;
}

void CProtocolStackBase::SetInterfaceGateway(std::unique_ptr<CGateway> pGateway)
{
    // The assignment deletes the gateway held before. Null is allowed and leaves the stack without
    // an interface gateway.
    m_pInterfaceGateway = std::move(pGateway);
}

void CProtocolStackBase::SetDeviceGateway(std::unique_ptr<CGateway> pGateway)
{
    m_pDeviceGateway = std::move(pGateway);
}
