#pragma once

#include <cstddef>
#include <vector>

#include "core/CoreTypes.h"

// The bytes of one segmented transfer received from one side and not yet passed on.
class CRoutedTransferBuffer
{
public:
    // FALSE, appending nothing, for count 0.
    BOOL Append(const BYTE* pData, size_t count, BOOL last);
    // Up to maxCount bytes: fewer only as the last piece. FALSE when nothing can be taken.
    BOOL Take(size_t maxCount, std::vector<BYTE>* pPiece, BOOL* pLast);
    // Moves the read position back over bytes the receiving side did not accept.
    void GiveBack(size_t count);
    void Clear();

private:
    std::vector<BYTE> m_data;
    size_t m_readPosition = 0;
    BOOL m_last = FALSE;
};
