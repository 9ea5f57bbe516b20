#pragma once
// The segments of an object transfer, written once for every family: reading segments into the
// caller's buffer until the device's last one or a full buffer, writing them, the abort flag
// looked at between segments, and the conclusion ("AbortSegmentedTransfer") of a transfer that
// ends before the device's last segment, so that no lock of the layers below stays with the
// thread, unless an answered failure has ended it already. A device whose segment moves nothing
// yet does not end the transfer, or that takes more than it was sent, gets an abort and
// 0x51000001.
//
// What a family differs in is its codec, a class derived from this one for one transfer of one
// object: how a segment goes to and comes from its device command (the control byte's layout,
// the toggle, the last-segment bit), how the transfer is aborted, and the rules row below.

#include "core/CoreTypes.h"
#include "virtual/ReadBuffer.h"

class CDeviceObjectAccess;
class CErrorInfo;
class CGateway;
struct SDeviceCall;

struct SSegmentRules
{
    // A written segment offers at most this much; a later one no more than the device took of
    // the one before.
    DWORD segmentLimit;
    // The abort code that concludes a transfer whose device broke its rules.
    DWORD brokenRulesAbortCode;
    // A read segment that announces at least the room left fills the buffer, even when it
    // carried fewer bytes.
    bool announcedLengthFillsBuffer;
    // A write without data is refused also for an empty object.
    bool writeNeedsData;
};

// What one read segment brought.
struct SReadSegment
{
    // The length the device gave the segment.
    DWORD announced = 0;
    // What of it landed in the buffer, never more than announced.
    DWORD stored = 0;
    // The device's last segment.
    BOOL last = FALSE;
};

class CSegmentedTransfer
{
public:
    // Objects up to this long go in one expedited command.
    static constexpr DWORD k_ExpeditedLimit = 4;
    // The most one read segment carries: every family's segment tells its length in one byte.
    static constexpr DWORD k_LargestReadSegment = 255;

    // The gateway's abort flag and the access's error producer apply to the transfer, which
    // runs on the device side of the call.
    CSegmentedTransfer(const CGateway& gateway, const CDeviceObjectAccess& access,
                       const SSegmentRules& rules, const SDeviceCall& call);
    virtual ~CSegmentedTransfer();
    CSegmentedTransfer(const CSegmentedTransfer&) = delete;
    CSegmentedTransfer& operator=(const CSegmentedTransfer&) = delete;

    // The whole object written: expedited up to 4 bytes, else the segmented write begun at the
    // device and its segments. *pCount (may be null) is zeroed first and receives the bytes the
    // device took. 0x10000001 without manager, or without data for a nonempty object.
    BOOL WriteObject(const void* pData, DWORD length, DWORD* pCount, CErrorInfo* pErrorInfo);
    // Before a segmented transfer begins: with the abort flag set, 0x1000000D.
    BOOL AbortedBeforeStart(CErrorInfo* pErrorInfo) const;

    // The segments of a read the device has begun, into the buffer up to length bytes (at most
    // its limit); *pCount (may be null) receives the bytes stored. A buffer of its own grows by
    // a segment's room at a time; when it cannot, the transfer is concluded and the read fails
    // with 0x10000001.
    BOOL Read(CReadBuffer& buffer, DWORD length, DWORD* pCount, CErrorInfo* pErrorInfo);
    // The segments of a write the device has begun, of length bytes; *pCount (may be null)
    // receives the bytes the device took.
    BOOL Write(const BYTE* pData, DWORD length, DWORD* pCount, CErrorInfo* pErrorInfo);

    // A transfer that ends before the device's last segment is told so at the device.
    void Conclude();
    // Whether the device may still hold the transfer open after a segment that failed so: when
    // no answer came through (or the failure names no cause). An answered failure has ended it
    // there: the device's abort, or the one the layers below sent on an answer that broke the
    // transfer; an abort is not answered with another.
    static bool MayStillBeOpen(const CErrorInfo& segmentError);
    // The device broke the transfer's rules: concluded with the rules' code, then 0x51000001.
    BOOL Fail(CErrorInfo* pErrorInfo);
    // The same with another code: a transfer the caller has no room for.
    BOOL FailWith(DWORD code, CErrorInfo* pErrorInfo);
    // Between segments: with the abort flag set and the abort accepted below, 0x1000000D.
    BOOL AbortedBetweenSegments(CErrorInfo* pErrorInfo);

protected:
    const SDeviceCall& Call() const { return m_call; }

    // The expedited write of up to 4 bytes, and the start of a segmented one of length bytes.
    virtual BOOL WriteExpedited(const void* pData, DWORD length, CErrorInfo* pErrorInfo) = 0;
    virtual BOOL InitiateWrite(DWORD length, CErrorInfo* pErrorInfo) = 0;
    // One segment into at most capacity bytes of the buffer. The toggle is 0 for the first
    // segment of a transfer and alternates.
    virtual BOOL ReadSegment(BYTE toggle, BYTE* pBuffer, DWORD capacity, SReadSegment* pSegment,
                             CErrorInfo* pErrorInfo) = 0;
    // One segment of length bytes, last when it completes the object; *pTaken: the bytes the
    // device took of it.
    virtual BOOL WriteSegment(BYTE toggle, BOOL last, const BYTE* pData, DWORD length,
                              DWORD* pTaken, CErrorInfo* pErrorInfo) = 0;
    // "AbortSegmentedTransfer" of the object with the code; whether the device took it.
    virtual BOOL Abort(DWORD abortCode) = 0;

private:
    const CGateway& m_gateway;
    const CDeviceObjectAccess& m_access;
    const SSegmentRules& m_rules;
    const SDeviceCall& m_call;
};
