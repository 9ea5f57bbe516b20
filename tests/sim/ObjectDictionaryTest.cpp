/*
 * Exercises a simulated device's object dictionary from two sides: Read and Write, which pass
 * through access rights, hooks, injected faults and the journal, and Get, GetUnsigned and
 * SetUnsigned, the device's own view. Each test builds its own ObjectDictionary, so no state
 * passes between tests. Apart from the error history test, they load it through Fill, and their
 * expected bytes and abort codes follow from Fill's entries. The download test also sends raw SDO
 * frames to a CanOpenNode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "sim/devices/CanOpenNode.h"
#include "sim/devices/ErrorHistory.h"
#include "sim/devices/ObjectDictionary.h"

namespace ObjectDictionaryTestLocal
{
namespace
{

using zsim::ObjectDictionary;
using zsim::OdAccess;
using zsim::OdJournalEntry;
namespace Abort = zsim::SdoAbort;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives the tests at least one entry of each access right they check, in fixed-width, string and
// domain form. The gaps matter too: 0x1010 stops at sub-index 1 and nothing lives at 0x5000, which
// is how the missing sub-index and missing object cases get their codes.
void Fill(ObjectDictionary& od)
{
    od.Add(0x1000, 0, OdAccess::Const, 4, 0x00020192, "Device Type");
    od.Add(0x1001, 0, OdAccess::ReadOnly, 1, 0, "Error Register");
    od.Add(0x1010, 0, OdAccess::Const, 1, 1);
    od.Add(0x1010, 1, OdAccess::WriteOnly, 4, 0, "Store Parameters");
    od.Add(0x6040, 0, OdAccess::ReadWrite, 2, 0, "Controlword");
    od.Add(0x6041, 0, OdAccess::ReadOnly, 2, 0x0250, "Statusword");
    od.AddString(0x1008, 0, OdAccess::Const, "ZUNA2");
    // Starts empty and takes up to 16 bytes, the limit that the 16 and 17 byte writes probe.
    od.AddDomain(0x2100, 0, OdAccess::ReadWrite, {}, 16, "Data Buffer");
}

} // namespace

TEST(ObjectDictionary, AccessRulesGiveTheAbortCodes)
{
    ObjectDictionary od;
    Fill(od);
    struct Case
    {
        const char* what;
        bool write;
        uint16_t index;
        uint8_t sub;
        Bytes data;
        uint32_t result;
        // False stands for a download that did not state its size. Surplus bytes are then
        // accepted, so four bytes fit the two-byte controlword, but too few bytes are still a
        // length mismatch.
        bool exact = true;
    };
    const Case cases[] = {
        {"read const", false, 0x1000, 0, {}, 0},
        {"read ro", false, 0x6041, 0, {}, 0},
        {"read wo", false, 0x1010, 1, {}, Abort::kWriteOnly},
        {"read missing object", false, 0x5000, 0, {}, Abort::kNoObject},
        {"read missing sub", false, 0x1010, 2, {}, Abort::kNoSubIndex},
        {"write rw", true, 0x6040, 0, {0x0F, 0x00}, 0},
        {"write wo", true, 0x1010, 1, {'s', 'a', 'v', 'e'}, 0},
        {"write ro", true, 0x6041, 0, {1, 0}, Abort::kReadOnly},
        {"write const", true, 0x1000, 0, {1, 2, 3, 4}, Abort::kReadOnly},
        {"write missing object", true, 0x5000, 0, {1}, Abort::kNoObject},
        {"write missing sub", true, 0x6040, 1, {1}, Abort::kNoSubIndex},
        {"write too long", true, 0x6040, 0, {1, 2, 3}, Abort::kLengthMismatch},
        {"write too short", true, 0x6040, 0, {1}, Abort::kLengthMismatch},
        {"write unsized, longer", true, 0x6040, 0, {6, 0, 0, 0}, 0, false},
        {"write unsized, shorter", true, 0x6040, 0, {6}, Abort::kLengthMismatch, false},
        {"write domain", true, 0x2100, 0, Bytes(16, 0xAA), 0},
        {"write domain too long", true, 0x2100, 0, Bytes(17, 0xAA), Abort::kLengthTooHigh},
        {"write domain empty", true, 0x2100, 0, {}, 0},
    };
    // The cases share one dictionary. Earlier writes do not disturb later cases, because only the
    // result code is compared, never the stored value.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes out;
        const uint32_t r = c.write ? od.Write(c.index, c.sub, c.data, c.exact) : od.Read(c.index, c.sub, out);
        EXPECT_EQ(r, c.result) << std::hex << r;
    }
}

// A server refuses at its start a segmented download announced larger than the object: a
// fixed-width entry takes its width, a domain its largest size; the entry's own dictionary and a
// CANopen node's table alike.
TEST(ObjectDictionary, ADownloadAnnouncedLargerThanTheObjectIsRefusedAtItsStart)
{
    ObjectDictionary od;
    Fill(od);
    EXPECT_EQ(od.DownloadSizeCode(0x6040, 0, 2), 0u);
    // The controlword is two bytes wide, so an announced size of 3 is already too much.
    EXPECT_EQ(od.DownloadSizeCode(0x6040, 0, 3), Abort::kLengthTooHigh);
    EXPECT_EQ(od.DownloadSizeCode(0x2100, 0, 16), 0u);
    EXPECT_EQ(od.DownloadSizeCode(0x2100, 0, 0xFFFFFFF0u), Abort::kLengthTooHigh);
    EXPECT_EQ(od.DownloadSizeCode(0x5000, 0, 100), 0u) << "the write tells a missing object";

    zunasim::TableDictionary table;
    zunasim::FillDictionary(zunasim::NodeFamily::Zuna2, &table);
    // The node gets a pointer to the table, so the table is declared first and outlives it.
    zunasim::CanOpenNode node(1, &table);
    // Sends the first frame of a segmented download and returns the data of the node's first
    // answer, or nothing if it stays quiet.
    auto initiate = [&](uint16_t index, uint32_t size) {
        zunasim::CanFrame request;
        // SDO requests go to 0x600 plus the node id, here node 1.
        request.id = 0x601;
        request.dlc = 8;
        // 0x21 starts a download that is segmented and states its size. Index and size follow low
        // byte first, so 0x6081 travels as 0x81, 0x60.
        const uint8_t bytes[8] = {0x21, uint8_t(index), uint8_t(index >> 8), 0,
                                  uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        std::copy_n(bytes, 8, request.data);
        const std::vector<zunasim::CanFrame> answers = node.OnFrame(request);
        return answers.empty() ? Bytes{} : Bytes(answers[0].data, answers[0].data + answers[0].dlc);
    };
    // 0x80 marks an abort. The last four bytes, low byte first, read 0x06070012, the code for data
    // that is too long.
    EXPECT_EQ(initiate(0x6081, 0xFFFFFFF0u), (Bytes{0x80, 0x81, 0x60, 0x00, 0x12, 0x00, 0x07, 0x06}));
    EXPECT_FALSE(node.IsTransferOpen());
    // 0x60 accepts the download. No segments follow, so the next request also shows that a new
    // start is accepted while this transfer is unfinished.
    EXPECT_EQ(initiate(0x6081, 4), (Bytes{0x60, 0x81, 0x60, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(initiate(0x2100, 0xFFFFFFF0u), (Bytes{0x60, 0x00, 0x21, 0x00, 0, 0, 0, 0}))
        << "a buffer of any length";
}

TEST(ObjectDictionary, ValuesRoundTripLittleEndian)
{
    ObjectDictionary od;
    Fill(od);
    Bytes out;
    ASSERT_EQ(od.Read(0x1000, 0, out), 0u);
    EXPECT_EQ(out, (Bytes{0x92, 0x01, 0x02, 0x00}));
    ASSERT_EQ(od.Read(0x1008, 0, out), 0u);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ZUNA2");

    // Sent without an exact size, so the two 0xEE bytes are cut off and 0x06, 0x01 becomes 0x0106.
    ASSERT_EQ(od.Write(0x6040, 0, Bytes{0x06, 0x01, 0xEE, 0xEE}, false), 0u);
    EXPECT_EQ(od.GetUnsigned(0x6040, 0), 0x0106u); // only the entry's width is stored
    // A domain takes the length of its last write: three bytes come back, not the 16 it could
    // hold.
    ASSERT_EQ(od.Write(0x2100, 0, Bytes{1, 2, 3}), 0u);
    ASSERT_EQ(od.Read(0x2100, 0, out), 0u);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    // A failed write stores nothing and a failed read returns nothing.
    EXPECT_NE(od.Write(0x6040, 0, Bytes{9}), 0u);
    EXPECT_EQ(od.GetUnsigned(0x6040, 0), 0x0106u);
    // Filled beforehand, so that finding it empty proves that the failed read cleared it.
    out = {7};
    EXPECT_NE(od.Read(0x1010, 1, out), 0u);
    EXPECT_TRUE(out.empty());

    // The device's own view ignores access rights.
    EXPECT_TRUE(od.SetUnsigned(0x6041, 0, 0x1237));
    EXPECT_EQ(od.Get(0x6041, 0), (Bytes{0x37, 0x12}));
    EXPECT_FALSE(od.SetUnsigned(0x7777, 0, 1));
    EXPECT_FALSE(od.GetUnsigned(0x7777, 0));
}

TEST(ObjectDictionary, HooksShapeValuesAndCanRefuse)
{
    ObjectDictionary od;
    Fill(od);
    // Writing the controlword moves the statusword, as a drive would.
    ASSERT_TRUE(od.OnWrite(0x6040, 0, [&](const zsim::OdEntry&, const Bytes& v) -> uint32_t {
        // A result other than 0 refuses the write and becomes the abort code that Write returns.
        if (v[0] == 0xFF)
            return Abort::kValueRange;
        // Runs while Write is still in progress on the same dictionary, so any locking there must
        // let a hook call back in.
        od.SetUnsigned(0x6041, 0, v[0] == 0x0F ? 0x0237 : 0x0250);
        return 0;
    }));
    int reads = 0;
    ASSERT_TRUE(od.OnRead(0x1001, 0, [&](const zsim::OdEntry&, Bytes& v) -> uint32_t {
        // The hook changes the bytes handed to the reader, not the entry itself.
        v[0] = uint8_t(++reads);
        return 0;
    }));
    EXPECT_FALSE(od.OnRead(0x5000, 0, nullptr));

    EXPECT_EQ(od.Write(0x6040, 0, Bytes{0x0F, 0}), 0u);
    EXPECT_EQ(od.GetUnsigned(0x6041, 0), 0x0237u);
    EXPECT_EQ(od.Write(0x6040, 0, Bytes{0xFF, 0}), Abort::kValueRange);
    EXPECT_EQ(od.GetUnsigned(0x6040, 0), 0x000Fu); // refused: not stored
    // Access checks come before the hook.
    EXPECT_EQ(od.Write(0x6040, 0, Bytes{0xFF}), Abort::kLengthMismatch);

    Bytes out;
    od.Read(0x1001, 0, out);
    od.Read(0x1001, 0, out);
    EXPECT_EQ(out, Bytes{2});
    EXPECT_EQ(od.GetUnsigned(0x1001, 0), 0u); // the stored value is untouched
}

TEST(ObjectDictionary, InjectedFaultsHitTheNextAccesses)
{
    ObjectDictionary od;
    Fill(od);
    // Without a kind the fault hits reads and writes alike. The count of 2 is used up by one of
    // each, and the third access succeeds.
    od.FailNext(0x1000, 0, Abort::kGeneral, 2);
    od.FailNext(0x6040, 0, Abort::kDeviceState, 1, OdJournalEntry::Kind::Write);
    od.FailNext(0x4444, 0, Abort::kLocalControl); // even where nothing exists
    Bytes out;
    EXPECT_EQ(od.Read(0x1000, 0, out), Abort::kGeneral);
    EXPECT_EQ(od.Write(0x1000, 0, Bytes{1, 2, 3, 4}), Abort::kGeneral); // before the access check
    EXPECT_EQ(od.Read(0x1000, 0, out), 0u);
    EXPECT_EQ(od.Read(0x6040, 0, out), 0u); // a write fault lets reads pass
    EXPECT_EQ(od.Write(0x6040, 0, Bytes{1, 0}), Abort::kDeviceState);
    EXPECT_EQ(od.Write(0x6040, 0, Bytes{1, 0}), 0u);
    EXPECT_EQ(od.Read(0x4444, 0, out), Abort::kLocalControl);
    EXPECT_EQ(od.Read(0x4444, 0, out), Abort::kNoObject);
    od.FailNext(0x1000, 0, Abort::kGeneral);
    od.ClearFaults();
    // The fault set just before was never used, so this read succeeds only because ClearFaults
    // dropped it.
    EXPECT_EQ(od.Read(0x1000, 0, out), 0u);
    // -1: every access, until cleared.
    od.FailNext(0x6041, 0, Abort::kDeviceState, -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(od.Read(0x6041, 0, out), Abort::kDeviceState);
    od.ClearFaults();
    EXPECT_EQ(od.Read(0x6041, 0, out), 0u);
}

TEST(ObjectDictionary, JournalRecordsEveryAccess)
{
    ObjectDictionary od;
    Fill(od);
    Bytes out;
    od.Read(0x1000, 0, out);
    od.Write(0x6040, 0, Bytes{0x06, 0x00});
    od.Read(0x1010, 1, out);
    // This write is both too short and to a read-only entry. The journal shows kReadOnly, so the
    // access right is checked before the length.
    od.Write(0x6041, 0, Bytes{1});
    od.Get(0x1000, 0); // the device's own view is not journaled
    const auto j = od.Journal();
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0].kind, OdJournalEntry::Kind::Read);
    EXPECT_EQ(j[0].index, 0x1000);
    EXPECT_EQ(j[0].bytes, (Bytes{0x92, 0x01, 0x02, 0x00}));
    EXPECT_EQ(j[0].result, 0u);
    EXPECT_EQ(j[1].kind, OdJournalEntry::Kind::Write);
    EXPECT_EQ(j[1].bytes, (Bytes{0x06, 0x00}));
    EXPECT_EQ(j[2].result, Abort::kWriteOnly);
    EXPECT_TRUE(j[2].bytes.empty());
    EXPECT_EQ(j[3].subIndex, 0);
    EXPECT_EQ(j[3].bytes, Bytes{1}); // what was sent, even when refused
    EXPECT_EQ(j[3].result, Abort::kReadOnly);
    od.ClearJournal();
    EXPECT_TRUE(od.Journal().empty());
}

TEST(ObjectDictionary, TheJournalKeepsItsNewestEntries)
{
    ObjectDictionary od;
    Fill(od);
    od.SetJournalCapacity(3);
    for (uint8_t value = 1; value <= 5; ++value)
        od.Write(0x6040, 0, Bytes{value, 0});
    // Five writes into room for three leave the values 3, 4 and 5, oldest first.
    const auto j = od.Journal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0].bytes, (Bytes{3, 0}));
    EXPECT_EQ(j[2].bytes, (Bytes{5, 0}));
    // Made smaller, it lets the oldest go at once.
    od.SetJournalCapacity(1);
    ASSERT_EQ(od.Journal().size(), 1u);
    EXPECT_EQ(od.Journal()[0].bytes, (Bytes{5, 0}));
}

// The error history as a CiA 301 device keeps it: newest first, the number in sub-index 0, no
// data beyond it, emptied only by a 0.
TEST(ErrorHistory, NewestFirstUpToItsCapacityAndNoDataBeyondTheNumber)
{
    ObjectDictionary od;
    zsim::AddErrorHistory(od, 3, {0x5530});
    Bytes out;
    // Sub-index 2 lies within the capacity of 3 but holds no error yet, which gives a different
    // code from a sub-index that does not exist.
    EXPECT_EQ(od.Read(0x1003, 2, out), Abort::kNoData);
    EXPECT_EQ(od.Read(0x1003, 4, out), Abort::kNoSubIndex) << "beyond the capacity";
    // Each new error takes sub-index 1 and pushes the others up by one, so the last code added,
    // 0x8611, is read first.
    for (const uint32_t code : {0x2310u, 0x3210u, 0x8611u})
        zsim::AddError(od, code);
    ASSERT_EQ(od.Read(0x1003, 0, out), 0u);
    EXPECT_EQ(out, Bytes{3});
    struct Case
    {
        uint8_t subIndex;
        uint64_t code;
    };
    // The oldest, 0x5530, fell off.
    for (const Case& c : {Case{1, 0x8611}, Case{2, 0x3210}, Case{3, 0x2310}})
    {
        ASSERT_EQ(od.Read(0x1003, c.subIndex, out), 0u) << int(c.subIndex);
        // Entries are four bytes wide, low byte first: 0x8611 reads as 0x11, 0x86, 0, 0.
        EXPECT_EQ(out, (Bytes{uint8_t(c.code), uint8_t(c.code >> 8), 0, 0})) << int(c.subIndex);
    }
    EXPECT_EQ(od.Write(0x1003, 0, Bytes{2}), Abort::kValueRange);
    EXPECT_EQ(od.Write(0x1003, 0, Bytes{0}), 0u);
    EXPECT_EQ(od.Read(0x1003, 1, out), Abort::kNoData);
    zsim::AddError(od, 0x4210);
    // Counting starts again from 1 after the history was emptied.
    EXPECT_EQ(od.GetUnsigned(0x1003, 0), 1u);
    EXPECT_EQ(od.GetUnsigned(0x1003, 1), 0x4210u);
}

TEST(ObjectDictionary, ConcurrentAccessIsSafe)
{
    ObjectDictionary od;
    Fill(od);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&od, t] {
            // The thread number is captured by value, because the loop variable changes while the
            // threads run.
            for (int i = 0; i < 500; ++i)
            {
                Bytes out;
                od.Write(0x6040, 0, Bytes{uint8_t(t), uint8_t(i)});
                od.Read(0x6040, 0, out);
                // Another thread may write between this thread's write and read, so only the
                // length can be relied on, not the bytes.
                EXPECT_EQ(out.size(), 2u);
            }
        });
    // The threads use the dictionary by reference, so they must end before the journal is counted
    // and the dictionary goes away.
    for (auto& t : threads)
        t.join();
    // Four threads with 500 rounds of one write and one read make 4000 entries. The default
    // journal capacity must not be smaller, or the oldest would be gone.
    EXPECT_EQ(od.Journal().size(), 4000u);
}

}  // namespace
}  // namespace ObjectDictionaryTestLocal
