#pragma once
// XML_PARSER: the library's one gateway to XML documents. It holds one document and a cursor on
// it: the current node, a description of that node (its tag text, name, text and attributes) and
// the path of tags above it. Readers move the cursor by element names and read attributes and
// text; writers append elements, attributes and text at the cursor. A load walks every node once
// and calls OnElement for each, which derived classes override to fill themselves.
//
// Names, values and texts cross the wrapper as narrow strings in Windows-1252; the document holds
// UTF-8. A null string counts as an empty one. A failure leaves its text in the last error,
// otherwise "Success". Operations called before a document exists, or refused by the document
// (an invalid name, a second root element), give false or an empty text.
//
// The XML declaration is the processing instruction "xml" in front of the root element: made
// from the declaration of a loaded text, edited by Set_Header, written as the document's only
// declaration. Files are UTF-8 without a byte-order mark.
//
// One thread at a time per wrapper; wrappers share nothing.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/NonCopyable.h"
#include "platform/Types.h"

class CFile;
struct _xmlDoc;
struct _xmlNode;

class XML_PARSER : private CNonCopyable
{
public:
    XML_PARSER();
    virtual ~XML_PARSER();

    // Called by the load walk for every node in document order, with the cursor on the node and
    // its description read. It may move the cursor; it has to leave the tag as it found it.
    virtual void OnElement();

    // A new, empty document object in place of the old one.
    bool Create_Instance();
    // A new empty document with a reset cursor.
    bool Clear_Document();
    // Parses the file (in the encoding its declaration names), walks it, cursor on the root.
    bool Load_From_Path(LPCSTR path);
    // Parses UTF-8 text (whatever its declaration names), walks it, cursor on the root. A parse
    // failure is reported by the result alone.
    bool Load_From_Text(const std::string& utf8Text);

    void Move_To_Root();
    bool Move_To_Parent();
    // The first child of that name ("#TEXT#" and "#CDATA#" name text and CDATA children).
    bool Move_To_Child(LPCSTR name);
    bool Move_To_Next(LPCSTR name);
    // The current node, to come back to it later with Move_To_Position (nodes stay while the
    // document lives); null before a document exists.
    _xmlNode* Get_Position() const { return m_current; }
    // The cursor on a node of this document, described as the moves there would have left it.
    bool Move_To_Position(_xmlNode* node);

    // Compares the tag text, brackets included ("<ObjectEntry>").
    bool Tag_Equals(LPCSTR tag) const;
    bool Is_At_Top() const;
    INT32 Get_Child_Count() const;
    bool Select_Attribute(LPCSTR name);
    const std::string& Get_Attribute_Value();
    const std::string& Get_TextValue();
    bool Set_TextValue(LPCSTR text);

    bool Add_Child_Element(LPCSTR name);
    bool Add_Text_Node(LPCSTR text);
    bool Put_Attribute(LPCSTR name, LPCSTR value);
    // Removes the first node the XPath expression selects. The node lives on until the document
    // goes, so a cursor left on it stays usable.
    bool Remove_Node(LPCSTR xpath);
    // The source's document transformed by the stylesheet's (XSLT 1.0), as UTF-8 text.
    bool Transform_Document(XML_PARSER* source, XML_PARSER* stylesheet, std::string& utf8Text);

    // Creates or edits the processing instruction of that target in front of the root element.
    bool Set_Header(LPCSTR target, LPCSTR name, LPCSTR value);
    // Appends a line feed and indentLevel tabs to the current element.
    void Add_Indent();
    void Increase_Indent() { ++m_indentLevel; }
    void Decrease_Indent() { --m_indentLevel; }
    // Indents the whole document with line feeds and tabs.
    bool Format_Document();
    bool Load_From_File(CFile* file);
    // Loads the file as Load_From_File does, but leaves the content of every element of that name
    // (without prefix) out of the tree and keeps the file's text for it, so that memory holds the
    // text in place of the content's nodes. The content is put in when it is wanted: for good as
    // soon as anything looks below such an element or at the whole document, or a piece at a time
    // through Enter_Piece. A document with a document type leaves nothing out.
    bool Load_From_File_Leaving_Out(CFile* file, LPCSTR name);
    // Puts piece n of the current element's left-out content in as its children (an element
    // without left-out content has its own content as piece 0); false past the last piece, or
    // when the piece does not parse. Leave_Piece takes the piece out again and frees it. The
    // cursor stays on the element; a piece is whole nodes of some tens of thousands of bytes of text.
    bool Enter_Piece(size_t piece);
    void Leave_Piece();
    // Indents, serialises and writes the document; the file is emptied first.
    bool Save_To_File(CFile* file);

    // The file's text as UTF-8, its declaration made a plain one; ill-formed bytes become U+FFFD.
    static bool Read_File_Text(CFile* file, std::string* utf8Text);
    static bool Write_File_Text(const std::string& utf8Text, CFile* file);
    // Whether a narrow text, set as an attribute's value or an element's text and written to a
    // file, reads back unchanged: XML holds no control character below 0x20 but tab, line feed
    // and carriage return (which are written as references), and the code page leaves five
    // bytes without a character.
    static bool Holds_Text(const std::string& text);
    // The document's text without formatting (UTF-8), as written to files.
    bool Get_Document_Text(std::string& utf8Text) const;

    const std::string& GetTag() const { return m_tag; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetNodeText() const { return m_nodeText; }
    const std::string& GetLastError() const { return m_lastError; }
    bool HasDocument() const { return m_document != nullptr; }

protected:
    std::string m_tag;
    std::string m_name;
    std::string m_path;
    std::string m_nodeText;
    _xmlDoc* m_document = nullptr;
    _xmlNode* m_root = nullptr;
    _xmlNode* m_current = nullptr;
    std::string m_lastError;
    const std::string m_successText;
    std::vector<std::string> m_attributeNames;
    std::vector<std::string> m_attributeValues;
    INT32 m_attributeIndex = -1;
    INT32 m_indentLevel = 0;

private:
    int Get_Node_Kind(const _xmlNode* node) const;
    void Read_Node_Info(const _xmlNode* node);
    // Takes the new node: appended below the current node (or as the root element) and made
    // current, or freed when it may not stand there.
    bool Append_Node(_xmlNode* node);
    void Walk_Node(_xmlNode* node);
    void Cut_Path();
    // The first node from `first` on along its siblings (instructions passed over) that bears
    // the name, made current; false, the current node's description read again, without one.
    bool Move_To_Named(_xmlNode* first, LPCSTR name);
    bool Load_Parsed(_xmlDoc* parsed, const std::string& text);
    void Free_Document();
    // The left-out content of the element, or of every element, put in for good.
    void Complete_Element(_xmlNode* element) const;
    void Complete_Document() const;

    bool Format_Node(_xmlNode* node, int& level);
    bool Indent_Before(_xmlNode* child, int level);
    bool Indent_End(_xmlNode* parent, int level);
    bool Reset_Indent(_xmlNode* text, int level);
    // A new indentation of the level linked at the element (before it, or as its last child), for
    // a level of 1 or more; false when the element, or the parent that takes the indentation, is
    // no element. Carries out Insert_Indent (before the element) and Append_Indent (as the
    // parent's last child).
    bool Link_Indent(_xmlNode* element, _xmlNode* parent, int level, void (*link)(_xmlNode*, _xmlNode*));
    bool Is_Indent_Text(const _xmlNode* node) const;
    _xmlNode* New_Indent(int level);
    // The declaration at the start of the text made a plain one.
    static void Fix_Declaration(std::string& text);

    // Nodes taken out of the document; freed with it.
    std::vector<_xmlNode*> m_removedNodes;
    // Walks under way: a document being walked is not replaced.
    int m_walking = 0;
    // What a load left out, with the text it is parsed from; null when nothing is left out.
    struct SLeftOutContent;
    mutable std::unique_ptr<SLeftOutContent> m_leftOut;
};
