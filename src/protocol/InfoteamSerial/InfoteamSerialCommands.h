#pragma once
// The commands of "INFOTEAM SERIAL", as the stack's gateway serves them and the controller's
// device gateway sends them: their ids, and the parameters of the package commands (0x20001,
// 0x20002 and 0x20004): the package header first, then the package's data, or for 0x20002 its
// type, op-code and data and whether the gateway lock is kept; and the indices of their answers.

#include <algorithm>

#include "commands/CommandIds.h"
#include "core/CommandParameterAccess.h"

namespace InfoteamCommand
{
using CommandIds::Ps::k_InfoteamSerialProtocolPackage;
using CommandIds::Ps::k_InfoteamSerialProtocolOperation;
using CommandIds::Ps::k_InfoteamSerialAbortProtocol;
using CommandIds::Ps::k_InfoteamSerialProtocolSendChunk;
using CommandIds::Ps::k_InfoteamSerialProtocolReceiveData;

constexpr int k_PackageSize = 0;
constexpr int k_ChunkSize = 1;
constexpr int k_LastChunkFlag = 2;
constexpr int k_Checksum = 3;
constexpr int k_PackageData = 4;
// 0x20002.
constexpr int k_PackageType = 4;
constexpr int k_OpCode = 5;
constexpr int k_OperationData = 6;
constexpr int k_KeepLock = 7;
// Return parameters.
constexpr int k_ReturnPackageSize = 0;
constexpr int k_ReturnChecksum = 1;
constexpr int k_ReturnPackageData = 2;
constexpr int k_ReturnPackageType = 2;
constexpr int k_ReturnOperationData = 3;

// The "LastChunkFlag" of a package's final chunk.
constexpr BYTE k_LastChunk = 0xFF;

// The header of a package sent whole: one chunk of its size (as far as the field holds it), the
// last; the checksum is left to the gateway, which computes it.
inline void WriteSingleChunkHeader(CCommandRoot& command, DWORD packageSize)
{
    WriteParameter<DWORD>(command, k_PackageSize, packageSize);
    WriteParameter<WORD>(command, k_ChunkSize,
                         static_cast<WORD>(std::min<DWORD>(packageSize, 0xFFFF)));
    WriteParameter<BYTE>(command, k_LastChunkFlag, k_LastChunk);
    WriteParameter<DWORD>(command, k_Checksum, 0);
}
} // namespace InfoteamCommand
