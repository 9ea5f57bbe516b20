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

ZUNA_SETUPAPI_LIST_ENTRY_POINTS(SIM_EXPORT)

#define SIM_CALLED(name, result, parameters)
#define SIM_PRESENT(name) \
    SIM_EXPORT int name() { return 0; }
ZUNA_SETUPAPI_ENTRY_POINTS(SIM_CALLED, SIM_PRESENT)
