/*
 * Checks the XDC parameter file by running its reads and writes against one template document. A
 * test usually loads the template, often with a piece of text replaced, reads a part into a
 * record, changes it, writes it back and compares the stored text with the template plus the
 * expected replacement, so an unwanted change elsewhere in the document shows too. Calls without a
 * network index work on the device's own profiles, while the Network calls take an index that
 * counts the interconnection profiles from 0 in document order. The run flag passed to most calls
 * lets a job stop them midway. The last test holds reading in pieces against reading the whole
 * document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParameterFileTestSupport.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/XdcParameterFile.h"

namespace XdcParameterFileTestLocal
{
namespace
{

namespace
{
// The device description used as the template: an interconnection profile, the device profile,
// the "slave" profile and a second interconnection profile.
const std::string& Template()
{
    // Read once, at the first call, and shared by the tests as a constant; each test derives its
    // own variant as a new string.
    static const std::string text = TemplateText("device.xdc");
    return text;
}

// Puts the record on one line in the order node id, node name, baud rate, net number, network
// name, manager flag. Names may hold blanks: in "2 ZUNA2 P 1000 0 Main 1" the node name is "ZUNA2
// P".
std::string Commissioning(const CDeviceCommissioning& c)
{
    return FormatString("%u %s %u %u %s %u", c.GetNodeId(), c.GetNodeName().c_str(), c.GetBaudrate(),
                        c.GetNetNumber(), c.GetNetworkName().c_str(), c.GetCANopenManager());
}

std::string FileInfo(const CFileInfo& f)
{
    // The bars keep empty fields visible: a file without a modifying tool shows "||" there. Times
    // go through LocalText, so the expected texts are in local time.
    return FormatString("%s|%s|%s|%s|%s|%u|%s", f.GetFileName().c_str(), f.GetCreatedBy().c_str(),
                        LocalText(f.GetCreationTime()).c_str(), f.GetModifiedBy().c_str(),
                        LocalText(f.GetModificationTime()).c_str(), f.GetFileVersion(), f.GetEDSVersion().c_str());
}

std::vector<DWORD> Baudrates(const CDeviceInfo& info)
{
    std::vector<DWORD> rates;
    for (size_t i = 0; i < info.GetBaudrateCount(); ++i)
        rates.push_back(info.GetBaudrateAt(i));
    return rates;
}

std::string Dummies(const CDummyUsage& usage)
{
    std::string flags;
    // Types count from 1, so the first character belongs to type 1; "0001000" means that type 4
    // alone is set.
    for (int type = 1; type <= CDummyUsage::k_DummyCount; ++type)
        flags += std::to_string(usage.GetDummy(type));
    return flags;
}

// A job that clears its run flag when the file shows the status text.
class CStoppingJob : public CTestJob
{
public:
    explicit CStoppingJob(std::string text) : m_text(std::move(text)) {}
    BOOL PostStatusText(const std::string& text) override
    {
        // Clearing the flag from within the status call stops the operation after it has begun, a
        // moment that a flag cleared before the call could not reach. Other texts leave the flag
        // alone.
        if (text == m_text)
            running.store(0);
        // The base class still gets the text, so the job records it like any other.
        return CTestJob::PostStatusText(text);
    }

private:
    std::string m_text;
};

// Makes an entry with a value for the writing tests. The format decides the text that is written:
// with "0x0" an UNSIGNED32 of 0x1B is written as "0x0000001B", with "1" a number is written in
// decimal.
CObjectEntry ValueEntry(WORD index, BYTE subIndex, INT32 dataType, const char* value, const char* format)
{
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    entry.SetParameterName("entry");
    entry.SetDataType(dataType);
    entry.SetDisplayFormatFromText(format);
    // The data type is set before this, as the text is converted according to it; a text that does
    // not convert fails the test here.
    EXPECT_TRUE(entry.SetValueFromText(value, FALSE));
    return entry;
}
} // namespace

TEST(XdcParameterFile, StoresTheTemplateAsItWasRead)
{
    CXdcParameterFile file;
    std::string title, extension;
    file.GetFormatInfo(&title, &extension);
    EXPECT_EQ(title + " " + extension, "CANopen Device Configuration xdc");

    CTemporaryFolder folder;
    const std::string source = folder.Path("template.xdc");
    const std::string target = folder.Path("device.xdc");
    WriteDiskFile(source, Template());
    ASSERT_TRUE(file.Load(nullptr, source, &k_Running));
    ASSERT_TRUE(file.Save(nullptr, target, &k_Running));
    // Nothing was changed between Load and Save, so the file must come out byte for byte, with its
    // spacing and attribute order.
    EXPECT_EQ(ReadDiskFile(target), Template());
    // The exact list of names also shows that saving leaves no temporary file behind in the
    // folder.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"device.xdc", "template.xdc"}));
}

TEST(XdcParameterFile, WithoutADocumentEverythingButTheCountFails)
{
    CTestJob job;
    CXdcParameterFile file;
    file.SetReportHandling(&job.report);
    CMemFile memory;
    EXPECT_FALSE(file.StoreToMemFile(&job, memory, &k_Running));
    CFileInfo fileInfo;
    CObjectDictionary dictionary;
    CDummyUsage dummies;
    EXPECT_FALSE(file.ReadFileInfo(&job, fileInfo, &k_Running));
    EXPECT_FALSE(file.ReadObjectDictionary(&job, dictionary, &k_Running));
    EXPECT_FALSE(file.WriteDummyUsage(&job, dummies));
    // The count starts at 7 to show that the call writes a 0 and does not merely leave the
    // variable alone.
    DWORD count = 7;
    EXPECT_TRUE(file.GetNetworkCount(&count));
    EXPECT_EQ(count, 0u);
    // The failures above are told by the return value alone; a missing document is not reported to
    // the job.
    EXPECT_TRUE(job.Reported().empty());

    // A text that does not parse leaves an empty document and names the file.
    CTemporaryFolder folder;
    const std::string path = folder.Path("broken.xdc");
    // Both elements stay open, so the text is not well-formed XML.
    WriteDiskFile(path, "<ISO15745ProfileContainer><ISO15745Profile>");
    EXPECT_FALSE(file.Load(&job, path, &k_Running));
    EXPECT_EQ(job.Reported(), (std::vector<std::string>{"file 1 " + path + " Failed Parsing File"}));
    EXPECT_FALSE(file.ReadFileInfo(&job, fileInfo, &k_Running));
    CToolInfos tools;
    // With a good document loaded the tool information still fails both ways, so these two
    // failures do not come from a missing document.
    ASSERT_TRUE(LoadTemplate(file, Template()));
    EXPECT_FALSE(file.ReadToolInfos(&job, tools, &k_Running));
    EXPECT_FALSE(file.WriteToolInfos(&job, tools, &k_Running));
}

TEST(XdcParameterFile, ProfilesAreFoundByKindAndNetworksCountedInDocumentOrder)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    DWORD count = 0;
    ASSERT_TRUE(file.GetNetworkCount(&count));
    EXPECT_EQ(count, 2u);

    CDeviceCommissioning slave, net0, net1, beyond;
    ASSERT_TRUE(file.ReadDeviceCommissioning(nullptr, slave, &k_Running));
    ASSERT_TRUE(file.ReadNetworkDeviceCommissioning(nullptr, 0, net0, &k_Running));
    ASSERT_TRUE(file.ReadNetworkDeviceCommissioning(nullptr, 1, net1, &k_Running));
    // With two networks the valid indexes are 0 and 1; 2 is the first one past the end.
    EXPECT_FALSE(file.ReadNetworkDeviceCommissioning(nullptr, 2, beyond, &k_Running));
    // CANopenManager reads "TRUE" in any letter case.
    EXPECT_EQ(Commissioning(slave), "2 ZUNA2 P 1000 0 Main 1");
    EXPECT_EQ(Commissioning(net0), "1 Gateway 500 1 Net0 1");
    EXPECT_EQ(Commissioning(net1), "9 Gateway 250 2 Net1 0");

    net1.SetNodeId(5);
    ASSERT_TRUE(file.WriteNetworkDeviceCommissioning(nullptr, 1, net1, &k_Running));
    // The other attributes are written too, with the values just read, so the text differs from
    // the template in the node id alone.
    EXPECT_EQ(StoredText(file), Replaced(Template(), "nodeID=\"9\"", "nodeID=\"5\""));
    slave.SetCANopenManager(0);
    ASSERT_TRUE(file.WriteDeviceCommissioning(nullptr, slave, &k_Running));
    // The earlier change of network 1 is still in the document, so the expected text carries both
    // replacements. The flag is written as "FALSE" in capitals, whatever spelling stood there
    // before.
    EXPECT_EQ(StoredText(file), Replaced(Replaced(Template(), "nodeID=\"9\"", "nodeID=\"5\""), "CANopenManager=\"true\"",
                                     "CANopenManager=\"FALSE\""));
}

TEST(XdcParameterFile, EntityTypesMatchWithTheirLetterCase)
{
    struct SCase
    {
        const char* slaveType;
        bool slaveFound;
        DWORD networks;
    };
    // The type is searched for as a part of the text and its letter case counts: "a slave" is
    // found, "Slave" is not. A type that names both kinds serves as the slave profile and adds a
    // third network.
    const SCase cases[] = {
        {"Slave", false, 2},
        {"slave interconnection", true, 3},
        {"a slave", true, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.slaveType);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadTemplate(file, Replaced(Template(), "\"slave\"", std::string("\"") + c.slaveType + "\"")));
        CDeviceCommissioning commissioning;
        // The comparison with FALSE turns the BOOL into a bool, so that a success value other than
        // 1 would still compare equal to true.
        EXPECT_EQ(file.ReadDeviceCommissioning(nullptr, commissioning, &k_Running) != FALSE, c.slaveFound);
        DWORD count = 0;
        EXPECT_TRUE(file.GetNetworkCount(&count));
        EXPECT_EQ(count, c.networks);
    }

    // The profile that is both is network 1, between the other two.
    CXdcParameterFile both;
    ASSERT_TRUE(LoadTemplate(both, Replaced(Template(), "\"slave\"", "\"slave interconnection\"")));
    CDeviceCommissioning commissioning;
    ASSERT_TRUE(both.ReadNetworkDeviceCommissioning(nullptr, 1, commissioning, &k_Running));
    // Node id 2 is the slave profile's own, which proves which profile stands at index 1. A
    // profile that becomes a network shifts the index of those behind it.
    EXPECT_EQ(commissioning.GetNodeId(), 2);

    // Without interconnection profiles every network operation fails.
    CXdcParameterFile none;
    // The template has two interconnection profiles, so the replacement is made twice.
    ASSERT_TRUE(LoadTemplate(none, Replaced(Replaced(Template(), "\"interconnection\"", "\"other\""), "\"interconnection\"",
                                      "\"other\"")));
    DWORD count = 9;
    // The count succeeds with 0 where the calls for a single network fail, so a caller can ask for
    // it first.
    EXPECT_TRUE(none.GetNetworkCount(&count));
    EXPECT_EQ(count, 0u);
    CFileInfo fileInfo;
    CObjectDictionary dictionary;
    CDummyUsage dummies;
    EXPECT_FALSE(none.ReadNetworkDeviceCommissioning(nullptr, 0, commissioning, &k_Running));
    EXPECT_FALSE(none.ReadNetworkFileInfo(nullptr, 0, fileInfo, &k_Running));
    EXPECT_FALSE(none.ReadNetworkObjectDictionary(nullptr, 0, dictionary, &k_Running));
    EXPECT_FALSE(none.WriteNetworkDummyUsage(nullptr, 0, dummies));
}

// The kind of a profile is its ProfileIdentification in any letter case of ASCII letters, and
// nothing else: a longer text names no kind.
TEST(XdcParameterFile, ProfileIdentificationsMatchInAnyLetterCase)
{
    struct SCase
    {
        const char* device;
        const char* communication;
        bool deviceFound;
        DWORD networks;
    };
    // In the last row one letter too many hides the device profile, and one trailing blank hides
    // the first network, so the second is the one left to count.
    const SCase cases[] = {
        {"CAN device profile", "CAN Comm Net Profile", true, 2},
        {"can DEVICE Profile", "CAN COMM NET PROFILE", true, 2},
        {"CAN device profiles", "CAN Comm Net Profile ", false, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.device);
        // The first interconnection profile's identification, of the three communication ones.
        const std::string text = Replaced(Replaced(Template(), "CAN device profile", c.device),
                                          "CAN Comm Net Profile<", std::string(c.communication) + "<");
        CXdcParameterFile file;
        ASSERT_TRUE(LoadTemplate(file, text));
        CComments comments;
        // The version texts come from the device profile, so reading its four lines tells whether
        // that profile was found.
        EXPECT_EQ(file.ReadVersionInfo(nullptr, comments) != FALSE && comments.GetLineTotal() == 4, c.deviceFound);
        DWORD count = 9;
        EXPECT_TRUE(file.GetNetworkCount(&count));
        EXPECT_EQ(count, c.networks);
    }
}

TEST(XdcParameterFile, FileInformation)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CFileInfo slave, net1;
    ASSERT_TRUE(file.ReadFileInfo(nullptr, slave, &k_Running));
    // Seconds are dropped; a fileVersion of 300 keeps its low 8 bits.
    EXPECT_EQ(FileInfo(slave), "zuna2p.xdc|Maker|2021-06-07 08:09:00|Tool|2022-11-12 13:14:00|44|4.0");
    // Missing optional attributes: 01:00 and 1970-01-01.
    ASSERT_TRUE(file.ReadNetworkFileInfo(nullptr, 1, net1, &k_Running));
    // Network 1 has a creation date without a time, which reads as 01:00, and no modification data
    // at all, which gives an empty name and 1970-01-01 01:00.
    EXPECT_EQ(FileInfo(net1), "net1.xdc|Net Tool|2020-03-04 01:00:00||1970-01-01 01:00:00|3|4.0");

    CFileInfo written;
    written.SetFileName("out.xdc");
    written.SetCreatedBy("exporter");
    written.SetModifiedBy("importer");
    const TIME64 created = Local(2024, 2, 29, 17, 45);
    const TIME64 modified = Local(2025, 12, 31, 6, 7);
    // Date and time are separate attributes with separate setters, so the same moment is handed to
    // both.
    written.SetCreationDate(&created);
    written.SetCreationTime(&created);
    written.SetModificationDate(&modified);
    written.SetModificationTime(&modified);
    written.SetFileVersion(9);
    ASSERT_TRUE(file.WriteNetworkFileInfo(nullptr, 1, written, &k_Running));
    // Existing attributes change in place, missing ones are added behind them.
    EXPECT_EQ(StoredText(file),
              Replaced(Template(),
                       "fileName=\"net1.xdc\" fileCreator=\"Net Tool\" fileCreationDate=\"2020-03-04\" "
                       "fileVersion=\"3\"",
                       "fileName=\"out.xdc\" fileCreator=\"exporter\" fileCreationDate=\"2024-02-29\" fileVersion=\"9\" "
                       "fileCreationTime=\"17:45:00\" fileModifiedBy=\"importer\" fileModificationDate=\"2025-12-31\" "
                       "fileModificationTime=\"06:07:00\""));
    CFileInfo back;
    ASSERT_TRUE(file.ReadNetworkFileInfo(nullptr, 1, back, &k_Running));
    EXPECT_EQ(FileInfo(back), "out.xdc|exporter|2024-02-29 17:45:00|importer|2025-12-31 06:07:00|9|4.0");

    // A date out of range fails after the attributes before it were read.
    for (const char* date : {"2021-13-07", "1899-06-07", "2021-06-32"})
    {
        SCOPED_TRACE(date);
        CXdcParameterFile bad;
        ASSERT_TRUE(LoadTemplate(bad, Replaced(Template(), "\"2021-06-07\"", std::string("\"") + date + "\"")));
        CFileInfo info;
        EXPECT_FALSE(bad.ReadFileInfo(nullptr, info, &k_Running));
        // A failed read is not undone: what was read before the bad date stays in the record, so a
        // caller must not use the record after a failure.
        EXPECT_EQ(info.GetCreatedBy(), "Maker");
    }

    // A cleared run flag ends the reading with success, touching nothing.
    const ParameterRunFlag stopped{0};
    CFileInfo untouched;
    untouched.SetFileName("kept");
    // Success here does not mean that something was read. The name stays "kept" and the EDS
    // version stays at its initial 0.0, so a caller that stops its job has to look at the flag
    // itself.
    EXPECT_TRUE(file.ReadFileInfo(nullptr, untouched, &stopped));
    EXPECT_EQ(untouched.GetFileName() + " " + untouched.GetEDSVersion(), "kept 0.0");
}

TEST(XdcParameterFile, ReadsObjectsWithAccessMappingAndDisplayFormat)
{
    CTestJob job;
    CXdcParameterFile file;
    file.SetReportHandling(&job.report);
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(&job, dictionary, &job.running));
    // Each line ends with the actual value, and "-" stands for an object without one. Sub-objects
    // are indented below their record. Gain's stored 2.25 shows as 2.250 through its display
    // format.
    EXPECT_EQ(DescribeFileEntries(dictionary),
              (std::vector<std::string>{
                  "1000sub0 Device Type|7|ro|0x00020192|0|2|0x00020192",
                  "1018 Identity (9)",
                  "  1018sub0 Number of Entries|5|ro|2|0|0|-",
                  "  1018sub1 Vendor Id|7|ro|0x0000001A|0|0|0x0000001A",
                  "2000sub0 Gain|8|rww|1.5|1|0|2.250",
                  "2001sub0 Counter|6|rwr|100|1|0|-",
                  "2002sub0 Limit|4|ro||1|0|-3",
              }));
    EXPECT_EQ(job.StatusTexts(), (std::vector<std::string>{"Reading ObjectDictionary from File"}));
    const CObjectEntry* gain = dictionary.FindEntry(0x2000, 0);
    ASSERT_NE(gain, nullptr);
    BYTE bytes[4] = {};
    ASSERT_TRUE(gain->GetValue(bytes, 4));
    // 2.25 as a REAL32 is 0x40100000, here low byte first. The bytes show that the value was
    // converted by its data type and not kept as text.
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 4), (std::vector<BYTE>{0x00, 0x00, 0x10, 0x40}));
    std::string low, high;
    // The limits are not part of the described lines, so they are checked on their own.
    dictionary.FindEntry(0x2002, 0)->GetLowLimit(&low);
    dictionary.FindEntry(0x2002, 0)->GetHighLimit(&high);
    EXPECT_EQ(low + " " + high, "-10 10");
    EXPECT_TRUE(job.Reported().empty());

    // A document in another profile is read from there; the network's own list.
    CObjectDictionary network;
    ASSERT_TRUE(file.ReadNetworkObjectDictionary(&job, 1, network, &job.running));
    EXPECT_EQ(DescribeFileEntries(network),
              (std::vector<std::string>{"1017sub0 Producer Heartbeat Time|6|rw|0|0|0|0"}));
}

TEST(XdcParameterFile, ObjectsThatDoNotReadFailTheList)
{
    // One replacement in the template, what the dictionary holds after the failed reading, and
    // what the job was told.
    struct SCase
    {
        const char* from;
        const char* to;
        std::vector<std::string> objects;
        std::vector<std::string> reported;
    };
    // Reading stops at the first bad object, so the ones behind it are missing from each list. For
    // a leaf defined twice the first definition stays; inside a record the whole record is
    // dropped, since it is added only once its sub-objects have been read.
    const SCase cases[] = {
        // A sub-object that fails leaves its record out; the objects before it stay.
        {"accessType=\"ro\" defaultValue=\"0x0000001A\"", "accessType=\"rx\" defaultValue=\"0x0000001A\"",
         {"1000sub0 Device Type|7|ro|0x00020192|0|2|0x00020192"},
         {"object 4 0x1018 0x01 Vendor Id [] 0x00000000 Failed Reading Parameter!"}},
        // A value that does not convert.
        {"actualValue=\"-3\"", "actualValue=\"lots\"",
         {"1000sub0 Device Type|7|ro|0x00020192|0|2|0x00020192", "1018 Identity (9)",
          "  1018sub0 Number of Entries|5|ro|2|0|0|-", "  1018sub1 Vendor Id|7|ro|0x0000001A|0|0|0x0000001A",
          "2000sub0 Gain|8|rww|1.5|1|0|2.250", "2001sub0 Counter|6|rwr|100|1|0|-"},
         {"object 4 0x2002 0x00 Limit [] 0x00000000 Failed Reading Parameter!"}},
        // Two leaves of one identity: two objects, or two sub-objects of one record.
        {"index=\"2001\" name=\"Counter\"", "index=\"2000\" name=\"Counter\"",
         {"1000sub0 Device Type|7|ro|0x00020192|0|2|0x00020192", "1018 Identity (9)",
          "  1018sub0 Number of Entries|5|ro|2|0|0|-", "  1018sub1 Vendor Id|7|ro|0x0000001A|0|0|0x0000001A",
          "2000sub0 Gain|8|rww|1.5|1|0|2.250"},
         {"object 4 0x2000 0x00 Counter [] 0x00000000 Object Defined Twice!"}},
        {"subIndex=\"01\" name=\"Vendor Id\"", "subIndex=\"00\" name=\"Vendor Id\"",
         {"1000sub0 Device Type|7|ro|0x00020192|0|2|0x00020192"},
         {"object 4 0x1018 0x00 Vendor Id [] 0x00000000 Object Defined Twice!"}},
        // An object without objectType fails without a report.
        {"name=\"Gain\" objectType=\"7\"", "name=\"Gain\"",
         {"1000sub0 Device Type|7|ro|0x00020192|0|2|0x00020192", "1018 Identity (9)",
          "  1018sub0 Number of Entries|5|ro|2|0|0|-", "  1018sub1 Vendor Id|7|ro|0x0000001A|0|0|0x0000001A"},
         {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.to);
        CTestJob job;
        CXdcParameterFile file;
        file.SetReportHandling(&job.report);
        ASSERT_TRUE(LoadTemplate(file, Replaced(Template(), c.from, c.to)));
        CObjectDictionary dictionary;
        // The result is FALSE in each case, even though the dictionary may hold objects; it must
        // not be taken for the complete list.
        EXPECT_FALSE(file.ReadObjectDictionary(&job, dictionary, &job.running));
        EXPECT_EQ(DescribeFileEntries(dictionary), c.objects);
        EXPECT_EQ(job.Reported(), c.reported);
    }
}

TEST(XdcParameterFile, WritesActualValuesAndNothingElse)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    dictionary.FindEntry(0x1000, 0)->SetValueFromText("0x00030192", FALSE);
    // Counter has no value: its empty actualValue stays.
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, &k_Running));
    // Gain was not changed, yet its text becomes "2.250": each entry with a value is written anew
    // through its display format, here with three decimals. The other entries give the same text
    // as before.
    const std::string expected = Replaced(Replaced(Template(), "actualValue=\"0x00020192\"", "actualValue=\"0x00030192\""),
                                          "actualValue=\"2.25\"", "actualValue=\"2.250\"");
    EXPECT_EQ(StoredText(file), expected);

    // Out of document order: sub-index 1 before sub-index 0 still finds both.
    CStructuredObjectEntry identity;
    // The record is built by hand because one that was read would have its sub-objects in document
    // order.
    identity.SetIndex(0x1018);
    identity.SetParameterName("Identity");
    const CObjectEntry vendor = ValueEntry(0x1018, 1, CObjectEntry::DT_UNSIGNED32, "0x0000001B", "0x0");
    const CObjectEntry entries = ValueEntry(0x1018, 0, CObjectEntry::DT_UNSIGNED8, "1", "1");
    identity.AddChild(&vendor);
    identity.AddChild(&entries);
    CObjectDictionary shuffled;
    shuffled.AddEntry(&identity);
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, shuffled, &k_Running));
    // The document still holds the first writing, so the expected text builds on it. Sub-index 0
    // had no actualValue in the template; the attribute is added behind defaultValue.
    EXPECT_EQ(StoredText(file),
              Replaced(Replaced(expected, "actualValue=\"0x0000001A\"", "actualValue=\"0x0000001B\""),
                       "defaultValue=\"2\"/>", "defaultValue=\"2\" actualValue=\"1\"/>"));
}

TEST(XdcParameterFile, ValuesWrittenInAnyOrderLandOnTheirOwnLeaves)
{
    // This file takes the values in document order and serves as the measure for the one written
    // backwards.
    CXdcParameterFile inOrder;
    ASSERT_TRUE(LoadTemplate(inOrder, Template()));
    CObjectDictionary dictionary;
    ASSERT_TRUE(inOrder.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    dictionary.FindEntry(0x1000, 0)->SetValueFromText("0x00030192", FALSE);
    dictionary.FindEntry(0x1018, 1)->SetValueFromText("0x0000001B", FALSE);
    dictionary.FindEntry(0x2001, 0)->SetValueFromText("7", FALSE);
    dictionary.FindEntry(0x2002, 0)->SetValueFromText("-9", FALSE);
    ASSERT_TRUE(inOrder.WriteObjectDictionary(nullptr, dictionary, &k_Running));

    // The same entries backwards, the record's sub-objects too: every one is found elsewhere
    // than one step on.
    std::vector<const CObjectEntryBase*> entries;
    // Putting each entry at the front turns the order round: 0x1000, 0x1018, 0x2000, 0x2001,
    // 0x2002 becomes 0x2002 down to 0x1000. The pointers belong to the dictionary, which must
    // outlive them.
    const auto cursor = dictionary.CreateListCursor();
    for (cursor->MoveFirst(); !cursor->IsEnd(); cursor->MoveNext())
        entries.insert(entries.begin(), cursor->GetCurrent());
    CObjectDictionary backwards;
    for (const CObjectEntryBase* entry : entries)
    {
        // A null result means a plain object, which can be added as it is; a record has to be
        // rebuilt for its sub-objects to change places.
        const auto* record = dynamic_cast<const CStructuredObjectEntry*>(entry);
        if (!record)
        {
            backwards.AddEntry(entry);
            continue;
        }
        CStructuredObjectEntry reversed;
        // Index and name are enough here: the writing finds the leaves by index and sub-index, and
        // the text comparison shows that nothing else of the record is stored.
        reversed.SetIndex(record->GetIndex());
        reversed.SetParameterName("Identity");
        for (BYTE sub : {BYTE(1), BYTE(0)})
            reversed.AddChild(dictionary.FindEntry(record->GetIndex(), sub));
        backwards.AddEntry(&reversed);
    }
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, backwards, &k_Running));
    // Equal texts mean that no value went to a neighbouring leaf, which a search relying on the
    // order of the entries could cause.
    EXPECT_EQ(StoredText(file), StoredText(inOrder));
}

TEST(XdcParameterFile, AnEntryTheDocumentLacksFailsTheWriting)
{
    CTestJob job;
    CXdcParameterFile file;
    file.SetReportHandling(&job.report);
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CObjectDictionary dictionary;
    // The first entry exists in the template and the second does not, so the failure comes after
    // one value has already been written.
    const CObjectEntry first = ValueEntry(0x1000, 0, CObjectEntry::DT_UNSIGNED32, "0x00000007", "0x0");
    const CObjectEntry missing = ValueEntry(0x3000, 0, CObjectEntry::DT_UNSIGNED16, "12", "1");
    dictionary.AddEntry(&first);
    dictionary.AddEntry(&missing);
    EXPECT_FALSE(file.WriteObjectDictionary(&job, dictionary, &job.running));
    EXPECT_EQ(job.Reported(), (std::vector<std::string>{"object 3 0x3000 0x00 entry [12] 0x00000000 Internal Error!"}));
    // The writing is not undone: the value of 0x1000 stays in the document after the failure. A
    // caller that wants all or nothing must load the file again or drop it.
    EXPECT_EQ(StoredText(file), Replaced(Template(), "actualValue=\"0x00020192\"", "actualValue=\"0x00000007\""));
}

TEST(XdcParameterFile, EmptyListsAndTheRunFlag)
{
    // The object 0x1017 marks the list of network 1, so the search starts at the right one of
    // several lists.
    const std::string list = "<CANopenObjectList>\n\t\t\t\t\t<CANopenObject index=\"1017\"";
    const size_t from = Template().find(list);
    ASSERT_NE(from, std::string::npos);
    // The end is searched from the start of this list, and the length of the closing tag is added
    // so that the tag is cut out as well.
    const size_t to = Template().find("</CANopenObjectList>", from) + std::string("</CANopenObjectList>").size();
    std::string empty = Template();
    empty.replace(from, to - from, "<CANopenObjectList/>");

    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, empty));
    CObjectDictionary dictionary;
    // An entry from before the reading, to show that the dictionary is emptied even when the
    // reading fails.
    const CObjectEntry old = ValueEntry(0x1000, 0, CObjectEntry::DT_UNSIGNED32, "1", "1");
    dictionary.AddEntry(&old);
    // Reading an empty list fails and leaves nothing; writing into it succeeds and writes nothing.
    EXPECT_FALSE(file.ReadNetworkObjectDictionary(nullptr, 1, dictionary, &k_Running));
    EXPECT_TRUE(DescribeFileEntries(dictionary).empty());
    dictionary.AddEntry(&old);
    // The dictionary holds 0x1000, which this network lacks, and the writing still succeeds: with
    // an empty list there is nothing to look up, unlike a list that merely lacks the entry.
    EXPECT_TRUE(file.WriteNetworkObjectDictionary(nullptr, 1, dictionary, &k_Running));
    EXPECT_EQ(StoredText(file), empty);

    // The flag cleared once the writing has begun fails it before the first value.
    CStoppingJob stopWriting("Writing ObjectDictionary to File");
    CXdcParameterFile stopped;
    ASSERT_TRUE(LoadTemplate(stopped, Template()));
    // The dictionary still holds 0x1000, which the template does have, so a value would be written
    // if the flag were not checked before the first one.
    EXPECT_FALSE(stopped.WriteObjectDictionary(&stopWriting, dictionary, &stopWriting.running));
    EXPECT_EQ(StoredText(stopped), Template());
    // Reading stopped so ends with success and what was read.
    CStoppingJob stopReading("Reading ObjectDictionary from File");
    EXPECT_TRUE(stopped.ReadObjectDictionary(&stopReading, dictionary, &stopReading.running));
    // The entry 0x1000 is gone although the call succeeded: the dictionary is emptied before the
    // flag is checked. Writing that is stopped fails, reading that is stopped does not.
    EXPECT_TRUE(DescribeFileEntries(dictionary).empty());
}

TEST(XdcParameterFile, AProfileWithoutAnObjectListReadsNothingAndTakesNoValues)
{
    // Opening and closing tag are renamed together, so the document stays well-formed and only the
    // list is no longer recognised.
    const std::string noList = Replaced(Replaced(Template(), "<CANopenObjectList>", "<OtherList>", 1),
                                        "</CANopenObjectList>", "</OtherList>", 1);
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, noList));
    CObjectDictionary dictionary;
    const CObjectEntry entry = ValueEntry(0x1000, 0, CObjectEntry::DT_UNSIGNED32, "7", "1");
    dictionary.AddEntry(&entry);
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    // Success here does not mean that the value was stored: without a list the entry is passed
    // over, and the text stays the same.
    EXPECT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, &k_Running));
    EXPECT_EQ(StoredText(file), noList);
}

TEST(XdcParameterFile, DeviceInformation)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CDeviceInfo info;
    ASSERT_TRUE(file.ReadDeviceInfo(nullptr, info, &k_Running));
    EXPECT_EQ(FormatString("%s 0x%08X %s 0x%08X %u %s", info.GetVendorName().c_str(), info.GetVendorNumber(),
                           info.GetProductName().c_str(), info.GetProductNumber(), info.GetRevisionNumber(),
                           info.GetOrderCode().c_str()),
              "Maker 0x8000001A ZUNA2 P 0x00001234 0 302287");
    // A supportedBaudRate without value is skipped.
    EXPECT_EQ(Baudrates(info), (std::vector<DWORD>{125, 1000}));
    // "True" is not "true"; nrOfRxPDO keeps its low 16 bits.
    EXPECT_EQ(FormatString("%u %u %u %u %u %u %u %u", info.GetGroupMessaging(), info.GetDynamicChannelsSupported(),
                           info.GetGranularity(), info.GetSimpleBootUpSlave(), info.GetNrOfTXPDO(),
                           info.GetNrOfRXPDO(), info.GetLssSupported(), info.GetSimpleBootUpMaster()),
              "0 0 8 1 4 4 1 0");

    // A new baudRate in place of the old one, the flags as "true"/"false"; twice gives the same.
    const std::string expected = Replaced(
        Replaced(Template(),
                 "<supportedBaudRate value=\"125 Kbps\"/>\n\t\t\t\t\t\t<supportedBaudRate/>\n",
                 "<supportedBaudRate value=\"125 Kbps\"/>\n"),
        "groupMessaging=\"True\" dynamicChannels=\"0\" granularity=\"8\" bootUpSlave=\"true\" nrOfTxPDO=\"4\" "
        "nrOfRxPDO=\"65540\"",
        "groupMessaging=\"false\" dynamicChannels=\"0\" granularity=\"8\" bootUpSlave=\"true\" nrOfTxPDO=\"4\" "
        "nrOfRxPDO=\"4\"");
    ASSERT_TRUE(file.WriteDeviceInfo(nullptr, info, &k_Running));
    EXPECT_EQ(StoredText(file), expected);
    // The second writing would double the rates if the old elements were not removed first.
    ASSERT_TRUE(file.WriteDeviceInfo(nullptr, info, &k_Running));
    EXPECT_EQ(StoredText(file), expected);

    // Rates already listed are appended again.
    ASSERT_TRUE(file.ReadDeviceInfo(nullptr, info, &k_Running));
    EXPECT_EQ(Baudrates(info), (std::vector<DWORD>{125, 1000, 125, 1000}));

    // A value without leading digits is a rate of 0; written, it reads "0 Kbps".
    CXdcParameterFile automatic;
    // The text has no digits at its start, so the rate comes out as 0 and still takes a place in
    // the list.
    ASSERT_TRUE(LoadTemplate(automatic, Replaced(Template(), "\"1000 Kbps\"", "\"auto-baudrate\"")));
    CDeviceInfo rates;
    ASSERT_TRUE(automatic.ReadDeviceInfo(nullptr, rates, &k_Running));
    EXPECT_EQ(Baudrates(rates), (std::vector<DWORD>{125, 0}));

    // The interconnection profiles have no transport layers.
    EXPECT_FALSE(file.WriteNetworkDeviceInfo(nullptr, 1, info, &k_Running));
}

TEST(XdcParameterFile, NetworkManagementTakesTheResultOfItsLastFeatureElement)
{
    // This must match the template's element letter for letter, or the case that removes it would
    // not find it.
    const std::string general = "<CANopenGeneralFeatures groupMessaging=\"True\" dynamicChannels=\"0\" "
                                "granularity=\"8\" bootUpSlave=\"true\" nrOfTxPDO=\"4\" nrOfRxPDO=\"65540\" "
                                "layerSettingServiceSlave=\"true\"/>";
    const std::string master = "<CANopenMasterFeatures bootUpMaster=\"false\"/>";
    // General features that stop at the missing granularity, master features that read.
    const std::string broken = Replaced(Replaced(Template(), "dynamicChannels=\"0\" granularity=\"8\"",
                                                 "dynamicChannels=\"3\""),
                                        master, "<CANopenMasterFeatures bootUpMaster=\"true\"/>");
    const struct
    {
        const char* what;
        std::string text;
        // What reading returns. The result of the general features is overwritten by that of the
        // master features, so the first case succeeds with a half-read general part.
        bool read;
        const char* values; // group, dynamic, granularity, boot-up slave, TX, RX, LSS, boot-up master
        // What writing returns. It needs the NetworkManagement element but neither of the feature
        // elements, so the outcome can differ from that of the reading.
        bool written;
    } cases[] = {
        {"the master features after a failed general part decide", broken, true, "0 3 0 0 0 0 0 1", true},
        {"a failed general part alone fails", Replaced(broken, "<CANopenMasterFeatures bootUpMaster=\"true\"/>", ""),
         false, "0 3 0 0 0 0 0 0", true},
        {"no feature element reads nothing, writes nothing and succeeds",
         Replaced(Replaced(Template(), general, ""), master, ""), false, "0 0 0 0 0 0 0 0", true},
        {"no network management fails both ways",
         Replaced(Replaced(Template(), "<NetworkManagement>", "<Management>", 1), "</NetworkManagement>",
                  "</Management>", 1),
         false, "0 0 0 0 0 0 0 0", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadTemplate(file, c.text));
        CDeviceInfo info;
        // The values are compared even after a failed read, because the attributes read before the
        // failure stay in the record.
        EXPECT_EQ(file.ReadDeviceInfo(nullptr, info, &k_Running) != FALSE, c.read);
        EXPECT_EQ(FormatString("%u %u %u %u %u %u %u %u", info.GetGroupMessaging(), info.GetDynamicChannelsSupported(),
                               info.GetGranularity(), info.GetSimpleBootUpSlave(), info.GetNrOfTXPDO(),
                               info.GetNrOfRXPDO(), info.GetLssSupported(), info.GetSimpleBootUpMaster()),
                  c.values);
        // The record is written as the reading left it, complete or not; the outcome depends on
        // the document and not on the record.
        EXPECT_EQ(file.WriteDeviceInfo(nullptr, info, &k_Running) != FALSE, c.written);
    }
}

TEST(XdcParameterFile, CommissioningIsAddedWhereMissing)
{
    // The tabs and the line end belong to the piece, so taking it out leaves no blank line behind.
    const std::string commissioning =
        "\t\t\t\t<deviceCommissioning nodeID=\"9\" nodeName=\"Gateway\" actualBaudRate=\"250\" networkNumber=\"2\" "
        "networkName=\"Net1\" CANopenManager=\"FALSE\"/>\n";
    const std::string without = Replaced(Template(), commissioning, "");
    // The parent is reduced to its short form, so the writing has to open it again before it can
    // put the element inside.
    const std::string withoutAtAll = Replaced(without, "<NetworkManagement>\n\t\t\t</NetworkManagement>",
                                              "<NetworkManagement/>");
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, withoutAtAll));
    CDeviceCommissioning record;
    // Reading fails on a missing element and does not create it; that is left to the writing.
    EXPECT_FALSE(file.ReadNetworkDeviceCommissioning(nullptr, 1, record, &k_Running));
    record.SetNodeId(9);
    record.SetNodeName("Gateway");
    record.SetBaudrate(250);
    record.SetNetNumber(2);
    record.SetNetworkName("Net1");
    ASSERT_TRUE(file.WriteNetworkDeviceCommissioning(nullptr, 1, record, &k_Running));
    // The result is the untouched template: position, indentation and attribute order of the new
    // element are as they were. The manager flag was never set and is written as "FALSE".
    EXPECT_EQ(StoredText(file), Template());
}

TEST(XdcParameterFile, DummyUsage)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CDummyUsage usage;
    ASSERT_TRUE(file.ReadDummyUsage(nullptr, usage));
    EXPECT_EQ(Dummies(usage), "0001000");

    // The seven lines that the writing has to produce, one for each type, with 1 for type 4 and 0
    // for the others.
    std::string entries;
    for (int type = 1; type <= 7; ++type)
        entries += FormatString("\t\t\t\t\t<dummy entry=\"Dummy000%d=%d\"/>\n", type, type == 4 ? 1 : 0);
    // The two old entries give way to the seven new ones. "Other=1" names no dummy type, is not
    // kept in the record and so is gone after the writing.
    const std::string expected =
        Replaced(Template(), "\t\t\t\t\t<dummy entry=\"Dummy0004=1\"/>\n\t\t\t\t\t<dummy entry=\"Other=1\"/>\n", entries);
    ASSERT_TRUE(file.WriteDummyUsage(nullptr, usage));
    EXPECT_EQ(StoredText(file), expected);

    // The first and the last type, to catch a range that is off by one at either end.
    CDummyUsage ends;
    ends.SetDummy0001(1);
    ends.SetDummy0007(1);
    ASSERT_TRUE(file.WriteDummyUsage(nullptr, ends));
    CDummyUsage back;
    ASSERT_TRUE(file.ReadDummyUsage(nullptr, back));
    EXPECT_EQ(Dummies(back), "1000001");
    // Still one dummyUsage.
    const std::string text = StoredText(file);
    // The first and the last place found are the same, so the second writing reused the element
    // and added no other.
    EXPECT_EQ(text.find("<dummyUsage>"), text.rfind("<dummyUsage>"));

    // Networks 0 and 1 have none to read, but take one on writing.
    EXPECT_FALSE(file.ReadNetworkDummyUsage(nullptr, 0, back));
    ASSERT_TRUE(file.WriteNetworkDummyUsage(nullptr, 0, ends));
    ASSERT_TRUE(file.ReadNetworkDummyUsage(nullptr, 0, back));
}

TEST(XdcParameterFile, VersionTexts)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadTemplate(file, Template()));
    CComments comments;
    // A line that must be gone after the reading: the version texts replace the comments and are
    // not added to them.
    comments.AddLine("old");
    ASSERT_TRUE(file.ReadVersionInfo(nullptr, comments));
    std::vector<std::string> lines;
    for (size_t i = 0; i < comments.GetLineTotal(); ++i)
        lines.push_back(comments.GetLine(i));
    EXPECT_EQ(lines, (std::vector<std::string>{"Software Version: 0x2126", "Hardware Version: 0x0100",
                                               "Application Number: 0x0002", "Application Version: 0x0003"}));
    // The record's own line count must agree with the four lines fetched above.
    EXPECT_EQ(comments.GetLineCount(), 4);
}

// A file whose object lists are read in pieces (as an import reads it) reads as the whole
// document does: the same objects and reports for each part, the same refusals of a text that
// is no XML, and, once values are written into it, the same stored text.
TEST(XdcParameterFile, ListsReadInPiecesReadAndWriteAsTheWholeDocument)
{
    // Objects enough for a list of many pieces, before the slave part's own.
    std::string many;
    // The indexes run from 0x3000 to 0x35DB, which is 0x3000 + 1499, and each value equals the
    // object's number, so a swapped value would show in the comparison.
    for (int i = 0; i < 1500; ++i)
        many += FormatString("<CANopenObject index=\"%.4X\" name=\"Parameter %d\" objectType=\"7\" dataType=\"0007\" "
                             "accessType=\"rw\" defaultValue=\"0\" actualValue=\"%d\"/>\n\t\t\t\t\t",
                             0x3000 + i, i, i);
    // The objects go in front of the slave part's 0x2000, so that one is met only after all the
    // pieces before it.
    const std::string slaveObject = "<CANopenObject index=\"2000\"";
    const std::string large = Replaced(Template(), slaveObject, many + slaveObject);
    // No expected results are listed, because the whole document serves as the measure. In the
    // third case the last object made, 0x35DB, is renamed to the first, 0x3000, so the double must
    // be noticed across pieces that are no longer held together.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"the template", Template()},
        {"a list of many pieces", large},
        {"a leaf defined again pieces later", Replaced(large, "index=\"35DB\"", "index=\"3000\"")},
        {"an object that does not read",
         Replaced(large, "accessType=\"ro\" defaultValue=\"0x0000001A\"", "accessType=\"rx\" defaultValue=\"0x0000001A\"")},
        {"prefixes, comments, CDATA and references in a list",
         Replaced(Replaced(Template(), "xmlns=\"http://www.canopen.org/xml/1.0\"",
                           "xmlns=\"http://www.canopen.org/xml/1.0\" xmlns:p=\"urn:p\""),
                  slaveObject,
                  "<!-- set --><p:CANopenObject index=\"4000\" name=\"Other\" objectType=\"7\"/><![CDATA[x<y]]>"
                  "<CANopenObject index=\"4001\" name=\"A &amp; B &#x43;\" objectType=\"7\" dataType=\"0005\" "
                  "actualValue=\"&#x31;\"><!-- note --></CANopenObject>" +
                      slaveObject)},
        {"a document type", "<!DOCTYPE ISO15745ProfileContainer [<!ENTITY g \"Gain\">]>\n" +
                                Replaced(Template().substr(Template().find('\n') + 1), "name=\"Gain\"", "name=\"&g;\"")},
        {"an empty list", Replaced(Template(), "<CANopenObjectList>\n\t\t\t\t\t<CANopenObject index=\"1017\"",
                                   "<CANopenObjectList/><CANopenObjectList>\n\t\t\t\t\t<CANopenObject index=\"1017\"")},
        {"a list that is no XML", Replaced(large, "name=\"Parameter 900\" objectType=\"7\"", "name=\"Parameter 900\" <")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestJob wholeJob;
        CTestJob piecesJob;
        CXdcParameterFile whole;
        CXdcParameterFile pieces;
        whole.SetReportHandling(&wholeJob.report);
        pieces.SetReportHandling(&piecesJob.report);
        // The mode is chosen before the load, since that is when the lists are either kept or left
        // out of the document.
        pieces.SetListsReadInPieces(TRUE);
        const bool loaded = LoadTemplate(whole, c.text);
        // A list that is no XML must already be refused here, with the same report, even though
        // its objects are to be read later.
        EXPECT_EQ(LoadTemplate(pieces, c.text), loaded);
        EXPECT_EQ(piecesJob.Reported(), wholeJob.Reported());
        // Without a document there is nothing further to compare; both files have failed in the
        // same way.
        if (!loaded)
            continue;
        DWORD networks = 0;
        ASSERT_TRUE(whole.GetNetworkCount(&networks));
        CObjectDictionary values;
        // Part -1 stands for the device's own list and 0 onwards for the networks, which is why
        // the counter is signed.
        for (int part = -1; part < static_cast<int>(networks); ++part)
        {
            SCOPED_TRACE(part);
            // Twice: a list read in pieces is left out again for the next reading.
            for (int reading = 0; reading < 2; ++reading)
            {
                CObjectDictionary fromWhole;
                CObjectDictionary fromPieces;
                // One function for both files, so that they are asked for the same part in the
                // same way. The job is passed in to keep the reports of the two apart.
                const auto read = [&](CXdcParameterFile& file, CTestJob& job, CObjectDictionary& dictionary) {
                    return part < 0 ? file.ReadObjectDictionary(&job, dictionary, &job.running)
                                    : file.ReadNetworkObjectDictionary(&job, static_cast<DWORD>(part), dictionary,
                                                                       &job.running);
                };
                // The results are compared with each other and not with TRUE, since some cases are
                // meant to fail. The two calls may run in either order, as they share no file, job
                // or dictionary.
                EXPECT_EQ(read(pieces, piecesJob, fromPieces), read(whole, wholeJob, fromWhole));
                EXPECT_EQ(DescribeFileEntries(fromPieces), DescribeFileEntries(fromWhole));
                // The device's objects are kept for the writing below. They come from the whole
                // document, so both files are given the same values to write.
                if (part < 0)
                    values.CopyFrom(&fromWhole);
            }
        }
        // The reports have gathered over all parts and both readings, so an error told once too
        // often or too seldom shows here.
        EXPECT_EQ(piecesJob.Reported(), wholeJob.Reported());
        // After a failed reading the values are an incomplete list; writing them must then still
        // end alike for both files.
        EXPECT_EQ(pieces.WriteObjectDictionary(&piecesJob, values, &piecesJob.running),
                  whole.WriteObjectDictionary(&wholeJob, values, &wholeJob.running));
        // The text of the file read in pieces must contain its lists in full, including the ones
        // that were left out after reading.
        EXPECT_EQ(StoredText(pieces), StoredText(whole));
    }
}

}  // namespace
}  // namespace XdcParameterFileTestLocal
