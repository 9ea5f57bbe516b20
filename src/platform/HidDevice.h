#pragma once
// HID devices through the kernel's hidraw nodes: whole reports in and out, and the list of HID
// devices with their vendor and product ids.
//
// Reports look as the system the library was written for shows them: byte 0 is the report id,
// 0 for a device whose reports carry no id; the data follows.

#include <string>
#include <vector>

#include "platform/Types.h"

struct SHidDeviceInfo
{
    std::string devicePath;  // /dev/hidrawN
    WORD busType = 0;        // 3: USB
    WORD vendorId = 0;
    WORD productId = 0;
    std::string name;          // as the device names itself
    std::string serialNumber;  // empty when the device has none
};

// The HID devices present, ordered by their node number. The folders are for tests; the
// defaults are the system's.
std::vector<SHidDeviceInfo> EnumerateHidDevices(const std::string& classFolder = "/sys/class/hidraw",
                                                const std::string& deviceFolder = "/dev");

// Reads the uevent text of a HID device ("HID_ID=0003:0000C251:00002303", "HID_NAME=...",
// "HID_UNIQ=..."); false without a well-formed HID_ID.
bool ParseHidDeviceUevent(const std::string& text, SHidDeviceInfo& info);

// True when the report descriptor declares report ids, so that every report starts with one.
bool HidDescriptorUsesReportIds(const BYTE* descriptor, size_t size);

class CHidDevice
{
public:
    CHidDevice() = default;
    ~CHidDevice();

    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Opens a hidraw node for reading and writing; fails for anything else.
    bool Open(const std::string& devicePath);
    // Takes over an open descriptor that delivers one report per read (for simulated devices).
    bool Attach(int fd, bool numberedReports);
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Sends one output report: byte 0 the report id (0 for a device without ids), then the data.
    bool WriteReport(const BYTE* report, DWORD size, DWORD& written);
    // Receives the next input report, waiting up to the time-out (0: only what is there).
    // length is the report's length with its id byte; a report longer than the buffer is cut
    // to it. False on time-out (GetLastError() is ETIMEDOUT) or failure.
    bool ReadReport(BYTE* buffer, DWORD size, DWORD& length, DWORD timeoutMs);
    // Drops the input reports waiting to be read.
    bool FlushInput();

    int GetLastError() const { return m_lastError; }

private:
    bool Fail(int error);

    int m_fd = -1;
    bool m_numberedReports = false;
    int m_lastError = 0;
};
