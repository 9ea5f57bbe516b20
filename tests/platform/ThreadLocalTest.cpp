#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ThreadLocal.h"

namespace ThreadLocalTestLocal
{
namespace
{
struct SCounted
{
    static inline std::atomic<int> s_alive{0};
    SCounted() { ++s_alive; }
    ~SCounted() { --s_alive; }
    int value = 0;
};

// As thread_local: each thread finds its own object, made at its first use, and the object goes
// when its thread ends (a host's pool of threads leaves none behind).
TEST(ThreadLocal, EachThreadHasItsOwnObjectUntilItEnds)
{
    static CThreadLocal<SCounted> s_local;
    s_local.Get().value = 1;
    const int alive = SCounted::s_alive;
    EXPECT_EQ(&s_local.Get(), &s_local.Get());
    for (int round = 0; round < 3; ++round)
    {
        int found = -1;
        std::thread([&] {
            found = s_local.Get().value;
            s_local.Get().value = 2;
        }).join();
        EXPECT_EQ(found, 0) << "a thread starts with an object of its own";
    }
    EXPECT_EQ(s_local.Get().value, 1);
    EXPECT_EQ(SCounted::s_alive, alive) << "the objects of the ended threads are deleted";
}
} // namespace
} // namespace ThreadLocalTestLocal
