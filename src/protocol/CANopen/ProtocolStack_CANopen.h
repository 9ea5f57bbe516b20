#pragma once
// The protocol stack "CANopen": over the CAN adapters, and routed through a device acting as
// CAN gateway.

#include "protocol/ProtocolStackFamily.h"

class CProtocolStack_CANopen : public CProtocolStackFamily
{
    DECLARE_DYNCREATE(CProtocolStack_CANopen)

public:
    CProtocolStack_CANopen();
    CProtocolStackBase* Clone() const override;

private:
    CProtocolStack_CANopen(const CProtocolStack_CANopen&) = default;
};
