#pragma once
// The device-setup library's lists of HID device interfaces, over the paths a library finds:
// the part of SetupDiGetClassDevsA, SetupDiEnumDeviceInterfaces,
// SetupDiGetDeviceInterfaceDetailA and SetupDiDestroyDeviceInfoList that does not depend on
// where the paths come from. Shared by the production service and the simulated library.
//
// A list handle is looked up before every use, so that a stale or foreign one is refused.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/interface/HidDriver.h"

namespace hid_setup
{
struct SDeviceInterfaceList
{
    std::vector<std::string> paths;
};

inline std::mutex& ListGuard()
{
    static std::mutex guard;
    return guard;
}

inline std::vector<std::unique_ptr<SDeviceInterfaceList>>& Lists()
{
    static std::vector<std::unique_ptr<SDeviceInterfaceList>> lists;
    return lists;
}

// Runs f on the list of the handle under the guard; false for a handle that is no list.
template <typename F>
bool WithList(HDEVINFO devices, F f)
{
    std::lock_guard<std::mutex> lock(ListGuard());
    for (const auto& list : Lists())
    {
        if (list.get() == devices)
            return f(*list);
    }
    return false;
}

// The class query the gateway makes: the HID interface class, no enumerator, interfaces.
inline bool IsInterfaceQuery(const HID_GUID* pClass, const char* enumerator, uint32_t flags)
{
    return IsHidInterfaceClass(pClass) && !enumerator && (flags & DIGCF_DEVICEINTERFACE) != 0;
}

inline HDEVINFO NewList(std::vector<std::string> paths)
{
    auto list = std::make_unique<SDeviceInterfaceList>();
    list->paths = std::move(paths);
    std::lock_guard<std::mutex> lock(ListGuard());
    Lists().push_back(std::move(list));
    return Lists().back().get();
}

inline HID_BOOL EnumInterface(HDEVINFO devices, const HID_GUID* pClass, uint32_t index,
                              SP_DEVICE_INTERFACE_DATA* pInterface)
{
    if (!IsHidInterfaceClass(pClass) || !pInterface || pInterface->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return 0;
    return WithList(devices, [&](const SDeviceInterfaceList& list) {
        if (index >= list.paths.size())
            return false;
        pInterface->InterfaceClassGuid = *pClass;
        pInterface->Flags = 1;  // active
        pInterface->Reserved = index;
        return true;
    }) ? 1 : 0;
}

// First with no record to learn the size, then with a record of that size.
inline HID_BOOL InterfaceDetail(HDEVINFO devices, const SP_DEVICE_INTERFACE_DATA* pInterface,
                                SP_DEVICE_INTERFACE_DETAIL_DATA_A* pDetail, uint32_t size, uint32_t* pRequired)
{
    if (!pInterface)
        return 0;
    return WithList(devices, [&](const SDeviceInterfaceList& list) {
        if (pInterface->Reserved >= list.paths.size())
            return false;
        const std::string& path = list.paths[pInterface->Reserved];
        const uint32_t required =
            static_cast<uint32_t>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
        if (pRequired)
            *pRequired = required;
        if (!pDetail || pDetail->cbSize != k_DeviceInterfaceDetailSize || size < required)
            return false;
        std::memcpy(pDetail->DevicePath, path.c_str(), path.size() + 1);
        return true;
    }) ? 1 : 0;
}

inline HID_BOOL DestroyList(HDEVINFO devices)
{
    std::lock_guard<std::mutex> lock(ListGuard());
    auto& lists = Lists();
    const auto found = std::find_if(lists.begin(), lists.end(), [&](const auto& list) { return list.get() == devices; });
    if (found == lists.end())
        return 0;
    lists.erase(found);
    return 1;
}
} // namespace hid_setup

// The entry points that only walk a list, the same in every device-setup library; EXPORT is the
// library's export attribute.
#define ZUNA_SETUPAPI_LIST_ENTRY_POINTS(EXPORT)                                                         \
    EXPORT HID_BOOL SetupDiEnumDeviceInterfaces(HDEVINFO devices, void*, const HID_GUID* pClass,        \
                                                uint32_t index, SP_DEVICE_INTERFACE_DATA* pInterface)   \
    {                                                                                                   \
        return hid_setup::EnumInterface(devices, pClass, index, pInterface);                            \
    }                                                                                                   \
    EXPORT HID_BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO devices, SP_DEVICE_INTERFACE_DATA* pInterface, \
                                                     SP_DEVICE_INTERFACE_DETAIL_DATA_A* pDetail,        \
                                                     uint32_t size, uint32_t* pRequired, void*)          \
    {                                                                                                   \
        return hid_setup::InterfaceDetail(devices, pInterface, pDetail, size, pRequired);               \
    }                                                                                                   \
    EXPORT HID_BOOL SetupDiDestroyDeviceInfoList(HDEVINFO devices)                                      \
    {                                                                                                   \
        return hid_setup::DestroyList(devices);                                                         \
    }
