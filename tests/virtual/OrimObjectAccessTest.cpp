// The object access of the "ZUNA P" gateways, end to end: "GetObject" and "SetObject" on "PLC"
// and "DRIVE" through the virtual layer to the simulated controller over "INFOTEAM SERIAL" and
// the drive behind its port 1.

#include <gtest/gtest.h>

#include "core/ErrorCodes.h"
#include "OnZunaP.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace OrimObjectAccessTestLocal
{
namespace
{
using namespace orimtest;

constexpr BYTE k_ReadObject = 0x10;
constexpr BYTE k_InitiateSegmentedRead = 0x12;
constexpr BYTE k_InitiateSegmentedWrite = 0x13;
constexpr BYTE k_SegmentRead = 0x14;
constexpr BYTE k_SegmentWrite = 0x15;

class OrimObjectAccess : public ::testing::Test
{
protected:
    void Open(const char* virtualDevice)
    {
        world = std::make_unique<CZunaPWorld>(virtualDevice);
        ASSERT_NE(world->Handle(), nullptr);
        world->Drive().AddDomain(0x2100, 0, zsim::OdAccess::ReadWrite, Pattern(300));
        world->Drive().Add(0x1001, 0, zsim::OdAccess::ReadOnly, 1, 0, "Error register");
        world->ClearJournals();
    }
    void TearDown() override { world.reset(); }

    // A "GetObject" of the drive behind port 1.
    static CCommand_VCS_CanOpen DriveGet(WORD index, BYTE subIndex, DWORD length)
    {
        CCommand_VCS_CanOpen command = GetObject(index, subIndex, length);
        AddressTo(command, CZunaPWorld::k_DriveNode, CZunaPWorld::k_DrivePort);
        return command;
    }

    std::unique_ptr<CZunaPWorld> world;
};

TEST_F(OrimObjectAccess, FourBytesAreOneReadOfTheDriveBehindThePort)
{
    Open("DRIVE");
    world->Drive().Add(0x207C, 2, zsim::OdAccess::ReadOnly, 2, 0x1234, "Analog input 2");
    CCommand_VCS_CanOpen get = DriveGet(0x207C, 2, 4);
    ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
    // The count is what the controller returned; the rest of the asked bytes are zero.
    EXPECT_EQ(ReturnedBytes(get, 0), (Bytes{0x34, 0x12, 0, 0}));
    const auto requests = world->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Op-code, then port, index, subindex, node.
    EXPECT_EQ(Bytes(requests[0].begin() + 1, requests[0].begin() + 7),
              (Bytes{k_ReadObject, CZunaPWorld::k_DrivePort, 0x7C, 0x20, 0x02,
                     CZunaPWorld::k_DriveNode}));
}

TEST_F(OrimObjectAccess, LongObjectsGoInSegmentsOf127BytesWithoutToggle)
{
    Open("DRIVE");
    CCommand_VCS_CanOpen get = DriveGet(0x2100, 0, 300);
    ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(ReturnedBytes(get, 0), Pattern(300));
    EXPECT_EQ(Returned<DWORD>(get, 1), 300u);
    EXPECT_EQ(world->OpCodes(), (Bytes{k_InitiateSegmentedRead, k_SegmentRead, k_SegmentRead,
                                       k_SegmentRead}));

    // Each segment: op-code, port, control byte (the length; bit 7 on the last, which the
    // controller completes the object on), data.
    struct Case
    {
        DWORD length;
        std::vector<BYTE> controls;
    };
    const Case cases[] = {{300, {0x7F, 0x7F, 0xAE}}, {127, {0xFF}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        world->ClearJournals();
        Bytes data = Pattern(c.length);
        std::reverse(data.begin(), data.end());
        CCommand_VCS_CanOpen set = SetObject(0x2100, 0, data, c.length);
        AddressTo(set, CZunaPWorld::k_DriveNode, CZunaPWorld::k_DrivePort);
        ASSERT_TRUE(world->Run(set)) << std::hex << ErrorOf(set);
        EXPECT_EQ(Returned<DWORD>(set, 0), c.length);
        const auto requests = world->Requests();
        ASSERT_EQ(requests.size(), 1 + c.controls.size());
        EXPECT_EQ(requests[0][1], k_InitiateSegmentedWrite);
        for (size_t i = 0; i < c.controls.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(requests[i + 1][1], k_SegmentWrite);
            EXPECT_EQ(requests[i + 1][2], CZunaPWorld::k_DrivePort);
            EXPECT_EQ(requests[i + 1][3], c.controls[i]);
            EXPECT_EQ(requests[i + 1].size(), 4u + (c.controls[i] & 0x7F));
        }
        const Journal writes = EntriesOf(world->DriveJournal(), Kind::Write, 0x2100);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].bytes, data);
    }
}

TEST_F(OrimObjectAccess, ReadEndingAtAFullBufferCountsWhatItStoredAndConcludes)
{
    Open("DRIVE");
    // 200 bytes of a 300-byte object: 127 and then 73 of the next segment of 127.
    CCommand_VCS_CanOpen get = DriveGet(0x2100, 0, 200);
    ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(Returned<DWORD>(get, 1), 200u);
    const Bytes whole = Pattern(300);
    EXPECT_EQ(ReturnedBytes(get, 0), Bytes(whole.begin(), whole.begin() + 200));
    // The controller's transfer is not left open.
    // The transfer is concluded below (the serial gateway gives up its kept locks without a
    // request on the line): the next command runs.
    EXPECT_EQ(world->OpCodes(), (Bytes{k_InitiateSegmentedRead, k_SegmentRead, k_SegmentRead}));
    CCommand_VCS_CanOpen next = DriveGet(0x1001, 0, 1);
    EXPECT_TRUE(world->Run(next)) << std::hex << ErrorOf(next);
}

TEST_F(OrimObjectAccess, AbortFlagStopsSegmentedTransfersBeforeAnyCommand)
{
    Open("DRIVE");
    ASSERT_TRUE(world->SetAbort(1));
    CCommand_VCS_CanOpen longGet = DriveGet(0x2100, 0, 5);
    EXPECT_FALSE(world->Run(longGet));
    EXPECT_EQ(ErrorOf(longGet), k_Error_CommandAbortedByUser);
    CCommand_VCS_CanOpen longSet = SetObject(0x2100, 0, Pattern(5), 5);
    AddressTo(longSet, CZunaPWorld::k_DriveNode, CZunaPWorld::k_DrivePort);
    EXPECT_FALSE(world->Run(longSet));
    EXPECT_EQ(ErrorOf(longSet), k_Error_CommandAbortedByUser);
    EXPECT_TRUE(world->Requests().empty());

    // An expedited read still runs.
    CCommand_VCS_CanOpen shortGet = DriveGet(0x1001, 0, 1);
    EXPECT_TRUE(world->Run(shortGet)) << std::hex << ErrorOf(shortGet);
    EXPECT_EQ(world->OpCodes(), (Bytes{k_ReadObject}));
}
} // namespace
} // namespace OrimObjectAccessTestLocal
} // namespace
