/*
 * Checks how a parameter file object loads, saves and reports errors, and how the small records
 * beside it keep times, bit rates and comment lines. The file tests parse a DCF model from text in
 * memory, run it through a CTestJob and compare that job's report as lines of text. Errors reach a
 * report only once SetReportHandling has attached it. The report keeps its first file error until
 * it is cleared, so the order of failing calls decides what a later check sees.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ParameterFileTestSupport.h"
#include "core/ConversionFixtures.h"
#include "parameters/CANopenParameterFile.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"

namespace ParameterFileBaseTestLocal
{
namespace
{

namespace
{
// Hides the five-argument Local of the support header within this namespace, so calls here must
// pass the seconds too. A failed conversion marks the test as failed but still returns 0.
TIME64 Local(int year, int month, int day, int hour, int minute, int second)
{
    LocalTimeFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    TIME64 time = 0;
    EXPECT_TRUE(MakeLocalTime(fields, &time));
    return time;
}

// Now takes no arguments, so the time it hands out has to live outside it. Set this before Now is
// installed as the time source.
TIME64 s_now = 0;
TIME64 Now()
{
    return s_now;
}

// Makes the base's reporting operations reachable.
class CReportingFile : public CCANopenParameterFile
{
public:
    using CCANopenParameterFile::ReportFileError;
    using CCANopenParameterFile::ReportObjectError;
    using CCANopenParameterFile::SetProgress;
    using CCANopenParameterFile::SetStatusText;
};
} // namespace

TEST(ParameterFileBase, EveryFormatOperationOfTheBaseFails)
{
    CCANopenParameterFile file;
    CMemFile memory;
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    // The flag stays at 1, so the failures below cannot be put down to a cancelled run.
    const ParameterRunFlag running{1};
    EXPECT_FALSE(file.LoadFromMemFile(nullptr, memory, &running));
    EXPECT_FALSE(file.StoreToMemFile(nullptr, memory, &running));
    EXPECT_FALSE(file.ReadFileInfo(nullptr, fileInfo, &running));
    EXPECT_FALSE(file.WriteFileInfo(nullptr, fileInfo, &running));
    EXPECT_FALSE(file.ReadToolInfos(nullptr, toolInfos, &running));
    EXPECT_FALSE(file.WriteToolInfos(nullptr, toolInfos, &running));
    EXPECT_FALSE(file.ReadDeviceCommissioning(nullptr, commissioning, &running));
    EXPECT_FALSE(file.WriteDeviceCommissioning(nullptr, commissioning, &running));
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, dictionary, &running));
    EXPECT_FALSE(file.WriteObjectDictionary(nullptr, dictionary, &running));
    // Both strings start non-empty to show that the call clears them instead of leaving them
    // alone.
    std::string title = "x", extension = "y";
    EXPECT_TRUE(file.GetFormatInfo(&title, &extension));
    EXPECT_EQ(title, "");
    EXPECT_EQ(extension, "");
    EXPECT_EQ(file.GetTextFormat(), 0);
}

TEST(ParameterFileBase, PathsThatDoNotOpenAreFileErrorsOfTheirKind)
{
    CTemporaryFolder folder;
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    const std::string missing = folder.Path("missing.dcf");
    EXPECT_FALSE(file.Load(&job, missing, &job.running));
    EXPECT_EQ(job.Reported(), std::vector<std::string>{"file 1 " + missing + " Failed Opening File"});

    // Only the first file error of a job is kept.
    ASSERT_TRUE(LoadDcf(file, "[A]\r\n"));
    // The parent folder does not exist, so no file can be created at this path even though the
    // model itself is loaded.
    const std::string nowhere = folder.Path("no folder/target.dcf");
    EXPECT_FALSE(file.Save(&job, nowhere, &job.running));
    // The save has failed too, but the report still holds the text of the earlier load. After
    // Clear the same save is recorded, with kind 2 for writing where the load had kind 1.
    EXPECT_EQ(job.report.GetFileError()->description, "Failed Opening File");
    job.report.Clear();
    EXPECT_FALSE(file.Save(&job, nowhere, &job.running));
    EXPECT_EQ(job.Reported(), std::vector<std::string>{"file 2 " + nowhere + " Failed Creating File"});

    // Without a report handling nothing is reported.
    CDcfParameterFile unreported;
    CParameterExportImportReportHandling report;
    EXPECT_FALSE(unreported.Load(nullptr, missing, nullptr));
    EXPECT_FALSE(report.HasContent());
}

TEST(ParameterFileBase, ObjectErrorsCarryTheValueTextOnlyForWrites)
{
    CParameterExportImportReportHandling report;
    CReportingFile file;
    CObjectEntry entry;
    entry.SetIndex(0x6040);
    entry.SetSubIndex(0);
    entry.SetParameterName("Controlword");
    entry.SetDataType(CObjectEntry::DT_UNSIGNED16);
    entry.SetValueFromText("0x000F", FALSE);

    // No report is attached yet, so both calls return FALSE and leave nothing behind for the later
    // checks.
    EXPECT_FALSE(file.ReportObjectError(CCANopenParameterFile::OBJECT_ERROR_READING_FILE, &entry, "x"));
    EXPECT_FALSE(file.ReportFileError(1, "p", "x"));
    file.SetReportHandling(&report);
    // The casts choose the overload, because a bare nullptr would convert to either entry pointer.
    // A null entry is refused even with a report attached.
    EXPECT_FALSE(file.ReportObjectError(3, static_cast<const CObjectEntry*>(nullptr), "x"));
    EXPECT_FALSE(file.ReportObjectError(3, static_cast<const CStructuredObjectEntry*>(nullptr), "x"));
    EXPECT_FALSE(report.HasContent());

    CStructuredObjectEntry record;
    record.SetIndex(0x1018);
    record.SetParameterName("Identity Object");
    // The same entry is reported as kind 3 and kind 4, so the two expected lines differ in the
    // value: [0x000F] for the write, [] for the read.
    EXPECT_TRUE(file.ReportObjectError(3, &entry, "written"));
    EXPECT_TRUE(file.ReportObjectError(4, &entry, "read"));
    EXPECT_TRUE(file.ReportObjectError(4, &record, "record"));
    // This overload names no object. Its line has blank index, sub-index, name and error code, and
    // sorts behind 0x6040.
    EXPECT_TRUE(file.ReportObjectError(3, "none"));
    // Errors reported without a job still need a network to sit in, and they share a single one.
    // The assertion must stop the test here, as the loop reads element 0.
    ASSERT_EQ(report.GetNetworks().size(), 1u);
    std::vector<std::string> lines;
    for (const auto& error : report.GetNetworks()[0].GetObjectErrors())
        lines.push_back(std::to_string(error.kind) + " " + ReportIndexText(error.index) + " " +
                        ReportSubIndexText(error.subIndex) + " " + error.parameterName + " [" + error.value + "] " +
                        ReportErrorCodeText(error.errorCode) + " " + error.errorDescription);
    // Sorted by index; "none" shows empty.
    const std::vector<std::string> expected = {
        "4 0x1018  Identity Object []  record",
        "3 0x6040 0x00 Controlword [0x000F] 0x00000000 written",
        "4 0x6040 0x00 Controlword [] 0x00000000 read",
        "3    []  none",
    };
    EXPECT_EQ(lines, expected);

    // Without a job, status texts and progress have nowhere to go and are no failure.
    EXPECT_TRUE(file.SetStatusText(nullptr, "text"));
    EXPECT_TRUE(file.SetProgress(nullptr, 1));
}

TEST(ParameterFileBase, SaveReplacesTheTargetOnlyAfterTheStoreSucceeded)
{
    CTemporaryFolder folder;
    const std::string target = folder.Path("device.dcf");
    WriteDiskFile(target, "old bytes\r\n");
    CTestJob job;

    // A file object without a model stores nothing: the old file stays, no temporary is left.
    CDcfParameterFile empty;
    empty.SetReportHandling(&job.report);
    // This failure must leave the job's report empty. Otherwise its entry would be the first file
    // error and would hide the one expected for the occupied folder further down.
    EXPECT_FALSE(empty.Save(&job, target, &job.running));
    EXPECT_EQ(ReadDiskFile(target), "old bytes\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"device.dcf"});

    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    ASSERT_TRUE(LoadDcf(file, "[A]\r\nx=1\r\n"));
    EXPECT_TRUE(file.Save(&job, target, &job.running));
    EXPECT_EQ(ReadDiskFile(target), "[A]\r\nx=1\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"device.dcf"});
    // Two saves have run with this job but only one text was posted, so the save without a model
    // gave up before announcing anything.
    EXPECT_EQ(job.StatusTexts(), std::vector<std::string>{"Storing File"});

    // A new target is created.
    EXPECT_TRUE(file.Save(nullptr, folder.Path("new.dcf"), nullptr));
    EXPECT_EQ(ReadDiskFile(folder.Path("new.dcf")), "[A]\r\nx=1\r\n");

    // A target that cannot be replaced (a folder) keeps what it holds and reports the target.
    const std::string occupied = folder.Path("occupied");
    std::filesystem::create_directory(occupied);
    // The file inside makes it visible whether the failed save touched the folder's contents.
    WriteDiskFile(occupied + "/inside", "kept");
    EXPECT_FALSE(file.Save(&job, occupied, &job.running));
    EXPECT_EQ(ReadDiskFile(occupied + "/inside"), "kept");
    EXPECT_EQ(job.Reported(), std::vector<std::string>{"file 2 " + occupied + " Failed Creating File"});
    // The exact list also shows that the failed replacement left no temporary file beside the
    // target.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"device.dcf", "new.dcf", "occupied"}));

    // A device is written into, never replaced by a file (as root, /dev could take one).
    EXPECT_TRUE(file.Save(nullptr, "/dev/null", nullptr));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    // On Linux /dev/full can be opened but every write to it fails for lack of space, so this
    // shows that a write error reaches the result of Save.
    EXPECT_FALSE(file.Save(nullptr, "/dev/full", nullptr));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(ParameterFileRecords, FileInfoStartsNowAndAssemblesTimesInEitherOrder)
{
    FixedTimeZone zone;
    s_now = Local(2020, 1, 15, 9, 5, 20);
    // The fixed source is needed only while the constructor runs. It is put back at once so that
    // later code and other tests get the previous source.
    const CurrentTimeSource previous = SetCurrentTimeSource(&Now);
    CFileInfo info;
    SetCurrentTimeSource(previous);
    EXPECT_EQ(info.GetEDSVersion(), "0.0");
    EXPECT_EQ(info.GetCreationTime(), s_now);
    EXPECT_EQ(info.GetModificationTime(), s_now);
    EXPECT_EQ(info.GetFileVersion(), 0);
    EXPECT_EQ(info.GetDescription(), "");

    // Each value carries a part that must be ignored: 03:00 in the date, and 1 January 1971 in the
    // time.
    const TIME64 date = Local(2020, 3, 1, 3, 0, 0);
    const TIME64 time = Local(1971, 1, 1, 14, 35, 59);
    // Time first, then date: the seconds go to 0 with the time of day.
    info.SetCreationTime(&time);
    info.SetCreationDate(&date);
    EXPECT_EQ(info.GetCreationTime(), Local(2020, 3, 1, 14, 35, 0));
    // Date first, then time; across the change to summer time the local hour stays.
    info.SetModificationDate(&date);
    // Setting the date alone keeps the whole starting time of day, 09:05:20 with its seconds. Only
    // setting a time drops them, as 14:35:59 becomes 14:35:00 below.
    EXPECT_EQ(info.GetModificationTime(), Local(2020, 3, 1, 9, 5, 20));
    const TIME64 summer = Local(2020, 7, 1, 23, 0, 0);
    info.SetModificationDate(&summer);
    info.SetModificationTime(&time);
    EXPECT_EQ(info.GetModificationTime(), Local(2020, 7, 1, 14, 35, 0));

    const TIME64 kept = info.GetCreationTime();
    // A null pointer means no change, not a reset to zero or to the current time.
    info.SetCreationTime(nullptr);
    info.SetCreationDate(nullptr);
    EXPECT_EQ(info.GetCreationTime(), kept);

    CFileInfo copy = info;
    copy.SetDescription("changed");
    EXPECT_EQ(info.GetDescription(), "");
    EXPECT_EQ(copy.GetModificationTime(), info.GetModificationTime());
}

TEST(ParameterFileRecords, DeviceInfoBitRatesAndEightBitFlags)
{
    CDeviceInfo info;
    info.SetBaudrateSupported(500, 1);
    info.SetBaudrateSupported(125, 0x100); // only the low byte counts
    // Setting a rate again appends a second 500. The 125 was never added because the low byte of
    // 0x100 is 0, so the list is 500, 500, 250 and the count is 3.
    info.SetBaudrateSupported(500, 2);
    info.SetBaudrateSupported(250, 1);
    EXPECT_EQ(info.GetBaudrateCount(), 3u);
    // Removes one occurrence only, leaving 500, 250. That is why 500 still counts as supported,
    // and position 2, now past the end, gives 0.
    info.RemoveBaudrate(500);
    EXPECT_EQ(info.GetBaudrateAt(0), 500u);
    EXPECT_EQ(info.GetBaudrateAt(1), 250u);
    EXPECT_EQ(info.GetBaudrateAt(2), 0u);
    EXPECT_TRUE(info.IsBaudrateSupported(500));
    // A zero flag takes the rate out, and with the last 500 gone it is no longer supported.
    info.SetBaudrateSupported(500, 0);
    EXPECT_FALSE(info.IsBaudrateSupported(500));

    // The flags keep 8 bits: 0x1FF becomes 0xFF, while 0x100 becomes 0 and so reads as not
    // supported.
    info.SetGroupMessaging(0x1FF);
    info.SetLssSupported(0x100);
    EXPECT_EQ(info.GetGroupMessaging(), 0xFF);
    EXPECT_EQ(info.GetLssSupported(), 0);
}

TEST(ParameterFileRecords, CommentLinesByPositionAndByPrefix)
{
    CComments comments;
    EXPECT_EQ(comments.GetLine(0), "");
    // The line count is a stored number of its own. It stays 9 although three lines are added, and
    // GetLine(3) is empty despite it.
    comments.SetLineCount(9);
    comments.AddLine("Software Version: 0x2126 ");
    comments.AddLine("  Device: Software Version: tail");
    comments.AddLine("Hardware Version:");
    EXPECT_EQ(comments.GetLine(1), "  Device: Software Version: tail");
    EXPECT_EQ(comments.GetLine(3), "");
    EXPECT_EQ(comments.GetLine(0x10000), "Software Version: 0x2126 "); // the position counts as 16 bits
    EXPECT_EQ(comments.GetLineCount(), 9);

    std::string text = "untouched";
    // The second line contains this prefix as well, but the first match wins. Cutting 17 of its 25
    // characters leaves the number with a blank on each side, which are trimmed.
    EXPECT_TRUE(comments.FindLine("Software Version:", &text, TRUE));
    EXPECT_EQ(text, "0x2126");
    EXPECT_TRUE(comments.FindLine("Device:", &text, FALSE));
    EXPECT_EQ(text, "Device: Software Version: tail");
    // Stripping takes the line's last (length - prefix length) characters, wherever the prefix is.
    EXPECT_TRUE(comments.FindLine("Device:", &text, TRUE));
    // The line has 32 characters and the prefix 7, so the last 25 are kept. The two leading blanks
    // use up part of the cut, and the final "e:" of the prefix survives.
    EXPECT_EQ(text, "e: Software Version: tail");
    // A line that holds nothing but the prefix is still found and gives an empty text, unlike a
    // miss, which returns FALSE and leaves the text as it was.
    EXPECT_TRUE(comments.FindLine("Hardware Version:", &text, TRUE));
    EXPECT_EQ(text, "");
    text = "untouched";
    EXPECT_FALSE(comments.FindLine("Application", &text, TRUE));
    EXPECT_EQ(text, "untouched");

    // Clearing resets the stored count along with the lines, so the 9 set earlier does not
    // survive.
    comments.ClearLines();
    EXPECT_EQ(comments.GetLineCount(), 0);
    EXPECT_EQ(comments.GetLineTotal(), 0u);
}

}  // namespace
}  // namespace ParameterFileBaseTestLocal
