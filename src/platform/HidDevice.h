#pragma once
// HID devices through the kernel's hidraw nodes: whole reports in and out, feature reports, and
// the list of HID devices with what the system knows of each (ids, serial number, report
// lengths, the node's device number).
//
// Reports look as the system the library was written for shows them: byte 0 is the report id,
// 0 for a device whose reports carry no id; the data follows. Where the report descriptor gives
// a report's length, reports have that length: shorter input reports are filled with zeros,
// shorter output and feature reports are filled before they are sent, longer ones are refused.

#include <string>
#include <vector>

#include "platform/DeviceDescriptor.h"
#include "platform/Types.h"

struct SHidReportLengths
{
    // The longest report of each kind in bytes, its id byte included; 0 when the descriptor
    // declares none of that kind (or could not be read).
    DWORD input = 0;
    DWORD output = 0;
    DWORD feature = 0;
    bool numbered = false;  // the reports carry ids
};

// Sums up the main items of a report descriptor per kind and report id. False for a descriptor
// that ends inside an item or misuses the global state stack; the lengths are then all 0.
bool ParseHidReportDescriptor(const BYTE* descriptor, size_t size, SHidReportLengths& lengths);

struct SHidDeviceInfo
{
    std::string nodeName;    // hidrawN
    std::string devicePath;  // the node in the device folder: /dev/hidrawN
    // The node's device number as the class folder gives it; the node opened must carry it.
    bool hasDeviceNumber = false;
    DWORD deviceMajor = 0;
    DWORD deviceMinor = 0;
    WORD busType = 0;  // 3: USB
    WORD vendorId = 0;
    WORD productId = 0;
    std::string name;          // as the device names itself
    std::string serialNumber;  // empty when the device has none
    SHidReportLengths reports;
};

// Where the system keeps its HID devices: the hidraw class folder below the sysfs root, and the
// device folder with the nodes.
struct SHidFolders
{
    std::string classFolder = "/sys/class/hidraw";
    std::string deviceFolder = "/dev";
};

// The system's folders: below /sys and in /dev, or below the absolute folders that
// ZUNAPCMD_HID_SYSFS_ROOT and ZUNAPCMD_HID_DEVICE_DIR name (tests build a tree of their own).
SHidFolders HidSystemFolders();

// The HID devices present, ordered by their node number. The folders are for tests; the
// defaults are the system's.
std::vector<SHidDeviceInfo> EnumerateHidDevices(const std::string& classFolder = "/sys/class/hidraw",
                                                const std::string& deviceFolder = "/dev");
// One device by its node name (hidrawN); false when the class folder has no such device.
bool FindHidDevice(const SHidFolders& folders, const std::string& nodeName, SHidDeviceInfo& info);

// Reads the uevent text of a HID device ("HID_ID=0003:0000C251:00002303", "HID_NAME=...",
// "HID_UNIQ=..."); false without a well-formed HID_ID.
bool ParseHidDeviceUevent(const std::string& text, SHidDeviceInfo& info);

// The device interface path by which the HID services name a device:
// "hid#vid_c251&pid_2303#hidraw3", the ids in lower-case hexadecimal.
std::string HidInterfacePath(const SHidDeviceInfo& device);
// Reads such a path in any letter case (callers may keep it in upper case); false for any other
// text. The node name comes back in lower case.
bool ParseHidInterfacePath(const std::string& path, std::string& nodeName, WORD& vendorId,
                           WORD& productId);

class CHidDevice : public CDeviceDescriptor
{
public:
    CHidDevice() = default;
    ~CHidDevice();

    // Opens the device's node for reading and writing, and only when it is the character device
    // whose number the class folder gives. Exclusive: a node another opener holds (by this
    // class, in any process) is refused with EBUSY.
    bool Open(const SHidDeviceInfo& device);
    // Takes over an open descriptor that delivers one report per read (for simulated devices).
    bool Attach(int fd, const SHidReportLengths& reports);
    bool Close();

    // Sends one output report: byte 0 the report id (0 for a device without ids), then the data.
    // written is the caller's size once the whole report went out.
    bool WriteReport(const BYTE* report, DWORD size, DWORD& written);
    // Receives the next input report, waiting up to the time-out (0: only what is there).
    // length is the report's length with its id byte; a report longer than the buffer is cut
    // to it. False on time-out (GetLastError() is ETIMEDOUT) or failure (ENODEV: the device is
    // gone).
    bool ReadReport(BYTE* buffer, DWORD size, DWORD& length, DWORD timeoutMs);
    // Drops the input reports waiting to be read.
    bool FlushInput();
    // Feature reports, byte 0 the report id as for the others. A read puts the id the caller
    // gives in byte 0 and length is the count the device gave, id byte included.
    bool GetFeature(BYTE* report, DWORD size, DWORD& length);
    bool SetFeature(const BYTE* report, DWORD size);

private:
    // The report for an open device laid out to the length the descriptor gives; false, with
    // the error kept, for a closed device, a missing or oversized report, or one longer than
    // that length.
    bool Fill(const BYTE* report, DWORD size, DWORD length, std::vector<BYTE>& filled);

    SHidReportLengths m_reports;
};
