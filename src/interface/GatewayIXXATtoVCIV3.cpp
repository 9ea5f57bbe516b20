#include "interface/GatewayIXXATtoVCIV3.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "platform/DriverLibrary.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayIXXATtoVCIV3, CGatewayCanDriver)

namespace
{
// The entry points in fetch order. The gateway needs all up to "vciEnumDeviceReset"; the last,
// "vciFormatError", is fetched but never called (the row's one optional entry point).
#define ZUNA_VCIV3_NAME(name, result, params) #name,
constexpr const char* k_EntryPointNames[] = {ZUNA_VCIV3_ENTRY_POINTS(ZUNA_VCIV3_NAME)};
#undef ZUNA_VCIV3_NAME
static_assert(std::size(k_EntryPointNames) == 33 &&
              std::string_view(k_EntryPointNames[32]) == "vciFormatError");

constexpr WORD k_RxFifoSize = 1024;
constexpr WORD k_TxFifoSize = 128;
constexpr int k_MaxFlushedFrames = 20;
constexpr size_t k_MaxDescriptionLength = 100;

std::string DescriptionOf(const VciDeviceInfo& info)
{
    return std::string(info.description, strnlen(info.description, sizeof(info.description)));
}
} // namespace

CGateway* CGatewayIXXATtoVCIV3::Clone()
{
    auto* pClone = NewCopy<CGatewayIXXATtoVCIV3>();
    pClone->m_hDevice = m_hDevice;
    pClone->m_hChannel = m_hChannel;
    pClone->m_hControl = m_hControl;
    pClone->m_nameOffset = m_nameOffset;
    return pClone;
}

// ---- Library --------------------------------------------------------------------------------

// ---- Frames ---------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV3::TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                                         DWORD dataLength, bool, CErrorInfo* pErrorInfo)
{
    // The driver never sees a channel that is not open.
    if(!CheckTransmit(HasChannel(), k_Error_InterfaceNotOpen, pData, pErrorInfo))
        return FALSE;

    VciCanMessage message{};
    // A DLC above 8 goes out as 8: no byte past the frame's data is ever taken.
    const DWORD length = std::min<DWORD>({dlc, 8, dataLength});
    message.identifier = cobId;
    message.info = (length << k_VciMsgInfo_DlcShift) | (rtr ? k_VciMsgInfo_Rtr : 0);
    if(!rtr)
        std::memcpy(message.data, pData, length);
    // The wait for room in the transmit queue is bounded like every other wait of the command.
    if(m_p_canChannelSendMessage(m_hChannel, CommandTimeout(), &message) != k_Vci_Ok)
        return Raise(k_Error_TransmittingCanFrame, pErrorInfo);
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                                        CErrorInfo* pErrorInfo)
{
    if(!CheckReady(HasChannel(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    const SReceivePolicy policy{.pollAtTimeoutZero = false,
                                .timeoutError = k_Error_ReceivingCanFrame};
    // A wait shorter than one read wait must not last a whole read wait.
    const DWORD readWaitMs = std::clamp<DWORD>(request.timeout, 1, k_ReadWaitMs);
    auto poll = [&](SCanFrame* pReceived) {
        VciCanMessage message{};
        if(m_p_canChannelReadMessage(m_hChannel, readWaitMs, &message) != k_Vci_Ok)
            return false;
        pReceived->cobId = message.identifier & 0x7FF;
        pReceived->rtr = (message.info & k_VciMsgInfo_Rtr) ? TRUE : FALSE;
        // DLC codes 9 to 15 still carry 8 bytes: the returned DLC and the data stop at 8.
        pReceived->dlc = static_cast<BYTE>(
            std::min<DWORD>((message.info & k_VciMsgInfo_DlcMask) >> k_VciMsgInfo_DlcShift, 8));
        pReceived->dataLength = (request.filtered && pReceived->rtr) ? 0 : pReceived->dlc;
        std::memcpy(pReceived->data, message.data, pReceived->dataLength);
        return true;
    };
    return ReceiveLoop(request, policy, poll, pFrame, pErrorInfo);
}

// ---- Adapter --------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV3::WalkDevices(int target, VciDeviceInfo* pInfo, WORD* pCount,
                                       BOOL* pClosed)
{
    *pCount = 0;
    *pClosed = FALSE;
    HANDLE enumerator = nullptr;
    if(m_p_vciEnumDeviceOpen(&enumerator) != k_Vci_Ok)
        return FALSE;
    BOOL found = FALSE;
    VciDeviceInfo info{};
    // Only a successful step yields a device: a failing driver call counts no adapter.
    while(!found && m_p_vciEnumDeviceNext(enumerator, &info) == k_Vci_Ok)
    {
        if(target >= 0 && *pCount == target)
        {
            *pInfo = info;
            found = TRUE;
        }
        ++*pCount;
    }
    *pClosed = m_p_vciEnumDeviceClose(enumerator) == k_Vci_Ok ? TRUE : FALSE;
    return target < 0 ? TRUE : found;
}

WORD CGatewayIXXATtoVCIV3::GetDeviceCount()
{
    if(!IsLoaded())
        return 0;
    WORD count = 0;
    BOOL closed = FALSE;
    VciDeviceInfo info{};
    if(!WalkDevices(-1, &info, &count, &closed) || !closed)
        return 0;
    return count;
}

BOOL CGatewayIXXATtoVCIV3::OpenInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(m_hDevice)
        return TRUE;
    std::string description;
    long number = 0;
    if(!ParsePrefixedName(interfaceName, "IXXAT_", k_MaxDescriptionLength, &description, &number))
        return Raise(k_Error_BadInterfaceName, pErrorInfo);

    HANDLE enumerator = nullptr;
    if(m_p_vciEnumDeviceOpen(&enumerator) != k_Vci_Ok)
        return Raise(k_Error_OpeningInterface, pErrorInfo);
    VciDeviceInfo info{};
    long position = 0;
    while(m_p_vciEnumDeviceNext(enumerator, &info) == k_Vci_Ok)
    {
        if(DescriptionOf(info) == description && position == number - m_nameOffset)
        {
            if(m_p_vciEnumDeviceClose(enumerator) != k_Vci_Ok ||
               m_p_vciDeviceOpen(&info.vciObjectId, &m_hDevice) != k_Vci_Ok)
            {
                m_hDevice = nullptr;
                return Raise(k_Error_OpeningInterface, pErrorInfo);
            }
            return TRUE;
        }
        ++position;
    }
    // No adapter of that name: the name is what is wrong, unless the driver failed as well.
    if(m_p_vciEnumDeviceClose(enumerator) != k_Vci_Ok)
        return Raise(k_Error_OpeningInterface, pErrorInfo);
    return Raise(k_Error_BadInterfaceName, pErrorInfo);
}

BOOL CGatewayIXXATtoVCIV3::CloseInterface(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(m_hDevice != nullptr, k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    if(m_p_vciDeviceClose(m_hDevice) != k_Vci_Ok)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    m_hDevice = nullptr;
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::FindBoard(WORD boardNumber, WORD nameOffset, VciDeviceInfo* pInfo,
                                     BOOL* pClosed)
{
    m_nameOffset = nameOffset;
    WORD count = 0;
    return IsLoaded() && WalkDevices(boardNumber, pInfo, &count, pClosed);
}

BOOL CGatewayIXXATtoVCIV3::InitPortNameSelection(WORD boardNumber, WORD nameOffset)
{
    VciDeviceInfo info{};
    BOOL closed = FALSE;
    if(!FindBoard(boardNumber, nameOffset, &info, &closed))
        return FALSE;
    HANDLE device = nullptr;
    if(m_p_vciDeviceOpen(&info.vciObjectId, &device) != k_Vci_Ok)
        return FALSE;
    BOOL added = FALSE;
    VciDeviceCaps caps{};
    if(m_p_vciDeviceGetCaps(device, &caps) == k_Vci_Ok)
    {
        for(DWORD bus = 0; bus < caps.busCtrlCount; ++bus)
        {
            HANDLE channel = nullptr;
            if(m_p_canChannelOpen(device, bus, FALSE, &channel) == k_Vci_Ok)
            {
                AddPortName(FormatString("CAN%i", static_cast<int>(bus)));
                added = TRUE;
                m_p_canChannelClose(channel);
            }
        }
    }
    m_p_vciDeviceClose(device);
    return added;
}

BOOL CGatewayIXXATtoVCIV3::GetPortInterfaceName(std::string* pName, WORD boardNumber,
                                                WORD nameOffset)
{
    VciDeviceInfo info{};
    BOOL closed = FALSE;
    // The name stands only when the enumerator closed cleanly as well.
    if(!FindBoard(boardNumber, nameOffset, &info, &closed) || !closed)
        return FALSE;
    return KeepName("IXXAT_" + DescriptionOf(info) +
                        FormatString(" %i", static_cast<int>(boardNumber) + nameOffset),
                    &m_portInterfaceName, pName);
}

// ---- Channel --------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV3::ApplyBitTiming(DWORD baudrate)
{
    return ApplyBitTiming(FindCanBitTiming(k_IxxatBitTimingTable, baudrate));
}

BOOL CGatewayIXXATtoVCIV3::ApplyBitTiming(const CanBitTimingRow* pTiming)
{
    return pTiming &&
           m_p_canControlInitialize(m_hControl, k_VciCanOpMode_Standard, pTiming->btr0,
                                    pTiming->btr1) == k_Vci_Ok &&
           // Standard identifiers, code 0 and mask 0: every frame is accepted.
           m_p_canControlSetAccFilter(m_hControl, FALSE, 0, 0) == k_Vci_Ok &&
           m_p_canControlStart(m_hControl, TRUE) == k_Vci_Ok;
}

BOOL CGatewayIXXATtoVCIV3::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    // The channel opens on the adapter that the interface's gateway opened.
    if(!CheckReady(m_hDevice != nullptr, k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    DWORD number = 0;
    if(!ParseChannelNumber(portName, &number))
        return Raise(k_Error_OpeningPort, pErrorInfo);

    bool opened = m_p_canChannelOpen(m_hDevice, number, FALSE, &m_hChannel) == k_Vci_Ok;
    if(!opened)
        m_hChannel = nullptr;
    opened = opened &&
             m_p_canChannelInitialize(m_hChannel, k_RxFifoSize, 1, k_TxFifoSize, 1) == k_Vci_Ok &&
             m_p_canChannelActivate(m_hChannel, TRUE) == k_Vci_Ok;
    if(opened)
    {
        opened = m_p_canControlOpen(m_hDevice, number, &m_hControl) == k_Vci_Ok;
        if(!opened)
            m_hControl = nullptr;
    }
    // A bit rate outside the timing table fails the open as well.
    opened = opened && ApplyBitTiming(m_baudrate);
    if(opened)
        return TRUE;
    if(m_hControl)
        m_p_canControlClose(m_hControl);
    if(m_hChannel)
        m_p_canChannelClose(m_hChannel);
    m_hControl = nullptr;
    m_hChannel = nullptr;
    return Raise(k_Error_OpeningPort, pErrorInfo);
}

BOOL CGatewayIXXATtoVCIV3::ClosePort(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(HasChannel(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    if(m_p_canChannelClose(m_hChannel) != k_Vci_Ok)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    if(m_p_canControlClose(m_hControl) != k_Vci_Ok)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    m_hChannel = nullptr;
    m_hControl = nullptr;
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::ResetPort(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(HasChannel(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    // A controller left in overrun, warning or bus-off restarts; the outcome does not count.
    VciCanLineStatus status{};
    const VCIHRESULT statusResult = m_p_canControlGetStatus(m_hControl, &status);
    if(statusResult >= 0 &&
       (status.status & (k_VciCanStatus_Overrun | k_VciCanStatus_ErrorWarning | k_VciCanStatus_BusOff)))
    {
        m_p_canControlStart(m_hControl, FALSE);
        m_p_canControlStart(m_hControl, TRUE);
    }
    // Frames that arrived before the request are no answers to it.
    for(int i = 0; i < k_MaxFlushedFrames; ++i)
    {
        VciCanMessage message{};
        if(m_p_canChannelPeekMessage(m_hChannel, &message) != k_Vci_Ok)
            break;
    }
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL, CErrorInfo* pErrorInfo)
{
    // Recorded before anything is tried: a rate that is refused below still stays the current
    // one, and the time-out takes effect at the next receive.
    m_baudrate = baudrate;
    m_timeout = timeout;
    if(!CheckReady(HasChannel(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    // A rate outside the table is refused before the controller is touched: it keeps running
    // at the rate it has.
    const CanBitTimingRow* pTiming = FindCanBitTiming(k_IxxatBitTimingTable, baudrate);
    if(!pTiming || m_p_canControlReset(m_hControl) != k_Vci_Ok || !ApplyBitTiming(pTiming))
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    return TRUE;
}
