#include "platform/ThreadIdentity.h"

#include <atomic>

namespace
{
std::atomic<UINT64> nextIdentity{1};
}

UINT64 thread_identity_detail::AssignIdentity()
{
    t_identity = nextIdentity.fetch_add(1, std::memory_order_relaxed);
    return t_identity;
}

DWORD CurrentThreadId()
{
    // Maps 1, 2, ... onto 1 .. 0xFFFFFFFF, skipping 0, which means "no thread".
    return static_cast<DWORD>((CurrentThreadIdentity() - 1) % 0xFFFFFFFFull) + 1;
}
