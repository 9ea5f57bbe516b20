/*
 * Holds what the gateways to USB devices have in common: it takes read and write commands, lists
 * ports and opens, configures, closes and reopens one device at a time. The steps that depend on
 * the driver are left to calls such as ListPortNames, OpenDevice, CloseDevice and ChangeSettings.
 * m_hDevice is the shared state: non-null means a port is open. The lock comes from the derived
 * gateway by reference, and locked methods call each other, as ReopenPort does with ClosePort and
 * OpenPort, so the thread that owns it must be able to take it again.
 */
#include <functional>
#include <mutex>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/UsbDriverGateways.h"
#include "platform/CriticalSection.h"

IMPLEMENT_DYNAMIC(CGatewayUsbDriver, CGatewayFixedInterface)

CGatewayUsbDriver::CGatewayUsbDriver(const char* interfaceName, const char* producerName,
                                     CCriticalSection& lock, DWORD baudrate,
                                     DWORD defaultTimeout, const SStreamRule& streamRule)
    : CGatewayFixedInterface(interfaceName, producerName, {baudrate}, baudrate, defaultTimeout),
      m_lock(lock), m_streamRule(streamRule)
{
}

CGatewayUsbDriver::~CGatewayUsbDriver() = default;

BOOL CGatewayUsbDriver::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                       HANDLE hLowerHandle, HANDLE hTransaction)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!TakesCommand(pCommand, pLowerManager, hLowerHandle, hTransaction))
        return FALSE;
    // With needsOpenDevice false, as the HID gateway sets it, a read or write goes on to ReadData
    // or WriteData even with no device open, and the missing device is dealt with there. Otherwise
    // it ends here with FALSE.
    const bool streamTaken = m_hDevice || !m_streamRule.needsOpenDevice;
    switch (pCommand->GetCommandId())
    {
    case k_UsbWriteData:
        return streamTaken &&
               ProcessWriteCommand(pCommand, std::bind_front(&CGatewayUsbDriver::WriteData, this));
    case k_UsbReadData:
        return streamTaken &&
               ProcessReadCommand(pCommand, m_streamRule.read,
                                  std::bind_front(&CGatewayUsbDriver::ReadData, this));
    default:
        return ProcessDriverCommand(pCommand);
    }
}

// ---- Port names -----------------------------------------------------------------------------

BOOL CGatewayUsbDriver::UpdatePortNames(const CPortList& portsInUse)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    // Without the driver the interface is shown with no port; opening one reports the missing
    // library.
    if (!AreDriverFunctionsLoaded())
    {
        ClearPortNameSelection();
        return TRUE;
    }
    CStringArray names;
    // The names are gathered before the old selection is cleared, so a failed listing leaves the
    // selection as it was.
    if (!ListPortNames(portsInUse, &names))
        return FALSE;
    ClearPortNameSelection();
    for (const std::string& name : names)
        AddPortName(name);
    return TRUE;
}

BOOL CGatewayUsbDriver::InitPortNameSelection(WORD, WORD)
{
    return UpdatePortNames({});
}

BOOL CGatewayUsbDriver::UpdatePortNameSelection(const CPortList& portsInUse)
{
    return UpdatePortNames(portsInUse);
}

// ---- The connection -------------------------------------------------------------------------

BOOL CGatewayUsbDriver::RequireOpenDevice(CErrorInfo* pErrorInfo)
{
    // The library is checked first, so that a missing library is reported as such and not as a
    // port that is not open.
    if (!AreDriverFunctionsLoaded())
        return FailWith(k_Error_DriverLibraryNotLoaded, pErrorInfo);
    if (!m_hDevice)
        return FailWith(k_Error_PortNotOpen, pErrorInfo);
    return TRUE;
}

// Passes no error record on, so a caller cleaning up after a failure keeps the error it is about
// to report.
BOOL CGatewayUsbDriver::ClosePortQuietly()
{
    if (!m_hDevice)
        return FALSE;
    return ClosePort(nullptr);
}

BOOL CGatewayUsbDriver::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!AreDriverFunctionsLoaded())
        return FailWith(k_Error_DriverLibraryNotLoaded, pErrorInfo);
    if (m_hDevice)
        ClosePortQuietly();
    if (!OpenDevice(portName, pErrorInfo))
        return FALSE;
    // Kept only after a successful open. When OpenDevice fails and closes the device itself,
    // ClosePort finds the name empty and leaves the registry alone.
    m_openPortName = portName;
    if (m_markRegistry)
        MarkInRegistry(portName, TRUE);
    return TRUE;
}

BOOL CGatewayUsbDriver::ClosePort(CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!RequireOpenDevice(pErrorInfo))
        return FALSE;
    // A device that fails to close keeps its handle and name, so the port still counts as open and
    // ClosePort can be called again.
    if (!CloseDevice())
        return FailWith(k_Error_ClosingPort, pErrorInfo);
    CloseTraceFile();
    if (m_markRegistry && !m_openPortName.empty())
        MarkInRegistry(m_openPortName, FALSE);
    m_openPortName.clear();
    m_hDevice = nullptr;
    return TRUE;
}

BOOL CGatewayUsbDriver::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                                        CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    return ApplySettings(baudrate, timeout, onlyIfChanged, pErrorInfo);
}

// Takes no lock itself: SetPortSettings holds it, and so does OpenPort when OpenDevice calls this.
BOOL CGatewayUsbDriver::ApplySettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                                      CErrorInfo* pErrorInfo)
{
    bool succeeded = AreDriverFunctionsLoaded() && m_hDevice;
    // With onlyIfChanged set and 1000000 baud and a time-out of 500 already held, ChangeSettings
    // is skipped and the call still succeeds. One differing value is enough to call it.
    if (succeeded && !(onlyIfChanged && timeout == m_timeout && baudrate == m_baudrate))
        succeeded = ChangeSettings(baudrate, timeout, onlyIfChanged);
    TraceSettings(baudrate, timeout);
    if (!succeeded)
        return FailWith(k_Error_ConfiguringPortSettings, pErrorInfo);
    return TRUE;
}

BOOL CGatewayUsbDriver::SetPortMode(WORD, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (!RequireOpenDevice(pErrorInfo))
        return FALSE;
    // The mode asked for is ignored; the stored m_portMode decides. A value other than 0 gives
    // FALSE without an error being raised here.
    if (m_portMode != 0)
        return FALSE;
    return ApplyPortMode(pErrorInfo);
}

BOOL CGatewayUsbDriver::ApplyPortMode(CErrorInfo*)
{
    return TRUE;
}

BOOL CGatewayUsbDriver::OpenAgain(const std::string&, CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayUsbDriver::ReopenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    // Closing and opening leave the registry mark alone while this is off, so the port's record
    // stays marked throughout. The lock is held until the flag is back on.
    m_markRegistry = FALSE;
    // A failed close, which includes having no open port, ends the attempt before anything is
    // opened. OpenAgain is tried only after OpenPort has failed.
    const BOOL result = ClosePort(pErrorInfo) &&
                        (OpenPort(portName, pErrorInfo) || OpenAgain(portName, pErrorInfo));
    m_markRegistry = TRUE;
    if (!result)
        RaiseGatewayError(*this, k_Error_Internal, pErrorInfo);
    return result;
}
