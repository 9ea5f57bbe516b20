// The HID library of the production HID service (libhid.so, which the HID gateway loads as
// "hid.dll"): the reports of the kernel's hidraw nodes behind the entry points the gateway
// calls. Devices are named by the device interface paths that the service's device-setup
// library lists ("hid#vid_c251&pid_2303#hidraw3", in any letter case); a path is opened only
// while the class folder still lists that node with those ids.

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "src/interface/HidDriver.h"
#include "platform/HidDevice.h"

#define SERVICE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// The system error numbers the gateway passes on for a device path that cannot be opened.
constexpr uint32_t k_ErrorFileNotFound = 2;
constexpr uint32_t k_ErrorAccessDenied = 5;
constexpr uint32_t k_ErrorGenFailure = 31;
constexpr uint32_t k_ErrorTooManyOpenFiles = 4;
constexpr uint32_t k_ErrorInvalidName = 123;

// The HID class status for a routine that does nothing here.
constexpr int32_t k_HidpStatusNotImplemented = static_cast<int32_t>(0xC0110020u);

struct SErrorRow
{
    int error;
    uint32_t systemError;
};
const SErrorRow k_SystemErrors[] = {
    {ENOENT, k_ErrorFileNotFound},     {ENODEV, k_ErrorFileNotFound},   {ENXIO, k_ErrorFileNotFound},
    {ENOTDIR, k_ErrorFileNotFound},    {EACCES, k_ErrorAccessDenied},   {EPERM, k_ErrorAccessDenied},
    {EROFS, k_ErrorAccessDenied},      {EBUSY, k_HidErrorSharingViolation}, {EMFILE, k_ErrorTooManyOpenFiles},
    {ENFILE, k_ErrorTooManyOpenFiles},
};

uint32_t SystemError(int error)
{
    for (const SErrorRow& row : k_SystemErrors)
    {
        if (row.error == error)
            return row.systemError;
    }
    return k_ErrorGenFailure;
}

// Handles are the open devices themselves, looked up before every use: a stale or foreign
// handle is refused, and a transfer still running keeps its device until it returns.
std::mutex g_guard;
std::vector<std::shared_ptr<CHidDevice>> g_open;

std::shared_ptr<CHidDevice> FromHandle(void* handle)
{
    std::lock_guard<std::mutex> lock(g_guard);
    for (const auto& device : g_open)
    {
        if (device.get() == handle)
            return device;
    }
    return nullptr;
}

// The device a path names, as the class folder lists it now: 0, or the system error number
// for a path that names none.
uint32_t FindDevice(const char* path, SHidDeviceInfo& info)
{
    std::string nodeName;
    WORD vendorId = 0;
    WORD productId = 0;
    if (!path || !ParseHidInterfacePath(path, nodeName, vendorId, productId))
        return k_ErrorInvalidName;
    if (!FindHidDevice(HidSystemFolders(), nodeName, info) || info.vendorId != vendorId ||
        info.productId != productId)
        return k_ErrorFileNotFound;
    return 0;
}
} // namespace

SERVICE_EXPORT void HidD_GetHidGuid(HID_GUID* pGuid)
{
    if (pGuid)
        *pGuid = k_HidInterfaceClass;
}

SERVICE_EXPORT HID_BOOL HidD_FlushQueue(void* handle)
{
    const auto device = FromHandle(handle);
    return device && device->FlushInput() ? 1 : 0;
}

SERVICE_EXPORT HID_BOOL HidD_GetFeature(void* handle, uint8_t* pReport, uint32_t size)
{
    const auto device = FromHandle(handle);
    DWORD length = 0;
    return device && device->GetFeature(pReport, size, length) ? 1 : 0;
}

SERVICE_EXPORT HID_BOOL HidD_SetFeature(void* handle, const uint8_t* pReport, uint32_t size)
{
    const auto device = FromHandle(handle);
    return device && device->SetFeature(pReport, size) ? 1 : 0;
}

SERVICE_EXPORT void* HidL_OpenDevice(const char* path, uint32_t* pSystemError)
{
    SHidDeviceInfo info;
    auto device = std::make_shared<CHidDevice>();
    uint32_t error = FindDevice(path, info);
    if (!error && !device->Open(info))
        error = SystemError(device->GetLastError());
    if (error)
    {
        if (pSystemError)
            *pSystemError = error;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_guard);
    g_open.push_back(device);
    return device.get();
}

SERVICE_EXPORT HID_BOOL HidL_CloseDevice(void* handle)
{
    std::shared_ptr<CHidDevice> device;
    {
        std::lock_guard<std::mutex> lock(g_guard);
        for (auto it = g_open.begin(); it != g_open.end(); ++it)
        {
            if (it->get() == handle)
            {
                device = std::move(*it);
                g_open.erase(it);
                break;
            }
        }
    }
    if (!device)
        return 0;
    // A transfer of another thread still holds it: the node closes when that one returns.
    if (device.use_count() > 1)
        return 1;
    return device->Close() ? 1 : 0;
}

SERVICE_EXPORT HID_BOOL HidL_WriteReport(void* handle, const uint8_t* pReport, uint32_t size, uint32_t* pWritten)
{
    const auto device = FromHandle(handle);
    if (!device || !pWritten)
        return 0;
    DWORD written = 0;
    const bool sent = device->WriteReport(pReport, size, written);
    *pWritten = written;
    return sent ? 1 : 0;
}

SERVICE_EXPORT HID_BOOL HidL_ReadReport(void* handle, uint8_t* pReport, uint32_t size, uint32_t* pRead,
                                        uint32_t timeoutMs)
{
    const auto device = FromHandle(handle);
    if (!device || !pRead)
        return 0;
    DWORD length = 0;
    const bool received = device->ReadReport(pReport, size, length, timeoutMs);
    *pRead = length;
    return received ? 1 : 0;
}

SERVICE_EXPORT HID_BOOL HidL_GetSerialNumber(const char* path, char* pText, uint32_t size)
{
    SHidDeviceInfo info;
    if (!pText || size == 0 || FindDevice(path, info) != 0 || info.serialNumber.size() >= size)
        return 0;
    std::memcpy(pText, info.serialNumber.c_str(), info.serialNumber.size() + 1);
    return 1;
}

// The entry points the gateway only requires: they do nothing and report so, as FALSE or as
// the HID class status "not implemented" for the report-parsing routines.
namespace
{
constexpr int32_t StubResult(std::string_view name)
{
    return name.substr(0, 5) == "HidP_" ? k_HidpStatusNotImplemented : 0;
}
} // namespace
#define SERVICE_TYPED(name, result, parameters)
#define SERVICE_PRESENT(name) \
    SERVICE_EXPORT int32_t name() { return StubResult(#name); }
ZUNA_HID_ENTRY_POINTS(SERVICE_TYPED, SERVICE_PRESENT)
