#pragma once
// The handlers that "PLC" and "DRIVE" on the controller "ZUNA P" share under the same ids besides
// those of every pair gateway (k_CommonGeneralHandlers): the controller's versions and the store.
// Each pair gateway lists this group before its own.

#include "virtual/GatewayVCStoDCS.h"

template <class TGateway>
CommandHandlers<TGateway> OrimCommonHandlers();
