// Each window of the export and import opens once on a real screen (Xvfb) with the display
// module: the probe waits until a field shows text, then ends the dialog as a user would.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ProcessWorld.h"
#include "ReportTestSupport.h"
#include "exchange/ParameterExportImportManager.h"
#include "exchange/ParameterExportImportProgressDlg.h"
#include "exchange/ParameterExportImportReportDlg.h"
#include "exchange/ParameterExportInfoDlg.h"
#include "exchange/ShowHtmlFileContentDlg.h"
#include "platform/ui/FinalFrameCapture.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"
#include "plc/ShowFileContentDlg.h"

namespace ExportImportScreenTestLocal
{
namespace
{

namespace
{
// Ends the open dialog with the command once the control shows more than its background.
bool ShowsAndEnds(screen_test::CScreenScope& scope, int control, int command, size_t* colours)
{
    // The window is found through the keyboard focus, because the manager and the report open
    // their dialogs themselves and the tests hold no pointer to them. With no focus, or with a top
    // level window that is no CDialog, the dialog is null, the picture stays empty and the step
    // returns false.
    auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
    const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
    // A control of 0, or an id the dialog does not have, gives a null window and so false: no
    // command goes to a dialog other than the expected one.
    CWnd* window = dialog ? (control ? dialog->GetDlgItem(control) : nullptr) : nullptr;
    if (screen.pixels.empty() || !window)
        return false;
    *colours = screen_test::ColourCount(screen, window->GetWindowRect());
    // The count is stored before this test, so a field that stays empty leaves a count of at most
    // 2 with the caller, whose check for more than 2 then fails.
    if (*colours <= 2)
        return false;
    // Posted, not sent: the command waits in the queue for the dialog's own message loop, so the
    // dialog does not close in the middle of this step.
    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED));
    return true;
}

TEST(ExportImportScreen, TheInformationDialogShowsTheCreator)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CParameterExportInfoDlg dialog;
    dialog.SetValues("Ann", "bench 3", TRUE);
    screen_test::CProbe probe;
    size_t colours = 0;
    probe.step = [&] { return ShowsAndEnds(scope, CParameterExportInfoDlg::IDC_CREATED_BY, IDCANCEL, &colours); };
    probe.dialog = &dialog;
    // The probe must be started before DoModal, which does not return until the dialog ends, and
    // here it is the probe that ends it. The IDCANCEL it posts is also the result expected below.
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GT(colours, 2u) << "the creator field shows no text";
}

// A ZUNA2 drive with objects from 0x3000 on, their template in a firmware package, and a manager
// configured as the export entry point configures it.
struct SDriveExport
{
    // The same table goes to the simulated node and, as EDS text, into the firmware package, so
    // the objects the template names are there on the node. Without a clock the manager gets a
    // null pointer.
    explicit SDriveExport(WORD objectCount, CClock* pClock = nullptr)
        : world(processworld::Target::Drive2OverCanOpen), manager(pClock)
    {
        using namespace processworld;
        ObjectTable table;
        // An objectCount of 4 gives the indices 0x3000 to 0x3003, one of 16 goes up to 0x300F. The
        // import test below builds its file from the same four rows, so the two loops must stay
        // alike.
        for (WORD index = 0x3000; index < 0x3000 + objectCount; ++index)
            table.push_back({index, 0, 0x0006, index, 1});
        AddToNode(world.Objects(), table);
        const std::string package = package_test::WritePackage(
            folder, "firmware.cfb",
            {package_test::Entry("FW", package_test::SummaryText(),
                                 {package_test::Storage("Parameter", {package_test::Stream("ObjectDictionary.eds",
                                                                                           DcfText(table))})})});
        manager.SetDeviceModel(&world.Model());
        manager.SetDeviceHandle(world.Handle(), &stack);
        adjustment.SetDeviceName("ZUNA2");
        manager.SetApplicationAdjustment(&adjustment);
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in
        // a constructor. A failed selection is recorded and the set-up goes on.
        EXPECT_TRUE(manager.SelectDevice("ZUNA2"));
        manager.SetFirmwareFileName(package);
    }

    processworld::CWrapperWorld world;
    // Holds the firmware package and the files the tests export and import, so it has to live as
    // long as the runs.
    CTemporaryFolder folder;
    CParameterExportImportManager manager;
    CLayerParameterStack stack;
    CZunaPCmdApplicationAdjustment adjustment;
};

TEST(ExportImportScreen, TheProgressDialogShowsARun)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    // Each step of the worker waits for a clock that nobody moves, until its watchdog gives up:
    // the run lasts long enough to be seen.
    CManualClock slowClock(0, 250);
    SDriveExport run(16, &slowClock);
    screen_test::CProbe probe;
    size_t colours = 0;
    // Whether it is still running or already waits to close, Cancel ends it.
    probe.step = [&] { return ShowsAndEnds(scope, CParameterExportImportProgressDlg::IDC_HEADLINE, IDCANCEL, &colours); };
    // No dialog is handed to the probe: Export opens the progress window itself, and ShowsAndEnds
    // finds it through the focus.
    probe.Start();
    // The result is left unchecked, since the Cancel may come while the run works or when it
    // already waits to close.
    run.manager.Export(run.folder.File("p.dcf"), TRUE, FALSE, FALSE, FALSE);
    EXPECT_GT(colours, 2u) << "the headline shows no text";
}

TEST(ExportImportScreen, TheProgressDialogShowsItsEndThroughTheCloseWait)
{
    ZUNA_ON_SCREEN();
    // Unlike the test above, no probe presses a button and no clock is given: the run has to reach
    // its end and close its window by itself.
    SDriveExport run(4);
    // The import's file: the objects and the version of the drive's firmware.
    WORD version[4] = {};
    // The version is asked from the drive and not written here as numbers, so the file matches
    // what the simulated drive reports. It is an ASSERT because these words go into the file
    // below.
    ASSERT_TRUE(run.world.wrapper.GetVersion(&version[0], &version[1], &version[2], &version[3], nullptr));
    processworld::ObjectTable table;
    for (WORD index = 0x3000; index < 0x3004; ++index)
        table.push_back({index, 0, 0x0006, index, 1});
    // version[0] goes to subindex 1 and version[3] to subindex 4. The ZUNA2's conversion takes the
    // file's version from 0x2003 and fails without it; with the drive's own version there is
    // nothing to convert.
    for (BYTE sub = 1; sub <= 4; ++sub)
        table.push_back({0x2003, sub, 0x0006, 0, version[sub - 1], processworld::A::ReadOnly});
    const std::string text = processworld::DcfText(table);
    const std::string importPath = run.folder.File("cfg.dcf");
    CTemporaryFolder::WriteBytes(importPath, std::vector<BYTE>(text.begin(), text.end()));
    // The runs are stored as functions and not as results, so that each starts in the loop, after
    // its own backend is in place.
    const std::pair<const char*, std::function<BOOL()>> runs[] = {
        {"Parameter Export successful",
         [&] { return run.manager.Export(run.folder.File("p.dcf"), TRUE, FALSE, FALSE, FALSE); }},
        {"Parameter Import successful", [&] { return run.manager.Import(importPath, TRUE, FALSE, FALSE); }},
    };
    for (const auto& [finalText, start] : runs)
    {
        SCOPED_TRACE(finalText);
        // A new backend for each run, so that what it holds comes from this run and not from the
        // one before.
        auto backend = std::make_shared<screen_test::CFinalFrameBackend>();
        ASSERT_TRUE(backend->IsAvailable()) << backend->GetUnavailableReason();
        const std::shared_ptr<IUiBackend> previous = SetUiBackend(backend);
        // An EXPECT, so that a failed run still reaches the next line and the previous backend is
        // put back. An ASSERT would leave this test's backend set for the tests that follow.
        EXPECT_TRUE(start());
        SetUiBackend(previous);
        screen_test::ExpectFinalFrameHeld(backend->Holds(), CParameterExportImportProgressDlg::k_CloseDelayMs,
                                          CParameterExportImportProgressDlg::IDC_STATUS_TEXT, finalText,
                                          CParameterExportImportProgressDlg::IDC_STOP);
    }
}

TEST(ExportImportScreen, TheReportDialogShowsItsContent)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CParameterExportImportReportHandling report;
    report.AddDeviceError(k_DeviceErrorStore, "no answer");
    screen_test::CProbe probe;
    // bluePixels grows over the rounds of the probe and is not set back. That is enough here, as
    // the check asks for more than 0 and not for an exact number.
    size_t colours = 0, bluePixels = 0;
    probe.step = [&] {
        auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
        const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
        if (!screen.pixels.empty())
        {
            // The control's window rectangle is used directly as a position in the captured
            // picture. Right and bottom lie outside, as usual for a CRect: left 10 and right 13
            // read the columns 10, 11 and 12.
            const CRect r = dialog->GetDlgItem(CParameterExportImportReportDlg::IDC_FIRST_LINE)->GetWindowRect();
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    bluePixels += screen.Pixel(x, y) == RGB(0, 0, 255);
        }
        // Comes after the count, because this call may post the Cancel that ends the dialog, and
        // the picture of that last round must have been counted.
        return ShowsAndEnds(scope, CParameterExportImportReportDlg::IDC_FIRST_LINE, IDCANCEL, &colours);
    };
    probe.Start();
    EXPECT_FALSE(report.ShowReportDialog("/tmp/reports/of/today"));
    EXPECT_GT(colours, 2u) << "the content line shows no text";
    EXPECT_GT(bluePixels, 0u) << "the content line is not blue";
}

// Show Report opens the report's viewer (the text viewer, or the page viewer for a report in page
// form) with the keyboard: Alt+E, typed without a click into it first, closes it, and the report
// dialog has the keyboard back.
TEST(ExportImportScreen, TheReportViewersTakeTheKeyboardAndCloseByAltE)
{
    ZUNA_ON_SCREEN();
    CParameterExportImportReportHandling textReport;
    CPageReport pageReport;
    struct SCase
    {
        const char* name;
        // A reference to the base type: both reports go through the same steps, and the object's
        // own class decides which viewer opens.
        CParameterExportImportReportHandling& report;
        UINT viewer;
    };
    const SCase cases[] = {{"the text viewer", textReport, CShowFileContentDlg::IDD},
                           {"the page viewer", pageReport, CShowHtmlFileContentDlg::IDD}};
    // The X key symbol of e, and X's mask of Alt.
    constexpr unsigned long keyE = 0x65;
    constexpr unsigned alt = 8;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen_test::CScreenScope scope;
        ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
        c.report.AddDeviceError(k_DeviceErrorStore, "no answer");
        screen_test::CProbe probe;
        // step names the window awaited: 0 the report dialog, 1 the viewer, 2 the report dialog
        // again. rounds counts from the last change of step.
        int step = 0, rounds = 0;
        UINT shown = 0;
        bool viewerKeyboard = false, closedByKeys = false, keyboardBack = false;
        probe.step = [&] {
            auto* top = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
            // The order matters: rounds grows only when a dialog has the focus and gave a picture.
            // The first two such rounds do nothing and the third acts, which gives a newly opened
            // window time to settle.
            if (!top || scope.backend->CaptureWindow(*top).pixels.empty() || ++rounds < 3)
                return false;
            // The report dialog and the viewers are both found as the focus's top level window;
            // the template's id tells them apart.
            const UINT id = top->GetTemplate().id;
            switch (step)
            {
            case 0:
                if (id != CParameterExportImportReportDlg::IDD)
                    return false;
                top->PostMessage(WM_COMMAND, MAKEWPARAM(CParameterExportImportReportDlg::IDC_SHOW_REPORT, BN_CLICKED));
                step = 1;
                rounds = 0;
                return false;
            case 1:
                // The report dialog keeps the focus until the viewer opens. Whatever other dialog
                // comes is accepted here and its id compared after the run, so a wrong viewer
                // fails with a message instead of a wait.
                if (id == CParameterExportImportReportDlg::IDD)
                    return false;
                shown = id;
                // Asked before the key is typed: Alt+E is meant to close the viewer, and then
                // there is no window left to ask.
                viewerKeyboard = screen_test::HasKeyboard(*top);
                screen_test::TypeKey(keyE, alt);
                step = 2;
                rounds = 0;
                return false;
            default:
                if (id != CParameterExportImportReportDlg::IDD)
                {
                    // Seconds for a key that must have closed it; then it is closed for it.
                    if (rounds == 400)
                        top->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
                    return false;
                }
                closedByKeys = rounds < 400;
                keyboardBack = screen_test::HasKeyboard(*top);
                top->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
                return true;
            }
        };
        probe.Start(40000);
        EXPECT_FALSE(c.report.ShowReportDialog("/tmp/reports/of/today"));
        // shown is still 0 when no viewer came up, which matches neither id.
        EXPECT_EQ(shown, c.viewer) << "the viewer did not open";
        EXPECT_TRUE(viewerKeyboard) << "the viewer opened without the keyboard";
        EXPECT_TRUE(closedByKeys) << "Alt+E did not close the viewer";
        EXPECT_TRUE(keyboardBack) << "the report dialog did not get the keyboard back";
    }
}

// What the viewer shows of a page once its table's header cells are drawn: the pixels of the
// header's and the title's background in the view, and its scroll bars. The probe then exits.
struct SPageLook
{
    size_t headerPixels = 0;
    // In the report page this colour is the title bar's background. In the handwritten page below
    // it is the header's text colour, so that test does not look at this count.
    size_t titlePixels = 0;
    screen_test::SScrollBars bars;
};

SPageLook ShowPage(screen_test::CScreenScope& scope, CShowHtmlFileContentDlg& dialog)
{
    SPageLook look;
    screen_test::CProbe probe;
    probe.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        // The browser is a window of its own inside the dialog; it has to exist before its
        // rectangle and its id can be asked for.
        if (screen.pixels.empty() || !dialog.GetBrowser().IsWindow())
            return false;
        const CRect r = dialog.GetBrowser().GetWindowRect();
        // Set back in each round, so that the counts describe one picture, the last, and not the
        // sum of the rounds spent waiting.
        look.headerPixels = look.titlePixels = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
            {
                look.headerPixels += screen.Pixel(x, y) == RGB(0xD0, 0xD0, 0xD0);
                look.titlePixels += screen.Pixel(x, y) == RGB(0x5C, 0x5C, 0x5C);
            }
        look.bars = screen_test::ShownScrollBars(dialog, static_cast<int>(dialog.GetBrowser().GetDlgCtrlID()));
        // No header pixel means that the table is not drawn yet. The bars are read before this
        // test, so they belong to the same round as the pixels.
        if (look.headerPixels == 0)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    return look;
}

TEST(ExportImportScreen, TheHtmlViewerShowsThePageAndScrollsAcrossAWideTable)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    // Two columns of 700 pixels: wider than the window of 950.
    const std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head><style type=\"text/css\">"
        ".tablehdr { font-weight: bold; color: #5C5C5C; background-color: #D0D0D0; } .Wide { width: 700px; }"
        "</style></head><body><table style=\"width: 1400px\"><tr><th class=\"tablehdr Wide\">Parameter</th>"
        "<th class=\"tablehdr Wide\">Error Description</th></tr><tr><td>Position</td><td>no answer</td></tr></table>"
        "</body></html>";
    CMemFile file;
    file.Write(page.data(), static_cast<UINT>(page.size()));
    CShowHtmlFileContentDlg dialog;
    dialog.SetFileContent("Report.htm", &file);
    // The table of 1400 pixels leaves at least 450 outside a window of 950, so a bar across is
    // needed, while its two rows stay far below a height of 550.
    dialog.SetWindowSize(950, 550);
    const SPageLook look = ShowPage(scope, dialog);
    // One line of pixels across the window gives at most 950, so more than 1000 asks for a
    // background with some height.
    EXPECT_GT(look.headerPixels, 1000u) << "the header cells show no background of their class";
    EXPECT_TRUE(look.bars.horizontal) << "no scroll bar across the table";
    EXPECT_FALSE(look.bars.vertical) << "the short page needs no scroll bar down";
}

// The page the library writes for an object of that name that could not be read.
bool WriteReportOfAReadError(CMemFile& file, const char* parameter)
{
    CPageReport report;
    report.SetReportHeader("/data/out.dcf", "ZUNA2", "Parameter Export Report");
    // The scrolling test below looks for this index and this code on the page, as 0x1000 and
    // 0x06020000, so a change here needs the same change in its word list.
    report.AddObjectError(k_ObjectErrorReadDevice, 0x1000, 0x00, parameter, "", 0x06020000,
                          "Object does not exist in the object dictionary");
    const bool written = report.WriteReport(file);
    // Writing leaves the position at the end of the file; the caller gets it back at the start.
    // The result of the write is kept across the seek.
    file.SeekToBegin();
    return written;
}

TEST(ExportImportScreen, TheViewerShowsTheReportPageTheLibraryWritesWithItsTable)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CMemFile file;
    ASSERT_TRUE(WriteReportOfAReadError(file, "Device Type"));
    CShowHtmlFileContentDlg dialog;
    dialog.SetFileContent("Report.htm", &file);
    // Narrower than the widths the page gives its columns: the table, as wide as the window,
    // wraps its cells into it.
    dialog.SetWindowSize(420, 450);
    const SPageLook look = ShowPage(scope, dialog);
    EXPECT_GT(look.headerPixels, 1000u) << "the error table's header cells show no background";
    EXPECT_GT(look.titlePixels, 1000u) << "the title bar of the page is not drawn";
    // The counterpart is the test with the long name below: "Device Type" can wrap at its space,
    // while a name without spaces keeps its column wide.
    EXPECT_FALSE(look.bars.horizontal) << "the table is wider than the window";
}

// The page viewer shows that its page has the keyboard, as the text viewer does: the page's
// picture changes when the focus goes to Exit and comes back with the focus.
TEST(ExportImportScreen, ThePageShowsThatItHasTheFocus)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CMemFile file;
    ASSERT_TRUE(WriteReportOfAReadError(file, "Device Type"));
    CShowHtmlFileContentDlg dialog;
    dialog.SetFileContent("Report.htm", &file);
    dialog.SetWindowSize(420, 250);
    const int page = CShowHtmlFileContentDlg::IDD; // the view takes the window's id
    const screen_test::SFocusLooks looks = screen_test::LooksWithTheFocusOn(scope, dialog, {page, IDOK, page});
    // An ASSERT, because the checks below read the pictures 0, 1 and 2 by index.
    ASSERT_EQ(looks.pictures.size(), 3u) << "the focus never went to the page or to Exit";
    const std::vector<CRasterImage>& p = looks.pictures; // on the page, on Exit, back on the page
    // Both comparisons are limited to the first place, that of the page, so the mark Exit gets for
    // its own focus does not count as a difference.
    EXPECT_FALSE(screen_test::SameWithin(p[0], p[1], looks.places[0]))
        << "the page does not show that it has the focus";
    EXPECT_TRUE(screen_test::SameWithin(p[0], p[2], looks.places[0])) << "the page looks otherwise with the focus back";
}

TEST(ExportImportScreen, TheViewerScrollsAcrossTheReportTableOfALongParameterNameWithItsCellsWhole)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CMemFile file;
    ASSERT_TRUE(WriteReportOfAReadError(file, "Device_Type_Of_The_Drive_On_The_First_Network"));
    CShowHtmlFileContentDlg dialog;
    dialog.SetFileContent("Report.htm", &file);
    dialog.SetWindowSize(420, 450);
    // Each must show whole at some point of the scroll across.
    std::vector<std::string> missing = {"Index", "Error Code", "0x1000", "Device_Type_Of_The_Drive_On_The_First_Network",
                                        "0x06020000"};
    // The table's header words are drawn in bold. The search has to know it, since the same text
    // has another shape and width in bold.
    const std::set<std::string> bold = {"Index", "Error Code"};
    screen_test::SScrollBars bars;
    int rounds = 0;
    int left = 0;
    screen_test::CProbe probe;
    probe.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        // Work is done in the rounds 3, 6, 9 and so on. The two rounds between leave the view time
        // to paint after a scroll, so that the picture searched does not show the old position.
        if (screen.pixels.empty() || !dialog.GetBrowser().IsWindow() || ++rounds % 3 != 0)
            return false;
        const int view = static_cast<int>(dialog.GetBrowser().GetDlgCtrlID());
        // Read once, in round 3 and before the first scroll; later rounds keep that answer.
        bars = rounds == 3 ? screen_test::ShownScrollBars(dialog, view) : bars;
        std::vector<std::pair<std::string, bool>> words;
        for (const std::string& word : missing)
            words.emplace_back(word, bold.count(word) > 0);
        // The words not found become the list of the next search. A word seen whole at one
        // position is settled, even when a later scroll moves it out of view.
        missing = screen_test::WordsNotShown(screen, dialog.GetBrowser().GetWindowRect(), dialog, view, words);
        const int before = left;
        left = screen_test::ScrollAcross(dialog, view, 50);
        // Goes on while a word is missing and the scroll still moves. The picture is searched
        // before the scroll, so when the position stays, say 150 before and 150 after, the last
        // stretch has been looked at already. A view that cannot scroll ends in its first working
        // round.
        if (!missing.empty() && left != before)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(bars.horizontal) << "no scroll bar across the table";
    for (const std::string& word : missing)
        ADD_FAILURE() << "\"" << word << "\" is not shown whole";
}

TEST(ExportImportScreen, EveryDialogShowsItsLabelsWhole)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    std::vector<std::string> cut;
    // The cut labels of all the dialogs are gathered and reported at the end, so that one dialog's
    // failure does not hide those of the next.
    const auto check = [&](CDialog& dialog) {
        for (const std::string& label : screen_test::CutLabelsOnScreen(scope, dialog))
            cut.push_back(label);
    };
    CParameterExportInfoDlg info;
    info.SetValues("Ann", "bench 3", TRUE);
    check(info);
    CParameterExportImportReportDlg report;
    report.SetContent("Parameter Import Report", "- Object Values Converted", "- Error Writing Objects to Device",
                      "/tmp/reports/of/today/Report.txt", TRUE);
    check(report);
    const std::string page = "<html><body><p>Report</p></body></html>";
    CMemFile file;
    file.Write(page.data(), static_cast<UINT>(page.size()));
    CShowHtmlFileContentDlg viewer;
    viewer.SetFileContent("Report.htm", &file);
    check(viewer);
    // The progress window as its template makes it (a run fills its texts in later).
    CParameterExportImportProgressDlg progress;
    // A plain CDialog on the same template, so the window opens without the progress dialog's own
    // class and without a run. progress is declared first and so outlives the window.
    CDialog progressWindow(progress.GetTemplate());
    check(progressWindow);
    for (const std::string& label : cut)
        ADD_FAILURE() << label;
}
} // namespace

}  // namespace
}  // namespace ExportImportScreenTestLocal
