// Each window of the export and import opens once on a real screen (Xvfb) with the display
// module: the probe waits until a field shows text, then ends the dialog as a user would.

#include <gtest/gtest.h>

#include "ProcessWorld.h"
#include "exchange/ParameterExportImportManager.h"
#include "exchange/ParameterExportImportProgressDlg.h"
#include "exchange/ParameterExportImportReportDlg.h"
#include "exchange/ParameterExportInfoDlg.h"
#include "exchange/ShowHtmlFileContentDlg.h"
#include "platform/ui/ScreenInspection.h"
#include "platform/ui/ScreenTestSupport.h"

namespace ExportImportScreenTestLocal
{
namespace
{

namespace
{
// Ends the open dialog with the command once the control shows more than its background.
bool ShowsAndEnds(screen_test::CScreenScope& scope, int control, int command, size_t* colours)
{
    auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
    const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
    CWnd* window = dialog ? (control ? dialog->GetDlgItem(control) : nullptr) : nullptr;
    if (screen.pixels.empty() || !window)
        return false;
    *colours = screen_test::ColourCount(screen, window->GetWindowRect());
    if (*colours <= 2)
        return false;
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
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GT(colours, 2u) << "the creator field shows no text";
}

TEST(ExportImportScreen, TheProgressDialogShowsARun)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    using namespace processworld;
    CWrapperWorld world(Target::Drive2OverCanOpen);
    ObjectTable table;
    for (WORD index = 0x3000; index < 0x3010; ++index)
        table.push_back({index, 0, 0x0006, index, 1});
    AddToNode(world.Objects(), table);
    CTemporaryFolder folder;
    const std::string package = package_test::WritePackage(
        folder, "firmware.cfb",
        {package_test::Entry("FW", package_test::SummaryText(),
                             {package_test::Storage("Parameter",
                                                    {package_test::Stream("ObjectDictionary.eds", DcfText(table))})})});
    // Each step of the worker waits for a clock that nobody moves, until its watchdog gives up:
    // the run lasts long enough to be seen.
    CManualClock slowClock(0, 250);
    CParameterExportImportManager manager(&slowClock);
    CLayerParameterStack stack;
    CZunaPCmdApplicationAdjustment adjustment;
    manager.SetDeviceModel(&world.Model());
    manager.SetDeviceHandle(world.Handle(), &stack);
    adjustment.SetDeviceName("ZUNA2");
    manager.SetApplicationAdjustment(&adjustment);
    ASSERT_TRUE(manager.SelectDevice("ZUNA2"));
    manager.SetFirmwareFileName(package);
    screen_test::CProbe probe;
    size_t colours = 0;
    // Whether it is still running or already waits to close, Cancel ends it.
    probe.step = [&] { return ShowsAndEnds(scope, CParameterExportImportProgressDlg::IDC_HEADLINE, IDCANCEL, &colours); };
    probe.Start();
    manager.Export(folder.File("p.dcf"), TRUE, FALSE, FALSE, FALSE);
    EXPECT_GT(colours, 2u) << "the headline shows no text";
}

TEST(ExportImportScreen, TheReportDialogShowsItsContent)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CParameterExportImportReportHandling report;
    report.AddDeviceError(k_DeviceErrorStore, "no answer");
    screen_test::CProbe probe;
    size_t colours = 0;
    probe.step = [&] { return ShowsAndEnds(scope, CParameterExportImportReportDlg::IDC_FIRST_LINE, IDCANCEL, &colours); };
    probe.Start();
    EXPECT_FALSE(report.ShowReportDialog("/tmp/reports/of/today"));
    EXPECT_GT(colours, 2u) << "the content line shows no text";
}

TEST(ExportImportScreen, TheHtmlViewerShowsThePage)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    const std::string page = "<html><body><h1>Parameter Import Report</h1></body></html>";
    CMemFile file;
    file.Write(page.data(), static_cast<UINT>(page.size()));
    CShowHtmlFileContentDlg dialog;
    dialog.SetFileContent("Report.htm", &file);
    dialog.SetWindowSize(950, 550);
    screen_test::CProbe probe;
    size_t colours = 0;
    probe.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        if (screen.pixels.empty() || !dialog.GetBrowser().IsWindow())
            return false;
        colours = screen_test::ColourCount(screen, dialog.GetBrowser().GetWindowRect());
        if (colours <= 2)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GT(colours, 2u) << "the browser view shows nothing";
}
TEST(ExportImportScreen, EveryDialogShowsItsLabelsWhole)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    std::vector<std::string> cut;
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
    CDialog progressWindow(progress.GetTemplate());
    check(progressWindow);
    for (const std::string& label : cut)
        ADD_FAILURE() << label;
}
} // namespace

}  // namespace
}  // namespace ExportImportScreenTestLocal
