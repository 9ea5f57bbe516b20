#pragma once
// The parameters of the TARLO protocols' frame commands ("Tarlo Serial V1 Protocol", "Tarlo
// Serial V1 SendFrame" and "Tarlo Serial V2 Protocol"): the fields of a request frame, and at the
// same indices those of the answer. The length field is the frame's own: Len-1 in the first
// protocol, Len in the second.

namespace TarloParameter
{
constexpr int k_OpCode = 0;
constexpr int k_Length = 1;
constexpr int k_Data = 2;
constexpr int k_Crc = 3;
constexpr int k_KeepLock = 4;
} // namespace TarloParameter
