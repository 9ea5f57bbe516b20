// The family handlers of special objects, end to end: whole dictionaries written through the
// family parameter devices, the real device access and the lower layers to the simulated ZUNA,
// ZUNA2, ZUNA P and ZUNA2 P nodes over each stack a rule names; what reached a node, and in
// which order, is read from its journal.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "FamilyImport.h"
#include "exchange/ParameterException.h"

namespace FamilyParameterExceptionsTestLocal
{
namespace
{

namespace
{
using namespace familyimport;

// ---- communication objects -------------------------------------------------------------------

class CommunicationObjects : public FamilyImport
{
};

// Each family's communication objects are written after the ordinary ones, only where the
// stack (and for the ZUNA2 P the interface) in use allows; 0x2000 (0x5000 on the ZUNA P)
// never.
TEST_P(CommunicationObjects, AreWrittenOnlyWhereTheConnectionAllows)
{
    struct SCase
    {
        Link link;
        std::vector<WORD> held;    // in file order
        std::vector<WORD> written; // after 0x3000
    };
    const SCase cases[] = {
        {Link::Zuna2OverCanOpen, {0x2000, 0x2001, 0x2002, 0x2005}, {0x2002, 0x2005}},
        {Link::Zuna2POverSerialV2, {0x2000, 0x2001, 0x2002, 0x2005, 0x2006, 0x2007}, {0x2001, 0x2007, 0x2006}},
        {Link::ZunaOverCanOpen, {0x2000, 0x2001, 0x2002, 0x2005}, {0x2002, 0x2005}},
        {Link::ZunaPOverCanOpen, {0x5000, 0x5001, 0x2002, 0x5005}, {0x2002, 0x5005}},
        {Link::ZunaPOverInfoteamSerial, {0x5000, 0x5001, 0x2002, 0x5005}, {0x5001}},
        {Link::ZunaOverTarloRs232, {0x2000, 0x2001, 0x2002, 0x2005}, {0x2001}},
    };
    for (const SCase& c : cases)
    {
        if (c.link != GetParam())
            continue;
        for (WORD index : c.held)
            Both(index, 0, 0, std::to_string(index & 0xFF));
        Both(0x3000, 0, 0, "1");
        EXPECT_TRUE(Write());
        std::vector<WORD> expected = {0x3000};
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(WrittenIndices(), expected);
        EXPECT_TRUE(ObjectErrors().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(EachStack, CommunicationObjects,
                         ::testing::Values(Link::Zuna2OverCanOpen, Link::Zuna2POverSerialV2, Link::ZunaOverCanOpen,
                                           Link::ZunaPOverCanOpen, Link::ZunaPOverInfoteamSerial,
                                           Link::ZunaOverTarloRs232),
                         LinkName);

// ---- first-generation drive ------------------------------------------------------------------

class OnZuna : public FamilyImport
{
};

// Skipped objects never reach the drive; their neighbours do, in the ordinary walk.
TEST_P(OnZuna, SkippedObjectsAreNeverWritten)
{
    Both(0x2026, 1, 0, "1");
    Both(0x2026, 2, 0, "2");
    Both(0x2026, 3, 0, "3");
    Both(0x1011, 2, 0, "4");
    Both(0x1011, 5, 0, "5");
    Both(0x2030, 0, 0, "6");
    Both(0x608C, 0, 0, "7");
    EXPECT_TRUE(Write());
    EXPECT_EQ(Writes(), (std::vector<Written>{{0x2026, 3, 3}, {0x1011, 2, 4}}));
}

// Below hardware version 0x2020 the sensor objects go in sequence A; from 0x2020 on in
// sequence B, with the sensor type first set to 1 and given its file value once the others
// are in. Sensor type 3 leaves 0x2210:01 out of both.
TEST_P(OnZuna, SensorObjectsFollowTheSequenceOfTheHardwareVersion)
{
    struct SCase
    {
        WORD hardwareVersion;
        const char* sensorType;
        std::vector<Written> expected;
    };
    const std::vector<SCase> cases = {
        {0x2010, "2",
         {{0x6402, 0, 4}, {0x2210, 2, 2}, {0x6410, 3, 5}, {0x2210, 1, 500}, {0x607F, 0, 7}, {0x6410, 4, 6},
          {0x6081, 0, 8}}},
        {0x2020, "2",
         {{0x2210, 2, 1}, {0x6410, 3, 5}, {0x2210, 1, 500}, {0x6402, 0, 4}, {0x2210, 2, 2}, {0x607F, 0, 7},
          {0x6410, 4, 6}, {0x6081, 0, 8}}},
        {0x2010, "3",
         {{0x6402, 0, 4}, {0x2210, 2, 3}, {0x6410, 3, 5}, {0x607F, 0, 7}, {0x6410, 4, 6}, {0x6081, 0, 8}}},
        {0x2020, "3",
         {{0x2210, 2, 1}, {0x6410, 3, 5}, {0x6402, 0, 4}, {0x2210, 2, 3}, {0x607F, 0, 7}, {0x6410, 4, 6},
          {0x6081, 0, 8}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.hardwareVersion << " type " << c.sensorType);
        dictionary.DeleteAllEntries();
        pObjects->Add(0x2003, 2, A::ReadOnly, 2, c.hardwareVersion);
        // File order is not write order.
        Both(0x6081, 0, 0, "8", CObjectEntry::DT_UNSIGNED32);
        Both(0x607F, 0, 0, "7", CObjectEntry::DT_UNSIGNED32);
        Both(0x6410, 4, 0, "6");
        Both(0x6410, 3, 0, "5", CObjectEntry::DT_UNSIGNED8);
        Both(0x6402, 0, 0, "4");
        Both(0x2210, 2, 0, c.sensorType);
        Both(0x2210, 1, 0, "500", CObjectEntry::DT_UNSIGNED32);
        EXPECT_TRUE(Write());
        EXPECT_EQ(Writes(), c.expected);
        // The file's sensor type is back in the entry.
        EXPECT_EQ(ValueOf(*dictionary.FindEntry(0x2210, 2)), (Bytes{BYTE(c.sensorType[0] - '0'), 0}));
    }
}

// A drive whose version cannot be read gets none of the sensor objects, and the import fails.
TEST_P(OnZuna, AnUnreadableHardwareVersionWritesNoSensorObject)
{
    Both(0x6402, 0, 0, "4");
    Both(0x2210, 2, 0, "2");
    pObjects->FailNext(0x2003, 2, zsim::SdoAbort::kGeneral, 100, Kind::Read);
    EXPECT_FALSE(Write());
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(ObjectErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(Zuna, OnZuna, ::testing::Values(Link::ZunaOverCanOpen), LinkName);

// ---- input/output configuration (both drives) ------------------------------------------------

class InputOutput : public FamilyImport
{
};

// Every read and write the node saw: "R 2079:1", "W 2079:3=0".
std::vector<std::string> Trail(const Journal& journal)
{
    std::vector<std::string> trail;
    for (const auto& entry : journal)
    {
        if (entry.kind != Kind::Read && entry.kind != Kind::Write)
            continue;
        char text[48];
        std::snprintf(text, sizeof text, "%c %04X:%d", entry.kind == Kind::Read ? 'R' : 'W', entry.index, entry.subIndex);
        std::string line = text;
        if (entry.kind == Kind::Write)
        {
            uint64_t value = 0;
            for (size_t i = entry.bytes.size(); i-- > 0;)
                value = (value << 8) | entry.bytes[i];
            line += "=" + std::to_string(value);
        }
        trail.push_back(line);
    }
    return trail;
}

// Each configuration object is read back; before a sub-index takes its file value, another
// sub-index of the device holding that value moves to the smallest value none holds. Each
// object ends with "GotoSafeState" (on the ZUNA2 "DRIVE 2" its statusword read; on the ZUNA
// "DRIVE" it sends nothing), and the plain objects follow.
TEST_P(InputOutput, ConfigurationValuesNeverCollideInTheDevice)
{
    struct SCase
    {
        const char* name;
        std::vector<uint64_t> device; // sub-indices 1..n
        std::vector<const char*> file;
        std::vector<std::string> writes;
    };
    const SCase cases[] = {
        {"rotated", {6, 7, 5}, {"5", "6", "7"}, {"W 2079:3=0", "W 2079:1=5", "W 2079:2=6", "W 2079:3=7"}},
        {"swapped", {1, 2}, {"2", "1"}, {"W 2079:2=0", "W 2079:1=2", "W 2079:2=1"}},
        {"unchanged", {5, 9}, {"5", "9"}, {"W 2079:1=5", "W 2079:2=9"}},
        // 0 and 1 are held: the moved sub-index takes 2.
        {"lowest free", {0, 1, 3}, {"3", "0", "1"}, {"W 2079:3=2", "W 2079:1=3", "W 2079:2=0", "W 2079:3=1"}},
        // 0 to 14 are held: the moved sub-index takes 15, the largest free value.
        {"only 15 free",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20},
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "0"},
         {"W 2079:1=0", "W 2079:2=1", "W 2079:3=2", "W 2079:4=3", "W 2079:5=4", "W 2079:6=5", "W 2079:7=6",
          "W 2079:8=7", "W 2079:9=8", "W 2079:10=9", "W 2079:11=10", "W 2079:12=11", "W 2079:13=12",
          "W 2079:14=13", "W 2079:15=14", "W 2079:1=15", "W 2079:16=0"}},
    };
    const bool zuna2 = GetParam() == Link::Zuna2OverCanOpen;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        dictionary.DeleteAllEntries();
        Both(0x2079, 0, c.device.size(), std::to_string(c.device.size()), CObjectEntry::DT_UNSIGNED8);
        for (size_t i = 0; i < c.device.size(); ++i)
            Both(0x2079, BYTE(i + 1), c.device[i], c.file[i]);
        Both(0x2071, 0, 0, "11");
        Both(0x2078, 0, 0, "22");
        EXPECT_TRUE(Write());
        // Sub-index 0 goes in the ordinary walk.
        std::vector<std::string> expected = {"W 2079:0=" + std::to_string(c.device.size())};
        for (size_t i = 0; i < c.device.size(); ++i)
            expected.push_back("R 2079:" + std::to_string(i + 1));
        expected.insert(expected.end(), c.writes.begin(), c.writes.end());
        if (zuna2)
            expected.push_back("R 6041:0");
        expected.insert(expected.end(), {"W 2071:0=11", "W 2078:0=22"});
        std::vector<std::string> trail = Trail(pObjects->Journal());
        // The sensor handler that follows on the ZUNA reads the hardware version.
        std::erase_if(trail, [](const std::string& line) { return line.find(" 2003:") != std::string::npos; });
        EXPECT_EQ(trail, expected);
    }
}

// A refused plain object ends the plain ones; a refused configuration entry is reported and
// the object's other entries are still written.
TEST_P(InputOutput, FailuresAreReportedAndStopOnlyThePlainObjects)
{
    Both(0x2070, 1, 1, "3");
    Both(0x2070, 2, 2, "4");
    Both(0x2071, 0, 0, "11");
    Both(0x2078, 0, 0, "22");
    pObjects->FailNext(0x2070, 1, zsim::SdoAbort::kGeneral, 1, Kind::Write);
    pObjects->FailNext(0x2071, 0, zsim::SdoAbort::kGeneral, 1, Kind::Write);
    EXPECT_FALSE(Write());
    EXPECT_EQ(Writes(), (std::vector<Written>{{0x2070, 1, 3, true}, {0x2070, 2, 4}, {0x2071, 0, 11, true}}));
    const auto errors = ObjectErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].index, 0x2070);
    EXPECT_EQ(errors[0].value, "0x0003");
    EXPECT_EQ(errors[1].index, 0x2071);
}

INSTANTIATE_TEST_SUITE_P(Drives, InputOutput, ::testing::Values(Link::Zuna2OverCanOpen, Link::ZunaOverCanOpen),
                         LinkName);
// ---- second-generation drive ----------------------------------------------------------------

class OnZuna2 : public FamilyImport
{
};

// Every handler writes after the ordinary walk, in the family's order; the configuration date
// and time come last, right before the save.
TEST_P(OnZuna2, ConfigurationDateAndTimeAreTheLastWritesBeforeTheSave)
{
    Both(0x1020, 1, 0, "0x11223344", CObjectEntry::DT_UNSIGNED32);
    Both(0x1020, 2, 0, "0x55667788", CObjectEntry::DT_UNSIGNED32);
    Both(0x1020, 3, 0, "9", CObjectEntry::DT_UNSIGNED32); // not claimed: the ordinary walk
    Both(0x2002, 0, 0, "1");
    Both(0x2070, 1, 0, "2");
    Both(0x2220, 0, 0, "1");
    Both(0x1600, 0, 0, "0", CObjectEntry::DT_UNSIGNED8);
    Both(0x3000, 0, 0, "3");
    EXPECT_TRUE(Write());
    EXPECT_TRUE(device->StoreParameters());
    std::vector<Written> writes = Writes();
    // The save and what the restart sends after it.
    const auto save = std::find_if(writes.begin(), writes.end(), [](const Written& w) { return w.index == 0x1010; });
    ASSERT_NE(save, writes.end());
    writes.erase(save, writes.end());
    EXPECT_EQ(writes, (std::vector<Written>{{0x1020, 3, 9},
                                            {0x3000, 0, 3},
                                            {0x1600, 0, 0}, // switched off, no entries: stays off
                                            {0x1600, 0, 0},
                                            {0x2002, 0, 1},
                                            {0x2220, 0, 1},
                                            {0x2070, 1, 2},
                                            {0x1020, 1, 0x11223344},
                                            {0x1020, 2, 0x55667788}}));
}

// The regulation and sensor objects go in their fixed order, whatever the file's; a refused
// one is reported and the rest still go in.
TEST_P(OnZuna2, RegulationAndSensorObjectsKeepTheirOrderPastAFailure)
{
    Both(0x609A, 0, 0, "1", CObjectEntry::DT_UNSIGNED32);
    Both(0x6081, 0, 0, "2", CObjectEntry::DT_UNSIGNED32);
    Both(0x2230, 3, 0, "3");
    Both(0x6402, 0, 0, "4");
    Both(0x6410, 3, 0, "5", CObjectEntry::DT_UNSIGNED8);
    Both(0x2220, 0, 0, "6");
    pObjects->FailNext(0x6402, 0, zsim::SdoAbort::kGeneral, 1, Kind::Write);
    pObjects->FailNext(0x2230, 3, zsim::SdoAbort::kGeneral, 1, Kind::Write);
    EXPECT_FALSE(Write());
    EXPECT_EQ(Writes(), (std::vector<Written>{{0x2220, 0, 6},
                                            {0x6410, 3, 5},
                                            {0x6402, 0, 4, true},
                                            {0x2230, 3, 3, true},
                                            {0x6081, 0, 2},
                                            {0x609A, 0, 1}}));
    const auto errors = ObjectErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].index, 0x2230);
    EXPECT_EQ(errors[1].index, 0x6402);
}

// A stop in the middle of the ordinary walk ends it there: no handler writes what it holds,
// and each one forgets it, so the next import of another dictionary writes only its own.
TEST_P(OnZuna2, AStopDuringTheWalkLeavesEveryHandlerWithoutWritesAndReset)
{
    Both(0x1020, 1, 0, "1", CObjectEntry::DT_UNSIGNED32);
    Both(0x1600, 0, 0, "1", CObjectEntry::DT_UNSIGNED8);
    Both(0x2002, 0, 0, "1");
    Both(0x2070, 1, 0, "1");
    Both(0x2071, 0, 0, "1");
    Both(0x2220, 0, 0, "1");
    Both(0x3000, 0, 0, "7");
    Both(0x3001, 0, 0, "8");
    pObjects->OnWrite(0x3000, 0, [this](const zsim::OdEntry&, const std::vector<uint8_t>&) {
        running = 0;
        return 0u;
    });
    EXPECT_FALSE(Write());
    EXPECT_EQ(Writes(), (std::vector<Written>{{0x3000, 0, 7}}));
    for (const auto& exception : device->GetExceptions())
    {
        const CParameterException& handler = *exception;
        EXPECT_EQ(handler.GetCount(), 0) << typeid(handler).name();
    }

    // Entries of the first dictionary would be read after it is gone.
    dictionary.DeleteAllEntries();
    running = 1;
    Both(0x3001, 0, 0, "9");
    EXPECT_TRUE(Write());
    EXPECT_EQ(Writes(), (std::vector<Written>{{0x3001, 0, 9}}));
}

INSTANTIATE_TEST_SUITE_P(Zuna2, OnZuna2, ::testing::Values(Link::Zuna2OverCanOpen), LinkName);

// ---- second-generation controller ------------------------------------------------------------

class OnZuna2P : public FamilyImport
{
};

// The axis objects are all cleared first (two bytes of 0), then written with the file's values,
// in the order of the file.
TEST_P(OnZuna2P, AxisObjectsAreClearedBeforeTheyAreWritten)
{
    Both(0x5281, 1, 9, "0x0102");
    Both(0x5280, 1, 9, "0x0304");
    Both(0x5280, 2, 9, "5"); // another sub-index: the ordinary walk
    EXPECT_TRUE(Write());
    EXPECT_EQ(Writes(), (std::vector<Written>{
                            {0x5280, 2, 5}, {0x5281, 1, 0}, {0x5280, 1, 0}, {0x5281, 1, 0x0102}, {0x5280, 1, 0x0304}}));
}

INSTANTIATE_TEST_SUITE_P(Zuna2P, OnZuna2P, ::testing::Values(Link::Zuna2POverSerialV2), LinkName);
} // namespace

}  // namespace
}  // namespace FamilyParameterExceptionsTestLocal
