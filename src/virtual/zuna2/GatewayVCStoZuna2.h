#pragma once
// The middle class of the translation gateways to the drive "ZUNA2": it keeps the thirteen ZUNA2
// device commands that its pair gateways reuse (in the object transfer it shares with ZUNA) and
// does the object access of the family (the hooks of CDeviceObjectAccess), on top of which the
// shared operations and handlers run.
//
// Objects of a ZUNA2 are addressed by node id alone and moved by the object transfer
// (CObjectTransfer): expedited up to 4 bytes and segmented above.

#include "virtual/GatewayVCStoDrive.h"

class CCommand_DCS_Zuna2;

class CGatewayVCStoZuna2 : public CGatewayVCStoDrive
{
public:
    CGatewayVCStoZuna2();
    ~CGatewayVCStoZuna2() override;

    // ---- The hooks of the shared object access -------------------------------------------
    BOOL ReadObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                    BYTE subIndex, CReadBuffer& buffer, DWORD* pCount,
                    CErrorInfo* pErrorInfo) override;
    BOOL WriteObject(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                     BYTE subIndex, const void* pData, DWORD length, DWORD* pCount,
                     CErrorInfo* pErrorInfo) override;
    // A value of up to 4 bytes is read as one expedited device command, as the device gives it.
    BOOL ReadValueBytes(const SDeviceCall& call, const SObjectAddress& address, WORD index,
                        BYTE subIndex, void* pValue, DWORD width, DWORD* pCount,
                        CErrorInfo* pErrorInfo) override;

    // "load" to 0x1011:01 (0x1011:04 for the factory values) under a 5000 ms protocol time-out
    // and, over the serial stacks, a 5000 ms device serial time-out. The restore of the user
    // parameters writes the serial time-out back when it could read it.
    BOOL RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                           CErrorInfo* pErrorInfo) override;
    BOOL RestoreFactoryParameters(const SDeviceCall& call, const SObjectAddress& address,
                                  CErrorInfo* pErrorInfo) override;

    // ---- ZUNA2 particulars ---------------------------------------------------------------

    // The device's time-out of the serial interface in use (0x2005:00 on "RS232", 0x2006:00 on
    // "USB", over "TARLO_RS232" and "TARLO SERIAL V2" only), in ms. No error is reported.
    BOOL ReadSerialTimeout(const SDeviceCall& call, BYTE nodeId, DWORD* pValue);
    BOOL WriteSerialTimeout(const SDeviceCall& call, BYTE nodeId, WORD value);

private:
    BOOL Restore(const SDeviceCall& call, const SObjectAddress& address, BYTE subIndex,
                 BOOL writeSerialTimeoutBack, CErrorInfo* pErrorInfo);
    // 0x2005:00 or 0x2006:00 over a serial stack; 0 when none.
    WORD SerialTimeoutObjectOf(const SDeviceCall& call) const;

};
