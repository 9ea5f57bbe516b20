/*
 * Checks the report model through its public calls: a test files entries into a report and then
 * reads back the networks, error codes, log lines and titles derived from them. An entry about an
 * object lands in the network whose name is set at that moment, so the order of SetNetworkName and
 * the Add calls decides where it is found. File and device errors belong to the report as a whole
 * and have one slot each. Several tests are tables whose rows carry a small function that fills a
 * fresh report, so no row sees the entries of another. Out parameters are preset to odd values,
 * which shows whether a call wrote them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ExportImportStrings.h"
#include "exchange/ParameterExportImportReportHandling.h"

namespace ReportModelTestLocal
{
namespace
{

namespace
{
using Report = CParameterExportImportReportHandling;

// The part of an object error that the order test compares. Kind, code and texts other than the
// description stay out, so a mismatch means order or identity.
struct SKey
{
    WORD index;
    BYTE subIndex;
    std::string description;
    // Compares member by member; the vector comparison in EXPECT_EQ needs it.
    bool operator==(const SKey&) const = default;
};

// Copies the errors in the order the network holds them and does no sorting, so the comparison
// tests the model's own order.
std::vector<SKey> ErrorKeys(const CParameterExportImportNetwork& network)
{
    std::vector<SKey> keys;
    for (const CParameterExportImportObjectError& error : network.GetObjectErrors())
        keys.push_back({error.index, error.subIndex, error.errorDescription});
    return keys;
}

// Files a device read error with empty name and value texts. It goes to whichever network is
// current in the report.
void AddReadError(Report& report, WORD index, BYTE subIndex, DWORD code, const std::string& description = "")
{
    report.AddObjectError(k_ObjectErrorReadDevice, index, subIndex, "", "", code, description);
}
} // namespace

TEST(ReportModel, ObjectErrorsSortByObjectAndKeepArrivalOrderOfEqualKeys)
{
    Report report;
    // Filed first though its index and sub-index are the highest, so it can only end up last
    // through sorting.
    AddReadError(report, 0xFFFF, 0xFF, 0xFFFFFFFF, "general");
    AddReadError(report, 0x2001, 0, 1, "a");
    AddReadError(report, 0x1000, 2, 2, "b");
    // This and the next entry share index and sub-index; only their descriptions show that the
    // earlier one stays ahead.
    AddReadError(report, 0x1000, 1, 3, "first");
    AddReadError(report, 0x1000, 1, 4, "second");
    AddReadError(report, 0x1000, 0xFF, 5, "whole");
    // An assertion that ends the test here, since element 0 is used below. Entries filed with no
    // name set share one network.
    ASSERT_EQ(report.GetNetworks().size(), 1u);
    const std::vector<SKey> expected = {{0x1000, 1, "first"},  {0x1000, 1, "second"}, {0x1000, 2, "b"},
                                        {0x1000, 0xFF, "whole"}, {0x2001, 0, "a"},    {0xFFFF, 0xFF, "general"}};
    // Sub-index 0xFF sorts as a plain number: "whole" follows sub-index 2 of 0x1000 but precedes
    // 0x2001.
    EXPECT_EQ(ErrorKeys(report.GetNetworks()[0]), expected);
    EXPECT_EQ(report.GetNetworks()[0].GetName(), "");
}

// Steps for the same object are chained: the record keeps the old side of the first step and takes
// the new side of the last.
TEST(ReportModel, ConversionStepsMergeIntoOneRecordAndVanishWhenTheyEndWhereTheyStarted)
{
    Report report;
    report.AddObjectConversion(0x3000, 0, "Gain", 0x0110, 0x0120, "1", "2");
    report.AddObjectConversion(0x2000, 1, "Other", 0x0110, 0x0120, "7", "8");
    // Continues the step of 0x3000 filed before, with another object's in between: 1 to 2 and 2 to
    // 3 become 1 to 3, and the versions become 0x0110 to 0x0130.
    report.AddObjectConversion(0x3000, 0, "Gain", 0x0120, 0x0130, "2", "3");
    // Held by reference across the later calls, so the sizes checked further down are the current
    // ones. All entries here stay in the one unnamed network.
    const auto& conversions = report.GetNetworks()[0].GetObjectConversions();
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].index, 0x2000); // sorted like the errors
    const CParameterExportImportObjectConversion& merged = conversions[1];
    EXPECT_EQ(merged.oldValue, "1");
    EXPECT_EQ(merged.newValue, "3");
    EXPECT_EQ(merged.oldVersion, 0x0110);
    EXPECT_EQ(merged.newVersion, 0x0130);

    // Joined with the merged record this gives 1 to 1, so the record goes. The values alone
    // decide: the versions still differ, 0x0110 against 0x0140.
    report.AddObjectConversion(0x3000, 0, "Gain", 0x0130, 0x0140, "3", "1");
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].index, 0x2000);
    // A conversion with no effect at all is filed as it is: only a merge can cancel one.
    report.AddObjectConversion(0x4000, 0, "Same", 1, 2, "5", "5");
    // The two left are 0x2000 and the unchanged 0x4000.
    EXPECT_EQ(conversions.size(), 2u);
}

TEST(ReportModel, EntriesGoToOneNetworkPerNameInTheOrderTheNamesFirstCame)
{
    Report report;
    report.SetNetworkName("A");
    // The codes in this test repeat the high byte of the index, so the code returned at the end
    // tells which entry was picked.
    AddReadError(report, 0x2000, 0, 0x20);
    // Sends the next entry to the unnamed network, which is a network of its own beside "A".
    report.ClearNetworkName();
    AddReadError(report, 0x1000, 0, 0x10);
    // Naming "A" again finds the existing network: the count stays at two and "A" keeps its first
    // place.
    report.SetNetworkName("A");
    AddReadError(report, 0x1800, 0, 0x18);
    report.AddRemark("checked");

    ASSERT_EQ(report.GetNetworks().size(), 2u);
    EXPECT_EQ(report.GetNetworks()[0].GetName(), "A");
    EXPECT_EQ(report.GetNetworks()[1].GetName(), "");
    EXPECT_EQ(report.GetNetworks()[0].GetObjectErrors().size(), 2u);
    EXPECT_EQ(report.GetNetworks()[0].GetRemarks(), std::vector<std::string>{"checked"});
    DWORD code = 0;
    // Networks are taken in order before indexes are compared: "A" holds 0x1800 and 0x2000, so
    // 0x1800 gives the code and 0x1000 of the second network is not considered.
    EXPECT_TRUE(report.GetFirstErrorCode(&code));
    EXPECT_EQ(code, 0x18u); // A's lowest, though the unnamed network holds a lower index
}

TEST(ReportModel, ContentAndFirstErrorCodeByWhatTheReportHolds)
{
    struct SCase
    {
        const char* what;
        // A plain function pointer: the lambdas in the table convert to it only as long as they
        // capture nothing.
        void (*fill)(Report&);
        BOOL hasContent;
        BOOL hasCode;
        DWORD code;
    };
    // Remarks and versions do not count as content. Device errors and conversions do, but they
    // supply no code; that comes from a file error or, failing that, from an object error.
    const SCase cases[] = {
        {"nothing", [](Report&) {}, FALSE, FALSE, 0},
        {"remarks only", [](Report& r) { r.AddRemark("note"); }, FALSE, FALSE, 0},
        {"versions only", [](Report& r) { r.SetSoftwareVersions(0x110, 0x120); }, FALSE, FALSE, 0},
        {"device error only", [](Report& r) { r.AddDeviceError(k_DeviceErrorStore, "no answer"); }, TRUE, FALSE, 0},
        {"direct address conversion",
         [](Report& r) { r.AddDirectAddressConversion("a", 1, 0, "%IX1", "b", 2, 0, "%IX2"); }, TRUE, FALSE, 0},
        {"object conversion", [](Report& r) { r.AddObjectConversion(1, 0, "", 0, 0, "1", "2"); }, TRUE, FALSE, 0},
        {"object errors", [](Report& r) { AddReadError(r, 0x2000, 0, 0x06090011); AddReadError(r, 0x1000, 0, 0x05040000); },
         TRUE, TRUE, 0x05040000},
        {"file error before object errors",
         [](Report& r) {
             // Filed before the file error, so the expected code shows precedence by kind and not
             // by arrival.
             AddReadError(r, 0x1000, 0, 0x05040000);
             r.AddFileError(k_FileErrorLoad, "a.dcf", "Failed Opening File");
         },
         TRUE, TRUE, 0x10000021}, // "Bad File Content"
        {"file error storing", [](Report& r) { r.AddFileError(k_FileErrorStore, "a.dcf", "Failed Creating File"); },
         TRUE, TRUE, 0x10000025}, // "The file cannot be created."
        // An object error without a code takes its kind's.
        {"file value without a code",
         [](Report& r) { r.AddObjectError(k_ObjectErrorReadFile, 0x3000, 0, "", "", k_ReportNoErrorCode, "bad"); },
         TRUE, TRUE, 0x10000021},
        {"file write without a code",
         [](Report& r) { r.AddObjectError(k_ObjectErrorWriteFile, 0x3000, 0, "", "", 0, "bad"); }, TRUE, TRUE,
         0x10000025},
        {"device read without a code", [](Report& r) { AddReadError(r, 0x3000, 0, k_ReportNoErrorCode); }, TRUE, TRUE,
         0x1000000A}, // "Error executing Command"
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Report report;
        c.fill(report);
        EXPECT_EQ(report.HasContent(), c.hasContent);
        // A value no row expects: it must still be there when the call returns FALSE, so a
        // caller's variable is untouched without an error code.
        DWORD code = 0xA5A5A5A5;
        EXPECT_EQ(report.GetFirstErrorCode(&code), c.hasCode);
        EXPECT_EQ(code, c.hasCode ? c.code : 0xA5A5A5A5);
    }
}

// The line a failed run logs: the error its code comes from, with the object it concerns.
TEST(ReportModel, FirstErrorLineNamesTheErrorTheCodeComesFrom)
{
    struct SCase
    {
        const char* what;
        void (*fill)(Report&);
        // Empty stands for a report without an error, and the expected return value is derived
        // from that.
        std::string line;
    };
    const SCase cases[] = {
        {"nothing", [](Report& r) { r.AddRemark("note"); }, ""},
        {"device error only", [](Report& r) { r.AddDeviceError(k_DeviceErrorStore, "no answer"); },
         "Error Saving Parameters: no answer"},
        {"file error before object errors and the device error",
         [](Report& r) {
             // The entries arrive in the reverse of their rank, so taking the first one filed
             // would fail this row.
             AddReadError(r, 0x1000, 0, 0x05040000, "timed out");
             r.AddDeviceError(k_DeviceErrorStore, "no answer");
             r.AddFileError(k_FileErrorLoad, "a.dcf", "Failed Reading File");
         },
         "Error Loading File: Failed Reading File"},
        {"lowest object error",
         [](Report& r) {
             // Index and sub-index appear as four and two hex digits, the name in quotes; the
             // value "x" does not appear in the line.
             r.AddObjectError(k_ObjectErrorReadFile, 0x3001, 2, "Gain", "x", k_ReportNoErrorCode, "not a number");
             AddReadError(r, 0x3002, 0, 0x06020000, "missing");
             r.AddDeviceError(k_DeviceErrorStore, "no answer");
         },
         "Error Reading Values from File: 0x3001/0x02 \"Gain\": not a number"},
        {"an error of no object",
         [](Report& r) { AddReadError(r, k_ReportNoIndex, k_ReportNoSubIndex, 0x10000021, "Failed Converting"); },
         "Error Reading Values from Device: Failed Converting"},
        {"an object without sub-index and name",
         [](Report& r) { AddReadError(r, 0x3002, k_ReportNoSubIndex, 0x06020000, "missing"); },
         "Error Reading Values from Device: 0x3002: missing"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Report report;
        c.fill(report);
        // Unlike the code, the line is overwritten even when nothing is found: "left" must turn
        // into an empty string.
        std::string line = "left";
        EXPECT_EQ(report.GetFirstErrorLine(&line), c.line.empty() ? FALSE : TRUE);
        EXPECT_EQ(line, c.line);
    }
}

// The lines a failed run logs: the first error's, then every other object error of each network
// in its order (with the network's name), then the device error; nothing without an error.
TEST(ReportModel, ErrorLinesNameEveryObjectThatFailed)
{
    Report none;
    none.AddRemark("note");
    EXPECT_TRUE(none.GetErrorLines().empty());

    Report report;
    // Filed before 0x3001 but expected after it, as the lines follow the sorted order.
    AddReadError(report, 0x3002, 0, 0x06020000, "missing");
    AddReadError(report, 0x3001, 1, 0x06010000, "refused");
    // From here on entries go to a second network, whose lines carry its name in front; those of
    // the unnamed one have no prefix.
    report.SetNetworkName("Slave Network");
    AddReadError(report, 0x3000, 0, 0x05040000, "timed out");
    // Filed while "Slave Network" is current, yet its line has no network prefix and comes last.
    report.AddDeviceError(k_DeviceErrorStore, "no answer");
    // The first is the error the code comes from, the lowest object of the first network.
    EXPECT_EQ(report.GetErrorLines(),
              (std::vector<std::string>{"Error Reading Values from Device: 0x3001/0x01: refused",
                                        "Error Reading Values from Device: 0x3002/0x00: missing",
                                        "Slave Network: Error Reading Values from Device: 0x3000/0x00: timed out",
                                        "Error Saving Parameters: no answer"}));
}

// The kinds differ between first and second, so the titles below also show that nothing of the
// refused entry was taken over.
TEST(ReportModel, ASecondFileOrDeviceErrorIsRefusedAndTheFirstStays)
{
    Report report;
    EXPECT_TRUE(report.AddFileError(k_FileErrorLoad, "a.dcf", "first"));
    EXPECT_FALSE(report.AddFileError(k_FileErrorStore, "b.dcf", "second"));
    EXPECT_TRUE(report.AddDeviceError(k_DeviceErrorRestore, "first"));
    EXPECT_FALSE(report.AddDeviceError(k_DeviceErrorStore, "second"));
    // Must hold before the pointer is followed; without a file error it is null, as the test of
    // Clear shows.
    ASSERT_NE(report.GetFileError(), nullptr);
    EXPECT_EQ(report.GetFileError()->description, "first");
    EXPECT_EQ(report.GetFileError()->GetTitle(), "Error Loading File");
    EXPECT_EQ(report.GetDeviceError()->GetTitle(), "Error Restoring Parameters");
}

// Every kind has its title, and a kind or number the tables do not know gives no text at all.
TEST(ReportModel, TitlesAndNumberedTextsByTheirTablesAndEmptyForUnknownNumbers)
{
    struct SCase
    {
        std::string text;
        std::string expected;
    };
    // Takes the error by value, so one generic lambda sets the kind on a copy of any of the three
    // record types.
    auto titleOf = [](auto error, LONG kind) {
        error.kind = kind;
        return error.GetTitle();
    };
    auto objectTitle = [&](LONG kind) { return titleOf(CParameterExportImportObjectError{}, kind); };
    auto deviceTitle = [&](LONG kind) { return titleOf(CParameterExportImportDeviceError{}, kind); };
    auto fileTitle = [&](LONG kind) { return titleOf(CParameterExportImportFileError{}, kind); };
    // The numbers 0, 5, 3 and -1 are the kinds outside the tables. The texts are fetched while
    // this array is built, before the loop compares them.
    const SCase cases[] = {
        {objectTitle(k_ObjectErrorReadFile), "Error Reading Values from File"},
        {objectTitle(0), ""},
        {objectTitle(5), ""},
        {deviceTitle(k_DeviceErrorStore), "Error Saving Parameters"},
        {deviceTitle(3), ""},
        {fileTitle(k_FileErrorStore), "Error Storing File"},
        {fileTitle(-1), ""},
        {LoadExportImportString(IDS_CONTINUE_QUESTION), "Do you want to continue?"},
        {LoadExportImportString(1079), ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(ReportModel, ReportContentNamesTheTwoWeightiestEntries)
{
    struct SCase
    {
        const char* what;
        void (*fill)(Report&);
        const char* title;
        const char* first;
        const char* second;
    };
    // The rows give the ranking: file error, device error, object errors, object conversions,
    // direct address conversions. Only the two highest present are named, so the first full row
    // drops its object error. Without a header the title is "Report".
    const SCase cases[] = {
        {"empty", [](Report&) {}, "Report", "", ""},
        {"file, device and object errors",
         [](Report& r) {
             r.SetReportHeader("a.dcf", "ZUNA2", "Parameter Import Report");
             AddReadError(r, 1, 0, 0);
             r.AddDeviceError(k_DeviceErrorStore, "");
             r.AddFileError(k_FileErrorStore, "", "");
         },
         "Parameter Import Report", "Error Storing File", "Error Saving Parameters"},
        {"errors of the second network, conversions of the first",
         [](Report& r) {
             // The conversion sits in the first network and the error in the second, yet the error
             // is named first: rank counts across networks, not their order.
             r.SetNetworkName("Internal Network");
             r.AddObjectConversion(1, 0, "", 0, 0, "1", "2");
             r.SetNetworkName("Slave Network");
             r.AddObjectError(k_ObjectErrorWriteFile, 1, 0, "", "5", 0, "");
             r.AddDirectAddressConversion("", 0, 0, "", "", 0, 0, "");
         },
         "Report", "Error Writing Values to File", "Object Values Converted"},
        {"direct addresses only",
         [](Report& r) { r.AddDirectAddressConversion("", 0, 0, "", "", 0, 0, ""); }, "Report",
         "Direct Addresses Converted", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Report report;
        c.fill(report);
        // Preset so that a text left unwritten shows up as "x" where an empty one is expected.
        std::string title = "x", first = "x", second = "x";
        report.GetReportContent(&title, &first, &second);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// Clear empties what a run has collected, while settings made beforehand carry over to the next
// run.
TEST(ReportModel, ClearDropsTheRecordsAndKeepsHeaderNetworkNameAndChoices)
{
    Report report;
    report.SetReportHeader("a.dcf", "ZUNA2", "Parameter Export Report");
    report.SetNetworkName("Slave Network");
    report.SetReportFolder("/tmp");
    report.SetSaveReportFile(TRUE);
    report.AddFileError(k_FileErrorLoad, "a.dcf", "x");
    report.AddDeviceError(k_DeviceErrorStore, "x");
    AddReadError(report, 1, 0, 0);

    EXPECT_TRUE(report.Clear());
    EXPECT_FALSE(report.HasContent());
    EXPECT_TRUE(report.GetNetworks().empty());
    EXPECT_EQ(report.GetFileError(), nullptr);
    EXPECT_EQ(report.GetDeviceError(), nullptr);
    EXPECT_EQ(report.GetTitle(), "Parameter Export Report");
    // The kept name still applies, although the network list is empty until a new entry is filed.
    EXPECT_EQ(report.GetNetworkName(), "Slave Network");
    EXPECT_EQ(report.GetReportFolder(), "/tmp");
    EXPECT_TRUE(report.GetSaveReportFile());
    // A report takes one file error only, so this succeeds just because Clear has freed the slot.
    EXPECT_TRUE(report.AddFileError(k_FileErrorStore, "b.dcf", "again"));
}

}  // namespace
}  // namespace ReportModelTestLocal
