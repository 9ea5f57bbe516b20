#pragma once
// The storage of CIniFileParser's model, laid out for files of millions of lines: a few bytes per
// element beside its text, so that a model takes a few times the bytes of its file whatever its
// lines are.
//
// - Texts stand once each in an arena of segments (a length and the bytes), named by a 32-bit
//   reference; the empty text is reference 0 and needs no room.
// - The top level is a sequence of 32-bit entries in file order: a section (its number), a
//   comment (its text's slot), a run of empty lines (their count), or a deleted section. A
//   section inserted elsewhere than at the end links the sequence (a next and a previous entry
//   for each) from then on.
// - A section record holds its name and where its elements begin in the pool of section
//   elements: a key line (key and value), a comment, or a run of empty lines or of empty
//   comments. A section's elements stand together in the pool, ending where the next section's
//   begin, until one is put elsewhere than at the end of the last section; that section then
//   lists its elements' places.
// Nothing stored moves or goes while the model lives: numbers of entries, sections and elements
// stay valid, deleted ones included (a deleted section keeps its name and elements, unlisted).
//
// A model that outgrows its 32-bit references (about two thousand million bytes of text or
// a thousand million elements) throws std::bad_alloc, as a full memory does.

#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Entries in segments that double in size from 2^FirstShift to 2^LastShift entries: appending
// never moves what is stored, and the room left unused is at most the last segment.
template <class T, unsigned FirstShift, unsigned LastShift>
class CSegmentedArray
{
public:
    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The entries first .. first + count - 1 as one array, when they lie in one segment; else null.
    const T* Run(uint32_t first, uint32_t count) const
    {
        uint32_t segment = 0, offset = 0, lastSegment = 0, lastOffset = 0;
        Split(first, &segment, &offset);
        Split(uint64_t(first) + count - 1, &lastSegment, &lastOffset);
        return count && segment == lastSegment && uint64_t(first) + count <= m_size
                   ? m_segments[segment].get() + offset
                   : nullptr;
    }
    T& operator[](uint32_t index) { return *Locate(index); }
    const T& operator[](uint32_t index) const { return *Locate(index); }
    T& back() { return (*this)[m_size - 1]; }
    uint32_t push_back(const T& value)
    {
        if (m_size == UINT32_MAX - 1)
            throw std::bad_alloc();
        uint32_t segment = 0;
        uint32_t offset = 0;
        Split(m_size, &segment, &offset);
        if (segment == m_segments.size())
            m_segments.push_back(std::make_unique<T[]>(size_t(1) << SegmentShift(segment)));
        m_segments[segment][offset] = value;
        return m_size++;
    }
    void clear()
    {
        m_segments.clear();
        m_size = 0;
    }

    // Where an index lies: segments 0 .. k_Growing - 1 double in size, the others all have the
    // last size.
    static constexpr uint32_t k_Growing = LastShift - FirstShift;
    static constexpr uint64_t k_GrowingEntries = ((uint64_t(1) << k_Growing) - 1) << FirstShift;
    [[gnu::always_inline]] static void Split(uint64_t index, uint32_t* segment, uint32_t* offset)
    {
        if (index >= k_GrowingEntries)
        {
            const uint64_t past = index - k_GrowingEntries;
            *segment = k_Growing + static_cast<uint32_t>(past >> LastShift);
            *offset = static_cast<uint32_t>(past & ((uint64_t(1) << LastShift) - 1));
            return;
        }
        const uint32_t growing = static_cast<uint32_t>(std::bit_width((index >> FirstShift) + 1) - 1);
        *segment = growing;
        *offset = static_cast<uint32_t>(index - (((uint64_t(1) << growing) - 1) << FirstShift));
    }
    static uint32_t SegmentOf(uint64_t index)
    {
        uint32_t segment = 0;
        uint32_t offset = 0;
        Split(index, &segment, &offset);
        return segment;
    }
    static unsigned SegmentShift(uint32_t segment) { return segment < k_Growing ? FirstShift + segment : LastShift; }
    static uint64_t SegmentStart(uint32_t segment)
    {
        if (segment < k_Growing)
            return ((uint64_t(1) << segment) - 1) << FirstShift;
        return k_GrowingEntries + (uint64_t(segment - k_Growing) << LastShift);
    }

private:
    T* Locate(uint32_t index) const
    {
        uint32_t segment = 0;
        uint32_t offset = 0;
        Split(index, &segment, &offset);
        return m_segments[segment].get() + offset;
    }

    std::vector<std::unique_ptr<T[]>> m_segments;
    uint32_t m_size = 0;
};

class CIniFileModel
{
public:
    using TextRef = uint32_t;
    static constexpr uint32_t k_None = UINT32_MAX;

    enum class EKind : uint8_t
    {
        section,
        line,
        comment,
        emptyLine,
    };

    // A section element in the pool. key names the kind: 0 a comment (value: its text), 1 a run
    // of empty lines, 2 a run of empty comments (value: how many); otherwise a key line (key and
    // value are texts, an empty key being k_EmptyKey). No text begins in the arena's first bytes.
    struct SChild
    {
        uint32_t key;
        uint32_t value;
    };
    static constexpr uint32_t k_ChildComment = 0;
    static constexpr uint32_t k_ChildEmptyLines = 1;
    static constexpr uint32_t k_ChildEmptyComments = 2;
    // The key of a key line whose key is empty.
    static constexpr uint32_t k_EmptyKey = 3;

    CIniFileModel();
    CIniFileModel(const CIniFileModel&) = delete;
    CIniFileModel& operator=(const CIniFileModel&) = delete;

    void Clear();

    // ---- texts
    TextRef AddText(std::string_view text);
    [[gnu::always_inline]] std::string_view Text(TextRef ref) const
    {
        if (ref < k_ReservedBytes)
            return {};
        if (ref & k_LongText)
            return m_longTexts[ref & ~k_LongText];
        uint32_t segment = 0;
        uint32_t offset = 0;
        Arena::Split(ref, &segment, &offset);
        const auto* at = reinterpret_cast<const unsigned char*>(m_arenaSegments[segment].get()) + offset;
        if (at[0] < 0x80)
            return {reinterpret_cast<const char*>(at + 1), at[0]};
        return {reinterpret_cast<const char*>(at + 2), size_t(at[0] & 0x7F) | (size_t(at[1]) << 7)};
    }

    // ---- the top level: entries in file order
    // The first, next, previous and last entry that is not deleted; k_None past the ends.
    uint32_t FirstTop() const { return m_linked ? m_head : SkipDeleted(0); }
    uint32_t LastTop() const;
    uint32_t NextTop(uint32_t entry) const { return m_linked ? m_next[entry] : SkipDeleted(entry + 1); }
    uint32_t PrevTop(uint32_t entry) const;
    EKind TopKind(uint32_t entry) const
    {
        const uint32_t tag = TopTag(m_top[entry]);
        return tag == TOP_COMMENT ? EKind::comment : tag == TOP_EMPTY_RUN ? EKind::emptyLine : EKind::section;
    }
    // A section entry's section; a comment entry's text; a run's number of empty lines.
    uint32_t TopSection(uint32_t entry) const { return Payload(m_top[entry]); }
    TextRef TopCommentText(uint32_t entry) const;
    uint32_t TopRun(uint32_t entry) const { return Payload(m_top[entry]); }
    // Elements at the top level, each empty line of a run counted.
    size_t TopCount() const { return m_topCount; }

    // A new section at the end, after the entry (k_None: at the head); its number. *entry gets
    // its entry.
    uint32_t AppendSection(std::string_view name, uint32_t* entry);
    uint32_t InsertSectionAfter(uint32_t after, std::string_view name, uint32_t* entry);
    // The comment's text.
    TextRef AppendComment(std::string_view text);
    void AppendEmptyLine();
    // The section entry leaves the sequence; its section stays readable.
    void DeleteTop(uint32_t entry);

    // ---- sections
    std::string_view SectionName(uint32_t section) const { return Text(m_sections[section].name); }
    // A section standing on its own, outside the top level.
    uint32_t AddDetachedSection(std::string_view name);
    // The section's elements as places 0 .. ChildCount - 1 in order, each a pool element.
    uint32_t ChildCount(uint32_t section) const
    {
        return IsListed(section) ? static_cast<uint32_t>(m_listed.at(section).size())
                                 : RangeEnd(section) - m_sections[section].first;
    }
    uint32_t ChildAt(uint32_t section, uint32_t place) const
    {
        return IsListed(section) ? m_listed.at(section)[place] : m_sections[section].first + place;
    }
    // The section's elements at once: places first .. first + count - 1 of the pool, or the
    // places the list names (count of them). Valid until the section gets another element.
    // *run: the pool elements as one array where they stand together in one segment, or null.
    void Span(uint32_t section, uint32_t* first, uint32_t* count, const std::vector<uint32_t>** list,
              const SChild** run) const
    {
        *run = nullptr;
        if (IsListed(section))
        {
            *list = &m_listed.at(section);
            *first = 0;
            *count = static_cast<uint32_t>((*list)->size());
            return;
        }
        *list = nullptr;
        *first = m_sections[section].first;
        *count = RangeEnd(section) - *first;
        *run = m_children.Run(*first, *count);
    }
    const SChild& Child(uint32_t child) const { return m_children[child]; }
    static EKind ChildKind(const SChild& child)
    {
        return child.key == k_ChildComment || child.key == k_ChildEmptyComments ? EKind::comment
               : child.key == k_ChildEmptyLines                                 ? EKind::emptyLine
                                                                                : EKind::line;
    }
    // How many elements a pool element stands for (a run's length, else 1).
    static uint32_t ChildWidth(const SChild& child)
    {
        return child.key == k_ChildEmptyLines || child.key == k_ChildEmptyComments ? child.value : 1;
    }
    std::string_view ChildText(const SChild& child) const
    {
        if (child.key == k_ChildEmptyLines || child.key == k_ChildEmptyComments)
            return {};
        return Text(child.key == k_ChildComment ? child.value : child.key);
    }
    // Adds a key line at the place (ChildCount or beyond: at the end); its pool element.
    uint32_t InsertLine(uint32_t section, uint32_t place, std::string_view key, std::string_view value);
    // At the end; an empty comment or an empty line joins a run of its kind before it. The
    // comment's text.
    TextRef AppendChildComment(uint32_t section, std::string_view text);
    void AppendChildEmptyLine(uint32_t section);
    void SetLineValue(uint32_t child, std::string_view value);

    // ---- limits of the references
    static constexpr uint32_t k_PayloadBits = 30;
    static constexpr uint32_t k_PayloadMask = (uint32_t(1) << k_PayloadBits) - 1;

private:
    enum : uint32_t
    {
        TOP_SECTION = 0,
        TOP_COMMENT = 1,
        TOP_EMPTY_RUN = 2,
        TOP_DELETED = 3,
    };
    static constexpr uint32_t k_EmptyComment = k_PayloadMask;
    static uint32_t Payload(uint32_t entry) { return entry & k_PayloadMask; }
    static uint32_t TopTag(uint32_t entry) { return entry >> k_PayloadBits; }
    static uint32_t MakeTop(uint32_t tag, uint32_t payload);

    // A section's name, and where its elements begin in the pool (with k_Listed set, the
    // section lists its elements' places in m_listed instead).
    struct SSection
    {
        TextRef name;
        uint32_t first;
    };
    static constexpr uint32_t k_Listed = uint32_t(1) << 31;

    uint32_t AppendTop(uint32_t entry);
    // The first entry from that one on that is not deleted; k_None past the end.
    uint32_t SkipDeleted(uint32_t from) const
    {
        for (uint32_t i = from; i < m_top.size(); ++i)
            if (TopTag(m_top[i]) != TOP_DELETED)
                return i;
        return k_None;
    }
    void LinkTop();
    uint32_t NewSection(std::string_view name);
    // The end of a section's elements in the pool while they stand together.
    uint32_t RangeEnd(uint32_t section) const
    {
        return section + 1 < m_sections.size() ? m_sections[section + 1].first & ~k_Listed : m_lastEnd;
    }
    bool IsListed(uint32_t section) const { return (m_sections[section].first & k_Listed) != 0; }
    std::vector<uint32_t>& List(uint32_t section);
    // From now on the section lists its elements' places.
    void MakeListed(uint32_t section);
    uint32_t AppendChild(uint32_t section, const SChild& child);
    // The last pool element of a non-empty section.
    uint32_t LastChild(uint32_t section) const;

    // Texts: 2^8 to 2^16 bytes a segment; longer texts stand on their own.
    using Arena = CSegmentedArray<char, 8, 16>;
    static constexpr uint32_t k_LongText = uint32_t(1) << 31;
    static constexpr size_t k_LongFrom = 4096;
    static constexpr uint32_t k_ReservedBytes = 4;
    std::vector<std::unique_ptr<char[]>> m_arenaSegments;
    uint64_t m_arenaUsed = 0;
    std::vector<std::string> m_longTexts;

    CSegmentedArray<uint32_t, 6, 14> m_top;
    CSegmentedArray<TextRef, 6, 14> m_topComments;
    size_t m_topCount = 0;
    // The links of the top level, once a section went elsewhere than at the end.
    bool m_linked = false;
    CSegmentedArray<uint32_t, 6, 14> m_next;
    CSegmentedArray<uint32_t, 6, 14> m_prev;
    uint32_t m_head = k_None;
    uint32_t m_tail = k_None;

    CSegmentedArray<SSection, 6, 14> m_sections;
    CSegmentedArray<SChild, 6, 14> m_children;
    // The end of the last section's elements while they stand together; the pool may have grown
    // beyond it for sections that list theirs.
    uint32_t m_lastEnd = 0;
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_listed;
};

// The sections of a model by name, ASCII letter case folded: for each name the section entry
// when it is held once, and how often it is held. Open addressing over 32-bit slots with a byte
// of the name's hash beside each, so that a model of millions of sections indexes them in a few
// bytes each.
class CIniSectionIndex
{
public:
    explicit CIniSectionIndex(const CIniFileModel& model) : m_model(model) {}

    void Clear();
    // Room for that many names without growing.
    void Reserve(size_t names);
    // Counts a section entry in; the first of its name becomes the name's entry.
    void Add(uint32_t entry);
    // Counts a section entry out; when one of its name remains, it is found from the head.
    void Remove(uint32_t entry);
    // How many different names are held.
    size_t Names() const { return m_used; }
    // How many sections have the name, and the entry of the one when there is one.
    size_t Count(std::string_view name, uint32_t* entry) const;

private:
    static uint32_t Hash(std::string_view name);
    // What a slot keeps of its name's hash, so that a search compares few names.
    static uint8_t Tag(uint32_t hash) { return static_cast<uint8_t>(hash >> 24); }
    std::string_view NameOf(uint32_t slot) const
    {
        return m_model.SectionName(m_model.TopSection(slot & ~(uint32_t(1) << 31)));
    }
    // The slot holding the name, or the empty slot where it would go.
    size_t Find(std::string_view name, uint32_t hash) const;
    void Grow();
    void EraseSlot(size_t slot);
    static std::string Folded(std::string_view name);

    const CIniFileModel& m_model;
    std::vector<uint32_t> m_slots;
    std::vector<uint8_t> m_tags;
    size_t m_used = 0;
    // The names held more than once, folded, and how often.
    std::unordered_map<std::string, size_t> m_repeated;
};
