#include "sim/devices/CanOpenNetwork.h"

#include <chrono>
#include <thread>

namespace zunasim
{
CanOpenNetwork& CanOpenNetwork::Instance()
{
    static CanOpenNetwork network;
    return network;
}

void CanOpenNetwork::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_adapters.clear();
    m_channels.clear();
    m_lostAnswers = 0;
    m_transmitQueueFull = false;
    m_callFailures.clear();
    m_callLog.clear();
}

int CanOpenNetwork::AddAdapter(const std::string& description, int busCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Adapter adapter;
    adapter.description = description;
    adapter.buses.resize(static_cast<size_t>(busCount));
    m_adapters.push_back(std::move(adapter));
    return static_cast<int>(m_adapters.size()) - 1;
}

int CanOpenNetwork::AddAdapter(const std::string& description, int busCount,
                               const std::string& kind)
{
    const int adapter = AddAdapter(description, busCount);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_adapters[static_cast<size_t>(adapter)].kind = kind;
    return adapter;
}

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
    m_callLog.push_back(call);
}

std::vector<std::string> CanOpenNetwork::GetCallLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callLog;
}

void CanOpenNetwork::ClearCallLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callLog.clear();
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

CanOpenNode* CanOpenNetwork::AddNode(int adapter, int bus, NodeFamily family, uint8_t nodeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return nullptr;
    NodeEntry entry;
    entry.pDictionary = std::make_unique<TableDictionary>();
    FillDictionary(family, entry.pDictionary.get());
    entry.pNode = std::make_unique<CanOpenNode>(nodeId, entry.pDictionary.get());
    CanOpenNode* pNode = entry.pNode.get();
    pBus->nodes.push_back(std::move(entry));
    return pNode;
}

TableDictionary* CanOpenNetwork::GetDictionary(int adapter, int bus, uint8_t nodeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return nullptr;
    for(NodeEntry& entry : pBus->nodes)
        if(entry.pNode->GetNodeId() == nodeId)
            return entry.pDictionary.get();
    return nullptr;
}

CanOpenNode* CanOpenNetwork::GetNode(int adapter, int bus, uint8_t nodeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return nullptr;
    for(NodeEntry& entry : pBus->nodes)
        if(entry.pNode->GetNodeId() == nodeId)
            return entry.pNode.get();
    return nullptr;
}

std::vector<CanFrame> CanOpenNetwork::GetSentFrames(int adapter, int bus) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Bus* pBus = FindBus(adapter, bus);
    return pBus ? pBus->sent : std::vector<CanFrame>{};
}

void CanOpenNetwork::ClearSentFrames(int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if(Bus* pBus = FindBus(adapter, bus))
        pBus->sent.clear();
}

void CanOpenNetwork::Inject(int adapter, int bus, const CanFrame& frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        DeliverLocked(adapter, bus, frame, 0);
    }
    m_arrived.notify_all();
}

void CanOpenNetwork::LoseAnswers(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lostAnswers = count;
}

void CanOpenNetwork::SetTransmitQueueFull(bool full)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transmitQueueFull = full;
}

void CanOpenNetwork::FailNextCall(const std::string& entryPoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_callFailures[entryPoint];
}

bool CanOpenNetwork::TakeCallFailure(const std::string& entryPoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_callFailures.find(entryPoint);
    if(it == m_callFailures.end() || it->second == 0)
        return false;
    --it->second;
    return true;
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
    std::lock_guard<std::mutex> lock(m_mutex);
    if(Bus* pBus = FindBus(adapter, bus))
        pBus->timed = on;
}

void CanOpenNetwork::SetBitRate(int adapter, int bus, uint32_t bitsPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(pBus && bitsPerSecond)
        pBus->bitRate = bitsPerSecond;
}

uint32_t CanOpenNetwork::GetBitRate(int adapter, int bus) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Bus* pBus = FindBus(adapter, bus);
    return pBus ? pBus->bitRate : 0;
}

void CanOpenNetwork::DeliverLocked(int adapter, int bus, const CanFrame& frame, int exceptChannel)
{
    for(auto& [id, channel] : m_channels)
        if(id != exceptChannel && channel.adapter == adapter && channel.bus == bus)
            channel.queue.push_back(frame);
}

int CanOpenNetwork::OpenChannel(int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if(!FindBus(adapter, bus))
        return 0;
    const int id = m_nextChannel++;
    m_channels[id] = Channel{adapter, bus, {}};
    return id;
}

bool CanOpenNetwork::CloseChannel(int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.erase(channel) == 1;
}

int CanOpenNetwork::GetOpenChannelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_channels.size());
}

bool CanOpenNetwork::Transmit(int channel, const CanFrame& frame, uint32_t waitMs)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_channels.find(channel);
        if(it == m_channels.end())
            return false;
        if(m_transmitQueueFull)
        {
            // The queue never drains: the sender waits as long as it allows, then fails.
            m_arrived.wait_for(lock, std::chrono::milliseconds(std::min<uint32_t>(waitMs, 5000)),
                               [&] { return !m_transmitQueueFull; });
            if(m_transmitQueueFull)
                return false;
        }
        const int adapter = it->second.adapter;
        const int bus = it->second.bus;
        Bus* pBus = FindBus(adapter, bus);
        if(!pBus || !pBus->controller.started)
            return false;
        pBus->sent.push_back(frame);
        DeliverLocked(adapter, bus, frame, channel);
        // CANopen nodes take standard identifiers only.
        for(NodeEntry& entry : pBus->nodes)
        {
            if(frame.extended)
                break;
            for(const CanFrame& answer : entry.pNode->OnFrame(frame))
            {
                if(m_lostAnswers > 0)
                {
                    --m_lostAnswers;
                    continue;
                }
                DeliverLocked(adapter, bus, answer, 0);
            }
        }
    }
    m_arrived.notify_all();
    return true;
}

std::optional<CanFrame> CanOpenNetwork::Receive(int channel, uint32_t waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [&] {
        auto it = m_channels.find(channel);
        return it == m_channels.end() || !it->second.queue.empty();
    };
    m_arrived.wait_for(lock, std::chrono::milliseconds(waitMs), ready);
    auto it = m_channels.find(channel);
    if(it == m_channels.end() || it->second.queue.empty())
        return std::nullopt;
    CanFrame frame = it->second.queue.front();
    it->second.queue.pop_front();
    return frame;
}

size_t CanOpenNetwork::GetPending(int channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(channel);
    return it == m_channels.end() ? 0 : it->second.queue.size();
}

std::optional<CanFrame> CanOpenNetwork::Peek(int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(channel);
    if(it == m_channels.end() || it->second.queue.empty())
        return std::nullopt;
    CanFrame frame = it->second.queue.front();
    it->second.queue.pop_front();
    return frame;
}

bool CanOpenNetwork::OpenController(int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus)
        return false;
    pBus->controller.open = true;
    return true;
}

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

bool CanOpenNetwork::ResetController(int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bus* pBus = FindBus(adapter, bus);
    if(!pBus || !pBus->controller.open)
        return false;
    pBus->controller.started = false;
    return true;
}
} // namespace zunasim
