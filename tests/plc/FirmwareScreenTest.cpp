#include <gtest/gtest.h>

#include "platform/File.h"
#include "platform/ui/ScreenTestSupport.h"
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
    auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
    const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
    if (screen.pixels.empty() || !dialog->GetDlgItem(control))
        return false;
    *colours = screen_test::ColourCount(screen, dialog->GetDlgItem(control)->GetWindowRect());
    if (*colours <= 2)
        return false;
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
    std::string chosen;
    dialog.GetSelectedFirmware(&chosen);
    EXPECT_EQ(chosen, "AAA");
}

TEST(FirmwareScreen, TheFileContentWindowShowsItsText)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    const std::string text = "Index\tName\tValue\r\n0x1000\tDevice type\t0x00020192\r\n";
    CMemFile file;
    file.Write(text.data(), static_cast<UINT>(text.size()));
    CShowFileContentDlg dialog;
    dialog.SetFileContent("Report.txt", &file);
    screen_test::CProbe probe;
    size_t colours = 0;
    probe.step = [&] { return ShowsAndEnds(scope, CShowFileContentDlg::IDC_TEXT, IDOK, &colours); };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GT(colours, 2u) << "the text box shows no text";
}

}  // namespace
}  // namespace FirmwareScreenTestLocal
