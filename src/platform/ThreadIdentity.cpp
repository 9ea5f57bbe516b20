#include "platform/ThreadIdentity.h"

#include <atomic>

namespace
{
std::atomic<TThreadIdentity> nextIdentity{1};
}

TThreadIdentity thread_identity_detail::AssignIdentity()
{
    // 0 means "no thread": a count that came round to it takes the next.
    do
        t_identity = nextIdentity.fetch_add(1, std::memory_order_relaxed);
    while (t_identity == 0);
    return t_identity;
}

DWORD CurrentThreadId()
{
    // Maps 1, 2, ... onto 1 .. 0xFFFFFFFF, skipping 0, which means "no thread".
    return static_cast<DWORD>((CurrentThreadIdentity() - 1) % 0xFFFFFFFFull) + 1;
}
