#pragma once

// A simulated CAN bus with the controllers (adapters of the host's driver libraries) and the
// simulated nodes attached to it, and the faults that can be laid on its frames.

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "sim/core/CallFaults.h"
#include "sim/core/CanFrame.h"
#include "sim/core/RecordRing.h"
#include "sim/core/SimClock.h"

namespace zsim {

class CanBus;

// Anything attached to a bus. A frame is delivered to every endpoint but its sender.
class CanEndpoint
{
public:
    explicit CanEndpoint(std::string name) : m_name(std::move(name)) {}
    virtual ~CanEndpoint() = default;
    const std::string& Name() const { return m_name; }
    std::shared_ptr<CanBus> Bus() const;

    // Called on whichever thread delivers; never with a bus lock held.
    virtual void OnFrame(const CanFrame& frame) = 0;

protected:
    // Puts a frame on the bus this endpoint is attached to; false when it is on none.
    bool SendFrame(const CanFrame& frame);

private:
    friend class CanBus;
    const std::string m_name;
    mutable std::mutex m_busMutex;
    mutable std::weak_ptr<CanBus> m_bus;
};

struct FrameFault
{
    enum class Kind { Lose, Corrupt, Delay, Duplicate };
    Kind kind = Kind::Lose;
    int skip = 0;                 // matching frames let through unharmed first
    int count = 1;                // matching frames harmed after those (-1: all)
    int every = 1;                // of the matching frames after the skipped ones, only each
                                  //   every-th one is harmed (1: each)
    std::optional<uint32_t> id;   // only frames with this identifier (all when empty)
    int64_t delayUs = 0;          // Delay: delivered this much later (and after later frames)
    uint8_t byteIndex = 0;        // Corrupt: this data byte is XORed (the id's low bit when the
    uint8_t xorMask = 0xFF;       //   frame carries no such byte)
};

struct TraceEntry
{
    CanFrame frame;               // as transmitted, stamped with the transmission time
    std::string sender;           // endpoint name, "" for a frame injected by a test
    bool lost = false;
    bool corrupted = false;
    bool duplicated = false;
    int64_t delayUs = 0;
};

class CanBus : public std::enable_shared_from_this<CanBus>
{
public:
    CanBus(std::string name, SimClock& clock, uint32_t bitRate = 500000);
    const std::string& Name() const { return m_name; }

    void Attach(const std::shared_ptr<CanEndpoint>& endpoint);
    void Detach(const CanEndpoint* endpoint);
    std::vector<std::string> EndpointNames() const;

    // Puts a frame on the bus on behalf of `sender` (null: a frame from outside, e.g. a test).
    void Transmit(const CanFrame& frame, const CanEndpoint* sender);
    void Inject(const CanFrame& frame) { Transmit(frame, nullptr); }

    void SetBitRate(uint32_t bitsPerSecond);
    uint32_t BitRate() const;
    // Off by default: frames arrive at once. On: each frame arrives after its bit time at the
    // bit rate, one after the other as on a real bus.
    void SetTimedDelivery(bool on);
    // Time the frame occupies the bus at the current bit rate.
    int64_t FrameTimeUs(const CanFrame& frame) const;
    // Spins until `ready` holds, while a later delivery is still due on the real clock, at most
    // until `deadline`, and meanwhile delivers the frames that fall due itself. A receiver
    // waiting for a timed frame is so not left to a thread wake-up, which takes tens of
    // microseconds, nor to the clock's thread getting a processor on a busy machine; the spin
    // does not yield, which would hand the processor to another thread for a whole time slice.
    // False when it gave up.
    bool AwaitDue(const std::function<bool()>& ready, std::chrono::steady_clock::time_point deadline);

    void AddFault(const FrameFault& fault);
    void ClearFaults();

    // The frames put on the bus, with what the faults did to them: the newest, oldest first.
    std::vector<TraceEntry> Trace() const;
    void ClearTrace();
    // Waits until at least `count` frames were traced since the last ClearTrace.
    bool WaitTrace(size_t count, int timeoutMs) const;
    // How many frames the trace keeps; the oldest go first.
    static constexpr size_t k_DefaultTraceCapacity = 32768;
    void SetTraceCapacity(size_t frames);

private:
    struct Queued
    {
        CanFrame frame;
        const CanEndpoint* sender;
        // The world time the frame is delivered at: its due time for a frame that waited for
        // one, none for a frame delivered at once.
        std::optional<int64_t> dueUs;
    };
    // A frame waiting for its due time; in due order, and in sending order for the same time.
    struct Pending
    {
        int64_t dueUs;
        uint64_t sequence;
        CanFrame frame;
        const CanEndpoint* sender;
        bool operator>(const Pending& o) const
        {
            return dueUs != o.dueUs ? dueUs > o.dueUs : sequence > o.sequence;
        }
    };
    void Deliver(const CanFrame& frame, const CanEndpoint* sender);
    void DeliverLater(int64_t dueUs, const CanFrame& frame, const CanEndpoint* sender);
    // Delivers the frames whose due time has come, on whichever thread gets there first: the
    // clock's, or a receiver's that waits for one.
    void DeliverDue();
    // Delivers what m_queue holds unless another call is at it; the lock is held on entry and
    // on return.
    void DeliverQueued(std::unique_lock<std::mutex>& lock);

    const std::string m_name;
    SimClock& m_clock;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_traced;
    std::vector<std::weak_ptr<CanEndpoint>> m_endpoints;
    // Read without the lock: every frame's time asks it.
    std::atomic<uint32_t> m_bitRate;
    bool m_timed = false;
    int64_t m_busFreeAtUs = 0;
    // The latest due time of a frame scheduled for later delivery.
    std::atomic<int64_t> m_lastDueUs{INT64_MIN};
    // The frames scheduled for later delivery, and the due time of the first of them (INT64_MAX
    // when there is none), which a waiting receiver reads without the lock.
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> m_pending;
    uint64_t m_pendingSequence = 0;
    // The clock's drops when the pending frames were scheduled: a drop of its actions drops
    // them too.
    uint64_t m_pendingDrops = 0;
    std::atomic<int64_t> m_nextDueUs{INT64_MAX};
    struct ActiveFault
    {
        FrameFault fault;
        int skipLeft;
        int countLeft;
        int seen = 0;
    };
    std::vector<ActiveFault> m_faults;
    RecordRing<TraceEntry> m_trace{k_DefaultTraceCapacity};
    // Frames wait here while another call delivers, so that frames sent from inside OnFrame
    // arrive after the one being delivered and every endpoint sees one order.
    std::deque<Queued> m_queue;
    bool m_delivering = false;
    // The endpoints a frame goes to, held while the delivering call hands it out.
    std::vector<std::shared_ptr<CanEndpoint>> m_delivered;
};

struct CanFilter
{
    uint32_t id = 0;
    uint32_t mask = 0;     // bits that must match; 0 accepts every identifier
    bool extended = false; // which identifier kind this filter accepts
    bool Accepts(const CanFrame& frame) const
    {
        return frame.extended == extended && (frame.id & mask) == (id & mask);
    }
};

// A CAN controller of a host adapter: what a simulated driver library opens.
class CanAdapter : public CanEndpoint
{
public:
    CanAdapter(std::string name, std::string kind, std::string serial = "", unsigned channel = 0);

    const std::string& Kind() const { return m_kind; }       // e.g. "ixxat", "vector"
    const std::string& Serial() const { return m_serial; }
    unsigned Channel() const { return m_channel; }

    // An unplugged adapter is not listed by its driver and its calls fail.
    void SetPresent(bool present);
    bool Present() const;
    // A controller receives and sends only while online (started).
    void SetOnline(bool online);
    bool Online() const;

    // False when offline or on no bus.
    bool Transmit(const CanFrame& frame);
    // The oldest received frame, waiting at most timeoutMs (real time) for one; none at once when
    // the adapter is offline or unplugged.
    std::optional<CanFrame> Receive(int timeoutMs);
    size_t Pending() const;
    void ClearQueue();
    // Frames beyond the capacity are dropped and counted.
    void SetQueueCapacity(size_t frames);
    size_t Overruns() const;

    // No filter accepts every frame; otherwise a frame must pass one of them.
    void SetFilters(std::vector<CanFilter> filters);
    // Called (without locks) after each frame is queued, e.g. to signal a driver's event.
    void SetReceiveCallback(std::function<void()> callback);

    CallFaults& Calls() { return m_calls; }

    void OnFrame(const CanFrame& frame) override;

private:
    const std::string m_kind;
    const std::string m_serial;
    const unsigned m_channel;
    mutable std::mutex m_mutex;
    std::condition_variable m_received;
    std::deque<CanFrame> m_queue;
    std::atomic<size_t> m_queued{0};  // m_queue's size, read without the lock
    size_t m_capacity = 4096;
    size_t m_overruns = 0;
    std::vector<CanFilter> m_filters;
    bool m_present = true;
    bool m_online = false;
    std::function<void()> m_callback;
    CallFaults m_calls;
};

// A simulated device on the bus. Derived nodes answer in OnReceive through Send.
class CanNode : public CanEndpoint
{
public:
    using CanEndpoint::CanEndpoint;
    // A silent node still sees every frame but sends nothing.
    void SetSilent(bool silent) { m_silent = silent; }
    bool Silent() const { return m_silent; }
    // Runs `action` once, when the node has sent `frames` more frames (0: now), on the thread
    // that sent the last of them: a node that falls silent or faults after so many answers.
    void AfterFrames(int frames, std::function<void()> action);
    void OnFrame(const CanFrame& frame) final { OnReceive(frame); }

protected:
    virtual void OnReceive(const CanFrame& frame) = 0;
    bool Send(const CanFrame& frame);

private:
    struct Countdown
    {
        int framesLeft;
        std::function<void()> action;
    };
    std::atomic<bool> m_silent{false};
    std::mutex m_countdownMutex;
    std::vector<Countdown> m_countdowns;
    std::atomic<bool> m_counting{false};
};

} // namespace zsim
