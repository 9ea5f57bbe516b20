#pragma once
// One object or sub-object of a CANopen device's object dictionary in memory: its address, name,
// data type, access type, limits, default value, PDO mapping and flags as the parameter files
// give them, and its current value as the raw little-endian bytes that travel to and from the
// device. CObjectEntryBase holds what structured objects share with plain ones; CObjectEntry is a
// plain object or sub-object; CStructuredObjectEntry (its own header) holds sub-objects.
//
// The virtual operations are declared in the order of the entry family's slots; the sub-entry
// walk, FindEntry and Clone answer for a plain entry as for a structured entry with one child.

#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;
class CObjectEntry;
class CObjectFilter;
class XML_PARSER;

// Where a sub-entry walk stands; k_NoEntryPosition once it has passed the last one.
using EntryPosition = size_t;
inline constexpr EntryPosition k_NoEntryPosition = static_cast<EntryPosition>(-1);

// What every CopyFrom of the dictionary's models does: FALSE without a source; TRUE, with nothing
// copied, from the object itself; else copy(*other) and TRUE.
template <class T, class Copy>
BOOL CopyFromSource(const T& self, const T* other, Copy copy)
{
    if (!other)
        return FALSE;
    if (other != &self)
        copy(*other);
    return TRUE;
}

class CObjectEntryBase : public CObject
{
    DECLARE_SERIAL(CObjectEntryBase)

public:
    CObjectEntryBase() = default;
    ~CObjectEntryBase() override = default;

    // Version 1 is stored; versions 1 and 2 are loaded. Loading resets the entry first; a version
    // it does not know fails the archive with badSchema and a text naming the object.
    void Serialize(CArchive& ar) override;
    virtual CObjectEntry* GetFirstSubEntry(EntryPosition& position, BOOL visibleOnly);
    virtual CObjectEntry* GetFirstSubEntry(BOOL visibleOnly);
    virtual CObjectEntry* GetNextSubEntry(EntryPosition& position, BOOL visibleOnly);
    virtual CObjectEntry* GetNextSubEntry(BOOL visibleOnly);
    // The filter stays the dictionary's; the entry only points to it.
    virtual BOOL SetObjectFilter(CObjectFilter* filter);
    virtual BOOL GetIndexText(std::string* text) const;
    virtual WORD GetIndex() const;
    virtual CObjectEntry* FindEntry(WORD index, WORD subIndex);
    virtual DWORD GetEntryCount() const;
    // Without a filter every entry is visible.
    virtual BOOL IsVisible() const;
    // A copy without filter; null for the base, which is never a dictionary entry of its own.
    virtual std::unique_ptr<CObjectEntryBase> Clone() const;
    virtual BOOL CopyBase(const CObjectEntryBase& other);
    virtual BOOL Reset();
    // Appends the entry as an element to the document's current element.
    virtual BOOL WriteXml(XML_PARSER* document) const;

    BOOL SetIndex(WORD index);
    BOOL GetParameterName(std::string* name) const;
    BOOL SetParameterName(const std::string& name);
    BYTE GetObjectType() const { return m_objectType; }
    BOOL SetObjectType(BYTE objectType);
    BOOL GetObjectTypeText(std::string* text) const;
    // Hexadecimal, at most 4 digits; decimal below 256. On failure the field becomes 0.
    BOOL SetIndexFromText(const std::string& text);
    BOOL SetObjectTypeFromText(const std::string& text);

protected:
    // The text of a bad archive version: "Object '%s' (Index %i)".
    std::string DescribeForArchive() const;
    // Reads the version in front of a class's stored part: 1 or 2; 0 when the archive has failed,
    // or for another version, which fails the archive with badSchema and the text of describe().
    template <class Archive, class Describe>
    static DWORD ReadArchiveVersion(Archive& ar, Describe describe)
    {
        DWORD version = 0;
        ar >> version;
        if (ar.Failed())
            return 0;
        if (version != 1 && version != 2)
        {
            ar.Fail(Archive::badSchema, describe());
            return 0;
        }
        return version;
    }
    // An element of that name appended to the document's current element, indented, with the
    // "Index" attribute; the attributes that follow go to it until EndXmlElement.
    void BeginXmlElement(XML_PARSER* document, const char* element) const;
    static void EndXmlElement(XML_PARSER* document);
    // "Index", "ParameterName" and "ObjectType" of the current element, those that are present.
    void ReadBaseXml(XML_PARSER& document);

    WORD m_index = 0;
    std::string m_parameterName;
    BYTE m_objectType = 0;
    CObjectFilter* m_filter = nullptr;
};

class CObjectEntry : public CObjectEntryBase
{
    DECLARE_SERIAL(CObjectEntry)

public:
    // CANopen data-type numbers.
    enum DataTypeNumber : INT32
    {
        DT_UNKNOWN = 0,
        DT_BOOLEAN = 1,
        DT_INTEGER8 = 2,
        DT_INTEGER16 = 3,
        DT_INTEGER32 = 4,
        DT_UNSIGNED8 = 5,
        DT_UNSIGNED16 = 6,
        DT_UNSIGNED32 = 7,
        DT_REAL32 = 8,
        DT_VISIBLE_STRING = 9,
        DT_DOMAIN = 15,
        DT_INTEGER64 = 21,
        DT_UNSIGNED64 = 27,
    };
    enum AccessTypeNumber : INT32
    {
        AT_RW = 0,
        AT_RWR = 1, // read and write, read in a PDO
        AT_RWW = 2, // read and write, written in a PDO
        AT_WO = 3,
        AT_RO = 4,
        AT_CONST = 5,
    };
    // The text form of the value and of the data-type number; 0 asks for the entry's own.
    enum DisplayFormat : INT32
    {
        FORMAT_ENTRY = 0,
        FORMAT_DECIMAL = 1,
        FORMAT_HEXADECIMAL = 2,
    };

    CObjectEntry() = default;
    ~CObjectEntry() override = default;

    void Serialize(CArchive& ar) override;
    CObjectEntry* GetFirstSubEntry(EntryPosition& position, BOOL visibleOnly) override;
    CObjectEntry* GetFirstSubEntry(BOOL visibleOnly) override;
    CObjectEntry* GetNextSubEntry(EntryPosition& position, BOOL visibleOnly) override;
    CObjectEntry* GetNextSubEntry(BOOL visibleOnly) override;
    CObjectEntry* FindEntry(WORD index, WORD subIndex) override;
    DWORD GetEntryCount() const override;
    BOOL IsVisible() const override;
    std::unique_ptr<CObjectEntryBase> Clone() const override;
    BOOL Reset() override;
    // The value is not written.
    BOOL WriteXml(XML_PARSER* document) const override;
    // Copies every field and the value; the filter stays as it is.
    virtual BOOL CopyFrom(const CObjectEntry* other);

    BYTE GetSubIndex() const { return m_subIndex; }
    BOOL SetSubIndex(BYTE subIndex);
    // Hexadecimal, at most 2 digits; on failure the sub-index becomes 0.
    BOOL SetSubIndexFromText(const std::string& text);

    INT32 GetDataType() const { return m_dataType; }
    // A number outside the table gives DT_UNKNOWN.
    BOOL SetDataType(INT32 dataType);
    // Exact names of the table ("UInt16", "Unsigned 16-Bit Integer"); others give DT_UNKNOWN.
    BOOL SetDataTypeFromName(const std::string& name);
    BOOL SetDataTypeFromLongName(const std::string& name);
    BOOL GetDataTypeName(std::string* name) const;
    BOOL GetDataTypeDisplayName(std::string* name) const;
    // "%i" in decimal display format, else "0x%.2X" of the low byte.
    BOOL GetDataTypeText(std::string* text) const;
    DWORD GetDataTypeSize() const;
    DWORD GetValueSizeInWords() const;

    // "RW", "RWW", "RWR", "WO", "RO", "Const" in any case; any other text sets RO and fails.
    BOOL SetAccessTypeFromText(const std::string& text);
    BOOL GetAccessTypeText(std::string* text) const;
    BOOL GetAccessTypeDcfText(std::string* text) const;
    // A write-only entry's value text says that it cannot be read, not what it holds.
    bool IsWriteOnly() const { return m_accessType == AT_WO; }

    BOOL GetLowLimit(std::string* text) const;
    BOOL SetLowLimit(const std::string& text);
    BOOL GetHighLimit(std::string* text) const;
    BOOL SetHighLimit(const std::string& text);
    BOOL GetDefaultValue(std::string* text) const;
    BOOL SetDefaultValue(const std::string& text);

    BOOL SetPdoMapping(INT32 mapping);
    // 1 exactly for the text "1".
    BOOL SetPdoMappingFromText(const std::string& text);
    // The XDC form: "TPDO", "RPDO", "default", "optional" map; "no" does not; others fail.
    BOOL SetPdoMappingFromKeyword(const std::string& keyword);
    BOOL GetPdoMappingText(std::string* text) const;
    BOOL IsPdoMappable() const;

    BOOL SetObjFlags(INT32 flags);
    BOOL SetObjFlagsText(const std::string& text);
    BOOL GetObjFlagsText(std::string* text) const;
    // Bit 0: must not be written; bit 1: must not be read. 0 when the text is not a number.
    DWORD GetObjFlags() const;
    BOOL IsWritable() const;
    BOOL IsReadable() const;

    BOOL HasValue() const { return !m_value.empty(); }
    DWORD GetValueSize() const { return static_cast<DWORD>(m_value.size()); }
    // Copies the value into a buffer of exactly its size; a write-only entry gives nothing.
    BOOL GetValue(void* buffer, DWORD size) const;
    BOOL SetValue(const void* data, DWORD size);
    BOOL FreeValue();
    BOOL IsValueEqual(const void* data, DWORD size) const;
    BOOL HasSameValue(const CObjectEntry& other) const;
    // The value of the data type from its text (hexadecimal after "0x", else decimal). A rejected
    // number leaves a zero value of the type's size and fails; only an UNSIGNED16 entry explains
    // the refusal in a message box, and only with showMessage set. A BOOLEAN takes "TRUE" or
    // "FALSE" in any letter case, or the number 1 or 0; any other text is rejected.
    BOOL SetValueFromText(const std::string& text, BOOL showMessage = TRUE);
    BOOL GetValueText(std::string* text, INT32 format = FORMAT_ENTRY) const;
    // Chooses decimal or hexadecimal display from a value text such as "0x0064".
    BOOL SetDisplayFormatFromText(const std::string& text);

    BOOL IsSameObject(const CObjectEntry* other) const;

    // Reads the attributes of the document's current element; absent ones leave their field.
    BOOL ReadXml(XML_PARSER* document);

private:
    // A zero-filled value of that size in place of the old one; size 0 leaves no value.
    BOOL AllocateValue(DWORD size);

    BYTE m_subIndex = 0;
    INT32 m_dataType = DT_UNKNOWN;
    std::string m_lowLimit;
    std::string m_highLimit;
    INT32 m_accessType = AT_RO;
    std::string m_defaultValue;
    INT32 m_pdoMapping = 0;
    std::string m_objFlags;
    std::vector<BYTE> m_value;
    INT32 m_displayFormat = FORMAT_HEXADECIMAL;
};
