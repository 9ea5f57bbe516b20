#include "device/GatewaysToCANopen.h"
#include "device/CANopenGatewayParameters.h"
#include "device/DeviceFunctionCodes.h"
#include "device/GatewayHelpers.h"

#include <algorithm>
#include <cstring>

#include "commands/CommandIds.h"
#include "commands/Command_PS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"

namespace
{
DWORD ClientToServer(BYTE node) { return 0x600u + node; }
DWORD ServerToClient(BYTE node) { return 0x580u + node; }
} // namespace

// ---- CGatewayDCStoCANopen -------------------------------------------------------------------

CGatewayDCStoCANopen::CGatewayDCStoCANopen(unsigned services)
{
    namespace ids = CommandIds::Ps;
    const bool indication = (services & k_NetworkIndication) != 0;
    const bool lss = (services & k_Lss) != 0;
    const struct
    {
        DWORD id;
        bool offered;
    } rows[] = {{ids::k_InitiateSdoDownload, true}, {ids::k_DownloadSdoSegment, true},
                {ids::k_InitiateSdoUpload, true},   {ids::k_UploadSdoSegment, true},
                {ids::k_AbortSdoTransfer, true},    {ids::k_NetworkIndication, indication},
                {ids::k_SendNmtService, true},      {ids::k_SendCanFrame, true},
                {ids::k_RequestCanFrame, true},     {ids::k_ReadCanFrame, true},
                {ids::k_SendLssFrame, lss},         {ids::k_ReadLssFrame, lss}};
    for(const auto& row : rows)
        if(row.offered)
            m_commands.push_back(std::make_unique<CCommand_PS_CANopen>(row.id));
}

CGatewayDCStoCANopen::~CGatewayDCStoCANopen() = default;

// Of its twelve lower commands a device command runs one or two: each gets the layer parameters
// of the device command when it runs (Execute), not all of them whenever the lock is taken.
BOOL CGatewayDCStoCANopen::InitSubCommands(CCommandRoot*) { return TRUE; }

CCommand_PS_CANopen* CGatewayDCStoCANopen::Command(DWORD id) const
{
    for(const auto& pCommand : m_commands)
        if(pCommand->GetCommandId() == id)
            return pCommand.get();
    return nullptr;
}

BOOL CGatewayDCStoCANopen::Execute(const Call& call, CCommand_PS_CANopen* pCommand,
                                   CErrorInfo* pError)
{
    pError->Reset();
    if(!pCommand || !call.pLowerManager)
        return Raise(k_Error_Internal, pError);
    HandLayerParametersDown(call.pCommand, {pCommand});
    const BOOL result =
        call.pLowerManager->ExecuteCommand(pCommand, call.hLowerHandle, call.hTransaction);
    pCommand->GetErrorInfo(pError);
    return result;
}

template <class... Values>
BOOL CGatewayDCStoCANopen::Run(const Call& call, CCommand_PS_CANopen* pCommand,
                               CErrorInfo* pError, Values... values)
{
    pCommand->ResetStatus();
    SetParameters(pCommand, values...);
    return Execute(call, pCommand, pError);
}

template <class... Values>
BOOL CGatewayDCStoCANopen::RunSdo(const Call& call, CCommand_PS_CANopen* pCommand, BYTE node,
                                  CErrorInfo* pError, Values... values)
{
    return Run(call, pCommand, pError, ClientToServer(node), ServerToClient(node), values...);
}

BOOL CGatewayDCStoCANopen::InitiateUpload(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                          UploadAnswer* pAnswer, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_InitiateSdoUpload);
    *pAnswer = UploadAnswer{};
    const BOOL result = RunSdo(call, p, node, pError, index, subIndex);
    GetReturns(p, 1, &pAnswer->expeditedTransfer, &pAnswer->sizeIndicated,
               &pAnswer->nonValidNbOfBytes);
    p->GetReturnParameterData(6, pAnswer->data, 4);
    GetReturn(p, 7, &pAnswer->abortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::InitiateDownload(const Call& call, BYTE node, BOOL expedited,
                                            BOOL sizeIndicated, WORD index, BYTE subIndex,
                                            const BYTE data[4], DWORD* pAbortCode,
                                            CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_InitiateSdoDownload);
    // All four data bytes are valid.
    const BYTE nonValidNbOfBytes = 0;
    const BOOL result = RunSdo(call, p, node, pError, expedited, sizeIndicated, nonValidNbOfBytes,
                               index, subIndex, SOctets{data, 4});
    GetReturn(p, 3, pAbortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::UploadSegment(const Call& call, BYTE node, BOOL toggle,
                                         SegmentAnswer* pAnswer, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_UploadSdoSegment);
    *pAnswer = SegmentAnswer{};
    const BOOL result = RunSdo(call, p, node, pError, toggle);
    GetReturns(p, 1, &pAnswer->toggle, &pAnswer->nonValidNbOfBytes, &pAnswer->noMoreSegments);
    p->GetReturnParameterData(4, pAnswer->data, 7);
    GetReturn(p, 5, &pAnswer->abortCode);
    pAnswer->nonValidNbOfBytes = std::min<BYTE>(pAnswer->nonValidNbOfBytes, 7);
    return result;
}

BOOL CGatewayDCStoCANopen::DownloadSegment(const Call& call, BYTE node, BOOL toggle,
                                           BYTE nonValidNbOfBytes, BOOL noMoreSegments,
                                           const BYTE data[7], BOOL* pToggle, DWORD* pAbortCode,
                                           CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_DownloadSdoSegment);
    const BOOL result = RunSdo(call, p, node, pError, toggle, nonValidNbOfBytes, noMoreSegments,
                               SOctets{data, 7});
    GetReturns(p, 1, pToggle, pAbortCode);
    return result;
}

// The abort names the client-to-server COB-ID alone.
BOOL CGatewayDCStoCANopen::AbortTransfer(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                         DWORD abortCode, CErrorInfo* pError)
{
    return Run(call, Command(CommandIds::Ps::k_AbortSdoTransfer), pError, ClientToServer(node),
               index, subIndex, abortCode);
}

BOOL CGatewayDCStoCANopen::NetworkIndication(const Call& call, BYTE node, WORD networkId,
                                             BYTE targetNode, DWORD* pAbortCode, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_NetworkIndication);
    *pAbortCode = 0;
    if(!p)
        return Raise(k_Error_Internal, pError);
    const BOOL result = RunSdo(call, p, node, pError, networkId, targetNode);
    GetReturn(p, 3, pAbortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::SendNmt(const Call& call, BYTE commandSpecifier, BYTE node,
                                   CErrorInfo* pError)
{
    return Run(call, Command(CommandIds::Ps::k_SendNmtService), pError, commandSpecifier,
               node);
}

BOOL CGatewayDCStoCANopen::SendCanFrame(const Call& call, DWORD cobId, BYTE length,
                                        const std::vector<BYTE>& data, CErrorInfo* pError)
{
    return Run(call, Command(CommandIds::Ps::k_SendCanFrame), pError, cobId, length,
               OctetsOf(data));
}

BOOL CGatewayDCStoCANopen::RequestCanFrame(const Call& call, DWORD cobId, BYTE length,
                                           std::vector<BYTE>* pData, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_RequestCanFrame);
    const BOOL result = Run(call, p, pError, cobId, length);
    *pData = GetReturnOctets(p, 0);
    return result;
}

BOOL CGatewayDCStoCANopen::ReadCanFrame(const Call& call, DWORD cobId, BYTE length, DWORD timeout,
                                        std::vector<BYTE>* pData, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_ReadCanFrame);
    const BOOL result = Run(call, p, pError, cobId, length, timeout);
    *pData = GetReturnOctets(p, 0);
    return result;
}

BOOL CGatewayDCStoCANopen::SendLss(const Call& call, const std::vector<BYTE>& data,
                                   CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_SendLssFrame);
    if(!p)
        return Raise(k_Error_Internal, pError);
    return Run(call, p, pError, OctetsOf(data));
}

BOOL CGatewayDCStoCANopen::ReadLss(const Call& call, WORD timeout, std::vector<BYTE>* pData,
                                   CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_ReadLssFrame);
    if(!p)
        return Raise(k_Error_Internal, pError);
    const BOOL result = Run(call, p, pError, timeout);
    *pData = GetReturnOctets(p, 0);
    return result;
}

BOOL CGatewayDCStoCANopen::ApplyAbortCode(DWORD abortCode, CErrorInfo* pError)
{
    pError->Reset();
    if(abortCode != 0)
    {
        pError->SetErrorCode(abortCode);
        return FALSE;
    }
    return TRUE;
}

BOOL CGatewayDCStoCANopen::SdoUpload(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                     UploadAnswer* pAnswer, CErrorInfo* pError)
{
    return ApplySdoRule(
        [&] { return InitiateUpload(call, node, index, subIndex, pAnswer, pError); },
        pAnswer->abortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoDownload(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                       const BYTE data[4], DWORD* pAbortCode, CErrorInfo* pError)
{
    return ApplySdoRule(
        [&]
        {
            return InitiateDownload(call, node, TRUE, FALSE, index, subIndex, data, pAbortCode,
                                    pError);
        },
        *pAbortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoOpenDownload(const Call& call, BYTE node, WORD index,
                                           BYTE subIndex, DWORD objectLength, DWORD* pAbortCode,
                                           CErrorInfo* pError)
{
    const BYTE size[4] = {static_cast<BYTE>(objectLength), static_cast<BYTE>(objectLength >> 8),
                          static_cast<BYTE>(objectLength >> 16),
                          static_cast<BYTE>(objectLength >> 24)};
    return ApplySdoRule(
        [&]
        {
            return InitiateDownload(call, node, FALSE, TRUE, index, subIndex, size, pAbortCode,
                                    pError);
        },
        *pAbortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoUploadSegment(const Call& call, BYTE node, BOOL toggle,
                                            SegmentAnswer* pAnswer, CErrorInfo* pError)
{
    return ApplySdoRule([&] { return UploadSegment(call, node, toggle, pAnswer, pError); },
                        pAnswer->abortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoDownloadSegment(const Call& call, BYTE node, BOOL toggle,
                                              BYTE count, BOOL last, const BYTE data[7],
                                              BOOL* pToggle, DWORD* pAbortCode, CErrorInfo* pError)
{
    return ApplySdoRule(
        [&]
        {
            return DownloadSegment(call, node, toggle, static_cast<BYTE>(7 - count), last, data,
                                   pToggle, pAbortCode, pError);
        },
        *pAbortCode, pError);
}

size_t CGatewayDCStoCANopen::ExpeditedLength(const UploadAnswer& answer)
{
    return answer.sizeIndicated ? 4u - (answer.nonValidNbOfBytes & 3) : 4u;
}

void CGatewayDCStoCANopen::ExpectUpload(const UploadAnswer& answer)
{
    m_uploaded = 0;
    m_uploadSize.reset();
    const DWORD size = static_cast<DWORD>(answer.data[0]) | (static_cast<DWORD>(answer.data[1]) << 8) |
                       (static_cast<DWORD>(answer.data[2]) << 16) |
                       (static_cast<DWORD>(answer.data[3]) << 24);
    // A size of 0 says nothing of the object, as the readers above take it: the caller's buffer
    // bounds such a read.
    if(answer.sizeIndicated && size != 0)
        m_uploadSize = size;
}

BOOL CGatewayDCStoCANopen::CountUploaded(const Call& call, BYTE node, SegmentAnswer* pAnswer,
                                         CErrorInfo* pError)
{
    m_uploaded += 7u - pAnswer->nonValidNbOfBytes;
    if(!m_uploadSize ||
       (m_uploaded < *m_uploadSize && !pAnswer->noMoreSegments) || m_uploaded == *m_uploadSize)
        return TRUE;
    // After a last segment the node has ended the transfer already; it is told all the same.
    CErrorInfo abortError;
    AbortTransfer(call, node, m_transferIndex, m_transferSubIndex, k_AbortLengthMismatch,
                  &abortError);
    pAnswer->abortCode = k_AbortLengthMismatch;
    return ApplyAbortCode(k_AbortLengthMismatch, pError);
}

BOOL CGatewayDCStoCANopen::AbortAndFail(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                        DWORD abortCode, CErrorInfo* pError, DWORD errorCode)
{
    CErrorInfo abortError;
    AbortTransfer(call, node, index, subIndex, abortCode, &abortError);
    return Raise(errorCode, pError);
}

BOOL CGatewayDCStoCANopen::Raise(DWORD errorCode, CErrorInfo* pError)
{
    pError->Reset();
    if(CErrorHandling* pHandling = GetErrorHandling())
        pHandling->SetError(errorCode, pError);
    else
        pError->SetErrorCode(errorCode);
    return FALSE;
}

BOOL CGatewayDCStoCANopen::Finish(CCommandRoot* pCommand, BOOL result, const CErrorInfo& error)
{
    pCommand->SetStatus(result, &error);
    return result;
}

BOOL CGatewayDCStoCANopen::Reply(CCommandRoot* pCommand, BOOL result, const CErrorInfo& error,
                                 DWORD errorCode, bool release)
{
    Finish(pCommand, result, error);
    SetReturn<DWORD>(pCommand, 0, errorCode);
    if(release)
        EndOperation(result, FALSE, nullptr, nullptr, nullptr);
    return result;
}

BOOL CGatewayDCStoCANopen::Accepts(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                   DWORD family)
{
    return pCommand && pLowerManager && CheckLayers(pCommand, pLowerManager) &&
           (pCommand->GetCommandId() >> 16) == family;
}

CGatewayDCStoCANopen::ObjectTarget CGatewayDCStoCANopen::TargetOf(CCommandRoot* pCommand,
                                                                  const ObjectLayout& layout)
{
    return {static_cast<WORD>(ReadUnsigned(pCommand, layout.index)),
            static_cast<BYTE>(ReadUnsigned(pCommand, layout.subIndex)),
            static_cast<BYTE>(ReadUnsigned(pCommand, layout.node))};
}

BOOL CGatewayDCStoCANopen::ReadObjectOf(const Call& call, const ObjectLayout& layout)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginSingleOperation(c))
        return FALSE;
    const ObjectTarget target = TargetOf(c, layout);
    CErrorInfo error;
    UploadAnswer answer;
    BOOL result = SdoUpload(call, target.node, target.index, target.subIndex, &answer, &error);
    DWORD errorCode = answer.abortCode;
    if(result && !answer.expeditedTransfer)
    {
        // A segmented answer is of an object longer than the read's four bytes: the node's
        // transfer is ended, and the read fails as one into too small a buffer.
        result = AbortAndFail(call, target.node, target.index, target.subIndex,
                              layout.readAbortCode, &error, k_Error_BufferTooSmall);
        errorCode = layout.readAbortCode;
    }
    SetReturnOctets(c, 1, answer.data, layout.readSizeIndicated ? ExpeditedLength(answer) : 4u);
    return Reply(c, result, error, errorCode);
}

BOOL CGatewayDCStoCANopen::WriteObjectOf(const Call& call, const ObjectLayout& layout)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginSingleOperation(c))
        return FALSE;
    const ObjectTarget target = TargetOf(c, layout);
    const size_t length =
        layout.writeLength < 0 ? 4u : std::min<DWORD>(ReadUnsigned(c, layout.writeLength), 4);
    std::vector<BYTE> data = ReadOctets(c, layout.data, length);
    data.resize(4, 0);
    CErrorInfo error;
    DWORD abortCode = 0;
    const BOOL result = SdoDownload(call, target.node, target.index, target.subIndex, data.data(),
                                    &abortCode, &error);
    return Reply(c, result, error, abortCode);
}

BOOL CGatewayDCStoCANopen::OpenTransfer(CCommandRoot* pCommand, const ObjectLayout& layout)
{
    if(!BeginOperation(pCommand))
        return FALSE;
    const ObjectTarget target = TargetOf(pCommand, layout);
    m_transferIndex = target.index;
    m_transferSubIndex = target.subIndex;
    m_transferNode = target.node;
    m_transferToggle = FALSE;
    m_uploadSize.reset();
    return TRUE;
}

BOOL CGatewayDCStoCANopen::InitiateSegmentedReadOf(const Call& call, const ObjectLayout& layout)
{
    CCommandRoot* c = call.pCommand;
    if(!OpenTransfer(c, layout))
        return FALSE;
    CErrorInfo error;
    UploadAnswer answer;
    const BOOL result =
        SdoUpload(call, m_transferNode, m_transferIndex, m_transferSubIndex, &answer, &error);
    // A node may answer expedited what fits into one answer, also where the segmented upload
    // was asked for (CiA 301 leaves it the choice): its bytes are the object, and the transfer
    // is over.
    const bool expedited = result && answer.expeditedTransfer;
    if(result && !expedited)
        ExpectUpload(answer);
    if(layout.initiateReturnsData)
        SetReturnOctets(c, 1, answer.data, 4);
    SetReturnOctets(c, layout.initiateExpeditedData, answer.data,
                    expedited ? ExpeditedLength(answer) : 0u);
    return Reply(c, result, error, answer.abortCode, !result || expedited);
}

BOOL CGatewayDCStoCANopen::InitiateSegmentedWriteOf(const Call& call, const ObjectLayout& layout)
{
    CCommandRoot* c = call.pCommand;
    if(!OpenTransfer(c, layout))
        return FALSE;
    CErrorInfo error;
    DWORD abortCode = 0;
    const BOOL result = SdoOpenDownload(call, m_transferNode, m_transferIndex, m_transferSubIndex,
                                        ReadUnsigned(c, layout.objectLength), &abortCode, &error);
    return Reply(c, result, error, abortCode, !result);
}

BOOL CGatewayDCStoCANopen::NextToggle()
{
    const BOOL toggle = m_transferToggle;
    m_transferToggle = toggle ? FALSE : TRUE;
    return toggle;
}

// Parameters: 0 "nodeId", 1 "index", 2 "subIndex", 3 "abortCode" (not used: the node is always
// told "general error").
BOOL CGatewayDCStoCANopen::DriveAbortSegmentedTransfer(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 0));
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 1));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 2));
    CErrorInfo error;
    const BOOL result =
        Finish(c, AbortTransfer(call, node, index, subIndex, k_AbortGeneralError, &error), error);
    Unlock();
    return result;
}

BOOL CGatewayDCStoCANopen::FrameCommand(const Call& call, WORD functionCode,
                                        const FrameLayout& layout)
{
    if(!BeginOperation(call.pCommand))
        return FALSE;
    return FrameCommandLocked(call, functionCode, layout);
}

// The drive family's parameters, from layout.firstParameter on: "cobId", "length" and "data"
// (SendCANFrame); "cobId", "length" and, for a read, "timeout" (RequestCANFrame, ReadCANFrame);
// "data", of which at most 8 bytes go out (SendLSSFrame); "timeout" (ReadLSSFrame, whose data
// returned is always 8 bytes, zero when nothing was read).
BOOL CGatewayDCStoCANopen::FrameCommandLocked(const Call& call, WORD functionCode,
                                              const FrameLayout& layout)
{
    CCommandRoot* c = call.pCommand;
    const int first = layout.firstParameter;
    CErrorInfo error;
    std::vector<BYTE> data;
    BOOL result = FALSE;
    switch(functionCode)
    {
    case FC_SEND_CAN_FRAME:
    {
        const DWORD cobId = ReadUnsigned(c, first);
        const BYTE length = static_cast<BYTE>(std::min<DWORD>(ReadUnsigned(c, first + 1), 8));
        result = SendCanFrame(call, cobId, length, ReadOctets(c, first + 2, length), &error);
        return Reply(c, result, error, layout.sendReturnsLowerCode ? CodeOf(error) : 0);
    }
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
    {
        const DWORD cobId = ReadUnsigned(c, first);
        const BYTE length = static_cast<BYTE>(std::min<DWORD>(ReadUnsigned(c, first + 1), 8));
        result = functionCode == FC_READ_CAN_FRAME
                     ? ReadCanFrame(call, cobId, length, ReadUnsigned(c, first + 2), &data, &error)
                     : RequestCanFrame(call, cobId, length, &data, &error);
        data.resize(std::min<size_t>(data.size(), length));
        SetReturnOctets(c, 1, data.data(), data.size());
        return Reply(c, result, error, CodeOf(error));
    }
    case FC_SEND_LSS_FRAME:
        data = ReadOctets(c, first);
        data.resize(std::min<size_t>(data.size(), 8));
        result = SendLss(call, data, &error);
        return Reply(c, result, error, result ? 0 : CodeOf(error));
    default: // FC_READ_LSS_FRAME
        result = ReadLss(call, static_cast<WORD>(ReadUnsigned(c, first)), &data, &error);
        if(!result)
            data.clear();
        data.resize(8, 0);
        SetReturnOctets(c, 1, data.data(), data.size());
        return Reply(c, result, error, result ? 0 : CodeOf(error));
    }
}

