#pragma once
// The body that both TARLO serial protocols frame: op-code, length byte and data, followed by
// the CRC of those three (each protocol computes its own), low byte first.

#include <vector>

#include "core/CoreTypes.h"

// Appends the body to an empty block; the CRC.
template <WORD (*Crc)(const BYTE*, DWORD)>
WORD AppendCheckedBody(std::vector<BYTE>* pBlock, BYTE opCode, BYTE length,
                       const std::vector<BYTE>& data)
{
    pBlock->reserve(2 + data.size() + 2);
    pBlock->push_back(opCode);
    pBlock->push_back(length);
    pBlock->insert(pBlock->end(), data.begin(), data.end());
    const WORD crc = Crc(pBlock->data(), static_cast<DWORD>(pBlock->size()));
    pBlock->push_back(static_cast<BYTE>(crc & 0xFF));
    pBlock->push_back(static_cast<BYTE>(crc >> 8));
    return crc;
}
