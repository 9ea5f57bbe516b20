/*
 * Carries out one protocol command as a request frame written and an answer frame read over an
 * interface. ProcessProtocol copies the command's values into an SExchange, RunExchange fills in
 * its answer, and EndProtocol writes the outcome back and applies the lock rule. The base
 * RunExchange is one SendFrame followed by one ReceiveFrame; the USB and HID forms override it
 * with a retry loop around the same two steps. That loop also reads and sets a flag shared by all
 * gateways of the leaf's class, so one exchange can change how a later one retries.
 */
#include "protocol/TarloSerialV2/GatewayTarloSerialV2ToI.h"

#include <algorithm>

#include "commands/CommandIds.h"
#include "commands/Command_I.h"
#include "core/CommandParameterAccess.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "platform/Clock.h"
#include "protocol/TarloCommandParameters.h"

IMPLEMENT_DYNCREATE(CGatewayTarloSerialV2ToI, CGatewaySerialToI)
IMPLEMENT_DYNCREATE(CGatewayTarloSerialV2ToRS232, CGatewayTarloSerialV2ToI)
IMPLEMENT_DYNCREATE(CGatewayTarloSerialV2ToUSB, CGatewayTarloSerialV2ToI)
IMPLEMENT_DYNCREATE(CGatewayTarloSerialV2ToHID, CGatewayTarloSerialV2ToI)

namespace
{
using namespace TarloParameter;

constexpr DWORD k_RetryWaitMs = 5;
constexpr DWORD k_HidAnswerWaitMs = 50;
constexpr int k_UsbAttempts = 3;

// A request whose data Len cannot express is refused before the line is touched.
bool FitsInFrame(const std::vector<BYTE>& data)
{
    // Odd data is counted with its padding byte: 509 bytes count as 510 and fit, 511 count as 512
    // and do not.
    return data.size() + data.size() % 2 <= SerialV2::k_MaxDataSize;
}
} // namespace

// ---- CGatewayTarloSerialV2ToI ---------------------------------------------------------------

BOOL CGatewayTarloSerialV2ToI::BeginProtocol(CCommandRoot* pCommand,
                                             CLayerManagerBase* pInterfaceManager,
                                             SExchange* pExchange)
{
    // Tested before the lock is touched, so this refusal leaves nothing to release.
    if (!pCommand || !pInterfaceManager)
        return FALSE;
    // A lock that CheckLockForCommand already finds, such as one kept by an earlier exchange, is
    // used as it is; only otherwise is a new one taken.
    if (!CheckLockForCommand(pCommand) && !LockForCommand(pCommand))
        return FALSE;
    SFrameFields& request = pExchange->request;
    request.opCode = ReadParameter<BYTE>(pCommand, k_OpCode);
    request.length = ReadParameter<BYTE>(pCommand, k_Length);
    request.data = ReadOctets(pCommand, k_Data);
    request.crc = ReadParameter<WORD>(pCommand, k_Crc);
    pExchange->keepLock = ReadParameter<BYTE>(pCommand, k_KeepLock);
    // The size of this zeroed buffer carries the answer length the caller expects. ReceiveFrame
    // hands it on as the fallback size for an answer whose Len is 0.
    pExchange->answer.data.assign(pCommand->GetReturnParameterLength(k_Data), 0);
    return TRUE;
}

BOOL CGatewayTarloSerialV2ToI::EndProtocol(CCommandRoot* pCommand, BOOL success,
                                           const CErrorInfo& errorInfo, SExchange& exchange)
{
    pCommand->SetStatus(success, &errorInfo);

    // The request goes back because BuildFrame may have changed it: three data bytes return as
    // four, with Len 2 and the computed CRC. If no frame was built, the values return as they were
    // read.
    WriteBackRequest(pCommand, exchange.request);
    if (!success)
    {
        // A failed exchange carries no answer.
        SFrameFields& answer = exchange.answer;
        answer.opCode = 0;
        answer.length = 0;
        answer.crc = 0;
        // Zeroed in place, so the buffer keeps its size and the command gets zeros instead of
        // stale bytes.
        std::fill(answer.data.begin(), answer.data.end(), 0);
    }
    ReturnAnswer(pCommand, exchange.answer);

    // Comes last, once status and values are in the command, because the lock may be given up
    // here.
    EndExchange(exchange.keepLock, success);
    return success;
}

DWORD CGatewayTarloSerialV2ToI::ExchangeTimeout(const CCommandRoot* pCommand)
{
    // The receive loop has no special case for an endless wait. It compares elapsed milliseconds
    // with this value, so 0xFFFFFFFF runs out after about 49.7 days at the earliest.
    return static_cast<DWORD>(pCommand->GetTimeout());
}

BOOL CGatewayTarloSerialV2ToI::ProcessProtocol(CCommandRoot* pCommand,
                                               CLayerManagerBase* pInterfaceManager,
                                               HANDLE hInterfaceHandle, HANDLE hTransaction)
{
    SExchange exchange;
    // Without a successful begin, EndProtocol must not run: there may be no command to write to
    // and no lock to settle.
    if (!BeginProtocol(pCommand, pInterfaceManager, &exchange))
        return FALSE;
    CErrorInfo outcome;
    BOOL result = FALSE;
    // From here on the lock is held, so even a refused request goes through EndProtocol, which
    // reports the error and settles the lock.
    if (!hInterfaceHandle || !FitsInFrame(exchange.request.data))
        RaiseError(k_Error_Internal, &outcome);
    else
        result = RunExchange(pInterfaceManager, hInterfaceHandle, hTransaction, exchange,
                             ExchangeTimeout(pCommand), &outcome);
    return EndProtocol(pCommand, result, outcome, exchange);
}

BOOL CGatewayTarloSerialV2ToI::RunExchange(CLayerManagerBase* pInterfaceManager,
                                           HANDLE hInterfaceHandle, HANDLE hTransaction,
                                           SExchange& exchange, DWORD timeoutMs,
                                           CErrorInfo* pOutcome)
{
    // The && skips the receive after a failed send. Both steps write to the same pOutcome, which
    // therefore holds the error of the step that stopped the exchange.
    return SendFrame(pInterfaceManager, hInterfaceHandle, hTransaction, exchange, pOutcome) &&
           ReceiveFrame(pInterfaceManager, hInterfaceHandle, hTransaction, exchange, timeoutMs,
                        pOutcome);
}

BOOL CGatewayTarloSerialV2ToI::SendFrame(CLayerManagerBase* pInterfaceManager,
                                         HANDLE hInterfaceHandle, HANDLE hTransaction,
                                         SExchange& exchange, CErrorInfo* pErrorInfo)
{
    // ResetPort belongs to the interface manager type, so a layer manager of another kind is
    // refused here, as is a null one.
    auto* pManager = dynamic_cast<CInterfaceManagerBase*>(pInterfaceManager);
    if (!pManager || !hInterfaceHandle)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (pErrorInfo)
        pErrorInfo->Reset();
    // Drops what an earlier, broken exchange left in the buffers; its result does not matter.
    pManager->ResetPort(hInterfaceHandle, nullptr);
    SFrameFields& request = exchange.request;
    // Length and CRC are outputs here: whatever the command supplied for them is overwritten.
    // Building again for a retry gives the same frame, since the data is already padded to even
    // length.
    if (!m_sendFrame.BuildFrame(request.opCode, &request.length, &request.data, &request.crc))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    DWORD written = 0;
    CErrorInfo writeError;
    if (!WriteInterfaceData(pManager, hInterfaceHandle, hTransaction, m_sendFrame.GetBuffer(),
                            m_sendFrame.GetFrameLength(), &written, &writeError))
    {
        // A line that is gone is named as such; any other failed write is the gateway's own.
        if (IsLineLost(writeError) && pErrorInfo)
            *pErrorInfo = writeError;
        else
            RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // A write can report success and still be short. A partial frame is useless to the receiver,
    // so it counts as a failure with its own error code.
    if (written < m_sendFrame.GetFrameLength())
    {
        RaiseError(k_Error_SerialV2_BadDataSizeWritten, pErrorInfo);
        return FALSE;
    }
    return TRUE;
}

BOOL CGatewayTarloSerialV2ToI::ReceiveFrame(CLayerManagerBase* pInterfaceManager,
                                            HANDLE hInterfaceHandle, HANDLE hTransaction,
                                            SExchange& exchange, DWORD timeoutMs,
                                            CErrorInfo* pErrorInfo)
{
    if (!pInterfaceManager || !hInterfaceHandle)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (pErrorInfo)
        pErrorInfo->Reset();
    // The interface's own read errors are not passed on: the frame's verdict is what counts.
    // Only a line that is gone ends the wait at once, named as such: no answer can come.
    CErrorInfo lostError;
    // Adapts the interface read to what the receive loop expects: exactly count bytes and true, or
    // false.
    const SerialV2ReadFunction read = [&](DWORD count, std::vector<BYTE>* pBytes) {
        pBytes->assign(count, 0);
        DWORD received = 0;
        CErrorInfo readError;
        const BOOL ok = ReadInterfaceData(pInterfaceManager, hInterfaceHandle, hTransaction,
                                          pBytes->data(), count, &received, &readError);
        // The clamp keeps a reported length above count from growing the buffer with bytes that
        // were not read.
        pBytes->resize(std::min(received, count));
        // Remembered outside the lambda, because the receive loop only learns that the read
        // failed, not why.
        if (!ok && IsLineLost(readError))
            lostError = readError;
        return ok && received == count;
    };
    const auto lost = [&] { return lostError.GetErrorCode() != 0; };
    DWORD errorCode = 0;
    // The loop calls the abort test only while seeking the frame start. A line lost there ends the
    // wait through lost(); one lost inside a frame ends it through the failed read itself.
    if (!ReceiveSerialV2Frame(read, TickCountMilliseconds, timeoutMs,
                              static_cast<DWORD>(exchange.answer.data.size()), &m_receiveFrame,
                              &errorCode, [&] { return IsAborted() != FALSE || lost(); }))
    {
        if (lost() && pErrorInfo)
            *pErrorInfo = lostError;
        else
            RaiseError(errorCode, pErrorInfo);
        return FALSE;
    }
    // Collected in a local vector, so the expected size held by exchange.answer.data is replaced
    // only once a whole frame has been taken over.
    std::vector<BYTE> answer;
    if (!m_receiveFrame.GetFrameData(&exchange.answer.opCode, &exchange.answer.length, &answer,
                                     &exchange.answer.crc))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // The data now has the received size, whatever was expected: an answer with Len 3 leaves 6
    // bytes here.
    exchange.answer.data = std::move(answer);
    return TRUE;
}

BOOL CGatewayTarloSerialV2ToI::ReadThrough(CCommandRoot* pReadCommand,
                                           CLayerManagerBase* pInterfaceManager,
                                           HANDLE hInterfaceHandle, HANDLE hTransaction,
                                           BYTE* pBuffer, DWORD count, DWORD* pRead,
                                           CErrorInfo* pErrorInfo)
{
    // pErrorInfo is left as it is on this path; the caller sees only FALSE and a count of zero.
    if (!pBuffer)
    {
        if (pRead)
            *pRead = 0;
        return FALSE;
    }
    return CGatewaySerialToI::ReadThrough(pReadCommand, pInterfaceManager, hInterfaceHandle,
                                          hTransaction, pBuffer, count, pRead, pErrorInfo);
}

void CGatewayTarloSerialV2ToI::RaiseError(DWORD errorCode, CErrorInfo* pErrorInfo)
{
    if (!pErrorInfo)
        return;
    // Without an error handling object only the bare code is stored, so the failure still reaches
    // the caller.
    if (CErrorHandling* pHandling = GetErrorHandling())
        pHandling->SetError(errorCode, pErrorInfo);
    else
        pErrorInfo->SetErrorCode(errorCode);
}

// ---- USB and HID: the exchange with retries -------------------------------------------------

CGatewayTarloSerialV2ToUsbBase::CGatewayTarloSerialV2ToUsbBase(
    std::atomic<LONG>& answerAfterFailedWrite, DWORD waitAfterWriteMs)
    : m_answerAfterFailedWrite(answerAfterFailedWrite), m_waitAfterWriteMs(waitAfterWriteMs)
{
}

// The reference member rules out a generated assignment. Only the base part is copied, and this
// object stays bound to its own class's flag and wait.
CGatewayTarloSerialV2ToUsbBase& CGatewayTarloSerialV2ToUsbBase::operator=(
    const CGatewayTarloSerialV2ToUsbBase& other)
{
    CGatewayTarloSerialV2ToI::operator=(other);
    return *this;
}

// Each attempt gets the full timeoutMs. With 1000 ms over HID, three unanswered attempts take
// about 3 x (1000 + 50) + 2 x 5 = 3160 ms, plus the time of the writes.
BOOL CGatewayTarloSerialV2ToUsbBase::RunExchange(CLayerManagerBase* pInterfaceManager,
                                                 HANDLE hInterfaceHandle, HANDLE hTransaction,
                                                 SExchange& exchange, DWORD timeoutMs,
                                                 CErrorInfo* pOutcome)
{
    BOOL result = FALSE;
    for (int attempt = 0; attempt < k_UsbAttempts && !IsAborted(); ++attempt)
    {
        CErrorInfo writeError;
        CErrorInfo readError;
        const BOOL sent =
            SendFrame(pInterfaceManager, hInterfaceHandle, hTransaction, exchange, &writeError);
        if (m_waitAfterWriteMs)
            SleepMilliseconds(m_waitAfterWriteMs);
        // Runs even when the send failed, unlike in the base form, because only the read can show
        // whether the request arrived after all.
        const BOOL received = ReceiveFrame(pInterfaceManager, hInterfaceHandle, hTransaction,
                                           exchange, timeoutMs, &readError);
        bool retry = false;
        if (received)
        {
            // The driver may report a write failed that the device still answered.
            m_answerAfterFailedWrite.store(sent ? 0 : 1);
            result = TRUE;
            *pOutcome = readError;
        }
        else if (sent)
        {
            *pOutcome = readError;
            // Example: a write is reported failed but answered, so the flag becomes 1. In a later
            // exchange a good write without an answer is then retried. The next answer after a
            // good write sets the flag back to 0, and from then on a missing answer ends the
            // exchange at the first attempt.
            retry = m_answerAfterFailedWrite.load() != 0;
        }
        else
        {
            *pOutcome = writeError;
            retry = true;
        }
        if (!retry)
            break;
        // No pause after the last attempt, as nothing follows it.
        if (attempt + 1 < k_UsbAttempts)
            SleepMilliseconds(k_RetryWaitMs);
    }
    return result;
}

// ---- Leaves ---------------------------------------------------------------------------------

CGatewayTarloSerialV2ToRS232::CGatewayTarloSerialV2ToRS232()
    : TGatewayToRS232(k_Producer_GatewayTarloSerialV2ToRS232)
{
}

// With a wait of 0 the retry loop skips the sleep and reads straight after the write.
CGatewayTarloSerialV2ToUSB::CGatewayTarloSerialV2ToUSB()
    : TGatewayTarloSerialV2ToUsbLeaf(k_Producer_GatewayTarloSerialV2ToUSB, 0)
{
}

CGatewayTarloSerialV2ToHID::CGatewayTarloSerialV2ToHID()
    : TGatewayTarloSerialV2ToUsbLeaf(k_Producer_GatewayTarloSerialV2ToHID, k_HidAnswerWaitMs)
{
}
