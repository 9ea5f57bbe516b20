#include "parameters/XmlDom.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace XmlDom
{
namespace
{
const xmlChar* X(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string S(const xmlChar* text)
{
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Scopes open on this thread. Outside them the process's own handlers of libxml2 and libxslt
// (a host may use the libraries too) keep working as before.
thread_local int t_scopes = 0;

xmlExternalEntityLoader g_hostLoader = nullptr;
xmlGenericErrorFunc g_hostXsltError = nullptr;
void* g_hostXsltErrorContext = nullptr;

void Silent(void*, const char*, ...)
{
}

void SilentStructured(void*, xmlErrorPtr)
{
}

xmlParserInputPtr RefuseExternalLoad(const char* url, const char* id, xmlParserCtxtPtr context)
{
    if (t_scopes > 0)
        return nullptr;
    return g_hostLoader ? g_hostLoader(url, id, context) : nullptr;
}

// libxslt's message handler is one for the process, not one per thread.
void XsltMessage(void* context, const char* format, ...)
{
    if (t_scopes > 0 || !g_hostXsltError)
        return;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_hostXsltError(g_hostXsltErrorContext, "%s", text);
}

void SetUpLibraries()
{
    xmlInitParser();
    xsltInit();
    g_hostLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(RefuseExternalLoad);
    g_hostXsltError = xsltGenericError;
    g_hostXsltErrorContext = xsltGenericErrorContext;
    xsltSetGenericErrorFunc(nullptr, XsltMessage);
}
// libxml2 builds a document in about ten times the bytes of its text, and does not survive
// every allocation that fails half-way (a 32-bit host runs out of address space long before
// a 64-bit one). So a large text is parsed only when sixteen times its size can be had, taken
// in pieces, as the parser takes it, and given back at once (untouched, it costs no memory).
// Small texts cannot come near the limit of any process.
constexpr size_t k_ParseMemoryFactor = 16;
constexpr size_t k_ParseMemoryCheckedFrom = size_t(1) << 20;
constexpr size_t k_ParseMemoryPiece = size_t(32) << 20;

// Deliberately absent: XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR,
// XML_PARSE_XINCLUDE, XML_PARSE_HUGE (its limits stay), XML_PARSE_NOBLANKS (blanks are kept).
constexpr int k_Utf8ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;

bool IsParseMemoryAvailable(size_t textSize)
{
    if (textSize < k_ParseMemoryCheckedFrom)
        return true;
    if (textSize > SIZE_MAX / k_ParseMemoryFactor)
        return false;
    const size_t needed = textSize * k_ParseMemoryFactor;
    std::vector<void*> pieces;
    bool available = true;
    try
    {
        pieces.reserve(needed / k_ParseMemoryPiece + 1);
        for (size_t taken = 0; taken < needed; taken += k_ParseMemoryPiece)
        {
            void* piece = std::malloc(std::min(k_ParseMemoryPiece, needed - taken));
            if (!piece)
            {
                available = false;
                break;
            }
            pieces.push_back(piece);
        }
    }
    catch (const std::bad_alloc&)
    {
        available = false;
    }
    for (void* piece : pieces)
        std::free(piece);
    return available;
}
} // namespace

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

CCallScope::CCallScope()
{
    static std::once_flag once;
    std::call_once(once, SetUpLibraries);
    ++t_scopes;
    m_generic = xmlGenericError;
    m_genericContext = xmlGenericErrorContext;
    m_structured = xmlStructuredError;
    m_structuredContext = xmlStructuredErrorContext;
    xmlSetGenericErrorFunc(nullptr, Silent);
    xmlSetStructuredErrorFunc(nullptr, SilentStructured);
}

CCallScope::~CCallScope()
{
    xmlSetGenericErrorFunc(m_genericContext, m_generic);
    xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
    --t_scopes;
}

int Kind(const xmlNode* node)
{
    if (!node)
        return KIND_NONE;
    switch (node->type)
    {
    case XML_TEXT_NODE:
        return KIND_TEXT;
    case XML_CDATA_SECTION_NODE:
        return KIND_CDATA;
    case XML_PI_NODE:
        return KIND_PI;
    default:
        return KIND_ELEMENT;
    }
}

bool IsElement(const xmlNode* node)
{
    return node && node->type == XML_ELEMENT_NODE;
}

std::string Name(const xmlNode* node)
{
    if (!node)
        return {};
    switch (node->type)
    {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        if (node->ns && node->ns->prefix)
            return S(node->ns->prefix).append(":").append(S(node->name));
        return S(node->name);
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    default:
        return S(node->name);
    }
}

xmlNode* FirstChild(const xmlNode* node)
{
    if (!node)
        return nullptr;
    switch (node->type)
    {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        return node->children;
    default:
        return nullptr;
    }
}

xmlNode* LastChild(const xmlNode* node)
{
    return FirstChild(node) ? node->last : nullptr;
}

std::string Text(const xmlNode* node)
{
    if (!node)
        return {};
    switch (node->type)
    {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return S(node->content);
    default:
        break;
    }
    // Without recursion: a built document may nest deeper than a stack would like.
    std::string text;
    const xmlNode* n = FirstChild(node);
    while (n)
    {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)
            text += S(n->content);
        if (const xmlNode* child = FirstChild(n))
        {
            n = child;
            continue;
        }
        while (n != node && !n->next)
            n = n->parent;
        if (n == node)
            break;
        n = n->next;
    }
    return text;
}

void SetContent(xmlNode* node, const std::string& text)
{
    xmlNodeSetContent(node, X(text));
}

std::string AttributeValue(const xmlAttr* attribute)
{
    std::string value;
    for (const xmlNode* part = attribute ? attribute->children : nullptr; part; part = part->next)
    {
        if (part->type == XML_TEXT_NODE)
            value += S(part->content);
        else if (part->type == XML_ENTITY_REF_NODE)
        {
            // Not substituted, as in element content.
            value += '&';
            value += S(part->name);
            value += ';';
        }
    }
    return value;
}

bool SetAttribute(xmlNode* element, const std::string& name, const std::string& value)
{
    if (!IsElement(element))
        return false;
    if (name == "xmlns" || name.compare(0, 6, "xmlns:") == 0)
    {
        // A declaration read from a document is no attribute in libxml2's tree; a second one of
        // the same name would make the document unreadable.
        const std::string prefix = name.size() > 6 ? name.substr(6) : std::string();
        for (xmlNs* ns = element->nsDef; ns; ns = ns->next)
        {
            if (S(ns->prefix) == prefix && (ns->prefix != nullptr) == (name.size() > 6))
            {
                xmlFree(const_cast<xmlChar*>(ns->href));
                ns->href = xmlStrdup(X(value));
                return ns->href != nullptr;
            }
        }
    }
    return xmlSetProp(element, X(name), X(value)) != nullptr;
}

bool MayAppend(const xmlNode* parent, const xmlNode* child)
{
    if (!parent || !child)
        return false;
    if (parent->type == XML_ELEMENT_NODE)
    {
        switch (child->type)
        {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
        case XML_ENTITY_REF_NODE:
            return true;
        default:
            return false;
        }
    }
    if (parent->type == XML_DOCUMENT_NODE)
    {
        if (child->type == XML_ELEMENT_NODE)
            return xmlDocGetRootElement(reinterpret_cast<const xmlDoc*>(parent)) == nullptr;
        return child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE;
    }
    return false;
}

void LinkLastChild(xmlNode* parent, xmlNode* node)
{
    node->parent = parent;
    node->next = nullptr;
    node->prev = parent->last;
    if (parent->last)
        parent->last->next = node;
    else
        parent->children = node;
    parent->last = node;
}

void LinkBefore(xmlNode* next, xmlNode* node)
{
    xmlNode* parent = next->parent;
    node->parent = parent;
    node->next = next;
    node->prev = next->prev;
    if (next->prev)
        next->prev->next = node;
    else if (parent)
        parent->children = node;
    next->prev = node;
}

void Replace(xmlNode* old, xmlNode* node)
{
    xmlNode* parent = old->parent;
    node->parent = parent;
    node->prev = old->prev;
    node->next = old->next;
    if (old->prev)
        old->prev->next = node;
    else if (parent)
        parent->children = node;
    if (old->next)
        old->next->prev = node;
    else if (parent)
        parent->last = node;
    old->parent = old->prev = old->next = nullptr;
}

bool IsValidName(const std::string& name)
{
    return !name.empty() && xmlValidateQName(X(name), 0) == 0;
}

bool IsValidTarget(const std::string& target)
{
    return !target.empty() && xmlValidateName(X(target), 0) == 0;
}

xmlDoc* Parse(std::string_view bytes, bool asUtf8)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX) || !IsParseMemoryAvailable(bytes.size()))
        return nullptr;
    CCallScope scope;
    const int options = asUtf8 ? k_Utf8ParseOptions : k_Utf8ParseOptions & ~XML_PARSE_IGNORE_ENC;
    return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, asUtf8 ? "UTF-8" : nullptr,
                         options);
}

namespace
{
// The tree builder's own handlers, with the nodes below a left-out element passed over and the
// places of its content taken down.
struct SLeavingOut
{
    std::string_view text;
    const char* name;
    size_t pieceSize;
    std::vector<SLeftOut>* leftOut;
    xmlSAXHandler builder;
    bool documentType = false;
    bool failed = false;
    // Within a left-out element: how deep below its children the parse is, and where the piece
    // being taken down began.
    bool inside = false;
    int depth = 0;
    size_t pieceStart = 0;
};

SLeavingOut& LeavingOutOf(void* context)
{
    return *static_cast<SLeavingOut*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// Where the parse stands in the text: no encoding converts it, so the input is the text itself.
size_t TextOffset(void* context)
{
    return static_cast<size_t>(xmlByteConsumed(static_cast<xmlParserCtxtPtr>(context)));
}

void TakePiece(SLeavingOut& state, size_t end, bool last)
{
    if (end > state.pieceStart && (last || end - state.pieceStart >= state.pieceSize))
    {
        state.leftOut->back().pieces.emplace_back(state.pieceStart, end - state.pieceStart);
        state.pieceStart = end;
    }
}

void LeftOutStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int namespaces,
                  const xmlChar** declarations, int attributes, int defaulted, const xmlChar** values)
{
    SLeavingOut& state = LeavingOutOf(context);
    if (state.inside)
    {
        ++state.depth;
        return;
    }
    state.builder.startElementNs(context, localName, prefix, uri, namespaces, declarations, attributes, defaulted,
                                 values);
    const auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (state.documentType || prefix || parser->inputNr != 1 ||
        std::strcmp(reinterpret_cast<const char*>(localName), state.name) != 0)
        return;
    // The element the builder made is the current node.
    if (!parser->node || parser->node->type != XML_ELEMENT_NODE || !xmlStrEqual(parser->node->name, localName))
        return;
    // The start tag ends at its ">"; an empty element ("/>") has nothing to leave out.
    if (*parser->input->cur != '>')
        return;
    state.inside = true;
    state.depth = 0;
    state.pieceStart = TextOffset(context) + 1;
    state.leftOut->push_back({parser->node, {}});
}

void LeftOutEnd(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
{
    SLeavingOut& state = LeavingOutOf(context);
    if (state.inside)
    {
        if (state.depth > 0)
        {
            // A piece ends after a child element of the left-out one.
            if (--state.depth == 0)
                TakePiece(state, TextOffset(context), false);
            return;
        }
        // The element's own end tag, "</" name, blanks and ">", ends at the offset.
        size_t at = TextOffset(context);
        const size_t nameLength = std::strlen(reinterpret_cast<const char*>(localName));
        if (at == 0 || at > state.text.size() || state.text[at - 1] != '>')
            state.failed = true;
        else
        {
            --at;
            while (at > 0 && IsBlank(state.text[at - 1]))
                --at;
            if (at < nameLength + 2 || state.text.compare(at - nameLength - 2, 2, "</") != 0)
                state.failed = true;
            else
                TakePiece(state, at - nameLength - 2, true);
        }
        state.inside = false;
    }
    state.builder.endElementNs(context, localName, prefix, uri);
}

// The builder's own handler, unless the parse is within a left-out element.
template <auto Handler, class... Arguments>
void UnlessLeftOut(void* context, Arguments... arguments)
{
    SLeavingOut& state = LeavingOutOf(context);
    if (!state.inside)
        (state.builder.*Handler)(context, arguments...);
}

void LeftOutDocumentType(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    LeavingOutOf(context).documentType = true;
    LeavingOutOf(context).builder.internalSubset(context, name, externalId, systemId);
}
} // namespace

xmlDoc* ParseLeavingOut(std::string_view utf8Text, const char* name, size_t pieceSize, std::vector<SLeftOut>* leftOut)
{
    leftOut->clear();
    if (utf8Text.empty() || utf8Text.size() > static_cast<size_t>(INT_MAX) ||
        !IsParseMemoryAvailable(utf8Text.size()))
        return nullptr;
    CCallScope scope;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    SLeavingOut state{utf8Text, name, pieceSize, leftOut, *parser->sax};
    parser->sax->startElementNs = LeftOutStart;
    parser->sax->endElementNs = LeftOutEnd;
    // Blanks too go to the text handler: the parser tells them apart only where the two differ.
    parser->sax->characters = UnlessLeftOut<&xmlSAXHandler::characters, const xmlChar*, int>;
    parser->sax->ignorableWhitespace = parser->sax->characters;
    parser->sax->cdataBlock = UnlessLeftOut<&xmlSAXHandler::cdataBlock, const xmlChar*, int>;
    parser->sax->comment = UnlessLeftOut<&xmlSAXHandler::comment, const xmlChar*>;
    parser->sax->processingInstruction = UnlessLeftOut<&xmlSAXHandler::processingInstruction, const xmlChar*, const xmlChar*>;
    parser->sax->reference = UnlessLeftOut<&xmlSAXHandler::reference, const xmlChar*>;
    parser->sax->internalSubset = LeftOutDocumentType;
    parser->_private = &state;
    // The text is read as UTF-8 without a conversion, so that the parse's offsets are the text's.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(utf8Text.data(), static_cast<int>(utf8Text.size()), XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr input = buffer ? xmlNewIOInputStream(parser, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
    if (!input)
    {
        if (buffer)
            xmlFreeParserInputBuffer(buffer);
        xmlFreeParserCtxt(parser);
        return nullptr;
    }
    inputPush(parser, input);
    xmlCtxtUseOptions(parser, k_Utf8ParseOptions);
    xmlParseDocument(parser);
    xmlDoc* document = parser->myDoc;
    parser->myDoc = nullptr;
    const bool parsed = parser->wellFormed && !state.failed && !state.inside && document;
    xmlFreeParserCtxt(parser);
    if (!parsed)
    {
        xmlFreeDoc(document);
        leftOut->clear();
        return nullptr;
    }
    // As a parse of UTF-8 named so gives it.
    if (!document->encoding)
        document->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    return document;
}

bool ParsePiece(xmlNode* element, std::string_view utf8Text)
{
    if (!element || utf8Text.empty() || utf8Text.size() > static_cast<size_t>(INT_MAX))
        return false;
    CCallScope scope;
    xmlNode* nodes = nullptr;
    if (xmlParseInNodeContext(element, utf8Text.data(), static_cast<int>(utf8Text.size()), k_Utf8ParseOptions,
                              &nodes) != XML_ERR_OK)
    {
        xmlFreeNodeList(nodes);
        return false;
    }
    // Linked one by one: adjacent texts stay apart, as in a parsed tree.
    for (xmlNode* node = nodes; node;)
    {
        xmlNode* next = node->next;
        LinkLastChild(element, node);
        node = next;
    }
    return true;
}

bool DeclarationData(std::string_view text, std::string* data)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !IsBlank(text[5]))
        return false;
    const size_t end = text.find("?>");
    if (end == std::string_view::npos)
        return false;
    size_t first = 6;
    size_t last = end;
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    *data = std::string(text.substr(first, last - first));
    return true;
}

xmlNode* Declaration(xmlDoc* document)
{
    xmlNode* first = document ? document->children : nullptr;
    if (first && first->type == XML_PI_NODE && first->name && std::strcmp(reinterpret_cast<const char*>(first->name), "xml") == 0)
        return first;
    return nullptr;
}

bool Serialize(xmlDoc* document, std::string* text)
{
    if (!document || !text)
        return false;
    CCallScope scope;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return false;
    // libxml2 writes its own declaration from the document's fields; the "xml" instruction is the
    // declaration here. UTF-8 keeps every character as it is instead of as a reference.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    bool ok = save != nullptr;
    if (save)
    {
        ok = xmlSaveDoc(save, document) >= 0;
        ok = xmlSaveClose(save) >= 0 && ok;
    }
    if (ok)
        text->assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return ok;
}

xmlNode* SelectFirstNode(xmlDoc* document, const std::string& expression)
{
    if (!document)
        return nullptr;
    CCallScope scope;
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    if (!context)
        return nullptr;
    xmlNode* node = nullptr;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expression), context);
    if (result && result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0)
    {
        node = result->nodesetval->nodeTab[0];
        // A namespace node of a node set is a copied declaration, not a node of the tree.
        if (node->type == XML_NAMESPACE_DECL)
            node = nullptr;
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return node;
}

bool Transform(xmlDoc* source, xmlDoc* stylesheet, std::string* text)
{
    if (!source || !stylesheet || !text)
        return false;
    CCallScope scope;
    // libxslt takes the stylesheet's document for its own and changes it: it gets a copy. The
    // declarations are no nodes for the transformation.
    xmlDoc* copy = xmlCopyDoc(stylesheet, 1);
    if (!copy)
        return false;
    if (xmlNode* declaration = Declaration(copy))
    {
        xmlUnlinkNode(declaration);
        xmlFreeNode(declaration);
    }
    xsltStylesheetPtr style = xsltParseStylesheetDoc(copy);
    if (!style)
    {
        xmlFreeDoc(copy);
        return false;
    }
    // The result is text for the caller, always UTF-8 whatever xsl:output names.
    xmlFree(style->encoding);
    style->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));

    bool ok = false;
    xsltSecurityPrefsPtr security = xsltNewSecurityPrefs();
    xsltTransformContextPtr context = xsltNewTransformContext(style, source);
    if (security && context)
    {
        for (const xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE,
                                                XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                                XSLT_SECPREF_WRITE_NETWORK})
            xsltSetSecurityPrefs(security, option, xsltSecurityForbid);
        xsltSetCtxtSecurityPrefs(security, context);
        xsltSetTransformErrorFunc(context, nullptr, Silent);

        xmlNode* declaration = Declaration(source);
        xmlNode* afterDeclaration = declaration ? declaration->next : nullptr;
        if (declaration)
            xmlUnlinkNode(declaration);
        xmlDoc* result = xsltApplyStylesheetUser(style, source, nullptr, nullptr, nullptr, context);
        if (declaration)
        {
            if (afterDeclaration)
                LinkBefore(afterDeclaration, declaration);
            else
                LinkLastChild(reinterpret_cast<xmlNode*>(source), declaration);
        }
        if (result && context->state == XSLT_STATE_OK)
        {
            xmlChar* bytes = nullptr;
            int length = 0;
            if (xsltSaveResultToString(&bytes, &length, result, style) == 0)
            {
                text->assign(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? static_cast<size_t>(length) : 0);
                ok = true;
            }
            xmlFree(bytes);
        }
        xmlFreeDoc(result);
    }
    if (context)
        xsltFreeTransformContext(context);
    if (security)
        xsltFreeSecurityPrefs(security);
    xsltFreeStylesheet(style);
    return ok;
}
} // namespace XmlDom
