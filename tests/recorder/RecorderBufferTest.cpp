// Reading and decoding the recorder buffer of a simulated ZUNA2 drive, and saving what was read.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "RecorderWorld.h"
#include "TemporaryFolder.h"
#include "core/LayerParameter.h"
#include "parameters/ObjectEntry.h"
#include "recorder/DisplayChannelDataDlg.h"
#include "recorder/RecorderConfiguration.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"

namespace RecorderBufferTestLocal
{
namespace
{

namespace
{
using Words = std::vector<WORD>;

// Copies the words in the host's own byte order, which on a little-endian host puts the low byte
// first.
std::vector<uint8_t> BytesOfWords(const Words& words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The values and times of a recorded channel.
std::vector<double> Values(const CRecordedDataChannel& channel)
{
    std::vector<double> values;
    // Reads the double member without looking at the type, so it fits points whose value is stored
    // as a double.
    for (const CDataPoint& point : channel.GetDataPoints())
        values.push_back(point.GetValue().dblVal);
    return values;
}
std::vector<DWORD> Times(const CRecordedDataChannel& channel)
{
    std::vector<DWORD> times;
    for (const CDataPoint& point : channel.GetDataPoints())
        times.push_back(point.GetTime());
    return times;
}

// Connects a configuration and a dialog to one simulated drive. The dialog holds a pointer to the
// configuration, so a type or name that a test sets there is seen by the next read. Record and
// RecordChannel set what the drive will report.
class RecorderBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a null
        // handle.
        ASSERT_NE(world.Handle(), nullptr);
        CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
        const BYTE nodeId = rectest::CRecorderWorld::k_NodeId;
        // The value goes in by address with its size, one byte.
        set.AddParameter("NodeId", &nodeId, 1, 0);
        CLayerParameterStack stack;
        stack.PushLayerParameterSet(set);
        configuration.SetDeviceModel(&world.Model());
        configuration.SetDeviceAndStack(world.Handle(), stack);
        dialog.Init(nullptr, &world.Model(), &configuration, world.Handle(), stack);
    }

    // What the drive reports of its recording.
    void Record(WORD channels, WORD samplesPerChannel, WORD recorded, WORD startOffset, WORD periodUnits,
                const Words& buffer)
    {
        zsim::ObjectDictionary& od = world.Objects();
        od.SetUnsigned(0x2014, 0, channels);
        od.SetUnsigned(0x2018, 0, samplesPerChannel);
        od.SetUnsigned(0x2019, 0, recorded);
        od.SetUnsigned(0x201A, 0, startOffset);
        od.SetUnsigned(0x2012, 0, periodUnits);
        Words whole = buffer;
        // Brings the contents to the full buffer size; the words a test did not give are zero.
        whole.resize(CDisplayChannelDataDlg::k_BufferWords);
        zsim::SetRecordedData(od, BytesOfWords(whole));
    }
    // The drive numbers its channels from 1, so k is one more than the channel's position in the
    // configuration.
    void RecordChannel(BYTE k, WORD index, BYTE subIndex = 0)
    {
        world.Objects().SetUnsigned(0x2015, k, index);
        world.Objects().SetUnsigned(0x2016, k, subIndex);
    }

    // The world is declared first and so destroyed last; the two members below were given its
    // model and handle.
    rectest::CRecorderWorld world;
    CRecorderConfiguration configuration;
    CDisplayChannelDataDlg dialog;
};

TEST_F(RecorderBufferTest, ARingOfInteger32SamplesReadsOldestFirst)
{
    // Positions 0 to 3 hold 10, -20, 30, 40000000; the oldest sample is at position 3.
    Record(1, 4, 4, 3, 5, {10, 0, 0xFFEC, 0xFFFF, 30, 0, 0x5A00, 0x0262});
    // The type comes from the host's configuration, not from the drive, so it has to be set before
    // the read.
    RecordChannel(1, 0x6064);
    configuration.SetChannelDataType(0, CObjectEntry::DT_INTEGER32);
    ASSERT_TRUE(dialog.ReadRecorderData());

    CRecordedData& data = dialog.RecordedData();
    ASSERT_EQ(data.GetChannelCount(), 1);
    const CRecordedDataChannel& channel = *data.GetChannel(0);
    // Each value is two words, low word first: 0xFFEC, 0xFFFF is -20 and 0x5A00, 0x0262 is
    // 0x02625A00, or 40000000. The start offset counts samples, not words, so reading goes from
    // position 3 around to 0, 1 and 2.
    EXPECT_EQ(Values(channel), (std::vector<double>{40000000, 10, -20, 30}));
    // Time starts at 0 with the oldest sample, and 5 period units of 100 microseconds make steps
    // of 500.
    EXPECT_EQ(Times(channel), (std::vector<DWORD>{0, 500, 1000, 1500}));
    // Without a name the channel is listed by its object index and subindex.
    EXPECT_EQ(channel.GetName(), "0x6064-00");
    EXPECT_EQ(channel.GetTimeUnit(), "\xB5s");
    EXPECT_EQ(channel.GetDataType(), 4);
    EXPECT_EQ(channel.GetScaleAxis(), 1);
    // The test never gave the configuration this index; the read took it from the drive.
    EXPECT_EQ(configuration.GetChannel(0)->GetObjectIndex(), 0x6064);
}

TEST_F(RecorderBufferTest, DecodingFollowsTheLayoutAndRefusesWhatLiesOutsideTheBuffer)
{
    using DT = CObjectEntry::DataTypeNumber;
    const struct
    {
        // Channels lie one after another, each taking samples per channel times its width. With
        // two one-word rings of 4, the second starts at word 4, and offset 1 gives words 5, 6, 7
        // and then 4. At offset 255 a two-word sample fills words 510 and 511; the next position
        // would need word 512, so that case fails but keeps the point already decoded. A four-word
        // type is refused at once, with its channel listed but empty.
        const char* what;
        std::vector<INT32> types;
        WORD samplesPerChannel;
        WORD recorded;
        WORD startOffset;
        BOOL result;
        std::vector<std::vector<double>> values;
    } cases[] = {
        {"two one-word rings", {DT::DT_UNSIGNED16, DT::DT_UNSIGNED16}, 4, 4, 1, TRUE, {{1, 2, 3, 0}, {5, 6, 7, 4}}},
        {"fewer recorded than room", {DT::DT_UNSIGNED16}, 256, 3, 0, TRUE, {{0, 1, 2}}},
        {"signed and unsigned 16-bit", {DT::DT_INTEGER16, DT::DT_UNSIGNED16}, 1, 1, 0, TRUE, {{-1}, {65535}}},
        {"two words at the buffer's end", {DT::DT_INTEGER32}, 256, 1, 255, TRUE, {{-1}}},
        {"two words past the buffer's end", {DT::DT_INTEGER32}, 257, 2, 255, FALSE, {{-1}}},
        {"a four-word object", {DT::DT_INTEGER64}, 4, 4, 0, FALSE, {{}}},
        // No width: listed without points, and the next channel's vector starts where it would.
        {"an untyped channel", {DT::DT_UNKNOWN, DT::DT_UNSIGNED16}, 4, 2, 0, TRUE, {{}, {0, 1}}},
        {"no samples per channel", {DT::DT_UNSIGNED16}, 0, 4, 0, TRUE, {{}}},
        {"no channels", {}, 4, 4, 0, TRUE, {}},
    };
    for (const auto& c : cases)
    {
        // Words 0 to 509 hold their own number; 510 and 511 hold 0xFFFF; cases with their own
        // content override it.
        Words buffer(CDisplayChannelDataDlg::k_BufferWords);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = i < 510 ? WORD(i) : 0xFFFF;
        if (std::string(c.what) == "signed and unsigned 16-bit")
            buffer[0] = buffer[1] = 0xFFFF;
        // A fresh configuration and decoder for each case keep types and points of one case out of
        // the next.
        CRecorderConfiguration local;
        local.SetDeviceModel(&world.Model());
        local.SetDeviceAndStack(configuration.GetDeviceHandle(), configuration.GetLayerParameterStack());
        CDisplayChannelDataDlg decoder;
        decoder.Init(nullptr, &world.Model(), &local, world.Handle(), configuration.GetLayerParameterStack());
        for (size_t k = 0; k < c.types.size(); ++k)
        {
            local.SetChannelDataType(int(k), c.types[k]);
            RecordChannel(BYTE(k + 1), WORD(0x3000 + k));
        }
        EXPECT_EQ(decoder.DecodeRecorderBuffer(buffer.data(), CDisplayChannelDataDlg::k_BufferWords,
                                               WORD(c.types.size()), c.startOffset, c.samplesPerChannel, c.recorded,
                                               10),
                  c.result)
            << c.what;
        CRecordedData& data = decoder.RecordedData();
        // The channel count is checked for refused buffers as well; a fatal check, because the
        // loop below uses the channels by position.
        ASSERT_EQ(data.GetChannelCount(), int(c.values.size())) << c.what;
        for (size_t k = 0; k < c.values.size(); ++k)
        {
            EXPECT_EQ(Values(*data.GetChannel(int(k))), c.values[k]) << c.what << " channel " << k + 1;
            // The period passed above is 10 units of 100 microseconds, hence 1000 per sample.
            // Wrapping in the ring does not disturb the times, since they follow the reading
            // order.
            const std::vector<DWORD> times = Times(*data.GetChannel(int(k)));
            for (size_t j = 0; j < times.size(); ++j)
                EXPECT_EQ(times[j], 1000 * j) << c.what;
        }
    }
}

TEST_F(RecorderBufferTest, AFailedReadLeavesTheRecordedDataAsItWas)
{
    Record(1, 2, 2, 0, 1, {7, 8});
    RecordChannel(1, 0x6064);
    configuration.SetChannelDataType(0, CObjectEntry::DT_UNSIGNED16);
    ASSERT_TRUE(dialog.ReadRecorderData());
    // The failure is armed for one access, so the second update below succeeds without any reset.
    world.Objects().FailNext(0x201B, 0, 0x08000000);
    // TRUE asks for the channels to be deleted, yet the old ones are still there after the
    // failure: they may go only once new data has been read.
    EXPECT_FALSE(dialog.UpdateRecorderData(TRUE));
    ASSERT_EQ(dialog.RecordedData().GetChannelCount(), 1);
    EXPECT_EQ(Values(*dialog.RecordedData().GetChannel(0)), (std::vector<double>{7, 8}));

    // Updating without deleting the channels starts the points again at time 0.
    ASSERT_TRUE(dialog.UpdateRecorderData(FALSE));
    // Two points, not four: the new samples replace the old ones instead of following them. One
    // period unit gives the step of 100.
    EXPECT_EQ(Times(*dialog.RecordedData().GetChannel(0)), (std::vector<DWORD>{0, 100}));
}

TEST_F(RecorderBufferTest, SavingChoosesTheFormatByExtensionAndNeedsTheFolder)
{
    Record(1, 2, 2, 0, 10, {0xFFFF, 2});
    RecordChannel(1, 0x6077);
    configuration.SetChannelDataType(0, CObjectEntry::DT_INTEGER16);
    // The name given here becomes the column heading in the files below.
    configuration.GetChannel(0)->SetName("Torque");
    ASSERT_TRUE(dialog.ReadRecorderData());

    CTemporaryFolder folder;
    DWORD code = 0;
    // The extension selects the format whatever its case, as "a.TXT" and "c.Rda" show.
    ASSERT_TRUE(dialog.SaveRecordedData(folder.File("a.TXT"), FALSE, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(CTemporaryFolder::ReadText(folder.File("a.TXT")),
              "Time\tTorque\t\r\n0.000000e+00\t-1.000000e+00\t\r\n1.000000e-03\t2.000000e+00\t\r\n");

    // A backslash ends the folder as a slash does.
    std::string windowsName = folder.File("b.csv");
    windowsName[windowsName.rfind('/')] = '\\';
    ASSERT_TRUE(dialog.SaveRecordedData(windowsName, FALSE, &code));
    EXPECT_EQ(CTemporaryFolder::ReadText(folder.File("b.csv")).substr(0, 13), "Time;Torque;\r");
    ASSERT_TRUE(dialog.SaveRecordedData(folder.File("c.Rda"), FALSE, &code));
    // Twenty bytes are the length byte 0x13 and the 19 characters of the version string.
    EXPECT_EQ(CTemporaryFolder::ReadText(folder.File("c.Rda")).substr(0, 20), "\x13rdaFileVersion_1.00");

    const struct
    {
        std::string name;
        DWORD code;
    } refusals[] = {
        {folder.File("none/a.txt"), 0x10000022},
        {"a.txt", 0x10000022}, // no folder at all
        {folder.File("a.bmp"), 0x10000026}, // a format it does not write
        {folder.File("taken.rda"), 0x10000025}, // a folder of that name stays
    };
    // Must exist before the loop, so that the save to this name meets a folder.
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("taken.rda")));
    for (const auto& r : refusals)
    {
        // Cleared for each name, so that a code left by the previous refusal cannot pass for this
        // one.
        code = 0;
        EXPECT_FALSE(dialog.SaveRecordedData(r.name, FALSE, &code)) << r.name;
        EXPECT_EQ(code, r.code) << r.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken.rda")));
    // The empty braces become a default directory_iterator, which is the end of the range. A count
    // of four shows that the refused saves left no partial or temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("")), {}), 4)
        << "a.TXT, b.csv, c.Rda, taken.rda";
}
} // namespace

}  // namespace
}  // namespace RecorderBufferTestLocal
