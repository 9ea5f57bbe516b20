/*
 * Passes protocol stack and gateway operations on to the stack manager, with a null check on the
 * manager in front of each forward. Opening calls turn the handle they get back into an out value
 * plus a BOOL. Journals involve two objects: a journal manager that the model makes on first use,
 * and the stack manager, which must be bound to it for a handle before a journal is opened on that
 * handle. The second class keeps one handle in m_hCurrent and feeds it to the handle-based
 * operations of the first, clearing it after a successful close.
 */
#include "model/ProtocolStackCommunicationModel.h"

#include "core/ErrorInfo.h"
#include "core/ErrorTexts.h"
#include "core/JournalManager.h"
#include "core/LayerParameter.h"
#include "dialogs/ProtocolStackDialogManager.h"
#include "protocol/ProtocolStackManager.h"

// Instantiates the shared base in this source file, where the manager, dialog manager and journal
// manager are complete types; the model's header only forward-declares them.
template class TManagerModelBase<ISearchCommunicationModel, CProtocolStackManager,
                                 CProtocolStackDialogManager, CJournalManager>;

// Defaulted here and not in the header, so that the types the base's pointers own are complete at
// this point.
CProtocolStackCommunicationModelBase::CProtocolStackCommunicationModelBase() = default;

CProtocolStackCommunicationModelBase::~CProtocolStackCommunicationModelBase()
{
    // The order is deliberate: the dialogs work on the stack manager, and the stack manager has
    // been handed a raw pointer to the journal manager, so each object goes before the one it
    // refers to.
    m_pDialogManager.reset();
    m_pManager.reset();
    m_pJournalManager.reset();
}

namespace
{
// The handle an open delivered: written when asked for, TRUE when there is one.
BOOL DeliverStackHandle(HANDLE handle, HANDLE* pHandle)
{
    *pHandle = handle;
    // A failed open has already written its 0 by now, so the caller's variable does not keep an
    // older handle: with 0x20 in it before, a failure leaves 0 and answers FALSE. The pointer is
    // not tested here; each caller does that first.
    return handle ? TRUE : FALSE;
}
} // namespace

// Opens a stack by its three names. The manager returns the new handle directly, and
// DeliverStackHandle splits it into the out value and the BOOL.
BOOL CProtocolStackCommunicationModelBase::OpenProtocolStack(const std::string& protocolStackName,
                                                             const std::string& interfaceName,
                                                             const std::string& portName,
                                                             HANDLE* pHandle,
                                                             CErrorInfo* pErrorInfo)
{
    // The pointer is tested before anything is opened: a stack opened with nowhere to put its
    // handle would leave the caller nothing to close it by. Nothing is written to pErrorInfo on
    // this path.
    if (!m_pManager || !pHandle)
        return FALSE;
    return DeliverStackHandle(
        m_pManager->OpenProtocolStack(protocolStackName, interfaceName, portName, pErrorInfo), pHandle);
}

// Does not look at the handle itself. CloseCurrentProtocolStack passes its stored handle even when
// that is null, so the answer for a null handle is the manager's.
BOOL CProtocolStackCommunicationModelBase::CloseProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseProtocolStack(handle, pErrorInfo) : FALSE;
}

// CProtocolStackCommunicationModel overrides this to forget its default handle as well, so a call
// through the virtual method keeps m_hCurrent in step.
BOOL CProtocolStackCommunicationModelBase::CloseAllProtocolStacks(CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseAllProtocolStacks(pErrorInfo) : FALSE;
}

// Opens a gateway on top of a communication that is already there. CloseGateway asks for
// hCommunication again, and GetGatewayCommunicationHandle can look it up from the gateway handle.
BOOL CProtocolStackCommunicationModelBase::OpenGateway(const std::string& protocolStackName,
                                                       const std::string& deviceName,
                                                       HANDLE hCommunication, HANDLE* pHandle,
                                                       CErrorInfo* pErrorInfo)
{
    if (!m_pManager || !pHandle)
        return FALSE;
    return DeliverStackHandle(
        m_pManager->OpenGateway(protocolStackName, deviceName, hCommunication, pErrorInfo), pHandle);
}

// Needs both handles. A caller that kept only the gateway handle gets the other one first, as
// CloseCurrentGateway does.
BOOL CProtocolStackCommunicationModelBase::CloseGateway(HANDLE hGateway, HANDLE hCommunication,
                                                        CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseGateway(hGateway, hCommunication, pErrorInfo) : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::CloseAllGateways(HANDLE value, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseAllGateways(value, pErrorInfo) : FALSE;
}

// Finds the handle for a combination of names and opens nothing. pHandle goes to the manager
// untested, unlike in the opening calls, because here the manager receives the pointer itself and
// this method does not write through it.
BOOL CProtocolStackCommunicationModelBase::GetHandle(const std::string& protocolStackName,
                                                     const std::string& interfaceName,
                                                     const std::string& portName, HANDLE* pHandle,
                                                     CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetHandle(protocolStackName, interfaceName, portName, pHandle, pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetGatewayHandle(const std::string& protocolStackName,
                                                            const std::string& deviceName,
                                                            const CLayerParameterStack& layerParameters,
                                                            HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    // The manager takes the layer parameters by pointer. Since they arrive here as a reference,
    // that pointer is not null, and the stack stays the caller's.
    return m_pManager ? m_pManager->GetGatewayHandle(protocolStackName, deviceName, &layerParameters,
                                                     pHandle, pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetGatewayCommunicationHandle(HANDLE hGateway,
                                                                         HANDLE* pCommunication,
                                                                         CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetGatewayCommunicationHandle(hGateway, pCommunication, pErrorInfo)
                      : FALSE;
}

// Works by stack and interface name, so no open handle is needed; GetProtocolStackSettings is the
// counterpart for a handle.
BOOL CProtocolStackCommunicationModelBase::GetDefaultPortSettings(const std::string& protocolStackName,
                                                                  const std::string& interfaceName,
                                                                  DWORD* pBaudrate, DWORD* pTimeout,
                                                                  CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetDefaultPortSettings(protocolStackName, interfaceName, pBaudrate,
                                                           pTimeout, pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::SetDefaultPortSettings(const std::string& protocolStackName,
                                                                  const std::string& interfaceName,
                                                                  DWORD baudrate, DWORD timeout,
                                                                  CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->SetDefaultPortSettings(protocolStackName, interfaceName, baudrate,
                                                           timeout, pErrorInfo)
                      : FALSE;
}

// There is no error info to consult, so FALSE can mean an unknown name as well as a model without
// a manager.
BOOL CProtocolStackCommunicationModelBase::IsProtocolStackName(const std::string& name)
{
    return m_pManager ? m_pManager->IsProtocolStackName(name) : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::NoOperation()
{
    return FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetProtocolStackNameSelection(
    const std::string& gatewayProtocolStackName, const std::string& deviceName, CStringArray* pNames,
    CErrorInfo* pErrorInfo)
{
    // This overload ends in a manager method with a different name from the one the shorter
    // overload uses. Adding or dropping the two name arguments therefore changes the question
    // asked, not just its filter.
    return m_pManager ? m_pManager->GetGatewayDeviceProtocolStackNameSelection(
                            gatewayProtocolStackName, deviceName, pNames, pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetProtocolStackNameSelection(CStringArray* pNames,
                                                                         CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetProtocolStackNameSelection(pNames, pErrorInfo) : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::QueryProtocolStack(const std::string& protocolStackName,
                                                              DWORD* pValue, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->QueryProtocolStack(protocolStackName, pValue, pErrorInfo) : FALSE;
}

// The selections narrow step by step: a stack name gives the interfaces, stack and interface give
// the ports, and all three names give the baud rates. Each step expects the names chosen in the
// steps before it.
BOOL CProtocolStackCommunicationModelBase::GetInterfaceNameSelection(const std::string& protocolStackName,
                                                                     CStringArray* pNames,
                                                                     CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetInterfaceNameSelection(protocolStackName, pNames, pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetPortNameSelection(const std::string& protocolStackName,
                                                                const std::string& interfaceName,
                                                                CStringArray* pNames,
                                                                CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetPortNameSelection(protocolStackName, interfaceName, pNames,
                                                         pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetBaudrateSelection(const std::string& protocolStackName,
                                                                const std::string& interfaceName,
                                                                const std::string& portName,
                                                                CDWordArray* pBaudrates,
                                                                CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetBaudrateSelection(protocolStackName, interfaceName, portName,
                                                         pBaudrates, pErrorInfo)
                      : FALSE;
}

// Start of the gateway selections: a name from this list goes into GetDeviceNameSelection, and
// that name plus a device go into the longer GetProtocolStackNameSelection.
BOOL CProtocolStackCommunicationModelBase::GetGatewayProtocolStackNameSelection(CStringArray* pNames,
                                                                                CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetGatewayProtocolStackNameSelection(pNames, pErrorInfo) : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetDeviceNameSelection(
    const std::string& gatewayProtocolStackName, CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetDeviceNameSelection(gatewayProtocolStackName, pNames, pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate,
                                                                    DWORD* pTimeout,
                                                                    CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetProtocolStackSettings(handle, pBaudrate, pTimeout, pErrorInfo)
                      : FALSE;
}

// Nothing is compared here. Whether the settings differ from the present ones, and so whether
// onlyIfChanged suppresses the write, is left to the manager.
BOOL CProtocolStackCommunicationModelBase::SetProtocolStackSettings(HANDLE handle, DWORD baudrate,
                                                                    DWORD timeout, BOOL onlyIfChanged,
                                                                    CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->SetProtocolStackSettings(handle, baudrate, timeout, onlyIfChanged,
                                                             pErrorInfo)
                      : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::ForwardToStack(HANDLE handle, DWORD value,
                                                          CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->ForwardToStack(handle, value, pErrorInfo) : FALSE;
}

// The WORD form has its own name and is no overload of ForwardToStack, so the width sent does not
// depend on the type of the argument at the call.
BOOL CProtocolStackCommunicationModelBase::ForwardWordToStack(HANDLE handle, WORD value,
                                                              CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->ForwardWordToStack(handle, value, pErrorInfo) : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::GetGatewayName(HANDLE handle, std::string* pName,
                                                          CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetGatewayDeviceName(handle, pName, pErrorInfo) : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::SetLockTimeout(HANDLE handle, LONG value)
{
    // The value ends up in the manager's SetAbort, so do not take it for a time span.
    return m_pManager ? m_pManager->SetAbort(handle, value) : TRUE;
}

// Makes the journal manager once and hands out the same one from then on, whatever the handle. The
// model keeps ownership; callers get a plain pointer that lasts as long as the model.
CJournalManager* CProtocolStackCommunicationModelBase::EnsureJournalManager()
{
    if (!m_pJournalManager)
        m_pJournalManager = std::make_unique<CJournalManager>();
    return m_pJournalManager.get();
}

namespace
{
// Common path of the three journal openers: bind the journal manager to the handle, then let the
// callable open the journal. A refused binding ends it with a null handle before any journal
// exists.
template <class Open>
HANDLE OpenJournalOn(CProtocolStackManager* pManager, CJournalManager* pJournalManager, HANDLE handle,
                     Open&& open)
{
    if (!pManager || !pManager->InitJournalManager(handle, pJournalManager))
        return nullptr;
    return open(pJournalManager);
}
} // namespace

HANDLE CProtocolStackCommunicationModelBase::OpenFileJournal(HANDLE handle, const std::string& fileName)
{
    // EnsureJournalManager runs as an argument, before OpenJournalOn tests the stack manager, so
    // the journal manager gets made even when there is no stack manager. Capturing by reference
    // works because the lambda is called before OpenJournalOn returns.
    return OpenJournalOn(m_pManager.get(), EnsureJournalManager(), handle, [&](CJournalManager* p) {
        return p->OpenFileJournal(handle, fileName);
    });
}

HANDLE CProtocolStackCommunicationModelBase::OpenCallbackJournal(HANDLE handle, JournalCallback callback)
{
    return OpenJournalOn(m_pManager.get(), EnsureJournalManager(), handle, [&](CJournalManager* p) {
        return p->OpenCallbackJournal(handle, callback);
    });
}

HANDLE CProtocolStackCommunicationModelBase::OpenEventJournal(HANDLE handle, IJournalEventSink* pEventSink)
{
    // The sink is passed on as a plain pointer; the model neither stores nor deletes it.
    return OpenJournalOn(m_pManager.get(), EnsureJournalManager(), handle, [&](CJournalManager* p) {
        return p->OpenEventJournal(handle, pEventSink);
    });
}

BOOL CProtocolStackCommunicationModelBase::CloseJournal(HANDLE handle, HANDLE hJournal)
{
    if (!m_pJournalManager || !m_pJournalManager->CloseJournal(hJournal))
        return FALSE;
    // The binding is shared by the journals, so it is dropped only once the list is empty. With
    // two journals open on one handle, closing the first leaves the binding in place and closing
    // the second removes it.
    if (m_pManager && m_pJournalManager->IsJournalListEmpty())
        m_pManager->ResetJournalManager(handle);
    return TRUE;
}

// Binds a journal manager supplied by the caller, without naming a handle. It is not stored in
// m_pJournalManager, so IsJournalListEmpty and AddJournalEntry of this model do not see it.
BOOL CProtocolStackCommunicationModelBase::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    if (!m_pManager)
        return FALSE;
    m_pManager->InitJournalManager(pJournalManager);
    // The manager's own answer is not passed on: TRUE says that there was a manager to ask.
    return TRUE;
}

BOOL CProtocolStackCommunicationModelBase::IsJournalListEmpty()
{
    // No journal manager means that this model has opened no journal yet, hence TRUE.
    return m_pJournalManager ? m_pJournalManager->IsJournalListEmpty() : TRUE;
}

BOOL CProtocolStackCommunicationModelBase::AddJournalEntry(HANDLE hTransaction, const std::string& text)
{
    // Does not create the journal manager, so an entry added before the first journal is opened is
    // turned down with FALSE.
    return m_pJournalManager ? m_pJournalManager->AddCommand_PS(hTransaction, text) : FALSE;
}

BOOL CProtocolStackCommunicationModelBase::OpenCommunicationDlg(const CStringArray& protocolStackNames,
                                                                HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    // The dialog works on the stack manager, so both managers are required. Cancelling brings back
    // a null handle, which DeliverStackHandle writes: *pHandle is then 0, not its earlier value.
    if (!m_pManager || !m_pDialogManager || !pHandle)
        return FALSE;
    return DeliverStackHandle(
        m_pDialogManager->OpenCommunicationDlg(m_pManager.get(), protocolStackNames, pErrorInfo), pHandle);
}

BOOL CProtocolStackCommunicationModelBase::OpenGatewayDlg(HANDLE hCommunication, HANDLE* pHandle,
                                                          CErrorInfo* pErrorInfo)
{
    if (!m_pManager || !m_pDialogManager || !pHandle)
        return FALSE;
    return DeliverStackHandle(
        m_pDialogManager->OpenGatewayDlg(m_pManager.get(), hCommunication, pErrorInfo), pHandle);
}

// ---- The default handle

BOOL CProtocolStackCommunicationModel::CloseAllProtocolStacks(CErrorInfo* pErrorInfo)
{
    const BOOL closed = CProtocolStackCommunicationModelBase::CloseAllProtocolStacks(pErrorInfo);
    // The default handle is forgotten only after a successful close. On FALSE it stays, so that
    // the caller can still name the stack and try again.
    if (closed)
        m_hCurrent = nullptr;
    return closed;
}

BOOL CProtocolStackCommunicationModel::CloseAllGateways(HANDLE value, CErrorInfo* pErrorInfo)
{
    const BOOL closed = CProtocolStackCommunicationModelBase::CloseAllGateways(value, pErrorInfo);
    if (closed)
        m_hCurrent = nullptr;
    return closed;
}

BOOL CProtocolStackCommunicationModel::OpenCurrentProtocolStack(const std::string& protocolStackName,
                                                                const std::string& interfaceName,
                                                                const std::string& portName,
                                                                CErrorInfo* pErrorInfo)
{
    // A second open would overwrite the stored handle and leave the first stack without a name, so
    // it is refused until the current one is closed. A failed open writes 0 into m_hCurrent, which
    // keeps the slot free for the next attempt.
    return m_hCurrent ? FALSE
                      : OpenProtocolStack(protocolStackName, interfaceName, portName, &m_hCurrent, pErrorInfo);
}

BOOL CProtocolStackCommunicationModel::OpenCurrentGateway(const std::string& protocolStackName,
                                                          const std::string& deviceName,
                                                          HANDLE hCommunication, CErrorInfo* pErrorInfo)
{
    return m_hCurrent ? FALSE
                      : OpenGateway(protocolStackName, deviceName, hCommunication, &m_hCurrent, pErrorInfo);
}

BOOL CProtocolStackCommunicationModel::CloseCurrentProtocolStack(CErrorInfo* pErrorInfo)
{
    if (!CloseProtocolStack(m_hCurrent, pErrorInfo))
        return FALSE;
    // Cleared after the close has succeeded; this is also what lets the next
    // OpenCurrentProtocolStack or OpenCurrentGateway through.
    m_hCurrent = nullptr;
    return TRUE;
}

// Only the gateway handle is stored, so the communication beneath it has to be looked up before
// the close. If the lookup fails, the close is not attempted and m_hCurrent stays set.
BOOL CProtocolStackCommunicationModel::CloseCurrentGateway(CErrorInfo* pErrorInfo)
{
    HANDLE hCommunication = nullptr;
    if (!GetGatewayCommunicationHandle(m_hCurrent, &hCommunication, pErrorInfo) ||
        !CloseGateway(m_hCurrent, hCommunication, pErrorInfo))
        return FALSE;
    m_hCurrent = nullptr;
    return TRUE;
}

BOOL CProtocolStackCommunicationModel::ForwardToCurrentStack(DWORD value, CErrorInfo* pErrorInfo)
{
    // With no default handle set, a null handle goes down and the manager decides on the answer.
    // The same holds for the other methods here that pass m_hCurrent along.
    return ForwardToStack(m_hCurrent, value, pErrorInfo);
}

BOOL CProtocolStackCommunicationModel::ForwardWordToCurrentStack(WORD value, CErrorInfo* pErrorInfo)
{
    return ForwardWordToStack(m_hCurrent, value, pErrorInfo);
}

BOOL CProtocolStackCommunicationModel::GetCurrentGatewayName(std::string* pName, CErrorInfo* pErrorInfo)
{
    return GetGatewayName(m_hCurrent, pName, pErrorInfo);
}

BOOL CProtocolStackCommunicationModel::SetCurrentLockTimeout(LONG value)
{
    return SetLockTimeout(m_hCurrent, value);
}

BOOL CProtocolStackCommunicationModel::InitCurrentJournalManager(CJournalManagerBase* pJournalManager)
{
    // Calls the two-argument version from the shared base. The one-argument InitJournalManager
    // would hide it without the using declaration in the class.
    return InitJournalManager(m_hCurrent, pJournalManager);
}

HANDLE CProtocolStackCommunicationModel::OpenCurrentFileJournal(const std::string& fileName)
{
    // Uses the model's own journal manager, made on demand, where InitCurrentJournalManager binds
    // the one the caller brings.
    return OpenFileJournal(m_hCurrent, fileName);
}

BOOL CProtocolStackCommunicationModel::ResetCurrentJournalManager()
{
    // Undoes the binding for the default handle directly in the stack manager. It does not go
    // through CloseJournal, so it closes no journal.
    return m_pManager ? m_pManager->ResetJournalManager(m_hCurrent) : FALSE;
}

BOOL CProtocolStackCommunicationModel::IsCurrentHandleSet()
{
    // Tells whether a handle is stored, not whether its connection still works. Closing the same
    // handle through CloseProtocolStack does not clear it; CloseCurrentProtocolStack does.
    return m_hCurrent ? TRUE : FALSE;
}
