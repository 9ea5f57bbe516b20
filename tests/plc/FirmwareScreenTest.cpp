/*
 * Runs the firmware dialogs on a real display and checks what is drawn. Where a test uses a probe,
 * its step is called repeatedly while DoModal runs: it returns false to be called again and true
 * once it has posted the closing command. The probe therefore has to be started before DoModal,
 * and what the step noted is checked after it. The other tests hand the dialog to a helper that
 * yields pictures or cut labels.
 */
#include <gtest/gtest.h>

#include "platform/File.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"
#include "plc/ProgramDownloadDlg.h"
#include "plc/FirmwarePackages.h"
#include "plc/SelectFirmwareInfoDlg.h"
#include "plc/ShowFileContentDlg.h"

namespace FirmwareScreenTestLocal
{
namespace
{

using namespace package_test;

namespace
{
// Waits until the control of the focused window's dialog shows something, then ends the dialog
// with the command.
bool ShowsAndEnds(screen_test::CScreenScope& scope, int control, int command, size_t* colours)
{
    // Without a focused window, or with one whose top level is no dialog, this is null and the
    // step is simply tried again on the next call.
    auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
    const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
    if (screen.pixels.empty() || !dialog->GetDlgItem(control))
        return false;
    *colours = screen_test::ColourCount(screen, dialog->GetDlgItem(control)->GetWindowRect());
    if (*colours <= 2)
        return false;
    // Posted, not sent: the step returns before the dialog handles the command and ends.
    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED));
    return true;
}
} // namespace

TEST(FirmwareScreen, SelectFirmwareShowsTheSummary)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CTemporaryFolder folder;
    const std::string path =
        WritePackage(folder, "two.cfb", {Entry("B1", SummaryText("Second")), Entry("AAA", SummaryText("First"))});
    CSelectFirmwareInfoDlg dialog;
    dialog.SetFirmwareFile(path);
    screen_test::CProbe probe;
    size_t colours = 0;
    probe.step = [&] { return ShowsAndEnds(scope, CSelectFirmwareInfoDlg::IDC_MEANING, IDOK, &colours); };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GT(colours, 2u) << "the meaning field shows no text";
    // Nothing was selected in the list, so OK takes the first sorted entry, AAA, though B1 was
    // written first.
    std::string chosen;
    dialog.GetSelectedFirmware(&chosen);
    EXPECT_EQ(chosen, "AAA");
}

TEST(FirmwareScreen, TheFileContentWindowShowsItsTextAndItsIconAndScrollsToTheEndOfItsLines)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    // A report line of fixed columns, wider than the text box.
    const std::string text = "Index\tName\tValue\r\n0x1000\tDevice type\t0x00020192\r\n"
                             "0x6064  0x00  Position Actual Value                   0x00001234  0x06020000  "
                             "Object does not exist in the object dictionary\r\n";
    CMemFile file;
    file.Write(text.data(), static_cast<UINT>(text.size()));
    CShowFileContentDlg dialog;
    dialog.SetFileContent("Report.txt", &file);
    screen_test::CProbe probe;
    size_t colours = 0;
    screen_test::SScrollBars bars;
    CSize icon;
    probe.step = [&] {
        // Measured anew in each call, before the command that ends the dialog is posted. The last
        // call is the one that found the text drawn, so its values are the ones checked.
        bars = screen_test::ShownScrollBars(dialog, CShowFileContentDlg::IDC_TEXT);
        icon = screen_test::WindowIconSize(dialog);
        return ShowsAndEnds(scope, CShowFileContentDlg::IDC_TEXT, IDOK, &colours);
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GT(colours, 2u) << "the text box shows no text";
    EXPECT_TRUE(bars.horizontal) << "no scroll bar along the long line";
    EXPECT_EQ(icon, CSize(16, 16)) << "the window's icon";
}

// The text of the file content window shows that it has the focus: its picture changes when the
// focus goes to Exit, and comes back when the focus returns.
TEST(FirmwareScreen, TheFileContentTextShowsThatItHasTheFocus)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    const std::string text = "Version 2.126\r\nFirst line of the notes\r\n";
    CMemFile file;
    file.Write(text.data(), static_cast<UINT>(text.size()));
    CShowFileContentDlg dialog;
    dialog.SetFileContent("ReadMe.txt", &file);
    using D = CShowFileContentDlg;
    const screen_test::SFocusLooks looks =
        screen_test::LooksWithTheFocusOn(scope, dialog, {D::IDC_TEXT, IDOK, D::IDC_TEXT});
    ASSERT_EQ(looks.pictures.size(), 3u) << "the focus never went to the text or to Exit";
    const std::vector<CRasterImage>& p = looks.pictures; // on the text, on Exit, back on the text
    // The comparison is confined to the place of the text, so a change in Exit's own look does not
    // count. Pictures 0 and 1 must differ there, and picture 2 must match picture 0 again, which
    // rules out a lasting change that has nothing to do with the focus.
    EXPECT_FALSE(screen_test::SameWithin(p[0], p[1], looks.places[0]))
        << "the text does not show that it has the focus";
    EXPECT_TRUE(screen_test::SameWithin(p[0], p[2], looks.places[0])) << "the text looks otherwise with the focus back";
}

// Return presses the push button with the focus: on ReadMe it shows the ReadMe, and the dialog,
// whose default button is OK, stays open.
TEST(FirmwareScreen, ReturnOnReadMeShowsTheReadMe)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CTemporaryFolder folder;
    const std::string path = WritePackage(
        folder, "readme.cfb", {Entry("With", SummaryText(), {Storage("DocFiles", {Stream("ReadMe.txt", "Notes\r\n")})})});
    CSelectFirmwareInfoDlg dialog;
    dialog.SetFirmwareFile(path);
    screen_test::CKeyOnControl type(dialog, CSelectFirmwareInfoDlg::IDC_README, 0xFF0D); // Return
    std::string viewer;
    int rounds = 0;
    screen_test::CProbe probe;
    probe.step = [&] {
        auto* top = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
        // rounds counts only the calls that found the dialog drawn, because the capture is tested
        // first. Two of them are let pass, so typing starts at the third at the earliest.
        if (!top || scope.backend->CaptureWindow(*top).pixels.empty() || ++rounds < 3)
            return false;
        // The ReadMe window is in front: its caption is kept and it is closed first. The step goes
        // on, because the selection dialog still has to end.
        if (top != &dialog)
        {
            viewer = top->GetWindowText();
            top->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            return false;
        }
        // Once the key is typed, waits for the caption. From round 100 on it gives up waiting, so
        // a Return that opened nothing ends in a failed expectation and not in an endless wait.
        if (!type() || (viewer.empty() && rounds < 100))
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start(20000);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "Return pressed OK";
    EXPECT_EQ(viewer, "Content of ReadMe.txt");
}

TEST(FirmwareScreen, EveryDialogShowsItsLabelsWhole)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CTemporaryFolder folder;
    // The widest of each field: a date late in the year, versions of four digits.
    const std::string summary = Replaced(Replaced(SummaryText("Release for all PLCs", "0xABCD"), "0x0000", "0x8888"),
                                         "0x1\r", "0x8888\r");
    // Replaced changes the first match only: 0x0000 is found in the application number, and 0x1
    // with the line end after it in the application version. Both now have four digits.
    const std::string path = WritePackage(folder, "one.cfb", {Entry("ZUNA2 P Firmware 2.126", summary)});
    std::vector<std::string> cut;
    CSelectFirmwareInfoDlg select;
    select.SetFirmwareFile(path);
    for (const std::string& label : screen_test::CutLabelsOnScreen(scope, select))
        cut.push_back(label);
    CMemFile file;
    CShowFileContentDlg content;
    content.SetFileContent("ReadMe.txt", &file);
    for (const std::string& label : screen_test::CutLabelsOnScreen(scope, content))
        cut.push_back(label);
    // The download's window as its template makes it (the run fills its texts in later).
    Orim2::CProgramDownloadDlg download;
    // Only the template is taken from the download dialog. A plain CDialog shows it, so no
    // download is run.
    CDialog downloadWindow(download.GetTemplate());
    for (const std::string& label : screen_test::CutLabelsOnScreen(scope, downloadWindow))
        cut.push_back(label);
    // Reported after all three windows were looked at, so a cut label in one does not hide those
    // in the others.
    for (const std::string& label : cut)
        ADD_FAILURE() << label;
}

}  // namespace
}  // namespace FirmwareScreenTestLocal
