#include "virtual/zuna/GatewayVCStoZuna.h"

#include <algorithm>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"
#include "virtual/DeviceSettingAccess.h"

namespace
{
// The ZUNA device commands kept, in member order (device family 0: the id is the number).
constexpr DWORD k_KeptCommandIds[] = {0x0C, 0x0D, 0x11, 0x13, 0x15, 0x0A, 0x0B, 0x10, 0x12,
                                      0x14, 0x16, 0x20, 0x21, 0x22, 0x0E, 0x30, 0x31};

// A ZUNA waits for a state for a second and for its reboot eight, and needs no NMT to answer.
constexpr SObjectAccessTraits k_ZunaTraits = {
    .stateWaitLimitMs = 1000,
    .rebootWaitLimitMs = 8000,
    .rebootPollPauseMs = 10,
    .rebootWakeUpCount = 0,
};

constexpr DWORD k_ExpeditedLimit = 4;
// The first segment of a write offers at most this much; later ones no more than the device
// took of the one before.
constexpr DWORD k_FirstWriteSegmentLimit = 59;
// The OD transfer counts in 16 bits: it is asked for at most this much.
constexpr DWORD k_OdTransferLimit = 0xFFFF;
constexpr BYTE k_SegmentLengthMask = 0x3F;
constexpr BYTE k_SegmentToggleBit = 0x40;
constexpr BYTE k_SegmentMoreBit = 0x80;
constexpr DWORD k_AbortCodeByUser = 0xFFFFFFFF;

constexpr WORD k_NmtResetNode = 0x81;
constexpr DWORD k_StoreTimeoutMs = 5000;
constexpr DWORD k_RestoreTimeoutMs = 1000;
constexpr WORD k_StoreIndex = 0x1010;
constexpr WORD k_RestoreIndex = 0x1011;
constexpr BYTE k_AllParametersSubIndex = 0x01;
// The signatures "save" and "load" as the devices read them, little-endian.
constexpr DWORD k_SaveSignature = 0x65766173;
constexpr DWORD k_LoadSignature = 0x64616F6C;

BOOL IsValueWidth(DWORD width)
{
    return width == 1 || width == 2 || width == 4 || width == 8;
}
} // namespace

CGatewayVCStoZuna::CGatewayVCStoZuna() : CDeviceObjectAccess(*this, k_ZunaTraits)
{
    for (size_t i = 0; i < m_commands.size(); ++i)
        m_commands[i] = std::make_unique<CCommand_DCS_Zuna>(k_KeptCommandIds[i]);
}

CGatewayVCStoZuna::~CGatewayVCStoZuna() = default;

BOOL CGatewayVCStoZuna::InitSubCommands(CCommandRoot* pCommand)
{
    std::array<CCommandRoot*, k_KeptCommandCount> commands{};
    for (size_t i = 0; i < m_commands.size(); ++i)
        commands[i] = m_commands[i].get();
    return HandLayerParametersDown(pCommand, commands);
}

BOOL CGatewayVCStoZuna::ResolveAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                       SObjectAddress* pAddress, CErrorInfo* pErrorInfo)
{
    if (!pAddress)
        return FALSE;
    *pAddress = SObjectAddress{};
    return GetNodeId(pCommand, call.pManager, call.hDevice, &pAddress->nodeId, pErrorInfo);
}

// ---- Whole objects, with the fallback between the modes -------------------------------------

template <class Transfer>
BOOL CGatewayVCStoZuna::WithFallback(const SDeviceCall& call, DWORD* pCount,
                                     CErrorInfo* pErrorInfo, Transfer&& transfer)
{
    DWORD count = 0;
    CErrorInfo firstError;
    BOOL result = transfer(m_transferMode, call, &count, &firstError);
    // An access the user aborted is not tried once more.
    if (!result && !IsAborted())
    {
        const LONG otherMode = m_transferMode == k_ObjectTransfer ? k_OdTransfer : k_ObjectTransfer;
        CErrorInfo secondError;
        result = transfer(otherMode, SDeviceCall{call.pManager, call.hDevice, nullptr}, &count,
                          &secondError);
        if (result)
        {
            m_transferMode = otherMode;
            firstError = secondError;
        }
    }
    if (pErrorInfo)
        *pErrorInfo = firstError;
    if (pCount)
        *pCount = count;
    return result;
}

BOOL CGatewayVCStoZuna::ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, void* pBuffer, DWORD length,
                                   DWORD* pCount, CErrorInfo* pErrorInfo)
{
    return WithFallback(call, pCount, pErrorInfo,
                        [&](LONG mode, const SDeviceCall& c, DWORD* pN, CErrorInfo* pError) {
                            return mode == k_OdTransfer
                                       ? ReadODObjectTransfer(c, address.nodeId, index, subIndex,
                                                              pBuffer, length, pN, pError)
                                       : ReadObjectTransfer(c, address.nodeId, index, subIndex,
                                                            pBuffer, length, pN, pError);
                        });
}

BOOL CGatewayVCStoZuna::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, const void* pData, DWORD length,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    return WriteObject(call, address, index, subIndex, pData, length, FALSE, pCount, pErrorInfo);
}

BOOL CGatewayVCStoZuna::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, const void* pData, DWORD length,
                                    BOOL isSigned, DWORD* pCount, CErrorInfo* pErrorInfo)
{
    return WithFallback(call, pCount, pErrorInfo,
                        [&](LONG mode, const SDeviceCall& c, DWORD* pN, CErrorInfo* pError) {
                            return mode == k_OdTransfer
                                       ? WriteODObjectTransfer(c, address.nodeId, index, subIndex,
                                                               pData, length, isSigned, pN, pError)
                                       : WriteObjectTransfer(c, address.nodeId, index, subIndex,
                                                             pData, length, pN, pError);
                        });
}

BOOL CGatewayVCStoZuna::ReadValue(const SDeviceCall& call, const SObjectAddress& address,
                                  WORD index, BYTE subIndex, void* pValue, DWORD width,
                                  CErrorInfo* pErrorInfo)
{
    if (!pValue || !IsValueWidth(width))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    DWORD count = 0;
    if (!ReadObject(call, address, index, subIndex, pValue, width, &count, pErrorInfo))
        return FALSE;
    if (count != width)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return TRUE;
}

BOOL CGatewayVCStoZuna::WriteValue(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, UINT64 value, DWORD width,
                                   BOOL isSigned, CErrorInfo* pErrorInfo)
{
    if (!IsValueWidth(width))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    const std::array<BYTE, 8> bytes = LittleEndianBytes(value);
    DWORD count = 0;
    if (!WriteObject(call, address, index, subIndex, bytes.data(), width, isSigned, &count,
                     pErrorInfo))
        return FALSE;
    if (count != width)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return TRUE;
}

// ---- The object transfer (mode 1) -----------------------------------------------------------

BOOL CGatewayVCStoZuna::ReadObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                           BYTE subIndex, void* pBuffer, DWORD length,
                                           DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(call, pBuffer, pCount, pErrorInfo))
        return FALSE;
    if (length <= k_ExpeditedLimit)
    {
        // The count is what came, which may be less than asked for.
        DWORD received = 0;
        if (!DCS_ReadObject(call, nodeId, index, subIndex, pBuffer, length, &received, pErrorInfo))
            return FALSE;
        if (pCount)
            *pCount = received;
        return TRUE;
    }
    if (IsAborted())
    {
        RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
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

BOOL CGatewayVCStoZuna::WriteObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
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
    if (IsAborted())
    {
        RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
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

// ---- The OD transfer (mode 0) ---------------------------------------------------------------

BOOL CGatewayVCStoZuna::ReadODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                             BYTE subIndex, void* pBuffer, DWORD length,
                                             DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(call, pBuffer, pCount, pErrorInfo))
        return FALSE;
    // Counted in 32 bits, so that no total wraps; every count is of bytes stored.
    DWORD remaining = std::min(length, k_OdTransferLimit);
    BYTE* pPosition = static_cast<BYTE*>(pBuffer);
    DWORD stored = 0;
    BOOL segmented = FALSE;
    BOOL result = DCS_ReadODObject(call, nodeId, index, subIndex, pPosition,
                                   static_cast<WORD>(remaining), &stored, &segmented, pErrorInfo);
    DWORD total = stored;
    remaining -= stored;
    pPosition += stored;
    while (result && segmented)
    {
        if (AbortedBetweenSegments(call, nodeId, index, subIndex, pErrorInfo))
            return FALSE;
        if (remaining == 0)
        {
            // The caller's buffer is full: the rest of the object is not asked for.
            ConcludeTransfer(call, nodeId, index, subIndex);
            break;
        }
        result = DCS_ReadODObjectNextSegment(call, nodeId, pPosition, static_cast<WORD>(remaining),
                                             &stored, &segmented, pErrorInfo);
        if (!result)
        {
            ConcludeTransfer(call, nodeId, index, subIndex);
            break;
        }
        if (stored == 0 && segmented)
        {
            if (pCount)
                *pCount = total;
            return FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        total += stored;
        remaining -= stored;
        pPosition += stored;
    }
    if (pCount)
        *pCount = total;
    return result;
}

BOOL CGatewayVCStoZuna::WriteODObjectTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                              BYTE subIndex, const void* pData, DWORD length,
                                              BOOL isSigned, DWORD* pCount,
                                              CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(call, pData, pCount, pErrorInfo))
        return FALSE;
    DWORD remaining = std::min(length, k_OdTransferLimit);
    const BYTE* pPosition = static_cast<const BYTE*>(pData);
    DWORD taken = 0;
    BOOL segmented = FALSE;
    // The device layer sends what of the whole it can carry in the first segment.
    DWORD offered = remaining;
    BOOL result = DCS_WriteODObject(call, nodeId, index, subIndex, pPosition,
                                    static_cast<WORD>(remaining), isSigned, &taken, &segmented,
                                    pErrorInfo);
    DWORD total = 0;
    while (result)
    {
        if (taken > offered || (taken == 0 && segmented))
        {
            // More taken than was sent would move past the data; nothing taken never ends.
            if (pCount)
                *pCount = total;
            return FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        total += taken;
        remaining -= taken;
        pPosition += taken;
        if (!segmented)
            break;
        if (AbortedBetweenSegments(call, nodeId, index, subIndex, pErrorInfo))
            return FALSE;
        if (remaining == 0)
        {
            // The device wants more than it was told of.
            if (pCount)
                *pCount = total;
            return FailTransfer(call, nodeId, index, subIndex, pErrorInfo);
        }
        offered = std::min(remaining, taken);
        result = DCS_WriteODObjectNextSegment(call, nodeId, pPosition, static_cast<WORD>(offered),
                                              isSigned, &taken, &segmented, pErrorInfo);
        if (!result)
            ConcludeTransfer(call, nodeId, index, subIndex);
    }
    if (pCount)
        *pCount = total;
    return result;
}

// ---- Transfer support -----------------------------------------------------------------------

BOOL CGatewayVCStoZuna::BeginTransfer(const SDeviceCall& call, const void* pBytes, DWORD* pCount,
                                      CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (call.pManager && pBytes)
        return TRUE;
    RaiseError(k_Error_Internal, pErrorInfo);
    return FALSE;
}

void CGatewayVCStoZuna::ConcludeTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                         BYTE subIndex)
{
    DCS_AbortSegmentedTransfer(call, nodeId, index, subIndex, k_AbortCodeByUser, nullptr);
}

BOOL CGatewayVCStoZuna::FailTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                     BYTE subIndex, CErrorInfo* pErrorInfo)
{
    ConcludeTransfer(call, nodeId, index, subIndex);
    RaiseError(k_Error_DeviceLayer_BadDataSizeReceived, pErrorInfo);
    return FALSE;
}

BOOL CGatewayVCStoZuna::AbortedBetweenSegments(const SDeviceCall& call, BYTE nodeId, WORD index,
                                               BYTE subIndex, CErrorInfo* pErrorInfo)
{
    // An abort that does not reach the device leaves the transfer going on.
    if (!IsAborted() ||
        !DCS_AbortSegmentedTransfer(call, nodeId, index, subIndex, k_AbortCodeByUser, nullptr))
        return FALSE;
    RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
    return TRUE;
}

// ---- Device services ------------------------------------------------------------------------

BOOL CGatewayVCStoZuna::ResetNode(const SDeviceCall& call, const SObjectAddress& address,
                                  BOOL waitForReboot, CErrorInfo* pErrorInfo)
{
    if (!DCS_SendNMTService(call, address.nodeId, k_NmtResetNode, pErrorInfo))
        return FALSE;
    if (waitForReboot)
        WaitForDeviceReboot(SDeviceCall{call.pManager, call.hDevice, nullptr}, address, nullptr);
    return TRUE;
}

BOOL CGatewayVCStoZuna::StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                        CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    CProtocolTimeout slow(call, k_StoreTimeoutMs);
    return WriteUInt32(call, address, k_StoreIndex, k_AllParametersSubIndex, k_SaveSignature,
                       pErrorInfo);
}

BOOL CGatewayVCStoZuna::RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                          CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    CProtocolTimeout restoring(call, k_RestoreTimeoutMs);
    return WriteUInt32(call, address, k_RestoreIndex, k_AllParametersSubIndex, k_LoadSignature,
                       pErrorInfo);
}

BOOL CGatewayVCStoZuna::GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                         DWORD* pBitrate, CErrorInfo* pErrorInfo)
{
    return DeviceBitrate::Read(*this, call, address, pBitrate, pErrorInfo);
}

BOOL CGatewayVCStoZuna::SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                         DWORD bitrate, CErrorInfo* pErrorInfo)
{
    return DeviceBitrate::Write(*this, call, address, bitrate, pErrorInfo);
}

// ---- Bus services ---------------------------------------------------------------------------

BOOL CGatewayVCStoZuna::SendCANFrame(const SDeviceCall& call, const SObjectAddress&, WORD cobId,
                                     WORD length, const void* pData, CErrorInfo* pErrorInfo)
{
    return DCS_SendCANFrame(call, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna::RequestCANFrame(const SDeviceCall& call, const SObjectAddress&,
                                        WORD cobId, WORD length, void* pData,
                                        CErrorInfo* pErrorInfo)
{
    return DCS_RequestCANFrame(call, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna::ReadCANFrame(const SDeviceCall& call, const SObjectAddress&, WORD cobId,
                                     WORD length, void* pData, DWORD timeout,
                                     CErrorInfo* pErrorInfo)
{
    return DCS_ReadCANFrame(call, cobId, length, timeout, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna::SendNMTService(const SDeviceCall& call, const SObjectAddress&,
                                       WORD nodeIdentifier, WORD commandSpecifier,
                                       CErrorInfo* pErrorInfo)
{
    return DCS_SendNMTService(call, nodeIdentifier, commandSpecifier, pErrorInfo);
}

BOOL CGatewayVCStoZuna::SendLSSFrame(const SDeviceCall& call, const SObjectAddress&,
                                     const void* pData, DWORD length, CErrorInfo* pErrorInfo)
{
    return DCS_SendLSSFrame(call, pData, length, pErrorInfo);
}

BOOL CGatewayVCStoZuna::ReadLSSFrame(const SDeviceCall& call, const SObjectAddress&, WORD timeout,
                                     void* pData, DWORD length, CErrorInfo* pErrorInfo)
{
    return DCS_ReadLSSFrame(call, timeout, pData, length, pErrorInfo);
}

// ---- The wrappers ---------------------------------------------------------------------------

CCommandRoot* CGatewayVCStoZuna::Kept(KeptCommand which) const
{
    return m_commands[which].get();
}

BOOL CGatewayVCStoZuna::Run(KeptCommand which, const SDeviceCall& call,
                            std::initializer_list<SArgument> arguments, CErrorInfo* pErrorInfo)
{
    CCommandRoot* pCommand = Kept(which);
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

DWORD CGatewayVCStoZuna::CopyReturned(KeptCommand which, int index, void* pBuffer,
                                      DWORD capacity)
{
    CCommandRoot* pCommand = Kept(which);
    if (!pCommand || !pBuffer)
        return 0;
    const DWORD count = std::min(pCommand->GetReturnParameterLength(index), capacity);
    if (count > 0)
        pCommand->GetReturnParameterData(index, pBuffer, count);
    return count;
}

WORD CGatewayVCStoZuna::ReturnedWord(KeptCommand which, int index)
{
    WORD value = 0;
    CopyReturned(which, index, &value, sizeof(value));
    return value;
}

BOOL CGatewayVCStoZuna::DCS_WriteODObject(const SDeviceCall& call, WORD nodeId, WORD index,
                                          WORD subIndex, const void* pData, WORD length,
                                          BOOL isSigned, DWORD* pWritten, BOOL* pSegmented,
                                          CErrorInfo* pErrorInfo)
{
    const LONG signedDataType = isSigned ? 1 : 0;
    const BOOL result = Run(k_WriteODObject, call,
                            {{0, &nodeId, 2},
                             {1, &index, 2},
                             {2, &subIndex, 2},
                             {3, &length, 2},
                             {4, &length, 2},
                             {5, pData, length},
                             {6, &signedDataType, 4}},
                            pErrorInfo);
    if (pSegmented)
        *pSegmented = ReturnedWord(k_WriteODObject, 1) != 0;
    if (pWritten)
        *pWritten = ReturnedWord(k_WriteODObject, 2);
    return result;
}

BOOL CGatewayVCStoZuna::DCS_WriteODObjectNextSegment(const SDeviceCall& call, WORD nodeId,
                                                     const void* pData, WORD length,
                                                     BOOL isSigned, DWORD* pWritten,
                                                     BOOL* pSegmented, CErrorInfo* pErrorInfo)
{
    const LONG signedDataType = isSigned ? 1 : 0;
    const BOOL result = Run(
        k_WriteODObjectNextSegment, call,
        {{0, &nodeId, 2}, {1, &length, 2}, {2, pData, length}, {3, &signedDataType, 4}},
        pErrorInfo);
    if (pSegmented)
        *pSegmented = ReturnedWord(k_WriteODObjectNextSegment, 1) != 0;
    if (pWritten)
        *pWritten = ReturnedWord(k_WriteODObjectNextSegment, 2);
    return result;
}

BOOL CGatewayVCStoZuna::DCS_ReadODObject(const SDeviceCall& call, WORD nodeId, WORD index,
                                         WORD subIndex, void* pBuffer, WORD length,
                                         DWORD* pStored, BOOL* pSegmented,
                                         CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadODObject, call,
                            {{0, &nodeId, 2}, {1, &index, 2}, {2, &subIndex, 2}, {3, &length, 2}},
                            pErrorInfo);
    if (pSegmented)
        *pSegmented = ReturnedWord(k_ReadODObject, 1) != 0;
    const DWORD stored = CopyReturned(k_ReadODObject, 3, pBuffer, length);
    if (pStored)
        *pStored = stored;
    return result;
}

BOOL CGatewayVCStoZuna::DCS_ReadODObjectNextSegment(const SDeviceCall& call, WORD nodeId,
                                                    void* pBuffer, WORD length, DWORD* pStored,
                                                    BOOL* pSegmented, CErrorInfo* pErrorInfo)
{
    const BOOL result =
        Run(k_ReadODObjectNextSegment, call, {{0, &nodeId, 2}, {1, &length, 2}}, pErrorInfo);
    if (pSegmented)
        *pSegmented = ReturnedWord(k_ReadODObjectNextSegment, 1) != 0;
    const DWORD stored = CopyReturned(k_ReadODObjectNextSegment, 3, pBuffer, length);
    if (pStored)
        *pStored = stored;
    return result;
}

BOOL CGatewayVCStoZuna::DCS_WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                        BYTE subIndex, const void* pData, DWORD length,
                                        CErrorInfo* pErrorInfo)
{
    return Run(k_WriteObject, call,
               {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, pData, length},
                {4, &length, 4}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_InitiateSegmentedWrite(const SDeviceCall& call, BYTE nodeId,
                                                   WORD index, BYTE subIndex, DWORD objectLength,
                                                   CErrorInfo* pErrorInfo)
{
    return Run(k_InitiateSegmentedWrite, call,
               {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, &objectLength, 4}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_SegmentWrite(const SDeviceCall& call, WORD nodeId, BYTE toggle,
                                         BOOL more, const void* pData, DWORD length,
                                         DWORD* pTaken, CErrorInfo* pErrorInfo)
{
    const BYTE controlByte = static_cast<BYTE>((more ? k_SegmentMoreBit : 0) |
                                               ((toggle & 1) ? k_SegmentToggleBit : 0) |
                                               (length & k_SegmentLengthMask));
    const BOOL result = Run(k_SegmentWrite, call,
                            {{0, &nodeId, 2}, {1, &controlByte, 1}, {2, pData, length}},
                            pErrorInfo);
    BYTE answered = 0;
    CopyReturned(k_SegmentWrite, 1, &answered, 1);
    if (pTaken)
        *pTaken = answered & k_SegmentLengthMask;
    return result;
}

BOOL CGatewayVCStoZuna::DCS_ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                       BYTE subIndex, void* pBuffer, DWORD length,
                                       DWORD* pReceived, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadObject, call,
                            {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, &length, 4}},
                            pErrorInfo);
    const DWORD received = CopyReturned(k_ReadObject, 1, pBuffer, length);
    if (pReceived)
        *pReceived = received;
    return result;
}

BOOL CGatewayVCStoZuna::DCS_InitiateSegmentedRead(const SDeviceCall& call, BYTE nodeId,
                                                  WORD index, BYTE subIndex,
                                                  CErrorInfo* pErrorInfo)
{
    return Run(k_InitiateSegmentedRead, call, {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_SegmentRead(const SDeviceCall& call, WORD nodeId, BYTE toggle,
                                        void* pBuffer, DWORD capacity, DWORD* pLength,
                                        BOOL* pMore, DWORD* pCopied, CErrorInfo* pErrorInfo)
{
    const BYTE controlByte = (toggle & 1) ? k_SegmentToggleBit : 0;
    const BYTE dummyByte = 0;
    const BOOL result = Run(k_SegmentRead, call,
                            {{0, &nodeId, 2}, {1, &controlByte, 1}, {2, &dummyByte, 1}},
                            pErrorInfo);
    BYTE answered = 0;
    CopyReturned(k_SegmentRead, 1, &answered, 1);
    const DWORD copied = CopyReturned(k_SegmentRead, 2, pBuffer, capacity);
    if (pLength)
        *pLength = answered & k_SegmentLengthMask;
    if (pMore)
        *pMore = (answered & k_SegmentMoreBit) ? TRUE : FALSE;
    if (pCopied)
        *pCopied = copied;
    return result;
}

BOOL CGatewayVCStoZuna::DCS_AbortSegmentedTransfer(const SDeviceCall& call, WORD nodeId,
                                                   WORD index, BYTE subIndex, DWORD abortCode,
                                                   CErrorInfo* pErrorInfo)
{
    return ::DCS_AbortSegmentedTransfer(Kept(k_AbortSegmentedTransfer), call.pManager,
                                        call.hDevice, call.hTransaction, nodeId, index, subIndex,
                                        abortCode, pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_SendCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                         const void* pData, CErrorInfo* pErrorInfo)
{
    return Run(k_SendCANFrame, call, {{0, &cobId, 2}, {1, &length, 2}, {2, pData, length}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_RequestCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                            void* pData, CErrorInfo* pErrorInfo)
{
    return ::DCS_RequestCANFrame(Kept(k_RequestCANFrame), call.pManager, call.hDevice,
                                 call.hTransaction, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_ReadCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                         DWORD timeout, void* pData, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadCANFrame, call,
                            {{0, &cobId, 2}, {1, &length, 2}, {2, &timeout, 4}}, pErrorInfo);
    CopyReturned(k_ReadCANFrame, 1, pData, length);
    return result;
}

BOOL CGatewayVCStoZuna::DCS_SendNMTService(const SDeviceCall& call, WORD nodeIdentifier,
                                           WORD commandSpecifier, CErrorInfo* pErrorInfo)
{
    return Run(k_SendNMTService, call, {{0, &nodeIdentifier, 2}, {1, &commandSpecifier, 2}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_SendLSSFrame(const SDeviceCall& call, const void* pData,
                                         DWORD length, CErrorInfo* pErrorInfo)
{
    return Run(k_SendLSSFrame, call, {{0, pData, length}}, pErrorInfo);
}

BOOL CGatewayVCStoZuna::DCS_ReadLSSFrame(const SDeviceCall& call, WORD timeout, void* pData,
                                         DWORD length, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadLSSFrame, call, {{0, &timeout, 2}}, pErrorInfo);
    CopyReturned(k_ReadLSSFrame, 1, pData, length);
    return result;
}
