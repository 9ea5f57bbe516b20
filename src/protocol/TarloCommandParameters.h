#pragma once
// The parameters of the TARLO protocols' frame commands ("Tarlo Serial V1 Protocol", "Tarlo
// Serial V1 SendFrame" and "Tarlo Serial V2 Protocol"): the fields of a request frame, and at the
// same indices those of the answer. The length field is the frame's own: Len-1 in the first
// protocol, Len in the second.

#include <vector>

#include "core/CommandParameterAccess.h"

namespace TarloParameter
{
// The fields of one frame, a request or an answer, as the commands carry them.
struct SFrameFields
{
    BYTE opCode = 0;
    BYTE length = 0;
    std::vector<BYTE> data;
    WORD crc = 0;
};

// The parameter indices; the answer has its fields at the same indices among the return
// parameters.
constexpr int k_OpCode = 0;
constexpr int k_Length = 1;
constexpr int k_Data = 2;
constexpr int k_Crc = 3;
constexpr int k_KeepLock = 4;

// The request's fields as its frame carried them: the length field, the data with its padding
// and the CRC.
inline void WriteBackRequest(CCommandRoot* pCommand, const SFrameFields& request)
{
    WriteParameter<BYTE>(*pCommand, k_Length, request.length);
    pCommand->SetParameterData(k_Data, request.data.data(),
                               static_cast<DWORD>(request.data.size()));
    WriteParameter<WORD>(*pCommand, k_Crc, request.crc);
}

// The answer's fields.
inline void ReturnAnswer(CCommandRoot* pCommand, const SFrameFields& answer)
{
    SetReturn<BYTE>(pCommand, k_OpCode, answer.opCode);
    SetReturn<BYTE>(pCommand, k_Length, answer.length);
    SetReturnOctets(pCommand, k_Data, answer.data);
    SetReturn<WORD>(pCommand, k_Crc, answer.crc);
}
} // namespace TarloParameter
