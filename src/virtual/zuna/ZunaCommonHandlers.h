#pragma once
// The handlers that "DRIVE 2" and "DRIVE" on the drive "ZUNA" share under the same ids: device
// reset and errors, the reboot wait, versions and device type, raw object access, restore, raw
// CAN frames, NMT and LSS. Each pair gateway lists this group before its own.

#include "virtual/GatewayVCStoDCS.h"

template <class TGateway>
CommandHandlers<TGateway> ZunaCommonHandlers();
