// The Display Data window and the Configure Recorder dialog on a real screen: each is drawn by
// the display module and closed by a posted command.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "RecorderDialogWorld.h"
#include "TemporaryFolder.h"
#include "platform/StringFormat.h"
#include "platform/ui/FixedFont.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"
#include "platform/ui/ScreenUser.h"
#include "recorder/SetupScaleDlg.h"
#include "recorder/ConfigureRecorderObjectModeDlg.h"
#include "recorder/DisplayChannelDataDlg.h"
#include "recorder/GraphExtent.h"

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

// The chart's text as the screen shows it: the fixed font's characters read cell by cell
// leftwards from the right edge of a right-aligned text at its top, in the chart's ink (anything
// but its white ground), until two empty cells or a cell that is no character.
std::string ReadChartText(const CRasterImage& screen, CPoint rightTop)
{
    std::string text;
    int blanks = 0;
    for (LONG x = rightTop.x - fixedFontWidth; x >= 0 && blanks < 2; x -= fixedFontWidth)
    {
        BYTE rows[fixedFontHeight] = {};
        for (int row = 0; row < fixedFontHeight; ++row)
            for (int column = 0; column < fixedFontWidth; ++column)
                if (screen.Pixel(x + column, rightTop.y + row) != RGB(255, 255, 255))
                    rows[row] |= static_cast<BYTE>(0x80 >> column);
        char found = 0;
        for (int c = 0x20; c < 0x7F && !found; ++c)
            if (std::equal(rows, rows + fixedFontHeight, FixedFontGlyph(static_cast<unsigned char>(c))))
                found = static_cast<char>(c);
        if (!found)
            break;
        blanks = found == ' ' ? blanks + 1 : 0;
        text.insert(text.begin(), found);
    }
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The text the chart's cursor draws now, as its paint writes it down.
std::string CursorText(CGraphWnd& graph)
{
    CRecordingCanvas canvas(graph.GetClientRect().Size());
    graph.Paint(canvas);
    for (const std::string& text : canvas.Texts())
        if (text.find("Cursor: ") != std::string::npos)
            return text;
    return {};
}

CPoint Centre(const CRect& r)
{
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Click(const CDialog& dialog, CPoint at)
{
    screen_test::SendMouseButton(dialog, at, true);
    screen_test::SendMouseButton(dialog, at, false);
}

// A user chooses "Attached Cursor" and clicks into the plot once: that first click puts the
// cursor there, and its text reads with periods ("0.400 ms", not "0,400"). The list of two short
// names needs no scroll bar.
TEST_F(RecorderDialogsScreenTest, DisplayDataTakesTheFirstClickAfterTheCursorChoice)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    Activate(2, 0x606C);
    Record({{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, {5, 5, 6, 6, 7, 7, 8, 8, 9, 9}});
    CDisplayChannelDataDlg dialog;
    dialog.Init(&manager, &world.Model(), &Configuration(), world.Handle(), stack);
    screen_test::CProbe probe;
    screen_test::SScrollBars listBars{true, true};
    int step = 0, rounds = 0;
    CPoint clicked;
    std::string shown, drawn;
    probe.step = [&] {
        const CRasterImage picture = screen.backend->CaptureWindow(dialog);
        if (picture.pixels.empty() || ++rounds < 3)
            return false;
        CGraphWnd& graph = dialog.Graph();
        const CPoint origin = graph.GetWindowRect().TopLeft();
        switch (step)
        {
        case 0:
            listBars = screen_test::ShownScrollBars(dialog, CDisplayChannelDataDlg::IDC_CURVE_LIST);
            Click(dialog, Centre(dialog.GetDlgItem(CDisplayChannelDataDlg::IDC_ATTACHED_CURSOR)->GetWindowRect()));
            step = 1;
            return false;
        case 1:
            if (!dialog.IsDlgButtonChecked(CDisplayChannelDataDlg::IDC_ATTACHED_CURSOR))
                return false;
            // A third into the plot: on the first curve, between two samples.
            clicked = CPoint(graph.GetPlotRect().left + graph.GetPlotRect().Width() / 3, Centre(graph.GetPlotRect()).y);
            Click(dialog, CPoint(origin.x + clicked.x, origin.y + clicked.y));
            step = 2;
            rounds = 0;
            return false;
        default:
        {
            drawn = CursorText(graph);
            const CRect text = graph.GetCursorTextRect();
            shown = ReadChartText(picture, CPoint(origin.x + text.right - 10, origin.y + text.top + 5));
            if (shown != drawn && rounds < 20)
                return false;
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            return true;
        }
        }
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(listBars.horizontal) << "a scroll bar across the list of two short names";
    EXPECT_FALSE(listBars.vertical);
    ASSERT_EQ(step, 2) << "the cursor choice was not taken";
    EXPECT_EQ(drawn.rfind("Attached Cursor: ", 0), 0u) << drawn;
    EXPECT_EQ(drawn.find("Attached Cursor: 0.000 ms; 0.000"), std::string::npos) << "the click was lost: " << drawn;
    const CTransformation map(dialog.Graph().GetExtent(), dialog.Graph().GetPlotRect());
    EXPECT_NE(drawn.find(FormatString("%.3f ms", map.PixelToTime(clicked.x) / 1000.0)), std::string::npos)
        << "the time at the click: " << drawn;
    EXPECT_EQ(shown, drawn) << "what the screen shows";
    EXPECT_NE(shown.find('.'), std::string::npos);
    EXPECT_EQ(shown.find(','), std::string::npos) << shown;
}

// Display Data opens with the keyboard, its focus shown on its first control (Exit). Tab moves on
// from group to group, stopping in a radio group at its checked button, Shift+Tab back; an arrow
// key moves within the group and chooses the radio button it reaches. Each control shows that it
// has the focus (the curve list too): its picture changes when the focus leaves it.
TEST_F(RecorderDialogsScreenTest, DisplayDataTakesTheKeyboardAndTabMovesFromGroupToGroup)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    Activate(2, 0x606C);
    Record({{0, 10, 20, 30}, {5, 6, 7, 8}});
    CDisplayChannelDataDlg dialog;
    dialog.Init(&manager, &world.Model(), &Configuration(), world.Handle(), stack);
    // The X key symbols of Tab and Down, and X's mask of Shift.
    constexpr unsigned long tab = 0xFF09, down = 0xFF54;
    constexpr unsigned shift = 1;
    using D = CDisplayChannelDataDlg;
    struct SStep
    {
        unsigned long key;
        unsigned modifiers;
        int focus; // where the focus is then
    };
    const SStep steps[] = {
        {tab, 0, D::IDC_LINEAR_MODE},         {tab, 0, D::IDC_CURVE_LIST},  {tab, 0, D::IDC_CURSOR_OFF},
        {down, 0, D::IDC_FREE_CURSOR},        {tab, 0, IDOK},               {tab, shift, D::IDC_FREE_CURSOR},
        {tab, shift, D::IDC_CURVE_LIST},      {tab, shift, D::IDC_LINEAR_MODE},
    };
    std::vector<int> focus;          // the focus at the opening and after each key
    std::vector<CRect> places;       // where its control is
    std::vector<CRasterImage> looks; // the window then
    bool keyboard = false;
    int cursor = 0; // the cursor button checked at the end
    size_t next = 0;
    int rounds = 0;
    screen_test::CProbe probe;
    probe.step = [&] {
        CRasterImage picture = screen.backend->CaptureWindow(dialog);
        if (picture.pixels.empty() || ++rounds < 3)
            return false;
        const int now = CWnd::GetFocus() ? static_cast<int>(CWnd::GetFocus()->GetDlgCtrlID()) : 0;
        if (next == 0)
            keyboard = screen_test::HasKeyboard(dialog);
        else if (now != steps[next - 1].focus)
            return false; // the key's move is on its way
        focus.push_back(now);
        places.push_back(CWnd::GetFocus() ? CWnd::GetFocus()->GetWindowRect() : CRect());
        looks.push_back(std::move(picture));
        if (next == std::size(steps))
        {
            cursor = dialog.GetCheckedRadioButton(D::IDC_CURSOR_OFF, D::IDC_ATTACHED_CURSOR);
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            return true;
        }
        screen_test::TypeKey(steps[next].key, steps[next].modifiers);
        ++next;
        return false;
    };
    probe.dialog = &dialog;
    probe.Start(30000);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(keyboard) << "the window opened without the keyboard";
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus[0], IDOK) << "the first control has no focus";
    ASSERT_EQ(focus.size(), std::size(steps) + 1) << "the keys stopped moving the focus after " << focus.size() - 1;
    EXPECT_EQ(cursor, D::IDC_FREE_CURSOR) << "the arrow key did not choose the button it reached";
    // Where the focus left a control by Tab alone, its picture is another one.
    for (size_t i = 0; i + 1 < looks.size(); ++i)
    {
        if (steps[i].key != tab)
            continue;
        const CRect& r = places[i];
        bool differs = false;
        for (LONG y = r.top; y < r.bottom && !differs; ++y)
            for (LONG x = r.left; x < r.right && !differs; ++x)
                differs = looks[i].Pixel(x, y) != looks[i + 1].Pixel(x, y);
        EXPECT_TRUE(differs) << "control " << focus[i] << " does not show that it has the focus";
    }
}

// Made smaller than its template by a window manager (or a tool), the window takes its template's
// size back: its controls never lie over each other.
TEST_F(RecorderDialogsScreenTest, DisplayDataKeepsItsTemplateSize)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    Record({{0, 10, 20, 30}});
    CDisplayChannelDataDlg dialog;
    dialog.Init(&manager, &world.Model(), &Configuration(), world.Handle(), stack);
    screen_test::CProbe probe;
    int rounds = 0;
    bool resized = false;
    CSize minimum, client, server;
    std::vector<std::string> overlaps;
    probe.step = [&] {
        if (screen.backend->CaptureWindow(dialog).pixels.empty() || ++rounds < 3)
            return false;
        if (!resized)
        {
            minimum = dialog.GetMinimumSize();
            screen_test::ResizeFromOutside(dialog, CSize(600, 300));
            resized = true;
            rounds = 0;
            return false;
        }
        client = dialog.GetClientRect().Size();
        server = screen_test::ServerWindowSize(dialog);
        if (rounds < 10)
            return false;
        overlaps = screen_test::OverlappingControls(dialog);
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_TRUE(resized);
    EXPECT_GE(minimum.cx, 804);
    EXPECT_GE(minimum.cy, 418);
    EXPECT_GE(client.cx, minimum.cx);
    EXPECT_GE(client.cy, minimum.cy);
    EXPECT_GE(server.cx, minimum.cx) << "the window on the screen";
    EXPECT_GE(server.cy, minimum.cy);
    for (const std::string& overlap : overlaps)
        ADD_FAILURE() << overlap;
}

// Save As opened three times in one process takes a name typed each time: each chooser has the
// keyboard over the window that had it before, and so has the box that tells where the data went.
// A name without its extension is saved with the chosen filter's.
TEST_F(RecorderDialogsScreenTest, DisplayDataSaveAsTakesATypedNameAtEveryOpening)
{
    ZUNA_ON_SCREEN();
    CTemporaryFolder folder;
    ASSERT_NE(folder.File(""), "/") << "no folder made";
    // The chooser opens in the current folder; the toolkits keep their settings and lists of
    // recent files in the test's folder, not in the user's.
    ASSERT_EQ(chdir(folder.File("").c_str()), 0);
    setenv("HOME", folder.File("").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
    screen_test::CScreenScope screen;
    ASSERT_TRUE(screen.backend->IsAvailable()) << screen.backend->GetUnavailableReason();
    Activate(1, 0x6064);
    Record({{0, 10, 20, 30}});
    CDisplayChannelDataDlg dialog;
    dialog.Init(&manager, &world.Model(), &Configuration(), world.Handle(), stack);
    const char* const names[] = {"first", "second", "third"};
    constexpr unsigned long k_Return = 0xFF0D;
    std::vector<screen_test::SChooserUse> uses;
    screen_test::CProbe probe;
    probe.step = [&] {
        if (screen.backend->CaptureWindow(dialog).pixels.empty())
            return false;
        for (const char* name : names)
        {
            screen_test::CChooserUser user("Save As", {{-1, name, {}}, {-1, "", {{k_Return}}}});
            dialog.SaveRecordedDataAs();
            uses.push_back(user.Result());
        }
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start(300000);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(uses.size(), std::size(names));
    for (size_t i = 0; i < uses.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        ASSERT_EQ(uses[i].turns.size(), 2u) << "a window never had the keyboard";
        EXPECT_TRUE(uses[i].turns[0].hadKeyboard) << "the chooser";
        EXPECT_TRUE(uses[i].turns[1].hadKeyboard) << "the box after it";
        EXPECT_FALSE(uses[i].closedByUser);
        EXPECT_FALSE(CTemporaryFolder::ReadBytes(folder.File(std::string(names[i]) + ".rda")).empty());
    }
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
