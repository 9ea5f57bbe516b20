#pragma once
// The device gateways to "TARLO SERIAL V2": ZUNA2 drives and ORIM2 programmable controllers
// ("ZUNA2 P"). Both own an exchange command (0x30001) and a release command (0x30002) of the
// stack, reused for every exchange.

#include "device/GatewayDCStoTarlo.h"

// The serial V2 stack's commands for the two gateways.
class CGatewayDCStoTarloSerialV2 : public CGatewayDCStoTarlo
{
protected:
    explicit CGatewayDCStoTarloSerialV2(bool presetsReply);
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
