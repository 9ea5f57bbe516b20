/*
 * Runs one CAN channel of a Kvaser adapter through the driver library. Counting, naming and
 * opening all start from ListChannels, which turns the library's flat channel list into adapters
 * and the channels on them. OpenInterface merely records the adapter's name; OpenPort reads the
 * adapter number back from that name, finds the wanted channel and stores its handle in
 * m_channelHandle. Resetting, configuring, sending and receiving need that handle to be 0 or more,
 * and ClosePort sets it back to -1.
 */
#include "interface/GatewayKvaserToKvaserCanLib.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "platform/DriverLibrary.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayKvaserToKvaserCanLib, CGatewayCanDriver)

namespace
{
// How each accepted rate is set: a predefined CANlib rate, or the two timing register bytes.
struct KvaserBusParams
{
    // In bit/s, matched for equality by SetPortSettings: 83333 finds no row and is refused.
    DWORD bitRate;
    LONG predefined;  // 0: use the register bytes
    // Used with btr1 when predefined is 0; 800000 bit/s, for example, passes 0x40 and 0x16 to the
    // library unchanged.
    BYTE btr0;
    BYTE btr1;
};
constexpr KvaserBusParams k_BusParams[] = {
    {1000000, k_KvaserBitrate1M, 0, 0},  {500000, k_KvaserBitrate500K, 0, 0},
    {250000, k_KvaserBitrate250K, 0, 0}, {125000, k_KvaserBitrate125K, 0, 0},
    {100000, k_KvaserBitrate100K, 0, 0}, {50000, k_KvaserBitrate50K, 0, 0},
    {10000, k_KvaserBitrate10K, 0, 0},   {800000, 0, 0x40, 0x16},
    {20000, 0, 0x58, 0x67},
};

// Taking the array by reference keeps its size, so the text ends at the buffer's end even when no
// terminating null is found in it.
std::string DescriptionText(const char (&buffer)[k_Kvaser_DescriptionSize])
{
    return std::string(buffer, strnlen(buffer, sizeof(buffer)));
}
} // namespace

CGateway* CGatewayKvaserToKvaserCanLib::Clone()
{
    auto* pClone = NewCopy<CGatewayKvaserToKvaserCanLib>();
    // Copied by value: both gateways then refer to the same driver channel, but each keeps and
    // clears its own copy of the handle.
    pClone->m_channelHandle = m_channelHandle;
    pClone->m_openedInterfaceName = m_openedInterfaceName;
    return pClone;
}

// ---- Adapters -------------------------------------------------------------------------------

BOOL CGatewayKvaserToKvaserCanLib::ListChannels(bool needNumber, bool needDescription,
                                                std::vector<SChannel>* pChannels)
{
    // Cleared before anything can fail, so a failed listing leaves an empty vector. OpenPort
    // relies on this, as it does not look at the result.
    pChannels->clear();
    INT32 count = 0;
    if(!IsLoaded() || m_p_canGetNumberOfChannels(&count) != 0)
        return FALSE;
    bool first = true;
    WORD adapter = 0;
    UINT64 previousSerial = 0;
    for(INT32 position = 0; position < count; ++position)
    {
        DWORD capabilities = 0;
        KvaserCardSerial serial{};
        // A channel is passed over when its capabilities cannot be read or are 0 or 1, or when its
        // serial number cannot be read. It is skipped before the numbering below, so an adapter
        // with no channel left takes up no adapter number.
        if(m_p_canGetChannelData(position, k_Kvaser_ChannelCapabilities, &capabilities,
                                 sizeof(capabilities)) != 0 ||
           capabilities <= 1 ||
           m_p_canGetChannelData(position, k_Kvaser_CardSerialNumber, &serial, sizeof(serial)) != 0)
            continue;
        SChannel channel;
        channel.position = position;
        channel.serial = serial.serialNumber;
        if(needNumber && m_p_canGetChannelData(position, k_Kvaser_ChannelOnCard,
                                               &channel.numberOnAdapter,
                                               sizeof(channel.numberOnAdapter)) != 0)
            continue;
        if(needDescription)
        {
            char description[k_Kvaser_DescriptionSize] = {};
            if(m_p_canGetChannelData(position, k_Kvaser_DeviceDescription, description,
                                     sizeof(description)) != 0)
                continue;
            channel.description = DescriptionText(description);
        }
        // The adapter number rises when the serial number differs from that of the last channel
        // kept: serials 700, 700, 701 give adapters 0, 0, 1. This needs the channels of one
        // adapter to stand next to each other in the library's list. The first channel kept is on
        // adapter 0 whatever its serial number.
        if(!first && channel.serial != previousSerial)
            ++adapter;
        first = false;
        previousSerial = channel.serial;
        channel.adapter = adapter;
        pChannels->push_back(channel);
    }
    return TRUE;
}

WORD CGatewayKvaserToKvaserCanLib::GetDeviceCount()
{
    std::vector<SChannel> channels;
    if(!ListChannels(false, false, &channels))
        return 0;
    // A new adapter at each change of serial number, the first compared with 0.
    WORD count = 0;
    UINT64 previous = 0;
    for(const SChannel& channel : channels)
    {
        if(channel.serial != previous)
            ++count;
        previous = channel.serial;
    }
    return count;
}

BOOL CGatewayKvaserToKvaserCanLib::InitPortNameSelection(WORD boardNumber, WORD)
{
    std::vector<SChannel> channels;
    if(!ListChannels(true, false, &channels))
        return FALSE;
    // The name carries the channel's number on its adapter, not its position in the library's
    // list; OpenPort searches by the same number.
    for(const SChannel& channel : channels)
        if(channel.adapter == boardNumber)
            AddPortName(FormatString("CAN%i", static_cast<int>(channel.numberOnAdapter)));
    // A board number that matches no channel also gives TRUE, with no name added.
    return TRUE;
}

BOOL CGatewayKvaserToKvaserCanLib::GetPortInterfaceName(std::string* pName, WORD boardNumber,
                                                        WORD)
{
    std::vector<SChannel> channels;
    if(!ListChannels(false, true, &channels))
        return FALSE;
    // The first channel kept for the board supplies the description for the whole adapter.
    auto it = std::find_if(channels.begin(), channels.end(),
                           [&](const SChannel& channel) { return channel.adapter == boardNumber; });
    if(it == channels.end())
        return FALSE;
    std::string description = it->description;
    if(description.compare(0, 6, "Kvaser") == 0)
    {
        // Drops the first word, since the prefix is added again below: "Kvaser Leaf Light" on
        // board 0 becomes "Kvaser_Leaf Light 0". A description without a blank is dropped
        // entirely.
        const size_t blank = description.find(' ');
        description = blank == std::string::npos ? std::string() : description.substr(blank + 1);
    }
    return KeepName("Kvaser_" + description + FormatString(" %i", static_cast<int>(boardNumber)),
                    &m_portInterfaceName, pName);
}

BOOL CGatewayKvaserToKvaserCanLib::OpenInterface(const std::string& interfaceName,
                                                 CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // With a channel already open the call returns FALSE but raises no error.
    if(m_channelHandle >= 0)
        return FALSE;
    long adapter = 0;
    // This only checks that the name ends in a number. The value is not kept, because OpenPort
    // parses it again from the stored name.
    if(!ParseTrailingNumber(interfaceName, nullptr, &adapter))
        return Raise(k_Error_BadInterfaceName, pErrorInfo);
    m_openedInterfaceName = interfaceName;
    return TRUE;
}

BOOL CGatewayKvaserToKvaserCanLib::CloseInterface(CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // Makes no driver call: the name and the handle are just forgotten here, while leaving the bus
    // and closing the channel belong to ClosePort.
    m_openedInterfaceName.clear();
    m_channelHandle = -1;
    return TRUE;
}

// ---- Channel --------------------------------------------------------------------------------

BOOL CGatewayKvaserToKvaserCanLib::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(m_channelHandle >= 0)
        return FALSE;
    long adapter = 0;
    DWORD number = 0;
    // The digits are taken from the fourth character on, so "CAN1" gives channel 1. An interface
    // name without a trailing number, as after CloseInterface has cleared it, is refused here too.
    if(!ParseTrailingNumber(m_openedInterfaceName, nullptr, &adapter) ||
       portName.find("CAN") == std::string::npos || portName.size() <= 3 ||
       !ParseChannelNumber(portName.substr(3), &number))
        return Raise(k_Error_BadInterfaceName, pErrorInfo);

    std::vector<SChannel> channels;
    ListChannels(true, false, &channels);
    bool matched = false;
    for(const SChannel& channel : channels)
    {
        if(channel.adapter != adapter || channel.numberOnAdapter != number)
            continue;
        matched = true;
        // The library opens by position in its own list, which can differ from the number on the
        // adapter: with two two-channel adapters of different serial numbers, the second one's
        // channels have positions 2 and 3.
        const KvaserHandle handle = m_p_canOpenChannel(channel.position, k_Kvaser_OpenFlags);
        if(handle < 0)
        {
            // The error is raised at once and the search goes on, in case a later entry also
            // matches.
            Raise(k_Error_OpeningInterface, pErrorInfo);
            continue;
        }
        if(m_p_canBusOn(handle) != 0)
        {
            // A channel that cannot go on the bus is given back, so that the port can be opened
            // again.
            m_p_canClose(handle);
            return Raise(k_Error_OpeningPort, pErrorInfo);
        }
        // Stored only after the channel is on the bus, so a failed open leaves the gateway without
        // a channel.
        m_channelHandle = handle;
        return TRUE;
    }
    // When a channel matched but did not open, its error has already been raised; raising another
    // here would report a second cause.
    return matched ? FALSE : Raise(k_Error_OpeningPort, pErrorInfo);
}

BOOL CGatewayKvaserToKvaserCanLib::ClosePort(CErrorInfo* pErrorInfo)
{
    // Checked before the bus is switched off: the library never sees a handle that is not ours.
    if(!CheckReady(m_channelHandle >= 0, k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    // The handle is kept if either step fails, so the gateway still counts as open and the close
    // can be tried again.
    if(m_p_canBusOff(m_channelHandle) != 0)
        return Raise(k_Error_ClosingPort, pErrorInfo);
    if(m_p_canClose(m_channelHandle) != 0)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    m_channelHandle = -1;
    return TRUE;
}

BOOL CGatewayKvaserToKvaserCanLib::ResetPort(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(m_channelHandle >= 0, k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    if(m_p_canResetBus(m_channelHandle) != 0)
        return Raise(k_Error_ResettingPort, pErrorInfo);
    return TRUE;
}

BOOL CGatewayKvaserToKvaserCanLib::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL,
                                                   CErrorInfo* pErrorInfo)
{
    // Needs an open channel, so it has to follow OpenPort, which sets no bit rate itself.
    if(!CheckReady(m_channelHandle >= 0, k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    const KvaserBusParams* pParams = nullptr;
    for(const KvaserBusParams& row : k_BusParams)
        if(row.bitRate == baudrate)
            pParams = &row;
    // A refused rate or a failed call keeps the current settings.
    if(!pParams)
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    // For a predefined rate the constant defines the timing and the remaining arguments stay 0;
    // the other rows pass their two register bytes.
    const KvaserStatus status =
        pParams->predefined
            ? m_p_canSetBusParams(m_channelHandle, pParams->predefined, 0, 0, 0, 0, 0)
            : m_p_canSetBusParamsC200(m_channelHandle, pParams->btr0, pParams->btr1);
    if(status != 0)
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    // Recorded only now, so m_baudrate and m_timeout describe settings that the library accepted.
    m_baudrate = baudrate;
    m_timeout = timeout;
    return TRUE;
}

BOOL CGatewayKvaserToKvaserCanLib::TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc,
                                                 const BYTE* pData, DWORD dataLength, bool,
                                                 CErrorInfo* pErrorInfo)
{
    if(!CheckTransmit(m_channelHandle >= 0, k_Error_PortNotOpen, pData, pErrorInfo))
        return FALSE;
    // The library reads DLC bytes of a data frame: never more than the caller gave.
    BYTE data[8] = {};
    // With a DLC of 8 but only 3 bytes given, 3 bytes are copied and the frame goes out with DLC
    // 3.
    const DWORD length = std::min<DWORD>({dlc, 8, dataLength});
    std::memcpy(data, pData, length);
    // A remote frame carries no data, so its DLC is limited to 8 alone: DLC 4 with a data length
    // of 0 is still sent as 4.
    const DWORD sentDlc = rtr ? std::min<DWORD>(dlc, 8) : length;
    // Each frame is flagged as standard, whatever the caller's extended argument says, and the
    // wait is bounded by the time-out last set.
    if(m_p_canWriteWait(m_channelHandle, static_cast<LONG>(cobId), data, sentDlc,
                        rtr ? (k_KvaserMsg_Rtr | k_KvaserMsg_Standard) : k_KvaserMsg_Standard,
                        m_timeout) != 0)
        return Raise(k_Error_TransmittingCanFrame, pErrorInfo);
    return TRUE;
}

BOOL CGatewayKvaserToKvaserCanLib::ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                                                CErrorInfo* pErrorInfo)
{
    if(!CheckReady(m_channelHandle >= 0, k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    // The identifier is delivered and compared as the library gives it.
    const SReceivePolicy policy{.timeoutError = k_Error_ReceivingCanFrame,
                                .filterMask = 0xFFFFFFFF};
    // A wait shorter than one read wait must not last a whole read wait.
    const DWORD readWaitMs = std::clamp<DWORD>(request.timeout, 1, k_ReadWaitMs);
    // One poll is one driver wait of 1 to 100 ms: a time-out of 0 waits 1 ms, 30 waits 30 ms and
    // 5000 waits 100 ms, after which ReceiveLoop decides whether to go on.
    auto poll = [this, readWaitMs](SCanFrame* pReceived) {
        LONG id = 0;
        BYTE data[8] = {};
        DWORD dlc = 0;
        DWORD flags = 0;
        DWORD time = 0;
        // An empty wait and a failed read look the same to the loop: no frame.
        if(m_p_canReadWait(m_channelHandle, &id, data, &dlc, &flags, &time, readWaitMs) != 0)
            return false;
        pReceived->cobId = static_cast<DWORD>(id);
        pReceived->rtr = (flags & k_KvaserMsg_Rtr) ? TRUE : FALSE;
        pReceived->dlc = static_cast<BYTE>(dlc);
        // The DLC is passed on as read, but the data stops at the 8 bytes the buffer holds: DLC 12
        // gives a data length of 8.
        pReceived->dataLength = std::min<DWORD>(dlc, 8);
        std::memcpy(pReceived->data, data, pReceived->dataLength);
        return true;
    };
    return ReceiveLoop(request, policy, poll, pFrame, pErrorInfo);
}
