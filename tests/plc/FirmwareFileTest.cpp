/*
 * Checks how firmware packages are read, from a single summary up to the object dictionaries taken
 * out of a package. The tests mostly build small packages in a temporary folder, call the reader
 * and compare values, error codes and message boxes. Selecting a firmware is the central path: one
 * entry is taken at once, while several lead to the selection dialog, whose steps have to be
 * queued on the scripted backend before SelectFirmware is called. CFirmwareFile keeps its
 * selection when another package is opened, so a clean start needs a new object.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "api/ApplicationAdjustment.h"
#include "core/ErrorCodes.h"
#include "platform/File.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "plc/FirmwareFile.h"
#include "plc/FirmwarePackages.h"
#include "plc/SelectFirmwareInfoDlg.h"

namespace FirmwareFileTestLocal
{
namespace
{

using namespace package_test;

TEST(FirmwareSummary, KeysListsAndWhatRejectsASummary)
{
    CTemporaryFolder folder;
    const std::string full = SummaryText();
    // The variants are cut from the same complete text, so a verdict points at the changed lines.
    // In Gap, moving the DocFiles heading to the end leaves BinaryFile0, BinaryFile1 and
    // BinaryFile3 in one section with number 2 missing. Nested is a storage whose only child is an
    // entry, so it has no summary of its own.
    const std::string path = WritePackage(
        folder, "summaries.cfb",
        {Entry("Full", full),
         Entry("NoOptional", Without(Without(full, "BaseVersion=0x2100\r\n"), "MinGuiCompatibilityVersion=0x0003\r\n")),
         Entry("NoSample", Without(full, "SampleNumber=S-7\r\n")),
         // The hardware version stands in a later section only: it is not the entry's.
         Entry("LateHardware", Without(full, "HardwareVersion=0x6220\r\n") + "[Extra]\r\nHardwareVersion=0x6220\r\n"),
         Entry("Gap", Without(full, "[DocFiles]\r\n") + "BinaryFile3=d.bin\r\n[DocFiles]\r\n"),
         Entry("BadNumber", Replaced(full, "ApplicationNumber=0x0000", "ApplicationNumber=0xZZ")),
         Storage("Nested", {Entry("Inner", full)}),
         // Larger than any summary: refused rather than read key by key for minutes.
         Entry("Huge", full + "[Padding]\r\n" + std::string(70000, 'x') + "\r\n")});
    CStructuredFile package;
    ASSERT_TRUE(package.Open(path));

    CFirmwareInfo info;
    ASSERT_TRUE(ReadFirmwareSummary(&package, "Full", &info));
    TIME64 date = 0;
    // Built from local time like the summary's 24.12.2010 17.05, so the check does not depend on
    // the machine's time zone.
    ASSERT_TRUE(MakeLocalTime({2010, 12, 24, 17, 5, 0}, &date));
    EXPECT_EQ(info.GetFileName(), path);
    EXPECT_EQ(info.GetRootPath(), "Full");
    EXPECT_EQ(info.GetDate(), date);
    EXPECT_EQ(info.GetVisum(), "XY");
    EXPECT_EQ(info.GetMeaning(), "Release");
    EXPECT_EQ(info.GetSoftwareVersion(), 0x2126);
    EXPECT_EQ(info.GetHardwareVersion(), 0x6220);
    EXPECT_EQ(info.GetApplicationNumber(), 0);
    EXPECT_EQ(info.GetApplicationVersion(), 1);
    EXPECT_EQ(info.GetBaseVersion(), 0x2100);
    EXPECT_EQ(info.GetSampleNumber(), "S-7");
    EXPECT_EQ(info.GetMinGuiCompatibilityVersion(), 3);
    EXPECT_EQ(info.GetBinaryFiles(), (CStringArray{"a.bin", "b.bin"}));
    EXPECT_EQ(info.GetDocFiles(), (CStringArray{"ReadMe.txt"}));
    EXPECT_TRUE(info.GetParameterFiles().empty());
    EXPECT_TRUE(info.GetVariousFiles().empty());

    struct Case
    {
        const char* entry;
        bool accepted;
    };
    for (const Case c : {Case{"NoOptional", true}, Case{"NoSample", false}, Case{"LateHardware", false},
                         Case{"Gap", true}, Case{"BadNumber", false}, Case{"Nested", false}, Case{"Missing", false},
                         Case{"Huge", false}})
    {
        CFirmwareInfo read;
        // Stand for values left from an earlier read. NoOptional lacks both keys, and the expected
        // 0 shows that a missing optional key resets its value.
        read.SetBaseVersion(9);
        read.SetMinGuiCompatibilityVersion(9);
        EXPECT_EQ(ReadFirmwareSummary(&package, c.entry, &read) != FALSE, c.accepted) << c.entry;
        if (std::string(c.entry) == "NoOptional")
        {
            EXPECT_EQ(read.GetBaseVersion(), 0);
            EXPECT_EQ(read.GetMinGuiCompatibilityVersion(), 0);
        }
        if (std::string(c.entry) == "Gap")
        {
            // The list ends at the first missing number: 0 and 1 are there, 2 is absent, so d.bin
            // under number 3 is not taken. The gap does not reject the summary.
            EXPECT_EQ(read.GetBinaryFiles(), (CStringArray{"a.bin", "b.bin"}));
        }
    }
    EXPECT_FALSE(ReadFirmwareSummary(&package, "Full", nullptr));
}

TEST(FirmwareSummary, FamilyStoragesOfAnEntry)
{
    CFirmwareInfo info;
    info.SetRootPath("FW_1");
    struct Case
    {
        int type;
        int generation;
        const char* path;
    };
    // The family storage is named only when type and generation fit together: type 4 gives
    // ZunaFirmware1 for generation 2 but the plain root path for generation 3. A pair that does
    // not fit falls back to the root path.
    for (const Case c : {Case{2, 0, "FW_1\\OrimFirmware1"}, Case{3, 3, "FW_1\\Orim2Firmware1"},
                         Case{4, 2, "FW_1\\ZunaFirmware1"}, Case{5, 3, "FW_1\\Zuna2Firmware1"}, Case{4, 3, "FW_1"},
                         Case{5, 2, "FW_1"}, Case{1, 3, "FW_1"}})
        EXPECT_EQ(info.GetFirmwarePath(c.type, c.generation), c.path) << c.type << " " << c.generation;
}

TEST(FirmwareFile, NamesNarrowToTheSelectedFirmware)
{
    CTemporaryFolder folder;
    const std::string single = WritePackage(folder, "single.cfb", {Entry("FW", SummaryText())});
    const std::string several = WritePackage(
        folder, "several.cfb",
        {Entry("FW_1", SummaryText()), Entry("fw_2", SummaryText()), Entry("X_FW", SummaryText()), Stream("FW_3", "")});

    CFirmwareFile package;
    ASSERT_TRUE(package.Open(single));
    std::string name;
    CScriptedBackendScope backend;
    ASSERT_TRUE(package.SelectFirmware(&name, TRUE));
    EXPECT_EQ(name, "FW");
    EXPECT_EQ(package.GetSelectedFirmware(), "FW");
    EXPECT_TRUE(backend->Log().empty()) << "one entry needs no dialog";

    // Opening another package on the same object keeps the selected FW. GetFirmwareNames then
    // lists only the storages that begin with it, ignoring case: fw_2 stays, while X_FW has the
    // name but not at its start.
    ASSERT_TRUE(package.Open(several));
    EXPECT_EQ(package.GetFileName(), several);
    CStringArray names;
    EXPECT_TRUE(package.GetFirmwareNames(&names));
    EXPECT_EQ(names, (CStringArray{"FW_1", "fw_2"}));

    // Without a selection nothing narrows the list, so X_FW appears as well. FW_3 still does not,
    // because it is a stream and not a storage.
    CFirmwareFile fresh;
    ASSERT_TRUE(fresh.Open(several));
    names.clear();
    EXPECT_TRUE(fresh.GetFirmwareNames(&names));
    EXPECT_EQ(names, (CStringArray{"FW_1", "fw_2", "X_FW"}));
    CMemFile content;
    EXPECT_TRUE(fresh.ReadFile("X_FW", "Summary.txt", &content));
    EXPECT_EQ(content.GetLength(), SummaryText().size());
    fresh.Close();
    EXPECT_FALSE(fresh.ReadFile("X_FW", "Summary.txt", &content));
}

TEST(FirmwareFile, MessagesOfAPackageNotOpenOrWithoutEntries)
{
    CTemporaryFolder folder;
    const std::string empty = WritePackage(folder, "empty.cfb", {Stream("Loose", "x")});
    CMessageScope messages;
    CScriptedBackendScope backend;
    CFirmwareFile package;
    std::string name;
    // The second argument says whether failures are shown. With FALSE the call fails silently, so
    // the first recorded box belongs to the next call.
    EXPECT_FALSE(package.SelectFirmware(&name, FALSE));
    EXPECT_TRUE(backend->MessageBoxes().empty());
    EXPECT_FALSE(package.SelectFirmware(&name, TRUE));
    // This package opens, but its root holds only a stream. That is a different failure from a
    // package that is not open, and it has its own text.
    ASSERT_TRUE(package.Open(empty));
    EXPECT_FALSE(package.SelectFirmware(&name, TRUE));
    const auto boxes = backend->MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Could not open firmware file!");
    EXPECT_EQ(boxes[1].text, "No firmware for this controller in this firmware file!");
    for (const auto& box : boxes)
    {
        EXPECT_EQ(box.caption, "Firmware File");
        EXPECT_EQ(box.type, MB_ICONERROR);
    }
}

TEST(FirmwareFile, SeveralEntriesAreChosenInTheDialog)
{
    CTemporaryFolder folder;
    const std::string path = WritePackage(
        folder, "three.cfb",
        {Entry("Gamma", SummaryText("G")), Entry("Alpha", SummaryText("A")), Entry("Beta", SummaryText("B"))});
    CMessageScope messages;
    {
        CScriptedBackendScope backend;
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(path));
        bool closedMeanwhile = false;
        // The step runs inside SelectFirmware, the one time this can be seen: the package is
        // closed while the dialog is open and is opened again after OK.
        backend->Do([&](CDialog&) { closedMeanwhile = !package.GetCompoundFile().IsOpen(); });
        // The dialog sorts the entries to Alpha, Beta, Gamma, so index 1 is Beta although Gamma
        // was written first.
        backend->SelectComboItem(CSelectFirmwareInfoDlg::IDC_FIRMWARE_LIST, 1);
        backend->Click(IDOK);
        std::string name;
        ASSERT_TRUE(package.SelectFirmware(&name, FALSE));
        EXPECT_TRUE(closedMeanwhile);
        EXPECT_EQ(name, "Beta");
        EXPECT_EQ(package.GetSelectedFirmware(), "Beta");
        CMemFile content;
        EXPECT_TRUE(package.ReadFile(name, "Summary.txt", &content)) << "the package is open again";
    }
    {
        CScriptedBackendScope backend;
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(path));
        backend->Click(IDCANCEL);
        // Cancel must leave the caller's string alone. The package also stays closed afterwards,
        // so it has to be opened again before further reads.
        std::string name = "unchanged";
        EXPECT_FALSE(package.SelectFirmware(&name, FALSE));
        EXPECT_EQ(name, "unchanged");
        EXPECT_FALSE(package.GetCompoundFile().IsOpen());
        EXPECT_EQ(package.GetErrorCode(), k_Error_CommandAbortedByUser);
    }
    // Two entries are a choice as well.
    {
        const std::string two = WritePackage(folder, "two.cfb",
                                             {Entry("Beta", SummaryText("B")), Entry("Alpha", SummaryText("A"))});
        CScriptedBackendScope backend;
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(two));
        backend->SelectComboItem(CSelectFirmwareInfoDlg::IDC_FIRMWARE_LIST, 1);
        backend->Click(IDOK);
        std::string name;
        ASSERT_TRUE(package.SelectFirmware(&name, FALSE));
        EXPECT_FALSE(backend->Log().empty()) << "two entries need the dialog";
        EXPECT_EQ(name, "Beta");
    }
    // A package gone while the dialog ran cannot be opened again: no firmware is selected.
    {
        // A copy is removed, since the last block still opens the original.
        const std::string copy = folder.File("copy.cfb");
        ASSERT_TRUE(CTemporaryFolder::WriteBytes(copy, CTemporaryFolder::ReadBytes(path)));
        CScriptedBackendScope backend;
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(copy));
        // The removal falls between the closing for the dialog and the opening after OK, so it is
        // the second opening that fails and reports the missing file.
        backend->Do([&](CDialog&) { std::remove(copy.c_str()); });
        backend->Click(IDOK);
        std::string name;
        EXPECT_FALSE(package.SelectFirmware(&name, FALSE));
        EXPECT_EQ(package.GetSelectedFirmware(), "");
        EXPECT_EQ(package.GetErrorCode(), k_Error_FileNotFound);
    }
    // Without a display the dialog ends as Cancel at once: the caller fails instead of waiting,
    // and knows that a choice was needed.
    {
        const auto previous = SetUiBackend(std::make_shared<CNoDisplayBackend>());
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(path));
        std::string name;
        EXPECT_FALSE(package.SelectFirmware(&name, FALSE));
        // Differs from the code for a Cancel by the user, so a caller can tell a refusal from a
        // choice that nobody could make.
        EXPECT_EQ(package.GetErrorCode(), k_Error_ChoiceNeedsDisplay);
        SetUiBackend(previous);
    }
}

TEST(FirmwareFile, TheParameterExportTakesItsTemplatesFromThePackage)
{
    CTemporaryFolder folder;
    const std::string direct =
        WritePackage(folder, "direct.cfb",
                     {Entry("FW", SummaryText(), {Storage("Parameter", {Stream("ObjectDictionary.eds", "eds direct")})})});
    // The templates only in the family storages: the drive's is found by the second attempt.
    const std::string families = WritePackage(
        folder, "families.cfb",
        {Entry("FW", SummaryText(),
               {Storage("Zuna2Firmware1", {Storage("Parameter", {Stream("ObjectDictionary.eds", Pattern(6000))})}),
                Storage("Orim2Firmware1", {Storage("Parameter", {Stream("ObjectDictionary.xdd", "<xdd/>")})})})});
    const std::string missing = folder.File("missing.cfb");
    const std::string notAPackage = folder.File("text.cfb");
    // Two bytes make a file that exists but is no compound file, which sets bad content apart from
    // a missing file.
    CTemporaryFolder::WriteBytes(notAPackage, {'n', 'o'});
    struct Case
    {
        const char* device;
        const std::string& package;
        std::optional<std::string> content;
        DWORD code; // why nothing was read
    };
    // The drive's read is served by the .eds and the PLC's by the .xdd. Thus ZUNA2 P fails on
    // direct, which holds only an .eds, and the code is bad content, not file not found, because
    // the package itself did open.
    const Case cases[] = {
        {"ZUNA2", direct, "eds direct", 0},
        {"ZUNA2", families, Pattern(6000), 0},
        {"ZUNA2 P", families, "<xdd/>", 0},
        {"ZUNA2 P", direct, std::nullopt, k_Error_BadFileContent},
        {"ZUNA2", missing, std::nullopt, k_Error_FileNotFound},
        {"ZUNA2", notAPackage, std::nullopt, k_Error_BadFileContent},
        {"ZUNA", direct, std::nullopt, 0}, // no package of its family is read
    };
    for (const Case& c : cases)
    {
        CZunaPCmdApplicationAdjustment adjustment;
        adjustment.SetDeviceName(c.device);
        CMemFile file;
        // Earlier content must not survive a successful read: the comparison below covers the
        // whole file, so leftover bytes would show.
        file.Write("old", 3);
        const BOOL read = std::string(c.device) == "ZUNA2 P" ? adjustment.GetPlcObjectDictionary(c.package, &file)
                                                               : adjustment.GetDriveObjectDictionary(c.package, &file);
        EXPECT_EQ(read != FALSE, c.content.has_value()) << c.device << " " << c.package;
        // Code 0 alone does not mean success: ZUNA on direct reads nothing and still reports 0.
        // The return value has to be looked at as well.
        EXPECT_EQ(adjustment.GetTemplateErrorCode(), c.code) << c.device << " " << c.package;
        if (c.content)
        {
            std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
            file.SeekToBegin();
            file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
            EXPECT_EQ(bytes, *c.content) << c.device << " " << c.package;
        }
    }
}

}  // namespace
}  // namespace FirmwareFileTestLocal
