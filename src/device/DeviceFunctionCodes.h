#pragma once
// The function codes (the low 16 bits of a device command id) that the drive family's
// operations carry in every family that has them; each gateway adds its family's own.

#include "core/CoreTypes.h"

enum : WORD
{
    FC_SEND_NMT_SERVICE = 0x0E,
    FC_READ_OBJECT = 0x10,
    FC_WRITE_OBJECT = 0x11,
    FC_INITIATE_SEGMENTED_READ = 0x12,
    FC_INITIATE_SEGMENTED_WRITE = 0x13,
    FC_SEGMENT_READ = 0x14,
    FC_SEGMENT_WRITE = 0x15,
    FC_ABORT_SEGMENTED_TRANSFER = 0x16,
    FC_SEND_CAN_FRAME = 0x20,
    FC_REQUEST_CAN_FRAME = 0x21,
    FC_READ_CAN_FRAME = 0x22,
    FC_SEND_LSS_FRAME = 0x30,
    FC_READ_LSS_FRAME = 0x31,
};
