/*
 * Keeps an XML document as a tree of elements, texts and comments, writes it as indented text and
 * parses such text back. A root with a reserved name holds the top-level parts and is itself not
 * written. Elements own their children, and each child points back to its parent, which the parser
 * follows upwards at closing tags. Parse replaces the whole tree, and both Parse and WriteText
 * start a fresh message list. Writing and parsing share the escaping rules, so a change on one
 * side needs its match on the other.
 */
#include "core/XXMLFile.h"

#include <algorithm>
#include <new>

#include "platform/StringFormat.h"

namespace
{
// WriteText refuses a tree whose root has another name, so the root must not be renamed.
const char ROOT_NAME[] = "?root?";

// The white space that the parser skips inside tags and trims from names.
bool IsTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsTrimSpace(char c)
{
    return IsTagSpace(c) || c == '\v' || c == '\f';
}

// Works on the range [begin, end); a range of nothing but white space gives an empty string, as
// both loops stop where the bounds meet.
std::string Trimmed(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && IsTrimSpace(text[begin]))
        ++begin;
    while (end > begin && IsTrimSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Changes only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters,
// pass unchanged.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

int CountLineFeeds(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A text of nothing but line breaks, tabs and spaces collapses to at most one space and is not
// written.
bool IsBlankText(const std::string& text)
{
    // An empty text counts as blank too, because all_of is true for an empty range.
    return std::all_of(text.begin(), text.end(), IsTagSpace);
}

// Indents by one space per level. The very first line gets no break before it, which relies on out
// being empty at the start.
void LineStart(std::string& out, size_t depth)
{
    if (!out.empty())
        out += '\n';
    out.append(depth, ' ');
}

// Attribute values are written with these references so that a value holding a quote or markup
// characters reads back as it was. A backslash that ends a value would join with the closing
// quote into the reader's escaped quote, and the reader drops the CR of every CR-LF pair, so
// both are written as character references.
const char BACKSLASH_REFERENCE[] = "&#92;";
const char CARRIAGE_RETURN_REFERENCE[] = "&#13;";

std::string EscapedAttributeValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        switch (value[i])
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += CARRIAGE_RETURN_REFERENCE; break;
        case '\\':
            // Only a final backslash can meet the closing quote. A quote inside the value is
            // written as a reference, so an inner backslash is never followed by a bare quote and
            // can stay as it is.
            if (i + 1 == value.size())
                out += BACKSLASH_REFERENCE;
            else
                out += '\\';
            break;
        default: out += value[i]; break;
        }
    }
    return out;
}

// Replaces each reference once, left to right, so that a replaced character is not read again.
void ReplaceReferences(std::string& text, const std::map<std::string, std::string>& entities,
                       bool attributeValue)
{
    // Kept apart from the entities because only attribute values are written with these two; in a
    // text part they stay as they stand.
    static const std::pair<std::string, char> attributeReferences[] = {
        {BACKSLASH_REFERENCE, '\\'},
        {CARRIAGE_RETURN_REFERENCE, '\r'},
    };
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        bool replaced = false;
        if (text[i] == '&')
        {
            for (const auto& [ref, character] : entities)
            {
                // Near the end of the text compare sees only the characters left, so a cut-off
                // reference does not match and nothing is read beyond the end.
                if (text.compare(i, ref.size(), ref) == 0)
                {
                    out += character;
                    // Skips the whole reference in the source. For example, &amp;lt; gives &lt;
                    // and is not turned into a single character by a second round.
                    i += ref.size();
                    replaced = true;
                    break;
                }
            }
            for (const auto& [ref, character] : attributeReferences)
            {
                // Also ends the loop after a match, since i has then moved past the reference.
                if (replaced || !attributeValue)
                    break;
                if (text.compare(i, ref.size(), ref) == 0)
                {
                    out += character;
                    i += ref.size();
                    replaced = true;
                }
            }
        }
        // An ampersand that starts no known reference is copied like any other character.
        if (!replaced)
            out += text[i++];
    }
    text = std::move(out);
}
} // namespace

CXXMLFile::CElement::~CElement()
{
    // Takes the subtree apart level by level instead of letting each element destroy its own
    // children, so the depth of the tree never reaches the stack.
    std::vector<std::unique_ptr<CElementPart>> pending = std::move(m_children);
    while (!pending.empty())
    {
        // Taken off the list before its children are added. Once they have moved to the list, the
        // part is destroyed childless at the end of this pass, so its own destructor has nothing
        // to descend into.
        std::unique_ptr<CElementPart> part = std::move(pending.back());
        pending.pop_back();
        if (part && part->m_kind == ELEMENT_PART)
        {
            auto& children = static_cast<CElement*>(part.get())->m_children;
            try
            {
                // With the room made here the push_backs below cannot throw; an exception leaving
                // a destructor would end the program.
                pending.reserve(pending.size() + children.size());
            }
            catch (const std::bad_alloc&)
            {
                // No memory for the work list: this element takes its own children apart,
                // one level deeper on the stack, rather than ending the program.
                continue;
            }
            for (auto& child : children)
                pending.push_back(std::move(child));
            children.clear();
        }
    }
}

CXXMLFile::CXXMLFile()
{
    GetRoot();
    InitEntities();
    // The key must be lower case, as IsEmptyTag lowers the name before it looks it up. Such a tag
    // needs no closing tag when parsed and is written without a slash when it has no children.
    m_emptyTags["br"] = "";
}

CXXMLFile::~CXXMLFile() = default;

void CXXMLFile::InitEntities()
{
    // Read in both directions: Unescape goes from reference to character, Escape from character to
    // reference.
    m_entities = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&apos;", "'"}, {"&amp;", "&"}};
}

// Creates the root on demand, so it returns a usable element also after Parse has reset the tree.
CXXMLFile::CElement* CXXMLFile::GetRoot()
{
    if (!m_pRoot)
    {
        m_pRoot = std::make_unique<CElement>();
        m_pRoot->m_text = ROOT_NAME;
    }
    return m_pRoot.get();
}

// FALSE for null as well, so callers can use it as null check and kind check before the
// static_cast.
BOOL CXXMLFile::IsElement(const CElementPart* pPart)
{
    return pPart && pPart->m_kind == ELEMENT_PART;
}

CXXMLFile::CElement* CXXMLFile::AsElement(CElementPart* pPart)
{
    return IsElement(pPart) ? static_cast<CElement*>(pPart) : nullptr;
}

// The result points into the element itself and lasts no longer than the attribute does there.
const std::string* CXXMLFile::FindAttribute(const CElement* pElement, const std::string& name)
{
    if (!pElement)
        return nullptr;
    auto it = pElement->m_attributes.find(name);
    return it == pElement->m_attributes.end() ? nullptr : &it->second;
}

CXXMLFile::CElement* CXXMLFile::AddElement(CElementPart* pParent)
{
    if (!IsElement(pParent))
        return nullptr;
    auto* parent = static_cast<CElement*>(pParent);
    auto element = std::make_unique<CElement>();
    element->m_pParent = parent;
    // Taken before the pointer moves into the list. The element stays at this address even when
    // the list grows, so callers may keep it while the element remains in the tree.
    CElement* added = element.get();
    parent->m_children.push_back(std::move(element));
    return added;
}

CXXMLFile::CElement* CXXMLFile::AddElement(CElementPart* pParent, const std::string& name)
{
    CElement* added = AddElement(pParent);
    // When the parent is null or no element, added is null; SetElementName ignores that and the
    // caller gets null.
    SetElementName(added, name);
    return added;
}

void CXXMLFile::SetElementName(CElementPart* pPart, const std::string& name)
{
    if (pPart)
        pPart->m_text = name;
}

BOOL CXXMLFile::RemoveElementPart(CElementPart* pParent, CElementPart* pChild)
{
    if (!pChild || !IsElement(pParent))
        return FALSE;
    auto& children = static_cast<CElement*>(pParent)->m_children;
    // Compares addresses among the direct children only; a part deeper in the tree is not found
    // and gives FALSE.
    auto it = std::find_if(children.begin(), children.end(),
                           [pChild](const std::unique_ptr<CElementPart>& part) { return part.get() == pChild; });
    if (it == children.end())
        return FALSE;
    // Held until the return, so that the part and its subtree are destroyed after the list has
    // closed the gap. Pointers to them are invalid afterwards.
    std::unique_ptr<CElementPart> removed = std::move(*it);
    children.erase(it);
    return TRUE;
}

void CXXMLFile::Escape(std::string& text) const
{
    // Built aside in one pass, so that the ampersand of a reference just written is not escaped in
    // turn.
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        const std::string* reference = nullptr;
        for (const auto& [ref, character] : m_entities)
        {
            // Only entities that stand for a single character can be found from that character.
            if (character.size() == 1 && character[0] == c)
            {
                reference = &ref;
                break;
            }
        }
        if (reference)
            out += *reference;
        else
            out += c;
    }
    text = std::move(out);
}

void CXXMLFile::Unescape(std::string& text) const
{
    ReplaceReferences(text, m_entities, false);
}

void CXXMLFile::UnescapeAttributeValue(std::string& value) const
{
    ReplaceReferences(value, m_entities, true);
}

// Upper and lower case are alike here, unlike in the match of closing tags.
bool CXXMLFile::IsEmptyTag(const std::string& name) const
{
    return m_emptyTags.count(LowerAscii(name)) != 0;
}

// The format must take exactly one int, the line.
void CXXMLFile::AddMessage(const char* format, int line)
{
    m_messages.push_back(FormatString(format, line));
}

BOOL CXXMLFile::WriteText(std::string* pOut)
{
    m_messages.clear();
    if (!pOut)
        return FALSE;
    if (!m_pRoot)
    {
        m_messages.push_back("Error: NULL tree.");
        return FALSE;
    }
    if (m_pRoot->m_kind != ELEMENT_PART)
    {
        m_messages.push_back("Error: tree root is not an Element.");
        return FALSE;
    }
    if (m_pRoot->m_text != ROOT_NAME)
    {
        m_messages.push_back("Error: tree root is not named ?root?");
        return FALSE;
    }
    // Emptied only after the checks above, so a refused tree leaves the caller's text alone.
    pOut->clear();
    for (const auto& child : m_pRoot->m_children)
        WriteElementPart(*pOut, child.get(), 0, false);
    return TRUE;
}

void CXXMLFile::WriteAttributes(std::string& out, const CElement& element) const
{
    for (const auto& [name, value] : element.m_attributes)
    {
        out += ' ';
        out += name;
        out += "=\"";
        out += EscapedAttributeValue(value);
        out += '"';
    }
}

// Walks the subtree with a list of its own instead of recursion, so the depth of the tree does not
// load the call stack. writeStart writes a part, or the opening tag of an element with children,
// which then waits in open until its last child is done.
void CXXMLFile::WriteElementPart(std::string& out, const CElementPart* pPart, size_t depth, bool single) const
{
    // Elements whose children are being written, innermost last.
    struct Open
    {
        const CElement* element;
        size_t nextChild;
        size_t depth;
    };
    std::vector<Open> open;

    auto writeStart = [&](const CElementPart* part, size_t partDepth, bool partSingle) {
        if (!part)
            return;
        switch (part->m_kind)
        {
        case COMMENT_PART:
            LineStart(out, partDepth);
            out += "<!--";
            out += part->m_text;
            out += "-->";
            break;
        case TEXT_PART:
            if (!IsBlankText(part->m_text))
            {
                // A text that is the only child follows the opening tag directly, since a break
                // and indent would become part of it when read back.
                if (!partSingle)
                    LineStart(out, partDepth);
                std::string escaped = part->m_text;
                Escape(escaped);
                out += escaped;
            }
            break;
        case ELEMENT_PART:
        {
            const auto* element = static_cast<const CElement*>(part);
            LineStart(out, partDepth);
            out += '<';
            out += element->m_text;
            WriteAttributes(out, *element);
            if (!element->m_children.empty())
            {
                out += '>';
                // Only elements with children are entered here; the others are complete once their
                // tag is written.
                open.push_back({element, 0, partDepth});
            }
            else if (IsEmptyTag(element->m_text))
                out += '>';
            else
                out += "/>";
            break;
        }
        default: break;
        }
    };

    writeStart(pPart, depth, single);
    while (!open.empty())
    {
        // Element and depth are copied out because writeStart may add to open, which can move its
        // entries.
        const CElement* element = open.back().element;
        const auto& children = element->m_children;
        const size_t elementDepth = open.back().depth;
        if (open.back().nextChild < children.size())
        {
            // The index moves on before the child is written, so that the walk resumes at the next
            // sibling once the child's own entry is gone.
            const CElementPart* child = children[open.back().nextChild++].get();
            writeStart(child, elementDepth + 1, children.size() == 1);
            continue;
        }
        // Matches the rule for a single text: an element a holding only the text x comes out on
        // one line. A single child element still starts its own line, but the closing tag follows
        // it directly.
        if (children.size() != 1)
            LineStart(out, elementDepth);
        out += "</";
        out += element->m_text;
        out += '>';
        open.pop_back();
    }
}

BOOL CXXMLFile::Parse(const char* pText)
{
    if (!pText)
    {
        // The old tree goes here too, so after a failure the caller finds an empty root and not
        // the previous document.
        m_pRoot.reset();
        GetRoot();
        m_messages.clear();
        m_messages.push_back("Error: File not found.");
        return FALSE;
    }
    return Parse(std::string(pText));
}

// Goes through the text once, from one opening bracket to the next, adding parts to the element in
// open. Malformed input ends it with FALSE, and the parts read so far stay in the tree; what is
// merely out of place adds a warning and parsing goes on.
BOOL CXXMLFile::Parse(const std::string& text)
{
    m_pRoot.reset();
    GetRoot();
    m_messages.clear();
    int line = 1;
    // An error ends the parse; its message names the line reached.
    const auto fail = [&](const char* format) {
        AddMessage(format, line);
        return FALSE;
    };

    std::string doc;
    try
    {
        doc.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Drops only a CR directly before an LF; a lone CR is kept. CR CR LF becomes CR LF,
            // since the copy is not looked at again.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            doc += text[i];
        }
    }
    catch (const std::bad_alloc&)
    {
        m_messages.push_back("Error: File not found.");
        return FALSE;
    }
    // An empty document is no error: the tree is just the root.
    if (doc.empty())
        return TRUE;

    const size_t end = doc.size();
    // The innermost element not yet closed. It starts at the root and becomes null when a closing
    // tag closes the root itself.
    CElement* open = m_pRoot.get();
    size_t pos = 0;
    while (pos < end)
    {
        const size_t lt = doc.find('<', pos);
        if (lt == std::string::npos)
        {
            // A line feed after the last tag is enough to come here; the result is still TRUE.
            AddMessage("Warning at line %i: There's some text before EOF, ignoring.", line);
            return TRUE;
        }
        if (lt > pos)
        {
            // White space between two tags also makes a text part here, so it counts among the
            // children of its element.
            std::string characters = doc.substr(pos, lt - pos);
            Unescape(characters);
            if (open)
            {
                // Counted first, because the string is moved into the part on the next line.
                line += CountLineFeeds(characters);
                auto part = std::make_unique<CText>(std::move(characters));
                part->m_pParent = open;
                open->m_children.push_back(std::move(part));
            }
            else
                AddMessage("Warning at line %i: No tag active but text found, must be at the start, ignoring.",
                           line);
        }
        // The checks below read the character after the bracket, so there must be one.
        if (lt + 1 == end)
            return fail("Error at line %i: Tag started buf EOF found.");

        if (doc.compare(lt + 1, 3, "!--") == 0)
        {
            // Four characters on, just past the comment's opening. The content is kept as it is,
            // with no references replaced, just as the writer puts it out unescaped.
            const size_t contentStart = lt + 4;
            const size_t close = doc.find("-->", contentStart);
            if (close == std::string::npos)
                return fail("Error at line %i: Comment tag unclosed.");
            std::string content = doc.substr(contentStart, close - contentStart);
            if (open)
            {
                line += CountLineFeeds(content);
                auto part = std::make_unique<CComment>(std::move(content));
                part->m_pParent = open;
                open->m_children.push_back(std::move(part));
            }
            else
                AddMessage("Warning at line %i: No tag active but text found, ignoring.", line);
            pos = close + 3;
            continue;
        }

        if (doc[lt + 1] == '?')
        {
            const size_t close = doc.find("?>", lt + 2);
            if (close == std::string::npos)
                return fail("Error at line %i: Tag <? unclosed.");
            // Skipped without a part in the tree, so an XML declaration is not there when the tree
            // is written again.
            pos = close + 2;
            continue;
        }

        if (doc[lt + 1] == '/')
        {
            const size_t close = doc.find('>', lt + 1);
            if (close == std::string::npos)
                return fail("Error at line %i: Tag unclosed.");
            // Trimmed so that white space before the closing bracket does not spoil the comparison
            // with the open name.
            const std::string name = Trimmed(doc, lt + 2, close);
            if (!open)
                return fail("Error at line %i: Closing tag when no tag???.");
            if (name != open->m_text)
                return fail("Error at line %i: Closing tag differs from open tag.");
            // For the root this gives null. Texts and comments then only cause warnings, a further
            // closing tag is an error, and a start tag goes back under the root.
            open = open->m_pParent;
            pos = close + 1;
            continue;
        }

        // A start tag.
        size_t p = lt + 1;
        while (p < end && IsTagSpace(doc[p]))
            ++p;
        if (p == end)
            return fail("Error at line %i: Unspected EOF.");
        // A slash ends the name as well, so that br directly followed by a slash and a bracket
        // gives the name br.
        const size_t nameEnd = doc.find_first_of(" \t\r\n/>", p);
        if (nameEnd == std::string::npos)
            return fail("Error at line %i: Unspected EOF.");
        // After a closing tag that named the root itself, further elements go to the root again
        // rather than nowhere.
        CElement* parent = open ? open : m_pRoot.get();
        auto created = std::make_unique<CElement>();
        CElement* element = created.get();
        element->m_text = doc.substr(p, nameEnd - p);
        element->m_pParent = parent;
        // Attached before its attributes are read, so an error inside the tag leaves the element
        // in the tree with the attributes read so far.
        parent->m_children.push_back(std::move(created));
        open = element;
        p = nameEnd;

        // Each pass either ends the tag or reads one attribute, leaving p just behind its closing
        // quote.
        for (;;)
        {
            while (p < end && IsTagSpace(doc[p]))
                ++p;
            if (p == end)
                return fail("Error at line %i: Unspected EOF.");
            if (doc[p] == '>')
            {
                // An empty tag takes no content, so the following parts belong to its parent
                // although no slash closed it.
                if (IsEmptyTag(element->m_text))
                    open = element->m_pParent;
                pos = p + 1;
                break;
            }
            if (doc.compare(p, 2, "/>") == 0)
            {
                open = element->m_pParent;
                pos = p + 2;
                break;
            }
            // The search for the value's start is not limited to this tag.
            const size_t equals = doc.find("=\"", p);
            if (equals == std::string::npos)
                return fail("Error at line %i: Unspected value form.");
            // Trimmed because white space may stand before the equals sign; the sign and the quote
            // themselves must be adjacent.
            std::string name = Trimmed(doc, p, equals);
            std::string value;
            size_t q = equals + 2;
            for (;;)
            {
                if (q >= end)
                    return fail("Error at line %i: Unspected EOF.");
                const char c = doc[q];
                if (c == '"')
                    break;
                // A backslash counts only before a quote, where the pair gives a plain quote and
                // the value goes on; before other characters it is kept.
                if (c == '\\' && q + 1 < end && doc[q + 1] == '"')
                {
                    value += '"';
                    q += 2;
                    continue;
                }
                value += c;
                ++q;
            }
            // Done after the closing quote has been found, so that a quote written as a reference
            // does not end the value early.
            UnescapeAttributeValue(value);
            // When a name occurs twice in a tag, the later value replaces the earlier one.
            element->m_attributes[std::move(name)] = std::move(value);
            p = q + 1;
        }
    }
    // Reached also while elements are still open; they stay in the tree as if closed.
    return TRUE;
}
