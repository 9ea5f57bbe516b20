#pragma once
// The device gateways to "TARLO SERIAL V2": ZUNA2 drives and ORIM2 programmable controllers
// ("ZUNA2 P"). Both own an exchange command (0x30001) and a release command (0x30002) of the
// stack, reused for every exchange.

#include <memory>

#include "device/GatewayDCStoPS.h"

class CCommand_PS_TarloSerialV2;

// What the two serial V2 gateways share: their protocol commands and the exchange and release
// steps on them.
class CGatewayDCStoTarloSerialV2 : public CGatewayDCStoPS
{
public:
    ~CGatewayDCStoTarloSerialV2() override;

    BOOL InitSubCommands(CCommandRoot* pCommand) override;
    BOOL ExecuteProtocolCommand(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                HANDLE hTransaction, BYTE opCode, const std::vector<BYTE>& request,
                                BOOL keepLock, std::vector<BYTE>* pReply,
                                CErrorInfo* pErrorInfo) override;
    BOOL ReleaseProtocolLock(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                             HANDLE hTransaction) override;

protected:
    // presetsReply: the exchange hands the caller's reply block to the protocol layer as the
    // size it expects of a frame that announces no data.
    explicit CGatewayDCStoTarloSerialV2(bool presetsReply);

private:
    void CreateProtocolCommands();

    const bool m_presetsReply;
    std::unique_ptr<CCommand_PS_TarloSerialV2> m_pExchangeCommand;
    std::unique_ptr<CCommand_PS_TarloSerialV2> m_pReleaseCommand;
};

class CGatewayZuna2ToTarloSerialV2 : public CGatewayDCStoTarloSerialV2
{
    DECLARE_DYNCREATE(CGatewayZuna2ToTarloSerialV2)

public:
    CGatewayZuna2ToTarloSerialV2();
    ~CGatewayZuna2ToTarloSerialV2() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
};

class CGatewayOrim2ToTarloSerialV2 : public CGatewayDCStoTarloSerialV2
{
    DECLARE_DYNCREATE(CGatewayOrim2ToTarloSerialV2)

public:
    CGatewayOrim2ToTarloSerialV2();
    ~CGatewayOrim2ToTarloSerialV2() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;

protected:
    BOOL ReportsDeviceCodeOnEmptyError() const override { return TRUE; }
};
