// The general and data recorder commands of "DRIVE 2" and "DRIVE" on the simulated ZUNA, over
// "CANopen" and "TARLO_RS232": identity reads and a sequence that stops half-way, the safe
// state of each virtual device and the family's state wait, store, restore and reset, the
// identity and bit-rate services of "DRIVE", and the recorder of "DRIVE 2".

#include <gtest/gtest.h>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_DataRecorder.h"
#include "commands/Command_VCS_Drive.h"
#include "commands/Command_VCS_Drive2.h"
#include "core/ErrorCodes.h"
#include "sim/devices/ErrorHistory.h"
#include "virtual/DeviceStateAndBitrateTables.h"
#include "DriveOnZuna.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace DriveOnZunaGeneralTestLocal
{
using namespace zunatest;
using zsim::Cia402State;

namespace
{
constexpr WORD k_Controlword = 0x6040;
constexpr WORD k_Statusword = 0x6041;
constexpr WORD k_CanBitrate = 0x2001;
constexpr WORD k_Rs232Baudrate = 0x2002;

// The values written to an object, in order, of the writes the drive took.
std::vector<UINT64> WritesTo(CZunaWorld& world, WORD index, BYTE subIndex = 0)
{
    std::vector<UINT64> values;
    for (const zsim::OdJournalEntry& entry : world.DriveJournal())
    {
        if (entry.kind != Kind::Write || entry.index != index || entry.subIndex != subIndex ||
            entry.result != 0)
            continue;
        UINT64 value = 0;
        for (size_t i = entry.bytes.size(); i > 0; --i)
            value = (value << 8) | entry.bytes[i - 1];
        values.push_back(value);
    }
    return values;
}

size_t ReadsOf(CZunaWorld& world, WORD index)
{
    return EntriesOf(world.DriveJournal(), Kind::Read, index).size();
}

class Drive2OnZunaGeneralTest : public Drive2OnZunaTest
{
};
class DriveOnZunaGeneralTest : public DriveOnZunaTest
{
};
} // namespace

TEST_P(Drive2OnZunaGeneralTest, IdentityReadsAndASequenceThatStopsHalfWay)
{
    CCommand_VCS_Common version(0x21);
    ASSERT_TRUE(world->Run(version)) << std::hex << ErrorOf(version);
    EXPECT_EQ(Returned<WORD>(version, 0), 0x3010); // hardware
    EXPECT_EQ(Returned<WORD>(version, 1), 0x1140); // software
    EXPECT_EQ(Returned<WORD>(version, 2), 0x0003);
    EXPECT_EQ(Returned<WORD>(version, 3), 0x0104);

    // A history of two errors (a fresh drive has none).
    zsim::AddError(world->Objects(), 0x5530);
    zsim::AddError(world->Objects(), 0x8130);
    struct Case
    {
        DWORD id;
        UINT64 expected;
    };
    const Case cases[] = {
        {0x22, 0x00010192}, {0x12, 2}, {0x200220, 0x0100}, {0x200221, 0x1122334455667788}};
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
    CCommand_VCS_Common error(0x13);
    Set<BYTE>(error, 0, 1);
    ASSERT_TRUE(world->Run(error)) << std::hex << ErrorOf(error);
    EXPECT_EQ(Returned<DWORD>(error, 0), 0x8130u);

    // The second read fails both ways: the hardware version is set, the rest 0, the error that
    // of the first way tried.
    world->Objects().FailNext(0x2003, 0x01, zsim::SdoAbort::kGeneral, 2);
    CCommand_VCS_Common failing(0x21);
    EXPECT_FALSE(world->Run(failing));
    world->Objects().ClearFaults();
    EXPECT_EQ(failing.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(failing), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(Returned<WORD>(failing, 0), 0x3010);
    EXPECT_EQ(Returned<WORD>(failing, 1), 0);
    EXPECT_EQ(Returned<WORD>(failing, 2), 0);
    EXPECT_EQ(Returned<WORD>(failing, 3), 0);
}

TEST_P(Drive2OnZunaGeneralTest, GotoSafeStateDisablesAnEnabledDrive)
{
    world->Drive().Machine().SetState(Cia402State::OperationEnabled);
    CCommand_VCS_Common safe(0x14);
    ASSERT_TRUE(world->Run(safe)) << std::hex << ErrorOf(safe);
    EXPECT_EQ(WritesTo(*world, k_Controlword), (std::vector<UINT64>{0x0000}));
    EXPECT_EQ(world->Drive().Machine().State(), Cia402State::SwitchOnDisabled);
}

TEST_P(Drive2OnZunaGeneralTest, TheStateWaitEndsAfterOneSecond)
{
    // Every reading of the clock is 200 ms later: the reads are at 0.2 s, 0.4 s, ... 1.2 s
    // after the start, and only the one after 1 s ends the wait.
    CGatewayClock clock(200);
    struct Case
    {
        int lag;
        BOOL result;
        DWORD error;
    };
    for (const Case c : {Case{6, TRUE, 0}, Case{7, FALSE, k_Error_TimeoutExecutingCommand}})
    {
        SCOPED_TRACE(c.lag);
        world->Drive().Machine().SetState(Cia402State::OperationEnabled);
        world->Drive().Machine().SetTransitionLag(c.lag);
        world->Objects().ClearJournal();
        CCommand_VCS_Common safe(0x14);
        EXPECT_EQ(world->Run(safe), c.result);
        EXPECT_EQ(ErrorOf(safe), c.error);
        // The read that chose the transition, then those of the wait.
        EXPECT_EQ(ReadsOf(*world, k_Statusword), 7u);
    }
}

TEST_P(Drive2OnZunaGeneralTest, StoreRestoreAndResetReachTheDrive)
{
    CCommand_VCS_CanOpen store(0x10004);
    ASSERT_TRUE(world->Run(store)) << std::hex << ErrorOf(store);
    EXPECT_EQ(WritesTo(*world, 0x1010, 1), (std::vector<UINT64>{0x65766173}));
    CCommand_VCS_CanOpen restore(0x10003);
    ASSERT_TRUE(world->Run(restore)) << std::hex << ErrorOf(restore);
    EXPECT_EQ(WritesTo(*world, 0x1011, 1), (std::vector<UINT64>{0x64616F6C}));

    // The reset with its wait: the NMT command, then the error register until it answers.
    world->Objects().ClearJournal();
    CCommand_VCS_Common reset(0x10);
    Set<BOOL>(reset, 0, TRUE);
    ASSERT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
    EXPECT_EQ(world->Drive().Machine().NmtServices(), (std::vector<uint8_t>{0x81}));
    EXPECT_EQ(ReadsOf(*world, 0x1001), 1u);
    CCommand_VCS_Common wait(0x15);
    ASSERT_TRUE(world->Run(wait)) << std::hex << ErrorOf(wait);
}

// A ZUNA is reset by its NMT alone: no pause follows it, and without the wait nothing is read.
TEST_P(Drive2OnZunaGeneralTest, ResetGoesOnWithoutAPause)
{
    CGatewayClock clock(1);
    CCommand_VCS_Common reset(0x10);
    Set<BOOL>(reset, 0, FALSE);
    ASSERT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
    EXPECT_EQ(NmtServicesAfter(world->Drive().Machine(), 0, 1), (std::vector<uint8_t>{0x81}));
    EXPECT_EQ(ReadsOf(*world, 0x1001), 0u);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_P(Drive2OnZunaGeneralTest, RecorderCommandsDriveTheRecorderObjects)
{
    CCommand_VCS_DataRecorder parameters(0x20000);
    Set<WORD>(parameters, 0, 5);
    Set<WORD>(parameters, 1, 12);
    ASSERT_TRUE(world->Run(parameters)) << std::hex << ErrorOf(parameters);
    CCommand_VCS_DataRecorder readBack(0x20001);
    ASSERT_TRUE(world->Run(readBack)) << std::hex << ErrorOf(readBack);
    EXPECT_EQ(Returned<WORD>(readBack, 0), 5);
    EXPECT_EQ(Returned<WORD>(readBack, 1), 12);

    // Trigger types 1, 2, 4 and 8 are ORed in; any other writes the mask back unchanged.
    for (const auto& [type, mask] : {std::pair<BYTE, UINT64>{2, 0x0002}, {3, 0x0002}, {8, 0x000A}})
    {
        CCommand_VCS_DataRecorder enable(0x20002);
        Set<BYTE>(enable, 0, type);
        ASSERT_TRUE(world->Run(enable)) << std::hex << ErrorOf(enable);
        EXPECT_EQ(world->Objects().GetUnsigned(0x2011, 0), mask) << int(type);
    }
    world->Objects().SetUnsigned(0x2011, 0, 0x00F5);
    world->Objects().SetUnsigned(0x2010, 0, 0x0003);
    CCommand_VCS_DataRecorder disable(0x20003);
    ASSERT_TRUE(world->Run(disable)) << std::hex << ErrorOf(disable);
    EXPECT_EQ(world->Objects().GetUnsigned(0x2011, 0), 0x00F0u);
    EXPECT_EQ(WritesTo(*world, 0x2010).back(), 0x0001u);

    world->Objects().ClearJournal();
    CCommand_VCS_DataRecorder activate(0x20004);
    Set<BYTE>(activate, 0, 2);
    Set<WORD>(activate, 1, 0x6064);
    Set<BYTE>(activate, 2, 0);
    Set<BYTE>(activate, 3, 4);
    ASSERT_TRUE(world->Run(activate)) << std::hex << ErrorOf(activate);
    std::vector<std::pair<WORD, BYTE>> written;
    for (const zsim::OdJournalEntry& entry : EntriesOf(world->DriveJournal(), Kind::Write))
        written.emplace_back(entry.index, entry.subIndex);
    EXPECT_EQ(written, (std::vector<std::pair<WORD, BYTE>>{{0x2015, 2}, {0x2016, 2}, {0x2014, 0}}));
    EXPECT_EQ(world->Objects().GetUnsigned(0x2015, 2), 0x6064u);
    EXPECT_EQ(world->Objects().GetUnsigned(0x2016, 2), 0u);
    EXPECT_EQ(world->Objects().GetUnsigned(0x2014, 0), 2u);

    // Deactivating stops at the first write that fails; the later channels keep their objects.
    world->Objects().SetUnsigned(0x2015, 3, 0x6064);
    world->Objects().FailNext(0x2016, 2, zsim::SdoAbort::kGeneral, 2, Kind::Write);
    CCommand_VCS_DataRecorder deactivate(0x20005);
    EXPECT_FALSE(world->Run(deactivate));
    world->Objects().ClearFaults();
    EXPECT_EQ(ErrorOf(deactivate), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(world->Objects().GetUnsigned(0x2015, 2), 0u);
    EXPECT_EQ(world->Objects().GetUnsigned(0x2015, 3), 0x6064u);

    // Start, force the trigger, stop (this generation stops at 0x0000): the control word
    // written and the status bits as the recorder shows them.
    struct Step
    {
        DWORD command;
        UINT64 controlWord;
        BOOL running;
        BOOL triggered;
    };
    for (const Step& s : {Step{0x20010, 0x0001, TRUE, FALSE}, Step{0x20012, 0x0002, TRUE, TRUE},
                          Step{0x20011, 0x0000, FALSE, TRUE}})
    {
        SCOPED_TRACE(s.command);
        CCommand_VCS_DataRecorder control(s.command);
        ASSERT_TRUE(world->Run(control)) << std::hex << ErrorOf(control);
        EXPECT_EQ(WritesTo(*world, 0x2010).back(), s.controlWord);
        CCommand_VCS_DataRecorder running(0x20013);
        CCommand_VCS_DataRecorder triggered(0x20014);
        ASSERT_TRUE(world->Run(running) && world->Run(triggered));
        EXPECT_EQ(Returned<BOOL>(running, 0), s.running);
        EXPECT_EQ(Returned<BOOL>(triggered, 0), s.triggered);
    }

    CCommand_VCS_DataRecorder vectorSize(0x20020);
    ASSERT_TRUE(world->Run(vectorSize)) << std::hex << ErrorOf(vectorSize);
    EXPECT_EQ(Returned<DWORD>(vectorSize, 0), 64u);

    // The buffer is read whole, up to the size asked for (what came is returned); then the
    // three counts.
    const Bytes recorded = *world->Objects().Get(0x201B, 0);
    world->Objects().SetUnsigned(0x201A, 0, 7);
    CCommand_VCS_DataRecorder buffer(0x20030);
    Set<DWORD>(buffer, 0, 200);
    ASSERT_TRUE(world->Run(buffer)) << std::hex << ErrorOf(buffer);
    EXPECT_EQ(ReturnedBytes(buffer, 0), recorded);
    EXPECT_EQ(Returned<DWORD>(buffer, 1), recorded.size());
    EXPECT_EQ(Returned<WORD>(buffer, 2), 7);
    EXPECT_EQ(Returned<WORD>(buffer, 3), 64);
    EXPECT_EQ(Returned<WORD>(buffer, 4), 32);
}

TEST_P(DriveOnZunaGeneralTest, SafeStateLeavesTheDriveAloneAndRecorderCommandsAreNotServed)
{
    world->Drive().Machine().SetState(Cia402State::OperationEnabled);
    CCommand_VCS_Common safe(0x14);
    ASSERT_TRUE(world->Run(safe));
    EXPECT_EQ(safe.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(world->Drive().Machine().State(), Cia402State::OperationEnabled);

    CCommand_VCS_DataRecorder start(0x20010);
    EXPECT_FALSE(world->Run(start));
    EXPECT_EQ(start.GetStatus(), COMMAND_IDLE);
    EXPECT_TRUE(world->DriveJournal().empty());
}

TEST_P(DriveOnZunaGeneralTest, IdentityServicesAndTheDriveInformation)
{
    struct Case
    {
        DWORD id;
        DWORD expected;
    };
    const Case reads[] = {{0x30001, 0x000000FB}, {0x30002, 0x00010192}, {0x30004, 0x00010000},
                          {0x30005, 0x00020001}, {0x30006, 0x00C0FFEE}, {0x30010, 1}};
    for (const Case& c : reads)
    {
        CCommandRoot command = IdentityService(c.id);
        ASSERT_TRUE(world->Run(command)) << std::hex << c.id << " " << ErrorOf(command);
        EXPECT_EQ(Returned<DWORD>(command, 0), c.expected) << std::hex << c.id;
    }
    CCommandRoot name = IdentityService(0x30003);
    ASSERT_TRUE(world->Run(name)) << std::hex << ErrorOf(name);
    const std::string text = "ZUNA 70/10";
    EXPECT_EQ(ReturnedBytes(name, 0), Bytes(text.begin(), text.end()));

    CCommand_VCS_Drive serial(0x100221);
    ASSERT_TRUE(world->Run(serial)) << std::hex << ErrorOf(serial);
    EXPECT_EQ(Returned<UINT64>(serial, 0), 0x1122334455667788u);
    world->Drive().Machine().InjectFault();
    CCommand_VCS_Drive clear(0x100170);
    ASSERT_TRUE(world->Run(clear)) << std::hex << ErrorOf(clear);
    EXPECT_EQ(world->Drive().Machine().State(), Cia402State::SwitchOnDisabled);

    // The store of the identity services; the reset takes its wait flag from parameter 1.
    CCommandRoot store = IdentityService(0x30014);
    ASSERT_TRUE(world->Run(store)) << std::hex << ErrorOf(store);
    EXPECT_EQ(WritesTo(*world, 0x1010, 1), (std::vector<UINT64>{0x65766173}));
    for (const auto& [parameter0, parameter1, polls] :
         {std::tuple<DWORD, DWORD, size_t>{1, 0, 0}, {0, 1, 1}})
    {
        world->Objects().ClearJournal();
        CCommandRoot reset = IdentityService(0x30015);
        Set<DWORD>(reset, 0, parameter0);
        Set<DWORD>(reset, 1, parameter1);
        ASSERT_TRUE(world->Run(reset)) << std::hex << ErrorOf(reset);
        EXPECT_EQ(ReadsOf(*world, 0x1001), polls) << parameter1;
    }
}

TEST_P(DriveOnZunaGeneralTest, TheDevicesBitRateThroughItsTables)
{
    const bool can = OverCanOpen();
    const WORD object = can ? k_CanBitrate : k_Rs232Baudrate;
    world->Objects().SetUnsigned(object, 0, 3);
    CCommandRoot get = IdentityService(0x30012);
    ASSERT_TRUE(world->Run(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(Returned<DWORD>(get, 0), can ? 250000u : Rs232IndexToBaudrate(3));
    // Index 3 is in both CAN tables: no probe.
    EXPECT_TRUE(WritesTo(*world, object).empty());

    // A rate in no table is refused before anything is written, and nothing is probed.
    CCommandRoot unlisted = IdentityService(0x30013);
    Set<DWORD>(unlisted, 0, 10000);
    EXPECT_FALSE(world->Run(unlisted));
    EXPECT_EQ(ErrorOf(unlisted), k_Error_BadParameter);
    EXPECT_TRUE(WritesTo(*world, object).empty());
    if (!can)
    {
        CCommandRoot set = IdentityService(0x30013);
        Set<DWORD>(set, 0, 115200);
        ASSERT_TRUE(world->Run(set)) << std::hex << ErrorOf(set);
        EXPECT_EQ(WritesTo(*world, object), (std::vector<UINT64>{Rs232BaudrateToIndex(115200)}));
        return;
    }
    // Below 125000 the table is probed first: index 7 tried, the held index written back.
    CCommandRoot slow = IdentityService(0x30013);
    Set<DWORD>(slow, 0, 50000);
    ASSERT_TRUE(world->Run(slow)) << std::hex << ErrorOf(slow);
    EXPECT_EQ(WritesTo(*world, object),
              (std::vector<UINT64>{7, 3, CanBitrateToIndex(50000)}));

    // A probe whose restoring write fails twice: the rate is not written, the error reported.
    world->Objects().ClearJournal();
    world->Objects().SetUnsigned(object, 0, 3);
    int writes = 0;
    ASSERT_TRUE(world->Objects().OnWrite(object, 0, [&](const zsim::OdEntry&, const Bytes&) {
        return ++writes == 1 ? 0u : zsim::SdoAbort::kGeneral;
    }));
    CCommandRoot lost = IdentityService(0x30013);
    Set<DWORD>(lost, 0, 50000);
    EXPECT_FALSE(world->Run(lost));
    EXPECT_EQ(ErrorOf(lost), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(WritesTo(*world, object), (std::vector<UINT64>{7}));
    EXPECT_EQ(writes, 3);
}

INSTANTIATE_TEST_SUITE_P(Links, Drive2OnZunaGeneralTest, ZunaLinks(), ZunaLinkName);
INSTANTIATE_TEST_SUITE_P(Links, DriveOnZunaGeneralTest, ZunaLinks(), ZunaLinkName);
} // namespace DriveOnZunaGeneralTestLocal
} // namespace
