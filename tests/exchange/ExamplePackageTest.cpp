// The firmware package shipped with the examples (examples/data/zuna2-firmware.cfb): the project's
// own, its template written with the library's DCF writer and the whole package with the test
// side's compound-file writer. The file must be what they write now; with
// ZUNA_WRITE_EXAMPLE_DATA=1 in the environment the test writes it anew instead. An export with it
// and the import of the exported file run through the exports against the simulated ZUNA2.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProcessWorld.h"
#include "include/ZunaPCmd.h"
#include "interface/SimDriverPath.h"
#include "platform/LocalTime.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "plc/SelectFirmwareInfoDlg.h"
#include "plc/ShowFileContentDlg.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Zuna2Drive.h"

namespace ExamplePackageTestLocal
{
namespace
{
using namespace processworld;
using namespace package_test;

const std::string k_PackagePath = std::string(ZUNA_EXAMPLE_DATA) + "/zuna2-firmware.cfb";
// TheFirmwareChoiceShowsItsReadMe compares the shown text with this string character by character,
// line break included. The text is also part of the package bytes, so a change here needs the
// package written anew.
const std::string k_ReadMe = "The parameters of the simulated ZUNA2 drive of ZunaPCmd, for the examples.\r\n";

// The parameters of the simulated ZUNA2 that the template lists: its versions, limits, profile,
// regulators, motor and position sensor, with their defaults.
struct STemplateObject
{
    WORD index;
    BYTE subIndex;
    WORD dataType;
    uint64_t value;
    A access;
    const char* name;
};
// CANopen's data type codes for unsigned integers of 8, 16 and 32 bits, named briefly for the
// table below.
constexpr WORD U8 = 0x0005, U16 = 0x0006, U32 = 0x0007;
// Rows with the same index must stay next to each other, because TemplateText builds one record
// from each unbroken run: the three 0x60FB rows become one record with three children. A row with
// subindex 0 stands alone as a plain variable.
const STemplateObject k_Template[] = {
    {0x2003, 1, U16, 0x2120, A::ReadOnly, "Software version"},
    {0x2003, 2, U16, 0x6050, A::ReadOnly, "Hardware version"},
    {0x2003, 3, U16, 0x0001, A::ReadOnly, "Application number"},
    {0x2003, 4, U16, 0x0102, A::ReadOnly, "Application version"},
    {0x6065, 0, U32, 2000, A::ReadWrite, "Max following error"},
    {0x607F, 0, U32, 25000, A::ReadWrite, "Max profile velocity"},
    {0x6081, 0, U32, 1000, A::ReadWrite, "Profile velocity"},
    {0x6083, 0, U32, 10000, A::ReadWrite, "Profile acceleration"},
    {0x6084, 0, U32, 10000, A::ReadWrite, "Profile deceleration"},
    {0x60FB, 1, U16, 200, A::ReadWrite, "Position regulator P gain"},
    {0x60FB, 2, U16, 50, A::ReadWrite, "Position regulator I gain"},
    {0x60FB, 3, U16, 300, A::ReadWrite, "Position regulator D gain"},
    {0x60F9, 1, U16, 2000, A::ReadWrite, "Velocity regulator P gain"},
    {0x60F9, 2, U16, 150, A::ReadWrite, "Velocity regulator I gain"},
    {0x60F6, 1, U16, 800, A::ReadWrite, "Current regulator P gain"},
    {0x60F6, 2, U16, 120, A::ReadWrite, "Current regulator I gain"},
    {0x6410, 1, U16, 5000, A::ReadWrite, "Continuous current"},
    {0x6410, 2, U16, 10000, A::ReadWrite, "Peak current"},
    {0x6410, 3, U8, 1, A::ReadWrite, "Pole pairs"},
    {0x2210, 1, U32, 500, A::ReadWrite, "Encoder resolution"},
};

CObjectEntry TemplateEntry(const STemplateObject& o)
{
    CObjectEntry entry;
    entry.SetIndex(o.index);
    entry.SetSubIndex(o.subIndex);
    entry.SetParameterName(o.name);
    // 7 is CANopen's object code for a single variable; the records in TemplateText use 9.
    entry.SetObjectType(7);
    entry.SetDataType(o.dataType);
    entry.SetAccessTypeFromText(AccessText(o.access));
    entry.SetDefaultValue(Hex(o.value));
    entry.SetValueFromText(Hex(o.value), FALSE);
    return entry;
}

std::string TemplateText()
{
    CObjectDictionary dictionary;
    dictionary.SetHideInternalObjects(FALSE);
    // The header has no increment because each branch advances i itself: by one row for a plain
    // variable, by the whole run for a record.
    for (size_t i = 0; i < std::size(k_Template);)
    {
        const STemplateObject& first = k_Template[i];
        if (first.subIndex == 0)
        {
            const CObjectEntry entry = TemplateEntry(first);
            dictionary.AddEntry(&entry);
            ++i;
            continue;
        }
        CStructuredObjectEntry record;
        record.SetIndex(first.index);
        record.SetParameterName(FormatString("Object %.4X", first.index));
        record.SetObjectType(9);
        // Moves the outer index along. From i = 0 it takes the four 0x2003 rows and stops at i =
        // 4, where 0x6065 begins. The first row matches its own index, so at least one row is
        // taken and the outer loop can't stall.
        for (; i < std::size(k_Template) && k_Template[i].index == first.index; ++i)
        {
            const CObjectEntry entry = TemplateEntry(k_Template[i]);
            record.AddChild(&entry);
        }
        dictionary.AddEntry(&record);
    }
    CFileInfo fileInfo;
    fileInfo.SetFileName("ObjectDictionary.eds");
    fileInfo.SetDescription("ZUNA2 parameters of the simulated drive");
    fileInfo.SetCreatedBy("ZunaPCmd");
    fileInfo.SetModifiedBy("ZunaPCmd");
    // A fixed date, or the file would change with every writing.
    TIME64 made = 0;
    // The same moment as the Date line in PackageBytes, which spells it out separately as
    // 01.12.2026 12.00.
    EXPECT_TRUE(MakeLocalTime({2026, 12, 1, 12, 0, 0}, &made));
    fileInfo.SetCreationDate(&made);
    fileInfo.SetCreationTime(&made);
    fileInfo.SetModificationDate(&made);
    fileInfo.SetModificationTime(&made);
    CComments comments;
    CToolInfos tools;
    CDeviceInfo deviceInfo;
    deviceInfo.SetVendorName("ZunaPCmd simulation");
    deviceInfo.SetProductName("ZUNA2");
    CDummyUsage dummies;
    CDeviceCommissioning commissioning;
    CDcfParameterFile file;
    const ParameterRunFlag running{1};
    EXPECT_TRUE(file.BuildFile(nullptr, fileInfo, comments, tools, deviceInfo, dummies, commissioning, dictionary,
                               &running));
    CMemFile memory;
    EXPECT_TRUE(file.StoreToMemFile(nullptr, memory, &running));
    return MemoryText(memory);
}

std::vector<BYTE> PackageBytes()
{
    // The four version values repeat the 0x2003 rows of k_Template by hand, for example 0x2120 for
    // the software version, so a change to one has to be made in both places.
    const std::string summary = "[Header]\r\n"
                                "Date=01.12.2026 12.00\r\n"
                                "Visum=ZunaPCmd\r\n"
                                "Meaning=Release\r\n"
                                "[Version]\r\n"
                                "SoftwareVersion=0x2120\r\n"
                                "HardwareVersion=0x6050\r\n"
                                "ApplicationNumber=0x0001\r\n"
                                "ApplicationVersion=0x0102\r\n"
                                "SampleNumber=SIM-1\r\n"
                                "[DocFiles]\r\n"
                                "DocFile0=ReadMe.txt\r\n";
    CPackageWriter writer;
    // The ReadMe where the firmware choice reads it: <entry>\DocFiles\ReadMe.txt.
    writer.root = {Entry("ZUNA2 simulated drive", summary,
                         {Storage("DocFiles", {Stream("ReadMe.txt", k_ReadMe)}),
                          Storage("Parameter", {Stream("ObjectDictionary.eds", TemplateText())})})};
    return writer.Build();
}

TEST(ExamplePackage, IsWhatTheWritersWrite)
{
    const std::vector<BYTE> bytes = PackageBytes();
    // Only the exact value 1 starts the rewriting; an unset variable or another value leads to the
    // comparison. Skipping afterwards keeps a writing run from being reported as a passed
    // comparison.
    if (const char* write = std::getenv("ZUNA_WRITE_EXAMPLE_DATA"); write && std::string(write) == "1")
    {
        CTemporaryFolder::WriteBytes(k_PackagePath, bytes);
        GTEST_SKIP() << "wrote " << k_PackagePath;
    }
    std::ifstream in(k_PackagePath, std::ios::binary);
    // A missing file reads as no bytes at all, so it fails the comparison below without a check of
    // its own.
    const std::vector<BYTE> shipped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(shipped == bytes) << k_PackagePath
                                  << " is not what the writers write now; ZUNA_WRITE_EXAMPLE_DATA=1 writes it anew";
}

TEST(ExamplePackage, TheFirmwareChoiceShowsItsReadMe)
{
    CScriptedBackendScope backend;
    std::string caption, text;
    // The steps are queued before DoModal, since that call returns only when the dialog is closed.
    // The click opens the content window on top, so the Do step runs there; the first IDOK closes
    // that window and the second the firmware choice.
    backend->Click(CSelectFirmwareInfoDlg::IDC_README);
    backend->Do([&](CDialog& d) {
        caption = d.GetWindowText();
        text = d.GetDlgItemText(CShowFileContentDlg::IDC_TEXT);
    });
    backend->Click(IDOK); // the content window's Exit
    backend->Click(IDOK);
    CSelectFirmwareInfoDlg dialog;
    dialog.SetFirmwareFile(k_PackagePath);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, "Content of ReadMe.txt");
    EXPECT_EQ(text, k_ReadMe);
    // The first message box is read only when the check fails, because gtest evaluates the
    // streamed message only then; with an empty list the index would be invalid.
    EXPECT_TRUE(backend->MessageBoxes().empty()) << backend->MessageBoxes()[0].text;
    std::string chosen;
    dialog.GetSelectedFirmware(&chosen);
    EXPECT_EQ(chosen, "ZUNA2 simulated drive");
}

TEST(ExamplePackage, ExportsTheDrivesParametersAndTheImportRestoresThem)
{
    CScriptedBackendScope backend;
    UseSimulatedDrivers();
    // The simulated network is one instance for the whole process, so what earlier tests left on
    // it has to go before this adapter is added.
    zunasim::CanOpenNetwork::Instance().Reset();
    zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
    zsim::Zuna2Drive drive;
    const auto node = zsim::Zuna2CanNode::Create(drive, 1);
    zunasim::CanOpenNetwork::Instance().GetBus(0, 0)->Attach(node);
    DWORD code = 0;
    const HANDLE hCan = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
    ASSERT_NE(hCan, nullptr) << std::hex << code;
    const HANDLE hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
    ASSERT_NE(hDrive, nullptr) << std::hex << code;

    // Differs from the template's 2000, so the exported file shows which of the two sources was
    // read.
    drive.Objects().SetUnsigned(0x6065, 0, 1234);
    CTemporaryFolder folder;
    const std::string dcf = folder.File("zuna2.dcf");
    // A value that the call must overwrite: the check for 0 then proves that the export set the
    // code.
    code = 0xC0DE;
    EXPECT_TRUE(VCM_ExportParameter(hDrive, dcf.c_str(), k_PackagePath.c_str(), "Ann", "example", FALSE, FALSE, &code));
    EXPECT_EQ(code, 0u);
    const auto exported = ReadDcf(dcf);
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(ValueIn(*exported, 0x6065, 0), 1234u) << "the drive's value, not the template's";
    EXPECT_EQ(ValueIn(*exported, 0x2210, 1), 500u);

    // Both objects are moved away from what was exported. 0x6065 must come back as 1234, and
    // 0x60FB subindex 1 as 200, which this test did not set before the export, so parameters left
    // at their defaults have to be restored too.
    drive.Objects().SetUnsigned(0x6065, 0, 99);
    drive.Objects().SetUnsigned(0x60FB, 1, 7);
    code = 0xC0DE;
    EXPECT_TRUE(VCM_ImportParameter(hDrive, dcf.c_str(), FALSE, FALSE, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(drive.Objects().GetUnsigned(0x6065, 0), 1234u);
    EXPECT_EQ(drive.Objects().GetUnsigned(0x60FB, 1), 200u);
    // Nothing was shown but the wait cursor.
    for (const std::string& shown : backend->Log())
        EXPECT_EQ(shown.rfind("wait ", 0), 0u) << shown;

    // Drives are closed before the communication they were opened on. The node is detached last
    // because the network instance outlives this test, while the drive and the node are local to
    // it.
    VCM_CloseAllDrives(&code);
    VCM_CloseAllCommunication(&code);
    node->Bus()->Detach(node.get());
}
} // namespace
} // namespace ExamplePackageTestLocal
