#pragma once
// The middle class of the translation gateways to the controller "ZUNA2 P" and the drives on its
// CAN networks: it keeps the ORIM2 device commands that its pair gateways reuse and does the
// object access of the family.

#include "virtual/GatewayVCStoDCS.h"

class CGatewayVCStoOrim2 : public CGatewayVCStoDCS
{
public:
    CGatewayVCStoOrim2() = default;
    ~CGatewayVCStoOrim2() override = default;
};
