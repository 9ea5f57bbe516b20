#pragma once

// The world's time, in microseconds. Real by default (steady time since the clock was made, with
// a thread that runs scheduled actions when they fall due); in manual mode time stands still
// until a test calls Advance(), which runs the actions that fall due on the caller's thread, so
// delays are tested without sleeping. In real mode an action runs within a few microseconds of
// its due time: the clock's thread sleeps until shortly before and spins the last stretch.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace zsim {

class SimClock
{
public:
    SimClock();
    ~SimClock();
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    int64_t NowUs() const;

    // Switching drops every pending action; manual time starts at 0.
    void SetManual(bool manual);
    bool Manual() const;
    // Manual mode only: moves time forward by `us`, running due actions in order of due time.
    void Advance(int64_t us);

    // Runs `action` when time reaches dueUs (at once on the clock's thread if it already has).
    void At(int64_t dueUs, std::function<void()> action);
    void After(int64_t delayUs, std::function<void()> action) { At(NowUs() + delayUs, std::move(action)); }
    size_t Pending() const;
    // Drops every pending action.
    void Clear();
    // How often pending actions were dropped (a switch of mode, Clear): what a caller scheduled
    // besides its actions before the last drop is not to happen either.
    uint64_t Drops() const { return m_drops.load(); }

private:
    struct Item
    {
        int64_t due;
        uint64_t seq;
        std::function<void()> action;
        bool operator>(const Item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    int64_t RealNowUs() const;
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Changes whenever the pending actions or the mode change, so that a spinning clock thread
    // looks again.
    std::atomic<uint64_t> m_generation{0};
    std::atomic<uint64_t> m_drops{0};
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> m_items;
    uint64_t m_seq = 0;
    // Written under the lock, read without it: every frame asks the time, and a receiver that
    // spins for a due frame asks it on every turn.
    std::atomic<bool> m_manual{false};
    std::atomic<int64_t> m_manualNow{0};
    bool m_stop = false;
    std::thread m_thread;
    const std::chrono::steady_clock::time_point m_epoch;
};

} // namespace zsim
