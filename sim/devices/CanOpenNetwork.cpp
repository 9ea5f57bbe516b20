/*
 * Simulates CAN adapters whose buses carry CANopen nodes and the channels a driver opens. A frame
 * given to Transmit passes the queue and controller checks and goes on the bus; a node there runs
 * it through its own logic and sends its answers back, which a channel collects through Receive.
 * Adapters are addressed by position, buses by their index on the adapter, channels by id. One
 * mutex guards these lists and the controller states, while attaching, sending and waiting for
 * frames happen outside it. A controller has to be opened before it can be initialized or started,
 * and Transmit fails while it is not started.
 */
#include "sim/devices/CanOpenNetwork.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "sim/core/CanBus.h"
#include "sim/core/World.h"

namespace zunasim
{
zsim::CanFrame ToWire(const CanFrame& frame)
{
    zsim::CanFrame wire;
    wire.id = frame.id;
    wire.extended = frame.extended;
    wire.rtr = frame.rtr;
    wire.dlc = frame.dlc;
    std::memcpy(wire.data.data(), frame.data, 8);
    return wire;
}

CanFrame FromWire(const zsim::CanFrame& wire)
{
    CanFrame frame;
    frame.id = wire.id;
    frame.extended = wire.extended;
    frame.rtr = wire.rtr;
    frame.dlc = wire.dlc;
    std::memcpy(frame.data, wire.data.data(), 8);
    return frame;
}

namespace
{
// Trace names of the endpoints; a host channel's marks what GetSentFrames reports.
const std::string k_HostChannelName = "host channel ";
} // namespace

// A CANopen node on a bus: what the bus delivers goes through the node's logic, and its answers
// go back on the bus (less those LoseAnswers takes).
class CanOpenNetwork::NodeEndpoint : public zsim::CanNode
{
public:
    NodeEndpoint(CanOpenNetwork& network, NodeFamily family, uint8_t nodeId)
        : zsim::CanNode("node " + std::to_string(nodeId)), m_network(network),
          m_node(nodeId, &m_dictionary)
    {
        FillDictionary(family, &m_dictionary);
    }
    TableDictionary* Dictionary() { return &m_dictionary; }
    CanOpenNode* Node() { return &m_node; }
    void SetBitRate(uint32_t bitsPerSecond) { m_bitRate = bitsPerSecond; }

protected:
    void OnReceive(const zsim::CanFrame& frame) override
    {
        // CANopen nodes take standard identifiers only.
        if(frame.extended)
            return;
        // A rate of 0, the initial value, turns the check off. A node set to 250000 on a bus at
        // 500000 hears nothing, and neither does a node with a set rate that is on no bus.
        if(const uint32_t rate = m_bitRate.load())
        {
            const auto bus = Bus();
            if(!bus || bus->BitRate() != rate)
                return;
        }
        // Answers are collected under the lock and sent after it is released: a delivery that came
        // back to this node during Send would otherwise wait for a mutex its own thread holds.
        std::vector<CanFrame> answers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            answers = m_node.OnFrame(FromWire(frame));
        }
        // Each answer is counted on its own: with one loss left and two answers, the first is
        // dropped and the second is sent.
        for(const CanFrame& answer : answers)
            if(!m_network.TakeLostAnswer())
                Send(ToWire(answer));
    }

private:
    CanOpenNetwork& m_network;
    // Atomic because SetNodeBitRate writes it under the network's lock and OnReceive reads it
    // without.
    std::atomic<uint32_t> m_bitRate{0};
    std::mutex m_mutex;
    // Declared before m_node, which is given a pointer to it, so it is constructed first and
    // destroyed last.
    TableDictionary m_dictionary;
    CanOpenNode m_node;
};

CanOpenNetwork& CanOpenNetwork::Instance()
{
    static CanOpenNetwork network;
    return network;
}

// The world (and its clock, which the buses run on) is made first, so it outlives the network.
CanOpenNetwork::CanOpenNetwork() { zsim::World::Get(); }

// Takes everything out under the lock and takes it apart afterwards. Channel ids are not started
// over, so an id from before the reset does not come to mean a new channel. Pointers from AddNode,
// GetNode and GetDictionary own nothing and must not be used after this.
void CanOpenNetwork::Reset()
{
    std::vector<Adapter> adapters;
    std::map<int, Channel> channels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        adapters.swap(m_adapters);
        channels.swap(m_channels);
        m_transmitQueueFull = false;
        // Zeroed in place, not erased, because GetCallSite hands out references to these entries
        // that callers may still hold.
        for(auto& [name, site] : m_callSites)
        {
            site.m_calls = 0;
            site.m_failures = 0;
        }
        m_callLog.Clear();
    }
    m_lostAnswers = 0;
    m_longestReceiveWaitMs = 0;
    m_transmitQueueDrained.notify_all();
    // Outside the lock: a channel a driver still holds stops receiving, and frames still due on a
    // timed bus reach nobody.
    for(auto& [id, channel] : channels)
        channel.endpoint->SetOnline(false);
    for(Adapter& adapter : adapters)
        for(Bus& bus : adapter.buses)
        {
            for(const auto& [id, channel] : channels)
                bus.wire->Detach(channel.endpoint.get());
            for(const auto& node : bus.nodes)
                bus.wire->Detach(node.get());
        }
}

int CanOpenNetwork::AddAdapter(const std::string& description, int busCount)
{
    return AddAdapter(description, busCount, "");
}

// The position returned stays good until Reset, since adapters are only appended. A negative
// busCount gives an adapter without buses. The buses are not registered with the world, so
// World::FindBus does not find them; they only share its clock.
int CanOpenNetwork::AddAdapter(const std::string& description, int busCount,
                               const std::string& kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int position = static_cast<int>(m_adapters.size());
    Adapter adapter;
    adapter.description = description;
    adapter.kind = kind;
    adapter.buses.resize(static_cast<size_t>(std::max(busCount, 0)));
    for(size_t i = 0; i < adapter.buses.size(); ++i)
        adapter.buses[i].wire = std::make_shared<zsim::CanBus>(
            "adapter " + std::to_string(position) + " bus " + std::to_string(i),
            zsim::World::Get().Clock());
    m_adapters.push_back(std::move(adapter));
    return position;
}

// The match is exact: an empty kind finds the adapters added without one, not all of them.
std::vector<int> CanOpenNetwork::GetAdaptersOfKind(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> adapters;
    for(size_t i = 0; i < m_adapters.size(); ++i)
        if(m_adapters[i].kind == kind)
            adapters.push_back(static_cast<int>(i));
    return adapters;
}

void CanOpenNetwork::SetAttribute(int adapter, int bus, const std::string& key,
                                  const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if(bus < 0)
    {
        if(adapter >= 0 && adapter < static_cast<int>(m_adapters.size()))
            m_adapters[static_cast<size_t>(adapter)].attributes[key] = value;
    }
    else if(Bus* pBus = FindBus(adapter, bus))
        pBus->attributes[key] = value;
}

// Looks on the bus first, then on its adapter, then gives the fallback. A bus index that does not
// exist also falls through to the adapter, so a value set with a negative bus serves as the
// default for all its buses.
std::string CanOpenNetwork::GetAttribute(int adapter, int bus, const std::string& key,
                                         const std::string& fallback) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if(const Bus* pBus = bus < 0 ? nullptr : FindBus(adapter, bus))
    {
        auto it = pBus->attributes.find(key);
        if(it != pBus->attributes.end())
            return it->second;
    }
    if(adapter < 0 || adapter >= static_cast<int>(m_adapters.size()))
        return fallback;
    const auto& attributes = m_adapters[static_cast<size_t>(adapter)].attributes;
    auto it = attributes.find(key);
    return it == attributes.end() ? fallback : it->second;
}

long long CanOpenNetwork::GetNumber(int adapter, int bus, const std::string& key,
                                    long long fallback) const
{
    const std::string text = GetAttribute(adapter, bus, key);
    if(text.empty())
        return fallback;
    try
    {
        // Base 0 lets the text choose: 0x10 reads as 16, 010 as 8 and 10 as 10. Reading stops at
        // the first character that does not fit, so 12ab gives 12; text with no number, or one out
        // of range, throws and yields the fallback.
        return std::stoll(text, nullptr, 0);
    }
    catch(...)
    {
        return fallback;
    }
}

void CanOpenNetwork::LogCall(const std::string& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callLog.Push(call);
}

std::vector<std::string> CanOpenNetwork::GetCallLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callLog.Items();
}

void CanOpenNetwork::ClearCallLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callLog.Clear();
}

int CanOpenNetwork::GetAdapterCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_adapters.size());
}

std::string CanOpenNetwork::GetAdapterDescription(int adapter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if(adapter < 0 || adapter >= static_cast<int>(m_adapters.size()))
        return {};
    return m_adapters[static_cast<size_t>(adapter)].description;
}

int CanOpenNetwork::GetBusCount(int adapter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if(adapter < 0 || adapter >= static_cast<int>(m_adapters.size()))
        return 0;
    return static_cast<int>(m_adapters[static_cast<size_t>(adapter)].buses.size());
}

// Takes no lock, so the caller must hold m_mutex and must not use the pointer after releasing it,
// as Reset can take the adapters away. Either index out of range gives null.
CanOpenNetwork::Bus* CanOpenNetwork::FindBus(int adapter, int bus)
{
    if(adapter < 0 || adapter >= static_cast<int>(m_adapters.size()))
        return nullptr;
    auto& buses = m_adapters[static_cast<size_t>(adapter)].buses;
    if(bus < 0 || bus >= static_cast<int>(buses.size()))
        return nullptr;
    return &buses[static_cast<size_t>(bus)];
}

const CanOpenNetwork::Bus* CanOpenNetwork::FindBus(int adapter, int bus) const
{
    return const_cast<CanOpenNetwork*>(this)->FindBus(adapter, bus);
}

// Returns null for an unknown bus. The bus entry owns the node and the caller only borrows the
// pointer. A second node with the same id is accepted and attached too, but GetNode, GetDictionary
// and SetNodeBitRate find the one added first.
CanOpenNode* CanOpenNetwork::AddNode(int adapter, int bus, NodeFamily family, uint8_t nodeId)
{
    std::shared_ptr<zsim::CanBus> wire;
    auto node = std::make_shared<NodeEndpoint>(*this, family, nodeId);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Bus* pBus = FindBus(adapter, bus);
        if(!pBus)
            return nullptr;
        pBus->nodes.push_back(node);
        wire = pBus->wire;
    }
    wire->Attach(node);
    return node->Node();
}

TableDictionary* CanOpenNetwork::GetDictionary(int adapter, int bus, uint8_t nodeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return nullptr;
    for(const auto& node : pBus->nodes)
        if(node->Node()->GetNodeId() == nodeId)
            return node->Dictionary();
    return nullptr;
}

bool CanOpenNetwork::SetNodeBitRate(int adapter, int bus, uint8_t nodeId, uint32_t bitsPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return false;
    for(const auto& node : pBus->nodes)
        if(node->Node()->GetNodeId() == nodeId)
        {
            node->SetBitRate(bitsPerSecond);
            return true;
        }
    return false;
}

CanOpenNode* CanOpenNetwork::GetNode(int adapter, int bus, uint8_t nodeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return nullptr;
    for(const auto& node : pBus->nodes)
        if(node->Node()->GetNodeId() == nodeId)
            return node->Node();
    return nullptr;
}

std::shared_ptr<zsim::CanBus> CanOpenNetwork::GetBus(int adapter, int bus) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Bus* pBus = FindBus(adapter, bus);
    return pBus ? pBus->wire : nullptr;
}

// Picks from the bus's trace the frames whose sender name has the prefix OpenChannel gives, so
// answers from nodes are left out and the frames of all channels on the bus come together.
std::vector<CanFrame> CanOpenNetwork::GetSentFrames(int adapter, int bus) const
{
    std::vector<CanFrame> sent;
    if(const auto wire = GetBus(adapter, bus))
        for(const zsim::TraceEntry& entry : wire->Trace())
            if(entry.sender.starts_with(k_HostChannelName))
                sent.push_back(FromWire(entry.frame));
    return sent;
}

void CanOpenNetwork::ClearSentFrames(int adapter, int bus)
{
    if(const auto wire = GetBus(adapter, bus))
        wire->ClearTrace();
}

void CanOpenNetwork::Inject(int adapter, int bus, const CanFrame& frame)
{
    if(const auto wire = GetBus(adapter, bus))
        wire->Inject(ToWire(frame));
}

// Replaces what is left of an earlier count instead of adding to it; the count is shared by the
// nodes of all buses.
void CanOpenNetwork::LoseAnswers(int count) { m_lostAnswers = std::max(count, 0); }

bool CanOpenNetwork::TakeLostAnswer()
{
    int left = m_lostAnswers.load();
    // A failed exchange reloads left, so two nodes racing for the last loss cannot both get it:
    // one takes it, the other sees 0 and sends.
    while(left > 0)
        if(m_lostAnswers.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

void CanOpenNetwork::SetTransmitQueueFull(bool full)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_transmitQueueFull = full;
    }
    m_transmitQueueDrained.notify_all();
}

void CanOpenNetwork::FailNextCall(const std::string& entryPoint)
{
    ++GetCallSite(entryPoint).m_failures;
}

CanOpenNetwork::CallSite& CanOpenNetwork::GetCallSite(const std::string& entryPoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callSites[entryPoint];
}

int CanOpenNetwork::GetCallCount(const std::string& entryPoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_callSites.find(entryPoint);
    return it == m_callSites.end() ? 0 : it->second.m_calls.load();
}

CanOpenNetwork::ControllerState CanOpenNetwork::GetController(int adapter, int bus) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Bus* pBus = FindBus(adapter, bus);
    return pBus ? pBus->controller : ControllerState{};
}

void CanOpenNetwork::SetControllerStatus(int adapter, int bus, uint32_t status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if(Bus* pBus = FindBus(adapter, bus))
        pBus->controller.status = status;
}

void CanOpenNetwork::SetTimedDelivery(int adapter, int bus, bool on)
{
    if(const auto wire = GetBus(adapter, bus))
        wire->SetTimedDelivery(on);
}

void CanOpenNetwork::SetBitRate(int adapter, int bus, uint32_t bitsPerSecond)
{
    if(const auto wire = GetBus(adapter, bus))
        wire->SetBitRate(bitsPerSecond);
}

uint32_t CanOpenNetwork::GetBitRate(int adapter, int bus) const
{
    const auto wire = GetBus(adapter, bus);
    return wire ? wire->BitRate() : 0;
}

std::shared_ptr<zsim::CanAdapter> CanOpenNetwork::FindChannel(int channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(channel);
    return it == m_channels.end() ? nullptr : it->second.endpoint;
}

// Returns 0 for an unknown bus. The controller need not be open for this; Transmit checks it
// later.
int CanOpenNetwork::OpenChannel(int adapter, int bus)
{
    std::shared_ptr<zsim::CanAdapter> endpoint;
    std::shared_ptr<zsim::CanBus> wire;
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Bus* pBus = FindBus(adapter, bus);
        if(!pBus)
            return 0;
        id = m_nextChannel++;
        const Adapter& owner = m_adapters[static_cast<size_t>(adapter)];
        endpoint = std::make_shared<zsim::CanAdapter>(k_HostChannelName + std::to_string(id),
                                                      owner.kind, "", static_cast<unsigned>(bus));
        // A channel receives from the moment it is open; the controller's state rules sending.
        endpoint->SetOnline(true);
        m_channels[id] = Channel{adapter, bus, endpoint};
        wire = pBus->wire;
    }
    wire->Attach(endpoint);
    return id;
}

// The channel leaves the map first, so new calls no longer find it; a call that already holds the
// endpoint keeps it alive. Closing the same id again returns false.
bool CanOpenNetwork::CloseChannel(int channel)
{
    std::shared_ptr<zsim::CanAdapter> endpoint;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_channels.find(channel);
        if(it == m_channels.end())
            return false;
        endpoint = it->second.endpoint;
        m_channels.erase(it);
    }
    endpoint->SetOnline(false);
    if(const auto wire = endpoint->Bus())
        wire->Detach(endpoint.get());
    return true;
}

int CanOpenNetwork::GetOpenChannelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_channels.size());
}

bool CanOpenNetwork::Transmit(int channel, const CanFrame& frame, uint32_t waitMs)
{
    std::shared_ptr<zsim::CanAdapter> endpoint;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait releases m_mutex, so SetTransmitQueueFull(false) or Reset can end it, and the
        // channel is looked up only afterwards because it may have been closed meanwhile. The cap
        // of 5000 ms makes even a wait of 0xFFFFFFFF return.
        if(m_transmitQueueFull)
        {
            // The queue never drains: the sender waits as long as it allows, then fails.
            m_transmitQueueDrained.wait_for(
                lock, std::chrono::milliseconds(std::min<uint32_t>(waitMs, 5000)),
                [&] { return !m_transmitQueueFull; });
            if(m_transmitQueueFull)
                return false;
        }
        auto it = m_channels.find(channel);
        if(it == m_channels.end())
            return false;
        const Bus* pBus = FindBus(it->second.adapter, it->second.bus);
        if(!pBus || !pBus->controller.started)
            return false;
        endpoint = it->second.endpoint;
    }
    return endpoint->Transmit(ToWire(frame));
}

std::optional<CanFrame> CanOpenNetwork::Receive(int channel, uint32_t waitMs)
{
    // Raises the recorded maximum without a lock. A failed exchange reloads longest, so if it was
    // 100, this wait is 250 and another thread stores 300 first, the loop ends and 300 stays. The
    // wait is recorded even when the channel is unknown.
    uint32_t longest = m_longestReceiveWaitMs.load();
    while(waitMs > longest && !m_longestReceiveWaitMs.compare_exchange_weak(longest, waitMs))
    {
    }
    const auto endpoint = FindChannel(channel);
    if(!endpoint)
        return std::nullopt;
    // Capped at the largest int, as 0xFFFFFFFF would turn into -1 in the cast.
    const auto frame = endpoint->Receive(static_cast<int>(std::min<uint32_t>(waitMs, 0x7FFFFFFF)));
    if(!frame)
        return std::nullopt;
    return FromWire(*frame);
}

uint32_t CanOpenNetwork::TakeLongestReceiveWait() { return m_longestReceiveWaitMs.exchange(0); }

size_t CanOpenNetwork::GetPending(int channel) const
{
    const auto endpoint = FindChannel(channel);
    return endpoint ? endpoint->Pending() : 0;
}

// The same as Receive without waiting; a wait of 0 never raises the longest wait.
std::optional<CanFrame> CanOpenNetwork::Peek(int channel) { return Receive(channel, 0); }

bool CanOpenNetwork::OpenController(int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return false;
    pBus->controller.open = true;
    return true;
}

// Puts the controller's whole state back to its defaults. Channels stay open and the bus keeps its
// bit rate.
bool CanOpenNetwork::CloseController(int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus || !pBus->controller.open)
        return false;
    pBus->controller = ControllerState{};
    return true;
}

bool CanOpenNetwork::InitializeController(int adapter, int bus, uint8_t btr0, uint8_t btr1)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus || !pBus->controller.open)
        return false;
    pBus->controller.btr0 = btr0;
    pBus->controller.btr1 = btr1;
    // The registers set the rate of the whole bus, so nodes given a different rate by
    // SetNodeBitRate stop answering.
    if(const uint32_t rate = BitRateOfBtr(btr0, btr1))
        pBus->wire->SetBitRate(rate);
    return true;
}

bool CanOpenNetwork::StartController(int adapter, int bus, bool start)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus || !pBus->controller.open)
        return false;
    pBus->controller.started = start;
    if(start)
        pBus->controller.status = 0;
    return true;
}

// Only stops the controller: it stays open and keeps its timing registers and status, so
// StartController is enough to send again.
bool CanOpenNetwork::ResetController(int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus || !pBus->controller.open)
        return false;
    pBus->controller.started = false;
    return true;
}
// For 0x00 and 0x1C the prescaler is 2 and a bit has 1 + 13 + 2 = 16 quanta, which gives 16000000
// / 32 = 500000; with 0x01 first the prescaler is 4 and the rate 250000. The masks leave the top
// two bits of btr0 and the top bit of btr1 out of the rate. The divisor is at least 2 * 3 = 6 and
// at most 128 * 25 = 3200, so the result lies between 5000 and 2666666.
uint32_t BitRateOfBtr(uint8_t btr0, uint8_t btr1)
{
    // The prescaler divides twice the value plus one from the 16 MHz clock; a bit is the sync
    // segment and the two time segments, each register field one less than its length.
    const uint32_t prescaler = 2u * ((btr0 & 0x3Fu) + 1u);
    const uint32_t quanta = 1u + ((btr1 & 0x0Fu) + 1u) + (((btr1 >> 4) & 0x07u) + 1u);
    return 16000000u / (prescaler * quanta);
}
} // namespace zunasim

