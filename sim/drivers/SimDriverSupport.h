#pragma once
// What the simulated vendor driver libraries share: exported C entry points, integer handles
// checked on every call, the injected call failures and the process's simulated CAN network.

#include <map>
#include <mutex>
#include <string>

#include "sim/devices/CanOpenNetwork.h"

#define ZUNA_SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace zunasim
{
inline CanOpenNetwork& Net() { return CanOpenNetwork::Instance(); }

// An identifier that a frame of its kind carries (11 bits standard, 29 extended). A driver
// refuses any other, as the adapters' drivers do: cut to its bits it would be another frame.
inline bool IdentifierFits(uint32_t id, bool extended) { return id <= (extended ? 0x1FFFFFFFu : 0x7FFu); }

// Whether this call of the entry point `name` (an identifier) was set to fail, counting it. The
// entry point finds its site once; every later call asks the site alone.
#define ZUNA_SIM_CALL_FAILS(name)                                                                  \
    [] {                                                                                           \
        static ::zunasim::CanOpenNetwork::CallSite& site =                                         \
            ::zunasim::CanOpenNetwork::Instance().GetCallSite(#name);                              \
        return site.TakeFailure();                                                                 \
    }()

// Objects a driver hands out as integer handles from `first` upward; a stale or foreign handle
// finds nothing.
template <class T>
class HandleTable
{
public:
    explicit HandleTable(long long first = 1) : m_next(first) {}
    long long Add(const T& object)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_objects[m_next] = object;
        return m_next++;
    }
    // A copy of the object; false for an unknown handle.
    bool Get(long long handle, T* pObject) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_objects.find(handle);
        if(it == m_objects.end())
            return false;
        *pObject = it->second;
        return true;
    }
    bool Put(long long handle, const T& object)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_objects.find(handle);
        if(it == m_objects.end())
            return false;
        it->second = object;
        return true;
    }
    bool Remove(long long handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_objects.erase(handle) == 1;
    }

private:
    mutable std::mutex m_mutex;
    std::map<long long, T> m_objects;
    long long m_next;
};

// One bus of an adapter of a vendor's kind, by its position among all buses of that kind
// (adapters in the order they were added, their buses in order).
struct BusRef
{
    int adapter = -1;
    int bus = -1;
};
inline std::vector<BusRef> BusesOfKind(const std::string& kind)
{
    std::vector<BusRef> buses;
    for(int adapter : Net().GetAdaptersOfKind(kind))
        for(int bus = 0; bus < Net().GetBusCount(adapter); ++bus)
            buses.push_back(BusRef{adapter, bus});
    return buses;
}

// A controller opened, started and with a host channel on it; 0 on failure.
inline int OpenOnlineChannel(const BusRef& ref)
{
    Net().OpenController(ref.adapter, ref.bus);
    Net().StartController(ref.adapter, ref.bus, true);
    return Net().OpenChannel(ref.adapter, ref.bus);
}
} // namespace zunasim
