// A progress bar on the display module, under Xvfb: its fill as the screen shows it.

#include <gtest/gtest.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"

namespace ProgressBarScreenTestLocal
{
namespace
{
constexpr int idBar = 100;

// The bar of the program download's dialog, as wide.
const SControlTemplate barControls[] = {
    {idBar, EControlKind::progress, "", {12, 12, 214, 14}, PBS_SMOOTH},
    {IDOK, EControlKind::defaultButton, "OK", {232, 12, 42, 14}, WS_TABSTOP},
};
const SDialogTemplate barTemplate = {901, "Progress", 285, 40, DS_MODALFRAME | DS_SYSMENU, barControls};

class CBarDlg : public CDialog
{
public:
    explicit CBarDlg(int position) : CDialog(barTemplate), m_position(position) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        auto* bar = GetControl<CProgressCtrl>(idBar);
        bar->SetRange32(0, 1000);
        bar->SetPos(m_position);
        return TRUE;
    }

private:
    const int m_position;
};
} // namespace

// The fill is the share of the bar's inside (within its border) that the position has done, cut
// down to whole pixels: a bar short of its end is drawn short of it, and only the end fills it.
TEST(Screen, AProgressBarIsFilledByItsShareAndFullOnlyAtItsEnd)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    const COLORREF fill = RGB(0, 120, 215);
    for (const int position : {0, 500, 998, 999, 1000})
    {
        SCOPED_TRACE(position);
        CBarDlg dialog(position);
        CRect bar;
        int lastFilled = -2; // the rightmost column of the fill on the bar's middle row, -1 for none
        screen_test::CProbe probe;
        probe.step = [&] {
            const CRasterImage screen = scope.backend->CaptureWindow(dialog);
            bar = dialog.GetDlgItem(idBar)->GetWindowRect();
            if (screen.pixels.empty() || screen_test::ColourCount(screen, bar) <= 2)
                return false;
            const int middle = (bar.top + bar.bottom) / 2;
            lastFilled = -1;
            for (int x = bar.left; x < bar.right; ++x)
                if (screen.Pixel(x, middle) == fill)
                    lastFilled = x;
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            return true;
        };
        probe.dialog = &dialog;
        probe.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        ASSERT_NE(lastFilled, -2) << "the bar was never drawn";
        // The last column of the inside, within the border of two (a full bar may also colour
        // the border).
        const int insideEnd = bar.right - 3;
        if (position == 0)
            EXPECT_EQ(lastFilled, -1);
        else if (position == 500)
            EXPECT_NEAR(lastFilled, (bar.left + bar.right) / 2, 3);
        else if (position < 1000)
        {
            EXPECT_LT(lastFilled, insideEnd) << "drawn full";
            EXPECT_GE(lastFilled, insideEnd - 3);
        }
        else
            EXPECT_GE(lastFilled, insideEnd) << "not drawn full";
    }
}
} // namespace ProgressBarScreenTestLocal
