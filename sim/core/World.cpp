/*
 * Holds the buses, adapters, nodes and byte links of the process under one mutex and hands them
 * out as shared pointers, so that a caller can use an object after the lock is gone. A new adapter
 * or node is first attached to its bus and then listed; a bus name not seen before makes the bus.
 * The mutex is not recursive, so methods that build on Bus or a Find call do so before they lock.
 * The C functions check their arguments and forward to the same single world.
 */
#include "sim/core/World.h"

#include <algorithm>
#include <cstring>

namespace zsim {

World& World::Get()
{
    static World world;
    return world;
}

void World::Reset()
{
    // The lists are swapped into locals, so the world is empty as soon as the lock is released,
    // and the objects lose the world's references only at the end, after the detaching.
    std::map<std::string, std::shared_ptr<CanBus>> buses;
    std::vector<std::shared_ptr<CanAdapter>> adapters;
    std::vector<std::shared_ptr<CanEndpoint>> nodes;
    std::vector<std::shared_ptr<ByteLink>> links;
    {
        std::lock_guard lock(m_mutex);
        buses.swap(m_buses);
        adapters.swap(m_adapters);
        nodes.swap(m_nodes);
        links.swap(m_links);
    }
    // Detach outside the world's lock: a held adapter must stop seeing the old bus.
    for (const auto& [name, bus] : buses)
        for (const auto& a : adapters)
            bus->Detach(a.get());
    for (const auto& [name, bus] : buses)
        for (const auto& n : nodes)
            bus->Detach(n.get());
    // Needed even when the clock is already in real mode, because the switch also drops the
    // actions still pending.
    m_clock.SetManual(false);
}

std::shared_ptr<CanBus> World::Bus(const std::string& name, uint32_t bitRate)
{
    std::lock_guard lock(m_mutex);
    // Indexing inserts an empty pointer for a new name, which the next step fills. The bit rate
    // counts only then: Bus("a", 250000) on a bus made with 500000 leaves it at 500000.
    auto& bus = m_buses[name];
    if (!bus)
        bus = std::make_shared<CanBus>(name, m_clock, bitRate);
    return bus;
}

std::shared_ptr<CanBus> World::FindBus(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_buses.find(name);
    return it == m_buses.end() ? nullptr : it->second;
}

std::shared_ptr<CanAdapter> World::AddAdapter(const std::string& name, const std::string& kind,
                                              const std::string& busName,
                                              const std::string& serial, unsigned channel)
{
    // A taken name returns the adapter as it is; the kind, bus, serial and channel given here are
    // then ignored.
    if (auto existing = FindAdapter(name))
        return existing;
    auto adapter = std::make_shared<CanAdapter>(name, kind, serial, channel);
    Bus(busName)->Attach(adapter);
    std::lock_guard lock(m_mutex);
    m_adapters.push_back(adapter);
    return adapter;
}

std::shared_ptr<CanAdapter> World::FindAdapter(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& a : m_adapters)
        if (a->Name() == name)
            return a;
    return nullptr;
}

std::vector<std::shared_ptr<CanAdapter>> World::Adapters(const std::string& kind) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<CanAdapter>> out;
    for (const auto& a : m_adapters)
        if (kind.empty() || a->Kind() == kind)
            out.push_back(a);
    return out;
}

void World::AddNode(const std::string& busName, const std::shared_ptr<CanEndpoint>& node)
{
    if (!node)
        return;
    Bus(busName)->Attach(node);
    std::lock_guard lock(m_mutex);
    m_nodes.push_back(node);
}

std::shared_ptr<ByteLink> World::AddByteLink(const std::string& name, const std::string& kind,
                                             std::shared_ptr<ByteResponder> responder,
                                             const std::string& serial)
{
    if (auto existing = FindByteLink(name))
        return existing;
    auto link = std::make_shared<ByteLink>(name, kind, std::move(responder), m_clock, serial);
    std::lock_guard lock(m_mutex);
    m_links.push_back(link);
    return link;
}

std::shared_ptr<ByteLink> World::FindByteLink(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& l : m_links)
        if (l->Name() == name)
            return l;
    return nullptr;
}

std::vector<std::shared_ptr<ByteLink>> World::ByteLinks(const std::string& kind) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<ByteLink>> out;
    for (const auto& l : m_links)
        if (kind.empty() || l->Kind() == kind)
            out.push_back(l);
    return out;
}

} // namespace zsim

extern "C" {

void zsim_world_reset(void)
{
    zsim::World::Get().Reset();
}

int zsim_bus_create(const char* name, unsigned bitRate)
{
    if (!name)
        return -1;
    // Sets the rate on a bus that already exists too, which Bus() alone would not do.
    zsim::World::Get().Bus(name)->SetBitRate(bitRate);
    return 0;
}

int zsim_adapter_create(const char* name, const char* kind, const char* busName,
                        const char* serial, unsigned channel)
{
    if (!name || !kind || !busName)
        return -1;
    zsim::World::Get().AddAdapter(name, kind, busName, serial ? serial : "", channel);
    return 0;
}

int zsim_adapter_set_present(const char* name, int present)
{
    const auto adapter = name ? zsim::World::Get().FindAdapter(name) : nullptr;
    if (!adapter)
        return -1;
    adapter->SetPresent(present != 0);
    return 0;
}

int zsim_bus_inject(const char* busName, unsigned id, int extended, int rtr, unsigned dlc,
                    const unsigned char* data)
{
    const auto bus = busName ? zsim::World::Get().FindBus(busName) : nullptr;
    // The length is checked before it is narrowed to a byte, where 264 would become 8. A remote
    // frame carries no data, so data may be null for it whatever its length.
    if (!bus || dlc > 8 || (dlc > 0 && !rtr && !data))
        return -1;
    zsim::CanFrame frame;
    frame.id = id;
    frame.extended = extended != 0;
    frame.rtr = rtr != 0;
    frame.dlc = static_cast<uint8_t>(dlc);
    if (!frame.rtr && dlc > 0)
        std::memcpy(frame.data.data(), data, dlc);
    bus->Inject(frame);
    return 0;
}

} // extern "C"
