#pragma once
// The object transfer that the drives ZUNA2 and ZUNA share: whole objects expedited up to 4
// bytes and segmented above (segments of at most 59 bytes when writing, later ones no larger
// than what the device took of the one before), the abort flag looked at between segments, and
// a transfer that ends before the device's last segment concluded with
// "AbortSegmentedTransfer" (but one that an abort ended), so that no lock of the layers below
// stays with the thread. A device that takes more than it was sent, or whose segment moves
// nothing yet does not end the transfer, gets an abort and 0x51000001. Counts are of the bytes
// stored in or taken from the caller's buffer. The segments run through the loop of every
// family (CSegmentedTransfer).
//
// The two families' device commands of this transfer have the same parameters; each middle
// class keeps its own (of its command class, with its ids), which this object runs on the
// device handle of the call.

#include "virtual/DeviceObjectAccess.h"
#include "virtual/KeptCommands.h"

class CObjectTransfer
{
public:
    // The gateway's abort flag and the access's error producer apply to every transfer; the
    // commands are the gateway's, which outlive this object.
    CObjectTransfer(CGateway& gateway, CDeviceObjectAccess& access, const CKeptCommands& kept);
    ~CObjectTransfer();
    CObjectTransfer(const CObjectTransfer&) = delete;
    CObjectTransfer& operator=(const CObjectTransfer&) = delete;

    // The whole object; *pCount (may be null) receives the bytes stored or taken, never more
    // than the buffer's limit (the length written). 0x10000001 without manager or buffer, or
    // when a buffer of its own cannot grow.
    BOOL ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                    CReadBuffer& buffer, DWORD* pCount, CErrorInfo* pErrorInfo);
    BOOL WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                     const void* pData, DWORD length, DWORD* pCount, CErrorInfo* pErrorInfo);

    // The end of a segmented transfer, also for the families' other transfers.
    // The count zeroed; FALSE with 0x10000001 without manager or bytes.
    BOOL BeginTransfer(const SDeviceCall& call, bool hasBytes, DWORD* pCount, CErrorInfo* pErrorInfo);
    // A transfer that ends before the device's last segment is told so at the device.
    void ConcludeTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex);
    // The device broke the transfer's rules: concluded there, then 0x51000001.
    BOOL FailTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                      CErrorInfo* pErrorInfo);
    // Between segments: with the abort flag set and the abort accepted below, 0x1000000D.
    BOOL AbortedBetweenSegments(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                                CErrorInfo* pErrorInfo);

    // ---- The wrappers of the kept device commands ----------------------------------------
    // Each resets its command, sets the parameters, executes it on the device handle, copies
    // returned data into the caller's buffer (never more than its size) and the command's error
    // info into the caller's. FALSE without command or manager.

    BOOL DCS_WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                         const void* pData, DWORD length, CErrorInfo* pErrorInfo);
    BOOL DCS_InitiateSegmentedWrite(const SDeviceCall& call, BYTE nodeId, WORD index,
                                    BYTE subIndex, DWORD objectLength, CErrorInfo* pErrorInfo);
    // The control byte sent: more << 7 | toggle << 6 | length; *pTaken: the bytes the device took.
    BOOL DCS_SegmentWrite(const SDeviceCall& call, WORD nodeId, BYTE toggle, BOOL more,
                          const void* pData, DWORD length, DWORD* pTaken, CErrorInfo* pErrorInfo);
    // *pReceived (may be null): the bytes copied into the buffer.
    BOOL DCS_ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                        void* pBuffer, DWORD length, DWORD* pReceived, CErrorInfo* pErrorInfo);
    BOOL DCS_InitiateSegmentedRead(const SDeviceCall& call, BYTE nodeId, WORD index,
                                   BYTE subIndex, CErrorInfo* pErrorInfo);
    // The control byte sent: toggle << 6. From the answer's: *pLength its data bytes (bits 0-5),
    // *pMore whether more segments follow (bit 7); *pCopied the bytes copied into the buffer.
    BOOL DCS_SegmentRead(const SDeviceCall& call, WORD nodeId, BYTE toggle, void* pBuffer,
                         DWORD capacity, DWORD* pLength, BOOL* pMore, DWORD* pCopied,
                         CErrorInfo* pErrorInfo);
    BOOL DCS_AbortSegmentedTransfer(const SDeviceCall& call, WORD nodeId, WORD index,
                                    BYTE subIndex, DWORD abortCode, CErrorInfo* pErrorInfo);

private:
    class CSegments;

    // The kept commands' roles, as names of this class.
    using enum CKeptCommands::Role;

    CGateway& m_gateway;
    CDeviceObjectAccess& m_access;
    const CKeptCommands& m_kept;
};
