#pragma once
// Where an object read puts the bytes it gets, up to its limit: the caller's buffer, or a buffer
// of its own that grows as the transfer arrives. A count that a host merely says it has room for
// then bounds what is kept and is never allocated by itself: a read of a 5-byte object with room
// said for 4 GiB takes the 5 bytes and the room of one segment.

#include <new>
#include <vector>

#include "platform/Types.h"

class CReadBuffer
{
public:
    // The caller's buffer of limit bytes (none when null).
    CReadBuffer(void* pBuffer, DWORD limit) : m_pFixed(static_cast<BYTE*>(pBuffer)), m_limit(limit) {}
    // A buffer of its own of at most limit bytes, grown by Room as the bytes come.
    explicit CReadBuffer(DWORD limit) : m_growing(true), m_limit(limit) {}
    CReadBuffer(const CReadBuffer&) = delete;
    CReadBuffer& operator=(const CReadBuffer&) = delete;

    DWORD Limit() const { return m_limit; }
    // Whether there is a place for bytes at all: a buffer of its own, or the caller's.
    bool IsPresent() const { return m_growing || m_pFixed; }
    // The place for count bytes at offset (offset + count within the limit). A buffer of its own
    // grows to hold them; when it cannot, the result is null and OutOfMemory tells so.
    BYTE* Room(DWORD offset, DWORD count)
    {
        if (!m_growing)
            return m_pFixed ? m_pFixed + offset : nullptr;
        const size_t end = static_cast<size_t>(offset) + count;
        try
        {
            // At least one byte, so that even an empty read has a place.
            if (m_own.size() < end || m_own.empty())
                m_own.resize(end > 0 ? end : 1, 0);
        }
        catch (const std::bad_alloc&)
        {
            m_outOfMemory = true;
            return nullptr;
        }
        return m_own.data() + offset;
    }
    bool OutOfMemory() const { return m_outOfMemory; }
    // The first count bytes of a buffer of its own (what a read stored), taken out of it.
    std::vector<BYTE> Take(DWORD count)
    {
        std::vector<BYTE> bytes = std::move(m_own);
        if (bytes.size() > count)
            bytes.resize(count);
        m_own.clear();
        return bytes;
    }

private:
    BYTE* m_pFixed = nullptr;
    bool m_growing = false;
    bool m_outOfMemory = false;
    DWORD m_limit = 0;
    std::vector<BYTE> m_own;
};
