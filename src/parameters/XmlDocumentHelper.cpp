/*
 * Turns the attributes and child texts of an XML document into typed values. The document sits in
 * the wrapper that Get() gives, and so does the cursor: a GoTo call decides which element the next
 * attribute read applies to. A read first fetches the text through GetAttribute or GetChildText,
 * then hands it to the free conversion functions at the top. Child readers step down and come back
 * up, so several can run in a row from one parent, while a successful GoToChild stays on the child
 * until GoToParent.
 */
#include "parameters/XmlDocumentHelper.h"

#include "platform/File.h"
#include "platform/Resources.h"

#include <climits>
#include <cstdlib>
#include <limits>

namespace
{
// As atoi, clamped to the signed 32-bit range instead of overflowing.
INT32 DecimalValue(const std::string& text)
{
    // strtoll itself stops at the 64-bit limits, so even a text of thirty digits lands on the
    // right side of the clamps below.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < std::numeric_limits<INT32>::min())
        return std::numeric_limits<INT32>::min();
    if (value > std::numeric_limits<INT32>::max())
        return std::numeric_limits<INT32>::max();
    return static_cast<INT32>(value);
}

// As strtol with base 16, but unsigned and 64 bits wide in both builds, so that values with the
// top bit set read exactly once cut to their width.
UINT64 HexValue(const std::string& text)
{
    // A minus sign wraps round as unsigned: "-1" gives all 64 bits set.
    return std::strtoull(text.c_str(), nullptr, 16);
}

// The number of the text in the output's width: the low bits of the value read.
template <class T>
T NumberValue(const std::string& text, bool hexadecimal)
{
    // With T a BYTE, decimal "300" gives 44 (300 - 256) and hexadecimal "1FF" gives 0xFF.
    return hexadecimal ? static_cast<T>(HexValue(text)) : static_cast<T>(DecimalValue(text));
}

std::string Mid(const std::string& text, size_t position, size_t count)
{
    // substr throws when the position lies beyond the end; a text that is too short yields an
    // empty part here, which converts to 0.
    return position < text.size() ? text.substr(position, count) : std::string();
}

std::string Right(const std::string& text, size_t count)
{
    return text.size() <= count ? text : text.substr(text.size() - count);
}

// Writes the output only on success. The callers check plain ranges, not month lengths:
// "2023-02-30" passes ParseDate's check and is left to MakeLocalTime.
bool CalendarTime(const LocalTimeFields& fields, TIME64* time)
{
    TIME64 result = 0;
    if (!MakeLocalTime(fields, &result) || result < 0)
        return false;
    *time = result;
    return true;
}

// "HH:MM:SS": hours and minutes at fixed places, the seconds last.
bool ParseTimeOfDay(const std::string& text, TIME64* time)
{
    LocalTimeFields fields;
    // The separators are skipped unchecked. The date fields are not set here, so the day comes
    // from the defaults of LocalTimeFields.
    fields.hour = DecimalValue(Mid(text, 0, 2));
    fields.minute = DecimalValue(Mid(text, 3, 2));
    fields.second = DecimalValue(Right(text, 2));
    if (fields.hour < 0 || fields.hour > 23 || fields.minute < 0 || fields.minute > 59 || fields.second < 0 ||
        fields.second > 59)
        return false;
    return CalendarTime(fields, time);
}

// "YYYY-MM-DD": year and month at fixed places, the day last; 01:00:00 of that day.
bool ParseDate(const std::string& text, TIME64* time)
{
    LocalTimeFields fields;
    fields.year = DecimalValue(Mid(text, 0, 4));
    fields.month = DecimalValue(Mid(text, 5, 2));
    // "2024-03-05" gives 5; "2024-03-5" leaves "-5", which the range check refuses.
    fields.day = DecimalValue(Right(text, 2));
    fields.hour = 1;
    // Years from 1900 pass here, but a date such as 1969-06-01 is still refused by CalendarTime
    // for its negative result.
    if (fields.year < 1900 || fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31)
        return false;
    return CalendarTime(fields, time);
}
} // namespace

bool CXmlDocumentHelper::GetParser(XML_PARSER*& document) const
{
    document = Get();
    return document != nullptr;
}

bool CXmlDocumentHelper::Load(LPCSTR path)
{
    XML_PARSER* document = Get();
    if (!document)
        return false;
    // Clearing comes first, so a failed load does not bring the earlier document back.
    document->Clear_Document();
    return document->Load_From_Path(path);
}

bool CXmlDocumentHelper::LoadXslResource(WORD id)
{
    const BYTE* data = nullptr;
    size_t size = 0;
    // Write takes a UINT count; a larger size would be cut by the cast below.
    if (!FindModuleResource("XSL", id, &data, &size) || size > UINT_MAX)
        return false;
    CMemFile file(1024);
    if (!file.Write(data, static_cast<UINT>(size)))
        return false;
    XML_PARSER* document = Get();
    std::string text;
    // The document is cleared only once the resource has been found and copied, so a missing
    // resource leaves it alone. A failure after the clear does not restore it.
    return document && document->Clear_Document() && XML_PARSER::Read_File_Text(&file, &text) &&
           document->Load_From_Text(text);
}

bool CXmlDocumentHelper::GoToRoot()
{
    if (XML_PARSER* document = Get())
        document->Move_To_Root();
    return true;
}

bool CXmlDocumentHelper::GoToParent()
{
    XML_PARSER* document = Get();
    return document && document->Move_To_Parent();
}

// Index 2 means one step down and two steps along siblings of that name. A negative index skips
// the loop and acts as 0.
bool CXmlDocumentHelper::GoToChild(LPCSTR name, int index)
{
    XML_PARSER* document = Get();
    if (!document || !document->Move_To_Child(name))
        return false;
    for (int i = 0; i < index; ++i)
    {
        if (!document->Move_To_Next(name))
        {
            // The cursor already stands on a child here; going up puts it back on the starting
            // element.
            document->Move_To_Parent();
            return false;
        }
    }
    return true;
}

bool CXmlDocumentHelper::GoToNextSibling(LPCSTR name)
{
    XML_PARSER* document = Get();
    return document && document->Move_To_Next(name);
}

bool CXmlDocumentHelper::GetAttribute(LPCSTR name, std::string& text)
{
    XML_PARSER* document = Get();
    if (!document || !document->Select_Attribute(name))
        return false;
    text = document->Get_Attribute_Value();
    return true;
}

bool CXmlDocumentHelper::GetAttributeBool(LPCSTR name, BOOL& value)
{
    std::string text;
    return GetAttribute(name, text) && ParseBool(text, value);
}

// Being no template, this lets the header's templates use the conversions private to this file.
// The detour through 64 bits keeps signs: decimal "-1" is sign-extended, and cut to INT32 it is -1
// again.
bool CXmlDocumentHelper::ReadAttributeBits(LPCSTR name, bool hexadecimal, UINT64* bits)
{
    std::string text;
    if (!GetAttribute(name, text))
        return false;
    *bits = NumberValue<UINT64>(text, hexadecimal);
    return true;
}

// Defined here rather than in the header, so it can be instantiated only within this file.
template <class T>
bool CXmlDocumentHelper::ReadChildNumber(LPCSTR name, int index, T& value, bool hexadecimal)
{
    std::string text;
    if (!GetChildText(name, index, text))
        return false;
    value = NumberValue<T>(text, hexadecimal);
    return true;
}

bool CXmlDocumentHelper::GetAttributeTime(LPCSTR name, TIME64& time)
{
    std::string text;
    return GetAttribute(name, text) && ParseTimeOfDay(text, &time);
}

bool CXmlDocumentHelper::GetAttributeDate(LPCSTR name, TIME64& time)
{
    std::string text;
    return GetAttribute(name, text) && ParseDate(text, &time);
}

bool CXmlDocumentHelper::GetChildText(LPCSTR name, int index, std::string& text)
{
    XML_PARSER* document = Get();
    // Also covers a null document, since GoToChild then gives false before the pointer is used.
    if (!GoToChild(name, index))
        return false;
    text = document->Get_TextValue();
    // Must follow the text read, which needs the child to be current.
    document->Move_To_Parent();
    return true;
}

bool CXmlDocumentHelper::GetChildInt8(LPCSTR name, int index, BYTE& value)
{
    return ReadChildNumber(name, index, value, false);
}

bool CXmlDocumentHelper::GetChildHex32(LPCSTR name, int index, DWORD& value)
{
    return ReadChildNumber(name, index, value, true);
}

bool CXmlDocumentHelper::GetChildDate(LPCSTR name, int index, TIME64& time)
{
    std::string text;
    return GetChildText(name, index, text) && ParseDate(text, &time);
}

bool CXmlDocumentHelper::ParseBool(const std::string& text, BOOL& value)
{
    static const char k_True[] = "TRUE";
    // The length test comes first and keeps the loop within both strings; "TRUE " with a trailing
    // blank gives 0.
    bool equal = text.size() == 4;
    for (size_t i = 0; equal && i < 4; ++i)
    {
        const char c = text[i];
        // Only ASCII letters are raised, so the result does not depend on the locale.
        equal = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == k_True[i];
    }
    value = equal ? 1 : 0;
    return true;
}
