#pragma once
// Bounded waits for the futures of a test's own threads. A thread that is stuck cannot be
// joined, and a future of std::async waits for its thread in its destructor, so a wait that runs
// out ends the test program at once with the reason instead of letting it hang.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

constexpr std::chrono::milliseconds k_TestWaitBound{5000};

template <class Future>
decltype(auto) Await(Future&& future, const char* what,
                     std::chrono::milliseconds bound = k_TestWaitBound)
{
    if (future.wait_for(bound) != std::future_status::ready)
    {
        ADD_FAILURE() << what << " did not end within " << bound.count() << " ms";
        std::fprintf(stderr, "giving up: %s is stuck\n", what);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    return future.get();
}

// The future's thread is still busy after the given time (it waits, as it should).
template <class Future>
bool StillBusyAfter(Future& future, std::chrono::milliseconds time)
{
    return future.wait_for(time) == std::future_status::timeout;
}

// Waits in steps of a millisecond until the condition holds: a state that another thread must
// come to (say, a wait at a lock) before the test goes on. False when it does not within the
// bound.
template <class Condition>
bool Eventually(Condition&& condition, std::chrono::milliseconds bound = k_TestWaitBound)
{
    for (const auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < bound;
         std::this_thread::sleep_for(std::chrono::milliseconds(1)))
    {
        if (condition())
            return true;
    }
    return condition();
}
