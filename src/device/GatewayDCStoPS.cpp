/*
 * Translates device commands into byte requests for the protocol stack layer below, and their
 * replies back into return parameters and a command status. CSerialRequestBlock and
 * CSerialReplyBlock pack and unpack the bytes, while CSerialBusRequest builds the bus service
 * requests from a row of op codes and field widths. CSerialOperation carries one command through
 * its life: take the lock, Exchange, read the reply, then Conclude, which sets the status and
 * settles the locks. ExecuteDriveOperation picks the steps by function code, and segmented
 * transfers keep their locks from the initiating command across the segment commands. The bytes
 * themselves go out through ExecuteProtocolCommand, which sends nothing in this class and simply
 * returns FALSE.
 */
#include "device/GatewayDCStoPS.h"
#include "core/CommandParameterAccess.h"
#include "device/DeviceFunctionCodes.h"
#include "device/GatewayHelpers.h"

#include <algorithm>
#include <cstring>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/LayerManagerBase.h"

IMPLEMENT_DYNCREATE(CGatewayDCStoPS, CGateway)

// ---- Blocks ---------------------------------------------------------------------------------

CSerialRequestBlock& CSerialRequestBlock::U8(BYTE value)
{
    m_data.push_back(value);
    return *this;
}

// Low byte first: 0x1234 is appended as 34 12.
CSerialRequestBlock& CSerialRequestBlock::U16(WORD value)
{
    m_data.push_back(static_cast<BYTE>(value));
    m_data.push_back(static_cast<BYTE>(value >> 8));
    return *this;
}

// Low word first, so the whole value is little-endian: 0x12345678 is appended as 78 56 34 12.
CSerialRequestBlock& CSerialRequestBlock::U32(DWORD value)
{
    U16(static_cast<WORD>(value));
    return U16(static_cast<WORD>(value >> 16));
}

// Appends exactly count bytes whatever the source holds: too long a source is cut, and a short or
// null one is filled up with zeros. With available 2 and count 4, two source bytes and two zeros
// are appended, so fields that follow keep their place.
CSerialRequestBlock& CSerialRequestBlock::Bytes(const void* pData, size_t available, size_t count)
{
    const size_t copied = pData ? std::min(available, count) : 0;
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    m_data.insert(m_data.end(), pBytes, pBytes + copied);
    m_data.insert(m_data.end(), count - copied, 0);
    return *this;
}

// Reads consecutive command parameters starting at first, one for each width. Any width other than
// 1 or 2 is read and sent as 32 bits. Widths {2, 1, 1} from index 0 take parameters 0 to 2 and
// append four bytes.
CSerialRequestBlock& CSerialRequestBlock::Parameters(CCommandRoot* pCommand, int first,
                                                     std::initializer_list<size_t> widths)
{
    int index = first;
    for (const size_t width : widths)
    {
        if (width == 1)
            U8(ReadParameter<BYTE>(pCommand, index));
        else if (width == 2)
            U16(ReadParameter<WORD>(pCommand, index));
        else
            U32(ReadParameter<DWORD>(pCommand, index));
        ++index;
    }
    return *this;
}

// As in the other readers of the block, a short reply returns false and leaves both the position
// and the target untouched.
bool CSerialReplyBlock::U8(BYTE* pValue)
{
    if (Remaining() < 1)
        return false;
    *pValue = m_data[m_position++];
    return true;
}

bool CSerialReplyBlock::U16(WORD* pValue)
{
    if (Remaining() < 2)
        return false;
    *pValue = static_cast<WORD>(m_data[m_position] | (m_data[m_position + 1] << 8));
    m_position += 2;
    return true;
}

bool CSerialReplyBlock::U32(DWORD* pValue)
{
    if (Remaining() < 4)
        return false;
    // Built from the highest byte down because the reply is little-endian: 01 00 04 08 becomes
    // 0x08040001.
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | m_data[m_position + i];
    *pValue = value;
    m_position += 4;
    return true;
}

// Replaces the target's content rather than appending to it.
bool CSerialReplyBlock::Bytes(size_t count, std::vector<BYTE>* pTarget)
{
    if (Remaining() < count)
        return false;
    pTarget->assign(m_data.begin() + static_cast<std::ptrdiff_t>(m_position),
                    m_data.begin() + static_cast<std::ptrdiff_t>(m_position + count));
    m_position += count;
    return true;
}

bool CSerialReplyBlock::Skip(size_t count)
{
    if (Remaining() < count)
        return false;
    m_position += count;
    return true;
}

// ---- Bus services -----------------------------------------------------------------------------

CSerialBusRequest::CSerialBusRequest(CCommandRoot* pCommand, const SSerialBusRow& row)
    : m_pCommand(pCommand), m_row(row), m_first(row.networkWidth ? 1 : 0)
{
}

// Starts each bus request. Rows with a network width send parameter 0 first; for the others the
// block stays empty and the service's own parameters start at index 0, which is what m_first
// records.
CSerialRequestBlock CSerialBusRequest::NetworkField() const
{
    CSerialRequestBlock request;
    if (m_row.networkWidth)
        request.Parameters(m_pCommand, 0, {m_row.networkWidth});
    return request;
}

CSerialRequestBlock CSerialBusRequest::Nmt() const
{
    CSerialRequestBlock request = NetworkField();
    request.Parameters(m_pCommand, Field(0), {m_row.nmtFieldWidth, m_row.nmtFieldWidth});
    return request;
}

// Reads the second NMT field in the width that Nmt() sends it in, so the test sees the same value
// as the device.
bool CSerialBusRequest::IsNmtReset() const
{
    return IsResetService(m_row.nmtFieldWidth == 1 ? ReadParameter<BYTE>(m_pCommand, Field(1))
                                                   : ReadParameter<WORD>(m_pCommand, Field(1)));
}

// The caller's length is capped at k_CanDataSize. The request, the frame padding and the expected
// reply size all use this capped value, so they agree with one another.
WORD CSerialBusRequest::CanLength() const
{
    return std::min<WORD>(ReadParameter<WORD>(m_pCommand, Field(1)), k_CanDataSize);
}

CSerialRequestBlock CSerialBusRequest::CanRequest() const
{
    CSerialRequestBlock request = NetworkField();
    request.U16(ReadParameter<WORD>(m_pCommand, Field(0))).U16(CanLength());
    return request;
}

// The data field is always k_CanDataSize bytes wide, and the length field in front of it says how
// many count. With length 6 and only four octets given, the length field still says 6 and zeros
// follow the four octets.
CSerialRequestBlock CSerialBusRequest::CanFrame() const
{
    const WORD length = CanLength();
    const std::vector<BYTE> data = ReadOctets(m_pCommand, Field(2));
    CSerialRequestBlock request = CanRequest();
    request.Bytes(data.data(), std::min<size_t>(length, data.size()), k_CanDataSize);
    return request;
}

// Has no length field: the octets are cut or zero-filled to k_CanDataSize.
CSerialRequestBlock CSerialBusRequest::LssFrame() const
{
    const std::vector<BYTE> data = ReadOctets(m_pCommand, Field(0));
    CSerialRequestBlock request = NetworkField();
    request.Bytes(data.data(), data.size(), k_CanDataSize);
    return request;
}

CSerialRequestBlock CSerialBusRequest::LssRead() const
{
    CSerialRequestBlock request = NetworkField();
    request.Parameters(m_pCommand, Field(0), {2});
    return request;
}

// Builds the request without sending anything. False means that the function code is no bus
// service, and pFrame is then left as it was.
bool CSerialBusRequest::Frame(WORD functionCode, SFrame* pFrame) const
{
    switch (functionCode)
    {
    case FC_SEND_NMT_SERVICE: *pFrame = {m_row.nmt, Nmt()}; return true;
    case FC_SEND_CAN_FRAME: *pFrame = {m_row.sendCanFrame, CanFrame()}; return true;
    // Both codes send the same request and expect data back; dataSize is the capped length, which
    // also sets the smallest reply accepted.
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
        *pFrame = {m_row.requestCanFrame, CanRequest(), true, CanLength()};
        return true;
    case FC_SEND_LSS_FRAME: *pFrame = {m_row.sendLss, LssFrame()}; return true;
    case FC_READ_LSS_FRAME: *pFrame = {m_row.readLss, LssRead(), true, k_CanDataSize}; return true;
    default: return false;
    }
}

// Runs one bus service from lock to release. The frame is built before the lock is taken, so an
// unknown function code returns FALSE without touching the lock.
BOOL ExecuteSerialBusService(CSerialOperation& operation, WORD functionCode,
                             const SSerialBusRow& row)
{
    CCommandRoot* pCommand = operation.Command();
    const CSerialBusRequest bus(pCommand, row);
    CSerialBusRequest::SFrame frame;
    if (!bus.Frame(functionCode, &frame) || !operation.Lock())
        return FALSE;
    if (functionCode == FC_SEND_NMT_SERVICE)
    {
        // The reply is not examined, so no device error code can come from it; only the exchange
        // itself can fail.
        operation.Exchange(frame.opCode, frame.request, FALSE, SReplySizeRule::NotRead());
        // A reset service is reported as successful even when the exchange failed.
        if (bus.IsNmtReset())
            operation.ForceSuccess();
        // Finish and ReleaseLocks are called directly because Conclude would also write a device
        // error code into return parameter 0. Finish has to come first, as ReleaseLocks passes on
        // the result it stores.
        const BOOL result = operation.Finish();
        operation.ReleaseLocks();
        return result;
    }
    // Four bytes of device error code come before the data: a CAN request of length 3 needs a
    // reply of at least 7 bytes.
    operation.Exchange(frame.opCode, frame.request, FALSE,
                       SReplySizeRule::AtLeast(4 + frame.dataSize));
    // Return parameter 1 is set after a failure too, then with dataSize zeros, since ReplyBytes
    // always yields the full count.
    if (frame.reads)
        SetReturnOctets(pCommand, 1, operation.ReplyBytes(frame.dataSize));
    return operation.Conclude();
}

// ---- CGatewayDCStoPS ------------------------------------------------------------------------

CGatewayDCStoPS::CGatewayDCStoPS()
{
    SetLayerIds(DEVICE_COMMAND_SET_LAYER, PROTOCOL_STACK_LAYER);
}

CGatewayDCStoPS::~CGatewayDCStoPS() = default;

CGateway* CGatewayDCStoPS::Clone()
{
    return nullptr;
}

BOOL CGatewayDCStoPS::ProcessCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}

BOOL CGatewayDCStoPS::InitSubCommands(CCommandRoot*)
{
    return TRUE;
}

// Sends nothing and leaves reply and error information alone; Exchange takes the FALSE as a failed
// exchange.
BOOL CGatewayDCStoPS::ExecuteProtocolCommand(CLayerManagerBase*, HANDLE, HANDLE, BYTE,
                                             const std::vector<BYTE>&, BOOL, std::vector<BYTE>*,
                                             CErrorInfo*)
{
    return FALSE;
}

BOOL CGatewayDCStoPS::ReleaseProtocolLock(CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}

// Clears the status left on the release command before it is executed, so that an earlier run's
// result does not linger.
BOOL CGatewayDCStoPS::ExecuteRelease(CCommandRoot* pReleaseCommand,
                                     CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                     HANDLE hTransaction)
{
    if (!pReleaseCommand || !pLowerManager)
        return FALSE;
    pReleaseCommand->ResetStatus();
    return pLowerManager->ExecuteCommand(pReleaseCommand, hLowerHandle, hTransaction);
}

// Executes a command and copies one of its return parameters out as the reply. A limit of 0 means
// no limit; otherwise 12 bytes received with limit 8 give a reply of 8. Reply and error
// information are filled in even when the command failed. Neither pCommand nor pLowerManager is
// checked for null.
BOOL CGatewayDCStoPS::ExecuteForReply(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                      HANDLE hLowerHandle, HANDLE hTransaction, int replyIndex,
                                      size_t limit, std::vector<BYTE>* pReply,
                                      CErrorInfo* pErrorInfo)
{
    const BOOL result = pLowerManager->ExecuteCommand(pCommand, hLowerHandle, hTransaction);
    size_t received = pCommand->GetReturnParameterLength(replyIndex);
    if (limit != 0)
        received = std::min(received, limit);
    pReply->assign(received, 0);
    if (received != 0)
        pCommand->GetReturnParameterData(replyIndex, pReply->data(), static_cast<DWORD>(received));
    if (pErrorInfo)
        pCommand->GetErrorInfo(pErrorInfo);
    return result;
}

// The code reported both for a reply that breaks its size rule and for one that ends before a
// field that is read.
DWORD CGatewayDCStoPS::GetBadReplySizeErrorCode() const
{
    return k_Error_SerialV2_BadDataSizeReceived;
}

// Goes only by the top bit of the answered control byte, which means that more segments follow:
// 0x43 ends the transfer, 0xC3 does not. The sent control byte is ignored.
BOOL CGatewayDCStoPS::IsLastWrittenSegment(BYTE, BYTE answeredControlByte) const
{
    return (answeredControlByte & 0x80) == 0 ? TRUE : FALSE;
}

BOOL CGatewayDCStoPS::HandLayerParametersDown(CCommandRoot* pCommand,
                                              std::initializer_list<CCommandRoot*> protocolCommands)
{
    return CGateway::HandLayerParametersDown(
        pCommand, std::span<CCommandRoot* const>(protocolCommands.begin(), protocolCommands.size()));
}

// The base's error handling is set up before the producer is registered with it. FALSE if there is
// no error handling object even then.
BOOL CGatewayDCStoPS::RegisterProducer(const char* producerName)
{
    CGateway::InitErrorHandling();
    CErrorProducer producer;
    producer.Init(DEVICE_COMMAND_SET_LAYER, producerName);
    CErrorHandling* pHandling = GetErrorHandling();
    return pHandling ? pHandling->SetErrorProducer(&producer) : FALSE;
}

// Calls the base class's ProcessCommand by name, because this class's own version always returns
// FALSE. The upper 16 bits of the command id are the family and the lower 16 the function code: id
// 0x00020010 belongs to family 2.
BOOL CGatewayDCStoPS::AcceptsCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                     HANDLE hLowerHandle, HANDLE hTransaction, DWORD family)
{
    if (!pCommand || !CGateway::ProcessCommand(pCommand, pLowerManager, hLowerHandle, hTransaction))
        return FALSE;
    return CheckLayers(pCommand, pLowerManager) && (pCommand->GetCommandId() >> 16) == family;
}

// The gateway is unlocked even when releasing the protocol lock fails; the result tells only about
// that release.
BOOL CGatewayDCStoPS::AbortSegmentedTransfer(CLayerManagerBase* pLowerManager,
                                             HANDLE hLowerHandle, HANDLE hTransaction)
{
    const BOOL result = ReleaseProtocolLock(pLowerManager, hLowerHandle, hTransaction);
    Unlock();
    return result;
}

// The protocol lock below is released if the last exchange asked to keep it or if the operation
// belonged to a running transfer. Otherwise no release is sent down. The base decides whether the
// operation was inside a transfer and hands that to the lambda.
void CGatewayDCStoPS::EndOperation(BOOL success, BOOL sentWithKeepLock,
                                   CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                   HANDLE hTransaction)
{
    CGateway::EndOperation(success, [&](bool insideTransfer) {
        if ((sentWithKeepLock || insideTransfer) && pLowerManager)
            ReleaseProtocolLock(pLowerManager, hLowerHandle, hTransaction);
    });
}

// ---- Drive-family operations ----------------------------------------------------------------

namespace
{

// Layout of a segment's control byte: bits 0 to 5 hold the data length (0 to 63), bit 6 the toggle
// and bit 7 "more segments follow". 0xC3 means three bytes, toggle set, more to come.
constexpr BYTE k_DriveSegmentLengthMask = 0x3F;
constexpr BYTE k_DriveSegmentToggleBit = 0x40;
constexpr BYTE k_DriveSegmentMoreBit = 0x80;

// index 16-bit, subIndex 8-bit, nodeId 8-bit: the object address of the drives' requests, from
// parameters 0 to 2.
CSerialRequestBlock DriveObjectAddress(CCommandRoot* pCommand)
{
    return CSerialRequestBlock().Parameters(pCommand, 0, {2, 1, 1});
}
} // namespace

// Runs the command named by the low word of the command id. *pHandled tells two kinds of FALSE
// apart: it is FALSE only for a function code not listed here, and stays TRUE when a listed
// operation fails.
BOOL CGatewayDCStoPS::ExecuteDriveOperation(CCommandRoot* pCommand,
                                            CLayerManagerBase* pLowerManager,
                                            HANDLE hLowerHandle, HANDLE hTransaction,
                                            BOOL* pHandled)
{
    *pHandled = TRUE;
    const WORD functionCode = static_cast<WORD>(pCommand->GetCommandId() & 0xFFFF);
    CSerialOperation operation(*this, pCommand, pLowerManager, hLowerHandle, hTransaction);

    switch (functionCode)
    {
    case FC_SEND_NMT_SERVICE:
        return ExecuteSerialBusService(operation, functionCode, k_DriveSerialBus);

    case FC_READ_OBJECT:
    {
        if (!operation.Lock())
            return FALSE;
        // Eight bytes: the device error code and a four-byte value.
        operation.Exchange(0x10, DriveObjectAddress(pCommand), FALSE, SReplySizeRule::Exactly(8));
        const std::vector<BYTE> value = operation.ReplyBytes(4);
        SetReturnOctets(pCommand, 1, value);
        return operation.Conclude();
    }

    case FC_WRITE_OBJECT:
    {
        if (!operation.Lock())
            return FALSE;
        const std::vector<BYTE> data = ReadOctets(pCommand, 3);
        const DWORD objectLength = ReadParameter<DWORD>(pCommand, 4);
        CSerialRequestBlock request = DriveObjectAddress(pCommand);
        // The value field is always four bytes. An object length of 2 with two octets given sends
        // those two and two zeros; octets beyond objectLength are not sent.
        request.Bytes(data.data(), std::min<size_t>(objectLength, data.size()), 4);
        // The answer is the device error code alone.
        operation.Exchange(0x11, request, FALSE, SReplySizeRule::Exactly(4));
        return operation.Conclude();
    }

    case FC_INITIATE_SEGMENTED_READ:
    case FC_INITIATE_SEGMENTED_WRITE:
    {
        if (!operation.Lock())
            return FALSE;
        CSerialRequestBlock request = DriveObjectAddress(pCommand);
        BYTE opCode = 0x12;
        // The two initiating commands differ in the op code and in the extra 32-bit parameter that
        // only the write sends.
        if (functionCode == FC_INITIATE_SEGMENTED_WRITE)
        {
            request.U32(ReadParameter<DWORD>(pCommand, 3));
            opCode = 0x13;
        }
        operation.Exchange(opCode, request, TRUE, SReplySizeRule::Exactly(4));
        // On success the locks stay held for the segment commands that follow; on failure they are
        // released at once.
        return operation.Conclude(true);
    }

    case FC_SEGMENT_READ:
    {
        // Continues the transfer that an initiating command left locked, instead of beginning a
        // new operation.
        if (!operation.CheckLock())
            return FALSE;
        const BYTE sentControlByte = ReadParameter<BYTE>(pCommand, 1);
        // The smallest reply is the 4-byte error code plus the control byte, 5 in all; the largest
        // adds 63 data bytes, which makes 68.
        operation.Exchange(0x14, CSerialRequestBlock().U8(sentControlByte).U8(0), TRUE,
                           SReplySizeRule::Between(5, 68));
        // These values are returned if the exchange fails: control byte 0 and no data.
        BYTE controlByte = 0;
        std::vector<BYTE> data;
        if (operation.Exchanged())
        {
            BYTE received = 0;
            if (!operation.Reply().U8(&received))
            {
                operation.FailShortReply();
            }
            else
            {
                // The device may announce more than it carried: report what arrived.
                const size_t length = std::min<size_t>(received & k_DriveSegmentLengthMask,
                                                       operation.Reply().Remaining());
                operation.Reply().Bytes(length, &data);
                // The length bits are rewritten to match the data returned, while toggle and more
                // bits stay: 0x85 with only three bytes left in the reply becomes 0x83.
                controlByte = static_cast<BYTE>((received & ~k_DriveSegmentLengthMask) | length);
                // The segment must come back with the toggle bit that was sent. This is checked
                // only without a device error, because a toggle failure would take precedence in
                // Finish and hide the device's code.
                if (operation.DeviceErrorCode() == 0 &&
                    (received & k_DriveSegmentToggleBit) != (sentControlByte & k_DriveSegmentToggleBit))
                    operation.Fail(k_Error_SdoToggle);
            }
        }
        SetReturn<BYTE>(pCommand, 1, controlByte);
        SetReturnOctets(pCommand, 2, data);
        // The locks outlive this command only while the device announces more segments; the last
        // one, or a failure, releases them.
        return operation.Conclude((controlByte & k_DriveSegmentMoreBit) != 0);
    }

    case FC_SEGMENT_WRITE:
    {
        if (!operation.CheckLock())
            return FALSE;
        BYTE sentControlByte = ReadParameter<BYTE>(pCommand, 1);
        const std::vector<BYTE> data = ReadOctets(pCommand, 2);
        // Only the bytes the caller gave go out, and the control byte says how many.
        const size_t length = std::min<size_t>(sentControlByte & k_DriveSegmentLengthMask, data.size());
        // A control byte of 0x45 with only three octets given goes out as 0x43, its toggle bit
        // unchanged.
        sentControlByte = static_cast<BYTE>((sentControlByte & ~k_DriveSegmentLengthMask) | length);
        CSerialRequestBlock request;
        request.U8(sentControlByte).Bytes(data.data(), length, length);
        // Six bytes: the error code, the answered control byte and one more byte that is not read.
        operation.Exchange(0x15, request, TRUE, SReplySizeRule::Exactly(6));
        BYTE answered = 0;
        if (operation.Exchanged())
        {
            if (!operation.Reply().U8(&answered))
                operation.FailShortReply();
            else if (operation.DeviceErrorCode() == 0 &&
                     (answered & k_DriveSegmentToggleBit) != (sentControlByte & k_DriveSegmentToggleBit))
                operation.Fail(k_Error_SdoToggle);
        }
        SetReturn<BYTE>(pCommand, 1, answered);
        // If no answer was read, answered is still 0, but Conclude then releases the locks anyway
        // because the operation failed.
        return operation.Conclude(!IsLastWrittenSegment(sentControlByte, answered));
    }

    case FC_ABORT_SEGMENTED_TRANSFER:
        operation.KeepLocks(); // the frame stays out of it: the abort releases on its own
        return AbortSegmentedTransfer(pLowerManager, hLowerHandle, hTransaction);

    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
    case FC_SEND_LSS_FRAME:
    case FC_READ_LSS_FRAME:
        return ExecuteSerialBusService(operation, functionCode, k_DriveSerialBus);

    default:
        operation.KeepLocks();
        *pHandled = FALSE;
        return FALSE;
    }
}

// ---- CSerialOperation -----------------------------------------------------------------------

CSerialOperation::CSerialOperation(CGatewayDCStoPS& gateway, CCommandRoot* pCommand,
                                   CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                                   HANDLE hTransaction)
    : m_gateway(gateway), m_pCommand(pCommand), m_pLowerManager(pLowerManager),
      m_hLowerHandle(hLowerHandle), m_hTransaction(hTransaction)
{
}

// Releases a lock that was taken but neither released nor deliberately kept, so that leaving an
// operation early does not leave the gateway locked.
CSerialOperation::~CSerialOperation()
{
    if (m_locked && !m_locksSettled)
        ReleaseLocks();
}

// If this fails, m_locked stays false and the destructor will not release a lock this operation
// does not own.
BOOL CSerialOperation::Lock()
{
    m_locked = m_gateway.BeginOperation(m_pCommand) != FALSE;
    return m_locked ? TRUE : FALSE;
}

// The counterpart of Lock for the steps of a running transfer. A null command fails here without
// reaching the gateway.
BOOL CSerialOperation::CheckLock()
{
    m_locked = m_pCommand && m_gateway.BeginTransferStep(m_pCommand);
    return m_locked ? TRUE : FALSE;
}

// Sends one request and sorts the outcome. m_exchanged becomes TRUE only if the exchange succeeded
// and the reply, where a rule checks it, had an allowed size and held the device error code. A
// preset fills the reply buffer before the call. After a failure m_reply is not renewed, so test
// Exchanged() before reading Reply().
void CSerialOperation::Exchange(BYTE opCode, const CSerialRequestBlock& request, BOOL keepLock,
                                SReplySizeRule rule, const std::vector<BYTE>* pPreset)
{
    m_keepLock = keepLock;
    std::vector<BYTE> reply;
    if (pPreset)
        reply = *pPreset;
    const BOOL exchanged =
        m_gateway.ExecuteProtocolCommand(m_pLowerManager, m_hLowerHandle, m_hTransaction, opCode,
                                         request.Data(), keepLock, &reply, &m_errorInfo);
    m_deviceErrorCode = 0;
    m_exchanged = FALSE;
    if (!exchanged)
        return;
    // Without a size rule the reply is dropped and the device error code stays 0.
    if (!rule.checked)
    {
        m_exchanged = TRUE;
        return;
    }
    if (!rule.Allows(reply.size()))
    {
        if (CErrorHandling* pHandling = m_gateway.GetErrorHandling())
            pHandling->SetError(m_gateway.GetBadReplySizeErrorCode(), &m_errorInfo);
        m_failed = true;
        return;
    }
    m_reply = CSerialReplyBlock(std::move(reply));
    // Taking the error code off here leaves the reply positioned at its data, so the operations
    // read their fields from byte 4 on. A nonzero device code still counts as exchanged; Finish
    // turns it into a failure.
    if (!m_reply.U32(&m_deviceErrorCode))
    {
        FailShortReply();
        return;
    }
    m_exchanged = TRUE;
}

// Always returns exactly count bytes, zeros where the exchange failed or the reply was too short.
// A short reply also marks the operation as failed, so call this before Finish.
std::vector<BYTE> CSerialOperation::ReplyBytes(size_t count)
{
    std::vector<BYTE> data;
    if (m_exchanged && !m_reply.Bytes(count, &data))
        FailShortReply();
    data.resize(count, 0);
    return data;
}

// Fills the error information through the gateway's error handling. Without one, the operation
// still fails but the error information stays as it was.
void CSerialOperation::Fail(DWORD errorCode)
{
    if (CErrorHandling* pHandling = m_gateway.GetErrorHandling())
        pHandling->SetError(errorCode, &m_errorInfo);
    m_failed = true;
}

// Stores the bare code without the gateway's error handling, after clearing whatever error was
// recorded before.
void CSerialOperation::FailWithCode(DWORD errorCode)
{
    m_errorInfo.Reset();
    m_errorInfo.SetErrorCode(errorCode);
    m_failed = true;
}

void CSerialOperation::FailShortReply()
{
    // A reply that passed its size rule but lacks a field the operation reads is as badly sized.
    Fail(m_gateway.GetBadReplySizeErrorCode());
}

// Sets the command's status by precedence: forced success, then a failed exchange or operation,
// then the device error code. After a good exchange with device code 5, the status is failure with
// code 5. The result is also kept for ReleaseLocks.
BOOL CSerialOperation::Finish()
{
    BOOL success = FALSE;
    CErrorInfo error;
    if (m_forcedSuccess)
    {
        success = TRUE;
    }
    else if (!m_exchanged || m_failed)
    {
        error = m_errorInfo;
        // Gateways that ask for it report the device's code when the failure itself left no error
        // code.
        if (m_gateway.ReportsDeviceCodeOnEmptyError() && error.GetErrorCode() == 0 &&
            m_deviceErrorCode != 0)
            error.SetErrorCode(m_deviceErrorCode);
    }
    else if (m_deviceErrorCode != 0)
    {
        error.SetErrorCode(m_deviceErrorCode);
    }
    else
    {
        success = TRUE;
    }
    m_pCommand->SetStatus(success, &error);
    m_succeeded = success;
    return success;
}

void CSerialOperation::ReleaseLocks()
{
    // Set before the release so that the destructor does not release a second time.
    m_locksSettled = true;
    m_gateway.EndOperation(m_succeeded, m_keepLock, m_pLowerManager, m_hLowerHandle,
                           m_hTransaction);
}

BOOL CSerialOperation::Conclude(bool keepOnSuccess)
{
    return ConcludeWithCode(m_deviceErrorCode, keepOnSuccess);
}

// Sets the status first, then writes the code to return parameter 0 on success and failure alike,
// and settles the locks last. They stay held only if the operation succeeded and keepOnSuccess is
// set.
BOOL CSerialOperation::ConcludeWithCode(DWORD returnedCode, bool keepOnSuccess)
{
    const BOOL result = Finish();
    SetReturn<DWORD>(m_pCommand, 0, returnedCode);
    if (result && keepOnSuccess)
        KeepLocks();
    else
        ReleaseLocks();
    return result;
}
