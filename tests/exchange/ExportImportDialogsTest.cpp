/*
 * Drives the export and import dialogs without a screen and checks what a user would see and what
 * the dialogs hand back. Most tests queue clicks, typing and answers on a scripted backend, then
 * open the dialog, which plays the queue until it closes; steps that read the open dialog sit in
 * the same queue. The queue has to be complete before the opening call, because that call returns
 * only once the dialog has ended. Two of the progress tests instead create the window without a
 * modal loop and send it the messages of a running process.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ReportTestSupport.h"
#include "exchange/MessageDialog.h"
#include "exchange/ParameterExportImportProgressDlg.h"
#include "exchange/ParameterExportImportReportDlg.h"
#include "exchange/ParameterExportInfoDlg.h"
#include "exchange/ParameterProcessBase.h"
#include "exchange/ShowHtmlFileContentDlg.h"
#include "platform/MessageService.h"
#include "platform/ProcessUser.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "recorder/TemporaryFolder.h"

namespace ExportImportDialogsTestLocal
{
namespace
{

namespace
{
// ---- message box

TEST(MessageDialog, ComposesTextCaptionAndStyle)
{
    struct SCase
    {
        LONG kind;
        const char *message, *detail, *additional, *question, *caption;
        const char* text;
        const char* shownCaption;
        UINT style;
    };
    // The detail follows the message after one line break, while the additional text and the
    // question each follow a blank line; an empty part adds no break. The question also picks the
    // buttons: kind 1 has OK and Cancel (0x31) without one and Yes and No (0x34) with one, while
    // kind 5 keeps Yes, No and Cancel (0x23) either way. A given caption replaces the default one.
    // Kind 7 shows what an unknown kind gets: no caption and style 0.
    const SCase cases[] = {
        {0, "A", "", "B", "C", "", "A\n\nB\n\nC", "Error", 0x10},
        {3, "", "", "", "Q?", "", "Q?", "Information", 0x44},
        {3, "M", "", "", "", "", "M", "Information", 0x40},
        {0, "M", "D", "", "", "Own", "M\nD", "Own", 0x10},
        {0, "", "D", "X", "", "", "D\n\nX", "Error", 0x10},
        {1, "M", "", "", "", "", "M", "Warning", 0x31},
        {1, "M", "", "", "Q", "", "M\n\nQ", "Warning", 0x34},
        {2, "M", "", "", "Q", "", "M\n\nQ", "Warning", 0x33},
        {4, "M", "", "", "", "", "M", "Question", 0x21},
        {4, "M", "", "", "Q", "", "M\n\nQ", "Question", 0x24},
        {5, "M", "", "", "Q", "", "M\n\nQ", "Question", 0x23},
        {5, "M", "", "", "", "", "M", "Question", 0x23},
        {7, "M", "", "", "Q", "", "M\n\nQ", "", 0x00},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + " " + c.text);
        CMessageDialog dialog(c.kind, c.message, c.detail, c.additional, c.question, c.caption);
        EXPECT_EQ(dialog.ComposeText(), c.text);
        EXPECT_EQ(dialog.EffectiveCaption(), c.shownCaption);
        EXPECT_EQ(dialog.Style(), c.style);
    }
}

TEST(MessageDialog, ShowsThroughTheBackendAndReturnsTheAnswer)
{
    CScriptedBackendScope backend;
    backend->AnswerMessageBox(IDNO);
    EXPECT_EQ(CMessageDialog::ShowMessageDialog(3, "Overwrite?", "", "", "Continue?", ""), IDNO);
    const auto boxes = backend->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Overwrite?\n\nContinue?");
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_EQ(boxes[0].type, 0x44u);
    EXPECT_EQ(boxes[0].owner, nullptr) << "no window is shown";
    // All four texts are handed over, though a box of style 0x44 has only Yes and No.
    MessageBoxButtonTexts words;
    words[IDOK] = "&OK";
    words[IDYES] = "&Yes";
    words[IDNO] = "&No";
    words[IDCANCEL] = "&Cancel";
    EXPECT_EQ(boxes[0].buttons, words);
}

TEST(MessageDialog, IsOwnedByTheWindowTheUserWorksInElseByTheFirstShownWindow)
{
    CScriptedBackendScope backend;
    CWnd first, second, hidden;
    // The hidden window is created first, so an owner picked by order of creation alone would be
    // this one and the check on the first box would fail.
    ASSERT_TRUE(hidden.CreateChild(nullptr, 0, CRect(0, 0, 10, 10), "hidden", WS_HIDDEN));
    ASSERT_TRUE(first.CreateChild(nullptr, 0, CRect(0, 0, 10, 10), "first"));
    ASSERT_TRUE(second.CreateChild(nullptr, 0, CRect(0, 0, 10, 10), "second"));
    CWnd field;
    // A child of second, so the focus has to be traced up to the window that holds the field; the
    // owner is that window, not the field.
    ASSERT_TRUE(field.CreateChild(&second, 7, CRect(0, 0, 5, 5), ""));
    // Nothing holds the focus: the first shown window.
    CMessageDialog::ShowMessageDialog(0, "Refused", "", "", "", "");
    // The focus in a field of the second: its window.
    field.SetFocus();
    CMessageDialog::ShowMessageDialog(0, "Refused", "", "", "", "");
    const auto boxes = backend->MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, first.GetSafeHwnd());
    EXPECT_EQ(boxes[1].owner, second.GetSafeHwnd());
}

// ---- information dialog

using Info = CParameterExportInfoDlg;

TEST(ExportInfoDialog, A244thCharacterShowsTheHintAndIsCut)
{
    CScriptedBackendScope backend;
    backend->Type(Info::IDC_DESCRIPTION, std::string(244, 'x'));
    std::string shown;
    // Read while the dialog is still open, to show that the field itself was cut and not just the
    // value returned by GetValues.
    backend->Do([&](CDialog& d) { shown = d.GetDlgItemText(Info::IDC_DESCRIPTION); });
    // Enter pressed in a field leaves the dialog open, as the next test shows, so the focus goes
    // to OK first.
    backend->Focus(IDOK);
    backend->PressEnter();
    Info dialog;
    dialog.SetValues("Ann", "", TRUE);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, std::string(243, 'x'));
    const auto boxes = backend->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Only 243 characters for comment allowed!");
    EXPECT_EQ(boxes[0].caption, "Parameter Export/Import");
    EXPECT_EQ(boxes[0].type, 0x40u);
    std::string createdBy, description;
    dialog.GetValues(&createdBy, &description);
    EXPECT_EQ(createdBy, "Ann");
    EXPECT_EQ(description, std::string(243, 'x'));
}

TEST(ExportInfoDialog, EnterInAFieldDoesNotCloseAndLineFeedsBecomeBlanks)
{
    CScriptedBackendScope backend;
    bool open = false;
    backend->Focus(Info::IDC_CREATED_BY);
    backend->PressEnter();
    backend->Do([&](CDialog& d) { open = !d.IsEnded(); });
    // Each line feed becomes one blank and the carriage return stays, so the first break comes
    // back as a carriage return and a blank, the second as a blank alone.
    backend->Type(Info::IDC_DESCRIPTION, "line one\r\nline two\nend");
    backend->Focus(IDOK);
    backend->PressEnter();
    Info dialog;
    dialog.SetValues("Bob", "", TRUE);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(open);
    std::string createdBy, description;
    dialog.GetValues(&createdBy, &description);
    EXPECT_EQ(createdBy, "Bob") << "a name given by the caller is not replaced by the login name";
    EXPECT_EQ(description, "line one\r line two end");
}

TEST(ExportInfoDialog, AnEmptyCreatorBecomesTheLoginNameAndTheDescriptionMayBeLocked)
{
    std::string user;
    // The expected name comes from the machine, so there is nothing to compare with when the
    // process's user has no name to read.
    if (!ReadProcessUserName(&user))
        GTEST_SKIP() << "the process's user has no password entry";
    CScriptedBackendScope backend;
    std::string shown;
    bool descriptionEnabled = true;
    backend->Do([&](CDialog& d) {
        shown = d.GetDlgItemText(Info::IDC_CREATED_BY);
        descriptionEnabled = d.GetDlgItem(Info::IDC_DESCRIPTION)->IsWindowEnabled();
    });
    backend->Click(IDCANCEL);
    Info dialog;
    dialog.SetValues("", "fixed", FALSE);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, user);
    EXPECT_FALSE(descriptionEnabled);
}

// ---- progress dialog, its handlers on a created window

using Progress = CParameterExportImportProgressDlg;

TEST(ProgressDialog, ProgressMessagesMoveTheBarAndThePercentage)
{
    struct SCase
    {
        WPARAM w;
        LRESULT result;
        int position;
        const char* percentage;
    };
    // Positions are thousandths, and the percentage is the position divided by ten and cut off, so
    // 999 gives 99% and not 100%. 1500 is held at 1000 and still accepted, while 32767 and 40000
    // are refused with -1. The rows share one dialog and their order matters: the refused ones
    // expect 999 because the row before them set it.
    const SCase cases[] = {
        {500, 0, 500, "50%"}, {1500, 0, 1000, "100%"}, {999, 0, 999, "99%"}, {40000, -1, 999, "99%"},
        {32767, -1, 999, "99%"}, {0, 0, 0, "0%"},
    };
    CScriptedBackendScope backend;
    Progress dialog;
    ASSERT_TRUE(dialog.CreateFromTemplate());
    dialog.UpdateData(FALSE);
    auto* bar = dialog.GetControl<CProgressCtrl>(Progress::IDC_PROGRESS);
    ASSERT_NE(bar, nullptr);
    bar->SetRange32(0, 1000);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(dialog.SendMessage(WM_PARAMETER_PROCESS_PROGRESS, c.w), c.result);
        EXPECT_EQ(bar->GetPos(), c.position);
        EXPECT_EQ(dialog.GetDlgItemText(Progress::IDC_PERCENTAGE), c.percentage);
    }
    // A status text that no process holds changes nothing.
    dialog.SetDlgItemText(Progress::IDC_STATUS_TEXT, "before");
    EXPECT_EQ(dialog.SendMessage(WM_PARAMETER_PROCESS_STATUS_TEXT, 7), -1);
    EXPECT_EQ(dialog.GetDlgItemText(Progress::IDC_STATUS_TEXT), "before");
    dialog.DestroyWindow();
}

// The bar of a run that succeeded ends full; one that failed or was stopped ends where it last
// stood short of its end (a phase of the run had ended at 1000 before another began).
TEST(ProgressDialog, TheFinishedMessageNamesTheOutcomeAndClosesAfterThreeSecondsOfTheClock)
{
    struct SCase
    {
        LONG kind;
        // 1 for a run that succeeded. When it is 0, l tells a stopped run (1) from a failed one
        // (0).
        WPARAM w;
        LPARAM l;
        const char* status;
        int position;
        const char* percentage;
    };
    const SCase cases[] = {
        {Progress::KIND_IMPORT, 0, 1, "Parameter Import stopped", 420, "42%"},
        {Progress::KIND_IMPORT, 1, 0, "Parameter Import successful", 1000, "100%"},
        {Progress::KIND_EXPORT, 0, 0, "Parameter Export failed", 420, "42%"},
        {Progress::KIND_EXPORT, 0, 1, "Parameter Export stopped", 420, "42%"},
        {Progress::KIND_CONVERSION, 1, 0, "Parameter Conversion successful", 1000, "100%"},
        {9, 1, 0, "", 1000, "100%"}, // another kind leaves the status as it was
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.status);
        CManualClock clock;
        CScriptedBackendScope backend(clock);
        Progress dialog;
        dialog.SetProcessKind(c.kind);
        ASSERT_TRUE(dialog.CreateFromTemplate());
        dialog.UpdateData(FALSE);
        auto* bar = dialog.GetControl<CProgressCtrl>(Progress::IDC_PROGRESS);
        ASSERT_NE(bar, nullptr);
        bar->SetRange32(0, 1000);
        // Leaves 420 as the last position short of the end, which a failed or stopped run must
        // fall back to even though 1000 came after it.
        for (const WPARAM position : {420, 1000})
            dialog.SendMessage(WM_PARAMETER_PROCESS_PROGRESS, position);
        // The finished message is handled on the test's own thread and sleeps there, so another
        // thread has to move the clock. It first waits for a sleeper, because time moved earlier
        // would be gone before the delay began; if none turns up, the clock is left alone.
        std::thread user([&] {
            if (clock.WaitForSleepers(1, 5000))
                clock.AdvanceMilliseconds(Progress::k_CloseDelayMs);
        });
        // Reading the time here does not race with the other thread, which moves the clock only
        // after the sleep inside SendMessage has begun.
        const UINT64 before = clock.NowMilliseconds();
        dialog.SendMessage(WM_PARAMETER_PROCESS_FINISHED, c.w, c.l);
        user.join();
        EXPECT_EQ(clock.NowMilliseconds() - before, Progress::k_CloseDelayMs);
        EXPECT_EQ(clock.WatchdogExpiries(), 0u);
        EXPECT_TRUE(dialog.IsEnded());
        EXPECT_EQ(dialog.GetDlgItemText(Progress::IDC_STATUS_TEXT), c.status);
        EXPECT_EQ(bar->GetPos(), c.position);
        EXPECT_EQ(dialog.GetDlgItemText(Progress::IDC_PERCENTAGE), c.percentage);
        EXPECT_FALSE(dialog.GetDlgItem(Progress::IDC_STOP)->IsWindowEnabled());
        dialog.DestroyWindow();
    }
}

TEST(ProgressDialog, TheHeadlineTakesAThreeLetterExtension)
{
    // Exactly three characters must follow the dot, and they come back in capitals: cfg.Xdc gives
    // XDC, while p.xdc5 and a.dc give nothing. A name that is all extension, .dcf, still counts.
    const std::pair<const char*, const char*> cases[] = {
        {"Parameter.dcf", "DCF"}, {"/data/o/cfg.Xdc", "XDC"}, {"p.xdc5", ""}, {".dcf", "DCF"},
        {"dcf", ""}, {"a.dc", ""}, {"noextension", ""}, {"", ""},
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(Progress::FileExtensionText(name), extension) << name;
}

TEST(ProgressDialog, WithoutAManagerItClosesAsCancelAtOnce)
{
    CScriptedBackendScope backend;
    Progress dialog;
    dialog.SetFileName("p.xdc5");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Back at 0: the early way out must not leave a wait cursor behind.
    EXPECT_EQ(backend->WaitCursorDepth(), 0);
}

// ---- report dialog

using Report = CParameterExportImportReportDlg;

LONG FixedWidth(const std::string& text)
{
    // Six pixels per character instead of a real font, so the widths in the path test can be
    // worked out by hand.
    return static_cast<LONG>(text.size()) * 6;
}

TEST(ReportDialog, ThePathIsShortenedAfterItsFirstSeparator)
{
    struct SCase
    {
        const char* path;
        LONG clientWidth; // limit = 1.1 times, in characters of 6 pixels
        const char* shown;
    };
    // The limit is met without counting the gap. At width 84 it is 92.4 pixels, or 15 characters:
    // C:\D\Report.txt has just 15 and fits, and the gap put in afterwards makes the shown text 19
    // long. At width 60 it is 66 pixels, which the 11 characters of /Report.txt just meet. With no
    // folder to remove, C:\Report.txt stays whole even at width 10, and a name without a separator
    // gives an empty text.
    const SCase cases[] = {
        // 21 characters, limit 15: three folders go, then one gap; no room for more.
        {"C:\\A\\B\\C\\D\\Report.txt", 84, "C:\\...\\D\\Report.txt"},
        // limit 13: every folder goes.
        {"C:\\A\\B\\C\\D\\Report.txt", 72, "C:\\...\\Report.txt"},
        // limit 30: nothing to remove.
        {"C:\\A\\B\\C\\D\\Report.txt", 164, "C:\\A\\B\\C\\D\\Report.txt"},
        {"/data/reports/2026/December/Report.txt", 60, "/.../Report.txt"},
        {"C:\\Report.txt", 10, "C:\\Report.txt"},
        {"Report.txt", 10, ""},
        {"", 10, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Report::ShortenPath(c.path, c.clientWidth, FixedWidth), c.shown) << c.path;
    // Room for more gaps (the text before the last gap plus 16 pixels under the limit): one per
    // removed folder at most.
    EXPECT_EQ(Report::ShortenPath("C:\\AAAAAAAAAA\\BBBBBBBBBB\\R.txt", 100, FixedWidth), "C:\\...\\...\\R.txt");
}

// A report with a device error of kind 1 and object conversions.
void FillReport(CParameterExportImportReportHandling& report)
{
    // These two entries are what the dialog shows as its first and second line, in this order.
    report.AddDeviceError(k_DeviceErrorStore, "no answer");
    report.AddObjectConversion(0x3000, 0, "Gain", 0x0110, 0x0120, "1", "2");
}

TEST(ReportDialog, AReportOfRemarksOnlyOpensNoDialog)
{
    CScriptedBackendScope backend;
    CParameterExportImportReportHandling report;
    report.AddRemark("just a remark");
    EXPECT_FALSE(report.ShowReportDialog("/tmp"));
    // An opened dialog leaves an entry in the log, so an empty log proves that none was opened.
    EXPECT_TRUE(backend->Log().empty());
}

TEST(ReportDialog, ShowsTheContentInBlueAndThePathWithItsTooltip)
{
    CScriptedBackendScope backend;
    CTemporaryFolder folder;
    CParameterExportImportReportHandling report;
    FillReport(report);
    std::string caption, first, second, tip;
    int checked = -1;
    backend->Do([&](CDialog& d) {
        caption = d.GetWindowText();
        first = d.GetDlgItemText(Report::IDC_FIRST_LINE);
        second = d.GetDlgItemText(Report::IDC_SECOND_LINE);
        checked = d.IsDlgButtonChecked(Report::IDC_SAVE_REPORT);
        // The cast to a reference throws if another dialog is on top, so the step can't quietly
        // read the wrong window. The tooltip carries the full path, which the visible text may
        // shorten.
        tip = dynamic_cast<Report&>(d).GetToolTip().GetToolText(d.GetDlgItem(Report::IDC_PATH));
    });
    backend->Click(IDOK);
    // File("") ends in a separator, which is taken off here, while the next test leaves it on.
    // Both forms must lead to Report.txt in the folder.
    std::string dir = folder.File("");
    dir.pop_back();
    EXPECT_TRUE(report.ShowReportDialog(dir));
    EXPECT_EQ(caption, "Report");
    EXPECT_EQ(first, "- Error Saving Parameters");
    EXPECT_EQ(second, "- Object Values Converted");
    EXPECT_EQ(checked, BST_UNCHECKED);
    EXPECT_EQ(tip, folder.File("Report.txt"));
    EXPECT_EQ(Report::TextColourOf(Report::IDC_FIRST_LINE), static_cast<LONG>(RGB(0, 0, 255)));
    EXPECT_EQ(Report::TextColourOf(Report::IDC_SECOND_LINE), static_cast<LONG>(RGB(0, 0, 255)));
    EXPECT_EQ(Report::TextColourOf(Report::IDC_PATH), -1);
    // Not checked: OK writes nothing.
    EXPECT_TRUE(CTemporaryFolder::ReadBytes(folder.File("Report.txt")).empty());
}

TEST(ReportDialog, CheckedOkWritesTheFileAndTheNextDialogStartsChecked)
{
    CScriptedBackendScope backend;
    CTemporaryFolder folder;
    CParameterExportImportReportHandling report;
    FillReport(report);
    backend->Click(Report::IDC_SAVE_REPORT);
    backend->Click(IDOK);
    EXPECT_TRUE(report.ShowReportDialog(folder.File("")));
    // WriteReport produces the report in memory, so the length of the saved file can be checked
    // without fixing its text here.
    CMemFile expected;
    ASSERT_TRUE(report.WriteReport(expected));
    EXPECT_EQ(CTemporaryFolder::ReadBytes(folder.File("Report.txt")).size(), expected.GetLength());

    int checked = -1;
    backend->Do([&](CDialog& d) { checked = d.IsDlgButtonChecked(Report::IDC_SAVE_REPORT); });
    backend->PressEscape();
    EXPECT_FALSE(report.ShowReportDialog(folder.File("")));
    EXPECT_EQ(checked, BST_CHECKED);
}

TEST(ReportDialog, AChosenPathIsKeptForTheNextDialogAndFoldersCompareWithCase)
{
    CScriptedBackendScope backend;
    CParameterExportImportReportHandling report;
    FillReport(report);
    backend->AnswerFileDialog("/data/r/Other.txt");
    backend->Click(Report::IDC_CHOOSE_PATH);
    std::string tip;
    backend->Do([&](CDialog& d) {
        tip = dynamic_cast<Report&>(d).GetToolTip().GetToolText(d.GetDlgItem(Report::IDC_PATH));
    });
    backend->Click(IDOK);
    // Once a path has been chosen it wins over the folder passed in, both in the tooltip and in
    // GetReportFilePath below.
    EXPECT_TRUE(report.ShowReportDialog("/somewhere/else"));
    EXPECT_EQ(tip, "/data/r/Other.txt");
    const auto requests = backend->FileDialogs();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].open);
    EXPECT_TRUE(requests[0].overwritePrompt);
    EXPECT_EQ(requests[0].defaultExtension, "txt");
    EXPECT_EQ(requests[0].filter, "Report Files (*.txt)|*.txt||");
    EXPECT_EQ(requests[0].fileName, "Report.txt");
    std::string path;
    report.GetReportFilePath("/any", &path);
    EXPECT_EQ(path, "/data/r/Other.txt");

    // A folder that differs only in case is another folder.
    backend->AnswerFileDialog("/data/R/other.txt");
    backend->Click(Report::IDC_CHOOSE_PATH);
    backend->Click(IDOK);
    EXPECT_TRUE(report.ShowReportDialog("/any"));
    report.GetReportFilePath("/any", &path);
    EXPECT_EQ(path, "/data/R/other.txt");
}

TEST(ReportDialog, ShowReportOpensTheViewerOfTheForm)
{
    CScriptedBackendScope backend;
    CPageReport report;
    FillReport(report);
    std::string html;
    backend->Click(Report::IDC_SHOW_REPORT);
    backend->Do([&](CDialog& d) {
        // If the viewer did not open, this step runs in another dialog, html stays empty and the
        // length check below fails.
        if (auto* viewer = dynamic_cast<CShowHtmlFileContentDlg*>(&d))
            html = viewer->GetBrowser().GetHtmlText();
    });
    backend->Click(IDOK); // the viewer's Exit
    backend->PressEscape();
    EXPECT_FALSE(report.ShowReportDialog("/tmp"));
    CMemFile expected;
    ASSERT_TRUE(report.WriteReport(expected));
    EXPECT_EQ(html.size(), expected.GetLength());
    EXPECT_NE(html.find("<html"), std::string::npos);
    const auto requests = backend->FileDialogs();
    EXPECT_TRUE(requests.empty());

    // The viewer names the report until the report is saved; then its file.
    CTemporaryFolder folder;
    std::string dir = folder.File("");
    dir.pop_back();
    // Saving gives the report a file name, which the second viewer must show in its caption in
    // place of plain Report.
    ASSERT_TRUE(report.SaveReport(folder.File("Report.htm"), FALSE));
    backend->Click(Report::IDC_SHOW_REPORT);
    backend->Click(IDOK);
    backend->PressEscape();
    EXPECT_FALSE(report.ShowReportDialog(dir));
    std::vector<std::string> opened;
    // The log covers both runs, so four openings are expected: the report dialog and its viewer,
    // before and then after the saving.
    for (const std::string& line : backend->Log())
        if (line.rfind("open ", 0) == 0)
            opened.push_back(line);
    EXPECT_EQ(opened, (std::vector<std::string>{"open Report", "open Content of Report", "open Report",
                                                "open Content of " + folder.File("Report.htm")}));
}

// ---- HTML viewer

TEST(HtmlViewer, HandsTheFileToTheBrowserAndLaysItOut)
{
    CScriptedBackendScope backend;
    const std::string page = "<html><body><h1>Report</h1></body></html>";
    CMemFile file;
    file.Write(page.data(), static_cast<UINT>(page.size()));
    CRect browser, exit;
    std::string html;
    backend->Do([&](CDialog& d) {
        auto& viewer = dynamic_cast<CShowHtmlFileContentDlg&>(d);
        html = viewer.GetBrowser().GetHtmlText();
        browser = viewer.GetBrowser().GetWindowRect();
        exit = d.GetDlgItem(IDOK)->GetWindowRect();
    });
    backend->Click(IDOK);
    CShowHtmlFileContentDlg viewer;
    viewer.SetFileContent("r.htm", &file);
    viewer.SetWindowSize(950, 550);
    EXPECT_EQ(viewer.DoModal(), IDOK);
    EXPECT_EQ(html, page);
    EXPECT_EQ(viewer.GetWindowText(), "Content of r.htm");
    // In a window of 950 by 550 the browser keeps 10 pixels free at the left, top and right and a
    // strip of 50 at the bottom. The Exit button is 75 by 22 and centred in that strip: (950 - 75)
    // / 2 is 437.5, taken up to 438, and (50 - 22) / 2 is 14, so its top is at 500 + 14 = 514.
    EXPECT_EQ(browser, CRect(10, 10, 940, 500));
    EXPECT_EQ(exit, CRect(438, 514, 513, 536));
}

TEST(HtmlViewer, AnEmptyFileLeavesTheBrowserEmpty)
{
    CScriptedBackendScope backend;
    CMemFile file;
    // Starts out non-empty, so the empty result at the end can only come from the step that read
    // the browser.
    std::string html = "unset";
    backend->Do([&](CDialog& d) { html = dynamic_cast<CShowHtmlFileContentDlg&>(d).GetBrowser().GetHtmlText(); });
    backend->Click(IDOK);
    CShowHtmlFileContentDlg viewer;
    viewer.SetFileContent("empty.htm", &file);
    EXPECT_EQ(viewer.DoModal(), IDOK);
    EXPECT_EQ(html, "");
}

TEST(HtmlViewer, TheBrowserWaitsForNothingAndFailsWithoutItsParent)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateChild(nullptr, 0, CRect(0, 0, 100, 100), "host"));
    CWebBrowserCtrl browser;
    ASSERT_TRUE(browser.Create(&parent));
    // With no page set yet and a timeout of 0 the control already counts as ready, so the call
    // returns 0 at once.
    EXPECT_EQ(browser.WaitForReadyState(READYSTATE_COMPLETE, 0), 0);
    EXPECT_TRUE(browser.SetHtmlText("<p>x</p>"));
    EXPECT_EQ(browser.GetHtmlText(), "<p>x</p>");
    parent.DestroyWindow();
    // The control object outlives its window here: once the parent is destroyed its calls must
    // report failure, -2 from the waiting and false from setting the text, and not act on the lost
    // window.
    EXPECT_EQ(browser.WaitForReadyState(READYSTATE_COMPLETE, 0), -2);
    EXPECT_FALSE(browser.SetHtmlText("<p>y</p>"));
}
} // namespace

}  // namespace
}  // namespace ExportImportDialogsTestLocal
