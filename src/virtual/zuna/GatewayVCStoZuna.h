#pragma once
// The middle class of the translation gateways to the drive "ZUNA": it keeps the seventeen ZUNA
// device commands that its pair gateways reuse and does the object access of the family (the
// hooks of CDeviceObjectAccess), on top of which the shared operations and handlers run.
//
// A ZUNA moves a whole object in one of two ways: the object transfer (expedited up to 4 bytes,
// segments of up to 59 bytes above; over "CANopen" and "TARLO_RS232") or the first generation's
// OD transfer (segments the device sizes, told whether a value is signed; over "TARLO_RS232"
// only). An access that fails one way is tried once the other way, unless the user aborted,
// and the way that worked is kept for the later accesses on the gateway object. Segmented
// transfers look at the abort flag between segments, and one that ends before the device's
// last segment is concluded with "AbortSegmentedTransfer", so that no lock below stays with the
// thread.

#include <array>
#include <initializer_list>
#include <memory>

#include "virtual/DeviceObjectAccess.h"

class CCommand_DCS_Zuna;

class CGatewayVCStoZuna : public CGatewayVCStoDCS, public CDeviceObjectAccess
{
public:
    // The transfer modes, numbered as the device layer's users know them.
    enum TransferMode : LONG
    {
        k_OdTransfer = 0,
        k_ObjectTransfer = 1
    };

    CGatewayVCStoZuna();
    ~CGatewayVCStoZuna() override;

    // Gives the command's layer parameters below layer 4 to every kept device command.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

    // ---- The hooks of the shared object access -------------------------------------------
    BOOL ResolveAddress(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress* pAddress,
                        CErrorInfo* pErrorInfo) override;
    // With the fallback between the transfer modes; the count is that of the last transfer run.
    BOOL ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, void* pBuffer, DWORD length, DWORD* pCount,
                    CErrorInfo* pErrorInfo) override;
    // An unsigned write (the signed flag 0).
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                     CErrorInfo* pErrorInfo) override;
    // A value whose object holds fewer bytes than the width fails with 0x10000001.
    BOOL ReadValue(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                   BYTE subIndex, void* pValue, DWORD width, CErrorInfo* pErrorInfo) override;
    BOOL WriteValue(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, UINT64 value, DWORD width, BOOL isSigned,
                    CErrorInfo* pErrorInfo) override;

    // NMT 0x81, then the reboot wait when asked (its outcome is not looked at); the result is
    // the NMT command's.
    BOOL ResetNode(const SDeviceCall& call, const SObjectAddress& address, BOOL waitForReboot,
                   CErrorInfo* pErrorInfo) override;
    // "save" to 0x1010:01 under a 5000 ms protocol time-out; "load" to 0x1011:01 under 1000 ms.
    BOOL StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                         CErrorInfo* pErrorInfo) override;
    BOOL RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                           CErrorInfo* pErrorInfo) override;
    // 0x2001:00 through the CAN tables over "CANopen", 0x2002:00 through the RS-232 table over
    // "RS232"; a rate that no table lists is refused with 0x1000000C before anything is written.
    BOOL GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD* pBitrate,
                          CErrorInfo* pErrorInfo) override;
    BOOL SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD bitrate,
                          CErrorInfo* pErrorInfo) override;
    BOOL SendCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId, WORD length,
                      const void* pData, CErrorInfo* pErrorInfo) override;
    BOOL RequestCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId,
                         WORD length, void* pData, CErrorInfo* pErrorInfo) override;
    BOOL ReadCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId, WORD length,
                      void* pData, DWORD timeout, CErrorInfo* pErrorInfo) override;
    BOOL SendNMTService(const SDeviceCall& call, const SObjectAddress& bus, WORD nodeIdentifier,
                        WORD commandSpecifier, CErrorInfo* pErrorInfo) override;
    BOOL SendLSSFrame(const SDeviceCall& call, const SObjectAddress& bus, const void* pData,
                      DWORD length, CErrorInfo* pErrorInfo) override;
    BOOL ReadLSSFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD timeout,
                      void* pData, DWORD length, CErrorInfo* pErrorInfo) override;

    // ---- ZUNA particulars ----------------------------------------------------------------

    // The write with the flag that the OD transfer hands the device (the object transfer has
    // no place for it).
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, BOOL isSigned,
                     DWORD* pCount, CErrorInfo* pErrorInfo);
    // The mode tried first by the next access.
    LONG CurrentTransferMode() const { return m_transferMode; }

    // The transfers of one mode, without fallback. *pCount: the bytes stored in the caller's
    // buffer or taken by the device, never more than length.
    BOOL ReadObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                            void* pBuffer, DWORD length, DWORD* pCount, CErrorInfo* pErrorInfo);
    BOOL ReadODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                              void* pBuffer, DWORD length, DWORD* pCount,
                              CErrorInfo* pErrorInfo);
    BOOL WriteObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                             const void* pData, DWORD length, DWORD* pCount,
                             CErrorInfo* pErrorInfo);
    BOOL WriteODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                               const void* pData, DWORD length, BOOL isSigned, DWORD* pCount,
                               CErrorInfo* pErrorInfo);

    // ---- The wrappers of the kept device commands ----------------------------------------
    // Each resets its command, sets the parameters, executes it on the device handle, copies
    // returned data into the caller's buffer (never more than its size) and the command's error
    // info into the caller's. FALSE without command or manager.

    // *pWritten: the bytes the device took; *pSegmented: whether it wants a next segment.
    BOOL DCS_WriteODObject(const SDeviceCall& call, WORD nodeId, WORD index, WORD subIndex,
                           const void* pData, WORD length, BOOL isSigned, DWORD* pWritten,
                           BOOL* pSegmented, CErrorInfo* pErrorInfo);
    BOOL DCS_WriteODObjectNextSegment(const SDeviceCall& call, WORD nodeId, const void* pData,
                                      WORD length, BOOL isSigned, DWORD* pWritten,
                                      BOOL* pSegmented, CErrorInfo* pErrorInfo);
    // *pStored: the bytes copied into the buffer; *pSegmented: whether more segments follow.
    BOOL DCS_ReadODObject(const SDeviceCall& call, WORD nodeId, WORD index, WORD subIndex,
                          void* pBuffer, WORD length, DWORD* pStored, BOOL* pSegmented,
                          CErrorInfo* pErrorInfo);
    BOOL DCS_ReadODObjectNextSegment(const SDeviceCall& call, WORD nodeId, void* pBuffer,
                                     WORD length, DWORD* pStored, BOOL* pSegmented,
                                     CErrorInfo* pErrorInfo);
    BOOL DCS_WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                         const void* pData, DWORD length, CErrorInfo* pErrorInfo);
    BOOL DCS_InitiateSegmentedWrite(const SDeviceCall& call, BYTE nodeId, WORD index,
                                    BYTE subIndex, DWORD objectLength, CErrorInfo* pErrorInfo);
    // The control byte sent: more << 7 | toggle << 6 | length; *pTaken: the bytes the device took.
    BOOL DCS_SegmentWrite(const SDeviceCall& call, WORD nodeId, BYTE toggle, BOOL more,
                          const void* pData, DWORD length, DWORD* pTaken, CErrorInfo* pErrorInfo);
    // *pReceived: the bytes copied into the buffer.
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
    BOOL DCS_SendCANFrame(const SDeviceCall& call, WORD cobId, WORD length, const void* pData,
                          CErrorInfo* pErrorInfo);
    BOOL DCS_RequestCANFrame(const SDeviceCall& call, WORD cobId, WORD length, void* pData,
                             CErrorInfo* pErrorInfo);
    BOOL DCS_ReadCANFrame(const SDeviceCall& call, WORD cobId, WORD length, DWORD timeout,
                          void* pData, CErrorInfo* pErrorInfo);
    BOOL DCS_SendNMTService(const SDeviceCall& call, WORD nodeIdentifier, WORD commandSpecifier,
                            CErrorInfo* pErrorInfo);
    BOOL DCS_SendLSSFrame(const SDeviceCall& call, const void* pData, DWORD length,
                          CErrorInfo* pErrorInfo);
    BOOL DCS_ReadLSSFrame(const SDeviceCall& call, WORD timeout, void* pData, DWORD length,
                          CErrorInfo* pErrorInfo);

private:
    // The kept device commands, in member order.
    enum KeptCommand : size_t
    {
        k_WriteODObject,
        k_WriteODObjectNextSegment,
        k_WriteObject,
        k_InitiateSegmentedWrite,
        k_SegmentWrite,
        k_ReadODObject,
        k_ReadODObjectNextSegment,
        k_ReadObject,
        k_InitiateSegmentedRead,
        k_SegmentRead,
        k_AbortSegmentedTransfer,
        k_SendCANFrame,
        k_RequestCANFrame,
        k_ReadCANFrame,
        k_SendNMTService,
        k_SendLSSFrame,
        k_ReadLSSFrame,
        k_KeptCommandCount
    };
    // One parameter value of a device command.
    struct SArgument
    {
        int index;
        const void* pData;
        DWORD size;
    };
    // One transfer of one mode: (mode, device side, count, error info).
    template <class Transfer>
    BOOL WithFallback(const SDeviceCall& call, DWORD* pCount, CErrorInfo* pErrorInfo,
                      Transfer&& transfer);

    BOOL Run(KeptCommand which, const SDeviceCall& call, std::initializer_list<SArgument> arguments,
             CErrorInfo* pErrorInfo);
    DWORD CopyReturned(KeptCommand which, int index, void* pBuffer, DWORD capacity);
    WORD ReturnedWord(KeptCommand which, int index);
    CCommandRoot* Kept(KeptCommand which) const;

    // The count zeroed; FALSE with 0x10000001 without manager or bytes.
    BOOL BeginTransfer(const SDeviceCall& call, const void* pBytes, DWORD* pCount,
                       CErrorInfo* pErrorInfo);
    void ConcludeTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex);
    // The device broke the transfer's rules: concluded there, then 0x51000001.
    BOOL FailTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                      CErrorInfo* pErrorInfo);
    // Between segments: with the abort flag set and the abort accepted below, 0x1000000D.
    BOOL AbortedBetweenSegments(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                                CErrorInfo* pErrorInfo);

    LONG m_transferMode = k_ObjectTransfer;
    std::array<std::unique_ptr<CCommand_DCS_Zuna>, k_KeptCommandCount> m_commands;
};
