#pragma once
// The middle class of the translation gateways to the drive "ZUNA": it keeps the
// ZUNA device commands that its pair gateways reuse and does the object access of the family.

#include "virtual/GatewayVCStoDCS.h"

class CGatewayVCStoZuna : public CGatewayVCStoDCS
{
public:
    CGatewayVCStoZuna() = default;
    ~CGatewayVCStoZuna() override = default;
};
