/*
 * Matches the HID devices found on the system with records stored under the user's registry key
 * and gives each new device a port name that later runs find again. UpdateDeviceList and SetLocked
 * hold the cross-process lock while they change the store, and both reload the two member lists
 * from it. The name, path and refresh calls take no lock and work on the lists as the last load or
 * update left them, so an update has to come before they can find a new device.
 */
#include "interface/HidDeviceRegistry.h"

#include <algorithm>

#include "core/TextMatch.h"
#include "interface/DeviceRegistryShared.h"
#include "interface/UsbDeviceRegistry.h"
#include "platform/Registry.h"
#include "platform/StringFormat.h"

const char* const CHidDeviceInfoHandling::k_RegistryPath =
    "Software\\tarlo systems\\HidDeviceInfoHandling";

namespace
{
// These names are the stored format. Load skips a subkey in which it cannot read the path or the
// locked flag, so renaming either would drop the records already stored and with them their port
// names.
const char k_DevicePathValue[] = "DevicePath";
const char k_LockedValue[] = "Locked";
const char k_LockedByProcessValue[] = "LockedByProcess";
const char k_LockedByProcessStartTimeValue[] = "LockedByProcessStartTime";

// The caller's location id picks the field that decides: 0 means none is known, and the serial
// numbers are compared instead.
bool SameIdentity(const CHidDeviceInfo& record, const CHidDeviceInfo& device, DWORD locationId)
{
    return locationId != 0 ? record.locationId == device.locationId
                           : record.serialNumber == device.serialNumber;
}

void SortByIdentifier(CHidDeviceInfoList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const CHidDeviceInfo& a, const CHidDeviceInfo& b) {
        return a.identifier < b.identifier;
    });
}
} // namespace

BOOL CHidDeviceInfo::IsSameDevice(const CHidDeviceInfo& device) const
{
    // One path is enough to make the paths decide alone: a record with a path never equals a
    // device without one, even when their serial numbers agree.
    if (!devicePath.empty() || !device.devicePath.empty())
        return devicePath == device.devicePath;
    if (locationId == 0 || device.locationId == 0)
        return serialNumber == device.serialNumber;
    return locationId == device.locationId;
}

// The test is not symmetric: the argument's location id and serial number choose what is compared.
// A device with location id 5 does not match a record with location id 0 by its serial number;
// only equal paths could still join them.
BOOL CHidDeviceInfo::Corresponds(const CHidDeviceInfo& device) const
{
    if (!devicePath.empty() && devicePath == device.devicePath)
        return TRUE;
    // Without a path, a serial number or a location id of its own there is nothing to tell
    // devices apart: such a record is no device's.
    if (device.locationId == 0 && device.serialNumber.empty())
        return FALSE;
    return SameIdentity(*this, device, device.locationId);
}

// Fields the device leaves empty or 0 keep their recorded value. The identifier and the lock's
// owner are not touched, so the port keeps its name and its lock.
void CHidDeviceInfo::Update(const CHidDeviceInfo& device)
{
    if (!device.devicePath.empty())
        devicePath = device.devicePath;
    if (device.locationId != 0)
        locationId = device.locationId;
    if (!device.serialNumber.empty())
        serialNumber = device.serialNumber;
}

CHidDeviceInfoHandling::CHidDeviceInfoHandling() : m_lock("Tarlo-HidDeviceInfoHandling") {}

CHidDeviceInfoHandling::~CHidDeviceInfoHandling() = default;

// Called with the cross-process lock held. When the key cannot be opened, as before the first
// save, the lists stay as they were; otherwise they are rebuilt from the store and changes made
// only in memory are lost.
BOOL CHidDeviceInfoHandling::Load()
{
    CRegistryKey key;
    if (key.Open(ERegistryRoot::CurrentUser, k_RegistryPath) != ERegistryResult::Success)
        return FALSE;
    m_free.clear();
    m_locked.clear();
    for (DWORD index = 0;; ++index)
    {
        std::string name;
        if (key.EnumerateSubkey(index, name) != ERegistryResult::Success)
            break;
        CRegistryKey subkey;
        CHidDeviceInfo record;
        DWORD locked = 0;
        if (subkey.Open(ERegistryRoot::CurrentUser, std::string(k_RegistryPath) + "\\" + name) !=
                ERegistryResult::Success ||
            !ReadRegistryText(subkey, "", &record.identifier) ||
            !ReadRegistryText(subkey, k_DevicePathValue, &record.devicePath) ||
            !ReadRegistryText(subkey, k_SerialNumberValue, &record.serialNumber) ||
            subkey.QueryDword(k_LocationIdValue, record.locationId) != ERegistryResult::Success ||
            subkey.QueryDword(k_LockedValue, locked) != ERegistryResult::Success)
            continue;
        if (locked && subkey.QueryDword(k_LockedByProcessValue, record.lockedBy.processId) ==
                          ERegistryResult::Success)
            record.lockedBy.startTime =
                ReadProcessStartTime(subkey, k_LockedByProcessStartTimeValue);
        else
            record.lockedBy = {};
        (locked ? m_locked : m_free).push_back(record);
    }
    return TRUE;
}

BOOL CHidDeviceInfoHandling::Save() const
{
    CRegistryKey key;
    if (key.Create(ERegistryRoot::CurrentUser, k_RegistryPath) != ERegistryResult::Success)
        return FALSE;
    // The old subkeys go first because records are numbered afresh from 0. After a save of three
    // records, a save of two would otherwise leave HidDeviceInfo2 behind, and Load would bring it
    // back.
    key.DeleteTree("");
    int number = 0;
    // Both lists share one counter, so no locked record overwrites a free one: two free records
    // take 0 and 1, the first locked one takes 2. The number is not the port name, which is stored
    // as the subkey's default value.
    auto write = [&](const CHidDeviceInfo& record, DWORD locked) {
        CRegistryKey subkey;
        if (subkey.Create(ERegistryRoot::CurrentUser,
                          std::string(k_RegistryPath) + "\\" + FormatString("HidDeviceInfo%i", number++)) !=
            ERegistryResult::Success)
            return;
        WriteRegistryText(subkey, "", record.identifier);
        WriteRegistryText(subkey, k_DevicePathValue, record.devicePath);
        WriteRegistryText(subkey, k_SerialNumberValue, record.serialNumber);
        subkey.SetDword(k_LocationIdValue, record.locationId);
        subkey.SetDword(k_LockedValue, locked);
        // With no owner the process id is left out, and Load then reads the lock back as one
        // without a process.
        if (record.lockedBy.processId != 0)
            WriteProcessIdentity(subkey, k_LockedByProcessValue, k_LockedByProcessStartTimeValue,
                                 record.lockedBy);
    };
    for (const CHidDeviceInfo& record : m_free)
        write(record, 0);
    for (const CHidDeviceInfo& record : m_locked)
        write(record, 1);
    return TRUE;
}

// A name is taken if a free or a locked record bears it, in any letter case.
std::string CHidDeviceInfoHandling::NewIdentifier() const
{
    return FirstFreeIdentifier("HID", [&](const std::string& candidate) {
        auto named = [&](const CHidDeviceInfo& record) { return EqualNoCase(record.identifier, candidate); };
        return std::any_of(m_free.begin(), m_free.end(), named) ||
               std::any_of(m_locked.begin(), m_locked.end(), named);
    });
}

BOOL CHidDeviceInfoHandling::UpdateDeviceList(const CHidDeviceInfoList& devices,
                                              const CPortList& openPorts)
{
    // The lock spans load, matching and save, so that two processes cannot give the same new name
    // to different devices or overwrite each other's records.
    CNamedLockScope lock(m_lock, k_LockTimeoutMs);
    if (!lock.IsHeld())
        return FALSE;
    Load();

    // A lock whose process has ended, or whose id names another process by now, is free.
    std::erase_if(m_locked, [&](CHidDeviceInfo& record) {
        if (record.lockedBy.processId == 0 || IsRecordedProcessRunning(record.lockedBy))
            return false;
        record.lockedBy = {};
        m_free.push_back(record);
        return true;
    });

    // Free records of devices that are gone disappear, unless a locked record stands for them.
    std::erase_if(m_free, [&](const CHidDeviceInfo& record) {
        // This pass must follow the release of ended locks: a record freed there whose device is
        // gone is then dropped in the same update.
        const bool present = std::any_of(devices.begin(), devices.end(), [&](const CHidDeviceInfo& d) {
            return record.IsSameDevice(d);
        });
        if (present)
            return false;
        return std::none_of(m_locked.begin(), m_locked.end(), [&](const CHidDeviceInfo& locked) {
            return locked.Corresponds(record);
        });
    });

    for (const CHidDeviceInfo& device : devices)
    {
        auto pFree = std::find_if(m_free.begin(), m_free.end(),
                                  [&](const CHidDeviceInfo& record) { return record.IsSameDevice(device); });
        if (pFree != m_free.end())
        {
            pFree->Update(device);
            continue;
        }
        // Only after no free record matches are the locked ones tried, with the looser test, so a
        // device that returns under a new path still finds its locked record by location id or
        // serial number.
        auto pLocked = std::find_if(m_locked.begin(), m_locked.end(),
                                    [&](const CHidDeviceInfo& record) { return record.Corresponds(device); });
        if (pLocked != m_locked.end())
        {
            pLocked->Update(device);
            ReopenOpenPort(openPorts, pLocked->identifier);
            continue;
        }
        CHidDeviceInfo record = device;
        record.identifier = NewIdentifier();
        // The record is added before the next device is looked at, so NewIdentifier sees its name
        // as taken: two new devices on empty lists get HID0 and HID1.
        m_free.push_back(record);
    }
    Save();
    return TRUE;
}

// Sorts the member lists in place, which moves records under any pointer FindRecord gave. The
// names are appended to what the caller's array already holds, and only the new ones are sorted.
// Text order puts HID10 before HID2.
BOOL CHidDeviceInfoHandling::GetPortNameList(CStringArray* pNames)
{
    if (!pNames)
        return FALSE;
    SortByIdentifier(m_free);
    SortByIdentifier(m_locked);
    CStringArray names;
    for (const CHidDeviceInfo& record : m_free)
        names.push_back(record.identifier);
    for (const CHidDeviceInfo& record : m_locked)
        names.push_back(record.identifier);
    // Two sorted runs do not make one sorted list: free HID1 followed by locked HID0 still has to
    // be swapped.
    std::stable_sort(names.begin(), names.end());
    pNames->insert(pNames->end(), names.begin(), names.end());
    return TRUE;
}

// The pointer refers into a member list and holds only until that list is loaded, sorted or
// changed.
const CHidDeviceInfo* CHidDeviceInfoHandling::FindRecord(const std::string& identifier) const
{
    for (const CHidDeviceInfoList* pList : {&m_free, &m_locked})
    {
        for (const CHidDeviceInfo& record : *pList)
        {
            if (record.HasIdentifier(identifier))
                return &record;
        }
    }
    return nullptr;
}

CHidDeviceInfo* CHidDeviceInfoHandling::FindRecord(const std::string& identifier)
{
    return const_cast<CHidDeviceInfo*>(std::as_const(*this).FindRecord(identifier));
}

// Either output may be null when it is not wanted; both stay untouched when the name is unknown.
BOOL CHidDeviceInfoHandling::FindDevicePath(const std::string& portName, std::string* pPath,
                                            DWORD* pLocationId) const
{
    const CHidDeviceInfo* pRecord = FindRecord(portName);
    if (!pRecord)
        return FALSE;
    if (pPath)
        *pPath = pRecord->devicePath;
    if (pLocationId)
        *pLocationId = pRecord->locationId;
    return TRUE;
}

BOOL CHidDeviceInfoHandling::RefreshRecordFromDevices(const CHidDeviceInfoList& devices,
                                                      const std::string& portName)
{
    CHidDeviceInfo* pRecord = FindRecord(portName);
    if (!pRecord)
        return FALSE;
    // Only the record's own device refreshes it: devices may carry no serial number, so the
    // serial number alone would hand every port the first device listed.
    for (const CHidDeviceInfo& device : devices)
    {
        if (pRecord->IsSameDevice(device))
        {
            // Unlike Update, this also copies empty fields. The change stays in memory, and the
            // next successful Load replaces it with the stored values.
            pRecord->devicePath = device.devicePath;
            pRecord->locationId = device.locationId;
            pRecord->serialNumber = device.serialNumber;
            break;
        }
    }
    return TRUE;
}

BOOL CHidDeviceInfoHandling::SetLocked(const std::string& portName, BOOL locked)
{
    CNamedLockScope lock(m_lock, k_LockTimeoutMs);
    if (!lock.IsHeld())
        return FALSE;
    CRegistryKey key;
    // Only the port's own subkey is written, not the whole list, so records that other processes
    // stored since the last load are kept.
    if (OpenDeviceKeyOfPort(k_RegistryPath, portName, &key))
    {
        key.SetDword(k_LockedValue, locked ? 1 : 0);
        WriteProcessIdentity(key, k_LockedByProcessValue, k_LockedByProcessStartTimeValue,
                             locked ? CurrentProcessIdentity() : SProcessIdentity());
    }
    // Reloading moves the record to the list that fits its new flag.
    Load();
    return TRUE;
}
