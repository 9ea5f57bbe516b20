#pragma once
// The parameters of the TARLO protocols' frame commands ("Tarlo Serial V1 Protocol", "Tarlo
// Serial V1 SendFrame" and "Tarlo Serial V2 Protocol"): the fields of a request frame, and at the
// same indices those of the answer. The length field is the frame's own: Len-1 in the first
// protocol, Len in the second.

#include <vector>

#include "core/CommandParameterAccess.h"

namespace TarloParameter
{
constexpr int k_OpCode = 0;
constexpr int k_Length = 1;
constexpr int k_Data = 2;
constexpr int k_Crc = 3;
constexpr int k_KeepLock = 4;

// The request's fields as its frame carried them: the length field, the data with its padding
// and the CRC.
inline void WriteBackRequest(CCommandRoot* pCommand, BYTE length, const std::vector<BYTE>& data,
                             WORD crc)
{
    WriteParameter<BYTE>(*pCommand, k_Length, length);
    pCommand->SetParameterData(k_Data, data.data(), static_cast<DWORD>(data.size()));
    WriteParameter<WORD>(*pCommand, k_Crc, crc);
}

// The answer's fields.
inline void ReturnAnswer(CCommandRoot* pCommand, BYTE opCode, BYTE length,
                         const std::vector<BYTE>& data, WORD crc)
{
    SetReturn<BYTE>(pCommand, k_OpCode, opCode);
    SetReturn<BYTE>(pCommand, k_Length, length);
    SetReturnOctets(pCommand, k_Data, data);
    SetReturn<WORD>(pCommand, k_Crc, crc);
}
} // namespace TarloParameter
