#pragma once

// The object dictionary of a simulated node: entries by index and sub-index with their width,
// access and value, read and written the way an SDO server does, answering failures with the
// CANopen abort codes. Hooks give entries behaviour, injected faults make the next accesses fail,
// and a journal records every access for tests to read (the newest ones: it is bounded). Safe to use from several threads; hooks
// run under the dictionary's (recursive) lock, so they may read and set other entries.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/RecordRing.h"

namespace zsim {

namespace SdoAbort {
constexpr uint32_t kToggleBit = 0x05030000;
constexpr uint32_t kTimeout = 0x05040000;
constexpr uint32_t kUnknownCommand = 0x05040001;
constexpr uint32_t kAccessDenied = 0x06010000;
constexpr uint32_t kWriteOnly = 0x06010001;
constexpr uint32_t kReadOnly = 0x06010002;
constexpr uint32_t kNoObject = 0x06020000;
constexpr uint32_t kLengthMismatch = 0x06070010;
constexpr uint32_t kLengthTooHigh = 0x06070012;
constexpr uint32_t kLengthTooLow = 0x06070013;
constexpr uint32_t kNoSubIndex = 0x06090011;
constexpr uint32_t kValueRange = 0x06090030;
constexpr uint32_t kValueTooHigh = 0x06090031;
constexpr uint32_t kValueTooLow = 0x06090032;
constexpr uint32_t kGeneral = 0x08000000;
constexpr uint32_t kStoreFailed = 0x08000020;
constexpr uint32_t kLocalControl = 0x08000021;
constexpr uint32_t kDeviceState = 0x08000022;
constexpr uint32_t kNoData = 0x08000024;
} // namespace SdoAbort

enum class OdAccess { ReadOnly, WriteOnly, ReadWrite, Const };

struct OdEntry
{
    uint16_t index = 0;
    uint8_t subIndex = 0;
    size_t width = 0;          // bytes; 0 = a domain of variable length
    size_t maxSize = 0;        // domains only: the longest value a write may store
    OdAccess access = OdAccess::ReadWrite;
    std::vector<uint8_t> value;
    std::string name;
    bool IsDomain() const { return width == 0; }
};

struct OdJournalEntry
{
    // Read and Write are whole accesses of the dictionary; the others are what a node's
    // transport notes of a segmented transfer: one entry per segment, and the client's abort.
    enum class Kind { Read, Write, ReadSegment, WriteSegment, Abort };
    Kind kind;
    uint16_t index;
    uint8_t subIndex;
    std::vector<uint8_t> bytes; // written, or read (empty when the read failed); a segment's data
    uint32_t result;            // 0 or the abort code (of an Abort: the code the client sent)
    bool more = false;          // a segment: more segments follow
};

class ObjectDictionary
{
public:
    // Runs before a read answers; may change the value answered (the stored one stays). A
    // nonzero result aborts the read with that code.
    using ReadHook = std::function<uint32_t(const OdEntry& entry, std::vector<uint8_t>& value)>;
    // Runs after the access and length checks, before the value is stored. A nonzero result
    // aborts the write and nothing is stored.
    using WriteHook = std::function<uint32_t(const OdEntry& entry, const std::vector<uint8_t>& value)>;
    // The current length of a domain whose length is not its stored value's (a PLC variable
    // behind a selection).
    using LengthHook = std::function<size_t()>;

    // An integer entry of 1 to 8 bytes, stored little-endian. Adding a present entry replaces it.
    void Add(uint16_t index, uint8_t subIndex, OdAccess access, size_t width, uint64_t value,
             const std::string& name = "");
    // A fixed-width entry with raw bytes (padded with zeros or cut to the width).
    void AddBytes(uint16_t index, uint8_t subIndex, OdAccess access, size_t width,
                  std::vector<uint8_t> value, const std::string& name = "");
    // A domain (or visible string): any length up to maxSize.
    void AddDomain(uint16_t index, uint8_t subIndex, OdAccess access, std::vector<uint8_t> value,
                   size_t maxSize = 1 << 20, const std::string& name = "");
    void AddString(uint16_t index, uint8_t subIndex, OdAccess access, const std::string& text,
                   const std::string& name = "");

    bool HasObject(uint16_t index) const;
    bool Has(uint16_t index, uint8_t subIndex) const;
    std::optional<OdEntry> Entry(uint16_t index, uint8_t subIndex) const;
    std::vector<OdEntry> Entries() const;

    // The SDO server's view: access rights, lengths, hooks, faults, journal. Return 0 or the
    // abort code.
    uint32_t Read(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& out);
    // exactLength false is an expedited download without size indication: a fixed-width entry
    // takes the first `width` bytes of a longer value (a shorter one is still too short), and so
    // does a domain whose length hook gives 1 to 4 bytes, at that length.
    uint32_t Write(uint16_t index, uint8_t subIndex, const uint8_t* data, size_t size,
                   bool exactLength = true);
    uint32_t Write(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data,
                   bool exactLength = true)
    {
        return Write(index, subIndex, data.data(), data.size(), exactLength);
    }
    // The start of a segmented download that announces size bytes: the abort code of a size
    // larger than the entry holds (kLengthTooHigh), as a server refuses it before any segment;
    // 0 otherwise (a missing entry included: the write tells).
    uint32_t DownloadSizeCode(uint16_t index, uint8_t subIndex, size_t size) const;

    // The device's own view: no rights, hooks, faults or journal. Set fits the value to a
    // fixed width; both return false / nullopt for a missing entry.
    std::optional<std::vector<uint8_t>> Get(uint16_t index, uint8_t subIndex) const;
    std::optional<uint64_t> GetUnsigned(uint16_t index, uint8_t subIndex) const;
    bool Set(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value);
    bool SetUnsigned(uint16_t index, uint8_t subIndex, uint64_t value);

    // Runs at the start of every Read and Write, before its checks and hooks, and of Locked (not
    // again while it runs): where a device catches up with its clock before it is looked at. Set
    // it before the dictionary is used, and not from within it.
    void BeforeAccess(std::function<void()> hook);
    // Runs `work` under the dictionary's lock, after the BeforeAccess hook, as a hook runs.
    void Locked(const std::function<void()>& work);

    // Runs at the start of every Read and Write, before the dictionary's lock is taken, on the
    // thread that makes the access: a test lands another actor's calls there, between two
    // accesses of a third, however fast either runs (the calls may access the dictionary too, over
    // any way to it). Null ends it. Setting it waits for the runs under way to end: not from
    // within the hook.
    using RequestHook = std::function<void(uint16_t index, uint8_t subIndex, bool write)>;
    void BeforeRequest(RequestHook hook);

    // False when the entry does not exist. Adding an entry again drops its hooks.
    bool OnRead(uint16_t index, uint8_t subIndex, ReadHook hook);
    bool OnWrite(uint16_t index, uint8_t subIndex, WriteHook hook);
    bool OnLength(uint16_t index, uint8_t subIndex, LengthHook hook);

    // The next `accesses` accesses (-1: every one) of this kind (both when empty) to
    // index/subIndex fail with abortCode, before any other check; the entry need not exist.
    void FailNext(uint16_t index, uint8_t subIndex, uint32_t abortCode, int accesses = 1,
                  std::optional<OdJournalEntry::Kind> kind = std::nullopt);
    void ClearFaults();

    // The newest entries of the journal, oldest first.
    std::vector<OdJournalEntry> Journal() const;
    void ClearJournal();
    // A transport's note of a segment or an abort, in order with the accesses.
    void Note(OdJournalEntry entry);
    // Runs after each note is kept, in the transport's thread: a test that must act at a place
    // within a transfer holds the transfer there. Set it while no transfer runs.
    void AfterNote(std::function<void(const OdJournalEntry&)> hook);
    // How many entries the journal keeps; the oldest go first.
    static constexpr size_t k_DefaultJournalCapacity = 16384;
    void SetJournalCapacity(size_t entries);

private:
    using Key = uint32_t;
    void RunBeforeRequest(uint16_t index, uint8_t subIndex, bool write);
    static Key MakeKey(uint16_t index, uint8_t subIndex) { return (uint32_t{index} << 8) | subIndex; }
    struct Slot
    {
        OdEntry entry;
        ReadHook readHook;
        WriteHook writeHook;
        LengthHook lengthHook;
    };
    struct Fault
    {
        Key key;
        uint32_t code;
        int remaining;
        std::optional<OdJournalEntry::Kind> kind;
    };
    void Insert(OdEntry entry);
    template <class Hook>
    bool SetHook(uint16_t index, uint8_t subIndex, Hook Slot::*member, Hook hook);
    uint32_t TakeFault(Key key, OdJournalEntry::Kind kind);
    uint32_t Missing(uint16_t index) const;
    // Under the lock.
    void RunBeforeAccess();
    void Record(OdJournalEntry::Kind kind, uint16_t index, uint8_t subIndex,
                std::vector<uint8_t> bytes, uint32_t result);

    mutable std::recursive_mutex m_mutex;
    std::map<Key, Slot> m_slots;
    std::vector<Fault> m_faults;
    std::function<void()> m_beforeAccess;
    std::function<void(const OdJournalEntry&)> m_afterNote;
    // Not under m_mutex: it runs before that is taken.
    std::mutex m_requestHookMutex;
    std::condition_variable m_requestHookIdle;
    int m_requestHooksRunning = 0;
    RequestHook m_beforeRequest;
    bool m_inBeforeAccess = false;
    RecordRing<OdJournalEntry> m_journal{k_DefaultJournalCapacity};
};

} // namespace zsim
