/*
 * Stores numbers, strings and objects in a byte buffer, or loads them from one, low byte first;
 * the constructor fixes the direction. Storing appends to m_buffer, while loading passes through
 * Require and moves m_position on. The first failure sticks and later loads give zeros or nothing,
 * so callers may read several fields and check once. Classes and objects share one numbering,
 * which loading has to repeat in the order of storing, or the class references would miss.
 */
#include "platform/Archive.h"

#include <cstring>

#include "platform/Object.h"

namespace
{
// The class library's object tags.
constexpr WORD k_NullTag = 0;
constexpr WORD k_NewClassTag = 0xFFFF;
constexpr WORD k_ClassTag = 0x8000;
constexpr WORD k_BigObjectTag = 0x7FFF;
constexpr DWORD k_BigClassTag = 0x80000000;
constexpr DWORD k_MaxMapCount = 0x3FFFFFFE;
// Class names longer than this are not read (the class library's own bound).
constexpr WORD k_MaxClassNameLength = 63;
} // namespace

CArchive::CArchive() : m_mode(store)
{
}

// Copies the bytes, so the caller's buffer need not outlive the call; null or a size of 0 gives an
// empty archive, whose first read fails.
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

// Only the first failure is kept, since later ones may just follow from it and would hide the
// cause.
void CArchive::Fail(FailureCause cause, std::string text)
{
    if (m_failed)
        return;
    m_failed = true;
    m_cause = cause;
    m_failureText = std::move(text);
}

// Checks without moving the position, so a refused read consumes nothing.
bool CArchive::Require(size_t n)
{
    if (m_failed)
        return false;
    if (m_mode != load)
    {
        Fail(writeOnly);
        return false;
    }
    if (n > Remaining())
    {
        Fail(endOfFile);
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
    // Tested before the pointer, since the data() of an empty vector may be null.
    if (n == 0)
        return 0;
    if (!pData)
    {
        Fail();
        return 0;
    }
    if (!Require(n))
        return 0;
    std::memcpy(pData, m_buffer.data() + m_position, n);
    m_position += n;
    return n;
}

CArchive& CArchive::PutLE(uint64_t v, int nBytes)
{
    if (m_mode != store)
        return *this;
    // Low byte first: 0x1234 in 2 bytes is stored as 34 12.
    for (int i = 0; i < nBytes; ++i)
        m_buffer.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
}

uint64_t CArchive::GetLE(int nBytes)
{
    if (!Require(static_cast<size_t>(nBytes)))
        return 0;
    uint64_t v = 0;
    // Widened before the shift: a BYTE promotes only to int, which cannot hold the upper bytes of
    // a 64-bit value.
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
    // The 16-bit form ends at 65533, because 0xFFFE marks wide text: a length of 65534 is written
    // as FF FF FF FE FF 00 00.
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

// A failed read puts 0 in the target rather than leaving it unchanged; only Failed() tells that
// from a stored 0.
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
    // 0xFFFF is the escape, so a count of 65535 itself takes the long form: FF FF FF FF 00 00.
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

bool CArchive::CountMapEntry()
{
    // The limit keeps the numbers clear of the top bit, with which k_BigClassTag marks a class.
    if (m_mapCount >= k_MaxMapCount)
    {
        Fail(badIndex);
        return false;
    }
    ++m_mapCount;
    return true;
}

void CArchive::WriteClass(const CRuntimeClass* pClass)
{
    const auto known = m_storedClasses.find(pClass);
    if (known != m_storedClasses.end())
    {
        // Index 3 is written as 0x8003. Index 0x7FFF has to take the long form, because 0x8000 |
        // 0x7FFF would be 0xFFFF, the tag of a new class.
        if (known->second < k_BigObjectTag)
        {
            *this << static_cast<WORD>(k_ClassTag | known->second);
        }
        else
        {
            *this << k_BigObjectTag;
            *this << static_cast<DWORD>(k_BigClassTag | known->second);
        }
        return;
    }
    const std::string_view name(pClass->m_lpszClassName);
    *this << k_NewClassTag << static_cast<WORD>(pClass->m_wSchema) << static_cast<WORD>(name.size());
    Write(name.data(), name.size());
    const DWORD index = m_mapCount;
    if (CountMapEntry())
        m_storedClasses.emplace(pClass, index);
}

// Objects are not looked up as classes are: one stored twice is written twice in full and loads as
// two objects.
void CArchive::WriteObject(const CObject* pObject)
{
    if (m_failed)
        return;
    if (m_mode != store)
    {
        Fail(readOnly);
        return;
    }
    if (!pObject)
    {
        *this << k_NullTag;
        return;
    }
    const CRuntimeClass* pClass = pObject->GetRuntimeClass();
    const std::string_view name(pClass->m_lpszClassName);
    if (!pObject->IsSerializable() || name.size() > k_MaxClassNameLength)
    {
        Fail(badClass);
        return;
    }
    WriteClass(pClass);
    // Counted before Serialize, so that objects nested in this one get the later numbers, as they
    // do in ReadObject.
    if (!CountMapEntry())
        return;
    // Serialize stores into the archive; the object itself is left as it is.
    const_cast<CObject*>(pObject)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pExpected)
{
    WORD tag = 0;
    *this >> tag;
    DWORD objectTag = 0;
    // Both forms end in 32 bits with the class mark on top: 0x8003 becomes 0x80000003. 0xFFFF
    // becomes 0x80007FFF, which passes the next test as a class and is then told apart by tag.
    if (tag == k_BigObjectTag)
        *this >> objectTag;
    else
        objectTag = (static_cast<DWORD>(tag & k_ClassTag) << 16) | (tag & ~k_ClassTag);
    if (m_failed)
        return nullptr;

    if (!(objectTag & k_BigClassTag))
    {
        // An object tag: 0 is no object; any other refers to an object loaded before.
        if (objectTag != 0)
            Fail(badIndex);
        return nullptr;
    }

    const CRuntimeClass* pClass = nullptr;
    if (tag == k_NewClassTag)
    {
        WORD schema = 0;
        WORD length = 0;
        *this >> schema >> length;
        if (m_failed)
            return nullptr;
        if (length > k_MaxClassNameLength)
        {
            Fail(badClass);
            return nullptr;
        }
        std::string name(length, '\0');
        if (Read(name.data(), length) != length)
            return nullptr;
        pClass = CRuntimeClass::FromName(name.c_str());
        if (!pClass || !pClass->m_pfnCreateObject || pClass->m_wSchema == 0xFFFF)
        {
            Fail(badClass);
            return nullptr;
        }
        if (pClass->m_wSchema != schema)
        {
            Fail(badSchema);
            return nullptr;
        }
        if (!CountMapEntry())
            return nullptr;
        // Takes one slot per counted entry, so that the index in a later class tag finds its
        // class.
        m_loadedClasses.push_back(pClass);
    }
    else
    {
        const DWORD index = objectTag & ~k_BigClassTag;
        // The slots of objects hold null, so a tag that points at an object instead of a class is
        // refused.
        if (index == 0 || index >= m_loadedClasses.size() || !m_loadedClasses[index])
        {
            Fail(badIndex);
            return nullptr;
        }
        pClass = m_loadedClasses[index];
    }
    if (pExpected && !pClass->IsDerivedFrom(pExpected))
    {
        Fail(badClass);
        return nullptr;
    }
    return pClass;
}

// Null is also the result for a stored null, and an object whose Serialize ran out of data is
// returned all the same, so callers have to ask Failed() in both cases.
std::unique_ptr<CObject> CArchive::ReadObject(const CRuntimeClass* pExpected)
{
    if (m_failed)
        return nullptr;
    if (m_mode != load)
    {
        Fail(writeOnly);
        return nullptr;
    }
    const CRuntimeClass* pClass = ReadClass(pExpected);
    if (!pClass)
        return nullptr;
    std::unique_ptr<CObject> object(pClass->CreateObject());
    if (!object || !CountMapEntry())
    {
        Fail(genericException);
        return nullptr;
    }
    // Has to come before Serialize: a nested object would otherwise take this slot, and later
    // class indices would find the wrong entries.
    m_loadedClasses.push_back(nullptr);
    object->Serialize(*this);
    return object;
}
