/*
 * Passes port operations on to a driver gateway that the port owns, and fails while there is none.
 * A newly built port has no gateway: InitGateway gives it a clone, OpenPort stores the port name
 * once the gateway has opened it, and a successful ClosePort drops the gateway, so a closed port
 * needs InitGateway again before it can open. The leaf classes only hand a kind record and two
 * command ids to the shared base. Those two commands serve the description and the journal
 * binding, while ExecuteCommand runs whatever command its caller passes.
 */
#include "interface/Ports.h"

#include "commands/CommandDescription.h"
#include "commands/CommandIds.h"
#include "core/BoundCommandRun.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/XXMLFile.h"

IMPLEMENT_DYNAMIC(CPort, CPortBase)
IMPLEMENT_DYNCREATE(CPort_RS232, CPort)
IMPLEMENT_DYNCREATE(CPort_USB, CPort)
IMPLEMENT_DYNCREATE(CPort_HID, CPort)
IMPLEMENT_DYNCREATE(CPort_IXXAT, CPort)
IMPLEMENT_DYNCREATE(CPort_Vector, CPort)
IMPLEMENT_DYNCREATE(CPort_NI, CPort)
IMPLEMENT_DYNCREATE(CPort_Kvaser, CPort)

namespace
{
using CommandIds::I::k_RS232WriteData;
using CommandIds::I::k_RS232ReadData;
using CommandIds::I::k_UsbWriteData;
using CommandIds::I::k_UsbReadData;
using CommandIds::I::k_TransmitCanFrame;
using CommandIds::I::k_ReceiveCanFrameFiltered;

// The leaves: producer, default interface name, and whether a board's gateway names it.
const CPort::SPortKind k_RS232Port = {k_Producer_Port_RS232, "RS232", false};
// CPort keeps a reference to its kind, not a copy, so these records must live as long as any port;
// one built on the stack would dangle after the constructor.
const CPort::SPortKind k_USBPort = {k_Producer_Port_USB, "USB", false};
const CPort::SPortKind k_HIDPort = {k_Producer_Port_HID, "HID", false};
// With true the constructor asks GetPortInterfaceName first. That fails without a gateway, so the
// default name stands until a later GetPortInterfaceName, for instance through InitPort, replaces
// it.
const CPort::SPortKind k_IXXATPort = {k_Producer_Port_IXXAT, "IXXAT", true};
const CPort::SPortKind k_VectorPort = {k_Producer_Port_Vector, "Vector", true};
const CPort::SPortKind k_NIPort = {k_Producer_Port_NI, "NI", true};
const CPort::SPortKind k_KvaserPort = {k_Producer_Port_Kvaser, "Kvaser", true};
} // namespace

CPort_RS232::CPort_RS232() : CPortWithCommands(k_RS232Port, k_RS232ReadData, k_RS232WriteData) {}
CPort_USB::CPort_USB() : CPortWithCommands(k_USBPort, k_UsbReadData, k_UsbWriteData) {}
// HID shares the command class and both ids with USB, so the two describe the same commands and
// differ only in producer and interface name.
CPort_HID::CPort_HID() : CPortWithCommands(k_HIDPort, k_UsbReadData, k_UsbWriteData) {}
// The order of the ids is the order in the description, so swapping them changes the text
// WriteCommandInfo produces.
CPort_IXXAT::CPort_IXXAT() : CPortWithCommands(k_IXXATPort, k_TransmitCanFrame, k_ReceiveCanFrameFiltered) {}
CPort_Vector::CPort_Vector() : CPortWithCommands(k_VectorPort, k_TransmitCanFrame, k_ReceiveCanFrameFiltered)
{
}
CPort_NI::CPort_NI() : CPortWithCommands(k_NIPort, k_TransmitCanFrame, k_ReceiveCanFrameFiltered) {}
CPort_Kvaser::CPort_Kvaser() : CPortWithCommands(k_KvaserPort, k_TransmitCanFrame, k_ReceiveCanFrameFiltered)
{
}

// ---- CPort ----------------------------------------------------------------------------------

CPort::CPort(const SPortKind& kind) : TGatewayOwner(kind.producerName), m_kind(kind)
{
    // The CAN kinds ask a board's gateway, which a new port does not have yet.
    if (!m_kind.namedByBoard || !GetPortInterfaceName(0, 0))
        m_interfaceName = m_kind.defaultInterfaceName;
}

// A copy takes the names and the journal and a clone of the gateway (no port names, tracing
// off); the user count belongs to the handle the copy is made for, not to the source.
CPort::CPort(const CPort& other)
    : TGatewayOwner(other), m_kind(other.m_kind), m_interfaceName(other.m_interfaceName)
{
}

CPort::~CPort() = default;

// Must come before every use of m_pGateway in the operations that take an error record; their
// conditional expressions rely on its result to avoid a null gateway.
bool CPort::NeedGateway(CErrorInfo* pErrorInfo) const
{
    if (m_pGateway)
        return true;
    // Without an error handler the missing gateway shows only in the return value.
    if (m_pErrorHandling)
        m_pErrorHandling->SetError(k_Error_Internal, pErrorInfo);
    return false;
}

BOOL CPort::InitPort(WORD boardNumber, WORD nameOffset)
{
    // The gateway must accept the board and offset before the name is read; if it refuses, the
    // port keeps its former interface name.
    if (!m_pGateway || !m_pGateway->InitPortNameSelection(boardNumber, nameOffset))
        return FALSE;
    return GetPortInterfaceName(boardNumber, nameOffset);
}

BOOL CPort::InitGateway(CGatewayIToDrv* pGateway)
{
    std::unique_ptr<CGatewayIToDrv> pCopy;
    if (pGateway)
        pCopy.reset(static_cast<CGatewayIToDrv*>(pGateway->Clone()));
    // The parameters are deleted from the clone, so the caller's gateway keeps its own.
    if (pCopy)
        pCopy->DeleteAllParameters();
    // Reached also for a null argument or a failed clone: the port then loses the gateway it had
    // and the call returns FALSE.
    m_pGateway.reset(std::move(pCopy));
    return m_pGateway ? TRUE : FALSE;
}

BOOL CPort::InitBaudrateSelection(const CDWordArray& baudrates)
{
    // The setup calls without an error record test the gateway directly, so a missing one gives a
    // plain FALSE and raises nothing.
    return m_pGateway ? m_pGateway->InitBaudrateSelection(baudrates) : FALSE;
}

BOOL CPort::InitDefaultPortSettings(DWORD baudrate, DWORD timeout)
{
    return m_pGateway ? m_pGateway->InitDefaultPortSettings(baudrate, timeout) : FALSE;
}

BOOL CPort::UpdatePortNameSelection(const CPortList& portsInUse)
{
    return m_pGateway ? m_pGateway->UpdatePortNameSelection(portsInUse) : FALSE;
}

BOOL CPort::IsPortNameValid(const std::string& portName)
{
    return m_pGateway ? m_pGateway->IsPortNameValid(portName) : FALSE;
}

BOOL CPort::GetPortNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->GetPortNameSelection(pNames, pErrorInfo) : FALSE;
}

BOOL CPort::GetBaudrateSelection(CDWordArray* pBaudrates, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->GetBaudrateSelection(pBaudrates, pErrorInfo)
                                   : FALSE;
}

BOOL CPort::UnsupportedOperation(DWORD value, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->UnsupportedOperation(value, pErrorInfo) : FALSE;
}

BOOL CPort::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if (!NeedGateway(pErrorInfo) || !m_pGateway->OpenPort(portName, pErrorInfo))
        return FALSE;
    // Stored only after success. A failed open leaves the former name in place, and ReopenPort and
    // WriteCommandInfo go on using that one.
    m_portName = portName;
    return TRUE;
}

BOOL CPort::ReopenPort(CErrorInfo* pErrorInfo)
{
    // Uses the name of the last successful open, so the caller need not know it. The USB device
    // registry calls this when the device of an open port returns.
    return NeedGateway(pErrorInfo) ? m_pGateway->ReopenPort(m_portName, pErrorInfo) : FALSE;
}

BOOL CPort::ClosePort(CErrorInfo* pErrorInfo)
{
    if (!NeedGateway(pErrorInfo) || !m_pGateway->ClosePort(pErrorInfo))
        return FALSE;
    // A failed close returns before this and keeps the gateway, so closing can be tried again.
    // After a successful one a second ClosePort fails in NeedGateway. The port name stays.
    m_pGateway.reset();
    return TRUE;
}

BOOL CPort::ResetPort(CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->ResetPort(pErrorInfo) : FALSE;
}

BOOL CPort::GetDefaultPortSettings(DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    // The gateway call takes no error record here, so pErrorInfo serves only the missing gateway;
    // a failure inside the gateway comes back as a bare FALSE.
    return NeedGateway(pErrorInfo) ? m_pGateway->GetDefaultPortSettings(pBaudrate, pTimeout)
                                   : FALSE;
}

BOOL CPort::SetDefaultPortSettings(DWORD baudrate, DWORD timeout, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->SetDefaultPortSettings(baudrate, timeout) : FALSE;
}

BOOL CPort::GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->GetPortSettings(pBaudrate, pTimeout) : FALSE;
}

BOOL CPort::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                            CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo)
               ? m_pGateway->SetPortSettings(baudrate, timeout, onlyIfChanged, pErrorInfo)
               : FALSE;
}

BOOL CPort::GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->GetPortMode(pPortMode, pErrorInfo) : FALSE;
}

BOOL CPort::SetPortMode(WORD portMode, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->SetPortMode(portMode, pErrorInfo) : FALSE;
}

BOOL CPort::GetInterfaceName(std::string* pName) const
{
    if (!pName)
        return FALSE;
    *pName = m_interfaceName;
    return TRUE;
}

BOOL CPort::GetPortInterfaceName(WORD boardNumber, WORD nameOffset)
{
    // The gateway writes straight into m_interfaceName, which is what GetInterfaceName hands out
    // afterwards.
    return m_pGateway ? m_pGateway->GetPortInterfaceName(&m_interfaceName, boardNumber, nameOffset)
                      : FALSE;
}

// The command need not be one of DescribedCommands; it runs with the journal manager the port
// holds at the time of the call.
BOOL CPort::ExecuteCommand(CCommandRoot* pCommand, HANDLE hTransaction)
{
    if (!pCommand)
        return FALSE;
    // A closed port binds no gateway, and the command does not run.
    return RunWithGateway(*pCommand, m_pGateway.get(), m_pJournalManager, nullptr, nullptr,
                          hTransaction);
}

BOOL CPort::WriteCommandInfo(std::string* pCommandInfo)
{
    if (!pCommandInfo)
        return FALSE;
    // The description is built in a local document, so a failing group or command returns before
    // pCommandInfo is touched.
    CXXMLFile file;
    CXXMLFile::CElement* pGroup = AppendCommandInfoGroup(&file, m_portName);
    if (!pGroup)
        return FALSE;
    for (CCommandRoot* pCommand : DescribedCommands())
    {
        if (!pCommand->WriteCommandXml(&file, pGroup, TRUE))
            return FALSE;
    }
    return file.WriteText(pCommandInfo);
}

void CPort::InitJournalManager(CJournalManagerBase* pJournalManager)
{
    // The port's own pointer serves ExecuteCommand, the loop serves the commands kept for the
    // description; both have to change together here.
    m_pJournalManager = pJournalManager;
    for (CCommandRoot* pCommand : DescribedCommands())
        pCommand->SetJournalManager(pJournalManager);
}

void CPort::ResetJournalManager()
{
    m_pJournalManager = nullptr;
    for (CCommandRoot* pCommand : DescribedCommands())
        pCommand->ResetJournalManager();
}

BOOL CPort::SetJournal(HANDLE, CJournalManagerBase* pJournalManager)
{
    // Changes only the journal for ExecuteCommand. The described commands keep the one they were
    // given by InitJournalManager, and the handle is ignored.
    m_pJournalManager = pJournalManager;
    return TRUE;
}

BOOL CPort::ResetJournal()
{
    m_pJournalManager = nullptr;
    return TRUE;
}

BOOL CPort::StartTracing(const std::string& fileName, CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->StartTracing(fileName, pErrorInfo) : FALSE;
}

BOOL CPort::StopTracing(CErrorInfo* pErrorInfo)
{
    return NeedGateway(pErrorInfo) ? m_pGateway->StopTracing(pErrorInfo) : FALSE;
}

