/*
 * Checks how a CXmlParameterFile turns a device configuration in XML into file, tool and object
 * data, and back into XML text. The tests start from one shared template, edit its text with
 * Replaced to build variants, load it, and then call the Read and Write methods. Results of
 * reading are flattened to strings for comparison, while results of writing are compared with the
 * template text plus the exact expected edit, so a stray change elsewhere in the document also
 * fails. Loading comes before the first read or write on each file object. The write tests read
 * again afterwards, because what is stored and what is read back can differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParameterFileTestSupport.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/XmlParameterFile.h"

namespace XmlParameterFileTestLocal
{
namespace
{

namespace
{
// A device configuration with a tool version, no file information and three objects.
const std::string& Template()
{
    // Fetched on the first call and kept for the whole run. Callers get a const reference, so
    // variants have to be built as separate strings and one test cannot alter the text another one
    // starts from.
    static const std::string text = TemplateText("device.xml");
    return text;
}

// Flattens the data to name|creator|creation time|modifier|modification time|version.revision|EDS
// version, so one comparison covers them together. The description and the separate date getters
// are left out; a wrong description shows up only in the comparison of the written text.
std::string FileInfo(const CFileInfo& f)
{
    return FormatString("%s|%s|%s|%s|%s|%u.%u|%s", f.GetFileName().c_str(), f.GetCreatedBy().c_str(),
                        LocalText(f.GetCreationTime()).c_str(), f.GetModifiedBy().c_str(),
                        LocalText(f.GetModificationTime()).c_str(), f.GetFileVersion(), f.GetFileRevision(),
                        f.GetEDSVersion().c_str());
}

CFileInfo Written()
{
    CFileInfo info;
    info.SetFileName("out.xml");
    info.SetDescription("desc");
    info.SetCreatedBy("me");
    info.SetModifiedBy("you");
    // The extra 31 seconds show that the file keeps whole minutes: 17:45:31 is written as 05:45PM
    // and reads back as 17:45:00. The day is a leap day, which the date conversion must accept.
    const TIME64 created = Local(2024, 2, 29, 17, 45) + 31;
    const TIME64 modified = Local(2025, 12, 31, 6, 7);
    info.SetCreationDate(&created);
    info.SetCreationTime(&created);
    info.SetModificationDate(&modified);
    info.SetModificationTime(&modified);
    info.SetFileVersion(9);
    info.SetFileRevision(2);
    return info;
}

// The exact text expected for Written(), including tabs and element order. Date and time elements
// each carry the full stamp on a 12-hour clock, so 17:45 becomes 05:45PM. No element holds an EDS
// version; a successful read still yields 4.0, while a failed one leaves 0.0.
const char k_WrittenFile[] = "\t\t<File>\n"
                             "\t\t\t<Name>out.xml</Name>\n"
                             "\t\t\t<Description>desc</Description>\n"
                             "\t\t\t<Creator>me</Creator>\n"
                             "\t\t\t<CreationDate>02-29-2024 05:45PM</CreationDate>\n"
                             "\t\t\t<CreationTime>02-29-2024 05:45PM</CreationTime>\n"
                             "\t\t\t<ModifiedBy>you</ModifiedBy>\n"
                             "\t\t\t<ModificationDate>12-31-2025 06:07AM</ModificationDate>\n"
                             "\t\t\t<ModificationTime>12-31-2025 06:07AM</ModificationTime>\n"
                             "\t\t\t<Version>9</Version>\n"
                             "\t\t\t<Revision>2</Revision>\n"
                             "\t\t</File>\n";
} // namespace

TEST(XmlParameterFile, FileInformationReadsBackWhatItWrites)
{
    CXmlParameterFile file;
    std::string title, extension;
    // Asked before anything is loaded: title and extension do not depend on a document.
    file.GetFormatInfo(&title, &extension);
    EXPECT_EQ(title + " " + extension, "VELOR Device Configuration xml");
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CFileInfo info;
    // The template has no File element yet, so reading has to fail until the first write has added
    // one.
    EXPECT_FALSE(file.ReadFileInfo(nullptr, info, &k_Running));

    ASSERT_TRUE(file.WriteFileInfo(nullptr, Written(), &k_Running));
    const std::string once = Replaced(Template(), "\t\t</Tool>\n", std::string("\t\t</Tool>\n") + k_WrittenFile);
    EXPECT_EQ(StoredText(file), once);
    ASSERT_TRUE(file.ReadFileInfo(nullptr, info, &k_Running));
    EXPECT_EQ(FileInfo(info), "out.xml|me|2024-02-29 17:45:00|you|2025-12-31 06:07:00|9.2|4.0");

    // A second write adds a second File; the first is the one read.
    CFileInfo other = Written();
    other.SetFileName("second.xml");
    ASSERT_TRUE(file.WriteFileInfo(nullptr, other, &k_Running));
    EXPECT_EQ(StoredText(file), Replaced(once, "\t\t</File>\n",
                                     std::string("\t\t</File>\n") + Replaced(k_WrittenFile, "out.xml", "second.xml")));
    ASSERT_TRUE(file.ReadFileInfo(nullptr, info, &k_Running));
    EXPECT_EQ(info.GetFileName(), "out.xml");
}

TEST(XmlParameterFile, FileInformationFormsAndMissingElements)
{
    // One edit of the written file: the text from is replaced by to, ok is the expected result of
    // the read, and info is the expected state afterwards, also when the read fails.
    struct SCase
    {
        const char* from;
        const char* to;
        bool ok;
        const char* info;
    };
    // The failing rows show the order of reading. Month 13 or the hour 13 with PM stops it at the
    // creation date, so name and creator are set but the modifier is still empty. A missing
    // Version stops it later, when both times and the modifier are already in place, and the
    // revision stays 0 although its element is present.
    const SCase cases[] = {
        // Year-month-day dates read too; without a time of day the time is 01:00.
        {"\t\t\t<CreationDate>02-29-2024 05:45PM</CreationDate>\n\t\t\t<CreationTime>02-29-2024 05:45PM</CreationTime>\n",
         "\t\t\t<CreationDate>2024-02-29</CreationDate>\n", true,
         "out.xml|me|2024-02-29 01:00:00|you|2025-12-31 06:07:00|9.2|4.0"},
        // 12 AM is midnight.
        {"<CreationTime>02-29-2024 05:45PM", "<CreationTime>02-29-2024 12:10AM", true,
         "out.xml|me|2024-02-29 00:10:00|you|2025-12-31 06:07:00|9.2|4.0"},
        {"\t\t\t<ModifiedBy>you</ModifiedBy>\n", "", true,
         "out.xml|me|2024-02-29 17:45:00||2025-12-31 06:07:00|9.2|4.0"},
        {"\t\t\t<ModificationDate>12-31-2025 06:07AM</ModificationDate>\n\t\t\t<ModificationTime>12-31-2025 "
         "06:07AM</ModificationTime>\n",
         "", true, "out.xml|me|2024-02-29 17:45:00|you|1970-01-01 01:00:00|9.2|4.0"},
        // Failures keep what was read before them.
        {"\t\t\t<Version>9</Version>\n", "", false, "out.xml|me|2024-02-29 17:45:00|you|2025-12-31 06:07:00|0.0|0.0"},
        {"<CreationDate>02-29-2024", "<CreationDate>13-29-2024", false,
         "out.xml|me|1970-01-01 00:00:00||1970-01-01 00:00:00|0.0|0.0"},
        {"<CreationDate>02-29-2024 05:45PM", "<CreationDate>02-29-2024 13:45PM", false,
         "out.xml|me|1970-01-01 00:00:00||1970-01-01 00:00:00|0.0|0.0"},
    };
    const std::string written = Replaced(Template(), "\t\t</Tool>\n", std::string("\t\t</Tool>\n") + k_WrittenFile);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.to);
        CXmlParameterFile file;
        ASSERT_TRUE(LoadTemplate(file, Replaced(written, c.from, c.to)));
        CFileInfo info;
        // Gives the times a known start, so that an untouched time prints as 1970-01-01 00:00:00.
        // That differs from the 01:00:00 which a successful read gives when the modification date
        // and time are both missing.
        const TIME64 zero = 0;
        info.SetCreationDate(&zero);
        info.SetCreationTime(&zero);
        info.SetModificationDate(&zero);
        info.SetModificationTime(&zero);
        // The method returns a BOOL; comparing with FALSE reduces it to a bool that can be matched
        // with ok.
        EXPECT_EQ(file.ReadFileInfo(nullptr, info, &k_Running) != FALSE, c.ok);
        EXPECT_EQ(FileInfo(info), c.info);
    }
}

TEST(XmlParameterFile, ToolInformation)
{
    CXmlParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CToolInfos tools;
    ASSERT_TRUE(file.ReadToolInfos(nullptr, tools, &k_Running));
    EXPECT_EQ(tools.GetToolVersion(), "1.2.3");
    CToolInfos newer;
    newer.SetToolVersion("2.0");
    ASSERT_TRUE(file.WriteToolInfos(nullptr, newer, &k_Running));
    // Writing does not update the existing Tool but puts a second one behind it. Reading takes the
    // first, so the version read stays 1.2.3 after 2.0 was written.
    EXPECT_EQ(StoredText(file), Replaced(Template(), "\t\t</Tool>\n", "\t\t</Tool>\n\t\t<Tool>\n\t\t\t<Version>2.0</Version>\n\t\t</Tool>\n"));
    ASSERT_TRUE(file.ReadToolInfos(nullptr, tools, &k_Running));
    EXPECT_EQ(tools.GetToolVersion(), "1.2.3");

    // No commissioning in this format.
    CDeviceCommissioning commissioning;
    EXPECT_FALSE(file.ReadDeviceCommissioning(nullptr, commissioning, &k_Running));
    EXPECT_FALSE(file.WriteDeviceCommissioning(nullptr, commissioning, &k_Running));
}

TEST(XmlParameterFile, ObjectListByTypeNames)
{
    CXmlParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    // "rwc" reads as read-write; a type name in small letters is no type; no PDO mapping or flags.
    EXPECT_EQ(DescribeFileEntries(dictionary), (std::vector<std::string>{
                                                   "1000sub0 Device Type|7|ro|0x00020192|0||0x00020192",
                                                   "2010 Gains (8)",
                                                   "  2010sub0 Count|5|const|1|0||-",
                                                   "  2010sub1 Gain|3|rw|10|0||-5",
                                                   "2011sub0 Odd|0|ro|0x10|0||-",
                                               }));

    // Unlike file and tool information, object values are written in place: only Gain's
    // actualValue goes from -5 to 7, and its default of 10 and the other entries keep their text.
    dictionary.FindEntry(0x2010, 1)->SetValueFromText("7", FALSE);
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, &k_Running));
    EXPECT_EQ(StoredText(file), Replaced(Template(), "actualValue=\"-5\"", "actualValue=\"7\""));

    // Without Application both fail and the dictionary stays.
    CXmlParameterFile bare;
    // Both the start and the end tag are renamed so that the document still loads; only the lookup
    // of Application can then fail.
    ASSERT_TRUE(LoadTemplate(bare, Replaced(Replaced(Template(), "<Application>", "<Other>"), "</Application>", "</Other>")));
    EXPECT_FALSE(bare.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    // The five lines are those of the earlier successful read, so a failing read must not clear
    // the dictionary it was given.
    EXPECT_EQ(DescribeFileEntries(dictionary).size(), 5u);
    EXPECT_FALSE(bare.WriteObjectDictionary(nullptr, dictionary, &k_Running));

    // Two leaves of one identity: a value written back would reach one of them only.
    CTestJob job;
    CXmlParameterFile twice;
    twice.SetReportHandling(&job.report);
    // Gain's subindex changes from 1 to 0 and collides with Count, which already is 0x2010
    // subindex 0. The report names Gain, the later of the two.
    ASSERT_TRUE(LoadTemplate(twice, Replaced(Template(), "subIndex=\"1\"", "subIndex=\"0\"")));
    EXPECT_FALSE(twice.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    EXPECT_EQ(job.Reported(),
              std::vector<std::string>{"object 4 0x2010 0x00 Gain [] 0x00000000 Object Defined Twice!"});
}

TEST(XmlParameterFile, AWriteOnlyValueIsNotWrittenButReportedSoTheFileReadsBack)
{
    // A write-only entry's value text only says that it cannot be read; as actualValue it would
    // make the whole list fail to read.
    const std::string text = Replaced(Template(), "accessType=\"ro\" defaultValue=\"0x00020192\"",
                                      "accessType=\"wo\" defaultValue=\"0x00020192\"");
    CXmlParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, text));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    ASSERT_NE(dictionary.FindEntry(0x1000, 0), nullptr);
    // The entry does hold a value, so its absence from the written file comes from the write-only
    // access and not from there being nothing to write.
    EXPECT_TRUE(dictionary.FindEntry(0x1000, 0)->HasValue());

    CTestJob job;
    CXmlParameterFile target;
    target.SetReportHandling(&job.report);
    ASSERT_TRUE(LoadTemplate(target, text));
    // Leaving out a value is no failure: the write succeeds, the text stays as loaded, and the
    // report is the only sign of the omission.
    ASSERT_TRUE(target.WriteObjectDictionary(nullptr, dictionary, &k_Running));
    EXPECT_EQ(StoredText(target), text);
    // Stops the test here if nothing was reported, since the next checks index the first report.
    ASSERT_EQ(job.Reported().size(), 1u);
    EXPECT_NE(job.Reported()[0].find("object 3 0x1000 0x00 Device Type"), std::string::npos) << job.Reported()[0];
    EXPECT_NE(job.Reported()[0].find("Value not exported: the file would not read it back unchanged!"),
              std::string::npos)
        << job.Reported()[0];

    // A fresh file object and dictionary make sure the comparison rests on the stored text alone,
    // not on state left from the write.
    CXmlParameterFile again;
    ASSERT_TRUE(LoadTemplate(again, StoredText(target)));
    CObjectDictionary reread;
    ASSERT_TRUE(again.ReadObjectDictionary(nullptr, reread, &k_Running));
    EXPECT_EQ(DescribeFileEntries(reread), DescribeFileEntries(dictionary));
}

}  // namespace
}  // namespace XmlParameterFileTestLocal
