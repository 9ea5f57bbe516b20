/*
 * Builds the model by appending: AddText turns bytes into a reference, sections, comments and
 * empty lines become top-level entries, and key lines become pool elements under a section number.
 * A file read in order keeps the compact forms, a plain array of entries and one pool range per
 * section. The first insert or delete of a section links the entries, and an element that cannot
 * extend the last section's range gives its section a list. The index holds entry numbers and
 * reads names from the model, so it must be told of added and deleted sections and cleared with
 * the model.
 */
#include "parameters/IniFileModel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/AsciiCase.h"

// ---- texts ----------------------------------------------------------------------------------

CIniFileModel::CIniFileModel()
{
    // Needed even for a new object: m_arenaUsed starts at 0, and a text stored there would get a
    // reference that reads as empty.
    Clear();
}

void CIniFileModel::Clear()
{
    m_arenaSegments.clear();
    // The first bytes hold no text: references below them name the empty text and the kinds of
    // section elements.
    m_arenaUsed = k_ReservedBytes;
    m_longTexts.clear();
    m_top.clear();
    m_topComments.clear();
    m_topCount = 0;
    m_linked = false;
    m_next.clear();
    m_prev.clear();
    m_head = k_None;
    m_tail = k_None;
    m_sections.clear();
    m_children.clear();
    m_lastEnd = 0;
    m_listed.clear();
}

CIniFileModel::TextRef CIniFileModel::AddText(std::string_view text)
{
    if (text.empty())
        return 0;
    // Long texts are numbered on their own, with bit 31 set in the reference. The limit also keeps
    // the two-byte length below within its 14 + 1 bits.
    if (text.size() >= k_LongFrom)
    {
        if (m_longTexts.size() >= k_LongText - 1)
            throw std::bad_alloc();
        m_longTexts.emplace_back(text);
        return k_LongText | static_cast<uint32_t>(m_longTexts.size() - 1);
    }
    // One byte holds a length up to 127. Longer ones put the low 7 bits, marked with 0x80, first:
    // 300 is stored as 0xAC, 2 and read back as 44 + 2 * 128.
    const size_t lengthBytes = text.size() < 0x80 ? 1 : 2;
    const size_t needed = lengthBytes + text.size();
    // A text stands within one segment: one that does not fit in what is left of a segment
    // begins the next.
    uint32_t segment = Arena::SegmentOf(m_arenaUsed);
    // With 4 bytes used, a text of 600 needs 602: segment 0 has 252 left, segment 1 holds 512, so
    // it goes to segment 2 at 768.
    while (Arena::SegmentStart(segment + 1) - m_arenaUsed < needed)
        m_arenaUsed = Arena::SegmentStart(++segment);
    // Arena references stay below 2^31, because bit 31 marks a long text.
    if (m_arenaUsed + needed > k_LongText)
        throw std::bad_alloc();
    // Segments that were skipped are allocated too, so that a segment's number is its index in the
    // vector.
    while (m_arenaSegments.size() <= segment)
        m_arenaSegments.push_back(
            std::make_unique<char[]>(size_t(1) << Arena::SegmentShift(static_cast<uint32_t>(m_arenaSegments.size()))));
    uint32_t offset = 0;
    Arena::Split(m_arenaUsed, &segment, &offset);
    char* at = m_arenaSegments[segment].get() + offset;
    if (lengthBytes == 1)
        *at++ = static_cast<char>(text.size());
    else
    {
        *at++ = static_cast<char>(0x80 | (text.size() & 0x7F));
        *at++ = static_cast<char>(text.size() >> 7);
    }
    std::memcpy(at, text.data(), text.size());
    const TextRef ref = static_cast<TextRef>(m_arenaUsed);
    m_arenaUsed += needed;
    return ref;
}

// ---- the top level --------------------------------------------------------------------------

uint32_t CIniFileModel::MakeTop(uint32_t tag, uint32_t payload)
{
    // The payload has the low 30 bits; a larger one would run into the tag above it.
    if (payload > k_PayloadMask)
        throw std::bad_alloc();
    return (tag << k_PayloadBits) | payload;
}

uint32_t CIniFileModel::AppendTop(uint32_t entry)
{
    // Entries stay below 2^31, so that an index of them has a bit of its own.
    if (m_top.size() >= (uint32_t(1) << 31) - 1)
        throw std::bad_alloc();
    const uint32_t at = m_top.push_back(entry);
    // Both link arrays run index for index with m_top, so once linked, each new entry must add to
    // both.
    if (m_linked)
    {
        m_next.push_back(k_None);
        m_prev.push_back(m_tail);
        if (m_tail != k_None)
            m_next[m_tail] = at;
        else
            m_head = at;
        m_tail = at;
    }
    return at;
}

void CIniFileModel::LinkTop()
{
    if (m_linked)
        return;
    m_linked = true;
    uint32_t previous = k_None;
    for (uint32_t i = 0; i < m_top.size(); ++i)
    {
        // Deleted entries get empty links as well, to keep the indexes in step with m_top.
        m_next.push_back(k_None);
        m_prev.push_back(k_None);
        if (TopTag(m_top[i]) == TOP_DELETED)
            continue;
        m_prev[i] = previous;
        if (previous != k_None)
            m_next[previous] = i;
        else
            m_head = i;
        previous = i;
    }
    m_tail = previous;
}

uint32_t CIniFileModel::LastTop() const
{
    if (m_linked)
        return m_tail;
    for (uint32_t i = m_top.size(); i-- > 0;)
        if (TopTag(m_top[i]) != TOP_DELETED)
            return i;
    return k_None;
}

uint32_t CIniFileModel::PrevTop(uint32_t entry) const
{
    if (m_linked)
        return m_prev[entry];
    for (uint32_t i = entry; i-- > 0;)
        if (TopTag(m_top[i]) != TOP_DELETED)
            return i;
    return k_None;
}

CIniFileModel::TextRef CIniFileModel::TopCommentText(uint32_t entry) const
{
    const uint32_t slot = Payload(m_top[entry]);
    // An empty comment has no slot in m_topComments; its payload is the marker itself.
    return slot == k_EmptyComment ? 0 : m_topComments[slot];
}

// Entry and section numbers differ, since comments and runs take entries too: after one leading
// comment the first section is section 0 at entry 1.
uint32_t CIniFileModel::AppendSection(std::string_view name, uint32_t* entry)
{
    const uint32_t section = NewSection(name);
    *entry = AppendTop(MakeTop(TOP_SECTION, section));
    ++m_topCount;
    return section;
}

uint32_t CIniFileModel::InsertSectionAfter(uint32_t after, std::string_view name, uint32_t* entry)
{
    // Must come before the new entry is stored: LinkTop follows array order and would link the
    // entry at the end. The entry does stand last in m_top; its place is in the links alone.
    LinkTop();
    const uint32_t section = NewSection(name);
    const uint32_t at = m_top.push_back(MakeTop(TOP_SECTION, section));
    const uint32_t next = after == k_None ? m_head : m_next[after];
    m_next.push_back(next);
    m_prev.push_back(after);
    if (after == k_None)
        m_head = at;
    else
        m_next[after] = at;
    if (next == k_None)
        m_tail = at;
    else
        m_prev[next] = at;
    ++m_topCount;
    *entry = at;
    return section;
}

CIniFileModel::TextRef CIniFileModel::AppendComment(std::string_view text)
{
    uint32_t slot = k_EmptyComment;
    const TextRef ref = AddText(text);
    if (ref != 0)
    {
        slot = m_topComments.push_back(ref);
        // The marker's value must not be given out as a real slot, or that comment would read as
        // empty.
        if (slot >= k_EmptyComment)
            throw std::bad_alloc();
    }
    AppendTop(MakeTop(TOP_COMMENT, slot));
    ++m_topCount;
    return ref;
}

void CIniFileModel::AppendEmptyLine()
{
    const uint32_t last = m_linked ? m_tail : (m_top.empty() ? k_None : m_top.size() - 1);
    // The count sits in the low bits, so adding 1 to the entry lengthens the run; the limit stops
    // a carry into the tag. Three empty lines make one entry of payload 3 but add 3 to m_topCount.
    if (last != k_None && TopTag(m_top[last]) == TOP_EMPTY_RUN && Payload(m_top[last]) < k_PayloadMask)
        ++m_top[last];
    else
        AppendTop(MakeTop(TOP_EMPTY_RUN, 1));
    ++m_topCount;
}

void CIniFileModel::DeleteTop(uint32_t entry)
{
    // Linked from the first delete on: in the plain array every walk would step over each
    // deleted entry again.
    LinkTop();
    const uint32_t next = m_next[entry];
    const uint32_t prev = m_prev[entry];
    if (prev != k_None)
        m_next[prev] = next;
    else
        m_head = next;
    if (next != k_None)
        m_prev[next] = prev;
    else
        m_tail = prev;
    // The payload stays, so TopSection still finds the section and its name, which
    // CIniSectionIndex::Remove may need afterwards. The entry's own links stay too. Deleting it a
    // second time would lower the count again.
    m_top[entry] = MakeTop(TOP_DELETED, Payload(m_top[entry]));
    --m_topCount;
}

// ---- sections -------------------------------------------------------------------------------

uint32_t CIniFileModel::NewSection(std::string_view name)
{
    // The last section's elements end where the next section's begin: when the pool has grown
    // beyond them, the last section lists its own first.
    if (!m_sections.empty())
    {
        // Say A holds elements 0 to 2 and B begins at 3. A line added to A becomes element 3, in
        // A's list. If C now began at 4 with B unlisted, B's range 3 to 4 would take in A's line.
        const uint32_t last = m_sections.size() - 1;
        if (!IsListed(last) && m_lastEnd != m_children.size())
            MakeListed(last);
    }
    // Bit 31 of first is the k_Listed flag, so a start in the pool must stay below it.
    if (m_children.size() >= k_Listed || m_sections.size() > k_PayloadMask)
        throw std::bad_alloc();
    const uint32_t section = m_sections.push_back({AddText(name), m_children.size()});
    m_lastEnd = m_children.size();
    return section;
}

uint32_t CIniFileModel::AddDetachedSection(std::string_view name)
{
    // No top-level entry is made, so walks and TopCount pass it by; the returned number is the way
    // to reach it.
    return NewSection(name);
}

std::vector<uint32_t>& CIniFileModel::List(uint32_t section)
{
    // Creates an empty list for a section without one, so the section must be listed before this
    // is called.
    return m_listed[section];
}

void CIniFileModel::MakeListed(uint32_t section)
{
    if (IsListed(section))
        return;
    std::vector<uint32_t>& list = m_listed[section];
    const uint32_t first = m_sections[section].first;
    const uint32_t end = RangeEnd(section);
    // Room for one more, as the callers that list a section for a new element add it next.
    list.reserve(end - first + 1);
    for (uint32_t child = first; child < end; ++child)
        list.push_back(child);
    // The flag is added and the start kept: the section before this one still reads it as the end
    // of its own range.
    m_sections[section].first |= k_Listed;
}

uint32_t CIniFileModel::LastChild(uint32_t section) const
{
    // In an empty section the count minus 1 would wrap, so callers test ChildCount first.
    return ChildAt(section, ChildCount(section) - 1);
}

uint32_t CIniFileModel::AppendChild(uint32_t section, const SChild& child)
{
    if (m_children.size() >= k_Listed - 1)
        throw std::bad_alloc();
    if (!IsListed(section))
    {
        // Only the last section can grow in place, and only while no other section's element has
        // been put behind its range.
        if (section + 1 == m_sections.size() && m_lastEnd == m_children.size())
        {
            ++m_lastEnd;
            return m_children.push_back(child);
        }
        MakeListed(section);
    }
    std::vector<uint32_t>& list = List(section);
    const uint32_t added = m_children.push_back(child);
    list.push_back(added);
    return added;
}

uint32_t CIniFileModel::InsertLine(uint32_t section, uint32_t place, std::string_view key, std::string_view value)
{
    const TextRef keyText = AddText(key);
    // A key of 0 would make the element a comment, so an empty key gets a value of its own.
    const SChild line{keyText == 0 ? k_EmptyKey : keyText, AddText(value)};
    if (place >= ChildCount(section))
        return AppendChild(section, line);
    // The pool is never reordered: inserting at place 1 of elements 0, 1, 2 adds element 3 and
    // makes the list 0, 3, 1, 2.
    MakeListed(section);
    if (m_children.size() >= k_Listed - 1)
        throw std::bad_alloc();
    const uint32_t added = m_children.push_back(line);
    std::vector<uint32_t>& list = List(section);
    list.insert(list.begin() + place, added);
    return added;
}

CIniFileModel::TextRef CIniFileModel::AppendChildComment(uint32_t section, std::string_view text)
{
    if (text.empty())
    {
        if (ChildCount(section) != 0)
        {
            SChild& last = m_children[LastChild(section)];
            // For a run, value is a count and not a text reference; a full run is left as it is
            // and a new one begins.
            if (last.key == k_ChildEmptyComments && last.value < UINT32_MAX - 1)
            {
                ++last.value;
                return 0;
            }
        }
        AppendChild(section, {k_ChildEmptyComments, 1});
        return 0;
    }
    const TextRef ref = AddText(text);
    AppendChild(section, {k_ChildComment, ref});
    return ref;
}

void CIniFileModel::AppendChildEmptyLine(uint32_t section)
{
    if (ChildCount(section) != 0)
    {
        SChild& last = m_children[LastChild(section)];
        if (last.key == k_ChildEmptyLines && last.value < UINT32_MAX - 1)
        {
            ++last.value;
            return;
        }
    }
    AppendChild(section, {k_ChildEmptyLines, 1});
}

void CIniFileModel::SetLineValue(uint32_t child, std::string_view value)
{
    SChild& line = m_children[child];
    // The old text stays in the arena, so an equal value is not stored again. The element must be
    // a key line, since value is a count in a run.
    if (Text(line.value) != value)
        line.value = AddText(value);
}

// ---- the index of the sections ---------------------------------------------------------------

namespace
{
// AppendTop gives entries up to 2^31 - 2, so even with k_Repeated set they stay one below this
// value.
constexpr uint32_t k_EmptySlot = CIniFileModel::k_None;
// A slot's entry is held more than once.
constexpr uint32_t k_Repeated = uint32_t(1) << 31;
} // namespace

void CIniSectionIndex::Clear()
{
    m_slots.clear();
    m_tags.clear();
    m_used = 0;
    m_repeated.clear();
}

uint32_t CIniSectionIndex::Hash(std::string_view name)
{
    // Letters are folded before hashing, so that names differing only in ASCII case begin their
    // search at the same slot.
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 16777619u;
    return hash;
}

std::string CIniSectionIndex::Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = LowerAscii(c);
    return folded;
}

// The mask works because the capacity is a power of two. The table must not be empty and needs a
// free slot, or the search for an absent name would not end.
size_t CIniSectionIndex::Find(std::string_view name, uint32_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    const uint8_t tag = Tag(hash);
    for (size_t at = hash & mask;; at = (at + 1) & mask)
        if (m_slots[at] == k_EmptySlot || (m_tags[at] == tag && EqualNoCaseAscii(NameOf(m_slots[at]), name)))
            return at;
}

void CIniSectionIndex::Reserve(size_t names)
{
    // At most seven tenths of the slots are used, so that a search ends after a few.
    size_t capacity = 16;
    // For 100 names, 128 slots give 896, less than 1000, so the capacity becomes 256.
    while (capacity * 7 < names * 10)
        capacity *= 2;
    if (capacity <= m_slots.size())
        return;
    std::vector<uint32_t> old(capacity, k_EmptySlot);
    old.swap(m_slots);
    m_tags.assign(capacity, 0);
    // The names are all different: each goes to the first free slot from its own.
    const size_t mask = m_slots.size() - 1;
    for (uint32_t slot : old)
        if (slot != k_EmptySlot)
        {
            // Slots keep one byte of the hash, so it is worked out again from the name in the
            // model.
            const uint32_t hash = Hash(NameOf(slot));
            size_t at = hash & mask;
            while (m_slots[at] != k_EmptySlot)
                at = (at + 1) & mask;
            m_slots[at] = slot;
            m_tags[at] = Tag(hash);
        }
}

void CIniSectionIndex::Grow()
{
    // Asking for as many names as there are slots doubles the table: 16 slots carry 11 names, so
    // 16 names need 32.
    Reserve(m_slots.empty() ? 1 : m_slots.size());
}

void CIniSectionIndex::Add(uint32_t entry)
{
    // Comes before the search, because growing moves the slots and Find cannot work on an empty
    // table. With 16 slots the twelfth name triggers it.
    if ((m_used + 1) * 10 > m_slots.size() * 7)
        Grow();
    const std::string_view name = m_model.SectionName(m_model.TopSection(entry));
    const uint32_t hash = Hash(name);
    const size_t at = Find(name, hash);
    if (m_slots[at] == k_EmptySlot)
    {
        m_slots[at] = entry;
        m_tags[at] = Tag(hash);
        ++m_used;
        return;
    }
    if (m_slots[at] & k_Repeated)
        ++m_repeated[Folded(name)];
    else
    {
        // The count starts at 2, for the entry already in the slot and this one; the slot keeps
        // the first.
        m_repeated[Folded(name)] = 2;
        m_slots[at] |= k_Repeated;
    }
}

void CIniSectionIndex::Remove(uint32_t entry)
{
    if (m_slots.empty())
        return;
    const std::string_view name = m_model.SectionName(m_model.TopSection(entry));
    const size_t at = Find(name, Hash(name));
    if (m_slots[at] == k_EmptySlot)
        return;
    if (!(m_slots[at] & k_Repeated))
    {
        EraseSlot(at);
        return;
    }
    const auto repeated = m_repeated.find(Folded(name));
    // While two or more remain, the slot may go on holding the removed entry: its name stays
    // readable, and that is all a search needs.
    if (repeated != m_repeated.end() && --repeated->second > 1)
        return;
    if (repeated != m_repeated.end())
        m_repeated.erase(repeated);
    // The one left is the name's entry now.
    for (uint32_t other = m_model.FirstTop(); other != CIniFileModel::k_None; other = m_model.NextTop(other))
        if (other != entry && m_model.TopKind(other) == CIniFileModel::EKind::section &&
            EqualNoCaseAscii(m_model.SectionName(m_model.TopSection(other)), name))
        {
            // Storing the plain entry also clears k_Repeated. As the search skips the removed
            // entry, Remove works before or after DeleteTop.
            m_slots[at] = other;
            return;
        }
    EraseSlot(at);
}

void CIniSectionIndex::EraseSlot(size_t slot)
{
    // Linear probing: the slots after it that would be found through it move up.
    const size_t mask = m_slots.size() - 1;
    // Just emptying the slot would cut the probe chain, and Find would stop there before reaching
    // names stored further on.
    size_t hole = slot;
    for (size_t at = (slot + 1) & mask; m_slots[at] != k_EmptySlot; at = (at + 1) & mask)
    {
        const size_t home = Hash(NameOf(m_slots[at])) & mask;
        // An entry stays if its home lies after the hole and up to its own slot, counted around
        // the end. With 16 slots, hole 14 and an entry at 1, home 15 stays and home 14 moves.
        const bool between = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!between)
        {
            m_slots[hole] = m_slots[at];
            m_tags[hole] = m_tags[at];
            hole = at;
        }
    }
    m_slots[hole] = k_EmptySlot;
    --m_used;
}

size_t CIniSectionIndex::Count(std::string_view name, uint32_t* entry) const
{
    if (m_slots.empty())
        return 0;
    const uint32_t slot = m_slots[Find(name, Hash(name))];
    if (slot == k_EmptySlot)
        return 0;
    // Left untouched when the name is absent, and meaningful only for a count of 1.
    if (entry)
        *entry = slot & ~k_Repeated;
    if (!(slot & k_Repeated))
        return 1;
    const auto repeated = m_repeated.find(Folded(name));
    return repeated == m_repeated.end() ? 1 : repeated->second;
}
