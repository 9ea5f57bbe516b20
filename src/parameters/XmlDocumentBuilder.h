#pragma once
// CXmlDocumentBuilder writes an XML document element by element: a new document with its
// declaration, elements, attributes from typed values, elements holding a text, and the finished
// document as indented text or transformed by a stylesheet. Times are shown in local time.
//
// Without a wrapper (Attach was given none) every operation gives false, except AddElement,
// SetAttribute, AddTextElement, AddIntElement, AddDateTimeElement and LeaveElement, which give
// true and do nothing. A time that has no local calendar time (before 1970-01-01 00:00 UTC, or
// beyond what the system can show) gives false and writes nothing.

#include <string>

#include "parameters/XmlDocumentLink.h"
#include "platform/LocalTime.h"
#include "platform/Types.h"

class CXmlDocumentHelper;

class CXmlDocumentBuilder : private CXmlDocumentLink
{
public:
    using CXmlDocumentLink::Attach;

    // A new document with the declaration version="1.0" encoding="utf-8".
    bool SetDefaultHeader();
    // A new child of the current element (the root element of an empty document); it becomes
    // current.
    bool AddElement(LPCSTR name);
    bool SetAttribute(LPCSTR name, LPCSTR text);
    bool SetAttributeBool(LPCSTR name, BOOL value);   // "TRUE" or "FALSE"
    bool SetAttributeByte(LPCSTR name, BYTE value);   // decimal
    bool SetAttributeWord(LPCSTR name, WORD value);   // decimal
    bool SetAttributeDword(LPCSTR name, DWORD value); // decimal
    bool SetAttributeTime(LPCSTR name, TIME64 time);  // "HH:MM:SS"
    bool SetAttributeDate(LPCSTR name, TIME64 time);  // "YYYY-MM-DD"
    // An element holding the text; the cursor ends on its parent.
    bool AddTextElement(LPCSTR name, LPCSTR text);
    bool AddIntElement(LPCSTR name, INT32 value);
    // The text "MM-DD-YYYY HH:MMAM" (12-hour clock, "AM" or "PM").
    bool AddDateTimeElement(LPCSTR name, TIME64 time);
    // The parent of the current element becomes current; an element left without content gets
    // an empty text node. At the top nothing moves.
    bool LeaveElement();
    bool RemoveNode(LPCSTR xpath);
    // The indented document as narrow text.
    bool GetXmlText(std::string& text);
    // The source builder's document transformed by the reader's stylesheet, as narrow text.
    bool TransformWithStylesheet(CXmlDocumentBuilder* source, CXmlDocumentHelper* stylesheet, std::string& text);

private:
    bool PutAttribute(LPCSTR name, const std::string& text);
};
