/*
 * Reads and writes whole objects of a node through the kept device commands. ReadObject chooses by
 * the buffer's limit between one expedited command and a segmented transfer; WriteObject leaves
 * the whole write to CSegments. CSegments joins the general CSegmentedTransfer to this class: it
 * remembers the call, node and object, and its overrides turn each step into one of the DCS_
 * methods below, which lay out the command's parameters and unpack its answer. A segmented read
 * must be initiated before its segments are read, and answers are fetched from the same kept
 * command that has just run, before it runs again.
 */
#include "virtual/ObjectTransfer.h"

#include <algorithm>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"
#include "virtual/SegmentedTransfer.h"

namespace
{
constexpr DWORD k_ExpeditedLimit = CSegmentedTransfer::k_ExpeditedLimit;
// The control byte of a segment holds the length in its low six bits, the toggle in bit 6 and
// "more follows" in bit 7. For example, 0xFB is 59 bytes (0x3B) with the toggle set and more to
// come.
constexpr BYTE k_SegmentLengthMask = 0x3F;
constexpr BYTE k_SegmentToggleBit = 0x40;
constexpr BYTE k_SegmentMoreBit = 0x80;
// A written segment offers at most 59 bytes; a transfer whose device breaks its rules is
// concluded as one the user ended.
constexpr SSegmentRules k_SegmentRules = {
    .segmentLimit = 59,
    .brokenRulesAbortCode = 0xFFFFFFFF,
    .announcedLengthFillsBuffer = false,
    .writeNeedsData = true,
};
} // namespace

// The three references are kept, so the gateway, the object access and the kept commands must
// outlive this object.
CObjectTransfer::CObjectTransfer(CGateway& gateway, CDeviceObjectAccess& access,
                                 const CKeptCommands& kept)
    : m_gateway(gateway), m_access(access), m_kept(kept)
{
}

CObjectTransfer::~CObjectTransfer() = default;

// The segments of one transfer, as the object transfer's commands carry them.
class CObjectTransfer::CSegments final : public CSegmentedTransfer
{
public:
    // Holds a reference to the transfer and copies of the node and object address, so it is meant
    // to live no longer than the call that makes it.
    CSegments(CObjectTransfer& transfer, const SDeviceCall& call, BYTE nodeId, WORD index,
              BYTE subIndex)
        : CSegmentedTransfer(transfer.m_gateway, transfer.m_access, k_SegmentRules, call),
          m_transfer(transfer), m_nodeId(nodeId), m_index(index), m_subIndex(subIndex)
    {
    }

protected:
    BOOL WriteExpedited(const void* pData, DWORD length, CErrorInfo* pErrorInfo) override
    {
        return m_transfer.DCS_WriteObject(Call(), m_nodeId, m_index, m_subIndex, pData, length,
                                          pErrorInfo);
    }
    BOOL InitiateWrite(DWORD length, CErrorInfo* pErrorInfo) override
    {
        return m_transfer.DCS_InitiateSegmentedWrite(Call(), m_nodeId, m_index, m_subIndex,
                                                     length, pErrorInfo);
    }
    BOOL ReadSegment(BYTE toggle, BYTE* pBuffer, DWORD capacity, SReadSegment* pSegment,
                     CErrorInfo* pErrorInfo) override
    {
        DWORD copied = 0;
        BOOL more = FALSE;
        // The pSegment fields are filled whatever the result is, so the caller has to look at the
        // result before it uses them.
        const BOOL result = m_transfer.DCS_SegmentRead(Call(), m_nodeId, toggle, pBuffer,
                                                       capacity, &pSegment->announced, &more,
                                                       &copied, pErrorInfo);
        // Only what went into the buffer counts.
        pSegment->stored = std::min(pSegment->announced, copied);
        // The command tells whether more follows, while the base class asks whether this was the
        // last segment; hence the negation, here and in WriteSegment.
        pSegment->last = !more;
        return result;
    }
    BOOL WriteSegment(BYTE toggle, BOOL last, const BYTE* pData, DWORD length, DWORD* pTaken,
                      CErrorInfo* pErrorInfo) override
    {
        return m_transfer.DCS_SegmentWrite(Call(), m_nodeId, toggle, !last, pData, length,
                                           pTaken, pErrorInfo);
    }
    BOOL Abort(DWORD abortCode) override
    {
        // No error info is passed, so the abort does not write over the error that the caller is
        // about to see.
        return m_transfer.DCS_AbortSegmentedTransfer(Call(), m_nodeId, m_index, m_subIndex,
                                                     abortCode, nullptr);
    }

private:
    // The node id is kept as a byte and widened to a WORD by the segment and abort commands, which
    // take it in two bytes.
    CObjectTransfer& m_transfer;
    BYTE m_nodeId;
    WORD m_index;
    BYTE m_subIndex;
};

BOOL CObjectTransfer::ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                 BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                                 CErrorInfo* pErrorInfo)
{
    // Sets the count to 0 first, so every failure below that stores no count leaves the caller
    // with 0.
    if (!BeginTransfer(call, buffer.IsPresent(), pCount, pErrorInfo))
        return FALSE;
    const DWORD length = buffer.Limit();
    // The limit chooses the way, not the object's real size, which is not known yet. This branch
    // also guarantees that length fits into the local array.
    if (length <= k_ExpeditedLimit)
    {
        // Read aside: the answer of a failed read (an error's value field, such as the length of
        // an object that must be read in segments) is not the caller's data.
        std::array<BYTE, k_ExpeditedLimit> value{};
        DWORD received = 0;
        if (!DCS_ReadObject(call, nodeId, index, subIndex, value.data(), length, &received,
                            pErrorInfo))
            return FALSE;
        // The count is what came, which may be less than asked for.
        BYTE* pPlace = buffer.Room(0, received);
        // Room can fail to provide the memory, so this test has to come before the copy to pPlace.
        if (buffer.OutOfMemory())
        {
            m_access.RaiseError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        std::copy_n(value.begin(), received, pPlace);
        if (pCount)
            *pCount = received;
        return TRUE;
    }
    CSegments segments(*this, call, nodeId, index, subIndex);
    // The order matters: a transfer that was aborted beforehand returns before the initiate
    // command runs, so nothing has been opened on the device.
    if (segments.AbortedBeforeStart(pErrorInfo) ||
        !DCS_InitiateSegmentedRead(call, nodeId, index, subIndex, pErrorInfo))
        return FALSE;
    // True means that the object came with the initiate answer and no transfer is open, so reading
    // segments now would be wrong. It is also true when the buffer found no memory, which is why
    // that is tested separately.
    if (m_kept.TakeExpeditedRead(1, buffer, pCount))
    {
        if (!buffer.OutOfMemory())
            return TRUE;
        m_access.RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    // Only here has the device opened a transfer; the segments are read up to the buffer's limit.
    return segments.Read(buffer, length, pCount, pErrorInfo);
}

BOOL CObjectTransfer::WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                  BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                                  CErrorInfo* pErrorInfo)
{
    // The temporary lives until the call returns. Unlike ReadObject, this makes no checks of its
    // own and leaves pData, length and pCount to the base class.
    return CSegments(*this, call, nodeId, index, subIndex)
        .WriteObject(pData, length, pCount, pErrorInfo);
}

BOOL CObjectTransfer::BeginTransfer(const SDeviceCall& call, bool hasBytes, DWORD* pCount,
                                    CErrorInfo* pErrorInfo)
{
    // Cleared before the check, so the count is 0 also when the transfer is refused.
    if (pCount)
        *pCount = 0;
    // Without a manager or a buffer no command is run; the caller gets an internal error instead.
    if (call.pManager && hasBytes)
        return TRUE;
    m_access.RaiseError(k_Error_Internal, pErrorInfo);
    return FALSE;
}

void CObjectTransfer::ConcludeTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                       BYTE subIndex)
{
    // Here and in the two methods below a new CSegments is made from the address alone, so nothing
    // from an earlier object, such as its toggle, carries over.
    CSegments(*this, call, nodeId, index, subIndex).Conclude();
}

BOOL CObjectTransfer::FailTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                   BYTE subIndex, CErrorInfo* pErrorInfo)
{
    return CSegments(*this, call, nodeId, index, subIndex).Fail(pErrorInfo);
}

BOOL CObjectTransfer::AbortedBetweenSegments(const SDeviceCall& call, BYTE nodeId, WORD index,
                                             BYTE subIndex, CErrorInfo* pErrorInfo)
{
    return CSegments(*this, call, nodeId, index, subIndex).AbortedBetweenSegments(pErrorInfo);
}

BOOL CObjectTransfer::DCS_WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                        BYTE subIndex, const void* pData, DWORD length,
                                        CErrorInfo* pErrorInfo)
{
    // Each argument is a parameter index, a pointer and a size in bytes. The pointers lead to this
    // method's own parameters, so each size must match the declared type: 2 for a WORD, 1 for a
    // BYTE, 4 for a DWORD. The data length goes twice, as the size of parameter 3 and as the value
    // of parameter 4.
    return m_kept.Run(k_WriteObject, call,
                      {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, pData, length},
                       {4, &length, 4}},
                      pErrorInfo);
}

BOOL CObjectTransfer::DCS_InitiateSegmentedWrite(const SDeviceCall& call, BYTE nodeId,
                                                   WORD index, BYTE subIndex, DWORD objectLength,
                                                   CErrorInfo* pErrorInfo)
{
    // Parameter 3 announces the length of the whole object; the data itself follows with the
    // segments.
    return m_kept.Run(k_InitiateSegmentedWrite, call,
                      {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, &objectLength, 4}},
                      pErrorInfo);
}

BOOL CObjectTransfer::DCS_SegmentWrite(const SDeviceCall& call, WORD nodeId, BYTE toggle,
                                         BOOL more, const void* pData, DWORD length,
                                         DWORD* pTaken, CErrorInfo* pErrorInfo)
{
    // With more to come, toggle 1 and 59 bytes this gives 0x80 | 0x40 | 0x3B = 0xFB. The mask
    // would cut a length above 63, so callers must stay within it; k_SegmentRules limits a segment
    // to 59.
    const BYTE controlByte = static_cast<BYTE>((more ? k_SegmentMoreBit : 0) |
                                               ((toggle & 1) ? k_SegmentToggleBit : 0) |
                                               (length & k_SegmentLengthMask));
    const BOOL result = m_kept.Run(k_SegmentWrite, call,
                                   {{0, &nodeId, 2}, {1, &controlByte, 1}, {2, pData, length}},
                                   pErrorInfo);
    // Starts at 0, so an answer without this byte counts as no bytes taken. The device may take
    // fewer bytes than offered, and the caller goes by *pTaken.
    BYTE answered = 0;
    m_kept.CopyReturned(k_SegmentWrite, 1, &answered, 1);
    if (pTaken)
        *pTaken = answered & k_SegmentLengthMask;
    return result;
}

BOOL CObjectTransfer::DCS_ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                       BYTE subIndex, void* pBuffer, DWORD length,
                                       DWORD* pReceived, CErrorInfo* pErrorInfo)
{
    const BOOL result =
        m_kept.Run(k_ReadObject, call,
                   {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, &length, 4}},
                   pErrorInfo);
    // The copy is made after a failed command too, so pBuffer may then hold bytes that are not the
    // object's; ReadObject therefore passes a local array.
    const DWORD received = m_kept.CopyReturned(k_ReadObject, 1, pBuffer, length);
    if (pReceived)
        *pReceived = received;
    return result;
}

BOOL CObjectTransfer::DCS_InitiateSegmentedRead(const SDeviceCall& call, BYTE nodeId, WORD index,
                                                BYTE subIndex, CErrorInfo* pErrorInfo)
{
    return m_kept.Run(k_InitiateSegmentedRead, call,
                      {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}}, pErrorInfo);
}

BOOL CObjectTransfer::DCS_SegmentRead(const SDeviceCall& call, WORD nodeId, BYTE toggle,
                                      void* pBuffer, DWORD capacity, DWORD* pLength, BOOL* pMore,
                                      DWORD* pCopied, CErrorInfo* pErrorInfo)
{
    // Only the toggle is sent; the length and the more bit of this byte have a meaning in the
    // answer alone.
    const BYTE controlByte = (toggle & 1) ? k_SegmentToggleBit : 0;
    const BYTE dummyByte = 0;
    const BOOL result =
        m_kept.Run(k_SegmentRead, call,
                   {{0, &nodeId, 2}, {1, &controlByte, 1}, {2, &dummyByte, 1}}, pErrorInfo);
    BYTE answered = 0;
    m_kept.CopyReturned(k_SegmentRead, 1, &answered, 1);
    // The announced length and the copied bytes are reported apart because they can differ: with
    // 59 announced and room for 20, ReadSegment counts only the 20 as stored.
    const DWORD copied = m_kept.CopyReturned(k_SegmentRead, 2, pBuffer, capacity);
    if (pLength)
        *pLength = answered & k_SegmentLengthMask;
    if (pMore)
        *pMore = (answered & k_SegmentMoreBit) ? TRUE : FALSE;
    if (pCopied)
        *pCopied = copied;
    return result;
}

BOOL CObjectTransfer::DCS_AbortSegmentedTransfer(const SDeviceCall& call, WORD nodeId, WORD index,
                                                 BYTE subIndex, DWORD abortCode,
                                                 CErrorInfo* pErrorInfo)
{
    // The leading :: selects the free function; without it the name would be looked up as this
    // method itself.
    return ::DCS_AbortSegmentedTransfer(m_kept.Command(k_AbortSegmentedTransfer), call.pManager,
                                        call.hDevice, call.hTransaction, nodeId, index, subIndex,
                                        abortCode, pErrorInfo);
}
