#pragma once
// One complete communication setting as the communication searches carry it: what a caller
// wants (an empty name matches every name), each candidate a worker tries, the setting open
// when a search starts and the one it found.
//
// CCommunicationSetting names a virtual device over a protocol stack on an interface port with
// its baud rate and time-out. CDriveCommunicationSetting adds the handles that the layered
// searches open one by one (communication, gateway over a device, the device) and the node id
// under which the device answered. The handles belong to the layer managers that issued them:
// a record carries their values and never opens or closes anything.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CCommunicationSetting
{
public:
    CCommunicationSetting() = default;
    CCommunicationSetting(const CCommunicationSetting&) = default;
    virtual ~CCommunicationSetting() = default;
    CCommunicationSetting& operator=(const CCommunicationSetting& other) = default;

    void SetNames(const std::string& virtualDeviceName, const std::string& deviceName,
                  const std::string& protocolStackName, const std::string& interfaceName,
                  const std::string& portName);
    // Each name whose out-pointer is not null.
    void GetNames(std::string* pVirtualDeviceName, std::string* pDeviceName, std::string* pProtocolStackName,
                  std::string* pInterfaceName, std::string* pPortName) const;
    // The communication's bit/s and ms.
    void SetBaudrateAndTimeout(DWORD baudrate, DWORD timeout);
    void GetBaudrateAndTimeout(DWORD* pBaudrate, DWORD* pTimeout) const;

protected:
    std::string m_virtualDeviceName;
    std::string m_deviceName;
    std::string m_protocolStackName;
    std::string m_interfaceName;
    std::string m_portName;
    DWORD m_baudrate = 0;
    DWORD m_timeout = 0;
};

class CDriveCommunicationSetting : public CCommunicationSetting
{
public:
    static constexpr DWORD defaultGatewayBaudrate = 1000000;
    static constexpr DWORD defaultGatewayTimeout = 500;

    CDriveCommunicationSetting() = default;
    CDriveCommunicationSetting(const CDriveCommunicationSetting&) = default;
    ~CDriveCommunicationSetting() override = default;
    CDriveCommunicationSetting& operator=(const CDriveCommunicationSetting& other) = default;

    // Every accessor returns TRUE; null out-pointers are skipped.
    BOOL SetCommunication(HANDLE hCommunication, const std::string& protocolStackName,
                          const std::string& interfaceName, const std::string& portName);
    BOOL GetCommunication(HANDLE* phCommunication, std::string* pProtocolStackName, std::string* pInterfaceName,
                          std::string* pPortName) const;
    BOOL SetGateway(HANDLE hGateway, const std::string& gatewayProtocolStackName,
                    const std::string& gatewayDeviceName);
    BOOL GetGateway(HANDLE* phGateway, std::string* pGatewayProtocolStackName,
                    std::string* pGatewayDeviceName) const;
    // The virtual device name goes into this record's own field, the device name into the base
    // record's: the base record's virtual device name is not used by a drive record.
    BOOL SetDevice(HANDLE hDevice, const std::string& virtualDeviceName, const std::string& deviceName,
                   BYTE nodeId);
    BOOL GetDevice(HANDLE* phDevice, std::string* pVirtualDeviceName, std::string* pDeviceName,
                   BYTE* pNodeId) const;
    BOOL SetGatewayBaudrateAndTimeout(DWORD baudrate, DWORD timeout);
    BOOL GetGatewayBaudrateAndTimeout(DWORD* pBaudrate, DWORD* pTimeout) const;

    // Both gateway names are given: the setting describes a device behind a gateway.
    bool IsGateway() const { return !m_gatewayProtocolStackName.empty() && !m_gatewayDeviceName.empty(); }

private:
    BYTE m_nodeId = 0;
    std::string m_gatewayDeviceName;
    std::string m_gatewayProtocolStackName;
    std::string m_deviceVirtualDeviceName;
    DWORD m_gatewayBaudrate = defaultGatewayBaudrate;
    DWORD m_gatewayTimeout = defaultGatewayTimeout;
    HANDLE m_hCommunication = nullptr;
    HANDLE m_hDevice = nullptr;
    HANDLE m_hGateway = nullptr;
};

// Whether a setting that answered may be handed over, that is whether the caller can report it:
// one refused ends the search as one that found nothing, with every handle it opened closed.
using FoundSettingCheck = std::function<bool(const CDriveCommunicationSetting&)>;

// The candidates of a search dialog, in search order; the list owns its records.
using CDriveCommunicationSettingList = std::vector<std::unique_ptr<CDriveCommunicationSetting>>;
using CCommunicationSettingList = std::vector<std::unique_ptr<CCommunicationSetting>>;
