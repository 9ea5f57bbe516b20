// Exports, imports and conversions chosen and run by the factory, through the real device access
// to the simulated ZUNA2 drive over "CANopen" and the simulated ZUNA2 P controller with its
// remote nodes; the written files are read back with the parameter-file readers.

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

#include "ProcessWorld.h"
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
        EXPECT_EQ(typeid(*factory.GetParameterDevice()), c.type) << c.device;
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

// Every readable object comes from the drive; the two it refuses keep the template's values,
// the file is still written, and the code is the abort code of the lower-index refusal.
TEST(DcfParameterExport, RefusedObjectsKeepTheTemplatesValues)
{
    CProcessWorld w(Target::Drive2OverCanOpen, "ZUNA2");
    const ObjectTable table = {
        {0x3000, 0, 0x0006, 0x1111, 0x0001}, {0x3001, 0, 0x0007, 0x22222222, 0x0002},
        {0x3002, 0, 0x0005, 0x33, 0x03},     {0x3003, 1, 0x0006, 0x4444, 0x0004},
        {0x3003, 2, 0x0006, 0x5555, 0x0005}, {0x3004, 0, 0x0006, 0x6666, 0x0006, A::ReadOnly},
    };
    AddToNode(w.world.Objects(), table);
    w.world.Objects().FailNext(0x3003, 2, 0x06020000, 1, Kind::Read);
    w.world.Objects().FailNext(0x3001, 0, 0x06010002, 1, Kind::Read);
    w.SetTemplate(DcfText(table));
    const std::string path = w.File("drive.dcf");

    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.code, 0x06010002u);

    const auto dictionary = ReadDcf(path);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(ValueIn(*dictionary, 0x3000, 0), 0x1111u);
    EXPECT_EQ(ValueIn(*dictionary, 0x3001, 0), 0x0002u);
    EXPECT_EQ(ValueIn(*dictionary, 0x3002, 0), 0x33u);
    EXPECT_EQ(ValueIn(*dictionary, 0x3003, 1), 0x4444u);
    EXPECT_EQ(ValueIn(*dictionary, 0x3003, 2), 0x0005u);
    EXPECT_EQ(ValueIn(*dictionary, 0x3004, 0), 0x6666u);

    // The header: the target's own name, the user as creator and modifier, the drive's node.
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

// A template that does not load is a hard failure: no file at all.
TEST(DcfParameterExport, AnUnloadableTemplateWritesNoFile)
{
    CProcessWorld w(Target::Drive2OverCanOpen, "ZUNA2");
    w.SetTemplate("[FileInfo\r\nbroken");
    const std::string path = w.File("drive.dcf");
    const auto result = w.Export(path);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.state, PROCESS_STATE_FAILED);
    EXPECT_EQ(result.code, 0x1000000Cu);
    EXPECT_FALSE(std::filesystem::exists(path));
}
} // namespace
