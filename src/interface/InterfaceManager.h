#pragma once
// The manager of the interface layer. It creates the interface objects by kind name ("RS232",
// "USB", "HID", "IXXAT", "Vector", "NI", "Kvaser"), hands out interface handles (from 0x10001)
// for opened (interface, port) pairs through the handle map it shares with every interface
// manager of its instance key, runs interface commands on a handle under the handle record's
// lock, and passes settings, names and tracing to the interface, the port and the driver
// gateway of a handle.
//
// Locks, in the order taken: the manager's own lock (initialisation, open, close, defaults,
// selections), the handle record's lock (commands, settings, names, tracing, close), the driver
// gateway's "Gateway" lock. An error record may always be null.

#include <memory>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "core/LayerManagerBaseOfMap.h"
#include "interface/DriverGateways.h"
#include "platform/Collections.h"

class CHandleRegistrationMap_I;
class CHidDeviceInfoHandling;
class CInterface;
class CPort;
class CUsbDeviceInfoHandling;

extern template class CLayerManagerBaseOfMap<CInterfaceManagerBase, CHandleRegistrationMap_I>;

class CInterfaceManager
    : public CLayerManagerBaseOfMap<CInterfaceManagerBase, CHandleRegistrationMap_I>
{
    DECLARE_DYNCREATE(CInterfaceManager)

public:
    CInterfaceManager();
    explicit CInterfaceManager(LONG instanceKey);
    // Open handles stay in the shared map while other managers of the key use it.
    ~CInterfaceManager() override;

    // The operations every layer manager offers. The interface layer has no layer below, so
    // those for other layer ids fail.
    void Serialize(CArchive& ar) override;
    void InitJournalManager(CJournalManagerBase* pJournalManager) override;
    BOOL InitJournalManager(HANDLE hInterfaceHandle, CJournalManagerBase* pJournalManager) override;
    void ResetJournalManager() override;
    BOOL ResetJournalManager(HANDLE hInterfaceHandle) override;
    // Runs an interface command on the handle's port. Raises nothing of its own: the command
    // carries its status and error.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE hInterfaceHandle,
                        HANDLE hTransaction) override;
    BOOL GetCommandInfo(HANDLE hInterfaceHandle, LayerId layerId,
                        std::string* pCommandInfo) override;
    // SetAbort, through the map: a nonzero value makes the waits on the handle and on its
    // driver gateway give up.
    BOOL SetLockTimeout(HANDLE hInterfaceHandle, LONG value) { return SetAbort(hInterfaceHandle, value); }
    BOOL InitErrorHandling() override;
    BOOL DeleteErrorHandling() override;
    // Layer 1: the manager itself; the handle is not looked at.
    BOOL GetLayerManager(HANDLE hInterfaceHandle, LayerId layerId,
                         CLayerManagerBase** ppManager) override;

    // Creation of the interface objects. InitAllInterfaces starts from an empty list and
    // creates all seven kinds; it succeeds only when every kind does.
    BOOL InitAllInterfaces(CErrorInfo* pErrorInfo) override;
    BOOL InitInterfaceWithDeviceFilter(const std::string& interfaceName,
                                       const std::string& deviceFilter,
                                       CErrorInfo* pErrorInfo) override;
    BOOL InitInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo) override;
    BOOL InitBaudrateSelection(const std::string& interfaceName, const CDWordArray& baudrates,
                               CErrorInfo* pErrorInfo) override;
    BOOL InitDefaultPortSettings(const std::string& interfaceName, DWORD baudrate,
                                 DWORD timeout, CErrorInfo* pErrorInfo) override;
    // Rebuilds the objects of one kind after a device change; open handles keep working.
    BOOL UpdateInterface(const std::string& interfaceName) override;

    // Opening an open pair again returns its handle and counts one more user; a close by one
    // user leaves the handle to the others, the last user's close ends it.
    HANDLE OpenInterfacePort(const std::string& interfaceName, const std::string& portName,
                             CErrorInfo* pErrorInfo) override;
    BOOL CloseInterfacePort(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo) override;
    // Ends every handle of the instance key, whoever opened it; numbering restarts at 0x10001.
    BOOL CloseAllInterfacePorts(CErrorInfo* pErrorInfo) override;
    BOOL AreAllHandlesFree() override;
    BOOL GetHandle(const std::string& interfaceName, const std::string& portName,
                   HANDLE* pInterfaceHandle, CErrorInfo* pErrorInfo) override;
    BOOL ResetPort(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo) override;
    // The record is held once for all the steps, which reach the port directly; a handle that
    // no record holds runs them call by call, which gives each call's refusal.
    BOOL RunExchange(HANDLE hInterfaceHandle, HANDLE hTransaction,
                     CPortExchangeSteps& steps) override;

    BOOL GetDefaultPortSettings(const std::string& interfaceName, DWORD* pBaudrate,
                                DWORD* pTimeout, CErrorInfo* pErrorInfo) override;
    BOOL SetDefaultPortSettings(const std::string& interfaceName, DWORD baudrate, DWORD timeout,
                                CErrorInfo* pErrorInfo) override;
    BOOL HasInterface(const std::string& interfaceName) override;
    BOOL GetInterfaceNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo) override;
    BOOL GetPortNameSelection(const std::string& interfaceName, CStringArray* pNames,
                              CErrorInfo* pErrorInfo) override;
    BOOL GetBaudrateSelection(const std::string& interfaceName, const std::string& portName,
                              CDWordArray* pBaudrates, CErrorInfo* pErrorInfo) override;

    BOOL GetPortSettings(HANDLE hInterfaceHandle, DWORD* pBaudrate, DWORD* pTimeout,
                         CErrorInfo* pErrorInfo) override;
    BOOL SetPortSettings(HANDLE hInterfaceHandle, DWORD baudrate, DWORD timeout,
                         BOOL onlyIfChanged, CErrorInfo* pErrorInfo) override;
    BOOL GetInterfaceName(HANDLE hInterfaceHandle, std::string* pInterfaceName,
                          CErrorInfo* pErrorInfo) override;
    BOOL GetPortName(HANDLE hInterfaceHandle, std::string* pPortName,
                     CErrorInfo* pErrorInfo) override;
    BOOL StartTracing(HANDLE hInterfaceHandle, const std::string& fileName,
                      CErrorInfo* pErrorInfo) override;
    BOOL StopTracing(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo) override;

    // A new manager with instance key 0, owned by the caller.
    CInterfaceManagerBase* CreateInstance() override;

    // Whether an open of the port on the interface could find both, asked before any manager is
    // set up: the kind that can bear the interface name (the kind's own name, or a CAN board's
    // name "<kind>_..."), set up as alone in a manager of its own, with the device filter for
    // "USB", must offer the pair. FALSE with the open's error otherwise: "Bad Interface Name", or
    // the code of a port not found. Opens nothing and starts no thread.
    static BOOL CheckInterfacePort(const std::string& kind, const std::string& deviceFilter,
                                   const std::string& interfaceName, const std::string& portName,
                                   CErrorInfo* pErrorInfo);
    // The interface name is the kind's own or that of one of its boards.
    static bool IsNameOfKind(const std::string& kind, const std::string& interfaceName);

private:
    CInterface* FindInterface(const std::string& interfaceName) const;
    // FindInterface, or "Bad Interface Name" raised when there is none.
    CInterface* RequireInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo) const;
    CPort* FindPortOfInterface(const std::string& interfaceName,
                               const std::string& portName) const;
    // No port of the interface takes the name: "Bad Port Name", or "Driver Library is not
    // loaded" with the library's name when the interface offers no port for want of it.
    void RaisePortNotFound(const CInterface& interface, CErrorInfo* pErrorInfo) const;
    // Removes and deletes every interface whose name begins with the prefix.
    void RemoveInterfacesByPrefix(const std::string& prefix);
    void DeleteInterfaces();
    // Appends a new object of the kind when it gets its board; deletes it otherwise.
    BOOL AddInterface(std::unique_ptr<CInterface> pInterface, WORD boardNumber, WORD nameOffset);
    template <class TInterface>
    bool HoldsInterfaceOfClass() const;
    // The boards of a CAN kind its driver sees (by the driver selector where the kind has two):
    // the body of the four counts below.
    template <class TInterface>
    static WORD CountBoards(WORD selector);
    static WORD CountIxxatBoards(WORD selector);
    static WORD CountVectorBoards();
    static WORD CountNiBoards(WORD selector);
    static WORD CountKvaserBoards();

    // Closes the handle for all its users: the port, and the driver with the last port of the
    // interface. Called under the manager lock.
    BOOL ClosePortOfAllUsers(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo);

    // The handle's copies, held under the record's lock for one operation by handle; raises
    // "Handle is not valid" or "Internal Error" as the operations by handle do.
    template <class Operation>
    BOOL OnRecord(HANDLE hInterfaceHandle, CErrorInfo* pErrorInfo, Operation&& operation);
    void RaiseError(DWORD code, CErrorInfo* pErrorInfo) const;

    // Gives the USB and HID interfaces their registry; FALSE for any other object.
    BOOL AssignDeviceRegistry(CInterface* pInterface);

    std::vector<std::unique_ptr<CInterface>> m_interfaces;
    // Shared with the gateways, which port copies in the handle map may keep past this manager.
    std::shared_ptr<CUsbDeviceInfoHandling> m_pUsbRegistry;
    std::shared_ptr<CHidDeviceInfoHandling> m_pHidRegistry;
};
