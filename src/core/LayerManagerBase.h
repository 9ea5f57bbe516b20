#pragma once
// The bases of the four layer managers. CLayerManagerBase declares the operations that every
// manager offers and that the managers call on one another, always on the manager of the next
// layer down with the lower handle of a handle record. Each layer has a base between it and its
// manager that fixes the layer id and declares the rest of that manager's interface with bodies
// that do nothing and answer FALSE, so that the layers above can call a lower manager without
// knowing its class.
//
// Common conventions: results are success flags; a CErrorInfo pointer may be null, and the
// defaults here never write an error.

#include <cstddef>
#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/NonCopyable.h"
#include "platform/Collections.h"
#include "platform/CriticalSection.h"
#include "platform/Object.h"

class CCommandRoot;
class CErrorHandling;
class CErrorInfo;
class CJournalManagerBase;
class CLayerParameterStack;
class CInterfaceManagerBase;
class CProtocolStackManagerBase;
class CDeviceCommandSetManagerBase;

// A row of a layer's table of its object classes: the exact name and how a new object of the
// class is made. NewOfExactName is the lookup in such a table.
template <class TBase>
struct SClassOfName
{
    const char* name;
    std::unique_ptr<TBase> (*make)();
};

template <class TBase, class TClass>
std::unique_ptr<TBase> MakeOfClass()
{
    return std::make_unique<TClass>();
}

// A new object of the row that has exactly the name; null when no row has.
template <class TBase, std::size_t N>
std::unique_ptr<TBase> NewOfExactName(const SClassOfName<TBase> (&rows)[N],
                                      const std::string& name)
{
    for (const SClassOfName<TBase>& row : rows)
    {
        if (name == row.name)
            return row.make();
    }
    return nullptr;
}

class CLayerManagerBase : public CObject, private CNonCopyable
{
    DECLARE_DYNCREATE(CLayerManagerBase)

public:
    CLayerManagerBase();
    explicit CLayerManagerBase(LONG instanceKey);
    ~CLayerManagerBase() override;

    // Stores and loads nothing.
    void Serialize(CArchive& ar) override;

    // Journal binding on every layer object the manager holds, or on one handle and below it.
    virtual void InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual BOOL InitJournalManager(HANDLE handle, CJournalManagerBase* pJournalManager);
    virtual void ResetJournalManager();
    virtual BOOL ResetJournalManager(HANDLE handle);

    // Runs a command on the handle: one of the manager's own layer on the handle's layer
    // object, any other through the lower manager and lower handle.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
    // This manager as an interface manager, null for the other layers: asked before every
    // frame, where a dynamic cast would cost more than the rest of the step.
    virtual CInterfaceManagerBase* AsInterfaceManager() { return nullptr; }
    // The command description of the layer's object behind the handle, or of a lower layer's.
    virtual BOOL GetCommandInfo(HANDLE handle, LayerId layerId, std::string* pCommandInfo);
    // Any nonzero value aborts work and waits on the handle, 0 clears; TRUE in the base.
    virtual BOOL SetAbort(HANDLE handle, LONG value);

    // The base makes a handling without producer; each manager registers its own producer.
    virtual BOOL InitErrorHandling();
    virtual BOOL DeleteErrorHandling();

    // Named layer parameters by handle, served by the manager's handle map.
    virtual BOOL SetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                                    const std::string& text, CErrorInfo* pErrorInfo);
    virtual BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              const void* pData, DWORD size, CErrorInfo* pErrorInfo);
    // Like SetParameterString, for threads that may already hold the handle's record.
    virtual BOOL SetParameterStringReentrant(LayerId layerId, HANDLE handle,
                                             const std::string& name, const std::string& text,
                                             CErrorInfo* pErrorInfo);
    virtual BOOL GetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              void* pBuffer, DWORD size, CErrorInfo* pErrorInfo);
    // The value read as a text: its bytes as they are.
    virtual BOOL GetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                                    std::string* pText, CErrorInfo* pErrorInfo);

    // The manager that serves the given layer below the handle.
    virtual BOOL GetLayerManager(HANDLE handle, LayerId layerId, CLayerManagerBase** ppManager);

    // FALSE for a null command.
    BOOL IsCommandOfLayer(const CCommandRoot* pCommand) const;
    BOOL IsLayer(LayerId layerId) const { return layerId == m_layerId ? TRUE : FALSE; }
    LayerId GetLayerId() const { return m_layerId; }
    LONG GetInstanceKey() const { return m_instanceKey; }

protected:
    // Taken by the managers around opening and closing handles, settings and name selections;
    // command execution does not take it.
    CCriticalSection m_managerLock;
    std::unique_ptr<CErrorHandling> m_pErrorHandling;
    LayerId m_layerId = NO_LAYER;
    LONG m_instanceKey = 0;
};

// The way to the port behind an interface handle for the frames of one exchange of the layer
// above (a request, then the receives of its answer).
class CPortExchange
{
public:
    // Drops the frames that came before the request; the outcome is the port's.
    virtual BOOL ResetPort() = 0;
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand) = 0;

protected:
    ~CPortExchange() = default;
};

// The frames of one exchange, run on the port they are handed.
class CPortExchangeSteps
{
public:
    virtual BOOL Run(CPortExchange& port) = 0;

protected:
    ~CPortExchangeSteps() = default;
};

// Each step a call of the manager of its own: ResetPort and ExecuteCommand by handle.
class CPortExchangeByCalls final : public CPortExchange
{
public:
    CPortExchangeByCalls(CLayerManagerBase& manager, HANDLE hHandle, HANDLE hTransaction)
        : m_manager(manager), m_hHandle(hHandle), m_hTransaction(hTransaction)
    {
    }
    BOOL ResetPort() override;
    BOOL ExecuteCommand(CCommandRoot* pCommand) override;

private:
    CLayerManagerBase& m_manager;
    HANDLE m_hHandle;
    HANDLE m_hTransaction;
};

// Base of the interface manager (layer 1).
class CInterfaceManagerBase : public CLayerManagerBase
{
    DECLARE_DYNCREATE(CInterfaceManagerBase)

public:
    CInterfaceManagerBase();
    explicit CInterfaceManagerBase(LONG instanceKey);
    CInterfaceManagerBase* AsInterfaceManager() override { return this; }

    // Creation of the interface objects by kind name
    virtual BOOL InitAllInterfaces(CErrorInfo* pErrorInfo);
    virtual BOOL InitInterfaceWithDeviceFilter(const std::string& interfaceName,
                                               const std::string& deviceFilter,
                                               CErrorInfo* pErrorInfo);
    virtual BOOL InitInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo);
    virtual BOOL InitBaudrateSelection(const std::string& interfaceName,
                                       const CDWordArray& baudrates, CErrorInfo* pErrorInfo);
    virtual BOOL InitDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                         DWORD timeout, CErrorInfo* pErrorInfo);
    // Plug-and-play refresh of one interface kind.
    virtual BOOL UpdateInterface(const std::string& interfaceName);

    // Opening and closing; 0 is no handle
    virtual HANDLE OpenInterfacePort(const std::string& interfaceName,
                                     const std::string& portName, CErrorInfo* pErrorInfo);
    virtual BOOL CloseInterfacePort(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllInterfacePorts(CErrorInfo* pErrorInfo);
    virtual BOOL AreAllHandlesFree();
    virtual BOOL GetHandle(const std::string& interfaceName, const std::string& portName,
                           HANDLE* pInterfaceHandle, CErrorInfo* pErrorInfo);
    virtual BOOL ResetPort(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo);
    // Runs the steps of one exchange on the handle's port; the base hands them a
    // CPortExchangeByCalls.
    virtual BOOL RunExchange(HANDLE hInterfaceHandle, HANDLE hTransaction,
                             CPortExchangeSteps& steps);

    // Defaults and name selections
    virtual BOOL GetDefaultPortSettings(const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo);
    virtual BOOL SetDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                        DWORD timeout, CErrorInfo* pErrorInfo);
    virtual BOOL HasInterface(const std::string& interfaceName);
    virtual BOOL GetInterfaceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& interfaceName,
                                      const std::string& portName, CDWordArray* pBaudrates,
                                      CErrorInfo* pErrorInfo);

    // Operations on the port behind a handle
    virtual BOOL GetPortSettings(HANDLE hInterfaceHandle, DWORD* pBaudrate, DWORD* pTimeout,
                                 CErrorInfo* pErrorInfo);
    virtual BOOL SetPortSettings(HANDLE hInterfaceHandle, DWORD baudrate, DWORD timeout,
                                 BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    // The name of the interface the interface handle belongs to.
    virtual BOOL GetInterfaceName(HANDLE hInterfaceHandle, std::string* pInterfaceName,
                                  CErrorInfo* pErrorInfo);
    // The name of the port the interface handle belongs to.
    virtual BOOL GetPortName(HANDLE hInterfaceHandle, std::string* pPortName,
                             CErrorInfo* pErrorInfo);
    virtual BOOL StartTracing(HANDLE hInterfaceHandle, const std::string& fileName,
                              CErrorInfo* pErrorInfo);
    virtual BOOL StopTracing(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo);

    // A new manager of the same class, owned by the caller; null in the base.
    virtual CInterfaceManagerBase* CreateInstance();
};

// Base of the protocol stack manager (layer 2).
class CProtocolStackManagerBase : public CLayerManagerBase
{
    DECLARE_DYNCREATE(CProtocolStackManagerBase)

public:
    CProtocolStackManagerBase();
    explicit CProtocolStackManagerBase(LONG instanceKey);

    // Registration of stacks
    virtual BOOL InitAllProtocolStacks(CErrorInfo* pErrorInfo);
    virtual BOOL InitGatewayProtocolStack(const std::string& protocolStackName,
                                          const std::string& deviceName,
                                          const std::string& deviceProtocolStackName,
                                          CErrorInfo* pErrorInfo);
    virtual BOOL InitProtocolStack(const std::string& protocolStackName,
                                   const std::string& interfaceName, CErrorInfo* pErrorInfo);
    virtual BOOL InitProtocolStack(const std::string& protocolStackName, CErrorInfo* pErrorInfo);
    virtual BOOL InitProtocolStack(const std::string& protocolStackName,
                                   const std::string& interfaceName,
                                   const std::string& deviceFilter, CErrorInfo* pErrorInfo);
    virtual BOOL InitBaudrateSelection(const std::string& protocolStackName,
                                       const std::string& interfaceName,
                                       const CDWordArray& baudrates, CErrorInfo* pErrorInfo);
    virtual BOOL InitDefaultPortSettings(const std::string& protocolStackName,
                                         const std::string& interfaceName, DWORD baudrate,
                                         DWORD timeout, CErrorInfo* pErrorInfo);

    // Opening and closing
    virtual HANDLE OpenGateway(const std::string& protocolStackName, const std::string& deviceName,
                               HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo);
    virtual HANDLE OpenProtocolStack(const std::string& protocolStackName,
                                     const std::string& interfaceName, const std::string& portName,
                                     CErrorInfo* pErrorInfo);
    virtual BOOL CloseGateway(HANDLE handle, HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllGateways(HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllProtocolStacks(CErrorInfo* pErrorInfo);
    virtual BOOL AreAllHandlesFree();
    // Whether the handle is open and rests on an open interface port: a communication, or a
    // gateway whose device and every handle beneath it, at most hops deep, are open. Read
    // without record locks. FALSE in the base.
    virtual BOOL IsOpenDownToInterface(HANDLE handle, int hops);

    // Lookups
    virtual BOOL GetHandle(const std::string& protocolStackName, const std::string& interfaceName,
                           const std::string& portName, HANDLE* pHandle, CErrorInfo* pErrorInfo);
    virtual BOOL GetGatewayHandle(const std::string& protocolStackName,
                                  const std::string& deviceName,
                                  const CLayerParameterStack* pLayerParameters, HANDLE* pHandle,
                                  CErrorInfo* pErrorInfo);
    virtual BOOL GetGatewayCommunicationHandle(HANDLE handle, HANDLE* pCommunicationHandle,
                                               CErrorInfo* pErrorInfo);
    virtual BOOL GetDefaultPortSettings(const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo);
    virtual BOOL IsProtocolStackName(const std::string& name);
    virtual BOOL SetDefaultPortSettings(const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD baudrate,
                                        DWORD timeout, CErrorInfo* pErrorInfo);

    // Name selections
    virtual BOOL GetGatewayDeviceProtocolStackNameSelection(const std::string& protocolStackName,
                                                            const std::string& deviceName,
                                                            CStringArray* pNames,
                                                            CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceNameSelection(const std::string& protocolStackName,
                                           CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName,
                                      CDWordArray* pBaudrates, CErrorInfo* pErrorInfo);
    virtual BOOL QueryProtocolStack(const std::string& protocolStackName, DWORD* pResult,
                                    CErrorInfo* pErrorInfo);
    virtual BOOL GetGatewayProtocolStackNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetDeviceNameSelection(const std::string& protocolStackName, CStringArray* pNames,
                                        CErrorInfo* pErrorInfo);

    // Operations on the record behind a handle
    virtual BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                          CErrorInfo* pErrorInfo);
    virtual BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                          BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    virtual BOOL ForwardToStack(HANDLE handle, DWORD value, CErrorInfo* pErrorInfo);
    virtual BOOL ForwardWordToStack(HANDLE handle, WORD value, CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetGatewayDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);

    // Tracing and the managers below
    virtual BOOL StartTracing(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo);
    virtual BOOL StopTracing(HANDLE handle, CErrorInfo* pErrorInfo);
    virtual BOOL AddInterfaceManager(const std::string& protocolStackName,
                                     CInterfaceManagerBase* pManager);
    virtual BOOL GetInterfaceManager(const std::string& protocolStackName,
                                     const std::string& interfaceName,
                                     CInterfaceManagerBase** ppManager);
    virtual BOOL AddDeviceProtocolStackManager(const std::string& protocolStackName,
                                               const std::string& deviceName,
                                               CProtocolStackManagerBase* pManager);
    virtual BOOL GetDeviceProtocolStackManager(const std::string& protocolStackName,
                                               const std::string& deviceName,
                                               const std::string& deviceProtocolStackName,
                                               CProtocolStackManagerBase** ppManager);
    // A new manager of the same class, owned by the caller; null in the base.
    virtual CProtocolStackManagerBase* CreateInstance();

    // Journal hooks by handle. The protocol stack manager keeps no journal of its own: every
    // hook answers 0 (a null journal or transaction handle), which tells the caller to use its
    // own journal manager.
    virtual HANDLE OpenJournal(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo);
    virtual BOOL CloseJournal(HANDLE handle, HANDLE hJournal, CErrorInfo* pErrorInfo);
    virtual HANDLE BeginTransaction(HANDLE handle, HANDLE hJournal, CErrorInfo* pErrorInfo);
    virtual BOOL EndTransaction(HANDLE handle, HANDLE hTransaction, CErrorInfo* pErrorInfo);
    virtual BOOL AddCommandToJournal(HANDLE handle, HANDLE hTransaction, CCommandRoot* pCommand,
                                     CErrorInfo* pErrorInfo);
    virtual BOOL AddTextToJournal(HANDLE handle, HANDLE hTransaction, const std::string& text,
                                  CErrorInfo* pErrorInfo);
    virtual BOOL StartJournalTime(HANDLE handle, CErrorInfo* pErrorInfo);
    virtual BOOL ResetJournalTime(HANDLE handle, CErrorInfo* pErrorInfo);
    virtual BOOL IsJournalListEmpty(HANDLE handle);
    virtual BOOL GetJournalManager(HANDLE handle, CJournalManagerBase** ppJournalManager);
};

// Base of the device command set manager (layer 3).
class CDeviceCommandSetManagerBase : public CLayerManagerBase
{
    DECLARE_DYNCREATE(CDeviceCommandSetManagerBase)

public:
    CDeviceCommandSetManagerBase();
    explicit CDeviceCommandSetManagerBase(LONG instanceKey);

    // Registration of devices
    virtual BOOL InitAllDevices(CErrorInfo* pErrorInfo);
    virtual BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                            const std::string& interfaceName, const std::string& deviceFilter,
                            CErrorInfo* pErrorInfo);
    virtual BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                            const std::string& interfaceName, CErrorInfo* pErrorInfo);
    virtual BOOL InitDevice(const std::string& deviceName, const std::string& protocolStackName,
                            CErrorInfo* pErrorInfo);
    virtual BOOL InitDevice(const std::string& deviceName, CErrorInfo* pErrorInfo);
    virtual BOOL InitBaudrateSelection(const std::string& deviceName,
                                       const std::string& protocolStackName,
                                       const std::string& interfaceName,
                                       const CDWordArray& baudrates, CErrorInfo* pErrorInfo);
    virtual BOOL InitDefaultPortSettings(const std::string& deviceName,
                                         const std::string& protocolStackName,
                                         const std::string& interfaceName, DWORD baudrate,
                                         DWORD timeout, CErrorInfo* pErrorInfo);

    // Opening and closing
    virtual HANDLE OpenDevice(const std::string& deviceName, HANDLE hProtocolStackHandle,
                              CErrorInfo* pErrorInfo);
    virtual HANDLE OpenDevice(const std::string& deviceName, const std::string& protocolStackName,
                              const std::string& interfaceName, const std::string& portName,
                              CErrorInfo* pErrorInfo);
    virtual BOOL CloseDevice(HANDLE handle, HANDLE hIgnored, CErrorInfo* pErrorInfo);
    virtual BOOL CloseDeviceAndProtocolStack(HANDLE handle, CErrorInfo* pErrorInfo);
    // The same as the virtual command set layer calls it: the protocol stack handle, and the
    // interface port below it, close with the device handle when nothing else uses them.
    BOOL CloseDeviceAndLowerLayers(HANDLE handle, CErrorInfo* pErrorInfo)
    {
        return CloseDeviceAndProtocolStack(handle, pErrorInfo);
    }
    // Whether a device handle runs over the protocol-stack handle; FALSE in the base.
    virtual BOOL IsProtocolStackHandleInUse(HANDLE hProtocolStackHandle);
    // Whether the device handle is open and its protocol stack handle rests on an open
    // interface port (see the protocol stack manager's); FALSE in the base.
    virtual BOOL IsOpenDownToInterface(HANDLE handle, int hops);
    virtual BOOL CloseAllDevices(HANDLE hIgnored, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllDevicesAndProtocolStacks(CErrorInfo* pErrorInfo);
    virtual BOOL AreAllHandlesFree();

    // Lookups and name selections
    virtual BOOL GetHandle(const std::string& deviceName, const std::string& protocolStackName,
                           const std::string& interfaceName, const std::string& portName,
                           HANDLE* pHandle, CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackHandle(HANDLE handle, HANDLE* pProtocolStackHandle,
                                        CErrorInfo* pErrorInfo);
    virtual BOOL GetDefaultPortSettings(const std::string& deviceName,
                                        const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo);
    virtual BOOL HasDevice(const std::string& deviceName);
    virtual BOOL GetDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackNameSelection(const std::string& deviceName, CStringArray* pNames,
                                               CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceNameSelection(const std::string& deviceName,
                                           const std::string& protocolStackName,
                                           CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName,
                                      CDWordArray* pBaudrates, CErrorInfo* pErrorInfo);

    // Operations on the record behind a handle
    virtual BOOL GetProtocolStackSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                          CErrorInfo* pErrorInfo);
    virtual BOOL SetProtocolStackSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                          BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    // The name of the device the device handle belongs to.
    virtual BOOL GetDeviceName(HANDLE hDeviceHandle, std::string* pDeviceName,
                               CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL StartTracing(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo);
    virtual BOOL StopTracing(HANDLE handle, CErrorInfo* pErrorInfo);

    // The managers below
    virtual BOOL AddInterfaceManager(const std::string& deviceName,
                                     const std::string& protocolStackName,
                                     CInterfaceManagerBase* pManager);
    virtual BOOL GetInterfaceManager(const std::string& deviceName,
                                     const std::string& protocolStackName,
                                     const std::string& interfaceName,
                                     CInterfaceManagerBase** ppManager);
    virtual BOOL AddProtocolStackManager(const std::string& deviceName,
                                         CProtocolStackManagerBase* pManager);
    virtual BOOL GetProtocolStackManager(const std::string& deviceName,
                                         const std::string& protocolStackName,
                                         CProtocolStackManagerBase** ppManager);
    // A new manager of the same class, owned by the caller; null in the base.
    virtual CDeviceCommandSetManagerBase* CreateInstance();
};

// Base of the virtual command set manager (layer 4).
class CVirtualCommandSet_ManagerBase : public CLayerManagerBase
{
    DECLARE_DYNCREATE(CVirtualCommandSet_ManagerBase)

public:
    CVirtualCommandSet_ManagerBase();

    // Registration of virtual devices
    virtual BOOL InitVirtualDevice(const std::string& virtualDeviceName,
                                   const std::string& deviceName,
                                   const std::string& protocolStackName,
                                   const std::string& interfaceName, const std::string& portName,
                                   CErrorInfo* pErrorInfo);
    virtual BOOL InitVirtualDevice(const std::string& virtualDeviceName,
                                   const std::string& deviceName,
                                   const std::string& protocolStackName,
                                   const std::string& interfaceName, CErrorInfo* pErrorInfo);
    virtual BOOL InitBaudrateSelection(const std::string& virtualDeviceName,
                                       const std::string& deviceName,
                                       const std::string& protocolStackName,
                                       const std::string& interfaceName,
                                       const CDWordArray& baudrates, CErrorInfo* pErrorInfo);
    virtual BOOL InitDefaultPortSettings(const std::string& virtualDeviceName,
                                         const std::string& deviceName,
                                         const std::string& protocolStackName,
                                         const std::string& interfaceName, DWORD baudrate,
                                         DWORD timeout, CErrorInfo* pErrorInfo);

    // Opening and closing
    virtual HANDLE OpenVirtualDevice(const std::string& virtualDeviceName,
                                     const std::string& deviceName, HANDLE hCommunicationHandle,
                                     CErrorInfo* pErrorInfo);
    virtual HANDLE OpenVirtualDevice(const std::string& virtualDeviceName,
                                     const std::string& deviceName,
                                     const std::string& protocolStackName,
                                     const std::string& interfaceName, const std::string& portName,
                                     CErrorInfo* pErrorInfo);
    virtual BOOL CloseVirtualDevice(HANDLE handle, HANDLE hCommunicationHandle,
                                    CErrorInfo* pErrorInfo);
    virtual BOOL CloseVirtualDeviceAndLowerLayers(HANDLE handle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllVirtualDevices(HANDLE hCommunicationHandle, CErrorInfo* pErrorInfo);
    virtual BOOL CloseAllVirtualDevicesAndLowerLayers(CErrorInfo* pErrorInfo);
    virtual BOOL AreAllHandlesFree();

    // Defaults and name selections
    virtual BOOL GetDefaultPortSettings(const std::string& virtualDeviceName,
                                        const std::string& deviceName,
                                        const std::string& protocolStackName,
                                        const std::string& interfaceName, DWORD* pBaudrate,
                                        DWORD* pTimeout, CErrorInfo* pErrorInfo);
    virtual BOOL GetVirtualDeviceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetDeviceNameSelection(const std::string& virtualDeviceName, CStringArray* pNames,
                                        CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackNameSelection(const std::string& virtualDeviceName,
                                               const std::string& deviceName, CStringArray* pNames,
                                               CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceNameSelection(const std::string& virtualDeviceName,
                                           const std::string& deviceName,
                                           const std::string& protocolStackName,
                                           CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortNameSelection(const std::string& virtualDeviceName,
                                      const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName, CStringArray* pNames,
                                      CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(const std::string& virtualDeviceName,
                                      const std::string& deviceName,
                                      const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName,
                                      CDWordArray* pBaudrates, CErrorInfo* pErrorInfo);

    // Operations on the record behind a handle
    virtual BOOL GetVirtualDeviceSettings(HANDLE handle, DWORD* pBaudrate, DWORD* pTimeout,
                                          CErrorInfo* pErrorInfo);
    virtual BOOL SetVirtualDeviceSettings(HANDLE handle, DWORD baudrate, DWORD timeout,
                                          BOOL onlyIfChanged, CErrorInfo* pErrorInfo);
    virtual BOOL GetVirtualDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL StartTracing(HANDLE handle, const std::string& fileName, CErrorInfo* pErrorInfo);
    virtual BOOL StopTracing(HANDLE handle, CErrorInfo* pErrorInfo);

    // The managers below
    virtual BOOL AddInterfaceManager(const std::string& virtualDeviceName,
                                     const std::string& deviceName,
                                     const std::string& protocolStackName,
                                     CInterfaceManagerBase* pManager);
    virtual BOOL GetInterfaceManager(const std::string& virtualDeviceName,
                                     const std::string& deviceName,
                                     const std::string& protocolStackName,
                                     const std::string& interfaceName,
                                     CInterfaceManagerBase** ppManager);
    virtual BOOL AddProtocolStackManager(const std::string& virtualDeviceName,
                                         const std::string& deviceName,
                                         CProtocolStackManagerBase* pManager);
    virtual BOOL GetProtocolStackManager(const std::string& virtualDeviceName,
                                         const std::string& deviceName,
                                         const std::string& protocolStackName,
                                         CProtocolStackManagerBase** ppManager);
    virtual BOOL AddDeviceCommandSetManager(const std::string& virtualDeviceName,
                                            CDeviceCommandSetManagerBase* pManager);
    virtual BOOL GetDeviceCommandSetManager(const std::string& virtualDeviceName,
                                            const std::string& deviceName,
                                            CDeviceCommandSetManagerBase** ppManager);
    // A new manager of the same class, owned by the caller; null in the base.
    virtual CVirtualCommandSet_ManagerBase* CreateInstance();
};
