// The device gateways to the "CANopen" stack of each family; what they share is in
// GatewaysToCANopen.cpp.
#include "device/CANopenGatewayParameters.h"
#include "device/DeviceFunctionCodes.h"
#include "device/GatewaysToCANopen.h"

#include <algorithm>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"

IMPLEMENT_DYNCREATE(CGatewayZuna2ToCANopen, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayZunaToCANopen, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayOrim2ToCANopen, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayOrimToCANopen, CGatewayDCStoPS)

// ---- ZUNA2 and ZUNA (the drive families) --------------------------------------------------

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
    const WORD functionCode = static_cast<WORD>(call.pCommand->GetCommandId() & 0xFFFF);
    switch(functionCode)
    {
    case FC_SEND_NMT_SERVICE: return DriveSendNmtService(call);
    case FC_READ_OBJECT: return ReadObjectOf(call, k_DriveObjects);
    case FC_WRITE_OBJECT: return WriteObjectOf(call, k_DriveObjects);
    case FC_INITIATE_SEGMENTED_READ: return InitiateSegmentedReadOf(call, k_DriveObjects);
    case FC_INITIATE_SEGMENTED_WRITE: return InitiateSegmentedWriteOf(call, k_DriveObjects);
    case FC_SEGMENT_READ: return DriveSegmentRead(call);
    case FC_SEGMENT_WRITE: return DriveSegmentWrite(call);
    case FC_ABORT_SEGMENTED_TRANSFER: return DriveAbortSegmentedTransfer(call);
    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
    case FC_SEND_LSS_FRAME:
    case FC_READ_LSS_FRAME:
        return FrameCommand(call, functionCode, k_DriveFrames);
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

// The drive families' object commands: 0 "index", 1 "subIndex", 2 "nodeId", then "data" and
// "objectLength" (WriteObject; ReadObject's "objectLength" is not used) or "objectLength"
// (InitiateSegmentedWrite).
const CGatewayDCStoCANopen::ObjectLayout CGatewayDCStoCANopen::k_DriveObjects = {
    0, 1, 2, 3, 4, 3, k_AbortGeneralError, true, false, 1};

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
                     ? Raise(k_Error_SdoToggle, &error)
                     : AbortAndFail(call, node, m_transferIndex, m_transferSubIndex,
                                    k_AbortToggleNotAlternated, &error, k_Error_SdoToggle);
    }
    else if(result)
        result = CountUploaded(call, node, &answer, &error);
    SetReturn<BYTE>(c, 1, controlByte);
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
        result = last ? Raise(k_Error_SdoToggle, &error)
                      : AbortAndFail(call, node, m_transferIndex, m_transferSubIndex,
                                     k_AbortToggleNotAlternated, &error, k_Error_SdoToggle);
    SetReturn<BYTE>(c, 1, static_cast<BYTE>(count | (answeredToggle ? 0x40 : 0)));
    return Reply(c, result, error, abortCode, !result || last);
}

const CGatewayDCStoCANopen::FrameLayout CGatewayDCStoCANopen::k_DriveFrames = {0, false};
const CGatewayDCStoCANopen::FrameLayout CGatewayDCStoCANopen::k_ControllerFrames = {1, true};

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

DWORD CGatewayOrim2ToCANopen::ReturnedCode(BOOL result, DWORD abortCode, const CErrorInfo& error)
{
    return abortCode ? abortCode : (result ? 0 : CodeOf(error));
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
            errorCode = ReturnedCode(result, abortCode, error);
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
    DWORD errorCode = ReturnedCode(result, answer.abortCode, error);
    bool keepLock = false;
    if(result && !answer.expeditedTransfer)
    {
        result = FALSE;
        if(answer.sizeIndicated)
        {
            // The upload stays open for "SegmentRead"; the data carries the object's size.
            m_transferIndex = index;
            m_transferSubIndex = subIndex;
            ExpectUpload(answer);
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
    return Reply(c, result, error, ReturnedCode(result, abortCode, error));
}

// Parameters: 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex".
BOOL CGatewayOrim2ToCANopen::InitiateSegmentedRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    m_transferIndex = static_cast<WORD>(ReadUnsigned(c, 2));
    m_transferSubIndex = static_cast<BYTE>(ReadUnsigned(c, 3));
    CErrorInfo error;
    UploadAnswer answer;
    BYTE ownNode = 0;
    BOOL result = ReachNode(call, &ownNode, &error);
    if(result)
        result = SdoUpload(call, ownNode, m_transferIndex, m_transferSubIndex, &answer, &error);
    if(result && answer.expeditedTransfer)
        result = AbortAndFail(call, ownNode, m_transferIndex, m_transferSubIndex, 0, &error);
    else if(result)
        ExpectUpload(answer);
    SetReturnOctets(c, 1, answer.data, 4);
    return Reply(c, result, error,
                 ReturnedCode(result, answer.abortCode, error), !result);
}

// Parameters: 0 "networkId", 1 "nodeId", 2 "index", 3 "subIndex", 4 "objectLength".
BOOL CGatewayOrim2ToCANopen::InitiateSegmentedWrite(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginOperation(c))
        return FALSE;
    m_transferIndex = static_cast<WORD>(ReadUnsigned(c, 2));
    m_transferSubIndex = static_cast<BYTE>(ReadUnsigned(c, 3));
    CErrorInfo error;
    DWORD abortCode = 0;
    BYTE ownNode = 0;
    BOOL result = ReachNode(call, &ownNode, &error);
    if(result)
        result = SdoOpenDownload(call, ownNode, m_transferIndex, m_transferSubIndex,
                                 ReadUnsigned(c, 4), &abortCode, &error);
    return Reply(c, result, error, ReturnedCode(result, abortCode, error), !result);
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
        result = AbortAndFail(call, ownNode, m_transferIndex, m_transferSubIndex, 0, &error,
                              k_Error_SdoToggle);
    else if(result)
        result = CountUploaded(call, ownNode, &answer, &error);
    const BYTE count = static_cast<BYTE>(7 - answer.nonValidNbOfBytes);
    SetReturn<BYTE>(c, 1, count);
    SetReturn<BYTE>(c, 2,
                static_cast<BYTE>((answer.toggle ? 0x01 : 0) | (answer.noMoreSegments ? 0x02 : 0)));
    SetReturnOctets(c, 3, answer.data, count);
    return Reply(c, result, error,
                 ReturnedCode(result, answer.abortCode, error),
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
        result = AbortAndFail(call, ownNode, m_transferIndex, m_transferSubIndex, 0, &error,
                              k_Error_SdoToggle);
    SetReturn<BYTE>(c, 1, length);
    SetReturn<BYTE>(c, 2, answeredToggle ? 0x01 : 0);
    return Reply(c, result, error, ReturnedCode(result, abortCode, error),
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
    return FrameCommandLocked(call, functionCode, k_ControllerFrames);
}

// ---- ORIM ("ZUNA P") ------------------------------------------------------------------------

// "ZUNA P"'s object commands: 0 "portNumber" (not used), 1 "index", 2 "subIndex", 3 "nodeId",
// then 4 "data" (WriteObject, 4 bytes) or 4 "objectLength" (InitiateSegmentedWrite).
const CGatewayDCStoCANopen::ObjectLayout CGatewayOrimToCANopen::k_Objects = {
    1, 2, 3, 4, -1, 4, 0, false, true, 2};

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
    case FC_READ_OBJECT: return ReadObjectOf(call, k_Objects);
    case FC_WRITE_OBJECT: return WriteObjectOf(call, k_Objects);
    case FC_INITIATE_SEGMENTED_READ: return InitiateSegmentedReadOf(call, k_Objects);
    case FC_INITIATE_SEGMENTED_WRITE: return InitiateSegmentedWriteOf(call, k_Objects);
    case FC_SEGMENT_READ: return SegmentRead(call);
    case FC_SEGMENT_WRITE: return SegmentWrite(call);
    case FC_ABORT_SEGMENTED_TRANSFER: return DriveAbortSegmentedTransfer(call);
    // Parameter 0 "portNumber", then the drive family's parameters of the command.
    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME: return FrameCommand(call, functionCode, k_ControllerFrames);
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

// Parameter 0 "portNumber"; the node and the toggle are the transfer's own.
BOOL CGatewayOrimToCANopen::SegmentRead(const Call& call)
{
    CCommandRoot* c = call.pCommand;
    if(!BeginTransferStep(c))
        return FALSE;
    const BOOL toggle = NextToggle();
    CErrorInfo error;
    SegmentAnswer answer;
    BOOL result = SdoUploadSegment(call, m_transferNode, toggle, &answer, &error);
    if(result && answer.toggle != toggle)
        result = AbortAndFail(call, m_transferNode, m_transferIndex, m_transferSubIndex, 0, &error,
                              k_Error_SdoToggle);
    else if(result)
        result = CountUploaded(call, m_transferNode, &answer, &error);
    const BYTE count = static_cast<BYTE>(7 - answer.nonValidNbOfBytes);
    SetReturn<BYTE>(c, 1, static_cast<BYTE>(count | (answer.noMoreSegments ? 0x80 : 0)));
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
    BOOL result = SdoDownloadSegment(call, m_transferNode, toggle, count, last, segment.data(),
                                     &answeredToggle, &abortCode, &error);
    if(result && answeredToggle != toggle)
        result = AbortAndFail(call, m_transferNode, m_transferIndex, m_transferSubIndex, 0, &error,
                              k_Error_SdoToggle);
    return Reply(c, result, error, abortCode, !result || last);
}
