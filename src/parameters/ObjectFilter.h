#pragma once
// CObjectFilter decides which entries of an object dictionary are visible. A filter that has read
// nothing shows every entry except those whose name begins with "Internal"; a filter document
// (an "ObjectFilter" element with "VisibleStructuredObject" and "VisibleObject" children) limits
// it to the listed structured indices and index/sub-index pairs. The lists only grow.

#include <string>
#include <vector>

#include "parameters/XmlParser.h"
#include "platform/Types.h"

class CObjectFilter : public XML_PARSER
{
public:
    CObjectFilter() = default;
    ~CObjectFilter() override = default;

    // Reads an "ObjectFilter" element of a document loaded into the filter.
    void OnElement() override;

    // FALSE for a name that begins with "Internal" in any case, unless internal objects are shown.
    BOOL IsNameVisible(const std::string& name) const;
    BOOL IsStructuredObjectVisible(const std::string& name, WORD index) const;
    BOOL IsObjectVisible(const std::string& name, WORD index, BYTE subIndex) const;

    // Hexadecimal texts; a text that does not convert adds nothing and leaves all visible.
    BOOL AddStructuredIndex(const std::string& indexText);
    BOOL AddObject(const std::string& indexText, const std::string& subIndexText);
    // hide 0 shows the internal objects.
    BOOL SetHideInternalObjects(BOOL hide);

private:
    BOOL m_allVisible = TRUE;
    BOOL m_showInternal = FALSE;
    std::string m_filterName;
    std::string m_filterDescription;
    std::vector<WORD> m_structuredIndices;
    std::vector<WORD> m_objectIndices;
    std::vector<BYTE> m_objectSubIndices;
};
