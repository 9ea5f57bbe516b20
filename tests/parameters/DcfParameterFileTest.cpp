/*
 * Checks how device configuration files are loaded, read, changed, built and stored, by comparing
 * whole texts. A template text is loaded into the model of a CDcfParameterFile; the readers turn
 * that model into header records and a CObjectDictionary, the writers put values back into it, and
 * DcfBytes gives the resulting file text. BuildFile takes the other way and makes the model from
 * records alone. Report lines are collected by a CTestJob, which sees them only once
 * SetReportHandling has been called, and a run flag passed to each step decides whether it works
 * or stops. Expected texts are compared byte for byte, so key order, number forms and empty lines
 * are part of what is tested.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ParameterFileTestSupport.h"
#include "core/ConversionFixtures.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/XdcParameterFile.h"
#include "platform/StringFormat.h"

namespace DcfParameterFileTestLocal
{
namespace
{

namespace
{
// The object lists of a template holding the given objects in [OptionalObjects], the others
// empty.
std::string OptionalList(const std::vector<std::string>& indexes)
{
    // All three lists are written even when two are empty, because the reader fails when a list or
    // its SupportedObjects key is missing. For the single index 0x1018 the middle list becomes
    // SupportedObjects=1 and 1=0x1018.
    std::vector<std::string> lines = {"[MandatoryObjects]", "SupportedObjects=0", "[OptionalObjects]",
                                      FormatString("SupportedObjects=%zu", indexes.size())};
    // List keys count from 1, while the vector counts from 0.
    for (size_t i = 0; i < indexes.size(); ++i)
        lines.push_back(FormatString("%zu=%s", i + 1, indexes[i].c_str()));
    lines.insert(lines.end(), {"[ManufacturerObjects]", "SupportedObjects=0"});
    return DcfLines(lines);
}

// The outcome of one read, kept in three parts because they vary independently: a failed read can
// still leave the objects read before the failure, and some failures give no report line at all.
struct SReadResult
{
    // The return value of ReadObjectDictionary, not of the load, which is checked separately.
    bool ok = false;
    std::vector<std::string> objects;
    std::vector<std::string> reported;
};

// Loads the text into a new file object and reads its object dictionary, with a job of its own so
// that report lines of one case cannot leak into the next. The report handling is set before the
// load, so a line reported by the load would show up in the result too. A failed load is recorded
// as a test failure but does not stop the helper.
SReadResult ReadObjects(const std::string& text)
{
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    EXPECT_TRUE(LoadDcf(file, text));
    CObjectDictionary dictionary;
    SReadResult result;
    result.ok = file.ReadObjectDictionary(&job, dictionary, &job.running) != FALSE;
    result.objects = DescribeFileEntries(dictionary);
    result.reported = job.Reported();
    return result;
}

// The time that Now gives out. It lives outside the function because the time source is installed
// as a plain function, which has no place for a value of its own; a test sets it before it
// installs Now.
TIME64 s_now = 0;
TIME64 Now()
{
    return s_now;
}

// Makes a plain object with the members that most tests need. An empty default or value text means
// that there is none, and an entry without a value is one the writer passes over. The object is
// returned by value, so callers can refill one variable for several entries.
CObjectEntry Entry(WORD index, BYTE subIndex, const char* name, INT32 dataType, const char* access,
                   const char* defaultValue, const char* value)
{
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    entry.SetParameterName(name);
    // 7 is the CANopen object code for a plain variable; the records in these tests use 9 and the
    // arrays 8.
    entry.SetObjectType(7);
    entry.SetDataType(dataType);
    entry.SetAccessTypeFromText(access);
    entry.SetDefaultValue(defaultValue);
    // The form of the default decides how the value is written later: with the default 0x000000FB
    // the value text 251 comes out as 0x000000FB, and with the default 1 the value 1 stays
    // decimal. The data type is set before this, as the value text is converted by it.
    if (*defaultValue)
        entry.SetDisplayFormatFromText(defaultValue);
    if (*value)
        entry.SetValueFromText(value, FALSE);
    return entry;
}

// The records and objects of a small drive: 0x1008 (plain), 0x1018 (a record with sub-indexes 0
// and 1) and 0x2100.
struct SDriveRecords
{
    // Fills the records with fixed contents that the k_Drive texts below repeat in file form, so a
    // change here needs the same change there. The times are local ones, so a test that compares
    // them has to create its FixedTimeZone before this object.
    SDriveRecords()
    {
        fileInfo.SetFileName("drive.dcf");
        fileInfo.SetFileVersion(1);
        fileInfo.SetFileRevision(2);
        fileInfo.SetEDSVersion("4.0");
        fileInfo.SetCreatedBy("tester");
        fileInfo.SetModifiedBy("tester");
        // The morning and the afternoon time cover both halves of the 12-hour form in the file:
        // 9:05 becomes 09:05AM and 14:35 becomes 02:35PM. The dates are written month first,
        // 03-01-2020 for the first of March.
        const TIME64 created = Local(2020, 3, 1, 9, 5);
        const TIME64 modified = Local(2020, 3, 2, 14, 35);
        // Date and time are separate keys in the file and are set separately here, each from the
        // same time value.
        fileInfo.SetCreationDate(&created);
        fileInfo.SetCreationTime(&created);
        fileInfo.SetModificationDate(&modified);
        fileInfo.SetModificationTime(&modified);
        // One line is added here, yet a built file lists four, the last three empty.
        comments.SetLineCount(1);
        comments.AddLine("Software Version: 0x2126");
        toolInfos.SetToolVersion("1.0.0.0");
        deviceInfo.SetVendorName("maker");
        deviceInfo.SetVendorNumber(0xFB);
        deviceInfo.SetProductName("ZUNA2");
        deviceInfo.SetProductNumber(0x1234);
        deviceInfo.SetRevisionNumber(0x10000);
        deviceInfo.SetOrderCode("123456");
        // Two rates are enough to tell the keys apart: the built file names every rate it knows
        // and gives the ones not set here a 0.
        deviceInfo.SetBaudrateSupported(1000, 1);
        deviceInfo.SetBaudrateSupported(500, 1);
        deviceInfo.SetSimpleBootUpSlave(1);
        deviceInfo.SetGranularity(8);
        deviceInfo.SetNrOfRXPDO(4);
        deviceInfo.SetNrOfTXPDO(4);
        deviceInfo.SetLssSupported(1);
        dummyUsage.SetDummy0002(1);
        dummyUsage.SetDummy0007(1);
        commissioning.SetNodeId(5);
        commissioning.SetNodeName("axis");
        commissioning.SetBaudrate(1000);
        commissioning.SetNetworkName("net");

        // The default is empty, so a built file has no DefaultValue key for this object while its
        // value is still written.
        CObjectEntry name = Entry(0x1008, 0, "Manufacturer Device Name", CObjectEntry::DT_VISIBLE_STRING, "const", "",
                                  "ZUNA2");
        dictionary.AddEntry(&name);
        CStructuredObjectEntry identity;
        identity.SetIndex(0x1018);
        identity.SetParameterName("Identity Object");
        identity.SetObjectType(9);
        // The children are 0 and 1, so the record is written with SubNumber=2: the number counts
        // the sub-objects including sub-index 0, whereas the value of sub-index 0 is 1.
        CObjectEntry count = Entry(0x1018, 0, "Number of Entries", CObjectEntry::DT_UNSIGNED8, "ro", "1", "1");
        CObjectEntry vendor = Entry(0x1018, 1, "Vendor ID", CObjectEntry::DT_UNSIGNED32, "ro", "0x000000FB", "251");
        identity.AddChild(&count);
        identity.AddChild(&vendor);
        dictionary.AddEntry(&identity);
        // This object fills the optional keys too: both limits, the mapping and the flags. With
        // 0x1018, 0x1008 and 0x2100 in the dictionary, each of the three object lists of a built
        // file gets exactly one entry.
        CObjectEntry parameter = Entry(0x2100, 0, "Manufacturer Parameter", CObjectEntry::DT_UNSIGNED16, "rw",
                                       "0x0010", "0x0020");
        parameter.SetLowLimit("0x0000");
        parameter.SetHighLimit("0x00FF");
        parameter.SetPdoMapping(1);
        parameter.SetObjFlagsText("1");
        dictionary.AddEntry(&parameter);
    }

    CFileInfo fileInfo;
    CComments comments;
    CToolInfos toolInfos;
    CDeviceInfo deviceInfo;
    CDummyUsage dummyUsage;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
};

// The head of a built file, before its first section. Its star rows are 65 characters long, those
// of k_ObjectDictionaryBanner 66; since the texts are compared byte for byte, the two cannot share
// one row.
const std::string k_Banner = DcfLines({
    ";" + std::string(65, '*'),
    "; CANopen Device Configuration File",
    "; Written by ZunaPCmd from a device's object dictionary.",
    "; Keys and sections as CiA 306 lays them out.",
    ";" + std::string(65, '*'),
    "",
});

// The header sections that BuildFile writes for SDriveRecords.
const std::string k_DriveHeader = DcfLines({
    "[FileInfo]",
    "FileName=drive.dcf",
    "FileVersion=1",
    "FileRevision=2",
    "Description=Device Configuration File",
    "EDSVersion=4.0",
    "CreationTime=09:05AM",
    "CreationDate=03-01-2020",
    "CreatedBy=tester",
    "ModificationTime=02:35PM",
    "ModificationDate=03-02-2020",
    "ModifiedBy=tester",
    "",
    "[ToolInfos]",
    "ToolVersion=1.0.0.0",
    "",
    "[Comments]",
    "Lines=4",
    "Line1=Software Version: 0x2126",
    "Line2=",
    "Line3=",
    "Line4=",
    "",
});
// The section as BuildFile writes it: vendor, product and revision numbers as hexadecimal with
// eight digits, the counts and switches in decimal. A key is written for each rate even when it is
// not supported, which the reader relies on, since it stops at the first missing key.
const std::string k_DriveDeviceInfo = DcfLines({
    "[DeviceInfo]",
    "VendorName=maker",
    "VendorNumber=0x000000FB",
    "ProductName=ZUNA2",
    "ProductNumber=0x00001234",
    "RevisionNumber=0x00010000",
    "OrderCode=123456",
    "BaudRate_1000=1",
    "BaudRate_800=0",
    "BaudRate_500=1",
    "BaudRate_250=0",
    "BaudRate_125=0",
    "BaudRate_50=0",
    "BaudRate_20=0",
    "BaudRate_10=0",
    "SimpleBootUpMaster=0",
    "SimpleBootUpSlave=1",
    "Granularity=8",
    "DynamicChannelsSupported=0",
    "GroupMessaging=0",
    "NrOfRXPDO=4",
    "NrOfTXPDO=4",
    "LSS_Supported=1",
    "",
});
// The section name has a single m after the o, as CiA 306 spells it. Texts in these tests that are
// meant to be found as this section must use the same spelling.
const std::string k_DriveCommissioning = DcfLines({
    "[DeviceComissioning]",
    "NodeID=5",
    "NodeName=axis",
    "Baudrate=1000",
    "NetNumber=0",
    "NetworkName=net",
    "CANopenManager=0",
    "LSS_SerialNumber=0",
    "",
});
// Stands between the header sections and the object lists of a built file, with an empty line
// after it.
const std::string k_ObjectDictionaryBanner = DcfLines({
    ";" + std::string(66, '*'),
    "; Object Dictionary",
    ";" + std::string(66, '*'),
    "",
});
} // namespace

// ---- loading and storing ----------------------------------------------------------------------

TEST(DcfParameterFile, TextsThatDoNotParseReportTheParserAndThePath)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* error;
    };
    // The position in the message is that of the unexpected line end. The third line has 13
    // characters with its two leading blanks, so its end is found in column 14. The last case
    // fails in another way, a key before any section, and its message has no position.
    const Case cases[] = {
        {"a syntax error", "[1000]\r\nParameterName=Device Type\r\n  broken line\r\n",
         "New Line detected! (Line 3/Column 14)"},
        // Lines ending in LF alone are counted as those ending in CR LF.
        {"a syntax error in an LF-only file", "[1000]\nParameterName=Device Type\n  broken line\n",
         "New Line detected! (Line 3/Column 14)"},
        {"text before the first section", "key=1\r\n[1000]\r\n", "Failed Parsing File"},
    };
    CTemporaryFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Path("template.dcf");
        WriteDiskFile(path, c.text);
        CTestJob job;
        CDcfParameterFile file;
        file.SetReportHandling(&job.report);
        // Message boxes are captured so that the test can show that a failed load speaks through
        // the report only.
        MessageCapture messages;
        EXPECT_FALSE(file.Load(&job, path, &job.running));
        EXPECT_EQ(job.Reported(), std::vector<std::string>{"file 1 " + path + " " + c.error});
        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_EQ(job.StatusTexts(), std::vector<std::string>{"Loading File"});
        // The part read before the error stays as the model.
        ASSERT_NE(file.GetModel(), nullptr);
    }
}

// The file object is used before any Load or BuildFile, so it has no model. Each reader and writer
// has to notice that by itself, return FALSE and leave its arguments alone.
TEST(DcfParameterFile, OperationsWithoutAModelFail)
{
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    CMemFile memory;
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    CDeviceInfo deviceInfo;
    CComments comments;
    CDummyUsage dummyUsage;
    CObjectDictionary dictionary;
    // One variable stands for all four version numbers; whichever of them were written, the 7
    // would be gone.
    WORD version = 7;
    EXPECT_FALSE(file.StoreToMemFile(&job, memory, &job.running));
    EXPECT_FALSE(file.ReadFileInfo(&job, fileInfo, &job.running));
    EXPECT_FALSE(file.WriteFileInfo(&job, fileInfo, &job.running));
    EXPECT_FALSE(file.ReadToolInfos(&job, toolInfos, &job.running));
    EXPECT_FALSE(file.WriteToolInfos(&job, toolInfos, &job.running));
    EXPECT_FALSE(file.ReadDeviceCommissioning(&job, commissioning, &job.running));
    EXPECT_FALSE(file.WriteDeviceCommissioning(&job, commissioning, &job.running));
    EXPECT_FALSE(file.ReadDeviceInfo(&job, deviceInfo, &job.running));
    EXPECT_FALSE(file.ReadComments(&job, comments, &job.running));
    EXPECT_FALSE(file.ReadDummyUsage(&job, dummyUsage, &job.running));
    EXPECT_FALSE(file.ReadVersionInfo(&version, &version, &version, &version));
    EXPECT_EQ(version, 7);
    EXPECT_FALSE(file.ReadObjectDictionary(&job, dictionary, &job.running));
    // This check has to come before the next call: the readers and writers so far fail silently,
    // while writing the dictionary reports its failure. That step starts by expanding the compact
    // objects, and it is this part that fails and gives the line. The entry fields in the line are
    // empty because no entry has been reached yet.
    EXPECT_TRUE(job.Reported().empty());
    EXPECT_FALSE(file.WriteObjectDictionary(&job, dictionary, &job.running));
    EXPECT_EQ(job.Reported(),
              std::vector<std::string>{"object 3    []  Failed Extracting Compact Objects!"});
    EXPECT_EQ(memory.GetLength(), 0u);

    // The title, extension and text format belong to the kind of file, so they are available
    // without a model.
    std::string title, extension;
    file.GetFormatInfo(&title, &extension);
    EXPECT_EQ(title, "Device Configuration File");
    EXPECT_EQ(extension, "dcf");
    EXPECT_EQ(file.GetTextFormat(), 1);
}

// ---- reading objects --------------------------------------------------------------------------

TEST(DcfParameterFile, RecordsAreReadByProbingTheirSubObjectSections)
{
    // SubNumber counts the sub-objects that exist and is not the highest sub-index. The reader
    // tries sub-index after sub-index until it has found that many: with 2 announced it takes
    // sub0, passes over sub1, which has no name, and ends with sub2.
    const std::string record = DcfLines({
        "[1018]", "SubNumber=2", "ParameterName=Identity Object", "ObjectType=0x9",
        "[1018sub0]", "ParameterName=Number of Entries", "DataType=0x0005", "DefaultValue=2",
        // A section without ParameterName counts as missing.
        "[1018sub1]", "DataType=0x0007",
        "[1018sub2]", "ParameterName=Product Code", "DataType=0x0007", "DefaultValue=0x00001234",
        "ParameterValue=0x00002345",
    });
    SReadResult gap = ReadObjects(OptionalList({"0x1018"}) + record);
    EXPECT_TRUE(gap.ok);
    const std::vector<std::string> expected = {
        "1018 Identity Object (9)",
        "  1018sub0 Number of Entries|5|ro|2|0|0|-",
        "  1018sub2 Product Code|7|ro|0x00001234|0|0|0x00002345",
    };
    EXPECT_EQ(gap.objects, expected);
    EXPECT_TRUE(gap.reported.empty());

    // One more announced than there are: the record fails once sub-index 255 has been probed.
    std::string tooMany = record;
    // Both texts are 11 characters long, so the rest of the template is unchanged. Three
    // sub-objects are now announced and two can be found; the report then names the record without
    // a sub-index, since no single sub-object is at fault, and the record does not reach the
    // dictionary.
    tooMany.replace(tooMany.find("SubNumber=2"), 11, "SubNumber=3");
    SReadResult missing = ReadObjects(OptionalList({"0x1018"}) + tooMany);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.objects.empty());
    EXPECT_EQ(missing.reported,
              std::vector<std::string>{"object 4 0x1018  Identity Object []  Failed Reading Parameter!"});

    // The probing reaches sub-index 255.
    std::string last = record;
    // Sub-indexes in section names are hexadecimal, so subFF is 255, the highest one. The count of
    // 2 is met only by the very last attempt.
    last.replace(last.find("[1018sub2]"), 10, "[1018subFF]");
    SReadResult highest = ReadObjects(OptionalList({"0x1018"}) + last);
    EXPECT_TRUE(highest.ok);
    EXPECT_EQ(highest.objects, (std::vector<std::string>{"1018 Identity Object (9)",
                                                         "  1018sub0 Number of Entries|5|ro|2|0|0|-",
                                                         "  1018subFF Product Code|7|ro|0x00001234|0|0|0x00002345"}));

    // A sub-object that cannot be read names itself.
    std::string badValue = record;
    // The text no longer converts to the data type 7. Unlike the missing sub-object above, this
    // failure belongs to one sub-index, so the report carries 0x02 and the name of that
    // sub-object.
    badValue.replace(badValue.find("0x00002345"), 10, "many");
    SReadResult bad = ReadObjects(OptionalList({"0x1018"}) + badValue);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.reported,
              std::vector<std::string>{"object 4 0x1018 0x02 Product Code [] 0x00000000 Failed Reading Parameter!"});
}

// A compact array has no sub-object sections: the reader makes the entries from the one section.
// CompactSubObj counts sub-index 0 too, so 4 gives sub-index 0 with the default 3 and three
// elements named after the array with their number. Type, access, default and flags are passed on
// to the elements, while sub-index 0 is an unsigned 8-bit value that can only be read.
TEST(DcfParameterFile, CompactArraysBecomeTheirSubEntries)
{
    const std::string lists = OptionalList({"0x1600", "0x1601"});
    SReadResult read = ReadObjects(lists + DcfLines({
                                               "[1600]",
                                               "CompactSubObj=4",
                                               "ParameterName=Receive PDO Mapping",
                                               "ObjectType=0x8",
                                               "DataType=0x0007",
                                               "AccessType=rw",
                                               "DefaultValue=0x00000000",
                                               "PDOMapping=0",
                                               "ObjFlags=1",
                                               "[1601]",
                                               "CompactSubObj=0",
                                               "ParameterName=Empty",
                                               "AccessType=nonsense",
                                           }));
    EXPECT_TRUE(read.ok);
    // The second array has the count 0. It still gets its sub-index 0, whose default is the count
    // less one, here -1. Its unknown access type does no harm, and its object type falls back to 7
    // because the key is missing.
    const std::vector<std::string> expected = {
        "1600 Receive PDO Mapping (8)",
        "  1600sub0 Internal Number of Entries|5|ro|3|0|0|-",
        "  1600sub1 Receive PDO Mapping 1|7|rw|0x00000000|0|1|-",
        "  1600sub2 Receive PDO Mapping 2|7|rw|0x00000000|0|1|-",
        "  1600sub3 Receive PDO Mapping 3|7|rw|0x00000000|0|1|-",
        "1601 Empty (7)",
        "  1601sub0 Internal Number of Entries|5|ro|-1|0|0|-",
    };
    EXPECT_EQ(read.objects, expected);
    EXPECT_TRUE(read.reported.empty());
}

// The expected texts list, after the name, the data type, access, default, mapping, flags and
// value, with a dash for no value. So "P|6|rw||1|2|16" is type 6, read and write, without a
// default, mappable, flags 2 and value 16.
TEST(DcfParameterFile, PlainObjectKeysTheirDefaultsAndTheirFailures)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> keys; // of [2000]
        bool ok;
        const char* object;
        const char* reported;
    };
    // Only the name is required: without the other keys the type is 0, the access ro, and mapping
    // and flags are 0. The value 16 stays decimal without a default but is shown as 0x0010 beside
    // the default 0x0010. An unknown access type fails a plain object, whereas a compact array
    // accepts it.
    const Case cases[] = {
        {"only a name", {"ParameterName=Plain"}, true, "2000sub0 Plain|0|ro||0|0|-", nullptr},
        {"access in upper case, flags and mapping",
         {"ParameterName=P", "DataType=6", "AccessType=RW", "PDOMapping=1", "ObjFlags=0x2",
          "ParameterValue=16"},
         true, "2000sub0 P|6|rw||1|2|16", nullptr},
        {"the default value's form decides the value's",
         {"ParameterName=P", "DataType=0x0006", "DefaultValue=0x0010", "ParameterValue=16"}, true,
         "2000sub0 P|6|ro|0x0010|0|0|0x0010", nullptr},
        {"an empty value is no value", {"ParameterName=P", "DataType=0x0006", "ParameterValue="}, true,
         "2000sub0 P|6|ro||0|0|-", nullptr},
        {"no name", {"DataType=0x0006"}, false, nullptr,
         "object 4 0x2000 0x00  [] 0x00000000 Failed Reading Parameter!"},
        {"an unknown access type", {"ParameterName=P", "AccessType=rx"}, false, nullptr,
         "object 4 0x2000 0x00 P [] 0x00000000 Failed Reading Parameter!"},
        // No value text in the report of a read.
        {"a value that does not convert", {"ParameterName=P", "DataType=0x0006", "ParameterValue=abc"}, false,
         nullptr, "object 4 0x2000 0x00 P [] 0x00000000 Failed Reading Parameter!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {"[2000]"};
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        // The capture starts before the read so that a message box from a failed conversion would
        // be seen.
        MessageCapture messages;
        // The object is listed as a manufacturer object, and the other two lists are present but
        // empty, so the outcome depends on the keys of [2000] alone.
        const SReadResult read = ReadObjects(DcfLines({"[MandatoryObjects]", "SupportedObjects=0", "[OptionalObjects]",
                                                       "SupportedObjects=0", "[ManufacturerObjects]",
                                                       "SupportedObjects=1", "1=0x2000"}) +
                                             DcfLines(lines));
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.objects, c.object ? std::vector<std::string>{c.object} : std::vector<std::string>{});
        EXPECT_EQ(read.reported, c.reported ? std::vector<std::string>{c.reported} : std::vector<std::string>{});
        // Values read from a file convert without message boxes.
        EXPECT_TRUE(messages.Shown().empty());
    }
}

TEST(DcfParameterFile, ObjectListsTheirKeysAndTheirFailures)
{
    // These three sections are added behind the lists of each case, so a case chooses only what is
    // listed. An index listed without being one of them, such as 0x1018, has no section.
    const std::string objects = DcfLines({"[1000]", "ParameterName=Device Type", "[1001]", "ParameterName=Error",
                                          "[2000]", "ParameterName=Own"});
    struct Case
    {
        const char* what;
        std::vector<std::string> lists;
        bool ok;
        // The indexes in the order in which they were read, including those read before a failure.
        std::vector<std::string> indexes;
        std::vector<std::string> reported;
    };
    // One object listed 10,000 times over.
    std::vector<std::string> often = {"[MandatoryObjects]", "SupportedObjects=0", "[OptionalObjects]",
                                      "SupportedObjects=10000"};
    // The same index is repeated under 10,000 different keys and once more in the last list; the
    // dictionary must still hold one object.
    for (int n = 1; n <= 10000; ++n)
        often.push_back(FormatString("%d=0x2000", n));
    often.insert(often.end(), {"[ManufacturerObjects]", "SupportedObjects=1", "1=0x2000"});
    // The lists are read in a fixed order, mandatory, optional, manufacturer, wherever they stand
    // in the file. In the first case that gives 1000, then 2000 from the optional list, then 1001;
    // the 2000 in the manufacturer list has been read by then. The count 4294967295 is the largest
    // 32-bit value, so a walk that tried each announced key would take far too long. Cut to 16
    // bits, 0x11000 would become 0x1000 and pass as a repeated entry, which is why such an index
    // has to fail instead.
    const Case cases[] = {
        // Every index is read where it is first listed, and once only: listed again, in its own
        // list or another, it is passed over. A gap in the keys is skipped.
        {"lists in any order",
         {"[ManufacturerObjects]", "SupportedObjects=3", "1=0x1001", "2=0x2000", "[OptionalObjects]",
          "SupportedObjects=3", "1=0x2000", "3=0x2000", "[MandatoryObjects]", "SupportedObjects=1", "1=0x1000"},
         true, {"1000", "2000", "1001"}, {}},
        {"an object listed 10,000 times", often, true, {"2000"}, {}},
        {"a count far beyond the keys",
         {"[MandatoryObjects]", "SupportedObjects=4294967295", "1=0x1000", "[OptionalObjects]", "SupportedObjects=0",
          "[ManufacturerObjects]", "SupportedObjects=0"},
         true, {"1000"}, {}},
        {"a listed object without its section",
         {"[MandatoryObjects]", "SupportedObjects=2", "1=0x1000", "2=0x1018", "[OptionalObjects]",
          "SupportedObjects=1", "1=0x1001", "[ManufacturerObjects]", "SupportedObjects=0"},
         false, {"1000"}, {"object 4 0x1018   []  Object 0x1018 listed in [MandatoryObjects] has no section"}},
        // A key that gives no 16-bit index is no missing key: the list fails on it, with a
        // report line, and the objects listed after it are not read.
        {"an index beyond 0xFFFF",
         {"[MandatoryObjects]", "SupportedObjects=3", "1=0x1000", "2=0x11000", "3=0x1001", "[OptionalObjects]",
          "SupportedObjects=0", "[ManufacturerObjects]", "SupportedObjects=0"},
         false, {"1000"},
         {"object 4    []  Index 0x11000 listed in [MandatoryObjects] is no object index (0x0000 to 0xFFFF)"}},
        {"an index beyond 0xFFFF in decimal, in the last list",
         {"[MandatoryObjects]", "SupportedObjects=1", "1=0x1000", "[OptionalObjects]", "SupportedObjects=0",
          "[ManufacturerObjects]", "SupportedObjects=2", "1=65536", "2=0x2000"},
         false, {"1000"},
         {"object 4    []  Index 65536 listed in [ManufacturerObjects] is no object index (0x0000 to 0xFFFF)"}},
        {"an index that is no number",
         {"[MandatoryObjects]", "SupportedObjects=1", "1=0x1000", "[OptionalObjects]", "SupportedObjects=1",
          "1=0x10G0", "[ManufacturerObjects]", "SupportedObjects=1", "1=0x2000"},
         false, {"1000"},
         {"object 4    []  Index 0x10G0 listed in [OptionalObjects] is no object index (0x0000 to 0xFFFF)"}},
        {"the highest index",
         {"[MandatoryObjects]", "SupportedObjects=1", "1=0xFFFF", "[OptionalObjects]", "SupportedObjects=0",
          "[ManufacturerObjects]", "SupportedObjects=0", "[FFFF]", "ParameterName=Last"},
         true, {"FFFF"}, {}},
        {"a list without SupportedObjects",
         {"[MandatoryObjects]", "SupportedObjects=1", "1=0x1000", "[OptionalObjects]", "1=0x1001",
          "[ManufacturerObjects]", "SupportedObjects=0"},
         false, {"1000"}, {}},
        {"a missing list", {"[MandatoryObjects]", "SupportedObjects=1", "1=0x1000"}, false, {"1000"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SReadResult read = ReadObjects(DcfLines(c.lists) + objects);
        EXPECT_EQ(read.ok, c.ok);
        std::vector<std::string> indexes;
        // The first four characters are the index. This works because the sections used here are
        // plain objects; the sub-entries of a record or array would be further lines that begin
        // with blanks.
        for (const std::string& object : read.objects)
            indexes.push_back(object.substr(0, 4));
        EXPECT_EQ(indexes, c.indexes);
        // A missing list or a missing SupportedObjects key fails the read without a report line,
        // so for those two cases an empty list is expected here.
        EXPECT_EQ(read.reported, c.reported);
    }
}

// Small files as other tools write them: lines ending in LF alone, a last line without end,
// BOOLEAN values as numbers; and a listed object without a section, which fails the list with a
// report line that names it and its list.
TEST(DcfParameterFile, FilesOfOtherToolsTheirLineEndsAndBooleanValues)
{
    // Written with LF line ends by hand, since the sections built by DcfLines end in CR LF.
    const std::string lists =
        "[MandatoryObjects]\nSupportedObjects=0\n[OptionalObjects]\nSupportedObjects=0\n"
        "[ManufacturerObjects]\nSupportedObjects=1\n1=0x2000\n";
    // Gives a complete file with one BOOLEAN object, so that the value text is the only thing that
    // differs between the BOOLEAN cases.
    const auto boolean = [&](const char* value) {
        return lists + "[2000]\nParameterName=Flag\nDataType=0x0001\nParameterValue=" + value + "\n";
    };
    const char* name = "2000sub0 Name|9|ro||0|0|ZUNA2";
    const std::string nameObject = "[2000]\nParameterName=Name\nDataType=0x0009\nParameterValue=ZUNA2\n";
    const std::string failedFlag = "object 4 0x2000 0x00 Flag [] 0x00000000 Failed Reading Parameter!";
    struct Case
    {
        const char* what;
        std::string text;
        bool ok;
        std::vector<std::string> objects;
        std::vector<std::string> reported;
    };
    // The same object is read behind three different first lines, a section, a comment and an
    // empty line, so the line ends must be recognised whatever the file begins with. For BOOLEAN
    // values 1, 0x01 and true all become TRUE and 0 becomes FALSE; 2 and yes are refused and not
    // taken as true.
    const Case cases[] = {
        {"LF line ends, beginning with a section", lists + nameObject, true, {name}, {}},
        {"LF line ends, beginning with a comment", ";written elsewhere\n" + lists + nameObject, true, {name}, {}},
        {"LF line ends, beginning with an empty line", "\n" + lists + nameObject, true, {name}, {}},
        {"a last line without end", lists + "[2000]\nParameterName=Name\nDataType=0x0009\nParameterValue=ZUNA2",
         true, {name}, {}},
        {"BOOLEAN 1", boolean("1"), true, {"2000sub0 Flag|1|ro||0|0|TRUE"}, {}},
        {"BOOLEAN 0", boolean("0"), true, {"2000sub0 Flag|1|ro||0|0|FALSE"}, {}},
        {"BOOLEAN 0x01", boolean("0x01"), true, {"2000sub0 Flag|1|ro||0|0|TRUE"}, {}},
        {"BOOLEAN true", boolean("true"), true, {"2000sub0 Flag|1|ro||0|0|TRUE"}, {}},
        {"BOOLEAN 2", boolean("2"), false, {}, {failedFlag}},
        {"BOOLEAN yes", boolean("yes"), false, {}, {failedFlag}},
        // The objects listed after it are not read.
        {"a listed object without its section",
         "[MandatoryObjects]\nSupportedObjects=0\n[OptionalObjects]\nSupportedObjects=2\n1=0x6505\n2=0x2000\n"
         "[ManufacturerObjects]\nSupportedObjects=0\n" + nameObject,
         false, {}, {"object 4 0x6505   []  Object 0x6505 listed in [OptionalObjects] has no section"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SReadResult read = ReadObjects(c.text);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.objects, c.objects);
        EXPECT_EQ(read.reported, c.reported);
    }

    // Written back, a BOOLEAN is "TRUE" or "FALSE", and every line ends in CR LF.
    CDcfParameterFile file;
    // Loaded from a text with LF ends and the value 1, so both the changed value and the changed
    // line ends come from the write and the store.
    ASSERT_TRUE(LoadDcf(file, boolean("1")));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, &k_Running));
    std::string expected = boolean("TRUE");
    // Turns the LF text into the expected CR LF text. After the insertion the LF stands one place
    // further on, so the search goes on two places after the old position; starting any earlier
    // would find the same LF again and never end.
    for (size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 2))
        expected.insert(at, "\r");
    EXPECT_EQ(DcfBytes(file), expected);
}

TEST(DcfParameterFile, ReadingReportsItsProgressAndStopsWhereTheRunFlagIsCleared)
{
    // Five objects in lists of two, two and one. Where the reading stops inside or between these
    // lists decides what it returns.
    const std::string text =
        DcfLines({"[MandatoryObjects]", "SupportedObjects=2", "1=0x1000", "2=0x1001", "[OptionalObjects]",
                  "SupportedObjects=2", "1=0x1008", "2=0x1009", "[ManufacturerObjects]", "SupportedObjects=1",
                  "1=0x2000", "[1000]", "ParameterName=a", "[1001]", "ParameterName=b", "[1008]", "ParameterName=c",
                  "[1009]", "ParameterName=d", "[2000]", "ParameterName=e"});
    struct Case
    {
        DWORD stopAt; // the progress position after which the job clears its run flag (0: never)
        bool ok;
        size_t objects;
    };
    // Position 1 is reached after the first of two objects, so the list is incomplete and the read
    // fails. Position 2 completes the first list; the stop is then noticed before the next list
    // and counts as success with two objects. At position 5 there is nothing left to stop. A
    // caller therefore cannot take success as proof that the whole dictionary was read.
    const Case cases[] = {
        {0, true, 5},
        {1, false, 1}, // inside the first list: the list fails
        {2, true, 2},  // between two lists: what was read so far
        {5, true, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stopAt);
        CTestJob job;
        job.ResetProgress();
        // The total has to match the number of objects: with 5 steps on a window scale of 1000,
        // each object moves the display by 200, which gives the 200 to 1000 expected below.
        job.AddProgressTotal(5);
        job.stopAtProgress = c.stopAt;
        CDcfParameterFile file;
        ASSERT_TRUE(LoadDcf(file, text, &job));
        CObjectDictionary dictionary;
        EXPECT_EQ(file.ReadObjectDictionary(&job, dictionary, &job.running) != FALSE, c.ok);
        EXPECT_EQ(DescribeFileEntries(dictionary).size(), c.objects);
        // Positions and status texts are compared only for the run that is not stopped.
        if (c.stopAt == 0)
        {
            EXPECT_EQ(job.positions, (std::vector<DWORD>{1, 2, 3, 4, 5}));
            EXPECT_EQ(job.StatusTexts(),
                      (std::vector<std::string>{"Loading File", "Reading ObjectDictionary from File"}));
            EXPECT_EQ(job.window.progress, (std::vector<DWORD>{200, 400, 600, 800, 1000}));
        }
    }
}

// ---- writing values ---------------------------------------------------------------------------

TEST(DcfParameterFile, WritingValuesExpandsCompactObjectsInPlace)
{
    // The template has a compact array in the middle, followed by a plain object with a comment
    // and an unrelated section. These show that the expansion takes the place of the compact
    // section and leaves the rest where it was.
    const std::string before = DcfLines({";template", "[OptionalObjects]", "SupportedObjects=2", "1=0x1600",
                                         "2=0x6040", "", "[1600]", "CompactSubObj=3",
                                         "ParameterName=Receive PDO Mapping", "ObjectType=0x8", "DataType=0x0007",
                                         "AccessType=rw", "DefaultValue=0x00000000", "PDOMapping=0", "",
                                         "[6040]", "ParameterName=Controlword", "DataType=0x0006",
                                         "DefaultValue=0x0000", "ParameterValue=0x0000", "; kept", "", "[Tail]",
                                         "Other=1"});
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    ASSERT_TRUE(LoadDcf(file, before));
    CObjectDictionary dictionary;
    CStructuredObjectEntry mapping;
    // The structure carries its index but neither a name nor a type: the writer uses the
    // dictionary to find the sections and to get the values, while names and types come from the
    // template.
    mapping.SetIndex(0x1600);
    // One variable is filled again for each child and for the objects after it. That works because
    // AddChild and AddEntry keep the state the entry has at the call, as the different values in
    // the expected text show.
    CObjectEntry entry = Entry(0x1600, 0, "Count", CObjectEntry::DT_UNSIGNED8, "rw", "0x00", "2");
    mapping.AddChild(&entry);
    entry = Entry(0x1600, 1, "First", CObjectEntry::DT_UNSIGNED32, "rw", "0x00000000", "0x60400010");
    mapping.AddChild(&entry);
    entry = Entry(0x1600, 2, "Second", CObjectEntry::DT_UNSIGNED32, "rw", "0", "1");
    mapping.AddChild(&entry);
    dictionary.AddEntry(&mapping);
    entry = Entry(0x6040, 0, "Controlword", CObjectEntry::DT_UNSIGNED16, "rw", "0x0000", "0x000F");
    dictionary.AddEntry(&entry);
    // Without a value the section stays as it is.
    entry = Entry(0x6040, 0, "Controlword", CObjectEntry::DT_UNSIGNED16, "rw", "0x0000", "");
    dictionary.AddEntry(&entry);

    EXPECT_TRUE(file.WriteObjectDictionary(&job, dictionary, &job.running));
    EXPECT_TRUE(job.Reported().empty());
    // CompactSubObj=3 becomes SubNumber=3 with the sections sub0 to sub2, and sub-index 0 gets the
    // default 2, the count without itself. The names First and Second do not appear, the
    // template's name with a number does. The value form follows the dictionary entry: 2 beside
    // the default 0x00 is written as 0x02, while 1 beside the default 0 stays 1.
    const std::string expanded = DcfLines({";template", "[OptionalObjects]", "SupportedObjects=2", "1=0x1600",
                                           "2=0x6040", "", "[1600]", "SubNumber=3",
                                           "ParameterName=Receive PDO Mapping", "ObjectType=8", "",
                                           "[1600sub0]", "ParameterName=Internal Object Number of Entries",
                                           "ObjectType=7", "DataType=0x0005", "AccessType=ro", "DefaultValue=2",
                                           "PDOMapping=0", "ParameterValue=0x02", "", "[1600sub1]",
                                           "ParameterName=Receive PDO Mapping 1", "ObjectType=7",
                                           "DataType=0x0007", "AccessType=rw", "DefaultValue=0x00000000",
                                           "PDOMapping=0", "ParameterValue=0x60400010", "", "[1600sub2]",
                                           "ParameterName=Receive PDO Mapping 2", "ObjectType=7",
                                           "DataType=0x0007", "AccessType=rw", "DefaultValue=0x00000000",
                                           "PDOMapping=0", "ParameterValue=1", "", "[6040]",
                                           "ParameterName=Controlword", "DataType=0x0006", "DefaultValue=0x0000",
                                           "ParameterValue=0x000F", "; kept", "", "[Tail]", "Other=1"});
    EXPECT_EQ(DcfBytes(file), expanded);

    // A second write finds nothing compact and only replaces values.
    EXPECT_TRUE(file.WriteObjectDictionary(&job, dictionary, &job.running));
    // Writing is repeatable: the sections made by the first write are found by the second one, so
    // no key or section is added again.
    EXPECT_EQ(DcfBytes(file), expanded);
    EXPECT_EQ(job.StatusTexts(),
              (std::vector<std::string>{"Writing ObjectDictionary to File", "Writing ObjectDictionary to File"}));
}

// A value of sub-index 0 goes into the section of that sub-object when the template has one,
// whatever the case of its name and wherever it stands (also one just made from a compact
// array), and into the object's section otherwise.
TEST(DcfParameterFile, SubIndexZeroValuesGoIntoTheirSubObjectSectionWhereThereIsOne)
{
    CDcfParameterFile file;
    // Each object is one situation: 2000 has no section for sub-index 0, 2001 has one in capital
    // letters, that of 2002 stands behind another section, and 2003 gets one only when its compact
    // array is expanded. The expansion therefore has to come before the values are placed.
    ASSERT_TRUE(LoadDcf(file, DcfLines({"[2000]", "ParameterName=Plain", "DataType=0x0006", "[2001]", "SubNumber=1",
                                        "[2001SUB0]", "ParameterName=Upper", "DataType=0x0005", "[2002]",
                                        "ParameterName=Far", "DataType=0x0006", "[2003]", "CompactSubObj=1",
                                        "ParameterName=C", "ObjectType=0x8", "DataType=0x0005", "[Z]",
                                        "[2002sub0]", "ParameterName=Far", "DataType=0x0006"})));
    CObjectDictionary dictionary;
    // The types decide the width of the written values: 16-bit ones get four hexadecimal digits
    // and 8-bit ones two. They match the DataType of the section that receives the value.
    const WORD types[] = {CObjectEntry::DT_UNSIGNED16, CObjectEntry::DT_UNSIGNED8, CObjectEntry::DT_UNSIGNED16,
                          CObjectEntry::DT_UNSIGNED8};
    for (WORD i = 0; i < 4; ++i)
    {
        // The values run from 11 to 14, so each one shows where its entry went: 0x000B in [2000],
        // 0x0C in [2001SUB0], 0x000D in [2002sub0] and 0x0E in the new [2003sub0].
        CObjectEntry entry =
            Entry(static_cast<WORD>(0x2000 + i), 0, "V", types[i], "rw", "", std::to_string(11 + i).c_str());
        dictionary.AddEntry(&entry);
    }
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    EXPECT_EQ(DcfBytes(file),
              DcfLines({"[2000]", "ParameterName=Plain", "DataType=0x0006", "ParameterValue=0x000B", "[2001]",
                        "SubNumber=1", "[2001SUB0]", "ParameterName=Upper", "DataType=0x0005", "ParameterValue=0x0C",
                        "[2002]", "ParameterName=Far", "DataType=0x0006", "[2003]", "SubNumber=1",
                        "ParameterName=C", "ObjectType=8", "", "[2003sub0]",
                        "ParameterName=Internal Object Number of Entries", "ObjectType=7", "DataType=0x0005",
                        "AccessType=ro", "DefaultValue=0", "PDOMapping=0", "ParameterValue=0x0E", "", "[Z]",
                        "[2002sub0]", "ParameterName=Far", "DataType=0x0006", "ParameterValue=0x000D"}));
}

TEST(DcfParameterFile, ValuesWithoutTheirSectionAndCompactObjectsThatCannotExpand)
{
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    ASSERT_TRUE(LoadDcf(file, DcfLines({"[2000]", "ParameterName=Here"})));
    CObjectDictionary dictionary;
    // There is no section for 0x2001. The writer does not create object sections, so a value
    // without one is a failure and not an addition.
    CObjectEntry entry = Entry(0x2001, 0, "Elsewhere", CObjectEntry::DT_UNSIGNED16, "rw", "", "7");
    dictionary.AddEntry(&entry);
    // This entry has no section either, but it must not add a second report line, as the walk has
    // ended by then.
    entry = Entry(0x2000, 3, "Sub", CObjectEntry::DT_UNSIGNED16, "rw", "", "7");
    dictionary.AddEntry(&entry);
    EXPECT_FALSE(file.WriteObjectDictionary(&job, dictionary, &job.running));
    // The first failure stops the walk at the next entry; the value goes into the report.
    EXPECT_EQ(job.Reported(), std::vector<std::string>{"object 3 0x2001 0x00 Elsewhere [0x0007] 0x00000000 Internal Error!"});

    // A compact object that is the first section, behind a comment, has no section before it.
    CTestJob second;
    // The expansion inserts the new sections behind the section that comes before the compact one.
    // Here only a comment comes before it, so there is no place for them, and the write fails even
    // though the dictionary is empty.
    CDcfParameterFile first;
    first.SetReportHandling(&second.report);
    ASSERT_TRUE(LoadDcf(first, DcfLines({";head", "[1600]", "CompactSubObj=2", "ParameterName=M", "ObjectType=8"})));
    CObjectDictionary none;
    EXPECT_FALSE(first.WriteObjectDictionary(&second, none, &second.running));
    EXPECT_EQ(second.Reported(), std::vector<std::string>{"object 3    []  Failed Extracting Compact Objects!"});
    // Without ObjectType the section is kept.
    CDcfParameterFile untyped;
    // A section stands before this one, so the missing ObjectType is the only obstacle. The text
    // must come back unchanged: an expansion that fails must not leave half of its work in the
    // file.
    ASSERT_TRUE(LoadDcf(untyped, DcfLines({"[A]", "[1600]", "CompactSubObj=2", "ParameterName=M"})));
    EXPECT_FALSE(untyped.WriteObjectDictionary(nullptr, none, nullptr));
    EXPECT_EQ(DcfBytes(untyped), DcfLines({"[A]", "[1600]", "CompactSubObj=2", "ParameterName=M"}));

    // As the very first element the search wraps around to the last section: the expanded
    // object follows it.
    CDcfParameterFile wrapped;
    // Without even a comment in front, the object still expands, but it changes its place: [Z]
    // comes first in the result. With the count 1 only sub-index 0 is made, with the default 0.
    ASSERT_TRUE(LoadDcf(wrapped, DcfLines({"[1600]", "CompactSubObj=1", "ParameterName=M", "ObjectType=8", "[Z]"})));
    EXPECT_TRUE(wrapped.WriteObjectDictionary(nullptr, none, nullptr));
    EXPECT_EQ(DcfBytes(wrapped),
              DcfLines({"[Z]", "[1600]", "SubNumber=1", "ParameterName=M", "ObjectType=8", "", "[1600sub0]",
                        "ParameterName=Internal Object Number of Entries", "ObjectType=7", "DataType=0x0005",
                        "AccessType=ro", "DefaultValue=0", "PDOMapping=0", ""}));
}

// The reader keeps a value's first text run: a value it would give back changed is not written,
// the section keeps what it held, and the report names the value.
TEST(DcfParameterFile, ValuesTheFileWouldReadBackChangedAreReportedAndNotWritten)
{
    // The last section has no value yet, so a value accepted for 0x2002 appears as a new line at
    // the very end of the text.
    const std::string before = DcfLines({"[2000]", "ParameterName=Name", "DataType=0x0009", "ParameterValue=old",
                                         "[2001]", "ParameterName=Command", "DataType=0x0006", "AccessType=wo",
                                         "ParameterValue=0x0001", "[2002]", "ParameterName=Plain",
                                         "DataType=0x0009"});
    // Each text has something that ends or alters the run of text the reader keeps: an equals
    // sign, a semicolon, a blank at the start or the end, brackets, a line break. A blank in the
    // middle does no harm, as the value "gain 5" below shows.
    for (const char* text : {"a=b", "gain; tuned", " lead blank", "trail ", "x[1]", "two\r\nlines"})
    {
        SCOPED_TRACE(text);
        CTestJob job;
        CDcfParameterFile file;
        file.SetReportHandling(&job.report);
        ASSERT_TRUE(LoadDcf(file, before));
        CObjectDictionary dictionary;
        CObjectEntry entry = Entry(0x2000, 0, "Name", CObjectEntry::DT_VISIBLE_STRING, "rw", "", text);
        dictionary.AddEntry(&entry);
        // A write-only entry's text stands for no value.
        entry = Entry(0x2001, 0, "Command", CObjectEntry::DT_UNSIGNED16, "wo", "", "5");
        dictionary.AddEntry(&entry);
        entry = Entry(0x2002, 0, "Plain", CObjectEntry::DT_VISIBLE_STRING, "rw", "", "gain 5");
        dictionary.AddEntry(&entry);
        // The write still succeeds. A value that cannot be kept is left out and reported, so a
        // caller who needs to know whether everything was exported has to look at the report.
        EXPECT_TRUE(file.WriteObjectDictionary(&job, dictionary, &job.running));
        EXPECT_EQ(job.Reported(),
                  (std::vector<std::string>{
                      FormatString("object 3 0x2000 0x00 Name [%s] 0x00000000 Value not exported: the file would not "
                                   "read it back unchanged!",
                                   text),
                      "object 3 0x2001 0x00 Command [Can't be read!] 0x00000000 Value not exported: the file would "
                      "not read it back unchanged!"}));
        // The old value of 0x2000 and the value 0x0001 of the write-only object are still there,
        // and the one new line is the value of 0x2002.
        EXPECT_EQ(DcfBytes(file), before + "ParameterValue=gain 5\r\n");
    }
}

// The header keys are required: a text that would read back changed is left as the file had it,
// the keys after it are written, and the record fails.
TEST(DcfParameterFile, HeaderTextsTheFileWouldReadBackChangedFailTheirRecord)
{
    FixedTimeZone zone;
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    // Each section holds just the key that will be refused, so the other keys found afterwards
    // must have been added by the write.
    ASSERT_TRUE(LoadDcf(file, DcfLines({"[FileInfo]", "Description=old", "[DeviceComissioning]", "NodeName=old"})));
    SDriveRecords records;
    // The equals sign and the leading blank are two of the forms refused for object values above.
    // Here they make the write fail, because a header key may not be left out.
    records.fileInfo.SetDescription("gain=5");
    records.commissioning.SetNodeName(" axis");
    EXPECT_FALSE(file.WriteFileInfo(&job, records.fileInfo, &job.running));
    EXPECT_FALSE(file.WriteDeviceCommissioning(&job, records.commissioning, &job.running));
    EXPECT_EQ(job.Reported(),
              (std::vector<std::string>{
                  "object 3   Description [gain=5]  Not exported: the file would not read the text back unchanged!",
                  "object 3   NodeName [ axis]  Not exported: the file would not read the text back unchanged!"}));
    const std::string bytes = DcfBytes(file);
    // The first two lines show that the old texts were kept. ModifiedBy comes after Description in
    // its record and NodeID belongs to the other one, so both show that a refused text does not
    // undo or prevent the other keys.
    for (const char* line : {"Description=old\r\n", "NodeName=old\r\n", "ModifiedBy=tester\r\n", "NodeID=5\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
}

TEST(DcfParameterFile, ABuiltFileLeavesOutWhatWouldReadBackChanged)
{
    FixedTimeZone zone;
    SDriveRecords records;
    CObjectDictionary dictionary;
    // Both texts are refused, the default for its leading blank and the value for its semicolon,
    // so each has to give its own report line.
    CObjectEntry entry = Entry(0x2000, 0, "Name", CObjectEntry::DT_VISIBLE_STRING, "rw", " x", "a;b");
    dictionary.AddEntry(&entry);
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    // The build succeeds because default and value are optional keys; the object is still in the
    // file.
    ASSERT_TRUE(file.BuildFile(&job, records.fileInfo, records.comments, records.toolInfos, records.deviceInfo,
                               records.dummyUsage, records.commissioning, dictionary, &job.running));
    EXPECT_EQ(job.Reported(),
              (std::vector<std::string>{
                  "object 3 0x2000 0x00 Name [a;b] 0x00000000 DefaultValue not exported: the file would not read it "
                  "back unchanged!",
                  "object 3 0x2000 0x00 Name [a;b] 0x00000000 Value not exported: the file would not read it back "
                  "unchanged!"}));
    const std::string bytes = DcfBytes(file);
    // The section goes from AccessType straight to PDOMapping and ends there, without DefaultValue
    // and ParameterValue. No empty keys are left in their place.
    EXPECT_NE(bytes.find(DcfLines({"[2000]", "ParameterName=Name", "ObjectType=0x07", "DataType=9",
                                   "AccessType=rw", "PDOMapping=0", ""})),
              std::string::npos);

    // A name is required, and so are the comment lines: the build fails.
    const struct
    {
        const char* what;
        const char* name;
        const char* comment;
        const char* reported;
    } failures[] = {
        {"a name", "P=I", "Software Version: 0x2126",
         "object 3 0x2000 0x00 P=I [a;b] 0x00000000 ParameterName not exported: the file would not read it back "
         "unchanged!"},
        {"a comment line", "Name", "Version=2",
         "object 3   Line1 [Version=2]  Not exported: the file would not read the text back unchanged!"},
    };
    // One section per index: a second object of one index fails the build.
    CObjectDictionary twice;
    // The same entry is added twice. The dictionary accepts this, and the build is what refuses
    // it, since the file could not hold two sections of one name.
    twice.AddEntry(&entry);
    twice.AddEntry(&entry);
    CTestJob doubled;
    file.SetReportHandling(&doubled.report);
    EXPECT_FALSE(file.BuildFile(&doubled, records.fileInfo, records.comments, records.toolInfos, records.deviceInfo,
                                records.dummyUsage, records.commissioning, twice, &doubled.running));
    // Only the last line is compared: this entry's default and value still cannot be exported, so
    // lines about them may come before the one that ends the build.
    EXPECT_EQ(doubled.Reported().back(), "object 3 0x2000 0x00 Name [a;b] 0x00000000 Object Defined Twice!");

    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.what);
        // The entry keeps its unusable default and value and changes only its name, so the last
        // report line tells which required text stopped the build. In the second round the name is
        // good and the comment line is the one refused.
        entry.SetParameterName(failure.name);
        CObjectDictionary named;
        named.AddEntry(&entry);
        CComments comments;
        comments.SetLineCount(1);
        comments.AddLine(failure.comment);
        CTestJob failed;
        file.SetReportHandling(&failed.report);
        EXPECT_FALSE(file.BuildFile(&failed, records.fileInfo, comments, records.toolInfos, records.deviceInfo,
                                    records.dummyUsage, records.commissioning, named, &failed.running));
        EXPECT_EQ(failed.Reported().back(), failure.reported);
    }
}

// Which of two sections of one name a lookup finds depends on the lookups before it, and a value
// would be written into one of them only: the object is refused as it is read, and a compact
// section is not expanded beside a section it would make a second time.
TEST(DcfParameterFile, AnObjectDefinedTwiceIsRefused)
{
    // In the second case the two sub-object sections differ in capital letters only. Section names
    // are compared without regard to case, so they count as one name. The report gives the name
    // from the first of the two sections.
    const struct
    {
        const char* what;
        std::string text;
        const char* reported;
    } cases[] = {
        {"an object", OptionalList({"0x2000"}) + DcfLines({"[2000]", "ParameterName=A", "[2000]", "ParameterName=B"}),
         "object 4 0x2000 0x00 A [] 0x00000000 Object Defined Twice!"},
        {"a sub-object",
         OptionalList({"0x1018"}) + DcfLines({"[1018]", "SubNumber=1", "ParameterName=Identity", "[1018sub0]",
                                              "ParameterName=Count", "[1018SUB0]", "ParameterName=Again"}),
         "object 4 0x1018 0x00 Count [] 0x00000000 Object Defined Twice!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SReadResult read = ReadObjects(c.text);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.reported, std::vector<std::string>{c.reported});
    }

    // In the first text the expansion would make [1600sub1], which is there already; in the
    // second, two compact sections of one index would each make the same sub-sections. The section
    // [A] in front makes sure that a missing place for the insertion is not the reason for the
    // failure.
    for (const std::string& text :
         {DcfLines({"[A]", "[1600]", "CompactSubObj=2", "ParameterName=M", "ObjectType=8", "[1600sub1]",
                    "ParameterName=Own"}),
          DcfLines({"[A]", "[1600]", "CompactSubObj=2", "ParameterName=M", "ObjectType=8", "[1600]",
                    "CompactSubObj=3", "ParameterName=N", "ObjectType=8"})})
    {
        CTestJob job;
        CDcfParameterFile file;
        file.SetReportHandling(&job.report);
        ASSERT_TRUE(LoadDcf(file, text));
        CObjectDictionary none;
        EXPECT_FALSE(file.WriteObjectDictionary(&job, none, &job.running));
        EXPECT_EQ(job.Reported(), std::vector<std::string>{"object 3    []  Failed Extracting Compact Objects!"});
        // Comparing the whole text shows that the refusal comes before any change, so a failed
        // write does not leave a partly expanded object.
        EXPECT_EQ(DcfBytes(file), text);
    }
}

// Read as a compact array, an access type outside the list is ro: the expansion writes that, so
// that the written file reads again, with the same sub-entries.
TEST(DcfParameterFile, AnExpandedCompactArrayReadsBackAsItWasRead)
{
    // The access type rx is accepted in a compact array but would fail a sub-object section of its
    // own. Copied into the expanded sections, it would make the written file unreadable, so the
    // reading after the write is the real test here.
    const std::string text = OptionalList({"0x1600"}) + DcfLines({"[1600]", "CompactSubObj=2", "ParameterName=M",
                                                                   "ObjectType=0x8", "DataType=0x0007",
                                                                   "AccessType=rx", "ObjFlags=0"});
    const SReadResult read = ReadObjects(text);
    ASSERT_TRUE(read.ok);
    // With the count 2 the last entry is sub-index 1, and its access is ro although the file says
    // rx.
    EXPECT_EQ(read.objects.back(), "  1600sub1 M 1|7|ro||0|0|-");
    CDcfParameterFile file;
    ASSERT_TRUE(LoadDcf(file, text));
    CObjectDictionary dictionary;
    // Read and written through the same file object, so the expansion starts from the very text
    // that the first read used.
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, &k_Running));
    const SReadResult again = ReadObjects(DcfBytes(file));
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.reported.empty());
    EXPECT_EQ(again.objects.back(), read.objects.back());

    // Only an object's section is read as a compact array, and only such a one is expanded.
    for (const char* section : {"[ManufacturerObjects]", "[1600sub1]"})
    {
        SCOPED_TRACE(section);
        // The two sections hold the keys of a compact array but are a list and a sub-object. The
        // write has to succeed and leave them alone.
        const std::string other =
            OptionalList({}) + DcfLines({section, "CompactSubObj=2", "ParameterName=M", "ObjectType=8"});
        CDcfParameterFile kept;
        ASSERT_TRUE(LoadDcf(kept, other));
        CObjectDictionary none;
        EXPECT_TRUE(kept.WriteObjectDictionary(nullptr, none, &k_Running));
        EXPECT_EQ(DcfBytes(kept), other);
    }

    // A compact array without a count has its sub-index 0 only, written back too; a section with
    // a sub-number is a record whatever else it holds, and its text stays.
    for (const bool record : {false, true})
    {
        SCOPED_TRACE(record ? "with a sub-number" : "without a count");
        // The key CompactSubObj is present with no number behind it. Adding SubNumber turns the
        // same section into a record with four sub-objects, none of which has a section.
        std::vector<std::string> lines = {"[1600]", "CompactSubObj=", "ParameterName=M", "ObjectType=8"};
        if (record)
            lines.push_back("SubNumber=4");
        const std::string given = OptionalList({"0x1600"}) + DcfLines(lines);
        const SReadResult first = ReadObjects(given);
        CDcfParameterFile file;
        ASSERT_TRUE(LoadDcf(file, given));
        CObjectDictionary entries;
        // Reading succeeds for the array and fails for the record, because its announced
        // sub-objects cannot be found.
        EXPECT_EQ(file.ReadObjectDictionary(nullptr, entries, &k_Running) != FALSE, !record);
        // The result of this write is not checked; what counts is the file afterwards, which is
        // read again and, for the record, compared with the given text.
        file.WriteObjectDictionary(nullptr, entries, &k_Running);
        const SReadResult second = ReadObjects(DcfBytes(file));
        EXPECT_EQ(second.ok, first.ok);
        // The same objects: the record alone without a count (its sub-index 0), none of a
        // record whose sub-objects are missing.
        EXPECT_EQ(second.objects.size(), first.objects.size());
        if (record)
        {
            EXPECT_EQ(DcfBytes(file), given);
        }
    }
}

// Each step that finds the run flag cleared before it starts: what it gives and what it leaves.
TEST(DcfParameterFile, StepsThatFindTheRunFlagCleared)
{
    // The compact object is in the text so that an expansion that took place in spite of the flag
    // would show in the final comparison.
    const std::string text = DcfLines({"[DeviceInfo]", "VendorName=maker", "[Comments]", "Lines=1", "Line1=a",
                                       "[DummyUsage]", "Dummy0001=1", "[OptionalObjects]", "SupportedObjects=1",
                                       "1=0x1600", "[1600]", "CompactSubObj=2", "ParameterName=M", "ObjectType=8",
                                       "[DeviceComissioning]", "NodeID=3"});
    CTestJob job;
    CDcfParameterFile file;
    file.SetReportHandling(&job.report);
    ASSERT_TRUE(LoadDcf(file, text));
    // A flag of 0 means stop; k_Running is the one used where a step is to work.
    const ParameterRunFlag stopped{0};

    // The readers succeed and leave the records as they were.
    CDeviceInfo info;
    // The section holds another vendor name, so the old text can survive only if the key is not
    // read.
    info.SetVendorName("kept");
    EXPECT_TRUE(file.ReadDeviceInfo(nullptr, info, &stopped));
    EXPECT_EQ(info.GetVendorName(), "kept");
    CComments comments;
    // A count without any line is an unusual state, chosen so that a reset of the record would be
    // noticed.
    comments.SetLineCount(7);
    EXPECT_TRUE(file.ReadComments(nullptr, comments, &stopped));
    EXPECT_EQ(comments.GetLineTotal(), 0u);
    EXPECT_EQ(comments.GetLineCount(), 7);
    CDummyUsage usage;
    EXPECT_TRUE(file.ReadDummyUsage(nullptr, usage, &stopped));
    EXPECT_EQ(usage.GetDummy0001(), 0);
    // The dictionary is emptied before the first list, which is not read.
    CObjectDictionary dictionary;
    CObjectEntry old = Entry(0x2000, 0, "Old", CObjectEntry::DT_UNSIGNED8, "rw", "", "1");
    dictionary.AddEntry(&old);
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &stopped));
    EXPECT_TRUE(DescribeFileEntries(dictionary).empty());

    // Writing values expands nothing; with an entry to write it fails, without one it succeeds.
    CObjectDictionary values;
    CObjectEntry value = Entry(0x1600, 0, "M", CObjectEntry::DT_UNSIGNED8, "rw", "", "1");
    values.AddEntry(&value);
    // Nothing is reported for this failure: it comes from the stop and not from the entry. The
    // next call uses the dictionary that was emptied above and so has nothing left to do.
    EXPECT_FALSE(file.WriteObjectDictionary(nullptr, values, &stopped));
    EXPECT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, &stopped));
    EXPECT_TRUE(job.Reported().empty());
    // The commissioning writer writes no key but still adds its empty line.
    CDeviceCommissioning commissioning;
    EXPECT_TRUE(file.WriteDeviceCommissioning(nullptr, commissioning, &stopped));
    // The commissioning section is the last one in the text, so its added empty line stands at the
    // very end.
    EXPECT_EQ(DcfBytes(file), text + "\r\n");
}

// ---- header records ---------------------------------------------------------------------------

TEST(DcfParameterFile, HeaderRecordsAreReadKeyByKey)
{
    FixedTimeZone zone;
    // The numbers are given in both forms, FileVersion=3 and FileRevision=0x10 for 16, since the
    // reader takes either. 02:35PM is 14:35 and 12:05AM is five minutes past midnight, the case in
    // which the hour 12 has to become 0. Dates are month first.
    const std::string text = DcfLines({"[FileInfo]", "FileName=device.dcf", "FileVersion=3", "FileRevision=0x10",
                                       "EDSVersion=4.0", "Description=Drive", "CreationTime=02:35PM",
                                       "CreationDate=03-01-2020", "CreatedBy=maker", "ModificationTime=12:05AM",
                                       "ModificationDate=12-31-2021", "ModifiedBy=user", "[ToolInfos]",
                                       "ToolVersion=2.1", "[DeviceComissioning]", "NodeID=0x7F", "NodeName=axis",
                                       "Baudrate=500", "NetNumber=2", "NetworkName=line", "CANopenManager=1",
                                       "LSS_SerialNumber=0x12345678"});
    CDcfParameterFile file;
    ASSERT_TRUE(LoadDcf(file, text));
    CFileInfo info;
    EXPECT_TRUE(file.ReadFileInfo(nullptr, info, &k_Running));
    EXPECT_EQ(info.GetFileName(), "device.dcf");
    EXPECT_EQ(info.GetFileVersion(), 3);
    EXPECT_EQ(info.GetFileRevision(), 16);
    EXPECT_EQ(info.GetEDSVersion(), "4.0");
    EXPECT_EQ(info.GetDescription(), "Drive");
    // The date key and the time key are two lines in the file but give one time value in the
    // record.
    EXPECT_EQ(info.GetCreationTime(), Local(2020, 3, 1, 14, 35));
    EXPECT_EQ(info.GetCreatedBy(), "maker");
    EXPECT_EQ(info.GetModificationTime(), Local(2021, 12, 31, 0, 5));
    EXPECT_EQ(info.GetModifiedBy(), "user");
    CToolInfos tool;
    EXPECT_TRUE(file.ReadToolInfos(nullptr, tool, &k_Running));
    EXPECT_EQ(tool.GetToolVersion(), "2.1");
    CDeviceCommissioning commissioning;
    EXPECT_TRUE(file.ReadDeviceCommissioning(nullptr, commissioning, &k_Running));
    EXPECT_EQ(commissioning.GetNodeId(), 0x7F);
    EXPECT_EQ(commissioning.GetNodeName(), "axis");
    EXPECT_EQ(commissioning.GetBaudrate(), 500u);
    EXPECT_EQ(commissioning.GetNetNumber(), 2u);
    EXPECT_EQ(commissioning.GetNetworkName(), "line");
    EXPECT_EQ(commissioning.GetCANopenManager(), 1);
    EXPECT_EQ(commissioning.GetLssSerialNumber(), 0x12345678u);

    // A missing key stops the reading; what was read before stays.
    CDcfParameterFile cut;
    // The template ends early on purpose: [FileInfo] has two keys, [ToolInfos] has none, and the
    // commissioning section is not there at all. Each of the three readers has to fail on it.
    ASSERT_TRUE(LoadDcf(cut, DcfLines({"[FileInfo]", "FileName=a.dcf", "FileVersion=300", "[ToolInfos]"})));
    CFileInfo partial;
    EXPECT_FALSE(cut.ReadFileInfo(nullptr, partial, &k_Running));
    EXPECT_EQ(partial.GetFileName(), "a.dcf");
    // 0.0 is the version a new record holds, so the text shows that the key was not reached. The
    // stopped read further down sets the same field to an empty text, which tells the two outcomes
    // apart.
    EXPECT_EQ(partial.GetEDSVersion(), "0.0");
    tool.SetToolVersion("kept");
    EXPECT_FALSE(cut.ReadToolInfos(nullptr, tool, &k_Running));
    EXPECT_EQ(tool.GetToolVersion(), "kept");
    EXPECT_FALSE(cut.ReadDeviceCommissioning(nullptr, commissioning, &k_Running));

    // With the run flag cleared the fields get their defaults and the reading succeeds.
    const ParameterRunFlag stopped{0};
    // This differs from ReadDeviceInfo, which leaves its record untouched when stopped: here the
    // earlier contents are replaced. A caller that stops a read must not go on using the record as
    // if it still held its old texts.
    EXPECT_TRUE(file.ReadFileInfo(nullptr, partial, &stopped));
    EXPECT_EQ(partial.GetFileName(), "");
    EXPECT_EQ(partial.GetEDSVersion(), "");
    EXPECT_EQ(partial.GetCreationTime(), Local(1970, 1, 1, 1, 0)); // the time value 0 in CET
    EXPECT_TRUE(cut.ReadToolInfos(nullptr, tool, &stopped));
    EXPECT_EQ(tool.GetToolVersion(), "");
    EXPECT_TRUE(file.ReadDeviceCommissioning(nullptr, commissioning, &stopped));
    EXPECT_EQ(commissioning.GetLssSerialNumber(), 0u);
}

TEST(DcfParameterFile, HeaderRecordsAreWrittenIntoTheirSectionsOrNewOnes)
{
    FixedTimeZone zone;
    const std::string banner = DcfLines({";banner", ""});
    CDcfParameterFile file;
    // The template has neither [FileInfo] nor [ToolInfos] nor a commissioning section, so the
    // writers have to make all three and choose a place for them.
    ASSERT_TRUE(LoadDcf(file, banner + DcfLines({"[DeviceInfo]", "VendorName=maker", "", "[1000]",
                                                 "ParameterName=Device Type"})));
    SDriveRecords records;
    EXPECT_TRUE(file.WriteFileInfo(nullptr, records.fileInfo, &k_Running));
    EXPECT_TRUE(file.WriteToolInfos(nullptr, records.toolInfos, &k_Running));
    // The second call finds the section made by the first. ToolVersion is not written twice, but
    // each call adds its empty line, so two of them are expected behind the key.
    EXPECT_TRUE(file.WriteToolInfos(nullptr, records.toolInfos, &k_Running));
    EXPECT_TRUE(file.WriteDeviceCommissioning(nullptr, records.commissioning, &k_Running));
    // The key order is not that of k_DriveHeader: EDSVersion comes before Description, and
    // Description is empty because only BuildFile fills it in. The two texts can therefore not be
    // shared.
    const std::string fileInfo = DcfLines({"[FileInfo]", "FileName=drive.dcf", "FileVersion=1", "FileRevision=2",
                                           "EDSVersion=4.0", "Description=", "CreationTime=09:05AM",
                                           "CreationDate=03-01-2020", "CreatedBy=tester",
                                           "ModificationTime=02:35PM", "ModificationDate=03-02-2020",
                                           "ModifiedBy=tester"});
    // The new sections [FileInfo] and [ToolInfos] go to the very top, even before the banner
    // comment, while the commissioning section is placed behind [DeviceInfo].
    EXPECT_EQ(DcfBytes(file), fileInfo + DcfLines({"[ToolInfos]", "ToolVersion=1.0.0.0", "", ""}) + banner +
                                  DcfLines({"[DeviceInfo]", "VendorName=maker", ""}) + k_DriveCommissioning +
                                  DcfLines({"[1000]", "ParameterName=Device Type"}));

    // Existing keys change in place; missing ones go after the last key line.
    CDcfParameterFile update;
    // The comment and the empty line in this section show where keys are inserted: the six missing
    // ones follow NodeName and come before the old empty line, and the writer then adds an empty
    // line of its own.
    ASSERT_TRUE(LoadDcf(update, DcfLines({"[DeviceComissioning]", "; node", "NodeName=old", "", "[Other]"})));
    CDeviceCommissioning commissioning;
    commissioning.SetNodeName("new");
    EXPECT_TRUE(update.WriteDeviceCommissioning(nullptr, commissioning, &k_Running));
    EXPECT_EQ(DcfBytes(update), DcfLines({"[DeviceComissioning]", "; node", "NodeName=new", "NodeID=0", "Baudrate=0",
                                          "NetNumber=0", "NetworkName=", "CANopenManager=0", "LSS_SerialNumber=0", "",
                                          "", "[Other]"}));

    // A cleared run flag writes nothing more; the empty line still follows.
    const ParameterRunFlag stopped{0};
    EXPECT_TRUE(update.WriteToolInfos(nullptr, records.toolInfos, &stopped));
    EXPECT_TRUE(update.WriteFileInfo(nullptr, records.fileInfo, &stopped));
    // The sections are made even though no key is written. [FileInfo] is created last and still
    // ends up in front of [ToolInfos], and only the latter gets an empty line.
    const std::string head = DcfLines({"[FileInfo]", "[ToolInfos]", ""});
    EXPECT_EQ(DcfBytes(update).substr(0, head.size()), head);
}

TEST(DcfParameterFile, DeviceDescriptionSections)
{
    // Some values are written in another form than BuildFile uses: 4660 is 0x1234, and 0xFB has no
    // leading zeros. NrOfRXPDO=0x10004 is wider than the field that takes it; the 4 expected below
    // is what remains in the low bits.
    const std::string deviceInfo = DcfLines({"[DeviceInfo]", "VendorName=maker", "VendorNumber=0xFB",
                                             "ProductName=ZUNA2", "ProductNumber=4660", "RevisionNumber=0x10000",
                                             "OrderCode=123", "BaudRate_1000=0", "BaudRate_800=0", "BaudRate_500=0",
                                             "BaudRate_250=1", "BaudRate_125=1", "BaudRate_50=0", "BaudRate_20=0",
                                             "BaudRate_10=0", "SimpleBootUpMaster=0", "SimpleBootUpSlave=1",
                                             "Granularity=8", "DynamicChannelsSupported=0", "GroupMessaging=0",
                                             "NrOfRXPDO=0x10004", "NrOfTXPDO=4", "LSS_Supported=1"});
    CDcfParameterFile file;
    ASSERT_TRUE(LoadDcf(file, deviceInfo));
    CDeviceInfo info;
    EXPECT_TRUE(file.ReadDeviceInfo(nullptr, info, &k_Running));
    EXPECT_EQ(info.GetVendorName(), "maker");
    EXPECT_EQ(info.GetVendorNumber(), 0xFBu);
    EXPECT_EQ(info.GetProductNumber(), 0x1234u);
    EXPECT_EQ(info.GetRevisionNumber(), 0x10000u);
    EXPECT_EQ(info.GetOrderCode(), "123");
    // Lists the rates in the order in which the record holds them, so that repeated rates and
    // their places can be compared too.
    const auto rates = [](const CDeviceInfo& record) {
        std::vector<DWORD> list;
        for (size_t i = 0; i < record.GetBaudrateCount(); ++i)
            list.push_back(record.GetBaudrateAt(i));
        return list;
    };
    EXPECT_EQ(rates(info), (std::vector<DWORD>{250, 125}));
    // In a record that lists rates already, a key of 0 removes its rate and a key of 1 adds it
    // once more.
    CDeviceInfo listed;
    // The record starts as 500, 20, 250. The keys are taken from the highest rate down:
    // BaudRate_500=0 removes 500, 250=1 and 125=1 each add a rate at the end, and BaudRate_20=0
    // removes 20. What remains is 250, 250, 125, so a record that is to mirror the file has to be
    // new when it is read.
    listed.SetBaudrateSupported(500, 1);
    listed.SetBaudrateSupported(20, 1);
    listed.SetBaudrateSupported(250, 1);
    EXPECT_TRUE(file.ReadDeviceInfo(nullptr, listed, &k_Running));
    EXPECT_EQ(rates(listed), (std::vector<DWORD>{250, 250, 125}));
    std::string with500 = deviceInfo;
    // Both texts have 14 characters, so only the digit changes.
    with500.replace(with500.find("BaudRate_500=0"), 14, "BaudRate_500=1");
    CDcfParameterFile twice;
    ASSERT_TRUE(LoadDcf(twice, with500));
    CDeviceInfo again;
    again.SetBaudrateSupported(500, 1);
    EXPECT_TRUE(twice.ReadDeviceInfo(nullptr, again, &k_Running));
    EXPECT_EQ(rates(again), (std::vector<DWORD>{500, 500, 250, 125}));
    EXPECT_EQ(info.GetSimpleBootUpSlave(), 1);
    EXPECT_EQ(info.GetGranularity(), 8);
    EXPECT_EQ(info.GetNrOfRXPDO(), 4);
    EXPECT_EQ(info.GetLssSupported(), 1);

    // A missing key ends the reading; the keys before it were stored, the later ones not.
    std::string cut = deviceInfo;
    // The 18 characters are the key line with its CR LF; leaving the line end behind would add an
    // empty line to the text.
    cut.erase(cut.find("GroupMessaging=0\r\n"), 18);
    // This is the key just before the missing one. A new record holds 0 there, so the template is
    // changed to 1 to make it visible that the key was stored.
    cut.replace(cut.find("DynamicChannelsSupported=0"), 26, "DynamicChannelsSupported=1");
    CDcfParameterFile partial;
    ASSERT_TRUE(LoadDcf(partial, cut));
    CDeviceInfo previous;
    // NrOfRXPDO comes after the missing key. The 9 differs from the 4 that the file would give, so
    // it shows that the reading did not go on.
    previous.SetNrOfRXPDO(9);
    EXPECT_FALSE(partial.ReadDeviceInfo(nullptr, previous, &k_Running));
    EXPECT_EQ(previous.GetDynamicChannelsSupported(), 1);
    EXPECT_EQ(previous.GetNrOfRXPDO(), 9);

    struct CommentCase
    {
        // Lines are given without the section name, which is added for each case in the loop. The
        // count taken from the Lines key and the number of lines really read are expected
        // separately.
        std::vector<std::string> lines;
        bool ok;
        size_t read;
        WORD count;
    };
    // With Lines=3 and two lines present the read fails, but the record keeps the count 3 and both
    // lines. Without the Lines key nothing is read, although Line1 is there.
    const CommentCase commentCases[] = {
        {{"Lines=2", "Line1=a", "Line2=b"}, true, 2, 2},
        {{"Lines=3", "Line1=a", "Line2=b"}, false, 2, 3},
        {{"Line1=a"}, false, 0, 0},
    };
    for (const CommentCase& c : commentCases)
    {
        std::vector<std::string> lines = {"[Comments]"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        CDcfParameterFile comments;
        ASSERT_TRUE(LoadDcf(comments, DcfLines(lines)));
        CComments read;
        EXPECT_EQ(comments.ReadComments(nullptr, read, &k_Running) != FALSE, c.ok);
        EXPECT_EQ(read.GetLineTotal(), c.read);
        EXPECT_EQ(read.GetLineCount(), c.count);
    }

    CDcfParameterFile dummies;
    // These keys are optional, unlike those of the other header sections: a missing one and one
    // that is no number both give 0, and the read still succeeds.
    ASSERT_TRUE(LoadDcf(dummies, DcfLines({"[DummyUsage]", "Dummy0005=1", "Dummy0006=x"})));
    CDummyUsage usage;
    // Set beforehand to show that a missing key resets its field to 0 and does not leave the old
    // 1.
    usage.SetDummy0001(1);
    EXPECT_TRUE(dummies.ReadDummyUsage(nullptr, usage, &k_Running));
    for (int type = 1; type <= 7; ++type)
        EXPECT_EQ(usage.GetDummy(type), type == 5 ? 1 : 0) << type;
    // The section itself is required; the file used here has only [DeviceInfo].
    EXPECT_FALSE(file.ReadDummyUsage(nullptr, usage, &k_Running));
}

TEST(DcfParameterFile, VersionNumbersFromTheCommentLines)
{
    CDcfParameterFile file;
    ASSERT_TRUE(LoadDcf(file, DcfLines({"[Comments]", "Lines=3", "Line1=Software Version: 0x2126",
                                        "Line2=Hardware Version: 2126", "Line3=Application Number: none"})));
    // Four different start values make an exchange of two numbers visible and show which of them
    // were left alone.
    WORD software = 1, hardware = 2, number = 3, application = 4;
    // The call succeeds although two of the four numbers are not found, so a caller has to set
    // defaults beforehand to recognise those.
    EXPECT_TRUE(file.ReadVersionInfo(&software, &hardware, &number, &application));
    EXPECT_EQ(software, 0x2126);
    EXPECT_EQ(hardware, 0x2126); // the text is always hexadecimal
    EXPECT_EQ(number, 3);        // does not convert
    EXPECT_EQ(application, 4);   // no such line

    CDcfParameterFile none;
    ASSERT_TRUE(LoadDcf(none, DcfLines({"[Other]"})));
    // Without a [Comments] section there is nothing to search, and the call fails as a whole.
    EXPECT_FALSE(none.ReadVersionInfo(&software, &hardware, &number, &application));
}

// ---- building a file --------------------------------------------------------------------------

TEST(DcfParameterFile, BuildFileWritesTheWholeFile)
{
    // The time zone has to be fixed before the records are made, as their constructor computes
    // local times that appear in the expected text.
    FixedTimeZone zone;
    SDriveRecords records;
    CDcfParameterFile file;
    ASSERT_TRUE(file.BuildFile(nullptr, records.fileInfo, records.comments, records.toolInfos, records.deviceInfo,
                               records.dummyUsage, records.commissioning, records.dictionary, &k_Running));
    // BuildFile changes the record it is given: an empty description is filled with the title of
    // the format. A description that was set is kept, as a later test shows with its own text.
    EXPECT_EQ(records.fileInfo.GetDescription(), "Device Configuration File");
    // The form of DataType goes with the default: it is 5 in [1018sub0], whose default is the
    // decimal 1, and 0x07 in [1018sub1], whose default is hexadecimal. Keys without a text, such
    // as the limits of the identity entries, are left out and not written empty.
    const std::string objects = DcfLines({
        "[MandatoryObjects]",
        "SupportedObjects=1",
        "1=0x1018",
        "",
        "[OptionalObjects]",
        "SupportedObjects=1",
        "1=0x1008",
        "",
        "[ManufacturerObjects]",
        "SupportedObjects=1",
        "1=0x2100",
        "",
        "[1008]",
        "ParameterName=Manufacturer Device Name",
        "ObjectType=0x07",
        "DataType=0x09",
        "AccessType=const",
        "PDOMapping=0",
        "ParameterValue=ZUNA2",
        "",
        "[1018]",
        "SubNumber=2",
        "ParameterName=Identity Object",
        "ObjectType=0x09",
        "",
        "[1018sub0]",
        "ParameterName=Number of Entries",
        "ObjectType=0x07",
        "DataType=5",
        "AccessType=ro",
        "DefaultValue=1",
        "PDOMapping=0",
        "ParameterValue=1",
        "",
        "[1018sub1]",
        "ParameterName=Vendor ID",
        "ObjectType=0x07",
        "DataType=0x07",
        "AccessType=ro",
        "DefaultValue=0x000000FB",
        "PDOMapping=0",
        "ParameterValue=0x000000FB",
        "",
        "[2100]",
        "ParameterName=Manufacturer Parameter",
        "ObjectType=0x07",
        "DataType=0x06",
        "AccessType=rw",
        "DefaultValue=0x0010",
        "LowLimit=0x0000",
        "HighLimit=0x00FF",
        "PDOMapping=1",
        "ObjFlags=1",
        "ParameterValue=0x0020",
        "",
    });
    const std::string dummies = DcfLines({"[DummyUsage]", "Dummy0001=0", "Dummy0002=1", "Dummy0003=0",
                                          "Dummy0004=0", "Dummy0005=0", "Dummy0006=0", "Dummy0007=1", ""});
    EXPECT_EQ(DcfBytes(file), k_Banner + k_DriveHeader + k_DriveDeviceInfo + k_DriveCommissioning + dummies +
                                  k_ObjectDictionaryBanner + objects);

    // A run flag cleared from the start leaves out the keys of [DeviceInfo] and [DummyUsage], the
    // list entries and the objects.
    const ParameterRunFlag stopped{0};
    // The same file object is built a second time. The expected text holds nothing of the first
    // build, so BuildFile starts from an empty model. The stop still counts as success, and
    // [FileInfo], [ToolInfos], [Comments] and the commissioning section are written in full.
    ASSERT_TRUE(file.BuildFile(nullptr, records.fileInfo, records.comments, records.toolInfos, records.deviceInfo,
                               records.dummyUsage, records.commissioning, records.dictionary, &stopped));
    EXPECT_EQ(DcfBytes(file),
              k_Banner + k_DriveHeader + DcfLines({"[DeviceInfo]", ""}) + k_DriveCommissioning +
                  DcfLines({"[DummyUsage]", ""}) + k_ObjectDictionaryBanner +
                  DcfLines({"[MandatoryObjects]", "SupportedObjects=0", "", "[OptionalObjects]", "SupportedObjects=0",
                            "", "[ManufacturerObjects]", "SupportedObjects=0", ""}));
}

TEST(DcfParameterFile, BuildFileSortsTheObjectsIntoTheThreeLists)
{
    CObjectDictionary dictionary;
    // The indexes are out of order and include the edges of the manufacturer range, 0x2000 and
    // 0x5FFF, with 0x6000 just behind it. Of the lower ones 0x1000, 0x1001 and 0x1018 are
    // mandatory, and 0x1400 is optional.
    for (WORD index : {0x6040, 0x2000, 0x1000, 0x1400, 0x1018, 0x5FFF, 0x1001, 0x6000})
    {
        CObjectEntry entry = Entry(index, 0, "O", CObjectEntry::DT_UNSIGNED8, "rw", "", "");
        dictionary.AddEntry(&entry);
    }
    SDriveRecords records;
    CDcfParameterFile file;
    ASSERT_TRUE(file.BuildFile(nullptr, records.fileInfo, records.comments, records.toolInfos, records.deviceInfo,
                               records.dummyUsage, records.commissioning, dictionary, &k_Running));
    const std::string bytes = DcfBytes(file);
    // Within a list the objects keep the order of the dictionary and are not sorted: 0x1018 comes
    // before 0x1001 because it was added first.
    const std::string lists = DcfLines({"[MandatoryObjects]", "SupportedObjects=3", "1=0x1000", "2=0x1018",
                                        "3=0x1001", "", "[OptionalObjects]", "SupportedObjects=3", "1=0x6040",
                                        "2=0x1400", "3=0x6000", "", "[ManufacturerObjects]", "SupportedObjects=2",
                                        "1=0x2000", "2=0x5FFF", ""});
    EXPECT_NE(bytes.find(lists), std::string::npos) << bytes;

    // Read back, the objects come grouped in list order.
    CDcfParameterFile reread;
    ASSERT_TRUE(LoadDcf(reread, bytes));
    CObjectDictionary read;
    EXPECT_TRUE(reread.ReadObjectDictionary(nullptr, read, &k_Running));
    std::vector<std::string> indexes;
    // The objects are plain ones, so each description begins with its index. The order differs
    // from that of the original dictionary, which a comparison of a read with its source has to
    // allow for.
    for (const std::string& object : DescribeFileEntries(read))
        indexes.push_back(object.substr(0, 4));
    EXPECT_EQ(indexes, (std::vector<std::string>{"1000", "1018", "1001", "6040", "1400", "6000", "2000", "5FFF"}));
}

TEST(DcfParameterFile, ABuiltFileReadsBackTheSameRecordsAndObjects)
{
    FixedTimeZone zone;
    SDriveRecords records;
    // A time with seconds, as a new record takes it from the clock.
    s_now = Local(2021, 6, 7, 8, 9) + 42;
    // A new CFileInfo takes its times from the current time source, so the source has to be in
    // place for this one statement. It is put back straight away, so that later tests do not get
    // the fixed time.
    const CurrentTimeSource previous = SetCurrentTimeSource(&Now);
    records.fileInfo = CFileInfo();
    SetCurrentTimeSource(previous);
    records.fileInfo.SetFileName("drive.dcf");
    records.fileInfo.SetFileVersion(1);
    records.fileInfo.SetFileRevision(2);
    records.fileInfo.SetEDSVersion("4.0");
    records.fileInfo.SetModifiedBy("tester");
    records.fileInfo.SetDescription("Drive");
    CDcfParameterFile built;
    ASSERT_TRUE(built.BuildFile(nullptr, records.fileInfo, records.comments, records.toolInfos, records.deviceInfo,
                                records.dummyUsage, records.commissioning, records.dictionary, &k_Running));
    // The built text goes through a memory file into a second file object, so the records below
    // come from stored bytes and not from the model that BuildFile left behind.
    CMemFile memory;
    ASSERT_TRUE(built.StoreToMemFile(nullptr, memory, &k_Running));

    CDcfParameterFile file;
    ASSERT_TRUE(file.LoadFromMemFile(nullptr, memory, &k_Running));
    CFileInfo fileInfo;
    EXPECT_TRUE(file.ReadFileInfo(nullptr, fileInfo, &k_Running));
    EXPECT_EQ(fileInfo.GetFileName(), "drive.dcf");
    EXPECT_EQ(fileInfo.GetFileVersion(), 1);
    EXPECT_EQ(fileInfo.GetFileRevision(), 2);
    EXPECT_EQ(fileInfo.GetDescription(), "Drive");
    EXPECT_EQ(fileInfo.GetEDSVersion(), "4.0");
    // Kept to the minute.
    EXPECT_EQ(fileInfo.GetCreationTime(), Local(2021, 6, 7, 8, 9));
    EXPECT_EQ(fileInfo.GetModificationTime(), Local(2021, 6, 7, 8, 9));
    EXPECT_EQ(fileInfo.GetModifiedBy(), "tester");
    CToolInfos toolInfos;
    EXPECT_TRUE(file.ReadToolInfos(nullptr, toolInfos, &k_Running));
    EXPECT_EQ(toolInfos.GetToolVersion(), "1.0.0.0");
    CDeviceCommissioning commissioning;
    EXPECT_TRUE(file.ReadDeviceCommissioning(nullptr, commissioning, &k_Running));
    EXPECT_EQ(commissioning.GetNodeId(), 5);
    EXPECT_EQ(commissioning.GetNetworkName(), "net");
    CDeviceInfo deviceInfo;
    EXPECT_TRUE(file.ReadDeviceInfo(nullptr, deviceInfo, &k_Running));
    EXPECT_EQ(deviceInfo.GetVendorName(), "maker");
    EXPECT_EQ(deviceInfo.GetRevisionNumber(), 0x10000u);
    // The rates come back in the order of the keys, highest first, and those written as 0 are not
    // added to the new record.
    EXPECT_EQ(deviceInfo.GetBaudrateCount(), 2u);
    EXPECT_EQ(deviceInfo.GetBaudrateAt(0), 1000u);
    EXPECT_EQ(deviceInfo.GetBaudrateAt(1), 500u);
    EXPECT_EQ(deviceInfo.GetLssSupported(), 1);
    CComments comments;
    EXPECT_TRUE(file.ReadComments(nullptr, comments, &k_Running));
    // The record had one line when the file was built; the three empty lines added by the build
    // are read back as real ones.
    EXPECT_EQ(comments.GetLineCount(), 4);
    EXPECT_EQ(comments.GetLineTotal(), 4u);
    EXPECT_EQ(comments.GetLine(0), "Software Version: 0x2126");
    CDummyUsage dummyUsage;
    EXPECT_TRUE(file.ReadDummyUsage(nullptr, dummyUsage, &k_Running));
    EXPECT_EQ(dummyUsage.GetDummy0002(), 1);
    EXPECT_EQ(dummyUsage.GetDummy0007(), 1);

    CObjectDictionary dictionary;
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    // Mapping and value survive: empty texts are skipped, and the keys after them still go out.
    const std::vector<std::string> expected = {
        "1018 Identity Object (9)",
        "  1018sub0 Number of Entries|5|ro|1|0|0|1",
        "  1018sub1 Vendor ID|7|ro|0x000000FB|0|0|0x000000FB",
        "1008sub0 Manufacturer Device Name|9|const||0|0|ZUNA2",
        "2100sub0 Manufacturer Parameter|6|rw|0x0010|1|1|0x0020",
    };
    // The order is that of the lists: 0x1018 is mandatory and comes first, although 0x1008 was
    // added to the dictionary before it. The vendor value that was given as 251 comes back in the
    // hexadecimal form of its default.
    EXPECT_EQ(DescribeFileEntries(dictionary), expected);
}


// A built file is read back by the reader and builds again to the same bytes, for arrays too:
// one read from a compact array, whose sub-index 0 ("Internal Number of Entries") a dictionary
// hides by default, and the records and arrays of an XDC document. (From the compact array the
// first build writes the sub-entries' texts as the array gave them, no ObjFlags and a hexadecimal
// DataType; the file read back then builds to the same bytes.)
TEST(DcfParameterFile, ABuiltFileWithArraysReadsBackAndBuildsToTheSameBytes)
{
    FixedTimeZone zone;
    // An array with the count 4, so sub-indexes 0 to 3, and beside it a plain object whose default
    // and value are both set.
    const std::string compact =
        OptionalList({"0x1600", "0x6000"}) +
        DcfLines({"[1600]", "CompactSubObj=4", "ParameterName=Mapping", "ObjectType=8", "DataType=0x0007",
                  "AccessType=rw", "DefaultValue=0x00000000", "[6000]", "ParameterName=Plain", "DataType=0x0006",
                  "AccessType=rw", "DefaultValue=0x0010", "ParameterValue=0x0020"});
    const struct
    {
        const char* what;
        // Fills the dictionary from one kind of source. The file object inside is gone when the
        // function returns, so the dictionary must not depend on it.
        std::function<bool(CObjectDictionary&)> read;
        // A text the first build must contain. It begins with the object's own section and runs on
        // into sub-index 0, which proves that the hidden entry was written and counted in
        // SubNumber.
        const char* arraySection;
        // Says whether the first build already has the final form, so that the second must equal
        // it; if not, only later builds are compared with each other.
        bool firstBuildKept;
    } sources[] = {
        {"a compact array of a DCF",
         [&](CObjectDictionary& dictionary) {
             CDcfParameterFile source;
             return LoadDcf(source, compact) && source.ReadObjectDictionary(nullptr, dictionary, &k_Running);
         },
         "[1600]\r\nSubNumber=4\r\nParameterName=Mapping\r\nObjectType=0x08\r\n\r\n[1600sub0]\r\n"
         "ParameterName=Internal Number of Entries\r\n",
         false},
        {"an XDC document",
         [](CObjectDictionary& dictionary) {
             CXdcParameterFile source;
             return LoadTemplate(source, TemplateText("device.xdc")) &&
                    source.ReadObjectDictionary(nullptr, dictionary, &k_Running);
         },
         "[1018]\r\nSubNumber=2\r\nParameterName=Identity\r\nObjectType=0x09\r\n\r\n[1018sub0]\r\n", true},
    };
    SDriveRecords records;
    // Each build uses a new file object but the same records, so two results can differ only by
    // their dictionaries. The description that BuildFile fills in is already part of the first
    // text.
    const auto build = [&](const CObjectDictionary& dictionary) {
        CDcfParameterFile built;
        EXPECT_TRUE(built.BuildFile(nullptr, records.fileInfo, records.comments, records.toolInfos,
                                    records.deviceInfo, records.dummyUsage, records.commissioning, dictionary,
                                    &k_Running));
        return DcfBytes(built);
    };
    // The dictionary is passed in to be filled and not returned, because ASSERT_TRUE needs a
    // function without a return value.
    const auto readBack = [](const std::string& bytes, CObjectDictionary& read) {
        CTestJob job;
        CDcfParameterFile file;
        file.SetReportHandling(&job.report);
        ASSERT_TRUE(LoadDcf(file, bytes));
        EXPECT_TRUE(file.ReadObjectDictionary(&job, read, &job.running));
        EXPECT_EQ(job.Reported(), std::vector<std::string>{});
    };
    for (const auto& source : sources)
    {
        SCOPED_TRACE(source.what);
        CObjectDictionary dictionary;
        ASSERT_TRUE(source.read(dictionary));
        const std::string first = build(dictionary);
        EXPECT_NE(first.find(source.arraySection), std::string::npos) << first;
        CObjectDictionary read;
        readBack(first, read);
        // Only the number of entries is compared at this stage, since their order and some of
        // their texts may change on the first way through a file.
        EXPECT_EQ(DescribeFileEntries(read).size(), DescribeFileEntries(dictionary).size());
        const std::string second = build(read);
        if (source.firstBuildKept)
        {
            EXPECT_EQ(second, first);
        }
        CObjectDictionary readAgain;
        readBack(second, readAgain);
        EXPECT_EQ(DescribeFileEntries(readAgain), DescribeFileEntries(read));
        // From the first reading on nothing may change any more: the same entries are read again,
        // and they build to the same bytes.
        EXPECT_EQ(build(readAgain), second);
    }
}

}  // namespace
}  // namespace DcfParameterFileTestLocal
