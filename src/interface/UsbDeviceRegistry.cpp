/*
 * Keeps USB device records in the registry of the current user, so that processes agree on which
 * port name belongs to which device and who has it open. UpdateDeviceList does the main work under
 * a named lock: it loads the records, frees those whose opener is gone, matches the connected
 * devices, adds records where needed and saves the list. SetOpenedBy writes an opener directly
 * into the stored record under the same lock, then reloads. Lookups by port name take no lock and
 * see m_records as last loaded or changed in this object.
 */
#include "interface/UsbDeviceRegistry.h"

#include <algorithm>
#include <cctype>
#include <typeinfo>

#include "core/TextMatch.h"
#include "interface/DeviceRegistryShared.h"
#include "interface/Ports.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/StringFormat.h"

// Parent of all records. Each one is a subkey named by class and list position, such as
// "Ftd2xxDeviceInfo 0".
const char* const CUsbDeviceInfoHandling::k_RegistryPath =
    "Software\\tarlo systems\\UsbDeviceInfoHandling";

namespace
{
// Process id and instance key say who opened a device; the start time tells that process from a
// later one that was given the same id.
const char k_PluggedInValue[] = "PluggedIn";
const char k_OpenedByProcessValue[] = "OpenedByProcess";
const char k_OpenedByProcessStartTimeValue[] = "OpenedByProcessStartTime";
const char k_OpenedByInstanceValue[] = "OpenedByInstance";
const char k_OpenedByValue[] = "OpenedBy";
// What the key of an FTDI record has in its name.
const char k_FtdiKeyNamePart[] = "Ftd2xxDeviceInfo";

// Cuts at the last slash of either kind, so "C:\bin\app.dll" gives "app.dll"; a path without a
// slash is returned whole.
std::string OwnModuleFileName()
{
    const std::string path = GetOwnModulePath();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadDword(const CRegistryKey& key, const std::string& name, DWORD* pValue)
{
    return key.QueryDword(name, *pValue) == ERegistryResult::Success;
}

// One record from its subkey; null when a value it needs is missing or of another type.
std::unique_ptr<CUsbDeviceInfo> ReadRecord(const std::string& keyName)
{
    CRegistryKey key;
    if (key.Open(ERegistryRoot::CurrentUser,
                 std::string(CUsbDeviceInfoHandling::k_RegistryPath) + "\\" + keyName) !=
        ERegistryResult::Success)
        return nullptr;
    std::unique_ptr<CUsbDeviceInfo> pRecord;
    // The subkey's name alone decides the class: a name with the FTDI part needs a serial number
    // and a location id, any other becomes a generic record.
    if (keyName.find(k_FtdiKeyNamePart) != std::string::npos)
    {
        auto pFtdi = std::make_unique<CFtd2xxDeviceInfo>();
        // The device flags are not among the stored values, so a loaded record lacks them until
        // RefreshRecordFromDevices copies them from a connected device.
        if (!ReadRegistryText(key, k_SerialNumberValue, &pFtdi->serialNumber) ||
            !ReadDword(key, k_LocationIdValue, &pFtdi->locationId))
            return nullptr;
        pRecord = std::move(pFtdi);
    }
    else
    {
        auto pGeneric = std::make_unique<CGenericDeviceInfo>();
        // Drops the list position: "Abc 3" gives "Abc", to which GetKeyName adds the new position
        // when the record is saved. A name without a space is kept whole.
        pGeneric->keyBaseName = keyName.substr(0, keyName.find(' '));
        // Collects the number and text values by name, so that a record this code does not know in
        // detail can be written back. Values of other types are not collected, and Save does not
        // carry them over.
        for (DWORD index = 0;; ++index)
        {
            std::string name;
            DWORD type = 0;
            std::vector<BYTE> data;
            const ERegistryResult result = key.EnumerateValue(index, name, type, data);
            if (result != ERegistryResult::Success)
                break;
            // The lowest byte comes first: 10 27 00 00 in hexadecimal gives 0x2710, which is
            // 10000. The top byte is cast before the shift, as from 0x80 on it would reach the
            // sign bit of an int.
            if (type == kRegistryDword && data.size() == 4)
                pGeneric->numberProperties[name] = static_cast<DWORD>(
                    data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24);
            else if (type == kRegistryString)
                pGeneric->textProperties[name] = RegistryTextOf(data);
        }
        pRecord = std::move(pGeneric);
    }
    if (!ReadRegistryText(key, "", &pRecord->identifier) ||
        !ReadDword(key, k_PluggedInValue, &pRecord->pluggedIn) ||
        !ReadDword(key, k_OpenedByProcessValue, &pRecord->openedByProcess) ||
        !ReadDword(key, k_OpenedByInstanceValue, &pRecord->openedByInstance) ||
        !ReadRegistryText(key, k_OpenedByValue, &pRecord->openedBy))
        return nullptr;
    // May be absent without losing the record: it is then 0, and the opener is checked by its
    // process id alone.
    pRecord->openedByProcessStartTime = ReadProcessStartTime(key, k_OpenedByProcessStartTimeValue);
    return pRecord;
}

void WriteRecord(CRegistryKey& parent, const CUsbDeviceInfo& record, int index)
{
    CRegistryKey key;
    if (key.Create(ERegistryRoot::CurrentUser, std::string(CUsbDeviceInfoHandling::k_RegistryPath) +
                                                   "\\" + record.GetKeyName(index)) !=
        ERegistryResult::Success)
        return;
    WriteRegistryText(key, "", record.identifier);
    // The class decides which values are written besides the common ones, matching what ReadRecord
    // asks for when it loads the key.
    if (const auto* pFtdi = dynamic_cast<const CFtd2xxDeviceInfo*>(&record))
    {
        // Written also for a device with location id 0 and no serial number: a record without
        // them is dropped when it is read, and the port it was listed under would be gone at
        // the next update.
        WriteRegistryText(key, k_SerialNumberValue, pFtdi->serialNumber);
        key.SetDword(k_LocationIdValue, pFtdi->locationId);
    }
    else if (const auto* pGeneric = dynamic_cast<const CGenericDeviceInfo*>(&record))
    {
        for (const auto& [name, value] : pGeneric->numberProperties)
            key.SetDword(name, value);
        for (const auto& [name, text] : pGeneric->textProperties)
            WriteRegistryText(key, name, text);
    }
    // The common values last, so that they win over a generic record's copies of them.
    key.SetDword(k_PluggedInValue, record.pluggedIn);
    WriteProcessIdentity(key, k_OpenedByProcessValue, k_OpenedByProcessStartTimeValue,
                         {record.openedByProcess, record.openedByProcessStartTime});
    key.SetDword(k_OpenedByInstanceValue, record.openedByInstance);
    WriteRegistryText(key, k_OpenedByValue, record.openedBy);
}
} // namespace

// A value of another type counts as missing, and pText is left as it was on failure.
bool ReadRegistryText(const CRegistryKey& key, const std::string& name, std::string* pText)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (key.QueryValue(name, type, data) != ERegistryResult::Success || type != kRegistryString)
        return false;
    *pText = RegistryTextOf(data);
    return true;
}

// On success pKey is left open on the record of that port, ready for writing. A null pKeyNamePart
// accepts subkeys of any name.
bool OpenDeviceKeyOfPort(const char* registryPath, const std::string& portName, CRegistryKey* pKey,
                         const char* pKeyNamePart)
{
    CRegistryKey parent;
    if (parent.Open(ERegistryRoot::CurrentUser, registryPath) != ERegistryResult::Success)
        return false;
    std::string name;
    for (DWORD index = 0; parent.EnumerateSubkey(index, name) == ERegistryResult::Success; ++index)
    {
        std::string identifier;
        // Tested before the subkey is opened, so that a foreign record with the same identifier is
        // not taken for the port's own.
        if (pKeyNamePart && name.find(pKeyNamePart) == std::string::npos)
            continue;
        if (pKey->Open(ERegistryRoot::CurrentUser, std::string(registryPath) + "\\" + name) ==
                ERegistryResult::Success &&
            ReadRegistryText(*pKey, "", &identifier) && identifier == portName)
            return true;
    }
    // The last candidate may still be open here; closing it keeps a caller from writing into the
    // record of another port.
    pKey->Close();
    return false;
}

void WriteRegistryText(CRegistryKey& key, const std::string& name, const std::string& text)
{
    // The stored size includes two zero bytes after the text: "AB" becomes 41 42 00 00, four
    // bytes, and an empty text still has two.
    std::vector<BYTE> data(text.begin(), text.end());
    data.push_back(0);
    data.push_back(0);
    key.SetValue(name, kRegistryString, data.data(), data.size());
}

void WriteProcessIdentity(CRegistryKey& key, const std::string& processValue,
                          const std::string& startTimeValue, const SProcessIdentity& identity)
{
    key.SetDword(processValue, identity.processId);
    BYTE startTime[8];
    // Stored lowest byte first, whatever the machine's own order: 0x0102 becomes 02 01 followed by
    // six zeros. ReadProcessStartTime depends on this order.
    for (int i = 0; i < 8; ++i)
        startTime[i] = static_cast<BYTE>(identity.startTime >> (8 * i));
    key.SetValue(startTimeValue, kRegistryQword, startTime, sizeof startTime);
}

UINT64 ReadProcessStartTime(const CRegistryKey& key, const std::string& startTimeValue)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    // A missing value, another type or a wrong size all give 0, which IsRecordedProcessRunning
    // takes as no start time recorded.
    if (key.QueryValue(startTimeValue, type, data) != ERegistryResult::Success ||
        type != kRegistryQword || data.size() != 8)
        return 0;
    UINT64 startTime = 0;
    // Goes from the highest byte down, each step moving the earlier ones up by eight bits, so 02
    // 01 and six zeros give 0x0102 again.
    for (int i = 7; i >= 0; --i)
        startTime = startTime << 8 | data[static_cast<size_t>(i)];
    return startTime;
}

bool IsRecordedProcessRunning(const SProcessIdentity& recorded)
{
    // Without a start time only the id can be compared, so another process that now has this id
    // keeps the record occupied.
    if (recorded.startTime == 0)
        return IsProcessRunning(recorded.processId);
    return IsSameProcessRunning(recorded);
}

// ---- Records --------------------------------------------------------------------------------

CUsbDeviceInfo::CUsbDeviceInfo()
{
    // The path grows at the front as the constructors run: "-", then "-CUsbDeviceInfo-", then
    // "-CFtd2xxDeviceInfo-CUsbDeviceInfo-" for an FTDI record.
    typePath = "-";
    AddClassName("CUsbDeviceInfo");
}

std::unique_ptr<CUsbDeviceInfo> CUsbDeviceInfo::Clone() const
{
    // The base class cannot be cloned; UpdateDeviceList skips a new device whose Clone gives null,
    // so a class that should get records must override this.
    return nullptr;
}

void CUsbDeviceInfo::AddClassName(const std::string& className)
{
    typePath = "-" + className + typePath;
}

BOOL CUsbDeviceInfo::IsKindOf(const std::string& className) const
{
    // The dashes on both sides make only whole names match: "CUsbDeviceInfo" is found, while
    // "DeviceInfo" is not.
    return typePath.find("-" + className + "-") != std::string::npos;
}

// The identifier and the plugged-in mark stay, so a freed record keeps its port name.
void CUsbDeviceInfo::ClearOpener()
{
    openedByProcess = 0;
    openedByProcessStartTime = 0;
    openedByInstance = 0;
    openedBy.clear();
}

// typePath is left out on purpose of the type check: an assignment from a record of another class
// must not change what IsKindOf answers.
void CUsbDeviceInfo::CopyBase(const CUsbDeviceInfo& other)
{
    identifier = other.identifier;
    pluggedIn = other.pluggedIn;
    openedByProcess = other.openedByProcess;
    openedByProcessStartTime = other.openedByProcessStartTime;
    openedByInstance = other.openedByInstance;
    openedBy = other.openedBy;
}

CFtd2xxDeviceInfo::CFtd2xxDeviceInfo()
{
    AddClassName("CFtd2xxDeviceInfo");
}

// Delegates to the default constructor, which puts the class name into typePath; GetPortNameList
// would otherwise leave the record out.
CFtd2xxDeviceInfo::CFtd2xxDeviceInfo(DWORD location, const std::string& serial, DWORD deviceFlags)
    : CFtd2xxDeviceInfo()
{
    locationId = location;
    serialNumber = serial;
    flags = deviceFlags;
}

std::unique_ptr<CUsbDeviceInfo> CFtd2xxDeviceInfo::Clone() const
{
    return std::make_unique<CFtd2xxDeviceInfo>(*this);
}

std::string CFtd2xxDeviceInfo::GetKeyName(int index) const
{
    // The name has to contain k_FtdiKeyNamePart, or ReadRecord would load the record as a generic
    // one and SetOpenedBy would pass it over.
    return FormatString("%s %i", "Ftd2xxDeviceInfo", index);
}

BOOL CFtd2xxDeviceInfo::Update(const CUsbDeviceInfo& other)
{
    const auto* pOther = dynamic_cast<const CFtd2xxDeviceInfo*>(&other);
    if (!pOther)
        return FALSE;
    locationId = pOther->locationId;
    // A device that reports no serial number does not erase the known one, while the location id
    // is always taken over. Identifier, opener and flags are not touched.
    if (!pOther->serialNumber.empty())
        serialNumber = pOther->serialNumber;
    return TRUE;
}

BOOL CFtd2xxDeviceInfo::IsSameDevice(const CUsbDeviceInfo& other) const
{
    const auto* pOther = dynamic_cast<const CFtd2xxDeviceInfo*>(&other);
    if (!pOther)
        return FALSE;
    // Location ids decide only when both are known: 5 and 7 are different devices even with equal
    // serial numbers, but 0 and 7 fall back to the serial numbers, where two empty ones count as
    // equal.
    if (locationId != 0 && pOther->locationId != 0)
        return locationId == pOther->locationId;
    return serialNumber == pOther->serialNumber;
}

CFtd2xxDeviceInfo& CFtd2xxDeviceInfo::operator=(const CUsbDeviceInfo& other)
{
    // Unlike Update, an assignment takes the identifier and the opener too, and does so even when
    // the other record is of another class.
    CopyBase(other);
    if (const auto* pOther = dynamic_cast<const CFtd2xxDeviceInfo*>(&other))
    {
        locationId = pOther->locationId;
        serialNumber = pOther->serialNumber;
        flags = pOther->flags;
    }
    return *this;
}

CGenericDeviceInfo::CGenericDeviceInfo()
{
    AddClassName("CGenericDeviceInfo");
}

std::unique_ptr<CUsbDeviceInfo> CGenericDeviceInfo::Clone() const
{
    return std::make_unique<CGenericDeviceInfo>(*this);
}

std::string CGenericDeviceInfo::GetKeyName(int index) const
{
    // Concatenated, not formatted: a base name read from the store keeps every byte it has
    // (a zero in it would end a formatted one), so the record returns under its own key.
    return keyBaseName + " " + std::to_string(index);
}

BOOL CGenericDeviceInfo::Update(const CUsbDeviceInfo&)
{
    return TRUE;
}

BOOL CGenericDeviceInfo::IsSameDevice(const CUsbDeviceInfo&) const
{
    // A generic record is never recognised as a connected device, so UpdateDeviceList marks it as
    // unplugged unless another instance has it open.
    return FALSE;
}

CGenericDeviceInfo& CGenericDeviceInfo::operator=(const CUsbDeviceInfo& other)
{
    CopyBase(other);
    if (const auto* pOther = dynamic_cast<const CGenericDeviceInfo*>(&other))
        keyBaseName = pOther->keyBaseName;
    return *this;
}

// ---- CUsbDeviceInfoHandling -----------------------------------------------------------------

CUsbDeviceInfoHandling::CUsbDeviceInfoHandling(DWORD instanceKey)
    : m_lock("Tarlo-UsbDeviceInfoHandling"), m_instanceKey(instanceKey)
{
    // Every object starts with these two pairs, and AddFilter adds to them; call ClearFilter first
    // to replace them.
    AddFilter(k_FtdiVendorId, 0x6001);
    AddFilter(k_FtdiVendorId, k_OwnProductId);
}

CUsbDeviceInfoHandling::~CUsbDeviceInfoHandling() = default;

void CUsbDeviceInfoHandling::ClearFilter()
{
    m_filter.clear();
}

void CUsbDeviceInfoHandling::AddFilter(WORD vendorId, WORD productId)
{
    const auto pair = std::make_pair(vendorId, productId);
    if (std::find(m_filter.begin(), m_filter.end(), pair) == m_filter.end())
        m_filter.push_back(pair);
}

// Takes text split at white space, in which a token such as "VID_12AB&PID_0034" adds the pair
// 0x12AB, 0x0034. Tokens without both numbers are skipped, and the result is TRUE even if nothing
// was added.
BOOL CUsbDeviceInfoHandling::AddFiltersFromText(const std::string& text)
{
    // The hexadecimal number right after the tag; false without a digit.
    auto hexAfter = [](const std::string& token, const char* tag, WORD* pValue) {
        const size_t at = token.find(tag);
        if (at == std::string::npos)
            return false;
        // Four is the length of both tags in use; a tag of another length would need its own
        // offset.
        size_t position = at + 4;
        DWORD value = 0;
        size_t digits = 0;
        // Eight digits fill a DWORD, so the value cannot overflow. Only its low 16 bits are kept:
        // "VID_123456" gives 0x3456.
        while (position < token.size() &&
               std::isxdigit(static_cast<unsigned char>(token[position])) && digits < 8)
        {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[position])));
            value = value * 16 + static_cast<DWORD>(c <= '9' ? c - '0' : c - 'A' + 10);
            ++position;
            ++digits;
        }
        *pValue = static_cast<WORD>(value);
        return digits > 0;
    };
    size_t position = 0;
    while (position < text.size())
    {
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
        // After trailing white space position equals the text's length; the token is then empty,
        // finds no tag and ends the loop.
        const size_t end = text.find_first_of(" \t\r\n", position);
        const std::string token = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
        position = end == std::string::npos ? text.size() : end;
        const size_t vid = token.find("VID_");
        // Searched from the vendor tag on, so an earlier ampersand does not count. The product tag
        // is in turn looked for only behind this one.
        const size_t amp = token.find('&', vid == std::string::npos ? 0 : vid);
        WORD vendorId = 0;
        WORD productId = 0;
        if (vid != std::string::npos && amp != std::string::npos &&
            hexAfter(token, "VID_", &vendorId) &&
            hexAfter(token.substr(amp), "PID_", &productId))
            AddFilter(vendorId, productId);
    }
    return TRUE;
}

BOOL CUsbDeviceInfoHandling::IsInFilter(DWORD deviceId) const
{
    // The high word is the vendor and the low word the product: 0x12AB0034 is looked up as 0x12AB,
    // 0x0034.
    const auto pair = std::make_pair(static_cast<WORD>(deviceId >> 16), static_cast<WORD>(deviceId));
    return std::find(m_filter.begin(), m_filter.end(), pair) != m_filter.end();
}

void CUsbDeviceInfoHandling::CopyFilter(CUsbFilter* pFilter) const
{
    // Appends to what the caller's filter already holds, without checking for duplicates; a null
    // target is ignored.
    if (pFilter)
        pFilter->insert(pFilter->end(), m_filter.begin(), m_filter.end());
}

BOOL CUsbDeviceInfoHandling::Load()
{
    CRegistryKey key;
    // When the key cannot be opened the records in memory stay as they are; UpdateDeviceList
    // ignores the result and goes on with them.
    if (key.Open(ERegistryRoot::CurrentUser, k_RegistryPath) != ERegistryResult::Success)
        return FALSE;
    // Destroys the records, so a pointer obtained from FindFtdiRecord must not be used across a
    // Load.
    m_records.clear();
    for (DWORD index = 0;; ++index)
    {
        std::string name;
        if (key.EnumerateSubkey(index, name) != ERegistryResult::Success)
            break;
        if (std::unique_ptr<CUsbDeviceInfo> pRecord = ReadRecord(name))
            m_records.push_back(std::move(pRecord));
    }
    return TRUE;
}

// Takes no lock itself. UpdateDeviceList holds it from Load to Save, so that a change another
// process makes in between is not overwritten.
BOOL CUsbDeviceInfoHandling::Save() const
{
    CRegistryKey key;
    if (key.Create(ERegistryRoot::CurrentUser, k_RegistryPath) != ERegistryResult::Success)
        return FALSE;
    // Key names carry the list position, so old subkeys must go first; a shorter or reordered list
    // would otherwise leave outdated ones beside the new.
    key.DeleteTree("");
    for (size_t i = 0; i < m_records.size(); ++i)
        WriteRecord(key, *m_records[i], static_cast<int>(i));
    return TRUE;
}

CFtd2xxDeviceInfo* CUsbDeviceInfoHandling::FindFtdiRecord(const std::string& identifier) const
{
    // A foreign record may carry the same name; the port list names only FTDI records, and
    // only those answer for a port.
    for (const auto& pRecord : m_records)
    {
        if (pRecord->identifier == identifier)
            if (auto* pFtdi = dynamic_cast<CFtd2xxDeviceInfo*>(pRecord.get()))
                return pFtdi;
    }
    return nullptr;
}

// Compares without regard to case and against all records, foreign ones included, so a new port
// name differs from every name in the list.
std::string CUsbDeviceInfoHandling::NewIdentifier() const
{
    return FirstFreeIdentifier("USB", [&](const std::string& candidate) {
        return std::any_of(m_records.begin(), m_records.end(), [&](const auto& pRecord) {
            return EqualNoCase(pRecord->identifier, candidate);
        });
    });
}

// Reopens the first open port with this name and ignores entries that are not a CPort. With a null
// error record a failed reopen goes unreported.
void ReopenOpenPort(const CPortList& openPorts, const std::string& identifier)
{
    for (CPortBase* pPortBase : openPorts)
    {
        std::string portName;
        auto* pPort = dynamic_cast<CPort*>(pPortBase);
        if (pPort && pPort->GetPortName(&portName) && portName == identifier)
        {
            pPort->ReopenPort(nullptr);
            return;
        }
    }
}

// Works in three passes: clean up the stored records, give known devices their own records, then
// place the remaining devices. FALSE means that the lock was not obtained; nothing has changed
// then.
BOOL CUsbDeviceInfoHandling::UpdateDeviceList(const CUsbDeviceInfoList& devices,
                                              const CPortList& openPorts)
{
    CNamedLockScope lock(m_lock, k_LockTimeoutMs);
    if (!lock.IsHeld())
        return FALSE;
    Load();
    const DWORD processId = CurrentProcessId();

    // Openers that are gone free their records, also when their id names another process by
    // now; a record of ours whose device is away is marked so.
    for (const auto& pRecord : m_records)
    {
        if (!IsRecordedProcessRunning(
                {pRecord->openedByProcess, pRecord->openedByProcessStartTime}))
            pRecord->ClearOpener();
        // A record held by another process or instance is left to its holder, who has to see the
        // plugged-in mark change itself in order to reopen its port.
        if (pRecord->IsOpened() && !pRecord->IsOpenedBy(processId, m_instanceKey))
            continue;
        const bool present = std::any_of(devices.begin(), devices.end(), [&](const auto& pDevice) {
            return pDevice->IsSameDevice(*pRecord);
        });
        if (!present)
            pRecord->pluggedIn = 0;
    }

    // Points into the caller's device list, which outlives this call. Unknown devices wait here
    // until every known one has found its record; one placed earlier could take the record of a
    // device further down the list.
    std::vector<const CUsbDeviceInfo*> unmatched;
    for (const auto& pDevice : devices)
    {
        CUsbDeviceInfo* pRecord = nullptr;
        for (const auto& pCandidate : m_records)
        {
            if (pCandidate->IsSameDevice(*pDevice))
            {
                pRecord = pCandidate.get();
                break;
            }
        }
        if (!pRecord)
        {
            unmatched.push_back(pDevice.get());
            continue;
        }
        if (pRecord->IsOpened())
        {
            // Mark 0 on a record of ours means that the device was away and is back, so the port
            // is reopened once. With the mark set nothing is done, which spares a working
            // connection a reopen at each update.
            if (pRecord->IsOpenedBy(processId, m_instanceKey) && !pRecord->pluggedIn)
            {
                pRecord->Update(*pDevice);
                pRecord->pluggedIn = 1;
                ReopenOpenPort(openPorts, pRecord->identifier);
            }
        }
        else
        {
            pRecord->Update(*pDevice);
            pRecord->pluggedIn = 1;
        }
    }

    for (const CUsbDeviceInfo* pDevice : unmatched)
    {
        CUsbDeviceInfo* pRecord = nullptr;
        for (const auto& pCandidate : m_records)
        {
            // A record of another class never takes the device: it would vanish in it.
            const CUsbDeviceInfo& candidate = *pCandidate;
            // An unplugged record is reused before a new one is made, so a replacement device
            // inherits the port name of the one that went away.
            if (!candidate.pluggedIn && typeid(candidate) == typeid(*pDevice))
            {
                pRecord = pCandidate.get();
                break;
            }
        }
        if (!pRecord)
        {
            std::unique_ptr<CUsbDeviceInfo> pNew = pDevice->Clone();
            if (!pNew)
                continue;
            // The name is chosen before the record joins the list, and the next new device already
            // sees it there, so two devices added in one call get different names.
            pNew->identifier = NewIdentifier();
            pNew->pluggedIn = 1;
            pNew->ClearOpener();
            m_records.push_back(std::move(pNew));
        }
        else if (pRecord->IsOpenedBy(processId, m_instanceKey) && pRecord->IsOpened())
        {
            pRecord->Update(*pDevice);
            pRecord->pluggedIn = 1;
            ReopenOpenPort(openPorts, pRecord->identifier);
        }
        else if (!pRecord->IsOpened())
        {
            pRecord->Update(*pDevice);
            pRecord->pluggedIn = 1;
        }
    }
    Save();
    return TRUE;
}

BOOL CUsbDeviceInfoHandling::GetPortNameList(CStringArray* pNames)
{
    if (!pNames)
        return FALSE;
    // Sorts the kept list itself, so the next Save numbers the subkeys in this order. The
    // comparison is by character: "USB10" comes before "USB2".
    std::stable_sort(m_records.begin(), m_records.end(), [](const auto& a, const auto& b) {
        return a->identifier < b->identifier;
    });
    for (const auto& pRecord : m_records)
    {
        // Foreign records are left out, in line with FindFtdiRecord, which would not find a port
        // for them. Names are appended to what pNames holds.
        if (pRecord->IsKindOf("CFtd2xxDeviceInfo"))
            pNames->push_back(pRecord->identifier);
    }
    return TRUE;
}

BOOL CUsbDeviceInfoHandling::FindLocationId(const std::string& portName, DWORD* pLocationId) const
{
    const CFtd2xxDeviceInfo* pRecord = FindFtdiRecord(portName);
    if (!pRecord)
        return FALSE;
    // A null target is allowed; the call then only tells whether the port has a record.
    if (pLocationId)
        *pLocationId = pRecord->locationId;
    return TRUE;
}

BOOL CUsbDeviceInfoHandling::FindSerialNumber(const std::string& portName,
                                              std::string* pSerialNumber) const
{
    const CFtd2xxDeviceInfo* pRecord = FindFtdiRecord(portName);
    if (!pRecord)
        return FALSE;
    if (pSerialNumber)
        *pSerialNumber = pRecord->serialNumber;
    return TRUE;
}

BOOL CUsbDeviceInfoHandling::RefreshRecordFromDevices(const CUsbDeviceInfoList& devices,
                                                      const std::string& portName)
{
    CFtd2xxDeviceInfo* pRecord = FindFtdiRecord(portName);
    if (!pRecord)
        return FALSE;
    for (const auto& pDevice : devices)
    {
        const auto* pFtdi = dynamic_cast<const CFtd2xxDeviceInfo*>(pDevice.get());
        // Matches by serial number alone, since the location id is what may have changed after the
        // device was moved. The first match wins, and the change stays in memory until a Save.
        if (pFtdi && pFtdi->serialNumber == pRecord->serialNumber)
        {
            pRecord->locationId = pFtdi->locationId;
            pRecord->serialNumber = pFtdi->serialNumber;
            pRecord->flags = pFtdi->flags;
            return TRUE;
        }
    }
    return FALSE;
}

// Changes the stored record in place instead of saving the whole list, so the records of other
// ports are not rewritten. TRUE means only that the lock was obtained; a port without a stored
// record is passed over.
BOOL CUsbDeviceInfoHandling::SetOpenedBy(const std::string& portName, BOOL opened)
{
    CNamedLockScope lock(m_lock, k_LockTimeoutMs);
    if (!lock.IsHeld())
        return FALSE;
    CRegistryKey key;
    if (OpenDeviceKeyOfPort(k_RegistryPath, portName, &key, k_FtdiKeyNamePart))
    {
        // Closing writes an empty identity, instance 0 and no module name, so all the opener
        // values are cleared together.
        WriteProcessIdentity(key, k_OpenedByProcessValue, k_OpenedByProcessStartTimeValue,
                             opened ? CurrentProcessIdentity() : SProcessIdentity());
        key.SetDword(k_OpenedByInstanceValue, opened ? m_instanceKey : 0);
        WriteRegistryText(key, k_OpenedByValue, opened ? OwnModuleFileName() : std::string());
    }
    // Brings m_records in line with the store while the lock is still held; changes made only in
    // memory are replaced.
    Load();
    return TRUE;
}
