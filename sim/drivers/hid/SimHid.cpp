// A simulated HID library (libhid.so): the HID devices of zsim::UsbDevices, each carrying the
// data bytes of its reports over its world byte link to the device behind it.
//
// Output reports: byte 0 the report id, the rest goes to the device as it is (padding
// included; a serial device skips what lies between its frames). Input reports: each answer of
// the device becomes one report of 54 bytes, its bytes from byte 1 on. Like a device that keeps
// its last report in its input endpoint, a read with no newer answer gets the last report again;
// a flush forgets it.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "sim/drivers/UsbDevices.h"
#include "src/interface/HidDriver.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using zsim::HidDevice;
using zsim::UsbDevices;

constexpr uint32_t kInputReportSize = 54;
constexpr uint32_t kErrorFileNotFound = 2;

struct OpenDevice
{
    std::shared_ptr<HidDevice> device;
};

std::mutex g_handlesMutex;
std::vector<OpenDevice*> g_handles;

std::shared_ptr<HidDevice> FromHandle(void* handle)
{
    std::lock_guard lock(g_handlesMutex);
    for (OpenDevice* open : g_handles)
    {
        if (open == handle)
            return open->device;
    }
    return nullptr;
}

bool SamePath(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

SIM_EXPORT void HidD_GetHidGuid(HID_GUID* pGuid)
{
    if (pGuid)
        *pGuid = k_HidInterfaceClass;
}

SIM_EXPORT HID_BOOL HidD_FlushQueue(void* handle)
{
    const auto device = FromHandle(handle);
    if (!device)
        return 0;
    device->link->HostPurge();
    std::lock_guard lock(UsbDevices::Get().Mutex());
    device->currentReport.clear();
    ++device->flushes;
    return 1;
}

SIM_EXPORT void* HidL_OpenDevice(const char* path, uint32_t* pSystemError)
{
    for (const auto& device : UsbDevices::Get().Hid())
    {
        if (path && SamePath(device->path, path) && device->link && device->link->Present())
        {
            auto* open = new OpenDevice{device};
            {
                std::lock_guard lock(UsbDevices::Get().Mutex());
                ++device->opens;
            }
            std::lock_guard lock(g_handlesMutex);
            g_handles.push_back(open);
            return open;
        }
    }
    if (pSystemError)
        *pSystemError = kErrorFileNotFound;
    return nullptr;
}

SIM_EXPORT HID_BOOL HidL_CloseDevice(void* handle)
{
    std::lock_guard lock(g_handlesMutex);
    auto found = std::find(g_handles.begin(), g_handles.end(), handle);
    if (found == g_handles.end())
        return 0;
    delete *found;
    g_handles.erase(found);
    return 1;
}

SIM_EXPORT HID_BOOL HidL_WriteReport(void* handle, const uint8_t* pReport, uint32_t size,
                                     uint32_t* pWritten)
{
    const auto device = FromHandle(handle);
    if (!device || !pReport || size == 0 || !pWritten)
        return 0;
    *pWritten = 0;
    if (!device->link->Present())
        return 0;
    {
        std::lock_guard lock(UsbDevices::Get().Mutex());
        device->outputReports.emplace_back(pReport, pReport + size);
    }
    device->link->HostWrite(pReport + 1, size - 1);
    *pWritten = size;
    return 1;
}

SIM_EXPORT HID_BOOL HidL_ReadReport(void* handle, uint8_t* pReport, uint32_t size, uint32_t* pRead,
                                    uint32_t timeoutMs)
{
    const auto device = FromHandle(handle);
    if (!device || !pReport || !pRead)
        return 0;
    *pRead = 0;
    if (!device->link->Present())
        return 0;
    bool haveCurrent = false;
    {
        std::lock_guard lock(UsbDevices::Get().Mutex());
        haveCurrent = !device->currentReport.empty();
    }
    // A newer answer wins; without one the device repeats its last report at once.
    std::vector<uint8_t> answer =
        device->link->HostReadMessage(haveCurrent ? 0 : static_cast<int>(timeoutMs));
    std::lock_guard lock(UsbDevices::Get().Mutex());
    if (!answer.empty())
    {
        device->currentReport.assign(kInputReportSize, 0);
        device->currentReport[0] = device->reportId;
        std::copy_n(answer.begin(), std::min<size_t>(answer.size(), kInputReportSize - 1),
                    device->currentReport.begin() + 1);
    }
    if (device->currentReport.empty())
        return 0;
    const uint32_t length = std::min<uint32_t>(size, kInputReportSize);
    std::memcpy(pReport, device->currentReport.data(), length);
    *pRead = length;
    return 1;
}

SIM_EXPORT HID_BOOL HidL_GetSerialNumber(const char* path, char* pText, uint32_t size)
{
    if (!path || !pText || size == 0)
        return 0;
    for (const auto& device : UsbDevices::Get().Hid())
    {
        if (SamePath(device->path, path) && device->link)
        {
            const std::string& serial = device->link->Serial();
            if (serial.size() >= size)
                return 0;
            std::memcpy(pText, serial.c_str(), serial.size() + 1);
            return 1;
        }
    }
    return 0;
}

// The simulated devices have no feature reports.
SIM_EXPORT HID_BOOL HidD_GetFeature(void*, uint8_t*, uint32_t)
{
    return 0;
}

SIM_EXPORT HID_BOOL HidD_SetFeature(void*, const uint8_t*, uint32_t)
{
    return 0;
}

// The entry points the gateway only requires.
#define SIM_CALLED(name, result, parameters)
#define SIM_PRESENT(name) \
    SIM_EXPORT int name() { return 0; }
ZUNA_HID_ENTRY_POINTS(SIM_CALLED, SIM_PRESENT)
