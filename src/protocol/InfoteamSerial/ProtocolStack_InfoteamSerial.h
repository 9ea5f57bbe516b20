#pragma once
// The protocol stack "INFOTEAM SERIAL", the programmable controller's serial protocol: over
// RS-232 only.

#include "protocol/ProtocolStackFamily.h"

class CProtocolStack_InfoteamSerial : public CProtocolStackFamily
{
    DECLARE_DYNCREATE(CProtocolStack_InfoteamSerial)

public:
    CProtocolStack_InfoteamSerial();
    CProtocolStackBase* Clone() const override;

private:
    CProtocolStack_InfoteamSerial(const CProtocolStack_InfoteamSerial&) = default;
};
