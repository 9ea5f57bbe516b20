#include "interface/DriverGateways.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>

#include "commands/CommandIds.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayIToDrv, CGateway)

namespace
{
std::atomic<CGatewayIToDrv::TraceClock> s_traceClock{nullptr};

DWORD TraceTickCount()
{
    const CGatewayIToDrv::TraceClock clock = s_traceClock.load();
    return clock ? clock() : TickCountMilliseconds();
}

// Case-insensitive byte comparison of 8-bit text, as the system's multibyte comparison does for
// the port names in use (ASCII letters fold, other bytes compare by value).
int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
} // namespace

void RaiseGatewayError(CGateway& gateway, DWORD code, CErrorInfo* pErrorInfo)
{
    if (CErrorHandling* pErrorHandling = gateway.GetErrorHandling())
        pErrorHandling->SetError(code, pErrorInfo);
    else if (pErrorInfo)
        pErrorInfo->SetErrorCode(code);
}

BOOL BeginTransfer(CGateway& gateway, BOOL driverLoaded, bool portOpen, const void* pData,
                   DWORD size, DWORD* pDone, CErrorInfo* pErrorInfo)
{
    if (pErrorInfo)
        pErrorInfo->Reset();
    if (pDone)
        *pDone = 0;
    DWORD code = 0;
    if (!driverLoaded)
        code = k_Error_DriverLibraryNotLoaded;
    else if (!portOpen)
        code = k_Error_PortNotOpen;
    else if (!pData || size == 0 || !pDone)
        code = k_Error_NullPointer;
    if (code == 0)
        return TRUE;
    RaiseGatewayError(gateway, code, pErrorInfo);
    return FALSE;
}

// ---- CGatewaySlot ----------------------------------------------------------------------------

void CGatewaySlot::reset(std::unique_ptr<CGatewayIToDrv> pGateway)
{
    std::unique_ptr<CGatewayIToDrv> pReplaced; // deleted after the guard is left
    std::lock_guard<std::mutex> guard(m_guard);
    if (pGateway && m_abort != 0)
        pGateway->SetAbort(m_abort);
    pReplaced = std::move(m_pGateway);
    m_pGateway = std::move(pGateway);
}

BOOL CGatewaySlot::SetAbort(LONG value)
{
    std::lock_guard<std::mutex> guard(m_guard);
    m_abort = value;
    return m_pGateway ? m_pGateway->SetAbort(value) : TRUE;
}

// ---- CGatewayIToDrv -------------------------------------------------------------------------

CGatewayIToDrv::CGatewayIToDrv()
{
    SetLayerIds(INTERFACE_LAYER, NO_LAYER);
}

CGatewayIToDrv::~CGatewayIToDrv()
{
    CloseTraceFile();
}

CGatewayIToDrv& CGatewayIToDrv::operator=(const CGatewayIToDrv& other)
{
    if (&other == this)
        return *this;
    CGateway::operator=(other);
    m_interfaceName = other.m_interfaceName;
    m_portInterfaceName = other.m_portInterfaceName;
    m_baudrateSelection = other.m_baudrateSelection;
    m_defaultBaudrate = other.m_defaultBaudrate;
    m_defaultTimeout = other.m_defaultTimeout;
    m_baudrate = other.m_baudrate;
    m_timeout = other.m_timeout;
    m_portMode = other.m_portMode;
    return *this;
}

void CGatewayIToDrv::SetTraceClock(TraceClock clock)
{
    s_traceClock.store(clock);
}

CGateway* CGatewayIToDrv::Clone()
{
    return nullptr;
}

BOOL CGatewayIToDrv::ProcessCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}

WORD CGatewayIToDrv::GetDeviceCount()
{
    return 0;
}

BOOL CGatewayIToDrv::InitPortNameSelection(WORD, WORD)
{
    return FALSE;
}

BOOL CGatewayIToDrv::GetMissingDriverLibrary(std::string*) const
{
    return FALSE;
}

BOOL CGatewayIToDrv::IsGatewayValid()
{
    return TRUE;
}

BOOL CGatewayIToDrv::InitBaudrateSelection(const CDWordArray& baudrates)
{
    m_baudrateSelection = baudrates;
    return TRUE;
}

BOOL CGatewayIToDrv::InitDefaultPortSettings(DWORD baudrate, DWORD timeout)
{
    m_defaultBaudrate = baudrate;
    m_defaultTimeout = timeout;
    m_baudrate = baudrate;
    m_timeout = timeout;
    return TRUE;
}

BOOL CGatewayIToDrv::UpdatePortNameSelection(const CPortList&)
{
    return FALSE;
}

BOOL CGatewayIToDrv::OpenInterface(const std::string&, CErrorInfo*)
{
    return TRUE;
}

BOOL CGatewayIToDrv::CloseInterface(CErrorInfo*)
{
    return TRUE;
}

BOOL CGatewayIToDrv::OpenPort(const std::string&, CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayIToDrv::ReopenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    const BOOL result = ClosePort(pErrorInfo) && OpenPort(portName, pErrorInfo);
    if (!result)
        RaiseGatewayError(*this, k_Error_Internal, pErrorInfo);
    return result;
}

BOOL CGatewayIToDrv::ClosePort(CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayIToDrv::ResetPort(CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayIToDrv::GetDefaultPortSettings(DWORD* pBaudrate, DWORD* pTimeout)
{
    if (pBaudrate)
        *pBaudrate = m_defaultBaudrate;
    if (pTimeout)
        *pTimeout = m_defaultTimeout;
    return TRUE;
}

BOOL CGatewayIToDrv::IsPortNameValid(const std::string& portName)
{
    for (const std::string& name : m_portNameSelection)
    {
        if (CompareNoCase(name, portName) == 0)
            return TRUE;
    }
    return FALSE;
}

BOOL CGatewayIToDrv::SetDefaultPortSettings(DWORD baudrate, DWORD timeout)
{
    m_defaultBaudrate = baudrate;
    m_defaultTimeout = timeout;
    return TRUE;
}

BOOL CGatewayIToDrv::GetPortNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo)
{
    if (!pNames)
        return FailWith(k_Error_Internal, pErrorInfo);
    *pNames = m_portNameSelection;
    return TRUE;
}

BOOL CGatewayIToDrv::GetBaudrateSelection(CDWordArray* pBaudrates, CErrorInfo* pErrorInfo)
{
    if (!pBaudrates)
        return FailWith(k_Error_NullPointer, pErrorInfo);
    *pBaudrates = m_baudrateSelection;
    return TRUE;
}

BOOL CGatewayIToDrv::UnsupportedOperation(DWORD, CErrorInfo* pErrorInfo)
{
    RaiseGatewayError(*this, k_Error_Internal, pErrorInfo);
    return FALSE;
}

BOOL CGatewayIToDrv::SetPortSettings(DWORD, DWORD, BOOL, CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayIToDrv::GetPortSettings(DWORD*, DWORD*)
{
    return FALSE;
}

BOOL CGatewayIToDrv::KeepName(const std::string& name, std::string* pKept, std::string* pName)
{
    *pKept = name;
    if (pName)
        *pName = name;
    return TRUE;
}

BOOL CGatewayIToDrv::ReportPortSettings(DWORD* pBaudrate, DWORD* pTimeout) const
{
    if (pBaudrate)
        *pBaudrate = m_baudrate;
    if (pTimeout)
        *pTimeout = m_timeout;
    return TRUE;
}

BOOL CGatewayIToDrv::ReportPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo)
{
    if (!pPortMode)
        return FailWith(k_Error_NullPointer, pErrorInfo);
    *pPortMode = m_portMode;
    return TRUE;
}

BOOL CGatewayIToDrv::SetPortMode(WORD, CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayIToDrv::GetPortMode(WORD*, CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayIToDrv::GetPortInterfaceName(std::string*, WORD, WORD)
{
    return FALSE;
}

BOOL CGatewayIToDrv::GetInterfaceName(std::string*, WORD, WORD)
{
    return FALSE;
}

void CGatewayIToDrv::AddPortName(const std::string& portName)
{
    // Behind the names that sort equal: the list stays sorted, in the order the names came.
    auto position = std::upper_bound(m_portNameSelection.begin(), m_portNameSelection.end(), portName,
                                     [](const std::string& added, const std::string& name) {
                                         return CompareNoCase(name, added) > 0;
                                     });
    m_portNameSelection.insert(position, portName);
}

void CGatewayIToDrv::ClearPortNameSelection()
{
    m_portNameSelection.clear();
}

BOOL CGatewayIToDrv::InitProducer(const char* producerName)
{
    CGateway::InitErrorHandling();
    CErrorProducer producer;
    producer.Init(INTERFACE_LAYER, producerName);
    return GetErrorHandling() ? GetErrorHandling()->SetErrorProducer(&producer) : FALSE;
}

BOOL CGatewayIToDrv::FailWith(DWORD code, CErrorInfo* pErrorInfo)
{
    RaiseGatewayError(*this, code, pErrorInfo);
    return FALSE;
}

BOOL CGatewayIToDrv::TakesCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                  HANDLE hLowerHandle, HANDLE hTransaction)
{
    return CGateway::ProcessCommand(pCommand, pLowerManager, hLowerHandle, hTransaction) &&
           pCommand && CheckLayers(pCommand, pLowerManager);
}

BOOL CGatewayIToDrv::EndWrite(bool succeeded, const BYTE* pData, DWORD size, DWORD* pWritten,
                              DWORD errorCode, CErrorInfo* pErrorInfo)
{
    TraceWriteData(succeeded, pData, size, pWritten, "");
    return succeeded ? TRUE : FailWith(errorCode, pErrorInfo);
}

BOOL CGatewayIToDrv::EndRead(bool succeeded, const BYTE* pData, DWORD size, DWORD* pRead,
                             DWORD errorCode, CErrorInfo* pErrorInfo)
{
    TraceReadData(succeeded, pData, size, pRead, "");
    return succeeded ? TRUE : FailWith(errorCode, pErrorInfo);
}

BOOL CGatewayIToDrv::LockForTransfer(CCommandRoot* pCommand)
{
    if (!pCommand)
        return FALSE;
    // Under the port record's lock (the interface manager names the record) no other thread
    // reaches the gateway, which then takes no lock of its own; the handler's closing Unlock
    // finds no hold and changes nothing. A lock held all the same (by this thread's open
    // transfer, or by a thread that came in without the record) is found or waited for.
    if (MaySkipLock())
    {
        InitSubCommands(pCommand);
        return TRUE;
    }
    return CheckLockForCommand(pCommand) || LockForCommand(pCommand);
}

BOOL CGatewayIToDrv::ProcessWriteCommand(CCommandRoot* pCommand, const WriteStep& write)
{
    if (!LockForTransfer(pCommand))
        return FALSE;
    const DWORD size = pCommand->GetParameterLength(0);
    std::vector<BYTE> data(size);
    if (size)
        pCommand->GetParameterData(0, data.data(), size);
    CErrorInfo error;
    DWORD written = 0;
    const BOOL result = write(data.data(), size, &written, &error);
    pCommand->SetStatus(result, &error);
    // A failed write reports none written, whatever part of it went out: the caller cannot
    // resume a frame in the middle.
    const DWORD reported = result ? written : 0;
    pCommand->SetReturnParameterData(0, &reported, sizeof(reported));
    Unlock();
    return result;
}

BOOL CGatewayIToDrv::ProcessReadCommand(CCommandRoot* pCommand, const SReadRule& rule,
                                        const ReadStep& read)
{
    if (!LockForTransfer(pCommand))
        return FALSE;
    DWORD size = 0;
    pCommand->GetParameterData(0, &size, sizeof(size));
    // The count comes from outside: memory that cannot be had fails the read, and the buffer is
    // not filled beforehand, so that a large count costs only what arrives.
    std::unique_ptr<BYTE[]> pBuffer(size && size <= rule.maxSize ? new (std::nothrow) BYTE[size]
                                                                 : nullptr);
    CErrorInfo error;
    DWORD done = 0;
    BOOL result = FALSE;
    if (size && !pBuffer)
        RaiseGatewayError(*this, rule.errorCode, &error);
    else
        result = read(pBuffer.get(), size, &done, &error);
    pCommand->SetStatus(result, &error);
    if (result || rule.keepPartial)
        pCommand->SetReturnParameterData(0, pBuffer.get(), done);
    else
        pCommand->SetReturnParameterData(0, nullptr, 0);
    Unlock();
    return result;
}

// ---- Tracing --------------------------------------------------------------------------------

BOOL CGatewayIToDrv::StartTracing(const std::string& fileName, CErrorInfo* pErrorInfo)
{
    m_tracingEnabled = TRUE;
    m_traceFileName = fileName;
    if (!m_pTraceFile && !fileName.empty())
    {
        // Created afresh (an existing file is truncated); written unbuffered, so that a trace
        // is complete up to the last transfer even when the process ends abruptly.
        m_pTraceFile = std::fopen(fileName.c_str(), "w+b");
        if (m_pTraceFile)
        {
            std::setvbuf(m_pTraceFile, nullptr, _IONBF, 0);
            m_traceLineCounter = 0;
            m_traceStartTime = 0;
            return TRUE;
        }
    }
    m_tracingEnabled = FALSE;
    m_traceFileName.clear();
    RaiseGatewayError(*this, k_Error_Internal, pErrorInfo);
    return FALSE;
}

BOOL CGatewayIToDrv::StopTracing(CErrorInfo*)
{
    if (!CloseTraceFile())
        return FALSE;
    m_tracingEnabled = FALSE;
    return TRUE;
}

BOOL CGatewayIToDrv::CloseTraceFile()
{
    if (!m_pTraceFile)
        return FALSE;
    std::fclose(m_pTraceFile);
    m_pTraceFile = nullptr;
    return TRUE;
}

void CGatewayIToDrv::WriteTraceLine(const std::string& body)
{
    const DWORD lineNumber = m_traceLineCounter++;
    DWORD elapsed = 0;
    DWORD delta = 0;
    const DWORD now = TraceTickCount();
    if (m_traceStartTime == 0)
    {
        m_traceStartTime = now;
        m_traceLastTime = 0;
    }
    else
    {
        elapsed = now - m_traceStartTime;
        delta = elapsed - m_traceLastTime;
        m_traceLastTime = elapsed;
    }
    if (!m_pTraceFile)
        return;
    std::string line = FormatString("Line %.8X:Time: %.8ums, %.8ums; ", lineNumber, elapsed, delta);
    line += body;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), m_pTraceFile);
}

void CGatewayIToDrv::TraceSettings(DWORD baudrate, DWORD timeout)
{
    if (!m_tracingEnabled)
        return;
    WriteTraceLine(FormatString("Baudrate=%i, Timeout=%i", static_cast<int>(baudrate),
                                static_cast<int>(timeout)));
}

void CGatewayIToDrv::TraceWriteData(BOOL succeeded, const BYTE* pData, DWORD bytesToDo,
                                    const DWORD* pBytesDone, const std::string& detail)
{
    TraceData("WriteData", succeeded, pData, bytesToDo, pBytesDone, bytesToDo, detail);
}

void CGatewayIToDrv::TraceReadData(BOOL succeeded, const BYTE* pData, DWORD bytesToDo,
                                   const DWORD* pBytesDone, const std::string& detail)
{
    if (!pBytesDone)
        return;
    // Never more than the buffer the read was given.
    TraceData("ReadData", succeeded, pData, bytesToDo, pBytesDone,
              std::min(*pBytesDone, bytesToDo), detail);
}

void CGatewayIToDrv::TraceData(const char* name, BOOL succeeded, const BYTE* pData,
                               DWORD bytesToDo, const DWORD* pBytesDone, DWORD bytesDumped,
                               const std::string& detail)
{
    if (!m_tracingEnabled || !pData || !pBytesDone)
        return;
    std::string body = name;
    if (detail.empty())
        body += succeeded ? " Succeeded: " : " Failed: ";
    else
        body += (succeeded ? " Succeeded (" : " Failed (") + detail + "): ";
    body += FormatString("ToDo %i, Done %i:", static_cast<int>(bytesToDo),
                         static_cast<int>(*pBytesDone));
    body.reserve(body.size() + 3 * static_cast<size_t>(bytesDumped));
    for (DWORD i = 0; i < bytesDumped; ++i)
        body += FormatString("%.2X ", pData[i]);
    WriteTraceLine(body);
}

// ---- CGatewayFixedInterface -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGatewayFixedInterface, CGatewayIToDrv)

CGatewayFixedInterface::CGatewayFixedInterface(const char* interfaceName, const char* producerName,
                                               CDWordArray baudrates, DWORD baudrate,
                                               DWORD timeout)
    : m_fixedName(interfaceName), m_producerName(producerName)
{
    CGatewayFixedInterface::InitErrorHandling();
    m_baudrateSelection = std::move(baudrates);
    m_defaultBaudrate = baudrate;
    m_defaultTimeout = timeout;
    m_baudrate = m_defaultBaudrate;
    m_timeout = m_defaultTimeout;
}

BOOL CGatewayFixedInterface::InitErrorHandling()
{
    return InitProducer(m_producerName);
}

BOOL CGatewayFixedInterface::GetPortInterfaceName(std::string* pName, WORD, WORD)
{
    return KeepName(m_fixedName, &m_portInterfaceName, pName);
}

BOOL CGatewayFixedInterface::GetInterfaceName(std::string* pName, WORD, WORD)
{
    return KeepName(m_fixedName, &m_interfaceName, pName);
}

BOOL CGatewayFixedInterface::GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout)
{
    return ReportPortSettings(pBaudrate, pTimeout);
}

BOOL CGatewayFixedInterface::GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo)
{
    return ReportPortMode(pPortMode, pErrorInfo);
}

// ---- CGatewayRS232ToWin32 -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CGatewayRS232ToWin32, CGatewayFixedInterface)

namespace
{
const char k_RS232InterfaceName[] = "RS232";
constexpr DWORD k_RS232DefaultBaudrate = 115200;
constexpr DWORD k_RS232DefaultTimeout = 500;
const CDWordArray k_RS232Baudrates = {9600, 14400, 19200, 38400, 57600, 115200};
using CommandIds::I::k_RS232WriteData;
using CommandIds::I::k_RS232ReadData;
} // namespace

CGatewayRS232ToWin32::CGatewayRS232ToWin32()
    : CGatewayFixedInterface(k_RS232InterfaceName, k_Producer_GatewayRS232ToWin32,
                             k_RS232Baudrates, k_RS232DefaultBaudrate, k_RS232DefaultTimeout)
{
}

// The owner closes an open port first (the port's own close); a gateway deleted with the port
// still open lets the serial port close the device.
CGatewayRS232ToWin32::~CGatewayRS232ToWin32() = default;

CGateway* CGatewayRS232ToWin32::Clone()
{
    // The connection is this object's own: the copy takes the settings, not the port.
    return NewCopy<CGatewayRS232ToWin32>();
}

// ---- The serial port ----------------------------------------------------------------------

BOOL CGatewayRS232ToWin32::InitPortNameSelection(WORD, WORD)
{
    // The system keeps its serial ports in the registry: one value per port, whose text is the
    // port name. Brought up to date with the devices present before it is read; the refresh and
    // the walk read the store once, and see one state of it.
    CRegistryReadScope oneReading;
    RefreshSerialPortList();
    CRegistryKey key;
    if (key.Open(ERegistryRoot::LocalMachine, kSerialPortListKey) != ERegistryResult::Success)
        return FALSE;
    std::vector<CRegistryKey::SValueEntry> values;
    // A store that cannot be read gives no list.
    if (key.EnumerateValues(values) != ERegistryResult::Success)
        return FALSE;
    for (const auto& value : values)
    {
        const std::string portName = RegistryTextOf(value.data);
        if (value.type == kRegistryString && !portName.empty())
            AddPortName(portName);
    }
    return TRUE;
}

BOOL CGatewayRS232ToWin32::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if (m_pPort)
        ClosePort(nullptr);
    // The system's device path holds a name of 14 characters at most; longer names, and names
    // that are no serial port of the list, do not open.
    std::string devicePath;
    auto pPort = std::make_unique<CSerialPort>();
    if (portName.size() > k_MaxPortNameLength || !FindSerialPortDevice(portName, devicePath) ||
        !pPort->Open(devicePath))
    {
        RaiseGatewayError(*this, pPort->WasInUse() ? k_Error_PortInUse : k_Error_OpeningPort, pErrorInfo);
        return FALSE;
    }
    m_pPort = std::move(pPort);
    if (!SetPortSettings(m_baudrate, m_timeout, FALSE, pErrorInfo))
    {
        ClosePort(nullptr);
        return FALSE;
    }
    return TRUE;
}

BOOL CGatewayRS232ToWin32::ClosePort(CErrorInfo* pErrorInfo)
{
    if (!m_pPort)
        return FailWith(k_Error_PortNotOpen, pErrorInfo);
    const bool closed = m_pPort->Close();
    // A failed close leaves the device gone as well: the port counts as closed either way.
    m_pPort.reset();
    CloseTraceFile();
    if (!closed)
        return FailWith(k_Error_ClosingPort, pErrorInfo);
    return TRUE;
}

BOOL CGatewayRS232ToWin32::ResetPort(CErrorInfo* pErrorInfo)
{
    if (!m_pPort)
        return FailWith(k_Error_PortNotOpen, pErrorInfo);
    // Stale input only: writes run to completion, so the output queue holds nothing but bytes
    // already reported as written (such as the last acknowledge of the exchange before), and
    // discarding them would lose them whenever the line has not carried them yet.
    if (!m_pPort->Purge(true, false))
        return FailWith(k_Error_ResettingPort, pErrorInfo);
    return TRUE;
}

SSerialTimeouts CGatewayRS232ToWin32::TimeoutsFor(DWORD timeout)
{
    SSerialTimeouts timeouts;
    // The gap between two bytes may grow with a long time-out, but never below 200 ms.
    timeouts.readIntervalMs = timeout <= 200 ? timeout : std::max<DWORD>(timeout / 10, 200);
    timeouts.readTotalMultiplierMs = 0;
    timeouts.readTotalConstantMs = timeout;
    // Writes never time out.
    timeouts.writeTotalMultiplierMs = 0;
    timeouts.writeTotalConstantMs = 0;
    return timeouts;
}

BOOL CGatewayRS232ToWin32::ApplyTimeouts(DWORD timeout)
{
    if (!m_pPort->SetTimeouts(TimeoutsFor(timeout)))
        return FALSE;
    m_timeout = timeout;
    return TRUE;
}

BOOL CGatewayRS232ToWin32::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                                           CErrorInfo* pErrorInfo)
{
    if (!m_pPort)
        return FailWith(k_Error_PortNotOpen, pErrorInfo);
    const bool supported = std::find(k_RS232Baudrates.begin(), k_RS232Baudrates.end(),
                                     baudrate) != k_RS232Baudrates.end();
    const bool all = !onlyIfChanged;
    if (all || timeout != m_timeout || baudrate != m_baudrate)
    {
        if ((all || !m_configured) && !m_pPort->SetBufferSizes(1200, 1200))
            return FailWith(k_Error_ConfiguringPortSettings, pErrorInfo);
        if ((all || timeout != m_timeout) && !ApplyTimeouts(timeout))
            return FailWith(k_Error_ConfiguringPortSettings, pErrorInfo);
        if ((all || !m_configured) && !SetPortMode(m_portMode, pErrorInfo))
            return FALSE;
        if (all || baudrate != m_baudrate)
        {
            // An unsupported rate still configures the port, at the highest rate offered, and
            // the call reports the failure.
            const DWORD applied = supported ? baudrate : k_RS232DefaultBaudrate;
            SSerialLineSettings line;
            if (!m_pPort->GetLineSettings(line))
                return FailWith(k_Error_ConfiguringPortSettings, pErrorInfo);
            line.baudRate = applied;
            if (!m_pPort->SetLineSettings(line))
                return FailWith(k_Error_ConfiguringPortSettings, pErrorInfo);
            m_baudrate = applied;
        }
        if (all || !m_configured)
        {
            constexpr DWORD k_TransmitBufferEmpty = 0x0004;
            if (!m_pPort->Purge(true, true) || !m_pPort->SetEventMask(k_TransmitBufferEmpty))
                return FailWith(k_Error_ConfiguringPortSettings, pErrorInfo);
            m_configured = TRUE;
        }
    }
    TraceSettings(m_baudrate, timeout);
    if (!supported)
        return FailWith(k_Error_ConfiguringPortSettings, pErrorInfo);
    return TRUE;
}

BOOL CGatewayRS232ToWin32::SetPortMode(WORD portMode, CErrorInfo* pErrorInfo)
{
    if (!m_pPort)
        return FailWith(k_Error_PortNotOpen, pErrorInfo);
    SSerialLineSettings line;
    if (!m_pPort->GetLineSettings(line))
        return FailWith(k_Error_ConfiguringPortMode, pErrorInfo);
    m_portMode = portMode;
    // Every mode is the one framing the devices speak: 8N1, binary, no flow control, modem
    // lines off.
    line.dataBits = 8;
    line.parity = SSerialLineSettings::ParityNone;
    line.stopBits = SSerialLineSettings::OneStopBit;
    line.parityCheck = false;
    line.ctsOutFlow = false;
    line.dsrOutFlow = false;
    line.dtrControl = SSerialLineSettings::LineDisable;
    line.rtsControl = SSerialLineSettings::LineDisable;
    line.xonXoffOut = false;
    line.xonXoffIn = false;
    if (!m_pPort->SetLineSettings(line))
        return FailWith(k_Error_ConfiguringPortMode, pErrorInfo);
    return TRUE;
}

// ---- Transfers ------------------------------------------------------------------------------

BOOL CGatewayRS232ToWin32::WriteData(const BYTE* pData, DWORD size, DWORD* pWritten,
                                     CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(*this, TRUE, m_pPort != nullptr, pData, size, pWritten, pErrorInfo))
        return FALSE;
    DWORD written = 0;
    const bool transferred = m_pPort->Write(pData, size, written);
    *pWritten = written;
    return EndWrite(transferred && written == size, pData, size, pWritten,
                    TransferErrorCode(transferred, k_Error_WritingRS232Data), pErrorInfo);
}

BOOL CGatewayRS232ToWin32::ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(*this, TRUE, m_pPort != nullptr, pData, size, pRead, pErrorInfo))
        return FALSE;
    DWORD read = 0;
    const bool transferred = m_pPort->Read(pData, size, read);
    *pRead = read;
    // Only a read of every byte asked for within the time-outs succeeds.
    return EndRead(transferred && read == size, pData, size, pRead,
                   TransferErrorCode(transferred, k_Error_ReadingRS232Data), pErrorInfo);
}

DWORD CGatewayRS232ToWin32::TransferErrorCode(bool transferred, DWORD transferCode) const
{
    // A line whose device is gone fails every transfer until it is opened again: that is what
    // the caller must hear, not that one transfer went wrong.
    return !transferred && m_pPort->WasLost() ? k_Error_PortConnectionLost : transferCode;
}

BOOL CGatewayRS232ToWin32::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                          HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!TakesCommand(pCommand, pLowerManager, hLowerHandle, hTransaction))
        return FALSE;
    switch (pCommand->GetCommandId())
    {
    // Without an open port the commands stay untouched.
    case k_RS232WriteData:
        return m_pPort &&
               ProcessWriteCommand(pCommand,
                                   std::bind_front(&CGatewayRS232ToWin32::WriteData, this));
    case k_RS232ReadData:
        // A short read gives no data at all.
        return m_pPort &&
               ProcessReadCommand(pCommand, {k_Error_ReadingRS232Data, SReadRule::k_NoLimit, false},
                                  std::bind_front(&CGatewayRS232ToWin32::ReadData, this));
    default:
        return FALSE;
    }
}
