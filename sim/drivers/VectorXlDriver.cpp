// The simulated Vector XL driver library (libvxlapi64.so, or libvxlapi.so in the 32-bit build)
// on the adapters of kind "vector" of the process's CanOpenNetwork. Every bus of those adapters
// is one channel of the driver configuration, at the position of the bus among them.
// Attributes a test may set (adapter or bus): "channelName" (default the adapter's description +
// " Channel " + bus number from 1), "hwType" (default 21), "hwIndex" (default the adapter's
// position among the vector adapters), "hwChannel" (default the bus number), "bitrate" (the
// configured rate, default 500000; a rate set by xlCanSetChannelBitrate is written back here),
// "canPort" (default 1; 0: the channel offers no CAN port). A controller status set with
// SetControllerStatus is reported as the bus status of a chip-state event.
//
// Init access: a port gets it for the channels of its access mask that no other open port holds.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "interface/VectorXlApi.h"
#include "sim/drivers/SimDriverSupport.h"

using namespace zunasim;

namespace
{
// Codes xlReceive and the other entry points return; k_ErrInjected stands apart from them, as only
// ZUNA_SIM_FAULT returns it, so a test can tell a failure it ordered from one the driver found
// itself.
constexpr XlStatus k_ErrQueueEmpty = 10;
constexpr XlStatus k_ErrQueueFull = 11;
constexpr XlStatus k_ErrInvalidPortHandle = 101;
constexpr XlStatus k_ErrNotOpen = 102;
constexpr XlStatus k_ErrInvalidParameter = 118;
constexpr XlStatus k_ErrNoInitAccess = 115;
constexpr XlStatus k_ErrInjected = 255;

// Bit 31 of a message id marks an extended identifier: 0x80000123 is the extended id 0x123, while
// 0x123 alone is the standard one. It is split off on transmit and added again on receive.
constexpr DWORD k_ExtendedIdFlag = 0x80000000;

const char* const k_Kind = "vector";

// State of one open port. Callers work on a copy that GetPort fills from g_ports, so a change to
// it lasts only once it is stored again with g_ports.Put.
struct Port
{
    // The mask as the host passed it. It may hold bits that name no channel; Positions drops them
    // whenever the mask is used.
    XlAccess access = 0;
    // The channels on which this port got init access. xlCanSetChannelBitrate checks against it.
    XlAccess permission = 0;
    // Channel position -> the host channel on its bus.
    std::map<int, int> netChannels;
    // Chip-state answers waiting for xlReceive, oldest first. Frames do not pass through here;
    // they wait on the host channels.
    std::deque<XlEvent> chipStates;
};
HandleTable<Port> g_ports(0);

// Guards g_driverOpens, and makes the test and the change of a channel's init access one step in
// xlOpenPort and xlClosePort.
std::mutex g_mutex;
// Opens not yet matched by a close. The driver counts as open while this is above zero, so two
// opens need two closes.
int g_driverOpens = 0;

// Which port holds init access to a channel is kept with the bus, so that it goes with the world
// when a test resets it.
const char* const k_InitAccessKey = "initAccessPort";
// Gives the handle of the port that holds init access to the bus, or -1 when none is recorded.
// Handles are not negative, so a result below 0 means the channel is free. Callers that act on the
// answer hold g_mutex, or another port could take the channel in between.
long long InitAccessHolder(const BusRef& ref)
{
    return Net().GetNumber(ref.adapter, ref.bus, k_InitAccessKey, -1);
}

// Returns from the enclosing function, so it fits only functions with an XlStatus result. It
// stands first in each of them: an injected failure then leaves no log entry, takes no lock and
// changes no port or bus.
#define ZUNA_SIM_FAULT(name)                                                                     \
    if(ZUNA_SIM_CALL_FAILS(name))                                                                \
        return k_ErrInjected;

// Writes a mask for the call log in upper-case hex without leading zeros, for example 10 as 0xA.
// The longest result, 16 digits with prefix and end zero, takes 19 of the 32 bytes.
std::string Hex(XlAccess mask)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(mask));
    return text;
}

// Takes g_mutex itself, so it must not be called with that mutex held: std::mutex cannot be locked
// twice by one thread.
bool DriverOpen()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_driverOpens > 0;
}

struct ChannelInfo
{
    BusRef ref;
    // Position among the vector adapters, not the adapter's number in the network. It is the
    // default for "hwIndex".
    int adapterOfKind = 0;
};
// Lists the buses adapter by adapter; the index in the result is the channel position that all
// masks use. With two adapters of 2 and 1 buses, the only bus of the second adapter is position 2,
// mask 0x4. The list is built anew on each call, so positions follow the current world and a
// change of adapters can move them.
std::vector<ChannelInfo> Channels()
{
    std::vector<ChannelInfo> channels;
    const std::vector<int> adapters = Net().GetAdaptersOfKind(k_Kind);
    for(size_t i = 0; i < adapters.size(); ++i)
        for(int bus = 0; bus < Net().GetBusCount(adapters[i]); ++bus)
            channels.push_back(ChannelInfo{BusRef{adapters[i], bus}, static_cast<int>(i)});
    return channels;
}

long long Attribute(const ChannelInfo& channel, const char* key, long long fallback)
{
    return Net().GetNumber(channel.ref.adapter, channel.ref.bus, key, fallback);
}

// The positions of a mask that name channels.
std::vector<int> Positions(XlAccess mask)
{
    std::vector<int> positions;
    // The cap keeps the shift below at 63 or less. Bits beyond the last channel are ignored: with
    // 3 channels, mask 0x9 gives only position 0. The result is ascending, which xlCanTransmit
    // relies on when it takes the first one.
    const int count = std::min<int>(static_cast<int>(Channels().size()), 64);
    for(int position = 0; position < count; ++position)
        if(mask & (XlAccess{1} << position))
            positions.push_back(position);
    return positions;
}

// Copies the port's record to pPort. Negative handles are turned away before the table is asked.
bool GetPort(XlPortHandle handle, Port* pPort) { return handle >= 0 && g_ports.Get(handle, pPort); }
} // namespace

ZUNA_SIM_EXPORT XlStatus xlOpenDriver()
{
    ZUNA_SIM_FAULT(xlOpenDriver)
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_driverOpens;
    Net().LogCall("xlOpenDriver");
    return k_Xl_Success;
}

ZUNA_SIM_EXPORT XlStatus xlCloseDriver()
{
    ZUNA_SIM_FAULT(xlCloseDriver)
    std::lock_guard<std::mutex> lock(g_mutex);
    Net().LogCall("xlCloseDriver");
    // The call is logged before this test, so a close without an open still shows in the log
    // although it fails. The test also keeps the count from going below zero.
    if(g_driverOpens == 0)
        return k_ErrNotOpen;
    --g_driverOpens;
    return k_Xl_Success;
}

ZUNA_SIM_EXPORT XlStatus xlGetDriverConfig(XlDriverConfig* pConfig)
{
    ZUNA_SIM_FAULT(xlGetDriverConfig)
    if(!pConfig)
        return k_ErrInvalidParameter;
    if(!DriverOpen())
        return k_ErrNotOpen;
    // Clears the whole structure first, so that entries past the last channel read as zero and a
    // name shorter than its field is followed by zeros.
    std::memset(pConfig, 0, sizeof(*pConfig));
    pConfig->driverVersion = 0x01000000;
    const std::vector<ChannelInfo> channels = Channels();
    // A test may make the driver report another count than it fills ("configChannelCount" of
    // the first vector adapter).
    const long long count = static_cast<long long>(channels.size());
    pConfig->channelCount = static_cast<DWORD>(
        channels.empty() ? 0
                         : Net().GetNumber(channels.front().ref.adapter, -1, "configChannelCount", count));
    for(size_t i = 0; i < channels.size() && i < k_Xl_MaxChannels; ++i)
    {
        const ChannelInfo& channel = channels[i];
        XlChannelConfig& entry = pConfig->channel[i];
        const std::string name = Net().GetAttribute(
            channel.ref.adapter, channel.ref.bus, "channelName",
            Net().GetAdapterDescription(channel.ref.adapter) + " Channel " +
                std::to_string(channel.ref.bus + 1));
        // No end zero is copied; the memset above supplies it for a shorter name. A longer one is
        // cut to the size of the field.
        std::memcpy(entry.name, name.data(), std::min(name.size(), sizeof(entry.name)));
        // These defaults must stay the same as those in xlGetChannelMask. Otherwise a host that
        // reads type, index and channel here and looks them up there would not find its channel.
        entry.hwType = static_cast<BYTE>(Attribute(channel, "hwType", 21));
        entry.hwIndex = static_cast<BYTE>(Attribute(channel, "hwIndex", channel.adapterOfKind));
        entry.hwChannel = static_cast<BYTE>(Attribute(channel, "hwChannel", channel.ref.bus));
        entry.bitrate = static_cast<DWORD>(Attribute(channel, "bitrate", 500000));
        entry.canPortAvailable = static_cast<BYTE>(Attribute(channel, "canPort", 1));
    }
    return k_Xl_Success;
}

// Finds the channel by its three hardware numbers and returns its bit, or 0 when none matches. If
// attributes give two channels the same numbers, the lower position wins. It works without an open
// driver, and since its result is a mask and not a status, it has no injected failure.
ZUNA_SIM_EXPORT XlAccess xlGetChannelMask(INT32 hwType, INT32 hwIndex, INT32 hwChannel)
{
    const std::vector<ChannelInfo> channels = Channels();
    Net().LogCall("xlGetChannelMask(" + std::to_string(hwType) + "," + std::to_string(hwIndex) +
                  "," + std::to_string(hwChannel) + ")");
    for(size_t i = 0; i < channels.size() && i < 64; ++i)
        if(Attribute(channels[i], "hwType", 21) == hwType &&
           Attribute(channels[i], "hwIndex", channels[i].adapterOfKind) == hwIndex &&
           Attribute(channels[i], "hwChannel", channels[i].ref.bus) == hwChannel)
            return XlAccess{1} << i;
    return 0;
}

// Turns the mask from xlGetChannelMask into a position: 0x4 gives 2. A mask of 0 equals no single
// bit and ends in -1. The call log shows this call as xlGetChannelMask.
ZUNA_SIM_EXPORT INT32 xlGetChannelIndex(INT32 hwType, INT32 hwIndex, INT32 hwChannel)
{
    const XlAccess mask = xlGetChannelMask(hwType, hwIndex, hwChannel);
    for(int position = 0; position < 64; ++position)
        if(mask == (XlAccess{1} << position))
            return position;
    return -1;
}

// pPermissionMask goes both ways: it brings the channels for which init access is wanted and
// returns those granted. A channel held by another port does not fail the open. For example, with
// access and wanted mask 0x3 while another port holds position 0, the port opens on both channels,
// gets 0x2 back, and may later set the bitrate of position 1 only.
ZUNA_SIM_EXPORT XlStatus xlOpenPort(XlPortHandle* pPortHandle, const char* userName,
                                    XlAccess accessMask, XlAccess* pPermissionMask,
                                    DWORD rxQueueSize, DWORD interfaceVersion, DWORD busType)
{
    ZUNA_SIM_FAULT(xlOpenPort)
    if(!pPortHandle || !userName || !pPermissionMask)
        return k_ErrInvalidParameter;
    // Logged here because the wanted mask is overwritten further down. Opens refused by the checks
    // that follow are logged too.
    Net().LogCall(std::string("xlOpenPort(") + userName + "," + Hex(accessMask) + "," +
                  Hex(*pPermissionMask) + "," + std::to_string(rxQueueSize) + "," +
                  std::to_string(interfaceVersion) + "," + std::to_string(busType) + ")");
    const std::vector<int> positions = Positions(accessMask);
    if(!DriverOpen())
        return k_ErrNotOpen;
    // The positions are empty when no bit of the access mask names an existing channel. Some
    // unknown bits beside a known one are accepted.
    if(positions.empty() || busType != k_Xl_BusTypeCan)
        return k_ErrInvalidParameter;
    const std::vector<ChannelInfo> channels = Channels();
    Port port;
    port.access = accessMask;
    // Each port gets its own host channel on every bus it names. xlClosePort closes them again.
    for(int position : positions)
        port.netChannels[position] = Net().OpenChannel(channels[static_cast<size_t>(position)].ref.adapter,
                                                       channels[static_cast<size_t>(position)].ref.bus);
    // The port is added before its permission is known, because its handle is what gets recorded
    // as the holder of init access. The finished record replaces this one below.
    const long long handle = g_ports.Add(port);
    {
        // Held over the whole loop, so that two ports opened at once cannot both find a channel
        // free.
        std::lock_guard<std::mutex> lock(g_mutex);
        XlAccess granted = 0;
        for(int position : positions)
        {
            const XlAccess bit = XlAccess{1} << position;
            const BusRef ref = channels[static_cast<size_t>(position)].ref;
            // Only channels that were asked for and are free are marked. The others are left out
            // of the granted mask without an error.
            if((*pPermissionMask & bit) && InitAccessHolder(ref) < 0)
            {
                Net().SetAttribute(ref.adapter, ref.bus, k_InitAccessKey, std::to_string(handle));
                granted |= bit;
            }
        }
        port.permission = granted;
        *pPermissionMask = granted;
    }
    // Stores the record again, now with the granted mask. Without this the table would keep
    // permission 0 and every bitrate call on the port would end in k_ErrNoInitAccess.
    g_ports.Put(handle, port);
    *pPortHandle = static_cast<XlPortHandle>(handle);
    return k_Xl_Success;
}

// Closes the port's host channels and gives back the init access it holds, then drops the handle.
// A second close with the same handle finds no port and returns k_ErrInvalidPortHandle. The
// controllers are not stopped here; that is the work of xlDeactivateChannel.
ZUNA_SIM_EXPORT XlStatus xlClosePort(XlPortHandle portHandle)
{
    ZUNA_SIM_FAULT(xlClosePort)
    Net().LogCall("xlClosePort");
    Port port;
    if(!GetPort(portHandle, &port))
        return k_ErrInvalidPortHandle;
    const std::vector<ChannelInfo> channels = Channels();
    std::lock_guard<std::mutex> lock(g_mutex);
    for(const auto& [position, netChannel] : port.netChannels)
    {
        Net().CloseChannel(netChannel);
        // The world may have fewer channels than when the port was opened, for instance after a
        // reset. The position then names no bus, and there is no mark to clear.
        if(static_cast<size_t>(position) < channels.size())
        {
            const BusRef ref = channels[static_cast<size_t>(position)].ref;
            // Clears the mark only where this port is the holder. A port that opened the channel
            // without init access must not take it from the one that has it.
            if(InitAccessHolder(ref) == portHandle)
                Net().SetAttribute(ref.adapter, ref.bus, k_InitAccessKey, "");
        }
    }
    g_ports.Remove(portHandle);
    return k_Xl_Success;
}

namespace
{
// The mask's channels that are the port's; false when there are none or the handle is unknown.
bool PortChannels(XlPortHandle portHandle, XlAccess mask, Port* pPort, std::vector<BusRef>* pBuses)
{
    // Fills pPort as well, so callers need no second lookup for the permission or the queue.
    if(!GetPort(portHandle, pPort))
        return false;
    const std::vector<ChannelInfo> channels = Channels();
    pBuses->clear();
    // Bits outside the port's access mask are dropped silently. With access 0x1, a mask of 0x3
    // works on position 0 alone and 0x2 leaves nothing, which callers report as
    // k_ErrInvalidPortHandle, the same as for an unknown handle.
    for(int position : Positions(mask & pPort->access))
        pBuses->push_back(channels[static_cast<size_t>(position)].ref);
    return !pBuses->empty();
}
} // namespace

// Starts the controllers of the named channels; xlReceive delivers frames only from buses whose
// controller is started. Init access is not needed. The started state belongs to the bus and not
// to the port, so other ports on the same bus see it too.
ZUNA_SIM_EXPORT XlStatus xlActivateChannel(XlPortHandle portHandle, XlAccess accessMask,
                                           DWORD busType, DWORD flags)
{
    ZUNA_SIM_FAULT(xlActivateChannel)
    Net().LogCall("xlActivateChannel(" + Hex(accessMask) + "," + std::to_string(busType) + "," +
                  std::to_string(flags) + ")");
    Port port;
    std::vector<BusRef> buses;
    if(!PortChannels(portHandle, accessMask, &port, &buses))
        return k_ErrInvalidPortHandle;
    if(busType != k_Xl_BusTypeCan)
        return k_ErrInvalidParameter;
    for(const BusRef& ref : buses)
    {
        Net().OpenController(ref.adapter, ref.bus);
        Net().StartController(ref.adapter, ref.bus, true);
    }
    return k_Xl_Success;
}

// Stops the controllers but leaves the port and its host channels open, so the channels can be
// activated again. As the state is the bus's, this also ends reception for other ports on it.
ZUNA_SIM_EXPORT XlStatus xlDeactivateChannel(XlPortHandle portHandle, XlAccess accessMask)
{
    ZUNA_SIM_FAULT(xlDeactivateChannel)
    Net().LogCall("xlDeactivateChannel(" + Hex(accessMask) + ")");
    Port port;
    std::vector<BusRef> buses;
    if(!PortChannels(portHandle, accessMask, &port, &buses))
        return k_ErrInvalidPortHandle;
    for(const BusRef& ref : buses)
        Net().StartController(ref.adapter, ref.bus, false);
    return k_Xl_Success;
}

ZUNA_SIM_EXPORT XlStatus xlCanSetChannelBitrate(XlPortHandle portHandle, XlAccess accessMask,
                                                DWORD bitrate)
{
    ZUNA_SIM_FAULT(xlCanSetChannelBitrate)
    Net().LogCall("xlCanSetChannelBitrate(" + Hex(accessMask) + "," + std::to_string(bitrate) + ")");
    Port port;
    std::vector<BusRef> buses;
    if(!PortChannels(portHandle, accessMask, &port, &buses))
        return k_ErrInvalidPortHandle;
    // Tests the whole mask from the host, not just the port's own channels, and does so before
    // anything is written. With permission 0x1, a mask of 0x3 leaves 0x2 and the call is refused,
    // so position 0 keeps its rate as well.
    if((accessMask & ~port.permission) != 0)
        return k_ErrNoInitAccess;
    if(bitrate == 0)
        return k_ErrInvalidParameter;
    for(const BusRef& ref : buses)
        Net().SetAttribute(ref.adapter, ref.bus, "bitrate", std::to_string(bitrate));
    return k_Xl_Success;
}

// The status is not returned by this call. It is read now and queued as one event per bus, which
// the host collects with xlReceive; a later change of the controller does not alter a queued
// event.
ZUNA_SIM_EXPORT XlStatus xlCanRequestChipState(XlPortHandle portHandle, XlAccess accessMask)
{
    ZUNA_SIM_FAULT(xlCanRequestChipState)
    Net().LogCall("xlCanRequestChipState(" + Hex(accessMask) + ")");
    Port port;
    std::vector<BusRef> buses;
    if(!PortChannels(portHandle, accessMask, &port, &buses))
        return k_ErrInvalidPortHandle;
    for(const BusRef& ref : buses)
    {
        XlEvent event{};
        event.tag = k_XlTag_ChipState;
        event.tagData.chipState.busStatus =
            static_cast<BYTE>(Net().GetController(ref.adapter, ref.bus).status);
        port.chipStates.push_back(event);
    }
    // The events were added to a copy of the port. Without this they would be lost.
    g_ports.Put(portHandle, port);
    return k_Xl_Success;
}

// Hands over one event per call, even if the host offers room for more, and sets the count to 1 or
// 0. Hosts call it until it returns k_ErrQueueEmpty.
ZUNA_SIM_EXPORT XlStatus xlReceive(XlPortHandle portHandle, DWORD* pEventCount, XlEvent* pEvents)
{
    ZUNA_SIM_FAULT(xlReceive)
    if(!pEventCount || !pEvents || *pEventCount < 1)
        return k_ErrInvalidParameter;
    Port port;
    if(!GetPort(portHandle, &port))
        return k_ErrInvalidPortHandle;
    const std::vector<ChannelInfo> channels = Channels();
    // Frames already queued come before a chip state asked for later.
    for(const auto& [position, netChannel] : port.netChannels)
    {
        // The map goes through positions in ascending order, so a lower channel with frames
        // waiting is served before a higher one.
        const BusRef ref = channels[static_cast<size_t>(position)].ref;
        // Frames of a stopped controller are passed over and not taken from their queue.
        if(!Net().GetController(ref.adapter, ref.bus).started)
            continue;
        // Despite its name, Peek takes the frame off the queue: the loop in xlFlushReceiveQueue
        // ends only because of that. A frame got here must therefore be delivered.
        if(const auto frame = Net().Peek(netChannel))
        {
            XlEvent event{};
            event.tag = k_XlTag_ReceiveMessage;
            event.channelIndex = static_cast<BYTE>(position);
            // The inverse of the split in xlCanTransmit: extended id 0x123 becomes 0x80000123.
            event.tagData.message.id = frame->id | (frame->extended ? k_ExtendedIdFlag : 0);
            event.tagData.message.flags = frame->rtr ? k_XlMsgFlag_RemoteFrame : 0;
            event.tagData.message.dlc = frame->dlc;
            // Copies the full data field whatever the length code says; the host goes by dlc.
            std::memcpy(event.tagData.message.data, frame->data, sizeof(frame->data));
            *pEvents = event;
            *pEventCount = 1;
            return k_Xl_Success;
        }
    }
    if(!port.chipStates.empty())
    {
        *pEvents = port.chipStates.front();
        port.chipStates.pop_front();
        // Stores the shortened queue. Otherwise the same chip state would be delivered again on
        // the next call.
        g_ports.Put(portHandle, port);
        *pEventCount = 1;
        return k_Xl_Success;
    }
    *pEventCount = 0;
    return k_ErrQueueEmpty;
}

ZUNA_SIM_EXPORT XlStatus xlFlushReceiveQueue(XlPortHandle portHandle)
{
    ZUNA_SIM_FAULT(xlFlushReceiveQueue)
    Net().LogCall("xlFlushReceiveQueue");
    Port port;
    if(!GetPort(portHandle, &port))
        return k_ErrInvalidPortHandle;
    // Empties the host channels by reading until nothing is left. Unlike xlReceive it does not ask
    // whether the controller is started, so frames that waited on a stopped bus go as well.
    for(const auto& [position, netChannel] : port.netChannels)
        while(Net().Peek(netChannel))
        {
        }
    port.chipStates.clear();
    g_ports.Put(portHandle, port);
    return k_Xl_Success;
}

// Sends the messages in order and stops at the first that is malformed or finds the queue full.
// The ones before it have been handed to the bus by then and are not taken back.
ZUNA_SIM_EXPORT XlStatus xlCanTransmit(XlPortHandle portHandle, XlAccess accessMask,
                                       DWORD* pMessageCount, XlEvent* pMessages)
{
    ZUNA_SIM_FAULT(xlCanTransmit)
    if(!pMessageCount || !pMessages)
        return k_ErrInvalidParameter;
    Port port;
    std::vector<BusRef> buses;
    if(!PortChannels(portHandle, accessMask, &port, &buses))
        return k_ErrInvalidPortHandle;
    // The lowest of the port's channels in the mask carries the messages: mask 0x6 sends on
    // position 1. PortChannels has succeeded, so the list is not empty and front() is valid.
    const int position = Positions(accessMask & port.access).front();
    const int netChannel = port.netChannels[position];
    for(DWORD i = 0; i < *pMessageCount; ++i)
    {
        const XlEvent& event = pMessages[i];
        const XlCanMessage& message = event.tagData.message;
        // Length codes up to 15 pass, as the field of a CAN frame has four bits; those from 9 to
        // 15 still mean 8 data bytes.
        if(event.tag != k_XlTag_TransmitMessage || message.dlc > 15)
            return k_ErrInvalidParameter;
        CanFrame frame;
        frame.extended = (message.id & k_ExtendedIdFlag) != 0;
        // The flag is taken off before the test, since it is not part of the identifier.
        if(!IdentifierFits(message.id & ~k_ExtendedIdFlag, frame.extended))
            return k_ErrInvalidParameter;
        // Keeps 29 bits of an extended identifier or 11 of a standard one; 0x80000123 becomes
        // 0x123 with extended set.
        frame.id = message.id & (frame.extended ? 0x1FFFFFFF : 0x7FF);
        frame.rtr = (message.flags & k_XlMsgFlag_RemoteFrame) != 0;
        frame.dlc = static_cast<uint8_t>(message.dlc);
        // The bus carries at most 8; the log keeps what the host handed over.
        Net().LogCall("xlCanTransmit(dlc " + std::to_string(message.dlc) + ")");
        // A remote frame asks for data and carries none, so the host's bytes are not taken over.
        if(!frame.rtr)
            std::memcpy(frame.data, message.data, sizeof(frame.data));
        // The transmit queue does not wait: a full one fails at once.
        if(!Net().Transmit(netChannel, frame, 0))
            return k_ErrQueueFull;
    }
    return k_Xl_Success;
}

// ---- Fetched by the gateway but not called: they answer as a driver without such a feature.

ZUNA_SIM_EXPORT XlStatus xlGetApplConfig(const char*, DWORD, DWORD*, DWORD*, DWORD*, DWORD)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlSetApplConfig(const char*, DWORD, DWORD, DWORD, DWORD, DWORD)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlSetTimerRate(XlPortHandle, DWORD) { return k_ErrInvalidParameter; }
ZUNA_SIM_EXPORT XlStatus xlResetClock(XlPortHandle) { return k_ErrInvalidParameter; }
ZUNA_SIM_EXPORT XlStatus xlSetNotification(XlPortHandle, HANDLE*, INT32)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlGetReceiveQueueLevel(XlPortHandle, INT32*) { return k_ErrInvalidParameter; }
// Fixed texts, whatever the argument; being literals they stay valid and the caller has nothing to
// free.
ZUNA_SIM_EXPORT const char* xlGetEventString(const XlEvent*) { return "event"; }
ZUNA_SIM_EXPORT const char* xlGetErrorString(XlStatus) { return "error"; }
ZUNA_SIM_EXPORT XlStatus xlGenerateSyncPulse(XlPortHandle, XlAccess) { return k_ErrInvalidParameter; }
ZUNA_SIM_EXPORT XlStatus xlPopupHwConfig(const char*, DWORD) { return k_ErrInvalidParameter; }
ZUNA_SIM_EXPORT XlStatus xlCanSetChannelOutput(XlPortHandle, XlAccess, INT32)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanSetChannelMode(XlPortHandle, XlAccess, INT32, INT32)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanSetReceiveMode(XlPortHandle, BYTE, BYTE) { return k_ErrInvalidParameter; }
ZUNA_SIM_EXPORT XlStatus xlCanSetChannelTransceiver(XlPortHandle, XlAccess, INT32, INT32, INT32)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanSetChannelParams(XlPortHandle, XlAccess, const void*)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanSetChannelParamsC200(XlPortHandle, XlAccess, BYTE, BYTE)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanSetChannelAcceptance(XlPortHandle, XlAccess, DWORD, DWORD, DWORD)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanAddAcceptanceRange(XlPortHandle, XlAccess, DWORD, DWORD)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanRemoveAcceptanceRange(XlPortHandle, XlAccess, DWORD, DWORD)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanResetAcceptance(XlPortHandle, XlAccess, DWORD)
{
    return k_ErrInvalidParameter;
}
ZUNA_SIM_EXPORT XlStatus xlCanFlushTransmitQueue(XlPortHandle, XlAccess) { return k_ErrInvalidParameter; }

// Every entry point the gateway fetches is defined above with the declared signature.
#define ZUNA_SIM_CHECK(name, result, params)                                                     \
    static_assert(std::is_same_v<decltype(&name), VectorXl_##name>);
// The gateway looks these functions up by name, where a wrong parameter type would go unnoticed
// until a call misread its arguments. The assertion stops the build instead.
ZUNA_VECTOR_XL_ENTRY_POINTS(ZUNA_SIM_CHECK)
#undef ZUNA_SIM_CHECK
