#pragma once
// What the middle classes of the drives ZUNA2 and ZUNA share: objects addressed by node id, the
// object transfer over their kept device commands (CObjectTransfer) and the device's bit rate
// setting. Each family adds its own transfers, waits (its row) and device services.

#include "virtual/GatewayVCStoFamily.h"
#include "virtual/ObjectTransfer.h"

class CGatewayVCStoDrive : public CGatewayVCStoFamily
{
public:
    ~CGatewayVCStoDrive() override;

    BOOL WriteExpedited(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                        BYTE subIndex, const void* pData, DWORD length,
                        CErrorInfo* pErrorInfo) override;
    // 0x2001:00 through the CAN tables over "CANopen", 0x2002:00 through the RS-232 table over
    // "RS232"; any other pairing fails without an error. A rate that no table lists is refused
    // with 0x1000000C before anything is written.
    BOOL GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD* pBitrate,
                          CErrorInfo* pErrorInfo) override;
    BOOL SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD bitrate,
                          CErrorInfo* pErrorInfo) override;

    CObjectTransfer& ObjectTransfer() { return m_transfer; }

protected:
    // The layer-3 "NodeId" of the command, else of the device handle.
    BOOL LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress& address,
                       CErrorInfo* pErrorInfo) override;

    // The family's row, and the commands of the object transfer of its command class.
    CGatewayVCStoDrive(const SFamilyRow& row, CKeptCommands::Commands commands);

private:
    CObjectTransfer m_transfer;
};
