/*
 * Checks how recorded channels are written as tab-separated text, semicolon-separated text and a
 * binary RDA file, and how the binary file is read back. The small helpers build points and byte
 * lists, so that an expected file can be spelled out by hand and compared with what reached the
 * disk. The writer tests fill a CRecordedData through AddChannel and GetChannel and save it,
 * usually into a CTemporaryFolder. Refused loads start from hand-made byte images and data already
 * in memory, which must survive. The last test stays in memory and works on positions that have no
 * channel.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "recorder/RecordedData.h"
#include "recorder/TemporaryFolder.h"

namespace RecordedDataTestLocal
{
namespace
{

namespace
{
// Takes the time before the value, the reverse of the CDataPoint constructor. Numbers convert both
// ways, so a call with the two swapped would still compile.
CDataPoint Point(DWORD time, double value)
{
    return CDataPoint(VARIANT::FromR8(value), time);
}

// Taking int lets characters and numbers share one list; the range constructor then converts each
// element to a BYTE.
std::vector<BYTE> Bytes(std::initializer_list<int> list)
{
    return std::vector<BYTE>(list.begin(), list.end());
}

void Append(std::vector<BYTE>& to, const std::vector<BYTE>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The file's version string, as the archive stores it.
std::vector<BYTE> VersionBytes()
{
    // The length prefix: 0x13 is 19, the number of characters in the text below. Changing the text
    // means changing this byte too.
    std::vector<BYTE> v{0x13};
    const std::string text = "rdaFileVersion_1.00";
    v.insert(v.end(), text.begin(), text.end());
    return v;
}
} // namespace

TEST(RecordedDataFiles, TxtInMillisecondsMatchesBytes)
{
    // Times are written in seconds: 1500 in a channel whose unit is "ms" becomes 1.500000e+00.
    // Every cell, the last one included, ends with the separator, hence the tab before each line
    // end.
    CTemporaryFolder folder;
    CRecordedData data;
    data.AddChannel("A", 4, "ms", 1, 1, 0);
    data.GetChannel(0)->AddDataPoint(Point(1500, 2.0));
    data.GetChannel(0)->AddDataPoint(Point(3000, -1.0));
    ASSERT_TRUE(data.WriteTxtFile(folder.File("a.txt")));
    EXPECT_EQ(CTemporaryFolder::ReadText(folder.File("a.txt")),
              "Time\tA\t\r\n1.500000e+00\t2.000000e+00\t\r\n3.000000e+00\t-1.000000e+00\t\r\n");
}

TEST(RecordedDataFiles, CsvRowsFollowTheFirstLongestChannel)
{
    CTemporaryFolder folder;
    CRecordedData data;
    // The hex escape ends at 's', which is no hex digit, so the unit is two bytes: 0xB5 and 's'.
    data.AddChannel("B", 4, "\xB5s", 1, 1, 0);
    data.AddChannel("A", 4, "\xB5s", 2, 1, 0);
    data.AddChannel("C", 4, "ms", 1, 1, 0); // as long as A but later: not the reference
    for (DWORD t : {0u, 1000u})
        data.GetChannel(0)->AddDataPoint(Point(t, 1.0));
    for (DWORD t : {0u, 1000u, 2000u})
        data.GetChannel(1)->AddDataPoint(Point(t, 0.5));
    // These times would give 1.000000e-02 in the second row if C were the reference; the expected
    // 1.000000e-03 is A's 1000 microseconds.
    for (DWORD t : {0u, 10u, 20u})
        data.GetChannel(2)->AddDataPoint(Point(t, 0.25));
    ASSERT_TRUE(data.WriteCsvFile(folder.File("r.csv")));
    // Rows pair points by position, not by time: C's point at 10 ms stands beside A's at 1 ms. B
    // has two points, so its cell in the third row is empty but keeps its separator.
    EXPECT_EQ(CTemporaryFolder::ReadText(folder.File("r.csv")),
              "Time;B;A;C;\r\n"
              "0.000000e+00;1.000000e+00;5.000000e-01;2.500000e-01;\r\n"
              "1.000000e-03;1.000000e+00;5.000000e-01;2.500000e-01;\r\n"
              "2.000000e-03;;5.000000e-01;2.500000e-01;\r\n");

    CRecordedData empty;
    ASSERT_TRUE(empty.WriteCsvFile(folder.File("e.csv")));
    EXPECT_EQ(CTemporaryFolder::ReadText(folder.File("e.csv")), "Time;\r\n");
}

TEST(RecordedDataFiles, ValueCellsByType)
{
    // The extremes of the integer types show that signedness and width survive the formatting. A
    // default VARIANT holds no number and is written as NAN.
    const struct
    {
        VARIANT value;
        const char* text;
    } cases[] = {
        {VARIANT::FromUI2(65535), "65535;"},
        {VARIANT::FromI1(-1), "-1;"},
        {VARIANT::FromI2(-32768), "-32768;"},
        {VARIANT::FromI4(-7), "-7;"},
        {VARIANT::FromUI1(200), "200;"},
        {VARIANT::FromUI4(4294967295u), "4294967295;"},
        {VARIANT::FromR4(0.5f), "5.000000e-01;"},
        {VARIANT::FromR8(1e-300), "1.000000e-300;"},
        {VARIANT(), "NAN;"},
    };
    for (const auto& c : cases)
    {
        std::string cell;
        CDataPoint(c.value, 0).WriteValueCell(cell, ';');
        EXPECT_EQ(cell, c.text);
    }
    // Time cells divide in single precision, and the time is unsigned.
    const struct
    {
        DWORD time;
        const char* unit;
        const char* text;
    } times[] = {
        {33554435, "\xB5s", "3.355444e+01\t"}, // in double precision 3.355443e+01
        {4294967295u, "ms", "4.294968e+06\t"},
        {1500, "", "1.500000e-03\t"},
    };
    // Near 2^25 single-precision numbers lie four apart, so 33554435 becomes 33554436 before it is
    // divided by 1,000,000. The largest DWORD would turn negative if it were read as signed. An
    // empty unit counts as microseconds: 1500 gives 0.0015 s.
    for (const auto& t : times)
    {
        std::string cell;
        CDataPoint(VARIANT::FromR8(0), t.time).WriteTimeCell(cell, t.unit, '\t');
        EXPECT_EQ(cell, t.text);
    }
}

TEST(RecordedDataFiles, WritersReportFilesThatCannotBeWritten)
{
    CRecordedData data;
    data.AddChannel("A", 4, "ms", 1, 1, 0);
    data.GetChannel(0)->AddDataPoint(Point(0, 1.0));
    // The parent folder does not exist, so here the open itself fails.
    EXPECT_FALSE(data.WriteCsvFile("/nonexistent-folder/a.csv"));
    EXPECT_FALSE(data.WriteRdaFile("/nonexistent-folder/a.rda"));
    // A device that takes no bytes: the open succeeds, the writes fail.
    EXPECT_FALSE(data.WriteTxtFile("/dev/full"));
    EXPECT_FALSE(data.WriteRdaFile("/dev/full"));
    // Rules out a writer that deletes its target, or renames another file over it, when a write
    // fails.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "the device is not replaced";
}

TEST(RecordedDataFiles, RdaLayoutAndRoundTrip)
{
    CTemporaryFolder folder;
    CRecordedData data;
    data.AddChannel("Velocity", 4, "\xB5s", 2, 0, 1);
    data.GetChannel(0)->SetSamplingPeriod(500);
    data.GetChannel(0)->AddDataPoint(Point(0, 1.5));
    // A second value type in the same channel shows that the type is stored with the point, not
    // taken from the channel's data type.
    data.GetChannel(0)->AddDataPoint(CDataPoint(VARIANT::FromI2(-2), 500));
    ASSERT_TRUE(data.WriteRdaFile(folder.File("a.rda")));

    std::vector<BYTE> expected = VersionBytes();
    // Numbers are stored low byte first and texts follow a length byte. A point is its time in
    // four bytes, its type in two, the value in that type's own width and four zero bytes. The
    // double therefore takes 18 bytes and the 16-bit value 12: 0xF4, 1 is 500 and 0xFE, 0xFF is
    // -2.
    Append(expected, Bytes({1, 0, 0, 0,                                 // channels
                            8, 'V', 'e', 'l', 'o', 'c', 'i', 't', 'y', // name
                            4, 0, 0, 0,                                 // data type
                            2, 0xB5, 's',                               // unit, Windows-1252
                            2,                                          // scale axis
                            0, 0, 0, 0, 1, 0, 0, 0,                     // visible, display mode
                            0xF4, 1, 0, 0,                              // sampling period
                            2, 0, 0, 0,                                 // points
                            0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0,
                            0xF4, 1, 0, 0, 2, 0, 0xFE, 0xFF, 0, 0, 0, 0}));
    std::vector<BYTE> bytes;
    bytes = CTemporaryFolder::ReadBytes(folder.File("a.rda"));
    EXPECT_EQ(bytes, expected);

    CRecordedData loaded;
    ASSERT_EQ(loaded.ReadRdaFile(folder.File("a.rda")), ERdaLoad::loaded);
    ASSERT_EQ(loaded.GetChannelCount(), 1);
    const CRecordedDataChannel* c = loaded.GetChannel(0);
    EXPECT_EQ(c->GetName(), "Velocity");
    EXPECT_EQ(c->GetTimeUnit(), "\xB5s");
    EXPECT_EQ(c->GetScaleAxis(), 2);
    EXPECT_EQ(c->GetVisible(), 0);
    EXPECT_EQ(c->GetDisplayMode(), 1);
    EXPECT_EQ(c->GetSamplingPeriod(), 500);
    EXPECT_EQ(c->GetDataType(), 4);
    ASSERT_EQ(c->GetDataPointCount(), 2u);
    EXPECT_EQ(c->GetDataPoints()[0].GetValue().dblVal, 1.5);
    EXPECT_EQ(c->GetDataPoints()[1].GetValue().vt, VT_I2);
    EXPECT_EQ(c->GetDataPoints()[1].GetValue().iVal, -2);
    EXPECT_EQ(c->GetDataPoints()[1].GetTime(), 500u);
}

TEST(RecordedDataFiles, RefusedRdaFilesLeaveTheDataAlone)
{
    CTemporaryFolder folder;
    // One whole channel "A" with one point, then a second channel that claims 1,000,000 points.
    std::vector<BYTE> head = VersionBytes();
    // The head announces two channels, whatever is appended to it afterwards.
    Append(head, Bytes({2, 0, 0, 0}));
    const std::vector<BYTE> channelA = Bytes({1, 'A', 4, 0, 0, 0, 2, 'm', 's', 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
                                              0xF0, 0x3F, 0, 0, 0, 0});
    std::vector<BYTE> tooMany = head;
    Append(tooMany, channelA);
    // The point count 0x40, 0x42, 0x0F, 0 reads as 0x000F4240, which is 1,000,000, while 40 bytes
    // follow it.
    Append(tooMany, Bytes({1, 'B', 4, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x42, 0x0F, 0}));
    tooMany.resize(tooMany.size() + 40, 0);

    std::vector<BYTE> badType = head;
    Append(badType, channelA);
    // Counted from the end, the point closes with four zero bytes, eight bytes of the double and
    // two of the type, so 14 back is the type's low byte.
    badType[badType.size() - 14] = 8; // a text value: not a type recorded data holds

    std::vector<BYTE> truncated = head;
    Append(truncated, channelA);
    truncated.resize(truncated.size() - 1);

    std::vector<BYTE> oldVersion = VersionBytes();
    // Index 0 is the length byte, so this alters the first letter. The string stays readable but
    // differs, which gives wrongVersion; an empty file has no string at all and is malformed.
    oldVersion[1] = 'R';
    Append(oldVersion, Bytes({0, 0, 0, 0}));

    std::vector<BYTE> hugeChannelCount = VersionBytes();
    // 0x7FFFFFFF is the largest positive 32-bit count, so a test for negative counts alone would
    // let it pass.
    Append(hugeChannelCount, Bytes({0xFF, 0xFF, 0xFF, 0x7F}));

    const struct
    {
        const char* name;
        std::vector<BYTE> bytes;
        ERdaLoad result;
    } cases[] = {
        {"too-many-points", tooMany, ERdaLoad::malformed},
        {"bad-type", badType, ERdaLoad::malformed},
        {"truncated", truncated, ERdaLoad::malformed},
        {"huge-channel-count", hugeChannelCount, ERdaLoad::malformed},
        {"old-version", oldVersion, ERdaLoad::wrongVersion},
        {"empty", {}, ERdaLoad::malformed},
    };
    for (const auto& c : cases)
    {
        // Existing data is set up anew for each case. In the case of too many points channel "A"
        // is complete, so a reader that filled the object as it went would leave "A" here instead
        // of "Kept".
        CRecordedData data;
        data.AddChannel("Kept", 4, "ms", 1, 1, 0);
        data.GetChannel(0)->AddDataPoint(Point(7, 3.0));
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(CTemporaryFolder::WriteBytes(path, c.bytes));
        EXPECT_EQ(data.ReadRdaFile(path), c.result) << c.name;
        ASSERT_EQ(data.GetChannelCount(), 1) << c.name;
        EXPECT_EQ(data.GetChannel(0)->GetName(), "Kept") << c.name;
        EXPECT_EQ(data.GetChannel(0)->GetDataPointCount(), 1u) << c.name;
    }

    // The whole channel alone loads: the fixture itself is sound.
    std::vector<BYTE> one = VersionBytes();
    Append(one, Bytes({1, 0, 0, 0}));
    Append(one, channelA);
    ASSERT_TRUE(CTemporaryFolder::WriteBytes(folder.File("one"), one));
    CRecordedData data;
    ASSERT_EQ(data.ReadRdaFile(folder.File("one")), ERdaLoad::loaded);
    EXPECT_EQ(data.GetChannel(0)->GetDataPoints()[0].GetValue().dblVal, 1.0);
    // A file that cannot be opened has its own result, apart from malformed contents.
    EXPECT_EQ(data.ReadRdaFile(folder.File("missing")), ERdaLoad::cannotOpen);
}

TEST(RecordedData, ChannelOperationsIgnoreMissingPositions)
{
    CRecordedData data;
    EXPECT_EQ(data.AddChannel("A", 1, "\xB5s", 1, 1, 0), 0);
    EXPECT_EQ(data.AddChannel("B", 2, "\xB5s", 2, 0, 1), 1);
    data.GetChannel(1)->AddDataPoint(Point(0, 1.0));
    // Two channels occupy positions 0 and 1, so position 2 is the first one past the end.
    EXPECT_FALSE(data.UpdateChannel(2, "C", 3, "ms", 1));
    EXPECT_TRUE(data.UpdateChannel(1, "C", 3, "ms", 1));
    // These two setters return nothing, so that they ignored -1 and 5 shows in the channels'
    // unchanged state below.
    data.SetChannelVisible(-1, 0);
    data.SetChannelDisplayMode(5, 1);
    data.SetChannelVisible(0, 0);
    EXPECT_EQ(data.GetChannel(0)->GetVisible(), 0);
    EXPECT_EQ(data.GetChannel(1)->GetName(), "C");
    EXPECT_EQ(data.GetChannel(1)->GetDisplayMode(), 1);
    // Clearing removes the points but keeps the channels and their settings.
    data.ClearAllPoints();
    EXPECT_EQ(data.GetChannelCount(), 2);
    EXPECT_EQ(data.GetChannel(1)->GetDataPointCount(), 0u);
    EXPECT_EQ(data.GetChannel(2), nullptr);
}

}  // namespace
}  // namespace RecordedDataTestLocal
