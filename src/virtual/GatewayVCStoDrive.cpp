#include "virtual/GatewayVCStoDrive.h"

#include "virtual/DeviceSettingAccess.h"

CGatewayVCStoDrive::CGatewayVCStoDrive(const SObjectAccessTraits& traits,
                                       CKeptCommands::Commands commands)
    : CGatewayVCStoFamily(traits, std::move(commands)), m_transfer(*this, *this, m_kept)
{
}

CGatewayVCStoDrive::~CGatewayVCStoDrive() = default;

BOOL CGatewayVCStoDrive::LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                       SObjectAddress& address, CErrorInfo* pErrorInfo)
{
    return GetNodeId(pCommand, call.pManager, call.hDevice, &address.nodeId, pErrorInfo);
}

BOOL CGatewayVCStoDrive::WriteExpedited(const SDeviceCall& call, const SObjectAddress& address,
                                        WORD index, BYTE subIndex, const void* pData,
                                        DWORD length, CErrorInfo* pErrorInfo)
{
    return m_transfer.DCS_WriteObject(call, address.nodeId, index, subIndex, pData, length,
                                      pErrorInfo);
}

BOOL CGatewayVCStoDrive::SendCANFrame(const SDeviceCall& call, const SObjectAddress&, WORD cobId,
                                      WORD length, const void* pData, CErrorInfo* pErrorInfo)
{
    return m_transfer.DCS_SendCANFrame(call, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoDrive::RequestCANFrame(const SDeviceCall& call, const SObjectAddress&,
                                         WORD cobId, WORD length, void* pData,
                                         CErrorInfo* pErrorInfo)
{
    return m_transfer.DCS_RequestCANFrame(call, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoDrive::ReadCANFrame(const SDeviceCall& call, const SObjectAddress&, WORD cobId,
                                      WORD length, void* pData, DWORD timeout,
                                      CErrorInfo* pErrorInfo)
{
    return m_transfer.DCS_ReadCANFrame(call, cobId, length, timeout, pData, pErrorInfo);
}

BOOL CGatewayVCStoDrive::SendNMTService(const SDeviceCall& call, const SObjectAddress&,
                                        WORD nodeIdentifier, WORD commandSpecifier,
                                        CErrorInfo* pErrorInfo)
{
    return m_transfer.DCS_SendNMTService(call, nodeIdentifier, commandSpecifier, pErrorInfo);
}

BOOL CGatewayVCStoDrive::SendLSSFrame(const SDeviceCall& call, const SObjectAddress&,
                                      const void* pData, DWORD length, CErrorInfo* pErrorInfo)
{
    return m_transfer.DCS_SendLSSFrame(call, pData, length, pErrorInfo);
}

BOOL CGatewayVCStoDrive::ReadLSSFrame(const SDeviceCall& call, const SObjectAddress&,
                                      WORD timeout, void* pData, DWORD length,
                                      CErrorInfo* pErrorInfo)
{
    return m_transfer.DCS_ReadLSSFrame(call, timeout, pData, length, pErrorInfo);
}

BOOL CGatewayVCStoDrive::GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                          DWORD* pBitrate, CErrorInfo* pErrorInfo)
{
    return DeviceBitrate::Read(*this, call, address, pBitrate, pErrorInfo);
}

BOOL CGatewayVCStoDrive::SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                          DWORD bitrate, CErrorInfo* pErrorInfo)
{
    return DeviceBitrate::Write(*this, call, address, bitrate, pErrorInfo);
}
