#pragma once
// The in-memory object dictionary of one device: an owned list of entries (plain and structured)
// and the filter that decides which of them are visible. The parameter files fill it from a file
// or write it out; parameter export and import walks its visible entries.
//
// Loading an XML document into the dictionary appends its "ObjectEntry" and
// "StructuredObjectEntry" elements to the entries held. The document walk also visits the
// elements inside a structured entry, so each "ObjectEntry" nested there is appended once more
// as a top-level entry after it. Entries loaded so have no filter (they stay visible).

#include <memory>
#include <string>

#include "parameters/ObjectFilter.h"
#include "parameters/StructuredObjectEntry.h"
#include "parameters/XmlParser.h"

class CObjectDictionary : public XML_PARSER
{
public:
    CObjectDictionary() = default;
    ~CObjectDictionary() override;

    void OnElement() override;

    // Appends a clone pointed to this dictionary's filter; the caller keeps its entry.
    BOOL AddEntry(const CObjectEntryBase* entry);
    BOOL DeleteAllEntries();
    // Clones of the other's entries in place of these; the filter's lists are not copied.
    BOOL CopyFrom(const CObjectDictionary* other);
    // The first entry of that address, children of structured entries included.
    CObjectEntry* FindEntry(WORD index, WORD subIndex) const;
    // The name of the entry FindEntry finds; an empty text and FALSE when there is none.
    BOOL GetParameterName(WORD index, WORD subIndex, std::string* name) const;
    std::unique_ptr<CObjectEntryIterator> CreateEntryIterator() const;
    std::unique_ptr<CObjectEntryListCursor> CreateListCursor() const;
    BOOL SetHideInternalObjects(BOOL hide);

private:
    // Declared first so that it outlives the entries that point to it.
    CObjectFilter m_filter;
    CObjectEntryList m_entries;
};
