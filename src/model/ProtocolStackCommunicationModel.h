#pragma once
// The communication model's forwarding layers: the operations through which the communication
// facade, the connection dialogs and the communication search reach the protocol stack manager.
// Almost every operation forwards to one manager operation with the same arguments and answers
// FALSE (or no handle) while the model has no manager; those that the device model has alike
// come from TManagerModelBase (model/ManagerModelBase.h). The library's model
// (api/CommunicationModelComm.h) decides what the manager offers. The searches hold the model
// as the interface their dialogs declare (dialogs/SearchModels.h).
//
// The model takes no lock of its own: every manager operation takes the manager's or the handle
// record's lock.

#include <memory>
#include <string>

#include "core/JournalManagerBase.h"
#include "dialogs/SearchModels.h"
#include "model/CurrentHandleModel.h"
#include "model/ManagerModelBase.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CCommandRoot;
class CErrorInfo;
class CJournalManager;
class CLayerParameterStack;
class CProtocolStackDialogManager;
class CProtocolStackManager;

class CProtocolStackCommunicationModelBase : public ProtocolStackModelBase
{
public:
    CProtocolStackCommunicationModelBase();
    // Deletes the dialog manager, the protocol stack manager (which closes no handle) and the
    // journal manager.
    virtual ~CProtocolStackCommunicationModelBase();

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
    // The device beneath a gateway handle.
    virtual BOOL GetGatewayName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    // A nonzero value makes waits on the handle's locks give up; TRUE without a manager.
    virtual BOOL SetLockTimeout(HANDLE handle, LONG value);

    // ---- Journal. The journal manager is made on first use; no export reaches these.
    virtual HANDLE OpenFileJournal(HANDLE handle, const std::string& fileName);
    virtual HANDLE OpenCallbackJournal(HANDLE handle, JournalCallback callback);
    virtual HANDLE OpenEventJournal(HANDLE handle, IJournalEventSink* pEventSink);
    // Closes the journal and, when it was the last one, unbinds the journal manager from the handle.
    virtual BOOL CloseJournal(HANDLE handle, HANDLE hJournal);
    using ProtocolStackModelBase::InitJournalManager;
    virtual BOOL InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual BOOL IsJournalListEmpty();
    virtual BOOL AddJournalEntry(HANDLE hTransaction, const std::string& text);

    // ---- Dialogs. A cancelled dialog gives FALSE without an error.
    virtual BOOL OpenCommunicationDlg(const CStringArray& protocolStackNames, HANDLE* pHandle,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL OpenGatewayDlg(HANDLE hCommunication, HANDLE* pHandle, CErrorInfo* pErrorInfo);

    CProtocolStackManager* GetProtocolStackManager() const { return m_pManager.get(); }

protected:
    CJournalManager* EnsureJournalManager();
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
