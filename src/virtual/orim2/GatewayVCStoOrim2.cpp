/*
 * Turns the family's object hooks into runs of the kept ORIM2 device commands. The reads meet in
 * Read, which chooses between one expedited command and a CSegments transfer; WriteObject goes
 * through CSegments and WriteExpedited through a single command. The restore, time-out and bitrate
 * services build on these accesses and ask ProtocolObjectsOf which objects the handle's stack
 * offers. The methods share the command set m_kept, from which Kept picks one command for the call
 * at hand. Once the device has begun a segmented transfer, it has to be run to its end or aborted
 * before the next access.
 */
#include "virtual/orim2/GatewayVCStoOrim2.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "commands/Command_DCS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "platform/Clock.h"
#include "virtual/DeviceStateAndBitrateTables.h"
#include "virtual/FamilyRows.h"
#include "virtual/NodeServiceObjects.h"
#include "virtual/ProtocolTimeout.h"
#include "virtual/SegmentedTransfer.h"

namespace
{
// The data bytes one expedited command carries. Read sizes its probe by it, and the 32-bit length
// of a long object fills the same four bytes.
constexpr DWORD k_ExpeditedLimit = 4;
// Segments of up to 255 bytes.
constexpr SSegmentRules k_SegmentRules = {
    .segmentLimit = 255,
    .brokenRulesAbortCode = k_Error_DeviceLayer_BadDataSizeReceived,
    .announcedLengthFillsBuffer = false,
    .writeNeedsData = false,
};
// A device may declare any 32-bit length; the library makes no buffer larger than this.
constexpr DWORD k_LargestObject = 16u << 20;

// This one applies to the protocol of the device handle, while the constant below is written into
// the controller's own 16-bit object, hence its WORD type.
constexpr DWORD k_StoreTimeoutMs = 5000;
constexpr WORD k_RestoreCommunicationTimeoutMs = 5000;

// Single characters instead of a string literal, so that sizeof gives 4 and no closing zero is
// sent: the data is 6C 6F 61 64.
constexpr BYTE k_LoadSignature[] = {'l', 'o', 'a', 'd'};

constexpr WORD k_ErrorRegisterIndex = 0x1001;
constexpr DWORD k_ResponsePollMs = 500;
// What ReadString reads when the object cannot be read at its own length.
constexpr DWORD k_TextFallbackBuffer = 100;
// One less than the buffer, which is filled with zeros first, so a text of the full 99 bytes still
// has a zero behind it.
constexpr DWORD k_TextFallbackLength = 99;

// The objects of the device's communication by the stack (and, for the serial one, the
// interface) the handle runs on. A null interface matches any.
struct SProtocolRow
{
    // Rows are compared from the top by exact text and the first match wins. An index of 0 means
    // that the pairing has no such object: the USB row has a time-out object but no bitrate
    // object.
    const char* stack;
    const char* interfaceName;
    WORD communicationTimeout;
    WORD bitrate;
    // Chooses how the bitrate object's index is translated: TRUE by the CAN table, FALSE by the
    // RS-232 table.
    BOOL canTable;
};
constexpr SProtocolRow k_ProtocolRows[] = {
    {"CANopen", nullptr, 0x2007, 0x2001, TRUE},
    {"TARLO SERIAL V2", "RS232", 0x2005, 0x2002, FALSE},
    {"TARLO SERIAL V2", "USB", 0x2006, 0, FALSE},
};

Orim2Commands::SAddress At(const SObjectAddress& address, WORD index, BYTE subIndex)
{
    return Orim2Commands::SAddress{address.networkId, address.nodeId, index, subIndex};
}

DWORD ErrorCodeOf(const CErrorInfo& error)
{
    return error.GetErrorCode();
}

// The top byte is widened to DWORD before its shift, since as an int a value of 0x80 or more would
// run into the sign bit. Example: 2C 01 00 00 gives 0x0000012C, a length of 300.
DWORD LittleEndian32(const BYTE* pBytes)
{
    return pBytes[0] | pBytes[1] << 8 | pBytes[2] << 16 | static_cast<DWORD>(pBytes[3]) << 24;
}
} // namespace

// The device commands are made once per gateway object, under the prefix from the family row, and
// reused for each access.
CGatewayVCStoOrim2::CGatewayVCStoOrim2()
    : CGatewayVCStoFamily(k_Orim2Row,
                          CKeptCommands::Make<CCommand_DCS_Orim2>(k_Orim2Row.keptCommandPrefix))
{
}

CGatewayVCStoOrim2::~CGatewayVCStoOrim2() = default;

// ---- The address ----------------------------------------------------------------------------

BOOL CGatewayVCStoOrim2::LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                       SObjectAddress& address, CErrorInfo* pErrorInfo)
{
    return GetNetworkAndNodeId(pCommand, call, &address.networkId, &address.nodeId, pErrorInfo);
}

// A command with RemoteNodeId 5 and RemoteNetworkId 1 gives network 1, node 5; one with only
// NodeId 3 gives network 0, node 3. The sizes 1 and 2 passed to the lookups must match the BYTE
// and WORD they fill.
BOOL CGatewayVCStoOrim2::GetNetworkAndNodeId(CCommandRoot* pCommand, const SDeviceCall& call,
                                             WORD* pNetworkId, BYTE* pNodeId,
                                             CErrorInfo* pErrorInfo)
{
    if (!pCommand || !call.pManager)
    {
        RaiseError(k_Error_BadParameter, pErrorInfo);
        return FALSE;
    }
    // A name that one source lacks is no error when a later one gives the value.
    auto onCommand = [&](const char* name, void* pValue, DWORD size)
    { return pCommand->GetLayerParameter(DEVICE_COMMAND_SET_LAYER, name, pValue, size, nullptr); };
    auto onHandle = [&](const char* name, void* pValue, DWORD size)
    {
        return call.pManager->GetParameter(DEVICE_COMMAND_SET_LAYER, call.hDevice, name, pValue,
                                           size, nullptr);
    };
    BYTE node = 0;
    WORD network = 0;
    BOOL found = FALSE;
    // RemoteNodeId alone chooses the branch. If the command has it but lacks RemoteNetworkId, its
    // NodeId is not tried and the search goes on to the handle, so a remote node is not taken for
    // one on network 0.
    if (onCommand("RemoteNodeId", &node, 1))
        found = onCommand("RemoteNetworkId", &network, 2);
    else if (onCommand("NodeId", &node, 1))
        found = TRUE;
    if (!found)
    {
        // The NodeId branch sets no network, so the value has to be 0 again before the handle is
        // asked.
        network = 0;
        if (onHandle("RemoteNodeId", &node, 1))
            found = onHandle("RemoteNetworkId", &network, 2);
        else
            found = onHandle("NodeId", &node, 1);
    }
    // The lookups run with a null error object, so a missing address is reported here and nowhere
    // earlier.
    if (!found)
    {
        RaiseError(k_Error_BadParameter, pErrorInfo);
        return FALSE;
    }
    *pNetworkId = network;
    *pNodeId = node;
    return TRUE;
}

BOOL CGatewayVCStoOrim2::LookUpBus(CCommandRoot* pCommand, const SDeviceCall& call,
                                   SObjectAddress& bus, CErrorInfo* pErrorInfo)
{
    // Only the network is filled in; bus.nodeId keeps the value the caller gave it.
    return GetNetworkId(pCommand, call, &bus.networkId, pErrorInfo);
}

BOOL CGatewayVCStoOrim2::GetNetworkId(CCommandRoot* pCommand, const SDeviceCall& call,
                                      WORD* pNetworkId, CErrorInfo* pErrorInfo)
{
    if (!pCommand || !call.pManager)
    {
        RaiseError(k_Error_BadParameter, pErrorInfo);
        return FALSE;
    }
    // A network that neither source names is no failure but the controller itself, so past the
    // null check this method succeeds. The handle is asked only when the command has no value.
    WORD network = 0;
    if (!pCommand->GetLayerParameter(DEVICE_COMMAND_SET_LAYER, "RemoteNetworkId", &network, 2,
                                     nullptr) &&
        !call.pManager->GetParameter(DEVICE_COMMAND_SET_LAYER, call.hDevice, "RemoteNetworkId",
                                     &network, 2, nullptr))
        network = 0;
    *pNetworkId = network;
    return TRUE;
}

// ---- Whole objects --------------------------------------------------------------------------

// The segments of one transfer, as the ORIM2 segment commands carry them (toggle and last
// segment in the control byte).
class CGatewayVCStoOrim2::CSegments final : public CSegmentedTransfer
{
public:
    // Keeps a reference to the gateway and a copy of the address, so an instance must not outlive
    // the gateway. The ones made here are locals or temporaries of a single method.
    CSegments(CGatewayVCStoOrim2& gateway, const SDeviceCall& call, const SAddress& address)
        : CSegmentedTransfer(gateway, gateway, k_SegmentRules, call), m_gateway(gateway),
          m_address(address)
    {
    }

protected:
    // This override and those below add no rules of their own: each runs one kept command. The
    // order of the segments and the toggle come from the base class.
    BOOL WriteExpedited(const void* pData, DWORD length, CErrorInfo* pErrorInfo) override
    {
        return DCS_WriteObject(Kept(k_WriteObject), m_address, pData, length, pErrorInfo);
    }
    BOOL InitiateWrite(DWORD length, CErrorInfo* pErrorInfo) override
    {
        return DCS_InitiateSegmentedWrite(Kept(k_InitiateSegmentedWrite), m_address, length,
                                          pErrorInfo);
    }
    BOOL ReadSegment(BYTE toggle, BYTE* pBuffer, DWORD capacity, SReadSegment* pSegment,
                     CErrorInfo* pErrorInfo) override
    {
        // The command counts only what arrived.
        const BOOL result = DCS_SegmentRead(Kept(k_SegmentRead), toggle, &pSegment->last, pBuffer,
                                            capacity, &pSegment->stored, pErrorInfo);
        // Copied after the call, because stored has its value only then.
        pSegment->announced = pSegment->stored;
        return result;
    }
    BOOL WriteSegment(BYTE toggle, BOOL last, const BYTE* pData, DWORD length, DWORD* pTaken,
                      CErrorInfo* pErrorInfo) override
    {
        return DCS_SegmentWrite(Kept(k_SegmentWrite), toggle, last, pData, length, pTaken,
                                pErrorInfo);
    }
    BOOL Abort(DWORD abortCode) override
    {
        // The null error object keeps a failing abort from replacing the error that led to it.
        return DCS_AbortSegmentedTransfer(Kept(k_AbortSegmentedTransfer), m_address, abortCode,
                                          nullptr);
    }

private:
    Orim2Commands::SRun Kept(CKeptCommands::Role which) const
    {
        return m_gateway.Kept(which, Call());
    }

    CGatewayVCStoOrim2& m_gateway;
    const SAddress m_address;
};

BOOL CGatewayVCStoOrim2::ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, CReadBuffer& buffer,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // Cleared before any check, so a refused read leaves no old count behind.
    if (pCount)
        *pCount = 0;
    if (!buffer.IsPresent())
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // The host's buffer: an object longer than it fails as a drive's read does.
    return Read(call, At(address, index, subIndex), buffer, false, k_Error_BufferTooSmall, pCount,
                pErrorInfo);
}

BOOL CGatewayVCStoOrim2::ReadWholeObject(const SDeviceCall& call, const SObjectAddress& address,
                                         WORD index, BYTE subIndex, std::vector<BYTE>* pData,
                                         DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (!pData)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // The limit is only a cap. The length asked for is the one the device declares, so an object
    // of 300 bytes is read as 300.
    CReadBuffer buffer(k_LargestObject);
    DWORD count = 0;
    // With whole set, Read never uses the code for a too long object. The vector is replaced after
    // a failure as well, so the caller has to look at the result before the data.
    const BOOL result = Read(call, At(address, index, subIndex), buffer, true,
                             k_Error_DeviceLayer_BadDataSizeReceived, &count, pErrorInfo);
    *pData = buffer.Take(count);
    if (pCount)
        *pCount = count;
    return result;
}

// Works in up to three steps. A caller's buffer of 1 to 4 bytes goes straight to ReadExpedited.
// Otherwise a 4-byte probe is sent, and its success means that the object was short and is already
// here. If the probe fails, the length is taken from its answer or from an explicit start, and
// CSegments fetches the data.
BOOL CGatewayVCStoOrim2::Read(const SDeviceCall& call, const SAddress& address, CReadBuffer& buffer,
                              bool whole, DWORD longObjectCode, DWORD* pCount,
                              CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (!call.pManager)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    const DWORD size = buffer.Limit();
    const auto noMemory = [&] {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    };
    // A small buffer needs no probe, as the command can fill it directly. Room is asked for first,
    // so that nothing is sent when memory is lacking.
    if (!whole && size >= 1 && size <= k_ExpeditedLimit)
    {
        BYTE* pPlace = buffer.Room(0, size);
        return buffer.OutOfMemory()
                   ? noMemory()
                   : ReadExpedited(call, address, pPlace, size, longObjectCode, pCount, pErrorInfo);
    }
    // Made before the probe, because the probe itself can begin the transfer in the device. An
    // abort request seen at this point leaves nothing to conclude.
    CSegments segments(*this, call, address);
    if (segments.AbortedBeforeStart(pErrorInfo))
        return FALSE;

    // An object of up to 4 bytes comes at once; a longer one answers with its length and the
    // device goes on with segments.
    BYTE probe[k_ExpeditedLimit] = {};
    DWORD probed = 0;
    // Kept apart from the caller's error object, since a long object makes the probe fail in the
    // normal course and the read still goes on.
    CErrorInfo probeError;
    if (DCS_ReadObject(Kept(k_ReadObject, call), address, probe, sizeof(probe), &probed,
                       &probeError))
    {
        // Limits of 1 to 4 have already been handled, so this matters for a limit of 0: the object
        // is read, but no byte is copied and the count is 0.
        if (!whole)
            probed = std::min(probed, size);
        BYTE* pPlace = buffer.Room(0, probed);
        if (buffer.OutOfMemory())
            return noMemory();
        if (probed > 0)
            std::memcpy(pPlace, probe, probed);
        if (pCount)
            *pCount = probed;
        // Copied on success too, which overwrites whatever an earlier call left in the caller's
        // object.
        if (pErrorInfo)
            *pErrorInfo = probeError;
        return TRUE;
    }
    DWORD declared = 0;
    // This code means that the transfer is already open, so no second start may be sent. An answer
    // without the full four length bytes leaves declared at 0 and ends in the refusal below.
    if (ErrorCodeOf(probeError) == k_Error_Device_SegmentedTransferRequired)
    {
        // The device has begun the transfer; the first four bytes of its answer are the length.
        if (probed == k_ExpeditedLimit)
            declared = LittleEndian32(probe);
    }
    else
    {
        // Any other probe error leads to an explicit start. If that fails as well, the caller gets
        // its error and not the probe's.
        if (!DCS_InitiateSegmentedRead(Kept(k_InitiateSegmentedRead, call), address, &declared,
                                       pErrorInfo))
            return FALSE;
        // A caller's buffer takes what the device gives, up to its size.
        if (declared == 0)
            declared = whole ? 0 : size;
    }
    // Nothing to read, or more than the library gives room to: the transfer is refused.
    if (declared == 0 || (whole && declared > k_LargestObject))
        return segments.Fail(pErrorInfo);
    // Size 100 with a declared length of 300 asks for 100 bytes; size 100 with 40 asks for 40.
    // With whole set, size is the 16 MiB cap and the declared length decides.
    return segments.Read(buffer, std::min(size, declared), pCount, pErrorInfo);
}

BOOL CGatewayVCStoOrim2::ReadExpedited(const SDeviceCall& call, const SAddress& address,
                                       BYTE* pBuffer, DWORD size, DWORD longObjectCode,
                                       DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // A local error object lets the code be checked even when the caller passes none.
    CErrorInfo error;
    DWORD count = 0;
    const BOOL result =
        DCS_ReadObject(Kept(k_ReadObject, call), address, pBuffer, size, &count, &error);
    if (result && pCount)
        *pCount = count;
    // Without this step the transfer begun by the device would stay open. The return value of
    // FailWith is not needed, as result is already FALSE; the error it fills in is copied out
    // below.
    if (!result && ErrorCodeOf(error) == k_Error_Device_SegmentedTransferRequired)
    {
        // The device has begun a transfer the caller has no room for.
        CSegments(*this, call, address).FailWith(longObjectCode, &error);
    }
    if (pErrorInfo)
        *pErrorInfo = error;
    return result;
}

BOOL CGatewayVCStoOrim2::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                     WORD index, BYTE subIndex, const void* pData, DWORD length,
                                     DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // The temporary lives until the whole expression is done, and so for the entire transfer.
    return CSegments(*this, call, At(address, index, subIndex))
        .WriteObject(pData, length, pCount, pErrorInfo);
}

BOOL CGatewayVCStoOrim2::WriteExpedited(const SDeviceCall& call, const SObjectAddress& address,
                                        WORD index, BYTE subIndex, const void* pData,
                                        DWORD length, CErrorInfo* pErrorInfo)
{
    // Sends one command whatever the length and never turns to segments, so the caller has to keep
    // to 4 bytes.
    return DCS_WriteObject(Kept(k_WriteObject, call), At(address, index, subIndex), pData, length,
                           pErrorInfo);
}

BOOL CGatewayVCStoOrim2::ReadValueBytes(const SDeviceCall& call, const SObjectAddress& address,
                                        WORD index, BYTE subIndex, void* pValue, DWORD width,
                                        DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // Wraps the caller's memory, so pValue must have room for width bytes. Widths of 1 to 4 are
    // read directly; a width of 8 goes through the probe and then segments. An object shorter than
    // width shows only in *pCount.
    CReadBuffer buffer(pValue, width);
    // A value of the wrong width.
    return Read(call, At(address, index, subIndex), buffer, false,
                k_Error_DeviceLayer_BadDataSizeReceived, pCount, pErrorInfo);
}

BOOL CGatewayVCStoOrim2::ReadString(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, std::string* pText,
                                    CErrorInfo* pErrorInfo)
{
    if (!pText)
        return FALSE;
    std::vector<BYTE> text;
    DWORD count = 0;
    if (!ReadWholeObject(call, address, index, subIndex, &text, &count, pErrorInfo))
    {
        // The second try has a fixed limit, so it can still serve an object whose declared length
        // was refused. The assignment also drops anything the first try left in the vector.
        text.assign(k_TextFallbackBuffer, 0);
        CReadBuffer fallback(text.data(), k_TextFallbackLength);
        if (!Read(call, At(address, index, subIndex), fallback, false,
                  k_Error_DeviceLayer_BadDataSizeReceived, &count, pErrorInfo))
            return FALSE;
    }
    // The count is held to the vector's size, so the end cannot lie past the data. Example: count
    // 5 with the bytes 'A', 'B', 0, 'C', 'D' gives "AB"; without a zero all counted bytes are
    // taken.
    const auto end = text.begin() + std::min<size_t>(count, text.size());
    pText->assign(text.begin(), std::find(text.begin(), end, BYTE{0}));
    return TRUE;
}

// ---- Device services ------------------------------------------------------------------------

BOOL CGatewayVCStoOrim2::WaitForDeviceResponse(const SDeviceCall& call,
                                               const SObjectAddress& address, DWORD timeout,
                                               CErrorInfo* pErrorInfo)
{
    CClock& clock = Clock();
    // The elapsed time is an unsigned difference, which stays right when the tick counter wraps:
    // start 0xFFFFFF00 and now 0x00000100 give 512 ms.
    const DWORD start = clock.TickCount();
    if (timeout == 0)
        return FALSE;
    // The pause comes before the read and the time is checked after it. A time-out of 1 ms
    // therefore still gets one read after 500 ms, and one of 1200 ms gets up to three, at about
    // 500, 1000 and 1500 ms.
    do
    {
        clock.Sleep(k_ResponsePollMs);
        BYTE errorRegister = 0;
        if (ReadValue(call, address, k_ErrorRegisterIndex, 0, &errorRegister, 1, pErrorInfo))
        {
            clock.Sleep(k_ResponsePollMs);
            return TRUE;
        }
    } while (static_cast<DWORD>(clock.TickCount() - start) < timeout);
    return FALSE;
}

BOOL CGatewayVCStoOrim2::RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                           CErrorInfo* pErrorInfo)
{
    return Restore(call, address, NodeServiceObjects::k_AllSubIndex, TRUE, pErrorInfo);
}

BOOL CGatewayVCStoOrim2::RestoreFactoryParameters(const SDeviceCall& call,
                                                  const SObjectAddress& address,
                                                  CErrorInfo* pErrorInfo)
{
    return Restore(call, address, NodeServiceObjects::k_FactorySubIndex, FALSE, pErrorInfo);
}

// The order matters: the device's time-out is read while its old value still stands, then raised,
// and put back only after "load" was written. The result is that of the "load" write alone; a
// time-out that could not be changed is not reported.
BOOL CGatewayVCStoOrim2::Restore(const SDeviceCall& call, const SObjectAddress& address,
                                 BYTE subIndex, BOOL writeTimeoutBack, CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    DWORD savedTimeout = 0;
    // A time-out that could not be read is not written back: 0 would be no time-out at all.
    const BOOL timeoutRead =
        writeTimeoutBack && ReadCommunicationTimeout(call, address, &savedTimeout);
    BOOL result = FALSE;
    {
        // Bound to the inner block, so the longer protocol time-out ends before the device's own
        // time-out is written back.
        CProtocolTimeout slow(DeviceManagerOf(call), call.hDevice, k_StoreTimeoutMs);
        WriteCommunicationTimeout(call, address, k_RestoreCommunicationTimeoutMs);
        result = DCS_WriteObject(Kept(k_WriteObject, call),
                                 At(address, NodeServiceObjects::k_RestoreIndex, subIndex),
                                 k_LoadSignature, sizeof(k_LoadSignature), pErrorInfo);
    }
    if (timeoutRead)
        WriteCommunicationTimeout(call, address, static_cast<WORD>(savedTimeout));
    // A failed "load" gets here as well, after the time-outs were set back.
    return result;
}

// ---- The objects of the protocol in use -----------------------------------------------------

CGatewayVCStoOrim2::SProtocolObjects
CGatewayVCStoOrim2::ProtocolObjectsOf(const SDeviceCall& call) const
{
    std::string stack;
    std::string interfaceName;
    // The default result has 0 in each index, which the callers take as "no such object". A
    // pairing that the table lacks ends the same way.
    if (!StackAndInterfaceOf(call, &stack, &interfaceName))
        return {};
    for (const SProtocolRow& row : k_ProtocolRows)
    {
        if (stack == row.stack && (!row.interfaceName || interfaceName == row.interfaceName))
            return {row.communicationTimeout, row.bitrate, row.canTable};
    }
    return {};
}

BOOL CGatewayVCStoOrim2::ReadCommunicationTimeout(const SDeviceCall& call,
                                                  const SObjectAddress& address, DWORD* pValue)
{
    // The index is checked before the device is asked, so an unknown pairing causes no traffic.
    // *pValue is written only on success, which Restore relies on to know whether it has a value
    // to put back.
    const WORD index = ProtocolObjectsOf(call).communicationTimeout;
    WORD value = 0;
    if (index == 0 || !pValue || !ReadUInt16(call, address, index, 0, &value, nullptr))
        return FALSE;
    *pValue = value;
    return TRUE;
}

BOOL CGatewayVCStoOrim2::WriteCommunicationTimeout(const SDeviceCall& call,
                                                   const SObjectAddress& address, WORD value)
{
    const WORD index = ProtocolObjectsOf(call).communicationTimeout;
    // The index test comes first, as a write with index 0 would address a wrong object.
    return index != 0 && WriteUInt16(call, address, index, 0, value, nullptr);
}

BOOL CGatewayVCStoOrim2::GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                          DWORD* pBitrate, CErrorInfo* pErrorInfo)
{
    const SProtocolObjects objects = ProtocolObjectsOf(call);
    WORD index = 0;
    // A missing bitrate object or a null pBitrate fails before anything is read, with pErrorInfo
    // untouched; a failed read passes its error on.
    if (objects.bitrate == 0 || !pBitrate ||
        !ReadUInt16(call, address, objects.bitrate, 0, &index, pErrorInfo))
        return FALSE;
    *pBitrate = objects.canTable ? CanIndexToBitrate(index) : Rs232IndexToBaudrate(index);
    return TRUE;
}

BOOL CGatewayVCStoOrim2::SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                          DWORD bitrate, CErrorInfo* pErrorInfo)
{
    const SProtocolObjects objects = ProtocolObjectsOf(call);
    if (objects.bitrate == 0)
        return FALSE;
    // A rate without an index of its own would be written as index 0, which is 1 Mbit/s or
    // 9600 baud: the controller would be lost at its next start.
    const BOOL listed =
        objects.canTable ? IsListedCanBitrate(bitrate) : IsListedRs232Baudrate(bitrate);
    if (!listed)
    {
        RaiseError(k_Error_BadParameter, pErrorInfo);
        return FALSE;
    }
    // Has to use the same table as the check above, because an index stands for different rates in
    // the two: 0 is 1 Mbit/s in one and 9600 baud in the other.
    const WORD index =
        objects.canTable ? CanBitrateToIndex(bitrate) : Rs232BaudrateToIndex(bitrate);
    return WriteUInt16(call, address, objects.bitrate, 0, index, pErrorInfo);
}

// ---- The wrappers ---------------------------------------------------------------------------

Orim2Commands::SRun CGatewayVCStoOrim2::Kept(CKeptCommands::Role which, const SDeviceCall& call) const
{
    // Pairs the kept command of this role with the present call. The command belongs to the
    // gateway, so the result must not be used after the gateway is gone.
    return {m_kept.On(which, call)};
}
