#pragma once
// The class library's binary archive over a memory buffer: little-endian integers, strings with
// the 1/3/7-byte length prefix, raw bytes. Stored files and the archives that journals hand to a
// host depend on this layout byte for byte.
//
// A load never throws: reading past the end or meeting a length larger than what remains sets a
// sticky failure flag, yields zero values and empty strings from then on, and allocates nothing.
// Loaders check Failed() (or the result of a Read) before they trust what they read. The first
// failure keeps its cause, as the class library's archive exception names it, and a text for
// the report.
//
// Objects are archived with the class library's tags: 0 for no object; a class met for the first
// time as FF FF, its schema (16 bits), the length of its name (16 bits) and the name; a class met
// before as 0x8000 | its index. Classes and objects are counted together from 1; past 0x7FFE
// the tag is 0x7FFF followed by 0x80000000 | the index (32 bits).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

class CObject;
struct CRuntimeClass;

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1
    };

    // An empty archive that stores into its own buffer.
    CArchive();
    // An archive that loads from a copy of the given bytes.
    CArchive(const void* pData, size_t nSize);
    explicit CArchive(std::vector<BYTE> data);

    BOOL IsStoring() const { return m_mode == store; }
    BOOL IsLoading() const { return m_mode == load; }

    // The bytes stored so far (storing), or the bytes being loaded (loading).
    const std::vector<BYTE>& GetBuffer() const { return m_buffer; }
    // Bytes not yet loaded.
    size_t Remaining() const { return m_buffer.size() - m_position; }
    // The causes of the class library's archive exception.
    enum FailureCause
    {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    // True once a load ran short, a tag or class did not fit, or a loader called Fail.
    bool Failed() const { return m_failed; }
    // Marks the archive as corrupt (a loader found a value it cannot accept). Only the first
    // failure keeps its cause and text.
    void Fail(FailureCause cause = genericException, std::string text = {});
    FailureCause GetFailureCause() const { return m_cause; }
    const std::string& GetFailureText() const { return m_failureText; }
    // True when n more bytes can be loaded; marks the archive failed otherwise.
    bool Require(size_t n);

    // Raw bytes. Read copies all n bytes or none (and fails); it returns the count copied.
    void Write(const void* pData, size_t n);
    size_t Read(void* pData, size_t n);

    CArchive& operator<<(int8_t v) { return PutLE(static_cast<uint8_t>(v), 1); }
    CArchive& operator<<(uint8_t v) { return PutLE(v, 1); }
    CArchive& operator<<(char v) { return PutLE(static_cast<uint8_t>(v), 1); }
    CArchive& operator<<(int16_t v) { return PutLE(static_cast<uint16_t>(v), 2); }
    CArchive& operator<<(uint16_t v) { return PutLE(v, 2); }
    CArchive& operator<<(int32_t v) { return PutLE(static_cast<uint32_t>(v), 4); }
    CArchive& operator<<(uint32_t v) { return PutLE(v, 4); }
    CArchive& operator<<(int64_t v) { return PutLE(static_cast<uint64_t>(v), 8); }
    CArchive& operator<<(uint64_t v) { return PutLE(v, 8); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(std::string_view s);
    CArchive& operator<<(const std::string& s) { return *this << std::string_view(s); }
    CArchive& operator<<(const char* s) { return *this << std::string_view(s ? s : ""); }
    CArchive& operator<<(bool) = delete; // the class library has no bool form; say BOOL

    CArchive& operator>>(int8_t& v);
    CArchive& operator>>(uint8_t& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(int64_t& v);
    CArchive& operator>>(uint64_t& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(std::string& s);
    CArchive& operator>>(bool&) = delete;

    // The element count of the class library's collections: 16 bits, or 0xFFFF and 32 bits.
    void WriteCount(DWORD nCount);
    DWORD ReadCount();

    // Stores the object's class tag and then the object (Serialize); a null pointer as tag 0.
    // Every object stored counts as a new one. A class that is not serialisable fails the archive.
    void WriteObject(const CObject* pObject);
    // Loads one object stored by WriteObject: null for tag 0 (not a failure). The class has to be
    // registered and serialisable, of the stored schema and derived from the expected one (when
    // given); otherwise the archive fails with badClass or badSchema. The objects loaded belong to the caller, so a
    // tag that refers back to one fails with badIndex.
    std::unique_ptr<CObject> ReadObject(const CRuntimeClass* pExpected);

private:
    CArchive& PutLE(uint64_t v, int nBytes);
    uint64_t GetLE(int nBytes);
    void WriteClass(const CRuntimeClass* pClass);
    const CRuntimeClass* ReadClass(const CRuntimeClass* pExpected);
    bool CountMapEntry();

    Mode m_mode;
    std::vector<BYTE> m_buffer;
    size_t m_position = 0;
    bool m_failed = false;
    FailureCause m_cause = none;
    std::string m_failureText;

    // Tag indices: classes and objects stored or loaded so far, counted from 1.
    DWORD m_mapCount = 1;
    std::map<const CRuntimeClass*, DWORD> m_storedClasses;
    // Per index the class loaded under it; objects keep a null entry.
    std::vector<const CRuntimeClass*> m_loadedClasses{nullptr};
};
