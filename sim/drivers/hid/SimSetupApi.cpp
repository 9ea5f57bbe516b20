// A simulated device-setup library (libsetupapi.so): lists the device interfaces of the HID
// devices of zsim::UsbDevices whose byte link is present.

#include <string>
#include <vector>

#include "modules/hid/DeviceInterfaceList.h"
#include "sim/drivers/UsbDevices.h"
#include "src/interface/HidDriver.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

SIM_EXPORT HDEVINFO SetupDiGetClassDevsA(const HID_GUID* pClass, const char* enumerator, void*,
                                         uint32_t flags)
{
    if (!hid_setup::IsInterfaceQuery(pClass, enumerator, flags) || !(flags & DIGCF_PRESENT))
        return ZUNA_INVALID_HDEVINFO;
    std::vector<std::string> paths;
    for (const auto& device : zsim::UsbDevices::Get().Hid())
    {
        if (device->link && device->link->Present())
            paths.push_back(device->path);
    }
    return hid_setup::NewList(std::move(paths));
}

SIM_EXPORT HID_BOOL SetupDiEnumDeviceInterfaces(HDEVINFO devices, void*, const HID_GUID* pClass,
                                                uint32_t index, SP_DEVICE_INTERFACE_DATA* pInterface)
{
    return hid_setup::EnumInterface(devices, pClass, index, pInterface);
}

SIM_EXPORT HID_BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO devices, SP_DEVICE_INTERFACE_DATA* pInterface,
                                                     SP_DEVICE_INTERFACE_DETAIL_DATA_A* pDetail,
                                                     uint32_t size, uint32_t* pRequired, void*)
{
    return hid_setup::InterfaceDetail(devices, pInterface, pDetail, size, pRequired);
}

SIM_EXPORT HID_BOOL SetupDiDestroyDeviceInfoList(HDEVINFO devices)
{
    return hid_setup::DestroyList(devices);
}

#define SIM_CALLED(name, result, parameters)
#define SIM_PRESENT(name) \
    SIM_EXPORT int name() { return 0; }
ZUNA_SETUPAPI_ENTRY_POINTS(SIM_CALLED, SIM_PRESENT)
