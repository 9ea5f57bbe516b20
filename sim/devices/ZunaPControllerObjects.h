#pragma once
// The own objects of a simulated "ZUNA P" controller that its "PLC" commands reach: identity,
// error history, device name, store and restore, the service byte 0x5000:00 and the versions
// in 0x5003. Values are little-endian, as the controller keeps them.

#include <cstdint>

#include "sim/devices/SerialObjectAccess.h"

namespace zsim
{
struct ZunaPControllerValues
{
    static constexpr uint32_t k_DeviceType = 0x00000195;
    static constexpr uint32_t k_VendorId = 0x000000FB;
    static constexpr uint32_t k_ProductCode = 0x00030000;
    static constexpr uint32_t k_RevisionNumber = 0x00010003;
    static constexpr uint32_t k_SerialNumber = 0x0A0B0C0D;
    // Two entries in the history, the newest first.
    static constexpr uint32_t k_ErrorHistory[2] = {0x00008110, 0x00005530};
    static constexpr uint8_t k_ServiceByte = 0x5A;
    // 0x5003: 01 software, 02 hardware, 03 application number, 04 application version.
    static constexpr uint16_t k_Versions[4] = {0x1200, 0x7000, 0x0002, 0x0105};
    static constexpr const char* k_DeviceName = "ZUNA P";
};

void AddZunaPControllerObjects(MapObjectAccess& objects);
} // namespace zsim
