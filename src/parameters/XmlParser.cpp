/*
 * Keeps an XML document as a libxml2 tree with a cursor, m_current, and a cached description of
 * the node read last: its name, tag, text and attributes. A load replaces the old document, walks
 * the new tree calling OnElement at each node, and ends at the root; the move methods then shift
 * the cursor and keep m_path, the tags of the elements above it, in step. Content left out at a
 * load waits as text in m_leftOut and is parsed into the tree when a method needs it, or piece by
 * piece through Enter_Piece. Names and values are converted between Windows-1252 and UTF-8 on the
 * way.
 */
#include "parameters/XmlParser.h"

#include "parameters/XmlDom.h"
#include "platform/CodePage.h"
#include "platform/File.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace
{
const char k_GetAttributeValueError[] = "XML_PARSER::Get_Attribute_Value()  : Can't Retrieve an Attribute";
const char k_GetTextValueError[] = "XML_PARSER::Get_TextValue() Can't set text on 0 node";
const char k_SetTextValueError[] = "XML_PARSER::Set_TextValue(LPCTSTR)   : Can't set a Text on a 0 Node";
const char k_LoadError[] = "XML Document FAILED to load";
const char k_CreateError[] = "XML_PARSER::Create_Instance() : Not enough memory for a new document";

// The edges of the wrapper: narrow Windows-1252 outside, UTF-8 in the document.
std::string In(LPCSTR text)
{
    return AnsiToUtf8(text ? text : "");
}

std::string Out(const std::string& utf8)
{
    return Utf8ToAnsi(utf8);
}

// The tag text of an element-like node: "<" + name + ">".
std::string TagOf(const std::string& name)
{
    std::string tag;
    tag.reserve(name.size() + 2);
    return tag.append("<").append(name).append(">");
}

bool ReadDocumentBytes(LPCSTR path, std::string* bytes)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead))
        return false;
    const ULONGLONG length = file.GetLength();
    // The limit also keeps the cast to UINT below from cutting the length.
    if (length > static_cast<ULONGLONG>(INT_MAX))
        return false;
    try
    {
        bytes->resize(static_cast<size_t>(length));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // A short read counts as a failure, so a partly read file never reaches the parser.
    return file.Read(bytes->data(), static_cast<UINT>(length)) == length;
}
} // namespace

struct XML_PARSER::SLeftOutContent
{
    // The pieces of the elements are offsets into this text, so it must stay unchanged as long as
    // an entry is left.
    std::string text;
    // One entry for each element whose content is still out. The element pointers belong to the
    // tree, not to this list.
    std::vector<XmlDom::SLeftOut> elements;
    // The element whose children are a piece of its left-out content, put in by Enter_Piece.
    xmlNode* pieceElement = nullptr;
};

namespace
{
// The text of a piece of left-out content: whole nodes, cut after the element that reaches it.
constexpr size_t k_PieceSize = 32 * 1024;

void FreeChildren(xmlNode* element)
{
    for (xmlNode* child = element->children; child;)
    {
        // Read before the child is freed, as the link goes with the node.
        xmlNode* next = child->next;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        child = next;
    }
}
} // namespace

XML_PARSER::XML_PARSER() : m_lastError("Success"), m_successText("Success")
{
}

XML_PARSER::~XML_PARSER()
{
    Free_Document();
}

void XML_PARSER::OnElement()
{
}

// Leaves all pointers null, so it can run again, as it does when a load follows Clear_Document.
// The cached description and m_path are not touched here; Clear_Document empties those.
void XML_PARSER::Free_Document()
{
    // A piece put in is a part of the tree and goes with it.
    m_leftOut.reset();
    // Removed nodes first: freeing a node reads its document's dictionary.
    for (xmlNode* node : m_removedNodes)
        xmlFreeNode(node);
    m_removedNodes.clear();
    if (m_document)
        xmlFreeDoc(m_document);
    m_document = nullptr;
    m_root = nullptr;
    m_current = nullptr;
}

bool XML_PARSER::Create_Instance()
{
    m_lastError = m_successText;
    // While Walk_Node runs, its frames hold nodes of the present tree, so an OnElement that asks
    // for a new document is refused.
    if (m_walking)
        return false;
    // The root and the cursor are nodes of the old document and go with it.
    Free_Document();
    XmlDom::CCallScope scope;
    m_document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!m_document)
    {
        m_lastError = k_CreateError;
        return false;
    }
    return true;
}

bool XML_PARSER::Clear_Document()
{
    if (!Create_Instance())
        return false;
    m_root = nullptr;
    m_current = nullptr;
    m_attributeNames.clear();
    m_attributeValues.clear();
    m_tag.clear();
    m_name.clear();
    m_path.clear();
    m_nodeText.clear();
    m_indentLevel = 0;
    m_attributeIndex = -1;
    return true;
}

bool XML_PARSER::Load_From_Path(LPCSTR path)
{
    m_lastError = m_successText;
    if (m_walking)
        return false;
    // Clearing comes before reading, so after a failed load there is an empty document without a
    // root, not the previous one.
    Clear_Document();
    std::string bytes;
    xmlDoc* parsed = ReadDocumentBytes(path, &bytes) ? XmlDom::Parse(bytes, false) : nullptr;
    if (!parsed)
    {
        m_lastError = k_LoadError;
        return false;
    }
    return Load_Parsed(parsed, bytes);
}

bool XML_PARSER::Load_From_Text(const std::string& utf8Text)
{
    // Tested before anything is cleared: an empty text or a call from within a walk leaves the
    // present document as it is.
    if (utf8Text.empty() || m_walking)
        return false;
    Clear_Document();
    xmlDoc* parsed = XmlDom::Parse(utf8Text, true);
    if (!parsed)
        return false;
    return Load_Parsed(parsed, utf8Text);
}

bool XML_PARSER::Load_From_File_Leaving_Out(CFile* file, LPCSTR name)
{
    m_lastError = m_successText;
    if (m_walking || !Clear_Document())
        return false;
    std::string text;
    if (!Read_File_Text(file, &text) || text.empty())
        return false;
    auto leftOut = std::make_unique<SLeftOutContent>();
    xmlDoc* parsed = XmlDom::ParseLeavingOut(text, name ? name : "", k_PieceSize, &leftOut->elements);
    if (!parsed)
        return false;
    Load_Parsed(parsed, text);
    // Stored only after Load_Parsed, which frees the old document and resets m_leftOut with it.
    // During the walk m_leftOut is therefore null, and OnElement meets these elements without
    // their content. Moving the text is possible because the pieces are offsets and not pointers.
    if (!leftOut->elements.empty())
    {
        leftOut->text = std::move(text);
        m_leftOut = std::move(leftOut);
    }
    return true;
}

void XML_PARSER::Complete_Element(xmlNode* element) const
{
    // An element that shows a single piece is passed over, so the methods that complete the
    // current element see just that piece and do not add the whole content behind it.
    if (!m_leftOut || !element || element == m_leftOut->pieceElement)
        return;
    std::vector<XmlDom::SLeftOut>& elements = m_leftOut->elements;
    const auto it = std::find_if(elements.begin(), elements.end(),
                                 [element](const XmlDom::SLeftOut& leftOut) { return leftOut.element == element; });
    if (it == elements.end())
        return;
    // A piece parsed once in the whole text parses here alike; what fails to stays out.
    for (const auto& [offset, length] : it->pieces)
        if (!XmlDom::ParsePiece(element, std::string_view(m_leftOut->text).substr(offset, length)))
            break;
    // Without its entry the element counts as complete, so a second call does not append the
    // content again.
    elements.erase(it);
    if (elements.empty() && !m_leftOut->pieceElement)
        m_leftOut.reset();
}

// Puts all left-out content into the tree, for work that needs the whole document, such as XPath,
// transformation and serializing.
void XML_PARSER::Complete_Document() const
{
    if (!m_leftOut)
        return;
    if (m_leftOut->pieceElement)
    {
        FreeChildren(m_leftOut->pieceElement);
        m_leftOut->pieceElement = nullptr;
    }
    // Complete_Element erases the entry it handles, so the front is a new one each time. That
    // holds only with pieceElement cleared above: the element showing a piece would be passed
    // over, its entry would stay and the loop would not end. m_leftOut is tested again because it
    // is reset with the last entry.
    while (m_leftOut && !m_leftOut->elements.empty())
        Complete_Element(m_leftOut->elements.front().element);
}

// Makes one piece the content of the current element, in place of the piece shown before. A caller
// can count up from 0 until the result is false: with three pieces, 0 to 2 succeed, and 3 fails
// after taking the last piece out. The cursor has to be back on the element itself for each call,
// as the entry is looked up by m_current.
bool XML_PARSER::Enter_Piece(size_t piece)
{
    if (!m_current)
        return false;
    XmlDom::SLeftOut* leftOut = nullptr;
    if (m_leftOut)
        for (XmlDom::SLeftOut& element : m_leftOut->elements)
            if (element.element == m_current)
                leftOut = &element;
    // An element with nothing left out behaves as if it had one piece, its whole content, so the
    // same loop serves both cases.
    if (!leftOut)
        return piece == 0;
    // This removes children but no entry of the list, so leftOut stays valid.
    Leave_Piece();
    if (piece >= leftOut->pieces.size())
        return false;
    m_leftOut->pieceElement = m_current;
    const auto& [offset, length] = leftOut->pieces[piece];
    if (XmlDom::ParsePiece(m_current, std::string_view(m_leftOut->text).substr(offset, length)))
        return true;
    // Removes whatever the failed parse may have added and clears pieceElement, so the element
    // counts as left out again.
    Leave_Piece();
    return false;
}

// Takes the piece out of the tree again; its text stays in m_leftOut and can be parsed anew. Nodes
// of the piece are freed, so pointers to them must not be kept beyond this call.
void XML_PARSER::Leave_Piece()
{
    if (!m_leftOut || !m_leftOut->pieceElement)
        return;
    xmlNode* element = m_leftOut->pieceElement;
    // A cursor inside the piece comes back to its element before the piece goes.
    for (const xmlNode* node = m_current; node; node = node->parent)
        if (node->parent == element)
        {
            Move_To_Position(element);
            break;
        }
    FreeChildren(element);
    m_leftOut->pieceElement = nullptr;
}

// Takes over the parsed document and puts it in place of the present one. The text is needed only
// for its XML declaration.
bool XML_PARSER::Load_Parsed(xmlDoc* parsed, const std::string& text)
{
    Free_Document();
    m_document = parsed;
    m_root = xmlDocGetRootElement(parsed);
    // libxml2 keeps the declaration in fields of the document; here it is the node in front.
    std::string data;
    if (XmlDom::DeclarationData(text, &data))
    {
        if (xmlNode* declaration = xmlNewDocPI(parsed, reinterpret_cast<const xmlChar*>("xml"),
                                               reinterpret_cast<const xmlChar*>(data.c_str())))
        {
            // libxml2 lays out the first fields of a document like those of a node, which is why
            // the document can serve as the parent here.
            xmlNode* document = reinterpret_cast<xmlNode*>(parsed);
            if (document->children)
                XmlDom::LinkBefore(document->children, declaration);
            else
                XmlDom::LinkLastChild(document, declaration);
        }
    }
    // Marks the walk for the load and create methods, which refuse to run while it is above zero.
    ++m_walking;
    // The walk starts at the document node, so the path then begins with that node's tag: at b in
    // <a><b/></a> OnElement sees "<#document><a>". Move_To_Root clears the path, and from then on
    // it begins with the root element.
    Walk_Node(reinterpret_cast<xmlNode*>(parsed));
    --m_walking;
    Move_To_Root();
    return true;
}

int XML_PARSER::Get_Node_Kind(const xmlNode* node) const
{
    return XmlDom::Kind(node);
}

// Fills the cached description from the node without moving the cursor. Move_To_Named uses it to
// look at candidates, so a caller that does not end on the node read has to read m_current again.
void XML_PARSER::Read_Node_Info(const xmlNode* node)
{
    switch (Get_Node_Kind(node))
    {
    case XmlDom::KIND_ELEMENT:
        m_name = Out(XmlDom::Name(node));
        m_tag = TagOf(m_name);
        // An element's text is not collected here; Get_TextValue looks for it when asked.
        m_nodeText.clear();
        m_attributeNames.clear();
        m_attributeValues.clear();
        XmlDom::ForEachAttribute(node, [this](const std::string& name, const std::string& value) {
            m_attributeNames.push_back(Out(name));
            m_attributeValues.push_back(Out(value));
        });
        break;
    case XmlDom::KIND_TEXT:
    case XmlDom::KIND_CDATA:
    {
        const bool text = Get_Node_Kind(node) == XmlDom::KIND_TEXT;
        m_tag = text ? "<#TEXT#>" : "<#CDATA#>";
        m_name = text ? "#TEXT#" : "#CDATA#";
        m_nodeText = Out(XmlDom::Text(node));
        m_attributeNames.clear();
        m_attributeValues.clear();
        break;
    }
    default:
        // Processing instructions, and no node: the description of the node before stays.
        break;
    }
}

// Visits the node before its children and recurses once per level. The node's tag is in m_path
// only while its children are visited, so OnElement sees the path of the elements above.
void XML_PARSER::Walk_Node(xmlNode* node)
{
    Read_Node_Info(node);
    m_current = node;
    OnElement();
    if (Get_Node_Kind(node) != XmlDom::KIND_ELEMENT)
        return;
    m_path += m_tag;
    // A node that OnElement removes keeps living, so the walk can go on from it.
    for (xmlNode* child = XmlDom::FirstChild(node); child; child = child->next)
        Walk_Node(child);
    Cut_Path();
}

void XML_PARSER::Cut_Path()
{
    // Names cannot contain "<", so the last one starts the last tag: "<a><b>" becomes "<a>". An
    // empty path stays empty.
    const size_t last = m_path.rfind('<');
    m_path.erase(last == std::string::npos ? 0 : last);
}

void XML_PARSER::Move_To_Root()
{
    m_attributeIndex = -1;
    m_current = m_root;
    m_path.clear();
    Read_Node_Info(m_current);
}

bool XML_PARSER::Move_To_Parent()
{
    // The root is the upper end for this move, which keeps the cursor from climbing to the
    // document node.
    if (!m_current || m_current == m_root || !m_current->parent)
        return false;
    m_current = m_current->parent;
    m_attributeIndex = -1;
    Cut_Path();
    Read_Node_Info(m_current);
    return true;
}

// Searches the node and its following siblings for an exact, case-sensitive name. Each candidate
// is read into the cached description, so on success that already fits the new cursor. Text and
// CDATA nodes are found by the names "#TEXT#" and "#CDATA#".
bool XML_PARSER::Move_To_Named(xmlNode* first, LPCSTR name)
{
    const std::string wanted = name ? name : "";
    for (xmlNode* node = first; node; node = node->next)
    {
        // An instruction has no description of its own: it would match by the name read before.
        if (Get_Node_Kind(node) == XmlDom::KIND_PI)
            continue;
        Read_Node_Info(node);
        if (m_name == wanted)
        {
            m_current = node;
            m_attributeIndex = -1;
            return true;
        }
    }
    // The search has overwritten the description with that of the last sibling looked at.
    Read_Node_Info(m_current);
    return false;
}

bool XML_PARSER::Move_To_Child(LPCSTR name)
{
    if (Get_Node_Kind(m_current) != XmlDom::KIND_ELEMENT)
        return false;
    Complete_Element(m_current);
    // The tag has to be added before the search, which overwrites m_tag. From a root <a> the path
    // becomes "<a>"; when no child matches, it is cut off again.
    m_path += m_tag;
    if (Move_To_Named(XmlDom::FirstChild(m_current), name))
        return true;
    Cut_Path();
    return false;
}

bool XML_PARSER::Move_To_Next(LPCSTR name)
{
    const int kind = Get_Node_Kind(m_current);
    if (kind != XmlDom::KIND_ELEMENT && kind != XmlDom::KIND_CDATA)
        return false;
    // Siblings have the same elements above them, so m_path needs no change. The search looks
    // forward only and does not start over at the first sibling.
    return Move_To_Named(m_current->next, name);
}

namespace
{
// Whether the elements above the two nodes bear the same names all the way up: their paths are
// then the same text.
bool SameElementsAbove(const xmlNode* a, const xmlNode* b)
{
    // Climbs both chains in step and stops at a common ancestor, above which the paths are the
    // same anyway. For the v elements of two x items in one list, it compares x with x and then
    // meets at the list.
    for (a = a->parent, b = b->parent; a != b; a = a->parent, b = b->parent)
    {
        const bool aElement = a && a->type == XML_ELEMENT_NODE;
        const bool bElement = b && b->type == XML_ELEMENT_NODE;
        // When only one chain has run out of elements, the depths differ and so do the paths; when
        // both have, every name up to there was equal.
        if (!aElement || !bElement)
            return !aElement && !bElement;
        // The prefix is a part of the tag in the path, so equal local names are not enough.
        const xmlChar* aPrefix = a->ns ? a->ns->prefix : nullptr;
        const xmlChar* bPrefix = b->ns ? b->ns->prefix : nullptr;
        if (!xmlStrEqual(a->name, b->name) || !xmlStrEqual(aPrefix, bPrefix))
            return false;
    }
    return true;
}
} // namespace

bool XML_PARSER::Move_To_Position(xmlNode* node)
{
    // The node must still be alive, since its document is read from it. A node of another document
    // is refused.
    if (!node || !m_document || node->doc != m_document)
        return false;
    // A jump among the leaves of a list keeps the path: it is rebuilt only when the names above
    // differ.
    if (m_current && m_current->doc == m_document && SameElementsAbove(node, m_current))
    {
        m_current = node;
        m_attributeIndex = -1;
        Read_Node_Info(node);
        return true;
    }
    // The path holds the tags of the elements above the node, from the root down.
    std::vector<const xmlNode*> above;
    for (const xmlNode* parent = node->parent; parent && parent->type == XML_ELEMENT_NODE;
         parent = parent->parent)
        above.push_back(parent);
    m_path.clear();
    // The parents were gathered from the node upwards, so they are taken in reverse to begin with
    // the root.
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        m_path += TagOf(Out(XmlDom::Name(*it)));
    m_current = node;
    m_attributeIndex = -1;
    Read_Node_Info(node);
    return true;
}

bool XML_PARSER::Tag_Equals(LPCSTR tag) const
{
    // The tag is compared with its brackets, as in "<Object>".
    return m_tag == (tag ? tag : "");
}

bool XML_PARSER::Is_At_Top() const
{
    return m_path.empty();
}

INT32 XML_PARSER::Get_Child_Count() const
{
    // Left-out content has to be in place to be counted. The count covers text and other nodes as
    // well as elements.
    Complete_Element(m_current);
    INT32 count = 0;
    for (const xmlNode* child = XmlDom::FirstChild(m_current); child; child = child->next)
        ++count;
    return count;
}

// Searches the cached lists, not the tree. A failed search also drops the earlier selection, so
// Get_Attribute_Value then reports an error.
bool XML_PARSER::Select_Attribute(LPCSTR name)
{
    m_attributeIndex = -1;
    const std::string wanted = name ? name : "";
    for (size_t i = 0; i < m_attributeNames.size(); ++i)
    {
        if (m_attributeNames[i] == wanted)
        {
            m_attributeIndex = static_cast<INT32>(i);
            return true;
        }
    }
    return false;
}

const std::string& XML_PARSER::Get_Attribute_Value()
{
    m_lastError = m_successText;
    // The lists may have been read again since the selection (for a text node: emptied).
    if (m_attributeIndex < 0 || static_cast<size_t>(m_attributeIndex) >= m_attributeValues.size())
    {
        m_lastError = k_GetAttributeValueError;
        // The message itself is returned in place of a value, so the result means something only
        // after Select_Attribute has succeeded.
        return m_lastError;
    }
    return m_attributeValues[static_cast<size_t>(m_attributeIndex)];
}

// For an element the result is its first direct text child, not all of its text: <a>x<b/>y</a>
// gives "x". The reference is to a member that later moves and reads overwrite.
const std::string& XML_PARSER::Get_TextValue()
{
    const int kind = Get_Node_Kind(m_current);
    if (kind == XmlDom::KIND_TEXT || kind == XmlDom::KIND_CDATA)
        return m_nodeText;
    if (!m_current)
    {
        if (!m_root)
        {
            m_lastError = k_GetTextValueError;
            m_nodeText.clear();
            return m_nodeText;
        }
        m_current = m_root;
    }
    Complete_Element(m_current);
    for (const xmlNode* child = XmlDom::FirstChild(m_current); child; child = child->next)
    {
        if (Get_Node_Kind(child) == XmlDom::KIND_TEXT)
        {
            const std::string text = Out(XmlDom::Text(child));
            // Reading the node clears m_nodeText, so the text is stored only after it.
            Read_Node_Info(m_current);
            m_nodeText = text;
            return m_nodeText;
        }
    }
    m_nodeText.clear();
    return m_nodeText;
}

bool XML_PARSER::Set_TextValue(LPCSTR text)
{
    if (!m_current)
    {
        if (!m_root)
        {
            m_lastError = k_SetTextValueError;
            return false;
        }
        m_current = m_root;
    }
    const int kind = Get_Node_Kind(m_current);
    if (kind == XmlDom::KIND_TEXT || kind == XmlDom::KIND_CDATA)
    {
        XmlDom::SetContent(m_current, In(text));
        return true;
    }
    // A text child may be among the left-out content; without it in the tree, a second one would
    // be added below.
    Complete_Element(m_current);
    for (xmlNode* child = XmlDom::FirstChild(m_current); child; child = child->next)
    {
        if (Get_Node_Kind(child) == XmlDom::KIND_TEXT)
        {
            XmlDom::SetContent(child, In(text));
            return true;
        }
    }
    if (kind == XmlDom::KIND_ELEMENT)
    {
        // The document node and comments take no text child.
        if (!XmlDom::IsElement(m_current))
            return false;
        // xmlNewDocText takes the content as plain text, so characters such as "&" need no
        // escaping here.
        xmlNode* node = xmlNewDocText(m_document, reinterpret_cast<const xmlChar*>(In(text).c_str()));
        if (!node)
            return false;
        XmlDom::LinkLastChild(m_current, node);
    }
    return true;
}

// Takes ownership of the node in every case, links it below the current node and moves the cursor
// to it. In an empty document, adding a and then b makes a the root and b its child, with the path
// "<a>"; a sibling of b needs Move_To_Parent first.
bool XML_PARSER::Append_Node(xmlNode* node)
{
    // Freed unless it is linked in.
    std::unique_ptr<xmlNode, void (*)(xmlNode*)> owned(node, xmlFreeNode);
    if (!node || !m_document)
        return false;
    // Done before linking, as left-out content put in later would end up behind the new node.
    Complete_Element(m_current ? m_current : m_root);
    if (m_current)
    {
        if (Get_Node_Kind(m_current) != XmlDom::KIND_ELEMENT || !XmlDom::MayAppend(m_current, node))
            return false;
        m_path += m_tag;
        XmlDom::LinkLastChild(m_current, owned.release());
    }
    else if (m_root)
    {
        if (!XmlDom::MayAppend(m_root, node))
            return false;
        // Without a cursor m_tag need not belong to the root, so its tag is built from the name.
        m_path += TagOf(Out(XmlDom::Name(m_root)));
        XmlDom::LinkLastChild(m_root, owned.release());
    }
    else
    {
        // Only an element becomes the root element.
        xmlNode* document = reinterpret_cast<xmlNode*>(m_document);
        if (!XmlDom::IsElement(node) || !XmlDom::MayAppend(document, node))
            return false;
        m_path.clear();
        XmlDom::LinkLastChild(document, owned.release());
        m_root = node;
    }
    m_current = node;
    Read_Node_Info(node);
    return true;
}

bool XML_PARSER::Add_Child_Element(LPCSTR name)
{
    const std::string utf8 = In(name);
    // Checked here because xmlNewDocNode accepts any text as a name.
    if (!m_document || !XmlDom::IsValidName(utf8))
        return false;
    return Append_Node(xmlNewDocNode(m_document, nullptr, reinterpret_cast<const xmlChar*>(utf8.c_str()), nullptr));
}

bool XML_PARSER::Add_Text_Node(LPCSTR text)
{
    if (!m_document || !Append_Node(xmlNewDocText(m_document, reinterpret_cast<const xmlChar*>(""))))
        return false;
    // Works on the cursor, which Append_Node has just put on the new node. It stays there, and a
    // text node takes no children, so the caller has to move to the parent before adding more.
    Set_TextValue(text);
    return true;
}

bool XML_PARSER::Put_Attribute(LPCSTR name, LPCSTR value)
{
    const std::string utf8 = In(name);
    xmlNode* element = m_current ? m_current : m_root;
    if (!m_document || !XmlDom::IsValidName(utf8) || !XmlDom::SetAttribute(element, utf8, In(value)))
        return false;
    // Refreshes the cached lists, in which Select_Attribute would not find the new attribute
    // otherwise.
    Read_Node_Info(element);
    return true;
}

bool XML_PARSER::Remove_Node(LPCSTR xpath)
{
    if (!m_document)
        return false;
    // The expression can only select nodes that are in the tree.
    Complete_Document();
    xmlNode* node = XmlDom::SelectFirstNode(m_document, In(xpath));
    // An attribute has no parent node in the DOM.
    if (!node || !node->parent || node->type == XML_ATTRIBUTE_NODE)
        return false;
    xmlUnlinkNode(node);
    // Kept until Free_Document instead of being freed here, because the cursor may still point to
    // the node or to one below it.
    m_removedNodes.push_back(node);
    return true;
}

bool XML_PARSER::Transform_Document(XML_PARSER* source, XML_PARSER* stylesheet, std::string& utf8Text)
{
    if (!source || !stylesheet)
        return false;
    // Both documents need all of their content, since the transformation works on the trees alone.
    source->Complete_Document();
    stylesheet->Complete_Document();
    return XmlDom::Transform(source->m_document, stylesheet->m_document, &utf8Text);
}

bool XML_PARSER::Holds_Text(const std::string& text)
{
    // These control characters are not allowed in XML 1.0. The cast matters where char is signed:
    // bytes from 0x80 up would be negative and fail the test.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    // A character that does not survive the way to UTF-8 and back makes the texts differ. Stopping
    // at a zero byte is no concern, as the loop has turned such a text down.
    return Out(In(text.c_str())) == text;
}

bool XML_PARSER::Get_Document_Text(std::string& utf8Text) const
{
    // After this no content is left out any more, so Enter_Piece then treats each element as a
    // single piece.
    Complete_Document();
    return XmlDom::Serialize(m_document, &utf8Text);
}
