/*
 * Translates controller commands of family 1 into Infoteam serial packages. Object, segment and
 * bus services run through a CSerialOperation, which uses ExecuteProtocolCommand for the exchange,
 * while login, logout and state changes go through ExecuteControllerService, whose reply carries a
 * status byte instead of a 32-bit error code. A segmented transfer opens with an initiate command
 * that keeps the locks on success; its segments require the calling thread to hold the gateway
 * lock, and the last segment or an abort lets the locks go. The exchange and service commands are
 * reused, so their request and old reply are overwritten before each execution.
 */
#include "device/GatewayOrimToInfoteamSerial.h"
#include "commands/CommandIds.h"
#include "core/CommandParameterAccess.h"
#include "device/DeviceFunctionCodes.h"
#include "device/GatewayHelpers.h"

#include <algorithm>
#include <initializer_list>

#include "commands/Command_PS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorProducerNames.h"
#include "core/LayerManagerBase.h"
#include "protocol/InfoteamSerial/InfoteamSerialCommands.h"

IMPLEMENT_DYNCREATE(CGatewayOrimToInfoteamSerial, CGatewayDCStoPS)

namespace
{
using namespace InfoteamCommand;

// First byte of a package built by ExecuteProtocolCommand, ahead of the op-code.
// ExecuteServicePackage adds no such prefix.
constexpr BYTE k_OperationPackageType = 0xF1;

// Function codes of the requests that travel as service packages and are judged by a status byte.
enum : WORD
{
    FC_LOGIN = 0x40,
    FC_LOGOUT = 0x41,
    FC_SET_STATE = 0x42,
};

// The segment control byte of this protocol: the length in bits 0 to 6, bit 7 on the last one.
constexpr BYTE k_OrimSegmentLengthMask = 0x7F;
constexpr BYTE k_OrimLastSegmentBit = 0x80;
// CAN frame requests are zero-filled up to this many bytes before they go out.
constexpr size_t k_CanRequestSize = 54;

// The bus services begin with the port number; the controller answers them by its own rules.
constexpr SSerialBusRow k_OrimBus = {1, 2, 0x0E, 0x20, 0x21, 0x30, 0x31};

// portNumber, index, subIndex, nodeId from parameters 0 to 3.
CSerialRequestBlock OrimObjectAddress(CCommandRoot* pCommand)
{
    return CSerialRequestBlock().Parameters(pCommand, 0, {1, 2, 1, 1});
}

// Where the controller answers either the full reply or its error code alone.
bool SizeIsOneOf(CSerialOperation& operation,
                 std::initializer_list<size_t> sizes)
{
    // Size() counts the whole block wherever the reader stands, so the device error code is
    // included and 4 means that it came alone.
    const size_t size = operation.Reply().Size();
    return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}
} // namespace

CGatewayOrimToInfoteamSerial::CGatewayOrimToInfoteamSerial()
{
    CreateProtocolCommands();
    // A constructor cannot reach an override in a derived class; the qualified call says outright
    // which version runs.
    CGatewayOrimToInfoteamSerial::InitErrorHandling();
}

CGatewayOrimToInfoteamSerial::~CGatewayOrimToInfoteamSerial() = default;

void CGatewayOrimToInfoteamSerial::CreateProtocolCommands()
{
    m_pExchangeCommand = std::make_unique<CCommand_PS_InfoteamSerial>(k_InfoteamSerialProtocolOperation);
    m_pReleaseCommand = std::make_unique<CCommand_PS_InfoteamSerial>(k_InfoteamSerialAbortProtocol);
    m_pReleaseCommand->SetJournalEnabled(FALSE);
    m_pServiceCommand = std::make_unique<CCommand_PS_InfoteamSerial>(k_InfoteamSerialProtocolPackage);
    m_pSendChunkCommand = std::make_unique<CCommand_PS_InfoteamSerial>(k_InfoteamSerialProtocolSendChunk);
    m_pReceiveDataCommand = std::make_unique<CCommand_PS_InfoteamSerial>(k_InfoteamSerialProtocolReceiveData);
}

// The copy's constructor builds its own protocol commands; only the base part is assigned from
// this object, so the two gateways never share a command.
CGateway* CGatewayOrimToInfoteamSerial::Clone() { return CloneOf(*this); }

BOOL CGatewayOrimToInfoteamSerial::InitErrorHandling()
{
    return RegisterProducer(k_Producer_GatewayOrimToInfoteamSerial);
}

BOOL CGatewayOrimToInfoteamSerial::InitSubCommands(CCommandRoot* pCommand)
{
    return HandLayerParametersDown(pCommand,
                                   {m_pExchangeCommand.get(), m_pReleaseCommand.get(),
                                    m_pServiceCommand.get(), m_pSendChunkCommand.get(),
                                    m_pReceiveDataCommand.get()});
}

DWORD CGatewayOrimToInfoteamSerial::GetBadReplySizeErrorCode() const
{
    return k_Error_InfoteamSerial_BadData;
}

// Wraps the request in an operation package and executes it as a single chunk. The chunk size
// covers the two leading bytes as well: a 5-byte object address is announced as 7.
BOOL CGatewayOrimToInfoteamSerial::ExecuteProtocolCommand(
    CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, HANDLE hTransaction, BYTE opCode,
    const std::vector<BYTE>& request, BOOL keepLock, std::vector<BYTE>* pReply,
    CErrorInfo* pErrorInfo)
{
    CCommand_PS_InfoteamSerial* pCommand = m_pExchangeCommand.get();
    if (!pCommand || !pLowerManager || !pReply)
        return FALSE;
    pCommand->ResetStatus();
    // A request too long for one chunk is not cut: the protocol layer refuses it before
    // anything is sent, rather than the controller acting on part of it.
    const DWORD size = static_cast<DWORD>(request.size());
    // The package: its type and op-code, then the request.
    WriteSingleChunkHeader(*pCommand, size + 2);
    SetCommandParameter<BYTE>(pCommand, k_PackageType, k_OperationPackageType);
    SetCommandParameter<BYTE>(pCommand, k_OpCode, opCode);
    pCommand->SetParameterData(k_OperationData, request.empty() ? nullptr : request.data(), size);
    SetCommandParameter<BYTE>(pCommand, k_KeepLock, keepLock ? 1 : 0);
    // No reply of an earlier exchange may stand in for this one's.
    pCommand->SetReturnParameterData(k_ReturnOperationData, nullptr, 0);

    // Limit 0 takes the reply at whatever length it arrived; judging the size is left to the rule
    // the caller gave to the operation.
    return ExecuteForReply(pCommand, pLowerManager, hLowerHandle, hTransaction,
                           k_ReturnOperationData, 0, pReply, pErrorInfo);
}

// Sends the request bytes as the complete package, so the chunk size is the request size with
// nothing added. Unlike ExecuteProtocolCommand, it sets the time-out of the protocol command from
// the caller's and writes no keep-lock field.
BOOL CGatewayOrimToInfoteamSerial::ExecuteServicePackage(
    CLayerManagerBase* pLowerManager, HANDLE hLowerHandle, HANDLE hTransaction, LONG timeout,
    const std::vector<BYTE>& request, std::vector<BYTE>* pReply, CErrorInfo* pErrorInfo)
{
    CCommand_PS_InfoteamSerial* pCommand = m_pServiceCommand.get();
    if (!pCommand || !pLowerManager || !pReply)
        return FALSE;
    pCommand->SetTimeout(timeout);
    pCommand->ResetStatus();
    const DWORD size = static_cast<DWORD>(request.size());
    WriteSingleChunkHeader(*pCommand, size);
    pCommand->SetParameterData(k_PackageData, request.empty() ? nullptr : request.data(), size);
    pCommand->SetReturnParameterData(k_ReturnPackageData, nullptr, 0);

    return ExecuteForReply(pCommand, pLowerManager, hLowerHandle, hTransaction,
                           k_ReturnPackageData, 0, pReply, pErrorInfo);
}

BOOL CGatewayOrimToInfoteamSerial::ReleaseProtocolLock(CLayerManagerBase* pLowerManager,
                                                       HANDLE hLowerHandle, HANDLE hTransaction)
{
    return ExecuteRelease(m_pReleaseCommand.get(), pLowerManager, hLowerHandle, hTransaction);
}

// Runs a whole service under the gateway lock: one package out, one reply in, then status, return
// parameter 0 and the end of the operation. When the lock cannot be taken it returns before
// touching the command's status.
BOOL CGatewayOrimToInfoteamSerial::ExecuteControllerService(CCommandRoot* pCommand,
                                                            CLayerManagerBase* pLowerManager,
                                                            HANDLE hLowerHandle,
                                                            HANDLE hTransaction,
                                                            const std::vector<BYTE>& request)
{
    if (!BeginOperation(pCommand))
        return FALSE;
    CErrorInfo error;
    std::vector<BYTE> reply;
    BOOL success = ExecuteServicePackage(pLowerManager, hLowerHandle, hTransaction,
                                         pCommand->GetTimeout(), request, &reply, &error);
    BYTE status = 0;
    // The status is read from index 1, so a reply of 0 or 1 bytes cannot be judged and counts as
    // bad data.
    if (success && reply.size() < 2)
    {
        if (CErrorHandling* pHandling = GetErrorHandling())
            pHandling->SetError(k_Error_InfoteamSerial_BadData, &error);
        success = FALSE;
    }
    else if (success)
    {
        status = reply[1];
        error.Reset();
        if (status != 0)
        {
            // The status byte itself becomes the error code: a reply whose second byte is 5 fails
            // the command with error 5 and also returns 5 as parameter 0.
            error.SetErrorCode(status);
            success = FALSE;
        }
    }
    // If the exchange itself failed, its own error record is passed on here and the returned
    // status stays 0.
    pCommand->SetStatus(success, &error);
    SetReturn<BYTE>(pCommand, 0, status);
    // FALSE because the package was not sent with keep-lock, and a service never leaves a transfer
    // open.
    EndOperation(success, FALSE, pLowerManager, hLowerHandle, hTransaction);
    return success;
}

BOOL CGatewayOrimToInfoteamSerial::ProcessCommand(CCommandRoot* pCommand,
                                                  CLayerManagerBase* pLowerManager,
                                                  HANDLE hLowerHandle, HANDLE hTransaction)
{
    // The family is the high half of the command id; the low half selects the case below.
    if (!AcceptsCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 1))
        return FALSE;

    const WORD functionCode = static_cast<WORD>(pCommand->GetCommandId() & 0xFFFF);
    // Holds no lock yet: the cases that use it call Lock or CheckLock first. The abort and the
    // service cases leave it unlocked and handle the gateway lock through their own methods.
    CSerialOperation operation(*this, pCommand, pLowerManager, hLowerHandle, hTransaction);
    const CSerialBusRequest bus(pCommand, k_OrimBus);
    // Fails a reply whose size is none of the given ones; the device code then counts as not
    // parsed.
    auto checkSizes = [&operation](std::initializer_list<size_t> sizes) -> bool {
        // A failed exchange already has its error, which a bad-size code must not replace.
        if (!operation.Exchanged())
            return false;
        if (SizeIsOneOf(operation, sizes))
            return true;
        operation.Fail(k_Error_InfoteamSerial_BadData);
        return false;
    };
    // Gives 0 for a reply of the wrong size, so that its first four bytes are not reported to the
    // caller as a device error.
    auto deviceCode = [&operation](bool parsed) -> DWORD {
        return parsed ? operation.DeviceErrorCode() : 0;
    };

    switch (functionCode)
    {
    case FC_READ_OBJECT:
    case FC_INITIATE_SEGMENTED_READ:
    {
        if (!operation.Lock())
            return FALSE;
        const bool segmented = functionCode == FC_INITIATE_SEGMENTED_READ;
        // Between(4, 8) is only the outer bound. Sizes 5 to 7 pass it and are failed by
        // checkSizes, because a valid reply is the error code alone or the code with 4 bytes of
        // value.
        operation.Exchange(segmented ? 0x12 : 0x10, OrimObjectAddress(pCommand), segmented ? TRUE : FALSE,
                           SReplySizeRule::Between(4, 8));
        const bool parsed = checkSizes({4, 8});
        // Stays zero unless a full reply came, so return parameter 1 is set even when the
        // operation fails.
        std::vector<BYTE> value(4, 0);
        if (parsed && operation.Reply().Remaining() >= 4)
            operation.Reply().Bytes(4, &value);
        if (segmented)
        {
            // Little-endian: the bytes 10 01 00 00 (hex) give 0x110, that is 272. The cast on the
            // top byte keeps a value of 0x80 or more from being shifted into the sign bit of an
            // int.
            const DWORD objectLength = static_cast<DWORD>(value[0]) | (value[1] << 8) |
                                       (value[2] << 16) | (static_cast<DWORD>(value[3]) << 24);
            SetReturn<DWORD>(pCommand, 1, objectLength);
        }
        else
        {
            SetReturnOctets(pCommand, 1, value);
        }
        // Only an initiate keeps the locks, and only on success; a plain read releases them.
        return operation.ConcludeWithCode(deviceCode(parsed), segmented);
    }

    case FC_WRITE_OBJECT:
    case FC_INITIATE_SEGMENTED_WRITE:
    {
        if (!operation.Lock())
            return FALSE;
        const bool segmented = functionCode == FC_INITIATE_SEGMENTED_WRITE;
        CSerialRequestBlock request = OrimObjectAddress(pCommand);
        if (segmented)
        {
            request.U32(ReadParameter<DWORD>(pCommand, 4));
        }
        else
        {
            const std::vector<BYTE> data = ReadOctets(pCommand, 4);
            // Exactly 4 bytes go out, whatever the caller's length: the two bytes 34 12 become 34
            // 12 00 00.
            request.Bytes(data.data(), data.size(), 4);
        }
        operation.Exchange(segmented ? 0x13 : 0x11, request, segmented ? TRUE : FALSE,
                           SReplySizeRule::Exactly(4));
        return operation.Conclude(segmented);
    }

    case FC_SEGMENT_READ:
    {
        // A segment takes no lock of its own. It fails here unless this thread still holds the one
        // from the initiate step, which keeps other operations from slipping in between segments.
        if (!operation.CheckLock())
            return FALSE;
        // The upper bound is 4 bytes of error code, 1 control byte and at most 127 bytes of data,
        // the largest length that 7 bits can hold. A reply with the error code alone is also
        // accepted.
        operation.Exchange(0x14, CSerialRequestBlock().U8(ReadParameter<BYTE>(pCommand, 0)), TRUE,
                           SReplySizeRule::Between(4, 132));
        BYTE controlByte = 0;
        std::vector<BYTE> data;
        BYTE received = 0;
        if (operation.Exchanged() && operation.Reply().U8(&received))
        {
            // The controller may announce more than it carried: report what arrived.
            const size_t length =
                std::min<size_t>(received & k_OrimSegmentLengthMask, operation.Reply().Remaining());
            operation.Reply().Bytes(length, &data);
            // Rebuilt so that the length matches the data returned: a received 0x85 followed by
            // only 3 bytes becomes 0x83, with the last-segment bit preserved.
            controlByte = static_cast<BYTE>((received & k_OrimLastSegmentBit) | length);
        }
        SetReturn<BYTE>(pCommand, 1, controlByte);
        SetReturnOctets(pCommand, 2, data);
        // Without the last-segment bit, a successful read keeps the locks for the next segment.
        return operation.Conclude((controlByte & k_OrimLastSegmentBit) == 0);
    }

    case FC_SEGMENT_WRITE:
    {
        if (!operation.CheckLock())
            return FALSE;
        BYTE controlByte = ReadParameter<BYTE>(pCommand, 1);
        const std::vector<BYTE> data = ReadOctets(pCommand, 2);
        // Only the bytes the caller gave go out, and the control byte says how many.
        const size_t length = std::min<size_t>(controlByte & k_OrimSegmentLengthMask, data.size());
        // A control byte of 0x8A with 6 bytes of data goes out as 0x86. The controller must not be
        // told of more bytes than follow.
        controlByte = static_cast<BYTE>((controlByte & k_OrimLastSegmentBit) | length);
        CSerialRequestBlock request;
        request.U8(ReadParameter<BYTE>(pCommand, 0)).U8(controlByte).Bytes(data.data(), length, length);
        operation.Exchange(0x15, request, TRUE, SReplySizeRule::Exactly(4));
        // The exchange asks for keep-lock even on the last segment; it is this call that then
        // frees the locks, deciding by the bit the caller sent and not by anything in the reply.
        return operation.Conclude((controlByte & k_OrimLastSegmentBit) == 0);
    }

    case FC_ABORT_SEGMENTED_TRANSFER:
        return AbortSegmentedTransfer(pLowerManager, hLowerHandle, hTransaction);

    // The controller answers a send with its error code alone.
    case FC_SEND_NMT_SERVICE:
    case FC_SEND_CAN_FRAME:
    case FC_SEND_LSS_FRAME:
    {
        if (!operation.Lock())
            return FALSE;
        CSerialBusRequest::SFrame frame;
        // The result needs no test, since the case labels admit only function codes that have a
        // frame.
        bus.Frame(functionCode, &frame);
        // A node reset gets no special treatment here: the controller is the one that answers, so
        // the 4-byte reply is required for it too.
        operation.Exchange(frame.opCode, frame.request, FALSE, SReplySizeRule::Exactly(4));
        return operation.Conclude();
    }

    // A read is answered with 8 bytes of data or the error code alone. ReadCANFrame asks the
    // controller as RequestCANFrame does; its timeout is not sent.
    case FC_REQUEST_CAN_FRAME:
    case FC_READ_CAN_FRAME:
    case FC_READ_LSS_FRAME:
    {
        if (!operation.Lock())
            return FALSE;
        CSerialBusRequest::SFrame frame;
        bus.Frame(functionCode, &frame);
        // The difference is unsigned, so the request must not already be longer than
        // k_CanRequestSize.
        if (functionCode != FC_READ_LSS_FRAME) // a frame request always goes out padded
            frame.request.Bytes(nullptr, 0, k_CanRequestSize - frame.request.Size());
        operation.Exchange(frame.opCode, frame.request, FALSE, SReplySizeRule::Between(4, 12));
        const bool parsed = checkSizes({4, 12});
        // Sized in advance and zero-filled, so the caller gets dataSize bytes even if the reply
        // held only the error code or had a wrong size.
        std::vector<BYTE> data(frame.dataSize, 0);
        if (parsed && operation.Reply().Remaining() >= k_CanDataSize)
            operation.Reply().Bytes(frame.dataSize, &data);
        SetReturnOctets(pCommand, 1, data);
        return operation.ConcludeWithCode(deviceCode(parsed));
    }

    case FC_LOGIN:
    {
        const WORD maxReceiveSize = ReadParameter<WORD>(pCommand, 0);
        CSerialRequestBlock request;
        // The size follows in little-endian order: 0x0100 goes out as 01 01 02 00 01.
        request.U8(0x01).U8(0x01).U8(0x02).U16(maxReceiveSize);
        return ExecuteControllerService(pCommand, pLowerManager, hLowerHandle, hTransaction,
                                        request.Data());
    }
    case FC_LOGOUT:
        return ExecuteControllerService(pCommand, pLowerManager, hLowerHandle, hTransaction,
                                        {0x01, 0x01, 0x00});
    case FC_SET_STATE:
        return ExecuteControllerService(pCommand, pLowerManager, hLowerHandle, hTransaction,
                                        {0x01, 0x07, 0x01, ReadParameter<BYTE>(pCommand, 0)});
    default:
        // An unknown function code ends with no lock taken and no status set on the command; FALSE
        // is the only sign the caller gets.
        return FALSE;
    }
}
