/*
 * Finds a bit rate's register bytes by linear search; only exact rates match.
 */
#include "interface/CanBitTiming.h"

const CanBitTimingRow* FindCanBitTiming(std::span<const CanBitTimingRow> table, DWORD bitRate)
{
    for(const CanBitTimingRow& row : table)
        if(row.bitRate == bitRate)
            return &row;
    return nullptr;
}
