/*
 * Implements the interface kinds as one common class driven by a table row that supplies the name,
 * the gateway and the port class. InitInterfaceBoard sets an object up in a fixed order: gateway,
 * name, then a port initialised from that gateway. Driver-wide calls go to the interface's own
 * gateway, while port calls go to the port the caller passes in, which need not be one of m_ports.
 * Defaults are written to the gateway and to the ports alike. A successful CloseInterface drops
 * the gateway, and opening then fails until a new one is created.
 */
#include "interface/Interfaces.h"

#include <algorithm>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/GatewayIXXATtoVCIV2.h"
#include "interface/GatewayIXXATtoVCIV3.h"
#include "interface/GatewayKvaserToKvaserCanLib.h"
#include "interface/GatewayNItoNiCanLib.h"
#include "interface/GatewayNItoNiXnetLib.h"
#include "interface/GatewayVectorToXLDrvLib.h"
#include "interface/UsbDriverGateways.h"

// The base gets run-time type information only; the kinds can also be created by class, which
// needs the default constructors they have below.
IMPLEMENT_DYNAMIC(CInterface, CInterfaceBase)
IMPLEMENT_DYNCREATE(CInterface_RS232, CInterface)
IMPLEMENT_DYNCREATE(CInterface_USB, CInterface)
IMPLEMENT_DYNCREATE(CInterface_HID, CInterface)
IMPLEMENT_DYNCREATE(CInterface_IXXAT, CInterface)
IMPLEMENT_DYNCREATE(CInterface_Vector, CInterface)
IMPLEMENT_DYNCREATE(CInterface_NI, CInterface)
IMPLEMENT_DYNCREATE(CInterface_Kvaser, CInterface)

namespace
{
// Gives each table row a plain function pointer that makes its port class; the caller owns the new
// object.
template <class TPort>
CPort* NewPort()
{
    return new TPort;
}

// The factories share one signature so that they fit the table. The selector stays unnamed where
// the kind has a single driver. The caller owns the result.
CGatewayIToDrv* NewRS232Gateway(WORD)
{
    return new CGatewayRS232ToWin32;
}

CGatewayIToDrv* NewUsbGateway(WORD)
{
    return new CGatewayUSBToFtd2xxDrv;
}

CGatewayIToDrv* NewHidGateway(WORD)
{
    return new CGatewayUsbToHidDrv;
}

template <class TGateway>
CGatewayIToDrv* NewGateway(WORD)
{
    return new TGateway;
}

// IXXAT boards: selector 2 is the VCI V2 library, 3 the VCI V3 library.
CGatewayIToDrv* NewIxxatGateway(WORD selector)
{
    // Any other selector gives null, on which CreateGateway fails and CountBoards reports 0.
    if(selector == 2)
        return new CGatewayIXXATtoVCIV2;
    return selector == 3 ? new CGatewayIXXATtoVCIV3 : nullptr;
}

// NI boards: selector 0 is the NI-CAN library, 1 NI-XNET.
CGatewayIToDrv* NewNiGateway(WORD selector)
{
    // Selector 0 is a valid choice here, unlike for IXXAT, so a selector cannot be carried over
    // from one kind to another.
    if(selector == 1)
        return new CGatewayNItoNiXnetLib;
    return selector == 0 ? new CGatewayNItoNiCanLib : nullptr;
}

// Table of the kinds: name, producer, gateway by driver selector, whether a driver is built in,
// port class, named by the board's gateway.
const CInterface::SInterfaceKind k_RS232Interface = {"RS232", k_Producer_Interface_RS232, NewRS232Gateway,
                                                     true, NewPort<CPort_RS232>, false};
const CInterface::SInterfaceKind k_USBInterface = {"USB", k_Producer_Interface_USB, NewUsbGateway, true,
                                                   NewPort<CPort_USB>, false};
const CInterface::SInterfaceKind k_HIDInterface = {"HID", k_Producer_Interface_HID, NewHidGateway, true,
                                                   NewPort<CPort_HID>, false};
// The last field is true in this and the following rows: the gateway supplies the name, so without
// a driver their set-up would fail, while the three rows above would keep the kind name and
// succeed.
const CInterface::SInterfaceKind k_IXXATInterface = {"IXXAT", k_Producer_Interface_IXXAT, NewIxxatGateway,
                                                     true, NewPort<CPort_IXXAT>, true};
const CInterface::SInterfaceKind k_VectorInterface = {"Vector", k_Producer_Interface_Vector,
                                                      NewGateway<CGatewayVectorToXLDrvLib>, true,
                                                      NewPort<CPort_Vector>, true};
const CInterface::SInterfaceKind k_NIInterface = {"NI", k_Producer_Interface_NI, NewNiGateway, true,
                                                  NewPort<CPort_NI>, true};
const CInterface::SInterfaceKind k_KvaserInterface = {"Kvaser", k_Producer_Interface_Kvaser,
                                                      NewGateway<CGatewayKvaserToKvaserCanLib>, true,
                                                      NewPort<CPort_Kvaser>, true};
} // namespace

CInterface_RS232::CInterface_RS232() : CInterface(k_RS232Interface) {}
CInterface_USB::CInterface_USB() : CInterface(k_USBInterface) {}
CInterface_HID::CInterface_HID() : CInterface(k_HIDInterface) {}
CInterface_IXXAT::CInterface_IXXAT() : CInterface(k_IXXATInterface) {}
CInterface_Vector::CInterface_Vector() : CInterface(k_VectorInterface) {}
CInterface_NI::CInterface_NI() : CInterface(k_NIInterface) {}
CInterface_Kvaser::CInterface_Kvaser() : CInterface(k_KvaserInterface) {}

// ---- CInterface -----------------------------------------------------------------------------

CInterface::CInterface(const SInterfaceKind& kind)
    : TGatewayOwner(kind.producerName), m_kind(kind)
{
    // The CAN kinds ask a board's gateway, which a new object does not have yet.
    if (!m_kind.namedByBoard || !GetGatewayInterfaceName(0, 0))
        m_name = m_kind.name;
}

// Takes over the kind, the selector and both registry pointers, so a gateway the copy creates is
// of the same class and works on the same shared registries, not on duplicates.
CInterface::CInterface(const CInterface& other)
    : TGatewayOwner(other), m_kind(other.m_kind), m_driverSelector(other.m_driverSelector),
      m_pUsbRegistry(other.m_pUsbRegistry), m_pHidRegistry(other.m_pHidRegistry)
{
}

CInterface::~CInterface()
{
    // Ports first: their gateways are clones of the interface's, but owned apart.
    m_ports.clear();
    m_pGateway.reset();
}

// With error handling in place it fills the record; without it the bare code is stored. When both
// are missing nothing is reported, so callers still have to return FALSE themselves.
void CInterface::RaiseError(DWORD code, CErrorInfo* pErrorInfo) const
{
    if (m_pErrorHandling)
        m_pErrorHandling->SetError(code, pErrorInfo);
    else if (pErrorInfo)
        pErrorInfo->SetErrorCode(code);
}

// Common guard of the port operations that take an error record: a null port raises the null
// pointer error and stops the call before the port is used.
BOOL CInterface::RequirePort(const CPort* pPort, CErrorInfo* pErrorInfo) const
{
    if (pPort)
        return TRUE;
    RaiseError(k_Error_NullPointer, pErrorInfo);
    return FALSE;
}

// The old gateway goes first, so a failure leaves the interface with none rather than with a stale
// one. The new one is published only after it proved valid and got its registry.
BOOL CInterface::CreateGateway()
{
    m_pGateway.reset();
    std::unique_ptr<CGatewayIToDrv> pGateway(m_kind.newGateway(m_driverSelector));
    if (!pGateway || !pGateway->IsGatewayValid())
        return FALSE;
    // The gateway receives the registry held at this moment; one assigned to the interface later
    // reaches only the next gateway created.
    if (auto* pUsb = dynamic_cast<CGatewayUSBToFtd2xxDrv*>(pGateway.get()))
        pUsb->SetDeviceRegistry(m_pUsbRegistry);
    if (auto* pHid = dynamic_cast<CGatewayUsbToHidDrv*>(pGateway.get()))
        pHid->SetDeviceRegistry(m_pHidRegistry);
    // The interface layer has no named parameters of its own.
    pGateway->DeleteAllParameters();
    m_pGateway.reset(std::move(pGateway));
    return TRUE;
}

// Only stores the pointers, so it has to run before CreateGateway or InitInterfaceBoard to have an
// effect on the gateway.
void CInterface::AssignDeviceRegistries(std::shared_ptr<CUsbDeviceInfoHandling> pUsbRegistry,
                                        std::shared_ptr<CHidDeviceInfoHandling> pHidRegistry)
{
    m_pUsbRegistry = std::move(pUsbRegistry);
    m_pHidRegistry = std::move(pHidRegistry);
}

// Asks a temporary gateway made for the current selector, so the interface's own gateway and its
// ports stay untouched. No gateway for the selector counts as 0 boards.
WORD CInterface::CountBoards()
{
    std::unique_ptr<CGatewayIToDrv> pGateway(m_kind.newGateway(m_driverSelector));
    return pGateway ? pGateway->GetDeviceCount() : 0;
}

BOOL CInterface::InitInterfaceBoard(WORD boardNumber, WORD nameOffset)
{
    // A kind whose driver is not built in keeps its kind name and offers no port.
    if (!m_kind.hasDriver)
        return m_kind.namedByBoard ? FALSE : TRUE;
    // The gateway must exist before the name can be asked for. If a later step fails, the gateway
    // stays in place but no port is added.
    if (!CreateGateway() || !GetGatewayInterfaceName(boardNumber, nameOffset))
        return FALSE;
    // Held here until both initialisation steps succeed, so a port that fails is deleted and
    // m_ports receives only initialised ones.
    std::unique_ptr<CPort> pPort(m_kind.newPort());
    if (!pPort || !pPort->InitGateway(m_pGateway.get()) || !pPort->InitPort(boardNumber, nameOffset))
        return FALSE;
    m_ports.push_back(std::move(pPort));
    return TRUE;
}

// Writes straight into m_name. Without a gateway it returns FALSE, which the constructor uses to
// fall back to the kind name.
BOOL CInterface::GetGatewayInterfaceName(WORD boardNumber, WORD nameOffset)
{
    return m_pGateway ? m_pGateway->GetInterfaceName(&m_name, boardNumber, nameOffset) : FALSE;
}

void CInterface::DeletePorts()
{
    m_ports.clear();
}

// Runs the step on every port even after one fails, and starts from the caller's result so that an
// earlier gateway failure is kept. With TRUE and three ports of which the second fails, the third
// still runs and the result is FALSE; with no ports the starting value comes back.
template <class Step>
BOOL CInterface::AllPorts(BOOL result, Step step) const
{
    for (const std::unique_ptr<CPort>& pPort : m_ports)
    {
        if (!step(*pPort))
            result = FALSE;
    }
    return result;
}

BOOL CInterface::InitBaudrateSelection(const CDWordArray& baudrates)
{
    return AllPorts(TRUE, [&](CPort& port) { return port.InitBaudrateSelection(baudrates); });
}

BOOL CInterface::InitDefaultPortSettings(DWORD baudrate, DWORD timeout)
{
    // A missing gateway counts as success here, so the outcome then depends on the ports alone.
    const BOOL result =
        m_pGateway ? m_pGateway->InitDefaultPortSettings(baudrate, timeout) : TRUE;
    return AllPorts(result,
                    [&](CPort& port) { return port.InitDefaultPortSettings(baudrate, timeout); });
}

BOOL CInterface::UpdatePorts(const CPortList& portsInUse)
{
    return AllPorts(TRUE, [&](CPort& port) { return port.UpdatePortNameSelection(portsInUse); });
}

BOOL CInterface::OpenInterface(CErrorInfo* pErrorInfo)
{
    if (!m_pGateway)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return m_pGateway->OpenInterface(m_name, pErrorInfo);
}

BOOL CInterface::CloseInterface(CErrorInfo* pErrorInfo)
{
    if (!m_pGateway)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // A failed close keeps the gateway, so the close can be tried again. After a successful one, a
    // second close raises the internal error.
    if (!m_pGateway->CloseInterface(pErrorInfo))
        return FALSE;
    m_pGateway.reset();
    return TRUE;
}

BOOL CInterface::OpenPort(CPort* pPort, const std::string& portName, CErrorInfo* pErrorInfo)
{
    if (!RequirePort(pPort, pErrorInfo))
        return FALSE;
    // Done at each open, so the port works from the interface's present gateway and not from one
    // given to it earlier.
    if (!pPort->InitGateway(m_pGateway.get()))
    {
        // Without a gateway to copy the port cannot open; say why.
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return pPort->OpenPort(portName, pErrorInfo);
}

// Closes the port alone; the interface's gateway stays open until CloseInterface is called.
BOOL CInterface::ClosePort(CPort* pPort, CErrorInfo* pErrorInfo)
{
    return RequirePort(pPort, pErrorInfo) ? pPort->ClosePort(pErrorInfo) : FALSE;
}

BOOL CInterface::ResetPort(CPort* pPort, CErrorInfo* pErrorInfo)
{
    return RequirePort(pPort, pErrorInfo) ? pPort->ResetPort(pErrorInfo) : FALSE;
}

BOOL CInterface::GetPortSettings(CPort* pPort, DWORD* pBaudrate, DWORD* pTimeout,
                                 CErrorInfo* pErrorInfo)
{
    return RequirePort(pPort, pErrorInfo)
               ? pPort->GetPortSettings(pBaudrate, pTimeout, pErrorInfo)
               : FALSE;
}

BOOL CInterface::SetPortSettings(CPort* pPort, DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                                 CErrorInfo* pErrorInfo)
{
    return RequirePort(pPort, pErrorInfo)
               ? pPort->SetPortSettings(baudrate, timeout, onlyIfChanged, pErrorInfo)
               : FALSE;
}

BOOL CInterface::GetPortName(CPort* pPort, std::string* pName) const
{
    return pPort ? pPort->GetPortName(pName) : FALSE;
}

// There is no error record to fill, so a null port shows only as FALSE.
BOOL CInterface::ExecuteCommand(CPort* pPort, CCommandRoot* pCommand, HANDLE hTransaction)
{
    return pPort ? pPort->ExecuteCommand(pCommand, hTransaction) : FALSE;
}

BOOL CInterface::StartTracing(CPort* pPort, const std::string& fileName, CErrorInfo* pErrorInfo)
{
    return RequirePort(pPort, pErrorInfo) ? pPort->StartTracing(fileName, pErrorInfo) : FALSE;
}

BOOL CInterface::StopTracing(CPort* pPort, CErrorInfo* pErrorInfo)
{
    return RequirePort(pPort, pErrorInfo) ? pPort->StopTracing(pErrorInfo) : FALSE;
}

// Reads from the gateway only and fails without one, whereas setting the defaults without a
// gateway can still succeed through the ports.
BOOL CInterface::GetDefaultPortSettings(DWORD* pBaudrate, DWORD* pTimeout)
{
    return m_pGateway ? m_pGateway->GetDefaultPortSettings(pBaudrate, pTimeout) : FALSE;
}

BOOL CInterface::SetDefaultPortSettings(DWORD baudrate, DWORD timeout)
{
    const BOOL result = m_pGateway ? m_pGateway->SetDefaultPortSettings(baudrate, timeout) : TRUE;
    return AllPorts(result, [&](CPort& port) {
        // The ports get no error record, so a refusal reaches the caller through the combined
        // result.
        return port.SetDefaultPortSettings(baudrate, timeout, nullptr);
    });
}

// Needs both names to fit: the interface name the port itself reports, and a port name the port
// accepts. The first match wins. A null ppPort makes this a mere test, and on failure *ppPort is
// left as it was. The interface keeps ownership, so the pointer ends with DeletePorts.
BOOL CInterface::FindPort(const std::string& interfaceName, const std::string& portName,
                          CPort** ppPort) const
{
    for (const std::unique_ptr<CPort>& pPort : m_ports)
    {
        // Fresh for each port, so one that reports no name cannot match by the name of the port
        // before it.
        std::string portInterfaceName;
        pPort->GetInterfaceName(&portInterfaceName);
        if (portInterfaceName == interfaceName && pPort->IsPortNameValid(portName))
        {
            if (ppPort)
                *ppPort = pPort.get();
            return TRUE;
        }
    }
    return FALSE;
}

// Looks at the port name only, not at the interface name. The index is that of the first match,
// counted from 0, and stays -1 when no port accepts the name.
BOOL CInterface::GetPortIndex(const std::string& portName, SHORT* pIndex) const
{
    if (!pIndex)
        return FALSE;
    *pIndex = -1;
    for (size_t i = 0; i < m_ports.size(); ++i)
    {
        if (m_ports[i]->IsPortNameValid(portName))
        {
            *pIndex = static_cast<SHORT>(i);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CInterface::GetPortNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    if (!pNames)
    {
        RaiseError(k_Error_NullPointer, pErrorInfo);
        return FALSE;
    }
    // Earlier content of the caller's list is dropped, even when the interface has no ports.
    pNames->clear();
    for (const std::unique_ptr<CPort>& pPort : m_ports)
    {
        CStringArray portNames;
        pPort->GetPortNameSelection(&portNames, pErrorInfo);
        for (const std::string& name : portNames)
        {
            // Keeps each name once, in order of first appearance: ports offering A, B and then B,
            // C give A, B, C.
            if (std::find(pNames->begin(), pNames->end(), name) == pNames->end())
                pNames->push_back(name);
        }
    }
    return TRUE;
}

BOOL CInterface::GetBaudrateSelection(const std::string& portName, CDWordArray* pBaudrates,
                                      CErrorInfo* pErrorInfo)
{
    CPort* pPort = nullptr;
    // FindPort raises nothing itself, so the bad port name is raised here. After a TRUE result
    // pPort is set and can be used unchecked.
    if (!FindPort(m_name, portName, &pPort))
    {
        RaiseError(k_Error_BadPortName, pErrorInfo);
        return FALSE;
    }
    return pPort->GetBaudrateSelection(pBaudrates, pErrorInfo);
}

BOOL CInterface::UnsupportedOperation(DWORD value, CErrorInfo* pErrorInfo)
{
    if (!m_pGateway)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return m_pGateway->UnsupportedOperation(value, pErrorInfo);
}

BOOL CInterface::GetDriverSelector(WORD* pSelector) const
{
    if (!pSelector)
        return FALSE;
    *pSelector = m_driverSelector;
    return TRUE;
}

// Accepts any value and only stores it; a gateway already created stays as it is. The selector
// counts at the next CreateGateway or CountBoards, so 5 on an IXXAT interface is accepted here and
// makes CreateGateway fail later.
BOOL CInterface::SetDriverSelector(WORD selector)
{
    m_driverSelector = selector;
    return TRUE;
}

// Keeps the pointer and hands it to the ports present at this moment.
void CInterface::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    m_pJournalManager = pJournalManager;
    for (const std::unique_ptr<CPort>& pPort : m_ports)
        pPort->InitJournalManager(pJournalManager);
}

// Clears the interface's pointer and tells its ports to do their reset, so it belongs before the
// journal manager is destroyed.
void CInterface::ResetJournalManager()
{
    m_pJournalManager = nullptr;
    for (const std::unique_ptr<CPort>& pPort : m_ports)
        pPort->ResetJournalManager();
}
