/*
 * Fills the object map with fixed identity, history and version entries, turning each number into
 * little-endian bytes of the width its object has.
 */
#include "sim/devices/ZunaPControllerObjects.h"

#include <string>
#include <vector>

namespace zsim
{
namespace
{
// Takes the low width bytes, least significant first: Le(0x1200, 2) gives 00 12. Width may be 8 at
// most, since shifting by 64 bits is undefined.
std::vector<uint8_t> Le(uint64_t value, size_t width)
{
    std::vector<uint8_t> bytes(width);
    for (size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}
} // namespace

void AddZunaPControllerObjects(MapObjectAccess& objects)
{
    using V = ZunaPControllerValues;
    objects.Define(0x1000, 0x00, Le(V::k_DeviceType, 4), true);
    objects.Define(0x1001, 0x00, Le(0, 1), true);
    // The entry count must match the sub-indexes defined below.
    objects.Define(0x1003, 0x00, Le(2, 1));
    objects.Define(0x1003, 0x01, Le(V::k_ErrorHistory[0], 4), true);
    objects.Define(0x1003, 0x02, Le(V::k_ErrorHistory[1], 4), true);
    const std::string name = V::k_DeviceName;
    objects.Define(0x1008, 0x00, std::vector<uint8_t>(name.begin(), name.end()), true);
    objects.Define(0x1010, 0x01, Le(1, 4));
    objects.Define(0x1011, 0x01, Le(1, 4));
    objects.Define(0x1018, 0x01, Le(V::k_VendorId, 4), true);
    objects.Define(0x1018, 0x02, Le(V::k_ProductCode, 4), true);
    objects.Define(0x1018, 0x03, Le(V::k_RevisionNumber, 4), true);
    objects.Define(0x1018, 0x04, Le(V::k_SerialNumber, 4), true);
    objects.Define(0x5000, 0x00, Le(V::k_ServiceByte, 1));
    // Sub-indexes start at 1, so k_Versions[0] lands at 0x5003:01.
    for (uint8_t i = 0; i < 4; ++i)
        objects.Define(0x5003, static_cast<uint8_t>(i + 1), Le(V::k_Versions[i], 2), true);
}
} // namespace zsim
