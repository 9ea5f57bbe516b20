#include "sim/core/SimClock.h"

#include <sys/prctl.h>

namespace zsim {

namespace {
// A sleeping thread wakes up to some tens of microseconds late (timer slack, scheduler); this
// much before a due time the clock's thread stops sleeping and spins.
constexpr int64_t k_SpinUs = 200;
} // namespace

SimClock::SimClock() : m_epoch(std::chrono::steady_clock::now())
{
}

SimClock::~SimClock()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        ++m_generation;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

int64_t SimClock::RealNowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 m_epoch).count();
}

int64_t SimClock::NowUs() const
{
    if (m_manual.load(std::memory_order_acquire))
        return m_manualNow.load(std::memory_order_acquire);
    return RealNowUs();
}

void SimClock::SetManual(bool manual)
{
    {
        std::lock_guard lock(m_mutex);
        // In this order a reader without the lock sees the old mode with its time or the new mode
        // with its own, never the new manual time in real mode's place or the reverse.
        if (manual)
        {
            m_manualNow.store(0, std::memory_order_release);
            m_manual.store(true, std::memory_order_release);
        }
        else
        {
            m_manual.store(false, std::memory_order_release);
            m_manualNow.store(0, std::memory_order_release);
        }
        m_items = {};
        ++m_generation;
        ++m_drops;
    }
    m_wake.notify_all();
}

bool SimClock::Manual() const
{
    return m_manual.load(std::memory_order_acquire);
}

void SimClock::Advance(int64_t us)
{
    std::unique_lock lock(m_mutex);
    if (!m_manual)
        return;
    const int64_t target = m_manualNow + (us > 0 ? us : 0);
    while (!m_items.empty() && m_items.top().due <= target && m_manual)
    {
        Item item = m_items.top();
        m_items.pop();
        if (item.due > m_manualNow)
            m_manualNow = item.due;
        lock.unlock();
        item.action();
        lock.lock();
    }
    if (m_manual && m_manualNow < target)
        m_manualNow = target;
}

void SimClock::At(int64_t dueUs, std::function<void()> action)
{
    {
        std::lock_guard lock(m_mutex);
        m_items.push(Item{dueUs, m_seq++, std::move(action)});
        ++m_generation;
        if (!m_manual && !m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
}

size_t SimClock::Pending() const
{
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

void SimClock::Clear()
{
    std::lock_guard lock(m_mutex);
    m_items = {};
    ++m_generation;
    ++m_drops;
}

void SimClock::Run()
{
    // The default slack of 50 us would let every timed wait end that much late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::unique_lock lock(m_mutex);
    while (!m_stop)
    {
        if (m_manual || m_items.empty())
        {
            m_wake.wait(lock);
            continue;
        }
        const int64_t due = m_items.top().due;
        const int64_t now = RealNowUs();
        if (due - now > k_SpinUs)
        {
            m_wake.wait_until(lock, m_epoch + std::chrono::microseconds(due - k_SpinUs));
            continue;
        }
        if (due > now)
        {
            // Unlocked, so that actions can be added meanwhile; one that is, is looked at.
            const uint64_t generation = m_generation;
            lock.unlock();
            while (RealNowUs() < due && m_generation.load(std::memory_order_relaxed) == generation)
                std::this_thread::yield();
            lock.lock();
            continue;
        }
        Item item = m_items.top();
        m_items.pop();
        lock.unlock();
        item.action();
        lock.lock();
    }
}

} // namespace zsim
