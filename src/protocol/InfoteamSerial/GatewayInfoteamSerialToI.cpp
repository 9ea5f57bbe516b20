/*
 * Turns a command into serial frames and the answer frame back into return parameters. The Process
 * methods take the lock, read the command's parameters, call SendFrame, ReceiveFrame or both, and
 * store status and results in the command before they end the exchange. SendFrame and ReceiveFrame
 * each start a fresh state machine and hand it to RunLine, which runs it against the lower layer.
 * The frame buffers are members that outlast a single call, so two exchanges on one gateway must
 * not overlap.
 */
#include "protocol/InfoteamSerial/GatewayInfoteamSerialToI.h"
#include "core/CommandParameterAccess.h"

#include "commands/CommandIds.h"
#include "commands/Command_I.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "protocol/InfoteamSerial/InfoteamSerialCommands.h"
#include "protocol/SerialInterfaceCommands.h"

IMPLEMENT_DYNCREATE(CGatewayInfoteamSerialToI, CGatewaySerialToI)
IMPLEMENT_DYNCREATE(CGatewayInfoteamSerialToRS232, CGatewayInfoteamSerialToI)

namespace
{

using namespace InfoteamCommand;

// Answers to 0x20002 are short; the others are bounded by the frame's own limit.
constexpr DWORD k_OperationAnswerLimit = 256;
constexpr DWORD k_NoAnswerLimit = 0xFFFFFFFF;

// Fills only the three header fields. The payload pointer and size keep their defaults (null and
// 0), which BuildFrame refuses, so the caller must set both before SendFrame.
InfoteamSerialRequest RequestHeader(CCommandRoot* pCommand)
{
    InfoteamSerialRequest request;
    request.packageSize = ReadParameter<DWORD>(pCommand, k_PackageSize);
    request.chunkSize = ReadParameter<WORD>(pCommand, k_ChunkSize);
    request.lastChunkFlag = ReadParameter<BYTE>(pCommand, k_LastChunkFlag);
    return request;
}
} // namespace

// ---- CGatewayInfoteamSerialToI --------------------------------------------------------------

template <bool send, bool receive>
BOOL CGatewayInfoteamSerialToI::ProcessPackage(CCommandRoot* pCommand,
                                               CLayerManagerBase* pLowerManager,
                                               HANDLE hLowerHandle, HANDLE hTransaction)
{
    // The lock is tried last, so a null argument returns without holding it. From here on there
    // must be no early return: the only release is the Unlock at the end.
    if (!pCommand || !pLowerManager || !LockForCommand(pCommand))
        return FALSE;
    CErrorInfo error;
    BOOL result = TRUE;
    if (send)
    {
        // The request only points into this vector, so it has to live until SendFrame has
        // returned.
        const std::vector<BYTE> payload = ReadOctets(pCommand, k_PackageData);
        InfoteamSerialRequest request = RequestHeader(pCommand);
        request.pPayload = payload.data();
        request.payloadSize = static_cast<DWORD>(payload.size());
        DWORD checksum = 0;
        result = SendFrame(pLowerManager, hLowerHandle, hTransaction, request, &checksum, &error);
        // Written back after a failed send too; it is 0 if no frame was ever built.
        pCommand->SetParameterData(k_Checksum, &checksum, sizeof(checksum));
    }
    DWORD packageSize = 0;
    DWORD checksum = 0;
    std::vector<BYTE> answer;
    // With send false, result is still TRUE from its initialisation, so a receive-only command
    // goes straight to the read.
    if (result && receive)
        result = ReceiveFrame(pLowerManager, hLowerHandle, hTransaction, k_NoAnswerLimit,
                              &packageSize, &checksum, &answer, CommandTimeout(pCommand), &error);
    pCommand->SetStatus(result, &error);
    if (receive)
    {
        // A failed command returns zeros and no data, so its caller cannot take values of an
        // earlier run for an answer.
        if (!result)
        {
            packageSize = checksum = 0;
            answer.clear();
        }
        SetReturn<DWORD>(pCommand, k_ReturnPackageSize, packageSize);
        SetReturn<DWORD>(pCommand, k_ReturnChecksum, checksum);
        SetReturnOctets(pCommand, k_ReturnPackageData, answer.data(), answer.size());
    }
    Unlock();
    return result;
}

BOOL CGatewayInfoteamSerialToI::ProcessOperation(CCommandRoot* pCommand,
                                                 CLayerManagerBase* pLowerManager,
                                                 HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!BeginExchange(pCommand, pLowerManager))
        return FALSE;
    // Type and op-code travel as the first two payload bytes. They count towards the 132-byte
    // chunk limit, which leaves at most 130 bytes for the operation's data.
    std::vector<BYTE> payload{ReadParameter<BYTE>(pCommand, k_PackageType),
                              ReadParameter<BYTE>(pCommand, k_OpCode)};
    const std::vector<BYTE> data = ReadOctets(pCommand, k_OperationData);
    payload.insert(payload.end(), data.begin(), data.end());
    const BYTE keepLock = ReadParameter<BYTE>(pCommand, k_KeepLock);

    // Package and chunk size are sent as the command gives them. They are not recomputed from the
    // payload built above, so whoever fills the command must include the two leading bytes.
    InfoteamSerialRequest request = RequestHeader(pCommand);
    request.pPayload = payload.data();
    request.payloadSize = static_cast<DWORD>(payload.size());
    CErrorInfo error;
    DWORD checksum = 0;
    BOOL result = SendFrame(pLowerManager, hLowerHandle, hTransaction, request, &checksum, &error);
    pCommand->SetParameterData(k_Checksum, &checksum, sizeof(checksum));

    DWORD packageSize = 0;
    DWORD answerChecksum = 0;
    std::vector<BYTE> answer;
    if (result)
        result = ReceiveFrame(pLowerManager, hLowerHandle, hTransaction, k_OperationAnswerLimit,
                              &packageSize, &answerChecksum, &answer, CommandTimeout(pCommand),
                              &error);
    pCommand->SetStatus(result, &error);
    if (!result)
    {
        packageSize = answerChecksum = 0;
        answer.clear();
    }
    SetReturn<DWORD>(pCommand, k_ReturnPackageSize, packageSize);
    SetReturn<DWORD>(pCommand, k_ReturnChecksum, answerChecksum);
    // An empty answer sets type 0 and no data, so that nothing of an earlier answer remains.
    SetReturn<BYTE>(pCommand, k_ReturnPackageType, answer.empty() ? BYTE(0) : answer[0]);
    // The first answer byte is the package type, the rest is data: an answer of 5 bytes gives the
    // type and 4 data bytes, while the returned package size stays 5.
    SetReturnOctets(pCommand, k_ReturnOperationData, answer.empty() ? nullptr : answer.data() + 1,
                    answer.empty() ? 0 : answer.size() - 1);
    EndExchange(keepLock != 0, result);
    return result;
}

BOOL CGatewayInfoteamSerialToI::SendFrame(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                          HANDLE hTransaction, const InfoteamSerialRequest& request,
                                          DWORD* pChecksum, CErrorInfo* pErrorInfo)
{
    if (!BeginLine(pLowerManager, hLowerHandle, pErrorInfo))
        return FALSE;
    CInfoteamSerialSender sender;
    sender.Start(&m_sendFrame, request);
    const BOOL result = RunLine(sender, pLowerManager, hLowerHandle, hTransaction, pErrorInfo);
    // Copied on failure as well, but not when BeginLine fails: then the caller's variable is left
    // untouched, so callers initialise it.
    if (pChecksum)
        *pChecksum = sender.GetChecksum();
    return result;
}

BOOL CGatewayInfoteamSerialToI::ReceiveFrame(CLayerManagerBase* pLowerManager,
                                             HANDLE hLowerHandle, HANDLE hTransaction,
                                             DWORD largestAccepted, DWORD* pPackageSize,
                                             DWORD* pChecksum, std::vector<BYTE>* pPayload,
                                             DWORD timeoutMs, CErrorInfo* pErrorInfo)
{
    if (!BeginLine(pLowerManager, hLowerHandle, pErrorInfo))
        return FALSE;
    CInfoteamSerialReceiver receiver;
    // The clock for the first try starts here, after BeginLine, so time spent there does not
    // shorten the wait for the answer.
    receiver.Start(&m_receiveFrame, largestAccepted, TickCountMilliseconds(), timeoutMs);
    // A frame still damaged on the third try ends here as a failure. Its bytes remain in
    // m_receiveFrame but are not handed to the caller.
    if (!RunLine(receiver, pLowerManager, hLowerHandle, hTransaction, pErrorInfo))
        return FALSE;
    return m_receiveFrame.GetFrameData(pPackageSize, pChecksum, pPayload);
}

// ---- CGatewayInfoteamSerialToRS232 ----------------------------------------------------------

CGatewayInfoteamSerialToRS232::CGatewayInfoteamSerialToRS232()
    : TGatewayToRS232(k_Producer_GatewayInfoteamSerialToRS232)
{
}
