/*
 * Turns reads and writes of whole objects into the controller's kept device commands, either one
 * expedited command or a segmented transfer. The lookups settle port and node first, and each
 * access then carries them in an SObjectAddress. For a transfer, a short-lived CSegments supplies
 * the steps and calls back into the gateway. Commands and their answers share m_kept, so an answer
 * has to be copied out after its Run and before the same command runs again.
 */
#include "virtual/orim/GatewayVCStoOrim.h"

#include <algorithm>

#include "commands/Command_DCS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"
#include "virtual/FamilyRows.h"
#include "virtual/SegmentedTransfer.h"

namespace
{
constexpr DWORD k_ExpeditedLimit = 4;
// A control byte of 0x85 is a last segment of 5 bytes: 0x85 & 0x7F is 5, and bit 7 is set. Seven
// bits hold at most 127, so the segment limit below cannot grow beyond that.
constexpr BYTE k_SegmentLengthMask = 0x7F;
constexpr BYTE k_LastSegmentBit = 0x80;
// Segments of up to 127 bytes. A read segment that announces the room left ends the read.
constexpr SSegmentRules k_SegmentRules = {
    .segmentLimit = 127,
    .brokenRulesAbortCode = k_Error_DeviceLayer_BadDataSizeReceived,
    .announcedLengthFillsBuffer = true,
    .writeNeedsData = false,
};

// Listed as single characters because the string literal would bring a terminating zero and not
// fit the four bytes.
constexpr BYTE k_LoadSignature[4] = {'l', 'o', 'a', 'd'};
} // namespace

CGatewayVCStoOrim::CGatewayVCStoOrim()
    : CGatewayVCStoFamily(k_OrimRow,
                          CKeptCommands::Make<CCommand_DCS_Orim>(k_OrimRow.keptCommandPrefix))
{
}

CGatewayVCStoOrim::~CGatewayVCStoOrim() = default;

// ---- The address ----------------------------------------------------------------------------

BOOL CGatewayVCStoOrim::LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                      SObjectAddress& address, CErrorInfo* pErrorInfo)
{
    // The node comes first since the default port is derived from it; without a node the lookup
    // fails even if a port is named.
    if (!GetNodeId(pCommand, call.pManager, call.hDevice, &address.nodeId, pErrorInfo))
        return FALSE;
    // The port's failure is collected apart, so that falling back to the default port succeeds
    // without leaving an error in the caller's pErrorInfo.
    CErrorInfo portError;
    if (GetNamedPort(pCommand, call, &address.portNumber, &portError))
        return TRUE;
    if (!PortDefaultsFromNode())
    {
        // A drive is only reached through a port that someone named.
        if (pErrorInfo)
            *pErrorInfo = portError;
        return FALSE;
    }
    address.portNumber = address.nodeId != 0 ? 1 : 0;
    return TRUE;
}

BOOL CGatewayVCStoOrim::GetNamedPort(CCommandRoot* pCommand, const SDeviceCall& call,
                                     BYTE* pPortNumber, CErrorInfo* pErrorInfo)
{
    if (GetPortNumberParameter(pCommand, call.pManager, call.hDevice, pPortNumber, pErrorInfo))
        return TRUE;
    // Only a failure that left no code gets one here; a more precise code from the lookup is kept.
    if (pErrorInfo && pErrorInfo->GetErrorCode() == 0)
        RaiseError(k_Error_BadParameter, pErrorInfo);
    return FALSE;
}

BOOL CGatewayVCStoOrim::LookUpBus(CCommandRoot* pCommand, const SDeviceCall& call,
                                  SObjectAddress& bus, CErrorInfo* pErrorInfo)
{
    // Frames go to a port, never to a node: no node is looked up, and no port is guessed.
    return GetNamedPort(pCommand, call, &bus.portNumber, pErrorInfo);
}

// ---- Whole objects --------------------------------------------------------------------------

// The segments of one transfer: no toggle; the control byte carries the length and, on the last
// segment either way, bit 7. The controller reports nothing of what it took of a written one.
class CGatewayVCStoOrim::CSegments final : public CSegmentedTransfer
{
public:
    // Keeps its own copy of the address but only a reference to the gateway, so it must not
    // outlive the gateway. Both users create it for a single call.
    CSegments(CGatewayVCStoOrim& gateway, const SDeviceCall& call, const SObjectAddress& address,
              WORD index, BYTE subIndex)
        : CSegmentedTransfer(gateway, gateway, k_SegmentRules, call), m_gateway(gateway),
          m_address(address), m_index(index), m_subIndex(subIndex)
    {
    }

protected:
    // Goes straight to the device command: the gateway's WriteObject would create another
    // CSegments instead of sending.
    BOOL WriteExpedited(const void* pData, DWORD length, CErrorInfo* pErrorInfo) override
    {
        return m_gateway.DCS_WriteObject(Call(), m_address, m_index, m_subIndex, pData, length,
                                         pErrorInfo);
    }
    // Announces the total length of the object, not that of the first segment.
    BOOL InitiateWrite(DWORD length, CErrorInfo* pErrorInfo) override
    {
        return m_gateway.m_kept.Run(k_InitiateSegmentedWrite, Call(),
                                    {{0, &m_address.portNumber, 1},
                                     {1, &m_index, 2},
                                     {2, &m_subIndex, 1},
                                     {3, &m_address.nodeId, 1},
                                     {4, &length, 4}},
                                    pErrorInfo);
    }
    BOOL ReadSegment(BYTE, BYTE* pBuffer, DWORD capacity, SReadSegment* pSegment,
                     CErrorInfo* pErrorInfo) override
    {
        const CKeptCommands& kept = m_gateway.m_kept;
        if (!kept.Run(k_SegmentRead, Call(), {{0, &m_address.portNumber, 1}}, pErrorInfo))
            return FALSE;
        // Starts at zero so that an answer without a control byte counts as an empty segment that
        // is not the last.
        BYTE control = 0;
        kept.CopyReturned(k_SegmentRead, 1, &control, 1);
        const DWORD copied = kept.CopyReturned(k_SegmentRead, 2, pBuffer, capacity);
        // With room for 20 bytes and 50 announced, copied is 20: stored becomes 20 while announced
        // stays 50, so the difference remains visible to the caller. With 5 announced and 8
        // copied, stored is 5.
        pSegment->announced = control & k_SegmentLengthMask;
        // The count is what landed in the buffer: a last segment longer than the room left
        // is cut, and one that announces more than it carried counts what it carried.
        pSegment->stored = std::min(pSegment->announced, copied);
        pSegment->last = (control & k_LastSegmentBit) != 0;
        return TRUE;
    }
    // Three bytes in the last segment give the control byte 0x83, 127 bytes in an earlier one
    // 0x7F. pTaken is set before the command runs and holds the full length even on failure, so
    // only the result tells whether the segment went out.
    BOOL WriteSegment(BYTE, BOOL last, const BYTE* pData, DWORD length, DWORD* pTaken,
                      CErrorInfo* pErrorInfo) override
    {
        // The last segment carries bit 7, deliberately (a write whose segments all leave it
        // clear never ends): the controller completes the object on it, and the serial gateway
        // below keeps its locks until it.
        const BYTE control =
            static_cast<BYTE>((length & k_SegmentLengthMask) | (last ? k_LastSegmentBit : 0));
        *pTaken = length;
        return m_gateway.m_kept.Run(
            k_SegmentWrite, Call(),
            {{0, &m_address.portNumber, 1}, {1, &control, 1}, {2, pData, length}}, pErrorInfo);
    }
    BOOL Abort(DWORD abortCode) override
    {
        return m_gateway.DCS_AbortSegmentedTransfer(Call(), m_address, m_index, m_subIndex,
                                                    abortCode);
    }

private:
    CGatewayVCStoOrim& m_gateway;
    const SObjectAddress m_address;
    WORD m_index;
    BYTE m_subIndex;
};

// The path follows the room the caller offers, since the object's size is unknown until the
// controller answers: a limit of 4 reads expedited, while a limit of 5 starts a segmented read
// even for an object of 2 bytes.
BOOL CGatewayVCStoOrim::ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, CReadBuffer& buffer,
                                   DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // Cleared first so that every early return below reports no bytes.
    if (pCount)
        *pCount = 0;
    const DWORD length = buffer.Limit();
    BYTE* pExpedited = length <= k_ExpeditedLimit ? buffer.Room(0, length) : nullptr;
    // An absent buffer is accepted only with a limit of 0. The memory check has to follow the Room
    // call above, which may be what runs out.
    if (!call.pManager || (!buffer.IsPresent() && length > 0) || buffer.OutOfMemory())
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (length <= k_ExpeditedLimit)
        return DCS_ReadObject(call, address, index, subIndex, pExpedited, length, pCount,
                              pErrorInfo);
    CSegments segments(*this, call, address, index, subIndex);
    // Checked before the initiate, so a call that is already aborted opens no transfer on the
    // controller.
    if (segments.AbortedBeforeStart(pErrorInfo))
        return FALSE;
    if (!m_kept.Run(k_InitiateSegmentedRead, call,
             {{0, &address.portNumber, 1}, {1, &index, 2}, {2, &subIndex, 1},
              {3, &address.nodeId, 1}},
             pErrorInfo))
        return FALSE;
    // The answer to the initiate may already carry the whole object, and then no segments are
    // read. The buffer can still have run out of memory while taking it, hence the check before
    // reporting success.
    if (m_kept.TakeExpeditedRead(2, buffer, pCount))
    {
        if (!buffer.OutOfMemory())
            return TRUE;
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    DWORD declared = 0;
    m_kept.CopyReturned(k_InitiateSegmentedRead, 1, &declared, sizeof(declared));
    // The smaller of the two bounds the read: 300 declared bytes with a limit of 100 read 100,
    // with a limit of 1000 they read 300.
    return segments.Read(buffer, std::min(declared, length), pCount, pErrorInfo);
}

BOOL CGatewayVCStoOrim::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, const void* pData, DWORD length,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    // The temporary lives until the whole return expression is evaluated, so the steps called
    // during the transfer can rely on its members.
    return CSegments(*this, call, address, index, subIndex)
        .WriteObject(pData, length, pCount, pErrorInfo);
}

BOOL CGatewayVCStoOrim::WriteExpedited(const SDeviceCall& call, const SObjectAddress& address,
                                       WORD index, BYTE subIndex, const void* pData,
                                       DWORD length, CErrorInfo* pErrorInfo)
{
    // Sends one command whatever the length; keeping to the expedited size is up to the caller.
    return DCS_WriteObject(call, address, index, subIndex, pData, length, pErrorInfo);
}

// ---- Device services ------------------------------------------------------------------------

BOOL CGatewayVCStoOrim::RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                          CErrorInfo* pErrorInfo)
{
    return SignObject(call, address, 0x1011, k_LoadSignature, pErrorInfo);
}

// ---- The kept device commands ---------------------------------------------------------------

BOOL CGatewayVCStoOrim::DCS_ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                       WORD index, BYTE subIndex, void* pBuffer, DWORD length,
                                       DWORD* pCount, CErrorInfo* pErrorInfo)
{
    const BOOL result = m_kept.Run(k_ReadObject, call,
                            {{0, &address.portNumber, 1}, {1, &index, 2}, {2, &subIndex, 1},
                             {3, &address.nodeId, 1}},
                            pErrorInfo);
    // Copies even after a failed command, so pBuffer may change although the count is then
    // reported as 0. Without a manager nothing is copied.
    const DWORD count = call.pManager ? m_kept.CopyReturned(k_ReadObject, 1, pBuffer, length) : 0;
    if (pCount)
        *pCount = result ? count : 0;
    return result;
}

BOOL CGatewayVCStoOrim::DCS_WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                        WORD index, BYTE subIndex, const void* pData,
                                        DWORD length, CErrorInfo* pErrorInfo)
{
    // A null pData is sent with length 0, so pointer and length always agree.
    return m_kept.Run(k_WriteObject, call,
               {{0, &address.portNumber, 1}, {1, &index, 2}, {2, &subIndex, 1},
                {3, &address.nodeId, 1}, {4, pData, pData ? length : 0}},
               pErrorInfo);
}

BOOL CGatewayVCStoOrim::DCS_AbortSegmentedTransfer(const SDeviceCall& call,
                                                   const SObjectAddress& address, WORD index,
                                                   BYTE subIndex, DWORD abortCode)
{
    // This command takes the node as two bytes in parameter 0, where the others take the port. The
    // widened copy is needed because reading two bytes at the one-byte node id would run past it.
    const WORD nodeId = address.nodeId;
    // No error info is passed, so a failing abort cannot overwrite the error that ended the
    // transfer.
    return m_kept.Run(k_AbortSegmentedTransfer, call,
               {{0, &nodeId, 2}, {1, &index, 2}, {2, &subIndex, 1}, {3, &abortCode, 4}},
               nullptr);
}
