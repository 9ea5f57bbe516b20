#pragma once
// CXmlDocumentHelper reads an XML document: it loads one (a file, or a stylesheet compiled into
// the library), moves to the n-th child of a name and back, and reads attributes and child texts
// into typed values.
//
// Every reader gives false and leaves its output as it was when the attribute or child is
// missing. Numbers convert as the C library does: leading blanks, a sign, digits up to the first
// other character ("0x" allowed in hexadecimal), no digits giving 0. Decimal texts are clamped
// to the signed 32-bit range, hexadecimal texts are read unsigned in 64 bits; both are then cut
// to the output's width. Times are local times; a component out of range, or a time or date
// before 1970-01-01 00:00 UTC, gives false.
//
// Without a wrapper every operation gives false, except GoToRoot (true) and ParseBool.

#include <string>

#include "parameters/XmlDocumentLink.h"
#include "platform/LocalTime.h"
#include "platform/Types.h"

class CXmlDocumentHelper : private CXmlDocumentLink
{
public:
    using CXmlDocumentLink::Attach;
    bool GetParser(XML_PARSER*& document) const;

    bool Load(LPCSTR path);
    // The stylesheet resource of type "XSL" with that id, loaded as the document.
    bool LoadXslResource(WORD id);

    bool GoToRoot();
    bool GoToParent();
    // The index-th child element of that name (counted from 0) becomes current; without one the
    // cursor stays.
    bool GoToChild(LPCSTR name, int index);
    bool GoToNextSibling(LPCSTR name);

    bool GetAttribute(LPCSTR name, std::string& text);
    bool GetAttributeBool(LPCSTR name, BOOL& value);
    // A number in the width of the output's integer type: the body of the readers of fixed
    // widths below (GetAttributeInt16, which nothing calls, is GetAttributeDecimal of a WORD).
    template <class T>
    bool GetAttributeDecimal(LPCSTR name, T& value)
    {
        return ReadAttributeNumber(name, false, value);
    }
    template <class T>
    bool GetAttributeHex(LPCSTR name, T& value)
    {
        return ReadAttributeNumber(name, true, value);
    }
    bool GetAttributeInt8(LPCSTR name, BYTE& value) { return GetAttributeDecimal(name, value); }
    bool GetAttributeInt32(LPCSTR name, INT32& value) { return GetAttributeDecimal(name, value); }
    bool GetAttributeHex8(LPCSTR name, BYTE& value) { return GetAttributeHex(name, value); }
    bool GetAttributeHex16(LPCSTR name, WORD& value) { return GetAttributeHex(name, value); }
    bool GetAttributeHex32(LPCSTR name, DWORD& value) { return GetAttributeHex(name, value); }
    bool GetAttributeHex64(LPCSTR name, UINT64& value) { return GetAttributeHex(name, value); }
    // "HH:MM:SS" as that local time on 1970-01-01.
    bool GetAttributeTime(LPCSTR name, TIME64& time);
    // "YYYY-MM-DD" as 01:00:00 local time of that day.
    bool GetAttributeDate(LPCSTR name, TIME64& time);

    bool GetChildText(LPCSTR name, int index, std::string& text);
    bool GetChildInt8(LPCSTR name, int index, BYTE& value);
    bool GetChildHex32(LPCSTR name, int index, DWORD& value);
    bool GetChildDate(LPCSTR name, int index, TIME64& time);
    // The first child of that name read by get (one of the GetChild readers above) and handed
    // to the record's setter; false, the record untouched, when there is no such child.
    template <class Value, class Record, class Argument>
    bool ReadChildInto(bool (CXmlDocumentHelper::*get)(LPCSTR, int, Value&), LPCSTR name, Record& record,
                       void (Record::*set)(Argument))
    {
        Value value{};
        if (!(this->*get)(name, 0, value))
            return false;
        (record.*set)(value);
        return true;
    }

    // 1 for "TRUE" in any letter case, else 0; always true.
    static bool ParseBool(const std::string& text, BOOL& value);

private:
    // The attribute's number in 64 bits, to be cut to the output's width.
    bool ReadAttributeBits(LPCSTR name, bool hexadecimal, UINT64* bits);
    template <class T>
    bool ReadAttributeNumber(LPCSTR name, bool hexadecimal, T& value)
    {
        UINT64 bits = 0;
        if (!ReadAttributeBits(name, hexadecimal, &bits))
            return false;
        value = static_cast<T>(bits);
        return true;
    }
    template <class T>
    bool ReadChildNumber(LPCSTR name, int index, T& value, bool hexadecimal);
};
