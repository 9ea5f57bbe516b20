// Reads arbitrary bytes as the user's registry store through the USB and HID device registries:
// each brings its records in line with a few devices (taken from the input) and writes them back.
// Whatever it wrote must read back to the same records: a second pass over the same devices
// changes nothing. The port names it hands out lead back to their records, and opening one marks
// its record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/TextMatch.h"
#include "interface/HidDeviceRegistry.h"
#include "interface/UsbDeviceRegistry.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The store lives in a folder of this process's own, removed at its end; in memory where the
// system offers it, since every registry operation rewrites the store.
char g_folder[] = "/dev/shm/zuna-registry-fuzz-XXXXXX";
char g_fallbackFolder[] = "/tmp/zuna-registry-fuzz-XXXXXX";

const char* StoreFolder()
{
    static const char* const folder = [] {
        const char* made = mkdtemp(g_folder);
        if (!made)
            made = mkdtemp(g_fallbackFolder);
        Check(made != nullptr);
        setenv("ZUNAPCMD_REGISTRY_DIR", made, 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(StoreFolder(), ignored);
        });
        return made;
    }();
    return folder;
}

void WriteStore(const uint8_t* data, size_t size)
{
    const std::string path = std::string(StoreFolder()) + "/registry";
    FILE* pFile = std::fopen(path.c_str(), "wb");
    Check(pFile != nullptr);
    if (size)
        Check(std::fwrite(data, 1, size, pFile) == size);
    std::fclose(pFile);
}

std::string Describe(const CUsbDeviceInfo& record)
{
    std::string text = record.typePath + "|" + record.identifier + "|" +
                       std::to_string(record.pluggedIn) + "|" +
                       std::to_string(record.openedByProcess) + "|" +
                       std::to_string(record.openedByInstance) + "|" + record.openedBy;
    if (const auto* pFtdi = dynamic_cast<const CFtd2xxDeviceInfo*>(&record))
        text += "|" + std::to_string(pFtdi->locationId) + "|" + pFtdi->serialNumber;
    if (const auto* pGeneric = dynamic_cast<const CGenericDeviceInfo*>(&record))
    {
        // A foreign record's copies of the common values are not its own: the common values
        // are written over them.
        auto own = [](const std::string& name) {
            for (const char* common :
                 {"", "PluggedIn", "OpenedByProcess", "OpenedByInstance", "OpenedBy"})
                if (EqualNoCase(name, common))
                    return false;
            return true;
        };
        text += "|" + pGeneric->keyBaseName;
        for (const auto& [name, value] : pGeneric->numberProperties)
            if (own(name))
                text += "|" + name + "=" + std::to_string(value);
        for (const auto& [name, value] : pGeneric->textProperties)
            if (own(name))
                text += "|" + name + "=" + value;
    }
    return text;
}

std::vector<std::string> Records(CUsbDeviceInfoHandling& registry)
{
    CStringArray names;
    Check(registry.GetPortNameList(&names)); // sorts the records by port name
    std::vector<std::string> records;
    for (const auto& pRecord : registry.GetRecords())
        records.push_back(Describe(*pRecord));
    for (const std::string& name : names)
    {
        DWORD locationId = 0;
        std::string serialNumber;
        Check(registry.FindLocationId(name, &locationId));
        Check(registry.FindSerialNumber(name, &serialNumber));
    }
    return records;
}

std::vector<std::string> Records(CHidDeviceInfoHandling& registry)
{
    CStringArray names;
    Check(registry.GetPortNameList(&names));
    std::vector<std::string> records;
    for (const CHidDeviceInfoList* pList : {&registry.GetFreeRecords(), &registry.GetLockedRecords()})
        for (const CHidDeviceInfo& record : *pList)
            records.push_back(record.identifier + "|" + record.devicePath + "|" +
                              record.serialNumber + "|" + std::to_string(record.locationId) +
                              (pList == &registry.GetLockedRecords() ? "|locked" : "|free"));
    for (const std::string& name : names)
    {
        std::string path;
        DWORD locationId = 0;
        Check(registry.FindDevicePath(name, &path, &locationId));
    }
    return records;
}
// Opening each listed port marks an FTDI record of that name as opened by this registry, and
// closing it clears the mark again.
void OpenAndCloseEachPort(const CUsbDeviceInfoList& devices)
{
    constexpr DWORD instanceKey = 7;
    CUsbDeviceInfoHandling registry(instanceKey);
    Check(registry.UpdateDeviceList(devices));
    CStringArray names;
    Check(registry.GetPortNameList(&names));
    const DWORD processId = static_cast<DWORD>(getpid());
    auto openedFtdiRecords = [&](const std::string& name) {
        int opened = 0;
        for (const auto& pRecord : registry.GetRecords())
            opened += pRecord->identifier == name && pRecord->IsKindOf("CFtd2xxDeviceInfo") &&
                      pRecord->IsOpenedBy(processId, instanceKey);
        return opened;
    };
    for (const std::string& name : names)
    {
        const int before = openedFtdiRecords(name);
        Check(registry.SetOpenedBy(name, TRUE));
        Check(openedFtdiRecords(name) > 0);
        Check(registry.SetOpenedBy(name, FALSE));
        Check(openedFtdiRecords(name) <= before);
    }
}

// One pass of a registry over the devices: the records it wrote.
template <class Registry, class Devices>
std::vector<std::string> Pass(const Devices& devices)
{
    Registry registry;
    Check(registry.UpdateDeviceList(devices));
    return Records(registry);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // A few devices of each kind, told apart by their location ids and paths.
    CUsbDeviceInfoList usbDevices;
    for (int i = 0; i < (data[0] & 0x03); ++i)
        usbDevices.push_back(std::make_unique<CFtd2xxDeviceInfo>(
            0x100u * (i + 1) + data[1], "FT" + std::to_string(i) + std::to_string(data[1]), 0));
    CHidDeviceInfoList hidDevices;
    for (int i = 0; i < ((data[0] >> 2) & 0x03); ++i)
    {
        CHidDeviceInfo device;
        device.devicePath = "/DEV/HIDRAW" + std::to_string(i) + "-" + std::to_string(data[1]);
        hidDevices.push_back(device);
    }
    WriteStore(data + 2, size - 2);

    const std::vector<std::string> usbWritten = Pass<CUsbDeviceInfoHandling>(usbDevices);
    Check(Pass<CUsbDeviceInfoHandling>(usbDevices) == usbWritten);
    const std::vector<std::string> hidWritten = Pass<CHidDeviceInfoHandling>(hidDevices);
    Check(Pass<CHidDeviceInfoHandling>(hidDevices) == hidWritten);
    // The USB records are still those written: the HID registry keeps to its own key.
    Check(Pass<CUsbDeviceInfoHandling>(usbDevices) == usbWritten);
    OpenAndCloseEachPort(usbDevices);
    return 0;
}
