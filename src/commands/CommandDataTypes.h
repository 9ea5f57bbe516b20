#pragma once
// The object data types under the names the device, protocol stack and interface command tables
// write them with. Only their sources include it: the names stand at file scope.

#include "core/CoreTypes.h"

constexpr DataType BOOLEAN = ODT_BOOLEAN;
constexpr DataType INTEGER32 = ODT_INT32;
constexpr DataType UNSIGNED8 = ODT_UINT8;
constexpr DataType UNSIGNED16 = ODT_UINT16;
constexpr DataType UNSIGNED32 = ODT_UINT32;
constexpr DataType OCTET_STRING = ODT_OCTET_STRING;
