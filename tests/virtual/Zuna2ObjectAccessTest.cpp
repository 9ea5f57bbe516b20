// Whole-object reads and writes of "DRIVE 2" on the simulated ZUNA2 ("GetObject", "SetObject"),
// over "CANopen" and "TARLO SERIAL V2": expedited and segmented transfers, what is counted, the
// conclusion of a transfer that ends early, the abort flag, and drives that break the segment
// rules. The drive's journal shows each access and each segment.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "core/BoundedWait.h"
#include "core/ErrorCodes.h"
#include "Drive2OnZuna2.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Zuna2ObjectAccessTestLocal
{
using namespace zuna2test;

namespace
{
constexpr WORD k_LongObject = 0x2100;
constexpr WORD k_WriteBuffer = 0x2101;
constexpr WORD k_Word = 0x2102;

CCommand_VCS_CanOpen GetObject(WORD index, BYTE subIndex, DWORD length)
{
    CCommand_VCS_CanOpen command(0x10001);
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, subIndex);
    Set<DWORD>(command, 2, length);
    return command;
}

CCommand_VCS_CanOpen SetObject(WORD index, BYTE subIndex, const Bytes& data, DWORD length)
{
    CCommand_VCS_CanOpen command(0x10002);
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, subIndex);
    command.SetParameterData(2, data.data(), static_cast<DWORD>(data.size()));
    Set<DWORD>(command, 3, length);
    return command;
}

class Zuna2ObjectAccessTest : public Drive2OnZuna2Test
{
protected:
    void SetUp() override
    {
        Drive2OnZuna2Test::SetUp();
        world->Objects().AddDomain(k_LongObject, 0, zsim::OdAccess::ReadWrite, Pattern(300));
        world->Objects().AddDomain(k_WriteBuffer, 0, zsim::OdAccess::ReadWrite, {});
        world->Objects().Add(k_Word, 0, zsim::OdAccess::ReadWrite, 2, 0xBEEF);
        world->Objects().ClearJournal();
    }

    // A command of another thread on the handle ends well within its time-out: no lock below
    // stayed with the test's thread.
    void ExpectHandleFree()
    {
        auto other = std::async(std::launch::async, [&] {
            CCommand_VCS_Common type(0x22);
            type.SetTimeout(2000);
            const auto start = std::chrono::steady_clock::now();
            const BOOL result = world->Run(type);
            return std::make_pair(result, std::chrono::steady_clock::now() - start);
        });
        const auto [result, took] = Await(other, "a command of another thread");
        EXPECT_TRUE(result);
        EXPECT_LT(took, std::chrono::milliseconds(1000));
    }
};
} // namespace

TEST_P(Zuna2ObjectAccessTest, ReadsWholeObjectsAndCountsWhatCame)
{
    // The whole long object, segmented.
    auto whole = GetObject(k_LongObject, 0, 300);
    ASSERT_TRUE(world->Run(whole)) << std::hex << ErrorOf(whole);
    EXPECT_EQ(ReturnedBytes(whole, 0), Pattern(300));
    EXPECT_EQ(Returned<DWORD>(whole, 1), 300u);
    const Journal journal = world->DriveJournal();
    EXPECT_EQ(EntriesOf(journal, Kind::Abort).size(), 0u);
    const std::vector<size_t> expectedSegments =
        OverCanOpen() ? std::vector<size_t>(42, 7) : std::vector<size_t>{63, 63, 63, 63, 48};
    std::vector<size_t> segments = SegmentSizes(journal, Kind::ReadSegment);
    if (OverCanOpen())
        segments.pop_back(); // the last of 300 = 42 * 7 + 6
    EXPECT_EQ(segments, expectedSegments);

    // Three bytes of a 16-bit object: expedited; the data and the count are what came.
    world->Objects().ClearJournal();
    auto word = GetObject(k_Word, 0, 3);
    ASSERT_TRUE(world->Run(word)) << std::hex << ErrorOf(word);
    // The serial protocol always answers four bytes of value; CANopen says the object's size.
    EXPECT_EQ(ReturnedBytes(word, 0), OverCanOpen() ? (Bytes{0xEF, 0xBE}) : (Bytes{0xEF, 0xBE, 0x00}));
    EXPECT_EQ(Returned<DWORD>(word, 1), OverCanOpen() ? 2u : 3u);
    EXPECT_TRUE(SegmentSizes(world->DriveJournal(), Kind::ReadSegment).empty());
}

TEST_P(Zuna2ObjectAccessTest, APartialReadCountsOnlyWhatItStoredAndConcludesTheTransfer)
{
    auto part = GetObject(k_LongObject, 0, 10);
    ASSERT_TRUE(world->Run(part)) << std::hex << ErrorOf(part);
    const Bytes object = Pattern(300);
    EXPECT_EQ(ReturnedBytes(part, 0), Bytes(object.begin(), object.begin() + 10));
    // Not the 14 or 63 bytes of the segments the drive sent.
    EXPECT_EQ(Returned<DWORD>(part, 1), 10u);
    const Journal journal = world->DriveJournal();
    if (OverCanOpen())
    {
        EXPECT_EQ(SegmentSizes(journal, Kind::ReadSegment), (std::vector<size_t>{7, 7}));
        // The drive is told that the transfer is over.
        ASSERT_EQ(EntriesOf(journal, Kind::Abort).size(), 1u);
        EXPECT_EQ(journal.back().kind, Kind::Abort);
        EXPECT_FALSE(world->CanNode()->IsTransferOpen());
    }
    else
    {
        EXPECT_EQ(SegmentSizes(journal, Kind::ReadSegment), (std::vector<size_t>{63}));
    }
    ExpectHandleFree();
    if (!OverCanOpen())
        return;

    // A segment whose answer is lost ends the loop early too: the transfer is concluded.
    world->SetProtocolTimeout(100);
    world->Objects().ClearJournal();
    zunasim::CanOpenNetwork::Instance().GetBus(0, 0)->AddFault(
        {.kind = zsim::FrameFault::Kind::Lose, .skip = 2, .count = 1, .id = 0x581});
    auto lost = GetObject(k_LongObject, 0, 100);
    EXPECT_FALSE(world->Run(lost));
    EXPECT_EQ(Returned<DWORD>(lost, 1), 7u);
    EXPECT_EQ(world->DriveJournal().back().kind, Kind::Abort);
    EXPECT_FALSE(world->CanNode()->IsTransferOpen());
    ExpectHandleFree();
}

TEST_P(Zuna2ObjectAccessTest, FourBytesGoExpeditedFiveSegmentedWhateverTheObject)
{
    // The device type is a 4-byte object.
    auto expedited = GetObject(0x1000, 0, 4);
    ASSERT_TRUE(world->Run(expedited)) << std::hex << ErrorOf(expedited);
    EXPECT_EQ(Returned<DWORD>(expedited, 1), 4u);
    EXPECT_TRUE(SegmentSizes(world->DriveJournal(), Kind::ReadSegment).empty());

    world->Objects().ClearJournal();
    auto segmented = GetObject(0x1000, 0, 5);
    ASSERT_TRUE(world->Run(segmented)) << std::hex << ErrorOf(segmented);
    EXPECT_EQ(Returned<DWORD>(segmented, 1), 4u);
    EXPECT_EQ(ReturnedBytes(segmented, 0), (Bytes{0x92, 0x01, 0x02, 0x00}));
    // The SDO server answers a 4-byte object expedited where a segmented upload was begun: the
    // answer is the object, and no transfer is left open.
    EXPECT_EQ(SegmentSizes(world->DriveJournal(), Kind::ReadSegment),
              OverCanOpen() ? std::vector<size_t>{} : std::vector<size_t>{4});
    EXPECT_TRUE(EntriesOf(world->DriveJournal(), Kind::Abort).empty());
    ExpectHandleFree();

    // The next long read of a longer object comes in segments again.
    auto whole = GetObject(k_LongObject, 0, 300);
    ASSERT_TRUE(world->Run(whole)) << std::hex << ErrorOf(whole);
    EXPECT_EQ(ReturnedBytes(whole, 0), Pattern(300));
    EXPECT_EQ(Returned<DWORD>(whole, 1), 300u);
}

TEST_P(Zuna2ObjectAccessTest, TheAbortFlagStopsASegmentedTransfer)
{
    // Set before: nothing reaches the drive.
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 1));
    auto before = GetObject(k_LongObject, 0, 10);
    EXPECT_FALSE(world->Run(before));
    EXPECT_EQ(ErrorOf(before), k_Error_CommandAbortedByUser);
    EXPECT_EQ(Returned<DWORD>(before, 1), 0u);
    EXPECT_TRUE(world->DriveJournal().empty());
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 0));

    // Set while the drive opens the transfer. Over CANopen the drive has answered by the time
    // the flag is set: one abort, then the command fails. The serial link is still waiting for
    // the answer, and the flag ends that wait with the protocol's own error.
    ASSERT_TRUE(world->Objects().OnRead(k_LongObject, 0, [&](const zsim::OdEntry&, Bytes&) {
        world->Manager().SetAbort(world->Handle(), 1);
        return 0u;
    }));
    auto during = GetObject(k_LongObject, 0, 10);
    EXPECT_FALSE(world->Run(during));
    EXPECT_EQ(Returned<DWORD>(during, 1), 0u);
    const Journal journal = world->DriveJournal();
    EXPECT_TRUE(SegmentSizes(journal, Kind::ReadSegment).empty());
    if (OverCanOpen())
    {
        EXPECT_EQ(ErrorOf(during), k_Error_CommandAbortedByUser);
        ASSERT_EQ(EntriesOf(journal, Kind::Abort).size(), 1u);
        EXPECT_FALSE(world->CanNode()->IsTransferOpen());
    }
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 0));
    ExpectHandleFree();
}

TEST_P(Zuna2ObjectAccessTest, WritesSegmentsOfWhatTheDriveTakes)
{
    // Shorter data than the length: zeros behind it.
    auto shortData = SetObject(k_WriteBuffer, 0, {1, 2, 3}, 6);
    ASSERT_TRUE(world->Run(shortData)) << std::hex << ErrorOf(shortData);
    EXPECT_EQ(Returned<DWORD>(shortData, 0), 6u);
    EXPECT_EQ(world->Objects().Get(k_WriteBuffer, 0), (Bytes{1, 2, 3, 0, 0, 0}));

    world->Objects().ClearJournal();
    // 70 bytes: a first segment of at most 59, then what is left. Over CANopen each segment
    // carries 7 bytes; a serial drive taking only 7 shrinks every later offer to 7.
    struct Case
    {
        DWORD length;
        size_t capacity;
        std::vector<size_t> segments;
    };
    std::vector<Case> cases;
    if (OverCanOpen())
        cases = {{70, 63, std::vector<size_t>(10, 7)}};
    else
        cases = {{70, 63, {59, 11}},
                 {100, 7, {59, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        world->Objects().ClearJournal();
        world->Drive().writeSegmentCapacity = c.capacity;
        auto write = SetObject(k_WriteBuffer, 0, Pattern(c.length), c.length);
        ASSERT_TRUE(world->Run(write)) << std::hex << ErrorOf(write);
        EXPECT_EQ(Returned<DWORD>(write, 0), c.length);
        EXPECT_EQ(world->Objects().Get(k_WriteBuffer, 0), Pattern(c.length));
        const Journal segments = EntriesOf(world->DriveJournal(), Kind::WriteSegment);
        EXPECT_EQ(SegmentSizes(segments, Kind::WriteSegment), c.segments);
        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(segments[i].more, i + 1 < segments.size()) << i;
    }
}

TEST_P(Zuna2ObjectAccessTest, ADriveBreakingTheSegmentRulesFailsTheTransfer)
{
    // A read segment that carries nothing and does not end.
    world->Drive().emptyReadSegments = 1;
    auto read = GetObject(k_LongObject, 0, 100);
    EXPECT_FALSE(world->Run(read));
    EXPECT_EQ(ErrorOf(read), k_Error_DeviceLayer_BadDataSizeReceived);
    EXPECT_TRUE(ReturnedBytes(read, 0).empty());
    if (OverCanOpen())
    {
        EXPECT_EQ(world->DriveJournal().back().kind, Kind::Abort);
    }
    ExpectHandleFree();
    if (OverCanOpen())
        return;

    // A segment announcing more than it carries: what arrived counts.
    world->Drive().overstatedReadSegment = 20;
    auto overstated = GetObject(k_LongObject, 0, 300);
    ASSERT_TRUE(world->Run(overstated)) << std::hex << ErrorOf(overstated);
    EXPECT_EQ(Returned<DWORD>(overstated, 1), 300u);
    EXPECT_EQ(ReturnedBytes(overstated, 0), Pattern(300));

    // A drive that takes nothing, or claims to have taken more than it was offered.
    for (int claimed : {0, 1})
    {
        SCOPED_TRACE(claimed);
        world->Drive().writeSegmentCapacity = claimed ? 63 : 0;
        world->Drive().overclaimedWriteSegments = claimed;
        auto write = SetObject(k_WriteBuffer, 0, Pattern(70), 70);
        EXPECT_FALSE(world->Run(write));
        EXPECT_EQ(ErrorOf(write), k_Error_DeviceLayer_BadDataSizeReceived);
        EXPECT_EQ(Returned<DWORD>(write, 0), 0u);
        ExpectHandleFree();
    }
    world->Drive().writeSegmentCapacity = 63;
    auto write = SetObject(k_WriteBuffer, 0, Pattern(70), 70);
    EXPECT_TRUE(world->Run(write)) << std::hex << ErrorOf(write);
}

INSTANTIATE_TEST_SUITE_P(Links, Zuna2ObjectAccessTest, Zuna2Links(), Zuna2LinkName);
} // namespace Zuna2ObjectAccessTestLocal
} // namespace
