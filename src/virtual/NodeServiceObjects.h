#pragma once
// The objects and the NMT service through which the drives and controllers reset a node and
// store and restore its parameters, the same in every family's dictionary.

#include "platform/Types.h"

namespace NodeServiceObjects
{
inline constexpr BYTE k_NmtResetNode = 0x81;
inline constexpr WORD k_StoreIndex = 0x1010;
inline constexpr WORD k_RestoreIndex = 0x1011;
// The sub-indices of all parameters and of the factory values (restore only).
inline constexpr BYTE k_AllSubIndex = 0x01;
inline constexpr BYTE k_FactorySubIndex = 0x04;
} // namespace NodeServiceObjects
