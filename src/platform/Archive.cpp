#include "platform/Archive.h"

#include <cstring>

CArchive::CArchive() : m_mode(store)
{
}

CArchive::CArchive(const void* pData, size_t nSize) : m_mode(load)
{
    if (pData && nSize)
    {
        const BYTE* p = static_cast<const BYTE*>(pData);
        m_buffer.assign(p, p + nSize);
    }
}

CArchive::CArchive(std::vector<BYTE> data) : m_mode(load), m_buffer(std::move(data))
{
}

bool CArchive::Require(size_t n)
{
    if (m_failed || m_mode != load || n > Remaining())
    {
        m_failed = true;
        return false;
    }
    return true;
}

void CArchive::Write(const void* pData, size_t n)
{
    if (m_mode != store || n == 0 || !pData)
        return;
    const BYTE* p = static_cast<const BYTE*>(pData);
    m_buffer.insert(m_buffer.end(), p, p + n);
}

size_t CArchive::Read(void* pData, size_t n)
{
    if (n == 0)
        return 0;
    if (!pData || !Require(n))
    {
        m_failed = true;
        return 0;
    }
    std::memcpy(pData, m_buffer.data() + m_position, n);
    m_position += n;
    return n;
}

CArchive& CArchive::PutLE(uint64_t v, int nBytes)
{
    if (m_mode != store)
        return *this;
    for (int i = 0; i < nBytes; ++i)
        m_buffer.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
}

uint64_t CArchive::GetLE(int nBytes)
{
    if (!Require(static_cast<size_t>(nBytes)))
        return 0;
    uint64_t v = 0;
    for (int i = 0; i < nBytes; ++i)
        v |= static_cast<uint64_t>(m_buffer[m_position + i]) << (8 * i);
    m_position += static_cast<size_t>(nBytes);
    return v;
}

CArchive& CArchive::operator<<(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return PutLE(bits, 4);
}

CArchive& CArchive::operator<<(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return PutLE(bits, 8);
}

CArchive& CArchive::operator<<(std::string_view s)
{
    const size_t n = s.size();
    if (n < 0xFF)
    {
        PutLE(n, 1);
    }
    else if (n < 0xFFFE)
    {
        PutLE(0xFF, 1);
        PutLE(n, 2);
    }
    else
    {
        PutLE(0xFF, 1);
        PutLE(0xFFFF, 2);
        PutLE(static_cast<uint32_t>(n), 4);
    }
    Write(s.data(), n);
    return *this;
}

CArchive& CArchive::operator>>(int8_t& v) { v = static_cast<int8_t>(GetLE(1)); return *this; }
CArchive& CArchive::operator>>(uint8_t& v) { v = static_cast<uint8_t>(GetLE(1)); return *this; }
CArchive& CArchive::operator>>(char& v) { v = static_cast<char>(GetLE(1)); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = static_cast<int16_t>(GetLE(2)); return *this; }
CArchive& CArchive::operator>>(uint16_t& v) { v = static_cast<uint16_t>(GetLE(2)); return *this; }
CArchive& CArchive::operator>>(int32_t& v) { v = static_cast<int32_t>(GetLE(4)); return *this; }
CArchive& CArchive::operator>>(uint32_t& v) { v = static_cast<uint32_t>(GetLE(4)); return *this; }
CArchive& CArchive::operator>>(int64_t& v) { v = static_cast<int64_t>(GetLE(8)); return *this; }
CArchive& CArchive::operator>>(uint64_t& v) { v = GetLE(8); return *this; }

CArchive& CArchive::operator>>(float& v)
{
    const uint32_t bits = static_cast<uint32_t>(GetLE(4));
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    const uint64_t bits = GetLE(8);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(std::string& s)
{
    s.clear();
    uint64_t n = GetLE(1);
    if (n == 0xFF)
    {
        n = GetLE(2);
        if (n == 0xFFFE)
        {
            // A wide-character string marker: this library stores 8-bit text only.
            Fail();
            return *this;
        }
        if (n == 0xFFFF)
            n = GetLE(4);
    }
    // The length is trusted only as far as the bytes that remain.
    if (!Require(n))
        return *this;
    s.assign(reinterpret_cast<const char*>(m_buffer.data() + m_position), n);
    m_position += n;
    return *this;
}

void CArchive::WriteCount(DWORD nCount)
{
    if (nCount < 0xFFFF)
    {
        PutLE(nCount, 2);
    }
    else
    {
        PutLE(0xFFFF, 2);
        PutLE(nCount, 4);
    }
}

DWORD CArchive::ReadCount()
{
    DWORD n = static_cast<DWORD>(GetLE(2));
    if (n == 0xFFFF)
        n = static_cast<DWORD>(GetLE(4));
    return m_failed ? 0 : n;
}
