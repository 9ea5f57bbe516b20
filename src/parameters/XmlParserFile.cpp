// XML_PARSER: the declaration, the indentation and the text of files.

#include "parameters/XmlParser.h"

#include "parameters/XmlDom.h"
#include "platform/CodePage.h"
#include "platform/File.h"

#include <climits>
#include <cstring>
#include <new>

namespace
{
const char k_BadValueStructure[] = "XML_PARSER::Set_Header() : bad value structure";
const char k_CannotReplace[] = "XML_PARSER::Set_Header() : Can't create the new processing instruction node";
const char k_CannotCreate[] = "PARSER_XML::SetHeader() : Can't create new Processing node";
const char k_CannotInsert[] = "PARSER_XML::SetHeader() : Can't insert Processing node after the root document";
// Names no encoding, so the parser takes the text as UTF-8, which is the form Read_File_Text hands
// on.
const char k_PlainDeclaration[] = "<?xml version=\"1.0\"?>";

std::string Quoted(const std::string& name, const std::string& value)
{
    return std::string(name).append("=\"").append(value).append("\"");
}

// Indentation text: a line feed and level tabs.
std::string IndentText(int level)
{
    // Level 2 gives "\n\t\t". Zero and negative levels give the line feed alone, so a count that
    // Decrease_Indent took below zero is not turned into a huge size.
    return std::string(1, '\n').append(level > 0 ? static_cast<size_t>(level) : 0, '\t');
}

// Text of white space alone (or none).
bool IsBlankText(const xmlChar* content)
{
    for (const xmlChar* c = content; c && *c; ++c)
        if (!XmlDom::IsBlank(static_cast<char>(*c)))
            return false;
    return true;
}

// An element whose own text stands beside its child elements: indentation there would become
// part of that text.
bool HasMixedContent(xmlNode* node)
{
    // Looks at direct children alone: <a>text<b/></a> is mixed, while an element whose texts are
    // just line feeds and tabs between its children is not.
    for (xmlNode* child = XmlDom::FirstChild(node); child; child = child->next)
        if (child->type == XML_TEXT_NODE && !IsBlankText(child->content))
            return true;
    return false;
}

// A processing instruction of that target and data, or null when the DOM would refuse it.
xmlNode* NewInstruction(xmlDoc* document, const std::string& target, const std::string& data)
{
    // A "?>" within the data would end the instruction early once the document is written. The
    // node returned is linked nowhere yet and belongs to the caller.
    if (!XmlDom::IsValidTarget(target) || data.find("?>") != std::string::npos)
        return nullptr;
    return xmlNewDocPI(document, reinterpret_cast<const xmlChar*>(target.c_str()),
                       reinterpret_cast<const xmlChar*>(data.c_str()));
}

// Whether the bytes in front of a declaration are what may stand there: a byte-order mark and
// blanks.
bool IsLeadIn(const std::string& text, size_t end)
{
    // The mark is passed over when it lies wholly in front of end. With the mark directly before
    // "<?xml", end is 3 and the answer is true; with "<a/>" there, end is 4, the loop stops at "<"
    // and the answer is false.
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 && end >= 3 ? 3 : 0;
    while (i < end && XmlDom::IsBlank(text[i]))
        ++i;
    return i == end;
}
} // namespace

// An instruction is not edited in place: its data is taken as text, changed, and put into a new
// node that replaces the old one. Without an instruction of that target in front of the root, a
// new one is made and its place chosen by target.
bool XML_PARSER::Set_Header(LPCSTR target, LPCSTR name, LPCSTR value)
{
    m_lastError = m_successText;
    if (!m_document)
        return false;
    const std::string utf8Target = AnsiToUtf8(target ? target : "");
    const std::string utf8Name = AnsiToUtf8(name ? name : "");
    const std::string utf8Value = AnsiToUtf8(value ? value : "");
    xmlNode* document = reinterpret_cast<xmlNode*>(m_document);
    const bool hadChildren = document->children != nullptr;

    xmlNode* existing = nullptr;
    // The search ends at the root element, so an instruction behind the root is not taken for a
    // header. Without a root the whole top level is searched.
    for (xmlNode* node = document->children; node && node != m_root; node = node->next)
    {
        if (node->type == XML_PI_NODE && XmlDom::Name(node) == utf8Target)
        {
            existing = node;
            break;
        }
    }

    if (existing)
    {
        std::string data = XmlDom::Text(existing);
        const size_t at = data.find(utf8Name);
        if (at != std::string::npos)
        {
            // What stands between the next two quotes is exchanged. For version="1.0" and the
            // value 1.1, at is 0, open 8 and close 12, which gives version="1.1".
            const size_t open = data.find('"', at);
            // A missing opening quote has to be passed on as it is: npos + 1 wraps to 0, and the
            // search would then find a quote in front of the name.
            const size_t close = open == std::string::npos ? open : data.find('"', open + 1);
            if (close == std::string::npos)
            {
                m_lastError = k_BadValueStructure;
                return false;
            }
            data = data.substr(0, open + 1) + utf8Value + data.substr(close);
        }
        else
        {
            std::string tail;
            // XML wants standalone last in a declaration, so it is cut off here and put back
            // behind the new entry. Adding encoding to version="1.0" standalone="yes" gives
            // version, encoding, standalone, in that order.
            const size_t standalone = data.find("standalone");
            if (standalone != std::string::npos)
            {
                tail = data.substr(standalone == 0 ? 0 : standalone - 1);
                data.erase(standalone);
            }
            // A version that is not there yet comes in front, with the value asked for.
            const bool isVersion = utf8Name == "version";
            if (isVersion)
                data = Quoted("version", utf8Value).append(" ").append(data).append(tail);
            else
            {
                // A declaration has to carry a version, so 1.0 is supplied when another entry is
                // set first.
                if (utf8Target == "xml" && data.find("version") == std::string::npos)
                    data = Quoted("version", "1.0").append(" ").append(data);
                data.append(" ").append(Quoted(utf8Name, utf8Value)).append(" ").append(tail);
            }
        }
        xmlNode* replacement = NewInstruction(m_document, utf8Target, data);
        if (!replacement)
        {
            m_lastError = k_CannotReplace;
            return false;
        }
        XmlDom::Replace(existing, replacement);
        // The old node is kept until the document goes, since the cursor or a position taken
        // earlier may still point to it.
        m_removedNodes.push_back(existing);
        return true;
    }

    std::string data = Quoted(utf8Name, utf8Value);
    if (utf8Target == "xml" && utf8Name != "version")
        data = Quoted("version", "1.0").append(" ").append(data);
    xmlNode* instruction = NewInstruction(m_document, utf8Target, data);
    if (!instruction)
    {
        m_lastError = k_CannotCreate;
        return false;
    }
    if (!hadChildren)
        XmlDom::LinkLastChild(document, instruction);
    else if (utf8Target == "xml")
        XmlDom::LinkBefore(document->children, instruction); // a declaration stands in front of everything
    else if (!m_root)
        XmlDom::LinkLastChild(document, instruction);
    else if (m_root->parent == document)
        XmlDom::LinkBefore(m_root, instruction);
    else
    {
        // The root no longer stands directly below the document, so there is no place in front of
        // it. The instruction was not linked, so it is freed here.
        xmlFreeNode(instruction);
        m_lastError = k_CannotInsert;
        return false;
    }
    return true;
}

xmlNode* XML_PARSER::New_Indent(int level)
{
    // libxml2 copies the text, so the temporary string may go at the end of the statement.
    return xmlNewDocText(m_document, reinterpret_cast<const xmlChar*>(IndentText(level).c_str()));
}

void XML_PARSER::Add_Indent()
{
    if (!m_document || !XmlDom::IsElement(m_current))
        return;
    // Content that a load left out goes in first, so that the indentation is appended behind it.
    Complete_Element(m_current);
    if (xmlNode* indent = New_Indent(m_indentLevel))
        XmlDom::LinkLastChild(m_current, indent);
}

bool XML_PARSER::Format_Document()
{
    if (!m_document)
        return false;
    Complete_Document();
    // Format_Node raises the level on entry: from -1 the root element comes to level 0 and its
    // children to level 1.
    int level = -1;
    return Format_Node(reinterpret_cast<xmlNode*>(m_document), level);
}

// Indents depth first. The level is shared by reference, raised for the children and lowered again
// before the end tag is placed: in <a><b><c/></b></a>, b gets one tab, c two, and the end tag of b
// one.
bool XML_PARSER::Format_Node(xmlNode* node, int& level)
{
    if (!m_document || !node)
        return false;
    ++level;
    bool result = true;
    bool hadElement = false;
    const bool mixed = HasMixedContent(node);
    for (xmlNode* child = XmlDom::FirstChild(node); child; child = child->next)
    {
        if (Get_Node_Kind(child) != XmlDom::KIND_ELEMENT)
            continue;
        hadElement = true;
        // Mixed content gets no indentation of its own, but the walk still goes below its child
        // elements. A failure is remembered and the other children are still formatted.
        if (!mixed && !Indent_Before(child, level))
            result = false;
        if (!Format_Node(child, level))
            result = false;
    }
    --level;
    // An element without child elements is left as it is, so that a text value does not gain white
    // space.
    if (hadElement && !mixed && result && !Indent_End(node, level))
        result = false;
    return result;
}

bool XML_PARSER::Indent_Before(xmlNode* child, int level)
{
    // Indentation already there is rewritten, not added to, so formatting a document again does
    // not pile up blank lines.
    if (Is_Indent_Text(child->prev))
        return Reset_Indent(child->prev, level);
    return Link_Indent(child, child->parent, level, XmlDom::LinkBefore);
}

bool XML_PARSER::Indent_End(xmlNode* parent, int level)
{
    xmlNode* last = XmlDom::LastChild(parent);
    if (!last)
        return false;
    if (Is_Indent_Text(last))
        return Reset_Indent(last, level);
    return Link_Indent(parent, parent, level, XmlDom::LinkLastChild);
}

bool XML_PARSER::Reset_Indent(xmlNode* text, int level)
{
    if (Get_Node_Kind(text) != XmlDom::KIND_TEXT)
        return false;
    XmlDom::SetContent(text, IndentText(level));
    return true;
}

bool XML_PARSER::Link_Indent(xmlNode* element, xmlNode* parent, int level, void (*link)(xmlNode*, xmlNode*))
{
    if (Get_Node_Kind(element) != XmlDom::KIND_ELEMENT)
        return false;
    if (level < 1)
        return true;
    xmlNode* indent = XmlDom::IsElement(parent) ? New_Indent(level) : nullptr;
    if (!indent)
        return false;
    // The element is the reference node for either function: the sibling for LinkBefore, the
    // parent for LinkLastChild.
    link(element, indent);
    return true;
}

bool XML_PARSER::Is_Indent_Text(const xmlNode* node) const
{
    // The first character is enough: Format_Node comes here just for content that is not mixed,
    // where text nodes are blank, so rewriting one loses white space alone.
    return Get_Node_Kind(node) == XmlDom::KIND_TEXT && node->content && node->content[0] == '\n';
}

// A text starting <?xml version="1.0" encoding="ISO-8859-1"?> starts <?xml version="1.0"?>
// afterwards. A byte-order mark and blanks in front go too, because the cut begins at 0.
void XML_PARSER::Fix_Declaration(std::string& text)
{
    const size_t open = text.find("<?");
    const size_t close = text.find("?>");
    if (open == std::string::npos || close == std::string::npos || open > close)
        return;
    // Only a declaration at the start is replaced: cutting up to the first "?>" of any other
    // instruction would cut away the content in front of it.
    if (!IsLeadIn(text, open) || text.compare(open, 5, "<?xml") != 0 || open + 5 >= text.size() ||
        !XmlDom::IsBlank(text[open + 5]))
        return;
    text.replace(0, close + 2, k_PlainDeclaration);
}

bool XML_PARSER::Read_File_Text(CFile* file, std::string* utf8Text)
{
    if (!file || !utf8Text)
        return false;
    file->SeekToBegin();
    const ULONGLONG length = file->GetLength();
    // The parser takes sizes as int.
    if (length > static_cast<ULONGLONG>(INT_MAX))
        return false;
    std::string bytes;
    try
    {
        bytes.resize(static_cast<size_t>(length));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const UINT read = file->Read(bytes.data(), static_cast<UINT>(length));
    if (read != length)
        return false;
    // The text ends at its first zero byte, as a zero-terminated buffer does. It is changed in
    // place, and copied only where it is no UTF-8, so that a large file is held once.
    bytes.resize(std::strlen(bytes.c_str()));
    Fix_Declaration(bytes);
    if (!IsWellFormedUtf8(bytes))
        bytes = DecodeUtf8Leniently(bytes);
    *utf8Text = std::move(bytes);
    return true;
}

bool XML_PARSER::Write_File_Text(const std::string& utf8Text, CFile* file)
{
    if (utf8Text.empty() || !file || utf8Text.size() > UINT_MAX)
        return false;
    // Emptying the file first keeps the end of a longer old text from staying behind the new one.
    // The checks above come earlier, so that an empty text leaves the file untouched.
    if (!file->SetLength(0))
        return false;
    return file->Write(utf8Text.data(), static_cast<UINT>(utf8Text.size()));
}

bool XML_PARSER::Load_From_File(CFile* file)
{
    // Cleared before reading, so that a file that cannot be read does not leave the previous
    // document in place.
    if (!Clear_Document())
        return false;
    std::string text;
    if (!Read_File_Text(file, &text))
        return false;
    return Load_From_Text(text);
}

bool XML_PARSER::Save_To_File(CFile* file)
{
    if (!file)
        return false;
    // The result is passed over: a document that could not be indented throughout is still
    // written. The text is complete before the file is touched, so a failure to serialise leaves
    // the file's content alone.
    Format_Document();
    std::string text;
    if (!Get_Document_Text(text))
        return false;
    return Write_File_Text(text, file);
}
