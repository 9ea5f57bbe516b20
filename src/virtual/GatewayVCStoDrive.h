#pragma once
// What the middle classes of the drives ZUNA2 and ZUNA share: objects addressed by node id, the
// object transfer over their kept device commands (CObjectTransfer), the raw CAN frames, NMT and
// LSS services through those commands, and the device's bit rate setting. Each family adds its
// own transfers, waits (a traits row) and device services.

#include "virtual/GatewayVCStoFamily.h"
#include "virtual/ObjectTransfer.h"

class CGatewayVCStoDrive : public CGatewayVCStoFamily
{
public:
    ~CGatewayVCStoDrive() override;

    BOOL WriteExpedited(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                        BYTE subIndex, const void* pData, DWORD length,
                        CErrorInfo* pErrorInfo) override;
    BOOL SendCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId, WORD length,
                      const void* pData, CErrorInfo* pErrorInfo) override;
    BOOL RequestCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId,
                         WORD length, void* pData, CErrorInfo* pErrorInfo) override;
    BOOL ReadCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId, WORD length,
                      void* pData, DWORD timeout, CErrorInfo* pErrorInfo) override;
    BOOL SendNMTService(const SDeviceCall& call, const SObjectAddress& bus, WORD nodeIdentifier,
                        WORD commandSpecifier, CErrorInfo* pErrorInfo) override;
    BOOL SendLSSFrame(const SDeviceCall& call, const SObjectAddress& bus, const void* pData,
                      DWORD length, CErrorInfo* pErrorInfo) override;
    BOOL ReadLSSFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD timeout,
                      void* pData, DWORD length, CErrorInfo* pErrorInfo) override;
    // 0x2001:00 through the CAN tables over "CANopen", 0x2002:00 through the RS-232 table over
    // "RS232"; any other pairing fails without an error. A rate that no table lists is refused
    // with 0x1000000C before anything is written.
    BOOL GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD* pBitrate,
                          CErrorInfo* pErrorInfo) override;
    BOOL SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD bitrate,
                          CErrorInfo* pErrorInfo) override;

    // The object transfer and the CAN frame, NMT and LSS commands.
    CObjectTransfer& ObjectTransfer() { return m_transfer; }

protected:
    // The layer-3 "NodeId" of the command, else of the device handle.
    BOOL LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress& address,
                       CErrorInfo* pErrorInfo) override;

    // The family's waits, and the commands of the object transfer of its command class.
    CGatewayVCStoDrive(const SObjectAccessTraits& traits, CKeptCommands::Commands commands);

private:
    CObjectTransfer m_transfer;
};
