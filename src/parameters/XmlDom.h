#pragma once
// What the document wrapper needs of libxml2 and libxslt, kept in one place so that the wrapper
// reads like the DOM it stands in for. Texts here are UTF-8, as libxml2 holds them.
//
// The DOM differs from libxml2's tree in a few points that these helpers settle:
// - Node names: "#text", "#cdata-section", "#comment", "#document", and "prefix:name".
// - Adjacent text nodes stay apart (libxml2's own add functions merge them and free the node
//   that was added).
// - Entity references and the document type are leaves: entities are never substituted, and
//   what libxml2 links below them belongs to the declarations.
// - An element's text is its descendant text.
// - Parsing reads nothing but the given bytes: no network, no DTD, no external entity, no
//   substitution; and no message of libxml2 or libxslt reaches stderr.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/tree.h>

namespace XmlDom
{
// Node kinds as the wrapper tells them apart.
enum : int
{
    KIND_NONE = 0,
    KIND_ELEMENT = 1, // elements, and every other node not named below
    KIND_TEXT = 3,
    KIND_CDATA = 4,
    KIND_PI = 7,
};

// While one lives, libxml2 and libxslt report nothing on this thread and load nothing from
// outside (external entities, DTDs, stylesheet imports and document()). The first one sets the
// libraries up for the process.
class CCallScope
{
public:
    CCallScope();
    ~CCallScope();
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;

private:
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
};

int Kind(const xmlNode* node);
bool IsElement(const xmlNode* node);
std::string Name(const xmlNode* node);
// Children as the wrapper sees them (none below entity references and the document type).
xmlNode* FirstChild(const xmlNode* node);
xmlNode* LastChild(const xmlNode* node);
// A text's, CDATA section's, comment's or instruction's content; an element's or document's
// descendant text.
std::string Text(const xmlNode* node);
// The content of a text, CDATA section or instruction.
void SetContent(xmlNode* node, const std::string& text);

// The element's attributes in order, namespace declarations first, with their values.
template <class Visit>
void ForEachAttribute(const xmlNode* element, Visit visit);
std::string AttributeValue(const xmlAttr* attribute);
// Sets or adds the attribute; a namespace declaration of the element is changed in place.
bool SetAttribute(xmlNode* element, const std::string& name, const std::string& value);

// Whether the DOM lets a node of that kind become the parent's child.
bool MayAppend(const xmlNode* parent, const xmlNode* child);
void LinkLastChild(xmlNode* parent, xmlNode* node);
void LinkBefore(xmlNode* next, xmlNode* node);
// Puts the node in the place of old, which is left unlinked.
void Replace(xmlNode* old, xmlNode* node);

// White space as XML counts it.
bool IsBlank(char c);
bool IsValidName(const std::string& name);
bool IsValidTarget(const std::string& target);

// The document parsed from the bytes, or null. With asUtf8 the bytes are UTF-8 whatever their
// declaration names.
xmlDoc* Parse(std::string_view bytes, bool asUtf8);
// Content left out of a document at its parse: the element whose content it is, and where that
// content lies in the parsed text, in pieces of whole nodes of about a chosen size each.
struct SLeftOut
{
    xmlNode* element;
    std::vector<std::pair<size_t, size_t>> pieces; // offset and length in the text
};
// As Parse with asUtf8, but the content of every element of that name (without prefix) is left
// out of the tree and its pieces recorded, for ParsePiece to put in later. A document with a
// document type leaves nothing out: its entities would not reach a piece.
xmlDoc* ParseLeavingOut(std::string_view utf8Text, const char* name, size_t pieceSize, std::vector<SLeftOut>* leftOut);
// The nodes of the text, content of the element's kind at the element's place, appended to the
// element's children; false when they do not parse there.
bool ParsePiece(xmlNode* element, std::string_view utf8Text);

// The data of the XML declaration at the start of the text, without its delimiters and outer
// blanks; false when the text does not begin with one (a UTF-8 byte-order mark may precede it).
bool DeclarationData(std::string_view text, std::string* data);
// The document's XML declaration node, the "xml" instruction in front of everything; or null.
xmlNode* Declaration(xmlDoc* document);

// The document as text, without formatting; the declaration is the "xml" instruction's.
bool Serialize(xmlDoc* document, std::string* text);
// The first node in document order that the XPath expression selects, or null.
xmlNode* SelectFirstNode(xmlDoc* document, const std::string& expression);
// The source transformed by the stylesheet (XSLT 1.0), as UTF-8 text.
bool Transform(xmlDoc* source, xmlDoc* stylesheet, std::string* text);

template <class Visit>
void ForEachAttribute(const xmlNode* element, Visit visit)
{
    if (!IsElement(element))
        return;
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next)
    {
        std::string name = "xmlns";
        if (ns->prefix)
            name.append(":").append(reinterpret_cast<const char*>(ns->prefix));
        visit(name, std::string(ns->href ? reinterpret_cast<const char*>(ns->href) : ""));
    }
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
        visit(Name(reinterpret_cast<const xmlNode*>(attribute)), AttributeValue(attribute));
}
} // namespace XmlDom
