/*
 * Keeps one device's entries in the order they were added and answers lookups by asking each entry
 * in turn. Entries arrive by two paths: OnElement builds them from XML elements, and AddEntry
 * clones what it is given and attaches the filter to the clone. CopyFrom goes through AddEntry
 * too, so copied entries follow this dictionary's filter and not the source's.
 */
#include "parameters/ObjectDictionary.h"

CObjectDictionary::~CObjectDictionary()
{
    DeleteAllEntries();
}

void CObjectDictionary::OnElement()
{
    // Tags compare exactly, with case.
    if (Tag_Equals("<ObjectEntry>"))
    {
        auto entry = std::make_unique<CObjectEntry>();
        entry->ReadXml(this);
        m_entries.push_back(std::move(entry));
    }
    else if (Tag_Equals("<StructuredObjectEntry>"))
    {
        auto entry = std::make_unique<CStructuredObjectEntry>();
        entry->ReadXml(this);
        m_entries.push_back(std::move(entry));
    }
}

BOOL CObjectDictionary::AddEntry(const CObjectEntryBase* entry)
{
    if (!entry)
        return FALSE;
    std::unique_ptr<CObjectEntryBase> clone = entry->Clone();
    if (!clone)
        return FALSE;
    // A clone does not bring its source's filter along, so without this line a later
    // SetHideInternalObjects would not reach the new entry.
    clone->SetObjectFilter(&m_filter);
    m_entries.push_back(std::move(clone));
    return TRUE;
}

BOOL CObjectDictionary::DeleteAllEntries()
{
    m_entries.clear();
    return TRUE;
}

BOOL CObjectDictionary::CopyFrom(const CObjectDictionary* other)
{
    return CopyFromSource(*this, other, [this](const CObjectDictionary& source) {
        // The old entries go first because AddEntry only appends.
        DeleteAllEntries();
        for (const auto& entry : source.m_entries)
            if (entry)
                AddEntry(entry.get());
    });
}

CObjectEntry* CObjectDictionary::FindEntry(WORD index, WORD subIndex) const
{
    for (const auto& entry : m_entries)
        if (CObjectEntry* found = entry ? entry->FindEntry(index, subIndex) : nullptr)
            return found;
    return nullptr;
}

BOOL CObjectDictionary::GetParameterName(WORD index, WORD subIndex, std::string* name) const
{
    if (!name)
        return FALSE;
    name->clear();
    const CObjectEntry* entry = FindEntry(index, subIndex);
    return entry ? entry->GetParameterName(name) : FALSE;
}

std::unique_ptr<CObjectEntryIterator> CObjectDictionary::CreateEntryIterator() const
{
    auto iterator = std::make_unique<CObjectEntryIterator>();
    // The iterator is handed the address of the list itself, not a copy of the entries.
    iterator->AttachList(&m_entries);
    return iterator;
}

std::unique_ptr<CObjectEntryListCursor> CObjectDictionary::CreateListCursor() const
{
    auto cursor = std::make_unique<CObjectEntryListCursor>();
    cursor->Attach(&m_entries);
    return cursor;
}

BOOL CObjectDictionary::SetHideInternalObjects(BOOL hide)
{
    return m_filter.SetHideInternalObjects(hide);
}
