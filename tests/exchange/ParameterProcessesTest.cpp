// Exports, imports and conversions chosen and run by the factory, through the real device access
// to the simulated ZUNA2 drive over "CANopen" and the simulated ZUNA2 P controller with its
// remote nodes; the written files are read back with the parameter-file readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <typeinfo>

#include "ProcessWorld.h"
#include "api/FileSizeLimit.h"
#include "platform/LogLines.h"
#include "exchange/CANopenParameterDevice.h"
#include "exchange/DcfParameterExport.h"
#include "exchange/DcfParameterImport.h"
#include "exchange/DcfToXdcParameterConversion.h"
#include "exchange/FamilyParameterDevices.h"
#include "exchange/XdcParameterExport.h"
#include "exchange/XdcParameterImport.h"
#include "exchange/XdcToDcfParameterConversion.h"
#include "exchange/ZpfParameterImport.h"
#include "exchange/ZpfToDcfParameterConversion.h"

namespace ParameterProcessesTestLocal
{
namespace
{

namespace
{
using namespace processworld;
using wrapperworld::Kind;

// ---- The factory

// Which process serves which file, by family and extension (compared with its letter case).
TEST(ParameterExportImportFactory, SelectsTheProcessByFamilyAndExtension)
{
    struct Case
    {
        const char* device;
        const char* operation; // "export", "import", or "convert" with a target
        const char* file;
        const char* target;
        const std::type_info* process; // null: none
    };
    const Case cases[] = {
        {"ZUNA2 P", "convert", "p.xdc", "q.dcf", &typeid(CXdcToDcfParameterConversion)},
        {"ZUNA2 P", "convert", "p.dcf", "q.xdc", &typeid(CDcfToXdcParameterConversion)},
        {"ZUNA2 P", "convert", "p.zpf", "q.dcf", nullptr},
        {"ZUNA2", "convert", "p.zpf", "q.dcf", &typeid(CZpfToDcfParameterConversion)},
        {"ZUNA2", "convert", "p.xdc", "q.dcf", nullptr},
        {"ZUNA2", "import", "p.zpf", nullptr, &typeid(CZpfParameterImport)},
        {"ZUNA2", "import", "p.dcf", nullptr, &typeid(CDcfParameterImport)},
        {"ZUNA2", "import", "p.DCF", nullptr, nullptr},
        {"ZUNA2", "import", ".dcf", nullptr, &typeid(CDcfParameterImport)},
        {"ZUNA2", "import", "dcf", nullptr, nullptr},
        {"ZUNA2", "import", "p.dcfx", nullptr, nullptr},
        {"ZUNA2", "import", "p.dc", nullptr, nullptr},
        {"ZUNA2", "export", "dir.x/p.dcf", nullptr, &typeid(CDcfParameterExport)},
        {"ZUNA2", "export", "p.xdc", nullptr, nullptr},
        {"ZUNA2 P", "import", "p.dcf", nullptr, nullptr},
        {"ZUNA2 P", "import", "p.xdc", nullptr, &typeid(CXdcParameterImport)},
        {"ZUNA2 P", "export", "p.xdc", nullptr, &typeid(CXdcParameterExport)},
        {"SOMETHING", "export", "p.dcf", nullptr, &typeid(CDcfParameterExport)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.device) + " " + c.operation + " " + c.file);
        CParameterExportImportFactory factory;
        ASSERT_TRUE(factory.SelectDevice(c.device));
        CParameterProcessBase* pProcess = nullptr;
        const std::string operation = c.operation;
        if (operation == "export")
        {
            CParameterExport* p = nullptr;
            EXPECT_EQ(factory.SelectExportProcess(c.file), c.process != nullptr);
            pProcess = factory.GetCurrentExport(&p) ? p : nullptr;
        }
        else if (operation == "import")
        {
            CParameterImport* p = nullptr;
            EXPECT_EQ(factory.SelectImportProcess(c.file), c.process != nullptr);
            pProcess = factory.GetCurrentImport(&p) ? p : nullptr;
        }
        else
        {
            CParameterConversion* p = nullptr;
            EXPECT_EQ(factory.SelectConversionProcess(c.file, c.target), c.process != nullptr);
            pProcess = factory.GetCurrentConversion(&p) ? p : nullptr;
        }
        if (!c.process)
        {
            EXPECT_EQ(pProcess, nullptr);
            continue;
        }
        ASSERT_NE(pProcess, nullptr);
        EXPECT_EQ(typeid(*pProcess), *c.process);
        EXPECT_EQ(pProcess->GetParameterDevice(), factory.GetParameterDevice());
    }
}

// The family's parameter device; the format list whatever the name.
TEST(ParameterExportImportFactory, BuildsTheFamilysDeviceAndEveryFileFormat)
{
    struct Case
    {
        const char* device;
        const std::type_info& type;
    };
    const Case cases[] = {
        {"ZUNA2 P", typeid(COrim2ParameterDevice)},   {"ZUNA", typeid(CZunaParameterDevice)},
        {"ZUNA P", typeid(COrimParameterDevice)},     {"ZUNA2", typeid(CZuna2ParameterDevice)},
        {"OTHER", typeid(CCANopenParameterDevice)},
    };
    for (const Case& c : cases)
    {
        CParameterExportImportFactory factory;
        EXPECT_TRUE(factory.SelectDevice(c.device));
        ASSERT_NE(factory.GetParameterDevice(), nullptr);
        const auto& device = *factory.GetParameterDevice();
        EXPECT_EQ(typeid(device), c.type) << c.device;
        std::vector<std::string> formats;
        for (const auto& pFile : factory.GetParameterFiles())
        {
            std::string title, extension;
            pFile->GetFormatInfo(&title, &extension);
            formats.push_back(extension);
        }
        EXPECT_EQ(formats, (std::vector<std::string>{"xdc", "dcf", "zpf", "xml"}));
    }
}

// With no current process the factory answers with its own state; with one, the process's.
// Selecting clears the current process, and a process has no result before a run.
TEST(ParameterExportImportFactory, StateAndResultFollowTheCurrentProcess)
{
    CParameterExportImportFactory factory;
    ASSERT_TRUE(factory.SelectDevice("ZUNA2"));
    LONG state = -1;
    EXPECT_TRUE(factory.SetState(PROCESS_STATE_CANCELLED));
    EXPECT_TRUE(factory.GetState(&state));
    EXPECT_EQ(state, PROCESS_STATE_CANCELLED);

    ASSERT_TRUE(factory.SelectImportProcess("a.dcf"));
    factory.SetState(PROCESS_STATE_FAILED);
    CParameterImport* pImport = nullptr;
    ASSERT_TRUE(factory.GetCurrentImport(&pImport));
    pImport->GetState(&state);
    EXPECT_EQ(state, PROCESS_STATE_FAILED);
    BOOL success = TRUE;
    DWORD code = 7;
    EXPECT_TRUE(factory.GetResult(&success, &code));
    EXPECT_FALSE(success);
    EXPECT_EQ(code, 7u); // no report: the code is left

    pImport->SetState(PROCESS_STATE_IDLE);
    EXPECT_FALSE(factory.GetResult(&success, &code));
    EXPECT_FALSE(factory.SelectExportProcess("a.zpf"));
    CParameterExport* pExport = nullptr;
    EXPECT_FALSE(factory.GetCurrentExport(&pExport));
    EXPECT_FALSE(factory.GetCurrentImport(&pImport));
    factory.GetState(&state);
    EXPECT_EQ(state, PROCESS_STATE_FAILED);
    std::string text = "x";
    EXPECT_TRUE(factory.GetCaptionText(&text));
    EXPECT_EQ(text, "");
}

// Without a firmware package, or for a family whose template the adjustment does not serve,
// there is no template and the start fails before the device is touched.
TEST(ParameterExportImportFactory, NoTemplateWithoutAPackageOfTheFamily)
{
    CProcessWorld w(Target::Drive2OverCanOpen, "ZUNA2");
    CMemFile memory;
    EXPECT_FALSE(w.factory.GetTemplate(0x2126, 0x6220, 0, 1, &memory));
    w.SetTemplate(DcfText({{0x3000, 0, 0x0006, 1, 2}}));
    EXPECT_TRUE(w.factory.GetTemplate(0, 0, 0, 0, &memory));
    EXPECT_GT(memory.GetLength(), 0u);
    w.adjustment.SetDeviceName("ZUNA");
    EXPECT_FALSE(w.factory.GetTemplate(0, 0, 0, 0, &memory));

    w.world.ClearJournals();
    const auto result = w.Export(w.File("out.dcf"));
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(std::filesystem::exists(w.File("out.dcf")));
}

// ---- Exports

void WriteText(const std::string& path, const std::string& text)
{
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write(text.data(), static_cast<UINT>(text.size())));
}

// The names in the folder of the path, sorted: no file left over beside the target.
std::vector<std::string> NamesBeside(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const ObjectTable k_DriveTable = {
    {0x3000, 0, 0x0006, 0x1111, 0x0001}, {0x3001, 0, 0x0007, 0x22222222, 0x0002},
    {0x3002, 0, 0x0005, 0x33, 0x03},     {0x3003, 1, 0x0006, 0x4444, 0x0004},
    {0x3003, 2, 0x0006, 0x5555, 0x0005}, {0x3004, 0, 0x0006, 0x6666, 0x0006, A::ReadOnly},
};

// Every object comes from the drive; the header names the target, the user and the drive's node.
TEST(DcfParameterExport, EveryValueFromTheDriveAndTheHostsHeader)
{
    CProcessWorld w(Target::Drive2OverCanOpen, "ZUNA2");
    AddToNode(w.world.Objects(), k_DriveTable);
    w.SetTemplate(DcfText(k_DriveTable));
    w.ShowTexts();
    const std::string path = w.File("drive.dcf");

    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());

    const auto dictionary = ReadDcf(path);
    ASSERT_NE(dictionary, nullptr);
    for (const SObject& o : k_DriveTable)
        EXPECT_EQ(ValueIn(*dictionary, o.index, o.subIndex), o.node) << NameOf(o);
    // A DCF has one part: its texts name no network.
    const auto texts = w.StatusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Reading ObjectDictionary from Device"), texts.end());

    CDcfParameterFile file;
    const ParameterRunFlag running{1};
    ASSERT_TRUE(file.Load(nullptr, path, &running));
    CFileInfo info;
    ASSERT_TRUE(file.ReadFileInfo(nullptr, info, &running));
    EXPECT_EQ(info.GetFileName(), "drive.dcf");
    EXPECT_EQ(info.GetCreatedBy(), "tester");
    EXPECT_EQ(info.GetModifiedBy(), "tester");
    EXPECT_EQ(info.GetDescription(), "Exported");
    CDeviceCommissioning commissioning;
    ASSERT_TRUE(file.ReadDeviceCommissioning(nullptr, commissioning, &running));
    EXPECT_EQ(commissioning.GetNodeId(), 1);
    CToolInfos tools;
    EXPECT_TRUE(file.ReadToolInfos(nullptr, tools, &running));
    EXPECT_FALSE(tools.GetToolVersion().empty());
}

// Two objects the drive refuses: the walk goes on, the report and the log name both, the code
// is that of the lower-index refusal, and the file that was there stays as it was: the
// template's values in their place would pass for the drive's.
TEST(DcfParameterExport, RefusedObjectsLeaveTheOldFileAndAreAllReported)
{
    CProcessWorld w(Target::Drive2OverCanOpen, "ZUNA2");
    AddToNode(w.world.Objects(), k_DriveTable);
    w.world.Objects().FailNext(0x3003, 2, 0x06020000, 1, Kind::Read);
    w.world.Objects().FailNext(0x3001, 0, 0x06010002, 1, Kind::Read);
    w.SetTemplate(DcfText(k_DriveTable));
    const std::string path = w.File("drive.dcf");
    WriteText(path, "the old export");

    CLogLines log;
    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.code, 0x06010002u);
    EXPECT_EQ(ReadDiskFile(path), "the old export");
    EXPECT_EQ(NamesBeside(path), (std::vector<std::string>{"drive.dcf", "firmware.cfb"}));
    const auto reported = w.Reported();
    ASSERT_EQ(reported.size(), 2u) << ::testing::PrintToString(reported);
    EXPECT_NE(reported[0].find("3001:0 06010002"), std::string::npos) << reported[0];
    EXPECT_NE(reported[1].find("3003:2 06020000"), std::string::npos) << reported[1];
    ASSERT_EQ(log.Lines().size(), 2u) << ::testing::PrintToString(log.Lines());
    EXPECT_NE(log.Lines()[0].find("3001"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[1].find("3003"), std::string::npos) << log.Lines()[1];
}

// A template that does not load is a hard failure: no file at all.
TEST(DcfParameterExport, AnUnloadableTemplateWritesNoFile)
{
    CProcessWorld w(Target::Drive2OverCanOpen, "ZUNA2");
    w.SetTemplate("[FileInfo\r\nbroken");
    const std::string path = w.File("drive.dcf");
    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(result.code, 0x10000021u); // "Bad File Content"
    EXPECT_FALSE(std::filesystem::exists(path));
}
// The controller's remote node list: network part 0 is the node of sub-index 1 (network 1,
// node 6), part 1 that of sub-index 2 (network 2, node 5).
void AddRemoteNodeList(zsim::ObjectDictionary& controller)
{
    controller.Add(0x1F2C, 0, A::ReadOnly, 1, 2);
    controller.Add(0x1F2C, 1, A::ReadOnly, 4, 0x0001'06'00);
    controller.Add(0x1F2C, 2, A::ReadOnly, 4, 0x0002'05'00);
}

struct SControllerTables
{
    ObjectTable device = {{0x3000, 0, 0x0006, 0x0A0A, 0x0001}, {0x3001, 0, 0x0007, 0x0B0B0B0B, 0x0002}};
    ObjectTable internal = {{0x3000, 0, 0x0006, 0x1C1C, 0x0003}};
    ObjectTable slave = {{0x3000, 0, 0x0006, 0x2D2D, 0x0004}, {0x3002, 0, 0x0005, 0x2E, 0x05}};
};

class XdcParameterExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddRemoteNodeList(w.world.Objects());
        AddToNode(w.world.Objects(), tables.device);
        AddToNode(w.world.InternalRemote(), tables.internal);
        AddToNode(w.world.Remote(), tables.slave);
    }

    CProcessWorld w{Target::Plc2OverSerialV2, "ZUNA2 P"};
    SControllerTables tables;
};

// The device part holds the controller's values, network part n those of the node that the
// list names for n; the status texts name the network being read.
TEST_F(XdcParameterExportTest, EachPartHoldsTheValuesOfItsNode)
{
    w.SetTemplate(XdcText(tables.device, {tables.internal, tables.slave}));
    w.ShowTexts();
    const std::string path = w.File("controller.xdc");
    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL);

    const auto device = ReadXdc(path);
    const auto internal = ReadXdc(path, 0);
    const auto slave = ReadXdc(path, 1);
    ASSERT_TRUE(device && internal && slave);
    EXPECT_EQ(ValueIn(*device, 0x3000, 0), 0x0A0Au);
    EXPECT_EQ(ValueIn(*device, 0x3001, 0), 0x0B0B0B0Bu);
    EXPECT_EQ(ValueIn(*internal, 0x3000, 0), 0x1C1Cu);
    EXPECT_EQ(ValueIn(*slave, 0x3000, 0), 0x2D2Du);
    EXPECT_EQ(ValueIn(*slave, 0x3002, 0), 0x2Eu);

    const std::vector<std::string> texts = w.StatusTexts();
    for (const char* expected : {"Master Network: Reading ObjectDictionary from Device",
                                 "Internal Network: Reading ObjectDictionary from Device",
                                 "Slave Network: Reading ObjectDictionary from Device"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // No tool information in an XDC.
    const std::string text = ReadDiskFile(path);
    EXPECT_EQ(text.find("ToolVersion"), std::string::npos);
    EXPECT_EQ(text.find("ToolInfo"), std::string::npos);
}

// A part that cannot address its node fails hard: the parts already read are not saved either.
TEST_F(XdcParameterExportTest, ANodeThatCannotBeAddressedLeavesNoFile)
{
    w.SetTemplate(XdcText(tables.device, {tables.internal, tables.slave}));
    w.world.Objects().FailNext(0x1F2C, 2, 0x06020000, 1, Kind::Read);
    const std::string path = w.File("controller.xdc");
    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// An object refused in the device part and one in the slave part: every part is still read, the
// report names both, and the file that was there stays as it was.
TEST_F(XdcParameterExportTest, RefusedObjectsLeaveTheOldFileAndAreAllReported)
{
    w.SetTemplate(XdcText(tables.device, {tables.internal, tables.slave}));
    w.world.Objects().FailNext(0x3001, 0, 0x06010000, 1, Kind::Read);
    w.world.Remote().FailNext(0x3002, 0, 0x06020000, 1, Kind::Read);
    const std::string path = w.File("controller.xdc");
    WriteText(path, "the old export");
    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(result.code, 0x06010000u);
    EXPECT_EQ(ReadDiskFile(path), "the old export");
    EXPECT_EQ(NamesBeside(path), (std::vector<std::string>{"controller.xdc", "firmware.cfb"}));
    const auto reported = w.Reported();
    ASSERT_EQ(reported.size(), 2u) << ::testing::PrintToString(reported);
    EXPECT_NE(reported[0].find("3001:0 06010000"), std::string::npos) << reported[0];
    EXPECT_NE(reported[1].find("3002:0 06020000"), std::string::npos) << reported[1];
}

// A store that the file-size limit cuts short names the system's cause, as the DCF's does.
TEST_F(XdcParameterExportTest, AStoreBeyondTheFileSizeLimitNamesTheCause)
{
    w.SetTemplate(XdcText(tables.device, {tables.internal, tables.slave}));
    const std::string path = w.File("controller.xdc");
    ASSERT_EQ(w.Export(path).state, PROCESS_STATE_SUCCESSFUL);
    ASSERT_GT(std::filesystem::file_size(path), 512u) << "the store must outgrow the size limit";
    std::filesystem::remove(path);
    CProcessWorld::SResult result;
    {
        const apitest::CFileSizeLimit limit(512);
        result = w.Export(path);
    }
    EXPECT_NE(result.state, PROCESS_STATE_SUCCESSFUL);
    EXPECT_EQ(w.Reported(), (std::vector<std::string>{"file 2 " + path + " Writing the file failed: File too large"}));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Every header text that the export lets through reads back as it was given: tabs and line
// ends, which the file writes as character references, and the library's 8-bit text with its
// bytes above 0x7F (Windows-1252, written as the characters they stand for). A text the file
// cannot hold (a control character such as 0x01, a byte without a character) is refused before
// the run starts (ExportImportManager). The Description has no place in an XDC file.
TEST_F(XdcParameterExportTest, HeaderTextsReadBackAsTheyWereGiven)
{
    w.SetTemplate(XdcText(tables.device, {}));
    const struct
    {
        const char* what;
        std::string createdBy;
        const char* fileName;
    } cases[] = {
        {"tab and line ends", "Ann\tBo\r\nCy\nDi\r", "controller.xdc"},
        {"8-bit text", "M\xFCller \xB5s \x80 \x7F", "M\xFCller.xdc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        w.factory.SetCreatedBy(c.createdBy);
        w.factory.SetDescription(std::string(70000, 'd'));
        ASSERT_TRUE(CXdcParameterFile().CanHoldHeaderText(c.createdBy));
        const std::string path = w.File(c.fileName);
        const auto result = w.Export(path);
        EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());

        CXdcParameterFile file;
        const ParameterRunFlag running{1};
        ASSERT_TRUE(file.Load(nullptr, path, &running));
        CFileInfo fileInfo;
        ASSERT_TRUE(file.ReadFileInfo(nullptr, fileInfo, &running));
        EXPECT_EQ(fileInfo.GetCreatedBy(), c.createdBy);
        EXPECT_EQ(fileInfo.GetModifiedBy(), c.createdBy);
        EXPECT_EQ(fileInfo.GetFileName(), c.fileName);
        EXPECT_NE(ReadXdc(path), nullptr);
        EXPECT_EQ(ReadDiskFile(path).find("ddddd"), std::string::npos);
    }
    for (const std::string& refused : {std::string("Ann\x01"), std::string("Ann\x0B"), std::string("Ann\x0C"),
                                       std::string("Ann\x1F"), std::string("Ann\x81"), std::string("Ann\x9D")})
        EXPECT_FALSE(CXdcParameterFile().CanHoldHeaderText(refused)) << ::testing::PrintToString(refused);
}

// Without interconnection profiles the file has the device part only.
TEST_F(XdcParameterExportTest, ATemplateWithoutNetworksGivesTheDevicePartOnly)
{
    w.SetTemplate(XdcText(tables.device, {}));
    const std::string path = w.File("controller.xdc");
    const auto result = w.Export(path);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL);
    const auto device = ReadXdc(path);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(ValueIn(*device, 0x3000, 0), 0x0A0Au);
    EXPECT_TRUE(zuna2test::EntriesOf(w.world.Remote().Journal(), Kind::Read).empty());
}
// ---- Imports

std::vector<std::pair<WORD, uint64_t>> WritesTo(const zsim::ObjectDictionary& od, WORD firstIndex, WORD lastIndex)
{
    std::vector<std::pair<WORD, uint64_t>> writes;
    for (const auto& entry : zuna2test::EntriesOf(od.Journal(), Kind::Write))
    {
        if (entry.index < firstIndex || entry.index > lastIndex || entry.result != 0)
            continue;
        uint64_t value = 0;
        for (size_t i = entry.bytes.size(); i-- > 0;)
            value = (value << 8) | entry.bytes[i];
        writes.push_back({entry.index, value});
    }
    return writes;
}

bool Stored(const zsim::ObjectDictionary& od)
{
    return !zuna2test::EntriesOf(od.Journal(), Kind::Write, 0x1010).empty();
}

// The resets the drive received so far.
size_t Resets(CWrapperWorld& world)
{
    const auto services = world.Drive().NmtServices();
    return static_cast<size_t>(std::count(services.begin(), services.end(), 0x81));
}

bool Restarted(CWrapperWorld& world)
{
    return Resets(world) != 0;
}

class DcfParameterImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddToNode(w.world.Objects(), table);
        WriteDisk(path, DcfText(table));
        w.world.ClearJournals();
    }
    static void WriteDisk(const std::string& path, const std::string& text)
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(file.Write(text.data(), static_cast<UINT>(text.size())));
    }
    // The file's text with its first "from" turned into "to", imported; the run has started and
    // leaves the drive untouched.
    auto ImportBroken(const std::string& from, const std::string& to)
    {
        std::string broken = DcfText(table);
        const size_t at = broken.find(from);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            broken.replace(at, from.size(), to);
        WriteDisk(path, broken);
        const auto result = w.Import(path);
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(zuna2test::EntriesOf(w.world.Objects().Journal(), Kind::Write).empty());
        EXPECT_FALSE(Restarted(w.world));
        return result;
    }

    CProcessWorld w{Target::Drive2OverCanOpen, "ZUNA2"};
    // A file of the drive's firmware: its version object, then the parameters.
    ObjectTable table = {{0x2003, 1, 0x0006, 0x2126, 0x2126, A::ReadOnly}, {0x2003, 2, 0x0006, 0x6220, 0x6220, A::ReadOnly},
                         {0x2003, 3, 0x0006, 0, 0, A::ReadOnly},           {0x2003, 4, 0x0006, 1, 1, A::ReadOnly},
                         {0x3000, 0, 0x0006, 0x0000, 0x0101},               {0x3001, 0, 0x0007, 0, 0x02020202},
                         {0x3002, 0, 0x0005, 0, 0x03}};
    std::string path = w.File("drive.dcf");
};

// The file's values reach the drive, which then stores them and restarts.
TEST_F(DcfParameterImportTest, WritesTheFileStoresAndRestarts)
{
    const auto result = w.Import(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    EXPECT_EQ(WritesTo(w.world.Objects(), 0x3000, 0x3FFF),
              (std::vector<std::pair<WORD, uint64_t>>{{0x3000, 0x0101}, {0x3001, 0x02020202}, {0x3002, 0x03}}));
    EXPECT_TRUE(Stored(w.world.Objects()));
    EXPECT_TRUE(Restarted(w.world));
}

// A stop while writing: the drive is restarted without "Store", the run ends cancelled.
TEST_F(DcfParameterImportTest, AStopDuringTheWriteRestartsWithoutStoring)
{
    ASSERT_TRUE(w.factory.SelectImportProcess(path));
    CParameterImport* pImport = nullptr;
    ASSERT_TRUE(w.factory.GetCurrentImport(&pImport));
    w.world.Objects().OnWrite(0x3001, 0, [pImport](const zsim::OdEntry&, const std::vector<uint8_t>&) {
        pImport->GetRunFlag()->store(0);
        return 0u;
    });
    CLogLines log;
    const auto result = w.Import(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_CANCELLED);
    EXPECT_FALSE(Stored(w.world.Objects()));
    EXPECT_TRUE(Restarted(w.world));
    EXPECT_TRUE(WritesTo(w.world.Objects(), 0x3002, 0x3002).empty());
    EXPECT_TRUE(log.Lines().empty()) << "a stop is no failure to log";
}

// A file that does not load ends the run before the drive is touched.
TEST_F(DcfParameterImportTest, AMissingFileLeavesTheDriveAlone)
{
    const auto result = w.Import(w.File("none.dcf"));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(result.code, 0x10000021u); // "Bad File Content"
    EXPECT_TRUE(zuna2test::EntriesOf(w.world.Objects().Journal(), Kind::Write).empty());
    EXPECT_FALSE(Restarted(w.world));
}

// A file whose structure is broken where the file layer reports nothing fails as a bad file:
// a file error that names the file, its code, and the drive untouched.
TEST_F(DcfParameterImportTest, AnUnreportedBrokenStructureFailsAsABadFile)
{
    CLogLines log;
    const auto result = ImportBroken("[OptionalObjects]", "[Optional]"); // an object list missing
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(result.code, 0x10000021u); // "Bad File Content"
    EXPECT_EQ(w.Reported(), (std::vector<std::string>{"file 1 " + path + " Failed Reading File"}));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Parameter Import Report (" + path +
                                                     "): Error Loading File: Failed Reading File"}));
}

// A listed object without its section is reported by the file layer: the run fails with the
// report's line for that object as a bad file, and the drive stays untouched.
TEST_F(DcfParameterImportTest, AListedObjectWithoutItsSectionFailsWithItsReportLine)
{
    const auto result = ImportBroken("[3001]", "[3101]");
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(result.code, 0x10000021u); // "Bad File Content"
    const auto reported = w.Reported();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("object 4 3001:", 0), 0u) << reported[0];
}

// A ZPF file of the drive's objects, with the values as text.
std::string ZpfBytes(const std::vector<std::tuple<WORD, BYTE, WORD, std::string>>& records)
{
    std::string bytes;
    const auto byte = [&](unsigned v) { bytes += static_cast<char>(v & 0xFF); };
    const auto word = [&](unsigned v) { byte(v); byte(v >> 8); };
    const auto text = [&](const std::string& t) { byte(static_cast<unsigned>(t.size())); bytes += t; };
    text("3.1");
    byte(1);
    text("07.03.2019 16.45");
    text("second");
    word(0); word(0);
    for (unsigned v : {0x2126u, 0x6220u, 0x0000u, 0x0001u})
        word(v);
    text("tester");
    text("Drive parameters");
    for (const auto& [index, subIndex, dataType, value] : records)
    {
        word(index);
        byte(subIndex);
        text("Name");
        word(dataType);
        text("rw");
        text(value);
    }
    return bytes;
}

// The ZPF's values for the ZPF's objects, merged into the template of the drive's version;
// a ZPF object that the template lacks ends the run before any device access.
TEST_F(DcfParameterImportTest, AZpfFileIsMergedIntoTheTemplate)
{
    w.SetTemplate(DcfText(table));
    const std::string zpf = w.File("drive.zpf");
    WriteDisk(zpf, ZpfBytes({{0x3000, 0, 0x0006, "0x1234"}, {0x3002, 0, 0x0005, "0x42"}}));
    const auto result = w.Import(zpf);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL);
    // The template's own value where the ZPF has none.
    EXPECT_EQ(WritesTo(w.world.Objects(), 0x3000, 0x3FFF),
              (std::vector<std::pair<WORD, uint64_t>>{{0x3000, 0x1234}, {0x3001, 0x02020202}, {0x3002, 0x42}}));
    EXPECT_TRUE(Stored(w.world.Objects()));

    w.world.ClearJournals();
    const size_t resets = Resets(w.world);
    WriteDisk(zpf, ZpfBytes({{0x3000, 0, 0x0006, "0x1234"}, {0x3ABC, 0, 0x0006, "0x1"}}));
    const auto missing = w.Import(zpf);
    ASSERT_TRUE(missing.started);
    EXPECT_EQ(missing.state, PROCESS_STATE_FAILED);
    // Only the version that chose the template was read.
    EXPECT_TRUE(zuna2test::EntriesOf(w.world.Objects().Journal(), Kind::Write).empty());
    EXPECT_EQ(Resets(w.world), resets);
    const auto reported = w.Reported();
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.front().find("3ABC:0"), std::string::npos) << reported.front();
}

// The entry point gives the ZPF import no template source: it does not start.
TEST_F(DcfParameterImportTest, AZpfImportWithoutATemplateSourceDoesNotStart)
{
    w.factory.SetApplicationAdjustment(nullptr);
    const std::string zpf = w.File("drive.zpf");
    WriteDisk(zpf, ZpfBytes({{0x3000, 0, 0x0006, "0x1234"}}));
    EXPECT_FALSE(w.Import(zpf).started);
    EXPECT_TRUE(zuna2test::EntriesOf(w.world.Objects().Journal(), Kind::Write).empty());
    EXPECT_FALSE(Restarted(w.world));
}
class XdcParameterImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddRemoteNodeList(w.world.Objects());
        AddToNode(w.world.Objects(), device);
        AddToNode(w.world.InternalRemote(), internal);
        AddToNode(w.world.Remote(), slave);
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        const std::string text = XdcText(device, {internal, slave});
        ASSERT_TRUE(file.Write(text.data(), static_cast<UINT>(text.size())));
        file.Close();
        w.world.ClearJournals();
    }

    // The controller's resets of itself.
    size_t ControllerResets()
    {
        size_t resets = 0;
        for (const auto& service : w.world.Controller().NmtServices())
            resets += service.commandSpecifier == 0x81 && service.networkId == 0 ? 1 : 0;
        return resets;
    }

    using Writes = std::vector<std::pair<WORD, uint64_t>>;
    CProcessWorld w{Target::Plc2OverSerialV2, "ZUNA2 P"};
    const ObjectTable device = {{0x2003, 1, 0x0006, 0x2126, 0x2126, A::ReadOnly},
                                {0x2003, 2, 0x0006, 0x0100, 0x0100, A::ReadOnly},
                                {0x2003, 3, 0x0006, 2, 2, A::ReadOnly},
                                {0x2003, 4, 0x0006, 3, 3, A::ReadOnly},
                                {0x3000, 0, 0x0006, 0, 0x0A0A}};
    const ObjectTable internal = {{0x3000, 0, 0x0006, 0, 0x1C1C}};
    const ObjectTable slave = {{0x3000, 0, 0x0006, 0, 0x2D2D}};
    std::string path = w.File("controller.xdc");
};

// The controller's part (converted, with its version object) into the controller, each network
// part as it is into the node the list names; then the controller stores.
TEST_F(XdcParameterImportTest, EachPartGoesToItsNodeAndTheControllerStores)
{
    const auto result = w.Import(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    EXPECT_EQ(WritesTo(w.world.Objects(), 0x3000, 0x3000), (Writes{{0x3000, 0x0A0A}}));
    EXPECT_EQ(WritesTo(w.world.InternalRemote(), 0x3000, 0x3000), (Writes{{0x3000, 0x1C1C}}));
    EXPECT_EQ(WritesTo(w.world.Remote(), 0x3000, 0x3000), (Writes{{0x3000, 0x2D2D}}));
    EXPECT_TRUE(Stored(w.world.Objects()));
}

// A stop in the first network part: the slave part is not written, the controller restarts
// without "Store".
TEST_F(XdcParameterImportTest, AStopRestartsTheControllerWithoutStoring)
{
    ASSERT_TRUE(w.factory.SelectImportProcess(path));
    CParameterImport* pImport = nullptr;
    ASSERT_TRUE(w.factory.GetCurrentImport(&pImport));
    w.world.InternalRemote().OnWrite(0x3000, 0, [pImport](const zsim::OdEntry&, const std::vector<uint8_t>&) {
        pImport->GetRunFlag()->store(0);
        return 0u;
    });
    const size_t resets = ControllerResets();
    const auto result = w.Import(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_CANCELLED);
    EXPECT_TRUE(WritesTo(w.world.Remote(), 0x3000, 0x3000).empty());
    EXPECT_FALSE(Stored(w.world.Objects()));
    EXPECT_EQ(ControllerResets(), resets + 1);
}

// A network whose node the controller's list cannot name fails the import with the list
// entry's code; the later part is not written and the controller restarts without storing.
TEST_F(XdcParameterImportTest, ANodeThatCannotBeAddressedFailsWithTheListsCode)
{
    w.world.Objects().FailNext(0x1F2C, 2, 0x06020000, 1, Kind::Read);
    const size_t resets = ControllerResets();
    const auto result = w.Import(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(result.code, 0x06020000u);
    EXPECT_EQ(w.Reported(), (std::vector<std::string>{"object 2 1F2C:2 06020000"}));
    EXPECT_TRUE(WritesTo(w.world.Remote(), 0x3000, 0x3000).empty());
    EXPECT_FALSE(Stored(w.world.Objects()));
    EXPECT_EQ(ControllerResets(), resets + 1);
}

// ---- Conversions

// The ZPF's values on the template of the ZPF's version; a conversion knows no device, so the
// commissioning is all 0 or empty.
TEST(ZpfToDcfParameterConversion, TheZpfsValuesOnTheTemplateWithoutCommissioning)
{
    CProcessWorld w(Target::Drive2OverCanOpen, "ZUNA2");
    const ObjectTable table = {{0x3000, 0, 0x0006, 0, 0x0101}, {0x3001, 0, 0x0007, 0, 0x02020202}};
    w.SetTemplate(DcfText(table));
    const std::string source = w.File("drive.zpf");
    const std::string target = w.File("drive.dcf");
    WriteText(source, ZpfBytes({{0x3000, 0, 0x0006, "0x1234"}}));
    w.world.ClearJournals();

    const auto result = w.Convert(source, target);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    const auto dictionary = ReadDcf(target);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(ValueIn(*dictionary, 0x3000, 0), 0x1234u);
    EXPECT_EQ(ValueIn(*dictionary, 0x3001, 0), 0x02020202u);
    const std::string text = ReadDiskFile(target);
    const size_t section = text.find("[DeviceComissioning]");
    ASSERT_NE(section, std::string::npos);
    EXPECT_EQ(text.substr(section, text.find("\r\n\r\n", section) - section),
              "[DeviceComissioning]\r\nNodeID=0\r\nNodeName=\r\nBaudrate=0\r\nNetNumber=0\r\nNetworkName=\r\n"
              "CANopenManager=0\r\nLSS_SerialNumber=0");
    EXPECT_TRUE(w.world.Objects().Journal().empty());

    // A ZPF that does not load does not start.
    EXPECT_FALSE(w.Convert(w.File("none.zpf"), w.File("other.dcf")).started);
}

// One DCF per part, named from the target and the part's NetworkName, or its NetNumber when
// the name is empty. A name from the file keeps its DCF beside the target.
TEST(XdcToDcfParameterConversion, OneDcfPerPartBesideTheTarget)
{
    CProcessWorld w(Target::Plc2OverSerialV2, "ZUNA2 P");
    const ObjectTable device = {{0x3000, 0, 0x0006, 0, 0x0A0A}};
    const ObjectTable internal = {{0x3000, 0, 0x0006, 0, 0x1C1C}};
    const ObjectTable slave = {{0x3000, 0, 0x0006, 0, 0x2D2D}};
    std::filesystem::create_directory(w.File("out"));
    const std::string source = w.File("controller.xdc");
    WriteText(source, XdcText(device, {internal, slave}, {"Master Network", "", "../x/y"}));

    const auto result = w.Convert(source, w.File("out/Params.dcf"));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(w.File("out")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Params-Master Network.dcf", "Params-Network1.dcf", "Params-xy.dcf"}));
    EXPECT_FALSE(std::filesystem::exists(w.File("x")));
    const struct
    {
        const char* name;
        uint64_t value;
    } parts[] = {{"out/Params-Master Network.dcf", 0x0A0A}, {"out/Params-Network1.dcf", 0x1C1C}, {"out/Params-xy.dcf", 0x2D2D}};
    for (const auto& part : parts)
    {
        const auto dictionary = ReadDcf(w.File(part.name));
        ASSERT_NE(dictionary, nullptr) << part.name;
        EXPECT_EQ(ValueIn(*dictionary, 0x3000, 0), part.value) << part.name;
    }
}

TEST(XdcToDcfParameterConversion, PartNamesKeepToTheTargetsFolder)
{
    const struct
    {
        const char* networkName;
        DWORD netNumber;
        const char* name;
    } cases[] = {
        {"Master Network", 0, "/t/Params-Master Network.dcf"},
        {"", 2, "/t/Params-Network2.dcf"},
        {"../x/y", 1, "/t/Params-xy.dcf"},
        {"..\\..", 1, "/t/Params-Network1.dcf"},
        {"a\tb\x7F", 1, "/t/Params-ab.dcf"},
        {"...", 3, "/t/Params-..dcf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CXdcToDcfParameterConversion::PartFileName("/t/Params.dcf", c.networkName, c.netNumber), c.name)
            << c.networkName;
}

// Two parts that would share a DCF name: the later one is not saved over the earlier one, the
// report names the file and the run fails; the other parts are written.
TEST(XdcToDcfParameterConversion, APartDoesNotOverwriteAnotherOfTheSameName)
{
    CProcessWorld w(Target::Plc2OverSerialV2, "ZUNA2 P");
    const ObjectTable device = {{0x3000, 0, 0x0006, 0, 0x0A0A}};
    const ObjectTable internal = {{0x3000, 0, 0x0006, 0, 0x1C1C}};
    const ObjectTable slave = {{0x3000, 0, 0x0006, 0, 0x2D2D}};
    const std::string source = w.File("controller.xdc");
    WriteText(source, XdcText(device, {internal, slave}, {"Net", "Net", "Other"}));

    const auto result = w.Convert(source, w.File("Params.dcf"));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(w.Reported(), (std::vector<std::string>{"file 2 " + w.File("Params-Net.dcf") +
                                                       " File Name Used by Another Part"}));
    const auto first = ReadDcf(w.File("Params-Net.dcf"));
    const auto other = ReadDcf(w.File("Params-Other.dcf"));
    ASSERT_TRUE(first && other);
    EXPECT_EQ(ValueIn(*first, 0x3000, 0), 0x0A0Au);
    EXPECT_EQ(ValueIn(*other, 0x3000, 0), 0x2D2Du);
}
// The template of the connected controller and a first-generation controller's DCF (version
// 0x01xx on hardware 0x7xxx in 0x5003), whose one dictionary holds the objects of both
// networks; two device INT inputs are mapped by RPDO 1 of the internal network.
struct SFirstGeneration
{
    static constexpr INT32 k_Mappable = 1;
    ObjectTable device = {{0x1F51, 0, 0x0007, 0, 0},          {0x2003, 1, 0x0006, 0, 0}, {0x2003, 2, 0x0006, 0, 0},
                          {0x2003, 3, 0x0006, 0, 0},          {0x2003, 4, 0x0006, 0, 0}, {0x5280, 1, 0x0006, 0, 0x7777},
                          {0x3000, 0, 0x0006, 0, 0x0A0A}};
    ObjectTable internal = {{0x1F84, 3, 0x0007, 0, 0},
                            {0x1600, 1, 0x0007, 0, 0},
                            {0x1600, 2, 0x0007, 0, 0},
                            {0xA0C0, 5, 0x0003, 0, 0, A::ReadOnly, k_Mappable},
                            {0xA0C0, 6, 0x0003, 0, 0, A::ReadOnly, k_Mappable},
                            {0xA0C0, 7, 0x0003, 0, 0, A::ReadOnly, k_Mappable}};
    ObjectTable slave = {{0x1F84, 5, 0x0007, 0, 0x1234}};
    ObjectTable dcf = {{0x5003, 1, 0x0006, 0, 0x0123},      {0x5003, 2, 0x0006, 0, 0x7001},
                       {0x5003, 3, 0x0006, 0, 0},           {0x5003, 4, 0x0006, 0, 0},
                       {0x4F51, 0, 0x0007, 0, 0x11111111},  {0x1F84, 5, 0x0007, 0, 0x55555555},
                       {0x1F84, 130, 0x0007, 0, 0x82828282}, {0x5280, 1, 0x0005, 0, 5},
                       {0xA0C0, 1, 0x0003, 0, 0, A::ReadOnly, k_Mappable},
                       {0xA0C0, 2, 0x0003, 0, 0, A::ReadOnly, k_Mappable},
                       {0x1700, 1, 0x0007, 0, 0xA0C00110},  {0x1700, 2, 0x0007, 0, 0xA0C00210}};
};

class DcfToXdcParameterConversionTest : public ::testing::Test
{
protected:
    CProcessWorld::SResult Convert(const ObjectTable& dcf, const std::vector<ObjectTable>& networks)
    {
        w.SetTemplate(XdcText(tables.device, networks));
        WriteText(source, DcfText(dcf, {"Software Version: 0x0123"}));
        return w.Convert(source, target);
    }

    // The reported moves of mapped variables: "network: old address new address".
    std::vector<std::string> Moves() const
    {
        std::vector<std::string> moves;
        for (const auto& network : w.report.GetNetworks())
            for (const auto& move : network.GetDirectAddressConversions())
                moves.push_back(network.GetName() + ": " + move.oldDirectAddress + " " + move.newDirectAddress);
        return moves;
    }

    CProcessWorld w{Target::Plc2OverSerialV2, "ZUNA2 P"};
    SFirstGeneration tables;
    std::string source = w.File("old.dcf");
    std::string target = w.File("new.xdc");
};

// Each object lands in its part under its new address; the node-list entry becomes a UInt16;
// the mapped inputs move onto the first free inputs of the network's own, each move reported.
TEST_F(DcfToXdcParameterConversionTest, AFirstGenerationFileIsSplitAndRemapped)
{
    const auto result = Convert(tables.dcf, {tables.internal, tables.slave});
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    const auto device = ReadXdc(target);
    const auto internal = ReadXdc(target, 0);
    const auto slave = ReadXdc(target, 1);
    ASSERT_TRUE(device && internal && slave);
    EXPECT_EQ(ValueIn(*device, 0x1F51, 0), 0x11111111u);
    EXPECT_EQ(ValueIn(*device, 0x2003, 1), 0x0123u);
    EXPECT_EQ(ValueIn(*device, 0x2003, 2), 0x7001u);
    EXPECT_EQ(ValueIn(*device, 0x5280, 1), 0x0205u);
    EXPECT_EQ(ValueIn(*device, 0x3000, 0), 0x0A0Au); // no rule: the template's
    EXPECT_EQ(ValueIn(*internal, 0x1F84, 3), 0x82828282u);
    EXPECT_EQ(ValueIn(*slave, 0x1F84, 5), 0x55555555u);
    EXPECT_EQ(ValueIn(*internal, 0x1600, 1), 0xA0C00510u);
    EXPECT_EQ(ValueIn(*internal, 0x1600, 2), 0xA0C00610u);

    EXPECT_EQ(Moves(), (std::vector<std::string>{"Internal Network: %IW 0.0: INT; %IW 1.0.0.0: INT;",
                                                 "Internal Network: %IW 2.0: INT; %IW 1.0.2.0: INT;"}));
}

// A template may type an object wider or narrower than the DCF: the value takes the
// template's width when its number fits, and is reported as not converted when it does not;
// no value vanishes from the written file unreported.
TEST_F(DcfToXdcParameterConversionTest, ValuesTakeTheTemplatesWidthOrAreReported)
{
    // A node-list entry the node rule leaves one byte wide (200), a UInt16 in the template.
    tables.device.push_back({0x5283, 1, 0x0006, 0, 0x7777});
    tables.dcf.push_back({0x5283, 1, 0x0005, 0, 200});
    // The internal network's 0x1F84:03 and the slave's 0x1F84:05 typed narrower than the DCF's
    // UNSIGNED32: 0x82828282 does not fit a UInt16, 0x42 fits a UInt8.
    tables.internal[0] = {0x1F84, 3, 0x0006, 0, 0x1111};
    tables.slave[0] = {0x1F84, 5, 0x0005, 0, 0x12};
    for (auto& row : tables.dcf)
        if (row.index == 0x1F84 && row.subIndex == 5)
            row.file = 0x42;
    const auto result = Convert(tables.dcf, {tables.internal, tables.slave});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    const auto device = ReadXdc(target);
    const auto internal = ReadXdc(target, 0);
    const auto slave = ReadXdc(target, 1);
    ASSERT_TRUE(device && internal && slave);
    EXPECT_EQ(ValueIn(*device, 0x5283, 1), 200u);
    EXPECT_EQ(ValueIn(*slave, 0x1F84, 5), 0x42u);
    // Not converted: the template's value stays, and the report says which and why.
    EXPECT_EQ(ValueIn(*internal, 0x1F84, 3), 0x1111u);
    std::vector<std::string> errors;
    for (const auto& network : w.report.GetNetworks())
        for (const auto& error : network.GetObjectErrors())
            errors.push_back(FormatString("%s: %d %.4X:%u %s [%s] %s", network.GetName().c_str(),
                                          static_cast<int>(error.kind), error.index, error.subIndex,
                                          error.parameterName.c_str(), error.value.c_str(),
                                          error.errorDescription.c_str()));
    EXPECT_EQ(errors, (std::vector<std::string>{"Internal Network: 3 1F84:3 Object 1F84.3 [0x82828282] "
                                                "Value not converted: its size does not fit the data type!"}));
}

// A transmit mapping names an output: it moves onto the network's own outputs, found among the
// outputs (the inputs' list holds no such variable).
TEST_F(DcfToXdcParameterConversionTest, TransmitMappingsMoveOntoTheNetworksOutputs)
{
    tables.dcf.push_back({0xA540, 1, 0x0003, 0, 0, A::ReadOnly, SFirstGeneration::k_Mappable});
    tables.dcf.push_back({0x1B00, 1, 0x0007, 0, 0xA5400110});
    tables.internal.push_back({0x1A00, 1, 0x0007, 0, 0});
    tables.internal.push_back({0xA540, 5, 0x0003, 0, 0, A::ReadOnly, SFirstGeneration::k_Mappable});
    const auto result = Convert(tables.dcf, {tables.internal, tables.slave});
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    const auto internal = ReadXdc(target, 0);
    ASSERT_TRUE(internal);
    EXPECT_EQ(ValueIn(*internal, 0x1A00, 1), 0xA5400510u);
    EXPECT_EQ(Moves(), (std::vector<std::string>{"Internal Network: %IW 0.0: INT; %IW 1.0.0.0: INT;",
                                                 "Internal Network: %IW 2.0: INT; %IW 1.0.2.0: INT;",
                                                 "Internal Network: %QW 0.0: INT; %QW 1.0.0.0: INT;"}));
}

// The rule of the node-list entries: 0 is 0x0101, 1..127 are 0x0200 plus the node, 255 is 0.
TEST(DcfToXdcParameterConversion, NodeListEntriesBecomeUInt16)
{
    const struct
    {
        unsigned value;
        uint64_t converted;
        size_t size;
    } cases[] = {{0, 0x0101, 2}, {1, 0x0201, 2}, {127, 0x027F, 2}, {128, 128, 1}, {254, 254, 1}, {255, 0, 2}};
    for (const auto& c : cases)
    {
        CObjectEntry entry;
        entry.SetDataType(CObjectEntry::DT_UNSIGNED8);
        const BYTE value = static_cast<BYTE>(c.value);
        entry.SetValue(&value, 1);
        EXPECT_TRUE(CDcfToXdcParameterConversion::ConvertNodeEntry(&entry));
        EXPECT_EQ(entry.GetValueSize(), c.size) << c.value;
        CObjectDictionary dictionary;
        entry.SetIndex(0x5280);
        entry.SetSubIndex(1);
        dictionary.AddEntry(&entry);
        EXPECT_EQ(ValueIn(dictionary, 0x5280, 1), c.converted) << c.value;
    }
}

// A DCF without the first generation's version goes whole into the device part; the network
// parts keep the template's content. With one network part only, a first-generation DCF has no
// slave part to go to and nothing is written, while a second-generation one still converts.
TEST_F(DcfToXdcParameterConversionTest, OtherFilesGoWholeIntoTheDevicePart)
{
    const ObjectTable secondGeneration = {{0x3000, 0, 0x0006, 0, 0x3333}, {0x1F51, 0, 0x0007, 0, 0x4444}};
    const auto result = Convert(secondGeneration, {tables.internal, tables.slave});
    ASSERT_EQ(result.state, PROCESS_STATE_SUCCESSFUL) << ::testing::PrintToString(w.Reported());
    const auto device = ReadXdc(target);
    const auto slave = ReadXdc(target, 1);
    ASSERT_TRUE(device && slave);
    EXPECT_EQ(ValueIn(*device, 0x3000, 0), 0x3333u);
    EXPECT_EQ(ValueIn(*device, 0x1F51, 0), 0x4444u);
    EXPECT_EQ(ValueIn(*slave, 0x1F84, 5), 0x1234u);

    std::filesystem::remove(target);
    EXPECT_EQ(Convert(tables.dcf, {tables.internal}).state, PROCESS_STATE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Convert(secondGeneration, {tables.internal}).state, PROCESS_STATE_SUCCESSFUL);
    EXPECT_TRUE(std::filesystem::exists(target));
}
} // namespace

}  // namespace
}  // namespace ParameterProcessesTestLocal
