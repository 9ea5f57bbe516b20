#pragma once
// Serial ports on termios, with the time-out rules of the system the library was written for:
// a read ends when the bytes asked for have arrived, when its total time-out has passed, or when
// the gap after a received byte exceeds the interval time-out; a write with no write time-out
// blocks until every byte is handed to the driver.
//
// Every operation returns its success flag; on failure errno-style detail is kept in
// GetLastError() for logs and traces, and the caller raises its own error code.

#include <string>
#include <vector>

#include "platform/DeviceDescriptor.h"
#include "platform/Types.h"

// Windows-compatible meaning of every field; 0 switches a limit off.
struct SSerialTimeouts
{
    // Longest gap in ms between two received bytes, counted from the first byte. 0: no limit.
    // 0xFFFFFFFF with both read totals 0: a read returns at once with what is there.
    DWORD readIntervalMs = 0;
    // Total read time-out in ms = multiplier * bytes asked for + constant; 0 and 0: no limit.
    // Interval and multiplier 0xFFFFFFFF with a constant between: a read returns at once when a
    // byte is there, else waits up to the constant for the first byte.
    DWORD readTotalMultiplierMs = 0;
    DWORD readTotalConstantMs = 0;
    // Total write time-out in ms, as for reads; 0 and 0: a write blocks until it is done.
    DWORD writeTotalMultiplierMs = 0;
    DWORD writeTotalConstantMs = 0;
};

// The port's line settings (the device control block). Only what the line can carry on Linux.
struct SSerialLineSettings
{
    enum EParity : BYTE { ParityNone = 0, ParityOdd = 1, ParityEven = 2 };
    enum EStopBits : BYTE { OneStopBit = 0, TwoStopBits = 2 };
    enum ELineControl : BYTE { LineDisable = 0, LineEnable = 1, LineHandshake = 2 };

    DWORD baudRate = 9600;     // any standard termios rate, others through the custom-rate call
    BYTE dataBits = 8;         // 5 to 8
    BYTE parity = ParityNone;
    BYTE stopBits = OneStopBit;
    bool parityCheck = false;  // check and drop bytes with parity errors on input
    bool ctsOutFlow = false;   // hold output while CTS is low (hardware handshake, with RTS)
    bool dsrOutFlow = false;   // not available on Linux: setting it fails
    BYTE dtrControl = LineDisable;  // handshake is not available on Linux: setting it fails
    BYTE rtsControl = LineDisable;  // handshake means RTS/CTS flow control
    bool xonXoffOut = false;
    bool xonXoffIn = false;
};

class CSerialPort : public CDeviceDescriptor
{
public:
    CSerialPort() = default;
    // Closes the device if still open.
    ~CSerialPort();

    // Opens a tty device (absolute path) for reading and writing, exclusively: a second open of
    // the same device, by this or another process (root included), fails while this one holds
    // it. The line is put in raw mode; the time-outs start as all 0. Fails when already open.
    bool Open(const std::string& devicePath);
    // False when no device is open or the close failed (the port counts as closed then too).
    bool Close();
    const std::string& GetDevicePath() const { return m_devicePath; }

    // The driver's queue sizes; Linux sizes its queues itself, so this only checks the port.
    bool SetBufferSizes(DWORD inputBytes, DWORD outputBytes);
    bool SetTimeouts(const SSerialTimeouts& timeouts);
    bool GetTimeouts(SSerialTimeouts& timeouts) const;
    // Reads the line settings back from the device.
    bool GetLineSettings(SSerialLineSettings& settings);
    // Applies the settings in raw binary mode. Modem-line changes (DTR, RTS) that the device
    // refuses, as a pseudo-terminal does, do not fail the call.
    bool SetLineSettings(const SSerialLineSettings& settings);
    // Discards what the driver holds: received and not read, written and not yet sent.
    bool Purge(bool input, bool output);
    // Which line events the caller waits for; no caller waits for them here, so only checked.
    bool SetEventMask(DWORD mask);

    // Writes the bytes; true when the device took all of them within the write time-out.
    // bytesWritten counts what it took, also on failure.
    bool Write(const BYTE* data, DWORD count, DWORD& bytesWritten);
    // Reads up to count bytes under the time-out rules above. True unless the device failed
    // (gone, hung up); a time-out is not a failure: compare bytesRead with count.
    bool Read(BYTE* buffer, DWORD count, DWORD& bytesRead);

private:
    // Starts a write or a read: done is 0; false, with the error kept, when the port is closed or
    // the buffer missing for a count above 0.
    bool StartTransfer(const void* buffer, DWORD count, DWORD& done);

    std::string m_devicePath;
    SSerialTimeouts m_timeouts;
};

// The serial-port list: port names (COM1, ...) mapped to tty devices.
//
// It is kept where the system keeps it, in the registry store under HKEY_LOCAL_MACHINE
// "HARDWARE\DEVICEMAP\SERIALCOMM": one text value per port, named by the device path and holding
// the port name. A refresh fills it from the tty devices present (/dev/ttyS* with hardware
// behind them, /dev/ttyUSB*, /dev/ttyACM*): ttyS<n> is named COM<n+1>, the others take the first
// free number, and a device keeps its name while it stays present; the entry of a scanned
// device that is gone is dropped. Mappings added by hand to other devices (a test mapping COM5
// to a pseudo-terminal, a user naming a /dev/serial/by-id link) are kept by every refresh.
// Port names compare without regard to case.

extern const char* const kSerialPortListKey;  // "HARDWARE\\DEVICEMAP\\SERIALCOMM"

struct SSerialPortEntry
{
    std::string portName;
    std::string devicePath;
};

// Brings the list up to date with the tty devices present. False when the store cannot be
// written.
bool RefreshSerialPortList();
// Refreshes, then gives the list sorted by port name.
std::vector<SSerialPortEntry> GetSerialPortList();
// The device of a port name (no refresh); false when the name is not in the list.
bool FindSerialPortDevice(const std::string& portName, std::string& devicePath);
// Maps a port name to a device path (absolute; a relative one is refused), replacing any
// mapping of that name or that device.
bool AddSerialPortMapping(const std::string& portName, const std::string& devicePath);
// Removes the port name from the list; false when it was not there.
bool RemoveSerialPortMapping(const std::string& portName);
