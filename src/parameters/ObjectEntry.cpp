/*
 * Converts the data of one object between archive, XML, display text and raw value bytes. The base
 * class keeps the address, name, object type and a borrowed filter; the derived class adds type,
 * access, limits, flags and the value. Two tables drive the conversions, one for data types and
 * one for access types, so most methods are a table lookup followed by a copy. The value is a byte
 * vector with the lowest byte first, and its meaning comes from the data type, which must
 * therefore be set before a value is read from text or shown.
 */
#include "parameters/ObjectEntry.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/DataConversion.h"
#include "core/TextMatch.h"
#include "parameters/ObjectFilter.h"
#include "parameters/XmlAttribute.h"
#include "parameters/XmlParser.h"
#include "platform/Archive.h"
#include "platform/StringFormat.h"

// This schema number is separate from the version number that each Serialize writes into the
// stream itself.
IMPLEMENT_SERIAL(CObjectEntryBase, CObject, 1)
IMPLEMENT_SERIAL(CObjectEntry, CObjectEntryBase, 1)

namespace
{
// How a data type's value is held and shown.
enum class ValueKind
{
    none,
    boolean,
    signedInteger,
    unsignedInteger,
    real,
    text,
    domain,
};

// A number text into the raw bits of a value of type T (little-endian when stored).
using TextToBits = BOOL (*)(const std::string& text, UINT64* bits, BOOL showMessage);

// The converter is a template argument, so converters for different types all fit the one function
// pointer type held in the table. A refused text leaves the bits untouched. Integers go through
// the unsigned type of the same width first: INT8 -1 becomes 0xFF, where a direct cast to 64 bits
// would set all the upper bits too.
template <class T, BOOL (CDataConversionHelper::*Convert)(std::string, T*, BOOL)>
BOOL ConvertToBits(const std::string& text, UINT64* bits, BOOL showMessage)
{
    T value{};
    if (!(CDataConversionHelper().*Convert)(text, &value, showMessage))
        return FALSE;
    if constexpr (std::is_floating_point_v<T>)
    {
        // A float keeps its bit pattern: 1.0 becomes 0x3F800000, where a numeric cast would give
        // 1.
        uint32_t pattern = 0;
        std::memcpy(&pattern, &value, sizeof pattern);
        *bits = pattern;
    }
    else
    {
        *bits = static_cast<UINT64>(static_cast<std::make_unsigned_t<T>>(value));
    }
    return TRUE;
}

// One row per data type; the conversions of CObjectEntry take names, sizes and parsing from here,
// so a type without a row has no name, no size and no value text.
struct DataTypeRow
{
    INT32 number;
    const char* shortName;
    const char* longName;
    const char* displayName;
    // The exact length of a value, or 0 where the type sets none, as for String.
    DWORD bytes;
    // Length in 16-bit words; a one-byte integer still takes a whole word.
    DWORD words;
    ValueKind kind;
    // Null for kinds that SetValueFromText handles without it. An integer or real row must have
    // one, because it is called there without a check.
    TextToBits fromText;
    // Only UNSIGNED16 explains a refused text in a message box.
    bool explainsRefusal;
};

// For the integer and real rows the byte count must lie between 1 and 8, since values pass through
// a 64-bit number on their way to and from text.
const DataTypeRow k_DataTypes[] = {
    {CObjectEntry::DT_UNKNOWN, "Unknown", "Unknown", "Unknown", 0, 0, ValueKind::none, nullptr, false},
    {CObjectEntry::DT_BOOLEAN, "Boolean", "Boolean", "Boolean", 1, 0, ValueKind::boolean, nullptr, false},
    {CObjectEntry::DT_INTEGER8, "Int8", "Signed 8-Bit Integer", "Signed 8-Bit", 1, 1, ValueKind::signedInteger,
     ConvertToBits<INT8, &CDataConversionHelper::StringToInt8>, false},
    {CObjectEntry::DT_INTEGER16, "Int16", "Signed 16-Bit Integer", "Signed 16-Bit", 2, 1, ValueKind::signedInteger,
     ConvertToBits<SHORT, &CDataConversionHelper::StringToInt16>, false},
    {CObjectEntry::DT_INTEGER32, "Int32", "Signed 32-Bit Integer", "Signed 32-Bit", 4, 2, ValueKind::signedInteger,
     ConvertToBits<LONG, &CDataConversionHelper::StringToInt32>, false},
    {CObjectEntry::DT_UNSIGNED8, "UInt8", "Unsigned 8-Bit Integer", "Unsigned 8-Bit", 1, 1, ValueKind::unsignedInteger,
     ConvertToBits<BYTE, &CDataConversionHelper::StringToUInt8>, false},
    {CObjectEntry::DT_UNSIGNED16, "UInt16", "Unsigned 16-Bit Integer", "Unsigned 16-Bit", 2, 1,
     ValueKind::unsignedInteger, ConvertToBits<WORD, &CDataConversionHelper::StringToUInt16>, true},
    {CObjectEntry::DT_UNSIGNED32, "UInt32", "Unsigned 32-Bit Integer", "Unsigned 32-Bit", 4, 2,
     ValueKind::unsignedInteger, ConvertToBits<DWORD, &CDataConversionHelper::StringToUInt32>, false},
    {CObjectEntry::DT_REAL32, "Float", "32-Bit Floating Point", "32-Bit Floating Point", 4, 2, ValueKind::real,
     ConvertToBits<float, &CDataConversionHelper::StringToFloat>, false},
    {CObjectEntry::DT_VISIBLE_STRING, "String", "String", "String", 0, 0, ValueKind::text, nullptr, false},
    {CObjectEntry::DT_DOMAIN, "Domain", "Domain", "Domain", 0, 0, ValueKind::domain, nullptr, false},
    {CObjectEntry::DT_INTEGER64, "Int64", "Signed 64-Bit Integer", "Signed 64-Bit", 8, 4, ValueKind::signedInteger,
     ConvertToBits<INT64, &CDataConversionHelper::StringToInt64>, false},
    {CObjectEntry::DT_UNSIGNED64, "UInt64", "Unsigned 64-Bit Integer", "Unsigned 64-Bit", 8, 4,
     ValueKind::unsignedInteger, ConvertToBits<UINT64, &CDataConversionHelper::StringToUInt64>, false},
};

// Returns null for a number without a row; callers turn that into an empty name, a size of 0 or a
// refusal.
const DataTypeRow* FindDataType(INT32 number)
{
    for (const DataTypeRow& row : k_DataTypes)
        if (row.number == number)
            return &row;
    return nullptr;
}

struct AccessTypeRow
{
    INT32 number;
    const char* xmlText;
    const char* dcfText;
};

// The XML text does not tell the three read-write types apart: an AT_RWW entry is written as "RW"
// and read back as AT_RW. The DCF text keeps them distinct.
const AccessTypeRow k_AccessTypes[] = {
    {CObjectEntry::AT_RW, "RW", "rw"},       {CObjectEntry::AT_RWR, "RW", "rwr"},
    {CObjectEntry::AT_RWW, "RW", "rww"},     {CObjectEntry::AT_WO, "WO", "wo"},
    {CObjectEntry::AT_RO, "RO", "ro"},       {CObjectEntry::AT_CONST, "Const", "const"},
};

// The order in which access texts are recognised.
const AccessTypeRow k_AccessTexts[] = {
    {CObjectEntry::AT_RW, "RW", nullptr},   {CObjectEntry::AT_RWW, "RWW", nullptr},
    {CObjectEntry::AT_RWR, "RWR", nullptr}, {CObjectEntry::AT_WO, "WO", nullptr},
    {CObjectEntry::AT_RO, "RO", nullptr},   {CObjectEntry::AT_CONST, "Const", nullptr},
};

const AccessTypeRow* FindAccessType(INT32 number)
{
    for (const AccessTypeRow& row : k_AccessTypes)
        if (row.number == number)
            return &row;
    return nullptr;
}

// Gives the text getters their shared handling of a null target, which is FALSE with nothing
// written.
BOOL CopyText(const std::string& from, std::string* to)
{
    if (!to)
        return FALSE;
    *to = from;
    return TRUE;
}

// Byte 0 is the lowest: the bytes 34 12 give 0x1234. Bytes after the eighth are ignored. Each byte
// is widened before the shift, as shifting a plain int by 32 or more would be undefined.
UINT64 LittleEndianBits(const std::vector<BYTE>& value)
{
    UINT64 bits = 0;
    for (size_t i = 0; i < value.size() && i < sizeof bits; ++i)
        bits |= static_cast<UINT64>(value[i]) << (8 * i);
    return bits;
}

// Expects the bits above the type's width to be zero. Hexadecimal shows the raw pattern padded to
// two digits per byte, so an Int8 of -1 reads 0xFF and a UInt16 of 26 reads 0x001A; decimal
// applies the sign.
std::string NumberText(const DataTypeRow& type, UINT64 bits, bool hexadecimal)
{
    const unsigned width = 8 * type.bytes;
    if (hexadecimal)
        return FormatString("0x%.*" PRIX64, static_cast<int>(2 * type.bytes), bits);
    if (type.kind == ValueKind::signedInteger)
    {
        // Sign-extend from the type's width.
        const UINT64 sign = UINT64{1} << (width - 1);
        // With 8 bits, 0xFE xor 0x80 is 0x7E, and less 0x80 that is -2; 0x05 becomes 0x85 and then
        // 5 again.
        const INT64 value = static_cast<INT64>((bits ^ sign) - sign);
        return FormatString("%" PRIi64, value);
    }
    return FormatString("%" PRIu64, bits);
}

// Whether the value converter reads the text back to exactly this float.
bool ReadsBackAs(const std::string& text, float value)
{
    float back = 0.0f;
    // Compared as bits, so 0.0 does not pass for -0.0.
    return CDataConversionHelper().StringToFloat(text, &back, FALSE) &&
           std::memcmp(&back, &value, sizeof value) == 0;
}

// Three decimals keep the texts files have always had, but lose what lies below a thousandth
// (0.0001 would come back as 0): a value they do not give back exactly gets the shortest
// decimals that do. Never an exponent: the converter reads plain decimals only.
BOOL RealText(float value, std::string* text)
{
    if (!CDataConversionHelper().FloatToString(value, text))
        return FALSE;
    // Infinity and NaN keep the converter's text, because plain decimals cannot express them.
    if (!std::isfinite(value) || ReadsBackAs(*text, value))
        return TRUE;
    // Large enough for any float in fixed notation: the largest has 39 digits before the point,
    // and the smallest has 44 zeros after it before its first digit.
    char buffer[128];
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the returned end pointer marks where the text stops.
    if (shortest.ec == std::errc() && ReadsBackAs(std::string(buffer, shortest.ptr), value))
    {
        text->assign(buffer, shortest.ptr);
        return TRUE;
    }
    // The converter rounds through a double; the widened value's own shortest text always
    // reads back.
    const auto widened =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed);
    // Should this fail, the three-decimal text from above stays in place and the result is still
    // TRUE.
    if (widened.ec == std::errc())
        text->assign(buffer, widened.ptr);
    return TRUE;
}
} // namespace

// ---- CObjectEntryBase -----------------------------------------------------------------------

void CObjectEntryBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The reading side below must take the fields in this same order. A change of layout needs
        // a new version number and a branch for it there.
        ar << static_cast<DWORD>(1) << m_index << m_parameterName << m_objectType;
        return;
    }
    // Clears the old contents first, so that a read that stops at the version leaves default
    // values and not a mixture.
    Reset();
    const DWORD version = ReadArchiveVersion(ar, [this] { return DescribeForArchive(); });
    if (version == 0)
        return;
    ar >> m_index >> m_parameterName >> m_objectType;
    // Version 2 carries one more text after the fields. It has to be consumed, or the next read,
    // such as the version of the derived part, would start in the middle of it.
    if (version == 2)
    {
        std::string discarded;
        ar >> discarded;
    }
}

std::string CObjectEntryBase::DescribeForArchive() const
{
    return FormatString("Object '%s' (Index %i)", m_parameterName.c_str(), static_cast<int>(m_index));
}

// Must be paired with EndXmlElement, which lowers the indent raised here and returns to the
// parent. Callers put their own attributes in between.
void CObjectEntryBase::BeginXmlElement(XML_PARSER* document, const char* element) const
{
    document->Add_Indent();
    document->Add_Child_Element(element);
    document->Increase_Indent();
    std::string index;
    GetIndexText(&index);
    document->Put_Attribute("Index", index.c_str());
}

void CObjectEntryBase::EndXmlElement(XML_PARSER* document)
{
    document->Decrease_Indent();
    document->Add_Indent();
    document->Move_To_Parent();
}

void CObjectEntryBase::ReadBaseXml(XML_PARSER& document)
{
    std::string text;
    // Without the attribute the index keeps its value; with an unreadable one it becomes 0. The
    // object type below follows the same rule.
    if (ReadXmlAttribute(document, {"Index"}, &text))
        SetIndexFromText(text);
    ReadXmlAttribute(document, {"ParameterName"}, &m_parameterName);
    if (ReadXmlAttribute(document, {"ObjectType"}, &text))
        SetObjectTypeFromText(text);
}

// The base class stands for no object, so the walking methods yield nothing here and leave the
// position as it was. Derived classes override them.
CObjectEntry* CObjectEntryBase::GetFirstSubEntry(EntryPosition&, BOOL)
{
    return nullptr;
}

CObjectEntry* CObjectEntryBase::GetFirstSubEntry(BOOL)
{
    return nullptr;
}

CObjectEntry* CObjectEntryBase::GetNextSubEntry(EntryPosition&, BOOL)
{
    return nullptr;
}

CObjectEntry* CObjectEntryBase::GetNextSubEntry(BOOL)
{
    return nullptr;
}

// Only the pointer is kept, so the filter must outlive the entry. Null takes the filter away and
// makes the entry visible.
BOOL CObjectEntryBase::SetObjectFilter(CObjectFilter* filter)
{
    m_filter = filter;
    return TRUE;
}

BOOL CObjectEntryBase::GetIndexText(std::string* text) const
{
    // Padded to four digits: index 0x1F reads 0x001F.
    return CopyText(FormatString("0x%.4X", static_cast<unsigned>(m_index)), text);
}

WORD CObjectEntryBase::GetIndex() const
{
    return m_index;
}

CObjectEntry* CObjectEntryBase::FindEntry(WORD, WORD)
{
    return nullptr;
}

DWORD CObjectEntryBase::GetEntryCount() const
{
    return 0;
}

BOOL CObjectEntryBase::IsVisible() const
{
    return m_filter ? m_filter->IsStructuredObjectVisible(m_parameterName, m_index) : TRUE;
}

// A derived class that dictionaries are to hold must override this, because AddEntry refuses an
// entry whose clone is null.
std::unique_ptr<CObjectEntryBase> CObjectEntryBase::Clone() const
{
    return nullptr;
}

// The filter is left out on purpose of ownership: it belongs to whoever holds the entry, so the
// target keeps its own.
BOOL CObjectEntryBase::CopyBase(const CObjectEntryBase& other)
{
    m_index = other.m_index;
    m_parameterName = other.m_parameterName;
    m_objectType = other.m_objectType;
    return TRUE;
}

// The filter pointer survives a reset, so the entry stays under its owner's visibility rules.
BOOL CObjectEntryBase::Reset()
{
    m_index = 0;
    m_objectType = 0;
    m_parameterName.clear();
    return TRUE;
}

BOOL CObjectEntryBase::WriteXml(XML_PARSER*) const
{
    return FALSE;
}

BOOL CObjectEntryBase::SetIndex(WORD index)
{
    m_index = index;
    return TRUE;
}

BOOL CObjectEntryBase::GetParameterName(std::string* name) const
{
    return CopyText(m_parameterName, name);
}

BOOL CObjectEntryBase::SetParameterName(const std::string& name)
{
    m_parameterName = name;
    return TRUE;
}

BOOL CObjectEntryBase::SetObjectType(BYTE objectType)
{
    m_objectType = objectType;
    return TRUE;
}

BOOL CObjectEntryBase::GetObjectTypeText(std::string* text) const
{
    return CopyText(FormatString("%i", static_cast<int>(m_objectType)), text);
}

BOOL CObjectEntryBase::SetIndexFromText(const std::string& text)
{
    if (CDataConversionHelper().HexStringToUInt16(text, &m_index, FALSE))
        return TRUE;
    // An unreadable text does not keep the former index; the entry falls back to 0 and the caller
    // learns of it by FALSE alone, as no message is shown.
    m_index = 0;
    return FALSE;
}

BOOL CObjectEntryBase::SetObjectTypeFromText(const std::string& text)
{
    // Read as decimal, unlike the index, to match what GetObjectTypeText writes.
    if (CDataConversionHelper().DecStringToUInt8(text, &m_objectType, FALSE))
        return TRUE;
    m_objectType = 0;
    return FALSE;
}

// ---- CObjectEntry ---------------------------------------------------------------------------

void CObjectEntry::Serialize(CArchive& ar)
{
    // The base part comes first in the stream, both when storing and when loading, and has a
    // version number of its own.
    CObjectEntryBase::Serialize(ar);
    if (ar.IsStoring())
    {
        // The value bytes and the display format are not stored, so a loaded entry has its
        // description but no value.
        ar << static_cast<DWORD>(1) << m_subIndex << m_dataType << m_accessType << m_pdoMapping << m_lowLimit
           << m_highLimit << m_defaultValue << m_objFlags;
        return;
    }
    const DWORD version = ReadArchiveVersion(ar, [this] {
        return FormatString("Object '%s' (Index %i, SubIndex %i)", m_parameterName.c_str(), static_cast<int>(m_index),
                            static_cast<int>(m_subIndex));
    });
    if (version == 0)
        return;
    ar >> m_subIndex >> m_dataType >> m_accessType >> m_pdoMapping >> m_lowLimit >> m_highLimit >>
        m_defaultValue >> m_objFlags;
    // Version 2 has a text and a number behind the known fields; both are read only to move the
    // archive past them.
    if (version == 2)
    {
        std::string discardedText;
        DWORD discardedValue = 0;
        ar >> discardedText >> discardedValue;
    }
}

// A plain entry behaves like a list of one: the first call yields the entry itself and the next
// call yields null. That lets a walk treat plain and structured entries alike, and the position
// has nothing to remember.
CObjectEntry* CObjectEntry::GetFirstSubEntry(EntryPosition& position, BOOL visibleOnly)
{
    position = k_NoEntryPosition;
    return GetFirstSubEntry(visibleOnly);
}

CObjectEntry* CObjectEntry::GetFirstSubEntry(BOOL visibleOnly)
{
    if (visibleOnly && m_filter && !IsVisible())
        return nullptr;
    return this;
}

CObjectEntry* CObjectEntry::GetNextSubEntry(EntryPosition& position, BOOL)
{
    position = k_NoEntryPosition;
    return nullptr;
}

CObjectEntry* CObjectEntry::GetNextSubEntry(BOOL)
{
    return nullptr;
}

CObjectEntry* CObjectEntry::FindEntry(WORD index, WORD subIndex)
{
    return m_index == index && m_subIndex == subIndex ? this : nullptr;
}

DWORD CObjectEntry::GetEntryCount() const
{
    return 1;
}

BOOL CObjectEntry::IsVisible() const
{
    // The sub-index takes part here, so two entries of the same index can differ in visibility.
    return m_filter ? m_filter->IsObjectVisible(m_parameterName, m_index, m_subIndex) : TRUE;
}

std::unique_ptr<CObjectEntryBase> CObjectEntry::Clone() const
{
    auto copy = std::make_unique<CObjectEntry>();
    copy->CopyFrom(this);
    return copy;
}

// Copies the value and display format too, which neither the archive nor the XML form carries. A
// new field must be added to this list, or clones, and with them dictionary copies, will lack it.
BOOL CObjectEntry::CopyFrom(const CObjectEntry* other)
{
    return CopyFromSource(*this, other, [this](const CObjectEntry& source) {
        CopyBase(source);
        m_subIndex = source.m_subIndex;
        m_dataType = source.m_dataType;
        m_accessType = source.m_accessType;
        m_pdoMapping = source.m_pdoMapping;
        m_lowLimit = source.m_lowLimit;
        m_highLimit = source.m_highLimit;
        m_defaultValue = source.m_defaultValue;
        m_objFlags = source.m_objFlags;
        m_displayFormat = source.m_displayFormat;
        m_value = source.m_value;
    });
}

// The defaults describe a read-only object of unknown type without a value, shown in hexadecimal.
// Flags of "0" block neither reading nor writing, so only the access type restricts the entry.
BOOL CObjectEntry::Reset()
{
    CObjectEntryBase::Reset();
    m_accessType = AT_RO;
    m_dataType = DT_UNKNOWN;
    m_displayFormat = FORMAT_HEXADECIMAL;
    m_pdoMapping = 0;
    m_defaultValue.clear();
    m_highLimit.clear();
    m_lowLimit.clear();
    // Assigned as one character: GCC 12 warns falsely (-Wrestrict) about = "0" here.
    m_objFlags.assign(1, '0');
    m_subIndex = 0;
    FreeValue();
    return TRUE;
}

// Writes the description only, not the current value. The element is opened and closed here, with
// this class's attributes after the index.
BOOL CObjectEntry::WriteXml(XML_PARSER* document) const
{
    if (!document)
        return FALSE;
    BeginXmlElement(document, "ObjectEntry");
    std::string text;
    document->Put_Attribute("SubIndex", FormatString("0x%.2X", static_cast<unsigned>(m_subIndex)).c_str());
    document->Put_Attribute("ParameterName", m_parameterName.c_str());
    GetObjectTypeText(&text);
    document->Put_Attribute("ObjectType", text.c_str());
    GetDataTypeName(&text);
    document->Put_Attribute("DataType", text.c_str());
    GetAccessTypeText(&text);
    document->Put_Attribute("AccessType", text.c_str());
    // Empty limits and an empty default get no attribute at all, so a file does not tell an empty
    // text from a missing one.
    for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"LowLimit", &m_lowLimit},
                                      {"HighLimit", &m_highLimit},
                                      {"DefaultValue", &m_defaultValue}})
        if (!value->empty())
            document->Put_Attribute(name, value->c_str());
    GetPdoMappingText(&text);
    document->Put_Attribute("PDOMapping", text.c_str());
    if (!m_objFlags.empty())
        document->Put_Attribute("ObjFlags", m_objFlags.c_str());
    EndXmlElement(document);
    return TRUE;
}

// Does not reset the entry first: without a SubIndex, DataType, AccessType or PDOMapping attribute
// the field keeps what it held. The dictionary calls this on newly made entries.
BOOL CObjectEntry::ReadXml(XML_PARSER* document)
{
    if (!document)
        return FALSE;
    ReadBaseXml(*document);
    std::string text;
    if (ReadXmlAttribute(*document, {"SubIndex"}, &text))
        SetSubIndexFromText(text);
    if (ReadXmlAttribute(*document, {"DataType"}, &text))
        SetDataTypeFromName(text);
    if (ReadXmlAttribute(*document, {"AccessType"}, &text))
        SetAccessTypeFromText(text);
    ReadXmlAttribute(*document, {"DefaultValue"}, &m_defaultValue);
    ReadXmlAttribute(*document, {"LowLimit"}, &m_lowLimit);
    ReadXmlAttribute(*document, {"HighLimit"}, &m_highLimit);
    if (ReadXmlAttribute(*document, {"PDOMapping"}, &text))
        SetPdoMappingFromText(text);
    ReadXmlAttribute(*document, {"ObjFlags"}, &m_objFlags);
    return TRUE;
}

BOOL CObjectEntry::SetSubIndex(BYTE subIndex)
{
    m_subIndex = subIndex;
    return TRUE;
}

BOOL CObjectEntry::SetSubIndexFromText(const std::string& text)
{
    if (CDataConversionHelper().HexStringToUInt8(text, &m_subIndex, FALSE))
        return TRUE;
    m_subIndex = 0;
    return FALSE;
}

BOOL CObjectEntry::SetDataType(INT32 dataType)
{
    // The number counts as a 16-bit one: 0x10007 is UNSIGNED32 too.
    const INT32 number = static_cast<WORD>(dataType);
    // A number without a row becomes DT_UNKNOWN and the result is still TRUE, so a caller who
    // needs to know must look at the type afterwards. A value already held keeps its bytes.
    m_dataType = number != DT_UNKNOWN && FindDataType(number) ? number : DT_UNKNOWN;
    return TRUE;
}

// The name must match exactly, with case: "Int16" is found, "int16" gives DT_UNKNOWN. The result
// is TRUE in both cases.
BOOL CObjectEntry::SetDataTypeFromName(const std::string& name)
{
    m_dataType = DT_UNKNOWN;
    for (const DataTypeRow& row : k_DataTypes)
        if (name == row.shortName)
            m_dataType = row.number;
    return TRUE;
}

BOOL CObjectEntry::SetDataTypeFromLongName(const std::string& name)
{
    m_dataType = DT_UNKNOWN;
    for (const DataTypeRow& row : k_DataTypes)
        if (name == row.longName)
            m_dataType = row.number;
    return TRUE;
}

BOOL CObjectEntry::GetDataTypeName(std::string* name) const
{
    const DataTypeRow* type = FindDataType(m_dataType);
    return CopyText(type ? type->shortName : "", name);
}

BOOL CObjectEntry::GetDataTypeDisplayName(std::string* name) const
{
    const DataTypeRow* type = FindDataType(m_dataType);
    return CopyText(type ? type->displayName : "", name);
}

BOOL CObjectEntry::GetDataTypeText(std::string* text) const
{
    // Decimal shows the whole number, hexadecimal only its low byte: type 7 reads "7" or "0x07".
    if (m_displayFormat == FORMAT_DECIMAL)
        return CopyText(FormatString("%i", static_cast<int>(m_dataType)), text);
    return CopyText(FormatString("0x%.2X", static_cast<unsigned>(m_dataType & 0xFF)), text);
}

// Gives the size the type prescribes, not the length of the value held; a String reports 0 however
// long its text is.
DWORD CObjectEntry::GetDataTypeSize() const
{
    const DataTypeRow* type = FindDataType(m_dataType);
    return type ? type->bytes : 0;
}

DWORD CObjectEntry::GetValueSizeInWords() const
{
    const DataTypeRow* type = FindDataType(m_dataType);
    return type ? type->words : 0;
}

// Case is ignored. An unknown text makes the entry read-only, so that it does not count as
// writable, and returns FALSE.
BOOL CObjectEntry::SetAccessTypeFromText(const std::string& text)
{
    for (const AccessTypeRow& row : k_AccessTexts)
    {
        if (EqualNoCase(text, row.xmlText))
        {
            m_accessType = row.number;
            return TRUE;
        }
    }
    m_accessType = AT_RO;
    return FALSE;
}

// Unlike the data type names, an access type without a row is reported by FALSE, with the text
// emptied.
BOOL CObjectEntry::GetAccessTypeText(std::string* text) const
{
    const AccessTypeRow* row = FindAccessType(m_accessType);
    CopyText(row ? row->xmlText : "", text);
    return row && text ? TRUE : FALSE;
}

BOOL CObjectEntry::GetAccessTypeDcfText(std::string* text) const
{
    const AccessTypeRow* row = FindAccessType(m_accessType);
    CopyText(row ? row->dcfText : "", text);
    return row && text ? TRUE : FALSE;
}

BOOL CObjectEntry::GetLowLimit(std::string* text) const
{
    return CopyText(m_lowLimit, text);
}

BOOL CObjectEntry::SetLowLimit(const std::string& text)
{
    m_lowLimit = text;
    return TRUE;
}

BOOL CObjectEntry::GetHighLimit(std::string* text) const
{
    return CopyText(m_highLimit, text);
}

BOOL CObjectEntry::SetHighLimit(const std::string& text)
{
    m_highLimit = text;
    return TRUE;
}

BOOL CObjectEntry::GetDefaultValue(std::string* text) const
{
    return CopyText(m_defaultValue, text);
}

BOOL CObjectEntry::SetDefaultValue(const std::string& text)
{
    m_defaultValue = text;
    return TRUE;
}

BOOL CObjectEntry::SetPdoMapping(INT32 mapping)
{
    // Only the low byte is kept: 0x101 becomes 1.
    m_pdoMapping = static_cast<BYTE>(mapping);
    return TRUE;
}

BOOL CObjectEntry::SetPdoMappingFromText(const std::string& text)
{
    // Only the exact text "1" switches the mapping on; anything else switches it off, and the
    // result is TRUE either way.
    m_pdoMapping = text == "1" ? 1 : 0;
    return TRUE;
}

// Looks for the keywords anywhere in the text, with case. The mapping words are tried before "no",
// so a text holding both counts as mappable. When none of them occurs the mapping is cleared, and
// the result tells a stated "no" from an unrecognised text.
BOOL CObjectEntry::SetPdoMappingFromKeyword(const std::string& keyword)
{
    for (const char* mapped : {"TPDO", "RPDO", "default", "optional"})
    {
        if (keyword.find(mapped) != std::string::npos)
        {
            m_pdoMapping = 1;
            return TRUE;
        }
    }
    m_pdoMapping = 0;
    return keyword.find("no") != std::string::npos ? TRUE : FALSE;
}

BOOL CObjectEntry::GetPdoMappingText(std::string* text) const
{
    return CopyText(m_pdoMapping ? "1" : "0", text);
}

BOOL CObjectEntry::IsPdoMappable() const
{
    // Relies on the numeric order of the AT_ constants; renumbering them changes which access
    // types can be mapped.
    return m_pdoMapping != 0 && m_accessType >= AT_RW && m_accessType <= AT_RO ? TRUE : FALSE;
}

BOOL CObjectEntry::SetObjFlags(INT32 flags)
{
    m_objFlags = FormatString("%i", static_cast<int>(flags));
    return TRUE;
}

BOOL CObjectEntry::SetObjFlagsText(const std::string& text)
{
    m_objFlags = text;
    return TRUE;
}

BOOL CObjectEntry::GetObjFlagsText(std::string* text) const
{
    return CopyText(m_objFlags, text);
}

// The flags are kept as text and parsed on each call. A text that is not a decimal number counts
// as 0, which leaves reading and writing to the access type.
DWORD CObjectEntry::GetObjFlags() const
{
    DWORD flags = 0;
    return CDataConversionHelper().DecStringToUInt32(m_objFlags, &flags, FALSE) ? flags : 0;
}

// Bit 0 of the flags forbids writing and bit 1 forbids reading, whatever the access type says:
// flags of 1 make an RW entry unwritable but still readable, and 3 blocks both.
BOOL CObjectEntry::IsWritable() const
{
    const bool writableAccess = m_accessType == AT_RW || m_accessType == AT_RWR || m_accessType == AT_RWW;
    return (GetObjFlags() & 0x1) == 0 && writableAccess ? TRUE : FALSE;
}

BOOL CObjectEntry::IsReadable() const
{
    return (GetObjFlags() & 0x2) == 0 && m_accessType != AT_WO ? TRUE : FALSE;
}

// Drops the former value in any case, so a size of 0 leaves the entry without one and returns
// FALSE. Otherwise the new bytes are all zero.
BOOL CObjectEntry::AllocateValue(DWORD size)
{
    m_value.clear();
    if (size == 0)
        return FALSE;
    m_value.assign(size, 0);
    return TRUE;
}

BOOL CObjectEntry::GetValue(void* buffer, DWORD size) const
{
    // The size must match the value exactly; a shorter or longer buffer is refused, never partly
    // filled.
    if (!buffer || m_value.empty() || size == 0 || size != m_value.size() || m_accessType == AT_WO)
        return FALSE;
    std::memcpy(buffer, m_value.data(), size);
    return TRUE;
}

// Null data is treated as size 0, which discards the old value and returns FALSE. The data must
// not point into this entry's own value, because that is overwritten with zeros before the copy.
BOOL CObjectEntry::SetValue(const void* data, DWORD size)
{
    if (!AllocateValue(data ? size : 0))
        return FALSE;
    std::memcpy(m_value.data(), data, size);
    return TRUE;
}

BOOL CObjectEntry::FreeValue()
{
    m_value.clear();
    m_value.shrink_to_fit();
    return TRUE;
}

// Two empty values are equal, even with null data. Null data with a size above 0 is never equal.
BOOL CObjectEntry::IsValueEqual(const void* data, DWORD size) const
{
    if (size != m_value.size())
        return FALSE;
    if (size == 0)
        return TRUE;
    return data && std::memcmp(data, m_value.data(), size) == 0 ? TRUE : FALSE;
}

BOOL CObjectEntry::HasSameValue(const CObjectEntry& other) const
{
    // Only the bytes count, not the type: an Int16 of -1 equals a UInt16 of 65535.
    return m_value == other.m_value ? TRUE : FALSE;
}

// Parses the text by the entry's data type, so the type must be set first. The old value is gone
// even on failure: a refused boolean or number leaves zero bytes of the type's size, while an
// unknown type leaves no value.
BOOL CObjectEntry::SetValueFromText(const std::string& text, BOOL showMessage)
{
    FreeValue();
    const DataTypeRow* type = FindDataType(m_dataType);
    if (!type)
        return FALSE;
    switch (type->kind)
    {
    case ValueKind::boolean:
    {
        AllocateValue(1);
        if (EqualNoCase(text, "TRUE") || EqualNoCase(text, "FALSE"))
        {
            m_value[0] = EqualNoCase(text, "TRUE") ? 1 : 0;
            return TRUE;
        }
        // Other tools write the byte itself.
        UINT64 number = 0;
        // Only 0 and 1 are taken as numbers; 2 is refused and the byte allocated above stays 0.
        if (!CDataConversionHelper().StringToUInt64(text, &number, FALSE) || number > 1)
            return FALSE;
        m_value[0] = static_cast<BYTE>(number);
        return TRUE;
    }
    case ValueKind::text:
        // Stores the characters without a terminating zero. An empty text is refused and leaves no
        // value.
        return SetValue(text.data(), static_cast<DWORD>(text.size()));
    case ValueKind::signedInteger:
    case ValueKind::unsignedInteger:
    case ValueKind::real:
    {
        AllocateValue(type->bytes);
        UINT64 bits = 0;
        if (!type->fromText(text, &bits, type->explainsRefusal && showMessage))
            return FALSE;
        // Lowest byte first on any host: a UInt16 of 300 is 0x012C and is stored as 2C 01.
        // LittleEndianBits reverses this.
        for (DWORD i = 0; i < type->bytes; ++i)
            m_value[i] = static_cast<BYTE>(bits >> (8 * i));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CObjectEntry::GetValueText(std::string* text, INT32 format) const
{
    const DataTypeRow* type = FindDataType(m_dataType);
    if (!text || m_value.empty() || !type)
        return FALSE;
    // A type of fixed size needs a value of just that length. The check catches a type changed
    // after the value was set, such as two bytes now read as Int32, and keeps the float copy below
    // within its four bytes.
    if (m_value.size() != type->bytes && type->kind != ValueKind::text)
        return FALSE;
    // The placeholder comes with TRUE, so success does not mean that the text can be passed back
    // to SetValueFromText.
    if (m_accessType == AT_WO)
    {
        *text = "Can't be read!";
        return TRUE;
    }
    // FORMAT_ENTRY selects the entry's own display format. The choice affects integers only.
    const bool hexadecimal = (format == FORMAT_ENTRY ? m_displayFormat : format) == FORMAT_HEXADECIMAL;
    switch (type->kind)
    {
    case ValueKind::boolean:
        *text = m_value[0] ? "TRUE" : "FALSE";
        return TRUE;
    case ValueKind::signedInteger:
    case ValueKind::unsignedInteger:
        *text = NumberText(*type, LittleEndianBits(m_value), hexadecimal);
        return TRUE;
    case ValueKind::real:
    {
        const uint32_t pattern = static_cast<uint32_t>(LittleEndianBits(m_value));
        float value = 0.0f;
        // Restores the float from its bit pattern, the reverse of the copy in ConvertToBits.
        std::memcpy(&value, &pattern, sizeof value);
        return RealText(value, text);
    }
    case ValueKind::text:
        // The bytes are taken as they are, including any zeros among them.
        text->assign(m_value.begin(), m_value.end());
        return TRUE;
    case ValueKind::domain:
        *text = "Can't be displayed";
        return TRUE;
    default:
        return FALSE;
    }
}

// Only the way the number is written matters; its value is dropped. Anything before the first
// digit is skipped, so "-5" is judged as "5".
BOOL CObjectEntry::SetDisplayFormatFromText(const std::string& text)
{
    const size_t digit = text.find_first_of("0123456789");
    const std::string number = digit == std::string::npos ? text : text.substr(digit);
    CDataConversionHelper conversion;
    UINT64 value = 0;
    // Decimal is tried first, since a text of digits alone would also pass as hexadecimal.
    if (conversion.DecStringToUInt64(number, &value, FALSE))
    {
        m_displayFormat = FORMAT_DECIMAL;
        return TRUE;
    }
    if (conversion.HexStringToUInt64(number, &value, FALSE))
    {
        m_displayFormat = FORMAT_HEXADECIMAL;
        return TRUE;
    }
    // A text that is neither form selects decimal and returns FALSE, so the former format is not
    // kept.
    m_displayFormat = FORMAT_DECIMAL;
    return FALSE;
}

// Compares the address only; entries from two dictionaries count as the same object even if their
// names, types or values differ.
BOOL CObjectEntry::IsSameObject(const CObjectEntry* other) const
{
    if (!other)
        return FALSE;
    return other == this || (other->m_index == m_index && other->m_subIndex == m_subIndex) ? TRUE : FALSE;
}
