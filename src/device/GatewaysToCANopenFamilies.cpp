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

BOOL CGatewayDCStoCANopen::DriveCommand(const Call& call, WORD functionCode)
{
    switch(functionCode)
    {
    case FC_SEND_NMT_SERVICE: return DriveSendNmtService(call);
    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
    case FC_SEND_LSS_FRAME:
    case FC_READ_LSS_FRAME:
        return FrameCommand(call, functionCode, k_DriveFrames);
    default: return FALSE;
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

namespace
{
// The piece's data: count bytes of parameter 2 "data", zero-padded to 7.
std::vector<BYTE> PieceData(CCommandRoot* pCommand, BYTE count)
{
    std::vector<BYTE> data = ReadOctets(pCommand, 2, count);
    data.resize(7, 0);
    return data;
}

// The drives' segments: "SegmentRead" 0 "nodeId", 1 "controlByte" (bit 6: the toggle to
// request), 2 "dummyByte"; it returns 1 "controlByte" (bits 0-5 the count, bit 6 the toggle
// answered, bit 7 more to follow) and 2 "data". "SegmentWrite" 0 "nodeId", 1 "controlByte"
// (bits 0-5 count, bit 6 toggle, bit 7 more follow), 2 "data"; it returns 1 "controlByte" (the
// count, bit 6 the toggle answered).
BOOL DriveReadToggle(CCommandRoot* pCommand)
{
    return (ReadUnsigned(pCommand, 1) & 0x40) ? TRUE : FALSE;
}

void DriveReturnRead(CCommandRoot* pCommand, const SSdoSegmentAnswer& answer, BYTE count)
{
    SetReturn<BYTE>(pCommand, 1,
                    static_cast<BYTE>(count | (answer.toggle ? 0x40 : 0) |
                                      (answer.noMoreSegments ? 0 : 0x80)));
    SetReturnOctets(pCommand, 2, answer.data, count);
}

SSegmentPiece DriveWritePiece(CCommandRoot* pCommand)
{
    BYTE controlByte = static_cast<BYTE>(ReadUnsigned(pCommand, 1));
    // A count above 7 becomes 7 with more to follow.
    if((controlByte & 0x3F) > 7)
        controlByte = static_cast<BYTE>((controlByte & 0xC7) | 0x87);
    SSegmentPiece piece;
    piece.count = controlByte & 0x3F;
    piece.toggle = (controlByte & 0x40) ? TRUE : FALSE;
    piece.last = (controlByte & 0x80) ? FALSE : TRUE;
    piece.data = PieceData(pCommand, piece.count);
    return piece;
}

void DriveReturnWrite(CCommandRoot* pCommand, const SSegmentPiece& piece, BOOL answeredToggle)
{
    SetReturn<BYTE>(pCommand, 1, static_cast<BYTE>(piece.count | (answeredToggle ? 0x40 : 0)));
}

// ZUNA2 P's: "SegmentRead" 0 "controlByte" (bit 0: the toggle to request), 1 "dummyByte"; it
// returns 1 "length", 2 "controlByte" (bit 0 the toggle answered, bit 1 last segment) and
// 3 "data". "SegmentWrite" 0 "length", 1 "controlByte" (bit 0 toggle, bit 1 last segment),
// 2 "data"; it returns 1 "lengthWritten" and 2 "controlByte" (bit 0 the toggle answered).
BOOL Orim2ReadToggle(CCommandRoot* pCommand)
{
    return (ReadUnsigned(pCommand, 0) & 0x01) ? TRUE : FALSE;
}

void Orim2ReturnRead(CCommandRoot* pCommand, const SSdoSegmentAnswer& answer, BYTE count)
{
    SetReturn<BYTE>(pCommand, 1, count);
    SetReturn<BYTE>(pCommand, 2,
                    static_cast<BYTE>((answer.toggle ? 0x01 : 0) | (answer.noMoreSegments ? 0x02 : 0)));
    SetReturnOctets(pCommand, 3, answer.data, count);
}

SSegmentPiece Orim2WritePiece(CCommandRoot* pCommand)
{
    BYTE length = static_cast<BYTE>(ReadUnsigned(pCommand, 0));
    BYTE controlByte = static_cast<BYTE>(ReadUnsigned(pCommand, 1));
    // A length above 7 becomes 7, not the last segment.
    if(length > 7)
    {
        length = 7;
        controlByte = static_cast<BYTE>(controlByte & ~0x02);
    }
    SSegmentPiece piece;
    piece.count = length;
    piece.toggle = (controlByte & 0x01) ? TRUE : FALSE;
    piece.last = (controlByte & 0x02) ? TRUE : FALSE;
    piece.data = PieceData(pCommand, length);
    return piece;
}

void Orim2ReturnWrite(CCommandRoot* pCommand, const SSegmentPiece& piece, BOOL answeredToggle)
{
    SetReturn<BYTE>(pCommand, 1, piece.count);
    SetReturn<BYTE>(pCommand, 2, answeredToggle ? 0x01 : 0);
}

// ZUNA P's, whose toggle is the gateway's: "SegmentRead" 0 "portNumber"; it returns
// 1 "controlByte" (bits 0-6 the count, bit 7 last segment) and 2 "data". "SegmentWrite"
// 0 "portNumber", 1 "controlByte" (bits 0-6 count, bit 7 last segment), 2 "data"; it returns
// "errorCode" alone.
void OrimReturnRead(CCommandRoot* pCommand, const SSdoSegmentAnswer& answer, BYTE count)
{
    SetReturn<BYTE>(pCommand, 1, static_cast<BYTE>(count | (answer.noMoreSegments ? 0x80 : 0)));
    SetReturnOctets(pCommand, 2, answer.data, count);
}

SSegmentPiece OrimWritePiece(CCommandRoot* pCommand)
{
    BYTE controlByte = static_cast<BYTE>(ReadUnsigned(pCommand, 1));
    // A count above 7 becomes 7, not the last segment.
    if((controlByte & 0x7F) > 7)
        controlByte = 7;
    SSegmentPiece piece;
    piece.count = controlByte & 0x7F;
    piece.last = (controlByte & 0x80) ? TRUE : FALSE;
    piece.data = PieceData(pCommand, piece.count);
    return piece;
}
} // namespace

// The drive families' object commands: 0 "index", 1 "subIndex", 2 "nodeId", then "data" and
// "objectLength" (WriteObject; ReadObject's "objectLength" is not used) or "objectLength"
// (InitiateSegmentedWrite).
const CGatewayDCStoCANopen::SFamilyRow CGatewayDCStoCANopen::k_DriveRow = {
    0, 1, 2, 3, 4, 3, true, ELargeRead::TooSmall, true, false, 1, false,
    {ESegmentNode::Parameter0, false, &DriveReadToggle, &DriveReturnRead, &DriveWritePiece,
     &DriveReturnWrite}};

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
    return ProcessFamilyCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 2, k_DriveRow,
                                [this](const Call& call, WORD fc) { return DriveCommand(call, fc); });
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
    return ProcessFamilyCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 0, k_DriveRow,
                                [this](const Call& call, WORD fc) { return DriveCommand(call, fc); });
}

// ---- ORIM2 ("ZUNA2 P") ----------------------------------------------------------------------

// "ZUNA2 P"'s object commands: 0 "networkId", 1 "nodeId" (of the node behind the controller),
// 2 "index", 3 "subIndex", then 4 "data" (WriteObject, 4 bytes) or 4 "objectLength"
// (InitiateSegmentedWrite); "InitiateSegmentedRead" returns 1 "objectLength". Every SDO goes to
// the controller's own node.
const CGatewayDCStoCANopen::SFamilyRow CGatewayOrim2ToCANopen::k_Row = {
    2, 3, -1, 4, -1, 4, false, ELargeRead::KeepOpen, true, true, -1, true,
    {ESegmentNode::OwnNode, false, &Orim2ReadToggle, &Orim2ReturnRead, &Orim2WritePiece,
     &Orim2ReturnWrite}};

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
    return ProcessFamilyCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 3, k_Row,
                                [this](const Call& call, WORD fc) { return OwnCommand(call, fc); });
}

BOOL CGatewayOrim2ToCANopen::OwnCommand(const Call& call, WORD functionCode)
{
    switch(functionCode)
    {
    case FC_SEND_NMT_SERVICE: return SendNmtService(call);
    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
    case FC_SEND_LSS_FRAME:
    case FC_READ_LSS_FRAME: return CanOrLssCommand(call, functionCode);
    default: return FALSE;
    }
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
            errorCode = ReturnedCode(k_Row, result, abortCode, error);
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
// then 4 "data" (WriteObject, 4 bytes) or 4 "objectLength" (InitiateSegmentedWrite);
// "InitiateSegmentedRead" returns 1 "objectLength" and 2 "data".
const CGatewayDCStoCANopen::SFamilyRow CGatewayOrimToCANopen::k_Row = {
    1, 2, 3, 4, -1, 4, true, ELargeRead::TooSmall, false, true, 2, false,
    {ESegmentNode::Transfer, true, nullptr, &OrimReturnRead, &OrimWritePiece, nullptr}};

CGatewayOrimToCANopen::CGatewayOrimToCANopen() : CGatewayDCStoCANopen(0) { InitErrorHandling(); }

CGatewayOrimToCANopen::~CGatewayOrimToCANopen() = default;

CGateway* CGatewayOrimToCANopen::Clone() { return CloneOf(*this); }

BOOL CGatewayOrimToCANopen::InitErrorHandling() { return RegisterProducer(k_Producer_GatewayOrimToCANopen); }

BOOL CGatewayOrimToCANopen::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                           HANDLE hLowerHandle, HANDLE hTransaction)
{
    return ProcessFamilyCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 1, k_Row,
                                [this](const Call& call, WORD fc) { return OwnCommand(call, fc); });
}

BOOL CGatewayOrimToCANopen::OwnCommand(const Call& call, WORD functionCode)
{
    switch(functionCode)
    {
    case FC_SEND_NMT_SERVICE: return SendNmtService(call);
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
