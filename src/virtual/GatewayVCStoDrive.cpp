/*
 * Connects the object access of the node-addressed drives to what does the work. The address
 * lookup fills in the node id, which expedited writes then pass to the object transfer, while the
 * bit rate calls go to DeviceBitrate with this gateway as their object access.
 */
#include "virtual/GatewayVCStoDrive.h"

#include "virtual/DeviceSettingAccess.h"

// The base is built before m_transfer and has by then moved the commands into m_kept. The transfer
// must therefore be given m_kept; commands is already moved from.
CGatewayVCStoDrive::CGatewayVCStoDrive(const SFamilyRow& row, CKeptCommands::Commands commands)
    : CGatewayVCStoFamily(row, std::move(commands)), m_transfer(*this, *this, m_kept)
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
