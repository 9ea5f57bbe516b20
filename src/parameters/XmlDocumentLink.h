#pragma once
// The document wrapper that a builder or a reader works on, the base of both: made and owned by
// it, or attached from outside and left to its owner. Neither copies nor moves, so the wrapper
// stays where the owner attached it.

#include <memory>

#include "parameters/XmlParser.h"

class CXmlDocumentLink
{
public:
    CXmlDocumentLink() : m_owned(std::make_unique<XML_PARSER>()), m_pDocument(m_owned.get()) {}
    CXmlDocumentLink(const CXmlDocumentLink&) = delete;
    CXmlDocumentLink& operator=(const CXmlDocumentLink&) = delete;

    // Lets go of the wrapper held so far (deleting it when owned) and holds the given one without
    // owning it; false when given none. The wrapper already held stays as it is.
    bool Attach(XML_PARSER* document)
    {
        if (document && document == m_pDocument)
            return true;
        m_owned.reset();
        m_pDocument = document;
        m_attached = TRUE;
        return document != nullptr;
    }

    XML_PARSER* Get() const { return m_pDocument; }

private:
    std::unique_ptr<XML_PARSER> m_owned;
    XML_PARSER* m_pDocument;
    BOOL m_attached = FALSE;
};
