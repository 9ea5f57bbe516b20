#pragma once
// The protocol gateways of "INFOTEAM SERIAL": a request package goes out as one frame that the
// controller acknowledges (0xF0, or 0x0F for "again", up to three tries), and the answer frame
// comes back, acknowledged by the PC, which asks twice at most for a damaged one to be repeated
// (see InfoteamSerialFrame.h). The base runs the exchanges; the RS-232 leaf moves the bytes with
// the interface commands "RS232 WriteData" and "RS232 ReadData".
//
// Commands: 0x20001 (a plain package and its answer), 0x20002 (package type, op-code and data,
// answer of at most 256 bytes; "KeepLock" 1 keeps the gateway lock), 0x20003 (abort: frees the
// lock), 0x20004 (send only), 0x20005 (receive only). The input "Checksum" is not read: the
// gateway computes it and writes it back.

#include <vector>

#include "protocol/GatewaySerialToI.h"
#include "protocol/InfoteamSerial/InfoteamSerialCommands.h"
#include "protocol/InfoteamSerial/InfoteamSerialFrame.h"

class CErrorInfo;

class CGatewayInfoteamSerialToI
    : public TGatewaySerialStack<CGatewayInfoteamSerialToI, CInfoteamSerialSendingFrame,
                                 CInfoteamSerialReceivingFrame>
{
    DECLARE_DYNCREATE(CGatewayInfoteamSerialToI)

public:
    BOOL SendFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, HANDLE hTransaction,
                   const InfoteamSerialRequest& request, DWORD* pChecksum, CErrorInfo* pErrorInfo);
    // The answer, no longer than largestAccepted, waited for at most timeoutMs per try (0: one
    // read, bounded by the port's own time-out).
    BOOL ReceiveFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, HANDLE hTransaction,
                      DWORD largestAccepted, DWORD* pPackageSize, DWORD* pChecksum,
                      std::vector<BYTE>* pPayload, DWORD timeoutMs, CErrorInfo* pErrorInfo);

private:
    // A plain package sent, its answer received, or both.
    template <bool send, bool receive>
    BOOL ProcessPackage(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction);
    BOOL ProcessOperation(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                          HANDLE hLowerHandle, HANDLE hTransaction);

    friend TGatewaySerialStack;
    using Self = CGatewayInfoteamSerialToI;
    static constexpr TCommandRow<Self> k_Commands[] = {
        {InfoteamCommand::k_InfoteamSerialProtocolPackage, &Self::ProcessPackage<true, true>},
        {InfoteamCommand::k_InfoteamSerialProtocolOperation, &Self::ProcessOperation},
        {InfoteamCommand::k_InfoteamSerialAbortProtocol, &Self::ProcessAbortProtocol},
        {InfoteamCommand::k_InfoteamSerialProtocolSendChunk, &Self::ProcessPackage<true, false>},
        {InfoteamCommand::k_InfoteamSerialProtocolReceiveData, &Self::ProcessPackage<false, true>},
    };
};

class CGatewayInfoteamSerialToRS232
    : public TGatewayToRS232<CGatewayInfoteamSerialToRS232, CGatewayInfoteamSerialToI>
{
    DECLARE_DYNCREATE(CGatewayInfoteamSerialToRS232)

public:
    CGatewayInfoteamSerialToRS232();
};
