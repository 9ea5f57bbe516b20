/*
 * Answers whether an entry of an object dictionary may be shown, first by its name and then by
 * lists filled by callers or from a filter document. The lists count only once an index or a pair
 * has been added or a document has given a filter name. Both lists share that switch, so adding
 * one structured index also hides every object whose index and sub-index pair is not listed.
 */
#include "parameters/ObjectFilter.h"

#include "core/DataConversion.h"
#include "core/TextMatch.h"
#include "parameters/XmlAttribute.h"

namespace
{
constexpr char k_InternalPrefix[] = "Internal";
// sizeof counts the terminating zero: 9 - 1 = 8.
constexpr size_t k_InternalPrefixLength = sizeof(k_InternalPrefix) - 1;
} // namespace

BOOL CObjectFilter::IsNameVisible(const std::string& name) const
{
    if (m_showInternal)
        return TRUE;
    // Only the first eight characters count: "InternalSpeed" is hidden, "Intern" is not.
    if (name.size() >= k_InternalPrefixLength &&
        EqualNoCase(std::string_view(name).substr(0, k_InternalPrefixLength), k_InternalPrefix))
        return FALSE;
    return TRUE;
}

BOOL CObjectFilter::IsStructuredObjectVisible(const std::string& name, WORD index) const
{
    // The name decides first: a listed index stays hidden while its name counts as internal.
    if (!IsNameVisible(name))
        return FALSE;
    if (m_allVisible)
        return TRUE;
    for (WORD listed : m_structuredIndices)
        if (listed == index)
            return TRUE;
    return FALSE;
}

BOOL CObjectFilter::IsObjectVisible(const std::string& name, WORD index, BYTE subIndex) const
{
    if (!IsNameVisible(name))
        return FALSE;
    if (m_allVisible)
        return TRUE;
    // The two vectors form one list of pairs, read at the same i, so they must stay equally long.
    for (size_t i = 0; i < m_objectIndices.size(); ++i)
        if (m_objectIndices[i] == index && m_objectSubIndices[i] == subIndex)
            return TRUE;
    return FALSE;
}

BOOL CObjectFilter::AddStructuredIndex(const std::string& indexText)
{
    WORD index = 0;
    if (!CDataConversionHelper().HexStringToUInt16(indexText, &index, FALSE))
        return FALSE;
    m_allVisible = FALSE;
    m_structuredIndices.push_back(index);
    return TRUE;
}

BOOL CObjectFilter::AddObject(const std::string& indexText, const std::string& subIndexText)
{
    CDataConversionHelper conversion;
    WORD index = 0;
    BYTE subIndex = 0;
    // Both texts convert before anything changes, so a bad sub-index leaves no index without its
    // partner.
    if (!conversion.HexStringToUInt16(indexText, &index, FALSE) ||
        !conversion.HexStringToUInt8(subIndexText, &subIndex, FALSE))
        return FALSE;
    m_allVisible = FALSE;
    m_objectIndices.push_back(index);
    m_objectSubIndices.push_back(subIndex);
    return TRUE;
}

BOOL CObjectFilter::SetHideInternalObjects(BOOL hide)
{
    m_showInternal = hide ? FALSE : TRUE;
    return TRUE;
}

void CObjectFilter::OnElement()
{
    if (!Tag_Equals("<ObjectFilter>"))
        return;
    std::string text;
    if (ReadXmlAttribute(*this, {"Name"}, &text))
    {
        m_filterName = text;
        // A name alone is enough to limit the filter: with no children listed, both list checks
        // then refuse every entry.
        m_allVisible = FALSE;
    }
    if (ReadXmlAttribute(*this, {"Description"}, &text))
        m_filterDescription = text;

    if (Move_To_Child("VisibleStructuredObject"))
    {
        do
        {
            if (ReadXmlAttribute(*this, {"index", "Index"}, &text))
                AddStructuredIndex(text);
        } while (Move_To_Next("VisibleStructuredObject"));
        // Back to the filter element, where the search for the other kind of child starts.
        Move_To_Parent();
    }
    if (Move_To_Child("VisibleObject"))
    {
        do
        {
            std::string subIndexText;
            if (ReadXmlAttribute(*this, {"index", "Index"}, &text) &&
                ReadXmlAttribute(*this, {"subIndex", "SubIndex"}, &subIndexText))
                AddObject(text, subIndexText);
        } while (Move_To_Next("VisibleObject"));
        Move_To_Parent();
    }
}
