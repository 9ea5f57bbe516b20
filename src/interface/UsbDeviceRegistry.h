#pragma once
// The USB device registry: stable port names (USB0, USB1, ...) for the FTDI devices of the
// system, with whether each is plugged in and who opened it, shared by every process of the user
// through the registry store under a cross-process lock.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interface/DriverGateways.h"
#include "platform/NamedLock.h"
#include "platform/ProcessIdentity.h"
#include "platform/Types.h"

// A device record. Its class is told by its type path ("-CFtd2xxDeviceInfo-CUsbDeviceInfo-"),
// which every constructor extends.
class CUsbDeviceInfo
{
public:
    CUsbDeviceInfo();
    virtual ~CUsbDeviceInfo() = default;

    virtual std::unique_ptr<CUsbDeviceInfo> Clone() const;
    virtual void AddClassName(const std::string& className);
    // The name of the record's registry key at that position.
    virtual std::string GetKeyName(int index) const = 0;
    // Takes over the device data of the other record.
    virtual BOOL Update(const CUsbDeviceInfo& other) = 0;
    virtual BOOL IsSameDevice(const CUsbDeviceInfo& other) const = 0;

    BOOL IsKindOf(const std::string& className) const;
    BOOL IsOpened() const { return openedByProcess != 0 && openedByInstance != 0; }
    BOOL IsOpenedBy(DWORD processId, DWORD instance) const
    {
        return openedByProcess == processId && openedByInstance == instance;
    }
    void ClearOpener();

    std::string typePath;
    std::string identifier;
    DWORD pluggedIn = 0;
    DWORD openedByProcess = 0;
    // The opener's start time, which tells it from a later process given the same id; 0 when
    // the record's writer kept the id alone.
    UINT64 openedByProcessStartTime = 0;
    DWORD openedByInstance = 0;
    std::string openedBy;

protected:
    CUsbDeviceInfo(const CUsbDeviceInfo&) = default;
    CUsbDeviceInfo& operator=(const CUsbDeviceInfo&) = default;
    // The base members but the type path.
    void CopyBase(const CUsbDeviceInfo& other);
};

class CFtd2xxDeviceInfo : public CUsbDeviceInfo
{
public:
    CFtd2xxDeviceInfo();
    CFtd2xxDeviceInfo(DWORD locationId, const std::string& serialNumber, DWORD flags);
    CFtd2xxDeviceInfo(const CFtd2xxDeviceInfo&) = default;

    std::unique_ptr<CUsbDeviceInfo> Clone() const override;
    std::string GetKeyName(int index) const override;
    BOOL Update(const CUsbDeviceInfo& other) override;
    BOOL IsSameDevice(const CUsbDeviceInfo& other) const override;
    CFtd2xxDeviceInfo& operator=(const CUsbDeviceInfo& other);

    DWORD locationId = 0;
    std::string serialNumber;
    DWORD flags = 0;
};

// A record of a key that is not an FTDI record, kept so that it survives a rewrite.
class CGenericDeviceInfo : public CUsbDeviceInfo
{
public:
    CGenericDeviceInfo();
    CGenericDeviceInfo(const CGenericDeviceInfo&) = default;

    std::unique_ptr<CUsbDeviceInfo> Clone() const override;
    std::string GetKeyName(int index) const override;
    BOOL Update(const CUsbDeviceInfo& other) override;
    // A generic record never takes a device.
    BOOL IsSameDevice(const CUsbDeviceInfo& other) const override;
    CGenericDeviceInfo& operator=(const CUsbDeviceInfo& other);

    std::string keyBaseName;
    std::map<std::string, DWORD> numberProperties;
    std::map<std::string, std::string> textProperties;
};

using CUsbDeviceInfoList = std::vector<std::unique_ptr<CUsbDeviceInfo>>;
using CUsbFilter = std::vector<std::pair<WORD, WORD>>;

class CUsbDeviceInfoHandling
{
public:
    explicit CUsbDeviceInfoHandling(DWORD instanceKey = 0);
    ~CUsbDeviceInfoHandling();

    CUsbDeviceInfoHandling(const CUsbDeviceInfoHandling&) = delete;
    CUsbDeviceInfoHandling& operator=(const CUsbDeviceInfoHandling&) = delete;

    void ClearFilter();
    void AddFilter(WORD vendorId, WORD productId);
    // Every blank-separated "VID_xxxx&PID_yyyy" token of the text.
    BOOL AddFiltersFromText(const std::string& text);
    // The device id carries the vendor id in its high and the product id in its low 16 bits.
    BOOL IsInFilter(DWORD deviceId) const;
    void CopyFilter(CUsbFilter* pFilter) const;

    // Brings the records in line with the devices the driver sees now and writes them back;
    // a device that came back while its port stayed open has that port reopened.
    BOOL UpdateDeviceList(const CUsbDeviceInfoList& devices, const CPortList& openPorts = {});
    // FTDI records' identifiers, sorted (exact text order).
    BOOL GetPortNameList(CStringArray* pNames);
    BOOL FindLocationId(const std::string& portName, DWORD* pLocationId) const;
    BOOL FindSerialNumber(const std::string& portName, std::string* pSerialNumber) const;
    BOOL RefreshRecordFromDevices(const CUsbDeviceInfoList& devices, const std::string& portName);
    BOOL SetOpenedBy(const std::string& portName, BOOL opened);

    // The in-memory records, for the tests to look at.
    const CUsbDeviceInfoList& GetRecords() const { return m_records; }
    DWORD GetInstanceKey() const { return m_instanceKey; }

    // Where the records live below the current user's root.
    static const char* const k_RegistryPath;
    // The product id of the system's own converters, beside FTDI's default 0x6001.
    static constexpr WORD k_OwnProductId = 0x7A30;
    static constexpr WORD k_FtdiVendorId = 0x0403;

private:
    // The cross-process lock is waited for this long at most; a holder that never lets go
    // must not stall every process of the user.
    static constexpr DWORD k_LockTimeoutMs = 10000;

    BOOL Load();
    BOOL Save() const;
    // The FTDI record of that port name; null when none has it.
    CFtd2xxDeviceInfo* FindFtdiRecord(const std::string& identifier) const;
    std::string NewIdentifier() const;

    CNamedLock m_lock;
    DWORD m_instanceKey;
    CUsbDeviceInfoList m_records;
    CUsbFilter m_filter;
};

// Texts of both registries are stored followed by two zero bytes.
void WriteRegistryText(class CRegistryKey& key, const std::string& name, const std::string& text);
// A text value; false when it is missing or not a text.
bool ReadRegistryText(const class CRegistryKey& key, const std::string& name, std::string* pText);
// Opens the device key below registryPath whose identifier (default value) is portName; with a
// key name part, only among the keys whose names contain it.
bool OpenDeviceKeyOfPort(const char* registryPath, const std::string& portName, CRegistryKey* pKey,
                         const char* pKeyNamePart = nullptr);
// Who opened or locked a device, as both registries record it: the process id with the
// process's start time, since the system hands the id of an ended process to a new one. The id
// goes in a number, the start time in a 64-bit number; an empty identity clears both.
void WriteProcessIdentity(CRegistryKey& key, const std::string& processValue,
                          const std::string& startTimeValue, const SProcessIdentity& identity);
// The start time recorded beside an id; 0 when there is none (a writer that kept the id alone).
UINT64 ReadProcessStartTime(const CRegistryKey& key, const std::string& startTimeValue);
// The open port of that name, if any, opens its device again (a device that came back).
void ReopenOpenPort(const CPortList& openPorts, const std::string& identifier);
// The recorded process still runs: a running process has the id and the start time. Without a
// recorded start time, any running process with the id counts.
bool IsRecordedProcessRunning(const SProcessIdentity& recorded);
