#pragma once

// The simulated USB devices of a process: FTDI converters (reached through the simulated D2XX
// library) and HID devices (through the simulated HID and device-setup libraries). Each sits on
// a world byte link whose responder is the device behind it. Kept in zunasim, so that the
// driver libraries and the tests that set them up share one list.
//
//   auto link = zsim::World::Get().AddByteLink("usb-a", "ftdi", v2, "FT000001");
//   zsim::UsbDevices::Get().AddFtdi(link, 0x1011);
//   auto hid = zsim::World::Get().AddByteLink("hid-a", "hid", v2);
//   zsim::UsbDevices::Get().AddHid(hid, "\\\\?\\hid#vid_c251&pid_2303#1#{guid}");

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/ByteLink.h"

namespace zsim {

struct FtdiDevice
{
    std::shared_ptr<ByteLink> link;
    uint32_t locationId = 0;
    uint32_t deviceId = 0x04037A30;  // vendor id << 16 | product id
    uint32_t flags = 0;
    std::string description = "ZUNA2 USB";

    // EEPROM contents. Texts are written to the driver's callers as they are, up to 64 bytes
    // (a 64-character text fills a buffer without its terminator).
    uint16_t eepromVendorId = 0x0403;
    uint16_t eepromProductId = 0x7A30;
    std::string eepromManufacturer = "tarlo systems";
    std::string eepromDescription = "ZUNA2 USB";
    std::string eepromSerialNumber;
    uint8_t eepromD2xx = 1;

    // What the library did, for the tests (under the list's lock).
    std::vector<uint32_t> writeSizes;  // count of each FT_Write call
    std::vector<uint32_t> readSizes;   // count asked by each FT_Read call
    uint32_t readTimeoutMs = 0;
    uint32_t baudRate = 0;
    uint8_t latencyTimer = 0;
    int opens = 0;
    int handleCalls = 0;  // calls made with one of the device's open handles
    int rescans = 0;
    int reloads = 0;
    bool open = false;
};

struct HidDevice
{
    std::shared_ptr<ByteLink> link;
    std::string path;  // as the device-setup library lists it
    // The last input report: a device repeats it until it has a newer one or the host flushes.
    std::vector<uint8_t> currentReport;
    std::vector<std::vector<uint8_t>> outputReports;  // every report written, whole
    int flushes = 0;
    int opens = 0;
    // Reports the device sends carry this id in byte 0.
    uint8_t reportId = 0;
};

class UsbDevices
{
public:
    static UsbDevices& Get();

    // Forgets every device (the world's links are the world's).
    void Reset();

    std::shared_ptr<FtdiDevice> AddFtdi(std::shared_ptr<ByteLink> link, uint32_t locationId,
                                        uint32_t deviceId = 0x04037A30);
    std::shared_ptr<HidDevice> AddHid(std::shared_ptr<ByteLink> link, const std::string& path);

    // In the order added.
    std::vector<std::shared_ptr<FtdiDevice>> Ftdi() const;
    std::vector<std::shared_ptr<HidDevice>> Hid() const;

    // Guards the devices' fields.
    std::mutex& Mutex() const { return m_mutex; }

private:
    UsbDevices() = default;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<FtdiDevice>> m_ftdi;
    std::vector<std::shared_ptr<HidDevice>> m_hid;
};

} // namespace zsim
