#pragma once
// The device gateways to "TARLO_RS232", the first serial protocol: ZUNA2 drives and ZUNA drives
// of the first generation. Both own an exchange command (0x10001), a send command (0x10002, a
// frame without an answer) and a release command (0x10003) of the stack, reused for every
// exchange. NMT, CAN and LSS frames are sent without awaiting an answer; a reply of the wrong
// size is 0x31000003. ZUNA adds the first generation's object services, whose requests and
// replies are 16-bit words.

#include <memory>

#include "device/GatewayDCStoTarlo.h"

class CGatewayDCStoTarloSerialV1 : public CGatewayDCStoTarlo
{
public:
    ~CGatewayDCStoTarloSerialV1() override;

    BOOL InitSubCommands(CCommandRoot* pCommand) override;
    // Sends one frame through the send command and awaits no answer frame.
    BOOL SendProtocolFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                           HANDLE hTransaction, BYTE opCode, const std::vector<BYTE>& request,
                           CErrorInfo* pErrorInfo);

protected:
    CGatewayDCStoTarloSerialV1();
    DWORD GetBadReplySizeErrorCode() const override;

    // The services sent without an answer: "SendNMTService" (0x0E), "SendCANFrame" (0x20) and,
    // where the family has it, "SendLSSFrame" (0x30). *pHandled tells whether the function code
    // is one of them.
    BOOL ExecuteSendOnlyOperation(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                  HANDLE hLowerHandle, HANDLE hTransaction, BOOL withLss,
                                  BOOL* pHandled);

private:
    std::unique_ptr<CCommand_PS> m_pSendCommand;
};

class CGatewayZuna2ToTarloSerialV1 : public CGatewayDCStoTarloSerialV1
{
    DECLARE_DYNCREATE(CGatewayZuna2ToTarloSerialV1)

public:
    CGatewayZuna2ToTarloSerialV1();
    ~CGatewayZuna2ToTarloSerialV1() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
};

class CGatewayZunaToTarloSerialV1 : public CGatewayDCStoTarloSerialV1
{
    DECLARE_DYNCREATE(CGatewayZunaToTarloSerialV1)

public:
    CGatewayZunaToTarloSerialV1();
    ~CGatewayZunaToTarloSerialV1() override;

    CGateway* Clone() override;
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;

protected:
    // The first generation decides by the control byte it sent.
    BOOL IsLastWrittenSegment(BYTE sentControlByte, BYTE answeredControlByte) const override;

private:
    // The three leading words of a first-generation reply, and what follows them.
    struct WordReply
    {
        WORD errorCode = 0;
        WORD segmentedFlag = 0;
        WORD wordCount = 0;
        std::vector<BYTE> data;
    };
    // Sends an object-dictionary request under the protocol lock and parses its reply: TRUE
    // when it went well and the device reported no error; otherwise *pError names the fault.
    BOOL ExchangeWords(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                       HANDLE hTransaction, BYTE opCode, const CSerialRequestBlock& request,
                       WordReply* pParsed, CErrorInfo* pError);
    BOOL ReadODObject(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                      HANDLE hLowerHandle, HANDLE hTransaction, BOOL nextSegment);
    BOOL WriteODObject(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                       HANDLE hLowerHandle, HANDLE hTransaction, BOOL nextSegment);
    // The start of a first-generation operation: a next segment goes on under the locks that
    // its transfer keeps, a first one takes them.
    BOOL BeginWordOperation(CCommandRoot* pCommand, BOOL nextSegment);
    // The end of a first-generation operation: status, then the locks kept while the device
    // announces more segments of a transfer that went well, released otherwise; then the
    // returned error code, segmented flag and count (parameters 0 to 2).
    BOOL FinishWordOperation(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                             HANDLE hLowerHandle, HANDLE hTransaction, BOOL success,
                             const CErrorInfo& error, const WordReply& parsed, size_t count);
};
