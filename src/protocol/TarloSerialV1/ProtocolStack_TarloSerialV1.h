#pragma once
// The protocol stack "TARLO_RS232", the first serial protocol: over RS-232 only.

#include "protocol/ProtocolStackFamily.h"

class CProtocolStack_TarloSerialV1 : public CProtocolStackFamily
{
    DECLARE_DYNCREATE(CProtocolStack_TarloSerialV1)

public:
    CProtocolStack_TarloSerialV1();
    CProtocolStackBase* Clone() const override;

private:
    CProtocolStack_TarloSerialV1(const CProtocolStack_TarloSerialV1&) = default;
};
