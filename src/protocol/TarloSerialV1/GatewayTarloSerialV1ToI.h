#pragma once
// The protocol gateways of "TARLO_RS232": a request frame goes out in two acknowledged steps
// (op-code, then the rest) and the answer frame comes back the same way, acknowledged by the PC
// (see SerialV1Frame.h). The base runs the exchange; the RS-232 leaf moves the bytes with the
// interface commands "RS232 WriteData" and "RS232 ReadData".
//
// Commands: 0x10001 "Tarlo Serial V1 Protocol" (request and answer; "KeepLock" 1 keeps the
// gateway lock for the next exchange of the thread), 0x10002 "Tarlo Serial V1 SendFrame" (request
// only, always frees the lock), 0x10003 "Tarlo Serial V1 Abort Protocol" (frees the lock).

#include <vector>

#include "commands/CommandIds.h"
#include "protocol/GatewaySerialToI.h"
#include "protocol/TarloSerialV1/SerialV1Frame.h"

class CErrorInfo;

class CGatewayTarloSerialV1ToI
    : public TGatewaySerialStack<CGatewayTarloSerialV1ToI, CTarloSerialV1Frame, CTarloSerialV1Frame>
{
    DECLARE_DYNCREATE(CGatewayTarloSerialV1ToI)

public:
    virtual BOOL ProcessProtocol(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                 HANDLE hLowerHandle, HANDLE hTransaction);
    virtual BOOL ProcessSendFrame(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                  HANDLE hLowerHandle, HANDLE hTransaction);

    // The request: pads the data (which the caller gets back), reports Len-1 and CRC.
    BOOL SendFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, HANDLE hTransaction,
                   BYTE opCode, BYTE* pLenMinus1, std::vector<BYTE>* pData, WORD* pCrc,
                   CErrorInfo* pErrorInfo);
    // The answer, waited for at most timeoutMs (0: one read, bounded by the port's time-out).
    BOOL ReceiveFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, HANDLE hTransaction,
                      BYTE* pOpCode, BYTE* pLenMinus1, std::vector<BYTE>* pData, WORD* pCrc,
                      DWORD timeoutMs, CErrorInfo* pErrorInfo);

private:
    friend TGatewaySerialStack;
    using Self = CGatewayTarloSerialV1ToI;
    static constexpr TCommandRow<Self> k_Commands[] = {
        {CommandIds::Ps::k_TarloSerialV1Protocol, &Self::ProcessProtocol},
        {CommandIds::Ps::k_TarloSerialV1SendFrame, &Self::ProcessSendFrame},
        {CommandIds::Ps::k_TarloSerialV1AbortProtocol, &Self::ProcessAbortProtocol},
    };
};

class CGatewayTarloSerialV1ToRS232
    : public TGatewayToRS232<CGatewayTarloSerialV1ToRS232, CGatewayTarloSerialV1ToI>
{
    DECLARE_DYNCREATE(CGatewayTarloSerialV1ToRS232)

public:
    CGatewayTarloSerialV1ToRS232();
};
