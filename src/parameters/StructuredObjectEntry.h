#pragma once
// A CANopen ARRAY or RECORD: index, name and object type as in CObjectEntryBase, and its
// sub-objects as an owned list of CObjectEntry children in file order. Two walkers give the
// users of a dictionary its entries:
// - CObjectEntryIterator: the visible CObjectEntry objects, depth-first; a structured entry is
//   replaced by its visible children and never delivered itself;
// - CObjectEntryListCursor: the top-level list in its order, structured entries included, with
//   no visibility test.
// A walker must not outlive its list, and the list must not change while it walks (a changed
// list ends or shortens a walk; it never reads out of bounds).

#include <memory>
#include <vector>

#include "parameters/ObjectEntry.h"

// A dictionary's top-level entries and a structured entry's children.
using CObjectEntryList = std::vector<std::unique_ptr<CObjectEntryBase>>;
using CObjectEntryChildList = std::vector<std::unique_ptr<CObjectEntry>>;

class CObjectEntryIterator;

class CStructuredObjectEntry : public CObjectEntryBase
{
    DECLARE_SERIAL(CStructuredObjectEntry)

public:
    CStructuredObjectEntry() = default;
    ~CStructuredObjectEntry() override;

    // Stores version 1 with the children as archived objects. Loads version 1 and version 2
    // (children as class name and fields); a child of another class fails the archive.
    void Serialize(CArchive& ar) override;
    // The walk over the children: the first step accepts a child by the child's own object test,
    // the following steps by either test of this entry's filter.
    CObjectEntry* GetFirstSubEntry(EntryPosition& position, BOOL visibleOnly) override;
    CObjectEntry* GetFirstSubEntry(BOOL visibleOnly) override;
    CObjectEntry* GetNextSubEntry(EntryPosition& position, BOOL visibleOnly) override;
    CObjectEntry* GetNextSubEntry(BOOL visibleOnly) override;
    // The entry and every child point to the filter.
    BOOL SetObjectFilter(CObjectFilter* filter) override;
    CObjectEntry* FindEntry(WORD index, WORD subIndex) override;
    DWORD GetEntryCount() const override;
    // The child at the position (0 up to GetEntryCount), shown by the filter or not; null past
    // the end.
    const CObjectEntry* GetChild(DWORD position) const;
    std::unique_ptr<CObjectEntryBase> Clone() const override;
    BOOL Reset() override;
    // A "StructuredObjectEntry" element holding the children's "ObjectEntry" elements.
    BOOL WriteXml(XML_PARSER* document) const override;
    // Replaces the children by clones of the other's; the filter stays as it is.
    virtual BOOL CopyFrom(const CStructuredObjectEntry* other);
    virtual BOOL FreeChildValues();

    // Appends a clone of the entry; the clone has no filter until SetObjectFilter runs again.
    BOOL AddChild(const CObjectEntry* entry);
    std::unique_ptr<CObjectEntryIterator> CreateChildIterator() const;
    // Reads the current "StructuredObjectEntry" element and its "ObjectEntry" children in place
    // of the children held.
    BOOL ReadXml(XML_PARSER* document);

private:
    // The next child from the cursor on that the test accepts; the cursor moves past each child
    // it tries.
    template <class Accepts>
    CObjectEntry* TakeChild(Accepts accepts);

    CObjectEntryChildList m_children;
    EntryPosition m_cursor = k_NoEntryPosition;
};

class CObjectEntryIterator
{
public:
    CObjectEntryIterator() = default;
    CObjectEntryIterator(const CObjectEntryIterator&) = delete;
    CObjectEntryIterator& operator=(const CObjectEntryIterator&) = delete;

    // Top mode, over a dictionary's entries.
    BOOL AttachList(const CObjectEntryList* list);
    // Child mode, over a structured entry's children.
    BOOL AttachChildList(const CObjectEntryChildList* list);

    BOOL MoveFirst();
    BOOL MoveNext();
    CObjectEntry* GetCurrent() const;
    BOOL IsEnd() const { return m_position == k_NoEntryPosition ? TRUE : FALSE; }

private:
    enum class Step
    {
        found,
        skip,
        stop,
    };

    BOOL MoveFirstChild();
    BOOL MoveNextChild();
    BOOL MoveNextTop();
    // The top-level entry at the position: delivered itself, replaced by its children, or not
    // delivered.
    Step EnterTopEntry();
    void Advance(size_t count);

    const CObjectEntryList* m_topList = nullptr;
    const CObjectEntryChildList* m_childList = nullptr;
    EntryPosition m_position = k_NoEntryPosition;
    std::unique_ptr<CObjectEntryIterator> m_nested;
};

class CObjectEntryListCursor
{
public:
    BOOL Attach(const CObjectEntryList* list);
    BOOL MoveFirst();
    BOOL MoveNext();
    CObjectEntryBase* GetCurrent() const;
    BOOL IsEnd() const { return m_position == k_NoEntryPosition ? TRUE : FALSE; }

private:
    const CObjectEntryList* m_list = nullptr;
    EntryPosition m_position = k_NoEntryPosition;
};
