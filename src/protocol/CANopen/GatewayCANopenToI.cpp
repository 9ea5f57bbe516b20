#include "protocol/CANopen/GatewayCANopenToI.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/CommandIds.h"
#include "commands/Command_I.h"
#include "core/CommandParameterAccess.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "platform/ClockOverride.h"
#include "platform/ThreadIdentity.h"
#include "protocol/CANopen/SdoClient.h"

IMPLEMENT_DYNCREATE(CGatewayCANopenToI, CGatewayPStoI)
IMPLEMENT_DYNCREATE(CGatewayCANopenToIXXAT, CGatewayCANopenToI)
IMPLEMENT_DYNCREATE(CGatewayCANopenToVector, CGatewayCANopenToI)
IMPLEMENT_DYNCREATE(CGatewayCANopenToNI, CGatewayCANopenToI)
IMPLEMENT_DYNCREATE(CGatewayCANopenToKvaser, CGatewayCANopenToI)

namespace
{
constexpr DWORD k_LssMasterCobId = 0x7E5;
constexpr DWORD k_LssSlaveCobId = 0x7E4;
constexpr DWORD k_ReadLssDefaultTimeout = 100;

// The clock of the waits for answers.
CClockOverride s_clock;

DWORD Now() { return static_cast<DWORD>(s_clock.NowMicroseconds() / 1000); }
} // namespace

// One protocol command on its way down.
struct CGatewayCANopenToI::Exchange
{
    CCommandRoot* pCommand;
    CLayerManagerBase* pManager;
    HANDLE hHandle;
    HANDLE hTransaction;
    CErrorInfo error;
};

CGatewayCANopenToI::CGatewayCANopenToI()
    : m_pSendFrame(std::make_unique<CCANopenFrame>()),
      m_pReceiveFrame(std::make_unique<CCANopenFrame>()),
      m_pTransmitCommand(std::make_unique<CCommand_I_CAN>(0x10001)),
      m_pReceiveCommand(std::make_unique<CCommand_I_CAN>(0x10003))
{
}

CGatewayCANopenToI::~CGatewayCANopenToI() = default;

void CGatewayCANopenToI::SetClock(CClock* pClock) { s_clock.Set(pClock); }

CGatewayCANopenToI& CGatewayCANopenToI::operator=(const CGatewayCANopenToI& other)
{
    if(this != &other)
        CGatewayPStoI::operator=(other);
    return *this;
}

CGateway* CGatewayCANopenToI::Clone()
{
    auto* pClone = new CGatewayCANopenToI();
    *pClone = *this;
    return pClone;
}

BOOL CGatewayCANopenToI::InitSubCommands(CCommandRoot* pCommand)
{
    PassLayerParameters(pCommand, m_pTransmitCommand.get(), m_pReceiveCommand.get());
    return TRUE;
}

BOOL CGatewayCANopenToI::Raise(DWORD errorCode, CErrorInfo* pErrorInfo)
{
    if(!pErrorInfo)
        return FALSE;
    pErrorInfo->Reset();
    if(CErrorHandling* pHandling = GetErrorHandling())
        pHandling->SetError(errorCode, pErrorInfo);
    else
        pErrorInfo->SetErrorCode(errorCode);
    return FALSE;
}

// ---- Frames through the interface -----------------------------------------------------------

BOOL CGatewayCANopenToI::TransmitFrame(CLayerManagerBase* pManager, HANDLE hHandle,
                                       HANDLE hTransaction, const CCANopenFrame& frame,
                                       LONG timeout, CErrorInfo* pErrorInfo)
{
    CPortExchangeByCalls port(*pManager, hHandle, hTransaction);
    return TransmitFrame(port, frame, timeout, pErrorInfo);
}

BOOL CGatewayCANopenToI::ReceiveFrame(CLayerManagerBase* pManager, HANDLE hHandle,
                                      HANDLE hTransaction, DWORD cobIdFilter, LONG timeout,
                                      CErrorInfo* pErrorInfo)
{
    CPortExchangeByCalls port(*pManager, hHandle, hTransaction);
    return ReceiveFrame(port, cobIdFilter, timeout, pErrorInfo);
}

BOOL CGatewayCANopenToI::TransmitFrame(CPortExchange& port, const CCANopenFrame& frame,
                                       LONG timeout, CErrorInfo* pErrorInfo)
{
    if(pErrorInfo)
        pErrorInfo->Reset();
    // Frames that came before the request cannot answer it; the outcome does not matter.
    port.ResetPort();
    CCommand_I_CAN& command = *m_pTransmitCommand;
    command.ResetStatus();
    // The transmit waits for queue room no longer than the protocol command may take.
    if(timeout >= 0)
        command.SetTimeout(timeout);
    else
        command.ResetTimeout();
    const DWORD cobId = frame.GetCobId();
    const BOOL rtr = frame.GetRtr();
    const BYTE dlc = static_cast<BYTE>(std::min<WORD>(frame.GetDlc(), CCANopenFrame::k_DataCapacity));
    BYTE data[CCANopenFrame::k_DataCapacity] = {};
    frame.GetData(data, dlc);
    command.SetParameterData(0, &cobId, sizeof(cobId));
    command.SetParameterData(1, &rtr, sizeof(rtr));
    command.SetParameterData(2, &dlc, sizeof(dlc));
    command.SetParameterData(3, data, sizeof(data));
    const BOOL result = port.ExecuteCommand(&command);
    if(pErrorInfo)
        command.GetErrorInfo(pErrorInfo);
    return result;
}

BOOL CGatewayCANopenToI::ReceiveFrame(CPortExchange& port, DWORD cobIdFilter, LONG timeout,
                                      CErrorInfo* pErrorInfo)
{
    if(pErrorInfo)
        pErrorInfo->Reset();
    CCommand_I_CAN& command = *m_pReceiveCommand;
    command.ResetStatus();
    command.SetTimeout(timeout);
    const BOOL rtrFilter = FALSE;
    command.SetParameterData(0, &cobIdFilter, sizeof(cobIdFilter));
    command.SetParameterData(1, &rtrFilter, sizeof(rtrFilter));
    const BOOL result = port.ExecuteCommand(&command);
    DWORD cobId = 0;
    BOOL rtr = FALSE;
    BYTE dlc = 0;
    BYTE data[CCANopenFrame::k_DataCapacity] = {};
    command.GetReturnParameterData(0, &cobId, sizeof(cobId));
    command.GetReturnParameterData(1, &rtr, sizeof(rtr));
    command.GetReturnParameterData(2, &dlc, sizeof(dlc));
    command.GetReturnParameterData(3, data, sizeof(data));
    // Of the command's eight data bytes only those of the frame's length are the frame's: the
    // frame keeps no other.
    if(result)
        m_pReceiveFrame->InitReceivedFrame(cobId, rtr, dlc, data, sizeof(data));
    else
        m_pReceiveFrame->Reset();
    if(pErrorInfo)
        command.GetErrorInfo(pErrorInfo);
    return result;
}

BOOL CGatewayCANopenToI::RequestAndWait(Exchange& x)
{
    // The request and the receives of its answer reach the port under one hold of its handle.
    struct SSteps final : CPortExchangeSteps
    {
        CGatewayCANopenToI& gateway;
        Exchange& x;
        SSteps(CGatewayCANopenToI& g, Exchange& e) : gateway(g), x(e) {}
        BOOL Run(CPortExchange& port) override { return gateway.RequestAndWait(x, port); }
    } steps(*this, x);
    if(CInterfaceManagerBase* pInterfaceManager = x.pManager->AsInterfaceManager())
        return pInterfaceManager->RunExchange(x.hHandle, x.hTransaction, steps);
    CPortExchangeByCalls port(*x.pManager, x.hHandle, x.hTransaction);
    return steps.Run(port);
}

BOOL CGatewayCANopenToI::RequestAndWait(Exchange& x, CPortExchange& port)
{
    const LONG timeout = x.pCommand->GetTimeout();
    if(!TransmitFrame(port, *m_pSendFrame, timeout, &x.error))
        return FALSE;
    const DWORD answerCobId = ReadParameter<DWORD>(x.pCommand, 1);
    // Without a time-out of its own the command waits as long as one receive does (the port's
    // time-out): no wait is without limit.
    const bool bounded = timeout >= 0;
    DWORD now = Now();
    CCANopenResponseWait wait(*m_pSendFrame, bounded ? static_cast<DWORD>(timeout) : 0xFFFFFFFFu,
                              now);
    for(;;)
    {
        CErrorInfo receiveError;
        CCANopenResponseWait::Step step;
        // Each receive waits for what is left of the time-out: a frame that answers nothing
        // does not put the end off.
        const LONG receiveTimeout = bounded ? static_cast<LONG>(wait.TimeLeft(now)) : timeout;
        const BOOL received = ReceiveFrame(port, answerCobId, receiveTimeout, &receiveError);
        now = Now();
        if(received)
            step = wait.OnFrame(*m_pReceiveFrame, now);
        else
        {
            step = wait.OnReceiveFailed(receiveError.GetErrorCode(), now);
            if(!bounded)
                step = CCANopenResponseWait::Step::TimedOut;
            x.error = receiveError;
        }
        switch(step)
        {
        case CCANopenResponseWait::Step::Matched:
            x.error.Reset();
            return TRUE;
        case CCANopenResponseWait::Step::CutShort:
            // Nothing of it is read: its transfer ends at the server with one abort, and the
            // command fails with the abort's code.
            AbortCutShortTransfer(port, timeout);
            Raise(wait.GetError(), &x.error);
            m_pReceiveFrame->Reset();
            return FALSE;
        case CCANopenResponseWait::Step::TimedOut:
            if(wait.SawMismatch())
                Raise(k_Error_CANopen_SdoResponseNotReceived, &x.error);
            m_pReceiveFrame->Reset();
            return FALSE;
        case CCANopenResponseWait::Step::KeepWaiting:
            break;
        }
    }
}

void CGatewayCANopenToI::NoteTransferObject()
{
    // The segments of a transfer name no object: an abort between them names the initiate's.
    std::memcpy(m_transferObject.data(), m_pSendFrame->GetDataBytes() + 1, m_transferObject.size());
}

void CGatewayCANopenToI::AbortCutShortTransfer(CPortExchange& port, LONG timeout)
{
    CCANopenFrame abort;
    abort.InitAbortSdoTransferFrame(m_pSendFrame->GetCobId(),
                                    static_cast<WORD>(m_transferObject[0] | m_transferObject[1] << 8),
                                    m_transferObject[2], CSdoClient::k_AbortCommandSpecifier);
    CErrorInfo abortError;
    TransmitFrame(port, abort, timeout, &abortError);
}

// ---- Locks ----------------------------------------------------------------------------------

BOOL CGatewayCANopenToI::LockForTransfer(CCommandRoot* pCommand)
{
    // The initiate after a network indication runs under the lock the indication kept. When
    // the thread has let it go since (a command that always releases it), the initiate takes
    // it anew instead of failing untouched.
    if(m_transferThread.load() == CurrentThreadIdentity() && CheckLockForCommand(pCommand))
        return TRUE;
    // Under the stack record's lock no other thread reaches the gateway: the initiate takes the
    // gateway lock only once its transfer stays open (KeepTransfer), and a transfer that is one
    // exchange takes none.
    if(MaySkipLock())
    {
        InitSubCommands(pCommand);
        return TRUE;
    }
    return LockForCommand(pCommand);
}

BOOL CGatewayCANopenToI::KeepTransfer(Exchange& x)
{
    if(IsLocked() || Lock(static_cast<DWORD>(x.pCommand->GetTimeout())))
        return TRUE;
    return Raise(k_Error_Internal, &x.error);
}

void CGatewayCANopenToI::EndTransfer()
{
    // Only the thread that owns the transfer clears it; an abort from another thread leaves it.
    TThreadIdentity self = CurrentThreadIdentity();
    m_transferThread.compare_exchange_strong(self, 0);
    Unlock();
}

// ---- Commands -------------------------------------------------------------------------------

BOOL CGatewayCANopenToI::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                        HANDLE hLowerHandle, HANDLE hTransaction)
{
    if(!pCommand || !pLowerManager ||
       !CGateway::ProcessCommand(pCommand, pLowerManager, hLowerHandle, hTransaction) ||
       !CheckLayers(pCommand, pLowerManager))
        return FALSE;
    Exchange x{pCommand, pLowerManager, hLowerHandle, hTransaction, CErrorInfo()};
    switch(pCommand->GetCommandId())
    {
    case CommandIds::Ps::k_InitiateSdoDownload:
        return InitiateSdoDownload(x);
    case CommandIds::Ps::k_DownloadSdoSegment:
        return DownloadSdoSegment(x);
    case CommandIds::Ps::k_InitiateSdoUpload:
        return InitiateSdoUpload(x);
    case CommandIds::Ps::k_UploadSdoSegment:
        return UploadSdoSegment(x);
    case CommandIds::Ps::k_AbortSdoTransfer:
        return AbortSdoTransfer(x);
    case CommandIds::Ps::k_NetworkIndication:
        return NetworkIndication(x);
    case CommandIds::Ps::k_SendNmtService:
        return SendNmtService(x);
    case CommandIds::Ps::k_SendCanFrame:
        if(!LockForCommand(pCommand))
            return FALSE;
        return SendCanFrame(x, ReadParameter<DWORD>(pCommand, 0), 2, true);
    case CommandIds::Ps::k_RequestCanFrame:
        if(!LockForCommand(pCommand))
            return FALSE;
        return ReceiveAnyFrame(x, ReadParameter<DWORD>(pCommand, 0), pCommand->GetTimeout(),
                               k_Error_CANopen_RequestedCanFrameNotReceived, TRUE,
                               ReadParameter<BYTE>(pCommand, 1));
    case CommandIds::Ps::k_ReadCanFrame:
        if(!LockForCommand(pCommand))
            return FALSE;
        return ReceiveAnyFrame(
            x, ReadParameter<DWORD>(pCommand, 0),
            static_cast<LONG>(std::min<DWORD>(ReadParameter<DWORD>(pCommand, 2), 0x7FFFFFFF)),
            k_Error_CANopen_CanFrameNotReceived, FALSE, 0);
    case CommandIds::Ps::k_SendLssFrame:
        if(!LockForCommand(pCommand))
            return FALSE;
        return SendCanFrame(x, k_LssMasterCobId, 0, false);
    case CommandIds::Ps::k_ReadLssFrame: {
        if(!LockForCommand(pCommand))
            return FALSE;
        const LONG timeout = pCommand->GetParameterLength(0)
                                 ? ReadParameter<WORD>(pCommand, 0)
                                 : static_cast<LONG>(k_ReadLssDefaultTimeout);
        return ReceiveAnyFrame(x, k_LssSlaveCobId, timeout, k_Error_CANopen_CanFrameNotReceived,
                               FALSE, 0);
    }
    default:
        return FALSE;
    }
}

template <class Returns>
BOOL CGatewayCANopenToI::EndSdoService(Exchange& x, SdoStep step, BOOL answered,
                                       DWORD abortCode, bool staysOpen, Returns&& returns)
{
    const bool open = answered && abortCode == 0 && staysOpen;
    BOOL result = answered;
    if(open && step == SdoStep::Initiate)
        result = KeepTransfer(x);
    x.pCommand->SetStatus(result, &x.error);
    SetReturn<DWORD>(x.pCommand, 0, m_pReceiveFrame->GetCobId());
    returns();
    if(!open || !result)
        EndTransfer();
    return result;
}

// Parameters: 0, 1 the COB-IDs, 2 "expeditedTransfer", 3 "sizeIndicated", 4 "nonValidNbOfBytes",
// 5 "index", 6 "subIndex", 7 "data".
BOOL CGatewayCANopenToI::InitiateSdoDownload(Exchange& x)
{
    CCommandRoot* c = x.pCommand;
    if(!LockForTransfer(c))
        return FALSE;
    BYTE data[4] = {};
    c->GetParameterData(7, data, sizeof(data));
    const BOOL expedited = ReadParameter<BOOL>(c, 2);
    m_pSendFrame->InitInitiateSdoDownloadFrame(
        ReadParameter<DWORD>(c, 0), expedited, ReadParameter<BOOL>(c, 3), ReadParameter<BYTE>(c, 4),
        ReadParameter<WORD>(c, 5), ReadParameter<BYTE>(c, 6), data, sizeof(data));
    NoteTransferObject();
    const BOOL answered = RequestAndWait(x);
    WORD index = 0;
    BYTE subIndex = 0;
    DWORD abortCode = 0;
    if(answered)
        m_pReceiveFrame->ParseInitiateSdoDownloadResponse(&index, &subIndex, &abortCode);
    return EndSdoService(x, SdoStep::Initiate, answered, abortCode, !(expedited & 1), [&] {
        SetReturn<WORD>(c, 1, index);
        SetReturn<BYTE>(c, 2, subIndex);
        SetReturn<DWORD>(c, 3, abortCode);
    });
}

// Parameters: 0, 1 the COB-IDs, 2 "toggle", 3 "nonValidNbOfBytes", 4 "noMoreSegments",
// 5 "segData".
BOOL CGatewayCANopenToI::DownloadSdoSegment(Exchange& x)
{
    CCommandRoot* c = x.pCommand;
    if(!CheckLockForCommand(c))
        return FALSE;
    BYTE segData[7] = {};
    c->GetParameterData(5, segData, sizeof(segData));
    const BOOL noMoreSegments = ReadParameter<BOOL>(c, 4);
    m_pSendFrame->InitDownloadSdoSegmentFrame(ReadParameter<DWORD>(c, 0), ReadParameter<BOOL>(c, 2),
                                              ReadParameter<BYTE>(c, 3), noMoreSegments, segData,
                                              sizeof(segData));
    const BOOL answered = RequestAndWait(x);
    BOOL toggle = FALSE;
    DWORD abortCode = 0;
    if(answered)
        m_pReceiveFrame->ParseDownloadSdoSegmentResponse(&toggle, &abortCode);
    return EndSdoService(x, SdoStep::InTransfer, answered, abortCode, !(noMoreSegments & 1), [&] {
        SetReturn<BOOL>(c, 1, toggle);
        SetReturn<DWORD>(c, 2, abortCode);
    });
}

// Parameters: 0, 1 the COB-IDs, 2 "index", 3 "subIndex".
BOOL CGatewayCANopenToI::InitiateSdoUpload(Exchange& x)
{
    CCommandRoot* c = x.pCommand;
    if(!LockForTransfer(c))
        return FALSE;
    m_pSendFrame->InitInitiateSdoUploadFrame(ReadParameter<DWORD>(c, 0), ReadParameter<WORD>(c, 2),
                                             ReadParameter<BYTE>(c, 3));
    NoteTransferObject();
    const BOOL answered = RequestAndWait(x);
    BOOL expedited = FALSE;
    BOOL sizeIndicated = FALSE;
    BYTE nonValid = 0;
    WORD index = 0;
    BYTE subIndex = 0;
    BYTE data[4] = {};
    DWORD abortCode = 0;
    if(answered)
        m_pReceiveFrame->ParseInitiateSdoUploadResponse(&expedited, &sizeIndicated, &nonValid,
                                                        &index, &subIndex, data, &abortCode);
    return EndSdoService(x, SdoStep::Initiate, answered, abortCode, !expedited, [&] {
        SetReturn<BOOL>(c, 1, expedited);
        SetReturn<BOOL>(c, 2, sizeIndicated);
        SetReturn<BYTE>(c, 3, nonValid);
        SetReturn<WORD>(c, 4, index);
        SetReturn<BYTE>(c, 5, subIndex);
        c->SetReturnParameterData(6, data, sizeof(data));
        SetReturn<DWORD>(c, 7, abortCode);
    });
}

// Parameters: 0, 1 the COB-IDs, 2 "toggle".
BOOL CGatewayCANopenToI::UploadSdoSegment(Exchange& x)
{
    CCommandRoot* c = x.pCommand;
    if(!CheckLockForCommand(c))
        return FALSE;
    m_pSendFrame->InitUploadSdoSegmentFrame(ReadParameter<DWORD>(c, 0), ReadParameter<BOOL>(c, 2));
    const BOOL answered = RequestAndWait(x);
    BOOL toggle = FALSE;
    BYTE nonValid = 0;
    BOOL noMoreSegments = FALSE;
    BYTE segData[7] = {};
    DWORD abortCode = 0;
    if(answered)
        m_pReceiveFrame->ParseUploadSdoSegmentResponse(&toggle, &nonValid, &noMoreSegments,
                                                       segData, &abortCode);
    return EndSdoService(x, SdoStep::InTransfer, answered, abortCode, !noMoreSegments, [&] {
        SetReturn<BOOL>(c, 1, toggle);
        SetReturn<BYTE>(c, 2, nonValid);
        SetReturn<BOOL>(c, 3, noMoreSegments);
        c->SetReturnParameterData(4, segData, sizeof(segData));
        SetReturn<DWORD>(c, 5, abortCode);
    });
}

// Parameters: 0 "cobId Client->Server", 1 "index", 2 "subIndex", 3 "abortCode". Takes no lock,
// so it can be sent while another thread holds the gateway.
BOOL CGatewayCANopenToI::AbortSdoTransfer(Exchange& x)
{
    CCommandRoot* c = x.pCommand;
    m_pSendFrame->InitAbortSdoTransferFrame(ReadParameter<DWORD>(c, 0), ReadParameter<WORD>(c, 1),
                                            ReadParameter<BYTE>(c, 2), ReadParameter<DWORD>(c, 3));
    const BOOL result = TransmitFrame(x.pManager, x.hHandle, x.hTransaction, *m_pSendFrame,
                                      c->GetTimeout(), &x.error);
    c->SetStatus(result, &x.error);
    EndTransfer();
    return result;
}

// Parameters: 0, 1 the COB-IDs, 2 "targetNetworkId", 3 "targetNodeId".
BOOL CGatewayCANopenToI::NetworkIndication(Exchange& x)
{
    CCommandRoot* c = x.pCommand;
    if(!LockForCommand(c))
        return FALSE;
    // The transfer that follows on this thread runs under the same lock.
    m_transferThread.store(CurrentThreadIdentity());
    m_pSendFrame->InitNetworkIndicationFrame(ReadParameter<DWORD>(c, 0), ReadParameter<WORD>(c, 2),
                                             ReadParameter<BYTE>(c, 3));
    NoteTransferObject();
    const BOOL answered = RequestAndWait(x);
    WORD network = 0;
    BYTE node = 0;
    DWORD abortCode = 0;
    if(answered)
        m_pReceiveFrame->ParseNetworkIndicationResponse(&network, &node, &abortCode);
    return EndSdoService(x, SdoStep::InTransfer, answered, abortCode, true, [&] {
        SetReturn<WORD>(c, 1, network);
        SetReturn<BYTE>(c, 2, node);
        SetReturn<DWORD>(c, 3, abortCode);
    });
}

// Parameters: 0 "commandSpecifier", 1 "nodeId".
BOOL CGatewayCANopenToI::SendNmtService(Exchange& x)
{
    CCommandRoot* c = x.pCommand;
    if(!LockForCommand(c))
        return FALSE;
    m_pSendFrame->InitNmtFrame(ReadParameter<BYTE>(c, 0), ReadParameter<BYTE>(c, 1));
    const BOOL result = TransmitFrame(x.pManager, x.hHandle, x.hTransaction, *m_pSendFrame,
                                      c->GetTimeout(), &x.error);
    c->SetStatus(result, &x.error);
    Unlock();
    return result;
}

// A data frame of the command's data parameter; "length" is not used: the data's own size is the
// DLC, and bytes after the eighth are not sent. A frame of no data (a SYNC) goes out where
// mayBeEmpty says so; an LSS frame never is one. The lock is taken by the caller.
BOOL CGatewayCANopenToI::SendCanFrame(Exchange& x, DWORD cobId, int dataParameter, bool mayBeEmpty)
{
    CCommandRoot* c = x.pCommand;
    const std::vector<BYTE> data = ReadOctets(c, dataParameter);
    BOOL result = FALSE;
    if(data.empty() && !mayBeEmpty)
        Raise(k_Error_Internal, &x.error);
    else
    {
        m_pSendFrame->InitDataFrame(cobId, data.data(), static_cast<DWORD>(data.size()));
        result = TransmitFrame(x.pManager, x.hHandle, x.hTransaction, *m_pSendFrame,
                               c->GetTimeout(), &x.error);
    }
    c->SetStatus(result, &x.error);
    Unlock();
    return result;
}

// Waits up to timeout ms for a data frame of the identifier, after sending a remote request for
// it when asked to; without a time-out (-1) one receive at the port's time-out decides. The lock
// is taken by the caller.
BOOL CGatewayCANopenToI::ReceiveAnyFrame(Exchange& x, DWORD cobId, LONG timeout,
                                         DWORD missingError, BOOL requestFirst, BYTE length)
{
    CCommandRoot* c = x.pCommand;
    BOOL result = TRUE;
    if(requestFirst)
    {
        m_pSendFrame->InitRemoteFrame(cobId, length);
        result = TransmitFrame(x.pManager, x.hHandle, x.hTransaction, *m_pSendFrame,
                               c->GetTimeout(), &x.error);
    }
    BYTE data[CCANopenFrame::k_DataCapacity] = {};
    DWORD count = 0;
    if(result)
    {
        result = FALSE;
        const DWORD start = Now();
        do
        {
            if(ReceiveFrame(x.pManager, x.hHandle, x.hTransaction, cobId, timeout, nullptr))
            {
                count = m_pReceiveFrame->GetData(data, sizeof(data));
                result = TRUE;
                break;
            }
        } while(timeout > 0 && static_cast<DWORD>(Now() - start) < static_cast<DWORD>(timeout));
        if(!result)
            Raise(missingError, &x.error);
    }
    c->SetStatus(result, &x.error);
    c->SetReturnParameterData(0, count ? data : nullptr, count);
    Unlock();
    return result;
}

// ---- The four leaves ------------------------------------------------------------------------

CGatewayCANopenToIXXAT::CGatewayCANopenToIXXAT()
    : TGatewayLeaf(k_Producer_GatewayCANopenToIXXAT)
{
}

CGatewayCANopenToVector::CGatewayCANopenToVector()
    : TGatewayLeaf(k_Producer_GatewayCANopenToVector)
{
}

CGatewayCANopenToNI::CGatewayCANopenToNI() : TGatewayLeaf(k_Producer_GatewayCANopenToNI) {}

CGatewayCANopenToKvaser::CGatewayCANopenToKvaser()
    : TGatewayLeaf(k_Producer_GatewayCANopenToKvaser)
{
}
