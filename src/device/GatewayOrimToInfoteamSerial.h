#pragma once
// The device gateway of the first programmable controller, ORIM ("ZUNA P"), to its own serial
// protocol "INFOTEAM SERIAL". Object, segment, CAN and LSS services travel as packages of type
// 0xF1 with an op-code; most begin with the port number of the controller's CAN network. The
// controller services Login, Logout and SetState are plain packages without op-code, answered
// with a status byte.

#include <memory>

#include "device/GatewayDCStoPS.h"

class CCommand_PS_InfoteamSerial;

class CGatewayOrimToInfoteamSerial : public CGatewayDCStoPS
{
    DECLARE_DYNCREATE(CGatewayOrimToInfoteamSerial)

public:
    CGatewayOrimToInfoteamSerial();
    ~CGatewayOrimToInfoteamSerial() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

    BOOL ExecuteProtocolCommand(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                HANDLE hTransaction, BYTE opCode, const std::vector<BYTE>& request,
                                BOOL keepLock, std::vector<BYTE>* pReply,
                                CErrorInfo* pErrorInfo) override;
    BOOL ReleaseProtocolLock(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                             HANDLE hTransaction) override;
    // A plain package on the service command, without op-code, with the given time-out.
    BOOL ExecuteServicePackage(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                               HANDLE hTransaction, LONG timeout, const std::vector<BYTE>& request,
                               std::vector<BYTE>* pReply, CErrorInfo* pErrorInfo);

protected:
    DWORD GetBadReplySizeErrorCode() const override;

private:
    void CreateProtocolCommands();
    BOOL ExecuteControllerService(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                  HANDLE hLowerHandle, HANDLE hTransaction,
                                  const std::vector<BYTE>& request);

    std::unique_ptr<CCommand_PS_InfoteamSerial> m_pExchangeCommand;
    std::unique_ptr<CCommand_PS_InfoteamSerial> m_pReleaseCommand;
    std::unique_ptr<CCommand_PS_InfoteamSerial> m_pServiceCommand;
    std::unique_ptr<CCommand_PS_InfoteamSerial> m_pSendChunkCommand;
    std::unique_ptr<CCommand_PS_InfoteamSerial> m_pReceiveDataCommand;
};
