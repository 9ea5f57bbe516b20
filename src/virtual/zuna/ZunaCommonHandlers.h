#pragma once
// The handlers that "DRIVE 2" and "DRIVE" on the drive "ZUNA" share under the same ids besides
// those of every pair gateway (k_CommonGeneralHandlers): the fault reset, the error code, the
// versions, the object read and the LSS send. Each pair gateway lists this group before its own.

#include "virtual/GatewayVCStoDCS.h"

template <class TGateway>
CommandHandlers<TGateway> ZunaCommonHandlers();
