#include "device/GatewaysToCANopen.h"
#include "core/CommandParameterAccess.h"
#include "device/DeviceFunctionCodes.h"
#include "device/GatewayHelpers.h"

#include <algorithm>
#include <cstring>

#include "commands/Command_PS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "protocol/CANopen/CANopenCommandIds.h"

IMPLEMENT_DYNCREATE(CGatewayZuna2ToCANopen, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayZunaToCANopen, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayOrim2ToCANopen, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayOrimToCANopen, CGatewayDCStoPS)

namespace
{
constexpr DWORD k_AbortGeneralError = 0x08000000;
constexpr DWORD k_AbortToggleNotAlternated = 0x05030000;

DWORD ClientToServer(BYTE node) { return 0x600u + node; }
DWORD ServerToClient(BYTE node) { return 0x580u + node; }

// An unsigned parameter of any width up to 4 bytes, little-endian; 0 when missing. Reading by
// the parameter's own length keeps a 16-bit read of an 8-bit parameter in bounds.
DWORD ReadUnsigned(CCommandRoot* pCommand, int index)
{
    BYTE bytes[4] = {};
    const DWORD length = std::min<DWORD>(pCommand->GetParameterLength(index), 4);
    if(length)
        pCommand->GetParameterData(index, bytes, length);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// count bytes of the octet parameter, zero-padded when it holds fewer.
std::vector<BYTE> ReadOctets(CCommandRoot* pCommand, int index, size_t count)
{
    std::vector<BYTE> data = ReadOctets(pCommand, index);
    data.resize(count, 0);
    return data;
}

template <class T> void GetReturn(CCommandRoot* pCommand, int index, T* pValue)
{
    *pValue = T{};
    pCommand->GetReturnParameterData(index, pValue, sizeof(T));
}

void SetReturnU32(CCommandRoot* pCommand, int index, DWORD value)
{
    pCommand->SetReturnParameterData(index, &value, sizeof(value));
}

void SetReturnU8(CCommandRoot* pCommand, int index, BYTE value)
{
    pCommand->SetReturnParameterData(index, &value, sizeof(value));
}


// The error code a device command returns for a lower failure: 0 when none.
DWORD CodeOf(const CErrorInfo& error) { return error.GetErrorCode(); }
} // namespace

// ---- CGatewayDCStoCANopen -------------------------------------------------------------------

CGatewayDCStoCANopen::CGatewayDCStoCANopen(unsigned services)
{
    auto make = [](DWORD id) { return std::make_unique<CCommand_PS_CANopen>(id); };
    m_pInitiateDownload = make(CMD_INITIATE_SDO_DOWNLOAD);
    m_pDownloadSegment = make(CMD_DOWNLOAD_SDO_SEGMENT);
    m_pInitiateUpload = make(CMD_INITIATE_SDO_UPLOAD);
    m_pUploadSegment = make(CMD_UPLOAD_SDO_SEGMENT);
    m_pAbortTransfer = make(CMD_ABORT_SDO_TRANSFER);
    if(services & k_NetworkIndication)
        m_pNetworkIndication = make(CMD_NETWORK_INDICATION);
    m_pSendNmt = make(CMD_SEND_NMT_SERVICE);
    m_pSendCanFrame = make(CMD_SEND_CAN_FRAME);
    m_pRequestCanFrame = make(CMD_REQUEST_CAN_FRAME);
    m_pReadCanFrame = make(CMD_READ_CAN_FRAME);
    if(services & k_Lss)
    {
        m_pSendLss = make(CMD_SEND_LSS_FRAME);
        m_pReadLss = make(CMD_READ_LSS_FRAME);
    }
}

CGatewayDCStoCANopen::~CGatewayDCStoCANopen() = default;

// Of its twelve lower commands a device command runs one or two: each gets the layer parameters
// of the device command when it runs (Execute), not all of them whenever the lock is taken.
BOOL CGatewayDCStoCANopen::InitSubCommands(CCommandRoot*) { return TRUE; }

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

BOOL CGatewayDCStoCANopen::InitiateUpload(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                          UploadAnswer* pAnswer, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pInitiateUpload.get();
    *pAnswer = UploadAnswer{};
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, ClientToServer(node));
    SetCommandParameter<DWORD>(p, 1, ServerToClient(node));
    SetCommandParameter<WORD>(p, 2, index);
    SetCommandParameter<BYTE>(p, 3, subIndex);
    const BOOL result = Execute(call, p, pError);
    GetReturn(p, 1, &pAnswer->expeditedTransfer);
    GetReturn(p, 2, &pAnswer->sizeIndicated);
    GetReturn(p, 3, &pAnswer->nonValidNbOfBytes);
    p->GetReturnParameterData(6, pAnswer->data, 4);
    GetReturn(p, 7, &pAnswer->abortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::InitiateDownload(const Call& call, BYTE node, BOOL expedited,
                                            BOOL sizeIndicated, WORD index, BYTE subIndex,
                                            const BYTE data[4], DWORD* pAbortCode,
                                            CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pInitiateDownload.get();
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, ClientToServer(node));
    SetCommandParameter<DWORD>(p, 1, ServerToClient(node));
    SetCommandParameter<BOOL>(p, 2, expedited);
    SetCommandParameter<BOOL>(p, 3, sizeIndicated);
    SetCommandParameter<BYTE>(p, 4, 0);
    SetCommandParameter<WORD>(p, 5, index);
    SetCommandParameter<BYTE>(p, 6, subIndex);
    p->SetParameterData(7, data, 4);
    const BOOL result = Execute(call, p, pError);
    GetReturn(p, 3, pAbortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::UploadSegment(const Call& call, BYTE node, BOOL toggle,
                                         SegmentAnswer* pAnswer, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pUploadSegment.get();
    *pAnswer = SegmentAnswer{};
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, ClientToServer(node));
    SetCommandParameter<DWORD>(p, 1, ServerToClient(node));
    SetCommandParameter<BOOL>(p, 2, toggle);
    const BOOL result = Execute(call, p, pError);
    GetReturn(p, 1, &pAnswer->toggle);
    GetReturn(p, 2, &pAnswer->nonValidNbOfBytes);
    GetReturn(p, 3, &pAnswer->noMoreSegments);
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
    CCommand_PS_CANopen* p = m_pDownloadSegment.get();
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, ClientToServer(node));
    SetCommandParameter<DWORD>(p, 1, ServerToClient(node));
    SetCommandParameter<BOOL>(p, 2, toggle);
    SetCommandParameter<BYTE>(p, 3, nonValidNbOfBytes);
    SetCommandParameter<BOOL>(p, 4, noMoreSegments);
    p->SetParameterData(5, data, 7);
    const BOOL result = Execute(call, p, pError);
    GetReturn(p, 1, pToggle);
    GetReturn(p, 2, pAbortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::AbortTransfer(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                         DWORD abortCode, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pAbortTransfer.get();
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, ClientToServer(node));
    SetCommandParameter<WORD>(p, 1, index);
    SetCommandParameter<BYTE>(p, 2, subIndex);
    SetCommandParameter<DWORD>(p, 3, abortCode);
    return Execute(call, p, pError);
}

BOOL CGatewayDCStoCANopen::NetworkIndication(const Call& call, BYTE node, WORD networkId,
                                             BYTE targetNode, DWORD* pAbortCode, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pNetworkIndication.get();
    *pAbortCode = 0;
    if(!p)
        return Raise(k_Error_Internal, pError);
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, ClientToServer(node));
    SetCommandParameter<DWORD>(p, 1, ServerToClient(node));
    SetCommandParameter<WORD>(p, 2, networkId);
    SetCommandParameter<BYTE>(p, 3, targetNode);
    const BOOL result = Execute(call, p, pError);
    GetReturn(p, 3, pAbortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::SendNmt(const Call& call, BYTE commandSpecifier, BYTE node,
                                   CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pSendNmt.get();
    p->ResetStatus();
    SetCommandParameter<BYTE>(p, 0, commandSpecifier);
    SetCommandParameter<BYTE>(p, 1, node);
    return Execute(call, p, pError);
}

BOOL CGatewayDCStoCANopen::SendCanFrame(const Call& call, DWORD cobId, BYTE length,
                                        const std::vector<BYTE>& data, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pSendCanFrame.get();
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, cobId);
    SetCommandParameter<BYTE>(p, 1, length);
    p->SetParameterData(2, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
    return Execute(call, p, pError);
}

BOOL CGatewayDCStoCANopen::RequestCanFrame(const Call& call, DWORD cobId, BYTE length,
                                           std::vector<BYTE>* pData, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pRequestCanFrame.get();
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, cobId);
    SetCommandParameter<BYTE>(p, 1, length);
    const BOOL result = Execute(call, p, pError);
    *pData = GetReturnOctets(p, 0);
    return result;
}

BOOL CGatewayDCStoCANopen::ReadCanFrame(const Call& call, DWORD cobId, BYTE length, DWORD timeout,
                                        std::vector<BYTE>* pData, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pReadCanFrame.get();
    p->ResetStatus();
    SetCommandParameter<DWORD>(p, 0, cobId);
    SetCommandParameter<BYTE>(p, 1, length);
    SetCommandParameter<DWORD>(p, 2, timeout);
    const BOOL result = Execute(call, p, pError);
    *pData = GetReturnOctets(p, 0);
    return result;
}

BOOL CGatewayDCStoCANopen::SendLss(const Call& call, const std::vector<BYTE>& data,
                                   CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pSendLss.get();
    if(!p)
        return Raise(k_Error_Internal, pError);
    p->ResetStatus();
    p->SetParameterData(0, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
    return Execute(call, p, pError);
}

BOOL CGatewayDCStoCANopen::ReadLss(const Call& call, WORD timeout, std::vector<BYTE>* pData,
                                   CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = m_pReadLss.get();
    if(!p)
        return Raise(k_Error_Internal, pError);
    p->ResetStatus();
    SetCommandParameter<WORD>(p, 0, timeout);
    const BOOL result = Execute(call, p, pError);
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

BOOL CGatewayDCStoCANopen::AbortAndFail(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                        DWORD abortCode, CErrorInfo* pError)
{
    CErrorInfo abortError;
    AbortTransfer(call, node, index, subIndex, abortCode, &abortError);
    return Raise(k_Error_Internal, pError);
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
    SetReturnU32(pCommand, 0, errorCode);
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

BOOL CGatewayDCStoCANopen::ProcessDriveCommand(CCommandRoot* pCommand,
                                               CLayerManagerBase* pLowerManager,
                                               HANDLE hLowerHandle, HANDLE hTransaction,
                                               DWORD family)
{
    if(!Accepts(pCommand, pLowerManager, family))
        return FALSE;
    BOOL handled = FALSE;
    return ExecuteDriveCommand({pCommand, pLowerManager, hLowerHandle, hTransaction}, &handled);
}

BOOL CGatewayDCStoCANopen::ExecuteDriveCommand(const Call& call, BOOL* pHandled)
{
    *pHandled = TRUE;
    switch(static_cast<WORD>(call.pCommand->GetCommandId() & 0xFFFF))
    {
    case FC_SEND_NMT_SERVICE: return DriveSendNmtService(call);
    case FC_READ_OBJECT: return DriveReadObject(call);
    case FC_WRITE_OBJECT: return DriveWriteObject(call);
    case FC_INITIATE_SEGMENTED_READ: return DriveInitiateSegmentedRead(call);
    case FC_INITIATE_SEGMENTED_WRITE: return DriveInitiateSegmentedWrite(call);
    case FC_SEGMENT_READ: return DriveSegmentRead(call);
    case FC_SEGMENT_WRITE: return DriveSegmentWrite(call);
    case FC_ABORT_SEGMENTED_TRANSFER: return DriveAbortSegmentedTransfer(call);
    case FC_SEND_CAN_FRAME: return DriveSendCanFrame(call);
    case FC_REQUEST_CAN_FRAME: return DriveRequestCanFrame(call, FALSE, 0);
    case FC_READ_CAN_FRAME: return DriveRequestCanFrame(call, TRUE, 0);
    case FC_SEND_LSS_FRAME: return DriveSendLssFrame(call);
    case FC_READ_LSS_FRAME: return DriveReadLssFrame(call);
    default: *pHandled = FALSE; return FALSE;
    }
}

BOOL CGatewayDCStoCANopen::DriveSendNmtService(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 0));
    const BYTE commandSpecifier = static_cast<BYTE>(ReadUnsigned(c, 1));
    CErrorInfo error;
    const BOOL result = Finish(c, SendNmt(call, commandSpecifier, node, &error), error);
    EndOperation(result, FALSE, nullptr, nullptr, nullptr);
    return result;
}

// Parameters: 0 "index", 1 "subIndex", 2 "nodeId", 3 "objectLength" (not used).
BOOL CGatewayDCStoCANopen::DriveReadObject(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginSingleOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 0));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 1));
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 2));
    CErrorInfo error;
    UploadAnswer answer;
    BOOL result = SdoUpload(call, node, index, subIndex, &answer, &error);
    DWORD errorCode = answer.abortCode;
    if(result && !answer.expeditedTransfer)
    {
        // A segmented answer cannot be read here: the node's transfer is ended.
        result = AbortAndFail(call, node, index, subIndex, k_AbortGeneralError, &error);
        errorCode = k_AbortGeneralError;
    }
    const size_t count = answer.sizeIndicated ? 4u - (answer.nonValidNbOfBytes & 3) : 4u;
    SetReturnOctets(c, 1, answer.data, count);
    return Reply(c, result, error, errorCode);
}

// Parameters: 0 "index", 1 "subIndex", 2 "nodeId", 3 "data", 4 "objectLength".
BOOL CGatewayDCStoCANopen::DriveWriteObject(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginSingleOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 0));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 1));
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 2));
    const size_t length = std::min<DWORD>(ReadUnsigned(c, 4), 4);
    std::vector<BYTE> data = ReadOctets(c, 3, length);
    data.resize(4, 0);
    CErrorInfo error;
    DWORD abortCode = 0;
    const BOOL result = SdoDownload(call, node, index, subIndex, data.data(), &abortCode, &error);
    return Reply(c, result, error, abortCode);
}

// Parameters: 0 "index", 1 "subIndex", 2 "nodeId".
BOOL CGatewayDCStoCANopen::DriveInitiateSegmentedRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 0));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 1));
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 2));
    m_driveIndex = index;
    m_driveSubIndex = subIndex;
    CErrorInfo error;
    UploadAnswer answer;
    BOOL result = SdoUpload(call, node, index, subIndex, &answer, &error);
    if(result && answer.expeditedTransfer)
        result = Raise(k_Error_Internal, &error);
    return Reply(c, result, error, answer.abortCode, !result);
}

// Parameters: 0 "index", 1 "subIndex", 2 "nodeId", 3 "objectLength".
BOOL CGatewayDCStoCANopen::DriveInitiateSegmentedWrite(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 0));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 1));
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 2));
    m_driveIndex = index;
    m_driveSubIndex = subIndex;
    CErrorInfo error;
    DWORD abortCode = 0;
    const BOOL result =
        SdoOpenDownload(call, node, index, subIndex, ReadUnsigned(c, 3), &abortCode, &error);
    return Reply(c, result, error, abortCode, !result);
}

// Parameters: 0 "nodeId", 1 "controlByte" (bit 6: the toggle to request), 2 "dummyByte".
BOOL CGatewayDCStoCANopen::DriveSegmentRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 0));
    const BOOL toggle = (ReadUnsigned(c, 1) & 0x40) ? TRUE : FALSE;
    CErrorInfo error;
    SegmentAnswer answer;
    BOOL result = SdoUploadSegment(call, node, toggle, &answer, &error);
    const BYTE count = static_cast<BYTE>(7 - answer.nonValidNbOfBytes);
    const BYTE controlByte =
        static_cast<BYTE>(count | (answer.toggle ? 0x40 : 0) | (answer.noMoreSegments ? 0 : 0x80));
    if(result && answer.toggle != toggle)
    {
        // Sent of the drive's own accord: the CANopen gateway below still holds its lock for
        // the open transfer, and the abort request ends the transfer there and at the node, so
        // no lock outlives the failure. It names the transfer's object, as an abort must.
        result = answer.noMoreSegments
                     ? Raise(k_Error_Internal, &error)
                     : AbortAndFail(call, node, m_driveIndex, m_driveSubIndex,
                                    k_AbortToggleNotAlternated, &error);
    }
    SetReturnU8(c, 1, controlByte);
    SetReturnOctets(c, 2, answer.data, count);
    return Reply(c, result, error, answer.abortCode, !result || answer.noMoreSegments);
}

// Parameters: 0 "nodeId", 1 "controlByte" (bits 0-5 count, bit 6 toggle, bit 7 more follow),
// 2 "data".
BOOL CGatewayDCStoCANopen::DriveSegmentWrite(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 0));
    BYTE controlByte = static_cast<BYTE>(ReadUnsigned(c, 1));
    if((controlByte & 0x3F) > 7)
        controlByte = static_cast<BYTE>((controlByte & 0xC7) | 0x87);
    const BYTE count = controlByte & 0x3F;
    const BOOL toggle = (controlByte & 0x40) ? TRUE : FALSE;
    const BOOL last = (controlByte & 0x80) ? FALSE : TRUE;
    const std::vector<BYTE> data = ReadOctets(c, 2, 7);
    std::vector<BYTE> segment(data.begin(), data.begin() + count);
    segment.resize(7, 0);
    CErrorInfo error;
    BOOL answeredToggle = FALSE;
    DWORD abortCode = 0;
    BOOL result = SdoDownloadSegment(call, node, toggle, count, last, segment.data(),
                                     &answeredToggle, &abortCode, &error);
    if(result && answeredToggle != toggle)
        // As in DriveSegmentRead: ends the transfer below and frees its lock.
        result = last ? Raise(k_Error_Internal, &error)
                      : AbortAndFail(call, node, m_driveIndex, m_driveSubIndex,
                                     k_AbortToggleNotAlternated, &error);
    SetReturnU8(c, 1, static_cast<BYTE>(count | (answeredToggle ? 0x40 : 0)));
    return Reply(c, result, error, abortCode, !result || last);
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

// Parameters: 0 "cobId", 1 "length", 2 "data".
BOOL CGatewayDCStoCANopen::DriveSendCanFrame(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const DWORD cobId = ReadUnsigned(c, 0);
    const BYTE length = static_cast<BYTE>(std::min<DWORD>(ReadUnsigned(c, 1), 8));
    CErrorInfo error;
    const BOOL result = SendCanFrame(call, cobId, length, ReadOctets(c, 2, length), &error);
    return Reply(c, result, error, 0);
}

// Parameters from firstParameter on: "cobId", "length" and, for a read, "timeout".
BOOL CGatewayDCStoCANopen::DriveRequestCanFrame(const Call& call, BOOL read, int firstParameter)
{
    if(!BeginOperation(call.pCommand))
        return FALSE;
    return RequestCanFrameLocked(call, read, firstParameter);
}

BOOL CGatewayDCStoCANopen::RequestCanFrameLocked(const Call& call, BOOL read, int firstParameter)
{
    CCommandRoot* c = call.pCommand;
    const DWORD cobId = ReadUnsigned(c, firstParameter);
    const BYTE length = static_cast<BYTE>(std::min<DWORD>(ReadUnsigned(c, firstParameter + 1), 8));
    CErrorInfo error;
    std::vector<BYTE> data;
    const BOOL result =
        read ? ReadCanFrame(call, cobId, length, ReadUnsigned(c, firstParameter + 2), &data, &error)
             : RequestCanFrame(call, cobId, length, &data, &error);
    data.resize(std::min<size_t>(data.size(), length));
    SetReturnOctets(c, 1, data.data(), data.size());
    return Reply(c, result, error, CodeOf(error));
}

// Parameter 0 "data": at most 8 bytes go out.
BOOL CGatewayDCStoCANopen::DriveSendLssFrame(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    std::vector<BYTE> data = ReadOctets(c, 0);
    data.resize(std::min<size_t>(data.size(), 8));
    CErrorInfo error;
    const BOOL result = SendLss(call, data, &error);
    return Reply(c, result, error, result ? 0 : CodeOf(error));
}

// Parameter 0 "timeout"; the data returned is always 8 bytes, zero when nothing was read.
BOOL CGatewayDCStoCANopen::DriveReadLssFrame(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD timeout = static_cast<WORD>(ReadUnsigned(c, 0));
    CErrorInfo error;
    std::vector<BYTE> data;
    const BOOL result = ReadLss(call, timeout, &data, &error);
    if(!result)
        data.clear();
    data.resize(8, 0);
    SetReturnOctets(c, 1, data.data(), data.size());
    return Reply(c, result, error, result ? 0 : CodeOf(error));
}

// ---- ZUNA2 and ZUNA -------------------------------------------------------------------------

CGatewayZuna2ToCANopen::CGatewayZuna2ToCANopen() : CGatewayDCStoCANopen(k_Lss)
{
    InitErrorHandling();
}

CGatewayZuna2ToCANopen::~CGatewayZuna2ToCANopen() = default;

CGateway* CGatewayZuna2ToCANopen::Clone() { return CloneOf(*this); }

BOOL CGatewayZuna2ToCANopen::InitErrorHandling()
{
    return RegisterProducer(k_Producer_GatewayZuna2ToCANopen);
}

BOOL CGatewayZuna2ToCANopen::ProcessCommand(CCommandRoot* pCommand,
                                            CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                            HANDLE hTransaction)
{
    return ProcessDriveCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 2);
}

CGatewayZunaToCANopen::CGatewayZunaToCANopen() : CGatewayDCStoCANopen(k_Lss)
{
    InitErrorHandling();
}

CGatewayZunaToCANopen::~CGatewayZunaToCANopen() = default;

CGateway* CGatewayZunaToCANopen::Clone() { return CloneOf(*this); }

BOOL CGatewayZunaToCANopen::InitErrorHandling() { return RegisterProducer(k_Producer_GatewayZunaToCANopen); }

BOOL CGatewayZunaToCANopen::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                           HANDLE hLowerHandle, HANDLE hTransaction)
{
    // The ZUNA's own object-dictionary commands (0x0A to 0x0D) belong to its serial protocol.
    return ProcessDriveCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 0);
}

// ---- ORIM2 ("ZUNA2 P") ----------------------------------------------------------------------

CGatewayOrim2ToCANopen::CGatewayOrim2ToCANopen() : CGatewayDCStoCANopen(k_NetworkIndication | k_Lss)
{
    InitErrorHandling();
}

CGatewayOrim2ToCANopen::~CGatewayOrim2ToCANopen() = default;

CGateway* CGatewayOrim2ToCANopen::Clone() { return CloneOf(*this); }

BOOL CGatewayOrim2ToCANopen::InitErrorHandling()
{
    return RegisterProducer(k_Producer_GatewayOrim2ToCANopen);
}

BOOL CGatewayOrim2ToCANopen::ProcessCommand(CCommandRoot* pCommand,
                                            CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                            HANDLE hTransaction)
{
    if(!Accepts(pCommand, pLowerManager, 3))
        return FALSE;
    const Call call{pCommand, pLowerManager, hLowerHandle, hTransaction};
    const WORD functionCode = static_cast<WORD>(pCommand->GetCommandId() & 0xFFFF);
    switch(functionCode)
    {
    case FC_SEND_NMT_SERVICE: return SendNmtService(call);
    case FC_READ_OBJECT: return ReadObject(call);
    case FC_WRITE_OBJECT: return WriteObject(call);
    case FC_INITIATE_SEGMENTED_READ: return InitiateSegmentedRead(call);
    case FC_INITIATE_SEGMENTED_WRITE: return InitiateSegmentedWrite(call);
    case FC_SEGMENT_READ: return SegmentRead(call);
    case FC_SEGMENT_WRITE: return SegmentWrite(call);
    case FC_ABORT_SEGMENTED_TRANSFER: return AbortSegmentedTransfer(call);
    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
    case FC_SEND_LSS_FRAME:
    case FC_READ_LSS_FRAME: return CanOrLssCommand(call, functionCode);
    default: return FALSE;
    }
}

BOOL CGatewayOrim2ToCANopen::GetOwnNode(const Call& call, BYTE* pNode, CErrorInfo* pError)
{
    *pNode = 0;
    if(call.pCommand->GetLayerParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", pNode, 1, nullptr) ||
       GetParameter("NodeId", pNode, 1, nullptr))
        return TRUE;
    return Raise(k_Error_BadParameter, pError);
}

BOOL CGatewayOrim2ToCANopen::GetRemoteNmtNode(const Call& call, BYTE* pNode)
{
    *pNode = 127;
    if(call.pCommand->GetLayerParameter(DEVICE_COMMAND_SET_LAYER, "RemoteNodeId", pNode, 1,
                                        nullptr) ||
       GetParameter("RemoteNodeId", pNode, 1, nullptr))
        return TRUE;
    *pNode = 127;
    return TRUE;
}

BOOL CGatewayOrim2ToCANopen::IndicateNetwork(const Call& call, BYTE ownNode, WORD networkId,
                                             BYTE targetNode, CErrorInfo* pError)
{
    DWORD abortCode = 0;
    return ApplySdoRule(
        [&] { return NetworkIndication(call, ownNode, networkId, targetNode, &abortCode, pError); },
        abortCode, pError);
}

BOOL CGatewayOrim2ToCANopen::ReachNode(const Call& call, BYTE* pOwnNode, CErrorInfo* pError)
{
    const WORD networkId = static_cast<WORD>(ReadUnsigned(call.pCommand, 0));
    const BYTE targetNode = static_cast<BYTE>(ReadUnsigned(call.pCommand, 1));
    *pOwnNode = 0;
    return GetOwnNode(call, pOwnNode, pError) &&
           (networkId == 0 || IndicateNetwork(call, *pOwnNode, networkId, targetNode, pError));
}

// Parameters: 0 "networkId", 1 "nodeIdentifier", 2 "commandSpecifier".
BOOL CGatewayOrim2ToCANopen::SendNmtService(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD networkId = static_cast<WORD>(ReadUnsigned(c, 0));
    const WORD nodeIdentifier = static_cast<WORD>(ReadUnsigned(c, 1));
    const WORD commandSpecifier = static_cast<WORD>(ReadUnsigned(c, 2));
    CErrorInfo error;
    BOOL result = FALSE;
    DWORD errorCode = 0;
    if(networkId == 0)
    {
        result = SendNmt(call, static_cast<BYTE>(commandSpecifier),
                         static_cast<BYTE>(nodeIdentifier), &error);
        errorCode = CodeOf(error);
    }
    else
    {
        // On a network behind the controller the NMT request is an SDO write to the remote NMT
        // node's request object.
        BYTE subIndex = 0;
        DWORD value = 0;
        bool supported = true;
        if(nodeIdentifier >= 1 && nodeIdentifier <= 127)
            subIndex = static_cast<BYTE>(nodeIdentifier);
        else if(nodeIdentifier == 0)
            subIndex = 0x80;
        else
            supported = false;
        switch(commandSpecifier)
        {
        case 1: value = 5; break;
        case 2: value = 4; break;
        case 128: value = 127; break;
        case 129: value = 6; break;
        case 130: value = 7; break;
        default: supported = false; break;
        }
        BYTE ownNode = 0;
        BYTE remoteNode = 0;
        if(!supported)
            Raise(k_Error_FunctionNotSupported, &error);
        else if(!GetOwnNode(call, &ownNode, &error) || !GetRemoteNmtNode(call, &remoteNode))
            Raise(k_Error_AddressParametersNotCorrect, &error);
        else
        {
            // A resetting node answers late: the two requests get 600 ms.
            const bool reset = commandSpecifier == 129 || commandSpecifier == 130;
            auto* pStackManager = dynamic_cast<CProtocolStackManagerBase*>(call.pLowerManager);
            DWORD baudrate = 0;
            DWORD timeout = 0;
            bool timeoutChanged = false;
            if(reset && pStackManager &&
               pStackManager->GetProtocolStackSettings(call.hLowerHandle, &baudrate, &timeout,
                                                       nullptr) &&
               baudrate != 0)
                timeoutChanged = pStackManager->SetProtocolStackSettings(
                                     call.hLowerHandle, baudrate, 600, FALSE, nullptr) != FALSE;
            DWORD abortCode = 0;
            const BOOL indicated =
                NetworkIndication(call, ownNode, networkId, remoteNode, &abortCode, &error);
            // A refused indication routes nothing: the write would reach the controller itself.
            if(indicated && abortCode == 0)
            {
                const BYTE data[4] = {static_cast<BYTE>(value), 0, 0, 0};
                result = InitiateDownload(call, ownNode, TRUE, FALSE, 0x1F82, subIndex, data,
                                          &abortCode, &error);
            }
            else if(indicated)
                error.SetErrorCode(abortCode);
            errorCode = result ? abortCode : (abortCode ? abortCode : CodeOf(error));
            if(result)
                error.Reset();
            if(timeoutChanged)
                pStackManager->SetProtocolStackSettings(call.hLowerHandle, baudrate, timeout, FALSE,
                                                        nullptr);
        }
        if(!result && errorCode == 0)
            errorCode = CodeOf(error);
    }
    return Reply(c, result, error, errorCode);
}

// Parameters: 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex".
BOOL CGatewayOrim2ToCANopen::ReadObject(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 2));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 3));
    CErrorInfo error;
    UploadAnswer answer;
    BYTE ownNode = 0;
    BOOL result = ReachNode(call, &ownNode, &error);
    if(result)
        result = SdoUpload(call, ownNode, index, subIndex, &answer, &error);
    DWORD errorCode = result ? 0 : (answer.abortCode ? answer.abortCode : CodeOf(error));
    bool keepLock = false;
    if(result && !answer.expeditedTransfer)
    {
        result = FALSE;
        if(answer.sizeIndicated)
        {
            // The upload stays open for "SegmentRead"; the data carries the object's size.
            m_index = index;
            m_subIndex = subIndex;
            error.Reset();
            error.SetErrorCode(k_Error_Device_SegmentedTransferRequired);
            errorCode = k_Error_Device_SegmentedTransferRequired;
            keepLock = true;
        }
        else
        {
            // The node's transfer and the CANopen gateway's kept lock end with an abort request,
            // sent of the controller's own accord and naming the object read.
            CErrorInfo abortError;
            AbortTransfer(call, ownNode, index, subIndex, k_AbortGeneralError, &abortError);
            Raise(k_Error_ExecutingCommand, &error);
            errorCode = k_Error_ExecutingCommand;
        }
    }
    // An expedited answer that indicates its size gives that many bytes, so that a typed read
    // sees the object's width; without the indication, or beginning a segmented upload (whose
    // four bytes are the object's length), four.
    const size_t count = result && answer.expeditedTransfer && answer.sizeIndicated
                             ? 4u - (answer.nonValidNbOfBytes & 3)
                             : 4u;
    SetReturnOctets(c, 1, answer.data, count);
    return Reply(c, result, error, errorCode, !keepLock);
}

// Parameters: 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex", 4 "data" (4 bytes).
BOOL CGatewayOrim2ToCANopen::WriteObject(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 2));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 3));
    const std::vector<BYTE> data = ReadOctets(c, 4, 4);
    CErrorInfo error;
    DWORD abortCode = 0;
    BYTE ownNode = 0;
    BOOL result = ReachNode(call, &ownNode, &error);
    if(result)
        result = SdoDownload(call, ownNode, index, subIndex, data.data(), &abortCode, &error);
    return Reply(c, result, error, result ? 0 : (abortCode ? abortCode : CodeOf(error)));
}

// Parameters: 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex".
BOOL CGatewayOrim2ToCANopen::InitiateSegmentedRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    m_index = static_cast<WORD>(ReadUnsigned(c, 2));
    m_subIndex = static_cast<BYTE>(ReadUnsigned(c, 3));
    CErrorInfo error;
    UploadAnswer answer;
    BYTE ownNode = 0;
    BOOL result = ReachNode(call, &ownNode, &error);
    if(result)
        result = SdoUpload(call, ownNode, m_index, m_subIndex, &answer, &error);
    if(result && answer.expeditedTransfer)
        result = AbortAndFail(call, ownNode, m_index, m_subIndex, 0, &error);
    SetReturnOctets(c, 1, answer.data, 4);
    return Reply(c, result, error,
                 answer.abortCode ? answer.abortCode : (result ? 0 : CodeOf(error)), !result);
}

// Parameters: 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex", 4 "objectLength".
BOOL CGatewayOrim2ToCANopen::InitiateSegmentedWrite(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    m_index = static_cast<WORD>(ReadUnsigned(c, 2));
    m_subIndex = static_cast<BYTE>(ReadUnsigned(c, 3));
    CErrorInfo error;
    DWORD abortCode = 0;
    BYTE ownNode = 0;
    BOOL result = ReachNode(call, &ownNode, &error);
    if(result)
        result = SdoOpenDownload(call, ownNode, m_index, m_subIndex, ReadUnsigned(c, 4),
                                 &abortCode, &error);
    return Reply(c, result, error, abortCode ? abortCode : (result ? 0 : CodeOf(error)), !result);
}

// Parameters: 0 "controlByte" (bit 0: the toggle to request), 1 "dummyByte".
BOOL CGatewayOrim2ToCANopen::SegmentRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    const BOOL toggle = (ReadUnsigned(c, 0) & 0x01) ? TRUE : FALSE;
    CErrorInfo error;
    SegmentAnswer answer;
    BYTE ownNode = 0;
    BOOL result = GetOwnNode(call, &ownNode, &error);
    if(result)
        result = SdoUploadSegment(call, ownNode, toggle, &answer, &error);
    if(result && answer.toggle != toggle)
        result = AbortAndFail(call, ownNode, m_index, m_subIndex, 0, &error);
    const BYTE count = static_cast<BYTE>(7 - answer.nonValidNbOfBytes);
    SetReturnU8(c, 1, count);
    SetReturnU8(c, 2,
                static_cast<BYTE>((answer.toggle ? 0x01 : 0) | (answer.noMoreSegments ? 0x02 : 0)));
    SetReturnOctets(c, 3, answer.data, count);
    return Reply(c, result, error,
                 answer.abortCode ? answer.abortCode : (result ? 0 : CodeOf(error)),
                 !result || answer.noMoreSegments);
}

// Parameters: 0 "length", 1 "controlByte" (bit 0 toggle, bit 1 last segment), 2 "data".
BOOL CGatewayOrim2ToCANopen::SegmentWrite(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    BYTE length = static_cast<BYTE>(ReadUnsigned(c, 0));
    BYTE controlByte = static_cast<BYTE>(ReadUnsigned(c, 1));
    if(length > 7)
    {
        length = 7;
        controlByte = static_cast<BYTE>(controlByte & ~0x02);
    }
    const BOOL toggle = (controlByte & 0x01) ? TRUE : FALSE;
    const BOOL last = (controlByte & 0x02) ? TRUE : FALSE;
    std::vector<BYTE> segment = ReadOctets(c, 2, length);
    segment.resize(7, 0);
    CErrorInfo error;
    BOOL answeredToggle = FALSE;
    DWORD abortCode = 0;
    BYTE ownNode = 0;
    BOOL result = GetOwnNode(call, &ownNode, &error);
    if(result)
        result = SdoDownloadSegment(call, ownNode, toggle, length, last, segment.data(),
                                    &answeredToggle, &abortCode, &error);
    if(result && answeredToggle != toggle)
        result = AbortAndFail(call, ownNode, m_index, m_subIndex, 0, &error);
    SetReturnU8(c, 1, length);
    SetReturnU8(c, 2, answeredToggle ? 0x01 : 0);
    return Reply(c, result, error, abortCode ? abortCode : (result ? 0 : CodeOf(error)),
                 !result || last);
}

// Parameters: 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex", 4 "abortCode" (not used).
BOOL CGatewayOrim2ToCANopen::AbortSegmentedTransfer(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 2));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 3));
    CErrorInfo error;
    BYTE ownNode = 0;
    BOOL result = GetOwnNode(call, &ownNode, &error);
    if(result)
        result = AbortTransfer(call, ownNode, index, subIndex, k_AbortGeneralError, &error);
    Finish(c, result, error);
    Unlock();
    return result;
}

// Parameter 0 "networkId", then the drive family's parameters of the command.
BOOL CGatewayOrim2ToCANopen::CanOrLssCommand(const Call& call, WORD functionCode)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    CErrorInfo error;
    BYTE ownNode = 0;
    // Raw frames and LSS reach only the controller's own network.
    const bool ownNetwork =
        GetOwnNode(call, &ownNode, &error) &&
        (ReadUnsigned(c, 0) == 0 || Raise(k_Error_FunctionNotSupported, &error));
    if(!ownNetwork)
        return Reply(c, FALSE, error, CodeOf(error));
    if(functionCode == FC_REQUEST_CAN_FRAME || functionCode == FC_READ_CAN_FRAME)
        return RequestCanFrameLocked(call, functionCode == FC_READ_CAN_FRAME, 1);

    if(functionCode == FC_SEND_CAN_FRAME)
    {
        const DWORD cobId = ReadUnsigned(c, 1);
        const BYTE length = static_cast<BYTE>(std::min<DWORD>(ReadUnsigned(c, 2), 8));
        const BOOL result = SendCanFrame(call, cobId, length, ReadOctets(c, 3, length), &error);
        return Reply(c, result, error, CodeOf(error));
    }
    if(functionCode == FC_SEND_LSS_FRAME)
    {
        std::vector<BYTE> data = ReadOctets(c, 1);
        data.resize(std::min<size_t>(data.size(), 8));
        const BOOL result = SendLss(call, data, &error);
        return Reply(c, result, error, result ? 0 : CodeOf(error));
    }
    std::vector<BYTE> data;
    const BOOL result = ReadLss(call, static_cast<WORD>(ReadUnsigned(c, 1)), &data, &error);
    if(!result)
        data.clear();
    data.resize(8, 0);
    SetReturnOctets(c, 1, data.data(), data.size());
    return Reply(c, result, error, result ? 0 : CodeOf(error));
}

// ---- ORIM ("ZUNA P") ------------------------------------------------------------------------

CGatewayOrimToCANopen::CGatewayOrimToCANopen() : CGatewayDCStoCANopen(0) { InitErrorHandling(); }

CGatewayOrimToCANopen::~CGatewayOrimToCANopen() = default;

CGateway* CGatewayOrimToCANopen::Clone() { return CloneOf(*this); }

BOOL CGatewayOrimToCANopen::InitErrorHandling() { return RegisterProducer(k_Producer_GatewayOrimToCANopen); }

BOOL CGatewayOrimToCANopen::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                           HANDLE hLowerHandle, HANDLE hTransaction)
{
    if(!Accepts(pCommand, pLowerManager, 1))
        return FALSE;
    const Call call{pCommand, pLowerManager, hLowerHandle, hTransaction};
    const WORD functionCode = static_cast<WORD>(pCommand->GetCommandId() & 0xFFFF);
    switch(functionCode)
    {
    case FC_SEND_NMT_SERVICE: return SendNmtService(call);
    case FC_READ_OBJECT: return ReadObject(call);
    case FC_WRITE_OBJECT: return WriteObject(call);
    case FC_INITIATE_SEGMENTED_READ: return InitiateSegmentedRead(call);
    case FC_INITIATE_SEGMENTED_WRITE: return InitiateSegmentedWrite(call);
    case FC_SEGMENT_READ: return SegmentRead(call);
    case FC_SEGMENT_WRITE: return SegmentWrite(call);
    case FC_ABORT_SEGMENTED_TRANSFER: return DriveAbortSegmentedTransfer(call);
    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME: return CanCommand(call, functionCode);
    default: return FALSE;
    }
}

// Parameters: 0 "portNumber" (not used), 1 "nodeIdentifier", 2 "commandSpecifier".
BOOL CGatewayOrimToCANopen::SendNmtService(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    CErrorInfo error;
    const BOOL result = SendNmt(call, static_cast<BYTE>(ReadUnsigned(c, 2)),
                                static_cast<BYTE>(ReadUnsigned(c, 1)), &error);
    return Reply(c, result, error, CodeOf(error));
}

// Parameters: 0 "portNumber", 1 "index", 2 "subIndex", 3 "nodeId".
BOOL CGatewayOrimToCANopen::ReadObject(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 1));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 2));
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 3));
    CErrorInfo error;
    UploadAnswer answer;
    BOOL result = SdoUpload(call, node, index, subIndex, &answer, &error);
    DWORD errorCode = answer.abortCode;
    if(result && !answer.expeditedTransfer)
    {
        result = AbortAndFail(call, node, index, subIndex, 0, &error);
        errorCode = 0;
    }
    SetReturnOctets(c, 1, answer.data, 4);
    return Reply(c, result, error, errorCode);
}

// Parameters: 0 "portNumber", 1 "index", 2 "subIndex", 3 "nodeId", 4 "data" (4 bytes).
BOOL CGatewayOrimToCANopen::WriteObject(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, 1));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, 2));
    const BYTE node = static_cast<BYTE>(ReadUnsigned(c, 3));
    const std::vector<BYTE> data = ReadOctets(c, 4, 4);
    CErrorInfo error;
    DWORD abortCode = 0;
    const BOOL result = SdoDownload(call, node, index, subIndex, data.data(), &abortCode, &error);
    return Reply(c, result, error, abortCode);
}

// Parameters: 0 "portNumber", 1 "index", 2 "subIndex", 3 "nodeId".
BOOL CGatewayOrimToCANopen::InitiateSegmentedRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    OpenTransfer(c);
    CErrorInfo error;
    UploadAnswer answer;
    BOOL result = SdoUpload(call, m_node, m_index, m_subIndex, &answer, &error);
    if(result && answer.expeditedTransfer)
        result = AbortAndFail(call, m_node, m_index, m_subIndex, 0, &error);
    SetReturnOctets(c, 1, answer.data, 4);
    return Reply(c, result, error, answer.abortCode, !result);
}

// Parameters: 0 "portNumber", 1 "index", 2 "subIndex", 3 "nodeId", 4 "objectLength".
BOOL CGatewayOrimToCANopen::InitiateSegmentedWrite(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    OpenTransfer(c);
    CErrorInfo error;
    DWORD abortCode = 0;
    const BOOL result =
        SdoOpenDownload(call, m_node, m_index, m_subIndex, ReadUnsigned(c, 4), &abortCode, &error);
    return Reply(c, result, error, abortCode, !result);
}

void CGatewayOrimToCANopen::OpenTransfer(CCommandRoot* pCommand)
{
    m_index = static_cast<WORD>(ReadUnsigned(pCommand, 1));
    m_subIndex = static_cast<BYTE>(ReadUnsigned(pCommand, 2));
    m_node = static_cast<BYTE>(ReadUnsigned(pCommand, 3));
    m_toggle = FALSE;
}

BOOL CGatewayOrimToCANopen::NextToggle()
{
    const BOOL toggle = m_toggle;
    m_toggle = toggle ? FALSE : TRUE;
    return toggle;
}

// Parameter 0 "portNumber"; the node and the toggle are the transfer's own.
BOOL CGatewayOrimToCANopen::SegmentRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    const BOOL toggle = NextToggle();
    CErrorInfo error;
    SegmentAnswer answer;
    BOOL result = SdoUploadSegment(call, m_node, toggle, &answer, &error);
    if(result && answer.toggle != toggle)
        result = AbortAndFail(call, m_node, m_index, m_subIndex, 0, &error);
    const BYTE count = static_cast<BYTE>(7 - answer.nonValidNbOfBytes);
    SetReturnU8(c, 1, static_cast<BYTE>(count | (answer.noMoreSegments ? 0x80 : 0)));
    SetReturnOctets(c, 2, answer.data, count);
    return Reply(c, result, error, answer.abortCode, !result || answer.noMoreSegments);
}

// Parameters: 0 "portNumber", 1 "controlByte" (bits 0-6 count, bit 7 last segment), 2 "data".
BOOL CGatewayOrimToCANopen::SegmentWrite(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    BYTE controlByte = static_cast<BYTE>(ReadUnsigned(c, 1));
    if((controlByte & 0x7F) > 7)
        controlByte = 7;
    const BYTE count = controlByte & 0x7F;
    const BOOL last = (controlByte & 0x80) ? TRUE : FALSE;
    std::vector<BYTE> segment = ReadOctets(c, 2, count);
    segment.resize(7, 0);
    const BOOL toggle = NextToggle();
    CErrorInfo error;
    BOOL answeredToggle = FALSE;
    DWORD abortCode = 0;
    BOOL result = SdoDownloadSegment(call, m_node, toggle, count, last, segment.data(),
                                     &answeredToggle, &abortCode, &error);
    if(result && answeredToggle != toggle)
        result = AbortAndFail(call, m_node, m_index, m_subIndex, 0, &error);
    return Reply(c, result, error, abortCode, !result || last);
}

// Parameter 0 "portNumber", then the drive family's parameters of the command.
BOOL CGatewayOrimToCANopen::CanCommand(const Call& call, WORD functionCode)
{
    if(functionCode != FC_SEND_CAN_FRAME)
        return DriveRequestCanFrame(call, functionCode == FC_READ_CAN_FRAME, 1);
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const DWORD cobId = ReadUnsigned(c, 1);
    const BYTE length = static_cast<BYTE>(std::min<DWORD>(ReadUnsigned(c, 2), 8));
    CErrorInfo error;
    const BOOL result = SendCanFrame(call, cobId, length, ReadOctets(c, 3, length), &error);
    return Reply(c, result, error, CodeOf(error));
}
