/*
 * Turns a protocol command into frames on the line and puts the outcome back into the command. The
 * request's op-code and data come from the parameters, SendFrame and ReceiveFrame each start a
 * state machine, and RunLine drives it to its end. The machines work on the gateway's own
 * m_sendFrame and m_receiveFrame, so the gateway lock has to be held around both calls. A full
 * exchange takes and ends it with BeginExchange and EndExchange, a lone request with
 * LockForCommand and Unlock.
 */
#include "protocol/TarloSerialV1/GatewayTarloSerialV1ToI.h"
#include "core/CommandParameterAccess.h"

#include "commands/CommandIds.h"
#include "commands/Command_I.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "protocol/SerialInterfaceCommands.h"
#include "protocol/TarloCommandParameters.h"

IMPLEMENT_DYNCREATE(CGatewayTarloSerialV1ToI, CGatewaySerialToI)
IMPLEMENT_DYNCREATE(CGatewayTarloSerialV1ToRS232, CGatewayTarloSerialV1ToI)

namespace
{

using namespace TarloParameter;

// The request as the command gives it: the op-code and the data, which its frame will pad.
SFrameFields ReadRequest(CCommandRoot* pCommand)
{
    SFrameFields request;
    request.opCode = ReadParameter<BYTE>(pCommand, k_OpCode);
    request.data = ReadOctets(pCommand, k_Data);
    return request;
}
} // namespace

// ---- CGatewayTarloSerialV1ToI ---------------------------------------------------------------

BOOL CGatewayTarloSerialV1ToI::ProcessProtocol(CCommandRoot* pCommand,
                                               CLayerManagerBase* pLowerManager,
                                               HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!BeginExchange(pCommand, pLowerManager))
        return FALSE;
    // From here on there is no early return, so each exchange that has begun reaches EndExchange.
    SFrameFields request = ReadRequest(pCommand);
    const BYTE keepLock = ReadParameter<BYTE>(pCommand, k_KeepLock);

    CErrorInfo error;
    SFrameFields answer;
    BOOL result = SendFrame(pLowerManager, hLowerHandle, hTransaction, request.opCode,
                            &request.length, &request.data, &request.crc, &error);
    // The answer is awaited only once the device has acknowledged the whole request; otherwise the
    // error of the send stands.
    if (result)
        result = ReceiveFrame(pLowerManager, hLowerHandle, hTransaction, &answer.opCode,
                              &answer.length, &answer.data, &answer.crc, CommandTimeout(pCommand),
                              &error);
    pCommand->SetStatus(result, &error);

    // Done after a failure too. Three data bytes come back as four with length 1; if the frame was
    // not built, length and CRC are 0 and the data are unpadded.
    WriteBackRequest(pCommand, request);
    // A failed exchange carries no answer.
    if (!result)
        answer = SFrameFields();
    ReturnAnswer(pCommand, answer);
    // Any non-zero KeepLock asks to keep the lock; the result goes along with it.
    EndExchange(keepLock != 0, result);
    return result;
}

BOOL CGatewayTarloSerialV1ToI::ProcessSendFrame(CCommandRoot* pCommand,
                                                CLayerManagerBase* pLowerManager,
                                                HANDLE hLowerHandle, HANDLE hTransaction)
{
    // The lock is tried last, so a null argument returns without holding it and needs no Unlock.
    if (!pCommand || !pLowerManager || !LockForCommand(pCommand))
        return FALSE;
    SFrameFields request = ReadRequest(pCommand);
    CErrorInfo error;
    const BOOL result = SendFrame(pLowerManager, hLowerHandle, hTransaction, request.opCode,
                                  &request.length, &request.data, &request.crc, &error);
    pCommand->SetStatus(result, &error);
    WriteBackRequest(pCommand, request);
    Unlock();
    return result;
}

BOOL CGatewayTarloSerialV1ToI::SendFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                         HANDLE hTransaction, BYTE opCode, BYTE* pLenMinus1,
                                         std::vector<BYTE>* pData, WORD* pCrc,
                                         CErrorInfo* pErrorInfo)
{
    if (!BeginLine(pLowerManager, hLowerHandle, pErrorInfo))
        return FALSE;
    // Comes before the op-code goes out. ReceiveFrame has no such reset, as it continues the
    // exchange begun here.
    ResetInterfacePort(pLowerManager, hLowerHandle);
    // Also refuses data that Len-1 cannot count, before anything is written.
    if (!m_sendFrame.BuildFrame(opCode, pLenMinus1, pData, pCrc))
    {
        if (CErrorHandling* pHandling = GetErrorHandling())
            pHandling->SetError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // The sender keeps only a pointer to m_sendFrame, which must not be rebuilt before RunLine
    // returns.
    CTarloSerialV1Sender sender;
    sender.Start(&m_sendFrame);
    return RunLine(sender, pLowerManager, hLowerHandle, hTransaction, pErrorInfo);
}

BOOL CGatewayTarloSerialV1ToI::ReceiveFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                            HANDLE hTransaction, BYTE* pOpCode, BYTE* pLenMinus1,
                                            std::vector<BYTE>* pData, WORD* pCrc,
                                            DWORD timeoutMs, CErrorInfo* pErrorInfo)
{
    if (!BeginLine(pLowerManager, hLowerHandle, pErrorInfo))
        return FALSE;
    CTarloSerialV1Receiver receiver;
    // The time-out counts from this moment, after the request has been sent, and limits only the
    // wait for the op-code.
    receiver.Start(&m_receiveFrame, TickCountMilliseconds(), timeoutMs);
    if (!RunLine(receiver, pLowerManager, hLowerHandle, hTransaction, pErrorInfo))
        return FALSE;
    // Reached only when the CRC was right and the final acknowledge was written, so the fields
    // come from a complete frame.
    return m_receiveFrame.GetFrameData(pOpCode, pLenMinus1, pData, pCrc);
}

// ---- CGatewayTarloSerialV1ToRS232 -----------------------------------------------------------

CGatewayTarloSerialV1ToRS232::CGatewayTarloSerialV1ToRS232()
    : TGatewayToRS232(k_Producer_GatewayTarloSerialV1ToRS232)
{
}
