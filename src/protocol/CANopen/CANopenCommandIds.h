#pragma once
// The command ids of the "CANopen" stack: what its gateway to the interfaces serves and what the
// device gateways send it or, routed through a device, take from it.

#include "core/CoreTypes.h"

enum : DWORD
{
    CMD_INITIATE_SDO_DOWNLOAD = 1,
    CMD_DOWNLOAD_SDO_SEGMENT = 2,
    CMD_INITIATE_SDO_UPLOAD = 3,
    CMD_UPLOAD_SDO_SEGMENT = 4,
    CMD_ABORT_SDO_TRANSFER = 5,
    CMD_NETWORK_INDICATION = 6,
    CMD_SEND_NMT_SERVICE = 16,
    CMD_SEND_CAN_FRAME = 32,
    CMD_REQUEST_CAN_FRAME = 33,
    CMD_READ_CAN_FRAME = 34,
    CMD_SEND_LSS_FRAME = 48,
    CMD_READ_LSS_FRAME = 49,
};
