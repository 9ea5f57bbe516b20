#pragma once
// The middle class of the translation gateways to the drive "ZUNA": it keeps the seventeen ZUNA
// device commands (those of the object transfer in a CObjectTransfer) that its pair gateways reuse
// and does the object access of the family (the hooks of CDeviceObjectAccess), on top of which the
// shared operations and handlers run.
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
#include <memory>

#include "virtual/GatewayVCStoDrive.h"

class CCommand_DCS_Zuna;

class CGatewayVCStoZuna : public CGatewayVCStoDrive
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
    // With the fallback between the transfer modes; the count is that of the last transfer run.
    BOOL ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                    CErrorInfo* pErrorInfo) override;
    // An unsigned write (the signed flag 0).
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                     CErrorInfo* pErrorInfo) override;
    // The devices are told the sign of a written value.
    BOOL WriteValueBytes(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                         BYTE subIndex, const BYTE* pBytes, DWORD width, BOOL isSigned,
                         DWORD* pCount, CErrorInfo* pErrorInfo) override;

    // "save" to 0x1010:01 under a 5000 ms protocol time-out; "load" to 0x1011:01 under 1000 ms.
    BOOL StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                         CErrorInfo* pErrorInfo) override;
    BOOL RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                           CErrorInfo* pErrorInfo) override;

    // ---- ZUNA particulars ----------------------------------------------------------------

    // The write with the flag that the OD transfer hands the device (the object transfer has
    // no place for it).
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, BOOL isSigned,
                     DWORD* pCount, CErrorInfo* pErrorInfo);
    // The mode tried first by the next access.
    LONG CurrentTransferMode() const { return m_transferMode; }

    // The OD transfer, without fallback. *pCount: the bytes stored in the buffer (never more
    // than its limit) or taken by the device (never more than length). A read into a buffer of
    // its own takes room at once for all that the transfer may bring (at most 65535 bytes).
    BOOL ReadODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                              CReadBuffer& buffer, DWORD* pCount, CErrorInfo* pErrorInfo);
    BOOL WriteODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                               const void* pData, DWORD length, BOOL isSigned, DWORD* pCount,
                               CErrorInfo* pErrorInfo);
    // The object transfer, the one that the ZUNA2 uses as well, without fallback.
    BOOL ReadObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                            CReadBuffer& buffer, DWORD* pCount, CErrorInfo* pErrorInfo)
    {
        return ObjectTransfer().ReadObject(call, nodeId, index, subIndex, buffer, pCount,
                                           pErrorInfo);
    }
    BOOL WriteObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                             const void* pData, DWORD length, DWORD* pCount,
                             CErrorInfo* pErrorInfo)
    {
        return ObjectTransfer().WriteObject(call, nodeId, index, subIndex, pData, length,
                                            pCount, pErrorInfo);
    }

    // ---- The wrappers of the OD-transfer commands ----------------------------------------
    // As those of CObjectTransfer. *pWritten: the bytes the device took, *pStored: the bytes
    // copied into the buffer; *pSegmented: whether a next segment is wanted or follows.

    BOOL DCS_WriteODObject(const SDeviceCall& call, WORD nodeId, WORD index, WORD subIndex,
                           const void* pData, WORD length, BOOL isSigned, DWORD* pWritten,
                           BOOL* pSegmented, CErrorInfo* pErrorInfo);
    BOOL DCS_WriteODObjectNextSegment(const SDeviceCall& call, WORD nodeId, const void* pData,
                                      WORD length, BOOL isSigned, DWORD* pWritten,
                                      BOOL* pSegmented, CErrorInfo* pErrorInfo);
    BOOL DCS_ReadODObject(const SDeviceCall& call, WORD nodeId, WORD index, WORD subIndex,
                          void* pBuffer, WORD length, DWORD* pStored, BOOL* pSegmented,
                          CErrorInfo* pErrorInfo);
    BOOL DCS_ReadODObjectNextSegment(const SDeviceCall& call, WORD nodeId, void* pBuffer,
                                     WORD length, DWORD* pStored, BOOL* pSegmented,
                                     CErrorInfo* pErrorInfo);

private:
    // The OD-transfer commands, in member order.
    enum OdCommand : size_t
    {
        k_WriteODObject,
        k_WriteODObjectNextSegment,
        k_ReadODObject,
        k_ReadODObjectNextSegment,
        k_OdCommandCount
    };
    // One transfer of one mode: (mode, device side, count, error info).
    template <class Transfer>
    BOOL WithFallback(const SDeviceCall& call, DWORD* pCount, CErrorInfo* pErrorInfo,
                      Transfer&& transfer);
    CCommandRoot* Od(OdCommand which) const;
    KeptCommand::SRun OdRun(OdCommand which, const SDeviceCall& call) const;
    WORD ReturnedWord(OdCommand which, int index) const;

    LONG m_transferMode = k_ObjectTransfer;
    std::array<std::unique_ptr<CCommand_DCS_Zuna>, k_OdCommandCount> m_odCommands;
};
