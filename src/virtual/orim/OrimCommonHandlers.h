#pragma once
// The handlers that "PLC" and "DRIVE" on the controller "ZUNA P" share under the same ids:
// reset, error count, reboot wait, versions and device type, object writes, store and restore,
// raw CAN frames, NMT and the LSS read. Each pair gateway lists this group before its own.

#include "virtual/GatewayVCStoDCS.h"

template <class TGateway>
CommandHandlers<TGateway> OrimCommonHandlers();
