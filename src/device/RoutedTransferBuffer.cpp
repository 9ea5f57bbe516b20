/*
 * Keeps the bytes in arrival order and hands them out in pieces of the size the taking side asks
 * for. Taking only moves a read position; the bytes stay until Clear, which is what lets GiveBack
 * rewind over them.
 */
#include "device/RoutedTransferBuffer.h"

#include <algorithm>

BOOL CRoutedTransferBuffer::Append(const BYTE* pData, size_t count, BOOL last)
{
    if (count == 0 || !pData)
        return FALSE;
    m_data.insert(m_data.end(), pData, pData + count);
    m_last = last;
    return TRUE;
}

BOOL CRoutedTransferBuffer::Take(size_t maxCount, std::vector<BYTE>* pPiece, BOOL* pLast)
{
    const size_t remaining = m_data.size() - m_readPosition;
    size_t count = 0;
    BOOL last = FALSE;
    // With 10 bytes left and maxCount 7, the piece is 7 bytes and not last; the other 3 are
    // refused until more arrive or the segment marked last is in.
    if (remaining > maxCount)
        count = maxCount;
    else if (remaining == maxCount && remaining > 0)
    {
        count = maxCount;
        last = m_last;
    }
    else if (remaining > 0 && m_last)
    {
        count = remaining;
        last = TRUE;
    }
    if (count == 0)
        return FALSE;
    const auto first = m_data.begin() + static_cast<std::ptrdiff_t>(m_readPosition);
    pPiece->assign(first, first + static_cast<std::ptrdiff_t>(count));
    m_readPosition += count;
    *pLast = last;
    return TRUE;
}

void CRoutedTransferBuffer::GiveBack(size_t count)
{
    m_readPosition -= std::min(count, m_readPosition);
}

void CRoutedTransferBuffer::Clear()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_readPosition = 0;
    m_last = FALSE;
}
