#pragma once
// What the USB driver gateways (FTDI D2XX and HID) share around one data transfer: the loop
// that moves the data in the chunks a driver call takes, and the ids of the USB interface
// commands both carry.

#include <algorithm>

#include "commands/CommandIds.h"
#include "core/CoreTypes.h"

using CommandIds::I::k_UsbWriteData;
using CommandIds::I::k_UsbReadData;
using CommandIds::I::k_UsbRescan;
using CommandIds::I::k_UsbReload;

// How a transfer is cut and retried: chunks of at most maxChunk bytes; a failed or empty driver
// call is tried again until maxFailuresInARow calls failed in a row; with shortChunkEnds a
// chunk that moved only part of its bytes ends the transfer (after counting them).
struct SChunkRule
{
    DWORD maxChunk;
    int maxFailuresInARow;
    bool shortChunkEnds;
};

// Moves size bytes through step(offset, chunk, &moved) -> whether the driver call succeeded;
// moved is cut to the chunk. *pDone holds the bytes moved so far. true when all size bytes
// went.
template <class Step>
bool TransferInChunks(DWORD size, const SChunkRule& rule, DWORD* pDone, Step&& step)
{
    DWORD done = 0;
    int failures = 0;
    *pDone = 0;
    while (done < size)
    {
        const DWORD chunk = std::min(size - done, rule.maxChunk);
        DWORD moved = 0;
        const bool succeeded = step(done, chunk, &moved);
        moved = std::min(moved, chunk);
        if (!succeeded || moved == 0)
        {
            if (++failures >= rule.maxFailuresInARow)
                return false;
            continue;
        }
        failures = 0;
        done += moved;
        *pDone = done;
        if (rule.shortChunkEnds && moved != chunk)
            return false;
    }
    return true;
}
