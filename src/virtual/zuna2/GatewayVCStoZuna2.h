#pragma once
// The middle class of the translation gateways to the drive "ZUNA2": it keeps the thirteen ZUNA2
// device commands that its pair gateways reuse and does the object access of the family (the
// hooks of CDeviceObjectAccess), on top of which the shared operations and handlers run.
//
// Objects of a ZUNA2 are addressed by node id alone. Whole objects go expedited up to 4 bytes and
// segmented above, with the abort flag looked at between segments; a segmented transfer that ends
// before the device's last segment is concluded with "AbortSegmentedTransfer", so that no lock of
// the layers below stays with the thread.

#include <array>
#include <memory>

#include "virtual/DeviceObjectAccess.h"

class CCommand_DCS_Zuna2;

class CGatewayVCStoZuna2 : public CGatewayVCStoDCS, public CDeviceObjectAccess
{
public:
    CGatewayVCStoZuna2();
    ~CGatewayVCStoZuna2() override;

    // Gives the command's layer parameters below layer 4 to every kept device command.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

    // ---- The hooks of the shared object access -------------------------------------------
    BOOL ResolveAddress(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress* pAddress,
                        CErrorInfo* pErrorInfo) override;
    BOOL ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, void* pBuffer, DWORD length, DWORD* pCount,
                    CErrorInfo* pErrorInfo) override;
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                     CErrorInfo* pErrorInfo) override;
    BOOL ReadValue(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                   BYTE subIndex, void* pValue, DWORD width, CErrorInfo* pErrorInfo) override;
    BOOL WriteValue(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, UINT64 value, DWORD width, BOOL isSigned,
                    CErrorInfo* pErrorInfo) override;

    // NMT 0x81 under a 100 ms protocol time-out, a 100 ms pause, then the reboot wait when asked
    // (its outcome is not looked at); the result is the NMT command's.
    BOOL ResetNode(const SDeviceCall& call, const SObjectAddress& address, BOOL waitForReboot,
                   CErrorInfo* pErrorInfo) override;
    // "save" to 0x1010:01 under a 5000 ms protocol time-out.
    BOOL StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                         CErrorInfo* pErrorInfo) override;
    // "load" to 0x1011:01 (0x1011:04 for the factory values) under a 5000 ms protocol time-out
    // and, over the serial stacks, a 5000 ms device serial time-out. The restore of the user
    // parameters writes the serial time-out back when it could read it.
    BOOL RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                           CErrorInfo* pErrorInfo) override;
    BOOL RestoreFactoryParameters(const SDeviceCall& call, const SObjectAddress& address,
                                  CErrorInfo* pErrorInfo) override;
    // 0x2001:00 through the CAN tables over "CANopen", 0x2002:00 through the RS-232 table over
    // "RS232"; any other pairing fails without an error. A rate that no table lists is refused
    // with 0x1000000C before anything is written.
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

    // ---- ZUNA2 particulars ---------------------------------------------------------------

    // The device's time-out of the serial interface in use (0x2005:00 on "RS232", 0x2006:00 on
    // "USB", over "TARLO_RS232" and "TARLO SERIAL V2" only), in ms. No error is reported.
    BOOL ReadSerialTimeout(const SDeviceCall& call, BYTE nodeId, DWORD* pValue);
    BOOL WriteSerialTimeout(const SDeviceCall& call, BYTE nodeId, WORD value);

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
        k_WriteObject,
        k_InitiateSegmentedWrite,
        k_SegmentWrite,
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
    // Resets the kept command, sets the arguments, executes it and copies its error info; the
    // caller then reads its return parameters. FALSE without command or manager.
    BOOL Run(KeptCommand which, const SDeviceCall& call, std::initializer_list<SArgument> arguments,
             CErrorInfo* pErrorInfo);
    // Copies at most capacity bytes of a returned byte string; the count copied.
    DWORD CopyReturned(KeptCommand which, int index, void* pBuffer, DWORD capacity);
    CCommandRoot* Kept(KeptCommand which) const;

    // The count zeroed; FALSE with 0x10000001 without manager or bytes.
    BOOL BeginTransfer(const SDeviceCall& call, const void* pBytes, DWORD* pCount,
                       CErrorInfo* pErrorInfo);
    // A transfer that ends before the device's last segment is told so at the device.
    void ConcludeTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex);
    // The device broke the transfer's rules: concluded there, then 0x51000001.
    BOOL FailTransfer(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                      CErrorInfo* pErrorInfo);
    // Between segments: with the abort flag set and the abort accepted below, 0x1000000D.
    BOOL AbortedBetweenSegments(const SDeviceCall& call, BYTE nodeId, WORD index, BYTE subIndex,
                                CErrorInfo* pErrorInfo);

    BOOL Restore(const SDeviceCall& call, const SObjectAddress& address, BYTE subIndex,
                 BOOL writeSerialTimeoutBack, CErrorInfo* pErrorInfo);
    // 0x2005:00 or 0x2006:00 over a serial stack; 0 when none.
    WORD SerialTimeoutObjectOf(const SDeviceCall& call) const;

    std::array<std::unique_ptr<CCommand_DCS_Zuna2>, k_KeptCommandCount> m_commands;
};
