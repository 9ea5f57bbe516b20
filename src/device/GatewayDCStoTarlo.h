#pragma once
// What the gateways of both TARLO serial protocols share: an exchange command of their stack,
// whose parameters are the fields of a frame, and a release command, both reused for every
// exchange, with the exchange and release steps on them.

#include <memory>

#include "device/GatewayDCStoPS.h"

class CCommand_PS;

class CGatewayDCStoTarlo : public CGatewayDCStoPS
{
public:
    ~CGatewayDCStoTarlo() override;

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
    CGatewayDCStoTarlo(std::unique_ptr<CCommand_PS> pExchangeCommand,
                       std::unique_ptr<CCommand_PS> pReleaseCommand, bool presetsReply);

    // The request's op-code and data; length and CRC 0, for the protocol layer to fill in.
    static void SetRequest(CCommandRoot* pCommand, BYTE opCode, const std::vector<BYTE>& request);

    const std::unique_ptr<CCommand_PS> m_pExchangeCommand;
    const std::unique_ptr<CCommand_PS> m_pReleaseCommand;

private:
    const bool m_presetsReply;
};
