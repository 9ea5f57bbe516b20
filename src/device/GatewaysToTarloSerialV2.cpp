/*
 * Carries device commands over the serial V2 protocol for two drive families. The ZUNA2 gateway
 * passes an accepted command to the shared ExecuteDriveOperation, while the ORIM2 gateway picks
 * the service itself from the command id. An ORIM2 object service takes the lock, builds a request
 * block from the command's parameters, exchanges it under a reply size rule, parses the reply into
 * return parameters and concludes. A segmented transfer spans several commands: the initiate step
 * takes the locks, and the segment steps check for them instead of taking them again.
 */
#include "device/GatewaysToTarloSerialV2.h"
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

// The runtime class information names CGatewayDCStoPS as the base, because the direct C++ base
// CGatewayDCStoTarloSerialV2 declares no runtime class of its own.
IMPLEMENT_DYNCREATE(CGatewayZuna2ToTarloSerialV2, CGatewayDCStoPS)
IMPLEMENT_DYNCREATE(CGatewayOrim2ToTarloSerialV2, CGatewayDCStoPS)

CGatewayDCStoTarloSerialV2::CGatewayDCStoTarloSerialV2(bool presetsReply)
    : CGatewayDCStoTarlo(
          std::make_unique<CCommand_PS_TarloSerialV2>(CommandIds::Ps::k_TarloSerialV2Protocol),
          std::make_unique<CCommand_PS_TarloSerialV2>(CommandIds::Ps::k_TarloSerialV2AbortProtocol),
          presetsReply)
{
}

// ---- CGatewayZuna2ToTarloSerialV2 -----------------------------------------------------------

CGatewayZuna2ToTarloSerialV2::CGatewayZuna2ToTarloSerialV2() : CGatewayDCStoTarloSerialV2(false)
{
    // The qualified name fixes the call to this class's version. Virtual dispatch inside a
    // constructor would not reach a further derived override either, so a subclass has to register
    // its own producer.
    CGatewayZuna2ToTarloSerialV2::InitErrorHandling();
}

CGatewayZuna2ToTarloSerialV2::~CGatewayZuna2ToTarloSerialV2() = default;

CGateway* CGatewayZuna2ToTarloSerialV2::Clone() { return CloneOf(*this); }

BOOL CGatewayZuna2ToTarloSerialV2::InitErrorHandling()
{
    return RegisterProducer(k_Producer_GatewayZuna2ToTarloSerialV2);
}

BOOL CGatewayZuna2ToTarloSerialV2::ProcessCommand(CCommandRoot* pCommand,
                                                  CLayerManagerBase* pLowerManager,
                                                  HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!AcceptsCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 2))
        return FALSE;
    // The flag is there for the callee's signature. This gateway has no services of its own to try
    // afterwards, so the result is returned as it is.
    BOOL handled = FALSE;
    return ExecuteDriveOperation(pCommand, pLowerManager, hLowerHandle, hTransaction, &handled);
}

// ---- CGatewayOrim2ToTarloSerialV2 -----------------------------------------------------------

namespace
{
// Function codes of the ORIM2 history services, compared with the low 16 bits of the command id
// like the shared FC_ codes.
enum : WORD
{
    FC_HIST_GET_RANGE = 0x40,
    FC_HIST_GET_RANGE_RESULT = 0x41,
};

// ORIM2's segment control byte.
constexpr BYTE k_Orim2ToggleBit = 0x01;
// On a read the device sets this bit in its answer; on a write the caller sets it in the control
// byte it sends. A control byte of 0x03 is therefore a last segment with toggle 1.
constexpr BYTE k_Orim2LastSegmentBit = 0x02;

// The bus services begin with the 16-bit network id; NMT's fields are 8 bits wide.
constexpr SSerialBusRow k_Orim2Bus = {2, 1, 0x4B, 0x50, 0x51, 0x54, 0x55};

// networkId 16-bit, nodeId 8-bit, index 16-bit, subIndex 8-bit: the object address of ORIM2's
// requests, from parameters 0 to 3.
CSerialRequestBlock Orim2ObjectAddress(CCommandRoot* pCommand)
{
    // The widths are in bytes, so the address takes 6 bytes, and whatever a service adds, such as
    // the object length of 0x49, follows it.
    return CSerialRequestBlock().Parameters(pCommand, 0, {2, 1, 2, 1});
}
} // namespace

CGatewayOrim2ToTarloSerialV2::CGatewayOrim2ToTarloSerialV2() : CGatewayDCStoTarloSerialV2(true)
{
    CGatewayOrim2ToTarloSerialV2::InitErrorHandling();
}

CGatewayOrim2ToTarloSerialV2::~CGatewayOrim2ToTarloSerialV2() = default;

CGateway* CGatewayOrim2ToTarloSerialV2::Clone() { return CloneOf(*this); }

BOOL CGatewayOrim2ToTarloSerialV2::InitErrorHandling()
{
    return RegisterProducer(k_Producer_GatewayOrim2ToTarloSerialV2);
}

BOOL CGatewayOrim2ToTarloSerialV2::ProcessCommand(CCommandRoot* pCommand,
                                                  CLayerManagerBase* pLowerManager,
                                                  HANDLE hLowerHandle, HANDLE hTransaction)
{
    // A refused command leaves before the operation object exists, so no lock has been touched.
    if (!AcceptsCommand(pCommand, pLowerManager, hLowerHandle, hTransaction, 3))
        return FALSE;

    // Just the low half of the id selects the service: an id of 0x00030041 would give 0x0041,
    // FC_HIST_GET_RANGE_RESULT.
    const WORD functionCode = static_cast<WORD>(pCommand->GetCommandId() & 0xFFFF);
    CSerialOperation operation(*this, pCommand, pLowerManager, hLowerHandle, hTransaction);

    switch (functionCode)
    {
    // These five differ only in what the shared routine derives from the function code and the
    // ORIM2 row. FC_READ_CAN_FRAME is not among them and is refused further down.
    case FC_SEND_NMT_SERVICE:
    case FC_SEND_CAN_FRAME:
    case FC_REQUEST_CAN_FRAME:
    case FC_SEND_LSS_FRAME:
    case FC_READ_LSS_FRAME:
        return ExecuteSerialBusService(operation, functionCode, k_Orim2Bus);

    case FC_READ_OBJECT:
    {
        if (!operation.Lock())
            return FALSE;
        operation.Exchange(0x40, Orim2ObjectAddress(pCommand), TRUE, SReplySizeRule::Exactly(8));
        const std::vector<BYTE> value = operation.ReplyBytes(4);
        // Finish and the lock decision are separate steps here, unlike in the services that call
        // Conclude, because keeping the locks depends on the error code the device answered.
        const BOOL result = operation.Finish();
        SetReturn<DWORD>(pCommand, 0, operation.DeviceErrorCode());
        SetReturnOctets(pCommand, 1, value);
        // A long object: the value field holds its length, and the caller goes on at once with
        // segment reads on this thread.
        if (operation.Exchanged() &&
            operation.DeviceErrorCode() == k_Error_Device_SegmentedTransferRequired)
            operation.KeepLocks();
        else
            operation.ReleaseLocks();
        return result;
    }

    case FC_WRITE_OBJECT:
    {
        if (!operation.Lock())
            return FALSE;
        const std::vector<BYTE> data = ReadOctets(pCommand, 4);
        CSerialRequestBlock request = Orim2ObjectAddress(pCommand);
        request.Bytes(data.data(), data.size(), 4);
        operation.Exchange(0x48, request, FALSE, SReplySizeRule::Exactly(4));
        return operation.Conclude();
    }

    case FC_INITIATE_SEGMENTED_READ:
    {
        if (!operation.Lock())
            return FALSE;
        operation.Exchange(0x41, Orim2ObjectAddress(pCommand), TRUE, SReplySizeRule::Exactly(8));
        DWORD objectLength = 0;
        // The length stays 0 unless the exchange succeeded and the reply held four more bytes. It
        // is returned either way, so the caller must look at the result first.
        if (operation.Exchanged() && !operation.Reply().U32(&objectLength))
            operation.FailShortReply();
        SetReturn<DWORD>(pCommand, 1, objectLength);
        // The argument announces that segments follow; the locks kept for them are what CheckLock
        // looks for in the segment services.
        return operation.Conclude(true);
    }

    case FC_INITIATE_SEGMENTED_WRITE:
    {
        if (!operation.Lock())
            return FALSE;
        CSerialRequestBlock request = Orim2ObjectAddress(pCommand);
        request.U32(ReadParameter<DWORD>(pCommand, 4));
        operation.Exchange(0x49, request, TRUE, SReplySizeRule::Exactly(4));
        return operation.Conclude(true);
    }

    case FC_SEGMENT_READ:
    {
        // A segment belongs to a transfer already under way, so the lock must still be held from
        // the initiating command; without it nothing is sent.
        if (!operation.CheckLock())
            return FALSE;
        const BYTE sentControlByte = ReadParameter<BYTE>(pCommand, 0);
        const BYTE dummyByte = ReadParameter<BYTE>(pCommand, 1);
        operation.Exchange(0x42, CSerialRequestBlock().U8(sentControlByte).U8(dummyByte), TRUE,
                           SReplySizeRule::Between(6, 262));
        BYTE length = 0;
        BYTE controlByte = 0;
        std::vector<BYTE> data;
        if (operation.Exchanged())
        {
            BYTE announced = 0;
            if (!operation.Reply().U8(&announced) || !operation.Reply().U8(&controlByte))
            {
                operation.FailShortReply();
            }
            else
            {
                // The announced length is cut to what arrived, so it agrees with the data
                // returned: 200 announced with 120 bytes left gives 120. The cast loses nothing,
                // as the announced value is itself one byte.
                length = static_cast<BYTE>(
                    std::min<size_t>(announced, operation.Reply().Remaining()));
                operation.Reply().Bytes(length, &data);
                // The toggle is compared only when the device reported no error, so that its own
                // code is not replaced. With 0x01 sent, an answer of 0x03 passes and ends the
                // transfer, while 0x02 fails with k_Error_SdoToggle.
                if (operation.DeviceErrorCode() == 0 &&
                    (controlByte & k_Orim2ToggleBit) != (sentControlByte & k_Orim2ToggleBit))
                    operation.Fail(k_Error_SdoToggle);
            }
        }
        SetReturn<BYTE>(pCommand, 1, length);
        SetReturn<BYTE>(pCommand, 2, controlByte);
        SetReturnOctets(pCommand, 3, data);
        // More segments follow until the device sets the last-segment bit. After a failed exchange
        // controlByte is still 0, so the argument is then true as well and says nothing about
        // success.
        return operation.Conclude((controlByte & k_Orim2LastSegmentBit) == 0);
    }

    case FC_SEGMENT_WRITE:
    {
        if (!operation.CheckLock())
            return FALSE;
        const std::vector<BYTE> data = ReadOctets(pCommand, 2);
        // Only the bytes the caller gave go out, and the length byte says how many.
        const BYTE length =
            static_cast<BYTE>(std::min<size_t>(ReadParameter<BYTE>(pCommand, 0), data.size()));
        const BYTE sentControlByte = ReadParameter<BYTE>(pCommand, 1);
        CSerialRequestBlock request;
        // For a length parameter of 10 with 6 data bytes, the request is the length byte 6, the
        // control byte and those 6 bytes.
        request.U8(length).U8(sentControlByte).Bytes(data.data(), length, length);
        operation.Exchange(0x4A, request, TRUE, SReplySizeRule::Exactly(6));
        BYTE lengthWritten = 0;
        BYTE controlByte = 0;
        if (operation.Exchanged())
        {
            if (!operation.Reply().U8(&lengthWritten) || !operation.Reply().U8(&controlByte))
                operation.FailShortReply();
            else if (operation.DeviceErrorCode() == 0 &&
                     (controlByte & k_Orim2ToggleBit) != (sentControlByte & k_Orim2ToggleBit))
                operation.Fail(k_Error_SdoToggle);
        }
        SetReturn<BYTE>(pCommand, 1, lengthWritten);
        SetReturn<BYTE>(pCommand, 2, controlByte);
        // The caller decides which segment is the last, so the control byte sent counts here, not
        // the answered one as in the segment read.
        return operation.Conclude((sentControlByte & k_Orim2LastSegmentBit) == 0);
    }

    case FC_ABORT_SEGMENTED_TRANSFER:
        // The abort does not run through this operation: its locks are left as they are and the
        // shared routine gets the handles directly.
        operation.KeepLocks();
        return AbortSegmentedTransfer(pLowerManager, hLowerHandle, hTransaction);

    case FC_READ_CAN_FRAME:
    {
        // Not offered over this protocol: nothing goes on the line.
        if (!operation.Lock())
            return FALSE;
        // Without an exchange there is no device error code to report, so the same code is given
        // to both the failure and the conclusion.
        operation.FailWithCode(k_Error_Device_IllegalCommand);
        return operation.ConcludeWithCode(k_Error_Device_IllegalCommand);
    }

    case FC_HIST_GET_RANGE:
    {
        if (!operation.Lock())
            return FALSE;
        // An element id takes two bytes, so the count is limited to half the octets: a count of 5
        // with 7 bytes sends 3 ids, and the odd byte is dropped.
        const std::vector<BYTE> elementIds = ReadOctets(pCommand, 1);
        // The count sent is that of the element ids the caller gave.
        const WORD count = static_cast<WORD>(
            std::min<size_t>(ReadParameter<WORD>(pCommand, 0), elementIds.size() / 2));
        CSerialRequestBlock request;
        request.U16(count).Bytes(elementIds.data(), 2u * count, 2u * count);
        operation.Exchange(0x80, request, FALSE, SReplySizeRule::AtLeast(8));
        DWORD sizeOfHistData = 0;
        if (operation.Exchanged() && !operation.Reply().U32(&sizeOfHistData))
            operation.FailShortReply();
        SetReturn<DWORD>(pCommand, 1, sizeOfHistData);
        return operation.Conclude();
    }

    case FC_HIST_GET_RANGE_RESULT:
    {
        if (!operation.Lock())
            return FALSE;
        const DWORD histDataOffset = ReadParameter<DWORD>(pCommand, 0);
        const WORD sizeOfHistData = ReadParameter<WORD>(pCommand, 1);
        const BYTE done = ReadParameter<BYTE>(pCommand, 2);
        // Sized for the answer asked for: 100 data bytes give a preset of 104, the extra 4
        // matching the smallest reply accepted below.
        const std::vector<BYTE> preset(sizeOfHistData + 4u, 0);
        operation.Exchange(0x81,
                           CSerialRequestBlock().U32(histDataOffset).U16(sizeOfHistData).U8(done),
                           FALSE, SReplySizeRule::AtLeast(4), &preset);
        std::vector<BYTE> histData;
        if (operation.Exchanged())
            operation.Reply().Bytes(std::min<size_t>(sizeOfHistData, operation.Reply().Remaining()),
                                    &histData);
        // A shorter reply leaves the rest of the caller's range zero, never undefined.
        histData.resize(sizeOfHistData, 0);
        SetReturnOctets(pCommand, 1, histData);
        return operation.Conclude();
    }

    default:
        // An unknown function code ends without a lock taken or a frame sent.
        operation.KeepLocks();
        return FALSE;
    }
}
