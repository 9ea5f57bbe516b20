#pragma once

// The simulated world of a process: its clock, CAN buses with their adapters and nodes, and byte
// links. It lives in the shared library zunasim, so every simulated driver library loaded into a
// process sees the same one; tests and examples set it up through World::Get().

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/ByteLink.h"
#include "sim/core/CanBus.h"
#include "sim/core/SimClock.h"

namespace zsim {

class World
{
public:
    static World& Get();

    // Forgets every bus, adapter, node and link, drops pending deliveries and returns the clock
    // to real time. Objects a test still holds keep working but are no longer found.
    void Reset();

    SimClock& Clock() { return m_clock; }

    // The bus of that name, made on first use.
    std::shared_ptr<CanBus> Bus(const std::string& name, uint32_t bitRate = 500000);
    std::shared_ptr<CanBus> FindBus(const std::string& name) const;

    // Makes an adapter and attaches it to the bus `busName` (made when missing). A name already
    // taken returns the adapter that has it.
    std::shared_ptr<CanAdapter> AddAdapter(const std::string& name, const std::string& kind,
                                           const std::string& busName,
                                           const std::string& serial = "", unsigned channel = 0);
    std::shared_ptr<CanAdapter> FindAdapter(const std::string& name) const;
    // Adapters of one kind (all when empty) in the order they were added.
    std::vector<std::shared_ptr<CanAdapter>> Adapters(const std::string& kind = "") const;

    // Attaches a simulated node; the world keeps it alive until Reset().
    void AddNode(const std::string& busName, const std::shared_ptr<CanEndpoint>& node);

    std::shared_ptr<ByteLink> AddByteLink(const std::string& name, const std::string& kind,
                                          std::shared_ptr<ByteResponder> responder,
                                          const std::string& serial = "");
    std::shared_ptr<ByteLink> FindByteLink(const std::string& name) const;
    std::vector<std::shared_ptr<ByteLink>> ByteLinks(const std::string& kind = "") const;

private:
    World() = default;

    SimClock m_clock;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<CanBus>> m_buses;
    std::vector<std::shared_ptr<CanAdapter>> m_adapters;
    std::vector<std::shared_ptr<CanEndpoint>> m_nodes;
    std::vector<std::shared_ptr<ByteLink>> m_links;
};

} // namespace zsim

// The same control from C, for simulated driver libraries or tools that prefer it. Names are
// NUL-terminated; functions return 0 on success, -1 on a bad argument or unknown name.
extern "C" {
void zsim_world_reset(void);
int zsim_bus_create(const char* name, unsigned bitRate);
int zsim_adapter_create(const char* name, const char* kind, const char* busName,
                        const char* serial, unsigned channel);
int zsim_adapter_set_present(const char* name, int present);
int zsim_bus_inject(const char* busName, unsigned id, int extended, int rtr, unsigned dlc,
                    const unsigned char* data);
}
