#pragma once
// The middle class of the translation gateways to the controller "ZUNA P" (ORIM) and the drives
// behind its ports: it keeps the ORIM device commands that its pair gateways reuse and does the
// object access of the family (the hooks of CDeviceObjectAccess), on top of which the shared
// operations and handlers run.
//
// Every object is addressed by a port of the controller and a node: "PLC" falls back to port 1
// for a nonzero node (port 0, the controller itself, for node 0) when no "PortNumber" is given;
// "DRIVE" has no fallback. CAN frames, NMT and LSS go to a named port, without a node. Whole
// objects go expedited up to 4 bytes and segmented above, in segments of up to 127 bytes whose
// control byte carries the length and, on the last segment either way, bit 7; there is no
// toggle. The abort flag is looked at before a segmented transfer and between segments. A
// transfer that ends before the controller's last segment is concluded with
// "AbortSegmentedTransfer".

#include "virtual/GatewayVCStoFamily.h"

class CGatewayVCStoOrim : public CGatewayVCStoFamily
{
public:
    CGatewayVCStoOrim();
    ~CGatewayVCStoOrim() override;

    // ---- The hooks of the shared object access -------------------------------------------
    BOOL ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                    CErrorInfo* pErrorInfo) override;
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                     CErrorInfo* pErrorInfo) override;
    BOOL WriteExpedited(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                        BYTE subIndex, const void* pData, DWORD length,
                        CErrorInfo* pErrorInfo) override;

    // "load" to 0x1011:01 as the store's "save", under a 5000 ms protocol time-out.
    BOOL RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                           CErrorInfo* pErrorInfo) override;

protected:
    // The layer-3 "NodeId" and "PortNumber" of the command, else of the device handle. Without
    // a "PortNumber": port 1 for a nonzero node, else 0, when the pair gateway allows it;
    // otherwise the lookup's failure. For the PLC this is GetNodeIdAndPortNumber; the DRIVE
    // takes the same two lookups without the default port.
    BOOL LookUpAddress(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress& address,
                       CErrorInfo* pErrorInfo) override;
    // The layer-3 "PortNumber" of the command, else of the device handle; no node, no default.
    BOOL LookUpBus(CCommandRoot* pCommand, const SDeviceCall& call, SObjectAddress& bus,
                   CErrorInfo* pErrorInfo) override;

    // Whether a missing "PortNumber" falls back to the node's default port ("PLC") or fails
    // ("DRIVE").
    virtual BOOL PortDefaultsFromNode() const { return TRUE; }

private:
    // The layer-3 "PortNumber" of the command, else of the device handle; 0x1000000C when
    // neither has one and the lookup left no error.
    BOOL GetNamedPort(CCommandRoot* pCommand, const SDeviceCall& call, BYTE* pPortNumber,
                      CErrorInfo* pErrorInfo);

    class CSegments;

    // The kept device commands' roles, as names of this class.
    using enum CKeptCommands::Role;

    BOOL DCS_ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                        BYTE subIndex, void* pBuffer, DWORD length, DWORD* pCount,
                        CErrorInfo* pErrorInfo);
    BOOL DCS_WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                         BYTE subIndex, const void* pData, DWORD length, CErrorInfo* pErrorInfo);
    // Sends abortCode for the object; the result is whether the controller took it.
    BOOL DCS_AbortSegmentedTransfer(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, DWORD abortCode);
};
