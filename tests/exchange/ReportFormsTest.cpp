/*
 * Checks how a report turns the errors, conversions and remarks collected in it into a plain text
 * listing or an XHTML page, and how either is saved. The tests fill a report through its Set and
 * Add calls, have it built by ReportText, SaveReport or WriteReport, and then compare the text or
 * walk the elements of the page. Entries belong to the network named last, so the order of the
 * calls decides where they appear. Tests that compare the date keep a CFixedReportTime alive, and
 * those that watch for messages a CMessageBoxRecorder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "exchange/ReportTestSupport.h"
#include "platform/MessageService.h"
#include "recorder/TemporaryFolder.h"

namespace ReportFormsTestLocal
{
namespace
{

namespace
{
using Report = CParameterExportImportReportHandling;

// The line of 117 stars that frames the header and each network name in a listing.
const std::string k_Rule = std::string(117, '*') + "\r\n";

// File("") ends in a separator, which is cut off here because GetReportFilePath puts its own "/"
// between folder and name.
std::string FolderPath(const CTemporaryFolder& folder)
{
    std::string path = folder.File("");
    path.pop_back();
    return path;
}

// Counts the message boxes shown while it lives and answers them with their default.
class CMessageBoxRecorder
{
public:
    // The handler holds a pointer to this object, so the recorder has to stay where it is until
    // its destructor puts the previous handler back. Recorders that overlap must end in reverse
    // order, as nested scopes do.
    CMessageBoxRecorder()
    {
        m_previous = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT type) {
            shown.push_back(caption + "|" + text);
            types.push_back(type);
            // Answering at once keeps a test from waiting for someone to press a button.
            return DefaultMessageBoxAnswer(type);
        });
    }
    ~CMessageBoxRecorder() { SetMessageBoxHandler(m_previous); }

    // Each entry is the caption and the text joined by "|"; the entry of types at the same
    // position has the box's flags.
    std::vector<std::string> shown;
    std::vector<UINT> types;

private:
    MessageBoxHandler m_previous;
};

// Everything a listing can hold: both single errors, an unnamed network of read errors, a named
// one with conversions, remarks, write errors and direct addresses, and one with only a remark.
void FillFullReport(Report& report)
{
    report.SetReportHeader("/data/zuna2.dcf", "ZUNA2 Node 1", "Parameter Import Report");
    report.AddDeviceError(k_DeviceErrorStore, "No answer");
    // 0xFFFF, 0xFF and 0xFFFFFFFF stand for an unknown index, sub-index and error code, which are
    // left blank. This error is added first, yet the listing has it after the one for 0x1000.
    report.AddObjectError(k_ObjectErrorReadDevice, 0xFFFF, 0xFF, "", "", 0xFFFFFFFF, "Failed reading objects");
    report.AddObjectError(k_ObjectErrorReadDevice, 0x1000, 0x01, "Device Type", "", 0x06020000,
                          "Object does not exist");
    // From here on the entries go to this network; the two read errors above stay in the unnamed
    // one.
    report.SetNetworkName("Slave Network");
    // A remark alone does not make a network worth listing: the expected text has no "Slave
    // Network" at all.
    report.AddRemark("nothing else");
    report.SetNetworkName("Internal Network");
    // Applies to the current network and appears in the titles of both its object conversions and
    // its direct addresses.
    report.SetSoftwareVersions(0x0110, 0x0120);
    report.AddObjectConversion(0x2000, 0x00, "Gain", 0x0110, 0x0120, "1", "3");
    report.AddRemark("Regulation converted");
    // The name has 45 characters, but its column is 40 wide including a space at the end, so the
    // listing cuts it after 39, at "45_cha".
    report.AddObjectError(k_ObjectErrorWriteDevice, 0x3000, 0x01, "A_parameter_name_that_is_exactly_45_chars_xyz",
                          "12", 0x06090030, "Value range exceeded");
    report.AddDirectAddressConversion("OldPO", 0x2100, 1, "%IX1.0", "NewPO", 0x2100, 2, "%IX2.0");
}
} // namespace

TEST(ReportListing, HoldsEveryPartInItsColumns)
{
    CFixedReportTime time;
    Report report;
    FillFullReport(report);
    // Compared as a whole, so spaces and empty lines count. Within a network the conversions and
    // their remarks come first, then the write errors, then the direct addresses. The row without
    // an object starts with 66 spaces, the widths of the four empty columns: 8 + 6 + 40 + 12.
    const std::string expected =
        k_Rule + "Parameter Import Report\r\n"
                 "Date: 04.03.2011 05:06\r\n"
                 "File: /data/zuna2.dcf\r\n"
                 "Device: ZUNA2 Node 1\r\n" +
        k_Rule +
        "\r\n"
        "Error Saving Parameters: No answer\r\n"
        "\r\n"
        "\r\n"
        // The unnamed network: read errors have no value, so the error code follows the name.
        "Error Reading Values from Device\r\n"
        "\r\n"
        "Index   Sub   ParameterName                           ErrorCode   ErrorDescription\r\n"
        "0x1000  0x01  Device Type                             0x06020000  Object does not exist\r\n"
        "                                                                  Failed reading objects\r\n"
        "\r\n"
        "\r\n" +
        k_Rule + "Internal Network\r\n" + k_Rule +
        "\r\n"
        "Object Values Converted (Software Version 0x0110 to 0x0120)\r\n"
        "\r\n"
        "Index   Sub   ParameterName                           Old Value   New Value\r\n"
        "0x2000  0x00  Gain                                    1           3\r\n"
        "Remarks:\r\n"
        "Regulation converted\r\n"
        "\r\n"
        "\r\n"
        "Error Writing Values to Device\r\n"
        "\r\n"
        "Index   Sub   ParameterName                           Value       ErrorCode   ErrorDescription\r\n"
        "0x3000  0x01  A_parameter_name_that_is_exactly_45_cha 12          0x06090030  Value range exceeded\r\n"
        "\r\n"
        "\r\n"
        "Direct Addresses Converted (Software Version 0x0110 to 0x0120)\r\n"
        "\r\n"
        "Old Parameter Name            Old Direct Address       New Parameter Name            New Direct Address\r\n"
        "OldPO                         %IX1.0                   NewPO                         %IX2.0\r\n"
        "\r\n"
        "\r\n";
    EXPECT_EQ(ReportText(report), expected);
}

TEST(ReportListing, ColumnsWithoutTextTakeNoRoom)
{
    CFixedReportTime time;
    Report report;
    // Only the value and the description are known: the object columns go.
    report.AddObjectError(k_ObjectErrorWriteFile, 0xFFFF, 0xFF, "", "0x12", 0xFFFFFFFF, "Not in the file");
    // Without a name and an old value, just the index, the sub-index and the new value are left as
    // columns.
    report.AddObjectConversion(0x2000, 0, "", 0, 0, "", "5");
    const std::string text = ReportText(report);
    // The line break at the start of the searched text proves that no other column stands before
    // "Value".
    EXPECT_NE(text.find("\r\nValue       ErrorDescription\r\n0x12        Not in the file\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nIndex   Sub   New Value\r\n0x2000  0x00  5\r\n"), std::string::npos) << text;
}

TEST(ReportListing, ConversionTitleNamesTheVersionsOnlyWhenBothAreKnown)
{
    struct SCase
    {
        WORD oldVersion;
        WORD newVersion;
        const char* title;
    };
    // Version 0 counts as unknown, and one unknown version is enough to drop both. The line break
    // right after "Converted" in the short titles makes sure that nothing follows.
    const SCase cases[] = {
        {0x0110, 0x0120, "\r\nObject Values Converted (Software Version 0x0110 to 0x0120)\r\n"},
        {0x0000, 0x0120, "\r\nObject Values Converted\r\n"},
        {0x0110, 0x0000, "\r\nObject Values Converted\r\n"},
    };
    for (const SCase& c : cases)
    {
        // A new report for each case keeps the entries and versions of the case before out of the
        // text.
        Report report;
        report.SetSoftwareVersions(c.oldVersion, c.newVersion);
        // The versions passed here are 0 in every case, so those in the title can come only from
        // SetSoftwareVersions.
        report.AddObjectConversion(0x2000, 0, "Gain", 0, 0, "1", "2");
        EXPECT_NE(ReportText(report).find(c.title), std::string::npos) << c.title;
    }
}

TEST(ReportFile, AReportWithOnlyAFileErrorIsHeaderAndOneLine)
{
    CFixedReportTime time;
    CTemporaryFolder folder;
    Report report;
    // The empty device name leaves out the "Device:" line in the expected text.
    report.SetReportHeader("/data/in.dcf", "", "Parameter Import Report");
    report.AddFileError(k_FileErrorLoad, "/data/in.dcf", "Failed Opening File");
    std::string path;
    // Asserted, as the rest of the test needs the path.
    ASSERT_TRUE(report.GetReportFilePath(FolderPath(folder), &path));
    EXPECT_EQ(path, folder.File("Report.txt"));
    ASSERT_TRUE(report.SaveReport(path, TRUE));
    EXPECT_EQ(CTemporaryFolder::ReadText(path), k_Rule + "Parameter Import Report\r\n"
                                       "Date: 04.03.2011 05:06\r\n"
                                       "File: /data/in.dcf\r\n" +
                                  k_Rule + "\r\nError Loading File: Failed Opening File\r\n\r\n\r\n");
}

TEST(ReportFile, PathJoinsTheChosenOrDefaultFolderAndName)
{
    struct SCase
    {
        bool page;
        const char* folder;
        const char* name;
        const char* path;
    };
    // An empty folder falls back to the one passed to GetReportFilePath, and an empty name to
    // Report.txt or, for the page, Report.htm. The parts are joined by "/" even after "C:\Data".
    const SCase cases[] = {
        {false, "", "", "C:\\Data/Report.txt"},
        {true, "", "", "C:\\Data/Report.htm"},
        {false, "/home/user/reports", "", "/home/user/reports/Report.txt"},
        {true, "", "run1.htm", "C:\\Data/run1.htm"},
        {false, "/tmp", "run2.log", "/tmp/run2.log"},
    };
    for (const SCase& c : cases)
    {
        Report listing;
        CPageReport page;
        // Both kinds go through a reference to the base class, so the default name has to follow
        // the actual object and not the type of the reference.
        Report& report = c.page ? page : listing;
        report.SetReportFolder(c.folder);
        report.SetReportFileName(c.name);
        std::string path;
        EXPECT_TRUE(report.GetReportFilePath("C:\\Data", &path));
        EXPECT_EQ(path, c.path);
    }
}

TEST(ReportFile, SavingFailsWithoutContentOrFolderAndShowsNoMessage)
{
    CMessageBoxRecorder boxes;
    CTemporaryFolder folder;
    Report empty;
    // Remarks do not count as content, so the save fails and must not leave a file behind.
    empty.AddRemark("not content");
    EXPECT_FALSE(empty.SaveReport(folder.File("Report.txt"), TRUE));
    EXPECT_FALSE(std::filesystem::exists(folder.File("Report.txt")));

    Report report;
    report.AddDeviceError(k_DeviceErrorStore, "x");
    // The folder "missing" was never made, and saving does not create it.
    EXPECT_FALSE(report.SaveReport(folder.File("missing/Report.txt"), TRUE));
    // Covers both failures above: even with TRUE as the second argument, neither of them shows a
    // box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(ReportFile, ReportWritesAtTheFilePosition)
{
    CFixedReportTime time;
    Report report;
    report.AddDeviceError(k_DeviceErrorRestore, "Timeout");
    CMemFile file;
    // These three bytes move the position to 3, where the report has to begin without overwriting
    // them.
    ASSERT_TRUE(file.Write("abc", 3));
    ASSERT_TRUE(report.WriteReport(file));
    file.SeekToBegin();
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    // Cuts the string to the number of bytes really read, so a short read shows up as a
    // difference.
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    // No header was set, so the title is an empty line and the lines for file and device are
    // missing; the date is written all the same.
    EXPECT_EQ(bytes, "abc" + k_Rule + "\r\nDate: 04.03.2011 05:06\r\n" + k_Rule +
                         "\r\nError Restoring Parameters: Timeout\r\n\r\n\r\n");
}

namespace
{
// A report whose text cannot be built, as when the page's stylesheet is missing.
class CUnbuildableReport : public CParameterExportImportReportHandling
{
protected:
    bool BuildReportText(std::string&) const override { return false; }
};
} // namespace

TEST(ReportFile, AReportThatCannotBeBuiltLeavesTheOlderFileAsItWas)
{
    CMessageBoxRecorder boxes;
    CTemporaryFolder folder;
    const std::string path = folder.File("Report.txt");
    {
        // The inner block ends the life of this CFile, which closes the file before SaveReport
        // comes to the same path.
        CFile older;
        ASSERT_TRUE(older.Open(path, CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(older.Write("older report", 12));
    }
    CUnbuildableReport report;
    // Gives the report content, since an empty one already fails for that reason and without a
    // box.
    report.AddDeviceError(k_DeviceErrorStore, "x");
    EXPECT_FALSE(report.SaveReport(path, FALSE));
    EXPECT_TRUE(boxes.shown.empty());
    // The same failure again, this time with TRUE, adds the one box that the next checks expect;
    // the call with FALSE added none.
    EXPECT_FALSE(report.SaveReport(path, TRUE));
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Parameter Export/Import|Failed saving Report to '" + path + "'!"});
    EXPECT_EQ(boxes.types, std::vector<UINT>{MB_ICONWARNING | MB_OK});
    // Creating the file would have emptied it, so the old text can survive only if the report is
    // built before the file is touched.
    EXPECT_EQ(CTemporaryFolder::ReadText(path), "older report");
    CMemFile file;
    // The same holds for an open file: when building fails, not a single byte is written.
    EXPECT_FALSE(report.WriteReport(file));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(ReportPage, AReadErrorReportIsAnXhtmlPageWithoutValueColumn)
{
    CFixedReportTime time;
    CPageReport report;
    report.SetReportHeader("/data/out.dcf", "ZUNA2", "Parameter Export Report");
    report.AddObjectError(k_ObjectErrorReadDevice, 0x1000, 0x00, "Device Type", "", 0x06020000, "No object");
    // All its object fields are unknown, so of this row only the description shows up among the
    // cell texts below.
    report.AddObjectError(k_ObjectErrorReadDevice, 0xFFFF, 0xFF, "", "", 0xFFFFFFFF, "Failed");
    const std::string page = ReportText(report);
    CPageWalk walk;
    // The page has to parse before its elements can be looked up, so the test stops here if it
    // does not, printing the page.
    ASSERT_TRUE(walk.Load_From_Text(page)) << page;
    EXPECT_NE(page.find("<html xmlns=\"http://www.w3.org/1999/xhtml\">"), std::string::npos) << page;
    EXPECT_EQ(walk.Texts("<html><head><title>"), std::vector<std::string>{"Parameter Export Report"});
    EXPECT_EQ(walk.Texts("<html><body><h1>"), std::vector<std::string>{"Parameter Export Report"});
    EXPECT_TRUE(walk.Has("<html><body><table> class=infos"));
    EXPECT_EQ(walk.Texts("<html><body><table><tr><th>"), (std::vector<std::string>{"Date:", "File:", "Device:"}));
    EXPECT_EQ(walk.Texts("<html><body><table><tr><td>"),
              (std::vector<std::string>{"04.03.2011 05:06", "/data/out.dcf", "ZUNA2"}));
    EXPECT_TRUE(walk.Has("<html><body><hr> class=limiter"));
    EXPECT_TRUE(walk.Texts("<html><body><h2>").empty()); // the network has no name
    EXPECT_EQ(walk.Texts("<html><body><div><p>"), std::vector<std::string>{"Error Reading Values from Device"});
    EXPECT_EQ(walk.Texts("<html><body><div><table><tr><th>"),
              (std::vector<std::string>{"Index", "Sub", "Parameter", "Error Code", "Error Description"}));
    // Two rows give six texts: five from the first and just "Failed" from the second, as its empty
    // cells yield none.
    EXPECT_EQ(walk.Texts("<html><body><div><table><tr><td>"),
              (std::vector<std::string>{"0x1000", "0x00", "Device Type", "0x06020000", "No object", "Failed"}));
}

TEST(ReportPage, ShowsSingleErrorsNamedNetworksConversionsAndDirectAddresses)
{
    CFixedReportTime time;
    CPageReport report;
    report.SetReportHeader("/data/in.xdc", "ZUNA2 P", "Parameter Import Report");
    report.AddFileError(k_FileErrorStore, "/data/in.xdc", "Failed Creating File");
    report.SetNetworkName("Slave Network");
    report.AddObjectError(k_ObjectErrorWriteDevice, 0x3000, 0x01, "Gain \xB5", "12", 0x06090030, "Too big");
    report.AddObjectConversion(0x2000, 0x00, "Speed", 0x0110, 0xFFFF, "1", "3");
    // Called after the conversion was added and with other versions than it was given, yet the
    // page shows these two. The versions of the network count, not those of the single conversion.
    report.SetSoftwareVersions(0x0000, 0x0120);
    report.AddRemark("Regulation converted");
    report.AddDirectAddressConversion("OldPO", 0, 0, "%IX1.0", "NewPO", 0, 0, "%IX2.0");
    const std::string page = ReportText(report);
    // Beyond ASCII only as references: the narrow text is the UTF-8 the page declares.
    EXPECT_EQ(page.find_first_of(std::string("\x80\xFF", 2)), std::string::npos);
    // The byte 0xB5 is 181 in decimal. Once the page is parsed, the walk returns it as the single
    // byte again, as the cell texts below show.
    EXPECT_NE(page.find("Gain &#181;"), std::string::npos);
    CPageWalk walk;
    ASSERT_TRUE(walk.Load_From_Text(page)) << page;

    // Title and description are two spans here, where the listing joins them with a colon on one
    // line.
    EXPECT_EQ(walk.Texts("<html><body><p><span>"),
              (std::vector<std::string>{"Error Storing File", "Failed Creating File"}));
    EXPECT_EQ(walk.Texts("<html><body><h2>"), std::vector<std::string>{"Slave Network"});
    const std::string block = "<html><body><div>";
    EXPECT_EQ(walk.Texts(block + "<p>"), std::vector<std::string>{"Error Writing Values to Device"});
    // Unlike the listing, the page names the versions even though one of them is 0.
    EXPECT_EQ(walk.Texts(block + "<p><span>"),
              (std::vector<std::string>{"Object Values Converted", "Software Version  0x0000 -> 0x0120",
                                        "Direct Addresses Converted", "Software Version  0x0000 -> 0x0120"}));
    EXPECT_EQ(walk.Texts(block + "<table><tr><th>"),
              (std::vector<std::string>{"Index", "Sub", "Parameter", "Value", "Error Code", "Error Description",
                                        "Index", "Sub", "Parameter", "Old Value", "New Value", "Remarks:",
                                        "Old Process Object", "Old Direct Address", "New Process Object",
                                        "New Direct Address"}));
    // The write error comes before the conversions here, the reverse of the listing. Remarks are a
    // row of the conversion table and start with "- ".
    EXPECT_EQ(walk.Texts(block + "<table><tr><td>"),
              (std::vector<std::string>{"0x3000", "0x01", "Gain \xB5", "12", "0x06090030", "Too big", "0x2000",
                                        "0x00", "Speed", "1", "3", "- Regulation converted", "OldPO", "%IX1.0",
                                        "NewPO", "%IX2.0"}));
}

TEST(ReportPage, SavesAsReportHtmByDefault)
{
    CTemporaryFolder folder;
    CPageReport report;
    report.AddDeviceError(k_DeviceErrorStore, "No answer");
    std::string path;
    // No name was set, so the default for the page applies; the check below expects Report.htm in
    // the given folder.
    ASSERT_TRUE(report.GetReportFilePath(FolderPath(folder), &path));
    ASSERT_TRUE(report.SaveReport(path, FALSE));
    EXPECT_EQ(path, folder.File("Report.htm"));
    CPageWalk walk;
    // Reads the saved file back and parses it, which shows that a whole page reached the disk and
    // not just part of one.
    ASSERT_TRUE(walk.Load_From_Text(CTemporaryFolder::ReadText(path)));
    EXPECT_EQ(walk.Texts("<html><body><p><span>"), (std::vector<std::string>{"Error Saving Parameters", "No answer"}));
}

}  // namespace
}  // namespace ReportFormsTestLocal
