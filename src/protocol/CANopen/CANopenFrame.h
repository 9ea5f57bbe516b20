#pragma once
// One CAN frame of the "CANopen" stack and the pure logic around it: building the SDO, NMT, LSS
// and raw requests, reading the answers, deciding whether an answer belongs to a request, and
// the wait for an answer. Frames in, frames out, time passed in: nothing here sends, sleeps or
// reads a clock, so all of it is tested with byte strings alone.

#include <algorithm>
#include <cstring>

#include "platform/Types.h"

class CCANopenFrame
{
public:
    static constexpr DWORD k_DataCapacity = 8;
    // The byte count of COB-ID, RTR, DLC and data together.
    static constexpr DWORD k_FrameSize = 18;

    CCANopenFrame();

    // Clears COB-ID, RTR, DLC and data and sets the frame size; every builder starts with it.
    void Reset();

    // SDO requests: DLC 8, RTR 0, the bytes not named 0, the index little-endian in bytes 1-2.
    void InitInitiateSdoDownloadFrame(DWORD cobId, BOOL expeditedTransfer, BOOL sizeIndicated,
                                      BYTE nonValidNbOfBytes, WORD index, BYTE subIndex,
                                      const BYTE* pData, DWORD dataSize);
    void InitDownloadSdoSegmentFrame(DWORD cobId, BOOL toggle, BYTE nonValidNbOfBytes,
                                     BOOL noMoreSegments, const BYTE* pSegData, DWORD dataSize);
    void InitInitiateSdoUploadFrame(DWORD cobId, WORD index, BYTE subIndex);
    void InitUploadSdoSegmentFrame(DWORD cobId, BOOL toggle);
    void InitAbortSdoTransferFrame(DWORD cobId, WORD index, BYTE subIndex, DWORD abortCode);
    void InitNetworkIndicationFrame(DWORD cobId, WORD targetNetworkId, BYTE targetNodeId);

    // NMT on COB-ID 0: DLC 2, command specifier and node id.
    void InitNmtFrame(BYTE commandSpecifier, BYTE nodeId);
    // A data frame of the first min(size, 8) bytes; further bytes are not sent.
    void InitDataFrame(DWORD cobId, const BYTE* pData, DWORD dataSize);
    // A remote request frame: DLC min(length, 8), no data.
    void InitRemoteFrame(DWORD cobId, BYTE length);
    // Takes a received frame: the first min(DLC, 8, size) bytes; a DLC above 8 is cut to 8, so no
    // reader can run past the data, and the bytes the frame does not carry read as 0.
    void InitReceivedFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData, DWORD dataSize);

    // Copies the first min(DLC, 8, size) data bytes; returns how many were copied. Inline, so
    // that a caller's compiler sees the count bounded by the frame's data.
    DWORD GetData(BYTE* pData, DWORD size) const
    {
        if(!pData)
            return 0;
        const DWORD count = std::min<DWORD>({m_dlc, k_DataCapacity, size});
        std::memcpy(pData, m_data, count);
        return count;
    }

    // The bytes an SDO answer of this frame's command byte carries (CiA 301): 8 for an abort
    // and an initiate upload answer that holds data or a size, 1 and the valid bytes for an
    // upload segment, 4 for the answers that name an object or a network, 1 for a download
    // segment's. A frame of no byte needs 1, the command byte itself.
    DWORD GetSdoAnswerLength() const;
    // Its DLC covers that length: a shorter answer was cut short and holds nothing to read. (A
    // frame of eight bytes carries every answer.)
    bool IsCompleteSdoAnswer() const
    {
        return m_dlc >= k_DataCapacity || m_dlc >= GetSdoAnswerLength();
    }

    // Answer readers, for a frame that IsMatchingResponse accepted. Each gives the values of a
    // normal answer, or those of an abort answer with the abort code (0 for a normal answer),
    // from the bytes the frame carries: a field it does not carry reads as 0, since the data
    // bytes past the DLC are always 0 (every builder clears them, InitReceivedFrame too).
    void ParseInitiateSdoDownloadResponse(WORD* pIndex, BYTE* pSubIndex, DWORD* pAbortCode) const;
    void ParseDownloadSdoSegmentResponse(BOOL* pToggle, DWORD* pAbortCode) const;
    void ParseInitiateSdoUploadResponse(BOOL* pExpeditedTransfer, BOOL* pSizeIndicated,
                                        BYTE* pNonValidNbOfBytes, WORD* pIndex, BYTE* pSubIndex,
                                        BYTE data[4], DWORD* pAbortCode) const;
    void ParseUploadSdoSegmentResponse(BOOL* pToggle, BYTE* pNonValidNbOfBytes,
                                       BOOL* pNoMoreSegments, BYTE segData[7],
                                       DWORD* pAbortCode) const;
    void ParseNetworkIndicationResponse(WORD* pTargetNetworkId, BYTE* pTargetNodeId,
                                        DWORD* pAbortCode) const;

    // True when the answer belongs to the request: the command specifier the request demands
    // (or an abort, for every request) and, for initiates and network indications, the same
    // bytes 1-3 (index and sub-index, or network and node) as far as the answer carries them.
    // An answer of no byte names no service and belongs to none.
    static bool IsMatchingResponse(const CCANopenFrame& request, const CCANopenFrame& response);
    bool IsAbortResponse() const;

    DWORD GetCobId() const { return m_cobId; }
    BOOL GetRtr() const { return m_rtr; }
    WORD GetDlc() const { return m_dlc; }
    const BYTE* GetDataBytes() const { return m_data; }
    DWORD GetFrameSize() const { return m_frameSize; }

private:
    void InitSdoFrame(DWORD cobId, BYTE commandByte);
    DWORD ReadAbortCode() const;

    DWORD m_cobId = 0;
    BOOL m_rtr = FALSE;
    WORD m_dlc = 0;
    BYTE m_data[k_DataCapacity] = {};
    DWORD m_frameSize = k_FrameSize;
};

// The wait for the answer to one SDO request or network indication: the gateway receives with
// the answer's COB-ID as filter, each receive for the time left until the deadline (the request's
// time-out after its start), and reports each outcome here until the wait is over; frames that
// answer nothing do not put the deadline off. Time is the caller's millisecond tick count; spans
// are measured by 32-bit subtraction.
class CCANopenResponseWait
{
public:
    enum class Step
    {
        KeepWaiting,  // receive again, for TimeLeft()
        Matched,      // the frame handed in answers the request
        CutShort,     // the frame answers the request but lacks what its command byte needs
        TimedOut,     // give up: GetError tells with which error
    };

    CCANopenResponseWait(const CCANopenFrame& request, DWORD timeoutMs, DWORD startTick);

    // A frame arrived; an answer to another request is ignored and only remembered.
    Step OnFrame(const CCANopenFrame& frame, DWORD nowTick);
    // The receive failed (in the driver's own time-out, usually) with the given error.
    Step OnReceiveFailed(DWORD errorCode, DWORD nowTick);
    // What the next receive may wait: the time until the deadline, 0 once it has passed.
    DWORD TimeLeft(DWORD nowTick) const;

    // After TimedOut: "SDO Response Frame not received" when frames came but none matched,
    // else the error of the last receive. After CutShort: the code of the abort that ends the
    // transfer of an answer cut short.
    DWORD GetError() const;
    bool SawMismatch() const { return m_mismatch; }

private:
    bool IsOver(DWORD nowTick) const;

    const CCANopenFrame& m_request;
    DWORD m_timeoutMs;
    DWORD m_startTick;
    bool m_mismatch = false;
    bool m_cutShort = false;
    DWORD m_lastReceiveError = 0;
};
