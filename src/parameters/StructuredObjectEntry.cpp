/*
 * Holds the sub-objects of a structured entry and walks over them, alone or as part of a whole
 * dictionary. The entry owns its children, so pointers to them end with a reset, copy or read that
 * clears the list. Its own sub-entry walk keeps its place in the entry, while iterators and
 * cursors keep theirs and only point to a list. The iterator flattens a dictionary into visible
 * plain entries and sub-objects; the list cursor takes top-level entries as they are, hidden ones
 * included.
 */
#include "parameters/StructuredObjectEntry.h"

#include <string>

#include "core/TextMatch.h"
#include "parameters/ObjectFilter.h"
#include "parameters/XmlParser.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CStructuredObjectEntry, CObjectEntryBase, 1)

// ---- CStructuredObjectEntry -----------------------------------------------------------------

CStructuredObjectEntry::~CStructuredObjectEntry() = default;

// After the base part come a version, the number of children and the children. Version 1, the one
// stored, holds them as archive objects; version 2, only read, holds a class name and then the
// fields of each child.
void CStructuredObjectEntry::Serialize(CArchive& ar)
{
    CObjectEntryBase::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<DWORD>(1) << static_cast<DWORD>(m_children.size());
        for (const auto& child : m_children)
            ar.WriteObject(child.get());
        return;
    }
    const DWORD version = ReadArchiveVersion(ar, [this] { return DescribeForArchive(); });
    if (version == 0)
        return;
    DWORD count = 0;
    ar >> count;
    // The count is trusted only as far as the archive holds children: every child takes bytes.
    for (DWORD i = 0; i < count && !ar.Failed(); ++i)
    {
        if (version == 1)
        {
            std::unique_ptr<CObject> object = ar.ReadObject(RUNTIME_CLASS(CObjectEntry));
            // AddChild stores a clone; the object read is released at the end of this pass.
            if (object && !ar.Failed())
                AddChild(static_cast<const CObjectEntry*>(object.get()));
            continue;
        }
        std::string className;
        ar >> className;
        if (ar.Failed())
            break;
        // A child of another class would leave its fields to be misread as the next child.
        if (!EqualNoCase(className, "CObjectEntry"))
        {
            ar.Fail(CArchive::badClass, DescribeForArchive());
            break;
        }
        CObjectEntry child;
        child.Serialize(ar);
        // A child cut short by a failing archive is dropped; those added before it stay.
        if (!ar.Failed())
            AddChild(&child);
    }
}

// Returns the next child from m_cursor on that accepts() takes. The cursor moves on before the
// test: with two accepted children the first call returns child 0 and leaves 1, the second returns
// child 1 and leaves k_NoEntryPosition. So a null result, not the position, tells that the walk is
// over.
template <class Accepts>
CObjectEntry* CStructuredObjectEntry::TakeChild(Accepts accepts)
{
    while (m_cursor < m_children.size())
    {
        CObjectEntry* child = m_children[m_cursor].get();
        ++m_cursor;
        if (m_cursor >= m_children.size())
            m_cursor = k_NoEntryPosition;
        if (accepts(*child))
            return child;
    }
    m_cursor = k_NoEntryPosition;
    return nullptr;
}

// The position is passed through m_cursor, so this also moves a walk that runs without a position.
CObjectEntry* CStructuredObjectEntry::GetFirstSubEntry(EntryPosition& position, BOOL visibleOnly)
{
    CObjectEntry* child = GetFirstSubEntry(visibleOnly);
    position = m_cursor;
    return child;
}

CObjectEntry* CStructuredObjectEntry::GetFirstSubEntry(BOOL visibleOnly)
{
    m_cursor = m_children.empty() ? k_NoEntryPosition : 0;
    if (!m_filter || !visibleOnly)
        return TakeChild([](const CObjectEntry&) { return true; });
    return TakeChild([](const CObjectEntry& child) { return child.IsVisible() != FALSE; });
}

CObjectEntry* CStructuredObjectEntry::GetNextSubEntry(EntryPosition& position, BOOL visibleOnly)
{
    // Taking up the caller's place first lets several walks with their own positions alternate on
    // one entry.
    m_cursor = position;
    CObjectEntry* child = GetNextSubEntry(visibleOnly);
    position = m_cursor;
    return child;
}

CObjectEntry* CStructuredObjectEntry::GetNextSubEntry(BOOL visibleOnly)
{
    if (!m_filter || !visibleOnly)
        return TakeChild([](const CObjectEntry&) { return true; });
    const CObjectFilter* filter = m_filter;
    return TakeChild([filter](const CObjectEntry& child) {
        std::string name;
        child.GetParameterName(&name);
        const WORD index = child.GetIndex();
        // Under a limited filter either list is enough: the child's index among the structured
        // ones, or its own index and sub-index pair.
        return filter->IsStructuredObjectVisible(name, index) ||
               filter->IsObjectVisible(name, index, child.GetSubIndex());
    });
}

// Reaches only the children present now. Those added, copied or read later start without a filter
// and count as visible until this is called again.
BOOL CStructuredObjectEntry::SetObjectFilter(CObjectFilter* filter)
{
    m_filter = filter;
    for (const auto& child : m_children)
        child->SetObjectFilter(filter);
    return TRUE;
}

CObjectEntry* CStructuredObjectEntry::FindEntry(WORD index, WORD subIndex)
{
    for (const auto& child : m_children)
        if (CObjectEntry* found = child->FindEntry(index, subIndex))
            return found;
    return nullptr;
}

DWORD CStructuredObjectEntry::GetEntryCount() const
{
    return static_cast<DWORD>(m_children.size());
}

const CObjectEntry* CStructuredObjectEntry::GetChild(DWORD position) const
{
    return position < m_children.size() ? m_children[position].get() : nullptr;
}

std::unique_ptr<CObjectEntryBase> CStructuredObjectEntry::Clone() const
{
    auto copy = std::make_unique<CStructuredObjectEntry>();
    copy->CopyFrom(this);
    return copy;
}

BOOL CStructuredObjectEntry::Reset()
{
    CObjectEntryBase::Reset();
    m_children.clear();
    m_cursor = k_NoEntryPosition;
    return TRUE;
}

BOOL CStructuredObjectEntry::WriteXml(XML_PARSER* document) const
{
    if (!document)
        return FALSE;
    BeginXmlElement(document, "StructuredObjectEntry");
    document->Put_Attribute("ParameterName", m_parameterName.c_str());
    std::string text;
    GetObjectTypeText(&text);
    document->Put_Attribute("ObjectType", text.c_str());
    for (const auto& child : m_children)
        if (!child->WriteXml(document))
            return FALSE;
    EndXmlElement(document);
    return TRUE;
}

BOOL CStructuredObjectEntry::CopyFrom(const CStructuredObjectEntry* other)
{
    return CopyFromSource(*this, other, [this](const CStructuredObjectEntry& source) {
        CopyBase(source);
        // Copying from itself would destroy the source's children here; CopyFromSource keeps that
        // case out.
        m_children.clear();
        m_cursor = k_NoEntryPosition;
        for (const auto& child : source.m_children)
            AddChild(child.get());
    });
}

BOOL CStructuredObjectEntry::FreeChildValues()
{
    for (const auto& child : m_children)
        child->FreeValue();
    return TRUE;
}

BOOL CStructuredObjectEntry::AddChild(const CObjectEntry* entry)
{
    if (!entry)
        return FALSE;
    // The caller keeps its entry and the list owns the clone. The class check is what makes the
    // cast below valid.
    std::unique_ptr<CObjectEntryBase> clone = entry->Clone();
    if (!clone || !clone->IsKindOf(RUNTIME_CLASS(CObjectEntry)))
        return FALSE;
    m_children.emplace_back(static_cast<CObjectEntry*>(clone.release()));
    return TRUE;
}

// The iterator points to this entry's list and must not outlive the entry.
std::unique_ptr<CObjectEntryIterator> CStructuredObjectEntry::CreateChildIterator() const
{
    auto iterator = std::make_unique<CObjectEntryIterator>();
    iterator->AttachChildList(&m_children);
    return iterator;
}

BOOL CStructuredObjectEntry::ReadXml(XML_PARSER* document)
{
    if (!document)
        return FALSE;
    ReadBaseXml(*document);
    m_children.clear();
    m_cursor = k_NoEntryPosition;
    if (document->Move_To_Child("ObjectEntry"))
    {
        do
        {
            auto child = std::make_unique<CObjectEntry>();
            child->ReadXml(document);
            m_children.push_back(std::move(child));
        } while (document->Move_To_Next("ObjectEntry"));
        document->Move_To_Parent();
    }
    return TRUE;
}

// ---- CObjectEntryIterator -------------------------------------------------------------------

BOOL CObjectEntryIterator::AttachList(const CObjectEntryList* list)
{
    // The list attached last wins. Position and nested iterator stay as they were until MoveFirst,
    // so call that before MoveNext or GetCurrent.
    m_topList = list;
    m_childList = nullptr;
    return TRUE;
}

BOOL CObjectEntryIterator::AttachChildList(const CObjectEntryChildList* list)
{
    m_childList = list;
    m_topList = nullptr;
    return TRUE;
}

void CObjectEntryIterator::Advance(size_t count)
{
    // k_NoEntryPosition is the largest size_t; incrementing it would wrap to 0 and start the walk
    // again.
    if (m_position == k_NoEntryPosition)
        return;
    ++m_position;
    if (m_position >= count)
        m_position = k_NoEntryPosition;
}

BOOL CObjectEntryIterator::MoveFirst()
{
    m_nested.reset();
    m_position = k_NoEntryPosition;
    if (m_childList)
        return MoveFirstChild();
    if (!m_topList || m_topList->empty())
        return FALSE;
    m_position = 0;
    const Step step = EnterTopEntry();
    if (step != Step::skip)
        return step == Step::found ? TRUE : FALSE;
    return MoveNextTop();
}

BOOL CObjectEntryIterator::MoveNext()
{
    if (m_childList)
        return MoveNextChild();
    if (m_topList)
        return MoveNextTop();
    return FALSE;
}

BOOL CObjectEntryIterator::MoveFirstChild()
{
    if (m_childList->empty())
        return FALSE;
    m_position = 0;
    if ((*m_childList)[0]->IsVisible())
        return TRUE;
    return MoveNextChild();
}

BOOL CObjectEntryIterator::MoveNextChild()
{
    for (;;)
    {
        Advance(m_childList->size());
        if (m_position == k_NoEntryPosition)
            return FALSE;
        if ((*m_childList)[m_position]->IsVisible())
            return TRUE;
    }
}

// Uses up the nested children before taking the next top-level entry. A visible plain A, a
// structured B with visible children B1 and B2, and a visible plain C give A, B1, B2, C; B itself
// is never current.
BOOL CObjectEntryIterator::MoveNextTop()
{
    for (;;)
    {
        if (m_nested && m_nested->MoveNext())
            return TRUE;
        Advance(m_topList->size());
        if (m_position == k_NoEntryPosition)
            return FALSE;
        const Step step = EnterTopEntry();
        if (step != Step::skip)
            return step == Step::found ? TRUE : FALSE;
    }
}

// Prepares the entry at m_position. A structured one gets a nested iterator and is skipped when no
// child is visible; its own visibility is not asked. A null entry or one of another class is not
// skipped: the move returns FALSE there.
CObjectEntryIterator::Step CObjectEntryIterator::EnterTopEntry()
{
    CObjectEntryBase* entry = (*m_topList)[m_position].get();
    if (!entry)
        return Step::stop;
    if (entry->IsKindOf(RUNTIME_CLASS(CStructuredObjectEntry)))
    {
        m_nested = static_cast<CStructuredObjectEntry*>(entry)->CreateChildIterator();
        return m_nested->MoveFirst() ? Step::found : Step::skip;
    }
    // GetCurrent asks a nested iterator first, so one left over would hide this plain entry.
    m_nested.reset();
    if (entry->IsKindOf(RUNTIME_CLASS(CObjectEntry)))
        return entry->IsVisible() ? Step::found : Step::skip;
    return Step::stop;
}

CObjectEntry* CObjectEntryIterator::GetCurrent() const
{
    if (m_childList)
        return m_position < m_childList->size() ? (*m_childList)[m_position].get() : nullptr;
    if (m_nested)
        return m_nested->GetCurrent();
    if (!m_topList || m_position >= m_topList->size())
        return nullptr;
    CObjectEntryBase* entry = (*m_topList)[m_position].get();
    return entry && entry->IsKindOf(RUNTIME_CLASS(CObjectEntry)) ? static_cast<CObjectEntry*>(entry) : nullptr;
}

// ---- CObjectEntryListCursor -----------------------------------------------------------------

BOOL CObjectEntryListCursor::Attach(const CObjectEntryList* list)
{
    m_list = list;
    // Ends any earlier walk: MoveNext returns FALSE until MoveFirst has found an entry.
    m_position = k_NoEntryPosition;
    return TRUE;
}

BOOL CObjectEntryListCursor::MoveFirst()
{
    if (!m_list)
        return FALSE;
    m_position = m_list->empty() ? k_NoEntryPosition : 0;
    return m_position != k_NoEntryPosition ? TRUE : FALSE;
}

BOOL CObjectEntryListCursor::MoveNext()
{
    if (!m_list || m_position == k_NoEntryPosition)
        return FALSE;
    ++m_position;
    if (m_position >= m_list->size())
        m_position = k_NoEntryPosition;
    return m_position != k_NoEntryPosition ? TRUE : FALSE;
}

CObjectEntryBase* CObjectEntryListCursor::GetCurrent() const
{
    // The bound also covers k_NoEntryPosition, which is larger than any list size.
    if (!m_list || m_position >= m_list->size())
        return nullptr;
    return (*m_list)[m_position].get();
}
