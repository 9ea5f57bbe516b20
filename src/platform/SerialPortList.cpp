/*
 * Keeps the port list in one registry key and matches it against the tty devices found in /dev. A
 * refresh scans the devices, drops the entries of scanned devices that have gone and names the new
 * ones, while lookups and manual mappings work directly on the same key. Functions that change the
 * list hold one named lock from their first read to their last write; a plain lookup takes no
 * lock. Port names are stored as given and folded to upper case only for comparing.
 */
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/File.h"
#include "platform/NamedLock.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"

const char* const kSerialPortListKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

namespace
{
struct STtyDevice
{
    // Family and number are kept apart from the path so that sorting is numeric: ttyUSB2 comes
    // before ttyUSB10.
    int family;  // 0 ttyS, 1 ttyUSB, 2 ttyACM: the order in which names are handed out
    unsigned number;
    std::string path;
};

const char* const kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The family and number of a device name such as ttyUSB0; -1 for names the scan does not own.
int FamilyOf(const std::string& name, unsigned& number)
{
    for (int family = 0; family < 3; ++family)
    {
        const std::string prefix = kFamilies[family];
        // One to four digits must follow the prefix and nothing else: ttyS0 and ttyS9999 match,
        // ttyS and ttyS12345 do not. The limit also keeps the conversion below from overflowing.
        // The number is left untouched when no family matches.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        number = static_cast<unsigned>(std::strtoul(name.c_str() + prefix.size(), nullptr, 10));
        return family;
    }
    return -1;
}

bool IsScannedPath(const std::string& path, unsigned& number)
{
    // A path shorter than the prefix compares unequal, so substr is reached only with at least
    // five characters. Paths such as /dev/pts/3 or a link below /dev/serial give false, which is
    // what protects hand-made mappings from a refresh.
    return path.compare(0, 5, "/dev/") == 0 && FamilyOf(path.substr(5), number) >= 0;
}

// The kernel makes ttyS devices for every possible legacy port; only those with a UART behind
// them report a port type other than 0 (unknown).
bool HasUart(const std::string& name)
{
    std::string text;
    if (!ReadFileBytes("/sys/class/tty/" + name + "/type", 32, &text))
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A file without a leading number counts as no UART, the same as type 0.
    return end != text.c_str() && value != 0;
}

std::vector<STtyDevice> ScanTtyDevices()
{
    std::vector<STtyDevice> devices;
    DIR* folder = opendir("/dev");
    if (!folder)
        return devices;
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        unsigned number = 0;
        const int family = FamilyOf(name, number);
        if (family < 0 || (family == 0 && !HasUart(name)))
            continue;
        devices.push_back({family, number, "/dev/" + name});
    }
    closedir(folder);
    // The order in which readdir gives names is not defined; sorting makes the handing out of free
    // port numbers repeatable.
    std::sort(devices.begin(), devices.end(), [](const STtyDevice& a, const STtyDevice& b) {
        return a.family != b.family ? a.family < b.family : a.number < b.number;
    });
    return devices;
}

// device path -> port name, from the registry key; from one reading of the store.
std::vector<SSerialPortEntry> ReadEntries(const CRegistryKey& key)
{
    std::vector<SSerialPortEntry> entries;
    std::vector<CRegistryKey::SValueEntry> values;
    // A key that cannot be enumerated looks the same to callers as an empty list.
    if (key.EnumerateValues(values) != ERegistryResult::Success)
        return entries;
    for (const auto& value : values)
    {
        std::string portName = RegistryTextOf(value.data);
        if (value.type == kRegistryString && !portName.empty())
            entries.push_back({std::move(portName), value.name});
    }
    return entries;
}

// Changes of the list read and then write several values; processes take turns.
constexpr DWORD kListLockWaitMs = 5000;
const char* const kListLockName = "ZunaPCmd-SerialPortList";

// Writers pass create so that the key exists afterwards; readers do not, and for them a missing
// key is a failure to open.
bool OpenList(CRegistryKey& key, bool create)
{
    const ERegistryResult result = create ? key.Create(ERegistryRoot::LocalMachine, kSerialPortListKey)
                                          : key.Open(ERegistryRoot::LocalMachine, kSerialPortListKey);
    return result == ERegistryResult::Success;
}
} // namespace

bool RefreshSerialPortList()
{
    // The walk and its changes read the store once.
    CRegistryReadScope oneReading;
    CNamedLock lock(kListLockName);
    CRegistryKey key;
    if (!lock.Acquire(kListLockWaitMs) || !OpenList(key, true))
        return false;
    const std::vector<STtyDevice> present = ScanTtyDevices();
    std::vector<SSerialPortEntry> entries = ReadEntries(key);

    bool good = true;
    std::set<std::string> takenNames;
    std::set<std::string> knownPaths;
    std::set<std::string> presentPaths;
    for (const auto& device : present)
        presentPaths.insert(device.path);
    // The devices gone leave the list in one change of the store.
    std::vector<std::string> gone;
    for (const auto& entry : entries)
    {
        unsigned number = 0;
        // The name of a dropped entry is not added to takenNames, so a new device can get it in
        // this same refresh.
        if (IsScannedPath(entry.devicePath, number) && !presentPaths.count(entry.devicePath))
        {
            gone.push_back(entry.devicePath);
            continue;
        }
        takenNames.insert(UpperAscii(entry.portName));
        knownPaths.insert(entry.devicePath);
    }
    if (!gone.empty())
        good = key.DeleteValues(gone) == ERegistryResult::Success;

    for (const auto& device : present)
    {
        if (knownPaths.count(device.path))
            continue;
        std::string name;
        // ttyS3 asks for COM4. If that name is already taken, for instance by a manual mapping,
        // the name stays empty and the loop below finds another.
        if (device.family == 0 && !takenNames.count("COM" + std::to_string(device.number + 1)))
            name = "COM" + std::to_string(device.number + 1);
        // Takes the lowest free number: with COM1 and COM3 taken the device becomes COM2.
        for (unsigned number = 1; name.empty(); ++number)
            if (!takenNames.count("COM" + std::to_string(number)))
                name = "COM" + std::to_string(number);
        takenNames.insert(name);
        // SetString stands before the && so that one failed write does not keep the remaining
        // devices from being stored.
        good = key.SetString(device.path, name) == ERegistryResult::Success && good;
    }
    return good;
}

std::vector<SSerialPortEntry> GetSerialPortList()
{
    CRegistryReadScope oneReading;
    // The result is not needed: if the refresh fails, the list is given as it stands in the store.
    RefreshSerialPortList();
    CRegistryKey key;
    std::vector<SSerialPortEntry> entries;
    if (OpenList(key, false))
        entries = ReadEntries(key);
    std::sort(entries.begin(), entries.end(), [](const SSerialPortEntry& a, const SSerialPortEntry& b) {
        return UpperAscii(a.portName) < UpperAscii(b.portName);
    });
    return entries;
}

bool FindSerialPortDevice(const std::string& portName, std::string& devicePath)
{
    CRegistryKey key;
    if (portName.empty() || !OpenList(key, false))
        return false;
    const std::string wanted = UpperAscii(portName);
    // devicePath is written only on a match and keeps its old value otherwise.
    for (const auto& entry : ReadEntries(key))
        if (UpperAscii(entry.portName) == wanted)
        {
            devicePath = entry.devicePath;
            return true;
        }
    return false;
}

bool AddSerialPortMapping(const std::string& portName, const std::string& devicePath)
{
    if (portName.empty() || portName.find('\0') != std::string::npos || devicePath.empty() ||
        devicePath[0] != '/')
        return false;
    CNamedLock lock(kListLockName);
    CRegistryKey key;
    if (!lock.Acquire(kListLockWaitMs) || !OpenList(key, true))
        return false;
    const std::string wanted = UpperAscii(portName);
    // Values are named by device, so moving COM5 from /dev/pts/3 to /dev/pts/4 has to delete the
    // value of /dev/pts/3. An entry for the same device is left alone, because SetString
    // overwrites it.
    for (const auto& entry : ReadEntries(key))
        if (UpperAscii(entry.portName) == wanted && entry.devicePath != devicePath)
            key.DeleteValue(entry.devicePath);
    return key.SetString(devicePath, portName) == ERegistryResult::Success;
}

// A scanned device that is still present is named again by the next refresh; only manual mappings
// to other devices stay away.
bool RemoveSerialPortMapping(const std::string& portName)
{
    CNamedLock lock(kListLockName);
    CRegistryKey key;
    if (portName.empty() || !lock.Acquire(kListLockWaitMs) || !OpenList(key, false))
        return false;
    const std::string wanted = UpperAscii(portName);
    bool removed = false;
    for (const auto& entry : ReadEntries(key))
        if (UpperAscii(entry.portName) == wanted)
            removed = key.DeleteValue(entry.devicePath) == ERegistryResult::Success || removed;
    return removed;
}
