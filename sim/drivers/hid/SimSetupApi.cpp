// A simulated device-setup library (libsetupapi.so): lists the device interfaces of the HID
// devices of zsim::UsbDevices whose byte link is present.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/drivers/UsbDevices.h"
#include "src/interface/HidDriver.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct DeviceList
{
    std::vector<std::string> paths;
};

bool IsHidClass(const HID_GUID* pGuid)
{
    return pGuid && pGuid->Data1 == 0x4D1E55B2 && pGuid->Data2 == 0xF16F && pGuid->Data3 == 0x11CF;
}

} // namespace

SIM_EXPORT HDEVINFO SetupDiGetClassDevsA(const HID_GUID* pClass, const char* enumerator, void*,
                                         uint32_t flags)
{
    if (!IsHidClass(pClass) || enumerator || flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE))
        return ZUNA_INVALID_HDEVINFO;
    auto* list = new DeviceList;
    for (const auto& device : zsim::UsbDevices::Get().Hid())
    {
        if (device->link && device->link->Present())
            list->paths.push_back(device->path);
    }
    return list;
}

SIM_EXPORT HID_BOOL SetupDiEnumDeviceInterfaces(HDEVINFO devices, void*, const HID_GUID* pClass,
                                                uint32_t index, SP_DEVICE_INTERFACE_DATA* pInterface)
{
    auto* list = static_cast<DeviceList*>(devices);
    if (!list || devices == ZUNA_INVALID_HDEVINFO || !IsHidClass(pClass) || !pInterface ||
        pInterface->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || index >= list->paths.size())
        return 0;
    pInterface->InterfaceClassGuid = *pClass;
    pInterface->Flags = 1;
    pInterface->Reserved = index;
    return 1;
}

SIM_EXPORT HID_BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO devices, SP_DEVICE_INTERFACE_DATA* pInterface,
                                                     SP_DEVICE_INTERFACE_DETAIL_DATA_A* pDetail,
                                                     uint32_t size, uint32_t* pRequired, void*)
{
    auto* list = static_cast<DeviceList*>(devices);
    if (!list || !pInterface || pInterface->Reserved >= list->paths.size())
        return 0;
    const std::string& path = list->paths[pInterface->Reserved];
    const uint32_t required =
        static_cast<uint32_t>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (pRequired)
        *pRequired = required;
    if (!pDetail)
        return 0;
    if (pDetail->cbSize != k_DeviceInterfaceDetailSize || size < required)
        return 0;
    std::memcpy(pDetail->DevicePath, path.c_str(), path.size() + 1);
    return 1;
}

SIM_EXPORT HID_BOOL SetupDiDestroyDeviceInfoList(HDEVINFO devices)
{
    if (!devices || devices == ZUNA_INVALID_HDEVINFO)
        return 0;
    delete static_cast<DeviceList*>(devices);
    return 1;
}

#define SIM_CALLED(name, result, parameters)
#define SIM_PRESENT(name) \
    SIM_EXPORT int name() { return 0; }
ZUNA_SETUPAPI_ENTRY_POINTS(SIM_CALLED, SIM_PRESENT)
