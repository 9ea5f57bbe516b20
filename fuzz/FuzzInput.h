#pragma once
// A fuzz target's input taken from the front, a piece at a time; past its end every byte is 0
// and every run of bytes is cut short.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Types.h"

class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_position >= m_size; }
    BYTE Byte() { return Empty() ? 0 : m_data[m_position++]; }
    // Little-endian.
    WORD Word()
    {
        const BYTE low = Byte();
        return static_cast<WORD>(low | Byte() << 8);
    }
    std::vector<BYTE> Bytes(size_t count)
    {
        const size_t n = Empty() ? 0 : std::min(count, m_size - m_position);
        std::vector<BYTE> bytes(m_data + m_position, m_data + m_position + n);
        m_position += n;
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};
