#pragma once
// The manager of the protocol stack layer (layer 2).
//
// It keeps one prototype per stack name ("TARLO_RS232", "TARLO SERIAL V2", "CANopen",
// "INFOTEAM SERIAL") for stacks opened over an interface port, and a second list of prototypes
// for stacks opened over a device that acts as gateway. Opening gives a protocol stack handle
// (from 0x20001) in the layer's handle map, shared by every manager of one instance key; each
// handle's record holds a copy of the prototype and the way down: an interface manager and
// interface handle (a communication handle) or a device command set manager and device handle
// (a gateway handle). Commands run by handle under the record's lock; while a gateway below
// still holds its lock for the calling thread (a multi-frame exchange), the record stays locked
// for that thread.
//
// Names are compared exactly. Every operation that takes a CErrorInfo accepts a null pointer.

#include <memory>
#include <string>
#include <vector>

#include "core/LayerManagerSteps.h"

class CHandleRegistrationMap_PS;
class CHandleRegistration_PS;
class CProtocolStackBase;

extern template class CLayerManagerBaseOfMap<CProtocolStackManagerBase, CHandleRegistrationMap_PS>;

class CProtocolStackManager
    : public CLayerManagerSteps<CProtocolStackManagerBase, CHandleRegistrationMap_PS>
{
    DECLARE_DYNCREATE(CProtocolStackManager)

public:
    CProtocolStackManager();
    explicit CProtocolStackManager(LONG instanceKey);
    // Does not close handles: the owner closes all gateways and protocol stacks first.
    ~CProtocolStackManager() override;

    // ---- Common layer-manager operations
    void InitJournalManager(CJournalManagerBase* pJournalManager) override;
    BOOL InitJournalManager(HANDLE handle, CJournalManagerBase* pJournalManager) override;
    void ResetJournalManager() override;
    BOOL ResetJournalManager(HANDLE handle) override;
    // A command of layer 2 runs on the record's stack copy, any other through the lower manager.
    // An unregistered handle gives FALSE with the command Failed (0x10000003).
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction) override;
    BOOL GetCommandInfo(HANDLE handle, LayerId layerId, std::string* pCommandInfo) override;
    BOOL InitErrorHandling() override;
    BOOL GetLayerManager(HANDLE handle, LayerId layerId, CLayerManagerBase** ppManager) override;

    // ---- Registration of stacks
    BOOL InitAllProtocolStacks(CErrorInfo* pErrorInfo) override;
    BOOL InitGatewayProtocolStack(const std::string& protocolStackName,
                                  const std::string& deviceName,
                                  const std::string& deviceProtocolStackName,
                                  CErrorInfo* pErrorInfo) override;
    BOOL InitProtocolStack(const std::string& protocolStackName, const std::string& interfaceName,
                           CErrorInfo* pErrorInfo) override;
    BOOL InitProtocolStack(const std::string& protocolStackName, CErrorInfo* pErrorInfo) override;
    BOOL InitProtocolStack(const std::string& protocolStackName, const std::string& interfaceName,
                           const std::string& deviceFilter, CErrorInfo* pErrorInfo) override;
    BOOL InitBaudrateSelection(const std::string& protocolStackName,
                               const std::string& interfaceName, const CDWordArray& baudrates,
                               CErrorInfo* pErrorInfo) override;
    BOOL InitDefaultPortSettings(const std::string& protocolStackName,
                                 const std::string& interfaceName, DWORD baudrate, DWORD timeout,
                                 CErrorInfo* pErrorInfo) override;

    // ---- Opening and closing
    HANDLE OpenGateway(const std::string& protocolStackName, const std::string& deviceName,
                       HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo) override;
    // The same (stack, interface, port) again gives the same handle.
    HANDLE OpenProtocolStack(const std::string& protocolStackName, const std::string& interfaceName,
                             const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL CloseGateway(HANDLE handle, HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo) override;
    BOOL CloseProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo) override;
    BOOL CloseAllGateways(HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo) override;
    BOOL CloseAllProtocolStacks(CErrorInfo* pErrorInfo) override;
    BOOL IsOpenDownToInterface(HANDLE handle, int hops) override;
    BOOL AreAllHandlesFree() override;

    // ---- Lookups
    BOOL GetHandle(const std::string& protocolStackName, const std::string& interfaceName,
                   const std::string& portName, HANDLE* pHandle, CErrorInfo* pErrorInfo) override;
    BOOL GetGatewayHandle(const std::string& protocolStackName, const std::string& deviceName,
                          const CLayerParameterStack* pLayerParameters, HANDLE* pHandle,
                          CErrorInfo* pErrorInfo) override;
    BOOL GetGatewayCommunicationHandle(HANDLE handle, HANDLE* pCommunicationHandle,
                                       CErrorInfo* pErrorInfo) override;
    BOOL GetDefaultPortSettings(const std::string& protocolStackName,
                                const std::string& interfaceName, DWORD* pBaudrate,
                                DWORD* pTimeout, CErrorInfo* pErrorInfo) override;
    BOOL IsProtocolStackName(const std::string& name) override;
    BOOL SetDefaultPortSettings(const std::string& protocolStackName,
                                const std::string& interfaceName, DWORD baudrate, DWORD timeout,
                                CErrorInfo* pErrorInfo) override;

    // ---- Name selections
    BOOL GetGatewayDeviceProtocolStackNameSelection(const std::string& protocolStackName,
                                                    const std::string& deviceName,
                                                    CStringArray* pNames,
                                                    CErrorInfo* pErrorInfo) override;
    BOOL GetProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo) override;
    BOOL GetInterfaceNameSelection(const std::string& protocolStackName, CStringArray* pNames,
                                   CErrorInfo* pErrorInfo) override;
    BOOL GetPortNameSelection(const std::string& protocolStackName,
                              const std::string& interfaceName, CStringArray* pNames,
                              CErrorInfo* pErrorInfo) override;
    BOOL GetBaudrateSelection(const std::string& protocolStackName,
                              const std::string& interfaceName, const std::string& portName,
                              CDWordArray* pBaudrates, CErrorInfo* pErrorInfo) override;
    BOOL QueryProtocolStack(const std::string& protocolStackName, DWORD* pResult,
                            CErrorInfo* pErrorInfo) override;
    BOOL GetGatewayProtocolStackNameSelection(CStringArray* pNames,
                                              CErrorInfo* pErrorInfo) override;
    BOOL GetDeviceNameSelection(const std::string& protocolStackName, CStringArray* pNames,
                                CErrorInfo* pErrorInfo) override;

    // ---- Operations on the record behind a handle
    BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                  CErrorInfo* pErrorInfo) override;
    BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                  BOOL onlyIfChanged, CErrorInfo* pErrorInfo) override;
    BOOL ForwardToStack(HANDLE handle, DWORD value, CErrorInfo* pErrorInfo) override;
    BOOL ForwardWordToStack(HANDLE handle, WORD value, CErrorInfo* pErrorInfo) override;
    BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetGatewayDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;
    BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo) override;

    // ---- Tracing and the managers below
    BOOL StartTracing(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo) override;
    BOOL StopTracing(HANDLE handle, CErrorInfo* pErrorInfo) override;
    // The stack (of the interface list) takes ownership of the manager on success.
    BOOL AddInterfaceManager(const std::string& protocolStackName,
                             CInterfaceManagerBase* pManager) override;
    BOOL GetInterfaceManager(const std::string& protocolStackName,
                             const std::string& interfaceName,
                             CInterfaceManagerBase** ppManager) override;
    BOOL AddDeviceProtocolStackManager(const std::string& protocolStackName,
                                       const std::string& deviceName,
                                       CProtocolStackManagerBase* pManager) override;
    BOOL GetDeviceProtocolStackManager(const std::string& protocolStackName,
                                       const std::string& deviceName,
                                       const std::string& deviceProtocolStackName,
                                       CProtocolStackManagerBase** ppManager) override;
    CProtocolStackManagerBase* CreateInstance() override;

    // ---- Prototypes (the journal hooks keep the base's answers: this manager has no journal)
    CProtocolStackBase* FindProtocolStack(const std::string& name) const;
    CProtocolStackBase* FindGatewayProtocolStack(const std::string& name) const;
    CInterfaceManagerBase* FindInterfaceManagerOfStack(const std::string& protocolStackName,
                                                       const std::string& interfaceName) const;
    CDeviceCommandSetManagerBase*
    FindDeviceCommandSetManagerOfStack(const std::string& protocolStackName,
                                       const std::string& deviceName) const;

private:
    using StackList = std::vector<std::unique_ptr<CProtocolStackBase>>;

    // The stack of that name in the list, else a new one in *pCreated (not yet in the list)
    // with the manager's instance key; null for an empty name (nothing reported) or a name none
    // of the four stacks has (0x10000006). Over the gateway-stack list it is the gateway
    // stacks' CreateGatewayProtocolStackByName.
    CProtocolStackBase* CreateProtocolStackByName(const StackList& list, const std::string& name,
                                                  std::unique_ptr<CProtocolStackBase>* pCreated,
                                                  CErrorInfo* pErrorInfo);
    // Find-or-create, run the registration on the stack, keep a new stack only on success; an
    // empty name fails, one that is none of the four with 0x10000006.
    template <class Registration>
    BOOL RegisterStack(StackList& list, const std::string& name, CErrorInfo* pErrorInfo,
                       Registration&& registration);
    static CProtocolStackBase* FindIn(const StackList& list, const std::string& name);
    // The stack prototype of the stack list, or 0x10000006.
    CProtocolStackBase* RequireStack(const StackList& list, const std::string& name,
                                     CErrorInfo* pErrorInfo);
    // The by-handle pattern: the record held for op(record); an unregistered handle gives
    // 0x10000003, a record lock that cannot be had 0x10000001.
    template <class Operation>
    BOOL OnRecord(HANDLE handle, CErrorInfo* pErrorInfo, Operation&& operation);
    // OnRecord for op(interface manager, interface handle) of a handle opened on an interface;
    // any other record gives 0x10000001.
    template <class Operation>
    BOOL OnInterfaceRecord(HANDLE handle, CErrorInfo* pErrorInfo, Operation&& operation);
    // OnRecord for op(stack) of the record's stack; FALSE when the record has none.
    template <class Operation>
    BOOL OnStackRecord(HANDLE handle, CErrorInfo* pErrorInfo, Operation&& operation);
    // The journal hooks by handle: onStack(stack) when the record has a stack, then
    // onLower(lower manager, lower handle) when it has a lower registration. The record is
    // found without its lock; FALSE only for an unregistered handle.
    template <class StackStep, class LowerStep>
    BOOL ThroughRecord(HANDLE handle, StackStep&& onStack, LowerStep&& onLower);
    // Closes the record under the manager lock with close(record); an unregistered handle gives
    // 0x10000003.
    template <class Close>
    BOOL CloseRecord(HANDLE handle, CErrorInfo* pErrorInfo, Close&& close);
    // The names of the stacks of a list; 0x10000002 for a null pNames.
    BOOL ListNames(const StackList& list, CStringArray* pNames, CErrorInfo* pErrorInfo);

    StackList m_stacks;
    StackList m_gatewayStacks;
};
