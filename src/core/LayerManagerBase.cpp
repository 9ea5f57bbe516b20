/*
 * Supplies the fallback behaviour of the layer managers: a derived manager overrides the
 * operations it supports, and a call to one it does not override is refused with FALSE or a null
 * handle. The real work here is small. Constructors fix the layer id and create the error
 * handling, IsCommandOfLayer compares a command's layer with that id, and RunExchange lets a
 * sequence of frames run against an interface manager. In that last path control goes from the
 * manager to the steps, and from them through CPortExchangeByCalls back into the manager's virtual
 * ResetPort and ExecuteCommand.
 */
#include "core/LayerManagerBase.h"

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"

// The second argument has to be the direct base from the class declaration, because run-time class
// checks follow this chain upwards. Creation by run-time class uses the default constructor, which
// is why the classes keep one beside the constructor that takes a key.
IMPLEMENT_DYNCREATE(CLayerManagerBase, CObject)
IMPLEMENT_DYNCREATE(CInterfaceManagerBase, CLayerManagerBase)
IMPLEMENT_DYNCREATE(CProtocolStackManagerBase, CLayerManagerBase)
IMPLEMENT_DYNCREATE(CDeviceCommandSetManagerBase, CLayerManagerBase)
IMPLEMENT_DYNCREATE(CVirtualCommandSet_ManagerBase, CLayerManagerBase)

// ---- CLayerManagerBase ----------------------------------------------------------------------

CLayerManagerBase::CLayerManagerBase() : CLayerManagerBase(0) {}

// The layer id is still NO_LAYER while this runs; the constructor of each layer's base assigns the
// real id afterwards. Code added here must therefore not depend on m_layerId. The default
// constructor comes through here with key 0.
CLayerManagerBase::CLayerManagerBase(LONG instanceKey) : m_instanceKey(instanceKey)
{
    // The layer's manager registers its producer later, through its own InitErrorHandling.
    CLayerManagerBase::DeleteErrorHandling();
    // Created at once, so that a derived constructor already finds a handling object behind the
    // pointer.
    m_pErrorHandling = std::make_unique<CErrorHandling>();
}

// Defined here and not in the header, because the header only forward-declares CErrorHandling and
// the unique_ptr needs the complete type to delete it.
CLayerManagerBase::~CLayerManagerBase() = default;

void CLayerManagerBase::Serialize(CArchive&) {}

// The two overloads are independent: the one without a handle has no result, so its caller cannot
// tell that nothing was bound, while the one with a handle answers FALSE. A derived class that
// declares just one of them hides the other for calls made through the derived type.
void CLayerManagerBase::InitJournalManager(CJournalManagerBase*) {}
BOOL CLayerManagerBase::InitJournalManager(HANDLE, CJournalManagerBase*) { return FALSE; }
void CLayerManagerBase::ResetJournalManager() {}
BOOL CLayerManagerBase::ResetJournalManager(HANDLE) { return FALSE; }
// Refuses a null command and a valid one alike, without looking at the command's layer or passing
// it to a lower manager. Routing by layer is up to the override.
BOOL CLayerManagerBase::ExecuteCommand(CCommandRoot*, HANDLE, HANDLE) { return FALSE; }
// The string behind the pointer is left as it was, so its content means nothing after FALSE.
BOOL CLayerManagerBase::GetCommandInfo(HANDLE, LayerId, std::string*) { return FALSE; }
// Unlike its neighbours this reports success, although the value is not stored anywhere. TRUE from
// here therefore means only that nothing objected, not that work on the handle was stopped.
BOOL CLayerManagerBase::SetAbort(HANDLE, LONG) { return TRUE; }

// Replaces the handling object with a fresh one, so it can be called repeatedly. Raw pointers to
// the previous object dangle afterwards, and a producer has to be registered again on the new one.
BOOL CLayerManagerBase::InitErrorHandling()
{
    // The class name in front switches off virtual dispatch: even when a derived manager overrides
    // DeleteErrorHandling, only the base's own pointer is released here.
    CLayerManagerBase::DeleteErrorHandling();
    // The old object is already gone at this point. If the allocation throws, the member stays
    // null and does not keep the earlier handling.
    m_pErrorHandling = std::make_unique<CErrorHandling>();
    return TRUE;
}

// Leaves m_pErrorHandling null until the next InitErrorHandling, so code that uses the member in
// between has to expect null. A second call in a row does nothing and still answers TRUE.
BOOL CLayerManagerBase::DeleteErrorHandling()
{
    m_pErrorHandling.reset();
    return TRUE;
}

// An unsupported parameter is signalled by the flag alone. The error object keeps whatever it held
// before the call, so a caller should not take an old entry in it for the reason of this FALSE.
BOOL CLayerManagerBase::SetParameterString(LayerId, HANDLE, const std::string&, const std::string&,
                                           CErrorInfo*)
{
    return FALSE;
}

BOOL CLayerManagerBase::SetParameter(LayerId, HANDLE, const std::string&, const void*, DWORD,
                                     CErrorInfo*)
{
    return FALSE;
}

// Does not fall back to SetParameterString. A manager that overrides only that one still refuses
// the reentrant call, so the two have to be overridden separately.
BOOL CLayerManagerBase::SetParameterStringReentrant(LayerId, HANDLE, const std::string&,
                                                    const std::string&, CErrorInfo*)
{
    return FALSE;
}

// The buffer is not filled or zeroed, whatever size is given; the caller has to check the flag
// before it reads the bytes.
BOOL CLayerManagerBase::GetParameter(LayerId, HANDLE, const std::string&, void*, DWORD, CErrorInfo*)
{
    return FALSE;
}

// Independent of GetParameter: overriding the binary read does not make the text read work.
BOOL CLayerManagerBase::GetParameterString(LayerId, HANDLE, const std::string&, std::string*, CErrorInfo*)
{
    return FALSE;
}

// The out pointer is not set to null here, in contrast to GetJournalManager further down. A caller
// that passes an uninitialised variable must not use it after FALSE.
BOOL CLayerManagerBase::GetLayerManager(HANDLE, LayerId, CLayerManagerBase**) { return FALSE; }

// Tells a manager whether a command belongs to its own layer. With m_layerId at INTERFACE_LAYER, a
// command whose GetLayerId gives INTERFACE_LAYER yields TRUE and one with PROTOCOL_STACK_LAYER
// yields FALSE. A plain CLayerManagerBase still has NO_LAYER and so matches only commands that
// report NO_LAYER.
BOOL CLayerManagerBase::IsCommandOfLayer(const CCommandRoot* pCommand) const
{
    // Has to come before the comparison, which reads the layer through the pointer. It also lets
    // callers ask about a command without testing it first.
    if (!pCommand)
        return FALSE;
    return pCommand->GetLayerId() == m_layerId ? TRUE : FALSE;
}

// Names and texts of the interfaces below.
using Name = const std::string&;

// ---- CInterfaceManagerBase ------------------------------------------------------------------

CInterfaceManagerBase::CInterfaceManagerBase() : CInterfaceManagerBase(0) {}

CInterfaceManagerBase::CInterfaceManagerBase(LONG instanceKey) : CLayerManagerBase(instanceKey)
{
    // Assigned in the body because the member belongs to the base class and cannot stand in this
    // initialiser list. Managers derived from this class inherit the id, and with it the right
    // answers from IsLayer and IsCommandOfLayer.
    m_layerId = INTERFACE_LAYER;
}

BOOL CInterfaceManagerBase::InitAllInterfaces(CErrorInfo*) { return FALSE; }
// The filter variant does not drop the filter and try InitInterface instead; each way of
// registering needs its own override.
BOOL CInterfaceManagerBase::InitInterfaceWithDeviceFilter(Name, Name, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::InitInterface(Name, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::InitBaudrateSelection(Name, const CDWordArray&, CErrorInfo*)
{
    return FALSE;
}
BOOL CInterfaceManagerBase::InitDefaultPortSettings(Name, DWORD, DWORD, CErrorInfo*)
{
    return FALSE;
}
BOOL CInterfaceManagerBase::UpdateInterface(Name) { return FALSE; }
// Failure shows in the handle itself, since there is no separate flag: null is the value for no
// handle, and callers test for it before they go on.
HANDLE CInterfaceManagerBase::OpenInterfacePort(Name, Name, CErrorInfo*) { return nullptr; }
BOOL CInterfaceManagerBase::CloseInterfacePort(HANDLE, CErrorInfo*) { return FALSE; }
// FALSE here even though the base has no ports to close, so a caller cannot read it as proof that
// some port stayed open.
BOOL CInterfaceManagerBase::CloseAllInterfacePorts(CErrorInfo*) { return FALSE; }
// The base keeps no handles and still answers FALSE, the reply that means some handle is in use.
// Code that waits for TRUE before it shuts down depends on the override.
BOOL CInterfaceManagerBase::AreAllHandlesFree() { return FALSE; }
BOOL CInterfaceManagerBase::GetHandle(Name, Name, HANDLE*, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::ResetPort(HANDLE, CErrorInfo*) { return FALSE; }
// Works in the base as it stands, because the adapter calls back into this object's virtual
// methods and so reaches the derived manager's ResetPort and ExecuteCommand. The handle is not
// checked here; a bad one shows up in the results of the single steps. The outcome is the one that
// the steps return.
BOOL CInterfaceManagerBase::RunExchange(HANDLE hInterfaceHandle, HANDLE hTransaction,
                                        CPortExchangeSteps& steps)
{
    // The adapter lives on the stack and holds a reference to this manager, so the steps may use
    // the port only until Run returns and must not keep its address.
    CPortExchangeByCalls port(*this, hInterfaceHandle, hTransaction);
    return steps.Run(port);
}

BOOL CPortExchangeByCalls::ResetPort()
{
    // The adapter holds a general layer manager, whose interface has no ResetPort. This virtual
    // query finds the one kind that has it; over a manager of another layer the result is null and
    // the reset is answered with FALSE.
    CInterfaceManagerBase* pInterfaceManager = m_manager.AsInterfaceManager();
    // No error object is handed on, so a failed reset reaches the steps as a bare FALSE without
    // its reason.
    return pInterfaceManager ? pInterfaceManager->ResetPort(m_hHandle, nullptr) : FALSE;
}

// Sends each frame with the handle and transaction fixed at construction, so the frames of one
// exchange share a transaction. The manager may be of any layer here, since ExecuteCommand is
// declared on the common base. A null command is passed on unchecked.
BOOL CPortExchangeByCalls::ExecuteCommand(CCommandRoot* pCommand)
{
    return m_manager.ExecuteCommand(pCommand, m_hHandle, m_hTransaction);
}
// Neither the baud rate nor the timeout is written, so values the caller put there beforehand
// survive a FALSE.
BOOL CInterfaceManagerBase::GetDefaultPortSettings(Name, DWORD*, DWORD*, CErrorInfo*)
{
    return FALSE;
}
BOOL CInterfaceManagerBase::SetDefaultPortSettings(Name, DWORD, DWORD, CErrorInfo*)
{
    return FALSE;
}
BOOL CInterfaceManagerBase::HasInterface(Name) { return FALSE; }
// The array is not emptied on refusal. Names from an earlier query stay in it, and a caller that
// goes by its size alone would take them for the answer.
BOOL CInterfaceManagerBase::GetInterfaceNameSelection(CStringArray*, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::GetPortNameSelection(Name, CStringArray*, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::GetBaudrateSelection(Name, Name, CDWordArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL CInterfaceManagerBase::GetPortSettings(HANDLE, DWORD*, DWORD*, CErrorInfo*) { return FALSE; }
// The values are not compared with current settings, so onlyIfChanged has no effect: even a
// request that would change nothing gets FALSE.
BOOL CInterfaceManagerBase::SetPortSettings(HANDLE, DWORD, DWORD, BOOL, CErrorInfo*)
{
    return FALSE;
}
BOOL CInterfaceManagerBase::GetInterfaceName(HANDLE, std::string*, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::GetPortName(HANDLE, std::string*, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::StartTracing(HANDLE, Name, CErrorInfo*) { return FALSE; }
BOOL CInterfaceManagerBase::StopTracing(HANDLE, CErrorInfo*) { return FALSE; }
// Callers must test for null before they use the result. A derived manager has to override this to
// give out an object of its own class.
CInterfaceManagerBase* CInterfaceManagerBase::CreateInstance() { return nullptr; }

// ---- CProtocolStackManagerBase --------------------------------------------------------------

CProtocolStackManagerBase::CProtocolStackManagerBase() : CProtocolStackManagerBase(0) {}

CProtocolStackManagerBase::CProtocolStackManagerBase(LONG instanceKey)
    : CLayerManagerBase(instanceKey)
{
    // Runs after the base constructor, replacing NO_LAYER; from here on commands of the protocol
    // stack layer count as this manager's own.
    m_layerId = PROTOCOL_STACK_LAYER;
}

BOOL CProtocolStackManagerBase::InitAllProtocolStacks(CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::InitGatewayProtocolStack(Name, Name, Name, CErrorInfo*)
{
    return FALSE;
}
// The three InitProtocolStack overloads differ in the number of names and do not forward to one
// another with defaults. Overriding one leaves the other two refusing, and hides them for calls
// through the derived type.
BOOL CProtocolStackManagerBase::InitProtocolStack(Name, Name, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::InitProtocolStack(Name, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::InitProtocolStack(Name, Name, Name, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::InitBaudrateSelection(Name, Name, const CDWordArray&, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::InitDefaultPortSettings(Name, Name, DWORD, DWORD, CErrorInfo*)
{
    return FALSE;
}

// Gives back no handle and does not touch the communication handle passed in, which therefore
// remains the caller's to close.
HANDLE CProtocolStackManagerBase::OpenGateway(Name, Name, HANDLE, CErrorInfo*) { return nullptr; }
HANDLE CProtocolStackManagerBase::OpenProtocolStack(Name, Name, Name, CErrorInfo*)
{
    return nullptr;
}
BOOL CProtocolStackManagerBase::CloseGateway(HANDLE, HANDLE, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::CloseProtocolStack(HANDLE, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::CloseAllGateways(HANDLE, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::CloseAllProtocolStacks(CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::AreAllHandlesFree() { return FALSE; }
// FALSE without looking at the handle or the hop count, so a chain counts as not open until a
// derived manager can confirm it.
BOOL CProtocolStackManagerBase::IsOpenDownToInterface(HANDLE, int) { return FALSE; }

BOOL CProtocolStackManagerBase::GetHandle(Name, Name, Name, HANDLE*, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::GetGatewayHandle(Name, Name, const CLayerParameterStack*, HANDLE*,
                                                 CErrorInfo*)
{
    return FALSE;
}
// The communication handle behind the pointer stays unwritten; only after TRUE may it be used for
// a call to a lower layer.
BOOL CProtocolStackManagerBase::GetGatewayCommunicationHandle(HANDLE, HANDLE*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetDefaultPortSettings(Name, Name, DWORD*, DWORD*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::IsProtocolStackName(Name) { return FALSE; }
BOOL CProtocolStackManagerBase::SetDefaultPortSettings(Name, Name, DWORD, DWORD, CErrorInfo*)
{
    return FALSE;
}

BOOL CProtocolStackManagerBase::GetGatewayDeviceProtocolStackNameSelection(Name, Name,
                                                                           CStringArray*,
                                                                           CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetProtocolStackNameSelection(CStringArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetInterfaceNameSelection(Name, CStringArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetPortNameSelection(Name, Name, CStringArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetBaudrateSelection(Name, Name, Name, CDWordArray*, CErrorInfo*)
{
    return FALSE;
}
// The result word is not set, so the returned flag and the value behind the pointer must be kept
// apart: FALSE means that no value was delivered, not that the value is zero.
BOOL CProtocolStackManagerBase::QueryProtocolStack(Name, DWORD*, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::GetGatewayProtocolStackNameSelection(CStringArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetDeviceNameSelection(Name, CStringArray*, CErrorInfo*)
{
    return FALSE;
}

BOOL CProtocolStackManagerBase::GetProtocolStackSettings(HANDLE, DWORD*, DWORD*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::SetProtocolStackSettings(HANDLE, DWORD, DWORD, BOOL, CErrorInfo*)
{
    return FALSE;
}
// The DWORD and WORD forms have different names and are no overloads, so the width is chosen by
// the call and not by the argument's type. An override of one does not serve the other.
BOOL CProtocolStackManagerBase::ForwardToStack(HANDLE, DWORD, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::ForwardWordToStack(HANDLE, WORD, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::GetProtocolStackName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetGatewayDeviceName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetInterfaceName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetPortName(HANDLE, std::string*, CErrorInfo*) { return FALSE; }

BOOL CProtocolStackManagerBase::StartTracing(HANDLE, Name, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::StopTracing(HANDLE, CErrorInfo*) { return FALSE; }
// The pointer is neither stored nor deleted. After this FALSE the caller still holds the manager
// exactly as before the call.
BOOL CProtocolStackManagerBase::AddInterfaceManager(Name, CInterfaceManagerBase*) { return FALSE; }
BOOL CProtocolStackManagerBase::GetInterfaceManager(Name, Name, CInterfaceManagerBase**)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::AddDeviceProtocolStackManager(Name, Name,
                                                              CProtocolStackManagerBase*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::GetDeviceProtocolStackManager(Name, Name, Name,
                                                              CProtocolStackManagerBase**)
{
    return FALSE;
}
CProtocolStackManagerBase* CProtocolStackManagerBase::CreateInstance() { return nullptr; }

// A null journal handle comes back without the file name being looked at, so no file is created or
// opened by this call.
HANDLE CProtocolStackManagerBase::OpenJournal(HANDLE, Name, CErrorInfo*) { return nullptr; }
BOOL CProtocolStackManagerBase::CloseJournal(HANDLE, HANDLE, CErrorInfo*) { return FALSE; }
HANDLE CProtocolStackManagerBase::BeginTransaction(HANDLE, HANDLE, CErrorInfo*) { return nullptr; }
BOOL CProtocolStackManagerBase::EndTransaction(HANDLE, HANDLE, CErrorInfo*) { return FALSE; }
// The command is neither read nor kept, so the caller's object can go away right after the call.
BOOL CProtocolStackManagerBase::AddCommandToJournal(HANDLE, HANDLE, CCommandRoot*, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::AddTextToJournal(HANDLE, HANDLE, Name, CErrorInfo*)
{
    return FALSE;
}
BOOL CProtocolStackManagerBase::StartJournalTime(HANDLE, CErrorInfo*) { return FALSE; }
BOOL CProtocolStackManagerBase::ResetJournalTime(HANDLE, CErrorInfo*) { return FALSE; }
// FALSE does not prove that entries exist: the base has no list and gives this answer for any
// handle, null included.
BOOL CProtocolStackManagerBase::IsJournalListEmpty(HANDLE) { return FALSE; }
// The one refusal here that also writes its out parameter: the caller gets null together with
// FALSE, so either of them can be tested to choose another journal manager.
BOOL CProtocolStackManagerBase::GetJournalManager(HANDLE, CJournalManagerBase** ppJournalManager)
{
    // The out pointer is optional; without this test, a caller interested only in the flag would
    // cause a write through null.
    if (ppJournalManager)
        *ppJournalManager = nullptr;
    return FALSE;
}

// ---- CDeviceCommandSetManagerBase -----------------------------------------------------------

CDeviceCommandSetManagerBase::CDeviceCommandSetManagerBase() : CDeviceCommandSetManagerBase(0) {}

CDeviceCommandSetManagerBase::CDeviceCommandSetManagerBase(LONG instanceKey)
    : CLayerManagerBase(instanceKey)
{
    // Gives the device command set manager its identity; the instance key was already stored by
    // the base constructor and is not affected.
    m_layerId = DEVICE_COMMAND_SET_LAYER;
}

using DCSBase = CDeviceCommandSetManagerBase;
BOOL DCSBase::InitAllDevices(CErrorInfo*) { return FALSE; }
// The four InitDevice overloads take from four names down to one. The shorter ones do not fill in
// the missing names and call the longest, so a derived manager decides for each form separately.
BOOL DCSBase::InitDevice(Name, Name, Name, Name, CErrorInfo*) { return FALSE; }
BOOL DCSBase::InitDevice(Name, Name, Name, CErrorInfo*) { return FALSE; }
BOOL DCSBase::InitDevice(Name, Name, CErrorInfo*) { return FALSE; }
BOOL DCSBase::InitDevice(Name, CErrorInfo*) { return FALSE; }
BOOL DCSBase::InitBaudrateSelection(Name, Name, Name, const CDWordArray&, CErrorInfo*)
{
    return FALSE;
}
BOOL DCSBase::InitDefaultPortSettings(Name, Name, Name, DWORD, DWORD, CErrorInfo*)
{
    return FALSE;
}
// Opening over an existing protocol stack handle and opening by four names are separate paths;
// neither is built on the other. Both signal failure by a null handle.
HANDLE DCSBase::OpenDevice(Name, HANDLE, CErrorInfo*) { return nullptr; }
HANDLE DCSBase::OpenDevice(Name, Name, Name, Name, CErrorInfo*) { return nullptr; }
BOOL DCSBase::CloseDevice(HANDLE, HANDLE, CErrorInfo*) { return FALSE; }
// CloseDeviceAndLowerLayers is not virtual and forwards to this method, so an override here
// changes the behaviour of both names.
BOOL DCSBase::CloseDeviceAndProtocolStack(HANDLE, CErrorInfo*) { return FALSE; }
// A caller that closes a stack once no device uses it would read this FALSE as permission to
// close. A manager that opens devices over stacks therefore has to override it.
BOOL DCSBase::IsProtocolStackHandleInUse(HANDLE) { return FALSE; }
BOOL DCSBase::IsOpenDownToInterface(HANDLE, int) { return FALSE; }
BOOL DCSBase::CloseAllDevices(HANDLE, CErrorInfo*) { return FALSE; }
BOOL DCSBase::CloseAllDevicesAndProtocolStacks(CErrorInfo*) { return FALSE; }
BOOL DCSBase::AreAllHandlesFree() { return FALSE; }
BOOL DCSBase::GetHandle(Name, Name, Name, Name, HANDLE*, CErrorInfo*) { return FALSE; }
// The handle variable is not cleared, so a stale handle in it would pass for a valid one if the
// flag were ignored.
BOOL DCSBase::GetProtocolStackHandle(HANDLE, HANDLE*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetDefaultPortSettings(Name, Name, Name, DWORD*, DWORD*, CErrorInfo*)
{
    return FALSE;
}
BOOL DCSBase::HasDevice(Name) { return FALSE; }
BOOL DCSBase::GetDeviceNameSelection(CStringArray*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetProtocolStackNameSelection(Name, CStringArray*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetInterfaceNameSelection(Name, Name, CStringArray*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetPortNameSelection(Name, Name, Name, CStringArray*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetBaudrateSelection(Name, Name, Name, Name, CDWordArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL DCSBase::GetProtocolStackSettings(HANDLE, DWORD*, DWORD*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::SetProtocolStackSettings(HANDLE, DWORD, DWORD, BOOL, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetDeviceName(HANDLE, std::string*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetProtocolStackName(HANDLE, std::string*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetInterfaceName(HANDLE, std::string*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::GetPortName(HANDLE, std::string*, CErrorInfo*) { return FALSE; }
BOOL DCSBase::StartTracing(HANDLE, Name, CErrorInfo*) { return FALSE; }
BOOL DCSBase::StopTracing(HANDLE, CErrorInfo*) { return FALSE; }
// Registering a manager below fails without any ownership passing, and the matching lookup leaves
// its out pointer unwritten, so a refused registration cannot be detected by looking at that
// pointer.
BOOL DCSBase::AddInterfaceManager(Name, Name, CInterfaceManagerBase*) { return FALSE; }
BOOL DCSBase::GetInterfaceManager(Name, Name, Name, CInterfaceManagerBase**) { return FALSE; }
BOOL DCSBase::AddProtocolStackManager(Name, CProtocolStackManagerBase*) { return FALSE; }
BOOL DCSBase::GetProtocolStackManager(Name, Name, CProtocolStackManagerBase**) { return FALSE; }
CDeviceCommandSetManagerBase* DCSBase::CreateInstance() { return nullptr; }

// ---- CVirtualCommandSet_ManagerBase ---------------------------------------------------------

CVirtualCommandSet_ManagerBase::CVirtualCommandSet_ManagerBase()
{
    // This class has no constructor that takes a key, so the base's default one has run before
    // this line and the instance key is 0.
    m_layerId = VIRTUAL_COMMAND_SET_LAYER;
}

// The form with a port name and the one without are independent; the shorter one does not pick a
// port and call this one.
BOOL CVirtualCommandSet_ManagerBase::InitVirtualDevice(Name, Name, Name, Name, Name, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::InitVirtualDevice(Name, Name, Name, Name, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::InitBaudrateSelection(Name, Name, Name, Name,
                                                           const CDWordArray&, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::InitDefaultPortSettings(Name, Name, Name, Name, DWORD, DWORD,
                                                             CErrorInfo*)
{
    return FALSE;
}

// The communication handle is not adopted: after the null result it is still open or closed as it
// was before, and its owner remains responsible for it.
HANDLE CVirtualCommandSet_ManagerBase::OpenVirtualDevice(Name, Name, HANDLE, CErrorInfo*)
{
    return nullptr;
}
HANDLE CVirtualCommandSet_ManagerBase::OpenVirtualDevice(Name, Name, Name, Name, Name, CErrorInfo*)
{
    return nullptr;
}
BOOL CVirtualCommandSet_ManagerBase::CloseVirtualDevice(HANDLE, HANDLE, CErrorInfo*)
{
    return FALSE;
}
// Does not try CloseVirtualDevice first, so after FALSE neither the virtual device nor anything
// below it has been closed by this call.
BOOL CVirtualCommandSet_ManagerBase::CloseVirtualDeviceAndLowerLayers(HANDLE, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::CloseAllVirtualDevices(HANDLE, CErrorInfo*) { return FALSE; }
BOOL CVirtualCommandSet_ManagerBase::CloseAllVirtualDevicesAndLowerLayers(CErrorInfo*)
{
    return FALSE;
}
// As in the lower layers, FALSE is given although the base tracks no handles, so only an override
// can report that the layer is idle.
BOOL CVirtualCommandSet_ManagerBase::AreAllHandlesFree() { return FALSE; }

BOOL CVirtualCommandSet_ManagerBase::GetDefaultPortSettings(Name, Name, Name, Name, DWORD*, DWORD*,
                                                            CErrorInfo*)
{
    return FALSE;
}
// Nothing is appended and nothing removed. An empty selection and an unsupported one can be told
// apart only by the flag.
BOOL CVirtualCommandSet_ManagerBase::GetVirtualDeviceNameSelection(CStringArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetDeviceNameSelection(Name, CStringArray*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetProtocolStackNameSelection(Name, Name, CStringArray*,
                                                                   CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetInterfaceNameSelection(Name, Name, Name, CStringArray*,
                                                               CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetPortNameSelection(Name, Name, Name, Name, CStringArray*,
                                                          CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetBaudrateSelection(Name, Name, Name, Name, Name,
                                                          CDWordArray*, CErrorInfo*)
{
    return FALSE;
}

// Both out values keep their earlier content, so a caller that reads settings in order to change
// one of them and write both back must stop at FALSE.
BOOL CVirtualCommandSet_ManagerBase::GetVirtualDeviceSettings(HANDLE, DWORD*, DWORD*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::SetVirtualDeviceSettings(HANDLE, DWORD, DWORD, BOOL,
                                                              CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetVirtualDeviceName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetDeviceName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetProtocolStackName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetInterfaceName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetPortName(HANDLE, std::string*, CErrorInfo*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::StartTracing(HANDLE, Name, CErrorInfo*) { return FALSE; }
BOOL CVirtualCommandSet_ManagerBase::StopTracing(HANDLE, CErrorInfo*) { return FALSE; }

BOOL CVirtualCommandSet_ManagerBase::AddInterfaceManager(Name, Name, Name, CInterfaceManagerBase*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetInterfaceManager(Name, Name, Name, Name,
                                                         CInterfaceManagerBase**)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::AddProtocolStackManager(Name, Name, CProtocolStackManagerBase*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetProtocolStackManager(Name, Name, Name,
                                                             CProtocolStackManagerBase**)
{
    return FALSE;
}
// As with the other registrations, the pointer is not retained, and a later
// GetDeviceCommandSetManager for the same name still answers FALSE.
BOOL CVirtualCommandSet_ManagerBase::AddDeviceCommandSetManager(Name, CDeviceCommandSetManagerBase*)
{
    return FALSE;
}
BOOL CVirtualCommandSet_ManagerBase::GetDeviceCommandSetManager(Name, Name,
                                                                CDeviceCommandSetManagerBase**)
{
    return FALSE;
}
// Null again stands for no instance, so code that creates managers through this base has to handle
// that result before it registers the new one.
CVirtualCommandSet_ManagerBase* CVirtualCommandSet_ManagerBase::CreateInstance() { return nullptr; }
