#pragma once
// Identities of threads that are never reused within the process: the system's own thread ids
// come back for new threads, so a lock that remembered its holder by one could be taken over by
// an unrelated thread that happens to get a dead holder's id.

#include "platform/Types.h"

// The calling thread's identity: nonzero, assigned on first use, unique for the process lifetime.
UINT64 CurrentThreadIdentity();

// The same identity as a 32-bit number, nonzero; unique until four billion threads have asked.
DWORD CurrentThreadId();
