// Whole-object reads and writes of "DRIVE 2" on the simulated ZUNA ("GetObject", "SetObject"),
// over "CANopen" and "TARLO_RS232": the segments of the object transfer, the first
// generation's OD transfer, the fallback between the two and the mode kept, the abort flag, what
// is counted, and drives that break the segment rules.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "core/ErrorCodes.h"
#include "DriveOnZuna.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace ZunaObjectAccessTestLocal
{
using namespace zunatest;

namespace
{
constexpr WORD k_Buffer = 0x2100;
constexpr WORD k_Word = 0x2102;
constexpr WORD k_ThreeBytes = 0x2103;
constexpr WORD k_RecorderData = 0x201B;
constexpr DWORD k_IllegalCommand = 0x0F00FFBF;

CCommand_VCS_CanOpen GetObject(WORD index, BYTE subIndex, DWORD length)
{
    CCommand_VCS_CanOpen command(0x10001);
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, subIndex);
    Set<DWORD>(command, 2, length);
    return command;
}

CCommand_VCS_CanOpen SetObject(WORD index, const Bytes& data)
{
    CCommand_VCS_CanOpen command(0x10002);
    Set<WORD>(command, 0, index);
    Set<BYTE>(command, 1, 0);
    command.SetParameterData(2, data.data(), static_cast<DWORD>(data.size()));
    Set<DWORD>(command, 3, static_cast<DWORD>(data.size()));
    return command;
}

class ZunaObjectAccessTest : public Drive2OnZunaTest
{
protected:
    void SetUp() override
    {
        Drive2OnZunaTest::SetUp();
        world->Objects().AddDomain(k_Buffer, 0, zsim::OdAccess::ReadWrite, {});
        world->Objects().Add(k_Word, 0, zsim::OdAccess::ReadWrite, 2, 0xBEEF);
        world->Objects().AddBytes(k_ThreeBytes, 0, zsim::OdAccess::ReadWrite, 3, {0, 0, 0});
        world->Objects().ClearJournal();
    }

    // The op-codes the serial node got, in order.
    std::vector<uint8_t> OpCodes()
    {
        return world->Line()->With([](zsim::SerialV1ZunaNode& node) {
            std::vector<uint8_t> codes;
            for (const auto& request : node.requests)
                codes.push_back(request.opCode);
            return codes;
        });
    }
    void ClearRequests()
    {
        world->Line()->With([](zsim::SerialV1ZunaNode& node) { node.requests.clear(); });
    }

    // A command of another thread on the handle ends well within its time-out: no lock below
    // stayed with the test's thread.
    void ExpectHandleFree()
    {
        auto other = std::async(std::launch::async, [&] {
            auto read = GetObject(k_Word, 0, 2);
            return world->Run(read);
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_TRUE(other.get());
    }
};
} // namespace

TEST_P(ZunaObjectAccessTest, ObjectTransferWritesSegmentsOfWhatTheDriveTakes)
{
    const Bytes ten = Pattern(10);
    auto write = SetObject(k_Buffer, ten);
    ASSERT_TRUE(world->Run(write)) << std::hex << ErrorOf(write);
    EXPECT_EQ(Returned<DWORD>(write, 0), 10u);
    EXPECT_EQ(world->Objects().Get(k_Buffer, 0), ten);
    if (OverCanOpen())
        return; // the adapter cuts the segment into CAN frames

    // One segment of all ten bytes, bit 7 clear.
    Journal segments = EntriesOf(world->DriveJournal(), Kind::WriteSegment);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].bytes, ten);
    EXPECT_FALSE(segments[0].more);

    // 60 bytes: 59 with bit 7 set, then 1.
    world->Objects().ClearJournal();
    auto sixty = SetObject(k_Buffer, Pattern(60));
    ASSERT_TRUE(world->Run(sixty)) << std::hex << ErrorOf(sixty);
    segments = EntriesOf(world->DriveJournal(), Kind::WriteSegment);
    EXPECT_EQ(SegmentSizes(segments, Kind::WriteSegment), (std::vector<size_t>{59, 1}));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[0].more);
    EXPECT_FALSE(segments[1].more);

    // A drive that takes 40 bytes of a segment gets the rest first in the next one, never more
    // than it took. (The first generation's line ends a transfer at the segment sent without
    // bit 7, so that one must be taken whole; the OD transfer is refused so that no fallback
    // hides a failure.)
    world->Line()->RefuseTransfer(zsim::ZunaTransfer::OdTransfer);
    world->Line()->With([](zsim::SerialV1ZunaNode& node) { node.segmentWriteCapacity = 40; });
    world->Objects().ClearJournal();
    const Bytes data = Pattern(60);
    auto partly = SetObject(k_Buffer, data);
    ASSERT_TRUE(world->Run(partly)) << std::hex << ErrorOf(partly);
    EXPECT_EQ(Returned<DWORD>(partly, 0), 60u);
    segments = EntriesOf(world->DriveJournal(), Kind::WriteSegment);
    EXPECT_EQ(SegmentSizes(segments, Kind::WriteSegment), (std::vector<size_t>{59, 20}));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].bytes, Bytes(data.begin() + 40, data.end()));
    EXPECT_FALSE(segments[1].more);
    EXPECT_EQ(world->Objects().Get(k_Buffer, 0), data);
}

TEST_P(ZunaObjectAccessTest, FallsBackToTheOtherModeAndKeepsTheOneThatWorked)
{
    if (OverCanOpen())
    {
        // The OD transfer is not carried over "CANopen": a missing object fails with the object
        // transfer's error, and later accesses still use the object transfer.
        auto missing = GetObject(0x5555, 0, 2);
        EXPECT_FALSE(world->Run(missing));
        EXPECT_EQ(ErrorOf(missing), zsim::SdoAbort::kNoObject);
        auto word = GetObject(k_Word, 0, 2);
        ASSERT_TRUE(world->Run(word)) << std::hex << ErrorOf(word);
        EXPECT_EQ(ReturnedBytes(word, 0), (Bytes{0xEF, 0xBE}));
        return;
    }
    // Both failing: the first mode's error, the mode unchanged.
    auto missing = GetObject(0x5555, 0, 2);
    EXPECT_FALSE(world->Run(missing));
    EXPECT_EQ(ErrorOf(missing), zsim::SdoAbort::kNoObject);
    EXPECT_EQ(OpCodes(), (std::vector<uint8_t>{0x10, 0x0A}));

    // A node without the object transfer: the OD transfer works, with no error left behind ...
    world->Line()->RefuseTransfer(zsim::ZunaTransfer::Object);
    ClearRequests();
    auto word = GetObject(k_Word, 0, 2);
    ASSERT_TRUE(world->Run(word)) << std::hex << ErrorOf(word);
    EXPECT_EQ(ErrorOf(word), 0u);
    EXPECT_EQ(ReturnedBytes(word, 0), (Bytes{0xEF, 0xBE}));
    EXPECT_EQ(Returned<DWORD>(word, 1), 2u);
    EXPECT_EQ(OpCodes(), (std::vector<uint8_t>{0x10, 0x0A}));

    // ... and is tried first from then on, by writes too; unsigned odd data is padded with 0.
    ClearRequests();
    world->Line()->ClearOdTransfers();
    auto write = SetObject(k_ThreeBytes, {0x01, 0x02, 0x80});
    ASSERT_TRUE(world->Run(write)) << std::hex << ErrorOf(write);
    EXPECT_EQ(Returned<DWORD>(write, 0), 3u);
    EXPECT_EQ(OpCodes(), (std::vector<uint8_t>{0x0C}));
    const auto transfers = world->Line()->OdTransfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].totalWords, 2u);
    EXPECT_EQ(transfers[0].words, (Bytes{0x01, 0x02, 0x80, 0x00}));
    EXPECT_EQ(world->Objects().Get(k_ThreeBytes, 0), (Bytes{0x01, 0x02, 0x80}));
}

TEST_P(ZunaObjectAccessTest, TheAbortFlagStopsSegmentedTransfersAndTheFallback)
{
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 1));
    // Eight bytes: refused before anything reaches the drive, and not tried the other way.
    auto eight = GetObject(0x2004, 0, 8);
    EXPECT_FALSE(world->Run(eight));
    EXPECT_EQ(ErrorOf(eight), k_Error_CommandAbortedByUser);
    EXPECT_EQ(Returned<DWORD>(eight, 1), 0u);
    EXPECT_TRUE(world->DriveJournal().empty());
    if (!OverCanOpen())
    {
        EXPECT_TRUE(OpCodes().empty());
    }

    // Two bytes still go expedited, once: a failure is not retried.
    auto two = GetObject(0x5555, 0, 2);
    EXPECT_FALSE(world->Run(two));
    EXPECT_EQ(ErrorOf(two), zsim::SdoAbort::kNoObject);
    EXPECT_EQ(EntriesOf(world->DriveJournal(), Kind::Read).size(), 1u);
    if (!OverCanOpen())
    {
        EXPECT_EQ(OpCodes(), (std::vector<uint8_t>{0x10}));
    }
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 0));
    ExpectHandleFree();
}

TEST_P(ZunaObjectAccessTest, OdReadsCountTheBytesStoredInThirtyTwoBits)
{
    if (OverCanOpen())
        GTEST_SKIP() << "the OD transfer runs over \"TARLO_RS232\" only";
    world->Line()->RefuseTransfer(zsim::ZunaTransfer::Object);
    const Bytes recorded = *world->Objects().Get(k_RecorderData, 0);

    // Asked for more than 16 bits can count: asked for 65535, the object's 128 bytes reported.
    auto large = GetObject(k_RecorderData, 0, 70000);
    ASSERT_TRUE(world->Run(large)) << std::hex << ErrorOf(large);
    EXPECT_EQ(Returned<DWORD>(large, 1), recorded.size());
    EXPECT_EQ(ReturnedBytes(large, 0), recorded);
    std::vector<size_t> segments;
    for (const zsim::OdTransferEntry& entry : world->Line()->OdTransfers())
        segments.push_back(entry.words.size());
    EXPECT_EQ(segments, (std::vector<size_t>{54, 54, 20}));

    // A buffer smaller than the object: filled, the rest left, the transfer concluded.
    auto small = GetObject(k_RecorderData, 0, 60);
    ASSERT_TRUE(world->Run(small)) << std::hex << ErrorOf(small);
    EXPECT_EQ(Returned<DWORD>(small, 1), 60u);
    EXPECT_EQ(ReturnedBytes(small, 0), Bytes(recorded.begin(), recorded.begin() + 60));
    ExpectHandleFree();
}

// Drives that break the segment rules: each transfer ends with 0x51000001, the handle is free.
TEST_P(ZunaObjectAccessTest, DrivesThatBreakTheSegmentRulesFailTheTransfer)
{
    world->Objects().AddDomain(k_Buffer, 0, zsim::OdAccess::ReadWrite, Pattern(200));
    if (OverCanOpen())
    {
        world->Drive().Machine().emptyReadSegments = 1;
        auto read = GetObject(k_Buffer, 0, 100);
        EXPECT_FALSE(world->Run(read));
        EXPECT_EQ(ErrorOf(read), k_Error_DeviceLayer_BadDataSizeReceived);
        EXPECT_EQ(world->DriveJournal().back().kind, Kind::Abort);
        EXPECT_FALSE(world->CanNode()->IsTransferOpen());
        ExpectHandleFree();
        return;
    }
    // Each case runs on a node that lacks the other way, after an access that made the gateway
    // use the way under test: the failure is then the first mode's, and the fallback fails.
    struct Case
    {
        const char* what;
        zsim::ZunaTransfer refused;
        bool write;
        void (*knob)(zsim::SerialV1ZunaNode&);
    };
    const Case cases[] = {
        {"object read segment moving nothing", zsim::ZunaTransfer::OdTransfer, false,
         [](zsim::SerialV1ZunaNode& n) { n.emptySegments = 1; }},
        {"object write segment taking more than sent", zsim::ZunaTransfer::OdTransfer, true,
         [](zsim::SerialV1ZunaNode& n) { n.overclaimedWriteSegments = 1; }},
        {"OD read segment moving nothing", zsim::ZunaTransfer::Object, false,
         [](zsim::SerialV1ZunaNode& n) { n.emptySegments = 1; }},
        {"OD write segment taking nothing", zsim::ZunaTransfer::Object, true,
         [](zsim::SerialV1ZunaNode& n) { n.emptySegments = 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world->Line()->RefuseTransfer(c.refused);
        ExpectHandleFree();
        world->Line()->With(c.knob);
        auto command = c.write ? SetObject(k_Buffer, Pattern(150)) : GetObject(k_Buffer, 0, 150);
        EXPECT_FALSE(world->Run(command));
        EXPECT_EQ(ErrorOf(command), k_Error_DeviceLayer_BadDataSizeReceived);
        world->Line()->With([](zsim::SerialV1ZunaNode& n) {
            n.emptySegments = 0;
            n.overclaimedWriteSegments = 0;
        });
        ExpectHandleFree();
    }
}

TEST_P(ZunaObjectAccessTest, TypedReadsRefuseObjectsShorterThanTheirWidth)
{
    // "GetDeviceType" reads 4 bytes of an object that holds 2.
    world->Objects().Add(0x1000, 0, zsim::OdAccess::ReadOnly, 2, 0x0192);
    CCommand_VCS_Common type(0x22);
    if (OverCanOpen())
    {
        EXPECT_FALSE(world->Run(type));
        EXPECT_EQ(ErrorOf(type), k_Error_Internal);
        EXPECT_EQ(Returned<DWORD>(type, 0), 0u);
        return;
    }
    // The first generation's serial read always answers four bytes: the object's, zero-filled.
    ASSERT_TRUE(world->Run(type)) << std::hex << ErrorOf(type);
    EXPECT_EQ(Returned<DWORD>(type, 0), 0x0192u);
    // A node with the OD transfer only counts what the object holds.
    world->Line()->RefuseTransfer(zsim::ZunaTransfer::Object);
    EXPECT_FALSE(world->Run(type));
    EXPECT_EQ(ErrorOf(type), k_Error_Internal);
}

INSTANTIATE_TEST_SUITE_P(Links, ZunaObjectAccessTest, ZunaLinks(), ZunaLinkName);
} // namespace ZunaObjectAccessTestLocal
} // namespace
