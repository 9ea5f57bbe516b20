#pragma once
// The communication model's forwarding layers: the operations through which the communication
// facade, the connection dialogs and the communication search reach the protocol stack manager.
// Almost every operation forwards to one manager operation with the same arguments and answers
// FALSE (or no handle) while the model has no manager. The virtual operations keep this order;
// the library's model (api/CommunicationModelComm.h) decides what the manager offers. The
// searches hold the model as the interface their dialogs declare (dialogs/SearchModels.h).
//
// The model takes no lock of its own: every manager operation takes the manager's or the handle
// record's lock.

#include <memory>
#include <string>

#include "core/JournalManagerBase.h"
#include "dialogs/SearchModels.h"
#include "model/CurrentHandleModel.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CCommandRoot;
class CErrorInfo;
class CJournalManager;
class CLayerParameterStack;
class CProtocolStackDialogManager;
class CProtocolStackManager;

class CProtocolStackCommunicationModelBase : public ISearchCommunicationModel
{
public:
    CProtocolStackCommunicationModelBase();
    // Deletes the dialog manager, the protocol stack manager (which closes no handle) and the
    // journal manager.
    virtual ~CProtocolStackCommunicationModelBase();
    CProtocolStackCommunicationModelBase(const CProtocolStackCommunicationModelBase&) = delete;
    CProtocolStackCommunicationModelBase& operator=(const CProtocolStackCommunicationModelBase&) = delete;

    // ---- Opening and closing. The out handle is written (0 on failure) when it is given.
    virtual BOOL OpenProtocolStack(const std::string& protocolStackName,
                                   const std::string& interfaceName, const std::string& portName,
                                   HANDLE* pHandle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllProtocolStacks(CErrorInfo* pErrorInfo);
    virtual BOOL OpenGateway(const std::string& protocolStackName, const std::string& deviceName,
                             HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseGateway(HANDLE hGateway, HANDLE hCommunication, CErrorInfo* pErrorInfo);
    // Closes every gateway; the value is handed to each close, where no layer reads it.
    virtual BOOL CloseAllGateways(HANDLE value, CErrorInfo* pErrorInfo);
    virtual BOOL AreAllHandlesFree();

    // ---- Lookups
    virtual BOOL GetHandle(const std::string& protocolStackName, const std::string& interfaceName,
                           const std::string& portName, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    virtual BOOL GetGatewayHandle(const std::string& protocolStackName,
                                  const std::string& deviceName,
                                  const CLayerParameterStack& layerParameters, HANDLE* pHandle,
                                  CErrorInfo* pErrorInfo);
    virtual BOOL GetGatewayCommunicationHandle(HANDLE hGateway, HANDLE* pCommunication,
                                               CErrorInfo* pErrorInfo);
    virtual BOOL GetDefaultPortSettings(const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo);
    virtual BOOL SetDefaultPortSettings(const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD baudrate,
                                        DWORD timeout, CErrorInfo* pErrorInfo);
    virtual BOOL IsProtocolStackName(const std::string& name);
    // The error-text lookup; needs no manager.
    virtual BOOL GetErrorText(DWORD errorCode, std::string* pText);
    // Has no role; FALSE.
    virtual BOOL NoOperation();

    // ---- Name selections
    // The stacks over which the gateway device of that gateway stack is reached.
    virtual BOOL GetProtocolStackNameSelection(const std::string& gatewayProtocolStackName,
                                               const std::string& deviceName, CStringArray* pNames,
                                               CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    // The named stack's own query.
    virtual BOOL QueryProtocolStack(const std::string& protocolStackName, DWORD* pValue,
                                    CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceNameSelection(const std::string& protocolStackName,
                                           CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName,
                                      CDWordArray* pBaudrates, CErrorInfo* pErrorInfo);
    virtual BOOL GetGatewayProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    // The devices that can serve as gateway for the gateway stack.
    virtual BOOL GetDeviceNameSelection(const std::string& gatewayProtocolStackName,
                                        CStringArray* pNames, CErrorInfo* pErrorInfo);

    // ---- By handle
    virtual BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                          CErrorInfo* pErrorInfo);
    virtual BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                          BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    // Handed to the protocol stack of the handle.
    virtual BOOL ForwardToStack(HANDLE handle, DWORD value, CErrorInfo* pErrorInfo);
    virtual BOOL ForwardWordToStack(HANDLE handle, WORD value, CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    // The device beneath a gateway handle.
    virtual BOOL GetGatewayName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
    virtual BOOL GetCommandInfo(HANDLE handle, LayerId layerId, std::string* pCommandInfo);
    // A nonzero value makes waits on the handle's locks give up; TRUE without a manager.
    virtual BOOL SetLockTimeout(HANDLE handle, LONG value);

    // ---- Journal. The journal manager is made on first use; no export reaches these.
    virtual HANDLE OpenFileJournal(HANDLE handle, const std::string& fileName);
    virtual HANDLE OpenCallbackJournal(HANDLE handle, JournalCallback callback);
    virtual HANDLE OpenEventJournal(HANDLE handle, IJournalEventSink* pEventSink);
    // Closes the journal and, when it was the last one, unbinds the journal manager from the handle.
    virtual BOOL CloseJournal(HANDLE handle, HANDLE hJournal);
    virtual BOOL InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual BOOL InitJournalManager(HANDLE handle, CJournalManagerBase* pJournalManager);
    virtual BOOL IsJournalListEmpty();
    virtual HANDLE BeginTransaction(HANDLE handle, HANDLE hJournal);
    virtual BOOL EndTransaction(HANDLE hTransaction);
    virtual BOOL AddJournalEntry(HANDLE hTransaction, const std::string& text);

    // ---- Layer parameters of a handle
    virtual BOOL SetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                                    const std::string& text, CErrorInfo* pErrorInfo);
    virtual BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              const void* pData, DWORD size, CErrorInfo* pErrorInfo);
    // The value's bytes as a text (what a text set stored).
    virtual BOOL GetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                                    std::string* pText, CErrorInfo* pErrorInfo);
    virtual BOOL GetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              void* pBuffer, DWORD size, CErrorInfo* pErrorInfo);

    // ---- Dialogs. A cancelled dialog gives FALSE without an error.
    virtual BOOL OpenCommunicationDlg(const CStringArray& protocolStackNames, HANDLE* pHandle,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL OpenGatewayDlg(HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo);

    CProtocolStackManager* GetProtocolStackManager() const { return m_pManager.get(); }

protected:
    CJournalManager* EnsureJournalManager();

    std::unique_ptr<CProtocolStackManager> m_pManager;
    std::unique_ptr<CProtocolStackDialogManager> m_pDialogManager;
    std::unique_ptr<CJournalManager> m_pJournalManager;
    // A host's journal object; nothing sets it.
    void* m_pHostJournal = nullptr;
};

// Adds a default handle: one communication that the model can open and then use without naming
// it. No export uses it. The operations both models have on it come
// from TCurrentHandleModel.
class CProtocolStackCommunicationModel : public TCurrentHandleModel<CProtocolStackCommunicationModelBase>
{
public:
    CProtocolStackCommunicationModel() = default;
    ~CProtocolStackCommunicationModel() override = default;

    BOOL CloseAllProtocolStacks(CErrorInfo* pErrorInfo) override;
    BOOL CloseAllGateways(HANDLE value, CErrorInfo* pErrorInfo) override;

    // Open into the default handle only while none is set.
    virtual BOOL OpenCurrentProtocolStack(const std::string& protocolStackName,
                                          const std::string& interfaceName,
                                          const std::string& portName, CErrorInfo* pErrorInfo);
    virtual BOOL OpenCurrentGateway(const std::string& protocolStackName,
                                    const std::string& deviceName, HANDLE hCommunication,
                                    CErrorInfo* pErrorInfo);
    virtual BOOL CloseCurrentProtocolStack(CErrorInfo* pErrorInfo);
    virtual BOOL CloseCurrentGateway(CErrorInfo* pErrorInfo);
    virtual BOOL ForwardToCurrentStack(DWORD value, CErrorInfo* pErrorInfo);
    virtual BOOL ForwardWordToCurrentStack(WORD value, CErrorInfo* pErrorInfo);
    virtual BOOL GetCurrentGatewayName(std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL SetCurrentLockTimeout(LONG value);
    virtual BOOL InitCurrentJournalManager(CJournalManagerBase* pJournalManager);
    virtual HANDLE OpenCurrentFileJournal(const std::string& fileName);
    virtual BOOL ResetCurrentJournalManager();
    virtual BOOL IsCurrentHandleSet();
};
