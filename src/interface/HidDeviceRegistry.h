#pragma once
// The HID device registry: stable port names (HID0, HID1, ...) for the HID devices of the
// system, kept free or locked (a port of some process has the device open), shared by every
// process of the user through the registry store under a cross-process lock. A lock names its
// process; the lock of a process that has ended is free again.

#include <string>
#include <vector>

#include "interface/DriverGateways.h"
#include "platform/NamedLock.h"
#include "platform/ProcessIdentity.h"
#include "platform/Types.h"

struct CHidDeviceInfo
{
    std::string devicePath;  // upper case
    std::string identifier;
    std::string serialNumber;
    DWORD locationId = 0;
    // The process that locked the record; none (id 0) for a free record, or for a lock whose
    // writer did not record its process, which then stays until some process unlocks it.
    SProcessIdentity lockedBy;

    BOOL HasIdentifier(const std::string& text) const { return identifier == text; }
    // Devices are told apart by their paths. The devices found carry no location id and may
    // carry no serial number, so comparing those would make any two such devices one.
    BOOL IsSameDevice(const CHidDeviceInfo& device) const;
    // A locked record stands for the device when the location ids (or, without one, the
    // serial numbers) agree, or when the paths do.
    BOOL Corresponds(const CHidDeviceInfo& device) const;
    void Update(const CHidDeviceInfo& device);
};

using CHidDeviceInfoList = std::vector<CHidDeviceInfo>;

class CHidDeviceInfoHandling
{
public:
    CHidDeviceInfoHandling();
    ~CHidDeviceInfoHandling();

    CHidDeviceInfoHandling(const CHidDeviceInfoHandling&) = delete;
    CHidDeviceInfoHandling& operator=(const CHidDeviceInfoHandling&) = delete;

    BOOL UpdateDeviceList(const CHidDeviceInfoList& devices, const CPortList& openPorts = {});
    // Free and locked records together, sorted (exact text order).
    BOOL GetPortNameList(CStringArray* pNames);
    BOOL FindDevicePath(const std::string& portName, std::string* pPath, DWORD* pLocationId) const;
    BOOL RefreshRecordFromDevices(const CHidDeviceInfoList& devices, const std::string& portName);
    BOOL SetLocked(const std::string& portName, BOOL locked);

    const CHidDeviceInfoList& GetFreeRecords() const { return m_free; }
    const CHidDeviceInfoList& GetLockedRecords() const { return m_locked; }

    static const char* const k_RegistryPath;

private:
    static constexpr DWORD k_LockTimeoutMs = 10000;

    BOOL Load();
    BOOL Save() const;
    const CHidDeviceInfo* FindRecord(const std::string& identifier) const;
    CHidDeviceInfo* FindRecord(const std::string& identifier);
    std::string NewIdentifier() const;

    CNamedLock m_lock;
    CHidDeviceInfoList m_free;
    CHidDeviceInfoList m_locked;
};
