#pragma once
// The driver gateways: the objects below the ports of the interface layer that talk to one
// outside driver. CGatewayIToDrv holds what every driver shares (the offered port names and baud
// rates, default and current settings, the port mode, the interface names and the trace file);
// each leaf fills in one driver. An interface keeps one gateway for the adapter as a whole, and
// every port of it keeps its own clone for one connection.

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "core/Gateway.h"
#include "platform/Collections.h"

class CCommandRoot;
class CErrorInfo;
class CPortBase;
class CSerialPort;
struct SSerialTimeouts;

// Ports of an interface that are open, handed to a driver that refreshes its device list.
using CPortList = std::vector<CPortBase*>;

// Raises one of the gateway's own errors (with its producer; the code alone when the gateway
// has no error handling).
void RaiseGatewayError(CGateway& gateway, DWORD code, CErrorInfo* pErrorInfo);

// The checks before a stream transfer: clears the record and the count done, then refuses a
// transfer without the driver library ("Driver Library not loaded"), without an open port
// ("Port not open") or without data, size or count ("Null Pointer"). FALSE, with the error
// raised, when the transfer may not go.
BOOL BeginTransfer(CGateway& gateway, BOOL driverLoaded, bool portOpen, const void* pData,
                   DWORD size, DWORD* pDone, CErrorInfo* pErrorInfo);

class CGatewayIToDrv : public CGateway
{
    DECLARE_DYNCREATE(CGatewayIToDrv)

public:
    CGatewayIToDrv();
    ~CGatewayIToDrv() override;
    // Copies the gateway part, the interface names, the baud-rate selection, the default and
    // current settings and the port mode. A copy starts with no port names and tracing off.
    CGatewayIToDrv& operator=(const CGatewayIToDrv& other);
    CGatewayIToDrv(const CGatewayIToDrv&) = delete;

    // Null here: each leaf copies itself into a new object of its own class.
    CGateway* Clone() override;
    // 0 here: the leaves dispatch on the command id.
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;

    // The number of adapter boards the driver sees; 0 but for the CAN drivers.
    virtual WORD GetDeviceCount();
    // Builds the offered port names of one board; 0 here.
    virtual BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset);
    // TRUE: checked by the interface right after it built its gateway.
    virtual BOOL IsGatewayValid();
    // TRUE, with the file name of the library, when the gateway's driver library or one of the
    // entry points it needs could not be loaded; FALSE (the name untouched) when nothing is
    // missing or the gateway needs no library.
    virtual BOOL GetMissingDriverLibrary(std::string* pName) const;
    virtual BOOL InitBaudrateSelection(const CDWordArray& baudrates);
    // Defaults and current settings become the values.
    virtual BOOL InitDefaultPortSettings(DWORD baudrate, DWORD timeout);
    // Refreshes a device list while keeping the ports in use; 0 here.
    virtual BOOL UpdatePortNameSelection(const CPortList& portsInUse);

    // The adapter as a whole; nothing to do here.
    virtual BOOL OpenInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo);
    virtual BOOL CloseInterface(CErrorInfo* pErrorInfo);

    // One connection; the leaves own the driver's handle.
    virtual BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo);
    // Close and open again; any failure becomes "Internal Error".
    virtual BOOL ReopenPort(const std::string& portName, CErrorInfo* pErrorInfo);
    virtual BOOL ClosePort(CErrorInfo* pErrorInfo);
    virtual BOOL ResetPort(CErrorInfo* pErrorInfo);

    // Each out-argument may be null.
    virtual BOOL GetDefaultPortSettings(DWORD* pBaudrate, DWORD* pTimeout);
    // The name is one of the offered port names, compared without regard to case.
    virtual BOOL IsPortNameValid(const std::string& portName);
    // The current settings stay.
    virtual BOOL SetDefaultPortSettings(DWORD baudrate, DWORD timeout);
    virtual BOOL GetPortNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    virtual BOOL GetBaudrateSelection(CDWordArray* pBaudrates, CErrorInfo* pErrorInfo);
    // No driver implements it: always "Internal Error".
    virtual BOOL UnsupportedOperation(DWORD value, CErrorInfo* pErrorInfo);
    virtual BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                                 CErrorInfo* pErrorInfo);
    // Each out-argument may be null.
    virtual BOOL GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout);
    virtual BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo);
    // The interface name of a port or of the interface object of one board; the out-argument
    // may be null. 0 here.
    virtual BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset);
    virtual BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset);

    // A trace file of one line per settings change and data transfer.
    virtual BOOL StartTracing(const std::string& fileName, CErrorInfo* pErrorInfo);
    virtual BOOL StopTracing(CErrorInfo* pErrorInfo);

    // Inserts in case-insensitive order, after any equal names.
    void AddPortName(const std::string& portName);
    void ClearPortNameSelection();
    // FALSE when no trace file was open. Tracing stays enabled.
    BOOL CloseTraceFile();
    void TraceSettings(DWORD baudrate, DWORD timeout);
    // Lines of a data transfer; none for null data or a null count done. A write dumps the bytes
    // to do, a read the bytes done.
    void TraceWriteData(BOOL succeeded, const BYTE* pData, DWORD bytesToDo,
                        const DWORD* pBytesDone, const std::string& detail);
    void TraceReadData(BOOL succeeded, const BYTE* pData, DWORD bytesToDo,
                       const DWORD* pBytesDone, const std::string& detail);

    // The millisecond tick source of the trace time stamps; null restores the system's.
    using TraceClock = DWORD (*)();
    static void SetTraceClock(TraceClock clock);

protected:
    // A fresh error handling with the leaf's producer.
    BOOL InitProducer(const char* producerName);
    // Raises one of the gateway's own errors; FALSE, for the caller to return.
    BOOL FailWith(DWORD code, CErrorInfo* pErrorInfo);
    // The checks every command's dispatch starts with: the gateway's own, then the layers.
    BOOL TakesCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                      HANDLE hLowerHandle, HANDLE hTransaction);
    // The end of a stream transfer: its trace line, and errorCode raised when it failed.
    BOOL EndWrite(bool succeeded, const BYTE* pData, DWORD size, DWORD* pWritten,
                  DWORD errorCode, CErrorInfo* pErrorInfo);
    BOOL EndRead(bool succeeded, const BYTE* pData, DWORD size, DWORD* pRead, DWORD errorCode,
                 CErrorInfo* pErrorInfo);
    // A handler's entry: the port is open and the gateway lock taken within the command's
    // time-out (at once when this thread holds it).
    BOOL LockForTransfer(CCommandRoot* pCommand);
    // The "WriteData" command of the stream drivers: the whole data parameter goes to write,
    // the status and the count written (0 after a failure) come back, all under the lock of
    // LockForTransfer.
    using WriteStep =
        std::function<BOOL(const BYTE* pData, DWORD size, DWORD* pWritten, CErrorInfo* pError)>;
    BOOL ProcessWriteCommand(CCommandRoot* pCommand, const WriteStep& write);
    // The "ReadData" command of the stream drivers, under the lock of LockForTransfer: reads
    // the count the command asks for into a buffer of its own and returns the status and the
    // bytes. A count over the rule's limit, or one whose buffer cannot be had, fails the read
    // with the rule's error before the driver is asked.
    using ReadStep = std::function<BOOL(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pError)>;
    struct SReadRule
    {
        static constexpr DWORD k_NoLimit = 0xFFFFFFFF;
        DWORD errorCode;
        DWORD maxSize;
        // A failed read still hands over the bytes that did arrive.
        bool keepPartial;
    };
    BOOL ProcessReadCommand(CCommandRoot* pCommand, const SReadRule& rule, const ReadStep& read);
    // A new gateway of the leaf's class with this one's gateway part (see operator=), for a
    // leaf's Clone to copy its own state into.
    template <class Leaf>
    Leaf* NewCopy() const
    {
        auto* pCopy = new Leaf();
        static_cast<CGatewayIToDrv&>(*pCopy) = *this;
        return pCopy;
    }
    // Stores a name the gateway hands out and gives it to the caller (when asked).
    static BOOL KeepName(const std::string& name, std::string* pKept, std::string* pName);
    // The settings and mode the port runs with, for the gateways that keep them here.
    BOOL ReportPortSettings(DWORD* pBaudrate, DWORD* pTimeout) const;
    BOOL ReportPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo);

    std::string m_interfaceName;
    std::string m_portInterfaceName;
    CStringArray m_portNameSelection;
    CDWordArray m_baudrateSelection;
    DWORD m_defaultBaudrate = 0;
    DWORD m_defaultTimeout = 0;
    std::string m_openPortName;
    DWORD m_baudrate = 0;
    DWORD m_timeout = 0;
    WORD m_portMode = 0;

private:
    void TraceData(const char* name, BOOL succeeded, const BYTE* pData, DWORD bytesToDo,
                   const DWORD* pBytesDone, DWORD bytesDumped, const std::string& detail);
    // Numbers and stamps a line; writes it with CR LF while the file is open.
    void WriteTraceLine(const std::string& body);

    std::string m_traceFileName;
    std::FILE* m_pTraceFile = nullptr;
    DWORD m_traceLineCounter = 0;
    DWORD m_traceStartTime = 0;
    DWORD m_traceLastTime = 0;
    BOOL m_tracingEnabled = FALSE;
};

// The driver gateway an interface or a port owns. The owner uses and replaces it under the
// handle's lock, but an abort comes from any thread without that lock, while the gateway may be
// replaced or deleted by an open or close: the replacement and the abort take a guard of their
// own, and a gateway put in takes the abort value in force.
class CGatewaySlot
{
public:
    CGatewaySlot() = default;
    CGatewaySlot(const CGatewaySlot&) = delete;
    CGatewaySlot& operator=(const CGatewaySlot&) = delete;

    // For the owner, under the handle's lock.
    CGatewayIToDrv* get() const { return m_pGateway.get(); }
    CGatewayIToDrv* operator->() const { return m_pGateway.get(); }
    explicit operator bool() const { return m_pGateway != nullptr; }
    // Puts the gateway in (null empties the slot); the one it replaces is deleted.
    void reset(std::unique_ptr<CGatewayIToDrv> pGateway = nullptr);
    // The abort value for the gateway's lock, now and for a gateway put in later; TRUE for an
    // empty slot.
    BOOL SetAbort(LONG value);

private:
    std::mutex m_guard;
    std::unique_ptr<CGatewayIToDrv> m_pGateway;
    LONG m_abort = 0;
};

// A driver of an interface with one fixed name ("RS232", "USB", "HID") and one error producer,
// whose port runs with the settings and the mode kept here.
class CGatewayFixedInterface : public CGatewayIToDrv
{
    DECLARE_DYNAMIC(CGatewayFixedInterface)

public:
    BOOL InitErrorHandling() override;
    BOOL GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout) override;
    BOOL GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo) override;
    // The fixed name, whatever the board.
    BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;
    BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

protected:
    // The rates offered; baudrate and timeout become the default and the current settings.
    CGatewayFixedInterface(const char* interfaceName, const char* producerName,
                           CDWordArray baudrates, DWORD baudrate, DWORD timeout);

private:
    const char* m_fixedName;
    const char* m_producerName;
};

// The serial ports of the PC.
class CGatewayRS232ToWin32 : public CGatewayFixedInterface
{
    DECLARE_DYNCREATE(CGatewayRS232ToWin32)

public:
    CGatewayRS232ToWin32();
    // An open port is not closed here: its owner closes it first.
    ~CGatewayRS232ToWin32() override;

    CGateway* Clone() override;
    // "RS232 WriteData" and "RS232 ReadData".
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    // The system's serial-port list.
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;
    // Rates other than the six offered apply 115200 and fail.
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo) override;
    // Every mode applies 8 data bits, no parity, one stop bit, no flow control.
    BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo) override;

    // The longest port name that can be opened.
    static constexpr size_t k_MaxPortNameLength = 14;
    // The port's read and write time-outs for a time-out of the settings, in ms.
    static SSerialTimeouts TimeoutsFor(DWORD timeout);

private:
    BOOL WriteData(const BYTE* pData, DWORD size, DWORD* pWritten, CErrorInfo* pErrorInfo);
    BOOL ReadData(BYTE* pData, DWORD size, DWORD* pRead, CErrorInfo* pErrorInfo);
    // The code of a failed transfer: its own, or the lost connection when the port's device is gone.
    DWORD TransferErrorCode(bool transferred, DWORD transferCode) const;
    BOOL ApplyTimeouts(DWORD timeout);

    std::unique_ptr<CSerialPort> m_pPort;
    BOOL m_configured = FALSE;
};
