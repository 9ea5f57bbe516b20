#include "virtual/orim/GatewayVCStoOrim.h"

#include <algorithm>

#include "commands/Command_DCS.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/DeviceCommandCalls.h"
#include "virtual/ProtocolTimeout.h"

namespace
{
// The ORIM device commands kept, in member order.
constexpr DWORD k_KeptCommandIds[] = {0x10011, 0x10013, 0x10015, 0x10010, 0x10012,
                                      0x10014, 0x10016, 0x10020, 0x10021, 0x10022,
                                      0x1000E, 0x10030, 0x10031};

constexpr SObjectAccessTraits k_OrimTraits = {
    .stateWaitLimitMs = 1000,
    .rebootWaitLimitMs = 8000,
    .rebootPollPauseMs = 10,
    .rebootWakeUpCount = 0,
    .valueReadNeedsManager = true,
    .valueWriteNeedsManager = true,
    .valueWriteChecksCount = false,
};

constexpr DWORD k_ExpeditedLimit = 4;
constexpr DWORD k_MaxSegment = 127;
constexpr BYTE k_SegmentLengthMask = 0x7F;
constexpr BYTE k_LastSegmentBit = 0x80;
constexpr DWORD k_AbortCodeByUser = 0xFFFFFFFF;
constexpr DWORD k_AbortCodeBadSize = k_Error_DeviceLayer_BadDataSizeReceived;

constexpr WORD k_NmtResetNode = 0x81;
constexpr DWORD k_StoreTimeoutMs = 5000;
constexpr BYTE k_SaveSignature[4] = {'s', 'a', 'v', 'e'};
constexpr BYTE k_LoadSignature[4] = {'l', 'o', 'a', 'd'};
} // namespace

CGatewayVCStoOrim::CGatewayVCStoOrim() : CDeviceObjectAccess(*this, k_OrimTraits)
{
    for (size_t i = 0; i < m_commands.size(); ++i)
    {
        m_commands[i] = std::make_unique<CCommand_DCS_Orim>();
        m_commands[i]->InitCommand(k_KeptCommandIds[i]);
    }
}

CGatewayVCStoOrim::~CGatewayVCStoOrim() = default;

BOOL CGatewayVCStoOrim::InitSubCommands(CCommandRoot* pCommand)
{
    std::array<CCommandRoot*, k_KeptCommandCount> commands{};
    for (size_t i = 0; i < m_commands.size(); ++i)
        commands[i] = m_commands[i].get();
    return HandLayerParametersDown(pCommand, commands);
}

// ---- The address ----------------------------------------------------------------------------

BOOL CGatewayVCStoOrim::GetNodeIdAndPortNumber(CCommandRoot* pCommand,
                                               CLayerManagerBase* pLowerManager,
                                               HANDLE hLowerHandle, BYTE* pPortNumber,
                                               BYTE* pNodeId, CErrorInfo* pErrorInfo)
{
    if (!pPortNumber || !pNodeId)
    {
        RaiseError(k_Error_BadParameter, pErrorInfo);
        return FALSE;
    }
    if (!GetNodeId(pCommand, pLowerManager, hLowerHandle, pNodeId, pErrorInfo))
        return FALSE;
    CErrorInfo portError;
    if (GetNamedPort(pCommand, pLowerManager, hLowerHandle, pPortNumber, &portError))
        return TRUE;
    if (!PortDefaultsFromNode())
    {
        // A drive is only reached through a port that someone named.
        if (pErrorInfo)
            *pErrorInfo = portError;
        return FALSE;
    }
    *pPortNumber = *pNodeId != 0 ? 1 : 0;
    return TRUE;
}

BOOL CGatewayVCStoOrim::GetNamedPort(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                     HANDLE hLowerHandle, BYTE* pPortNumber,
                                     CErrorInfo* pErrorInfo)
{
    if (GetPortNumberParameter(pCommand, pLowerManager, hLowerHandle, pPortNumber, pErrorInfo))
        return TRUE;
    if (pErrorInfo && pErrorInfo->GetErrorCode() == 0)
        RaiseError(k_Error_BadParameter, pErrorInfo);
    return FALSE;
}

BOOL CGatewayVCStoOrim::ResolveAddress(CCommandRoot* pCommand, const SDeviceCall& call,
                                       SObjectAddress* pAddress, CErrorInfo* pErrorInfo)
{
    if (!pAddress)
        return FALSE;
    *pAddress = SObjectAddress{};
    return GetNodeIdAndPortNumber(pCommand, call.pManager, call.hDevice, &pAddress->portNumber,
                                  &pAddress->nodeId, pErrorInfo);
}

BOOL CGatewayVCStoOrim::ResolveBus(CCommandRoot* pCommand, const SDeviceCall& call,
                                   SObjectAddress* pBus, CErrorInfo* pErrorInfo)
{
    if (!pBus)
        return FALSE;
    *pBus = SObjectAddress{};
    // Frames go to a port, never to a node: no node is looked up, and no port is guessed.
    return GetNamedPort(pCommand, call.pManager, call.hDevice, &pBus->portNumber, pErrorInfo);
}

// ---- Whole objects --------------------------------------------------------------------------

BOOL CGatewayVCStoOrim::ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                   WORD index, BYTE subIndex, void* pBuffer, DWORD length,
                                   DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (!call.pManager || (!pBuffer && length > 0))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (length <= k_ExpeditedLimit)
        return DCS_ReadObject(call, address, index, subIndex, pBuffer, length, pCount,
                              pErrorInfo);
    if (IsAborted())
    {
        RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
        return FALSE;
    }
    if (!Run(k_InitiateSegmentedRead, call,
             {{0, &address.portNumber, 1}, {1, &index, 2}, {2, &subIndex, 1},
              {3, &address.nodeId, 1}},
             pErrorInfo))
        return FALSE;
    DWORD declared = 0;
    CopyReturned(k_InitiateSegmentedRead, 1, &declared, sizeof(declared));
    return ReadSegments(call, address, index, subIndex, static_cast<BYTE*>(pBuffer),
                        std::min(declared, length), pCount, pErrorInfo);
}

BOOL CGatewayVCStoOrim::ReadSegments(const SDeviceCall& call, const SObjectAddress& address,
                                     WORD index, BYTE subIndex, BYTE* pBuffer, DWORD remaining,
                                     DWORD* pCount, CErrorInfo* pErrorInfo)
{
    DWORD total = 0;
    BOOL last = FALSE;
    BOOL result = TRUE;
    while (!last && remaining > 0)
    {
        if (AbortedBetweenSegments(call, address, index, subIndex, pErrorInfo))
            return FALSE;
        result = Run(k_SegmentRead, call, {{0, &address.portNumber, 1}}, pErrorInfo);
        if (!result)
            break;
        BYTE control = 0;
        CopyReturned(k_SegmentRead, 1, &control, 1);
        const DWORD stored = CopyReturned(k_SegmentRead, 2, pBuffer + total, remaining);
        const DWORD announced = control & k_SegmentLengthMask;
        last = (control & k_LastSegmentBit) != 0;
        if (announced == 0 && !last)
        {
            // No progress and no end: the loop would never finish.
            DCS_AbortSegmentedTransfer(call, address, index, subIndex, k_AbortCodeBadSize);
            RaiseError(k_Error_DeviceLayer_BadDataSizeReceived, pErrorInfo);
            if (pCount)
                *pCount = total;
            return FALSE;
        }
        // The count is what landed in the buffer: a last segment longer than the room left
        // is cut, and one that announces more than it carried counts what it carried.
        const DWORD taken = std::min(announced, stored);
        total += taken;
        remaining = announced >= remaining ? 0 : remaining - taken;
    }
    // A full buffer (still success) or a failure before the controller's last segment.
    if (!last)
        DCS_AbortSegmentedTransfer(call, address, index, subIndex, k_AbortCodeByUser);
    if (pCount)
        *pCount = total;
    return result;
}

BOOL CGatewayVCStoOrim::WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                    WORD index, BYTE subIndex, const void* pData, DWORD length,
                                    DWORD* pCount, CErrorInfo* pErrorInfo)
{
    if (pCount)
        *pCount = 0;
    if (!call.pManager || (!pData && length > 0))
    {
        RaiseError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }
    if (length <= k_ExpeditedLimit)
    {
        if (!DCS_WriteObject(call, address, index, subIndex, pData, length, pErrorInfo))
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
    if (!Run(k_InitiateSegmentedWrite, call,
             {{0, &address.portNumber, 1}, {1, &index, 2}, {2, &subIndex, 1},
              {3, &address.nodeId, 1}, {4, &length, 4}},
             pErrorInfo))
        return FALSE;
    return WriteSegments(call, address, index, subIndex, static_cast<const BYTE*>(pData), length,
                         pCount, pErrorInfo);
}

BOOL CGatewayVCStoOrim::WriteSegments(const SDeviceCall& call, const SObjectAddress& address,
                                      WORD index, BYTE subIndex, const BYTE* pData, DWORD length,
                                      DWORD* pCount, CErrorInfo* pErrorInfo)
{
    DWORD total = 0;
    while (total < length)
    {
        if (AbortedBetweenSegments(call, address, index, subIndex, pErrorInfo))
            return FALSE;
        const DWORD chunk = std::min(length - total, k_MaxSegment);
        // The last segment carries bit 7, deliberately (a write whose segments all leave it
        // clear never ends): the controller completes the object on it, and the serial gateway
        // below keeps its locks until it.
        const BOOL last = total + chunk == length;
        const BYTE control =
            static_cast<BYTE>((chunk & k_SegmentLengthMask) | (last ? k_LastSegmentBit : 0));
        if (!Run(k_SegmentWrite, call,
                 {{0, &address.portNumber, 1}, {1, &control, 1}, {2, pData + total, chunk}},
                 pErrorInfo))
        {
            // The controller holds a transfer that will not be finished.
            DCS_AbortSegmentedTransfer(call, address, index, subIndex, k_AbortCodeByUser);
            if (pCount)
                *pCount = total;
            return FALSE;
        }
        total += chunk;
    }
    if (pCount)
        *pCount = total;
    return TRUE;
}

BOOL CGatewayVCStoOrim::AbortedBetweenSegments(const SDeviceCall& call,
                                               const SObjectAddress& address, WORD index,
                                               BYTE subIndex, CErrorInfo* pErrorInfo)
{
    // An abort that the controller refuses leaves the transfer going on.
    if (!IsAborted() ||
        !DCS_AbortSegmentedTransfer(call, address, index, subIndex, k_AbortCodeByUser))
        return FALSE;
    RaiseError(k_Error_CommandAbortedByUser, pErrorInfo);
    return TRUE;
}

// ---- Device services ------------------------------------------------------------------------

BOOL CGatewayVCStoOrim::ResetNode(const SDeviceCall& call, const SObjectAddress& address,
                                  BOOL waitForReboot, CErrorInfo* pErrorInfo)
{
    if (!SendNMTService(call, address, address.nodeId, k_NmtResetNode, pErrorInfo))
        return FALSE;
    if (waitForReboot)
        WaitForDeviceReboot(SDeviceCall{call.pManager, call.hDevice, nullptr}, address, nullptr);
    return TRUE;
}

BOOL CGatewayVCStoOrim::WriteSignature(const SDeviceCall& call, const SObjectAddress& address,
                                       WORD index, const BYTE (&signature)[4],
                                       CErrorInfo* pErrorInfo)
{
    // The controller writes its whole dictionary before it answers.
    CProtocolTimeout timeout(dynamic_cast<CDeviceCommandSetManagerBase*>(call.pManager),
                             call.hDevice, k_StoreTimeoutMs);
    return DCS_WriteObject(call, address, index, 0x01, signature, sizeof(signature), pErrorInfo);
}

BOOL CGatewayVCStoOrim::StoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                        CErrorInfo* pErrorInfo)
{
    return WriteSignature(call, address, 0x1010, k_SaveSignature, pErrorInfo);
}

BOOL CGatewayVCStoOrim::RestoreParameters(const SDeviceCall& call, const SObjectAddress& address,
                                          CErrorInfo* pErrorInfo)
{
    return WriteSignature(call, address, 0x1011, k_LoadSignature, pErrorInfo);
}

BOOL CGatewayVCStoOrim::SendCANFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                     WORD cobId, WORD length, const void* pData,
                                     CErrorInfo* pErrorInfo)
{
    return Run(k_SendCANFrame, call,
               {{0, &bus.portNumber, 1}, {1, &cobId, 2}, {2, &length, 2},
                {3, pData, pData ? length : 0u}},
               pErrorInfo);
}

BOOL CGatewayVCStoOrim::RequestCANFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                        WORD cobId, WORD length, void* pData,
                                        CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_RequestCANFrame, call,
                            {{0, &bus.portNumber, 1}, {1, &cobId, 2}, {2, &length, 2}},
                            pErrorInfo);
    if (m_commands[k_RequestCANFrame] && call.pManager)
        CopyReturned(k_RequestCANFrame, 1, pData, length);
    return result;
}

BOOL CGatewayVCStoOrim::ReadCANFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                     WORD cobId, WORD length, void* pData, DWORD timeout,
                                     CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadCANFrame, call,
                            {{0, &bus.portNumber, 1}, {1, &cobId, 2}, {2, &length, 2},
                             {3, &timeout, 4}},
                            pErrorInfo);
    if (call.pManager)
        CopyReturned(k_ReadCANFrame, 1, pData, length);
    return result;
}

BOOL CGatewayVCStoOrim::SendNMTService(const SDeviceCall& call, const SObjectAddress& bus,
                                       WORD nodeIdentifier, WORD commandSpecifier,
                                       CErrorInfo* pErrorInfo)
{
    return Run(k_SendNMTService, call,
               {{0, &bus.portNumber, 1}, {1, &nodeIdentifier, 2}, {2, &commandSpecifier, 2}},
               pErrorInfo);
}

BOOL CGatewayVCStoOrim::SendLSSFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                     const void* pData, DWORD length, CErrorInfo* pErrorInfo)
{
    return Run(k_SendLSSFrame, call, {{0, &bus.portNumber, 1}, {1, pData, pData ? length : 0}},
               pErrorInfo);
}

BOOL CGatewayVCStoOrim::ReadLSSFrame(const SDeviceCall& call, const SObjectAddress& bus,
                                     WORD timeout, void* pData, DWORD length,
                                     CErrorInfo* pErrorInfo)
{
    const BOOL result =
        Run(k_ReadLSSFrame, call, {{0, &bus.portNumber, 1}, {1, &timeout, 2}}, pErrorInfo);
    if (call.pManager)
        CopyReturned(k_ReadLSSFrame, 1, pData, length);
    return result;
}

// ---- The kept device commands ---------------------------------------------------------------

BOOL CGatewayVCStoOrim::Run(KeptCommand which, const SDeviceCall& call,
                            std::initializer_list<SArgument> arguments, CErrorInfo* pErrorInfo)
{
    CCommandRoot* pCommand = m_commands[which].get();
    if (!pCommand || !call.pManager)
        return FALSE;
    pCommand->ResetStatus();
    // An empty value is still a value: a pointer to nothing would leave the parameter as it was.
    static const BYTE k_None = 0;
    for (const SArgument& argument : arguments)
        pCommand->SetParameterData(argument.index, argument.size ? argument.pData : &k_None,
                                   argument.size);
    const BOOL result = call.pManager->ExecuteCommand(pCommand, call.hDevice, call.hTransaction);
    if (pErrorInfo)
        pCommand->GetErrorInfo(pErrorInfo);
    return result;
}

DWORD CGatewayVCStoOrim::CopyReturned(KeptCommand which, int index, void* pBuffer,
                                      DWORD capacity) const
{
    CCommandRoot* pCommand = m_commands[which].get();
    if (!pCommand || !pBuffer)
        return 0;
    const DWORD count = std::min(pCommand->GetReturnParameterLength(index), capacity);
    if (count > 0)
        pCommand->GetReturnParameterData(index, pBuffer, count);
    return count;
}

BOOL CGatewayVCStoOrim::DCS_ReadObject(const SDeviceCall& call, const SObjectAddress& address,
                                       WORD index, BYTE subIndex, void* pBuffer, DWORD length,
                                       DWORD* pCount, CErrorInfo* pErrorInfo)
{
    const BOOL result = Run(k_ReadObject, call,
                            {{0, &address.portNumber, 1}, {1, &index, 2}, {2, &subIndex, 1},
                             {3, &address.nodeId, 1}},
                            pErrorInfo);
    const DWORD count = call.pManager ? CopyReturned(k_ReadObject, 1, pBuffer, length) : 0;
    if (pCount)
        *pCount = result ? count : 0;
    return result;
}

BOOL CGatewayVCStoOrim::DCS_WriteObject(const SDeviceCall& call, const SObjectAddress& address,
                                        WORD index, BYTE subIndex, const void* pData,
                                        DWORD length, CErrorInfo* pErrorInfo)
{
    return Run(k_WriteObject, call,
               {{0, &address.portNumber, 1}, {1, &index, 2}, {2, &subIndex, 1},
                {3, &address.nodeId, 1}, {4, pData, pData ? length : 0}},
               pErrorInfo);
}

BOOL CGatewayVCStoOrim::DCS_AbortSegmentedTransfer(const SDeviceCall& call,
                                                   const SObjectAddress& address, WORD index,
                                                   BYTE subIndex, DWORD abortCode)
{
    const WORD nodeId = address.nodeId;
    return Run(k_AbortSegmentedTransfer, call,
               {{0, &nodeId, 2}, {1, &index, 2}, {2, &subIndex, 1}, {3, &abortCode, 4}},
               nullptr);
}
