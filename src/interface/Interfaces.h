#pragma once
// The interfaces: one transport kind on one adapter (the PC's RS-232 ports, the FTDI USB
// devices, the HID devices, one CAN board of IXXAT, Vector, NI or Kvaser). An interface owns the
// driver gateway of its kind, opens and closes the adapter as a whole and keeps one port, whose
// clones carry the connections of the open handles.

#include <memory>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "core/LayerObjectBase.h"
#include "interface/DriverGateways.h"
#include "interface/Ports.h"
#include "platform/Collections.h"

class CErrorInfo;
class CHidDeviceInfoHandling;
class CJournalManagerBase;
class CUsbDeviceInfoHandling;

// Holds all behaviour of the interfaces; the leaves differ in their name, producer, driver
// gateway and port class.
class CInterface : public TGatewayOwner<CInterfaceBase, CInterface>
{
    DECLARE_DYNAMIC(CInterface)

public:
    ~CInterface() override;

    CInterface* AsInterface() override { return this; }

    // Builds the gateway, takes the board's name from it and makes the one port.
    BOOL InitInterfaceBoard(WORD boardNumber, WORD nameOffset);
    // Builds the driver gateway of the kind; FALSE when none can be built.
    BOOL CreateGateway();
    // The number of boards the kind's driver sees, by a temporary gateway.
    WORD CountBoards();

    BOOL InitBaudrateSelection(const CDWordArray& baudrates);
    BOOL InitDefaultPortSettings(DWORD baudrate, DWORD timeout);
    BOOL UpdatePorts(const CPortList& portsInUse);

    // The adapter. After a successful close the gateway is gone and the object cannot reopen.
    BOOL OpenInterface(CErrorInfo* pErrorInfo);
    BOOL CloseInterface(CErrorInfo* pErrorInfo);

    // Operations on a port of this interface (a handle's port copy); a null port gives
    // "Null Pointer" where an error record is taken.
    BOOL OpenPort(CPort* pPort, const std::string& portName, CErrorInfo* pErrorInfo);
    BOOL ClosePort(CPort* pPort, CErrorInfo* pErrorInfo);
    BOOL ResetPort(CPort* pPort, CErrorInfo* pErrorInfo);
    BOOL GetPortSettings(CPort* pPort, DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo* pErrorInfo);
    BOOL SetPortSettings(CPort* pPort, DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo);
    BOOL GetPortName(CPort* pPort, std::string* pName) const;
    BOOL ExecuteCommand(CPort* pPort, CCommandRoot* pCommand, HANDLE hTransaction);
    BOOL StartTracing(CPort* pPort, const std::string& fileName, CErrorInfo* pErrorInfo);
    BOOL StopTracing(CPort* pPort, CErrorInfo* pErrorInfo);

    // Defaults, of the interface's gateway (and, when set, of every port's).
    BOOL GetDefaultPortSettings(DWORD* pBaudrate, DWORD* pTimeout);
    BOOL SetDefaultPortSettings(DWORD baudrate, DWORD timeout);

    // Selections and lookups
    // The first port of this interface whose gateway accepts the name (without regard to case).
    BOOL FindPort(const std::string& interfaceName, const std::string& portName,
                  CPort** ppPort) const;
    // The position of the port that accepts the name; -1 for none.
    BOOL GetPortIndex(const std::string& portName, SHORT* pIndex) const;
    // Every name of every port once, in the order first met.
    BOOL GetPortNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    BOOL GetBaudrateSelection(const std::string& portName, CDWordArray* pBaudrates,
                              CErrorInfo* pErrorInfo);
    BOOL UnsupportedOperation(DWORD value, CErrorInfo* pErrorInfo);
    BOOL GetInterfaceName(std::string* pName) const { return GetName(pName); }
    const std::string& GetInterfaceName() const { return m_name; }
    LONG GetId() const { return m_id; }

    // The driver library of a kind served by two (IXXAT: 2 VCI V2, 3 VCI V3; NI: 0 NI-CAN,
    // 1 NI-XNET).
    BOOL GetDriverSelector(WORD* pSelector) const;
    BOOL SetDriverSelector(WORD selector);

    // The USB and HID registries of the interface manager, handed to the gateways built after.
    void AssignDeviceRegistries(std::shared_ptr<CUsbDeviceInfoHandling> pUsbRegistry,
                                std::shared_ptr<CHidDeviceInfoHandling> pHidRegistry);

    void InitJournalManager(CJournalManagerBase* pJournalManager);
    void ResetJournalManager();

    // The gateway names the board's interface; FALSE without gateway.
    BOOL GetGatewayInterfaceName(WORD boardNumber, WORD nameOffset);
    void DeletePorts();
    const std::vector<std::unique_ptr<CPort>>& GetPorts() const { return m_ports; }

    // What one leaf differs in.
    struct SInterfaceKind
    {
        const char* name;
        const char* producerName;
        // A new driver gateway for the selector; null when the kind's driver is not built in
        // (then the object keeps its kind name and offers no port) or the selector names none.
        CGatewayIToDrv* (*newGateway)(WORD selector);
        // Whether the driver is built in at all, whatever the selector.
        bool hasDriver;
        CPort* (*newPort)();
        // Whether the name comes from the gateway of a board (the CAN kinds).
        bool namedByBoard;
    };

protected:
    explicit CInterface(const SInterfaceKind& kind);
    // A copy (Clone) has the id, name and journal, a clone of the gateway and no ports.
    CInterface(const CInterface& other);

private:
    void RaiseError(DWORD code, CErrorInfo* pErrorInfo) const;
    // FALSE, with "Null Pointer" raised, for no port.
    BOOL RequirePort(const CPort* pPort, CErrorInfo* pErrorInfo) const;
    // Takes step (bool(CPort&)) to every port: result, or FALSE when the step failed on any.
    template <class Step>
    BOOL AllPorts(BOOL result, Step step) const;

    const SInterfaceKind& m_kind;
    std::vector<std::unique_ptr<CPort>> m_ports;
    WORD m_driverSelector = 0;
    std::shared_ptr<CUsbDeviceInfoHandling> m_pUsbRegistry;
    std::shared_ptr<CHidDeviceInfoHandling> m_pHidRegistry;
};

#define ZUNA_DECLARE_INTERFACE_LEAF(class_name)                                    \
    class class_name : public CInterface                                           \
    {                                                                              \
        DECLARE_DYNCREATE(class_name)                                              \
                                                                                   \
    public:                                                                        \
        class_name();                                                              \
                                                                                   \
    protected:                                                                     \
        class_name(const class_name& other) = default;                             \
        CInterface* NewCopy() const override { return new class_name(*this); }    \
    };

ZUNA_DECLARE_INTERFACE_LEAF(CInterface_RS232)
ZUNA_DECLARE_INTERFACE_LEAF(CInterface_USB)
ZUNA_DECLARE_INTERFACE_LEAF(CInterface_HID)
ZUNA_DECLARE_INTERFACE_LEAF(CInterface_IXXAT)
ZUNA_DECLARE_INTERFACE_LEAF(CInterface_Vector)
ZUNA_DECLARE_INTERFACE_LEAF(CInterface_NI)
ZUNA_DECLARE_INTERFACE_LEAF(CInterface_Kvaser)

#undef ZUNA_DECLARE_INTERFACE_LEAF
