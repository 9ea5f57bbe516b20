// The general commands of "DRIVE 2" on the simulated ZUNA2, over "CANopen" and "TARLO SERIAL
// V2": identity and error reads, the safe state and its wait, reset and reboot wait, store and
// restore with their time-outs, the device's bit rate, CAN frames and LSS, and the identity and
// communication services 0x30001 to 0x30016.

#include <gtest/gtest.h>

#include <chrono>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_Drive2.h"
#include "core/ErrorCodes.h"
#include "sim/devices/ErrorHistory.h"
#include "virtual/DeviceStateAndBitrateTables.h"
#include "Drive2OnZuna2.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Drive2OnZuna2GeneralTestLocal
{
using namespace zuna2test;
using zsim::Cia402State;

namespace
{
constexpr WORD k_Controlword = 0x6040;
constexpr WORD k_Statusword = 0x6041;
constexpr WORD k_CanBitrate = 0x2001;

class Drive2OnZuna2GeneralTest : public Drive2OnZuna2Test
{
protected:
    // The values written to an object, in order.
    std::vector<UINT64> WritesTo(WORD index, BYTE subIndex = 0)
    {
        std::vector<UINT64> values;
        for (const zsim::OdJournalEntry& entry : world->DriveJournal())
        {
            if (entry.kind != Kind::Write || entry.index != index || entry.subIndex != subIndex)
                continue;
            UINT64 value = 0;
            for (size_t i = entry.bytes.size(); i > 0; --i)
                value = (value << 8) | entry.bytes[i - 1];
            values.push_back(value);
        }
        return values;
    }
    size_t ReadsOf(WORD index)
    {
        return EntriesOf(world->DriveJournal(), Kind::Read, index).size();
    }
};

// Tests whose objects depend on the interface below the serial stack, over USB as well.
class Drive2OnZuna2SerialObjectsTest : public Drive2OnZuna2GeneralTest
{
};
} // namespace

TEST_P(Drive2OnZuna2GeneralTest, IdentityAndErrorReads)
{
    CCommand_VCS_Common version(0x21);
    ASSERT_TRUE(world->Run(version)) << std::hex << ErrorOf(version);
    EXPECT_EQ(Returned<WORD>(version, 0), 0x6050); // hardware
    EXPECT_EQ(Returned<WORD>(version, 1), 0x2120); // software
    EXPECT_EQ(Returned<WORD>(version, 2), 0x0001);
    EXPECT_EQ(Returned<WORD>(version, 3), 0x0102);
    EXPECT_EQ(version.GetStatus(), COMMAND_SUCCESSFUL);

    // A history of two errors (a fresh drive has none).
    zsim::AddError(world->Objects(), 0x5530);
    zsim::AddError(world->Objects(), 0x8130);
    struct Case
    {
        DWORD id;
        UINT64 expected;
    };
    const Case cases[] = {
        {0x22, 0x00020192},     {0x12, 2},          {0x200220, 0x0101},
        {0x200221, 0x0123456789ABCDEF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        CCommandRoot command;
        if (c.id >= 0x200000)
            command = CCommand_VCS_Drive2(c.id);
        else
            command = CCommand_VCS_Common(c.id);
        ASSERT_TRUE(world->Run(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(ReturnedUnsigned(command, 0), c.expected);
    }

    // Entry 0 of the error history is the number of errors, read as 32 bits.
    for (const auto& [number, code] : {std::pair<BYTE, DWORD>{0, 2}, {1, 0x8130}, {2, 0x5530}})
    {
        CCommand_VCS_Common error(0x13);
        Set<BYTE>(error, 0, number);
        ASSERT_TRUE(world->Run(error)) << std::hex << ErrorOf(error);
        EXPECT_EQ(Returned<DWORD>(error, 0), code) << int(number);
    }

    // A read that fails ends the sequence: what came before is returned, the rest is 0.
    world->Objects().FailNext(0x2003, 0x01, zsim::SdoAbort::kGeneral);
    CCommand_VCS_Common failing(0x21);
    EXPECT_FALSE(world->Run(failing));
    EXPECT_EQ(failing.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(failing), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(Returned<WORD>(failing, 0), 0x6050);
    EXPECT_EQ(Returned<WORD>(failing, 1), 0);
    EXPECT_EQ(Returned<WORD>(failing, 3), 0);
}

TEST_P(Drive2OnZuna2GeneralTest, IdentityAndCommunicationServices)
{
    struct Case
    {
        DWORD id;
        DWORD expected;
    };
    const Case reads[] = {{0x30001, 0x000000FB}, {0x30002, 0x00020192}, {0x30004, 0x00020000},
                          {0x30005, 0x00010002}, {0x30006, 0x12345678}, {0x30010, 1}};
    for (const Case& c : reads)
    {
        CCommandRoot command = IdentityService(c.id);
        ASSERT_TRUE(world->Run(command)) << std::hex << c.id << " " << ErrorOf(command);
        EXPECT_EQ(Returned<DWORD>(command, 0), c.expected) << std::hex << c.id;
    }
    CCommandRoot name = IdentityService(0x30003);
    ASSERT_TRUE(world->Run(name)) << std::hex << ErrorOf(name);
    EXPECT_EQ(ReturnedBytes(name, 0), (Bytes{'Z', 'U', 'N', 'A', '2'}));

    // The node id takes the low byte of the 32-bit parameter.
    CCommandRoot nodeId = IdentityService(0x30011);
    Set<DWORD>(nodeId, 0, 0x1234);
    ASSERT_TRUE(world->Run(nodeId)) << std::hex << ErrorOf(nodeId);
    EXPECT_EQ(world->Objects().GetUnsigned(0x2000, 0), 0x34u);
}

TEST_P(Drive2OnZuna2GeneralTest, ClearDeviceErrorsResetsAFault)
{
    world->Drive().InjectFault();
    CCommand_VCS_Common clear(0x11);
    ASSERT_TRUE(world->Run(clear)) << std::hex << ErrorOf(clear);
    EXPECT_EQ(WritesTo(k_Controlword), (std::vector<UINT64>{0x0080}));
    EXPECT_EQ(world->Drive().State(), Cia402State::SwitchOnDisabled);
}

TEST_P(Drive2OnZuna2GeneralTest, GotoSafeStateDisablesTheVoltageWhereThereIsOne)
{
    struct Case
    {
        Cia402State from;
        BOOL result;
        bool writes;
    };
    const Case cases[] = {
        {Cia402State::OperationEnabled, TRUE, true}, {Cia402State::QuickStopActive, TRUE, true},
        {Cia402State::ReadyToSwitchOn, TRUE, true},  {Cia402State::SwitchedOn, TRUE, true},
        {Cia402State::Fault, TRUE, false},           {Cia402State::SwitchOnDisabled, TRUE, false},
        // Neither a state to leave nor the safe one: a failure without an error code.
        {Cia402State::NotReadyToSwitchOn, FALSE, false},
        {Cia402State::FaultReactionActive, FALSE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.from));
        world->Drive().SetState(c.from);
        world->Objects().ClearJournal();
        CCommand_VCS_Common safe(0x14);
        EXPECT_EQ(world->Run(safe), c.result);
        EXPECT_EQ(ErrorOf(safe), 0u);
        EXPECT_EQ(WritesTo(k_Controlword).size(), c.writes ? 1u : 0u);
        if (c.writes)
        {
            EXPECT_EQ(world->Drive().State(), Cia402State::SwitchOnDisabled);
        }
    }
}

TEST_P(Drive2OnZuna2GeneralTest, TheStateWaitLooksAtTheLastReadBeforeItsLimit)
{
    // Every reading of the clock is a second later: the reads are at 1 s, 2 s, ... 6 s after
    // the start, and only the one after 5 s ends the wait.
    CGatewayClock clock(1000);
    struct Case
    {
        int lag;
        BOOL result;
        DWORD error;
    };
    // A drive that shows the state at the sixth read gets there in time; one that needs a
    // seventh does not.
    for (const Case c : {Case{6, TRUE, 0}, Case{7, FALSE, k_Error_TimeoutExecutingCommand}})
    {
        SCOPED_TRACE(c.lag);
        world->Drive().SetState(Cia402State::OperationEnabled);
        world->Drive().SetTransitionLag(c.lag);
        world->Objects().ClearJournal();
        CCommand_VCS_Common safe(0x14);
        EXPECT_EQ(world->Run(safe), c.result);
        EXPECT_EQ(ErrorOf(safe), c.error);
        // The read that chose the transition, then those of the wait.
        EXPECT_EQ(ReadsOf(k_Statusword), 7u);
    }
}

TEST_P(Drive2OnZuna2GeneralTest, ResetWaitsForTheRebootWhenAsked)
{
    // On this clock the 20 s of the reboot wait pass in five unanswered polls.
    CGatewayClock clock(4000);
    world->SetProtocolTimeout(100);
    struct Case
    {
        const char* what;
        bool service;  // the 0x30015 form: the wait flag is parameter 1
        DWORD waitFlag;
        int silence;   // object requests the drive leaves unanswered after the reset
        size_t unansweredPolls;
        bool answered; // 0x1001:00 was read in the end
    };
    const Case cases[] = {
        {"no wait", false, 0, 0, 0, false},
        {"answers at the third poll", false, 1, 2, 2, true},
        // The reset itself still succeeded.
        {"never answers", false, 1, -1, 5, false},
        {"service, no wait", true, 0, 0, 0, false},
        {"service, wait", true, 1, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world->Drive().SetBootSilence(c.silence);
        world->Objects().ClearJournal();
        const size_t nmtBefore = world->Drive().NmtServices().size();
        CCommandRoot reset;
        if (c.service)
        {
            reset = IdentityService(0x30015);
            Set<DWORD>(reset, 0, 1);
            Set<DWORD>(reset, 1, c.waitFlag);
        }
        else
        {
            reset = CCommand_VCS_Common(0x10);
            Set<BOOL>(reset, 0, c.waitFlag);
        }
        EXPECT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
        EXPECT_EQ(ReadsOf(0x1001), c.answered ? 1u : 0u);
        std::vector<uint8_t> expected{0x81};
        // Ten "enter pre-operational" after each unanswered poll.
        expected.insert(expected.end(), 10 * c.unansweredPolls, 0x80);
        // All of them before the next case, which would count a late one as its own.
        EXPECT_EQ(NmtServicesAfter(world->Drive(), nmtBefore, expected.size()), expected);
    }
    // The short time-out of the reset was set back.
    EXPECT_EQ(world->ProtocolTimeout(), 100u);
}

// A resetting drive is given 100 ms after its NMT before anything goes on. The NMT is not
// answered: the reset returns once it is sent and the pause is over, and the drive takes it when
// it has read it, on a real line too.
TEST_P(Drive2OnZuna2GeneralTest, ResetPausesAfterItsNmt)
{
    CGatewayClock clock(1);
    CCommand_VCS_Common reset(0x10);
    Set<BOOL>(reset, 0, FALSE);
    ASSERT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
    EXPECT_EQ(NmtServicesAfter(world->Drive(), 0, 1), (std::vector<uint8_t>{0x81}));
    EXPECT_EQ(clock.Sleeps(), (std::vector<DWORD>{100}));
}

TEST_P(Drive2OnZuna2GeneralTest, StoreWaitsLongerThanTheHandleAndSetsItsTimeOutBack)
{
    world->SetProtocolTimeout(300);
    world->Drive().SetAnswerDelay(0x1010, 0x01, 1000);
    CCommand_VCS_CanOpen store(0x10004);
    ASSERT_TRUE(world->Run(store)) << std::hex << ErrorOf(store);
    EXPECT_EQ(WritesTo(0x1010, 0x01), (std::vector<UINT64>{0x65766173})); // "save"
    EXPECT_EQ(world->ProtocolTimeout(), 300u);
    if (!OverCanOpen())
        return;
    // The next command waits no longer than the handle says: an answer a second late is
    // missed.
    world->Drive().SetAnswerDelay(0x1000, 0x00, 1000);
    CCommand_VCS_Common type(0x22);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(world->Run(type));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
}

TEST_P(Drive2OnZuna2SerialObjectsTest, RestoresSetTheSerialTimeOutForTheirOwnWait)
{
    struct Case
    {
        const char* what;
        DWORD id;
        BYTE subIndex;
        bool serialTimeoutReadable;
        std::vector<UINT64> serialTimeoutWrites; // over the serial link
    };
    const Case cases[] = {
        {"restore", 0x10003, 0x01, true, {5000, 500}},
        // A time-out that could not be read is not written back as 0.
        {"restore, time-out unreadable", 0x10003, 0x01, false, {5000}},
        {"factory", 0x10005, 0x04, true, {5000}},
    };
    // Only the serial stacks have a device serial time-out: on RS-232 in 0x2005:00, on USB in
    // 0x2006:00.
    const bool usb = GetParam() == Zuna2Link::SerialV2Usb;
    const WORD timeoutObject = usb ? 0x2006 : 0x2005;
    const WORD otherObject = usb ? 0x2005 : 0x2006;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world->Objects().ClearJournal();
        if (!c.serialTimeoutReadable)
            world->Objects().FailNext(timeoutObject, 0, zsim::SdoAbort::kGeneral, 1, Kind::Read);
        CCommand_VCS_CanOpen restore(c.id);
        ASSERT_TRUE(world->Run(restore)) << std::hex << ErrorOf(restore);
        EXPECT_EQ(WritesTo(0x1011, c.subIndex), (std::vector<UINT64>{0x64616F6C})); // "load"
        EXPECT_EQ(WritesTo(timeoutObject),
                  OverCanOpen() ? std::vector<UINT64>{} : c.serialTimeoutWrites);
        EXPECT_TRUE(WritesTo(otherObject).empty());
    }
}

TEST_P(Drive2OnZuna2GeneralTest, TheDeviceBitrateThroughItsTables)
{
    CCommandRoot get = IdentityService(0x30012);
    if (!OverCanOpen())
    {
        // Over RS-232 the baud rate index 0x2002:00.
        ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
        EXPECT_EQ(Returned<DWORD>(get, 0), 115200u);
        for (const auto& [rate, index] : {std::pair<DWORD, UINT64>{57600, 4}, {9600, 0}})
        {
            CCommandRoot set = IdentityService(0x30013);
            Set<DWORD>(set, 0, rate);
            ASSERT_TRUE(world->Run(set)) << std::hex << ErrorOf(set);
            EXPECT_EQ(world->Objects().GetUnsigned(0x2002, 0), index);
        }
        // A baud rate index that cannot be read gives no rate.
        world->Objects().FailNext(0x2002, 0, zsim::SdoAbort::kGeneral, 1, Kind::Read);
        CCommandRoot unread = IdentityService(0x30012);
        EXPECT_FALSE(world->Run(unread));
        EXPECT_EQ(ErrorOf(unread), zsim::SdoAbort::kGeneral);
        EXPECT_EQ(Returned<DWORD>(unread, 0), 0u);

        world->Objects().ClearJournal();
        CCommandRoot unlisted = IdentityService(0x30013);
        Set<DWORD>(unlisted, 0, 4800);
        EXPECT_FALSE(world->Run(unlisted));
        EXPECT_EQ(ErrorOf(unlisted), k_Error_BadParameter);
        EXPECT_TRUE(WritesTo(0x2002).empty());
        return;
    }

    // Over CANopen: an index from 5 up means one thing in each table, and a probe of the index
    // 7 tells which table the drive has; it holds its index again afterwards.
    struct Get
    {
        WORD index;
        bool acceptsSeven;
        DWORD rate;
        size_t probeWrites;
    };
    for (const Get c : {Get{6, true, 50000, 2}, Get{6, false, 20000, 2}, Get{5, true, 0, 2},
                        Get{5, false, 50000, 2}, Get{3, true, 250000, 0}})
    {
        SCOPED_TRACE(c.index * 10 + c.acceptsSeven);
        world->Drive().SetAcceptsBitrateIndex7(c.acceptsSeven);
        world->Objects().SetUnsigned(k_CanBitrate, 0, c.index);
        world->Objects().ClearJournal();
        CCommandRoot command = IdentityService(0x30012);
        ASSERT_TRUE(world->Run(command)) << std::hex << ErrorOf(command);
        EXPECT_EQ(Returned<DWORD>(command, 0), c.rate);
        EXPECT_EQ(world->Objects().GetUnsigned(k_CanBitrate, 0), c.index);
        EXPECT_EQ(WritesTo(k_CanBitrate).size(), c.probeWrites);
    }

    struct SetCase
    {
        DWORD rate;
        bool acceptsSeven;
        BOOL result;
        std::vector<UINT64> writes; // the probe's, then the index
    };
    const SetCase sets[] = {
        {500000, true, TRUE, {2}},
        {50000, true, TRUE, {7, 0, 6}},
        {50000, false, TRUE, {7, 0, 5}},
        {k_AutomaticBitrate, true, TRUE, {9}},
        // No table has these: nothing is written (index 0 would be 1 Mbit/s).
        {100000, true, FALSE, {}},
        {10000, false, FALSE, {}},
    };
    for (const SetCase& c : sets)
    {
        SCOPED_TRACE(c.rate);
        world->Drive().SetAcceptsBitrateIndex7(c.acceptsSeven);
        world->Objects().SetUnsigned(k_CanBitrate, 0, 0);
        world->Objects().ClearJournal();
        CCommandRoot set = IdentityService(0x30013);
        Set<DWORD>(set, 0, c.rate);
        EXPECT_EQ(world->Run(set), c.result);
        EXPECT_EQ(ErrorOf(set), c.result ? 0u : k_Error_BadParameter);
        EXPECT_EQ(WritesTo(k_CanBitrate), c.writes);
    }

    // A probe that cannot put the drive's index back is tried once more, then fails the command
    // with that write's error.
    for (const int failures : {1, 2})
    {
        SCOPED_TRACE(failures);
        world->Drive().SetAcceptsBitrateIndex7(true);
        world->Objects().SetUnsigned(k_CanBitrate, 0, 6);
        int writes = 0;
        ASSERT_TRUE(world->Objects().OnWrite(
            k_CanBitrate, 0, [&](const zsim::OdEntry&, const Bytes& value) {
                ++writes;
                return writes > 1 && writes <= 1 + failures ? zsim::SdoAbort::kGeneral : 0u;
            }));
        CCommandRoot command = IdentityService(0x30012);
        EXPECT_EQ(world->Run(command), failures == 1 ? TRUE : FALSE);
        EXPECT_EQ(ErrorOf(command), failures == 1 ? 0u : zsim::SdoAbort::kGeneral);
        EXPECT_EQ(writes, 3);
    }
}

TEST_P(Drive2OnZuna2GeneralTest, CanFramesNmtAndLss)
{
    const size_t nmtBefore = world->Drive().NmtServices().size();
    CCommand_VCS_CanOpen nmt(0x10013);
    Set<WORD>(nmt, 0, CZuna2World::k_NodeId);
    Set<WORD>(nmt, 1, 0x01);
    ASSERT_TRUE(world->Run(nmt)) << std::hex << ErrorOf(nmt);
    EXPECT_EQ(NmtServicesAfter(world->Drive(), nmtBefore, 1), (std::vector<uint8_t>{0x01}));

    // An LSS frame carries at most 8 of the data's bytes.
    CCommand_VCS_CanOpen lss(0x10020);
    const Bytes twelve = Pattern(12);
    lss.SetParameterData(0, twelve.data(), 12);
    ASSERT_TRUE(world->Run(lss)) << std::hex << ErrorOf(lss);
    EXPECT_EQ(Returned<DWORD>(lss, 0), 0u);
    if (OverCanOpen())
    {
        const auto frames = zunasim::CanOpenNetwork::Instance().GetSentFrames(0, 0);
        ASSERT_FALSE(frames.empty());
        const zunasim::CanFrame& frame = frames.back();
        EXPECT_EQ(frame.id, 0x7E5u);
        EXPECT_EQ(Bytes(frame.data, frame.data + frame.dlc),
                  Bytes(twelve.begin(), twelve.begin() + 8));

        // A frame that does not come: failed, with the data as long as asked, all zeros.
        CCommand_VCS_CanOpen read(0x10012);
        Set<WORD>(read, 0, 0x181);
        Set<WORD>(read, 1, 2);
        Set<DWORD>(read, 2, 50);
        EXPECT_FALSE(world->Run(read));
        EXPECT_EQ(read.GetStatus(), COMMAND_FAILED);
        EXPECT_EQ(ReturnedBytes(read, 0), (Bytes{0, 0}));
    }
    else
    {
        const auto requests = world->Line()->Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().first, 0x30);
        EXPECT_EQ(requests.back().second, Bytes(twelve.begin(), twelve.begin() + 8));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Drive2OnZuna2GeneralTest, Zuna2Links(), Zuna2LinkName);
INSTANTIATE_TEST_SUITE_P(Links, Drive2OnZuna2SerialObjectsTest,
                         ::testing::Values(Zuna2Link::CanOpen, Zuna2Link::SerialV2,
                                           Zuna2Link::SerialV2Usb),
                         Zuna2LinkName);
} // namespace Drive2OnZuna2GeneralTestLocal
} // namespace
