/*
 * Keeps named byte values in sets and stacks those sets by layer. An entry holds an initial and a
 * current value, and reads return only the current one, so an entry with just an initial value has
 * nothing to read yet. The stack stores a clone of each set pushed, newest at index 0, so later
 * changes to the caller's set do not reach it. Pops look at the top set alone, whereas
 * GetParameter searches downwards for the layer.
 */
#include "core/LayerParameter.h"

#include <algorithm>
#include <cstring>

namespace
{
// Clears the target before checking the input, so a null pointer or size 0 returns FALSE and
// leaves the value empty rather than unchanged. Because of that early clear, pData must not point
// into value itself.
BOOL StoreBytes(std::vector<BYTE>& value, const void* pData, DWORD size)
{
    value.clear();
    if (!pData || size == 0)
        return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(pData);
    value.assign(bytes, bytes + size);
    return TRUE;
}
} // namespace

// ---- CParameterEntry ----

BOOL CParameterEntry::Init(const std::string& name, const void* pData, DWORD size, LONG type)
{
    // Name and type are stored even when the data is missing and FALSE comes back. The current
    // value is left alone.
    m_name = name;
    m_type = type;
    return SetInitialData(pData, size);
}

BOOL CParameterEntry::SetInitialData(const void* pData, DWORD size)
{
    return StoreBytes(m_initialValue, pData, size);
}

BOOL CParameterEntry::SetData(const void* pData, DWORD size)
{
    return StoreBytes(m_value, pData, size);
}

BOOL CParameterEntry::SetDataFromString(const std::string& text)
{
    // Stores the characters without a terminating zero: "abc" takes 3 bytes, and an empty text
    // clears the value and returns FALSE.
    return StoreBytes(m_value, text.data(), static_cast<DWORD>(text.size()));
}

BOOL CParameterEntry::GetData(void* pBuffer, DWORD size) const
{
    // The size must match exactly: a 4-byte value asked for with size 2 or 8 fails, and the buffer
    // stays untouched.
    if (m_value.empty() || !pBuffer || size != m_value.size())
        return FALSE;
    std::memcpy(pBuffer, m_value.data(), size);
    return TRUE;
}

BOOL CParameterEntry::GetDataAsString(std::string* pText) const
{
    if (m_value.empty() || !pText)
        return FALSE;
    pText->assign(m_value.begin(), m_value.end());
    return TRUE;
}

void CParameterEntry::Copy(const CParameterEntry& other)
{
    if (&other == this)
        return;
    m_name = other.m_name;
    m_type = other.m_type;
    m_initialValue = other.m_initialValue;
    m_value = other.m_value;
}

BOOL CParameterEntry::IsEqual(const CParameterEntry& other) const
{
    if (&other == this)
        return TRUE;
    // Type and initial value do not count towards equality.
    return (m_name == other.m_name && m_value == other.m_value) ? TRUE : FALSE;
}

// ---- CParameterSet ----

CParameterEntry* CParameterSet::FindParameter(const std::string& name)
{
    for (const auto& entry : m_entries)
        if (entry->GetName() == name)
            return entry.get();
    return nullptr;
}

const CParameterEntry* CParameterSet::FindParameter(const std::string& name) const
{
    return const_cast<CParameterSet*>(this)->FindParameter(name);
}

BOOL CParameterSet::AddParameterEntry(const std::string& name, const void* pData, DWORD size,
                                      LONG type)
{
    // A name already present is refused and its entry keeps its data, so a lookup by name has one
    // possible match.
    if (FindParameter(name))
        return FALSE;
    auto entry = std::make_unique<CParameterEntry>();
    entry->Init(name, pData, size, type); // an entry without initial value is still added
    m_entries.push_back(std::move(entry));
    return TRUE;
}

BOOL CParameterSet::SetParameterData(const std::string& name, const void* pData, DWORD size)
{
    CParameterEntry* entry = FindParameter(name);
    return entry ? entry->SetData(pData, size) : FALSE;
}

BOOL CParameterSet::SetParameterString(const std::string& name, const std::string& text)
{
    CParameterEntry* entry = FindParameter(name);
    return entry ? entry->SetDataFromString(text) : FALSE;
}

BOOL CParameterSet::GetParameterData(const std::string& name, void* pBuffer, DWORD size) const
{
    const CParameterEntry* entry = FindParameter(name);
    return entry ? entry->GetData(pBuffer, size) : FALSE;
}

BOOL CParameterSet::GetParameterString(const std::string& name, std::string* pText) const
{
    const CParameterEntry* entry = FindParameter(name);
    return entry ? entry->GetDataAsString(pText) : FALSE;
}

BOOL CParameterSet::RemoveAll()
{
    m_entries.clear();
    return TRUE;
}

void CParameterSet::Copy(const CParameterSet& other)
{
    // Without this check, copying a set onto itself would clear the source before its entries were
    // read.
    if (&other == this)
        return;
    m_entries.clear();
    m_entries.reserve(other.m_entries.size());
    for (const auto& entry : other.m_entries)
        m_entries.push_back(std::make_unique<CParameterEntry>(*entry));
}

BOOL CParameterSet::IsEqual(const CParameterSet& other) const
{
    if (&other == this)
        return TRUE;
    const size_t common = std::min(m_entries.size(), other.m_entries.size());
    // Entries are matched by position, not by name: A, B against B, A is unequal even with the
    // same values.
    for (size_t i = 0; i < common; ++i)
        if (!m_entries[i]->IsEqual(*other.m_entries[i]))
            return FALSE;
    return TRUE;
}

std::unique_ptr<CParameterSet> CParameterSet::Clone() const
{
    return std::make_unique<CParameterSet>(*this);
}

// ---- CLayerParameterSet ----

BOOL CLayerParameterSet::AddParameter(const std::string& name, const void* pData, DWORD size,
                                      LONG type)
{
    if (!AddParameterEntry(name, pData, size, type))
        return FALSE;
    // The same bytes become initial and current value. With no data the entry stays in the set
    // although FALSE is returned, and a second add of that name is refused.
    return SetParameterData(name, pData, size);
}

std::unique_ptr<CParameterSet> CLayerParameterSet::Clone() const
{
    // The clone keeps the derived class behind the base pointer, which the stack's dynamic casts
    // need to recognise its layer again.
    return std::make_unique<CLayerParameterSet>(*this);
}

void CLayerParameterSet::Assign(const CLayerParameterSet& other)
{
    if (&other == this)
        return;
    CParameterSet::Copy(other);
    m_layer = other.m_layer;
}

BOOL CLayerParameterSet::IsEqualLayerSet(const CLayerParameterSet& other) const
{
    if (&other == this)
        return TRUE;
    return (CParameterSet::IsEqual(other) && m_layer == other.m_layer) ? TRUE : FALSE;
}

// ---- CParameterStack ----

BOOL CParameterStack::PushParameterSet(const CParameterSet& set)
{
    std::shared_ptr<const CParameterSet> clone = set.Clone();
    if (!clone)
        return FALSE;
    m_sets.insert(m_sets.begin(), std::move(clone));
    return TRUE;
}

void CParameterStack::Copy(const CParameterStack& other)
{
    // Copies pointers, not sets: both stacks then share the sets, which are held as const.
    if (&other != this)
        m_sets = other.m_sets;
}

// ---- CLayerParameterStack ----

BOOL CLayerParameterStack::PushLayerParameterSet(const CLayerParameterSet& set)
{
    return PushParameterSet(set);
}

BOOL CLayerParameterStack::PopLayerParameterSet(LayerId layer, CLayerParameterSet& target)
{
    // The target is filled before the set is erased. A top set of another layer fails the pop and
    // stays where it is.
    if (!GetTopLayerParameterSet(layer, target))
        return FALSE;
    m_sets.erase(m_sets.begin());
    return TRUE;
}

BOOL CLayerParameterStack::PopLayerParameterSet(LayerId layer)
{
    if (m_sets.empty())
        return FALSE;
    const auto* top = dynamic_cast<const CLayerParameterSet*>(m_sets.front().get());
    if (!top || !top->IsLayer(layer))
        return FALSE;
    m_sets.erase(m_sets.begin());
    return TRUE;
}

BOOL CLayerParameterStack::GetTopLayerParameterSet(LayerId layer,
                                                   CLayerParameterSet& target) const
{
    if (m_sets.empty())
        return FALSE;
    // A plain set pushed through the base belongs to no layer.
    const auto* top = dynamic_cast<const CLayerParameterSet*>(m_sets.front().get());
    if (!top || !top->IsLayer(layer))
        return FALSE;
    target.Assign(*top);
    return TRUE;
}

BOOL CLayerParameterStack::GetParameter(LayerId layer, const std::string& name, void* pBuffer,
                                        DWORD size) const
{
    const CLayerParameterSet* set = FirstSetOfLayer(layer);
    // The search ends at the topmost set of the layer: a name missing there fails even if a deeper
    // set of that layer has it.
    return set ? set->GetParameterData(name, pBuffer, size) : FALSE;
}

BOOL CLayerParameterStack::IsEqual(const CLayerParameterStack& other) const
{
    if (&other == this)
        return TRUE;
    const size_t common = std::min(m_sets.size(), other.m_sets.size());
    for (size_t i = 0; i < common; ++i)
    {
        const auto* mine = dynamic_cast<const CLayerParameterSet*>(m_sets[i].get());
        const auto* theirs = dynamic_cast<const CLayerParameterSet*>(other.m_sets[i].get());
        // Two layer sets must agree in layer too. Two plain sets go on to the base comparison, and
        // a layer set against a plain one is unequal.
        if (mine && theirs)
        {
            if (!mine->IsEqualLayerSet(*theirs))
                return FALSE;
        }
        else if (mine || theirs || !m_sets[i]->IsEqual(*other.m_sets[i]))
        {
            return FALSE;
        }
    }
    return TRUE;
}

const CLayerParameterSet* CLayerParameterStack::FirstSetOfLayer(LayerId layer) const
{
    for (const auto& set : m_sets)
    {
        const auto* layerSet = dynamic_cast<const CLayerParameterSet*>(set.get());
        if (layerSet && layerSet->IsLayer(layer))
            return layerSet;
    }
    return nullptr;
}
