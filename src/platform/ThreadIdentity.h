#pragma once
// Identities of threads that are never reused within the process: the system's own thread ids
// come back for new threads, so a lock that remembered its holder by one could be taken over by
// an unrelated thread that happens to get a dead holder's id.

#include "platform/Types.h"

namespace thread_identity_detail
{
// 0 until the thread first asks. Read inline: every lock operation asks, several times per
// command.
inline thread_local UINT64 t_identity = 0;
UINT64 AssignIdentity();
} // namespace thread_identity_detail

// The calling thread's identity: nonzero, assigned on first use, unique for the process lifetime.
inline UINT64 CurrentThreadIdentity()
{
    const UINT64 identity = thread_identity_detail::t_identity;
    return identity ? identity : thread_identity_detail::AssignIdentity();
}

// The same identity as a 32-bit number, nonzero; unique until four billion threads have asked.
DWORD CurrentThreadId();
