/*
 * Gives callers one object for opening virtual devices, asking for names and settings, journaling,
 * tracing and searching for devices. Most calls go straight to the virtual command set manager,
 * while the searches run a modal dialog on that manager and read the outcome from the dialog
 * afterwards. Journaled commands need a journal manager, which OpenJournal makes on demand, either
 * an own one or a wrapper around the host's. The second class keeps a current handle and lends it
 * to these operations; its in-place searches can replace that handle with the one they found.
 */
#include "model/VirtualDeviceCommunicationModel.h"

#include "commands/CommandIds.h"
#include "commands/Command_VCS_Common.h"
#include "core/ErrorInfo.h"
#include "core/ErrorTexts.h"
#include "core/FileVersionInformation.h"
#include "core/JournalManager.h"
#include "core/JournalManagerWrapper.h"
#include "core/LayerParameter.h"
#include "dialogs/SearchCommunicationDlg.h"
#include "dialogs/VirtualCommandSetDialogManager.h"
#include "virtual/VirtualCommandSetManager.h"

// Makes the compiler emit the shared base here, where the manager and dialog manager headers have
// been included and the types are complete.
template class TManagerModelBase<ISearchDeviceModel, CVirtualCommandSet_Manager,
                                 CVirtualCommandSet_DialogManager, CJournalManagerBase>;

namespace
{
// The stack name of the USB serial devices of earlier versions of the library.
const char* const kLegacyUsbStackName = "ZUNA2_USB";
// The name that OpenVirtualDeviceByNames puts in place of the legacy one.
const char* const kSerialV2StackName = "TARLO SERIAL V2";
// The module whose version record GetVersionInfo reads.
const char* const kVersionModule = "CommonLib.lib";
using CommandIds::Vcs::k_GetDeviceType;

// Writes the handle only when there is one. Unlike DeliverStackHandle of the protocol stack model,
// a failure leaves the caller's variable alone: 0x20 in it before is still 0x20 after a FALSE, so
// callers must go by the result. The pointer has to be tested beforehand.
BOOL Deliver(HANDLE handle, HANDLE* pHandle)
{
    if (!handle)
        return FALSE;
    *pHandle = handle;
    return TRUE;
}

} // namespace

CVirtualDeviceCommunicationModelBase::CVirtualDeviceCommunicationModelBase() = default;

CVirtualDeviceCommunicationModelBase::~CVirtualDeviceCommunicationModelBase()
{
    // Open devices are closed while the journal manager still exists, because OpenJournal may have
    // bound handles to it. The error info is null since a destructor has nobody to report to.
    if (m_pManager)
        m_pManager->CloseAllVirtualDevicesAndLowerLayers(nullptr);
    m_pManager.reset();
    m_pDialogManager.reset();
    // Last, because the command set manager destroyed above was given a raw pointer to this
    // object.
    m_pJournalManager.reset();
}

// Opens a device on a communication that already exists; OpenVirtualDeviceByNames starts from the
// names of the stack, interface and port instead.
BOOL CVirtualDeviceCommunicationModelBase::OpenVirtualDevice(const std::string& virtualDeviceName,
                                                             const std::string& deviceName,
                                                             HANDLE hCommunication, HANDLE* pHandle,
                                                             CErrorInfo* pErrorInfo)
{
    // Tested before the open, since Deliver writes through the pointer without looking and a
    // device opened without a place for its handle would be lost to the caller.
    if (!m_pManager || !pHandle)
        return FALSE;
    return Deliver(m_pManager->OpenVirtualDevice(virtualDeviceName, deviceName, hCommunication, pErrorInfo),
                   pHandle);
}

BOOL CVirtualDeviceCommunicationModelBase::OpenVirtualDeviceByNames(
    const std::string& virtualDeviceName, const std::string& deviceName, const std::string& protocolStackName,
    const std::string& interfaceName, const std::string& portName, HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    if (!m_pManager || !pHandle)
        return FALSE;
    // Callers that still use the legacy USB name get the current serial stack; other names pass
    // unchanged, and the comparison is exact, including case. The conditional yields a temporary
    // string, whose life the const reference extends to the end of the method. GetHandleByNames
    // does no such replacement and looks up the name as given.
    const std::string& stack = protocolStackName == kLegacyUsbStackName ? kSerialV2StackName : protocolStackName;
    return Deliver(
        m_pManager->OpenVirtualDevice(virtualDeviceName, deviceName, stack, interfaceName, portName, pErrorInfo),
        pHandle);
}

BOOL CVirtualDeviceCommunicationModelBase::CloseVirtualDevice(HANDLE handle, HANDLE value, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseVirtualDevice(handle, value, pErrorInfo) : FALSE;
}

// The form used for the current handle, both by CloseCurrentVirtualDevice and by the destructor of
// the derived class.
BOOL CVirtualDeviceCommunicationModelBase::CloseVirtualDeviceAndLowerLayers(HANDLE handle, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseVirtualDeviceAndLowerLayers(handle, pErrorInfo) : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::CloseAllVirtualDevices(HANDLE value, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseAllVirtualDevices(value, pErrorInfo) : FALSE;
}

// Overridden in CVirtualDeviceCommunicationModel, which also forgets its current handle when this
// succeeds.
BOOL CVirtualDeviceCommunicationModelBase::CloseAllVirtualDevicesAndLowerLayers(CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseAllVirtualDevicesAndLowerLayers(pErrorInfo) : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::CloseVirtualDevicesCutOff(CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->CloseVirtualDevicesCutOff(pErrorInfo) : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetLargestVariableWrite(HANDLE handle, const std::string& name,
                                                                   DWORD* pLargest, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetLargestVariableWrite(handle, name, pLargest, pErrorInfo) : FALSE;
}

// Has no error info, so a FALSE does not tell an unused communication from a model without a
// manager.
BOOL CVirtualDeviceCommunicationModelBase::IsCommunicationInUse(HANDLE hCommunication)
{
    return m_pManager ? m_pManager->IsCommunicationInUse(hCommunication) : FALSE;
}

// Finds a device by its names and layer parameters; GetHandleByNames asks the same manager method
// with stack, interface and port names instead. Neither opens anything.
BOOL CVirtualDeviceCommunicationModelBase::GetHandle(const std::string& virtualDeviceName,
                                                     const std::string& deviceName,
                                                     const CLayerParameterStack& layerParameters,
                                                     HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetHandle(virtualDeviceName, deviceName, layerParameters, pHandle, pErrorInfo)
                      : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetHandleByNames(const std::string& virtualDeviceName,
                                                            const std::string& deviceName,
                                                            const std::string& protocolStackName,
                                                            const std::string& interfaceName,
                                                            const std::string& portName, HANDLE* pHandle,
                                                            CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetHandle(virtualDeviceName, deviceName, protocolStackName, interfaceName,
                                              portName, pHandle, pErrorInfo)
                      : FALSE;
}

// What this model calls the lower handle is the manager's protocol stack handle, the communication
// on which the device runs.
BOOL CVirtualDeviceCommunicationModelBase::GetLowerHandle(HANDLE handle, HANDLE* pCommunication,
                                                          CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetProtocolStackHandle(handle, pCommunication, pErrorInfo) : FALSE;
}

// Reads the product name and version from a file's version record, so it works without a manager.
// TRUE needs both texts to be non-empty.
BOOL CVirtualDeviceCommunicationModelBase::GetVersionInfo(std::string* pProductName, std::string* pVersion)
{
    if (!pProductName || !pVersion)
        return FALSE;
    const CFileVersionInformation record(kVersionModule);
    *pProductName = record.GetProductName();
    // An empty name is taken as a missing record. The version is then not read, so *pVersion keeps
    // its old content while *pProductName is already empty.
    if (pProductName->empty())
        return FALSE;
    *pVersion = record.GetProductVersion();
    return pVersion->empty() ? FALSE : TRUE;
}

// Asks by names, so the device need not be open; GetProtocolStackSettings answers for an open
// handle.
BOOL CVirtualDeviceCommunicationModelBase::GetDefaultPortSettings(const std::string& virtualDeviceName,
                                                                  const std::string& deviceName,
                                                                  const std::string& protocolStackName,
                                                                  const std::string& interfaceName,
                                                                  DWORD* pBaudrate, DWORD* pTimeout,
                                                                  CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetDefaultPortSettings(virtualDeviceName, deviceName, protocolStackName,
                                                           interfaceName, pBaudrate, pTimeout, pErrorInfo)
                      : FALSE;
}

// First of a chain of selections, each of which needs the names chosen before it: virtual device,
// device, protocol stack, interface, port and finally baud rate. A dialog that changes an early
// choice has to ask again for the later lists.
BOOL CVirtualDeviceCommunicationModelBase::GetVirtualDeviceNameSelection(CStringArray* pNames,
                                                                         CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetVirtualDeviceNameSelection(pNames, pErrorInfo) : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetDeviceNameSelection(const std::string& virtualDeviceName,
                                                                  CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetDeviceNameSelection(virtualDeviceName, pNames, pErrorInfo) : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetProtocolStackNameSelection(const std::string& virtualDeviceName,
                                                                         const std::string& deviceName,
                                                                         CStringArray* pNames,
                                                                         CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetProtocolStackNameSelection(virtualDeviceName, deviceName, pNames, pErrorInfo)
                      : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetInterfaceNameSelection(const std::string& virtualDeviceName,
                                                                     const std::string& deviceName,
                                                                     const std::string& protocolStackName,
                                                                     CStringArray* pNames,
                                                                     CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetInterfaceNameSelection(virtualDeviceName, deviceName, protocolStackName,
                                                              pNames, pErrorInfo)
                      : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetPortNameSelection(const std::string& virtualDeviceName,
                                                                const std::string& deviceName,
                                                                const std::string& protocolStackName,
                                                                const std::string& interfaceName,
                                                                CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetPortNameSelection(virtualDeviceName, deviceName, protocolStackName,
                                                         interfaceName, pNames, pErrorInfo)
                      : FALSE;
}

// End of the selection chain: all five names are needed to get the baud rates, which come as
// numbers where the earlier lists hold texts.
BOOL CVirtualDeviceCommunicationModelBase::GetBaudrateSelection(const std::string& virtualDeviceName,
                                                                const std::string& deviceName,
                                                                const std::string& protocolStackName,
                                                                const std::string& interfaceName,
                                                                const std::string& portName,
                                                                CDWordArray* pBaudrates, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetBaudrateSelection(virtualDeviceName, deviceName, protocolStackName,
                                                         interfaceName, portName, pBaudrates, pErrorInfo)
                      : FALSE;
}

// The handle is that of a virtual device, not of a protocol stack, in spite of the method's name;
// the manager call is GetVirtualDeviceSettings.
BOOL CVirtualDeviceCommunicationModelBase::GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate,
                                                                    DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetVirtualDeviceSettings(handle, pBaudrate, pTimeout, pErrorInfo) : FALSE;
}

// onlyIfChanged goes down as it is; this layer does not compare the new settings with the present
// ones.
BOOL CVirtualDeviceCommunicationModelBase::SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                                                    BOOL onlyIfChanged, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->SetVirtualDeviceSettings(handle, baudrate, timeout, onlyIfChanged, pErrorInfo)
                      : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetVirtualDeviceName(HANDLE handle, std::string* pName,
                                                                CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetVirtualDeviceName(handle, pName, pErrorInfo) : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetDeviceName(handle, pName, pErrorInfo) : FALSE;
}

// The error info parameter has no name because it is not used: whatever the outcome, the caller's
// object stays as it was. Without a manager the answer is TRUE, where most forwards give FALSE.
BOOL CVirtualDeviceCommunicationModelBase::SetLockTimeout(HANDLE handle, LONG value, CErrorInfo*)
{
    return m_pManager ? m_pManager->SetAbort(handle, value) : TRUE;
}

// ---- Journal

CJournalManagerBase* CVirtualDeviceCommunicationModelBase::EnsureJournalManager()
{
    // The kind of journal manager is settled on the first call. Once one exists it is returned as
    // it is, and a later change of m_pHostJournal has no effect on it.
    if (!m_pJournalManager)
    {
        // With a host journal set, the entries go there through a wrapper; otherwise the model
        // makes a journal manager of its own.
        if (m_pHostJournal)
        {
            auto pWrapper = std::make_unique<CJournalManagerWrapper>();
            // The wrapper is moved into the member only after it has attached. A failed attach
            // destroys it and leaves the member empty, so the next call starts again from the
            // beginning.
            if (!pWrapper->Attach(m_pHostJournal))
                return nullptr;
            m_pJournalManager = std::move(pWrapper);
        }
        else
            m_pJournalManager = std::make_unique<CJournalManager>();
    }
    return m_pJournalManager.get();
}

// Runs a command between the begin and the end of a journal transaction. It does not make the
// journal manager, so a journal has to be opened first; otherwise the command is not executed at
// all and the answer is FALSE.
BOOL CVirtualDeviceCommunicationModelBase::ExecuteJournalCommand(CCommandRoot* pCommand, HANDLE handle,
                                                                 HANDLE hJournal)
{
    if (!m_pJournalManager || !m_pManager)
        return FALSE;
    const HANDLE hTransaction = m_pJournalManager->BeginTransaction(handle, hJournal);
    // The transaction handle travels with the command, which ties what the lower layers do to this
    // transaction. The result is kept aside so that the transaction is ended for a failed command
    // too.
    const BOOL result = m_pManager->ExecuteCommand(pCommand, handle, hTransaction);
    m_pJournalManager->EndTransaction(hTransaction);
    return result;
}

// Makes the journal manager if needed, binds it to the handle and then opens the file. The binding
// has to come first; if it is refused, no file journal is opened.
HANDLE CVirtualDeviceCommunicationModelBase::OpenJournal(HANDLE handle, const std::string& fileName)
{
    // Without a command set manager no journal manager is made either. A non-null pointer below
    // therefore implies that m_pManager exists, which the last test of the condition relies on.
    CJournalManagerBase* pJournalManager = m_pManager ? EnsureJournalManager() : nullptr;
    // The empty file name is caught before InitJournalManager, so a call without a name changes no
    // binding.
    if (!pJournalManager || fileName.empty() || !m_pManager->InitJournalManager(handle, pJournalManager))
        return nullptr;
    return pJournalManager->OpenFileJournal(handle, fileName);
}

BOOL CVirtualDeviceCommunicationModelBase::CloseJournal(HANDLE handle, HANDLE hJournal)
{
    if (!m_pJournalManager)
        return FALSE;
    const BOOL closed = m_pJournalManager->CloseJournal(hJournal);
    // The handle is unbound whatever the close answered, and without asking whether other journals
    // are left. The return value reports on the close alone.
    if (m_pManager)
        m_pManager->ResetJournalManager(handle);
    return closed;
}

// Neither makes the journal manager nor binds the handle, so something like OpenJournal must have
// done both before. The same goes for OpenCallbackJournal; without a journal manager both return a
// null handle.
HANDLE CVirtualDeviceCommunicationModelBase::OpenEventJournal(HANDLE handle, IJournalEventSink* pEventSink)
{
    return m_pJournalManager ? m_pJournalManager->OpenEventJournal(handle, pEventSink) : nullptr;
}

HANDLE CVirtualDeviceCommunicationModelBase::OpenCallbackJournal(HANDLE handle, JournalCallback callback)
{
    return m_pJournalManager ? m_pJournalManager->OpenCallbackJournal(handle, callback) : nullptr;
}

// Without a journal manager the answer is FALSE, where the protocol stack model says TRUE. A FALSE
// alone thus does not prove that a journal is open.
BOOL CVirtualDeviceCommunicationModelBase::IsJournalListEmpty()
{
    return m_pJournalManager ? m_pJournalManager->IsJournalListEmpty() : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::ResetJournalTime()
{
    return m_pJournalManager ? m_pJournalManager->ResetJournalTime() : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::StartJournalTime()
{
    return m_pJournalManager ? m_pJournalManager->StartJournalTime() : FALSE;
}

// Records through AddCommand_VCS, the counterpart of the AddCommand_PS that the protocol stack
// model uses on its journal manager.
BOOL CVirtualDeviceCommunicationModelBase::AddJournalEntry(HANDLE hTransaction, const std::string& text)
{
    return m_pJournalManager ? m_pJournalManager->AddCommand_VCS(hTransaction, text) : FALSE;
}

// ---- Tracing

BOOL CVirtualDeviceCommunicationModelBase::StartTracing(HANDLE handle, const std::string& fileName,
                                                        CErrorInfo* pErrorInfo)
{
    // Tracing goes through the command set manager alone; no journal manager has to exist for it.
    return m_pManager ? m_pManager->StartTracing(handle, fileName, pErrorInfo) : FALSE;
}

BOOL CVirtualDeviceCommunicationModelBase::StopTracing(HANDLE handle, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->StopTracing(handle, pErrorInfo) : FALSE;
}

// ---- Searches and dialogs

BOOL CVirtualDeviceCommunicationModelBase::SearchVirtualDevice(HANDLE* pHandle,
                                                               const CLayerParameterStack& layerParameters,
                                                               const std::string& virtualDeviceName,
                                                               const std::string& deviceName,
                                                               const std::string& protocolStackName,
                                                               const std::string& interfaceName, BOOL flag)
{
    // The probe is the command the search uses to try out a candidate, here a device type request
    // carrying the caller's layer parameters. It may live on the stack because the dialog is
    // modal: the search has returned before the probe goes out of scope.
    CCommand_VCS_Common probe(k_GetDeviceType);
    probe.SetLayerParameterStack(&layerParameters);
    return SearchCommunicationDlg(pHandle, &probe, virtualDeviceName, deviceName, protocolStackName,
                                  interfaceName, flag);
}

namespace
{
// The older searches show their result box when the flag is set and run silently otherwise;
// either way the dialog is shown.
int SearchDialogModeOf(BOOL flag)
{
    return flag ? 1 : 0;
}

// The name at index i of a caller's list, empty (a wildcard) past its end.
std::string SearchNameAt(const CStringArray& names, size_t i)
{
    return i < names.size() ? names[i] : std::string();
}

// A range search's list: the five names searched for, then the caption.
struct SRangeSearch
{
    // Takes the entries by position and tolerates short lists. With three names, wanted[0] to
    // wanted[2] are filled, wanted[3] and wanted[4] stay empty as wildcards and the caption is
    // empty. Entries after the sixth are ignored.
    explicit SRangeSearch(const CStringArray& names)
        : wanted{SearchNameAt(names, 0), SearchNameAt(names, 1), SearchNameAt(names, 2),
                 SearchNameAt(names, 3), SearchNameAt(names, 4)},
          caption(SearchNameAt(names, 5))
    {
    }
    // In the order SetSearchSetting takes them: virtual device, device, protocol stack, interface,
    // port.
    std::string wanted[5];
    std::string caption;
};

// Runs one search dialog from set-up to result. A template, so that both dialog classes can be
// used as long as they offer the same methods; the array reference makes the compiler insist on
// exactly five names.
template <class Dialog>
BOOL RunListSearch(Dialog& dialog, CVirtualCommandSet_Manager* pManager, HANDLE handle, CCommandRoot* pProbe,
                   const std::string& caption, const std::string (&names)[5], HANDLE* pFoundHandle, int dialogMode)
{
    // Manager, start handle, probe and search names must all be in place before DoModal, which
    // returns only when the dialog is closed.
    dialog.Init(pManager, handle, pProbe, caption, dialogMode);
    dialog.SetSearchSetting(names[0], names[1], names[2], names[3], names[4]);
    dialog.DoModal();
    dialog.GetFoundHandle(pFoundHandle);
    // The outcome comes from the dialog's search result, not from the return value of DoModal,
    // which says how the dialog was closed.
    return dialog.GetSearchResult();
}

// Runs a search from *pHandle and writes back the handle it ended with. A search that never ran
// (cancelled before its worker started) hands back no handle while the starting one is still
// open: that one is kept, not lost.
template <class Dialog>
BOOL RunSearchInPlace(Dialog& dialog, CVirtualCommandSet_Manager* pManager, HANDLE* pHandle, CCommandRoot* pProbe,
                      const std::string& caption, const std::string (&names)[5], int dialogMode)
{
    // Copied because the start handle is needed again after the search, to decide what to write
    // back.
    const HANDLE hStart = *pHandle;
    HANDLE hFound = nullptr;
    const BOOL found = RunListSearch(dialog, pManager, hStart, pProbe, caption, names, &hFound, dialogMode);
    // Receives a name nobody reads: GetVirtualDeviceName serves as the test whether the manager
    // still knows the start handle, and the null error info keeps its failure quiet.
    std::string name;
    // A found handle is taken. With none found, the variable is cleared unless the start handle is
    // still open. Starting from 5 and finding 9 gives 9; finding nothing gives 5 while the manager
    // can still name 5, and 0 when it no longer can.
    if (hFound || !hStart || !pManager->GetVirtualDeviceName(hStart, &name, nullptr))
        *pHandle = hFound;
    // Returned apart from the handle: even with FALSE, *pHandle may now differ from what the
    // caller passed in, so the old value must not be used further.
    return found;
}

// The plain search from *pHandle; FALSE without manager, probe or handle pointer.
BOOL SearchInPlace(CVirtualCommandSet_Manager* pManager, HANDLE* pHandle, CCommandRoot* pProbe,
                   const std::string& caption, const std::string (&names)[5], int dialogMode)
{
    if (!pManager || !pProbe || !pHandle)
        return FALSE;
    CSearchCommunicationDlg dialog;
    return RunSearchInPlace(dialog, pManager, pHandle, pProbe, caption, names, dialogMode);
}
} // namespace

BOOL CVirtualDeviceCommunicationModelBase::SearchCommunicationDlg(HANDLE* pHandle, CCommandRoot* pProbe,
                                                                  const std::string& virtualDeviceName,
                                                                  const std::string& deviceName,
                                                                  const std::string& protocolStackName,
                                                                  const std::string& interfaceName, BOOL flag)
{
    // The fifth name, the port, stays empty, so the search is not limited to one port.
    const std::string names[5] = {virtualDeviceName, deviceName, protocolStackName, interfaceName, ""};
    return SearchInPlace(m_pManager.get(), pHandle, pProbe, "", names, SearchDialogModeOf(flag));
}

// The first parameter is ignored. The names come as a list whose sixth entry is the caption, which
// SRangeSearch takes apart.
BOOL CVirtualDeviceCommunicationModelBase::SearchCommunicationRangeDlg(void*, CCommandRoot* pProbe,
                                                                       const CStringArray& names, HANDLE* pHandle,
                                                                       BOOL flag)
{
    const SRangeSearch search(names);
    return SearchInPlace(m_pManager.get(), pHandle, pProbe, search.caption, search.wanted,
                         SearchDialogModeOf(flag));
}

// Like the range search, but the dialog also delivers the node id at which the device answered.
// The id is mandatory here, so a null pNodeId is refused before any dialog appears.
BOOL CVirtualDeviceCommunicationModelBase::SearchWholeCanIdRangeDlg(void*, CCommandRoot* pProbe,
                                                                    const CStringArray& names, BYTE* pNodeId,
                                                                    HANDLE* pHandle, BOOL flag)
{
    if (!m_pManager || !pProbe || !pHandle || !pNodeId)
        return FALSE;
    CSearchCommunicationWholeCanIdRangeDlg dialog;
    const SRangeSearch search(names);
    const BOOL found = RunSearchInPlace(dialog, m_pManager.get(), pHandle, pProbe, search.caption,
                                        search.wanted, SearchDialogModeOf(flag));
    // The dialog reports a WORD, the caller gets a BYTE. Ids up to 127 fit without loss, and 0
    // lies outside the valid range, so it can stand for a search without success.
    WORD nodeId = 0;
    dialog.GetFoundNodeId(&nodeId);
    // CANopen node ids are 1 .. 127.
    *pNodeId = found ? static_cast<BYTE>(nodeId) : 0;
    return found;
}

// Searches in place: *pHandle is both the start and the result. Caption and dialog mode come from
// the caller directly, not by way of a flag, and interface and port are left open as wildcards.
BOOL CVirtualDeviceCommunicationModelBase::FindCommunicationDlg(HANDLE* pHandle, CCommandRoot* pProbe,
                                                                const std::string& caption,
                                                                const std::string& virtualDeviceName,
                                                                const std::string& deviceName,
                                                                const std::string& protocolStackName, int dialogMode)
{
    const std::string names[5] = {virtualDeviceName, deviceName, protocolStackName, "", ""};
    return SearchInPlace(m_pManager.get(), pHandle, pProbe, caption, names, dialogMode);
}

// Takes the start handle by value and puts the result in a separate variable. The fallback of
// RunSearchInPlace is not needed here: finding nothing does not overwrite the caller's start
// handle, unless the caller passes the same variable for both.
BOOL CVirtualDeviceCommunicationModelBase::FindCommunicationDlg(
    HANDLE handle, CCommandRoot* pProbe, const std::string& caption, const std::string& virtualDeviceName,
    const std::string& deviceName, const std::string& protocolStackName, const std::string& interfaceName,
    const std::string& portName, HANDLE* pFoundHandle, int dialogMode)
{
    if (!m_pManager || !pProbe || !pFoundHandle)
        return FALSE;
    CSearchCommunicationDlg dialog;
    const std::string names[5] = {virtualDeviceName, deviceName, protocolStackName, interfaceName, portName};
    return RunListSearch(dialog, m_pManager.get(), handle, pProbe, caption, names, pFoundHandle, dialogMode);
}

// The version with separate start and result handles for the whole id range. All five names, the
// port included, can narrow the search.
BOOL CVirtualDeviceCommunicationModelBase::FindCommunicationWholeCanIdRangeDlg(
    HANDLE handle, CCommandRoot* pProbe, const std::string& caption, const std::string& virtualDeviceName,
    const std::string& deviceName, const std::string& protocolStackName, const std::string& interfaceName,
    const std::string& portName, WORD* pNodeId, HANDLE* pFoundHandle, int dialogMode)
{
    if (!m_pManager || !pProbe || !pFoundHandle)
        return FALSE;
    CSearchCommunicationWholeCanIdRangeDlg dialog;
    const std::string names[5] = {virtualDeviceName, deviceName, protocolStackName, interfaceName, portName};
    const BOOL found =
        RunListSearch(dialog, m_pManager.get(), handle, pProbe, caption, names, pFoundHandle, dialogMode);
    // Handed over as the dialog has it, a full WORD and without being set to 0 after a failed
    // search as in SearchWholeCanIdRangeDlg. The caller must look at the result before using the
    // id.
    dialog.GetFoundNodeId(pNodeId);
    return found;
}

BOOL CVirtualDeviceCommunicationModelBase::OpenDeviceDlg(const CStringArray& virtualDeviceNames, HANDLE* pHandle,
                                                         CErrorInfo* pErrorInfo)
{
    if (!m_pManager || !m_pDialogManager || !pHandle)
        return FALSE;
    // Cancelling gives a null handle, for which Deliver returns FALSE and leaves *pHandle as it
    // was; the dialogs of the protocol stack model write 0 in that case.
    return Deliver(m_pDialogManager->OpenDeviceDlg(m_pManager.get(), virtualDeviceNames, pErrorInfo), pHandle);
}

// For a virtual device name that is already settled and a communication that is already open;
// OpenDeviceDlg takes a list of virtual device names and no communication.
BOOL CVirtualDeviceCommunicationModelBase::OpenDriveDlg(const std::string& virtualDeviceName,
                                                        const CStringArray& deviceNames, HANDLE hCommunication,
                                                        HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    if (!m_pManager || !m_pDialogManager || !pHandle)
        return FALSE;
    return Deliver(m_pDialogManager->OpenDriveDlg(m_pManager.get(), virtualDeviceName, deviceNames,
                                                  hCommunication, pErrorInfo),
                   pHandle);
}

// Takes the same path as OpenDriveDlg and has the same rules for its arguments; only the dialog
// shown is a different one.
BOOL CVirtualDeviceCommunicationModelBase::OpenPlcDlg(const std::string& virtualDeviceName,
                                                      const CStringArray& deviceNames, HANDLE hCommunication,
                                                      HANDLE* pHandle, CErrorInfo* pErrorInfo)
{
    if (!m_pManager || !m_pDialogManager || !pHandle)
        return FALSE;
    return Deliver(m_pDialogManager->OpenPlcDlg(m_pManager.get(), virtualDeviceName, deviceNames, hCommunication,
                                                pErrorInfo),
                   pHandle);
}

// ---- The current handle

CVirtualDeviceCommunicationModel::~CVirtualDeviceCommunicationModel()
{
    // Runs before the base destructor, which then closes whatever else is open and destroys the
    // manager. Closing by handle has to happen here, while the manager still exists.
    if (m_hCurrent)
        CloseVirtualDeviceAndLowerLayers(m_hCurrent, nullptr);
    m_hCurrent = nullptr;
}

BOOL CVirtualDeviceCommunicationModel::CloseAllVirtualDevicesAndLowerLayers(CErrorInfo* pErrorInfo)
{
    const BOOL closed = CVirtualDeviceCommunicationModelBase::CloseAllVirtualDevicesAndLowerLayers(pErrorInfo);
    // A failed close keeps the handle, so the device can still be named for another attempt.
    if (closed)
        m_hCurrent = nullptr;
    return closed;
}

BOOL CVirtualDeviceCommunicationModel::OpenCurrentVirtualDevice(const std::string& virtualDeviceName,
                                                                const std::string& deviceName,
                                                                const std::string& protocolStackName,
                                                                const std::string& interfaceName,
                                                                const std::string& portName, CErrorInfo* pErrorInfo)
{
    // Refused while a handle is stored, since overwriting it would leave the open device without
    // an owner. On failure Deliver writes nothing, so m_hCurrent stays null and a new attempt is
    // possible.
    return m_hCurrent ? FALSE
                      : OpenVirtualDeviceByNames(virtualDeviceName, deviceName, protocolStackName, interfaceName,
                                                 portName, &m_hCurrent, pErrorInfo);
}

// Closes the device together with its lower layers, matching an open by names, which had no
// communication handle from the caller. The handle is cleared only on success, and that frees the
// slot for OpenCurrentVirtualDevice.
BOOL CVirtualDeviceCommunicationModel::CloseCurrentVirtualDevice(CErrorInfo* pErrorInfo)
{
    if (!CloseVirtualDeviceAndLowerLayers(m_hCurrent, pErrorInfo))
        return FALSE;
    m_hCurrent = nullptr;
    return TRUE;
}

BOOL CVirtualDeviceCommunicationModel::GetCurrentVirtualDeviceName(std::string* pName, CErrorInfo* pErrorInfo)
{
    // No test for a missing current handle: a null handle is passed down and the manager gives the
    // answer.
    return GetVirtualDeviceName(m_hCurrent, pName, pErrorInfo);
}

BOOL CVirtualDeviceCommunicationModel::GetCurrentDeviceName(std::string* pName, CErrorInfo* pErrorInfo)
{
    return GetDeviceName(m_hCurrent, pName, pErrorInfo);
}

BOOL CVirtualDeviceCommunicationModel::IsCurrentVirtualDeviceOpen()
{
    // Reports a stored handle, not a live connection. Closing the same device through
    // CloseVirtualDevice with its handle does not reset it.
    return m_hCurrent ? TRUE : FALSE;
}

// Supplies the layer parameters for SearchCurrentVirtualDevice. The null returned here makes that
// search answer FALSE before any dialog is shown.
CLayerParameterStack* CVirtualDeviceCommunicationModel::GetParameterStackHook()
{
    return nullptr;
}

CLayerParameterStack* CVirtualDeviceCommunicationModel::GetSearchParameterStackHook()
{
    return nullptr;
}

CLayerParameterStack* CVirtualDeviceCommunicationModel::GetOptionParameterStackHook()
{
    return nullptr;
}

BOOL CVirtualDeviceCommunicationModel::SetCurrentLockTimeout(LONG value, CErrorInfo* pErrorInfo)
{
    return SetLockTimeout(m_hCurrent, value, pErrorInfo);
}

BOOL CVirtualDeviceCommunicationModel::ExecuteCurrentJournalCommand(CCommandRoot* pCommand, HANDLE hJournal)
{
    // The journal manager must already exist, so OpenCurrentJournal normally comes before this
    // call.
    return ExecuteJournalCommand(pCommand, m_hCurrent, hJournal);
}

HANDLE CVirtualDeviceCommunicationModel::OpenCurrentJournal(const std::string& fileName)
{
    return OpenJournal(m_hCurrent, fileName);
}

BOOL CVirtualDeviceCommunicationModel::StartCurrentTracing(const std::string& fileName, CErrorInfo* pErrorInfo)
{
    return StartTracing(m_hCurrent, fileName, pErrorInfo);
}

BOOL CVirtualDeviceCommunicationModel::StopCurrentTracing(CErrorInfo* pErrorInfo)
{
    return StopTracing(m_hCurrent, pErrorInfo);
}

BOOL CVirtualDeviceCommunicationModel::SearchCurrentVirtualDevice(const std::string& virtualDeviceName,
                                                                  const std::string& deviceName,
                                                                  const std::string& protocolStackName,
                                                                  const std::string& interfaceName, BOOL flag)
{
    // Without layer parameters there is nothing to address the probe with, so the search is given
    // up here and m_hCurrent stays untouched.
    const CLayerParameterStack* pLayerParameters = GetParameterStackHook();
    if (!pLayerParameters)
        return FALSE;
    return SearchVirtualDevice(&m_hCurrent, *pLayerParameters, virtualDeviceName, deviceName, protocolStackName,
                               interfaceName, flag);
}

// Passes the address of m_hCurrent, so the search starts from the current device and its outcome
// becomes the new current handle. A null current handle is accepted as a start without a device.
BOOL CVirtualDeviceCommunicationModel::SearchCurrentCommunicationDlg(CCommandRoot* pProbe,
                                                                     const std::string& virtualDeviceName,
                                                                     const std::string& deviceName,
                                                                     const std::string& protocolStackName,
                                                                     const std::string& interfaceName, BOOL flag)
{
    return SearchCommunicationDlg(&m_hCurrent, pProbe, virtualDeviceName, deviceName, protocolStackName,
                                  interfaceName, flag);
}

// pParent is handed on, but the base method does not use it. The current handle can change, as in
// SearchCurrentCommunicationDlg.
BOOL CVirtualDeviceCommunicationModel::SearchCurrentCommunicationRangeDlg(void* pParent, CCommandRoot* pProbe,
                                                                          const CStringArray& names, BOOL flag)
{
    return SearchCommunicationRangeDlg(pParent, pProbe, names, &m_hCurrent, flag);
}

// Updates the current handle and reports the node id separately; after a search without success
// the id is 0, even if the current handle was kept.
BOOL CVirtualDeviceCommunicationModel::SearchCurrentWholeCanIdRangeDlg(void* pParent, CCommandRoot* pProbe,
                                                                       const CStringArray& names, BYTE* pNodeId,
                                                                       BOOL flag)
{
    return SearchWholeCanIdRangeDlg(pParent, pProbe, names, pNodeId, &m_hCurrent, flag);
}

BOOL CVirtualDeviceCommunicationModel::FindCommunicationDlg(CCommandRoot* pProbe, const std::string& caption,
                                                            const std::string& virtualDeviceName,
                                                            const std::string& deviceName,
                                                            const std::string& protocolStackName, int dialogMode)
{
    // The address of m_hCurrent selects the seven-argument base version, which searches in place
    // and may replace the current handle.
    return FindCommunicationDlg(&m_hCurrent, pProbe, caption, virtualDeviceName, deviceName, protocolStackName,
                                dialogMode);
}

BOOL CVirtualDeviceCommunicationModel::FindCommunicationDlg(CCommandRoot* pProbe, const std::string& caption,
                                                            const std::string& virtualDeviceName,
                                                            const std::string& deviceName,
                                                            const std::string& protocolStackName,
                                                            const std::string& interfaceName,
                                                            const std::string& portName, HANDLE* pFoundHandle,
                                                            int dialogMode)
{
    // Here m_hCurrent goes by value to the ten-argument version: it is the starting point only,
    // and the device found is delivered in *pFoundHandle without becoming the current one.
    return FindCommunicationDlg(m_hCurrent, pProbe, caption, virtualDeviceName, deviceName, protocolStackName,
                                interfaceName, portName, pFoundHandle, dialogMode);
}

BOOL CVirtualDeviceCommunicationModel::FindCommunicationWholeCanIdRangeDlg(
    CCommandRoot* pProbe, const std::string& caption, const std::string& virtualDeviceName,
    const std::string& deviceName, const std::string& protocolStackName, const std::string& interfaceName,
    const std::string& portName, WORD* pNodeId, HANDLE* pFoundHandle, int dialogMode)
{
    // As in the longer FindCommunicationDlg, this call does not assign m_hCurrent. A caller that
    // wants to go on with the found device has to use *pFoundHandle.
    return FindCommunicationWholeCanIdRangeDlg(m_hCurrent, pProbe, caption, virtualDeviceName, deviceName,
                                               protocolStackName, interfaceName, portName, pNodeId, pFoundHandle,
                                               dialogMode);
}
