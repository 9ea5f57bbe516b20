// The configuration commands of "DRIVE 2" and "DRIVE" on the simulated ZUNA, over "CANopen" and
// "TARLO_RS232": the two id sets, the polarity bits of the shared word, a sequence that stops at
// a refused write, and the sign of the setting values in the OD transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "commands/Command_VCS_Drive.h"
#include "commands/Command_VCS_Drive2.h"
#include "Drive2OnZuna2Accesses.h"
#include "DriveOnZuna.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace DriveOnZunaConfigurationTestLocal
{
using namespace zunatest;

namespace
{
class DriveOnZunaConfigurationTest : public ::testing::TestWithParam<ZunaLink>
{
protected:
    void SetUp() override
    {
        drive2 = std::make_unique<CZunaWorld>(GetParam(), k_Drive2);
        ASSERT_NE(drive2->Handle(), nullptr);
    }
    // The writes of a world, each once: over "TARLO_RS232" a refused write is tried again.
    static Accesses Writes(CZunaWorld& world)
    {
        Accesses writes = WritesOf(world.DriveJournal());
        writes.erase(std::unique(writes.begin(), writes.end()), writes.end());
        return writes;
    }
    static BOOL RunFresh(CZunaWorld& world, CCommandRoot& command)
    {
        world.Objects().ClearJournal();
        return world.Run(command);
    }
    template <class T>
    static void Set(CCommandRoot& command, int index, T value)
    {
        command.SetParameterData(index, &value, sizeof(value));
    }

    std::unique_ptr<CZunaWorld> drive2;
};
} // namespace

TEST_P(DriveOnZunaConfigurationTest, PolarityBitsOfTheSharedWord)
{
    struct Case
    {
        DWORD id;
        WORD before;
        BOOL inverted;
        WORD after;
    };
    const Case cases[] = {
        {0x200044, 0x0002, TRUE, 0x0003},
        {0x200044, 0x0002, FALSE, 0x0002},
        {0x200046, 0x0003, FALSE, 0x0001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        drive2->Objects().SetUnsigned(0x2210, 0x04, c.before);
        CCommand_VCS_Drive2 set(c.id);
        int index = 0;
        if (c.id == 0x200044)
            Set<DWORD>(set, index++, 4096);
        Set<BOOL>(set, index, c.inverted);
        ASSERT_TRUE(RunFresh(*drive2, set)) << std::hex << ErrorOf(set);
        EXPECT_EQ(drive2->Objects().GetUnsigned(0x2210, 0x04), c.after);
    }
    drive2->Objects().SetUnsigned(0x2210, 0x04, 0x0002);
    CCommand_VCS_Drive2 inc(0x200045);
    CCommand_VCS_Drive2 hall(0x200047);
    ASSERT_TRUE(drive2->Run(inc));
    ASSERT_TRUE(drive2->Run(hall));
    EXPECT_EQ(Returned<BOOL>(inc, 1), FALSE);
    EXPECT_EQ(Returned<BOOL>(hall, 0), TRUE);
}

TEST_P(DriveOnZunaConfigurationTest, TheTwoIdSets)
{
    drive2.reset();
    CZunaWorld drive(GetParam(), k_Drive);
    ASSERT_NE(drive.Handle(), nullptr);
    for (DWORD id : {0x100018u, 0x100019u})
    {
        CCommand_VCS_Drive units(id);
        EXPECT_FALSE(RunFresh(drive, units)) << std::hex << id;
        EXPECT_TRUE(drive.DriveJournal().empty()) << std::hex << id;
    }
    CCommand_VCS_Drive sensor(0x100032);
    Set<WORD>(sensor, 0, 0x0002);
    ASSERT_TRUE(RunFresh(drive, sensor)) << std::hex << ErrorOf(sensor);
    EXPECT_EQ(Writes(drive), (Accesses{W(0x2210, 0x02, 0x0002)}));

    // "SetVelocityRegulatorGain" of "DRIVE" under 0x100005.
    CCommand_VCS_Drive gain(0x100005);
    Set<WORD>(gain, 0, 11);
    Set<WORD>(gain, 1, 22);
    ASSERT_TRUE(RunFresh(drive, gain)) << std::hex << ErrorOf(gain);
    EXPECT_EQ(Writes(drive), (Accesses{W(0x60F9, 0x01, 11), W(0x60F9, 0x02, 22)}));
}

TEST_P(DriveOnZunaConfigurationTest, UnitsAndARefusedMotorWrite)
{
    CCommand_VCS_Drive2 units(0x200026);
    Set<BYTE>(units, 0, 0xA4);
    Set<signed char>(units, 1, -3);
    ASSERT_TRUE(RunFresh(*drive2, units)) << std::hex << ErrorOf(units);
    CCommand_VCS_Drive2 getUnits(0x200027);
    ASSERT_TRUE(drive2->Run(getUnits));
    EXPECT_EQ(Returned<BYTE>(getUnits, 1), 0xFD);

    drive2->Objects().FailNext(0x6410, 0x02, zsim::SdoAbort::kValueTooHigh, 3, Kind::Write);
    CCommand_VCS_Drive2 dc(0x200034);
    Set<WORD>(dc, 0, 100);
    Set<WORD>(dc, 1, 200);
    Set<WORD>(dc, 2, 300);
    EXPECT_FALSE(RunFresh(*drive2, dc));
    EXPECT_EQ(ErrorOf(dc), zsim::SdoAbort::kValueTooHigh);
    EXPECT_EQ(Writes(*drive2), (Accesses{W(0x6410, 0x01, 100),
                                         W(0x6410, 0x02, 200, zsim::SdoAbort::kValueTooHigh)}));
}

// A signed setting value goes whole through the OD transfer (its two bytes need no pad).
TEST_P(DriveOnZunaConfigurationTest, SignedSettingValuesInTheOdTransfer)
{
    if (!drive2->Line())
        GTEST_SKIP() << "the OD transfer runs over \"TARLO_RS232\" only";
    drive2->Line()->RefuseTransfer(zsim::ZunaTransfer::Object);
    drive2->Line()->ClearOdTransfers();
    CCommand_VCS_Drive2 current(0x200051);
    Set<short>(current, 0, -2);
    ASSERT_TRUE(RunFresh(*drive2, current)) << std::hex << ErrorOf(current);
    EXPECT_EQ(drive2->Objects().GetUnsigned(0x2030, 0), 0xFFFEu);
    const auto transfers = drive2->Line()->OdTransfers();
    ASSERT_FALSE(transfers.empty());
    EXPECT_EQ(transfers.back().index, 0x2030);
}

INSTANTIATE_TEST_SUITE_P(Links, DriveOnZunaConfigurationTest, ZunaLinks(), ZunaLinkName);
} // namespace DriveOnZunaConfigurationTestLocal
} // namespace
