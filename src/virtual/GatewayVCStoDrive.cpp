#include "virtual/GatewayVCStoDrive.h"

#include <vector>

#include "core/CommandRoot.h"
#include "virtual/DeviceSettingAccess.h"

CGatewayVCStoDrive::CGatewayVCStoDrive(const SObjectAccessTraits& traits,
                                       CObjectTransfer::Commands commands)
    : CDeviceObjectAccess(*this, traits), m_transfer(*this, *this, std::move(commands))
{
}

CGatewayVCStoDrive::~CGatewayVCStoDrive() = default;

BOOL CGatewayVCStoDrive::InitSubCommands(CCommandRoot* pCommand)
{
    return HandLayerParametersDownWith(pCommand, {});
}

BOOL CGatewayVCStoDrive::HandLayerParametersDownWith(
    CCommandRoot* pCommand, std::initializer_list<CCommandRoot*> familyCommands)
{
    std::vector<CCommandRoot*> commands(familyCommands);
    const auto kept = m_transfer.All();
    commands.insert(commands.end(), kept.begin(), kept.end());
    return HandLayerParametersDown(pCommand, commands);
}

BOOL CGatewayVCStoDrive::LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                       SObjectAddress& address, CErrorInfo* pErrorInfo)
{
    return GetNodeId(pCommand, call.pManager, call.hDevice, &address.nodeId, pErrorInfo);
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
