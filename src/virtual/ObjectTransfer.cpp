#include "virtual/ObjectTransfer.h"

#include <algorithm>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"

namespace
{
constexpr DWORD k_ExpeditedLimit = 4;
// The first segment of a write offers at most this much; later ones no more than the device
// took of the one before.
constexpr DWORD k_FirstWriteSegmentLimit = 59;
constexpr BYTE k_SegmentLengthMask = 0x3F;
constexpr BYTE k_SegmentToggleBit = 0x40;
constexpr BYTE k_SegmentMoreBit = 0x80;
constexpr DWORD k_AbortCodeByUser = 0xFFFFFFFF;
} // namespace

CObjectTransfer::CObjectTransfer(CGateway& gateway, CDeviceObjectAccess& access,
                                 Commands commands)
    : m_gateway(gateway), m_access(access), m_commands(std::move(commands))
{
}

CObjectTransfer::~CObjectTransfer() = default;

BOOL CObjectTransfer::ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                           BYTE subIndex, void* pBuffer, DWORD length,
                                           DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(call, pBuffer, pCount, pErrorInfo))
        return FALSE;
    if (length <= k_ExpeditedLimit)
    {
        // Read aside: the answer of a failed read (an error's value field, such as the length of
        // an object that must be read in segments) is not the caller's data.
        std::array<BYTE, k_ExpeditedLimit> value{};
        DWORD received = 0;
        if (!DCS_ReadObject(call, nodeId, index, subIndex, value.data(), length, &received,
                            pErrorInfo))
            return FALSE;
        // The count is what came, which may be less than asked for.
        std::copy_n(value.begin(), received, static_cast<BYTE*>(pBuffer));
        if (pCount)
            *pCount = received;
        return TRUE;
    }
    if (m_gateway.IsAborted())
    {
        m_access.RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
        return FALSE;
    }
    if (!DCS_InitiateSegmentedRead(call, nodeId, index, subIndex, pErrorInfo))
        return FALSE;

    BYTE* pPosition = static_cast<BYTE*>(pBuffer);
    DWORD total = 0;
    DWORD remaining = length;
    BYTE toggle = 0;
    BOOL ended = FALSE;
    BOOL result = TRUE;
    while (!ended && remaining > 0)
    {
        if (AbortedBetweenSegments(call, nodeId, index, subIndex, pErrorInfo))
            return FALSE;
        DWORD segmentLength = 0;
        DWORD copied = 0;
        BOOL more = FALSE;
        result = DCS_SegmentRead(call, nodeId, toggle, pPosition, remaining, &segmentLength,
                                 &more, &copied, pErrorInfo);
        if (!result)
            break;
        if (segmentLength == 0 && more)
        {
            // No progress and no end: the loop would never finish.
            if (pCount)
                *pCount = total;
            return FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        // Only what went into the buffer counts.
        const DWORD stored = std::min(segmentLength, copied);
        total += stored;
        pPosition += stored;
        remaining -= stored;
        toggle ^= 1;
        ended = !more;
    }
    // A full buffer (still success) or a failure before the device's last segment.
    if (!ended)
        ConcludeTransfer(call, nodeId, index, subIndex);
    if (pCount)
        *pCount = total;
    return result;
}

BOOL CObjectTransfer::WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                            BYTE subIndex, const void* pData, DWORD length,
                                            DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(call, pData, pCount, pErrorInfo))
        return FALSE;
    if (length <= k_ExpeditedLimit)
    {
        if (!DCS_WriteObject(call, nodeId, index, subIndex, pData, length, pErrorInfo))
            return FALSE;
        if (pCount)
            *pCount = length;
        return TRUE;
    }
    if (m_gateway.IsAborted())
    {
        m_access.RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
        return FALSE;
    }
    if (!DCS_InitiateSegmentedWrite(call, nodeId, index, subIndex, length, pErrorInfo))
        return FALSE;

    const BYTE* pPosition = static_cast<const BYTE*>(pData);
    DWORD total = 0;
    DWORD remaining = length;
    DWORD offered = std::min(length, k_FirstWriteSegmentLimit);
    BOOL more = offered < remaining;
    BYTE toggle = 0;
    BOOL result = TRUE;
    BOOL concluded = FALSE;
    do
    {
        if (AbortedBetweenSegments(call, nodeId, index, subIndex, pErrorInfo))
            return FALSE;
        DWORD taken = 0;
        result = DCS_SegmentWrite(call, nodeId, toggle, more, pPosition, offered, &taken,
                                  pErrorInfo);
        if (!result)
            break;
        if (taken == 0 || taken > offered)
        {
            // Taking nothing never ends; taking more than was sent would move past the data.
            if (pCount)
                *pCount = total;
            return FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        concluded = !more && taken == offered;
        total += taken;
        pPosition += taken;
        remaining -= taken;
        toggle ^= 1;
        offered = std::min({remaining, taken, k_FirstWriteSegmentLimit});
        more = offered < remaining;
    } while (total < length);
    if (!concluded)
        ConcludeTransfer(call, nodeId, index, subIndex);
    if (pCount)
        *pCount = total;
    return result;
}

BOOL CObjectTransfer::BeginTransfer(const SDeviceCall& call, const void* pBytes, DWORD* pCount,
                                      CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (call.pManager && pBytes)
        return TRUE;
    m_access.RaiseError(k_Error_Internal, pErrorInfo);
    return FALSE;
}

void CObjectTransfer::ConcludeTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                         BYTE subIndex)
{
    DCS_AbortSegmentedTransfer(call, nodeId, index, subIndex, k_AbortCodeByUser, nullptr);
}

BOOL CObjectTransfer::FailTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                     BYTE subIndex, CErrorInfo* pErrorInfo)
{
    ConcludeTransfer(call, nodeId, index, subIndex);
    m_access.RaiseError(k_Error_DeviceLayer_BadDataSizeReceived, pErrorInfo);
    return FALSE;
}

BOOL CObjectTransfer::AbortedBetweenSegments(const SDeviceCall& call, BYTE nodeId, WORD index,
                                               BYTE subIndex, CErrorInfo* pErrorInfo)
{
    // An abort that does not reach the device leaves the transfer going on.
    if (!m_gateway.IsAborted() ||
        !DCS_AbortSegmentedTransfer(call, nodeId, index, subIndex, k_AbortCodeByUser, nullptr))
        return FALSE;
    m_access.RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
    return TRUE;
}

BOOL CObjectTransfer::Run(CCommandRoot* pCommand, const SDeviceCall& call,
                          std::initializer_list<SArgument> arguments, CErrorInfo* pErrorInfo)
{
    if (!pCommand || !call.pManager)
        return FALSE;
    pCommand->ResetStatus();
    for (const SArgument& argument : arguments)
        pCommand->SetParameterData(argument.index, argument.pData, argument.size);
    const BOOL result = call.pManager->ExecuteCommand(pCommand, call.hDevice, call.hTransaction);
    if (pErrorInfo)
        pCommand->GetErrorInfo(pErrorInfo);
    return result;
}

DWORD CObjectTransfer::CopyReturned(CCommandRoot* pCommand, int index, void* pBuffer,
                                    DWORD capacity)
{
    if (!pCommand || !pBuffer)
        return 0;
    const DWORD count = std::min(pCommand->GetReturnParameterLength(index), capacity);
    if (count > 0)
        pCommand->GetReturnParameterData(index, pBuffer, count);
    return count;
}

BOOL CObjectTransfer::DCS_WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                        BYTE subIndex, const void* pData, DWORD length,
                                        CErrorInfo* pErrorInfo)
{
    return Run(Command(k_WriteObject), call,
               {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, pData, length},
                {4, &length, 4}},
               pErrorInfo);
}

BOOL CObjectTransfer::DCS_InitiateSegmentedWrite(const SDeviceCall& call, BYTE nodeId,
                                                   WORD index, BYTE subIndex, DWORD objectLength,
                                                   CErrorInfo* pErrorInfo)
{
    return Run(Command(k_InitiateSegmentedWrite), call,
               {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, &objectLength, 4}},
               pErrorInfo);
}

BOOL CObjectTransfer::DCS_SegmentWrite(const SDeviceCall& call, WORD nodeId, BYTE toggle,
                                         BOOL more, const void* pData, DWORD length,
                                         DWORD* pTaken, CErrorInfo* pErrorInfo)
{
    const BYTE controlByte = static_cast<BYTE>((more ? k_SegmentMoreBit : 0) |
                                               ((toggle & 1) ? k_SegmentToggleBit : 0) |
                                               (length & k_SegmentLengthMask));
    const BOOL result = Run(Command(k_SegmentWrite), call,
                            {{0, &nodeId, 2}, {1, &controlByte, 1}, {2, pData, length}},
                            pErrorInfo);
    BYTE answered = 0;
    CopyReturned(Command(k_SegmentWrite), 1, &answered, 1);
    if (pTaken)
        *pTaken = answered & k_SegmentLengthMask;
    return result;
}

BOOL CObjectTransfer::DCS_ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                       BYTE subIndex, void* pBuffer, DWORD length,
                                       DWORD* pReceived, CErrorInfo* pErrorInfo)
{
    const BOOL result =
        Run(Command(k_ReadObject), call,
            {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, &length, 4}}, pErrorInfo);
    const DWORD received = CopyReturned(Command(k_ReadObject), 1, pBuffer, length);
    if (pReceived)
        *pReceived = received;
    return result;
}

BOOL CObjectTransfer::DCS_InitiateSegmentedRead(const SDeviceCall& call, BYTE nodeId, WORD index,
                                                BYTE subIndex, CErrorInfo* pErrorInfo)
{
    return Run(Command(k_InitiateSegmentedRead), call,
               {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}}, pErrorInfo);
}

BOOL CObjectTransfer::DCS_SegmentRead(const SDeviceCall& call, WORD nodeId, BYTE toggle,
                                      void* pBuffer, DWORD capacity, DWORD* pLength, BOOL* pMore,
                                      DWORD* pCopied, CErrorInfo* pErrorInfo)
{
    const BYTE controlByte = (toggle & 1) ? k_SegmentToggleBit : 0;
    const BYTE dummyByte = 0;
    const BOOL result =
        Run(Command(k_SegmentRead), call,
            {{0, &nodeId, 2}, {1, &controlByte, 1}, {2, &dummyByte, 1}}, pErrorInfo);
    BYTE answered = 0;
    CopyReturned(Command(k_SegmentRead), 1, &answered, 1);
    const DWORD copied = CopyReturned(Command(k_SegmentRead), 2, pBuffer, capacity);
    if (pLength)
        *pLength = answered & k_SegmentLengthMask;
    if (pMore)
        *pMore = (answered & k_SegmentMoreBit) ? TRUE : FALSE;
    if (pCopied)
        *pCopied = copied;
    return result;
}

BOOL CObjectTransfer::DCS_AbortSegmentedTransfer(const SDeviceCall& call, WORD nodeId, WORD index,
                                                 BYTE subIndex, DWORD abortCode,
                                                 CErrorInfo* pErrorInfo)
{
    return ::DCS_AbortSegmentedTransfer(Command(k_AbortSegmentedTransfer), call.pManager,
                                        call.hDevice, call.hTransaction, nodeId, index, subIndex,
                                        abortCode, pErrorInfo);
}

BOOL CObjectTransfer::DCS_SendCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                       const void* pData, CErrorInfo* pErrorInfo)
{
    return Run(Command(k_SendCANFrame), call, {{0, &cobId, 2}, {1, &length, 2}, {2, pData, length}},
               pErrorInfo);
}

BOOL CObjectTransfer::DCS_RequestCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                          void* pData, CErrorInfo* pErrorInfo)
{
    return ::DCS_RequestCANFrame(Command(k_RequestCANFrame), call.pManager, call.hDevice,
                                 call.hTransaction, cobId, length, pData, pErrorInfo);
}

BOOL CObjectTransfer::DCS_ReadCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                       DWORD timeout, void* pData, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(Command(k_ReadCANFrame), call,
                            {{0, &cobId, 2}, {1, &length, 2}, {2, &timeout, 4}}, pErrorInfo);
    CopyReturned(Command(k_ReadCANFrame), 1, pData, length);
    return result;
}

BOOL CObjectTransfer::DCS_SendNMTService(const SDeviceCall& call, WORD nodeIdentifier,
                                         WORD commandSpecifier, CErrorInfo* pErrorInfo)
{
    return Run(Command(k_SendNMTService), call,
               {{0, &nodeIdentifier, 2}, {1, &commandSpecifier, 2}}, pErrorInfo);
}

BOOL CObjectTransfer::DCS_SendLSSFrame(const SDeviceCall& call, const void* pData, DWORD length,
                                       CErrorInfo* pErrorInfo)
{
    return Run(Command(k_SendLSSFrame), call, {{0, pData, length}}, pErrorInfo);
}

BOOL CObjectTransfer::DCS_ReadLSSFrame(const SDeviceCall& call, WORD timeout, void* pData,
                                         DWORD length, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(Command(k_ReadLSSFrame), call, {{0, &timeout, 2}}, pErrorInfo);
    CopyReturned(Command(k_ReadLSSFrame), 1, pData, length);
    return result;
}
