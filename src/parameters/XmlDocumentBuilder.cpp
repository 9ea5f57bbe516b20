/*
 * Builds an XML document through one cursor in the attached parser: adding an element moves the
 * cursor down, attributes go to the element it stands on, and leaving moves it back up. Calls
 * therefore have to nest, with an element's attributes set before it is left. Typed values are
 * first formatted as text and then passed to a shared attribute or text-element routine. The
 * finished tree is fetched as UTF-8 and converted to the ANSI code page on the way out.
 */
#include "parameters/XmlDocumentBuilder.h"

#include "parameters/XmlDocumentHelper.h"
#include "platform/CodePage.h"
#include "platform/StringFormat.h"

namespace
{
// Calendar times count from 1970-01-01 00:00 UTC; earlier ones have no representation.
bool LocalFields(TIME64 time, LocalTimeFields* fields)
{
    // The sign test comes first, so -1 fails without a conversion; callers read the fields only
    // after true.
    return time >= 0 && BreakLocalTime(time, fields);
}
} // namespace

bool CXmlDocumentBuilder::SetDefaultHeader()
{
    XML_PARSER* document = Get();
    if (!document || !document->Clear_Document())
        return false;
    document->Set_Header("xml", "version", "1.0");
    document->Set_Header("xml", "encoding", "utf-8");
    return true;
}

bool CXmlDocumentBuilder::AddElement(LPCSTR name)
{
    XML_PARSER* document = Get();
    return !document || document->Add_Child_Element(name);
}

bool CXmlDocumentBuilder::SetAttribute(LPCSTR name, LPCSTR text)
{
    XML_PARSER* document = Get();
    return !document || document->Put_Attribute(name, text);
}

bool CXmlDocumentBuilder::PutAttribute(LPCSTR name, const std::string& text)
{
    // Unlike SetAttribute, a missing wrapper counts as failure here, and the typed setters inherit
    // that.
    XML_PARSER* document = Get();
    return document && document->Put_Attribute(name, text.c_str());
}

bool CXmlDocumentBuilder::SetAttributeBool(LPCSTR name, BOOL value)
{
    return PutAttribute(name, value ? "TRUE" : "FALSE");
}

bool CXmlDocumentBuilder::SetAttributeByte(LPCSTR name, BYTE value)
{
    return PutAttribute(name, FormatString("%u", static_cast<unsigned>(value)));
}

bool CXmlDocumentBuilder::SetAttributeWord(LPCSTR name, WORD value)
{
    return PutAttribute(name, FormatString("%u", static_cast<unsigned>(value)));
}

bool CXmlDocumentBuilder::SetAttributeDword(LPCSTR name, DWORD value)
{
    return PutAttribute(name, FormatString("%u", static_cast<unsigned>(value)));
}

bool CXmlDocumentBuilder::SetAttributeTime(LPCSTR name, TIME64 time)
{
    LocalTimeFields fields;
    if (!Get() || !LocalFields(time, &fields))
        return false;
    return PutAttribute(name, FormatString("%02d:%02d:%02d", fields.hour, fields.minute, fields.second));
}

bool CXmlDocumentBuilder::SetAttributeDate(LPCSTR name, TIME64 time)
{
    LocalTimeFields fields;
    if (!Get() || !LocalFields(time, &fields))
        return false;
    return PutAttribute(name, FormatString("%04d-%02d-%02d", fields.year, fields.month, fields.day));
}

bool CXmlDocumentBuilder::AddTextElement(LPCSTR name, LPCSTR text)
{
    XML_PARSER* document = Get();
    if (!document)
        return true;
    // Each step runs only if the one before succeeded, so when setting the text fails the new
    // element stays current.
    return AddElement(name) && document->Set_TextValue(text) && LeaveElement();
}

bool CXmlDocumentBuilder::AddIntElement(LPCSTR name, INT32 value)
{
    return AddTextElement(name, FormatString("%i", value).c_str());
}

bool CXmlDocumentBuilder::AddDateTimeElement(LPCSTR name, TIME64 time)
{
    // Tested before the time, so without a wrapper even an unrepresentable time gives true.
    if (!Get())
        return true;
    LocalTimeFields fields;
    if (!LocalFields(time, &fields))
        return false;
    // The C library's "%m-%d-%Y %I:%M%p" in its default locale, whatever locale the host set.
    const int hour12 = fields.hour % 12 == 0 ? 12 : fields.hour % 12;
    // Hours 0 and 12 both show as 12, told apart by the suffix: 00:05 becomes 12:05AM, 12:05
    // becomes 12:05PM and 13:05 becomes 01:05PM.
    const std::string text = FormatString("%02d-%02d-%04d %02d:%02d%s", fields.month, fields.day, fields.year,
                                          hour12, fields.minute, fields.hour < 12 ? "AM" : "PM");
    return AddTextElement(name, text.c_str());
}

bool CXmlDocumentBuilder::LeaveElement()
{
    XML_PARSER* document = Get();
    if (!document || document->Is_At_Top())
        return true;
    // An element that already has a child, such as a text or a nested element, needs only one step
    // up. Otherwise the added text node becomes current, so the first move returns to the element
    // and the second reaches its parent.
    if (document->Get_Child_Count() > 0)
        return document->Move_To_Parent();
    // Every element left behind has a child, so that it is written with an end tag.
    return document->Add_Text_Node("") && document->Move_To_Parent() && document->Move_To_Parent();
}

bool CXmlDocumentBuilder::RemoveNode(LPCSTR xpath)
{
    XML_PARSER* document = Get();
    return document && document->Remove_Node(xpath);
}

bool CXmlDocumentBuilder::GetXmlText(std::string& text)
{
    XML_PARSER* document = Get();
    if (!document)
        return false;
    document->Format_Document();
    // A local buffer keeps the caller's text unchanged on failure.
    std::string utf8;
    if (!document->HasDocument() || !document->Get_Document_Text(utf8))
        return false;
    text = Utf8ToAnsi(utf8);
    return true;
}

bool CXmlDocumentBuilder::TransformWithStylesheet(CXmlDocumentBuilder* source, CXmlDocumentHelper* stylesheet,
                                                  std::string& text)
{
    XML_PARSER* style = nullptr;
    if (!Get() || !source || !source->Get() || !stylesheet || !stylesheet->GetParser(style))
        return false;
    std::string utf8;
    // This builder's own parser runs the transformation, so it needs a wrapper too, although the
    // input is the source's document.
    if (!Get()->Transform_Document(source->Get(), style, utf8))
        return false;
    text = Utf8ToAnsi(utf8);
    return true;
}
