// Every store of the library against the places a host may name for it: each either leaves the
// file that was there byte for byte or puts the whole new one in its place, and writes into a FIFO
// with a reader, or into a device, what it writes into a file. The parameter exports run against
// the simulated devices; the recorder's files, the chart's bitmap and the report are stored from
// their own data; the registry, whose file no host names, refuses what is no regular file and
// leaves it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "api/FileSizeLimit.h"
#include "ProcessWorld.h"
#include "ReportTestSupport.h"
#include "platform/FifoRelease.h"
#include "platform/Registry.h"
#include "platform/ui/RasterCanvas.h"
#include "recorder/BitmapManipulation.h"
#include "recorder/RecordedData.h"

namespace SaveTargetsTestLocal
{
namespace
{
using namespace processworld;

const ObjectTable k_Objects = {
    {0x3000, 0, 0x0006, 0x1111, 0x0001}, {0x3001, 0, 0x0007, 0x22222222, 0x0002}, {0x3002, 0, 0x0005, 0x33, 0x03}};

bool ExportFrom(Target target, const char* device, const std::string& templateText, const std::string& path)
{
    CProcessWorld w(target, device);
    AddToNode(w.world.Objects(), k_Objects);
    w.SetTemplate(templateText);
    const auto result = w.Export(path);
    return result.started && result.state == PROCESS_STATE_SUCCESSFUL;
}

// Recorded data of two channels, long enough for every table and the archive to outgrow the
// size limit below.
std::unique_ptr<CRecordedData> Recording()
{
    auto data = std::make_unique<CRecordedData>();
    data->AddChannel("Position", 4, "ms", 1, 1, 0);
    data->AddChannel("Velocity", 4, "ms", 1, 1, 0);
    for (DWORD t = 0; t < 40; ++t)
    {
        data->GetChannel(0)->AddDataPoint(CDataPoint(VARIANT::FromR8(t * 1.5), t));
        data->GetChannel(1)->AddDataPoint(CDataPoint(VARIANT::FromR8(-2.0 * t), t));
    }
    return data;
}

struct SStore
{
    const char* name;
    // The file's name in its folder (the registry's own for the registry).
    const char* fileName;
    std::function<bool(const std::string& path)> store;
    // Whether a FIFO or a device in the file's place is written into (else left as it is).
    bool writesSpecialFiles = true;
};

std::vector<SStore> Stores()
{
    return {
        {"DCF", "p.dcf",
         [](const std::string& path) {
             return ExportFrom(Target::Drive2OverCanOpen, "ZUNA2", DcfText(k_Objects), path);
         }},
        {"XDC", "p.xdc",
         [](const std::string& path) {
             return ExportFrom(Target::Plc2OverSerialV2, "ZUNA2 P", XdcText(k_Objects, {}), path);
         }},
        {"rda", "r.rda", [](const std::string& path) { return Recording()->WriteRdaFile(path) != FALSE; }},
        {"csv", "r.csv", [](const std::string& path) { return Recording()->WriteCsvFile(path) != FALSE; }},
        {"txt", "r.txt", [](const std::string& path) { return Recording()->WriteTxtFile(path) != FALSE; }},
        {"bitmap", "chart.bmp",
         [](const std::string& path) {
             CBitmapManipulation bitmaps;
             const auto block = bitmaps.BitmapToDib(CRasterImage(16, 16, RGB(10, 20, 30)), 24, BI_RGB);
             return block && bitmaps.WriteDibFile(path, &*block) != FALSE;
         }},
        {"report", "Report.txt",
         [](const std::string& path) {
             CFixedReportTime time;
             CParameterExportImportReportHandling report;
             report.SetReportHeader("/data/out.dcf", "ZUNA2", "Parameter Export Report");
             for (WORD index = 0x3000; index < 0x3008; ++index)
                 report.AddObjectError(k_ObjectErrorReadDevice, index, 0, "Object", "", 0x06020000, "No object");
             return report.SaveReport(path, FALSE) != FALSE;
         }},
        {"registry", "registry",
         [](const std::string& path) {
             // The registry's file is the one in the folder the environment names.
             setenv("ZUNAPCMD_REGISTRY_DIR", std::filesystem::path(path).parent_path().c_str(), 1);
             // One change: a value of the root, which is there without a store.
             CRegistryKey key;
             return key.Open(ERegistryRoot::CurrentUser, "") == ERegistryResult::Success &&
                    key.SetString("Text", std::string(600, 'x')) == ERegistryResult::Success;
         },
         false},
    };
}

std::string Bytes(const std::string& path)
{
    return ReadDiskFile(path);
}

// A file's text without the moment of its writing (the parameter files name it).
std::string WithoutStamps(const std::string& text)
{
    static const std::regex stamp("(Creation|Modification)(Date|Time)(=\"?)[^\"\\r\\n]*");
    return std::regex_replace(text, stamp, "$1$2$3");
}

// What a store put beside its target that is not the target: nothing may be left.
std::vector<std::string> LeftBeside(const std::string& path)
{
    std::vector<std::string> left;
    const std::filesystem::path target(path);
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        // The registry's lock file is its own, and stays.
        if (entry.path().filename() != target.filename() && entry.path().filename() != "registry.lock")
            left.push_back(entry.path().filename().string());
    return left;
}

class SaveTargetsTest : public ::testing::Test
{
protected:
    void TearDown() override { unsetenv("ZUNAPCMD_REGISTRY_DIR"); }

    // A fresh folder of its own for each target, so that what a store leaves shows.
    std::string Place(const SStore& store, const std::string& target)
    {
        const std::filesystem::path folderPath = std::filesystem::path(folder.File(store.name)) / target;
        std::filesystem::create_directories(folderPath);
        return (folderPath / store.fileName).string();
    }

    CTemporaryFolder folder;
};

TEST_F(SaveTargetsTest, EachStoreKeepsTheOldFileOrPutsTheWholeNewOneAndWritesIntoFifosAndDevices)
{
    const std::string old = "old content\r\n";
    for (const SStore& store : Stores())
    {
        SCOPED_TRACE(store.name);
        // The file as stored where nothing was.
        const std::string fresh = Place(store, "fresh");
        ASSERT_TRUE(store.store(fresh));
        const std::string written = Bytes(fresh);
        ASSERT_GT(written.size(), 512u) << "the store must outgrow the size limit";
        EXPECT_TRUE(LeftBeside(fresh).empty()) << ::testing::PrintToString(LeftBeside(fresh));

        // Over an older file, stored again whole; then under a size limit below its size, the
        // older one stays as it was.
        const std::string existing = Place(store, "existing");
        CTemporaryFolder::WriteBytes(existing, std::vector<BYTE>(old.begin(), old.end()));
        ASSERT_TRUE(store.store(existing));
        EXPECT_EQ(WithoutStamps(Bytes(existing)), WithoutStamps(written));
        CTemporaryFolder::WriteBytes(existing, std::vector<BYTE>(old.begin(), old.end()));
        bool stored = true;
        {
            const apitest::CFileSizeLimit limit(512);
            stored = store.store(existing);
        }
        EXPECT_FALSE(stored);
        EXPECT_EQ(Bytes(existing), old);
        EXPECT_TRUE(LeftBeside(existing).empty()) << ::testing::PrintToString(LeftBeside(existing));

        // A FIFO whose reader waits: it reads the whole file, or the FIFO is left alone.
        const std::string fifo = Place(store, "fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        {
            CFifoReader reader(fifo);
            ASSERT_TRUE(reader.Opened());
            stored = store.store(fifo);
            // Ends the reader's wait where the store wrote nothing.
            const int end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0)
                close(end);
            EXPECT_EQ(stored, store.writesSpecialFiles);
            EXPECT_EQ(WithoutStamps(reader.Text()), store.writesSpecialFiles ? WithoutStamps(written) : "");
        }
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        EXPECT_TRUE(LeftBeside(fifo).empty()) << ::testing::PrintToString(LeftBeside(fifo));

        // A link to a device: written through, the link left as it was.
        const std::string device = Place(store, "device");
        std::filesystem::create_symlink("/dev/null", device);
        EXPECT_EQ(store.store(device), store.writesSpecialFiles);
        EXPECT_TRUE(std::filesystem::is_symlink(device));
        EXPECT_EQ(std::filesystem::read_symlink(device), "/dev/null");
        EXPECT_TRUE(LeftBeside(device).empty()) << ::testing::PrintToString(LeftBeside(device));
    }
}
} // namespace
} // namespace SaveTargetsTestLocal
