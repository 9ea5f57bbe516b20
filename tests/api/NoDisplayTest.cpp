// A host without a display, as servers, test rigs and CI hosts are: the program download, the
// parameter export and the import run behind their progress dialogs unseen, exactly as on a
// screen; every refusal of these functions gives the code the header names and leaves the
// files and the device as they were. The simulated ZUNA2 (node 1) and ZUNA2 P (node 2) sit on
// the simulated IXXAT adapter, both reached over "CANopen".

#include <sys/mman.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DriveWorld.h"
#include "FileSizeLimit.h"
#include "platform/FifoRelease.h"
#include "plc/FirmwarePackages.h"
#include "sim/devices/Orim2ProgramObject.h"

namespace
{
using apitest::Bytes;
using apitest::DriveApiTest;
using apitest::kClosedHandle;
using apitest::kUntouched;
using Kind = zsim::OdJournalEntry::Kind;

// The drive's template: two objects of the maker's range and the version record, which an
// import checks against the drive's firmware.
const char* const kTemplate =
    "[FileInfo]\r\nFileName=template.eds\r\nFileVersion=0\r\nFileRevision=0\r\nDescription=Template\r\n"
    "EDSVersion=0.0\r\nCreationTime=02:48PM\r\nCreationDate=12-16-2026\r\nCreatedBy=Maker\r\n"
    "ModificationTime=02:48PM\r\nModificationDate=12-16-2026\r\nModifiedBy=Maker\r\n\r\n"
    "[ToolInfos]\r\nToolVersion=\r\n\r\n"
    "[Comments]\r\nLines=0\r\n\r\n"
    "[DeviceInfo]\r\nVendorName=\r\nVendorNumber=0x00000000\r\nProductName=ZUNA2\r\nProductNumber=0x00000000\r\n"
    "RevisionNumber=0x00000000\r\nOrderCode=\r\nBaudRate_1000=0\r\nBaudRate_800=0\r\nBaudRate_500=0\r\n"
    "BaudRate_250=0\r\nBaudRate_125=0\r\nBaudRate_50=0\r\nBaudRate_20=0\r\nBaudRate_10=0\r\n"
    "SimpleBootUpMaster=0\r\nSimpleBootUpSlave=0\r\nGranularity=0\r\nDynamicChannelsSupported=0\r\n"
    "GroupMessaging=0\r\nNrOfRXPDO=0\r\nNrOfTXPDO=0\r\nLSS_Supported=0\r\n\r\n"
    "[DeviceComissioning]\r\nNodeID=0\r\nNodeName=\r\nBaudrate=0\r\nNetNumber=0\r\nNetworkName=\r\n"
    "CANopenManager=0\r\nLSS_SerialNumber=0\r\n\r\n"
    "[MandatoryObjects]\r\nSupportedObjects=0\r\n\r\n"
    "[OptionalObjects]\r\nSupportedObjects=0\r\n\r\n"
    "[ManufacturerObjects]\r\nSupportedObjects=3\r\n1=0x3000\r\n2=0x3001\r\n3=0x2003\r\n\r\n"
    "[3000]\r\nParameterName=Object 3000.0\r\nObjectType=0x07\r\nDataType=0x06\r\nAccessType=rw\r\n"
    "DefaultValue=0x1\r\nPDOMapping=0\r\nParameterValue=0x0001\r\n\r\n"
    "[3001]\r\nParameterName=Object 3001.0\r\nObjectType=0x07\r\nDataType=0x07\r\nAccessType=rw\r\n"
    "DefaultValue=0x2\r\nPDOMapping=0\r\nParameterValue=0x00000002\r\n\r\n"
    "[2003]\r\nSubNumber=4\r\nParameterName=Record 2003\r\nObjectType=0x09\r\n\r\n"
    "[2003sub1]\r\nParameterName=Object 2003.1\r\nObjectType=0x07\r\nDataType=0x06\r\nAccessType=ro\r\n"
    "DefaultValue=0x0\r\nPDOMapping=0\r\nParameterValue=0x0000\r\n\r\n"
    "[2003sub2]\r\nParameterName=Object 2003.2\r\nObjectType=0x07\r\nDataType=0x06\r\nAccessType=ro\r\n"
    "DefaultValue=0x0\r\nPDOMapping=0\r\nParameterValue=0x0000\r\n\r\n"
    "[2003sub3]\r\nParameterName=Object 2003.3\r\nObjectType=0x07\r\nDataType=0x06\r\nAccessType=ro\r\n"
    "DefaultValue=0x0\r\nPDOMapping=0\r\nParameterValue=0x0000\r\n\r\n"
    "[2003sub4]\r\nParameterName=Object 2003.4\r\nObjectType=0x07\r\nDataType=0x06\r\nAccessType=ro\r\n"
    "DefaultValue=0x0\r\nPDOMapping=0\r\nParameterValue=0x0000\r\n\r\n";

// The controller's versions at the offsets 4 (hardware), 6 (application number), 8 (software)
// and 10 (application version) of the program data.
Bytes ProgramFile(size_t size, WORD software = 0x1200)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<BYTE>(i * 7 + 3);
    const WORD versions[] = {0x7010, 0x0002, software, 0x0103};
    for (size_t i = 0; i < 4; ++i)
    {
        data[4 + 2 * i] = static_cast<BYTE>(versions[i]);
        data[5 + 2 * i] = static_cast<BYTE>(versions[i] >> 8);
    }
    return data;
}

std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A DCF without the lines that name the moment and the file of its writing.
std::string WithoutStamps(const std::string& text)
{
    std::istringstream lines(text);
    std::string kept, line;
    while (std::getline(lines, line))
        if (line.rfind("Creation", 0) != 0 && line.rfind("Modification", 0) != 0 && line.rfind("FileName=", 0) != 0)
            kept += line + "\n";
    return kept;
}

class NoDisplayTest : public DriveApiTest
{
protected:
    static constexpr BYTE kPlcNode = 2;

    void SetUp() override
    {
        DriveApiTest::SetUp();
        drive.Objects().Add(0x3000, 0, zsim::OdAccess::ReadWrite, 2, 0x1111, "Object 3000.0");
        drive.Objects().Add(0x3001, 0, zsim::OdAccess::ReadWrite, 4, 0x22222222, "Object 3001.0");
        plcNode = zsim::Orim2CanNode::Create(controller, kPlcNode);
        apitest::Bus().GetBus(0, 0)->Attach(plcNode);
        DWORD code = 0;
        hPlc = VCM_OpenPlc("ZUNA2 P", hCan, &code);
        ASSERT_NE(hPlc, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetPlcSettings(hPlc, kPlcNode, &code)) << std::hex << code;
        // The program transfer waits longer than the drive's reads.
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hCan, 1000000, 500, &code)) << std::hex << code;
        using namespace package_test;
        package = WritePackage(folder, "firmware.cfb",
                               {Entry("FW", SummaryText(), {Storage("Parameter", {Stream("ObjectDictionary.eds", kTemplate)})})});
        drive.Objects().ClearJournal();
        controller.Objects().ClearJournal();
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllPlc(&code);
        DriveApiTest::TearDown();
        if (auto bus = plcNode->Bus())
            bus->Detach(plcNode.get());
    }

    BOOL Export(const std::string& path, const std::string& firmware, BOOL showDlg, DWORD* pCode, HANDLE h = nullptr)
    {
        return VCM_ExportParameter(h ? h : hDrive, path.c_str(), firmware.c_str(), "Ann", "bench 3", showDlg, TRUE,
                                   pCode);
    }

    // A compiled project of that folder holding the data; its path, as a host names it.
    std::string Project(const Bytes& data, const std::string& name = "project")
    {
        const std::filesystem::path resource = std::filesystem::path(folder.File(name)) / "$GEN$" / "Resource";
        std::filesystem::create_directories(resource);
        std::ofstream(resource / "ProgramData.mem", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return folder.File(name + "/Test.var");
    }
    Bytes Kept()
    {
        return controller.Objects().Get(zsim::k_ProgramDataIndex, zsim::k_ProgramDataSubIndex).value_or(Bytes{});
    }
    size_t Writes(const zsim::ObjectDictionary& od)
    {
        size_t writes = 0;
        for (const auto& entry : od.Journal())
            writes += entry.kind == Kind::Write || entry.kind == Kind::WriteSegment ? 1 : 0;
        return writes;
    }

    zsim::Orim2Controller controller;
    std::shared_ptr<zsim::Orim2CanNode> plcNode;
    HANDLE hPlc = nullptr;
    CTemporaryFolder folder;
    std::string package;
};

TEST_F(NoDisplayTest, AProgramIsDownloadedBehindItsUnseenDialog)
{
    const Bytes file = ProgramFile(4096);
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_DownloadProgram(hPlc, Project(file).c_str(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Kept(), file) << "all 4096 bytes reached the controller";

    // A download that the controller breaks off after it began ends as failed, with code 0.
    controller.Objects().FailNext(zsim::k_ProgramDataIndex, zsim::k_ProgramDataSubIndex, 0x08000020, 1, Kind::Write);
    controller.Objects().ClearJournal();
    code = kUntouched;
    EXPECT_FALSE(VCM_DownloadProgram(hPlc, Project(ProgramFile(4096)).c_str(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_GT(Writes(controller.Objects()), 0u) << "the download had begun";
}

TEST_F(NoDisplayTest, AnExportWithItsUnseenDialogWritesWhatOneWithoutWrites)
{
    const std::string plain = folder.File("plain.dcf");
    const std::string shown = folder.File("shown.dcf");
    DWORD code = kUntouched;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Export(plain, package, FALSE, &code)) << std::hex << code;
    const auto withoutDialog = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, 0u);
    code = kUntouched;
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Export(shown, package, TRUE, &code)) << std::hex << code;
    const auto withDialog = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, 0u);
    EXPECT_NE(Text(shown).find("ParameterValue=0x1111"), std::string::npos);
    EXPECT_EQ(WithoutStamps(Text(shown)), WithoutStamps(Text(plain)));
    // Nothing is shown, so nothing waits the 3 s that a shown dialog stays after the end.
    EXPECT_LT(withDialog, withoutDialog + std::chrono::milliseconds(2000));

    // The import's dialog runs unseen as well: the values go back into the drive.
    drive.Objects().SetUnsigned(0x3000, 0, 0);
    code = kUntouched;
    EXPECT_TRUE(VCM_ImportParameter(hDrive, shown.c_str(), TRUE, TRUE, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(drive.Objects().GetUnsigned(0x3000, 0), 0x1111u);

    // A run that fails only in saving the parameters in the drive names no object: code 0.
    drive.Objects().FailNext(0x1010, 1, 0x08000020, 1, Kind::Write);
    code = kUntouched;
    EXPECT_FALSE(VCM_ImportParameter(hDrive, shown.c_str(), TRUE, TRUE, &code));
    EXPECT_EQ(code, 0u);
}

// A file cut right after a value's "0x" holds no number: the import refuses it and writes nothing.
TEST_F(NoDisplayTest, AValueCutAfterItsHexPrefixImportsNothing)
{
    const std::string exported = folder.File("exported.dcf");
    DWORD code = kUntouched;
    ASSERT_TRUE(Export(exported, package, FALSE, &code)) << std::hex << code;
    // The section of 0x3001 moved to the end of the file, where a cut falls into it.
    std::string text = Text(exported);
    const size_t start = text.find("[3001]");
    ASSERT_NE(start, std::string::npos);
    const size_t end = text.find('[', start + 1);
    const std::string section = text.substr(start, end - start);
    text.erase(start, end - start);
    const std::string moved = folder.File("moved.dcf");
    std::ofstream(moved, std::ios::binary) << text + section;
    const std::string value = "ParameterValue=0x22222222";
    ASSERT_NE(section.find(value), std::string::npos);
    const std::string cut = folder.File("cut.dcf");
    std::ofstream(cut, std::ios::binary)
        << text + section.substr(0, section.find(value) + std::string("ParameterValue=0x").size());

    drive.Objects().SetUnsigned(0x3001, 0, 5);
    code = kUntouched;
    ASSERT_TRUE(VCM_ImportParameter(hDrive, moved.c_str(), FALSE, TRUE, &code)) << std::hex << code;
    EXPECT_EQ(drive.Objects().GetUnsigned(0x3001, 0), 0x22222222u);
    drive.Objects().ClearJournal();
    code = kUntouched;
    EXPECT_FALSE(VCM_ImportParameter(hDrive, cut.c_str(), FALSE, TRUE, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_FILE_CONTENT) << std::hex << code;
    EXPECT_EQ(Writes(drive.Objects()), 0u) << "nothing is written to the drive";
    EXPECT_EQ(drive.Objects().GetUnsigned(0x3001, 0), 0x22222222u);
}

// The template with one more object of the maker's range, of the given data type.
std::string TemplateWith(const char* index, const char* dataType)
{
    std::string text = kTemplate;
    const std::string list = "SupportedObjects=3\r\n1=0x3000\r\n2=0x3001\r\n3=0x2003\r\n";
    const size_t at = text.find(list);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, list.size(), list + "4=0x" + index + "\r\n");
    text.replace(at + std::string("SupportedObjects=").size(), 1, "4");
    return text + "[" + index + "]\r\nParameterName=Added\r\nObjectType=0x07\r\nDataType=" + dataType +
           "\r\nAccessType=rw\r\nDefaultValue=0\r\nPDOMapping=0\r\n\r\n";
}

// A run that fails on its file or on an object ends with the code of the report's first error,
// and that code has a text that names the cause.
TEST_F(NoDisplayTest, ARunThatFailsOnItsFileOrAnObjectGivesTheCodeOfTheReportsFirstError)
{
    using namespace package_test;
    const std::string exported = folder.File("exported.dcf");
    DWORD code = kUntouched;
    ASSERT_TRUE(Export(exported, package, FALSE, &code)) << std::hex << code;
    const std::string text = Text(exported);
    const std::string value = "ParameterValue=0x1111";
    ASSERT_NE(text.find(value), std::string::npos);
    std::string notANumber = text;
    notANumber.replace(notANumber.find(value), value.size(), "ParameterValue=notanumber");
    const std::string nan = folder.File("nan.dcf");
    std::ofstream(nan, std::ios::binary) << notANumber;
    const std::string empty = folder.File("empty.dcf");
    std::ofstream(empty, std::ios::binary) << "";
    auto packageWith = [&](const char* name, const char* index, const char* dataType) {
        return WritePackage(folder, name,
                            {Entry("FW", SummaryText(),
                                   {Storage("Parameter", {Stream("ObjectDictionary.eds", TemplateWith(index, dataType))})})});
    };
    const std::string lacking = packageWith("lacking.cfb", "3005", "0x07");
    const std::string real64 = packageWith("real64.cfb", "3009", "0x11");
    drive.Objects().Add(0x3009, 0, zsim::OdAccess::ReadWrite, 8, 0, "Object 3009.0");

    const struct
    {
        const char* what;
        std::function<BOOL(DWORD*)> call;
        DWORD code;
        const char* text;
    } rows[] = {
        {"import, a value that is no number",
         [&](DWORD* c) { return VCM_ImportParameter(hDrive, nan.c_str(), FALSE, TRUE, c); }, 0x10000021,
         "Bad File Content"},
        {"import, an empty file", [&](DWORD* c) { return VCM_ImportParameter(hDrive, empty.c_str(), FALSE, TRUE, c); },
         0x10000021, "Bad File Content"},
        // The document has no version object of the controller: its parameters cannot be converted.
        {"import of the PLC, an XDC of another device",
         [&](DWORD* c) {
             return VCM_ImportParameter(hPlc, ZUNA_PARAMETER_TEMPLATES "/device.xdc", FALSE, TRUE, c);
         },
         0x10000021, "Bad File Content"},
        {"export, a template object the drive lacks",
         [&](DWORD* c) { return Export(folder.File("lacking.dcf"), lacking, FALSE, c); }, 0x06020000,
         "Object does not exist"},
        {"export, a template object of a type no export moves",
         [&](DWORD* c) { return Export(folder.File("real64.dcf"), real64, FALSE, c); }, 0x10000010,
         "Function not supported"},
        {"export, a file larger than may be written",
         [&](DWORD* c) {
             const apitest::CFileSizeLimit limit(512);
             return Export(folder.File("limited.dcf"), package, FALSE, c);
         },
         0x10000025, "The file cannot be created."},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        drive.Objects().ClearJournal();
        code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, row.code) << std::hex << code;
        char textOfCode[128] = "";
        EXPECT_TRUE(VCM_GetErrorInfo(code, textOfCode, sizeof textOfCode));
        EXPECT_STREQ(textOfCode, row.text);
        EXPECT_EQ(Writes(drive.Objects()), 0u);
    }
}

TEST_F(NoDisplayTest, AnExportThroughALinkReplacesTheFileItLeadsTo)
{
    const std::filesystem::path shared = folder.File("shared");
    std::filesystem::create_directory(shared);
    const std::string real = (shared / "real.dcf").string();
    CTemporaryFolder::WriteBytes(real, {'o', 'l', 'd'});
    const auto mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read;
    std::filesystem::permissions(real, mode);
    const std::string link = folder.File("link.dcf");
    std::filesystem::create_symlink("shared/real.dcf", link);

    DWORD code = kUntouched;
    ASSERT_TRUE(Export(link, package, FALSE, &code)) << std::hex << code;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(Text(real).find("ParameterValue=0x1111"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(real).permissions(), mode);
    // Nothing is left of the store beside the link or beside the file.
    for (const auto& place : {std::filesystem::path(folder.File("")), shared})
        for (const auto& entry : std::filesystem::directory_iterator(place))
            EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
}

// An export under each fault the simulation knows: one that fails (the drive falls silent part-way,
// aborts one object, or frames are lost or corrupted) leaves the file that was there byte for
// byte, with the code of the first failure; one the fault does not touch (a drive in its fault
// state still answers) replaces it whole.
TEST_F(NoDisplayTest, AnExportThatFailsOnTheDriveLeavesTheOldFileByteForByte)
{
    const std::string path = folder.File("kept.dcf");
    const std::vector<BYTE> old = {'o', 'l', 'd', '\r', '\n', 0, 0xFF};
    const struct
    {
        const char* what;
        std::function<void()> fault;
        DWORD code; // 0: the export succeeds
    } rows[] = {
        {"silent after 6 frames", [&] { node->AfterFrames(6, [this] { node->SetSilent(true); }); }, 0x22000001},
        {"abort 1 0x3001:0", [&] { drive.Objects().FailNext(0x3001, 0, 0x06010000, -1); }, 0x06010000},
        {"drop every 4", [&] { HarmFrames(zsim::FrameFault::Kind::Lose, 4); }, 0x22000001},
        {"corrupt every 3", [&] { HarmFrames(zsim::FrameFault::Kind::Corrupt, 3); }, 0x05040001},
        {"fault 1", [&] { drive.InjectFault(); }, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CTemporaryFolder::WriteBytes(path, old);
        row.fault();
        DWORD code = kUntouched;
        const BOOL exported = Export(path, package, FALSE, &code);
        ClearFaults();
        EXPECT_EQ(code, row.code) << std::hex << code;
        if (row.code != 0)
        {
            EXPECT_FALSE(exported);
            EXPECT_EQ(CTemporaryFolder::ReadBytes(path), old);
        }
        else
        {
            EXPECT_TRUE(exported);
            EXPECT_NE(Text(path).find("ParameterValue=0x22222222"), std::string::npos);
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("")))
            EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
    }
}

// An export into a FIFO writes into it while a reader is there; one that nobody reads is refused
// at once, with the code of a file that cannot be created. A link to /dev/null takes the file.
TEST_F(NoDisplayTest, AnExportIntoAFifoIsWrittenForItsReaderAndRefusedWithoutOne)
{
    const std::string path = folder.File("fifo.dcf");
    DWORD code = kUntouched;
    {
        CFifoRelease fifo(path, CFifoRelease::EOpener::writer);
        ASSERT_TRUE(fifo.Made());
        EXPECT_FALSE(Export(path, package, FALSE, &code));
        EXPECT_EQ(code, 0x10000025u) << std::hex << code;
        EXPECT_FALSE(fifo.Released()) << "the export waited for a reader of the FIFO";
    }
    {
        CFifoReader reader(path);
        ASSERT_TRUE(reader.Opened());
        code = kUntouched;
        EXPECT_TRUE(Export(path, package, FALSE, &code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        EXPECT_NE(reader.Text().find("ParameterValue=0x1111"), std::string::npos) << reader.Text();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(path));

    const std::string null = folder.File("null.dcf");
    std::filesystem::create_symlink("/dev/null", null);
    code = kUntouched;
    EXPECT_TRUE(Export(null, package, FALSE, &code)) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(null));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(NoDisplayTest, EveryRefusalOfTheParameterFunctionsNamesItsCause)
{
    using namespace package_test;
    const std::string target = folder.File("p.dcf");
    const std::string kept = folder.File("kept.dcf");
    CTemporaryFolder::WriteBytes(kept, {'o', 'l', 'd'});
    std::filesystem::create_directory(folder.File("folder.dcf"));
    const std::string text = folder.File("text.cfb");
    CTemporaryFolder::WriteBytes(text, {'n', 'o'});
    const std::string bare = WritePackage(folder, "bare.cfb", {Entry("FW", SummaryText())});
    const std::string two =
        WritePackage(folder, "two.cfb",
                     {Entry("FW1", SummaryText(), {Storage("Parameter", {Stream("ObjectDictionary.eds", kTemplate)})}),
                      Entry("FW2", SummaryText(), {Storage("Parameter", {Stream("ObjectDictionary.eds", kTemplate)})})});
    const std::string zpf = folder.File("old.zpf");
    const auto ExportPlc = [&](const char* userName, const char* description, const char* file, DWORD* c) {
        controller.Objects().ClearJournal();
        const BOOL exported = VCM_ExportParameter(hPlc, folder.File(file).c_str(), package.c_str(), userName,
                                                  description, FALSE, FALSE, c);
        EXPECT_TRUE(controller.Objects().Journal().empty()) << "the PLC is read";
        EXPECT_FALSE(std::filesystem::exists(folder.File(file)));
        return exported;
    };
    CTemporaryFolder::WriteBytes(zpf, {'x'});
    const std::string broken = folder.File("broken.dcf");
    CTemporaryFolder::WriteBytes(broken, {'[', 'x'});

    const struct
    {
        const char* what;
        std::function<BOOL(DWORD*)> call;
        DWORD code;
        bool driveRead; // the refusal came only after reading the drive
    } rows[] = {
        {"export, another extension",
         [&](DWORD* c) { return Export(folder.File("p.txt"), package, FALSE, c); }, 0x10000026, false},
        {"export into a folder that is not there",
         [&](DWORD* c) { return Export(folder.File("none/p.dcf"), package, TRUE, c); }, 0x10000022, false},
        {"export onto a folder", [&](DWORD* c) { return Export(folder.File("folder.dcf"), package, FALSE, c); },
         0x10000025, false},
        {"export onto a write-protected file",
         [&](DWORD* c) {
             std::filesystem::permissions(kept, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
             const BOOL result = Export(kept, package, FALSE, c);
             std::filesystem::permissions(kept, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
             return result;
         },
         0x10000025, false},
        {"export without a package", [&](DWORD* c) { return Export(target, "", TRUE, c); }, 0x10000023, true},
        {"export, package not there", [&](DWORD* c) { return Export(target, folder.File("x.cfb"), FALSE, c); },
         0x10000023, true},
        {"export, package is a folder", [&](DWORD* c) { return Export(target, folder.File("folder.dcf"), FALSE, c); },
         0x10000024, true},
        {"export, no package", [&](DWORD* c) { return Export(target, text, FALSE, c); }, 0x10000021, true},
        {"export, package without the template", [&](DWORD* c) { return Export(kept, bare, FALSE, c); }, 0x10000021,
         true},
        {"export, a choice of two firmwares", [&](DWORD* c) { return Export(kept, two, TRUE, c); }, 0x10000027, true},
        // Texts a DCF cannot hold as they are: refused before the drive is read.
        {"export, a description with a line break",
         [&](DWORD* c) {
             return VCM_ExportParameter(hDrive, kept.c_str(), package.c_str(), "Ann", "two\nlines", FALSE, TRUE, c);
         },
         0x1000000C, false},
        {"export, a user name with a line end",
         [&](DWORD* c) {
             return VCM_ExportParameter(hDrive, kept.c_str(), package.c_str(), "Ann\r", "bench 3", TRUE, FALSE, c);
         },
         0x1000000C, false},
        {"export, a file name longer than the folder takes",
         [&](DWORD* c) { return Export(folder.File(std::string(300, 'n') + ".dcf"), package, FALSE, c); },
         0x10000025, false},
        {"export, a file name with a line break",
         [&](DWORD* c) { return Export(folder.File("two\nlines.dcf"), package, FALSE, c); }, 0x1000000C, false},
        // Texts an XDC cannot hold (XML has no such characters, the code page no character for
        // 0x81): refused before the PLC is read, even with a package that lacks its template.
        {"export of the PLC, a user name with 0x01",
         [&](DWORD* c) { return ExportPlc("Ann\x01", "bench 3", "p.xdc", c); }, 0x1000000C, false},
        {"export of the PLC, a description with a form feed",
         [&](DWORD* c) { return ExportPlc("Ann", "page\fbreak", "p.xdc", c); }, 0x1000000C, false},
        {"export of the PLC, a file name with a vertical tab",
         [&](DWORD* c) { return ExportPlc("Ann", "bench 3", "p\v.xdc", c); }, 0x1000000C, false},
        {"export of the PLC, a byte without a character",
         [&](DWORD* c) { return ExportPlc("Ann\x81", "bench 3", "p.xdc", c); }, 0x1000000C, false},
        {"export on a closed handle", [&](DWORD* c) { return Export(target, package, FALSE, c, kClosedHandle); },
         kUntouched, false},
        {"export of the PLC, package without its template",
         [&](DWORD* c) { return VCM_ExportParameter(hPlc, folder.File("p.xdc").c_str(), package.c_str(), "", "",
                                                    FALSE, FALSE, c); },
         0x10000021, false},
        {"import, another extension",
         [&](DWORD* c) { return VCM_ImportParameter(hDrive, folder.File("p.xdc").c_str(), TRUE, TRUE, c); },
         0x10000026, false},
        {"import, file not there", [&](DWORD* c) { return VCM_ImportParameter(hDrive, target.c_str(), TRUE, TRUE, c); },
         0x10000023, false},
        {"import of a folder",
         [&](DWORD* c) { return VCM_ImportParameter(hDrive, folder.File("folder.dcf").c_str(), FALSE, TRUE, c); },
         0x10000024, false},
        {"import of a ZPF file", [&](DWORD* c) { return VCM_ImportParameter(hDrive, zpf.c_str(), FALSE, TRUE, c); },
         0x10000010, true},
        {"import of a broken file",
         [&](DWORD* c) { return VCM_ImportParameter(hDrive, broken.c_str(), TRUE, TRUE, c); }, 0x10000021, false},
        {"import on a closed handle",
         [&](DWORD* c) { return VCM_ImportParameter(kClosedHandle, kept.c_str(), FALSE, TRUE, c); }, kUntouched,
         false},
        // The last row: the drive answers no more.
        {"export, the drive's version cannot be read",
         [&](DWORD* c) {
             StopAnswering();
             return Export(target, package, TRUE, c);
         },
         0x22000001, false}, // "Error receiving CAN Frame"
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        drive.Objects().ClearJournal();
        DWORD code = kUntouched;
        EXPECT_FALSE(row.call(&code));
        EXPECT_EQ(code, row.code) << std::hex << code;
        char textOfCode[128] = "";
        if (row.code != kUntouched)
        {
            EXPECT_TRUE(VCM_GetErrorInfo(code, textOfCode, sizeof textOfCode)) << "no text for the code";
        }
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(std::filesystem::exists(folder.File("p.txt")));
        EXPECT_FALSE(std::filesystem::exists(folder.File("two\nlines.dcf")));
        EXPECT_EQ(Text(kept), "old");
        EXPECT_EQ(Writes(drive.Objects()), 0u) << "nothing is written to the drive";
        if (!row.driveRead)
        {
            EXPECT_TRUE(drive.Objects().Journal().empty()) << "the drive is not read";
        }
    }
    EXPECT_EQ(std::filesystem::directory_iterator(folder.File("folder.dcf")), std::filesystem::directory_iterator())
        << "nothing is written into the folder";
}

// Each function that reads a file a host names refuses a name that leads to no regular file, a
// FIFO without a writer or a link to an endless device, at once and as it refuses a file that
// cannot be opened (its place taken by a folder, or by a link that leads nowhere): nothing
// waits for a writer, nothing reads on without end, nothing reaches the devices.
TEST_F(NoDisplayTest, WhatIsNoFileIsRefusedAtOnceAsAFileThatCannotBeOpened)
{
    enum class EPlace
    {
        fifo,
        zero,
        folder,
        dangling,
    };
    // Puts what the place is at path, making the folders before it.
    const auto put = [](const std::filesystem::path& path, EPlace place) -> std::unique_ptr<CFifoRelease> {
        std::filesystem::create_directories(path.parent_path());
        switch (place)
        {
        case EPlace::fifo: return std::make_unique<CFifoRelease>(path.string());
        case EPlace::zero: std::filesystem::create_symlink("/dev/zero", path); break;
        case EPlace::folder: std::filesystem::create_directory(path); break;
        case EPlace::dangling: std::filesystem::create_symlink(path.string() + ".gone", path); break;
        }
        return nullptr;
    };
    const struct
    {
        const char* what;
        EPlace reference; // what cannot be opened, as the function already refuses it
        // The file's place in a run's own folder, and the call that reads it.
        std::function<std::filesystem::path(const std::filesystem::path& run)> file;
        std::function<BOOL(const std::filesystem::path& run, DWORD*)> call;
    } rows[] = {
        {"import of a DCF", EPlace::folder, [](const auto& run) { return run / "p.dcf"; },
         [&](const auto& run, DWORD* c) {
             return VCM_ImportParameter(hDrive, (run / "p.dcf").c_str(), FALSE, FALSE, c);
         }},
        {"import of an XDC", EPlace::folder, [](const auto& run) { return run / "p.xdc"; },
         [&](const auto& run, DWORD* c) {
             return VCM_ImportParameter(hPlc, (run / "p.xdc").c_str(), FALSE, FALSE, c);
         }},
        {"firmware package of an export", EPlace::folder, [](const auto& run) { return run / "firmware.cfb"; },
         [&](const auto& run, DWORD* c) {
             return Export((run / "out.dcf").string(), (run / "firmware.cfb").string(), FALSE, c);
         }},
        {"program data of a download", EPlace::dangling,
         [](const auto& run) { return run / "$GEN$" / "Resource" / "ProgramData.mem"; },
         [&](const auto& run, DWORD* c) { return VCM_DownloadProgram(hPlc, (run / "Test.var").c_str(), c); }},
        {"variable information of a project", EPlace::dangling,
         [](const auto& run) { return run / "$GEN$" / "Main.VariableInfo.xml"; },
         [&](const auto& run, DWORD* c) { return VCM_InitVariableTable(hPlc, run.c_str(), c); }},
    };
    int runs = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        DWORD reference = kUntouched;
        {
            const std::filesystem::path run = folder.File("run" + std::to_string(++runs));
            put(row.file(run), row.reference);
            EXPECT_FALSE(row.call(run, &reference));
        }
        for (const EPlace place : {EPlace::fifo, EPlace::zero})
        {
            SCOPED_TRACE(place == EPlace::fifo ? "a FIFO" : "a link to /dev/zero");
            const std::filesystem::path run = folder.File("run" + std::to_string(++runs));
            const std::unique_ptr<CFifoRelease> fifo = put(row.file(run), place);
            drive.Objects().ClearJournal();
            controller.Objects().ClearJournal();
            DWORD code = kUntouched;
            EXPECT_FALSE(row.call(run, &code));
            EXPECT_EQ(code, reference) << std::hex << code << " where a file that cannot be opened gives "
                                       << reference;
            if (place == EPlace::fifo)
            {
                ASSERT_TRUE(fifo && fifo->Made());
                EXPECT_FALSE(fifo->Released()) << "the call waited for a writer of the FIFO";
            }
            EXPECT_EQ(Writes(drive.Objects()), 0u);
            EXPECT_EQ(Writes(controller.Objects()), 0u);
            EXPECT_FALSE(std::filesystem::exists(run / "out.dcf")) << "no export was written";
        }
    }
}

// The address space of this (32-bit) process taken but for a given number of bytes in one
// piece, until the object goes; allocations beyond that fail as they would in a host whose
// address space is used up.
class CAddressSpaceLeft
{
public:
    explicit CAddressSpaceLeft(size_t left)
    {
        m_pieces.reserve(8192); // no allocation while the space is taken
        for (size_t piece = size_t(1) << 30; piece >= 64 * 1024; piece /= 2)
            while (m_pieces.size() < m_pieces.capacity())
            {
                void* p = mmap(nullptr, piece, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                if (p == MAP_FAILED)
                    break;
                m_pieces.emplace_back(static_cast<char*>(p), piece);
            }
        // The space left is the start of the largest piece.
        if (!m_pieces.empty() && m_pieces.front().second > left)
        {
            auto& [start, size] = m_pieces.front();
            munmap(start, left);
            start += left;
            size -= left;
            m_left = true;
        }
    }
    ~CAddressSpaceLeft()
    {
        for (const auto& [start, size] : m_pieces)
            munmap(start, size);
    }
    CAddressSpaceLeft(const CAddressSpaceLeft&) = delete;
    CAddressSpaceLeft& operator=(const CAddressSpaceLeft&) = delete;

    bool Taken() const { return m_left && m_pieces.size() < m_pieces.capacity(); }

private:
    std::vector<std::pair<char*, size_t>> m_pieces;
    bool m_left = false;
};

// A well-formed XDC of that many bytes or a little more, nearly all of it objects.
std::string LargeXdc(size_t size)
{
    std::string text = "<?xml version=\"1.0\"?>\n<ISO15745ProfileContainer xmlns=\"http://www.canopen.org/xml/1.0\">"
                       "<ISO15745Profile><ProfileBody><ApplicationLayers><CANopenObjectList>\n";
    for (unsigned index = 0; text.size() < size; ++index)
        text += "<CANopenObject index=\"" + std::to_string(0x2000 + index % 0x1000) +
                "\" name=\"Object\" objectType=\"7\" dataType=\"0x0007\" accessType=\"rw\" defaultValue=\"0x0\" "
                "actualValue=\"0x1\"/>\n";
    return text + "</CANopenObjectList></ApplicationLayers></ProfileBody></ISO15745Profile></ISO15745ProfileContainer>\n";
}

// An XDC far too large for the memory there is: whichever allocation fails first (reading the
// file, preparing its text, building the document), the import ends as one that could not load
// its file, with its code, and writes nothing. The memory is taken from the 32-bit library's
// address space, which no 64-bit process could fill.
TEST_F(NoDisplayTest, AnXdcTooLargeForTheMemoryLeftEndsTheImportWithItsCode)
{
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "the address space of a 64-bit process cannot be used up";
    constexpr size_t kMiB = 1024 * 1024;
    const std::string path = folder.File("large.xdc");
    {
        const std::string text = LargeXdc(4 * kMiB);
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // Each beside the 9 MiB the import's thread takes for its stack: less than the file, room
    // for one copy of it, for its text, and for part of the document.
    for (const size_t left : {2 * kMiB, 6 * kMiB, 12 * kMiB, 24 * kMiB})
    {
        SCOPED_TRACE(left / kMiB);
        controller.Objects().ClearJournal();
        DWORD code = kUntouched;
        BOOL result = TRUE;
        {
            CAddressSpaceLeft space(9 * kMiB + left);
            ASSERT_TRUE(space.Taken());
            result = VCM_ImportParameter(hPlc, path.c_str(), FALSE, FALSE, &code);
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_FILE_CONTENT) << std::hex << code;
        EXPECT_EQ(Writes(controller.Objects()), 0u);
    }
}

TEST_F(NoDisplayTest, ARefusedDownloadSendsNothingAndLeavesTheCode)
{
    const Bytes empty;
    const struct
    {
        const char* what;
        std::string project;
        HANDLE handle;
    } rows[] = {
        {"no program data", folder.File("none/Test.var"), hPlc},
        {"an empty data file", Project(empty, "empty"), hPlc},
        {"another firmware version", Project(ProgramFile(64, 0x1201), "other"), hPlc},
        {"a path that names no project", folder.File("Test.txt"), hPlc},
        {"a closed handle", Project(ProgramFile(64), "closed"), kClosedHandle},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        controller.Objects().ClearJournal();
        DWORD code = kUntouched;
        EXPECT_FALSE(VCM_DownloadProgram(row.handle, row.project.c_str(), &code));
        EXPECT_EQ(code, kUntouched);
        EXPECT_EQ(Writes(controller.Objects()), 0u);
        EXPECT_TRUE(Kept().empty());
    }
}
} // namespace
