#pragma once
// Which process is which. A process id alone is not an identity: the system hands the id of an
// ended process to a new one. The id with the process's start time is.

#include "platform/Types.h"

struct SProcessIdentity
{
    DWORD processId = 0;
    UINT64 startTime = 0;  // clock ticks after the system's start, as the kernel reports it

    bool operator==(const SProcessIdentity&) const = default;
};

DWORD CurrentProcessId();
SProcessIdentity CurrentProcessIdentity();
// The identity of a running process; false when there is no such process or it has ended
// (a zombie waiting for its parent counts as ended).
bool ReadProcessIdentity(DWORD processId, SProcessIdentity& identity);
// True while the process with that id runs, whoever it is.
bool IsProcessRunning(DWORD processId);
// True while the very process of the identity runs: same id and same start time.
bool IsSameProcessRunning(const SProcessIdentity& identity);
