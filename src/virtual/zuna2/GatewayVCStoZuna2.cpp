#include "virtual/zuna2/GatewayVCStoZuna2.h"

#include <algorithm>
#include <string>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"
#include "platform/Clock.h"
#include "virtual/DeviceSettingAccess.h"
#include "virtual/ProtocolTimeout.h"

namespace
{
// The ZUNA2 device commands kept, in member order.
constexpr DWORD k_KeptCommandIds[] = {0x20011, 0x20013, 0x20015, 0x20010, 0x20012,
                                      0x20014, 0x20016, 0x20020, 0x20021, 0x20022,
                                      0x2000E, 0x20030, 0x20031};

constexpr SObjectAccessTraits k_Zuna2Traits = {
    .stateWaitLimitMs = 5000,
    .rebootWaitLimitMs = 20000,
    .rebootPollPauseMs = 10,
    .rebootWakeUpCount = 10,
};

constexpr DWORD k_ExpeditedLimit = 4;
// The first segment of a write offers at most this much; later ones no more than the device
// took of the one before.
constexpr DWORD k_FirstWriteSegmentLimit = 59;
constexpr BYTE k_SegmentLengthMask = 0x3F;
constexpr BYTE k_SegmentToggleBit = 0x40;
constexpr BYTE k_SegmentMoreBit = 0x80;
constexpr DWORD k_AbortCodeByUser = 0xFFFFFFFF;

constexpr WORD k_NmtResetNode = 0x81;
constexpr DWORD k_ResetTimeoutMs = 100;
constexpr DWORD k_ResetPauseMs = 100;
constexpr DWORD k_StoreTimeoutMs = 5000;
constexpr WORD k_RestoreSerialTimeoutMs = 5000;

constexpr WORD k_StoreIndex = 0x1010;
constexpr BYTE k_StoreAllSubIndex = 0x01;
constexpr WORD k_RestoreIndex = 0x1011;
constexpr BYTE k_RestoreAllSubIndex = 0x01;
constexpr BYTE k_RestoreFactorySubIndex = 0x04;
// The signatures "save" and "load" as the devices read them, little-endian.
constexpr BYTE k_SaveSignature[] = {'s', 'a', 'v', 'e'};
constexpr DWORD k_LoadSignature = 0x64616F6C;

// The device's serial time-out objects by the interface the serial stack runs on.
struct SSerialTimeoutObject
{
    const char* interfaceName;
    WORD index;
};
constexpr SSerialTimeoutObject k_SerialTimeoutObjects[] = {{"RS232", 0x2005}, {"USB", 0x2006}};
constexpr const char* k_SerialStacks[] = {"TARLO_RS232", "TARLO SERIAL V2"};
} // namespace

CGatewayVCStoZuna2::CGatewayVCStoZuna2() : CDeviceObjectAccess(*this, k_Zuna2Traits)
{
    for (size_t i = 0; i < m_commands.size(); ++i)
        m_commands[i] = std::make_unique<CCommand_DCS_Zuna2>(k_KeptCommandIds[i]);
}

CGatewayVCStoZuna2::~CGatewayVCStoZuna2() = default;

BOOL CGatewayVCStoZuna2::InitSubCommands(CCommandRoot* pCommand)
{
    std::array<CCommandRoot*, k_KeptCommandCount> commands{};
    for (size_t i = 0; i < m_commands.size(); ++i)
        commands[i] = m_commands[i].get();
    return HandLayerParametersDown(pCommand, commands);
}

BOOL CGatewayVCStoZuna2::ResolveAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                        SObjectAddress* pAddress, CErrorInfo* pErrorInfo)
{
    if (!pAddress)
        return FALSE;
    *pAddress = SObjectAddress{};
    return GetNodeId(pCommand, call.pManager, call.hDevice, &pAddress->nodeId, pErrorInfo);
}

// ---- Whole objects --------------------------------------------------------------------------

BOOL CGatewayVCStoZuna2::ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, void* pBuffer, DWORD length,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(call, pBuffer, pCount, pErrorInfo))
        return FALSE;
    const BYTE nodeId = address.nodeId;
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
        // Only what went into the buffer counts; the rest of a last segment that did not fit is
        // not the caller's.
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

BOOL CGatewayVCStoZuna2::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                     WORD index, BYTE subIndex, const void* pData, DWORD length,
                                     DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (!BeginTransfer(call, pData, pCount, pErrorInfo))
        return FALSE;
    const BYTE nodeId = address.nodeId;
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

BOOL CGatewayVCStoZuna2::ReadValue(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, void* pValue, DWORD width,
                                   CErrorInfo* pErrorInfo)
{
    if (!pValue || !call.pManager || (width != 1 && width != 2 && width != 4 && width != 8))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (width <= k_ExpeditedLimit)
        return DCS_ReadObject(call, address.nodeId, index, subIndex, pValue, width, nullptr,
                              pErrorInfo);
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

BOOL CGatewayVCStoZuna2::WriteValue(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, UINT64 value, DWORD width, BOOL,
                                    CErrorInfo* pErrorInfo)
{
    if (!call.pManager || (width != 1 && width != 2 && width != 4 && width != 8))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    const std::array<BYTE, 8> bytes = LittleEndianBytes(value);
    if (width <= k_ExpeditedLimit)
        return DCS_WriteObject(call, address.nodeId, index, subIndex, bytes.data(), width,
                               pErrorInfo);
    DWORD count = 0;
    if (!WriteObject(call, address, index, subIndex, bytes.data(), width, &count, pErrorInfo))
        return FALSE;
    if (count != width)
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    return TRUE;
}

BOOL CGatewayVCStoZuna2::BeginTransfer(const SDeviceCall& call, const void* pBytes,
                                       DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (call.pManager && pBytes)
        return TRUE;
    RaiseError(k_Error_Internal, pErrorInfo);
    return FALSE;
}

void CGatewayVCStoZuna2::ConcludeTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                          BYTE subIndex)
{
    DCS_AbortSegmentedTransfer(call, nodeId, index, subIndex, k_AbortCodeByUser, nullptr);
}

BOOL CGatewayVCStoZuna2::FailTransfer(const SDeviceCall& call, BYTE nodeId, WORD index,
                                      BYTE subIndex, CErrorInfo* pErrorInfo)
{
    ConcludeTransfer(call, nodeId, index, subIndex);
    RaiseError(k_Error_DeviceLayer_BadDataSizeReceived, pErrorInfo);
    return FALSE;
}

BOOL CGatewayVCStoZuna2::AbortedBetweenSegments(const SDeviceCall& call, BYTE nodeId, WORD index,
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

BOOL CGatewayVCStoZuna2::ResetNode(const SDeviceCall& call, const SObjectAddress& address,
                                   BOOL waitForReboot, CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    BOOL result = FALSE;
    {
        // A resetting node does not answer: its NMT command is not to be waited for long.
        CProtocolTimeout quick(DeviceManagerOf(call), call.hDevice, k_ResetTimeoutMs);
        result = DCS_SendNMTService(call, address.nodeId, k_NmtResetNode, pErrorInfo);
        Clock().Sleep(k_ResetPauseMs);
    }
    if (result && waitForReboot)
        WaitForDeviceReboot(SDeviceCall{call.pManager, call.hDevice, nullptr}, address, nullptr);
    return result;
}

BOOL CGatewayVCStoZuna2::StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                         CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    CProtocolTimeout slow(DeviceManagerOf(call), call.hDevice, k_StoreTimeoutMs);
    return DCS_WriteObject(call, address.nodeId, k_StoreIndex, k_StoreAllSubIndex,
                           k_SaveSignature, sizeof(k_SaveSignature), pErrorInfo);
}

BOOL CGatewayVCStoZuna2::RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                           CErrorInfo* pErrorInfo)
{
    return Restore(call, address, k_RestoreAllSubIndex, TRUE, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::RestoreFactoryParameters(const SDeviceCall& call,
                                                  const SObjectAddress& address,
                                                  CErrorInfo* pErrorInfo)
{
    return Restore(call, address, k_RestoreFactorySubIndex, FALSE, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::Restore(const SDeviceCall& call, const SObjectAddress& address,
                                 BYTE subIndex, BOOL writeSerialTimeoutBack,
                                 CErrorInfo* pErrorInfo)
{
    if (!call.pManager)
        return FALSE;
    DWORD savedSerialTimeout = 0;
    // A time-out that could not be read is not written back: 0 would be no time-out at all.
    const BOOL serialTimeoutRead = ReadSerialTimeout(call, address.nodeId, &savedSerialTimeout);
    BOOL result = FALSE;
    {
        CProtocolTimeout slow(DeviceManagerOf(call), call.hDevice, k_StoreTimeoutMs);
        WriteSerialTimeout(call, address.nodeId, k_RestoreSerialTimeoutMs);
        result = WriteUInt32(call, address, k_RestoreIndex, subIndex, k_LoadSignature, pErrorInfo);
    }
    if (writeSerialTimeoutBack && serialTimeoutRead)
        WriteSerialTimeout(call, address.nodeId, static_cast<WORD>(savedSerialTimeout));
    return result;
}

WORD CGatewayVCStoZuna2::SerialTimeoutObjectOf(const SDeviceCall& call) const
{
    CDeviceCommandSetManagerBase* pManager = DeviceManagerOf(call);
    std::string stack;
    std::string interfaceName;
    if (!pManager || !pManager->GetProtocolStackName(call.hDevice, &stack, nullptr) ||
        !pManager->GetInterfaceName(call.hDevice, &interfaceName, nullptr))
        return 0;
    if (std::find_if(std::begin(k_SerialStacks), std::end(k_SerialStacks),
                     [&](const char* name) { return stack == name; }) == std::end(k_SerialStacks))
        return 0;
    for (const SSerialTimeoutObject& object : k_SerialTimeoutObjects)
    {
        if (interfaceName == object.interfaceName)
            return object.index;
    }
    return 0;
}

BOOL CGatewayVCStoZuna2::ReadSerialTimeout(const SDeviceCall& call, BYTE nodeId, DWORD* pValue)
{
    const WORD index = SerialTimeoutObjectOf(call);
    WORD value = 0;
    if (index == 0 || !pValue ||
        !ReadUInt16(call, SObjectAddress{.nodeId = nodeId}, index, 0, &value, nullptr))
        return FALSE;
    *pValue = value;
    return TRUE;
}

BOOL CGatewayVCStoZuna2::WriteSerialTimeout(const SDeviceCall& call, BYTE nodeId, WORD value)
{
    const WORD index = SerialTimeoutObjectOf(call);
    return index != 0 &&
           WriteUInt16(call, SObjectAddress{.nodeId = nodeId}, index, 0, value, nullptr);
}

// ---- Bit rates ------------------------------------------------------------------------------

BOOL CGatewayVCStoZuna2::GetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                          DWORD* pBitrate, CErrorInfo* pErrorInfo)
{
    return DeviceBitrate::Read(*this, call, address, pBitrate, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::SetDeviceBitrate(const SDeviceCall& call, const SObjectAddress& address,
                                          DWORD bitrate, CErrorInfo* pErrorInfo)
{
    return DeviceBitrate::Write(*this, call, address, bitrate, pErrorInfo);
}

// ---- Bus services ---------------------------------------------------------------------------

BOOL CGatewayVCStoZuna2::SendCANFrame(const SDeviceCall& call, const SObjectAddress&, WORD cobId,
                                      WORD length, const void* pData, CErrorInfo* pErrorInfo)
{
    return DCS_SendCANFrame(call, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::RequestCANFrame(const SDeviceCall& call, const SObjectAddress&,
                                         WORD cobId, WORD length, void* pData,
                                         CErrorInfo* pErrorInfo)
{
    return DCS_RequestCANFrame(call, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::ReadCANFrame(const SDeviceCall& call, const SObjectAddress&, WORD cobId,
                                      WORD length, void* pData, DWORD timeout,
                                      CErrorInfo* pErrorInfo)
{
    return DCS_ReadCANFrame(call, cobId, length, timeout, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::SendNMTService(const SDeviceCall& call, const SObjectAddress&,
                                        WORD nodeIdentifier, WORD commandSpecifier,
                                        CErrorInfo* pErrorInfo)
{
    return DCS_SendNMTService(call, nodeIdentifier, commandSpecifier, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::SendLSSFrame(const SDeviceCall& call, const SObjectAddress&,
                                      const void* pData, DWORD length, CErrorInfo* pErrorInfo)
{
    return DCS_SendLSSFrame(call, pData, length, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::ReadLSSFrame(const SDeviceCall& call, const SObjectAddress&,
                                      WORD timeout, void* pData, DWORD length,
                                      CErrorInfo* pErrorInfo)
{
    return DCS_ReadLSSFrame(call, timeout, pData, length, pErrorInfo);
}

// ---- The wrappers ---------------------------------------------------------------------------

CCommandRoot* CGatewayVCStoZuna2::Kept(KeptCommand which) const
{
    return m_commands[which].get();
}

BOOL CGatewayVCStoZuna2::Run(KeptCommand which, const SDeviceCall& call,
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

DWORD CGatewayVCStoZuna2::CopyReturned(KeptCommand which, int index, void* pBuffer,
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

BOOL CGatewayVCStoZuna2::DCS_WriteObject(const SDeviceCall& call, BYTE nodeId, WORD index,
                                         BYTE subIndex, const void* pData, DWORD length,
                                         CErrorInfo* pErrorInfo)
{
    return Run(k_WriteObject, call,
               {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, pData, length},
                {4, &length, 4}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_InitiateSegmentedWrite(const SDeviceCall& call, BYTE nodeId,
                                                    WORD index, BYTE subIndex,
                                                    DWORD objectLength, CErrorInfo* pErrorInfo)
{
    return Run(k_InitiateSegmentedWrite, call,
               {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}, {3, &objectLength, 4}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_SegmentWrite(const SDeviceCall& call, WORD nodeId, BYTE toggle,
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

BOOL CGatewayVCStoZuna2::DCS_ReadObject(const SDeviceCall& call, BYTE nodeId, WORD index,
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

BOOL CGatewayVCStoZuna2::DCS_InitiateSegmentedRead(const SDeviceCall& call, BYTE nodeId,
                                                   WORD index, BYTE subIndex,
                                                   CErrorInfo* pErrorInfo)
{
    return Run(k_InitiateSegmentedRead, call, {{0, &index, 2}, {1, &subIndex, 1}, {2, &nodeId, 1}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_SegmentRead(const SDeviceCall& call, WORD nodeId, BYTE toggle,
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

BOOL CGatewayVCStoZuna2::DCS_AbortSegmentedTransfer(const SDeviceCall& call, WORD nodeId,
                                                    WORD index, BYTE subIndex, DWORD abortCode,
                                                    CErrorInfo* pErrorInfo)
{
    return ::DCS_AbortSegmentedTransfer(Kept(k_AbortSegmentedTransfer), call.pManager,
                                        call.hDevice, call.hTransaction, nodeId, index, subIndex,
                                        abortCode, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_SendCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                          const void* pData, CErrorInfo* pErrorInfo)
{
    return Run(k_SendCANFrame, call, {{0, &cobId, 2}, {1, &length, 2}, {2, pData, length}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_RequestCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                             void* pData, CErrorInfo* pErrorInfo)
{
    return ::DCS_RequestCANFrame(Kept(k_RequestCANFrame), call.pManager, call.hDevice,
                                 call.hTransaction, cobId, length, pData, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_ReadCANFrame(const SDeviceCall& call, WORD cobId, WORD length,
                                          DWORD timeout, void* pData, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadCANFrame, call,
                            {{0, &cobId, 2}, {1, &length, 2}, {2, &timeout, 4}}, pErrorInfo);
    CopyReturned(k_ReadCANFrame, 1, pData, length);
    return result;
}

BOOL CGatewayVCStoZuna2::DCS_SendNMTService(const SDeviceCall& call, WORD nodeIdentifier,
                                            WORD commandSpecifier, CErrorInfo* pErrorInfo)
{
    return Run(k_SendNMTService, call, {{0, &nodeIdentifier, 2}, {1, &commandSpecifier, 2}},
               pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_SendLSSFrame(const SDeviceCall& call, const void* pData,
                                          DWORD length, CErrorInfo* pErrorInfo)
{
    return Run(k_SendLSSFrame, call, {{0, pData, length}}, pErrorInfo);
}

BOOL CGatewayVCStoZuna2::DCS_ReadLSSFrame(const SDeviceCall& call, WORD timeout, void* pData,
                                          DWORD length, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadLSSFrame, call, {{0, &timeout, 2}}, pErrorInfo);
    CopyReturned(k_ReadLSSFrame, 1, pData, length);
    return result;
}
