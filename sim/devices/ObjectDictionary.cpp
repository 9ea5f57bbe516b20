/*
 * Keeps a table of entries by index and subindex and answers reads and writes on them as a device
 * would, with abort codes for refusals. Read and Write run the request hook unlocked, then take
 * the lock, run the access hook, let an injected fault win, check the entry, call its own hook and
 * journal the outcome. Get, Set and their unsigned variants go straight to the stored value, past
 * access rights, hooks, faults and journal. One mutex guards slots, faults and journal, and
 * methods call each other while holding it, so it has to allow re-entry by the same thread. The
 * request hook has a mutex and a running count of its own.
 */
#include "sim/devices/ObjectDictionary.h"

#include <algorithm>
#include <optional>

namespace zsim {

namespace {

// Lowest byte first: 0x1234 with width 4 gives 34 12 00 00. Bytes past the eighth stay 0, since
// shifting a 64-bit value by 64 or more is undefined.
std::vector<uint8_t> LittleEndian(uint64_t value, size_t width)
{
    std::vector<uint8_t> bytes(width, 0);
    for (size_t i = 0; i < width && i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

} // namespace

void ObjectDictionary::Insert(OdEntry entry)
{
    std::lock_guard lock(m_mutex);
    // The key is taken before the entry is moved from.
    const Key key = MakeKey(entry.index, entry.subIndex);
    // An entry already under this key is replaced whole, and its read, write and length hooks go
    // with it: hooks have to be set after the entry is added.
    m_slots[key] = Slot{std::move(entry), nullptr, nullptr, nullptr};
}

void ObjectDictionary::Add(uint16_t index, uint8_t subIndex, OdAccess access, size_t width,
                           uint64_t value, const std::string& name)
{
    // A number takes 1 to 8 bytes: width 0 becomes 1, width 12 becomes 8.
    width = std::clamp<size_t>(width, 1, 8);
    AddBytes(index, subIndex, access, width, LittleEndian(value, width), name);
}

void ObjectDictionary::AddBytes(uint16_t index, uint8_t subIndex, OdAccess access, size_t width,
                                std::vector<uint8_t> value, const std::string& name)
{
    OdEntry e;
    e.index = index;
    e.subIndex = subIndex;
    // Width 0 is what AddDomain stores for entries of variable length, so a fixed one gets at
    // least 1.
    e.width = width ? width : 1;
    e.access = access;
    // The value is cut or padded with zeros at its high end, so that its size equals the width
    // from the start.
    value.resize(e.width, 0);
    e.value = std::move(value);
    e.name = name;
    Insert(std::move(e));
}

void ObjectDictionary::AddDomain(uint16_t index, uint8_t subIndex, OdAccess access,
                                 std::vector<uint8_t> value, size_t maxSize, const std::string& name)
{
    OdEntry e;
    e.index = index;
    e.subIndex = subIndex;
    e.width = 0;
    // The limit is never below the initial value's size. It is worked out before the value is
    // moved away below.
    e.maxSize = std::max(maxSize, value.size());
    e.access = access;
    e.value = std::move(value);
    e.name = name;
    Insert(std::move(e));
}

// The text is stored without a terminating zero. Later writes may be longer than it, up to 256
// bytes or the text's own length if that is greater.
void ObjectDictionary::AddString(uint16_t index, uint8_t subIndex, OdAccess access,
                                 const std::string& text, const std::string& name)
{
    AddDomain(index, subIndex, access, std::vector<uint8_t>(text.begin(), text.end()),
              std::max<size_t>(text.size(), 256), name);
}

bool ObjectDictionary::HasObject(uint16_t index) const
{
    std::lock_guard lock(m_mutex);
    // The keys sort by index first, so the first key at or after subindex 0 belongs to this index
    // if any subindex of it exists, even when 0 itself does not.
    const auto it = m_slots.lower_bound(MakeKey(index, 0));
    return it != m_slots.end() && it->second.entry.index == index;
}

bool ObjectDictionary::Has(uint16_t index, uint8_t subIndex) const
{
    std::lock_guard lock(m_mutex);
    return m_slots.count(MakeKey(index, subIndex)) != 0;
}

std::optional<OdEntry> ObjectDictionary::Entry(uint16_t index, uint8_t subIndex) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(MakeKey(index, subIndex));
    if (it == m_slots.end())
        return std::nullopt;
    return it->second.entry;
}

std::vector<OdEntry> ObjectDictionary::Entries() const
{
    std::lock_guard lock(m_mutex);
    std::vector<OdEntry> out;
    out.reserve(m_slots.size());
    for (const auto& [key, slot] : m_slots)
        out.push_back(slot.entry);
    return out;
}

// Tells an unknown subindex of a known object from an unknown object. Read and Write call it with
// the lock held, and HasObject takes it again.
uint32_t ObjectDictionary::Missing(uint16_t index) const
{
    return HasObject(index) ? SdoAbort::kNoSubIndex : SdoAbort::kNoObject;
}

// Gives the code of the oldest fault that fits the key and kind, or 0 for none, and uses up one of
// its accesses. With 2 accesses left, the first call leaves 1, the second removes the fault, and
// the third finds nothing. A negative count is not reduced, so that fault stays until ClearFaults.
// The caller holds the lock.
uint32_t ObjectDictionary::TakeFault(Key key, OdJournalEntry::Kind kind)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
    {
        // A fault without a kind fits reads and writes alike.
        if (it->key != key || (it->kind && *it->kind != kind))
            continue;
        // Copied first, because the erase below invalidates the iterator.
        const uint32_t code = it->code;
        if (it->remaining > 0 && --it->remaining == 0)
            m_faults.erase(it);
        return code;
    }
    return 0;
}

void ObjectDictionary::Record(OdJournalEntry::Kind kind, uint16_t index, uint8_t subIndex,
                              std::vector<uint8_t> bytes, uint32_t result)
{
    m_journal.Push(OdJournalEntry{kind, index, subIndex, std::move(bytes), result});
}

void ObjectDictionary::BeforeAccess(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeAccess = std::move(hook);
}

void ObjectDictionary::RunBeforeAccess()
{
    // The hook may itself read or write the dictionary, which leads back here on the same thread;
    // the flag stops it from calling itself without end. The flag is guarded by the lock the
    // callers hold.
    if (!m_beforeAccess || m_inBeforeAccess)
        return;
    m_inBeforeAccess = true;
    m_beforeAccess();
    m_inBeforeAccess = false;
}

// Runs several accesses as one: no other thread gets in between, and the access hook has run
// before the work begins.
void ObjectDictionary::Locked(const std::function<void()>& work)
{
    std::lock_guard lock(m_mutex);
    RunBeforeAccess();
    work();
}

// Once this returns, the former hook is no longer running on any thread. It must not be called
// from within the request hook, as it would wait for that very call to end.
void ObjectDictionary::BeforeRequest(RequestHook hook)
{
    std::unique_lock lock(m_requestHookMutex);
    // A hook under way on another thread ends first: what it uses may go with it.
    m_requestHookIdle.wait(lock, [this] { return m_requestHooksRunning == 0; });
    m_beforeRequest = std::move(hook);
}

void ObjectDictionary::RunBeforeRequest(uint16_t index, uint8_t subIndex, bool write)
{
    RequestHook hook;
    {
        std::lock_guard lock(m_requestHookMutex);
        if (!m_beforeRequest)
            return;
        hook = m_beforeRequest;
        // Counted under the same lock as the copy, so BeforeRequest can't slip in between and miss
        // a hook that is about to run.
        ++m_requestHooksRunning;
    }
    // Called with neither mutex held: the hook may take its time while other threads go on using
    // the dictionary.
    hook(index, subIndex, write);
    {
        std::lock_guard lock(m_requestHookMutex);
        --m_requestHooksRunning;
    }
    m_requestHookIdle.notify_all();
}

uint32_t ObjectDictionary::Read(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& out)
{
    RunBeforeRequest(index, subIndex, false);
    std::lock_guard lock(m_mutex);
    RunBeforeAccess();
    // Cleared up front, so a failed read hands back, and journals, no bytes.
    out.clear();
    const Key key = MakeKey(index, subIndex);
    uint32_t result = TakeFault(key, OdJournalEntry::Kind::Read);
    if (result == 0)
    {
        const auto it = m_slots.find(key);
        if (it == m_slots.end())
            result = Missing(index);
        else if (it->second.entry.access == OdAccess::WriteOnly)
            result = SdoAbort::kWriteOnly;
        else
        {
            // The hook works on a copy: what it does to the value reaches the reader, while the
            // stored one stays as it was.
            std::vector<uint8_t> value = it->second.entry.value;
            if (it->second.readHook)
            {
                // A copy: the hook may replace itself or the entry.
                const ReadHook hook = it->second.readHook;
                const OdEntry entry = it->second.entry;
                result = hook(entry, value);
            }
            if (result == 0)
                out = std::move(value);
        }
    }
    Record(OdJournalEntry::Kind::Read, index, subIndex, out, result);
    return result;
}

uint32_t ObjectDictionary::Write(uint16_t index, uint8_t subIndex, const uint8_t* data,
                                 size_t size, bool exactLength)
{
    RunBeforeRequest(index, subIndex, true);
    std::lock_guard lock(m_mutex);
    RunBeforeAccess();
    // Without data the write counts as one of 0 bytes.
    if (!data)
        size = 0;
    std::vector<uint8_t> bytes(data, data + size);
    const Key key = MakeKey(index, subIndex);
    uint32_t result = TakeFault(key, OdJournalEntry::Kind::Write);
    if (result == 0)
    {
        const auto it = m_slots.find(key);
        if (it == m_slots.end())
            result = Missing(index);
        else
        {
            const OdEntry entry = it->second.entry;
            // The checks and the hook work on this copy, so the journal gets the bytes as they
            // were sent, before any trimming.
            std::vector<uint8_t> value = bytes;
            if (entry.access == OdAccess::ReadOnly || entry.access == OdAccess::Const)
                result = SdoAbort::kReadOnly;
            else if (entry.IsDomain())
            {
                const size_t length = it->second.lengthHook ? it->second.lengthHook() : 0;
                // A length of 1 to 4 from the hook cuts a longer value: with length 2, 4 bytes
                // sent become the first 2. Any other length leaves the value alone, as does an
                // exact length given by the caller.
                if (!exactLength && length >= 1 && length <= 4 && value.size() > length)
                    value.resize(length);
                result = value.size() > entry.maxSize ? SdoAbort::kLengthTooHigh : 0;
            }
            else if (value.size() == entry.width || (!exactLength && value.size() > entry.width))
                value.resize(entry.width);
            else
                result = SdoAbort::kLengthMismatch;

            if (result == 0 && it->second.writeHook)
            {
                // Copies of hook and entry, as in Read. The value is stored only after the hook
                // has returned 0, so during the call the dictionary still holds the old one.
                const WriteHook hook = it->second.writeHook;
                result = hook(entry, value);
            }
            if (result == 0)
            {
                // Look again: the hook may have changed the dictionary.
                const auto again = m_slots.find(key);
                if (again != m_slots.end())
                    again->second.entry.value = std::move(value);
            }
        }
    }
    Record(OdJournalEntry::Kind::Write, index, subIndex, std::move(bytes), result);
    return result;
}

// Checks the announced size against the upper limit alone: 6 bytes for a width of 4 are too many,
// while 2 pass here and are refused by Write. An unknown entry gives 0 as well; Write reports that
// one.
uint32_t ObjectDictionary::DownloadSizeCode(uint16_t index, uint8_t subIndex, size_t size) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(MakeKey(index, subIndex));
    if (it == m_slots.end())
        return 0;
    const OdEntry& entry = it->second.entry;
    return size > (entry.IsDomain() ? entry.maxSize : entry.width) ? SdoAbort::kLengthTooHigh : 0;
}

std::optional<std::vector<uint8_t>> ObjectDictionary::Get(uint16_t index, uint8_t subIndex) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(MakeKey(index, subIndex));
    if (it == m_slots.end())
        return std::nullopt;
    return it->second.entry.value;
}

std::optional<uint64_t> ObjectDictionary::GetUnsigned(uint16_t index, uint8_t subIndex) const
{
    const auto bytes = Get(index, subIndex);
    if (!bytes)
        return std::nullopt;
    uint64_t value = 0;
    // Bytes 34 12 give 0x1234. Missing high bytes count as 0, without sign extension, and those
    // past the eighth are ignored.
    for (size_t i = 0; i < bytes->size() && i < 8; ++i)
        value |= uint64_t{(*bytes)[i]} << (8 * i);
    return value;
}

bool ObjectDictionary::Set(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(MakeKey(index, subIndex));
    if (it == m_slots.end())
        return false;
    OdEntry& entry = it->second.entry;
    // A domain's limit grows with the value, where Write would refuse it; a fixed entry keeps its
    // width, and the value is cut or padded to it.
    if (entry.IsDomain())
        entry.maxSize = std::max(entry.maxSize, value.size());
    else
        value.resize(entry.width, 0);
    entry.value = std::move(value);
    return true;
}

bool ObjectDictionary::SetUnsigned(uint16_t index, uint8_t subIndex, uint64_t value)
{
    // Held across the call to Set, so the entry can't be replaced by one of another width in
    // between.
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(MakeKey(index, subIndex));
    if (it == m_slots.end())
        return false;
    const size_t width = it->second.entry.IsDomain() ? 8 : it->second.entry.width;
    return Set(index, subIndex, LittleEndian(value, width));
}

// Shared by OnRead, OnWrite and OnLength, which differ in the slot member they pass. An empty hook
// removes the present one; false means there is no such entry.
template <class Hook>
bool ObjectDictionary::SetHook(uint16_t index, uint8_t subIndex, Hook Slot::*member, Hook hook)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(MakeKey(index, subIndex));
    if (it == m_slots.end())
        return false;
    it->second.*member = std::move(hook);
    return true;
}

bool ObjectDictionary::OnRead(uint16_t index, uint8_t subIndex, ReadHook hook)
{
    return SetHook(index, subIndex, &Slot::readHook, std::move(hook));
}

bool ObjectDictionary::OnWrite(uint16_t index, uint8_t subIndex, WriteHook hook)
{
    return SetHook(index, subIndex, &Slot::writeHook, std::move(hook));
}

bool ObjectDictionary::OnLength(uint16_t index, uint8_t subIndex, LengthHook hook)
{
    return SetHook(index, subIndex, &Slot::lengthHook, std::move(hook));
}

void ObjectDictionary::FailNext(uint16_t index, uint8_t subIndex, uint32_t abortCode,
                                int accesses, std::optional<OdJournalEntry::Kind> kind)
{
    // A count of -1 fails every matching access until the faults are cleared. A code of 0 is
    // turned away because TakeFault returns 0 for "no fault".
    if (accesses == 0 || accesses < -1 || abortCode == 0)
        return;
    std::lock_guard lock(m_mutex);
    m_faults.push_back(Fault{MakeKey(index, subIndex), abortCode, accesses, kind});
}

void ObjectDictionary::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<OdJournalEntry> ObjectDictionary::Journal() const
{
    std::lock_guard lock(m_mutex);
    return m_journal.Items();
}

void ObjectDictionary::Note(OdJournalEntry entry)
{
    std::function<void(const OdJournalEntry&)> afterNote;
    std::optional<OdJournalEntry> noted;
    {
        std::lock_guard lock(m_mutex);
        afterNote = m_afterNote;
        // Copied before the entry is moved into the journal, and only when there is a hook to
        // receive it.
        if (afterNote)
            noted = entry;
        m_journal.Push(std::move(entry));
    }
    // Outside the lock: the hook may wait, and the test reads the journal meanwhile.
    if (afterNote)
        afterNote(*noted);
}

void ObjectDictionary::AfterNote(std::function<void(const OdJournalEntry&)> hook)
{
    std::lock_guard lock(m_mutex);
    m_afterNote = std::move(hook);
}

void ObjectDictionary::ClearJournal()
{
    std::lock_guard lock(m_mutex);
    m_journal.Clear();
}

void ObjectDictionary::SetJournalCapacity(size_t entries)
{
    std::lock_guard lock(m_mutex);
    m_journal.SetCapacity(entries);
}

} // namespace zsim
