#pragma once
// The library's own small XML text file: a tree of elements, texts and comments under the pseudo
// root "?root?", written as indented text and parsed back with line-numbered messages. Command
// descriptions and journal transactions are written with it; it reads "Command" elements back.
//
// Neither the writer, the parser nor the tree's destruction recurse, so a document nested as
// deeply as its length allows cannot exhaust the stack.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/NonCopyable.h"
#include "platform/Types.h"

class CXXMLFile : private CNonCopyable
{
public:
    // The kinds of element part.
    enum : int32_t
    {
        ELEMENT_PART = 0,
        TEXT_PART = 1,
        COMMENT_PART = 2
    };

    class CElement;
    class CText;
    class CComment;

    class CElementPart : private CNonCopyable
    {
    public:
        virtual ~CElementPart() = default;

        CElement* m_pParent = nullptr; // the enclosing element, not owned; none for the root
        std::string m_text;            // an element's name, a text's characters, a comment's content
        const int32_t m_kind;

    private:
        // Only the three part classes below exist, so a part's kind always tells its class.
        explicit CElementPart(int32_t kind) : m_kind(kind) {}
        friend class CElement;
        friend class CText;
        friend class CComment;
    };

    class CElement : public CElementPart
    {
    public:
        CElement() : CElementPart(ELEMENT_PART) {}
        ~CElement() override;

        // Owned, in document order.
        std::vector<std::unique_ptr<CElementPart>> m_children;
        // Written in the map's order, that is by name, not in the order of setting.
        std::map<std::string, std::string> m_attributes;
    };

    class CText : public CElementPart
    {
    public:
        explicit CText(std::string text = {}) : CElementPart(TEXT_PART) { m_text = std::move(text); }
    };

    class CComment : public CElementPart
    {
    public:
        explicit CComment(std::string text = {}) : CElementPart(COMMENT_PART) { m_text = std::move(text); }
    };

    CXXMLFile();
    virtual ~CXXMLFile();

    // The pseudo root "?root?", created first when there is none.
    CElement* GetRoot();
    static BOOL IsElement(const CElementPart* pPart);
    // The part as an element, or null when it is none.
    static CElement* AsElement(CElementPart* pPart);
    // The value of the element's attribute, or null when the element has no such attribute.
    static const std::string* FindAttribute(const CElement* pElement, const std::string& name);
    // A new empty element appended as the parent's last child; null when the parent is no element.
    CElement* AddElement(CElementPart* pParent);
    // The same, named.
    CElement* AddElement(CElementPart* pParent, const std::string& name);
    void SetElementName(CElementPart* pPart, const std::string& name);
    // Deletes the child with its subtree; FALSE when it is not a child of the element given.
    BOOL RemoveElementPart(CElementPart* pParent, CElementPart* pChild);

    // The document text of the tree below the root; FALSE (and a message) without a proper root.
    BOOL WriteText(std::string* pOut);
    BOOL WriteText(std::string& out) { return WriteText(&out); }
    // Replaces the tree by the one read from the text. FALSE with an error message when the text
    // does not read; warnings keep the result TRUE. A null text cannot be taken.
    BOOL Parse(const std::string& text);
    BOOL Parse(const char* pText);

    // Text escaping with the entity table, in place.
    void Escape(std::string& text) const;
    void Unescape(std::string& text) const;

    // The messages of the last Parse or WriteText, in order.
    const std::vector<std::string>& GetMessages() const { return m_messages; }

private:
    void InitEntities();
    void WriteElementPart(std::string& out, const CElementPart* pPart, size_t depth, bool single) const;
    void WriteAttributes(std::string& out, const CElement& element) const;
    bool IsEmptyTag(const std::string& name) const;
    void UnescapeAttributeValue(std::string& value) const;
    void AddMessage(const char* format, int line);

    std::vector<std::string> m_messages;
    std::unique_ptr<CElement> m_pRoot;
    std::map<std::string, std::string> m_entities; // reference -> character
    std::map<std::string, std::string> m_emptyTags; // keys only: lower-case names
};
