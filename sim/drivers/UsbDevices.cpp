/*
 * Keeps one process-wide list of simulated FTDI converters and HID devices behind a single lock.
 * Adding a device builds it before the lock is taken, then stores and returns the same shared
 * pointer. Listing returns a copy of the list, so callers walk it unlocked but still share the
 * devices themselves.
 */
#include "sim/drivers/UsbDevices.h"

namespace zsim {

UsbDevices& UsbDevices::Get()
{
    static UsbDevices devices;
    return devices;
}

void UsbDevices::Reset()
{
    std::lock_guard lock(m_mutex);
    m_ftdi.clear();
    m_hid.clear();
}

std::shared_ptr<FtdiDevice> UsbDevices::AddFtdi(std::shared_ptr<ByteLink> link, uint32_t locationId,
                                                uint32_t deviceId)
{
    auto device = std::make_shared<FtdiDevice>();
    device->locationId = locationId;
    device->deviceId = deviceId;
    // Has to come before link is moved from below, which leaves it null.
    device->eepromSerialNumber = link ? link->Serial() : "";
    device->link = std::move(link);
    std::lock_guard lock(m_mutex);
    m_ftdi.push_back(device);
    return device;
}

std::shared_ptr<HidDevice> UsbDevices::AddHid(std::shared_ptr<ByteLink> link, const std::string& path)
{
    auto device = std::make_shared<HidDevice>();
    device->link = std::move(link);
    device->path = path;
    std::lock_guard lock(m_mutex);
    m_hid.push_back(device);
    return device;
}

std::vector<std::shared_ptr<FtdiDevice>> UsbDevices::Ftdi() const
{
    std::lock_guard lock(m_mutex);
    return m_ftdi;
}

std::vector<std::shared_ptr<HidDevice>> UsbDevices::Hid() const
{
    std::lock_guard lock(m_mutex);
    return m_hid;
}

} // namespace zsim
