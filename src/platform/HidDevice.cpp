#include "platform/HidDevice.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Clock.h"

namespace
{
constexpr size_t kMaxReport = 4096;  // hidraw's own limit

bool ParseHex(const std::string& text, unsigned long& value)
{
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = std::strtoul(text.c_str(), nullptr, 16);
    return true;
}
} // namespace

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

std::vector<SHidDeviceInfo> EnumerateHidDevices(const std::string& classFolder, const std::string& deviceFolder)
{
    std::vector<std::pair<unsigned long, SHidDeviceInfo>> found;
    DIR* folder = opendir(classFolder.c_str());
    if (!folder)
        return {};
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name.size() <= 6 || name.compare(0, 6, "hidraw") != 0 ||
            name.find_first_not_of("0123456789", 6) != std::string::npos || name.size() > 12)
            continue;
        std::ifstream uevent(classFolder + "/" + name + "/device/uevent");
        std::stringstream text;
        text << uevent.rdbuf();
        SHidDeviceInfo info;
        if (!ParseHidDeviceUevent(text.str(), info))
            continue;
        info.devicePath = deviceFolder + "/" + name;
        found.emplace_back(std::strtoul(name.c_str() + 6, nullptr, 10), std::move(info));
    }
    closedir(folder);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SHidDeviceInfo> devices;
    for (auto& entry : found)
        devices.push_back(std::move(entry.second));
    return devices;
}

bool HidDescriptorUsesReportIds(const BYTE* descriptor, size_t size)
{
    if (!descriptor)
        return false;
    size_t i = 0;
    while (i < size)
    {
        const BYTE prefix = descriptor[i];
        if (prefix == 0xFE)
        {
            // Long item: size byte, tag byte, data.
            if (i + 1 >= size)
                return false;
            i += 3 + descriptor[i + 1];
            continue;
        }
        const size_t dataSize = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if ((prefix & 0xFC) == 0x84)  // global item Report ID
            return true;
        i += 1 + dataSize;
    }
    return false;
}

CHidDevice::~CHidDevice()
{
    if (IsOpen())
        Close();
}

bool CHidDevice::Fail(int error)
{
    m_lastError = error != 0 ? error : EIO;
    return false;
}

bool CHidDevice::Open(const std::string& devicePath)
{
    if (IsOpen())
        return Fail(EBUSY);
    if (devicePath.empty() || devicePath[0] != '/')
        return Fail(ENOENT);
    const int fd = open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(errno);
    int descriptorSize = 0;
    struct hidraw_report_descriptor descriptor{};
    if (ioctl(fd, HIDIOCGRDESCSIZE, &descriptorSize) != 0 || descriptorSize < 0 ||
        descriptorSize > HID_MAX_DESCRIPTOR_SIZE)
    {
        const int error = errno != 0 ? errno : EINVAL;
        close(fd);
        return Fail(error == ENOTTY ? ENODEV : error);
    }
    descriptor.size = static_cast<__u32>(descriptorSize);
    if (ioctl(fd, HIDIOCGRDESC, &descriptor) != 0)
    {
        const int error = errno;
        close(fd);
        return Fail(error);
    }
    return Attach(fd, HidDescriptorUsesReportIds(descriptor.value, descriptor.size));
}

bool CHidDevice::Attach(int fd, bool numberedReports)
{
    if (IsOpen())
        return Fail(EBUSY);
    if (fd < 0)
        return Fail(EBADF);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail(errno);
    m_fd = fd;
    m_numberedReports = numberedReports;
    m_lastError = 0;
    return true;
}

bool CHidDevice::Close()
{
    if (!IsOpen())
        return Fail(EBADF);
    const int result = close(m_fd);
    const int error = errno;
    m_fd = -1;
    return result == 0 ? true : Fail(error);
}

bool CHidDevice::WriteReport(const BYTE* report, DWORD size, DWORD& written)
{
    written = 0;
    if (!IsOpen())
        return Fail(EBADF);
    if (!report || size == 0 || size > kMaxReport)
        return Fail(EINVAL);
    // The node takes the id byte first in both cases; it strips an id of 0 itself.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const ssize_t done = write(m_fd, report, size);
        if (done >= 0)
        {
            written = static_cast<DWORD>(done);
            return written == size ? true : Fail(EIO);
        }
        if (errno != EAGAIN && errno != EINTR)
            return Fail(errno);
        struct pollfd watch{m_fd, POLLOUT, 0};
        (void)poll(&watch, 1, 1000);
    }
    return Fail(ETIMEDOUT);
}

bool CHidDevice::ReadReport(BYTE* buffer, DWORD size, DWORD& length, DWORD timeoutMs)
{
    length = 0;
    if (!IsOpen())
        return Fail(EBADF);
    if (!buffer || size == 0)
        return Fail(EINVAL);
    // Without ids the node gives the data alone; the id byte 0 goes in front of it.
    const DWORD offset = m_numberedReports ? 0 : 1;
    BYTE report[kMaxReport];
    const UINT64 deadline = MonotonicMilliseconds() + timeoutMs;
    for (;;)
    {
        const ssize_t got = read(m_fd, report, sizeof report);
        if (got > 0)
        {
            if (offset)
                buffer[0] = 0;
            const DWORD copied = std::min<DWORD>(static_cast<DWORD>(got), size - offset);
            std::memcpy(buffer + offset, report, copied);
            length = copied + offset;
            return true;
        }
        if (got == 0)
            return Fail(ENODEV);  // the device is gone
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        const UINT64 now = MonotonicMilliseconds();
        if (now >= deadline)
            return Fail(ETIMEDOUT);
        struct pollfd watch{m_fd, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(std::min<UINT64>(deadline - now, 0x7FFFFFFF)));
        if (ready < 0 && errno != EINTR)
            return Fail(errno);
        if (ready > 0 && !(watch.revents & POLLIN) && (watch.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return Fail(ENODEV);
    }
}

bool CHidDevice::FlushInput()
{
    if (!IsOpen())
        return Fail(EBADF);
    BYTE report[kMaxReport];
    for (int i = 0; i < 1024; ++i)
    {
        const ssize_t got = read(m_fd, report, sizeof report);
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return Fail(got == 0 ? ENODEV : errno);
    }
    return true;
}
