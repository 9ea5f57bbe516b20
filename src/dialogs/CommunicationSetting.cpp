/*
 * Stores the values of a communication setting and hands them back through optional out-pointers.
 * Setters assign their fields without checking them, and getters pass each value through CopyOut,
 * so a caller asks only for the parts it needs. The drive record keeps its protocol stack,
 * interface, port and device names in the fields inherited from the base record, so SetNames and
 * the drive setters overwrite each other there and the last call wins. Handles are copied as plain
 * values.
 */
#include "dialogs/CommunicationSetting.h"

namespace
{
// T is deduced from both arguments, so the pointer must point to exactly the field's type; a
// DWORD* for the BYTE node id would not compile. A null target leaves everything as it was.
template <class T>
void CopyOut(T* pTarget, const T& value)
{
    if (pTarget)
        *pTarget = value;
}
} // namespace

void CCommunicationSetting::SetNames(const std::string& virtualDeviceName, const std::string& deviceName,
                                     const std::string& protocolStackName, const std::string& interfaceName,
                                     const std::string& portName)
{
    m_virtualDeviceName = virtualDeviceName;
    m_deviceName = deviceName;
    m_protocolStackName = protocolStackName;
    m_interfaceName = interfaceName;
    m_portName = portName;
}

void CCommunicationSetting::GetNames(std::string* pVirtualDeviceName, std::string* pDeviceName,
                                     std::string* pProtocolStackName, std::string* pInterfaceName,
                                     std::string* pPortName) const
{
    CopyOut(pVirtualDeviceName, m_virtualDeviceName);
    CopyOut(pDeviceName, m_deviceName);
    CopyOut(pProtocolStackName, m_protocolStackName);
    CopyOut(pInterfaceName, m_interfaceName);
    CopyOut(pPortName, m_portName);
}

void CCommunicationSetting::SetBaudrateAndTimeout(DWORD baudrate, DWORD timeout)
{
    m_baudrate = baudrate;
    m_timeout = timeout;
}

void CCommunicationSetting::GetBaudrateAndTimeout(DWORD* pBaudrate, DWORD* pTimeout) const
{
    CopyOut(pBaudrate, m_baudrate);
    CopyOut(pTimeout, m_timeout);
}

// Replaces the handle and the three inherited names together but leaves the baud rate and time-out
// alone; those change only through SetBaudrateAndTimeout.
BOOL CDriveCommunicationSetting::SetCommunication(HANDLE hCommunication, const std::string& protocolStackName,
                                                  const std::string& interfaceName, const std::string& portName)
{
    m_hCommunication = hCommunication;
    m_protocolStackName = protocolStackName;
    m_interfaceName = interfaceName;
    m_portName = portName;
    return TRUE;
}

BOOL CDriveCommunicationSetting::GetCommunication(HANDLE* phCommunication, std::string* pProtocolStackName,
                                                  std::string* pInterfaceName, std::string* pPortName) const
{
    CopyOut(phCommunication, m_hCommunication);
    CopyOut(pProtocolStackName, m_protocolStackName);
    CopyOut(pInterfaceName, m_interfaceName);
    CopyOut(pPortName, m_portName);
    return TRUE;
}

// The names, not the handle, decide what IsGateway reports: a stack name with an empty device name
// still counts as no gateway, whatever hGateway is.
BOOL CDriveCommunicationSetting::SetGateway(HANDLE hGateway, const std::string& gatewayProtocolStackName,
                                            const std::string& gatewayDeviceName)
{
    m_hGateway = hGateway;
    m_gatewayProtocolStackName = gatewayProtocolStackName;
    m_gatewayDeviceName = gatewayDeviceName;
    return TRUE;
}

BOOL CDriveCommunicationSetting::GetGateway(HANDLE* phGateway, std::string* pGatewayProtocolStackName,
                                            std::string* pGatewayDeviceName) const
{
    CopyOut(phGateway, m_hGateway);
    CopyOut(pGatewayProtocolStackName, m_gatewayProtocolStackName);
    CopyOut(pGatewayDeviceName, m_gatewayDeviceName);
    return TRUE;
}

// After this call GetNames returns the new device name but still the base record's old virtual
// device name; only GetDevice returns the one given here.
BOOL CDriveCommunicationSetting::SetDevice(HANDLE hDevice, const std::string& virtualDeviceName,
                                           const std::string& deviceName, BYTE nodeId)
{
    m_hDevice = hDevice;
    m_deviceVirtualDeviceName = virtualDeviceName;
    m_deviceName = deviceName;
    m_nodeId = nodeId;
    return TRUE;
}

BOOL CDriveCommunicationSetting::GetDevice(HANDLE* phDevice, std::string* pVirtualDeviceName,
                                           std::string* pDeviceName, BYTE* pNodeId) const
{
    CopyOut(phDevice, m_hDevice);
    CopyOut(pVirtualDeviceName, m_deviceVirtualDeviceName);
    CopyOut(pDeviceName, m_deviceName);
    CopyOut(pNodeId, m_nodeId);
    return TRUE;
}

// Until the first call the getter below returns the defaults, 1000000 and 500. These values are
// separate from the base record's baud rate and time-out, which start at 0.
BOOL CDriveCommunicationSetting::SetGatewayBaudrateAndTimeout(DWORD baudrate, DWORD timeout)
{
    m_gatewayBaudrate = baudrate;
    m_gatewayTimeout = timeout;
    return TRUE;
}

BOOL CDriveCommunicationSetting::GetGatewayBaudrateAndTimeout(DWORD* pBaudrate, DWORD* pTimeout) const
{
    CopyOut(pBaudrate, m_gatewayBaudrate);
    CopyOut(pTimeout, m_gatewayTimeout);
    return TRUE;
}
