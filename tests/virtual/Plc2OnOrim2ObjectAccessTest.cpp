// Object access of "PLC 2" on the simulated controller "ZUNA2 P" ("GetObject", "SetObject" and
// the single reads of the general commands), over "CANopen" and "TARLO SERIAL V2": the address
// by network and node, the expedited probe that a long object answers with its length, segments
// and their bits, and controllers that declare or move sizes a transfer cannot take. The
// journals of the controller's dictionary and of the node behind it show every access.

#include <gtest/gtest.h>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "core/ErrorCodes.h"
#include "Plc2OnOrim2.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Plc2OnOrim2ObjectAccessTestLocal
{
using namespace orim2test;

namespace
{
constexpr WORD k_LongObject = 0x2100;
constexpr WORD k_WriteBuffer = 0x2101;
constexpr WORD k_Word = 0x2102;

class Plc2OnOrim2ObjectAccessTest : public Plc2OnOrim2Test
{
protected:
    void SetUp() override
    {
        Plc2OnOrim2Test::SetUp();
        world->Objects().AddDomain(k_LongObject, 0, zsim::OdAccess::ReadWrite, Pattern(300));
        world->Objects().AddDomain(k_WriteBuffer, 0, zsim::OdAccess::ReadWrite, {});
        world->Objects().Add(k_Word, 0, zsim::OdAccess::ReadWrite, 2, 0xBEEF);
        world->ClearJournals();
    }
};
} // namespace

TEST_P(Plc2OnOrim2ObjectAccessTest, EveryAccessOfAHandlerGoesToTheNodeItsCommandAddresses)
{
    struct Case
    {
        const char* name;
        std::optional<BYTE> remoteNode;
        std::optional<WORD> remoteNetwork;
        std::optional<BYTE> node;
        bool remote;
    };
    const Case cases[] = {
        // Without layer parameters the handle's defaults (network 0, node 0): the controller.
        {"none", {}, {}, {}, false},
        {"remote node 5 on network 2", 5, 2, {}, true},
        // A node id alone is one of the controller's own network.
        {"node 1", {}, {}, COrim2World::k_NodeId, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world->ClearJournals();
        CCommand_VCS_Common version(0x21);
        AddressTo(version, c.remoteNode, c.remoteNetwork, c.node);
        ASSERT_TRUE(world->Run(version)) << std::hex << ErrorOf(version);
        const Journal journal = c.remote ? world->RemoteJournal() : world->ControllerJournal();
        EXPECT_TRUE((c.remote ? world->ControllerJournal() : world->RemoteJournal()).empty());
        // Hardware, software, application number, application version: in that order.
        ASSERT_EQ(journal.size(), 4u);
        const BYTE order[] = {2, 1, 3, 4};
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(journal[i].kind, Kind::Read);
            EXPECT_EQ(journal[i].index, 0x2003);
            EXPECT_EQ(journal[i].subIndex, order[i]);
        }
        const WORD expected[2][4] = {{0x7010, 0x1200, 0x0002, 0x0103},
                                     {0x6050, 0x2120, 0x0001, 0x0102}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Returned<WORD>(version, i), expected[c.remote][i]) << i;
    }

    // A node the controller does not know behind it: the device layer's error, nothing read on.
    world->ClearJournals();
    CCommand_VCS_Common unknown(0x21);
    AddressTo(unknown, 9, 2);
    EXPECT_FALSE(world->Run(unknown));
    EXPECT_NE(ErrorOf(unknown), 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Returned<WORD>(unknown, i), 0) << i;
    EXPECT_TRUE(world->ControllerJournal().empty());
    EXPECT_TRUE(world->RemoteJournal().empty());
}

TEST_P(Plc2OnOrim2ObjectAccessTest, GetObjectReadsShortObjectsExpeditedAndWholeLongOnes)
{
    struct Case
    {
        WORD index;
        DWORD toRead;
        Bytes data;
        DWORD count;
    };
    const bool can = OverCanOpen();
    // Over "CANopen" the expedited answer indicates the object's size, and the device layer
    // gives that many bytes; a "TARLO SERIAL V2" answer has no length, and carries four bytes
    // whatever the object's size. What the device layer gives is what is counted.
    const Case canCases[] = {
        // Nothing asked for: the object, in one expedited read.
        {k_Word, 0, {0xEF, 0xBE}, 2},
        // Four bytes asked of two: the two that came.
        {k_Word, 4, {0xEF, 0xBE}, 2},
        {k_Word, 3, {0xEF, 0xBE}, 2},
    };
    const Case serialCases[] = {
        {k_Word, 0, {0xEF, 0xBE, 0, 0}, 4},
        {k_Word, 4, {0xEF, 0xBE, 0, 0}, 4},
        // Three bytes of it: as long as asked.
        {k_Word, 3, {0xEF, 0xBE, 0}, 3},
    };
    for (const Case& c : can ? canCases : serialCases)
    {
        SCOPED_TRACE(c.toRead);
        world->ClearJournals();
        auto get = GetObject(c.index, 0, c.toRead);
        ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
        EXPECT_EQ(ReturnedBytes(get, 0), c.data);
        EXPECT_EQ(Returned<DWORD>(get, 1), c.count);
        const Journal journal = world->ControllerJournal();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0].kind, Kind::Read);
        EXPECT_TRUE(SegmentSizes(journal, Kind::ReadSegment).empty());
        EXPECT_EQ(world->LineOpCodes(), can ? std::vector<uint8_t>{} : std::vector<uint8_t>{0x40});
    }

    // 300 bytes with nothing asked for: the probe is answered with the length, and the
    // segments follow without an initiate; their toggles alternate.
    world->ClearJournals();
    auto whole = GetObject(k_LongObject, 0, 0);
    ASSERT_TRUE(world->Run(whole)) << std::hex << ErrorOf(whole);
    EXPECT_EQ(ReturnedBytes(whole, 0), Pattern(300));
    EXPECT_EQ(Returned<DWORD>(whole, 1), 300u);
    const Journal journal = world->ControllerJournal();
    EXPECT_TRUE(EntriesOf(journal, Kind::Abort).empty());
    if (can)
    {
        EXPECT_EQ(SegmentSizes(journal, Kind::ReadSegment).size(), 43u); // 42 * 7 + 6
    }
    else
    {
        EXPECT_EQ(SegmentSizes(journal, Kind::ReadSegment), (std::vector<size_t>{255, 45}));
        const std::vector<uint8_t> codes = world->LineOpCodes();
        EXPECT_EQ(codes, (std::vector<uint8_t>{0x40, 0x42, 0x42}));
        // The control byte of a segment read carries the toggle.
        const auto requests = world->LineRequests();
        EXPECT_EQ(requests[1].second, (Bytes{0x00, 0x00}));
        EXPECT_EQ(requests[2].second, (Bytes{0x01, 0x00}));
    }

    // The same through the controller from the node behind it.
    world->ClearJournals();
    auto remote = GetObject(0x2100, 0, 0);
    AddressTo(remote, COrim2World::k_RemoteNode, COrim2World::k_RemoteNetwork);
    ASSERT_TRUE(world->Run(remote)) << std::hex << ErrorOf(remote);
    EXPECT_EQ(ReturnedBytes(remote, 0), Pattern(40));
    EXPECT_EQ(Returned<DWORD>(remote, 1), 40u);
    EXPECT_FALSE(world->RemoteJournal().empty());
    EXPECT_TRUE(world->ControllerJournal().empty());
}

TEST_P(Plc2OnOrim2ObjectAccessTest, AReadOfUnknownLengthTakesNoMoreThanTheBufferOrTheLimit)
{
    // The probe fails with another error and the initiate declares length 0: the caller's 64
    // bytes are read, no more, and the transfer is concluded.
    world->Objects().FailNext(k_LongObject, 0, 0x08000020, 1, Kind::Read);
    world->Controller().declaredLength = 0;
    auto part = GetObject(k_LongObject, 0, 64);
    ASSERT_TRUE(world->Run(part)) << std::hex << ErrorOf(part);
    const Bytes object = Pattern(300);
    EXPECT_EQ(ReturnedBytes(part, 0), Bytes(object.begin(), object.begin() + 64));
    EXPECT_EQ(Returned<DWORD>(part, 1), 64u);
    if (OverCanOpen())
    {
        EXPECT_EQ(world->ControllerJournal().back().kind, Kind::Abort);
        EXPECT_FALSE(world->CanNode()->IsTransferOpen());
    }

    // With no buffer of the caller's, a declared length of 4 GiB (or of nothing) is refused
    // before anything is allocated or read, and the transfer aborted.
    for (int64_t declared : {INT64_C(0xFFFFFFFF), INT64_C(0)})
    {
        SCOPED_TRACE(declared);
        world->ClearJournals();
        world->Controller().declaredLength = declared;
        auto refused = GetObject(k_LongObject, 0, 0);
        EXPECT_FALSE(world->Run(refused));
        EXPECT_EQ(ErrorOf(refused), k_Error_DeviceLayer_BadDataSizeReceived);
        EXPECT_TRUE(ReturnedBytes(refused, 0).empty());
        EXPECT_EQ(Returned<DWORD>(refused, 1), 0u);
        EXPECT_TRUE(SegmentSizes(world->ControllerJournal(), Kind::ReadSegment).empty());
        if (OverCanOpen())
        {
            EXPECT_EQ(EntriesOf(world->ControllerJournal(), Kind::Abort).size(), 1u);
            EXPECT_FALSE(world->CanNode()->IsTransferOpen());
        }
    }

    // A start that fails: nothing allocated, no segment read.
    world->ClearJournals();
    auto missing = GetObject(0x2999, 0, 0);
    EXPECT_FALSE(world->Run(missing));
    EXPECT_NE(ErrorOf(missing), 0u);
    EXPECT_TRUE(ReturnedBytes(missing, 0).empty());
    EXPECT_TRUE(SegmentSizes(world->ControllerJournal(), Kind::ReadSegment).empty());
    if (!OverCanOpen())
    {
        EXPECT_EQ(world->LineOpCodes(), (std::vector<uint8_t>{0x40, 0x41}));
    }

    // The handle reads on.
    auto after = GetObject(k_LongObject, 0, 0);
    ASSERT_TRUE(world->Run(after)) << std::hex << ErrorOf(after);
    EXPECT_EQ(ReturnedBytes(after, 0), Pattern(300));
}

// The object is longer than the read takes: a typed read finds a value of the wrong width, a
// host's expedited read a buffer too small, as a drive's does. Either ends the transfer that the
// controller began.
TEST_P(Plc2OnOrim2ObjectAccessTest, ATypedReadOfALongObjectIsAbortedAsBadDataSize)
{
    // "GetNbOfDeviceErrors" reads one byte of an object that now holds eight.
    world->Objects().AddBytes(0x1003, 0, zsim::OdAccess::ReadWrite, 8, Pattern(8));
    CCommand_VCS_Common count(0x12);
    auto hosts = GetObject(0x1003, 0, 4);
    const struct
    {
        const char* what;
        CCommandRoot& command;
        DWORD code;
    } rows[] = {
        {"a typed read", count, k_Error_DeviceLayer_BadDataSizeReceived},
        {"a host's read of 4 bytes", hosts, k_Error_BufferTooSmall},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        world->ClearJournals();
        EXPECT_FALSE(world->Run(row.command));
        EXPECT_EQ(ErrorOf(row.command), row.code);
        if (OverCanOpen())
        {
            const Journal aborts = EntriesOf(world->ControllerJournal(), Kind::Abort);
            ASSERT_EQ(aborts.size(), 1u);
            EXPECT_EQ(aborts[0].index, 0x1003);
            EXPECT_FALSE(world->CanNode()->IsTransferOpen());
        }
    }
    EXPECT_EQ(Returned<BYTE>(count, 0), 0);
}

TEST_P(Plc2OnOrim2ObjectAccessTest, SetObjectWritesExpeditedUpToFourBytesAndInSegmentsAbove)
{
    struct Case
    {
        DWORD length;
        std::vector<size_t> serialSegments;
    };
    const Case cases[] = {{4, {}}, {5, {5}}, {600, {255, 255, 90}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        world->Objects().AddDomain(k_WriteBuffer, 0, zsim::OdAccess::ReadWrite, {});
        world->ClearJournals();
        auto set = SetObject(k_WriteBuffer, 0, Pattern(c.length), c.length);
        ASSERT_TRUE(world->Run(set)) << std::hex << ErrorOf(set);
        EXPECT_EQ(Returned<DWORD>(set, 0), c.length);
        EXPECT_EQ(world->Objects().Get(k_WriteBuffer, 0), Pattern(c.length));
        const Journal journal = world->ControllerJournal();
        const Journal segments = EntriesOf(journal, Kind::WriteSegment);
        EXPECT_EQ(segments.empty(), c.length <= 4);
        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(segments[i].more, i + 1 < segments.size()) << i;
        EXPECT_TRUE(EntriesOf(journal, Kind::Abort).empty());
        if (OverCanOpen())
            continue;
        EXPECT_EQ(SegmentSizes(journal, Kind::WriteSegment), c.serialSegments);
        // The control byte: the toggle in bit 0, the last segment in bit 1.
        const auto requests = world->LineRequests();
        std::vector<uint8_t> controls;
        for (const auto& request : requests)
            if (request.first == 0x4A)
                controls.push_back(request.second[1]);
        const std::vector<std::vector<uint8_t>> expected = {{}, {0x02}, {0x00, 0x01, 0x02}};
        EXPECT_EQ(controls, expected[&c - cases]);
        EXPECT_EQ(requests.front().first, c.length <= 4 ? 0x48 : 0x49);
    }

    // Fewer data than the length: zeros behind them.
    auto shortData = SetObject(k_WriteBuffer, 0, {1, 2, 3}, 6);
    ASSERT_TRUE(world->Run(shortData)) << std::hex << ErrorOf(shortData);
    EXPECT_EQ(world->Objects().Get(k_WriteBuffer, 0), (Bytes{1, 2, 3, 0, 0, 0}));

    // To the node behind the controller.
    world->ClearJournals();
    auto remote = SetObject(0x2100, 0, Pattern(20), 20);
    AddressTo(remote, COrim2World::k_RemoteNode, COrim2World::k_RemoteNetwork);
    ASSERT_TRUE(world->Run(remote)) << std::hex << ErrorOf(remote);
    EXPECT_EQ(world->Remote().Get(0x2100, 0), Pattern(20));
    EXPECT_TRUE(world->ControllerJournal().empty());
}

TEST_P(Plc2OnOrim2ObjectAccessTest, AControllerBreakingTheSegmentRulesFailsTheTransfer)
{
    // A read segment that carries nothing and does not end.
    world->Controller().emptyReadSegments = 1;
    auto read = GetObject(k_LongObject, 0, 0);
    EXPECT_FALSE(world->Run(read));
    EXPECT_EQ(ErrorOf(read), k_Error_DeviceLayer_BadDataSizeReceived);
    if (OverCanOpen())
    {
        EXPECT_EQ(world->ControllerJournal().back().kind, Kind::Abort);
        EXPECT_FALSE(world->CanNode()->IsTransferOpen());
        return;
    }

    // A segment whose length byte claims more than it carries: what arrived counts, and the next
    // segment lands behind it.
    world->Controller().overstatedReadSegment = 20;
    auto overstated = GetObject(k_LongObject, 0, 0);
    ASSERT_TRUE(world->Run(overstated)) << std::hex << ErrorOf(overstated);
    EXPECT_EQ(Returned<DWORD>(overstated, 1), 300u);
    EXPECT_EQ(ReturnedBytes(overstated, 0), Pattern(300));

    // A controller that takes nothing of a segment, or claims more than it was offered.
    for (int claimed : {0, 1})
    {
        SCOPED_TRACE(claimed);
        world->Controller().writeSegmentCapacity = claimed ? 255 : 0;
        world->Controller().overclaimedWriteSegments = claimed;
        auto write = SetObject(k_WriteBuffer, 0, Pattern(70), 70);
        EXPECT_FALSE(world->Run(write));
        EXPECT_EQ(ErrorOf(write), k_Error_DeviceLayer_BadDataSizeReceived);
        EXPECT_EQ(Returned<DWORD>(write, 0), 0u);
    }

    // One that takes 100 bytes of each segment: every later segment offers 100 (the journal
    // notes what was offered).
    world->Controller().writeSegmentCapacity = 100;
    world->ClearJournals();
    auto write = SetObject(k_WriteBuffer, 0, Pattern(600), 600);
    ASSERT_TRUE(world->Run(write)) << std::hex << ErrorOf(write);
    EXPECT_EQ(Returned<DWORD>(write, 0), 600u);
    EXPECT_EQ(world->Objects().Get(k_WriteBuffer, 0), Pattern(600));
    EXPECT_EQ(SegmentSizes(world->ControllerJournal(), Kind::WriteSegment),
              (std::vector<size_t>{255, 100, 100, 100, 100, 100}));
}

TEST_P(Plc2OnOrim2ObjectAccessTest, TheAbortFlagStopsASegmentedTransferBeforeItStarts)
{
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 1));
    auto read = GetObject(k_LongObject, 0, 0);
    EXPECT_FALSE(world->Run(read));
    EXPECT_EQ(ErrorOf(read), k_Error_CommandAbortedByUser);
    auto write = SetObject(k_WriteBuffer, 0, Pattern(10), 10);
    EXPECT_FALSE(world->Run(write));
    EXPECT_EQ(ErrorOf(write), k_Error_CommandAbortedByUser);
    EXPECT_TRUE(world->ControllerJournal().empty());
    EXPECT_TRUE(world->LineOpCodes().empty());
    ASSERT_TRUE(world->Manager().SetAbort(world->Handle(), 0));
}

INSTANTIATE_TEST_SUITE_P(Links, Plc2OnOrim2ObjectAccessTest, Orim2Links(), Orim2LinkName);
} // namespace Plc2OnOrim2ObjectAccessTestLocal
} // namespace
