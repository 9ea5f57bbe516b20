/*
 * Builds the 8-byte SDO requests and the NMT, data and remote frames, takes SDO answers apart, and
 * decides when the wait for an answer is over. The Init methods start from Reset, so bytes they do
 * not set are 0. IsMatchingResponse pairs an answer with its request, and GetSdoAnswerLength tells
 * how many bytes that answer must have. CCANopenResponseWait joins the two: its caller hands it
 * each received frame or failed receive with the current tick, goes on while it gets KeepWaiting,
 * and asks GetError for the reason if no answer matched.
 */
#include "protocol/CANopen/CANopenFrame.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorCodes.h"

namespace
{
// Command specifiers of byte 0, bits 5-7.
constexpr BYTE k_ClientDownloadSegment = 0;
constexpr BYTE k_ClientInitiateDownload = 1;
constexpr BYTE k_ClientInitiateUpload = 2;
constexpr BYTE k_ClientUploadSegment = 3;
constexpr BYTE k_ClientNetworkIndication = 7;

// The same number means different things in the two directions: 1 from a client starts a download,
// while 1 from a server confirms a download segment. A specifier must be compared with the set of
// its sender.
constexpr BYTE k_ServerUploadSegment = 0;
constexpr BYTE k_ServerDownloadSegment = 1;
constexpr BYTE k_ServerInitiateUpload = 2;
constexpr BYTE k_ServerInitiateDownload = 3;
constexpr BYTE k_ServerAbort = 4;
constexpr BYTE k_ServerNetworkIndication = 7;

// The top three bits: 0x43 gives 2.
BYTE CommandSpecifier(const CCANopenFrame& frame) { return frame.GetDataBytes()[0] >> 5; }

// The bytes an answer names its object or network in.
constexpr DWORD k_AddressedAnswerLength = 4;

// Only the lowest bit counts, so a value of 2 is false here although it is not zero.
bool Bit0(BOOL value) { return (value & 1) != 0; }

// The bytes an answer's fields are read from: an abort carries none of them, so they read as 0.
const BYTE* AnswerFields(const BYTE* pData, bool abort)
{
    // Static, so the returned pointer stays valid after the call.
    static constexpr BYTE k_NoFields[CCANopenFrame::k_DataCapacity] = {};
    return abort ? k_NoFields : pData;
}
} // namespace

CCANopenFrame::CCANopenFrame() { Reset(); }

void CCANopenFrame::Reset()
{
    m_cobId = 0;
    m_rtr = FALSE;
    m_dlc = 0;
    std::memset(m_data, 0, sizeof(m_data));
    m_frameSize = k_FrameSize;
}

// An SDO request is always 8 bytes long, whatever it uses of them. This has to come before any
// data byte is set, because Reset clears them.
void CCANopenFrame::InitSdoFrame(DWORD cobId, BYTE commandByte)
{
    Reset();
    m_cobId = cobId;
    m_dlc = 8;
    m_data[0] = commandByte;
}

void CCANopenFrame::InitInitiateSdoDownloadFrame(DWORD cobId, BOOL expeditedTransfer,
                                                 BOOL sizeIndicated, BYTE nonValidNbOfBytes,
                                                 WORD index, BYTE subIndex, const BYTE* pData,
                                                 DWORD dataSize)
{
    const BYTE e = Bit0(expeditedTransfer) ? 1 : 0;
    const BYTE s = Bit0(sizeIndicated) ? 1 : 0;
    // The count of unused bytes only means something in an expedited transfer with size.
    const BYTE n = (e && s) ? static_cast<BYTE>(std::min<BYTE>(nonValidNbOfBytes, 4) % 4) : 0;
    // An expedited transfer with its size given and 2 unused bytes yields 0x20 + 8 + 2 + 1 = 0x2B.
    InitSdoFrame(cobId, static_cast<BYTE>(0x20 + 4 * n + 2 * e + s));
    // Low byte first: the index 0x1017 is sent as 17 10.
    m_data[1] = static_cast<BYTE>(index & 0xFF);
    m_data[2] = static_cast<BYTE>(index >> 8);
    m_data[3] = subIndex;
    // At most four bytes fit. With less data, or none, the rest stay 0.
    if(pData)
        std::memcpy(&m_data[4], pData, std::min<DWORD>(4, dataSize));
}

void CCANopenFrame::InitDownloadSdoSegmentFrame(DWORD cobId, BOOL toggle, BYTE nonValidNbOfBytes,
                                                BOOL noMoreSegments, const BYTE* pSegData,
                                                DWORD dataSize)
{
    const BYTE t = Bit0(toggle) ? 1 : 0;
    // Three bits hold the count, and a segment has seven data bytes at most.
    const BYTE n = std::min<BYTE>(nonValidNbOfBytes, 7);
    const BYTE c = Bit0(noMoreSegments) ? 1 : 0;
    // The specifier is 0, so the flags make up the whole byte: toggle set, 3 unused bytes and the
    // last segment give 16 + 6 + 1 = 0x17.
    InitSdoFrame(cobId, static_cast<BYTE>(16 * t + 2 * n + c));
    if(pSegData)
        std::memcpy(&m_data[1], pSegData, std::min<DWORD>(7, dataSize));
}

void CCANopenFrame::InitInitiateSdoUploadFrame(DWORD cobId, WORD index, BYTE subIndex)
{
    // 0x40 is the specifier k_ClientInitiateUpload in the top three bits, 2 << 5.
    InitSdoFrame(cobId, 0x40);
    m_data[1] = static_cast<BYTE>(index & 0xFF);
    m_data[2] = static_cast<BYTE>(index >> 8);
    m_data[3] = subIndex;
}

void CCANopenFrame::InitUploadSdoSegmentFrame(DWORD cobId, BOOL toggle)
{
    // 3 << 5 is 0x60; the toggle is bit 4 and adds 0x10. It has to alternate from one segment to
    // the next, which is left to the caller.
    InitSdoFrame(cobId, Bit0(toggle) ? 0x70 : 0x60);
}

void CCANopenFrame::InitAbortSdoTransferFrame(DWORD cobId, WORD index, BYTE subIndex,
                                              DWORD abortCode)
{
    InitSdoFrame(cobId, 0x80);
    m_data[1] = static_cast<BYTE>(index & 0xFF);
    m_data[2] = static_cast<BYTE>(index >> 8);
    m_data[3] = subIndex;
    // Low byte first, the order ReadAbortCode reads: 0x05040001 becomes 01 00 04 05.
    for(int i = 0; i < 4; ++i)
        m_data[4 + i] = static_cast<BYTE>(abortCode >> (8 * i));
}

void CCANopenFrame::InitNetworkIndicationFrame(DWORD cobId, WORD targetNetworkId,
                                               BYTE targetNodeId)
{
    InitSdoFrame(cobId, 0xE0);
    m_data[1] = static_cast<BYTE>(targetNetworkId & 0xFF);
    m_data[2] = static_cast<BYTE>(targetNetworkId >> 8);
    m_data[3] = targetNodeId;
}

// Leaves the identifier at the 0 set by Reset, which is the one NMT commands use.
void CCANopenFrame::InitNmtFrame(BYTE commandSpecifier, BYTE nodeId)
{
    Reset();
    m_dlc = 2;
    m_data[0] = commandSpecifier;
    m_data[1] = nodeId;
}

// Data beyond the capacity is cut off. A null pointer gives an empty frame whatever size is
// passed.
void CCANopenFrame::InitDataFrame(DWORD cobId, const BYTE* pData, DWORD dataSize)
{
    Reset();
    m_cobId = cobId;
    if(!pData)
        return;
    m_dlc = static_cast<WORD>(std::min<DWORD>(dataSize, k_DataCapacity));
    std::memcpy(m_data, pData, m_dlc);
}

// A remote frame carries no data; the length only states how much is asked for.
void CCANopenFrame::InitRemoteFrame(DWORD cobId, BYTE length)
{
    Reset();
    m_cobId = cobId;
    m_rtr = TRUE;
    m_dlc = std::min<BYTE>(length, k_DataCapacity);
}

// The DLC and the number of bytes supplied are independent. Bytes the DLC counts but the caller
// did not supply stay 0, and bytes supplied beyond the DLC are cleared.
void CCANopenFrame::InitReceivedFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                                      DWORD dataSize)
{
    Reset();
    m_cobId = cobId;
    m_rtr = rtr ? TRUE : FALSE;
    m_dlc = std::min<BYTE>(dlc, k_DataCapacity);
    if(!pData)
        return;
    // All eight bytes in one move where the caller has them, then those past the DLC cleared.
    if(dataSize >= k_DataCapacity)
        std::memcpy(m_data, pData, k_DataCapacity);
    else
        std::memcpy(m_data, pData, dataSize);
    if(m_dlc < k_DataCapacity)
        std::memset(m_data + m_dlc, 0, k_DataCapacity - m_dlc);
}

// In a frame shorter than 8 bytes the missing part of the code reads as 0, because bytes past the
// DLC are kept cleared.
DWORD CCANopenFrame::ReadAbortCode() const
{
    return static_cast<DWORD>(m_data[4]) | static_cast<DWORD>(m_data[5]) << 8 |
           static_cast<DWORD>(m_data[6]) << 16 | static_cast<DWORD>(m_data[7]) << 24;
}

bool CCANopenFrame::IsAbortResponse() const
{
    return m_dlc > 0 && CommandSpecifier(*this) == k_ServerAbort;
}

// Derives the length from byte 0 alone. 0x4B is an expedited upload answer with 2 unused bytes, so
// 6 are needed; the segment answer 0x07 has 3 unused bytes and needs 5.
DWORD CCANopenFrame::GetSdoAnswerLength() const
{
    // An empty frame still needs its command byte, so it falls short of this length.
    if(m_dlc == 0)
        return 1;
    const BYTE byte0 = m_data[0];
    switch(CommandSpecifier(*this))
    {
    case k_ServerAbort:
        return k_DataCapacity;
    case k_ServerUploadSegment:
        // The command byte and the bytes that hold data: 7 less the unused ones.
        return k_DataCapacity - ((byte0 >> 1) & 0x07);
    case k_ServerInitiateUpload: {
        const bool expedited = (byte0 & 0x02) != 0;
        const bool sizeIndicated = (byte0 & 0x01) != 0;
        if(expedited)
            return sizeIndicated ? k_DataCapacity - ((byte0 >> 2) & 0x03) : k_DataCapacity;
        // A segmented answer carries the object's size in bytes 4-7, when it indicates one.
        return sizeIndicated ? k_DataCapacity : k_AddressedAnswerLength;
    }
    case k_ServerInitiateDownload:
    case k_ServerNetworkIndication:
        return k_AddressedAnswerLength;
    // Includes the answer to a download segment, which says everything in its command byte.
    default:
        return 1;
    }
}

// The output pointers must be valid, here and in the other Parse methods. An abort code of 0 goes
// with an answer that is no abort.
void CCANopenFrame::ParseInitiateSdoDownloadResponse(WORD* pIndex, BYTE* pSubIndex,
                                                     DWORD* pAbortCode) const
{
    *pIndex = static_cast<WORD>(m_data[1] | m_data[2] << 8);
    *pSubIndex = m_data[3];
    *pAbortCode = IsAbortResponse() ? ReadAbortCode() : 0;
}

void CCANopenFrame::ParseDownloadSdoSegmentResponse(BOOL* pToggle, DWORD* pAbortCode) const
{
    const bool abort = IsAbortResponse();
    *pToggle = (!abort && (m_data[0] & 0x10)) ? TRUE : FALSE;
    *pAbortCode = abort ? ReadAbortCode() : 0;
}

void CCANopenFrame::ParseInitiateSdoUploadResponse(BOOL* pExpeditedTransfer,
                                                   BOOL* pSizeIndicated,
                                                   BYTE* pNonValidNbOfBytes, WORD* pIndex,
                                                   BYTE* pSubIndex, BYTE data[4],
                                                   DWORD* pAbortCode) const
{
    const bool abort = IsAbortResponse();
    const BYTE* pFields = AnswerFields(m_data, abort);
    *pExpeditedTransfer = (pFields[0] & 0x02) ? TRUE : FALSE;
    *pSizeIndicated = (pFields[0] & 0x01) ? TRUE : FALSE;
    *pNonValidNbOfBytes = static_cast<BYTE>((pFields[0] >> 2) & 0x03);
    *pIndex = static_cast<WORD>(pFields[1] | pFields[2] << 8);
    *pSubIndex = pFields[3];
    // All four bytes are copied, the unused ones too; the caller has to apply the count of unused
    // bytes.
    std::memcpy(data, &pFields[4], 4);
    *pAbortCode = abort ? ReadAbortCode() : 0;
}

void CCANopenFrame::ParseUploadSdoSegmentResponse(BOOL* pToggle, BYTE* pNonValidNbOfBytes,
                                                  BOOL* pNoMoreSegments, BYTE segData[7],
                                                  DWORD* pAbortCode) const
{
    const bool abort = IsAbortResponse();
    const BYTE* pFields = AnswerFields(m_data, abort);
    *pToggle = (pFields[0] & 0x10) ? TRUE : FALSE;
    *pNonValidNbOfBytes = static_cast<BYTE>((pFields[0] >> 1) & 0x07);
    // An abort ends the transfer as a last segment would.
    *pNoMoreSegments = (abort || (pFields[0] & 0x01)) ? TRUE : FALSE;
    std::memcpy(segData, &pFields[1], 7);
    *pAbortCode = abort ? ReadAbortCode() : 0;
}

void CCANopenFrame::ParseNetworkIndicationResponse(WORD* pTargetNetworkId, BYTE* pTargetNodeId,
                                                   DWORD* pAbortCode) const
{
    const bool abort = IsAbortResponse();
    const BYTE* pFields = AnswerFields(m_data, abort);
    *pTargetNetworkId = static_cast<WORD>(pFields[1] | pFields[2] << 8);
    *pTargetNodeId = pFields[3];
    *pAbortCode = abort ? ReadAbortCode() : 0;
}

// Specifier and address decide, not the toggle bit, which the caller must compare itself. An empty
// answer matches nothing.
bool CCANopenFrame::IsMatchingResponse(const CCANopenFrame& request, const CCANopenFrame& response)
{
    if(response.m_dlc == 0)
        return false;
    const BYTE c = CommandSpecifier(request);
    const BYTE s = CommandSpecifier(response);
    bool sameAddress = false;
    switch(c)
    {
    // Segment answers carry no index, so the specifier is all there is to compare.
    case k_ClientDownloadSegment:
        return s == k_ServerAbort || s == k_ServerDownloadSegment;
    case k_ClientUploadSegment:
        return s == k_ServerAbort || s == k_ServerUploadSegment;
    case k_ClientInitiateDownload:
    case k_ClientInitiateUpload:
    case k_ClientNetworkIndication: {
        // An answer cut short before its address is taken for the request's when what it
        // carries of the address agrees: the wait then ends it as cut short.
        sameAddress = response.m_dlc >= k_AddressedAnswerLength
                          ? std::memcmp(&request.m_data[1], &response.m_data[1], 3) == 0
                          : std::memcmp(&request.m_data[1], &response.m_data[1], response.m_dlc - 1u) == 0;
        break;
    }
    default:
        // No answer is defined for any other request, except that an abort answers all.
        return s == k_ServerAbort;
    }
    if(!sameAddress)
        return false;
    // Tested after the address, so an abort for another object does not end this request.
    if(s == k_ServerAbort)
        return true;
    switch(c)
    {
    case k_ClientInitiateDownload:
        return s == k_ServerInitiateDownload;
    case k_ClientInitiateUpload:
        return s == k_ServerInitiateUpload;
    default:
        return s == k_ServerNetworkIndication;
    }
}

CCANopenResponseWait::CCANopenResponseWait(const CCANopenFrame& request, DWORD timeoutMs,
                                           DWORD startTick)
    : m_request(request), m_timeoutMs(timeoutMs), m_startTick(startTick)
{
}

bool CCANopenResponseWait::IsOver(DWORD nowTick) const
{
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // is 0x20, or 32 ms. A timeout of 0 is over at once.
    return static_cast<DWORD>(nowTick - m_startTick) >= m_timeoutMs;
}

DWORD CCANopenResponseWait::TimeLeft(DWORD nowTick) const
{
    const DWORD elapsed = static_cast<DWORD>(nowTick - m_startTick);
    // Stops at 0, since the subtraction would otherwise wrap to a huge wait.
    return elapsed >= m_timeoutMs ? 0 : m_timeoutMs - elapsed;
}

// A complete matching answer counts even when it arrives after the timeout. Other frames do not
// extend the wait, because the start tick stays fixed; they only set m_mismatch for GetError.
CCANopenResponseWait::Step CCANopenResponseWait::OnFrame(const CCANopenFrame& frame, DWORD nowTick)
{
    // A frame of no byte on the answer's identifier carries no command specifier at all.
    const bool matching = CCANopenFrame::IsMatchingResponse(m_request, frame);
    if(frame.GetDlc() == 0 || (matching && !frame.IsCompleteSdoAnswer()))
    {
        m_cutShort = true;
        return Step::CutShort;
    }
    if(matching)
        return Step::Matched;
    m_mismatch = true;
    return IsOver(nowTick) ? Step::TimedOut : Step::KeepWaiting;
}

// A failed receive ends nothing by itself before the time is up. Only the latest error code is
// kept.
CCANopenResponseWait::Step CCANopenResponseWait::OnReceiveFailed(DWORD errorCode, DWORD nowTick)
{
    m_lastReceiveError = errorCode;
    return IsOver(nowTick) ? Step::TimedOut : Step::KeepWaiting;
}

// The most telling cause wins: an answer cut short, then a frame that did not match, and only then
// the last receive error. A single foreign frame thus hides the receive errors that follow it.
DWORD CCANopenResponseWait::GetError() const
{
    if(m_cutShort)
        return k_Error_SdoCommandSpecifier;
    return m_mismatch ? k_Error_CANopen_SdoResponseNotReceived : m_lastReceiveError;
}
