#include "sim/core/CanBus.h"

#include <algorithm>
#include <thread>

namespace zsim {

namespace {
// The bus whose timed frame this thread delivers, and the frame's due time. A frame that an
// endpoint sends while it takes that frame starts on the wire at that time, however late the
// thread got round to the delivery: the simulated nodes answer at once, as on the manual clock,
// and the delivering thread's lateness is the simulation's, not the bus's.
struct SDelivery
{
    const CanBus* bus;
    int64_t dueUs;
};
thread_local const SDelivery* t_pDelivery = nullptr;

// Marks the thread as delivering for its lifetime; deliveries nest when a frame sent to another
// bus is delivered at once.
class CDeliveryScope
{
public:
    CDeliveryScope(const CanBus* bus, int64_t dueUs) : m_delivery{bus, dueUs}, m_pOuter(t_pDelivery)
    {
        t_pDelivery = &m_delivery;
    }
    ~CDeliveryScope() { t_pDelivery = m_pOuter; }
    CDeliveryScope(const CDeliveryScope&) = delete;
    CDeliveryScope& operator=(const CDeliveryScope&) = delete;

private:
    const SDelivery m_delivery;
    const SDelivery* const m_pOuter;
};
} // namespace

std::shared_ptr<CanBus> CanEndpoint::Bus() const
{
    std::lock_guard lock(m_busMutex);
    return m_bus.lock();
}

bool CanEndpoint::SendFrame(const CanFrame& frame)
{
    const auto bus = Bus();
    if (!bus)
        return false;
    bus->Transmit(frame, this);
    return true;
}

CanBus::CanBus(std::string name, SimClock& clock, uint32_t bitRate)
    : m_name(std::move(name)), m_clock(clock), m_bitRate(bitRate ? bitRate : 500000)
{
}

void CanBus::Attach(const std::shared_ptr<CanEndpoint>& endpoint)
{
    if (!endpoint)
        return;
    if (const auto previous = endpoint->Bus())
        previous->Detach(endpoint.get());
    {
        std::lock_guard lock(m_mutex);
        m_endpoints.push_back(endpoint);
    }
    std::lock_guard lock(endpoint->m_busMutex);
    endpoint->m_bus = weak_from_this();
}

void CanBus::Detach(const CanEndpoint* endpoint)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_endpoints, [&](const std::weak_ptr<CanEndpoint>& w) {
            const auto p = w.lock();
            return !p || p.get() == endpoint;
        });
    }
    if (endpoint)
    {
        std::lock_guard lock(endpoint->m_busMutex);
        if (endpoint->m_bus.lock().get() == this)
            endpoint->m_bus.reset();
    }
}

std::vector<std::string> CanBus::EndpointNames() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& w : m_endpoints)
        if (const auto p = w.lock())
            names.push_back(p->Name());
    return names;
}

void CanBus::SetBitRate(uint32_t bitsPerSecond)
{
    if (bitsPerSecond)
        m_bitRate = bitsPerSecond;
}

uint32_t CanBus::BitRate() const
{
    return m_bitRate;
}

void CanBus::SetTimedDelivery(bool on)
{
    std::lock_guard lock(m_mutex);
    m_timed = on;
}

int64_t CanBus::FrameTimeUs(const CanFrame& frame) const
{
    const uint64_t rate = BitRate();
    return static_cast<int64_t>((uint64_t{CanFrameBits(frame)} * 1000000u + rate - 1) / rate);
}

bool CanBus::AwaitDue(const std::function<bool()>& ready, std::chrono::steady_clock::time_point deadline)
{
    // A frame due now may only just have been delivered, and its answer not yet scheduled: the
    // spin goes on this long past the last due time.
    constexpr int64_t k_GraceUs = 200;
    // Up to this long before the next due time the thread sleeps (a wake-up on a busy machine
    // may come some hundred microseconds late), in steps of at most the second figure, so that
    // a frame sent meanwhile without a due time is not kept waiting long.
    constexpr int64_t k_SpinUs = 500;
    constexpr int64_t k_SleepStepUs = 1000;
    while (!ready())
    {
        if (m_clock.Manual())
            return false;
        const int64_t now = m_clock.NowUs();
        const auto realNow = std::chrono::steady_clock::now();
        if (realNow >= deadline)
            return false;
        // What is due is delivered first, also when the thread came to wait late.
        const int64_t next = m_nextDueUs.load();
        if (now >= next)
        {
            DeliverDue();
            continue;
        }
        if (now > m_lastDueUs.load() + k_GraceUs)
            return false;
        // A thread that spins through a long wait uses up its share of a busy machine and is
        // preempted for a while just when its frame falls due; one that wakes from a sleep runs
        // at once. Yielding in the spin would hand the processor away for a whole time slice.
        // Nothing pending (an answer not scheduled yet): the spin goes on.
        if (next != INT64_MAX && next - now > 2 * k_SpinUs)
        {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - realNow);
            std::this_thread::sleep_for(std::min({std::chrono::microseconds(next - now - k_SpinUs),
                                                  std::chrono::microseconds(k_SleepStepUs), left}));
            continue;
        }
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    return true;
}

void CanBus::AddFault(const FrameFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(ActiveFault{fault, fault.skip, fault.count});
}

void CanBus::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<TraceEntry> CanBus::Trace() const
{
    std::lock_guard lock(m_mutex);
    return m_trace.Items();
}

void CanBus::ClearTrace()
{
    std::lock_guard lock(m_mutex);
    m_trace.Clear();
}

void CanBus::SetTraceCapacity(size_t frames)
{
    std::lock_guard lock(m_mutex);
    m_trace.SetCapacity(frames);
}

bool CanBus::WaitTrace(size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_traced.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_trace.Total() >= count; });
}

void CanBus::Transmit(const CanFrame& original, const CanEndpoint* sender)
{
    CanFrame frame = original;
    frame.dlc = std::min<uint8_t>(frame.dlc, 8);
    frame.id &= frame.extended ? 0x1FFFFFFFu : 0x7FFu;
    int64_t now = m_clock.NowUs();
    if (t_pDelivery && t_pDelivery->bus == this)
        now = std::min(now, t_pDelivery->dueUs);
    frame.timestampUs = now;
    const int64_t frameTime = FrameTimeUs(frame);

    TraceEntry entry;
    entry.sender = sender ? sender->Name() : std::string();
    int64_t due = now;
    bool timed = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& active : m_faults)
        {
            const FrameFault& f = active.fault;
            if (f.id && *f.id != frame.id)
                continue;
            if (active.skipLeft > 0)
            {
                --active.skipLeft;
                continue;
            }
            if (active.countLeft == 0)
                continue;
            if (f.every > 1 && ++active.seen % f.every != 0)
                continue;
            if (active.countLeft > 0)
                --active.countLeft;
            switch (f.kind)
            {
            case FrameFault::Kind::Lose:
                entry.lost = true;
                break;
            case FrameFault::Kind::Corrupt:
                if (!frame.rtr && f.byteIndex < frame.dlc)
                    frame.data[f.byteIndex] ^= f.xorMask;
                else
                    frame.id ^= 1u;
                entry.corrupted = true;
                break;
            case FrameFault::Kind::Delay:
                entry.delayUs += f.delayUs;
                break;
            case FrameFault::Kind::Duplicate:
                entry.duplicated = true;
                break;
            }
        }
        std::erase_if(m_faults, [](const ActiveFault& a) { return a.countLeft == 0; });
        if (m_timed)
        {
            // A lost frame still took its time on the wire.
            timed = true;
            due = std::max(now, m_busFreeAtUs) + frameTime;
            m_busFreeAtUs = due;
            if (entry.duplicated)
                m_busFreeAtUs += frameTime;
        }
        entry.frame = frame;
        entry.frame.timestampUs = now;
        m_trace.Push(entry);
    }
    m_traced.notify_all();

    if (entry.lost)
        return;
    const int copies = entry.duplicated ? 2 : 1;
    for (int i = 0; i < copies; ++i)
    {
        if (timed || entry.delayUs > 0)
            DeliverLater(due + entry.delayUs + (timed ? i * frameTime : 0), frame, sender);
        else
            Deliver(frame, sender);
    }
}

void CanBus::DeliverLater(int64_t dueUs, const CanFrame& frame, const CanEndpoint* sender)
{
    int64_t last = m_lastDueUs.load();
    while (last < dueUs && !m_lastDueUs.compare_exchange_weak(last, dueUs))
    {
    }
    {
        std::lock_guard lock(m_mutex);
        const uint64_t drops = m_clock.Drops();
        if (drops != m_pendingDrops)
        {
            m_pending = {};
            m_pendingDrops = drops;
        }
        m_pending.push(Pending{dueUs, m_pendingSequence++, frame, sender});
        m_nextDueUs = m_pending.top().dueUs;
    }
    // Whoever comes first delivers the frame: this action, or a receiver waiting for it.
    m_clock.At(dueUs, [self = weak_from_this()] {
        if (const auto bus = self.lock())
            bus->DeliverDue();
    });
}

void CanBus::DeliverDue()
{
    const int64_t now = m_clock.NowUs();
    std::unique_lock lock(m_mutex);
    if (m_clock.Drops() != m_pendingDrops)
    {
        m_pending = {};
        m_nextDueUs = INT64_MAX;
        return;
    }
    // Into the delivery queue under the one lock, so that frames taken by two threads at once
    // still arrive in due order.
    while (!m_pending.empty() && m_pending.top().dueUs <= now)
    {
        const Pending& due = m_pending.top();
        m_queue.push_back(Queued{due.frame, due.sender, due.dueUs});
        m_pending.pop();
    }
    m_nextDueUs = m_pending.empty() ? INT64_MAX : m_pending.top().dueUs;
    DeliverQueued(lock);
}

void CanBus::Deliver(const CanFrame& frame, const CanEndpoint* sender)
{
    std::unique_lock lock(m_mutex);
    m_queue.push_back(Queued{frame, sender, std::nullopt});
    DeliverQueued(lock);
}

void CanBus::DeliverQueued(std::unique_lock<std::mutex>& lock)
{
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_queue.empty())
    {
        Queued next = m_queue.front();
        m_queue.pop_front();
        // Only the one delivering call uses the list, so it keeps its room from frame to frame.
        std::vector<std::shared_ptr<CanEndpoint>>& endpoints = m_delivered;
        for (const auto& w : m_endpoints)
            if (auto p = w.lock())
                endpoints.push_back(std::move(p));
        lock.unlock();
        next.frame.timestampUs = m_clock.NowUs();
        {
            // A frame delivered at once starts its answers at the time they are sent.
            const CDeliveryScope scope(this, next.dueUs.value_or(INT64_MAX));
            for (const auto& endpoint : endpoints)
                if (endpoint.get() != next.sender)
                    endpoint->OnFrame(next.frame);
        }
        // Let go outside the lock: the last hold of a detached endpoint may destroy it.
        endpoints.clear();
        lock.lock();
    }
    m_delivering = false;
}

CanAdapter::CanAdapter(std::string name, std::string kind, std::string serial, unsigned channel)
    : CanEndpoint(std::move(name)), m_kind(std::move(kind)), m_serial(std::move(serial)),
      m_channel(channel)
{
}

void CanAdapter::SetPresent(bool present)
{
    {
        std::lock_guard lock(m_mutex);
        m_present = present;
    }
    m_received.notify_all();
}

bool CanAdapter::Present() const
{
    std::lock_guard lock(m_mutex);
    return m_present;
}

void CanAdapter::SetOnline(bool online)
{
    {
        std::lock_guard lock(m_mutex);
        m_online = online;
    }
    m_received.notify_all();
}

bool CanAdapter::Online() const
{
    std::lock_guard lock(m_mutex);
    return m_online;
}

bool CanAdapter::Transmit(const CanFrame& frame)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_online || !m_present)
            return false;
    }
    return SendFrame(frame);
}

std::optional<CanFrame> CanAdapter::Receive(int timeoutMs)
{
    const auto timeout = std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    if (timeoutMs > 0 && m_queued == 0)
        if (const auto bus = Bus())
            bus->AwaitDue([this] { return m_queued != 0; }, std::chrono::steady_clock::now() + timeout);
    std::unique_lock lock(m_mutex);
    // No wait at all for a poll: even a zero-length wait on the condition costs a system call.
    if (timeoutMs <= 0 && m_queue.empty())
        return std::nullopt;
    if (!m_received.wait_for(lock, timeout,
                             [&] { return !m_queue.empty() || !m_online || !m_present; }) ||
        m_queue.empty())
        return std::nullopt;
    CanFrame frame = m_queue.front();
    m_queue.pop_front();
    m_queued = m_queue.size();
    return frame;
}

size_t CanAdapter::Pending() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void CanAdapter::ClearQueue()
{
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_queued = 0;
}

void CanAdapter::SetQueueCapacity(size_t frames)
{
    std::lock_guard lock(m_mutex);
    m_capacity = frames;
}

size_t CanAdapter::Overruns() const
{
    std::lock_guard lock(m_mutex);
    return m_overruns;
}

void CanAdapter::SetFilters(std::vector<CanFilter> filters)
{
    std::lock_guard lock(m_mutex);
    m_filters = std::move(filters);
}

void CanAdapter::SetReceiveCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
}

void CanAdapter::OnFrame(const CanFrame& frame)
{
    std::function<void()> callback;
    {
        std::lock_guard lock(m_mutex);
        if (!m_online || !m_present)
            return;
        if (!m_filters.empty() &&
            std::none_of(m_filters.begin(), m_filters.end(),
                         [&](const CanFilter& f) { return f.Accepts(frame); }))
            return;
        if (m_queue.size() >= m_capacity)
        {
            ++m_overruns;
            return;
        }
        m_queue.push_back(frame);
        m_queued = m_queue.size();
        callback = m_callback;
    }
    m_received.notify_all();
    if (callback)
        callback();
}

// ---- CanNode -----------------------------------------------------------------------------------

void CanNode::AfterFrames(int frames, std::function<void()> action)
{
    if (frames <= 0)
    {
        action();
        return;
    }
    std::lock_guard lock(m_countdownMutex);
    m_countdowns.push_back(Countdown{frames, std::move(action)});
    m_counting = true;
}

bool CanNode::Send(const CanFrame& frame)
{
    if (m_silent || !SendFrame(frame))
        return false;
    if (!m_counting)
        return true;
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(m_countdownMutex);
        for (Countdown& countdown : m_countdowns)
            if (--countdown.framesLeft == 0)
                due.push_back(std::move(countdown.action));
        std::erase_if(m_countdowns, [](const Countdown& c) { return c.framesLeft <= 0; });
        m_counting = !m_countdowns.empty();
    }
    for (const auto& action : due)
        action();
    return true;
}

} // namespace zsim
