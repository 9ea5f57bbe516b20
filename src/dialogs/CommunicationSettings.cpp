/*
 * Builds and copies the lists of settings records that the dialogs choose from. A search for names
 * appends one record per path with AppendDeviceSettings, then SetPortBaudrates gives it a default
 * and its offered rates. Lists own their records through unique_ptr, so copying one means cloning
 * its elements, which CopyOwned does for all the list types here. Copying a device record also
 * clones its list of baud rates, so a copied tree shares no record with its source.
 */
#include "dialogs/CommunicationSettings.h"

#include "platform/StringFormat.h"

namespace
{
// Null elements are dropped, not kept as gaps: a source of A, null, B gives A, B, so a position in
// the copy can differ from the one in the source. Elements are cloned as T itself, so anything a
// class derived from T adds would be lost.
template <class T>
std::vector<std::unique_ptr<T>> CopyOwned(const std::vector<std::unique_ptr<T>>* pSource)
{
    std::vector<std::unique_ptr<T>> copy;
    if (pSource)
        for (const auto& pElement : *pSource)
            if (pElement)
                copy.push_back(std::make_unique<T>(*pElement));
    return copy;
}
} // namespace

void CProtocolStackSettings::Init(DWORD baudrate, DWORD timeout)
{
    m_baudrate = baudrate;
    m_timeout = timeout;
}

std::string& CProtocolStackSettings::GetBaudrateText(std::string& text) const
{
    text = FormatString("%i", static_cast<int>(m_baudrate));
    return text;
}

void CGatewaySettings::Init(const std::string& gatewayName, const std::string& protocolStackName)
{
    m_gatewayName = gatewayName;
    m_protocolStackName = protocolStackName;
}

// Written by hand because a list of unique_ptr cannot be copied by default. The copy constructor
// runs through here too, so a field added to the record must also be assigned here or copies will
// miss it.
CDeviceSettings& CDeviceSettings::operator=(const CDeviceSettings& other)
{
    if (this == &other)
        return *this;
    Init(other.m_virtualDeviceName, other.m_deviceName, other.m_protocolStackName, other.m_interfaceName,
         other.m_portName);
    SetProtocolStackSettingsList(&other.m_baudrates);
    m_defaultSettings = other.m_defaultSettings;
    return *this;
}

void CDeviceSettings::Init(const std::string& virtualDeviceName, const std::string& deviceName,
                           const std::string& protocolStackName, const std::string& interfaceName,
                           const std::string& portName)
{
    m_virtualDeviceName = virtualDeviceName;
    m_deviceName = deviceName;
    m_protocolStackName = protocolStackName;
    m_interfaceName = interfaceName;
    m_portName = portName;
}

BOOL CDeviceSettings::SetDefaultProtocolStackSettings(const CProtocolStackSettings* pSettings)
{
    if (!pSettings)
        return FALSE;
    m_defaultSettings = *pSettings;
    return TRUE;
}

BOOL CDeviceSettings::GetDefaultProtocolStackSettings(CProtocolStackSettings* pSettings) const
{
    if (!pSettings)
        return FALSE;
    *pSettings = m_defaultSettings;
    return TRUE;
}

void CDeviceSettings::AddProtocolStackSettings(std::unique_ptr<CProtocolStackSettings> pSettings)
{
    if (pSettings)
        m_baudrates.push_back(std::move(pSettings));
}

// The pointer refers to the member itself, so it is valid as long as the record lives, but
// pointers to elements end when the list is replaced.
BOOL CDeviceSettings::GetProtocolStackSettingsList(const CProtocolStackSettingsList** ppList) const
{
    if (!ppList)
        return FALSE;
    *ppList = &m_baudrates;
    return TRUE;
}

void CDeviceSettings::SetProtocolStackSettingsList(const CProtocolStackSettingsList* pSource)
{
    // Copied before the own list is replaced, so a record's own list may be the source.
    CProtocolStackSettingsList copy = CopyOwned(pSource);
    m_baudrates = std::move(copy);
}

CDeviceSettingsList CopySettingsList(const CDeviceSettingsList* pSource)
{
    return CopyOwned(pSource);
}

CGatewaySettingsList CopySettingsList(const CGatewaySettingsList* pSource)
{
    return CopyOwned(pSource);
}

CDeviceSettings* AppendDeviceSettings(CDeviceSettingsList& tree, const std::string& virtualDeviceName,
                                      const std::string& deviceName, const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName)
{
    auto record = std::make_unique<CDeviceSettings>();
    record->Init(virtualDeviceName, deviceName, protocolStackName, interfaceName, portName);
    tree.push_back(std::move(record));
    // The local pointer is empty after the move, so the address is read back from the tree. The
    // tree keeps ownership; the address survives further appends, because growing the vector moves
    // only the unique_ptrs and not the records.
    return tree.back().get();
}

// Rates 125000 and 250000 with an applied time-out of 500 become the pairs 125000/500 and
// 250000/500, while the default pair keeps defaultTimeout. Rates are appended, so a second call on
// the same record lists them twice.
void SetPortBaudrates(CDeviceSettings& record, DWORD defaultBaudrate, DWORD defaultTimeout,
                      const CDWordArray& baudrates, DWORD appliedTimeout)
{
    CProtocolStackSettings defaults;
    defaults.Init(defaultBaudrate, defaultTimeout);
    record.SetDefaultProtocolStackSettings(&defaults);
    for (DWORD rate : baudrates)
    {
        auto settings = std::make_unique<CProtocolStackSettings>();
        settings->Init(rate, appliedTimeout);
        record.AddProtocolStackSettings(std::move(settings));
    }
}
