// The general commands of "PLC 2" on the simulated controller "ZUNA2 P", over "CANopen" and
// "TARLO SERIAL V2" (and, where the interface decides, on USB): identity and maintenance
// services, errors, store and restore under the time-outs of the stack in use, the bit rate,
// reset and the reboot wait, safe state, CAN frames, NMT and LSS, and the ids the gateway leaves
// alone. The controller's journal, its NMT services, the CAN bus trace and the requests on the
// serial line show what reached it.

#include <gtest/gtest.h>

#include <cstring>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "core/ErrorCodes.h"
#include "Plc2OnOrim2.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Plc2OnOrim2GeneralTestLocal
{
using namespace orim2test;

namespace
{
using Nmt = zsim::Orim2Controller::NmtService;

class Plc2OnOrim2GeneralTest : public Plc2OnOrim2Test
{
protected:
    // The values written to an object of the controller, in order.
    std::vector<UINT64> WritesTo(WORD index, BYTE subIndex = 0)
    {
        std::vector<UINT64> values;
        for (const zsim::OdJournalEntry& e : EntriesOf(world->ControllerJournal(), Kind::Write))
        {
            if (e.index != index || e.subIndex != subIndex)
                continue;
            UINT64 value = 0;
            std::memcpy(&value, e.bytes.data(), std::min<size_t>(e.bytes.size(), 8));
            values.push_back(value);
        }
        return values;
    }
    // The NMT services that reached the controller since `before` of them had, once `count`
    // more have come (they get no answer).
    std::vector<Nmt> NmtSince(size_t before, size_t count)
    {
        return zuna2test::NmtServicesAfter(world->Controller(), before, count);
    }
    std::vector<zsim::TraceEntry> Trace()
    {
        return zunasim::CanOpenNetwork::Instance().GetBus(0, 0)->Trace();
    }
    void ClearTrace() { zunasim::CanOpenNetwork::Instance().GetBus(0, 0)->ClearTrace(); }
    // The frames of the bus trace with this identifier.
    std::vector<zsim::CanFrame> FramesWithId(uint32_t id)
    {
        std::vector<zsim::CanFrame> frames;
        for (const zsim::TraceEntry& entry : Trace())
            if (entry.frame.id == id)
                frames.push_back(entry.frame);
        return frames;
    }
};

// Tests whose objects depend on the stack and the interface, over USB as well.
class Plc2OnOrim2ProtocolObjectsTest : public Plc2OnOrim2GeneralTest
{
};
} // namespace

TEST_P(Plc2OnOrim2GeneralTest, IdentityErrorsAndMaintenanceServices)
{
    struct Case
    {
        DWORD id;
        DWORD expected;
    };
    const Case reads[] = {{0x30001, 0x000000FB}, {0x30002, 0x00000195}, {0x30004, 0x00030000},
                          {0x30005, 0x00010003}, {0x30006, 0x0000ABCD}, {0x30010, 1}};
    for (const Case& c : reads)
    {
        CCommandRoot command = IdentityService(c.id);
        ASSERT_TRUE(world->Run(command)) << std::hex << c.id << " " << ErrorOf(command);
        EXPECT_EQ(Returned<DWORD>(command, 0), c.expected) << std::hex << c.id;
    }
    CCommandRoot name = IdentityService(0x30003);
    ASSERT_TRUE(world->Run(name)) << std::hex << ErrorOf(name);
    EXPECT_EQ(ReturnedBytes(name, 0), (Bytes{'Z', 'U', 'N', 'A', '2', ' ', 'P'}));
    // A name that cannot be read at its own length (probe and initiate refused) is read again
    // into 99 bytes.
    world->Objects().FailNext(0x1008, 0, 0x08000020, 2, Kind::Read);
    CCommandRoot again = IdentityService(0x30003);
    ASSERT_TRUE(world->Run(again)) << std::hex << ErrorOf(again);
    EXPECT_EQ(ReturnedBytes(again, 0), (Bytes{'Z', 'U', 'N', 'A', '2', ' ', 'P'}));

    // The node id takes the low byte of the 32-bit parameter.
    CCommandRoot nodeId = IdentityService(0x30011);
    Set<DWORD>(nodeId, 0, 0x1234);
    ASSERT_TRUE(world->Run(nodeId)) << std::hex << ErrorOf(nodeId);
    EXPECT_EQ(world->Objects().GetUnsigned(0x2000, 0), 0x34u);

    CCommand_VCS_Common type(0x22);
    ASSERT_TRUE(world->Run(type)) << std::hex << ErrorOf(type);
    EXPECT_EQ(Returned<DWORD>(type, 0), 0x195u);
    CCommand_VCS_Common errors(0x12);
    ASSERT_TRUE(world->Run(errors)) << std::hex << ErrorOf(errors);
    EXPECT_EQ(Returned<BYTE>(errors, 0), 1);
    CCommand_VCS_Common code(0x13);
    Set<BYTE>(code, 0, 1);
    ASSERT_TRUE(world->Run(code)) << std::hex << ErrorOf(code);
    EXPECT_EQ(Returned<DWORD>(code, 0), 0x6100u);
    // Error number 0 reads 0x1003:00, which holds one byte: over "CANopen" the answer says so
    // and the 32-bit read fails; a "TARLO SERIAL V2" answer has no length and gives four bytes.
    CCommand_VCS_Common count(0x13);
    Set<BYTE>(count, 0, 0);
    if (OverCanOpen())
    {
        EXPECT_FALSE(world->Run(count));
        EXPECT_EQ(ErrorOf(count), k_Error_Internal);
    }
    else
    {
        ASSERT_TRUE(world->Run(count)) << std::hex << ErrorOf(count);
        EXPECT_EQ(Returned<DWORD>(count, 0), 1u);
    }

    world->ClearJournals();
    CCommand_VCS_Common clear(0x11);
    ASSERT_TRUE(world->Run(clear)) << std::hex << ErrorOf(clear);
    EXPECT_EQ(WritesTo(0x1003), (std::vector<UINT64>{0}));

    // A failed read still sets its return parameter, to 0.
    world->Objects().FailNext(0x1018, 1, 0x08000020);
    CCommandRoot failed = IdentityService(0x30001);
    EXPECT_FALSE(world->Run(failed));
    EXPECT_EQ(ErrorOf(failed), 0x08000020u);
    EXPECT_EQ(Returned<DWORD>(failed, 0), 0u);
}

TEST_P(Plc2OnOrim2GeneralTest, GotoSafeStateSucceedsWithoutDeviceTraffic)
{
    if (OverCanOpen())
        ClearTrace();
    const size_t nmtBefore = world->Controller().NmtServices().size();
    CCommand_VCS_Common safe(0x14);
    ASSERT_TRUE(world->Run(safe)) << std::hex << ErrorOf(safe);
    EXPECT_EQ(safe.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(ErrorOf(safe), 0u);
    EXPECT_TRUE(world->ControllerJournal().empty());
    EXPECT_TRUE(NmtSince(nmtBefore, 0).empty());
    EXPECT_TRUE(world->LineOpCodes().empty());
    if (OverCanOpen())
    {
        EXPECT_TRUE(Trace().empty());
    }
}

TEST_P(Plc2OnOrim2GeneralTest, IdsOutsideTheTableFailAndLeaveTheCommandIdle)
{
    // The PLC command set's own CAN, NMT and LSS commands.
    for (DWORD id : {0x400060u, 0x400061u, 0x400062u, 0x400063u, 0x400070u, 0x400071u})
    {
        SCOPED_TRACE(id);
        CCommand_VCS_CanOpen command(id);
        EXPECT_FALSE(world->Run(command));
        EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
        EXPECT_EQ(ErrorOf(command), 0u);
    }
    EXPECT_TRUE(world->ControllerJournal().empty());
    EXPECT_TRUE(world->LineOpCodes().empty());
}

TEST_P(Plc2OnOrim2GeneralTest, StoreAndRestoreSignTheirObjectsAndSetTheTimeOutsBack)
{
    world->SetProtocolTimeout(300);
    const WORD timeoutObject = OverCanOpen() ? 0x2007 : 0x2005;
    struct Case
    {
        DWORD id;
        WORD index;
        BYTE subIndex;
        UINT64 signature;
        // The device's communication time-out: read first, and set back after the write.
        bool timeoutSetBack;
        bool timeoutRaised;
    };
    const Case cases[] = {
        {0x10004, 0x1010, 0x01, 0x65766173, false, false}, // "save"
        {0x10003, 0x1011, 0x01, 0x64616F6C, true, true},   // "load"
        {0x10005, 0x1011, 0x04, 0x64616F6C, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(world->Objects().SetUnsigned(timeoutObject, 0, 500));
        world->ClearJournals();
        CCommand_VCS_CanOpen command(c.id);
        ASSERT_TRUE(world->Run(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(WritesTo(c.index, c.subIndex), (std::vector<UINT64>{c.signature}));
        std::vector<UINT64> timeouts;
        if (c.timeoutRaised)
            timeouts.push_back(5000);
        if (c.timeoutSetBack)
            timeouts.push_back(500);
        EXPECT_EQ(WritesTo(timeoutObject), timeouts);
        const Journal journal = world->ControllerJournal();
        EXPECT_EQ(EntriesOf(journal, Kind::Read, timeoutObject).size(), c.timeoutSetBack ? 1u : 0u);
        // The time-out is set back after the signature, which comes after the raise.
        if (c.timeoutSetBack)
        {
            ASSERT_EQ(journal.size(), 4u);
            EXPECT_EQ(journal[2].index, c.index);
            EXPECT_EQ(journal[3].index, timeoutObject);
        }
        EXPECT_EQ(world->ProtocolTimeout(), 300u);
    }

    // A refused restore fails with the controller's code; both time-outs are still set back.
    ASSERT_TRUE(world->Objects().SetUnsigned(timeoutObject, 0, 500));
    world->ClearJournals();
    world->Objects().FailNext(0x1011, 0x01, 0x08000020, 1, Kind::Write);
    CCommand_VCS_CanOpen refused(0x10003);
    EXPECT_FALSE(world->Run(refused));
    EXPECT_EQ(ErrorOf(refused), 0x08000020u);
    EXPECT_EQ(WritesTo(timeoutObject), (std::vector<UINT64>{5000, 500}));
    EXPECT_EQ(world->ProtocolTimeout(), 300u);
}

TEST_P(Plc2OnOrim2ProtocolObjectsTest, TheBitRateAndTimeOutObjectsAreThoseOfTheStackInUse)
{
    const Orim2Link link = GetParam();
    world->ClearJournals();
    // Over USB the communication time-out has an object of its own, the bit rate none.
    CCommand_VCS_CanOpen restore(0x10003);
    ASSERT_TRUE(world->Run(restore)) << std::hex << ErrorOf(restore);
    const WORD timeoutObject =
        link == Orim2Link::CanOpen ? 0x2007 : link == Orim2Link::SerialV2 ? 0x2005 : 0x2006;
    EXPECT_EQ(WritesTo(timeoutObject), (std::vector<UINT64>{5000, 500}));

    world->ClearJournals();
    CCommandRoot get = IdentityService(0x30012);
    CCommandRoot set = IdentityService(0x30013);
    if (link == Orim2Link::SerialV2Usb)
    {
        EXPECT_FALSE(world->Run(get));
        EXPECT_EQ(get.GetStatus(), COMMAND_FAILED);
        EXPECT_EQ(ErrorOf(get), 0u);
        EXPECT_EQ(Returned<DWORD>(get, 0), 0u);
        Set<DWORD>(set, 0, 115200);
        EXPECT_FALSE(world->Run(set));
        EXPECT_EQ(ErrorOf(set), 0u);
        EXPECT_TRUE(world->ControllerJournal().empty());
        return;
    }
    // CAN: index 2 of the full table; RS-232: index 5.
    ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
    const bool can = link == Orim2Link::CanOpen;
    EXPECT_EQ(Returned<DWORD>(get, 0), can ? 500000u : 115200u);
    const WORD bitrateObject = can ? 0x2001 : 0x2002;
    EXPECT_EQ(EntriesOf(world->ControllerJournal(), Kind::Read, bitrateObject).size(), 1u);

    // 50 kbit/s is index 6 of the full CAN table (the compact one has it at 5).
    Set<DWORD>(set, 0, can ? 50000 : 57600);
    ASSERT_TRUE(world->Run(set)) << std::hex << ErrorOf(set);
    EXPECT_EQ(world->Objects().GetUnsigned(bitrateObject, 0), can ? 6u : 4u);

    // A rate no table lists is refused: written as index 0 it would be another rate.
    world->ClearJournals();
    CCommandRoot unlisted = IdentityService(0x30013);
    Set<DWORD>(unlisted, 0, 12345);
    EXPECT_FALSE(world->Run(unlisted));
    EXPECT_EQ(ErrorOf(unlisted), k_Error_BadParameter);
    EXPECT_TRUE(WritesTo(bitrateObject).empty());
}

TEST_P(Plc2OnOrim2GeneralTest, ResetAndTheRebootWaitSendAnNmtAfterEveryUnansweredPoll)
{
    // On this clock the 8 s of the reboot wait pass in eight unanswered polls.
    CGatewayClock clock(1000);
    world->SetProtocolTimeout(100);
    const BYTE own = COrim2World::k_NodeId;

    // A controller that answers at the third poll after its reset: the reset, then an NMT 0x80
    // after each of the two unanswered polls.
    world->Controller().SetBootSilence(2);
    world->ClearJournals();
    size_t before = world->Controller().NmtServices().size();
    CCommand_VCS_Common reset(0x10);
    Set<BOOL>(reset, 0, TRUE);
    ASSERT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
    std::vector<Nmt> nmt = NmtSince(before, 3);
    ASSERT_EQ(nmt.size(), 3u);
    EXPECT_EQ(nmt[0].commandSpecifier, 0x81);
    EXPECT_EQ(nmt[1].commandSpecifier, 0x80);
    EXPECT_EQ(nmt[2].commandSpecifier, 0x80);
    EXPECT_EQ(EntriesOf(world->ControllerJournal(), Kind::Read, 0x1001).size(), 1u);
    // The short time-out of the reset was set back.
    EXPECT_EQ(world->ProtocolTimeout(), 100u);

    // The reset service without the wait: the NMT alone, though the controller stays silent.
    world->Controller().SetBootSilence(-1);
    before = world->Controller().NmtServices().size();
    CCommandRoot service = IdentityService(0x30015);
    Set<DWORD>(service, 0, 1);
    Set<DWORD>(service, 1, 0);
    ASSERT_TRUE(world->Run(service)) << std::hex << ErrorOf(service);
    nmt = NmtSince(before, 1);
    ASSERT_EQ(nmt.size(), 1u);
    EXPECT_EQ(nmt[0].commandSpecifier, 0x81);

    // "WaitForReboot" on the silent controller: an NMT 0x80 after every unanswered read.
    world->ClearJournals();
    if (OverCanOpen())
        ClearTrace();
    before = world->Controller().NmtServices().size();
    CCommand_VCS_Common wait(0x15);
    EXPECT_FALSE(world->Run(wait));
    EXPECT_NE(ErrorOf(wait), 0u);
    nmt = NmtSince(before, 8);
    EXPECT_EQ(nmt.size(), 8u);
    for (const Nmt& service : nmt)
        EXPECT_EQ(service.commandSpecifier, 0x80);
    if (OverCanOpen())
    {
        // Each poll an SDO request, each followed by an NMT frame.
        std::vector<uint32_t> ids;
        for (const zsim::TraceEntry& entry : Trace())
            ids.push_back(entry.frame.id);
        std::vector<uint32_t> expected;
        for (int i = 0; i < 8; ++i)
            expected.insert(expected.end(), {0x600u + own, 0x000u});
        EXPECT_EQ(ids, expected);
    }
    else
    {
        std::vector<uint8_t> expected;
        for (int i = 0; i < 8; ++i)
            expected.insert(expected.end(), {0x40, 0x4B});
        EXPECT_EQ(world->LineOpCodes(), expected);
    }
    world->Controller().SetBootSilence(0);
}

// A resetting controller is given 100 ms after its NMT before anything goes on.
TEST_P(Plc2OnOrim2GeneralTest, ResetPausesAfterItsNmt)
{
    CGatewayClock clock(1);
    const size_t before = world->Controller().NmtServices().size();
    CCommand_VCS_Common reset(0x10);
    Set<BOOL>(reset, 0, FALSE);
    ASSERT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
    const std::vector<Nmt> nmt = NmtSince(before, 1);
    ASSERT_EQ(nmt.size(), 1u);
    EXPECT_EQ(nmt[0].commandSpecifier, 0x81);
    EXPECT_EQ(clock.Sleeps(), (std::vector<DWORD>{100}));
}

TEST_P(Plc2OnOrim2GeneralTest, FramesNmtAndLssGoToTheNetworkOfTheCommand)
{
    // "SendLSSFrame" sends at most 8 bytes of the data: a CAN frame of that length, or the 8
    // bytes of the serial request, zero behind the data.
    for (size_t given : {10u, 3u})
    {
        SCOPED_TRACE(given);
        world->ClearJournals();
        if (OverCanOpen())
            ClearTrace();
        CCommand_VCS_CanOpen lss(0x10020);
        const Bytes data = Pattern(given);
        lss.SetParameterData(0, data.data(), static_cast<DWORD>(data.size()));
        ASSERT_TRUE(world->Run(lss)) << std::hex << ErrorOf(lss);
        EXPECT_EQ(Returned<DWORD>(lss, 0), 0u);
        Bytes expected(data.begin(),
                       data.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(given, 8)));
        if (OverCanOpen())
        {
            const std::vector<zsim::CanFrame> frames = FramesWithId(0x7E5);
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(Bytes(frames[0].data.begin(), frames[0].data.begin() + frames[0].dlc),
                      expected);
        }
        else
        {
            // Network 0, then the frame.
            const auto requests = world->LineRequests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].first, 0x54);
            expected.resize(8, 0);
            expected.insert(expected.begin(), {0, 0});
            EXPECT_EQ(requests[0].second, expected);
        }
    }

    // "ReadLSSFrame" that no node answers: the device layer's code, 8 zero bytes.
    if (OverCanOpen())
    {
        CCommand_VCS_CanOpen read(0x10021);
        Set<WORD>(read, 0, 50);
        EXPECT_FALSE(world->Run(read));
        EXPECT_NE(ErrorOf(read), 0u);
        EXPECT_EQ(Returned<DWORD>(read, 0), ErrorOf(read));
        EXPECT_EQ(ReturnedBytes(read, 1), Bytes(8, 0));
    }

    // "SendNMTService": the low byte of the node identifier, the specifier as one byte.
    const size_t before = world->Controller().NmtServices().size();
    CCommand_VCS_CanOpen nmt(0x10013);
    Set<WORD>(nmt, 0, 0x0100 | COrim2World::k_NodeId);
    Set<WORD>(nmt, 1, 0x0001);
    ASSERT_TRUE(world->Run(nmt)) << std::hex << ErrorOf(nmt);
    EXPECT_EQ(NmtSince(before, 1), (std::vector<Nmt>{{0, COrim2World::k_NodeId, 0x01}}));

    // "SendCANFrame" on the controller's own network.
    if (OverCanOpen())
        ClearTrace();
    world->ClearJournals();
    CCommand_VCS_CanOpen frame(0x10011);
    Set<WORD>(frame, 0, 0x181);
    Set<WORD>(frame, 1, 3);
    const Bytes payload = {0x11, 0x22, 0x33};
    frame.SetParameterData(2, payload.data(), 3);
    ASSERT_TRUE(world->Run(frame)) << std::hex << ErrorOf(frame);
    if (OverCanOpen())
    {
        const std::vector<zsim::CanFrame> frames = FramesWithId(0x181);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].dlc, 3);
        EXPECT_EQ(Bytes(frames[0].data.begin(), frames[0].data.begin() + 3), payload);

        // A network behind the controller is not the adapter's: refused, nothing sent.
        ClearTrace();
        AddressTo(frame, {}, COrim2World::k_RemoteNetwork);
        EXPECT_FALSE(world->Run(frame));
        EXPECT_NE(ErrorOf(frame), 0u);
        EXPECT_TRUE(FramesWithId(0x181).empty());
    }
    else
    {
        const auto requests = world->LineRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].first, 0x50);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Plc2OnOrim2GeneralTest, Orim2Links(), Orim2LinkName);
INSTANTIATE_TEST_SUITE_P(Links, Plc2OnOrim2ProtocolObjectsTest,
                         ::testing::Values(Orim2Link::CanOpen, Orim2Link::SerialV2,
                                           Orim2Link::SerialV2Usb),
                         Orim2LinkName);
} // namespace Plc2OnOrim2GeneralTestLocal
} // namespace
