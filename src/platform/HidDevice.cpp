/*
 * Finds the HID devices that Linux exposes as hidraw nodes and exchanges reports with one of them.
 * Discovery reads a node's sysfs files into an SHidDeviceInfo: ids and names from uevent, the
 * device number from dev, the report lengths from the report descriptor. Open takes such a record,
 * checks that the node in the device folder carries the listed number, locks it and hands the
 * descriptor to Attach, which has to succeed before reports can flow. The lengths kept there steer
 * the padding of written reports and the size of a read.
 */
#include "platform/HidDevice.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

namespace
{
constexpr size_t kMaxReport = 4096;  // hidraw's own limit
// The global state stack of a report descriptor; the kernel allows far fewer levels.
constexpr size_t kMaxPushDepth = 16;
const char kNodePrefix[] = "hidraw";

bool ParseHex(const std::string& text, unsigned long& value)
{
    // Eight hex digits fill 32 bits at most, so strtoul cannot overflow. Checking the characters
    // first keeps out the sign, blanks and 0x that strtoul would accept.
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = std::strtoul(text.c_str(), nullptr, 16);
    return true;
}

// hidrawN with a number of at most six digits.
bool IsNodeName(const std::string& name)
{
    const size_t prefix = sizeof kNodePrefix - 1;
    return name.size() > prefix && name.size() <= prefix + 6 && name.compare(0, prefix, kNodePrefix) == 0 &&
           name.find_first_not_of("0123456789", prefix) == std::string::npos;
}

// A small sysfs file whole; empty when it cannot be read.
std::string FileText(const std::string& path, size_t limit)
{
    std::string text;
    ReadFileBytes(path, limit, &text);
    return text;
}

// "MAJOR:MINOR" as the class folder's dev file holds it.
bool ParseDeviceNumber(const std::string& text, DWORD& major, DWORD& minor)
{
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos)
        return false;
    const std::string first = text.substr(0, colon);
    std::string second = text.substr(colon + 1);
    // The file's text ends in a newline: "13:64\n" gives 13 and 64. Nine digits at most stay below
    // 2^32, so the casts lose nothing.
    while (!second.empty() && (second.back() == '\n' || second.back() == ' '))
        second.pop_back();
    if (second.empty() || first.size() > 9 || second.size() > 9 ||
        first.find_first_not_of("0123456789") != std::string::npos ||
        second.find_first_not_of("0123456789") != std::string::npos)
        return false;
    major = static_cast<DWORD>(std::strtoul(first.c_str(), nullptr, 10));
    minor = static_cast<DWORD>(std::strtoul(second.c_str(), nullptr, 10));
    return true;
}

// Only the uevent file decides whether the device counts. Without a readable dev file
// hasDeviceNumber is false and Open refuses the device later; with a bad report descriptor the
// lengths stay reset, which turns off the padding and the length check in Fill.
bool ReadHidDevice(const std::string& classFolder, const std::string& deviceFolder, const std::string& nodeName,
                   SHidDeviceInfo& info)
{
    const std::string folder = classFolder + "/" + nodeName;
    info = {};
    if (!ParseHidDeviceUevent(FileText(folder + "/device/uevent", 16384), info))
        return false;
    info.nodeName = nodeName;
    info.devicePath = deviceFolder + "/" + nodeName;
    info.hasDeviceNumber = ParseDeviceNumber(FileText(folder + "/dev", 64), info.deviceMajor, info.deviceMinor);
    const std::string descriptor = FileText(folder + "/device/report_descriptor", HID_MAX_DESCRIPTOR_SIZE);
    ParseHidReportDescriptor(reinterpret_cast<const BYTE*>(descriptor.data()), descriptor.size(), info.reports);
    return true;
}

std::string FolderFromEnvironment(const char* name, const std::string& fallback)
{
    const char* folder = std::getenv(name);
    // Only an absolute folder counts: a relative one would follow the working directory.
    return folder && folder[0] == '/' ? std::string(folder) : fallback;
}
} // namespace

// Walks the descriptor item by item, adding up the bits of each report, then turns the sums into
// byte lengths. For example 75 08 95 40 81 02 sets size 8 and count 64, and the input item adds
// 512 bits: 64 bytes plus the id byte make an input length of 65. The result is assigned only at
// the end, so a malformed descriptor leaves lengths reset.
bool ParseHidReportDescriptor(const BYTE* descriptor, size_t size, SHidReportLengths& lengths)
{
    lengths = {};
    if (!descriptor && size != 0)
        return false;
    struct SGlobals
    {
        UINT64 reportSize = 0;
        UINT64 reportCount = 0;
        DWORD reportId = 0;
    };
    constexpr UINT64 kMaxBits = kMaxReport * 8;
    SGlobals globals;
    std::vector<SGlobals> stack;
    // Bits per kind (0 input, 1 output, 2 feature) and report id.
    std::map<std::pair<int, DWORD>, UINT64> bits;
    bool numbered = false;
    size_t i = 0;
    while (i < size)
    {
        const BYTE prefix = descriptor[i];
        if (prefix == 0xFE)
        {
            // Long item: size byte, tag byte, data; none of them describes reports.
            if (i + 2 >= size || i + 3 + descriptor[i + 1] > size)
                return false;
            i += 3 + descriptor[i + 1];
            continue;
        }
        // The low two bits give the data size, where 3 stands for 4 bytes. The data is
        // little-endian: 96 00 01 is a two-byte item with the value 256.
        const size_t dataSize = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (i + 1 + dataSize > size)
            return false;
        DWORD value = 0;
        for (size_t k = 0; k < dataSize; ++k)
            value |= static_cast<DWORD>(descriptor[i + 1 + k]) << (8 * k);
        int kind = -1;
        // Masking out the size bits leaves tag and type, so 75, 76 and 77 all arrive at the case
        // 0x74.
        switch (prefix & 0xFC)
        {
        case 0x74: globals.reportSize = value; break;
        case 0x94: globals.reportCount = value; break;
        // From here on bits count towards this id's own report. One such item anywhere marks the
        // whole device as numbered, and a later pop does not take that back.
        case 0x84:
            globals.reportId = value;
            numbered = true;
            break;
        case 0xA4:
            if (stack.size() >= kMaxPushDepth)
                return false;
            stack.push_back(globals);
            break;
        // A pop without a push makes the descriptor malformed, and back() on an empty vector would
        // be undefined.
        case 0xB4:
            if (stack.empty())
                return false;
            globals = stack.back();
            stack.pop_back();
            break;
        case 0x80: kind = 0; break;
        case 0x90: kind = 1; break;
        case 0xB0: kind = 2; break;
        default: break;
        }
        if (kind >= 0)
        {
            UINT64& total = bits[{kind, globals.reportId}];
            // Both factors are below 2^32: the product cannot overflow, the sum is capped.
            total = std::min(kMaxBits, total + std::min(kMaxBits, globals.reportSize * globals.reportCount));
        }
        i += 1 + dataSize;
    }
    SHidReportLengths found;
    found.numbered = numbered;
    for (const auto& [key, count] : bits)
    {
        // Whole bytes, and the id byte in front (0 for a device without ids).
        const DWORD bytes = static_cast<DWORD>(std::min<UINT64>((count + 7) / 8 + 1, kMaxReport));
        // Each kind keeps the length of its longest report: input ids with 56 and 120 bits need 8
        // and 16 bytes, so input becomes 16.
        DWORD& length = key.first == 0 ? found.input : key.first == 1 ? found.output : found.feature;
        length = std::max(length, bytes);
    }
    lengths = found;
    return true;
}

// The first variable replaces only the sysfs root, to which /class/hidraw is still added; the
// second replaces the whole device folder.
SHidFolders HidSystemFolders()
{
    SHidFolders folders;
    folders.classFolder = FolderFromEnvironment("ZUNAPCMD_HID_SYSFS_ROOT", "/sys") + "/class/hidraw";
    folders.deviceFolder = FolderFromEnvironment("ZUNAPCMD_HID_DEVICE_DIR", "/dev");
    return folders;
}

// The HID_ID line is required, name and serial number are optional. A malformed id ends the parse
// at once, so info may already hold fields from earlier lines when this returns false.
bool ParseHidDeviceUevent(const std::string& text, SHidDeviceInfo& info)
{
    std::istringstream lines(text);
    std::string line;
    bool haveId = false;
    while (std::getline(lines, line))
    {
        if (line.compare(0, 7, "HID_ID=") == 0)
        {
            // bus:vendor:product, hexadecimal
            const std::string id = line.substr(7);
            const size_t first = id.find(':');
            const size_t second = first == std::string::npos ? first : id.find(':', first + 1);
            unsigned long bus = 0, vendor = 0, product = 0;
            if (second == std::string::npos || !ParseHex(id.substr(0, first), bus) ||
                !ParseHex(id.substr(first + 1, second - first - 1), vendor) ||
                !ParseHex(id.substr(second + 1), product))
                return false;
            // The text has wider numbers than the fields: 0003:00001234:0000ABCD gives vendor
            // 0x1234 and product 0xABCD, the low 16 bits of each.
            info.busType = static_cast<WORD>(bus);
            info.vendorId = static_cast<WORD>(vendor);
            info.productId = static_cast<WORD>(product);
            haveId = true;
        }
        else if (line.compare(0, 9, "HID_NAME=") == 0)
            info.name = line.substr(9);
        else if (line.compare(0, 9, "HID_UNIQ=") == 0)
            info.serialNumber = line.substr(9);
    }
    return haveId;
}

// A class folder that cannot be opened gives an empty list, the same as no devices. Nodes whose
// uevent file cannot be used are left out.
std::vector<SHidDeviceInfo> EnumerateHidDevices(const std::string& classFolder, const std::string& deviceFolder)
{
    std::vector<std::pair<unsigned long, SHidDeviceInfo>> found;
    DIR* folder = opendir(classFolder.c_str());
    if (!folder)
        return {};
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        SHidDeviceInfo info;
        if (!IsNodeName(name) || !ReadHidDevice(classFolder, deviceFolder, name, info))
            continue;
        found.emplace_back(std::strtoul(name.c_str() + sizeof kNodePrefix - 1, nullptr, 10), std::move(info));
    }
    closedir(folder);
    // Sorted by the number, not the name, so hidraw10 comes after hidraw2.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SHidDeviceInfo> devices;
    for (auto& entry : found)
        devices.push_back(std::move(entry.second));
    return devices;
}

// The name check comes first because the name becomes part of a path: with only digits after the
// prefix it cannot hold a '/' that leads out of the class folder.
bool FindHidDevice(const SHidFolders& folders, const std::string& nodeName, SHidDeviceInfo& info)
{
    return IsNodeName(nodeName) && ReadHidDevice(folders.classFolder, folders.deviceFolder, nodeName, info);
}

// The four-digit fields keep every part at a fixed offset, as in hid#vid_1234&pid_abcd#hidraw3,
// and ParseHidInterfacePath relies on those offsets.
std::string HidInterfacePath(const SHidDeviceInfo& device)
{
    return FormatString("hid#vid_%04x&pid_%04x#", device.vendorId, device.productId) + device.nodeName;
}

bool ParseHidInterfacePath(const std::string& path, std::string& nodeName, WORD& vendorId, WORD& productId)
{
    // Lower case throughout, so that a path is recognised however its letters are written.
    std::string text = path;
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // hid#vid_XXXX&pid_XXXX#hidrawN
    const size_t node = 22;
    unsigned long vendor = 0, product = 0;
    if (text.size() <= node || text.compare(0, 8, "hid#vid_") != 0 || text.compare(12, 5, "&pid_") != 0 ||
        text[21] != '#' || !ParseHex(text.substr(8, 4), vendor) || !ParseHex(text.substr(17, 4), product) ||
        !IsNodeName(text.substr(node)))
        return false;
    nodeName = text.substr(node);
    vendorId = static_cast<WORD>(vendor);
    productId = static_cast<WORD>(product);
    return true;
}

CHidDevice::~CHidDevice()
{
    if (IsOpen())
        Close();
}

bool CHidDevice::Open(const SHidDeviceInfo& device)
{
    if (IsOpen())
        return Fail(EBUSY);
    if (device.devicePath.empty() || device.devicePath[0] != '/')
        return Fail(ENOENT);
    if (!device.hasDeviceNumber)
        return Fail(ENODEV);
    // O_NOCTTY keeps a terminal found under that path from becoming the controlling one, and
    // O_CLOEXEC keeps the descriptor, and the lock on it, out of programs started later.
    const int fd = open(device.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(errno);
    // The error comes in by value, so errno is read before close can change it.
    auto giveUp = [&](int error) {
        close(fd);
        return Fail(error);
    };
    // Whatever the folder holds under that name, only the node the kernel lists is taken.
    struct stat node{};
    if (fstat(fd, &node) != 0)
        return giveUp(errno);
    if (!S_ISCHR(node.st_mode) || major(node.st_rdev) != device.deviceMajor ||
        minor(node.st_rdev) != device.deviceMinor)
        return giveUp(ENODEV);
    // The lock belongs to this open of the node, so a second Open of the same node, even in this
    // process, gets EBUSY instead of sharing its reports.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return giveUp(errno == EWOULDBLOCK ? EBUSY : errno);
    return Attach(fd, device.reports);
}

bool CHidDevice::Attach(int fd, const SHidReportLengths& reports)
{
    if (IsOpen())
        return Fail(EBUSY);
    if (fd < 0)
        return Fail(EBADF);
    // ReadReport and FlushInput depend on a non-blocking descriptor: a blocking read would ignore
    // the timeout and would never report an empty queue. The other flags are kept.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail(errno);
    m_fd = fd;
    m_reports = reports;
    // The cap keeps ReadReport's padding inside its stack buffer, whatever lengths the caller
    // passes.
    for (DWORD* pLength : {&m_reports.input, &m_reports.output, &m_reports.feature})
        *pLength = std::min<DWORD>(*pLength, kMaxReport);
    m_lastError = 0;
    return true;
}

bool CHidDevice::Close()
{
    return CheckOpen() && CloseDescriptor();
}

// Copies a report and pads it with zeros to the device's length: 3 bytes for a length of 65 get 62
// zeros. A length of 0 means it is not known, and the report then goes out at its own size. A
// report longer than a known length is refused rather than cut.
bool CHidDevice::Fill(const BYTE* report, DWORD size, DWORD length, std::vector<BYTE>& filled)
{
    if (!CheckOpen())
        return false;
    if (!report || size == 0 || size > kMaxReport)
        return Fail(EINVAL);
    if (length != 0 && size > length)
        return Fail(EMSGSIZE);
    filled.assign(report, report + size);
    filled.resize(std::max(size, length), 0);
    return true;
}

bool CHidDevice::WriteReport(const BYTE* report, DWORD size, DWORD& written)
{
    written = 0;
    std::vector<BYTE> filled;
    if (!Fill(report, size, m_reports.output, filled))
        return false;
    // The node takes the id byte first in both cases; it strips an id of 0 itself.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const ssize_t done = write(m_fd, filled.data(), filled.size());
        if (done >= 0)
        {
            // A report has to go out in one write; sending the rest separately would make it a
            // report of its own.
            if (static_cast<size_t>(done) != filled.size())
                return Fail(EIO);
            // Counts the caller's bytes, without the padding.
            written = size;
            return true;
        }
        if (errno != EAGAIN && errno != EINTR)
            return Fail(errno);
        struct pollfd watch{m_fd, POLLOUT, 0};
        (void)poll(&watch, 1, 1000);
    }
    return Fail(ETIMEDOUT);
}

// Waits up to timeoutMs for one report and gives it with the id byte in front, padded to the input
// length. A timeout of 0 takes only what is already queued. A buffer smaller than the report gets
// its beginning, and the rest is lost.
bool CHidDevice::ReadReport(BYTE* buffer, DWORD size, DWORD& length, DWORD timeoutMs)
{
    length = 0;
    if (!CheckOpen())
        return false;
    if (!buffer || size == 0)
        return Fail(EINVAL);
    // Without ids the node gives the data alone; the id byte 0 goes in front of it.
    const DWORD offset = m_reports.numbered ? 0 : 1;
    // One report a read: a node that is a byte stream (a simulated device) must not hand two
    // reports over as one.
    const size_t readSize = m_reports.input > offset ? m_reports.input - offset : kMaxReport;
    BYTE report[kMaxReport + 1];
    // Fixed once, so that interrupted or fruitless waits do not extend the total time.
    const UINT64 deadline = MonotonicMilliseconds() + timeoutMs;
    for (;;)
    {
        const ssize_t got = read(m_fd, report + offset, readSize);
        if (got > 0)
        {
            report[0] = offset ? 0 : report[0];
            DWORD whole = static_cast<DWORD>(got) + offset;
            if (m_reports.input > whole)
            {
                std::memset(report + whole, 0, m_reports.input - whole);
                whole = m_reports.input;
            }
            length = std::min(whole, size);
            std::memcpy(buffer, report, length);
            return true;
        }
        if (got == 0)
            return Fail(ENODEV);  // the device is gone
        if (errno == EINTR)
            continue;
        if (errno == EIO)
            return Fail(ENODEV);  // a node whose device went away
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        const UINT64 now = MonotonicMilliseconds();
        if (now >= deadline)
            return Fail(ETIMEDOUT);
        struct pollfd watch{m_fd, POLLIN, 0};
        // poll takes an int, so a longer wait is clamped and the loop goes round again until the
        // deadline.
        const int ready = poll(&watch, 1, static_cast<int>(std::min<UINT64>(deadline - now, 0x7FFFFFFF)));
        if (ready < 0 && errno != EINTR)
            return Fail(errno);
        // Data still queued wins over a hang-up: with POLLIN set the next read fetches it first.
        if (ready > 0 && !(watch.revents & POLLIN) && (watch.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return Fail(ENODEV);
    }
}

bool CHidDevice::FlushInput()
{
    if (!CheckOpen())
        return false;
    BYTE report[kMaxReport];
    // Bounded, so that a device sending without pause cannot hold the caller here. After 1024
    // reads the result is true even if reports are still queued.
    for (int i = 0; i < 1024; ++i)
    {
        const ssize_t got = read(m_fd, report, sizeof report);
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return Fail(got == 0 || errno == EIO ? ENODEV : errno);
    }
    return true;
}

// The buffer works both ways: its first byte names the wanted report id on entry, and the answer
// overwrites it.
bool CHidDevice::GetFeature(BYTE* report, DWORD size, DWORD& length)
{
    length = 0;
    if (!CheckOpen())
        return false;
    if (!report || size == 0 || size > kMaxReport)
        return Fail(EINVAL);
    // The size is encoded in the ioctl request number, which has few bits for it, so the
    // kMaxReport check has to come first.
    const int got = ioctl(m_fd, HIDIOCGFEATURE(size), report);
    if (got < 0)
        return Fail(errno);
    length = std::min(static_cast<DWORD>(got), size);
    return true;
}

bool CHidDevice::SetFeature(const BYTE* report, DWORD size)
{
    std::vector<BYTE> filled;
    if (!Fill(report, size, m_reports.feature, filled))
        return false;
    if (ioctl(m_fd, HIDIOCSFEATURE(filled.size()), filled.data()) < 0)
        return Fail(errno);
    return true;
}
