#pragma once
// The bytes of a command parameter's value. Nearly every value is a number of at most 8 bytes,
// and every layer reads and writes a few of them on each command: such a value lies within the
// parameter object itself, on the cache line that its index and type share, instead of in a
// block of its own. Longer values (strings, arrays) take a block from the heap.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/Types.h"

class CValueBytes
{
public:
    CValueBytes() = default;
    CValueBytes(const CValueBytes& other) { assign(other.data(), other.data() + other.size()); }
    CValueBytes& operator=(const CValueBytes& other)
    {
        if (&other != this)
            assign(other.data(), other.data() + other.size());
        return *this;
    }
    ~CValueBytes() { Release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }
    // A borrowed value is read where it lies (never written there): no block is made for it.
    BYTE* data() { return OnHeap() || Borrowed() ? m_storage.pHeap : m_storage.inlineBytes; }
    const BYTE* data() const
    {
        return OnHeap() || Borrowed() ? m_storage.pHeap : m_storage.inlineBytes;
    }
    bool Borrowed() const { return m_capacity == k_Borrowed; }
    BYTE* begin() { return data(); }
    BYTE* end() { return data() + m_size; }
    const BYTE* begin() const { return data(); }
    const BYTE* end() const { return data() + m_size; }

    void clear()
    {
        Return();
        m_size = 0;
    }
    // The value becomes the count bytes at pFirst, which stay the lender's and must outlive
    // every read of the value until it is set anew; nothing is copied.
    void Borrow(const BYTE* pFirst, size_t count)
    {
        Release();
        m_storage.pHeap = const_cast<BYTE*>(pFirst);
        m_capacity = k_Borrowed;
        m_size = static_cast<uint32_t>(count);
    }
    // Gives back a block that holds more than the value needs; a value that fits goes back
    // within the object.
    void shrink_to_fit()
    {
        if (!OnHeap() || m_capacity == m_size)
            return;
        CValueBytes fitted;
        fitted.assign(data(), data() + m_size);
        Swap(fitted);
    }
    // count bytes of value.
    void assign(size_t count, BYTE value)
    {
        Return();
        Reserve(count);
        std::memset(data(), value, count);
        m_size = static_cast<uint32_t>(count);
    }
    // The bytes [first, last), which must not lie within this value.
    void assign(const BYTE* first, const BYTE* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        Return();
        Reserve(count);
        if (count > 0)
            std::memcpy(data(), first, count);
        m_size = static_cast<uint32_t>(count);
    }

private:
    static constexpr uint32_t k_InlineBytes = 8;
    // The capacity that marks a borrowed value: a value of its own has at least the inline bytes.
    static constexpr uint32_t k_Borrowed = 0;

    bool OnHeap() const { return m_capacity > k_InlineBytes; }
    // A borrowed value gives its bytes back before the value is set anew.
    void Return()
    {
        if (!Borrowed())
            return;
        m_storage.pHeap = nullptr;
        m_capacity = k_InlineBytes;
        m_size = 0;
    }
    // Room for count bytes; the value's bytes are not kept.
    void Reserve(size_t count)
    {
        if (count <= m_capacity)
            return;
        BYTE* pBlock = new BYTE[count];
        Release();
        m_storage.pHeap = pBlock;
        m_capacity = static_cast<uint32_t>(count);
    }
    void Release()
    {
        if (OnHeap())
            delete[] m_storage.pHeap;
        m_capacity = k_InlineBytes;
        m_size = 0;
    }
    void Swap(CValueBytes& other)
    {
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_storage, other.m_storage);
    }

    uint32_t m_size = 0;
    uint32_t m_capacity = k_InlineBytes;
    union
    {
        BYTE* pHeap;
        BYTE inlineBytes[k_InlineBytes];
    } m_storage{};
};
