#pragma once
// The protocol stack "TARLO SERIAL V2": over USB, HID and RS-232.

#include "protocol/ProtocolStackFamily.h"

class CProtocolStack_TarloSerialV2 : public CProtocolStackFamily
{
    DECLARE_DYNCREATE(CProtocolStack_TarloSerialV2)

public:
    CProtocolStack_TarloSerialV2();
    CProtocolStackBase* Clone() const override;

private:
    CProtocolStack_TarloSerialV2(const CProtocolStack_TarloSerialV2&) = default;
};
