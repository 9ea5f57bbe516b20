/*
 * Carries out device commands by running CANopen commands in the layer below: object commands
 * become SDO exchanges with a node, frame commands become CAN or LSS frames. A command begins an
 * operation, finds its node, runs its lower commands and writes status and return data, mostly
 * through Reply. A segmented transfer spans several device commands: the initiate starts m_client
 * and leaves the operation open, the segment commands continue from the client's state, and the
 * last segment or a failure ends it. What the device families differ in comes from SFamilyRow and
 * FrameLayout. The lower commands are owned here and reused, so their answers are read before the
 * next run.
 */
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
// The COB-IDs of CANopen's default SDO channel: for node 5 the request goes out on 0x605 and the
// answer comes back on 0x585.
DWORD ClientToServer(BYTE node) { return 0x600u + node; }
DWORD ServerToClient(BYTE node) { return 0x580u + node; }

// What "ReadObject" holds of an object: four bytes.
constexpr DWORD k_ReadObjectRoom = 4;

// An SDO abort code (a device's own among them), as against the library's codes.
DWORD AbortCodeOf(const CErrorInfo& error)
{
    // The numeric range alone decides. 0x06020000, the SDO abort for an object that does not
    // exist, is handed back as it is, while a code from 0x10000000 upwards gives 0, which
    // ReturnedCode takes as "no abort code".
    const DWORD code = error.GetErrorCode();
    return code < 0x10000000 ? code : 0;
}
} // namespace

// ---- CGatewayDCStoCANopen -------------------------------------------------------------------

CGatewayDCStoCANopen::CGatewayDCStoCANopen(unsigned services)
{
    namespace ids = CommandIds::Ps;
    // The indication and the LSS commands exist only where the services ask for them. For the
    // others Command returns null, which NetworkIndication, SendLss and ReadLss test before they
    // use it.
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

// The pointer stays owned by m_commands. Null means that this gateway was built without the
// service of that id.
CCommand_PS_CANopen* CGatewayDCStoCANopen::Command(DWORD id) const
{
    for(const auto& pCommand : m_commands)
        if(pCommand->GetCommandId() == id)
            return pCommand.get();
    return nullptr;
}

// The one place where a lower command is run. The layer parameters have to be handed down before
// ExecuteCommand, since InitSubCommands leaves them out. The command's error information is copied
// to pError after a success too, so pError describes this run and not an earlier one.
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

// Clears the reused command's old status, fills its parameters in the order of the values given,
// and executes it. The command is used here before Execute tests it for null, so a caller whose
// command may not exist has to test it first.
template <class... Values>
BOOL CGatewayDCStoCANopen::Run(const Call& call, CCommand_PS_CANopen* pCommand,
                               CErrorInfo* pError, Values... values)
{
    pCommand->ResetStatus();
    SetParameters(pCommand, values...);
    return Execute(call, pCommand, pError);
}

// The SDO commands that await an answer take both COB-IDs as their first two parameters, so the
// values passed here begin at parameter 2. AbortTransfer uses Run instead, because it names one
// COB-ID only.
template <class... Values>
BOOL CGatewayDCStoCANopen::RunSdo(const Call& call, CCommand_PS_CANopen* pCommand, BYTE node,
                                  CErrorInfo* pError, Values... values)
{
    return Run(call, pCommand, pError, ClientToServer(node), ServerToClient(node), values...);
}

// TRUE means refused, with the error already set; Raise returns FALSE, hence the negation. The
// limit keeps the COB-IDs apart: node 128 would give 0x580 + 0x80 = 0x600, which lies in the range
// of the requests.
BOOL CGatewayDCStoCANopen::RefuseNode(BYTE node, CErrorInfo* pError)
{
    return node <= CSdoClient::k_LargestNodeId ? FALSE : !Raise(k_Error_BadParameter, pError);
}

// The answer is reset before the node is tested, so a refused node leaves nothing of an earlier
// exchange in it. The returns are fetched whether or not the execution succeeded, because a failed
// upload may still carry the node's abort code. When the answer is not expedited and indicates a
// size, the four data bytes hold that size and not the object's content.
BOOL CGatewayDCStoCANopen::InitiateUpload(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                          SSdoUploadAnswer* pAnswer, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_InitiateSdoUpload);
    *pAnswer = SSdoUploadAnswer{};
    if(RefuseNode(node, pError))
        return FALSE;
    const BOOL result = RunSdo(call, p, node, pError, index, subIndex);
    GetReturns(p, 1, &pAnswer->expeditedTransfer, &pAnswer->sizeIndicated,
               &pAnswer->nonValidNbOfBytes);
    p->GetReturnParameterData(6, pAnswer->data, 4);
    GetReturn(p, 7, &pAnswer->abortCode);
    return result;
}

// Serves both kinds of download. With expedited set, data is the object's value; without it and
// with sizeIndicated set, data is the length of the object whose segments follow.
BOOL CGatewayDCStoCANopen::InitiateDownload(const Call& call, BYTE node, BOOL expedited,
                                            BOOL sizeIndicated, WORD index, BYTE subIndex,
                                            const BYTE data[4], DWORD* pAbortCode,
                                            CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_InitiateSdoDownload);
    *pAbortCode = 0;
    if(RefuseNode(node, pError))
        return FALSE;
    // All four data bytes are valid.
    const BYTE nonValidNbOfBytes = 0;
    const BOOL result = RunSdo(call, p, node, pError, expedited, sizeIndicated, nonValidNbOfBytes,
                               index, subIndex, SOctets{data, 4});
    GetReturn(p, 3, pAbortCode);
    return result;
}

BOOL CGatewayDCStoCANopen::UploadSegment(const Call& call, BYTE node, BOOL toggle,
                                         SSdoSegmentAnswer* pAnswer, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_UploadSdoSegment);
    *pAnswer = SSdoSegmentAnswer{};
    if(RefuseNode(node, pError))
        return FALSE;
    const BOOL result = RunSdo(call, p, node, pError, toggle);
    GetReturns(p, 1, &pAnswer->toggle, &pAnswer->nonValidNbOfBytes, &pAnswer->noMoreSegments);
    p->GetReturnParameterData(4, pAnswer->data, 7);
    GetReturn(p, 5, &pAnswer->abortCode);
    // A segment has 7 data bytes, so at most 7 of them can be unused. A larger number from below
    // is cut to 7, which keeps a count worked out as 7 minus this value from going below zero.
    pAnswer->nonValidNbOfBytes = std::min<BYTE>(pAnswer->nonValidNbOfBytes, 7);
    return result;
}

// nonValidNbOfBytes counts the unused bytes at the end of the seven, so data must point to seven
// readable bytes even when the last segment carries fewer.
BOOL CGatewayDCStoCANopen::DownloadSegment(const Call& call, BYTE node, BOOL toggle,
                                           BYTE nonValidNbOfBytes, BOOL noMoreSegments,
                                           const BYTE data[7], BOOL* pToggle, DWORD* pAbortCode,
                                           CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_DownloadSdoSegment);
    *pToggle = FALSE;
    *pAbortCode = 0;
    if(RefuseNode(node, pError))
        return FALSE;
    const BOOL result = RunSdo(call, p, node, pError, toggle, nonValidNbOfBytes, noMoreSegments,
                               SOctets{data, 7});
    GetReturns(p, 1, pToggle, pAbortCode);
    return result;
}

// The abort names the client-to-server COB-ID alone.
BOOL CGatewayDCStoCANopen::AbortTransfer(const Call& call, BYTE node, WORD index, BYTE subIndex,
                                         DWORD abortCode, CErrorInfo* pError)
{
    if(RefuseNode(node, pError))
        return FALSE;
    return Run(call, Command(CommandIds::Ps::k_AbortSdoTransfer), pError, ClientToServer(node),
               index, subIndex, abortCode);
}

// Tells the controller at node that the SDO exchange to come is meant for targetNode in the
// network networkId. The request goes to the controller's own COB-IDs; the target travels as
// parameters only.
BOOL CGatewayDCStoCANopen::NetworkIndication(const Call& call, BYTE node, WORD networkId,
                                             BYTE targetNode, DWORD* pAbortCode, CErrorInfo* pError)
{
    CCommand_PS_CANopen* p = Command(CommandIds::Ps::k_NetworkIndication);
    *pAbortCode = 0;
    if(!p)
        return Raise(k_Error_Internal, pError);
    if(RefuseNode(node, pError))
        return FALSE;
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

// pData is replaced on failure too, by whatever the command returned. FrameCommandLocked cuts it
// to the length asked for.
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

// Makes an abort code the error of the step, replacing what pError held. With 0 it clears pError
// and reports success.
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

// The Sdo steps from here on run one exchange each under the same rule for the node's abort code,
// and are what the object commands call. The plain functions above only run the lower command and
// fetch its returns.
BOOL CGatewayDCStoCANopen::SdoUpload(const Call& call, const STarget& target,
                                     SSdoUploadAnswer* pAnswer, CErrorInfo* pError)
{
    return ApplySdoRule(
        [&] { return InitiateUpload(call, target.node, target.index, target.subIndex, pAnswer, pError); },
        pAnswer->abortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoDownload(const Call& call, const STarget& target, const BYTE data[4],
                                       DWORD* pAbortCode, CErrorInfo* pError)
{
    // Sent as expedited without a size indication, so all four bytes go to the node and a shorter
    // value has to be filled up by the caller, as WriteObjectOf does with zeros.
    return ApplySdoRule(
        [&]
        {
            return InitiateDownload(call, target.node, TRUE, FALSE, target.index, target.subIndex,
                                    data, pAbortCode, pError);
        },
        *pAbortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoOpenDownload(const Call& call, const STarget& target,
                                           DWORD objectLength, DWORD* pAbortCode,
                                           CErrorInfo* pError)
{
    // SDO carries numbers with the lowest byte first: an object length of 0x00012345 goes out as
    // 45 23 01 00.
    const BYTE size[4] = {static_cast<BYTE>(objectLength), static_cast<BYTE>(objectLength >> 8),
                          static_cast<BYTE>(objectLength >> 16),
                          static_cast<BYTE>(objectLength >> 24)};
    return ApplySdoRule(
        [&]
        {
            return InitiateDownload(call, target.node, FALSE, TRUE, target.index, target.subIndex,
                                    size, pAbortCode, pError);
        },
        *pAbortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoUploadSegment(const Call& call, BYTE node, BOOL toggle,
                                            SSdoSegmentAnswer* pAnswer, CErrorInfo* pError)
{
    return ApplySdoRule([&] { return UploadSegment(call, node, toggle, pAnswer, pError); },
                        pAnswer->abortCode, pError);
}

BOOL CGatewayDCStoCANopen::SdoDownloadSegment(const Call& call, BYTE node,
                                              const SSegmentPiece& piece, BOOL* pToggle,
                                              DWORD* pAbortCode, CErrorInfo* pError)
{
    return ApplySdoRule(
        [&]
        {
            // The piece counts its used bytes, the SDO segment its unused ones: a last piece of 3
            // bytes is sent with 7 - 3 = 4, a full one with 0. The piece's count therefore must
            // not exceed 7.
            return DownloadSegment(call, node, piece.toggle, static_cast<BYTE>(7 - piece.count),
                                   piece.last, piece.data.data(), pToggle, pAbortCode, pError);
        },
        *pAbortCode, pError);
}

// Ends a transfer that the client has judged as failed, so verdict must not be a good one. The
// object named in the abort is the client's, which is why the client must have begun with that
// object. An abort code of 0 sends nothing to the node. The outcome of the abort is not looked at:
// the command fails with the verdict's error either way.
BOOL CGatewayDCStoCANopen::Conclude(const Call& call, BYTE node, const CSdoClient& client,
                                    const SSdoVerdict& verdict, CErrorInfo* pError)
{
    if(verdict.abortCode != 0)
    {
        // The node's transfer ends, and with it the lock the CANopen gateway below keeps for it.
        CErrorInfo abortError;
        AbortTransfer(call, node, client.Index(), client.SubIndex(), verdict.abortCode,
                      &abortError);
    }
    return Raise(verdict.error, pError);
}

// Always returns FALSE, so that a caller can set the error and fail in one statement. Without an
// error handling object the bare code is stored.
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

// Writes the status and the error code, which is return parameter 0 of the device command, before
// the operation ends. With release false the operation stays open for the next command of the
// transfer, so a caller passes that only while the node still has a transfer to continue.
BOOL CGatewayDCStoCANopen::Reply(CCommandRoot* pCommand, BOOL result, const CErrorInfo& error,
                                 DWORD errorCode, bool release)
{
    Finish(pCommand, result, error);
    SetReturn<DWORD>(pCommand, 0, errorCode);
    if(release)
        EndOperation(result, FALSE, nullptr, nullptr, nullptr);
    return result;
}

// The node's abort code comes first. Without one, a failure gives the lower layer's code only in
// families that return it; in the others return parameter 0 stays 0 and the failure shows in the
// status alone.
DWORD CGatewayDCStoCANopen::ReturnedCode(const SFamilyRow& row, BOOL result, DWORD abortCode,
                                         const CErrorInfo& error)
{
    if(abortCode != 0)
        return abortCode;
    return row.returnsLowerCode && !result ? CodeOf(error) : 0;
}

BOOL CGatewayDCStoCANopen::Accepts(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                   DWORD family)
{
    // The upper 16 bits of a command id name the family: 0x00120034 belongs to family 0x12. The
    // null tests come first because CheckLayers and GetCommandId need the objects.
    return pCommand && pLowerManager && CheckLayers(pCommand, pLowerManager) &&
           (pCommand->GetCommandId() >> 16) == family;
}

// The node id that came with the command's layer parameters goes before the one set at the
// gateway. If neither gives one, the command fails as a bad parameter and the node is 0.
BOOL CGatewayDCStoCANopen::GetOwnNode(const Call& call, BYTE* pNode, CErrorInfo* pError)
{
    *pNode = 0;
    if(call.pCommand->GetLayerParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", pNode, 1, nullptr) ||
       GetParameter("NodeId", pNode, 1, nullptr))
        return TRUE;
    return Raise(k_Error_BadParameter, pError);
}

BOOL CGatewayDCStoCANopen::IndicateNetwork(const Call& call, BYTE ownNode, WORD networkId,
                                           BYTE targetNode, CErrorInfo* pError)
{
    DWORD abortCode = 0;
    return ApplySdoRule(
        [&] { return NetworkIndication(call, ownNode, networkId, targetNode, &abortCode, pError); },
        abortCode, pError);
}

BOOL CGatewayDCStoCANopen::ReachOwnNode(const Call& call, STarget* pTarget, CErrorInfo* pError)
{
    // 0 "networkId", 1 "nodeId": a node behind the controller is reached through its own node.
    const WORD networkId = static_cast<WORD>(ReadUnsigned(call.pCommand, 0));
    const BYTE targetNode = static_cast<BYTE>(ReadUnsigned(call.pCommand, 1));
    // With networkId 0 the object is the controller's own, no indication is sent and nodeId has no
    // effect. With networkId 2 and nodeId 7 the controller is first told of that target, and the
    // SDO that follows still goes to the controller's own node, which pTarget keeps. The
    // indication must therefore come before the transfer.
    return GetOwnNode(call, &pTarget->node, pError) &&
           (networkId == 0 || IndicateNetwork(call, pTarget->node, networkId, targetNode, pError));
}

// Finds the node for one segment. Where neither the command nor the layer parameters name it, it
// is the node with which the initiate began m_client.
BOOL CGatewayDCStoCANopen::SegmentNode(const Call& call, const SFamilyRow& row, BYTE* pNode,
                                       CErrorInfo* pError)
{
    switch(row.segments.node)
    {
    case ESegmentNode::Parameter0:
        *pNode = static_cast<BYTE>(ReadUnsigned(call.pCommand, 0));
        return TRUE;
    case ESegmentNode::OwnNode:
        return GetOwnNode(call, pNode, pError);
    case ESegmentNode::Transfer:
        break;
    }
    *pNode = m_client.Node();
    return TRUE;
}

// ---- The transfer steps -----------------------------------------------------------------------

BOOL CGatewayDCStoCANopen::ObjectCommandOf(const Call& call, WORD functionCode,
                                           const SFamilyRow& row, BOOL* pHandled)
{
    *pHandled = TRUE;
    // FALSE has two meanings here, told apart by pHandled: with pHandled TRUE an object command
    // has run and failed, with FALSE the function code is none of these and nothing has been done
    // to the command.
    switch(functionCode)
    {
    case FC_READ_OBJECT: return ReadObjectOf(call, row);
    case FC_WRITE_OBJECT: return WriteObjectOf(call, row);
    case FC_INITIATE_SEGMENTED_READ: return InitiateSegmentedReadOf(call, row);
    case FC_INITIATE_SEGMENTED_WRITE: return InitiateSegmentedWriteOf(call, row);
    case FC_SEGMENT_READ: return SegmentReadOf(call, row);
    case FC_SEGMENT_WRITE: return SegmentWriteOf(call, row);
    case FC_ABORT_SEGMENTED_TRANSFER: return AbortSegmentedTransferOf(call, row);
    default: *pHandled = FALSE; return FALSE;
    }
}

// Reads an object of up to four bytes in one device command. An expedited answer is passed on
// directly. A segmented one is read to its end here if it fits; otherwise the row decides whether
// it stays open for SegmentRead or is aborted.
BOOL CGatewayDCStoCANopen::ReadObjectOf(const Call& call, const SFamilyRow& row)
{
    CCommandRoot* c = call.pCommand;
    if(!(row.singleOperations ? BeginSingleOperation(c) : BeginOperation(c)))
        return FALSE;
    CErrorInfo error;
    STarget target;
    SSdoUploadAnswer answer;
    BOOL result = ReachTarget(call, row, &target, &error) && SdoUpload(call, target, &answer, &error);
    DWORD errorCode = ReturnedCode(row, result, answer.abortCode, error);
    // An expedited answer that indicates its size gives that many bytes, so that a typed read
    // sees the object's width.
    DWORD count = row.readSizeIndicated && result && answer.expeditedTransfer
                      ? CSdoClient::ExpeditedLength(answer)
                      : k_ReadObjectRoom;
    bool keepLock = false;
    if(result && !answer.expeditedTransfer)
    {
        if(CSdoClient::Fits(answer, k_ReadObjectRoom))
        {
            // The node chose segments for what the read takes: they are read here, into the
            // answer's bytes, which held the size.
            const SSdoUploadAnswer announced = answer;
            // The announced answer is copied first because the segments are written over the bytes
            // that hold its size. The zeros matter for short objects: a two-byte object 34 12 is
            // returned as 34 12 00 00 where the family does not indicate the size, and as 34 12
            // where it does.
            std::memset(answer.data, 0, sizeof(answer.data));
            DWORD read = 0;
            result = ReadFittingSegments(call, target, announced, k_ReadObjectRoom, answer.data,
                                         &read, &error);
            count = row.readSizeIndicated && result ? read : k_ReadObjectRoom;
            // ReadFittingSegments hands back only an error, so the node's abort code, if there was
            // one, is recovered from that error.
            errorCode = result ? 0 : ReturnedCode(row, FALSE, AbortCodeOf(error), error);
        }
        else if(row.largeRead == ELargeRead::KeepOpen && answer.sizeIndicated)
        {
            // The upload stays open for "SegmentRead"; the data carries the object's size.
            m_client.Begin(target.node, target.index, target.subIndex);
            m_client.ExpectUpload(answer);
            // The command fails although the upload is open at the node: this error tells the
            // caller to go on with SegmentRead. The operation must not end here, or the transfer
            // would lose its lock between two commands.
            result = FALSE;
            error.Reset();
            error.SetErrorCode(k_Error_Device_SegmentedTransferRequired);
            errorCode = k_Error_Device_SegmentedTransferRequired;
            keepLock = true;
        }
        else
        {
            // The node's transfer is ended, and the read fails as one into too small a buffer,
            // or, on a controller that would go on with it, as one it cannot go on with.
            CSdoClient declined;
            declined.Begin(target.node, target.index, target.subIndex);
            const bool tooSmall = row.largeRead == ELargeRead::TooSmall;
            const SSdoVerdict verdict =
                CSdoClient::Declined(tooSmall ? k_Error_BufferTooSmall : k_Error_ExecutingCommand);
            // Conclude needs a client that names the object. The local one serves for that, so
            // m_client and a transfer it may hold are not touched.
            result = Conclude(call, target.node, declined, verdict, &error);
            errorCode = tooSmall ? verdict.abortCode : verdict.error;
        }
    }
    SetReturnOctets(c, 1, answer.data, count);
    return Reply(c, result, error, errorCode, !keepLock);
}

// Reads the whole of an announced upload into pData, which must have space for room bytes. A
// failing exchange returns at once, without a further abort from here; a segment that the client
// rejects, or a transfer that does not end in time, is concluded with the client's verdict.
BOOL CGatewayDCStoCANopen::ReadFittingSegments(const Call& call, const STarget& target,
                                               const SSdoUploadAnswer& answer, DWORD room,
                                               BYTE* pData, DWORD* pCount, CErrorInfo* pError)
{
    // A client of its own: a transfer that the thread holds open stays as it stands.
    CSdoClient client;
    client.Begin(target.node, target.index, target.subIndex);
    client.ExpectUpload(answer);
    *pCount = 0;
    // The client counts the segments against the size, which is at most room bytes: a transfer
    // of more segments than that brings nothing in some of them and is broken.
    for(DWORD segments = 0; segments <= room; ++segments)
    {
        // The same toggle is sent with the request and handed to the check of the answer, so it is
        // taken once per segment, before the exchange.
        const BOOL toggle = client.NextToggle();
        SSdoSegmentAnswer segment;
        if(!SdoUploadSegment(call, target.node, toggle, &segment, pError))
            return FALSE;
        const SSdoVerdict verdict = client.OnUploadSegment(toggle, segment);
        if(!verdict.Ok())
            return Conclude(call, target.node, client, verdict, pError);
        // Keeps the copy inside pData whatever the segment claims to hold: with room 4 and 3 bytes
        // already read, at most one more is taken.
        const DWORD taken = std::min<DWORD>(segment.Count(), room - *pCount);
        std::memcpy(pData + *pCount, segment.data, taken);
        *pCount += taken;
        if(segment.noMoreSegments)
            return TRUE;
    }
    // Reached when room + 1 segments have passed without a last one. For four bytes that is five
    // segments, enough for four of one byte each and an empty closing one.
    return Conclude(call, target.node, client, CSdoClient::LengthMismatch(), pError);
}

BOOL CGatewayDCStoCANopen::WriteObjectOf(const Call& call, const SFamilyRow& row)
{
    CCommandRoot* c = call.pCommand;
    if(!(row.singleOperations ? BeginSingleOperation(c) : BeginOperation(c)))
        return FALSE;
    // A negative writeLength means that the command has no length parameter and four bytes are
    // taken. Otherwise the length is cut to 4, and what is missing is filled with zeros: length 2
    // with 34 12 writes 34 12 00 00.
    const size_t length =
        row.writeLength < 0 ? 4u : std::min<DWORD>(ReadUnsigned(c, row.writeLength), 4);
    std::vector<BYTE> data = ReadOctets(c, row.data, length);
    data.resize(4, 0);
    CErrorInfo error;
    STarget target;
    DWORD abortCode = 0;
    const BOOL result = ReachTarget(call, row, &target, &error) &&
                        SdoDownload(call, target, data.data(), &abortCode, &error);
    return Reply(c, result, error, ReturnedCode(row, result, abortCode, error));
}

// Opens an upload for the SegmentRead commands that follow. The operation is left open only if the
// node really goes on with segments; a failure or an expedited answer ends it at once, since no
// segment command would come to do so.
BOOL CGatewayDCStoCANopen::InitiateSegmentedReadOf(const Call& call, const SFamilyRow& row)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    CErrorInfo error;
    STarget target;
    SSdoUploadAnswer answer;
    BOOL result = BeginTransfer(call, row, &target, &error) && SdoUpload(call, target, &answer, &error);
    // A node may answer expedited what fits into one answer, also where the segmented upload
    // was asked for (CiA 301 leaves it the choice): its bytes are the object, and the transfer
    // is over at the node. A family whose command has no room for them fails, sending nothing.
    const bool expedited = result && answer.expeditedTransfer;
    if(expedited && row.initiateExpeditedData < 0)
        result = Raise(k_Error_Internal, &error);
    else if(result && !expedited)
        m_client.ExpectUpload(answer);
    if(row.initiateReturnsLength)
        SetReturnOctets(c, 1, answer.data, 4);
    if(row.initiateExpeditedData >= 0)
        SetReturnOctets(c, row.initiateExpeditedData, answer.data,
                        expedited ? CSdoClient::ExpeditedLength(answer) : 0u);
    return Reply(c, result, error, ReturnedCode(row, result, answer.abortCode, error),
                 !result || expedited);
}

// Opens a download by announcing objectLength to the node. After a success the operation stays
// open until SegmentWriteOf sends the last piece or fails.
BOOL CGatewayDCStoCANopen::InitiateSegmentedWriteOf(const Call& call, const SFamilyRow& row)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    const DWORD objectLength = ReadUnsigned(c, row.objectLength);
    DWORD abortCode = 0;
    CErrorInfo error;
    STarget target;
    const BOOL result = BeginTransfer(call, row, &target, &error) &&
                        SdoOpenDownload(call, target, objectLength, &abortCode, &error);
    return Reply(c, result, error, ReturnedCode(row, result, abortCode, error), !result);
}

// Begins m_client anew even when the target could not be reached. Both callers then skip the
// exchange and end the operation, so nothing goes on with that state.
BOOL CGatewayDCStoCANopen::BeginTransfer(const Call& call, const SFamilyRow& row,
                                         STarget* pTarget, CErrorInfo* pError)
{
    const BOOL result = ReachTarget(call, row, pTarget, pError);
    m_client.Begin(pTarget->node, pTarget->index, pTarget->subIndex);
    return result;
}

// Passes one SDO segment up. The toggle is the client's or the command's own, depending on the
// family, and the node's answer is checked against it. A rejected answer aborts the node's
// transfer and fails the command. The operation ends with the last segment or with a failure;
// until then the next segment command continues it.
BOOL CGatewayDCStoCANopen::SegmentReadOf(const Call& call, const SFamilyRow& row)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    const SSegmentCodec& codec = row.segments;
    const BOOL toggle = codec.ownToggle ? m_client.NextToggle() : codec.readToggle(c);
    CErrorInfo error;
    SSdoSegmentAnswer answer;
    BYTE node = 0;
    BOOL result = SegmentNode(call, row, &node, &error) &&
                  SdoUploadSegment(call, node, toggle, &answer, &error);
    DWORD errorCode = ReturnedCode(row, result, answer.abortCode, error);
    if(result)
    {
        const SSdoVerdict verdict = m_client.OnUploadSegment(toggle, answer);
        if(!verdict.Ok())
        {
            result = Conclude(call, node, m_client, verdict, &error);
            errorCode = verdict.error;
        }
    }
    codec.returnRead(c, answer, answer.Count());
    return Reply(c, result, error, errorCode, !result || answer.noMoreSegments);
}

BOOL CGatewayDCStoCANopen::SegmentWriteOf(const Call& call, const SFamilyRow& row)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    const SSegmentCodec& codec = row.segments;
    SSegmentPiece piece = codec.writePiece(c);
    // writePiece has already filled the piece. Its toggle is replaced where the family leaves the
    // toggling to the gateway, and this must happen before the piece is sent and the answer
    // compared with it.
    if(codec.ownToggle)
        piece.toggle = m_client.NextToggle();
    CErrorInfo error;
    BOOL answeredToggle = FALSE;
    DWORD abortCode = 0;
    BYTE node = 0;
    BOOL result = SegmentNode(call, row, &node, &error) &&
                  SdoDownloadSegment(call, node, piece, &answeredToggle, &abortCode, &error);
    DWORD errorCode = ReturnedCode(row, result, abortCode, error);
    if(result)
    {
        const SSdoVerdict verdict =
            CSdoClient::OnDownloadSegment(piece.toggle, answeredToggle, piece.last);
        if(!verdict.Ok())
        {
            result = Conclude(call, node, m_client, verdict, &error);
            errorCode = verdict.error;
        }
    }
    // Not each family has return values for a written segment, so this function may be empty.
    if(codec.returnWrite)
        codec.returnWrite(c, piece, answeredToggle);
    return Reply(c, result, error, errorCode, !result || piece.last);
}

// The drives' and ZUNA P's command: 0 "nodeId", 1 "index", 2 "subIndex"; ZUNA2 P's names its
// object where its object commands do, and goes to its own node.
BOOL CGatewayDCStoCANopen::AbortSegmentedTransferOf(const Call& call, const SFamilyRow& row)
{
    CCommandRoot* c = call.pCommand;
    // A negative node index in the row marks the family whose command carries no node. For it the
    // object's place comes from the row and the node from GetOwnNode; if that fails, no abort is
    // sent and the command reports the missing node.
    const bool ownNode = row.node < 0;
    const WORD index = static_cast<WORD>(ReadUnsigned(c, ownNode ? row.index : 1));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(c, ownNode ? row.subIndex : 2));
    CErrorInfo error;
    BYTE node = static_cast<BYTE>(ReadUnsigned(c, 0));
    BOOL result = !ownNode || GetOwnNode(call, &node, &error);
    if(result)
        result = AbortTransfer(call, node, index, subIndex, CSdoClient::k_AbortGeneralError, &error);
    Finish(c, result, error);
    Unlock();
    return result;
}

BOOL CGatewayDCStoCANopen::FrameCommand(const Call& call, WORD functionCode,
                                        const FrameLayout& layout)
{
    if(!BeginOperation(call.pCommand))
        return FALSE;
    // Kept apart from the body so that a caller which has begun the operation already, for
    // instance to do something before the frame under the same lock, can enter at
    // FrameCommandLocked.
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
        // A CAN frame has at most 8 data bytes, so a length of 12 is sent as 8. The cut comes
        // before the conversion to BYTE; otherwise 256 would become 0.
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
        // More bytes than asked for are dropped, fewer are not filled up: with length 4, eight
        // bytes received give four and two give two.
        data.resize(std::min<size_t>(data.size(), length));
        SetReturnOctets(c, 1, data.data(), data.size());
        return Reply(c, result, error, CodeOf(error));
    }
    case FC_SEND_LSS_FRAME:
        data = ReadOctets(c, first);
        data.resize(std::min<size_t>(data.size(), 8));
        result = SendLss(call, data, &error);
        return Reply(c, result, error, result ? 0 : CodeOf(error));
    // Every function code not named above ends here, so callers may pass only the frame and LSS
    // codes.
    default: // FC_READ_LSS_FRAME
        result = ReadLss(call, static_cast<WORD>(ReadUnsigned(c, first)), &data, &error);
        if(!result)
            data.clear();
        data.resize(8, 0);
        SetReturnOctets(c, 1, data.data(), data.size());
        return Reply(c, result, error, result ? 0 : CodeOf(error));
    }
}

