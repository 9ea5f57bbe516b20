/*
 * Shows the chart and the Setup Scale dialog on a real screen and judges them by captured pixels.
 * Each test gives a probe a step to run while the modal call blocks; the step returns false until
 * the picture is there, then posts the command that closes the dialog. Values gathered in the step
 * are checked after the modal call returns.
 */
#include <gtest/gtest.h>

#include "platform/MessageService.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/ScreenTestSupport.h"
#include "recorder/GraphWnd.h"
#include "recorder/SetupScaleDlg.h"

namespace ChartScreenTestLocal
{
namespace
{

namespace
{
const SDialogTemplate chartTemplate = {1026, "Display Data", 536, 257, DS_RESIZABLE | DS_SYSMENU, {}};
class CChartDlg : public CDialog
{
public:
    CChartDlg() : CDialog(chartTemplate) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_graph.CreateChild(this, 1300, CRect(15, 15, 621, 367), "Graph");
        // Adds 50 points to each of two channels, from 0 to 4900.
        for (DWORD t = 0; t <= 4900; t += 100)
        {
            // A straight ramp from 0 to 50, as 4900 / 98 is 50, which fits the left scale of -5 to
            // 55.
            m_graph.AddPoint(0, 1, "Position", CDataPoint(VARIANT::FromR8(t / 98.0), t));
            // A sawtooth: the remainder is taken first, so 1900 gives 900 / 10 = 90 and 2000 drops
            // back to 0.
            m_graph.AddPoint(1, 2, "Velocity", CDataPoint(VARIANT::FromR8(t % 1000 / 10.0), t));
        }
        m_graph.SetAxes("", TRUE, "", TRUE);
        m_graph.SetScale(55, -5, 1);
        m_graph.SetScale(110, -10, 2);
        m_graph.SetTimeRange(5000, 0, "\xB5s");
        return TRUE;
    }
    CGraphWnd m_graph;
};
} // namespace

TEST(ChartScreen, TheChartShowsItsOwnRasterPicture)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CChartDlg dialog;
    screen_test::CProbe probe;
    bool same = false;
    probe.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        if (screen.pixels.empty())
            return false;
        const CRect at = dialog.m_graph.GetWindowRect();
        // Paints the same chart again off screen at the same size, so the expected picture needs
        // no stored image.
        CRasterCanvas canvas(at.Size());
        dialog.m_graph.Paint(canvas);
        same = true;
        // Both loops end at the first pixel that differs.
        for (int y = 0; y < at.Height() && same; ++y)
            for (int x = 0; x < at.Width() && same; ++x)
                same = screen.Pixel(at.left + x, at.top + y) == canvas.GetPixel(x, y);
        // Posted, so the dialog closes from its own message loop after the step has returned.
        if (same)
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return same;
    };
    probe.dialog = &dialog;
    // Has to come before DoModal, which does not return until the probe has closed the dialog.
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(same) << "the screen never showed the chart's picture";
}

TEST(ChartScreen, SetupScaleIsDrawnAndAPostedOkKeepsTheValues)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CGraphWnd graph;
    graph.SetAxes("", TRUE, "", FALSE);
    graph.SetScale(1.0 / 3.0, -7.25, 1);
    graph.SetTimeRange(5000, 100, "\xB5s");
    screen_test::CProbe probe;
    size_t editColours = 0;
    bool focused = false;
    probe.step = [&] {
        // EditGraphScaleValues makes the dialog itself, so the step finds it through the window
        // with the focus. Without one the image stays empty, and the check below covers both
        // cases.
        auto* dialog = dynamic_cast<CDialog*>(CWnd::GetFocus() ? CWnd::GetFocus()->GetTopLevel() : nullptr);
        const CRasterImage screen = dialog ? scope.backend->CaptureWindow(*dialog) : CRasterImage();
        if (screen.pixels.empty())
            return false;
        editColours = screen_test::ColourCount(screen, dialog->GetDlgItem(CSetupScaleDlg::IDC_LEFT_MAX)->GetWindowRect());
        // Two colours or fewer count as an edit whose text is not drawn yet, so the step waits.
        if (editColours <= 2)
            return false;
        focused = CWnd::GetFocus() == dialog->GetDlgItem(CSetupScaleDlg::IDC_LEFT_MAX);
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.Start();
    EXPECT_TRUE(EditGraphScaleValues(graph, nullptr));
    EXPECT_GT(editColours, 2u) << "edit 1250 shows no text";
    EXPECT_TRUE(focused);
    // The values went through the widgets untouched: only the 15-digit text of a third shows.
    double max = 0, min = 0;
    graph.GetScale(max, min, 1);
    // OK stores what the edit's text says, so the third comes back with 15 digits, while -7.25 is
    // unchanged.
    EXPECT_EQ(max, 0.333333333333333);
    EXPECT_EQ(min, -7.25);
    DWORD end = 0, start = 0;
    graph.GetTimeRange(&end, &start, nullptr);
    EXPECT_EQ(start, 100u);
    EXPECT_EQ(end, 5000u);
}

}  // namespace
}  // namespace ChartScreenTestLocal
