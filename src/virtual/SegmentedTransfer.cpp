/*
 * Moves one object to or from a device in segments, leaving the form of the single commands to the
 * derived codec's virtual methods. A write of more than four bytes passes the abort check, is
 * begun at the device and then runs through Write; a read enters at Read once its caller has begun
 * it. Both loops keep a running total and flip a toggle, and hand endings short of the device's
 * last segment to Conclude, Fail or the abort check.
 */
#include "virtual/SegmentedTransfer.h"

#include <algorithm>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "virtual/DeviceObjectAccess.h"

namespace
{
// The code sent when the transfer is ended from this side; a device that broke the rules gets the
// row's brokenRulesAbortCode instead.
constexpr DWORD k_AbortCodeByUser = 0xFFFFFFFF;
} // namespace

CSegmentedTransfer::CSegmentedTransfer(const CGateway& gateway, const CDeviceObjectAccess& access,
                                       const SSegmentRules& rules, const SDeviceCall& call)
    : m_gateway(gateway), m_access(access), m_rules(rules), m_call(call)
{
}

CSegmentedTransfer::~CSegmentedTransfer() = default;

BOOL CSegmentedTransfer::WriteObject(const void* pData, DWORD length, DWORD* pCount,
                                     CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (!m_call.pManager || (!pData && (length > 0 || m_rules.writeNeedsData)))
    {
        m_access.RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (length <= k_ExpeditedLimit)
    {
        if (!WriteExpedited(pData, length, pErrorInfo))
            return FALSE;
        if (pCount)
            *pCount = length;
        return TRUE;
    }
    // The flag is looked at before the device hears of the transfer, so an abort here needs no
    // abort command.
    if (AbortedBeforeStart(pErrorInfo) || !InitiateWrite(length, pErrorInfo))
        return FALSE;
    return Write(static_cast<const BYTE*>(pData), length, pCount, pErrorInfo);
}

BOOL CSegmentedTransfer::AbortedBeforeStart(CErrorInfo* pErrorInfo) const
{
    if (!m_gateway.IsAborted())
        return FALSE;
    m_access.RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
    return TRUE;
}

BOOL CSegmentedTransfer::Read(CReadBuffer& buffer, DWORD length, DWORD* pCount, CErrorInfo* pErrorInfo)
{
    DWORD total = 0;
    DWORD remaining = length;
    BYTE toggle = 0;
    BOOL last = FALSE;
    BOOL result = TRUE;
    while (!last && remaining > 0)
    {
        if (AbortedBetweenSegments(pErrorInfo))
            return FALSE;
        // Room for what one segment can bring, no more: the buffer grows with the transfer.
        const DWORD room = std::min(remaining, k_LargestReadSegment);
        BYTE* pPlace = buffer.Room(total, room);
        if (buffer.OutOfMemory())
        {
            Conclude();
            if (pCount)
                *pCount = total;
            m_access.RaiseError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        SReadSegment segment;
        CErrorInfo segmentError;
        result = ReadSegment(toggle, pPlace, room, &segment, &segmentError);
        if (pErrorInfo)
            *pErrorInfo = segmentError;
        // What a failed segment answers is not the device's word on the transfer.
        if (!result)
        {
            // An answered failure counts as the last segment, which keeps the Conclude below from
            // sending an abort for a transfer the device no longer holds.
            last = !MayStillBeOpen(segmentError);
            break;
        }
        if (segment.announced == 0 && !segment.last)
        {
            // No progress and no end: the loop would never finish.
            if (pCount)
                *pCount = total;
            return Fail(pErrorInfo);
        }
        last = segment.last;
        total += segment.stored;
        // With 7 bytes left, 9 announced and 5 stored, announcedLengthFillsBuffer ends the loop;
        // without it 2 bytes stay to be read. The stored count is at most the room and so at most
        // what remains, which keeps the subtraction from wrapping.
        remaining = m_rules.announcedLengthFillsBuffer && segment.announced >= remaining
                        ? 0
                        : remaining - segment.stored;
        toggle ^= 1;
    }
    // A full buffer (still success) or a failure that may have left the device's transfer open.
    if (!last)
        Conclude();
    if (pCount)
        *pCount = total;
    return result;
}

BOOL CSegmentedTransfer::Write(const BYTE* pData, DWORD length, DWORD* pCount,
                               CErrorInfo* pErrorInfo)
{
    DWORD total = 0;
    DWORD offered = std::min(length, m_rules.segmentLimit);
    BYTE toggle = 0;
    BOOL result = TRUE;
    BOOL concluded = FALSE;
    do
    {
        if (AbortedBetweenSegments(pErrorInfo))
            return FALSE;
        // Worked out anew per round: a final segment the device takes in part, say 6 of 10 bytes,
        // is followed by another of 4 that is marked last as well.
        const BOOL last = total + offered == length;
        DWORD taken = 0;
        CErrorInfo segmentError;
        result = WriteSegment(toggle, last, pData + total, offered, &taken, &segmentError);
        if (pErrorInfo)
            *pErrorInfo = segmentError;
        if (!result)
        {
            concluded = !MayStillBeOpen(segmentError);
            break;
        }
        if (taken == 0 || taken > offered)
        {
            // Taking nothing never ends; taking more than was sent would move past the data.
            if (pCount)
                *pCount = total;
            return Fail(pErrorInfo);
        }
        concluded = last && taken == offered;
        total += taken;
        toggle ^= 1;
        // Of 130 bytes at a limit of 59, full taking gives 59, 59 and 12; if the device takes 40
        // of the first, the next offers are 40, 40 and 10.
        offered = std::min({length - total, taken, m_rules.segmentLimit});
    } while (total < length);
    if (!concluded)
        Conclude();
    if (pCount)
        *pCount = total;
    return result;
}

bool CSegmentedTransfer::MayStillBeOpen(const CErrorInfo& segmentError)
{
    const DWORD code = segmentError.GetErrorCode();
    return code == k_Error_NoError || IsCommunicationFailure(code);
}

void CSegmentedTransfer::Conclude()
{
    Abort(k_AbortCodeByUser);
}

BOOL CSegmentedTransfer::Fail(CErrorInfo* pErrorInfo)
{
    return FailWith(k_Error_DeviceLayer_BadDataSizeReceived, pErrorInfo);
}

BOOL CSegmentedTransfer::FailWith(DWORD code, CErrorInfo* pErrorInfo)
{
    // The abort's own result is ignored here: the transfer has failed whether or not the device
    // takes the code.
    Abort(m_rules.brokenRulesAbortCode);
    m_access.RaiseError(code, pErrorInfo);
    return FALSE;
}

BOOL CSegmentedTransfer::AbortedBetweenSegments(CErrorInfo* pErrorInfo)
{
    // An abort that does not reach the device leaves the transfer going on.
    if (!m_gateway.IsAborted() || !Abort(k_AbortCodeByUser))
        return FALSE;
    m_access.RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
    return TRUE;
}
