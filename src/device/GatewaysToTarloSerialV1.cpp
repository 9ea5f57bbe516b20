/*
 * Turns device commands for the two drive families into frames of the Tarlo serial V1 protocol. A
 * command enters at ProcessCommand and passes AcceptsCommand; ExecuteSendOnlyOperation then takes
 * it if its service has no answer to wait for, and otherwise it goes on to ExecuteDriveOperation.
 * The ZUNA gateway first picks out four word-based object-dictionary operations of its own, which
 * share one begin, exchange and finish sequence. Such a transfer can span several commands: the
 * operation stays open between them while the reply's segmented flag is set, so a next-segment
 * command depends on the first one having gone before.
 */
#include "device/GatewaysToTarloSerialV1.h"
#include "commands/CommandIds.h"
#include "core/CommandParameterAccess.h"
#include "device/DeviceFunctionCodes.h"
#include "device/GatewayHelpers.h"

#include <algorithm>

#include "commands/Command_PS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"

IMPLEMENT_DYNCREATE(CGatewayZuna2ToTarloSerialV1, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayZunaToTarloSerialV1, CGatewayDCStoPS)

namespace
{
using CommandIds::Ps::k_TarloSerialV1Protocol;
using CommandIds::Ps::k_TarloSerialV1SendFrame;
using CommandIds::Ps::k_TarloSerialV1AbortProtocol;

// The ZUNA's own object-dictionary operations.
enum : WORD
{
    // These four values also go out as the op codes of the frames: ReadODObject and WriteODObject
    // pass the same numbers, 0x0A to 0x0D, as literals to ExchangeWords, so a change here must be
    // made there too.
    FC_READ_OD_OBJECT = 0x0A,
    FC_READ_OD_OBJECT_NEXT_SEGMENT = 0x0B,
    FC_WRITE_OD_OBJECT = 0x0C,
    FC_WRITE_OD_OBJECT_NEXT_SEGMENT = 0x0D,
};

// The first segment of a first-generation write carries at most this many bytes.
constexpr size_t k_FirstWriteSegmentSize = 54;
} // namespace

// ---- CGatewayDCStoTarloSerialV1 -------------------------------------------------------------

CGatewayDCStoTarloSerialV1::CGatewayDCStoTarloSerialV1()
    : CGatewayDCStoTarlo(std::make_unique<CCommand_PS_TarloSerialV1>(k_TarloSerialV1Protocol),
                         std::make_unique<CCommand_PS_TarloSerialV1>(k_TarloSerialV1AbortProtocol),
                         false),
      m_pSendCommand(std::make_unique<CCommand_PS_TarloSerialV1>(k_TarloSerialV1SendFrame))
{
}

CGatewayDCStoTarloSerialV1::~CGatewayDCStoTarloSerialV1() = default;

// The same code that ExchangeWords raises for a reply too short to hold its header, so both kinds
// of bad reply look alike to the caller.
DWORD CGatewayDCStoTarloSerialV1::GetBadReplySizeErrorCode() const
{
    return k_Error_SerialV1_BadData;
}

// The send command is this class's own, beside the exchange and release commands used through the
// base, so it has to be listed here to get its layer parameters from pCommand as they do.
BOOL CGatewayDCStoTarloSerialV1::InitSubCommands(CCommandRoot* pCommand)
{
    return HandLayerParametersDown(
        pCommand, {m_pExchangeCommand.get(), m_pSendCommand.get(), m_pReleaseCommand.get()});
}

// Runs the send command instead of going through ExecuteProtocolCommand, so there is no reply to
// parse and success means only that the lower layer accepted the command. Without a command or a
// lower manager it returns FALSE and leaves pErrorInfo as it was.
BOOL CGatewayDCStoTarloSerialV1::SendProtocolFrame(CLayerManagerBase* pLowerManager,
                                                   HANDLE hLowerHandle, HANDLE hTransaction,
                                                   BYTE opCode, const std::vector<BYTE>& request,
                                                   CErrorInfo* pErrorInfo)
{
    CCommand_PS* pCommand = m_pSendCommand.get();
    if (!pCommand || !pLowerManager)
        return FALSE;
    // One command object serves every send, so the status of the previous frame has to go before
    // this one runs.
    pCommand->ResetStatus();
    SetRequest(pCommand, opCode, request);
    const BOOL result = pLowerManager->ExecuteCommand(pCommand, hLowerHandle, hTransaction);
    // Copied after a success as well, so the caller's error always matches this run.
    if (pErrorInfo)
        pCommand->GetErrorInfo(pErrorInfo);
    return result;
}

// *pHandled tells the caller who owns the command. FALSE means nothing was begun or sent and the
// caller must try ExecuteDriveOperation; TRUE means the returned result is final, even when it is
// FALSE. withLss adds the LSS send to the services taken here.
BOOL CGatewayDCStoTarloSerialV1::ExecuteSendOnlyOperation(CCommandRoot* pCommand,
                                                          CLayerManagerBase* pLowerManager,
                                                          HANDLE hLowerHandle,
                                                          HANDLE hTransaction, BOOL withLss,
                                                          BOOL* pHandled)
{
    *pHandled = TRUE;
    // The function code is the low 16 bits of the command id; ProcessCommand of the ZUNA gateway
    // masks it the same way.
    const WORD functionCode = static_cast<WORD>(pCommand->GetCommandId() & 0xFFFF);
    // The services this protocol only sends.
    const bool sendOnly = functionCode == FC_SEND_NMT_SERVICE ||
                          functionCode == FC_SEND_CAN_FRAME ||
                          (withLss && functionCode == FC_SEND_LSS_FRAME);
    const CSerialBusRequest bus(pCommand, k_DriveSerialBus);
    CSerialBusRequest::SFrame frame;
    // Frame is asked only for a send-only service. If it can't build one, the command is left to
    // the caller just like a service that expects an answer.
    if (!sendOnly || !bus.Frame(functionCode, &frame))
    {
        *pHandled = FALSE;
        return FALSE;
    }
    const bool resetService = functionCode == FC_SEND_NMT_SERVICE && bus.IsNmtReset();

    // *pHandled is still TRUE here: an operation that can't begin is a final failure and must not
    // be tried again through ExecuteDriveOperation.
    if (!BeginOperation(pCommand))
        return FALSE;
    CErrorInfo error;
    BOOL result = SendProtocolFrame(pLowerManager, hLowerHandle, hTransaction, frame.opCode,
                                    frame.request.Data(), &error);
    // After a reset the node may not even acknowledge the frame.
    if (resetService)
    {
        // Both are needed, because SetStatus below stores the error together with the result: a
        // success that kept the send's error would contradict itself.
        result = TRUE;
        error.Reset();
    }
    pCommand->SetStatus(result, &error);
    EndOperation(result, FALSE, pLowerManager, hLowerHandle, hTransaction);
    return result;
}

// ---- CGatewayZuna2ToTarloSerialV1 -----------------------------------------------------------

CGatewayZuna2ToTarloSerialV1::CGatewayZuna2ToTarloSerialV1()
{
    // A virtual call from a constructor never reaches a further derived class; the qualified name
    // makes that visible.
    CGatewayZuna2ToTarloSerialV1::InitErrorHandling();
}

CGatewayZuna2ToTarloSerialV1::~CGatewayZuna2ToTarloSerialV1() = default;

CGateway* CGatewayZuna2ToTarloSerialV1::Clone() { return CloneOf(*this); }

BOOL CGatewayZuna2ToTarloSerialV1::InitErrorHandling()
{
    return RegisterProducer(k_Producer_GatewayZuna2ToTarloSerialV1);
}

// Send-only services are tried first, LSS sends included; reading an LSS frame needs an answer and
// so falls through to ExecuteDriveOperation. The family number is 2 here and 0 for the ZUNA, the
// same pair the CANopen gateways of these families pass.
BOOL CGatewayZuna2ToTarloSerialV1::ProcessCommand(CCommandRoot* pCommand,
                                                  CLayerManagerBase* pLowerManager,
                                                  HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!AcceptsCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 2))
        return FALSE;
    BOOL handled = FALSE;
    const BOOL result = ExecuteSendOnlyOperation(pCommand, pLowerManager, hLowerHandle,
                                                 hTransaction, TRUE, &handled);
    if (handled)
        return result;
    return ExecuteDriveOperation(pCommand, pLowerManager, hLowerHandle, hTransaction, &handled);
}

// ---- CGatewayZunaToTarloSerialV1 ------------------------------------------------------------

CGatewayZunaToTarloSerialV1::CGatewayZunaToTarloSerialV1()
{
    CGatewayZunaToTarloSerialV1::InitErrorHandling();
}

CGatewayZunaToTarloSerialV1::~CGatewayZunaToTarloSerialV1() = default;

CGateway* CGatewayZunaToTarloSerialV1::Clone() { return CloneOf(*this); }

BOOL CGatewayZunaToTarloSerialV1::InitErrorHandling()
{
    return RegisterProducer(k_Producer_GatewayZunaToTarloSerialV1);
}

// Decides from the control byte that was sent, where bit 7 means more to follow; the second byte
// is ignored. For example 0x87 (7 bytes, more to follow) gives FALSE and 0x43 (3 bytes, toggle
// set) gives TRUE.
BOOL CGatewayZunaToTarloSerialV1::IsLastWrittenSegment(BYTE sentControlByte, BYTE) const
{
    return (sentControlByte & 0x80) == 0 ? TRUE : FALSE;
}

BOOL CGatewayZunaToTarloSerialV1::ProcessCommand(CCommandRoot* pCommand,
                                                 CLayerManagerBase* pLowerManager,
                                                 HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!AcceptsCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 0))
        return FALSE;
    switch (pCommand->GetCommandId() & 0xFFFF)
    {
    case FC_READ_OD_OBJECT:
        return ReadODObject(pCommand, pLowerManager, hLowerHandle, hTransaction, FALSE);
    case FC_READ_OD_OBJECT_NEXT_SEGMENT:
        return ReadODObject(pCommand, pLowerManager, hLowerHandle, hTransaction, TRUE);
    case FC_WRITE_OD_OBJECT:
        return WriteODObject(pCommand, pLowerManager, hLowerHandle, hTransaction, FALSE);
    case FC_WRITE_OD_OBJECT_NEXT_SEGMENT:
        return WriteODObject(pCommand, pLowerManager, hLowerHandle, hTransaction, TRUE);
    // Both codes must be stopped here: passing FALSE for withLss below would only make
    // ExecuteSendOnlyOperation decline them, and they would then reach ExecuteDriveOperation.
    case FC_SEND_LSS_FRAME:
    case FC_READ_LSS_FRAME:
        // The first generation has no LSS over this protocol.
        return FALSE;
    default:
        break;
    }
    BOOL handled = FALSE;
    const BOOL result = ExecuteSendOnlyOperation(pCommand, pLowerManager, hLowerHandle,
                                                 hTransaction, FALSE, &handled);
    if (handled)
        return result;
    return ExecuteDriveOperation(pCommand, pLowerManager, hLowerHandle, hTransaction, &handled);
}

// A first segment opens a new operation, while a next segment joins the one that
// FinishWordOperation left open.
BOOL CGatewayZunaToTarloSerialV1::BeginWordOperation(CCommandRoot* pCommand, BOOL nextSegment)
{
    return nextSegment ? BeginTransferStep(pCommand) : BeginOperation(pCommand);
}

// Closes one step of a word transfer and fills return parameters 0 to 2, which the read and the
// write have in common. They are set after a failure too, so the caller can see the device's own
// error code.
BOOL CGatewayZunaToTarloSerialV1::FinishWordOperation(CCommandRoot* pCommand,
                                                      CLayerManagerBase* pLowerManager,
                                                      HANDLE hLowerHandle, HANDLE hTransaction,
                                                      BOOL success, const CErrorInfo& error,
                                                      const WordReply& parsed, size_t count)
{
    pCommand->SetStatus(success, &error);
    // The operation stays open only after a success with the segmented flag set, ready for
    // BeginTransferStep. A failure ends it even if the flag announces more segments.
    if (!success || parsed.segmentedFlag == 0)
        EndOperation(success, TRUE, pLowerManager, hLowerHandle, hTransaction);
    SetReturn<WORD>(pCommand, 0, parsed.errorCode);
    SetReturn<WORD>(pCommand, 1, parsed.segmentedFlag);
    SetReturn<WORD>(pCommand, 2, static_cast<WORD>(count));
    return success;
}

// Sends one request and splits the reply into three 16-bit words (error code, segmented flag, word
// count) and the data after them. TRUE needs a completed exchange, a whole header and an error
// code of 0.
BOOL CGatewayZunaToTarloSerialV1::ExchangeWords(CLayerManagerBase* pLowerManager,
                                                HANDLE hLowerHandle, HANDLE hTransaction,
                                                BYTE opCode, const CSerialRequestBlock& request,
                                                WordReply* pParsed, CErrorInfo* pError)
{
    std::vector<BYTE> reply;
    if (!ExecuteProtocolCommand(pLowerManager, hLowerHandle, hTransaction, opCode,
                                request.Data(), TRUE, &reply, pError))
        return FALSE;
    CSerialReplyBlock block(reply);
    // A reply of 4 bytes, for example, yields the first two words and fails on the word count.
    if (!block.U16(&pParsed->errorCode) || !block.U16(&pParsed->segmentedFlag) ||
        !block.U16(&pParsed->wordCount))
    {
        // An exchange that went well carries no code of its own: name the fault.
        if (CErrorHandling* pHandling = GetErrorHandling())
            pHandling->SetError(k_Error_SerialV1_BadData, pError);
        return FALSE;
    }
    // Takes whatever follows the header without comparing it to the word count; ReadODObject does
    // that when it trims the data.
    block.Bytes(block.Remaining(), &pParsed->data);
    // The device's code with its text, or none.
    pError->Reset();
    if (pParsed->errorCode == 0)
        return TRUE;
    // The error info carries the 16-bit device code combined with the base, while return parameter
    // 0 carries the bare code. pParsed stays filled although the result is FALSE.
    pError->SetErrorCode(k_Error_Device_Base | pParsed->errorCode);
    return FALSE;
}

// The first segment has the byte limit in parameter 3, a next segment in parameter 1. That limit
// is not sent to the device; it only caps what is handed back.
BOOL CGatewayZunaToTarloSerialV1::ReadODObject(CCommandRoot* pCommand,
                                               CLayerManagerBase* pLowerManager,
                                               HANDLE hLowerHandle, HANDLE hTransaction,
                                               BOOL nextSegment)
{
    if (!BeginWordOperation(pCommand, nextSegment))
        return FALSE;

    CSerialRequestBlock request;
    WORD bytesToRead = 0;
    if (nextSegment)
    {
        // A next-segment request is this single zero word: node, index and subindex are not
        // repeated, so the device has to know them from the first request.
        request.U16(0);
        bytesToRead = ReadParameter<WORD>(pCommand, 1);
    }
    else
    {
        request.Parameters(pCommand, 0, {2, 2, 2}); // nodeId, index, subIndex
        bytesToRead = ReadParameter<WORD>(pCommand, 3);
    }

    CErrorInfo error;
    WordReply parsed;
    const BOOL success = ExchangeWords(pLowerManager, hLowerHandle, hTransaction,
                                       nextSegment ? 0x0B : 0x0A, request, &parsed, &error);

    // The smallest of the caller's limit, the announced words and the bytes that really came. With
    // a limit of 5, a word count of 3 and 6 data bytes the count is 5, which drops the pad byte of
    // an odd-sized value. Without data it is 0.
    const size_t count = std::min<size_t>(
        {static_cast<size_t>(bytesToRead), 2u * parsed.wordCount, parsed.data.size()});
    parsed.data.resize(count);
    const BOOL result = FinishWordOperation(pCommand, pLowerManager, hLowerHandle, hTransaction,
                                            success, error, parsed, count);
    SetReturnOctets(pCommand, 3, parsed.data);
    return result;
}

// The first request holds node, index, subindex, the total in words, the segment's words and its
// data; a next one starts at the segment's words. The caller's parameters shift likewise: length,
// data and signedness are 3, 5 and 6 at first, then 1, 2 and 3.
BOOL CGatewayZunaToTarloSerialV1::WriteODObject(CCommandRoot* pCommand,
                                                CLayerManagerBase* pLowerManager,
                                                HANDLE hLowerHandle, HANDLE hTransaction,
                                                BOOL nextSegment)
{
    if (!BeginWordOperation(pCommand, nextSegment))
        return FALSE;

    CSerialRequestBlock request;
    std::vector<BYTE> data;
    size_t count = 0;
    BOOL signedType = FALSE;
    if (nextSegment)
    {
        count = ReadParameter<WORD>(pCommand, 1);
        data = ReadOctets(pCommand, 2);
        signedType = ReadParameter<LONG>(pCommand, 3) != 0;
    }
    else
    {
        const WORD total = ReadParameter<WORD>(pCommand, 3);
        data = ReadOctets(pCommand, 5);
        signedType = ReadParameter<LONG>(pCommand, 6) != 0;
        // The limit is even, so a write that has to be split never gets a pad byte in its first
        // segment. Of 55 bytes, 54 go out now as 27 words, and the caller sends the last one as a
        // next segment.
        count = std::min<size_t>(total, k_FirstWriteSegmentSize);
        // The total is announced for the whole object, not for this segment, and rounded up to
        // words: 55 bytes become 28. The unsigned sum doesn't wrap in 16 bits, so 65535 gives
        // 32768.
        request.Parameters(pCommand, 0, {2, 2, 2}) // nodeId, index, subIndex
            .U16(static_cast<WORD>((total + 1u) / 2));
    }
    const WORD segmentWords = static_cast<WORD>((count + 1) / 2);
    request.U16(segmentWords);
    // Never more of the caller's data than it holds; zeros where it announced more.
    request.Bytes(data.data(), std::min(count, data.size()), count);
    const bool padded = (count % 2) != 0;
    // An odd count is at least 1, so the index count - 1 below can't underflow. A signed first
    // segment of 3 bytes ending in 0x80 is padded with 0xFF, one ending in 0x7F with 0x00.
    if (padded)
    {
        // A signed value is extended with its sign; the first segment looks at the last byte.
        const BYTE last = count <= data.size() ? data[count - 1] : 0;
        const bool negative = nextSegment ? true : (last & 0x80) != 0;
        request.U8(signedType && negative ? 0xFF : 0x00);
    }

    CErrorInfo error;
    WordReply parsed;
    const BOOL success = ExchangeWords(pLowerManager, hLowerHandle, hTransaction,
                                       nextSegment ? 0x0D : 0x0C, request, &parsed, &error);

    // Words written, less the pad byte; a device that wrote nothing reports 0, not -1.
    DWORD written = 2u * parsed.wordCount;
    // The device counts words, the caller bytes: 3 bytes go out as 2 words, and 2 words reported
    // back make 4, less the pad byte 3.
    if (padded && written > 0)
        --written;
    return FinishWordOperation(pCommand, pLowerManager, hLowerHandle, hTransaction, success, error,
                               parsed, written);
}
