#pragma once
// Layer ids, command states and parameter type codes shared by every layer.

#include "platform/Types.h"

// The layer a command, a layer object or an error producer belongs to.
using LayerId = int32_t;
constexpr LayerId NO_LAYER = 0;
constexpr LayerId INTERFACE_LAYER = 1;
constexpr LayerId PROTOCOL_STACK_LAYER = 2;
constexpr LayerId DEVICE_COMMAND_SET_LAYER = 3;
constexpr LayerId VIRTUAL_COMMAND_SET_LAYER = 4;

using CommandStatus = int32_t;
constexpr CommandStatus COMMAND_IDLE = 0;
constexpr CommandStatus COMMAND_SUCCESSFUL = 1;
constexpr CommandStatus COMMAND_FAILED = 2;

// Parameter type codes: the data-type numbers of CiA 301.
using DataType = int32_t;
constexpr DataType ODT_UNKNOWN = 0;
constexpr DataType ODT_BOOLEAN = 1;        // held as a 4-byte BOOL
constexpr DataType ODT_INT8 = 2;
constexpr DataType ODT_INT16 = 3;
constexpr DataType ODT_INT32 = 4;
constexpr DataType ODT_UINT8 = 5;
constexpr DataType ODT_UINT16 = 6;
constexpr DataType ODT_UINT32 = 7;
constexpr DataType ODT_FLOAT = 8;
constexpr DataType ODT_VISIBLE_STRING = 9; // variable length
constexpr DataType ODT_OCTET_STRING = 10;  // variable length
constexpr DataType ODT_INT64 = 21;
constexpr DataType ODT_UINT64 = 27;
