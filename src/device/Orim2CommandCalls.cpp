#include "device/Orim2CommandCalls.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

namespace Orim2Commands
{
namespace
{
constexpr BYTE k_ToggleBit = 0x01;
constexpr BYTE k_LastSegmentBit = 0x02;
// The length of a segment is one byte.
constexpr DWORD k_MaxSegmentLength = 255;

// One parameter value of a device command.
struct SArgument
{
    int index;
    const void* pData;
    DWORD size;
};

bool Ready(const SRun& run)
{
    return run.pCommand && run.pManager;
}

// Resets the command, sets the arguments, executes it and copies its error info; the caller
// then reads the return parameters.
BOOL Run(const SRun& run, std::span<const SArgument> arguments, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    run.pCommand->ResetStatus();
    // An empty value is still a value: a pointer to nothing would leave the parameter as it was.
    static const BYTE k_None = 0;
    for (const SArgument& argument : arguments)
        run.pCommand->SetParameterData(argument.index, argument.size ? argument.pData : &k_None,
                                       argument.size);
    const BOOL result = run.pManager->ExecuteCommand(run.pCommand, run.hDevice, run.hTransaction);
    if (pErrorInfo)
        run.pCommand->GetErrorInfo(pErrorInfo);
    return result;
}

BOOL Run(const SRun& run, std::initializer_list<SArgument> arguments, CErrorInfo* pErrorInfo)
{
    return Run(run, std::span<const SArgument>(arguments.begin(), arguments.size()), pErrorInfo);
}

// Copies at most capacity bytes of a returned byte string; the count copied.
DWORD CopyReturned(const SRun& run, int index, void* pBuffer, DWORD capacity)
{
    if (!pBuffer)
        return 0;
    const DWORD count = std::min(run.pCommand->GetReturnParameterLength(index), capacity);
    if (count > 0)
        run.pCommand->GetReturnParameterData(index, pBuffer, count);
    return count;
}

template <class T> T ReturnedValue(const SRun& run, int index)
{
    T value{};
    CopyReturned(run, index, &value, sizeof(value));
    return value;
}

// The object commands lead with the object's address (parameters 0 to 3), then at most one
// more parameter.
BOOL RunAddressed(const SRun& run, const SAddress& a, const SArgument* pMore,
                  CErrorInfo* pErrorInfo)
{
    const std::array<SArgument, 5> arguments = {
        SArgument{0, &a.networkId, 2}, SArgument{1, &a.nodeId, 1}, SArgument{2, &a.index, 2},
        SArgument{3, &a.subIndex, 1}, pMore ? *pMore : SArgument{}};
    return Run(run, std::span<const SArgument>(arguments.data(), pMore ? 5 : 4), pErrorInfo);
}
} // namespace

BOOL DCS_WriteObject(const SRun& run, const SAddress& address, const void* pData, DWORD length,
                     CErrorInfo* pErrorInfo)
{
    const SArgument more{4, pData, pData ? length : 0};
    return RunAddressed(run, address, &more, pErrorInfo);
}

BOOL DCS_ReadObject(const SRun& run, const SAddress& address, void* pBuffer, DWORD bufferSize,
                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result = RunAddressed(run, address, nullptr, pErrorInfo);
    const DWORD count = CopyReturned(run, 1, pBuffer, bufferSize);
    if (pCount)
        *pCount = count;
    return result;
}

BOOL DCS_InitiateSegmentedRead(const SRun& run, const SAddress& address, DWORD* pObjectLength,
                               CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result = RunAddressed(run, address, nullptr, pErrorInfo);
    if (pObjectLength)
        *pObjectLength = ReturnedValue<DWORD>(run, 1);
    return result;
}

BOOL DCS_InitiateSegmentedWrite(const SRun& run, const SAddress& address, DWORD objectLength,
                                CErrorInfo* pErrorInfo)
{
    const SArgument more{4, &objectLength, 4};
    return RunAddressed(run, address, &more, pErrorInfo);
}

BOOL DCS_SegmentRead(const SRun& run, BYTE toggle, BOOL* pLast, void* pBuffer, DWORD capacity,
                     DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BYTE controlByte = toggle & k_ToggleBit;
    const BYTE dummyByte = 0;
    const BOOL result = Run(run, {{0, &controlByte, 1}, {1, &dummyByte, 1}}, pErrorInfo);
    const DWORD copied = CopyReturned(run, 3, pBuffer, capacity);
    // A length byte that claims more than the segment carried counts what arrived.
    if (pCount)
        *pCount = std::min<DWORD>(ReturnedValue<BYTE>(run, 1), copied);
    if (pLast)
        *pLast = (ReturnedValue<BYTE>(run, 2) & k_LastSegmentBit) ? TRUE : FALSE;
    return result;
}

BOOL DCS_SegmentWrite(const SRun& run, BYTE toggle, BOOL last, const void* pData, DWORD length,
                      DWORD* pWritten, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BYTE count = static_cast<BYTE>(pData ? std::min(length, k_MaxSegmentLength) : 0);
    const BYTE controlByte =
        static_cast<BYTE>((last ? k_LastSegmentBit : 0) | (toggle & k_ToggleBit));
    const BOOL result =
        Run(run, {{0, &count, 1}, {1, &controlByte, 1}, {2, pData, count}}, pErrorInfo);
    if (pWritten)
        *pWritten = ReturnedValue<BYTE>(run, 1);
    return result;
}

BOOL DCS_AbortSegmentedTransfer(const SRun& run, const SAddress& address, DWORD abortCode,
                                CErrorInfo* pErrorInfo)
{
    const SArgument more{4, &abortCode, 4};
    return RunAddressed(run, address, &more, pErrorInfo);
}

BOOL DCS_SendCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, const void* pData,
                      CErrorInfo* pErrorInfo)
{
    return Run(
        run,
        {{0, &networkId, 2}, {1, &cobId, 2}, {2, &length, 2}, {3, pData, pData ? length : 0u}},
        pErrorInfo);
}

BOOL DCS_RequestCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, void* pBuffer,
                         CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result =
        Run(run, {{0, &networkId, 2}, {1, &cobId, 2}, {2, &length, 2}}, pErrorInfo);
    CopyReturned(run, 1, pBuffer, length);
    return result;
}

BOOL DCS_ReadCANFrame(const SRun& run, WORD networkId, WORD cobId, WORD length, void* pBuffer,
                      DWORD timeout, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result = Run(
        run, {{0, &networkId, 2}, {1, &cobId, 2}, {2, &length, 2}, {3, &timeout, 4}}, pErrorInfo);
    CopyReturned(run, 1, pBuffer, length);
    return result;
}

BOOL DCS_SendNMTService(const SRun& run, WORD networkId, BYTE nodeIdentifier,
                        BYTE commandSpecifier, CErrorInfo* pErrorInfo)
{
    return Run(run, {{0, &networkId, 2}, {1, &nodeIdentifier, 1}, {2, &commandSpecifier, 1}},
               pErrorInfo);
}

BOOL DCS_SendLSSFrame(const SRun& run, WORD networkId, const void* pData, DWORD length,
                      CErrorInfo* pErrorInfo)
{
    return Run(run, {{0, &networkId, 2}, {1, pData, pData ? length : 0}}, pErrorInfo);
}

BOOL DCS_ReadLSSFrame(const SRun& run, WORD networkId, WORD timeout, void* pBuffer,
                      DWORD bufferSize, CErrorInfo* pErrorInfo)
{
    if (!Ready(run))
        return FALSE;
    const BOOL result = Run(run, {{0, &networkId, 2}, {1, &timeout, 2}}, pErrorInfo);
    CopyReturned(run, 1, pBuffer, bufferSize);
    return result;
}
} // namespace Orim2Commands
