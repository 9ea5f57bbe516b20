// The Display Data window and the Configure Recorder dialog on a real screen: each is drawn by
// the display module and closed by a posted command.

#include <gtest/gtest.h>

#include <algorithm>

#include "RecorderDialogWorld.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"
#include "recorder/SetupScaleDlg.h"
#include "recorder/ConfigureRecorderObjectModeDlg.h"
#include "recorder/DisplayChannelDataDlg.h"

namespace RecorderDialogsScreenTestLocal
{
namespace
{

namespace
{
class RecorderDialogsScreenTest : public rectest::RecorderDialogTest
{
};

TEST_F(RecorderDialogsScreenTest, DisplayDataShowsTheChartAndTheCurveList)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    Record({{0, 10, 20, 30, 40, 50}});
    CDisplayChannelDataDlg dialog;
    dialog.Init(&manager, &world.Model(), &Configuration(), world.Handle(), stack);
    screen_test::CProbe probe;
    bool chartShown = false;
    size_t listColours = 0;
    probe.step = [&] {
        const CRasterImage picture = screen.backend->CaptureWindow(dialog);
        if (picture.pixels.empty())
            return false;
        const CRect at = dialog.Graph().GetWindowRect();
        CRasterCanvas canvas(at.Size());
        dialog.Graph().Paint(canvas);
        chartShown = true;
        for (int y = 0; y < at.Height() && chartShown; ++y)
            for (int x = 0; x < at.Width() && chartShown; ++x)
                chartShown = picture.Pixel(at.left + x, at.top + y) == canvas.GetPixel(x, y);
        listColours =
            screen_test::ColourCount(picture, dialog.GetDlgItem(CDisplayChannelDataDlg::IDC_CURVE_LIST)->GetWindowRect());
        if (!chartShown || listColours <= 2)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK) << "Exit did not close the window";
    EXPECT_TRUE(chartShown) << "the screen never showed the chart's picture";
    EXPECT_GT(listColours, 2u) << "the curve list shows no curve";
}

TEST_F(RecorderDialogsScreenTest, ConfigureRecorderIsDrawn)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    world.Objects().SetUnsigned(0x2014, 0, 1);
    CConfigureRecorderObjectModeDlg dialog;
    dialog.CopyConfigurationIn(&Configuration());
    screen_test::CProbe probe;
    size_t indexColours = 0;
    size_t trackbarColours = 0;
    size_t tickMarks = 0, ticksWanted = 0;
    probe.step = [&] {
        const CRasterImage picture = screen.backend->CaptureWindow(dialog);
        if (picture.pixels.empty())
            return false;
        const auto colours = [&](int id) { return screen_test::ColourCount(picture, dialog.GetDlgItem(id)->GetWindowRect()); };
        indexColours = colours(CConfigureRecorderObjectModeDlg::channelIds[0].index);
        trackbarColours = colours(CConfigureRecorderObjectModeDlg::IDC_TRACKBAR);
        // The tick marks below the groove: one at each end of the range and at each tick.
        auto* trackbar = dialog.GetControl<CSliderCtrl>(CConfigureRecorderObjectModeDlg::IDC_TRACKBAR);
        std::vector<int> positions = trackbar->GetTics();
        positions.push_back(trackbar->GetRangeMin());
        positions.push_back(trackbar->GetRangeMax());
        std::sort(positions.begin(), positions.end());
        ticksWanted = static_cast<size_t>(std::unique(positions.begin(), positions.end()) - positions.begin());
        const CRect r = trackbar->GetWindowRect();
        const int row = r.bottom - 3;
        tickMarks = 0;
        for (int x = r.left + 1; x < r.right; ++x)
            tickMarks += picture.Pixel(x, row) != picture.Pixel(r.left, row) &&
                         picture.Pixel(x - 1, row) == picture.Pixel(r.left, row);
        if (indexColours <= 2 || trackbarColours <= 1)
            return false;
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GT(indexColours, 2u) << "the index edit of channel 1 shows no text";
    EXPECT_GT(trackbarColours, 1u) << "the trackbar is not drawn";
    EXPECT_GE(ticksWanted, 3u);
    EXPECT_EQ(tickMarks, ticksWanted) << "tick marks below the trackbar";
}
TEST_F(RecorderDialogsScreenTest, ConfigureRecorderShowsTheTypeOfEveryChannelAfterEveryPick)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    CConfigureRecorderObjectModeDlg dialog;
    dialog.CopyConfigurationIn(&Configuration());
    std::vector<int> lists;
    for (const auto& ids : CConfigureRecorderObjectModeDlg::channelIds)
        lists.push_back(ids.type);
    // Only the active channel's list takes a pick.
    const screen_test::SPicksShown shown =
        screen_test::ShowPicks(screen, dialog, lists, {{lists[0], 3}, {lists[0], 0}, {lists[0], 5}}, IDCANCEL);
    EXPECT_EQ(shown.result, IDCANCEL);
    EXPECT_EQ(shown.made, 3u);
    for (const std::string& fault : shown.faults)
        ADD_FAILURE() << fault;
}

TEST_F(RecorderDialogsScreenTest, EveryDialogShowsItsLabelsWhole)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    Record({{0, 10, 20, 30, 40, 50}});
    std::vector<std::string> cut;
    const auto check = [&](CDialog& dialog, int command) {
        for (const std::string& label : screen_test::CutLabelsOnScreen(screen, dialog, command))
            cut.push_back(label);
    };
    CDisplayChannelDataDlg data;
    data.Init(&manager, &world.Model(), &Configuration(), world.Handle(), stack);
    check(data, IDOK);
    CConfigureRecorderObjectModeDlg configure;
    configure.CopyConfigurationIn(&Configuration());
    check(configure, IDCANCEL);
    CSetupScaleDlg scale;
    scale.SetValues(-1200, 1200, TRUE, -7, 17, TRUE, 0, 100000, "\xB5s");
    check(scale, IDCANCEL);
    for (const std::string& label : cut)
        ADD_FAILURE() << label;
}
} // namespace

}  // namespace
}  // namespace RecorderDialogsScreenTestLocal
