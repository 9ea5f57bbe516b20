#pragma once
// Identities of threads that are never reused within the process: the system's own thread ids
// come back for new threads, so a lock that remembered its holder by one could be taken over by
// an unrelated thread that happens to get a dead holder's id.
//
// An identity is as wide as the processor's word: the locks compare and exchange it with every
// command, and a 64-bit atomic on the 32-bit build is a sequence of several instructions (or a
// locked compare-exchange) where a word is one.

#include "platform/Types.h"

using TThreadIdentity = UINT_PTR;

namespace thread_identity_detail
{
// 0 until the thread first asks. Read inline: every lock operation asks, several times per
// command.
inline thread_local TThreadIdentity t_identity = 0;
TThreadIdentity AssignIdentity();
} // namespace thread_identity_detail

// The calling thread's identity: nonzero, assigned on first use, unique for the process lifetime
// (on the 32-bit build: until four billion threads have asked).
inline TThreadIdentity CurrentThreadIdentity()
{
    const TThreadIdentity identity = thread_identity_detail::t_identity;
    return identity ? identity : thread_identity_detail::AssignIdentity();
}

// The same identity as a 32-bit number, nonzero; unique until four billion threads have asked.
DWORD CurrentThreadId();
