// The recorder exports as a host calls them, on "DRIVE 2" over "CANopen" on the simulated ZUNA2.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DriveWorld.h"
#include "FileSizeLimit.h"
#include "platform/FifoRelease.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"

namespace apitest
{
namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecorderExportsTest : public DriveApiTest
{
protected:
    void SetUp() override
    {
        DriveApiTest::SetUp();
        char pattern[] = "/tmp/zuna-recorder-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        DriveApiTest::TearDown();
    }
    std::string folder;
};

TEST_F(RecorderExportsTest, ARecordingIsExportedToATextFile)
{
    DWORD code = 0;
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    drive.Objects().SetUnsigned(0x2014, 0, 1);
    Bytes recorded(16);
    const std::array<LONG, 4> samples{100, -200, 300, 400};
    std::memcpy(recorded.data(), samples.data(), sizeof(samples));
    SetRecording(4, 4, 3, 5, recorded);

    ASSERT_TRUE(std::filesystem::create_directory(folder + "/rec"));
    const std::string file = folder + "/rec/a.txt";
    ASSERT_TRUE(VCM_ExportChannelDataToFile(hDrive, file.c_str(), &code)) << std::hex << code;
    EXPECT_EQ(ReadText(file), "Time\t0x6064-00\t\r\n"
                              "0.000000e+00\t4.000000e+02\t\r\n"
                              "5.000000e-04\t1.000000e+02\t\r\n"
                              "1.000000e-03\t-2.000000e+02\t\r\n"
                              "1.500000e-03\t3.000000e+02\t\r\n");
    const std::string missing = folder + "/none/a.txt";
    EXPECT_FALSE(VCM_ExportChannelDataToFile(hDrive, missing.c_str(), &code));
    EXPECT_EQ(code, 0x10000022u);

    // A two-word channel 1 of 200 samples needs 800 bytes: a 600-byte source is refused.
    std::vector<BYTE> source(600, 0x11);
    std::vector<BYTE> vector(1024, 0xEE);
    EXPECT_FALSE(VCM_ExtractChannelDataVector(hDrive, 1, source.data(), 600, vector.data(), 1024, 0, 200, 200, &code));
    EXPECT_EQ(vector, std::vector<BYTE>(1024, 0xEE));
}

// A save that cannot be finished fails with the code of a file that cannot be created and leaves
// the file that was there, byte for byte, with nothing beside it.
TEST_F(RecorderExportsTest, AnExportThatCannotBeWrittenWholeKeepsTheOldFile)
{
    DWORD code = 0;
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    Bytes recorded;
    for (LONG i = 0; i < 64; ++i)
    {
        const Bytes value = BytesOf<LONG>(-1000 * i);
        recorded.insert(recorded.end(), value.begin(), value.end());
    }
    SetRecording(64, 64, 0, 1, recorded);

    std::string old(600, '\0');
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<char>(i * 13);
    for (const std::string name : {"a.rda", "a.csv", "a.txt"})
    {
        SCOPED_TRACE(name);
        const std::string file = folder + "/" + name;
        std::ofstream(file, std::ios::binary) << old;
        BOOL saved = TRUE;
        code = 0;
        {
            // Every form of this recording takes more than 1000 bytes.
            const CFileSizeLimit limit(512);
            saved = VCM_ExportChannelDataToFile(hDrive, file.c_str(), &code);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(code, 0x10000025u);
        EXPECT_EQ(ReadText(file), old);
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{name});

        // Room enough: the new file takes the old one's place.
        ASSERT_TRUE(VCM_ExportChannelDataToFile(hDrive, file.c_str(), &code)) << std::hex << code;
        const std::string text = ReadText(file);
        EXPECT_GT(text.size(), 1000u);
        EXPECT_NE(text.find(name == "a.rda" ? "rdaFileVersion_1.00" : "0x6064-00"), std::string::npos);
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{name});
        std::filesystem::remove(file);
    }
}

// A drive that does not answer the recorder's reads (silent, frames lost or corrupted, a read
// refused) fails the export with the code of the layer that failed, never with 0, and the file
// that was there stays as it was.
TEST_F(RecorderExportsTest, AnExportWhoseReadsFailGivesTheLayersCodeAndKeepsTheOldFile)
{
    DWORD code = 0;
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    Bytes recorded(64 * 4, 0x5A);
    SetRecording(64, 64, 0, 1, recorded);
    const struct
    {
        const char* what;
        std::function<void()> fault;
        DWORD code;
    } rows[] = {
        {"a refused read", [&] { drive.Objects().FailNext(0x2018, 0, 0x06010000, -1); }, 0x06010000},
        {"frames lost", [&] { HarmFrames(zsim::FrameFault::Kind::Lose, 2); }, 0x22000001},
        {"frames corrupted", [&] { HarmFrames(zsim::FrameFault::Kind::Corrupt, 2); }, 0x32000001},
        {"silent", [&] { node->SetSilent(true); }, 0x22000001},
    };
    const std::string file = folder + "/a.csv";
    const std::string old = "old;\r\n";
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::ofstream(file, std::ios::binary) << old;
        row.fault();
        code = 0;
        EXPECT_FALSE(VCM_ExportChannelDataToFile(hDrive, file.c_str(), &code));
        ClearFaults();
        EXPECT_EQ(code, row.code) << std::hex << code;
        EXPECT_EQ(ReadText(file), old);
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{"a.csv"});
    }
}

// An export into a FIFO writes into it while a reader is there; one that nobody reads is refused
// at once, with the code of a file that cannot be created. A link to /dev/null takes the file.
TEST_F(RecorderExportsTest, AnExportIntoAFifoIsWrittenForItsReaderAndRefusedWithoutOne)
{
    DWORD code = 0;
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    Bytes recorded;
    for (LONG i = 0; i < 64; ++i)
    {
        const Bytes value = BytesOf<LONG>(1000 * i);
        recorded.insert(recorded.end(), value.begin(), value.end());
    }
    SetRecording(64, 64, 0, 1, recorded);
    for (const std::string name : {"a.rda", "a.csv"})
    {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        {
            CFifoRelease fifo(path, CFifoRelease::EOpener::writer);
            ASSERT_TRUE(fifo.Made());
            code = 0;
            EXPECT_FALSE(VCM_ExportChannelDataToFile(hDrive, path.c_str(), &code));
            EXPECT_EQ(code, 0x10000025u) << std::hex << code;
            EXPECT_FALSE(fifo.Released()) << "the export waited for a reader of the FIFO";
        }
        {
            CFifoReader reader(path);
            ASSERT_TRUE(reader.Opened());
            EXPECT_TRUE(VCM_ExportChannelDataToFile(hDrive, path.c_str(), &code)) << std::hex << code;
            EXPECT_NE(reader.Text().find(name == "a.rda" ? "rdaFileVersion_1.00" : "0x6064-00"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::is_fifo(path));
        std::filesystem::remove(path);

        const std::string null = folder + "/null" + name.substr(1);
        std::filesystem::create_symlink("/dev/null", null);
        EXPECT_TRUE(VCM_ExportChannelDataToFile(hDrive, null.c_str(), &code)) << std::hex << code;
        EXPECT_TRUE(std::filesystem::is_symlink(null));
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Each recorder export as the drive sees it: the objects read and written, with their bytes (an
// expedited write without size carries four).
TEST_F(RecorderExportsTest, EachExportReachesTheDriveWithItsOwnCommand)
{
    zsim::ObjectDictionary& od = drive.Objects();
    BOOL flag = 7;
    DWORD size = 0;
    struct Case
    {
        const char* name;
        std::function<BOOL(DWORD*)> call;
        std::vector<SNodeAccess> accesses;
    };
    const Case cases[] = {
        {"EnableTrigger", [&](DWORD* c) { return VCM_EnableTrigger(hDrive, 4, c); },
         {Rd(0x2011, 0), Wr(0x2011, 0, {0x05, 0x00, 0, 0})}},
        {"DisableAllTriggers", [&](DWORD* c) { return VCM_DisableAllTriggers(hDrive, c); },
         {Rd(0x2011, 0), Wr(0x2011, 0, {0x00, 0x00, 0, 0}), Rd(0x2010, 0), Wr(0x2010, 0, {0x05, 0x00, 0, 0})}},
        {"DeactivateAllChannels", [&](DWORD* c) { return VCM_DeactivateAllChannels(hDrive, c); },
         {Wr(0x2014, 0, {0, 0, 0, 0}), Wr(0x2015, 1, {0, 0, 0, 0}), Wr(0x2016, 1, {0, 0, 0, 0}), Wr(0x2015, 2, {0, 0, 0, 0}),
          Wr(0x2016, 2, {0, 0, 0, 0}), Wr(0x2015, 3, {0, 0, 0, 0}), Wr(0x2016, 3, {0, 0, 0, 0}), Wr(0x2015, 4, {0, 0, 0, 0}),
          Wr(0x2016, 4, {0, 0, 0, 0})}},
        {"StartRecorder", [&](DWORD* c) { return VCM_StartRecorder(hDrive, c); }, {Wr(0x2010, 0, {0x01, 0x00, 0, 0})}},
        {"StopRecorder", [&](DWORD* c) { return VCM_StopRecorder(hDrive, c); }, {Wr(0x2010, 0, {0xFE, 0xFF, 0, 0})}},
        {"ForceTrigger", [&](DWORD* c) { return VCM_ForceTrigger(hDrive, c); }, {Wr(0x2010, 0, {0x02, 0x00, 0, 0})}},
        {"IsRecorderTriggered", [&](DWORD* c) { return VCM_IsRecorderTriggered(hDrive, &flag, c); },
         {Rd(0x2017, 0)}},
        {"ReadChannelVectorSize", [&](DWORD* c) { return VCM_ReadChannelVectorSize(hDrive, &size, c); },
         {Rd(0x2018, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        od.SetUnsigned(0x2010, 0, 0x0007);
        od.SetUnsigned(0x2011, 0, 0x0001);
        od.SetUnsigned(0x2017, 0, 0x0002);
        od.SetUnsigned(0x2018, 0, 300);
        od.ClearJournal();
        DWORD code = 0xC0DE;
        EXPECT_TRUE(c.call(&code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(Journaled(), c.accesses);
    }
    EXPECT_EQ(flag, TRUE);
    EXPECT_EQ(size, 300u);

    // The buffer and its description, in one command.
    od.SetUnsigned(0x2018, 0, 4);
    od.SetUnsigned(0x2019, 0, 3);
    od.SetUnsigned(0x201A, 0, 2);
    std::vector<uint8_t> recorded(1024);
    for (size_t i = 0; i < recorded.size(); ++i)
        recorded[i] = static_cast<uint8_t>(i * 7);
    zsim::SetRecordedData(od, recorded);
    od.ClearJournal();
    std::vector<BYTE> buffer(1024);
    DWORD read = 0;
    WORD start = 0;
    WORD samples = 0;
    WORD recordedSamples = 0;
    DWORD code = 0;
    ASSERT_TRUE(VCM_ReadDataBuffer(hDrive, buffer.data(), 1024, &read, &start, &samples, &recordedSamples, &code))
        << std::hex << code;
    EXPECT_EQ(read, 1024u);
    EXPECT_EQ(buffer, Bytes(recorded.begin(), recorded.end()));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(recordedSamples, 3);
    const std::vector<SNodeAccess> accesses = Journaled();
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(accesses.front(), Rd(0x201B, 0));
    EXPECT_EQ(std::vector<SNodeAccess>(accesses.end() - 3, accesses.end()),
              (std::vector<SNodeAccess>{Rd(0x201A, 0), Rd(0x2018, 0), Rd(0x2019, 0)}));
}

// A channel of a size that gives it no usable type (8 bytes: no sample holds them) is not
// activated and has no vector: reading it fails before anything is sent.
TEST_F(RecorderExportsTest, AnUntypedChannelIsRefusedBeforeAnythingIsRead)
{
    DWORD code = 0;
    drive.Objects().ClearJournal();
    EXPECT_FALSE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 8, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
    std::vector<BYTE> vector(1024, 0xEE);
    EXPECT_FALSE(VCM_ReadChannelDataVector(hDrive, 1, vector.data(), 1024, &code));
    EXPECT_TRUE(drive.Objects().Journal().empty());
    EXPECT_EQ(vector, std::vector<BYTE>(1024, 0xEE));
    // A channel never activated: the same.
    EXPECT_FALSE(VCM_ReadChannelDataVector(hDrive, 3, vector.data(), 1024, &code));
    EXPECT_TRUE(drive.Objects().Journal().empty());
}

// The drive records its own move: position and velocity every millisecond from shortly before it
// starts, oldest first, until the recorder stops by itself.
TEST_F(RecorderExportsTest, TheRecordingOfAMoveIsReadBackChannelByChannel)
{
    DWORD code = 0;
    ASSERT_TRUE(VCM_SetEnableState(hDrive, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_ActivateProfilePositionMode(hDrive, &code)) << std::hex << code;
    // 5000 counts at up to 3000 rpm (100000 counts/s), 60000 rpm/s: 0.1 s.
    ASSERT_TRUE(VCM_SetPositionProfile(hDrive, 3000, 60000, 60000, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_SetRecorderParameter(hDrive, 10, 8, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_EnableTrigger(hDrive, ZUNAPCMD_TRIGGER_MOVEMENT, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 4, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_ActivateChannel(hDrive, 2, 0x606C, 0, 4, &code)) << std::hex << code;
    ASSERT_TRUE(VCM_StartRecorder(hDrive, &code)) << std::hex << code;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(VCM_MoveToPosition(hDrive, 5000, FALSE, TRUE, &code)) << std::hex << code;
    EXPECT_TRUE(VCM_WaitForTargetReached(hDrive, 5000, &code)) << std::hex << code;
    BOOL running = TRUE;
    for (int waited = 0; running && waited < 5000; waited += 5)
    {
        ASSERT_TRUE(VCM_IsRecorderRunning(hDrive, &running, &code)) << std::hex << code;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(running);

    DWORD samples = 0;
    ASSERT_TRUE(VCM_ReadChannelVectorSize(hDrive, &samples, &code)) << std::hex << code;
    ASSERT_EQ(samples, 128u) << "512 words for two 32-bit channels";
    std::vector<LONG> positions(samples), velocities(samples);
    ASSERT_TRUE(VCM_ReadChannelDataVector(hDrive, 1, reinterpret_cast<BYTE*>(positions.data()), 4 * samples, &code));
    ASSERT_TRUE(VCM_ReadChannelDataVector(hDrive, 2, reinterpret_cast<BYTE*>(velocities.data()), 4 * samples, &code));
    // Eight samples at rest before the trigger, then the move, ending at the target.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(positions[i] == -2000 && velocities[i] == 0) << i;
    EXPECT_GT(velocities[9], 0) << "under way from the trigger on";
    EXPECT_EQ(positions.back(), 3000);
    EXPECT_EQ(velocities.back(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    const LONG fastest = *std::max_element(velocities.begin(), velocities.end());
    EXPECT_GT(fastest, 2800);
    EXPECT_LE(fastest, 3000);
}

TEST_F(RecorderExportsTest, AnUnknownHandleFailsWithTheSettingsCode)
{
    DWORD code = 0;
    BOOL running = 0;
    EXPECT_FALSE(VCM_IsRecorderRunning(reinterpret_cast<HANDLE>(0x1234), &running, &code));
    EXPECT_NE(code, 0u);
    code = 0;
    EXPECT_TRUE(VCM_StartRecorder(hDrive, &code)) << std::hex << code;
    EXPECT_TRUE(VCM_IsRecorderRunning(hDrive, &running, &code)) << std::hex << code;
    EXPECT_TRUE(running);
}
} // namespace
} // namespace apitest

namespace apitest
{
namespace
{
// Before any drive or PLC is open there is no device model, and none is made for these.
TEST_F(ApiTest, DownloadAndParameterExportsNeedADeviceModel)
{
    DWORD code = 0;
    EXPECT_FALSE(VCM_DownloadProgram(nullptr, "project", &code));
    EXPECT_EQ(code, 0x10000001u);
    code = 0;
    EXPECT_FALSE(VCM_ImportParameter(nullptr, "a.dcf", FALSE, FALSE, &code));
    EXPECT_EQ(code, 0x10000001u);
    code = 0;
    EXPECT_FALSE(VCM_ExportParameter(nullptr, "a.dcf", "", "", "", FALSE, FALSE, &code));
    EXPECT_EQ(code, 0x10000001u);
    // The recorder exports leave the code alone without a model.
    code = 0xC0DE;
    EXPECT_FALSE(VCM_StartRecorder(nullptr, &code));
    EXPECT_EQ(code, 0xC0DEu);
}
} // namespace
} // namespace apitest
