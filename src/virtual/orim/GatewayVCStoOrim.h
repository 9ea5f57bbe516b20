#pragma once
// The middle class of the translation gateways to the controller "ZUNA P" and the drives behind
// its ports: it keeps the ORIM device commands that its pair gateways reuse and does the object
// access of the family.

#include "virtual/GatewayVCStoDCS.h"

class CGatewayVCStoOrim : public CGatewayVCStoDCS
{
public:
    CGatewayVCStoOrim() = default;
    ~CGatewayVCStoOrim() override = default;
};
