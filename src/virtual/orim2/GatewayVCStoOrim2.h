#pragma once
// The middle class of the translation gateways to the controller "ZUNA2 P" (ORIM2) and the
// devices on its CAN networks: it keeps the thirteen ORIM2 device commands that its pair gateway
// reuses and does the object access of the family (the hooks of CDeviceObjectAccess), on top of
// which the shared operations and handlers run.
//
// Every object is addressed by a network and a node: network 0 is the controller's own
// dictionary, a nonzero network a node on that CAN network of the controller, which routes the
// access. Whole objects go expedited up to 4 bytes and segmented above, in segments of up to 255
// bytes; a read of unknown length first tries an expedited read, which a long object answers with
// "Segmented Transfer Required" and its length. The abort flag is looked at before a segmented
// transfer and between segments. A transfer that ends before the device's last segment is
// concluded with "AbortSegmentedTransfer", so that no lock of the layers below stays with the
// thread.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "device/Orim2CommandCalls.h"
#include "virtual/GatewayVCStoFamily.h"

class CGatewayVCStoOrim2 : public CGatewayVCStoFamily
{
public:
    CGatewayVCStoOrim2();
    ~CGatewayVCStoOrim2() override;

    // ---- The hooks of the shared object access -------------------------------------------
    // Up to the buffer's limit: 1 to 4 bytes expedited; otherwise the expedited try, then
    // segments until the device's last one or a full buffer.
    BOOL ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                    CErrorInfo* pErrorInfo) override;
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                     CErrorInfo* pErrorInfo) override;
    BOOL WriteExpedited(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                        BYTE subIndex, const void* pData, DWORD length,
                        CErrorInfo* pErrorInfo) override;
    BOOL ReadValueBytes(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                        BYTE subIndex, void* pValue, DWORD width, DWORD* pCount,
                        CErrorInfo* pErrorInfo) override;
    // The whole object, into a buffer of its own length; when that fails, up to 99 bytes. The
    // text ends at its first zero byte.
    BOOL ReadString(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, std::string* pText, CErrorInfo* pErrorInfo) override;

    // "load" to 0x1011:01 under a 5000 ms protocol time-out and a 5000 ms device communication
    // time-out, both set back afterwards (the device's only when it could be read).
    BOOL RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                           CErrorInfo* pErrorInfo) override;
    // "load" to 0x1011:04 under the same time-outs; only the protocol time-out is set back.
    BOOL RestoreFactoryParameters(const SDeviceCall& call, const SObjectAddress& address,
                                  CErrorInfo* pErrorInfo) override;
    // 0x2001:00 through the full CAN table over "CANopen", 0x2002:00 through the RS-232 table
    // over "TARLO SERIAL V2" on "RS232"; any other pairing fails without an error. A rate that
    // no table lists is refused with 0x1000000C before anything is written.
    BOOL GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD* pBitrate,
                          CErrorInfo* pErrorInfo) override;
    BOOL SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address, DWORD bitrate,
                          CErrorInfo* pErrorInfo) override;

    // ---- ORIM2 particulars ---------------------------------------------------------------

    // The whole object into *pData, which takes the length the device declares (refused above
    // 16 MiB with 0x51000001). *pCount (may be null): the bytes read.
    BOOL ReadWholeObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                         BYTE subIndex, std::vector<BYTE>* pData, DWORD* pCount,
                         CErrorInfo* pErrorInfo);
    // After a program-control command: every 500 ms a read of 0x1001:00 until it answers, then
    // 500 ms more; FALSE once the time-out has passed (at once for 0) with the last read's error.
    BOOL WaitForDeviceResponse(const SDeviceCall& call, const SObjectAddress& address,
                               DWORD timeout, CErrorInfo* pErrorInfo);
    // The device's communication time-out over the stack in use (0x2007:00 over "CANopen",
    // 0x2005:00 or 0x2006:00 over "TARLO SERIAL V2" on "RS232" or "USB"), in ms. No error is
    // reported.
    BOOL ReadCommunicationTimeout(const SDeviceCall& call, const SObjectAddress& address,
                                  DWORD* pValue);
    BOOL WriteCommunicationTimeout(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD value);

protected:
    // The address of a command's objects: GetNetworkAndNodeId.
    BOOL LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress& address,
                       CErrorInfo* pErrorInfo) override;
    // The network of CAN frames, NMT and LSS: GetNetworkId.
    BOOL LookUpBus(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress& bus,
                   CErrorInfo* pErrorInfo) override;

private:
    // From the command's layer-3 "RemoteNodeId" with "RemoteNetworkId", else its "NodeId" on
    // network 0, else the same names of the device handle. No error is left on success;
    // 0x1000000C, the outputs untouched, when none gives a node.
    BOOL GetNetworkAndNodeId(CCommandRoot* pCommand, const SDeviceCall& call, WORD* pNetworkId,
                             BYTE* pNodeId, CErrorInfo* pErrorInfo);
    // "RemoteNetworkId" of the command, else of the device handle, else 0.
    BOOL GetNetworkId(CCommandRoot* pCommand, const SDeviceCall& call, WORD* pNetworkId,
                      CErrorInfo* pErrorInfo);
    // The controller's object address, as its device commands take it.
    using SAddress = Orim2Commands::SAddress;

    class CSegments;

    // The kept device commands' roles, as names of this class. One runs as
    // DCS_X(Kept(k_X, call), ...), the calls of Orim2CommandCalls.h.
    using enum CKeptCommands::Role;

    // The objects of the stack and interface the device handle runs on; 0 where it has none.
    struct SProtocolObjects
    {
        WORD communicationTimeout = 0;
        WORD bitrate = 0;
        BOOL canTable = FALSE;
    };

    Orim2Commands::SRun Kept(CKeptCommands::Role which, const SDeviceCall& call) const;

    // The read of any length into the buffer, up to its limit; whole: the object as long as the
    // device declares it (refused above 16 MiB), into a buffer of its own whose limit is that.
    // An object longer than a buffer of 1 to 4 bytes fails with longObjectCode.
    BOOL Read(const SDeviceCall& call, const Orim2Commands::SAddress& address, CReadBuffer& buffer,
              bool whole, DWORD longObjectCode, DWORD* pCount, CErrorInfo* pErrorInfo);
    // The expedited read into a caller's buffer of 1 to 4 bytes; the device's start of a
    // segmented transfer is concluded and the read fails with longObjectCode.
    BOOL ReadExpedited(const SDeviceCall& call, const Orim2Commands::SAddress& address,
                       BYTE* pBuffer, DWORD size, DWORD longObjectCode, DWORD* pCount,
                       CErrorInfo* pErrorInfo);
    BOOL Restore(const SDeviceCall& call, const SObjectAddress& address, BYTE subIndex,
                 BOOL writeTimeoutBack, CErrorInfo* pErrorInfo);
    SProtocolObjects ProtocolObjectsOf(const SDeviceCall& call) const;
};
