#pragma once
// The simulated CAN adapters of a process, their buses and the CANopen nodes on them. It lives in
// the simulation library, so the simulated driver library that the library under test loads and
// the test that sets the world up see the same adapters. Each bus of an adapter is a sim/core
// CanBus on the world's clock: a host channel is a CanAdapter on it and every CANopen node a
// CanNode, so delivery, timing, frame faults and the trace are the bus's. Frames arrive at once
// unless timed delivery is switched on for the bus.
//
// Control API for tests and examples: Reset, AddAdapter, AddNode, the fault knobs, the journal of
// frames the hosts sent, and Inject for frames from nowhere.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/RecordRing.h"
#include "sim/devices/CanOpenNode.h"

namespace zsim
{
class CanAdapter;
class CanBus;
struct CanFrame;
} // namespace zsim

namespace zunasim
{
class CanOpenNetwork
{
public:
    static CanOpenNetwork& Instance();

    // Removes every adapter, node, channel and fault.
    void Reset();

    // An adapter with the given number of bus controllers; returns its position in the
    // enumeration (from 0).
    int AddAdapter(const std::string& description, int busCount);
    // An adapter of one vendor's driver ("kvaser", "vector", ...); the simulated drivers list only
    // the adapters of their kind, in the order they were added. The plain form is of kind "".
    int AddAdapter(const std::string& description, int busCount, const std::string& kind);
    std::vector<int> GetAdaptersOfKind(const std::string& kind) const;

    // What a vendor's driver reports of an adapter (bus -1) or of one of its buses (serial
    // numbers, transceivers, channel capabilities...), and what a driver applied to it (bit-rate
    // settings). A bus without the key takes the adapter's value; missing: the fallback.
    void SetAttribute(int adapter, int bus, const std::string& key, const std::string& value);
    std::string GetAttribute(int adapter, int bus, const std::string& key,
                             const std::string& fallback = "") const;
    long long GetNumber(int adapter, int bus, const std::string& key, long long fallback) const;

    // The calls the simulated drivers note for tests (with the arguments that matter), in order:
    // the newest 4,096 of them.
    void LogCall(const std::string& call);
    std::vector<std::string> GetCallLog() const;
    void ClearCallLog();
    int GetAdapterCount() const;
    std::string GetAdapterDescription(int adapter) const;
    int GetBusCount(int adapter) const;

    // A node of a family on a bus; the node and its dictionary stay owned by the network.
    CanOpenNode* AddNode(int adapter, int bus, NodeFamily family, uint8_t nodeId);
    TableDictionary* GetDictionary(int adapter, int bus, uint8_t nodeId);
    CanOpenNode* GetNode(int adapter, int bus, uint8_t nodeId);

    // Every frame the hosts sent on the bus, in order (from the bus's trace).
    std::vector<CanFrame> GetSentFrames(int adapter, int bus) const;
    void ClearSentFrames(int adapter, int bus);
    // A frame from a device that is not simulated: every host channel and node of the bus sees it.
    void Inject(int adapter, int bus, const CanFrame& frame);

    // Fault knobs.
    // The next count answers of nodes are lost.
    void LoseAnswers(int count);
    // Sends fail as with a full transmit queue that never drains (after the driver's wait).
    void SetTransmitQueueFull(bool full);
    // The next driver call of that entry point fails.
    void FailNextCall(const std::string& entryPoint);
    // One entry point's calls and the failures set for it. A driver looks its entry point's site
    // up once and asks it on every call (TakeFailure), which costs no lock and no text: the
    // sites stay for the network's life, a reset only clears them.
    class CallSite
    {
    public:
        // Counts the call; true when it is to fail.
        bool TakeFailure()
        {
            m_calls.fetch_add(1, std::memory_order_relaxed);
            int left = m_failures.load(std::memory_order_relaxed);
            while(left > 0)
                if(m_failures.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
                    return true;
            return false;
        }

    private:
        friend class CanOpenNetwork;
        std::atomic<int> m_calls{0};
        std::atomic<int> m_failures{0};
    };
    CallSite& GetCallSite(const std::string& entryPoint);
    // How often the drivers called that entry point since the last reset (each asks its site
    // once per call).
    int GetCallCount(const std::string& entryPoint) const;

    // The controller settings a host applied (BTR0, BTR1), and whether it runs.
    struct ControllerState
    {
        bool open = false;
        bool started = false;
        uint8_t btr0 = 0;
        uint8_t btr1 = 0;
        uint32_t status = 0;
    };
    ControllerState GetController(int adapter, int bus) const;
    void SetControllerStatus(int adapter, int bus, uint32_t status);

    // Bus timing. A bus runs at the bit rate its host's driver applied (the BTR0/BTR1 controller
    // settings, or the rate the driver takes as such); SetBitRate sets it for a test. With timed
    // delivery on, each frame arrives after its bit time at that rate, one after the other as on
    // a real bus; off (the default), frames arrive at once.
    void SetTimedDelivery(int adapter, int bus, bool on);
    void SetBitRate(int adapter, int bus, uint32_t bitsPerSecond);
    uint32_t GetBitRate(int adapter, int bus) const;
    // A node that runs at its own bit rate (0: at any) hears nothing while its bus runs at
    // another, as a real node sees only error frames then.
    bool SetNodeBitRate(int adapter, int bus, uint8_t nodeId, uint32_t bitsPerSecond);
    // The sim/core bus itself, for its frame faults (lose, corrupt, delay, duplicate) and its
    // trace; null for an unknown bus.
    std::shared_ptr<zsim::CanBus> GetBus(int adapter, int bus) const;

    // The driver side: channels of host programs.
    int OpenChannel(int adapter, int bus);
    bool CloseChannel(int channel);
    // false when the bus does not take the frame within the wait.
    bool Transmit(int channel, const CanFrame& frame, uint32_t waitMs);
    // Waits up to waitMs for a frame.
    std::optional<CanFrame> Receive(int channel, uint32_t waitMs);
    // The longest wait a receive was asked for since the last reset or the last look, which
    // starts the next count: a gateway whose receive must end with its time-out asks no longer.
    uint32_t TakeLongestReceiveWait();
    std::optional<CanFrame> Peek(int channel);
    // Frames waiting on the channel.
    size_t GetPending(int channel) const;
    int GetOpenChannelCount() const;

    bool OpenController(int adapter, int bus);
    bool CloseController(int adapter, int bus);
    bool InitializeController(int adapter, int bus, uint8_t btr0, uint8_t btr1);
    bool StartController(int adapter, int bus, bool start);
    bool ResetController(int adapter, int bus);

private:
    CanOpenNetwork();

    class NodeEndpoint;
    struct Bus
    {
        std::shared_ptr<zsim::CanBus> wire;
        std::vector<std::shared_ptr<NodeEndpoint>> nodes;
        ControllerState controller;
        std::map<std::string, std::string> attributes;
    };
    struct Adapter
    {
        std::string description;
        std::string kind;
        std::vector<Bus> buses;
        std::map<std::string, std::string> attributes;
    };
    struct Channel
    {
        int adapter;
        int bus;
        std::shared_ptr<zsim::CanAdapter> endpoint;
    };

    Bus* FindBus(int adapter, int bus);
    const Bus* FindBus(int adapter, int bus) const;
    std::shared_ptr<zsim::CanAdapter> FindChannel(int channel) const;
    // Takes one of the answers LoseAnswers asked to lose.
    bool TakeLostAnswer();

    mutable std::mutex m_mutex;
    std::condition_variable m_transmitQueueDrained;
    std::vector<Adapter> m_adapters;
    std::map<int, Channel> m_channels;
    int m_nextChannel = 1;
    std::atomic<int> m_lostAnswers{0};
    std::atomic<uint32_t> m_longestReceiveWaitMs{0};
    bool m_transmitQueueFull = false;
    // By entry point; entries are never removed, so a driver may keep a reference to one.
    std::map<std::string, CallSite> m_callSites;
    static constexpr size_t k_CallLogCapacity = 4096;
    zsim::RecordRing<std::string> m_callLog{k_CallLogCapacity};
};

// A CANopen node's frame as the sim/core bus carries it, and back.
zsim::CanFrame ToWire(const CanFrame& frame);
CanFrame FromWire(const zsim::CanFrame& wire);

// The bit rate an SJA1000-style controller on a 16 MHz clock runs at with these bus-timing
// register bytes (what the IXXAT and Kvaser C200 settings are).
uint32_t BitRateOfBtr(uint8_t btr0, uint8_t btr1);
} // namespace zunasim
