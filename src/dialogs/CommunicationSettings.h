#pragma once
// The settings records that the connection dialogs work on. Before a dialog opens, its manager
// asks the layer manager for every name selection once and keeps the answers as a flat list of
// records, each carrying the whole path of names down to a port; the dialog then fills and
// cascades its lists from a copy of that list alone. Names compare exactly.

#include <memory>
#include <string>
#include <vector>

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

// One baud rate with the time-out that goes with it.
class CProtocolStackSettings : public CObject
{
public:
    CProtocolStackSettings() = default;
    CProtocolStackSettings(const CProtocolStackSettings&) = default;
    CProtocolStackSettings& operator=(const CProtocolStackSettings&) = default;

    void Init(DWORD baudrate, DWORD timeout);
    DWORD GetBaudrate() const { return m_baudrate; }
    DWORD GetTimeout() const { return m_timeout; }
    // The baud rate as "%i", written into text and returned.
    std::string& GetBaudrateText(std::string& text) const;

private:
    DWORD m_baudrate = 0;
    DWORD m_timeout = 0;
};

// The list owns its elements; a null element may be handed in and is skipped when copied.
using CProtocolStackSettingsList = std::vector<std::unique_ptr<CProtocolStackSettings>>;

// A device that can serve as a gateway, with the protocol stack behind it.
class CGatewaySettings : public CObject
{
public:
    CGatewaySettings() = default;
    CGatewaySettings(const CGatewaySettings&) = default;
    CGatewaySettings& operator=(const CGatewaySettings&) = default;

    void Init(const std::string& gatewayName, const std::string& protocolStackName);
    std::string GetGatewayName() const { return m_gatewayName; }
    std::string GetProtocolStackName() const { return m_protocolStackName; }

private:
    // A blank, not the empty text: a fresh record matches no lookup for a missing level.
    std::string m_gatewayName = " ";
    std::string m_protocolStackName = " ";
};

using CGatewaySettingsList = std::vector<std::unique_ptr<CGatewaySettings>>;

// One leaf of the tree: the names down to a port and the baud rates the port offers. A leaf
// may end early with empty lower names where a level offers no children.
class CDeviceSettings : public CObject
{
public:
    CDeviceSettings() = default;
    CDeviceSettings(const CDeviceSettings& other) : CObject() { *this = other; }
    CDeviceSettings& operator=(const CDeviceSettings& other);

    void Init(const std::string& virtualDeviceName, const std::string& deviceName,
              const std::string& protocolStackName, const std::string& interfaceName,
              const std::string& portName);
    std::string GetVirtualDeviceName() const { return m_virtualDeviceName; }
    std::string GetDeviceName() const { return m_deviceName; }
    std::string GetProtocolStackName() const { return m_protocolStackName; }
    std::string GetInterfaceName() const { return m_interfaceName; }
    std::string GetPortName() const { return m_portName; }

    // FALSE for a null pointer.
    BOOL SetDefaultProtocolStackSettings(const CProtocolStackSettings* pSettings);
    BOOL GetDefaultProtocolStackSettings(CProtocolStackSettings* pSettings) const;
    // The list takes ownership; null is ignored.
    void AddProtocolStackSettings(std::unique_ptr<CProtocolStackSettings> pSettings);
    // The record's own list, not a copy; FALSE for a null argument.
    BOOL GetProtocolStackSettingsList(const CProtocolStackSettingsList** ppList) const;
    // Replaces the list by copies of the source's non-null elements; null leaves it empty.
    void SetProtocolStackSettingsList(const CProtocolStackSettingsList* pSource);

private:
    std::string m_virtualDeviceName = " ";
    std::string m_deviceName = " ";
    std::string m_protocolStackName = " ";
    std::string m_interfaceName = " ";
    std::string m_portName = " ";
    CProtocolStackSettings m_defaultSettings;
    CProtocolStackSettingsList m_baudrates;
};

using CDeviceSettingsList = std::vector<std::unique_ptr<CDeviceSettings>>;

// Copies of the non-null records of a list, in order; a null list gives an empty one.
CDeviceSettingsList CopySettingsList(const CDeviceSettingsList* pSource);
CGatewaySettingsList CopySettingsList(const CGatewaySettingsList* pSource);

// Appends a record of these names to the tree (lower levels that offer nothing are empty names).
CDeviceSettings* AppendDeviceSettings(CDeviceSettingsList& tree, const std::string& virtualDeviceName,
                                      const std::string& deviceName, const std::string& protocolStackName,
                                      const std::string& interfaceName, const std::string& portName);
// Gives a port's record its default baud rate and time-out and the baud rates it offers, each
// with the time-out the dialogs apply.
void SetPortBaudrates(CDeviceSettings& record, DWORD defaultBaudrate, DWORD defaultTimeout,
                      const CDWordArray& baudrates, DWORD appliedTimeout);
