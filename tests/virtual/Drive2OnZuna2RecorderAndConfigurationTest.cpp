// The data recorder and configuration commands of "DRIVE 2" on the simulated ZUNA2, over
// "CANopen" and "TARLO SERIAL V2": every object access in order with its value, as the drive's
// journal shows it. Expedited writes travel as four bytes on both links, so a write's width shows
// in its value: a narrower write than the object's loses the upper bytes, a narrower read loses
// them in the return parameter.

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

#include "commands/Command_VCS_DataRecorder.h"
#include "commands/Command_VCS_Drive2.h"
#include "core/ErrorCodes.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"
#include "Drive2OnZuna2.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Drive2OnZuna2RecorderAndConfigurationTestLocal
{
using namespace zuna2test;

namespace
{
using zsim::SdoAbort::kGeneral;
using zsim::SdoAbort::kValueRange;

// One object access of the drive: whole reads and writes, without the segments.
struct SAccess
{
    Kind kind;
    WORD index;
    BYTE subIndex;
    // The value written or read, of its first eight bytes at most (0 for a failed read).
    UINT64 value;
    // The abort code, 0 when the access went through.
    DWORD result = 0;
    bool operator==(const SAccess&) const = default;
};

void PrintTo(const SAccess& a, std::ostream* pOut)
{
    *pOut << (a.kind == Kind::Read ? "read " : "write ") << std::hex << a.index << ":"
          << int(a.subIndex) << " = " << a.value;
    if (a.result != 0)
        *pOut << " (abort " << a.result << ")";
}

SAccess Read(WORD index, BYTE subIndex, UINT64 value, DWORD result = 0)
{
    return {Kind::Read, index, subIndex, value, result};
}

SAccess Write(WORD index, BYTE subIndex, UINT64 value, DWORD result = 0)
{
    return {Kind::Write, index, subIndex, value, result};
}

std::vector<SAccess> Accesses(const Journal& journal)
{
    std::vector<SAccess> accesses;
    for (const zsim::OdJournalEntry& entry : journal)
    {
        if (entry.kind != Kind::Read && entry.kind != Kind::Write)
            continue;
        UINT64 value = 0;
        for (size_t i = std::min<size_t>(entry.bytes.size(), 8); i > 0; --i)
            value = (value << 8) | entry.bytes[i - 1];
        accesses.push_back({entry.kind, entry.index, entry.subIndex, value, entry.result});
    }
    return accesses;
}

// A parameter of the command, by its place, with its bytes.
struct SParameter
{
    BYTE width;
    UINT64 value;
};

void SetParameters(CCommandRoot& command, std::initializer_list<SParameter> parameters)
{
    int index = 0;
    for (const SParameter& p : parameters)
        command.SetParameterData(index++, &p.value, p.width);
}

class Drive2OnZuna2RecorderAndConfigurationTest : public Drive2OnZuna2Test
{
protected:
    // Runs the command on an empty journal; the drive's accesses it made.
    std::vector<SAccess> RunAndTrace(CCommandRoot& command, BOOL expected = TRUE)
    {
        world->Objects().ClearJournal();
        EXPECT_EQ(world->Run(command), expected) << std::hex << ErrorOf(command);
        return Accesses(world->DriveJournal());
    }
    std::vector<SAccess> Recorder(DWORD id, std::initializer_list<SParameter> parameters = {},
                                  BOOL expected = TRUE)
    {
        CCommand_VCS_DataRecorder command(id);
        SetParameters(command, parameters);
        return RunAndTrace(command, expected);
    }
    BOOL RecorderFlag(DWORD id)
    {
        CCommand_VCS_DataRecorder command(id);
        EXPECT_TRUE(world->Run(command)) << std::hex << ErrorOf(command);
        return Returned<BOOL>(command, 0);
    }
    UINT64 Object(WORD index, BYTE subIndex)
    {
        return world->Objects().GetUnsigned(index, subIndex).value_or(~UINT64{0});
    }
};
} // namespace

// ---- The data recorder ----------------------------------------------------------------------

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, RecorderSetUpAndChannels)
{
    EXPECT_EQ(Recorder(0x20000, {{2, 10}, {2, 0xA005}}),
              (std::vector{Write(0x2012, 0, 10), Write(0x2013, 0, 0xA005)}));
    CCommand_VCS_DataRecorder get(0x20001);
    EXPECT_EQ(RunAndTrace(get), (std::vector{Read(0x2012, 0, 10), Read(0x2013, 0, 0xA005)}));
    EXPECT_EQ(Returned<WORD>(get, 0), 10);
    EXPECT_EQ(Returned<WORD>(get, 1), 0xA005);

    // The object size is not used.
    EXPECT_EQ(Recorder(0x20004, {{1, 2}, {2, 0x6064}, {1, 0x00}, {1, 4}}),
              (std::vector{Write(0x2015, 2, 0x6064), Write(0x2016, 2, 0x0000),
                           Write(0x2014, 0, 2)}));
    EXPECT_EQ(Recorder(0x20005),
              (std::vector{Write(0x2014, 0, 0), Write(0x2015, 1, 0), Write(0x2016, 1, 0),
                           Write(0x2015, 2, 0), Write(0x2016, 2, 0), Write(0x2015, 3, 0),
                           Write(0x2016, 3, 0), Write(0x2015, 4, 0), Write(0x2016, 4, 0)}));

    // The first failing write ends the clearing; the later channels keep their objects.
    world->Objects().SetUnsigned(0x2016, 2, 0x0011);
    world->Objects().FailNext(0x2015, 2, kValueRange, 1, Kind::Write);
    CCommand_VCS_DataRecorder deactivate(0x20005);
    EXPECT_EQ(RunAndTrace(deactivate, FALSE),
              (std::vector{Write(0x2014, 0, 0), Write(0x2015, 1, 0), Write(0x2016, 1, 0),
                           Write(0x2015, 2, 0, kValueRange)}));
    EXPECT_EQ(deactivate.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(deactivate), kValueRange);
    EXPECT_EQ(Object(0x2016, 2), 0x0011u);
}

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, RunControlAndStatusBits)
{
    struct Case
    {
        DWORD id;
        WORD controlWord;
        BOOL running;
        BOOL triggered;
    };
    // This drive stops at 0xFFFE, which keeps the triggered bit.
    const Case cases[] = {{0x20010, 0x0001, TRUE, FALSE},
                          {0x20012, 0x0002, TRUE, TRUE},
                          {0x20011, 0xFFFE, FALSE, TRUE},
                          {0x20010, 0x0001, TRUE, FALSE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EXPECT_EQ(Recorder(c.id), (std::vector{Write(0x2010, 0, c.controlWord)}));
        EXPECT_EQ(RecorderFlag(0x20013), c.running);
        EXPECT_EQ(RecorderFlag(0x20014), c.triggered);
    }
    // Each flag is one read of the status.
    world->Objects().ClearJournal();
    RecorderFlag(0x20014);
    EXPECT_EQ(Accesses(world->DriveJournal()), (std::vector{Read(0x2017, 0, 0x0001)}));
}

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, TriggersChangeOnlyTheirBits)
{
    struct Case
    {
        BYTE type;
        WORD before;
        WORD after;
    };
    // Run in order on the drive's word: 3 and 0x10 are no trigger type and change nothing.
    const Case cases[] = {
        {1, 0x0000, 0x0001}, {4, 0x0001, 0x0005}, {3, 0x0005, 0x0005},
        {0x10, 0x0005, 0x0005}, {8, 0x0005, 0x000D}, {1, 0x000D, 0x000D},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(Recorder(0x20002, {{1, c.type}}),
                  (std::vector{Read(0x2011, 0, c.before), Write(0x2011, 0, c.after)}));
    }

    // Disabling clears the four trigger bits and bit 1 of the control word, keeping the others.
    world->Objects().SetUnsigned(0x2011, 0, 0x00FD);
    world->Objects().SetUnsigned(0x2010, 0, 0x8003);
    EXPECT_EQ(Recorder(0x20003), (std::vector{Read(0x2011, 0, 0x00FD), Write(0x2011, 0, 0x00F0),
                                              Read(0x2010, 0, 0x8003), Write(0x2010, 0, 0x8001)}));

    // A read that fails writes nothing back.
    world->Objects().FailNext(0x2010, 0, kGeneral, 1, Kind::Read);
    CCommand_VCS_DataRecorder disable(0x20003);
    EXPECT_EQ(RunAndTrace(disable, FALSE),
              (std::vector{Read(0x2011, 0, 0x00F0), Write(0x2011, 0, 0x00F0),
                           Read(0x2010, 0, 0, kGeneral)}));
    EXPECT_EQ(ErrorOf(disable), kGeneral);
}

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, ReadDataBufferReturnsWhatCameAndCountsIt)
{
    const Bytes recorded = Pattern(1024);
    world->Drive().SetRecordedData(recorded);
    world->Objects().SetUnsigned(0x201A, 0, 0x0107);
    world->Objects().SetUnsigned(0x2018, 0, 0x0100);
    world->Objects().SetUnsigned(0x2019, 0, 0x00C8);

    CCommand_VCS_DataRecorder whole(0x20030);
    Set<DWORD>(whole, 0, 1024);
    const std::vector<SAccess> accesses = RunAndTrace(whole);
    EXPECT_EQ(ReturnedBytes(whole, 0), recorded);
    EXPECT_EQ(Returned<DWORD>(whole, 1), 1024u);
    EXPECT_EQ(Returned<WORD>(whole, 2), 0x0107);
    EXPECT_EQ(Returned<WORD>(whole, 3), 0x0100);
    EXPECT_EQ(Returned<WORD>(whole, 4), 0x00C8);
    // The buffer in segments, then its description.
    ASSERT_EQ(accesses.size(), 4u);
    EXPECT_EQ(accesses[0].index, 0x201B);
    EXPECT_EQ((std::vector(accesses.begin() + 1, accesses.end())),
              (std::vector{Read(0x201A, 0, 0x0107), Read(0x2018, 0, 0x0100),
                           Read(0x2019, 0, 0x00C8)}));
    EXPECT_FALSE(SegmentSizes(world->DriveJournal(), Kind::ReadSegment).empty());

    struct Case
    {
        size_t held;
        DWORD asked;
        DWORD stored;
    };
    const Case cases[] = {
        // Part of what the drive holds: only what went into the buffer counts, not the rest of
        // the segments that came.
        {1024, 10, 10},
        // More than the drive holds: what came.
        {20, 30, 20},
        // Four bytes go expedited.
        {4, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.asked << " asked");
        world->Drive().SetRecordedData(Pattern(c.held));
        CCommand_VCS_DataRecorder read(0x20030);
        Set<DWORD>(read, 0, c.asked);
        const std::vector<SAccess> traced = RunAndTrace(read);
        EXPECT_EQ(ReturnedBytes(read, 0), Pattern(c.stored));
        EXPECT_EQ(Returned<DWORD>(read, 1), c.stored);
        EXPECT_EQ(traced.size(), 4u);
        if (c.asked <= 4)
        {
            EXPECT_EQ(traced.front(), Read(0x201B, 0, 0x160F0801));
            EXPECT_TRUE(SegmentSizes(world->DriveJournal(), Kind::ReadSegment).empty());
        }
    }

    // A failing read of the description: the buffer is returned, the rest is 0 and not read.
    world->Objects().FailNext(0x201A, 0, kGeneral, 1, Kind::Read);
    CCommand_VCS_DataRecorder failing(0x20030);
    Set<DWORD>(failing, 0, 4);
    EXPECT_EQ(RunAndTrace(failing, FALSE),
              (std::vector{Read(0x201B, 0, 0x160F0801), Read(0x201A, 0, 0, kGeneral)}));
    EXPECT_EQ(failing.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(failing), kGeneral);
    EXPECT_EQ(ReturnedBytes(failing, 0), Pattern(4));
    EXPECT_EQ(Returned<DWORD>(failing, 1), 4u);
    for (int index : {2, 3, 4})
        EXPECT_EQ(Returned<WORD>(failing, index), 0) << index;

    // Four bytes of a longer buffer: the drive answers an expedited read of it with a segmented
    // transfer, which fails the read. The answer's length field does not reach the buffer:
    // nothing is returned or counted, and nothing more is read.
    world->Drive().SetRecordedData(Pattern(8));
    CCommand_VCS_DataRecorder refused(0x20030);
    Set<DWORD>(refused, 0, 4);
    const std::vector<SAccess> refusedAccesses = RunAndTrace(refused, FALSE);
    ASSERT_EQ(refusedAccesses.size(), 1u);
    EXPECT_EQ(refusedAccesses[0].index, 0x201B);
    EXPECT_TRUE(ReturnedBytes(refused, 0).empty());
    EXPECT_EQ(Returned<DWORD>(refused, 1), 0u);

    // A node found nowhere: no buffer is made, nothing is read, every count is 0.
    CGatewayDrive2ToZuna2 gateway;
    CCommand_VCS_DataRecorder lost(0x20030);
    Set<DWORD>(lost, 0, 16);
    world->Objects().ClearJournal();
    EXPECT_FALSE(gateway.ProcessCommand(&lost, world->DeviceManager(),
                                        reinterpret_cast<HANDLE>(UINT_PTR{0x3FFFF}), nullptr));
    EXPECT_EQ(lost.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(lost), k_Error_BadParameter);
    EXPECT_EQ(lost.GetReturnParameterLength(0), 0u);
    for (int index : {1, 2, 3, 4})
        EXPECT_EQ(ReturnedUnsigned(lost, index), 0u) << index;
    EXPECT_TRUE(world->DriveJournal().empty());
}

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, VectorSizeAndTheUnhandledVectorRead)
{
    CCommand_VCS_DataRecorder size(0x20020);
    EXPECT_EQ(RunAndTrace(size), (std::vector{Read(0x2018, 0, 512)}));
    EXPECT_EQ(Returned<DWORD>(size, 0), 512u);

    world->Objects().FailNext(0x2018, 0, kGeneral, 1, Kind::Read);
    CCommand_VCS_DataRecorder failing(0x20020);
    RunAndTrace(failing, FALSE);
    EXPECT_EQ(failing.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(failing), kGeneral);
    EXPECT_EQ(Returned<DWORD>(failing, 0), 0u);

    // "ReadChannelDataVector" has no handler: the command stays as it was, the drive untouched.
    CCommand_VCS_DataRecorder vector(0x20021);
    Set<BYTE>(vector, 0, 1);
    Set<DWORD>(vector, 1, 16);
    EXPECT_TRUE(RunAndTrace(vector, FALSE).empty());
    EXPECT_EQ(vector.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(ErrorOf(vector), 0u);
}

// ---- Configuration --------------------------------------------------------------------------

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, SettersWriteTheirObjectsAndGettersReadThem)
{
    // The objects of a setter and its getter, in order, each with the value of its parameter
    // (the parameters stand in the order of the objects and have their widths).
    struct SObject
    {
        WORD index;
        BYTE subIndex;
        BYTE width;
        UINT64 value;
    };
    struct Case
    {
        DWORD set;
        DWORD get;
        std::vector<SObject> objects;
    };
    const Case cases[] = {
        {0x200001, 0x200002, {{0x60FB, 1, 2, 0xA101}, {0x60FB, 2, 2, 0xA102}, {0x60FB, 3, 2, 0xA103}}},
        {0x200003, 0x200004, {{0x60FB, 4, 2, 100}, {0x60FB, 5, 2, 200}}},
        {0x200010, 0x200011, {{0x60F9, 1, 2, 0xB101}, {0x60F9, 2, 2, 0xB102}}},
        {0x200012, 0x200013, {{0x60F9, 4, 2, 0xB104}, {0x60F9, 5, 2, 0xB105}}},
        {0x200015, 0x200016, {{0x60F6, 1, 2, 0xC101}, {0x60F6, 2, 2, 0xC102}}},
        {0x200020, 0x200021, {{0x6065, 0, 4, 0x81234565}}},
        {0x200022, 0x200023, {{0x607F, 0, 4, 0x8123457F}}},
        {0x200024, 0x200025, {{0x60C5, 0, 4, 0x812345C5}}},
        // A notation index of -3 is the byte 0xFD and comes back as 253.
        {0x200026, 0x200027, {{0x608C, 0, 1, 0xA4}, {0x608B, 0, 1, 0xFD}}},
        {0x200028, 0x200029, {{0x20AC, 0, 4, 0xFD0000AC}}},
        // The pole pairs between the peak current and the thermal time constant ...
        {0x200031, 0x200030,
         {{0x6402, 0, 2, 0xD402}, {0x6410, 1, 2, 0xD001}, {0x6410, 2, 2, 0xD002},
          {0x6410, 3, 1, 0xD3}, {0x6410, 5, 2, 0xD005}}},
        {0x200032, 0x200033, {{0x6402, 0, 2, 0xE402}}},
        {0x200034, 0x200035, {{0x6410, 1, 2, 0xE001}, {0x6410, 2, 2, 0xE002}, {0x6410, 5, 2, 0xE005}}},
        // ... and after it; neither touches the motor type.
        {0x200036, 0x200037,
         {{0x6410, 1, 2, 0xF001}, {0x6410, 2, 2, 0xF002}, {0x6410, 5, 2, 0xF005},
          {0x6410, 3, 1, 0xF3}}},
        {0x200040, 0x200041, {{0x2210, 1, 2, 0xABCD}, {0x2210, 2, 2, 0x0A02}}},
        {0x200042, 0x200043, {{0x2210, 2, 2, 0x0B02}}},
        // Negative setting values keep their bytes: -2 and -100000.
        {0x200051, 0x200050, {{0x2030, 0, 2, 0xFFFE}}},
        {0x200201, 0x200200, {{0x206B, 0, 4, 0xFFFE7960}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.set);
        CCommand_VCS_Drive2 set(c.set);
        std::vector<SAccess> writes;
        std::vector<SAccess> reads;
        for (size_t i = 0; i < c.objects.size(); ++i)
        {
            const SObject& o = c.objects[i];
            set.SetParameterData(static_cast<int>(i), &o.value, o.width);
            writes.push_back(Write(o.index, o.subIndex, o.value));
            reads.push_back(Read(o.index, o.subIndex, o.value));
        }
        EXPECT_EQ(RunAndTrace(set), writes);
        EXPECT_EQ(set.GetStatus(), COMMAND_SUCCESSFUL);

        CCommand_VCS_Drive2 get(c.get);
        EXPECT_EQ(RunAndTrace(get), reads);
        for (size_t i = 0; i < c.objects.size(); ++i)
        {
            EXPECT_EQ(ReturnedUnsigned(get, static_cast<int>(i)), c.objects[i].value) << i;
            EXPECT_EQ(ReturnedBytes(get, static_cast<int>(i)).size(), c.objects[i].width) << i;
        }
    }
    EXPECT_EQ(Object(0x6402, 0), 0xE402u);
}

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, EncoderCountsAreTheLowHalfOfTheResolution)
{
    // The counts pair moves two bytes of 0x2210:01, the incremental encoder four.
    CCommand_VCS_Drive2 resolution(0x200044);
    SetParameters(resolution, {{4, 0x00012345}, {4, FALSE}});
    EXPECT_EQ(RunAndTrace(resolution),
              (std::vector{Write(0x2210, 1, 0x00012345), Read(0x2210, 4, 0), Write(0x2210, 4, 0)}));
    CCommand_VCS_Drive2 counts(0x200041);
    world->Run(counts);
    EXPECT_EQ(Returned<WORD>(counts, 0), 0x2345);
    CCommand_VCS_Drive2 inc(0x200045);
    EXPECT_EQ(RunAndTrace(inc), (std::vector{Read(0x2210, 1, 0x00012345), Read(0x2210, 4, 0)}));
    EXPECT_EQ(Returned<DWORD>(inc, 0), 0x00012345u);

    // The 2-byte write leaves nothing of the resolution above it.
    CCommand_VCS_Drive2 setCounts(0x200040);
    SetParameters(setCounts, {{2, 0xFFFF}, {2, 1}});
    ASSERT_TRUE(world->Run(setCounts)) << std::hex << ErrorOf(setCounts);
    EXPECT_EQ(Object(0x2210, 1), 0x0000FFFFu);
}

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, PolaritySettersChangeOnlyTheirBit)
{
    struct Case
    {
        DWORD set;
        std::vector<SParameter> parameters;
        WORD before;
        WORD after;
        // The writes before the polarity word's.
        std::vector<SAccess> leading;
    };
    const Case cases[] = {
        {0x200044, {{4, 500}, {4, TRUE}}, 0x0006, 0x0007, {Write(0x2210, 1, 500)}},
        {0x200044, {{4, 500}, {4, FALSE}}, 0x0007, 0x0006, {Write(0x2210, 1, 500)}},
        {0x200046, {{4, TRUE}}, 0x0000, 0x0002, {}},
        {0x200046, {{4, FALSE}}, 0x0003, 0x0001, {}},
        // Any nonzero BOOLEAN is true.
        {0x200046, {{4, 0x100}}, 0x8000, 0x8002, {}},
        // 12 multi-turn and 13 single-turn bits; a count above 255 gives only its low byte.
        {0x200048, {{2, 2000}, {2, 12}, {2, 13}, {4, TRUE}}, 0x0003, 0x0007,
         {Write(0x2211, 1, 2000), Write(0x2211, 2, 0x0C0D)}},
        {0x200048, {{2, 1000}, {2, 0x10C}, {2, 0x20D}, {4, FALSE}}, 0xFFFF, 0xFFFB,
         {Write(0x2211, 1, 1000), Write(0x2211, 2, 0x0C0D)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.set << " on " << c.before);
        world->Objects().SetUnsigned(0x2210, 4, c.before);
        CCommand_VCS_Drive2 set(c.set);
        int index = 0;
        for (const SParameter& p : c.parameters)
            set.SetParameterData(index++, &p.value, p.width);
        std::vector<SAccess> expected = c.leading;
        expected.push_back(Read(0x2210, 4, c.before));
        expected.push_back(Write(0x2210, 4, c.after));
        EXPECT_EQ(RunAndTrace(set), expected);
    }

    // The Hall bit alone: only the Hall getter sees it.
    world->Objects().SetUnsigned(0x2210, 4, 0x0000);
    CCommand_VCS_Drive2 hall(0x200046);
    SetParameters(hall, {{4, TRUE}});
    ASSERT_TRUE(world->Run(hall)) << std::hex << ErrorOf(hall);
    EXPECT_EQ(Object(0x2210, 4), 0x0002u);
    CCommand_VCS_Drive2 getHall(0x200047);
    EXPECT_EQ(RunAndTrace(getHall), (std::vector{Read(0x2210, 4, 0x0002)}));
    EXPECT_EQ(Returned<BOOL>(getHall, 0), TRUE);
    CCommand_VCS_Drive2 getInc(0x200045);
    ASSERT_TRUE(world->Run(getInc)) << std::hex << ErrorOf(getInc);
    EXPECT_EQ(Returned<BOOL>(getInc, 1), FALSE);
    CCommand_VCS_Drive2 getSsi(0x200049);
    EXPECT_EQ(RunAndTrace(getSsi), (std::vector{Read(0x2211, 1, 1000), Read(0x2211, 2, 0x0C0D),
                                                Read(0x2210, 4, 0x0002)}));
    EXPECT_EQ(Returned<WORD>(getSsi, 0), 1000);
    EXPECT_EQ(Returned<WORD>(getSsi, 1), 12);
    EXPECT_EQ(Returned<WORD>(getSsi, 2), 13);
    EXPECT_EQ(Returned<BOOL>(getSsi, 3), FALSE);

    // A polarity word that cannot be read is not written; the resolution before it stays.
    world->Objects().FailNext(0x2210, 4, kGeneral, 1, Kind::Read);
    CCommand_VCS_Drive2 inc(0x200044);
    SetParameters(inc, {{4, 4096}, {4, TRUE}});
    EXPECT_EQ(RunAndTrace(inc, FALSE),
              (std::vector{Write(0x2210, 1, 4096), Read(0x2210, 4, 0, kGeneral)}));
    EXPECT_EQ(ErrorOf(inc), kGeneral);
    EXPECT_EQ(Object(0x2210, 4), 0x0002u);
}

TEST_P(Drive2OnZuna2RecorderAndConfigurationTest, AFailedAccessEndsTheSequence)
{
    // A getter returns what it read before the failure and 0 after it.
    world->Objects().FailNext(0x6410, 3, kGeneral, 1, Kind::Read);
    CCommand_VCS_Drive2 motor(0x200030);
    EXPECT_EQ(RunAndTrace(motor, FALSE),
              (std::vector{Read(0x6402, 0, 10), Read(0x6410, 1, 5000), Read(0x6410, 2, 10000),
                           Read(0x6410, 3, 0, kGeneral)}));
    EXPECT_EQ(motor.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(ErrorOf(motor), kGeneral);
    EXPECT_EQ(Returned<WORD>(motor, 0), 10);
    EXPECT_EQ(Returned<WORD>(motor, 1), 5000);
    EXPECT_EQ(Returned<WORD>(motor, 2), 10000);
    EXPECT_EQ(Returned<BYTE>(motor, 3), 0);
    EXPECT_EQ(Returned<WORD>(motor, 4), 0);

    // A setter's earlier writes stay; the later objects are not touched.
    world->Objects().FailNext(0x6410, 2, kValueRange, 1, Kind::Write);
    CCommand_VCS_Drive2 dc(0x200034);
    SetParameters(dc, {{2, 1200}, {2, 0xFFFF}, {2, 70}});
    EXPECT_EQ(RunAndTrace(dc, FALSE),
              (std::vector{Write(0x6410, 1, 1200), Write(0x6410, 2, 0xFFFF, kValueRange)}));
    EXPECT_EQ(ErrorOf(dc), kValueRange);
    EXPECT_EQ(Object(0x6410, 1), 1200u);
    EXPECT_EQ(Object(0x6410, 2), 10000u);
    EXPECT_EQ(Object(0x6410, 5), 40u);
}

INSTANTIATE_TEST_SUITE_P(Links, Drive2OnZuna2RecorderAndConfigurationTest, Zuna2Links(),
                         Zuna2LinkName);
} // namespace Drive2OnZuna2RecorderAndConfigurationTestLocal
} // namespace
