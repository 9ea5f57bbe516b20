// The device-setup library of the production HID service (libsetupapi.so, which the HID
// gateway loads as "setupapi.dll"): the HID device interfaces are the hidraw nodes of the
// class folder, each named by its device interface path ("hid#vid_c251&pid_2303#hidraw3").
// Every device is listed; the gateway keeps its own.

#include <string>
#include <vector>

#include "src/interface/HidDriver.h"
#include "modules/hid/DeviceInterfaceList.h"
#include "platform/HidDevice.h"

#define SERVICE_EXPORT extern "C" __attribute__((visibility("default")))

SERVICE_EXPORT HDEVINFO SetupDiGetClassDevsA(const HID_GUID* pClass, const char* enumerator, void*, uint32_t flags)
{
    if (!hid_setup::IsInterfaceQuery(pClass, enumerator, flags))
        return ZUNA_INVALID_HDEVINFO;
    const SHidFolders folders = HidSystemFolders();
    std::vector<std::string> paths;
    for (const SHidDeviceInfo& device : EnumerateHidDevices(folders.classFolder, folders.deviceFolder))
        paths.push_back(HidInterfacePath(device));
    return hid_setup::NewList(std::move(paths));
}

ZUNA_SETUPAPI_LIST_ENTRY_POINTS(SERVICE_EXPORT)

// Required by the gateway, called by no one: it reports that it gives nothing.
#define SERVICE_TYPED(name, result, parameters)
#define SERVICE_PRESENT(name) \
    SERVICE_EXPORT HID_BOOL name() { return 0; }
ZUNA_SETUPAPI_ENTRY_POINTS(SERVICE_TYPED, SERVICE_PRESENT)
