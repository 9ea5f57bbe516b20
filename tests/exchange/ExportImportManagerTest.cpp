// The manager as the export and import entry points drive it, through the real device access to
// the simulated ZUNA2 drive over "CANopen", with the template in a firmware package of the test
// writer; the user is scripted on the scripted backend and the dialogs' clock is driven.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "ProcessWorld.h"
#include "api/FileSizeLimit.h"
#include "core/ErrorCodes.h"
#include "exchange/ParameterExportImportFactory.h"
#include "exchange/ParameterExportImportManager.h"
#include "exchange/ParameterProcessBase.h"
#include "include/ZunaPCmd.h"
#include "exchange/ParameterExportImportProgressDlg.h"
#include "exchange/ParameterExportImportReportDlg.h"
#include "exchange/ParameterExportInfoDlg.h"
#include "platform/LogLines.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "interface/SimDriverPath.h"

namespace ExportImportManagerTestLocal
{
namespace
{

namespace
{
using namespace processworld;
using wrapperworld::Kind;
using Progress = CParameterExportImportProgressDlg;

// Moves a manual clock on whenever someone sleeps on it, while the gate (when given) is open.
class CTicker
{
public:
    explicit CTicker(CManualClock& clock, std::function<bool()> open = nullptr)
        : m_clock(clock), m_open(std::move(open))
    {
        m_thread = std::thread([this] {
            while (!m_done)
                if ((!m_open || m_open()) && m_clock.WaitForSleepers(1, 5))
                    m_clock.AdvanceMilliseconds(1000);
        });
    }
    ~CTicker()
    {
        m_done = true;
        m_thread.join();
    }

private:
    CManualClock& m_clock;
    const std::function<bool()> m_open;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

const ObjectTable driveTable = {
    {0x3000, 0, 0x0006, 0x1111, 0x0001}, {0x3001, 0, 0x0007, 0x22222222, 0x0002}, {0x3002, 0, 0x0005, 0x33, 0x03},
    {0x3003, 1, 0x0006, 0x4444, 0x0004}, {0x3003, 2, 0x0006, 0x5555, 0x0005},     {0x3005, 0, 0x0006, 0x6666, 0x0006},
    {0x3006, 0, 0x0006, 0x7777, 0x0007}, {0x3007, 0, 0x0006, 0x8888, 0x0008},
};

// The drive world and a manager configured as the entry points configure it.
class CManagerWorld
{
public:
    explicit CManagerWorld(CClock* pDeviceClock = nullptr) : world(Target::Drive2OverCanOpen), manager(pDeviceClock)
    {
        AddToNode(world.Objects(), driveTable);
        manager.SetDeviceModel(&world.Model());
        manager.SetDeviceHandle(world.Handle(), &stack);
        adjustment.SetDeviceName("ZUNA2");
        manager.SetApplicationAdjustment(&adjustment);
        EXPECT_TRUE(manager.SelectDevice("ZUNA2"));
    }

    // The template in a package; its path.
    std::string Package()
    {
        using namespace package_test;
        return WritePackage(folder, "firmware.cfb",
                            {Entry("FW", SummaryText(),
                                   {Storage("Parameter", {Stream("ObjectDictionary.eds", DcfText(driveTable))})})});
    }
    void ConfigureExport(const std::string& package)
    {
        manager.SetCreatedBy("Ann");
        manager.SetDescription("bench 3");
        manager.SetFirmwareFileName(package);
    }
    // A DCF to import that gives each object its template value, made for the drive's firmware.
    std::string ImportFile()
    {
        WORD version[4] = {};
        EXPECT_TRUE(world.wrapper.GetVersion(&version[0], &version[1], &version[2], &version[3], nullptr));
        ObjectTable table = driveTable;
        for (BYTE sub = 1; sub <= 4; ++sub)
            table.push_back({0x2003, sub, 0x0006, 0, version[sub - 1], A::ReadOnly});
        const std::string text = DcfText(table);
        const std::string path = folder.File("cfg.dcf");
        CTemporaryFolder::WriteBytes(path, std::vector<BYTE>(text.begin(), text.end()));
        world.ClearJournals();
        return path;
    }
    bool Stored() const
    {
        for (const auto& entry : world.DeviceJournal())
            if (entry.kind == Kind::Write && entry.index == 0x1010)
                return true;
        return false;
    }
    size_t Writes() const
    {
        size_t count = 0;
        for (const auto& entry : world.DeviceJournal())
            if (entry.kind == Kind::Write && entry.index >= 0x3000 && entry.index < 0x3100)
                ++count;
        return count;
    }
    LONG State()
    {
        LONG state = -1;
        manager.GetFactory()->GetState(&state);
        return state;
    }

    CWrapperWorld world;
    CTemporaryFolder folder;
    CZunaPCmdApplicationAdjustment adjustment;
    CLayerParameterStack stack;
    CParameterExportImportManager manager;
};

std::vector<std::string> Boxes(CScriptedUiBackend& backend)
{
    std::vector<std::string> boxes;
    for (const auto& box : backend.MessageBoxes())
        boxes.push_back(box.caption + "|" + box.text + "|" + std::to_string(box.type));
    return boxes;
}

TEST(ExportImportManager, AnExportWithoutWindowsWritesTheNodesValuesAndTheHeader)
{
    CScriptedBackendScope backend;
    CManagerWorld w;
    w.ConfigureExport(w.Package());
    const std::string path = w.folder.File("p.dcf");
    EXPECT_TRUE(w.manager.Export(path, FALSE, FALSE, FALSE, FALSE));
    BOOL success = FALSE;
    DWORD code = 0xC0DE;
    ASSERT_TRUE(w.manager.GetResult(&success, &code));
    EXPECT_TRUE(success);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(backend->Log().empty()) << "no window without dialog and messages";

    const auto dictionary = ReadDcf(path);
    ASSERT_NE(dictionary, nullptr);
    for (const SObject& o : driveTable)
        EXPECT_EQ(ValueIn(*dictionary, o.index, o.subIndex), o.node) << std::hex << o.index;
    CDcfParameterFile file;
    const ParameterRunFlag running{1};
    ASSERT_TRUE(file.Load(nullptr, path, &running));
    CFileInfo info;
    ASSERT_TRUE(file.ReadFileInfo(nullptr, info, &running));
    EXPECT_EQ(info.GetFileName(), "p.dcf");
    EXPECT_EQ(info.GetCreatedBy(), "Ann");
    EXPECT_EQ(info.GetModifiedBy(), "Ann");
    EXPECT_EQ(info.GetDescription(), "bench 3");
}

// Starts that are refused, with messages on and off.
TEST(ExportImportManager, RefusedStartsShowOneMessageOnlyWhenAsked)
{
    struct SCase
    {
        const char* name;
        bool exporting;
        const char* file;
        bool withPackage;
        const char* message;
    };
    const SCase cases[] = {
        {"no firmware package", true, "p.dcf", false, "Failed starting Parameter Export!"},
        {"upper-case extension", true, "p.DCF", true, "File Format is not supported!"},
        {"two-letter extension", true, "p.dc", true, "File Format is not supported!"},
        {"four-letter extension", false, "p.dcf5", true, "File Format is not supported!"},
        {"zpf import without a template source", false, "p.zpf", false, "Failed starting Parameter Import!"},
    };
    for (const SCase& c : cases)
        for (const BOOL showMessages : {TRUE, FALSE})
        {
            SCOPED_TRACE(std::string(c.name) + (showMessages ? " with messages" : " without"));
            CScriptedBackendScope backend;
            CManagerWorld w;
            const std::string path = w.folder.File(c.file);
            if (c.exporting)
                w.ConfigureExport(c.withPackage ? w.Package() : "");
            else
            {
                // The import entry point sets neither package nor adjustment.
                w.manager.SetApplicationAdjustment(nullptr);
                w.manager.SelectDevice("ZUNA2");
                CTemporaryFolder::WriteBytes(path, {'x'});
            }
            const BOOL run = c.exporting ? w.manager.Export(path, FALSE, FALSE, FALSE, showMessages)
                                         : w.manager.Import(path, FALSE, showMessages, FALSE);
            EXPECT_FALSE(run);
            BOOL success = TRUE;
            DWORD code = 0xC0DE;
            EXPECT_FALSE(w.manager.GetResult(&success, &code));
            EXPECT_EQ(code, 0xC0DEu);
            if (c.exporting)
            {
                EXPECT_FALSE(std::filesystem::exists(path));
            }
            const std::vector<std::string> expected =
                showMessages ? std::vector<std::string>{std::string("Parameter Export/Import|") + c.message + "|16"}
                             : std::vector<std::string>{};
            EXPECT_EQ(Boxes(*backend), expected);
            EXPECT_TRUE(backend->FileDialogs().empty());
        }
}

// A user name, description or file name that a DCF cannot hold as it is refuses the export
// before the drive is read or a file written, with "Bad Parameter", a report that names the
// text (its line break shown as an escape) and that report's line in the log.
TEST(ExportImportManager, AHeaderTextTheFileCannotHoldIsRefusedBeforeAnythingIsRead)
{
    struct SCase
    {
        const char* createdBy;
        const char* description;
        const char* file;
        const char* line;
    };
    const SCase cases[] = {
        {"Ann", "two\nlines", "p.dcf", "The Description \"two\\nlines\" cannot be stored in the file"},
        {"Ann\r\n", "bench 3", "p.dcf", "The User Name \"Ann\\r\\n\" cannot be stored in the file"},
        {"Ann", " bench 3", "p.dcf", "The Description \" bench 3\" cannot be stored in the file"},
        {"Ann", "bench 3", "a\tb\n.dcf", "The File Name \"a\\tb\\n.dcf\" cannot be stored in the file"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        CScriptedBackendScope backend;
        CManagerWorld w;
        w.ConfigureExport(w.Package());
        w.manager.SetCreatedBy(c.createdBy);
        w.manager.SetDescription(c.description);
        w.world.ClearJournals();
        const std::string path = w.folder.File(c.file);
        CLogLines log;
        EXPECT_FALSE(w.manager.Export(path, FALSE, FALSE, FALSE, FALSE));
        DWORD code = 0;
        EXPECT_TRUE(w.manager.GetRefusal(&code));
        EXPECT_EQ(code, k_Error_BadParameter);
        EXPECT_TRUE(w.world.DeviceJournal().empty()) << "the drive was read";
        EXPECT_FALSE(std::filesystem::exists(path));
        const CParameterExportImportFileError* error = w.manager.GetReportHandling()->GetFileError();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->fileName, path);
        EXPECT_EQ(error->description, c.line);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Parameter Export Report (" + path +
                                                         "): Error Storing File: " + c.line}));
    }
}

// An export whose device does not give its version is refused before the run, with the device's
// code and a log line that says so; no file is written.
TEST(ExportImportManager, AVersionThatCannotBeReadIsRefusedWithALogLine)
{
    CScriptedBackendScope backend;
    CManagerWorld w;
    w.ConfigureExport(w.Package());
    w.world.Objects().FailNext(0x2003, 1, 0x06020000, 1, Kind::Read);
    const std::string path = w.folder.File("p.dcf");
    CLogLines log;
    EXPECT_FALSE(w.manager.Export(path, FALSE, FALSE, FALSE, FALSE));
    DWORD code = 0;
    EXPECT_TRUE(w.manager.GetRefusal(&code));
    EXPECT_NE(code, 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{FormatString(
                               "Parameter Export Report (%s): The device's version could not be read (0x%.8X)",
                               path.c_str(), static_cast<unsigned>(code))}));
}

// A store that the file-size limit cuts short fails with the system's cause in the report and in
// the log, the old file left as it was.
TEST(ExportImportManager, AStoreBeyondTheFileSizeLimitNamesTheCause)
{
    CScriptedBackendScope backend;
    CManagerWorld w;
    w.ConfigureExport(w.Package());
    const std::string path = w.folder.File("p.dcf");
    ASSERT_TRUE(w.manager.Export(path, FALSE, FALSE, FALSE, FALSE));
    ASSERT_GT(std::filesystem::file_size(path), 512u) << "the store must outgrow the size limit";
    const std::string old = "old content\r\n";
    CTemporaryFolder::WriteBytes(path, std::vector<BYTE>(old.begin(), old.end()));
    CLogLines log;
    {
        const apitest::CFileSizeLimit limit(512);
        w.manager.Export(path, FALSE, FALSE, FALSE, FALSE);
    }
    BOOL success = TRUE;
    DWORD code = 0;
    ASSERT_TRUE(w.manager.GetResult(&success, &code));
    EXPECT_FALSE(success);
    const CParameterExportImportFileError* error = w.manager.GetReportHandling()->GetFileError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->description, "Writing the file failed: File too large");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Parameter Export Report (" + path +
                                                     "): Error Storing File: Writing the file failed: File too large"}));
    EXPECT_EQ(ReadDiskFile(path), old);
}

// A package of two firmware entries asks which one to take; cancelling that choice is the user's
// own: the export fails with its code, and no error box says it failed to start.
TEST(ExportImportManager, ACancelledFirmwareChoiceEndsTheExportWithoutAnErrorBox)
{
    using namespace package_test;
    CScriptedBackendScope backend;
    CManagerWorld w;
    const SNode parameters = Storage("Parameter", {Stream("ObjectDictionary.eds", DcfText(driveTable))});
    w.ConfigureExport(WritePackage(w.folder, "two.cfb",
                                   {Entry("FW", SummaryText(), {parameters}), Entry("FW2", SummaryText(), {parameters})}));
    backend->PressEscape();
    const std::string path = w.folder.File("p.dcf");
    EXPECT_FALSE(w.manager.Export(path, FALSE, FALSE, FALSE, TRUE));
    EXPECT_EQ(backend->PendingActions(), 0u) << "the choice was never offered";
    EXPECT_TRUE(Boxes(*backend).empty());
    DWORD code = 0;
    EXPECT_TRUE(w.manager.GetRefusal(&code));
    EXPECT_EQ(code, k_Error_CommandAbortedByUser);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ExportImportManager, AStartWhileAProcessRunsIsRefusedAndLeavesItAlone)
{
    CScriptedBackendScope backend;
    CManualClock deviceClock;
    CManagerWorld w(&deviceClock);
    const std::string path = w.ImportFile();
    ASSERT_TRUE(w.manager.StartImportFromDialog(path, nullptr, TRUE));
    ASSERT_TRUE(deviceClock.WaitForSleepers(1, 5000));
    EXPECT_FALSE(w.manager.StartExportFromDialog(w.folder.File("p.dcf"), nullptr, TRUE));
    EXPECT_FALSE(w.manager.StartImportFromDialog(path, nullptr, TRUE));
    EXPECT_EQ(Boxes(*backend), (std::vector<std::string>{
                                   "Parameter Export/Import|Process is Running! Parameter Export can't be started!|16",
                                   "Parameter Export/Import|Process is Running! Parameter Import can't be started!|16"}));
    {
        CTicker ticker(deviceClock);
        while (w.State() == PROCESS_STATE_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    BOOL success = FALSE;
    DWORD code = 1;
    ASSERT_TRUE(w.manager.GetResult(&success, &code));
    EXPECT_TRUE(success);
    EXPECT_EQ(w.Writes(), driveTable.size());
    EXPECT_TRUE(w.Stored());
}

// The import behind the progress dialog: the dialog follows the worker and closes with OK 3000 ms
// (of the driven clock) after the success.
TEST(ExportImportManager, AnImportWithTheDialogFollowsTheRunAndEndsWithOk)
{
    CManualClock uiClock;
    CScriptedBackendScope backend(uiClock, 2000);
    CManagerWorld w;
    const std::string path = w.ImportFile();
    std::string caption, headline, finalStatus, finalPercentage;
    std::atomic<CDialog*> dialog{nullptr};
    backend->Do([&](CDialog& d) {
        caption = d.GetWindowText();
        headline = d.GetDlgItemText(Progress::IDC_HEADLINE);
        dialog = &d;
    });
    // The finished message holds the dialog's thread in the close delay; the texts are read then.
    std::thread user([&] {
        if (!uiClock.WaitForSleepers(1, 20000))
            return;
        if (CDialog* d = dialog.load())
        {
            finalStatus = d->GetDlgItemText(Progress::IDC_STATUS_TEXT);
            finalPercentage = d->GetDlgItemText(Progress::IDC_PERCENTAGE);
        }
        uiClock.AdvanceMilliseconds(Progress::k_CloseDelayMs);
    });
    const BOOL run = w.manager.Import(path, TRUE, TRUE, FALSE);
    user.join();
    EXPECT_TRUE(run);
    EXPECT_EQ(caption, "Parameter Import");
    EXPECT_EQ(headline, "Importing Parameter from DCF File");
    EXPECT_EQ(finalStatus, "Parameter Import successful");

    EXPECT_EQ(finalPercentage, "100%");
    EXPECT_EQ(uiClock.WatchdogExpiries(), 0u);
    BOOL success = FALSE;
    DWORD code = 1;
    ASSERT_TRUE(w.manager.GetResult(&success, &code));
    EXPECT_TRUE(success);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(w.Stored());
    EXPECT_TRUE(Boxes(*backend).empty());
}

// The scripted user, who notes what the progress dialog shows as it closes.
class CClosingUser : public CScriptedUiBackend
{
public:
    explicit CClosingUser(CClock& clock) : CScriptedUiBackend(clock, 2000) {}
    void DialogClosed(CDialog& dialog) override
    {
        if (dialog.GetTemplate().id == Progress::IDD)
        {
            status = dialog.GetDlgItemText(Progress::IDC_STATUS_TEXT);
            percentage = dialog.GetDlgItemText(Progress::IDC_PERCENTAGE);
            if (auto* bar = dialog.GetControl<CProgressCtrl>(Progress::IDC_PROGRESS))
                position = bar->GetPos();
        }
        CScriptedUiBackend::DialogClosed(dialog);
    }
    std::string status;
    std::string percentage;
    int position = -1;
};

// An export ends beside a full bar only when it did its work: one that the drive refused the
// last object of, whose walk went on to its end, ends where the bar last stood short of it.
TEST(ExportImportManager, TheExportsBarEndsFullOnlyAfterASuccess)
{
    const struct
    {
        const char* what;
        bool refused;
        const char* status;
    } rows[] = {
        {"succeeded", false, "Parameter Export successful"},
        {"refused an object", true, "Parameter Export failed"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CManualClock uiClock;
        auto user = std::make_shared<CClosingUser>(uiClock);
        CScriptedBackendScope backend(user);
        CTicker closeWait(uiClock);
        CManagerWorld w;
        w.ConfigureExport(w.Package());
        if (row.refused)
            w.world.Objects().FailNext(0x3007, 0, 0x06010001, 1, Kind::Read);
        EXPECT_EQ(w.manager.Export(w.folder.File("p.dcf"), TRUE, FALSE, FALSE, FALSE), row.refused ? FALSE : TRUE);
        EXPECT_EQ(user->status, row.status);
        if (row.refused)
        {
            EXPECT_GE(user->position, 0);
            EXPECT_LT(user->position, 1000);
            EXPECT_EQ(user->percentage, std::to_string(user->position / 10) + "%");
        }
        else
        {
            EXPECT_EQ(user->position, 1000);
            EXPECT_EQ(user->percentage, "100%");
        }
    }
}

// Stop, Escape and the close box while the worker waits after its first object: the worker is
// stopped and has ended before the dialog is gone; nothing is stored. The worker's pause ends
// only once the stop has cleared its run flag, so that the stop comes before the next object.
TEST(ExportImportManager, StopEscapeAndTheCloseBoxEndTheRunBeforeTheDialogCloses)
{
    enum class EHow
    {
        stop,
        escape,
        closeBox
    };
    for (const EHow how : {EHow::stop, EHow::escape, EHow::closeBox})
    {
        SCOPED_TRACE(static_cast<int>(how));
        CManualClock uiClock;
        CScriptedBackendScope backend(uiClock, 2000);
        CManualClock deviceClock;
        CManagerWorld w(&deviceClock);
        const std::string path = w.ImportFile();
        // The run flag of the import, which the factory keeps as long as the manager.
        std::atomic<const std::atomic<LONG>*> runFlag{nullptr};
        CTicker device(deviceClock, [&] {
            const std::atomic<LONG>* flag = runFlag.load();
            return flag && flag->load() == 0;
        });
        std::string status;
        std::atomic<CDialog*> dialog{nullptr};
        std::atomic<bool> done{false};
        // The stopped run's finished message holds the dialog in the close delay: its text is
        // read then.
        std::thread user([&] {
            while (!done)
                if (uiClock.WaitForSleepers(1, 5))
                {
                    // Once: a sleeper just woken may still be counted while the dialog closes.
                    if (CDialog* d = dialog.exchange(nullptr))
                        status = d->GetDlgItemText(Progress::IDC_STATUS_TEXT);
                    uiClock.AdvanceMilliseconds(Progress::k_CloseDelayMs);
                }
        });
        backend->Do([&](CDialog& d) {
            EXPECT_TRUE(deviceClock.WaitForSleepers(1, 5000)) << "the worker wrote its first object";
            dialog = &d;
            CParameterImport* pImport = nullptr;
            ASSERT_TRUE(w.manager.GetFactory()->GetCurrentImport(&pImport));
            runFlag = pImport->GetRunFlag();
        });
        if (how == EHow::stop)
            backend->Click(Progress::IDC_STOP);
        else if (how == EHow::escape)
            backend->PressEscape();
        else
            backend->CloseWindow();
        const BOOL run = w.manager.Import(path, TRUE, FALSE, FALSE);
        // Checked before anything else runs: the worker has ended with the dialog.
        EXPECT_NE(w.State(), PROCESS_STATE_RUNNING);
        done = true;
        user.join();
        EXPECT_FALSE(run);
        BOOL success = TRUE;
        DWORD code = 0xC0DE;
        EXPECT_FALSE(w.manager.GetResult(&success, &code)) << "a stopped run has no result";
        EXPECT_EQ(code, 0xC0DEu);
        EXPECT_FALSE(w.Stored());
        EXPECT_EQ(w.Writes(), 1u) << "the run ends at the stop, after the object it had written";
        EXPECT_EQ(status, how == EHow::stop ? "Parameter Import stopped" : "")
            << "Escape and the close box end the dialog at once";
    }
}

TEST(ExportImportManager, APartlyRefusedImportShowsTheReportWhichSavesInTheCurrentDirectory)
{
    CScriptedBackendScope backend;
    CManagerWorld w;
    const std::string path = w.ImportFile();
    w.world.Objects().FailNext(0x3002, 0, 0x06010002, 1, Kind::Write);
    EXPECT_FALSE(w.manager.Import(path, FALSE, TRUE, FALSE));

    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(w.folder.File("").substr(0, w.folder.File("").size() - 1));
    std::string first;
    backend->Do([&](CDialog& d) { first = d.GetDlgItemText(CParameterExportImportReportDlg::IDC_FIRST_LINE); });
    backend->Click(CParameterExportImportReportDlg::IDC_SAVE_REPORT);
    backend->Click(IDOK);
    const BOOL shown = w.manager.ShowReport();
    std::filesystem::current_path(before);
    EXPECT_TRUE(shown);
    EXPECT_EQ(first, "- Error Writing Values to Device");
    EXPECT_FALSE(CTemporaryFolder::ReadText(w.folder.File("Report.txt")).empty());
    BOOL success = TRUE;
    DWORD code = 0;
    ASSERT_TRUE(w.manager.GetResult(&success, &code));
    EXPECT_FALSE(success);
    EXPECT_EQ(code, 0x06010002u);
}

TEST(ExportImportManager, DeclinedQuestionsRunNothing)
{
    // The import's confirmation: Information, Yes and No; anything but Yes declines.
    {
        CScriptedBackendScope backend;
        CManagerWorld w;
        const std::string path = w.ImportFile();
        backend->AnswerMessageBox(IDNO);
        EXPECT_FALSE(w.manager.Import(path, FALSE, TRUE, TRUE));
        EXPECT_EQ(Boxes(*backend),
                  (std::vector<std::string>{"Information|All parameters that have been set before are overwritten with "
                                            "values from file!\n\nDo you want to continue?|68"}));
        EXPECT_EQ(w.State(), PROCESS_STATE_CANCELLED);
        BOOL success = TRUE;
        DWORD code = 0xC0DE;
        EXPECT_FALSE(w.manager.GetResult(&success, &code));
        EXPECT_EQ(w.Writes(), 0u);
    }
    // A declined information dialog exports nothing, and says so.
    {
        CScriptedBackendScope backend;
        CManagerWorld w;
        w.ConfigureExport(w.Package());
        backend->Click(IDCANCEL);
        const std::string path = w.folder.File("p.dcf");
        EXPECT_FALSE(w.manager.Export(path, TRUE, TRUE, TRUE, TRUE));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(w.State(), PROCESS_STATE_CANCELLED);
        BOOL success = TRUE;
        DWORD code = 0xC0DE;
        EXPECT_FALSE(w.manager.GetResult(&success, &code));
    }
}

TEST(ExportImportManager, TheInformationDialogsTextsGoIntoTheExportedFile)
{
    CManualClock uiClock;
    CScriptedBackendScope backend(uiClock, 2000);
    CManagerWorld w;
    w.ConfigureExport(w.Package());
    CTicker ui(uiClock);
    std::string shownCreator;
    backend->Do([&](CDialog& d) { shownCreator = d.GetDlgItemText(CParameterExportInfoDlg::IDC_CREATED_BY); });
    backend->Type(CParameterExportInfoDlg::IDC_CREATED_BY, "Zed");
    backend->Type(CParameterExportInfoDlg::IDC_DESCRIPTION, "two\nlines");
    backend->Focus(IDOK);
    backend->PressEnter();
    const std::string path = w.folder.File("p.dcf");
    EXPECT_TRUE(w.manager.Export(path, TRUE, TRUE, TRUE, TRUE));
    EXPECT_EQ(shownCreator, "Ann");
    CDcfParameterFile file;
    const ParameterRunFlag running{1};
    ASSERT_TRUE(file.Load(nullptr, path, &running));
    CFileInfo info;
    ASSERT_TRUE(file.ReadFileInfo(nullptr, info, &running));
    EXPECT_EQ(info.GetCreatedBy(), "Zed");
    EXPECT_EQ(info.GetDescription(), "two lines");
}
} // namespace

// ---- The entry points, through the whole library to the simulated drive.


namespace
{
class CEntryPointWorld
{
public:
    CEntryPointWorld()
    {
        UseSimulatedDrivers();
        zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
        AddToNode(m_drive.Objects(), driveTable);
        m_node = zsim::Zuna2CanNode::Create(m_drive, 1);
        if (auto bus = zunasim::CanOpenNetwork::Instance().GetBus(0, 0))
            bus->Attach(m_node);
        DWORD code = 0;
        m_hCan = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
        EXPECT_NE(m_hCan, nullptr) << std::hex << code;
        hDrive = VCM_OpenDrive("ZUNA2", m_hCan, &code);
        EXPECT_NE(hDrive, nullptr) << std::hex << code;
    }
    ~CEntryPointWorld()
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        VCM_CloseAllCommunication(&code);
        if (auto bus = m_node->Bus())
            bus->Detach(m_node.get());
    }
    CEntryPointWorld(const CEntryPointWorld&) = delete;
    CEntryPointWorld& operator=(const CEntryPointWorld&) = delete;

    std::string Package()
    {
        using namespace package_test;
        return WritePackage(folder, "firmware.cfb",
                            {Entry("FW", SummaryText(),
                                   {Storage("Parameter", {Stream("ObjectDictionary.eds", DcfText(driveTable))})})});
    }

    HANDLE hDrive = nullptr;
    CTemporaryFolder folder;

private:
    zsim::Zuna2Drive m_drive;
    std::shared_ptr<zsim::Zuna2CanNode> m_node;
    HANDLE m_hCan = nullptr;
};

TEST(ExportImportEntryPoints, ExportAndImportParameterRunThroughTheLibrary)
{
    CScriptedBackendScope backend;
    CEntryPointWorld w;
    const std::string path = w.folder.File("p.dcf");
    DWORD code = 0xC0DE;
    EXPECT_TRUE(VCM_ExportParameter(w.hDrive, path.c_str(), w.Package().c_str(), "Ann", "bench 3", FALSE, FALSE, &code));
    EXPECT_EQ(code, 0u);
    const auto dictionary = ReadDcf(path);
    ASSERT_NE(dictionary, nullptr);
    for (const SObject& o : driveTable)
        EXPECT_EQ(ValueIn(*dictionary, o.index, o.subIndex), o.node) << std::hex << o.index;
    const std::string text = CTemporaryFolder::ReadText(path);
    for (const char* line : {"FileName=p.dcf\r\n", "CreatedBy=Ann\r\n", "ModifiedBy=Ann\r\n", "Description=bench 3\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(backend->Log().empty());

    // Without a firmware package, messages on: one box; the report is empty, so no report dialog.
    const std::string other = w.folder.File("q.dcf");
    code = 0xC0DE;
    EXPECT_FALSE(VCM_ExportParameter(w.hDrive, other.c_str(), "", "Ann", "bench 3", FALSE, TRUE, &code));
    EXPECT_EQ(code, 0x10000023u) << "the file is not found";
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(Boxes(*backend),
              (std::vector<std::string>{"Parameter Export/Import|Failed starting Parameter Export!|16"}));

    // A file for the drive's firmware goes in; a ZPF file finds no template: the import entry
    // point gives neither package nor adjustment.
    WORD hardware = 0, software = 0, number = 0, version = 0;
    ASSERT_TRUE(VCM_GetVersion(w.hDrive, &hardware, &software, &number, &version, &code));
    ObjectTable table = driveTable;
    const WORD versions[4] = {software, hardware, number, version};
    for (BYTE sub = 1; sub <= 4; ++sub)
        table.push_back({0x2003, sub, 0x0006, 0, versions[sub - 1], A::ReadOnly});
    const std::string importText = DcfText(table);
    const std::string imported = w.folder.File("cfg.dcf");
    CTemporaryFolder::WriteBytes(imported, std::vector<BYTE>(importText.begin(), importText.end()));
    code = 0xC0DE;
    EXPECT_TRUE(VCM_ImportParameter(w.hDrive, imported.c_str(), FALSE, FALSE, &code));
    EXPECT_EQ(code, 0u);
    const std::string zpf = w.folder.File("p.zpf");
    CTemporaryFolder::WriteBytes(zpf, {'x'});
    code = 0xC0DE;
    EXPECT_FALSE(VCM_ImportParameter(w.hDrive, zpf.c_str(), FALSE, TRUE, &code));
    EXPECT_EQ(code, 0x10000010u) << "the function is not supported";
    EXPECT_EQ(Boxes(*backend).back(), "Parameter Export/Import|Failed starting Parameter Import!|16");
}
} // namespace

namespace
{
// The scripted user, who also notes each text the progress window's status line is given, as it
// is given (a text set again unchanged is noted once, the empty line before the first not at all).
class CStatusTextRecorder : public CScriptedUiBackend
{
public:
    using CScriptedUiBackend::CScriptedUiBackend;
    void Invalidated(CWnd& window) override
    {
        if (window.GetDlgCtrlID() != Progress::IDC_STATUS_TEXT)
            return;
        const std::string text = window.GetWindowText();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!text.empty() && (m_texts.empty() || m_texts.back() != text))
            m_texts.push_back(text);
    }
    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// A "ZUNA2 P" import of an XDC file behind the progress dialog: the controller's part and each
// network part reach their nodes; each status text is shown as it comes.
TEST(ExportImportManager, AControllerImportWithTheDialogShowsEachStatusText)
{
    CManualClock uiClock;
    const auto recorder = std::make_shared<CStatusTextRecorder>(uiClock, 4000);
    CScriptedBackendScope backend(recorder);
    CWrapperWorld world(Target::Plc2OverSerialV2);
    zsim::ObjectDictionary& controller = world.Objects();
    // The remote node list: part 0 to network 1 node 6, part 1 to network 2 node 5.
    controller.Add(0x1F2C, 0, A::ReadOnly, 1, 2);
    controller.Add(0x1F2C, 1, A::ReadOnly, 4, 0x0001'06'00);
    controller.Add(0x1F2C, 2, A::ReadOnly, 4, 0x0002'05'00);
    const ObjectTable device = {{0x2003, 1, 0x0006, 0x2126, 0x2126, A::ReadOnly},
                                {0x2003, 2, 0x0006, 0x0100, 0x0100, A::ReadOnly},
                                {0x2003, 3, 0x0006, 2, 2, A::ReadOnly},
                                {0x2003, 4, 0x0006, 3, 3, A::ReadOnly},
                                {0x3000, 0, 0x0006, 0, 0x0A0A}};
    const ObjectTable internal = {{0x3000, 0, 0x0006, 0, 0x1C1C}};
    const ObjectTable slave = {{0x3000, 0, 0x0006, 0, 0x2D2D}};
    AddToNode(controller, device);
    AddToNode(world.InternalRemote(), internal);
    AddToNode(world.Remote(), slave);
    CTemporaryFolder folder;
    const std::string path = folder.File("cfg.xdc");
    const std::string text = XdcText(device, {internal, slave});
    CTemporaryFolder::WriteBytes(path, std::vector<BYTE>(text.begin(), text.end()));
    world.ClearJournals();

    CParameterExportImportManager manager;
    CLayerParameterStack stack;
    manager.SetDeviceModel(&world.Model());
    manager.SetDeviceHandle(world.Handle(), &stack);
    ASSERT_TRUE(manager.SelectDevice("ZUNA2 P"));

    // Every round of the modal loop reads the caption and the headline.
    std::string caption, headline;
    std::function<void(CDialog&)> watch = [&](CDialog& d) {
        caption = d.GetWindowText();
        headline = d.GetDlgItemText(Progress::IDC_HEADLINE);
        backend->Do(watch);
    };
    backend->Do(watch);
    std::atomic<CDialog*> dialog{nullptr};
    std::string finalStatus;
    backend->Do([&](CDialog& d) { dialog = &d; });
    std::thread user([&] {
        if (!uiClock.WaitForSleepers(1, 30000))
            return;
        if (CDialog* d = dialog.exchange(nullptr))
            finalStatus = d->GetDlgItemText(Progress::IDC_STATUS_TEXT);
        uiClock.AdvanceMilliseconds(Progress::k_CloseDelayMs);
    });
    const BOOL run = manager.Import(path, TRUE, TRUE, FALSE);
    user.join();
    EXPECT_TRUE(run);
    EXPECT_EQ(caption, "Parameter Import");
    EXPECT_EQ(headline, "Importing Parameter from XDC File");
    EXPECT_EQ(finalStatus, "Parameter Import successful");
    EXPECT_EQ(recorder->Texts(), (std::vector<std::string>{"Starting Parameter Import",
                                                            "Loading File",
                                                            "Master Network: Reading ObjectDictionary from File",
                                                            "Master Network: Writing ObjectDictionary to Device",
                                                            "Internal Network: Reading ObjectDictionary from File",
                                                            "Internal Network: Writing ObjectDictionary to Device",
                                                            "Slave Network: Reading ObjectDictionary from File",
                                                            "Slave Network: Writing ObjectDictionary to Device",
                                                            "Parameter Import successful"}));
    BOOL success = FALSE;
    DWORD code = 1;
    ASSERT_TRUE(manager.GetResult(&success, &code));
    EXPECT_TRUE(success);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Boxes(*backend).empty());
    for (zsim::ObjectDictionary* od : {&controller, &world.InternalRemote(), &world.Remote()})
    {
        bool written = false;
        for (const auto& entry : od->Journal())
            written = written || (entry.kind == Kind::Write && entry.index == 0x3000);
        EXPECT_TRUE(written);
    }
}
} // namespace

}  // namespace
}  // namespace ExportImportManagerTestLocal
