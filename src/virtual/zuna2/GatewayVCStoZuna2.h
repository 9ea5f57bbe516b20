#pragma once
// The middle class of the translation gateways to the drive "ZUNA2": it keeps the
// ZUNA2 device commands that its pair gateways reuse and does the object access of the family.

#include "virtual/GatewayVCStoDCS.h"

class CGatewayVCStoZuna2 : public CGatewayVCStoDCS
{
public:
    CGatewayVCStoZuna2() = default;
    ~CGatewayVCStoZuna2() override = default;
};
