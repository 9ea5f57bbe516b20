/*
 * Connects CAN channels through the XL driver library. Queries for channel count and names open
 * the driver, copy what they need from its configuration and close it again, while OpenPort keeps
 * it open until ClosePort. A board number is a position in that configuration. OpenPort finds its
 * channel by the name in m_portInterfaceName, which GetPortInterfaceName hands over to be filled,
 * and not by its port name argument. The port handle and the access mask it stores are then used
 * by the reset, settings, transmit and receive calls.
 */
#include "interface/GatewayVectorToXLDrvLib.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "platform/DriverLibrary.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayVectorToXLDrvLib, CGatewayCanDriver)

namespace
{
// Hardware types whose controllers do not report a chip state: a reset only flushes.
constexpr BYTE k_FirstHwTypeWithoutChipState = 55;
constexpr BYTE k_LastHwTypeWithoutChipState = 63;

// The channel name as text: the field need not hold a terminating zero.
std::string ChannelName(const XlChannelConfig& channel)
{
    const char* end = static_cast<const char*>(std::memchr(channel.name, '\0', sizeof(channel.name)));
    return std::string(channel.name, end ? end : channel.name + sizeof(channel.name));
}

// The entries of the configuration that hold channels; a driver reporting more than the record
// holds is not followed beyond it.
DWORD ChannelCount(const XlDriverConfig& config)
{
    // Only the low 16 bits count: 0x10002 is read as 2 channels. The cap keeps each position below
    // the result inside the channel array, and the result fits the WORD of GetDeviceCount.
    return std::min<DWORD>(config.channelCount & 0xFFFF, k_Xl_MaxChannels);
}
} // namespace

// ---- Channels of the configuration ------------------------------------------------------------

BOOL CGatewayVectorToXLDrvLib::OpenDriverConfig(XlDriverConfig* pConfig)
{
    // On TRUE the driver is left open and the caller must close it; on FALSE there is nothing to
    // give back. IsLoaded comes first because the next call goes through an entry point of the
    // library.
    if(!IsLoaded() || m_p_xlOpenDriver() != k_Xl_Success)
        return FALSE;
    if(m_p_xlGetDriverConfig(pConfig) != k_Xl_Success)
    {
        m_p_xlCloseDriver();
        return FALSE;
    }
    return TRUE;
}

BOOL CGatewayVectorToXLDrvLib::ReadChannel(WORD position, XlChannelConfig* pChannel)
{
    auto pConfig = std::make_unique<XlDriverConfig>();
    if(!OpenDriverConfig(pConfig.get()))
        return FALSE;
    const bool found = position < ChannelCount(*pConfig);
    // Copied out because the configuration record is freed on return. A position at or past the
    // count leaves the caller's record untouched.
    if(found)
        *pChannel = pConfig->channel[position];
    m_p_xlCloseDriver();
    return found ? TRUE : FALSE;
}

WORD CGatewayVectorToXLDrvLib::GetDeviceCount()
{
    auto pConfig = std::make_unique<XlDriverConfig>();
    // A count of 0 can therefore mean a missing library or a driver that fails, as well as no
    // channels.
    if(!OpenDriverConfig(pConfig.get()))
        return 0;
    const WORD count = static_cast<WORD>(ChannelCount(*pConfig));
    m_p_xlCloseDriver();
    return count;
}

BOOL CGatewayVectorToXLDrvLib::InitPortNameSelection(WORD boardNumber, WORD)
{
    XlChannelConfig channel{};
    if(!ReadChannel(boardNumber, &channel) || !channel.canPortAvailable)
        return FALSE;
    // The number is the channel's hwIndex, not its position: board 3 with hwIndex 0 is shown as
    // CAN0.
    AddPortName(FormatString("CAN%i", static_cast<int>(channel.hwIndex)));
    return TRUE;
}

BOOL CGatewayVectorToXLDrvLib::GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD)
{
    XlChannelConfig channel{};
    if(!ReadChannel(boardNumber, &channel))
        return FALSE;
    // The prefix added here is what OpenPort strips again to get the bare channel name, so both
    // must use the same one.
    return KeepName(k_InterfaceNamePrefix + ChannelName(channel), &m_portInterfaceName, pName);
}

// ---- Channel ----------------------------------------------------------------------------------

BOOL CGatewayVectorToXLDrvLib::OpenPort(const std::string&, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // A second open would lose the port this gateway holds.
    if(IsPortOpen())
        return Raise(k_Error_OpeningPort, pErrorInfo);
    if(m_p_xlOpenDriver() != k_Xl_Success)
        return Raise(k_Error_OpeningPort, pErrorInfo);
    auto pConfig = std::make_unique<XlDriverConfig>();
    // Whatever fails from here gives the driver back: a port left open in it would keep the
    // channel's init access from the next open.
    auto fail = [&] {
        // Closes the driver only. A port that is already open has to be closed before this is
        // called, as the failed activation below does.
        m_p_xlCloseDriver();
        return Raise(k_Error_OpeningPort, pErrorInfo);
    };
    if(m_p_xlGetDriverConfig(pConfig.get()) != k_Xl_Success)
        return fail();

    const std::string prefix = k_InterfaceNamePrefix;
    // A stored name without the prefix, or shorter than it, gives an empty channel name, which is
    // refused below even if a channel has an empty name of its own.
    const std::string channelName = m_portInterfaceName.compare(0, prefix.size(), prefix) == 0
                                        ? m_portInterfaceName.substr(prefix.size())
                                        : std::string();
    const XlChannelConfig* pChannel = nullptr;
    // The search stops at the first match, so of two channels with the same name the one at the
    // lower position is opened.
    for(DWORD position = 0; position < ChannelCount(*pConfig) && !pChannel; ++position)
        if(ChannelName(pConfig->channel[position]) == channelName)
            pChannel = &pConfig->channel[position];
    // No channel bears the name: nothing is opened, and the open says so.
    if(channelName.empty() || !pChannel)
        return fail();

    // Opening sets no bit rate: the gateway takes over the rate the driver reports for the
    // channel, and SetPortSettings changes it.
    m_baudrate = pChannel->bitrate;
    // Both ends of the range belong to it: types 55 and 63 give FALSE, 54 and 64 give TRUE.
    // ResetPort reads the flag to decide whether to ask for the chip state.
    m_chipStateCheck = pChannel->hwType >= k_FirstHwTypeWithoutChipState &&
                               pChannel->hwType <= k_LastHwTypeWithoutChipState
                           ? FALSE
                           : TRUE;
    const XlAccess mask =
        m_p_xlGetChannelMask(pChannel->hwType, pChannel->hwIndex, pChannel->hwChannel);
    m_accessMask = mask;
    // Goes in as the channels for which init access is wanted and comes back from xlOpenPort as
    // those for which it was granted. SetPortSettings passes the granted mask when it sets the bit
    // rate.
    m_permissionMask = mask;

    XlPortHandle port = k_Xl_InvalidPortHandle;
    if(m_p_xlOpenPort(&port, k_ApplicationName, m_accessMask, &m_permissionMask,
                      k_Xl_ReceiveQueueSize, k_Xl_InterfaceVersion, k_Xl_BusTypeCan) != k_Xl_Success ||
       port < 0)
        return fail();
    if(m_p_xlActivateChannel(port, m_accessMask, k_Xl_BusTypeCan, 0) != k_Xl_Success)
    {
        m_p_xlClosePort(port);
        return fail();
    }
    // Stored last, so a failure on the way leaves m_portHandle as it was and no half-opened port
    // is taken for an open one.
    m_portHandle = port;
    return TRUE;
}

BOOL CGatewayVectorToXLDrvLib::ClosePort(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(IsPortOpen(), k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    // A failed deactivation does not stop the close: port and driver are still given back, and the
    // failure is reported at the end.
    const bool deactivated = m_p_xlDeactivateChannel(m_portHandle, m_accessMask) == k_Xl_Success;
    const bool portClosed = m_p_xlClosePort(m_portHandle) == k_Xl_Success;
    // A closed port's handle is never used again, even when the driver fails to close.
    if(portClosed)
        m_portHandle = k_Xl_InvalidPortHandle;
    // The driver stays open while the port refuses to close. The handle is then still held, so
    // ClosePort can be called again.
    const bool driverClosed = portClosed && m_p_xlCloseDriver() == k_Xl_Success;
    if(!deactivated || !portClosed || !driverClosed)
        return Raise(k_Error_ClosingPort, pErrorInfo);
    return TRUE;
}

BOOL CGatewayVectorToXLDrvLib::Reactivate()
{
    return m_p_xlDeactivateChannel(m_portHandle, m_accessMask) == k_Xl_Success &&
                   m_p_xlActivateChannel(m_portHandle, m_accessMask, k_Xl_BusTypeCan, 0) ==
                       k_Xl_Success
               ? TRUE
               : FALSE;
}

// Takes a controller that is bus-off or error-passive off the bus and on again. It returns
// nothing: whether the state arrives or the restart works, ResetPort goes on to its flush.
void CGatewayVectorToXLDrvLib::RecoverController()
{
    if(m_p_xlCanRequestChipState(m_portHandle, m_accessMask) != k_Xl_Success)
        return;
    // The chip state comes as an event behind what is already queued; those events are dropped
    // (the flush that follows would drop them anyway).
    const UINT64 start = NowMicroseconds();
    // Polls without sleeping, at least once, until a chip state arrives or k_ChipStateWaitUs has
    // passed. The limit keeps a driver that never answers from blocking the reset.
    do
    {
        // The driver writes the number of events it delivered into count, so it is set to 1 again
        // for each pass.
        DWORD count = 1;
        XlEvent event{};
        if(m_p_xlReceive(m_portHandle, &count, &event) == k_Xl_Success && count >= 1 &&
           event.tag == k_XlTag_ChipState)
        {
            // The first chip state decides. With any status but these two the channel stays on the
            // bus undisturbed.
            const BYTE busStatus = event.tagData.chipState.busStatus;
            if(busStatus == k_XlBusStatus_BusOff || busStatus == k_XlBusStatus_ErrorPassive)
                Reactivate();
            return;
        }
    } while(NowMicroseconds() - start < k_ChipStateWaitUs);
}

BOOL CGatewayVectorToXLDrvLib::ResetPort(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(IsPortOpen(), k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    if(m_chipStateCheck)
        RecoverController();
    // The flush comes after the recovery, so it also removes what was queued while the chip state
    // was awaited.
    if(m_p_xlFlushReceiveQueue(m_portHandle) != k_Xl_Success)
        return Raise(k_Error_ResettingPort, pErrorInfo);
    return TRUE;
}

BOOL CGatewayVectorToXLDrvLib::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL,
                                               CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // Stored before the checks, so both values are kept even when the call then fails, for
    // instance because no port is open.
    m_baudrate = baudrate;
    m_timeout = timeout;
    if(!IsPortOpen())
        return Raise(k_Error_PortNotOpen, pErrorInfo);
    // Only a rate that matches an entry of the table exactly goes on. The check stands before the
    // deactivation, so a rate outside the table does not interrupt the channel.
    if(std::find(std::begin(k_CanStandardBitRates), std::end(k_CanStandardBitRates), baudrate) ==
       std::end(k_CanStandardBitRates))
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    if(m_p_xlDeactivateChannel(m_portHandle, m_accessMask) != k_Xl_Success)
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    // The rate is changed while the channel is off the bus. If the driver refuses it, applied is
    // false but the activation below still runs: the caller gets an error while the channel works
    // on.
    const bool applied =
        m_p_xlCanSetChannelBitrate(m_portHandle, m_permissionMask, baudrate) == k_Xl_Success;
    // Activated again also when the rate was refused, so that the channel stays on the bus at
    // the rate it had.
    const bool active =
        m_p_xlActivateChannel(m_portHandle, m_accessMask, k_Xl_BusTypeCan, 0) == k_Xl_Success;
    if(!applied || !active)
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    return TRUE;
}

// ---- Frames -----------------------------------------------------------------------------------

BOOL CGatewayVectorToXLDrvLib::TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                                             DWORD dataLength, bool, CErrorInfo* pErrorInfo)
{
    if(!CheckReady(IsPortOpen(), k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    // A null pointer is accepted with a length of 0, as for a remote frame or a frame without
    // data.
    if(!pData && dataLength)
        return Raise(k_Error_NullPointer, pErrorInfo);
    ResetError(pErrorInfo);
    XlEvent event{};
    event.tag = k_XlTag_TransmitMessage;
    event.tagData.message.id = cobId;
    event.tagData.message.flags = rtr ? k_XlMsgFlag_RemoteFrame : 0;
    // The length code goes out as given, even if fewer bytes are supplied: with dlc 8 and
    // dataLength 3, three bytes are copied and the other five stay zero from the initialisation of
    // the event.
    event.tagData.message.dlc = dlc;
    // Never more bytes than the caller gave.
    if(!rtr && pData)
        std::memcpy(event.tagData.message.data, pData, std::min<DWORD>({dlc, 8, dataLength}));
    DWORD count = 1;
    // Success means that the driver took the frame, not that it has reached the bus.
    if(m_p_xlCanTransmit(m_portHandle, m_accessMask, &count, &event) != k_Xl_Success)
        return Raise(k_Error_ExecutingCommand, pErrorInfo);
    return TRUE;
}

BOOL CGatewayVectorToXLDrvLib::ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                                            CErrorInfo* pErrorInfo)
{
    if(!CheckReady(IsPortOpen(), k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    // A poll also at a time-out of 0; standard identifiers.
    const SReceivePolicy policy{.timeoutError = k_Error_ExecutingCommand};
    // One event per call, without waiting in the driver.
    auto poll = [this](SCanFrame* pReceived) {
        DWORD count = 1;
        XlEvent event{};
        // An event of another kind has already been taken from the queue by this call. It is
        // dropped and counts as nothing received, so the next poll sees the event behind it.
        if(m_p_xlReceive(m_portHandle, &count, &event) != k_Xl_Success || count < 1 ||
           event.tag != k_XlTag_ReceiveMessage)
            return false;
        const XlCanMessage& message = event.tagData.message;
        pReceived->cobId = message.id & 0x7FF;
        pReceived->rtr = (message.flags & k_XlMsgFlag_RemoteFrame) ? TRUE : FALSE;
        pReceived->dlc = static_cast<BYTE>(message.dlc);
        // A remote frame carries no data whatever its length code says. For a data frame the copy
        // is capped at 8 bytes: a code of 12 stays 12 in dlc but gives a dataLength of 8.
        pReceived->dataLength = pReceived->rtr ? 0 : std::min<DWORD>(message.dlc, 8);
        std::memcpy(pReceived->data, message.data, pReceived->dataLength);
        return true;
    };
    // The poll only looks once; repeating it until the request is met or its time is up is left to
    // ReceiveLoop.
    return ReceiveLoop(request, policy, poll, pFrame, pErrorInfo);
}
