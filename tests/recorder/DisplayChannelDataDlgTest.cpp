// The "Display Data" window on the scripted backend, opened by the recorder manager in front of
// the simulated ZUNA2: what it reads and draws, the curve list, the cursor and display modes,
// the context menu with loading and saving, the hidden recorder buttons and the layout.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "RecorderDialogWorld.h"
#include "TemporaryFolder.h"
#include "platform/ui/RecordingCanvas.h"
#include "recorder/DisplayChannelDataDlg.h"
#include "recorder/SetupScaleDlg.h"

namespace DisplayChannelDataDlgTestLocal
{
namespace
{

namespace
{
using Dlg = CDisplayChannelDataDlg;
using Menu = CDisplayChannelDataContextMenu;

// Spreads count values evenly and hits both ends exactly; integer division cuts off the fraction
// in between. Ramp(3, 1, 3) gives 1, 2, 3. The count must be at least 2, as count - 1 is the
// divisor.
std::vector<SHORT> Ramp(int count, int from, int to)
{
    std::vector<SHORT> values;
    for (int i = 0; i < count; ++i)
        values.push_back(static_cast<SHORT>(from + (to - from) * i / (count - 1)));
    return values;
}

// The maximum comes first in the pair, so {55, -5} is an axis from -5 to 55. Axis 1 is the left
// one and axis 2 the right one.
std::pair<double, double> Scale(const CGraphWnd& graph, int axis)
{
    double maximum = 0, minimum = 0;
    graph.GetScale(maximum, minimum, axis);
    return {maximum, minimum};
}

// Tests are written as a script: clicks, menu answers and checks are queued on the backend, and
// Show() then opens the window and works through them in order. Code placed directly in a test
// body before Show() therefore runs ahead of all queued steps, and results such as message boxes
// and menus can be checked only after Show() has returned. Variables that a queued action captures
// by reference must live until then.
class DisplayDataTest : public rectest::RecorderDialogTest
{
protected:
    // Runs the window through the manager; the actions see it open.
    BOOL Show() { return manager.ShowChannelDataDlg(world.Handle(), stack, nullptr); }
    // The action is copied into the queued step, so the caller may pass a temporary lambda. The
    // cast fails the test when some other dialog is in front, for example the scale setup, and the
    // action is then skipped.
    void OnWindow(std::function<void(Dlg&)> action)
    {
        scope.backend->Do([action](CDialog& d) {
            auto* dialog = dynamic_cast<Dlg*>(&d);
            ASSERT_NE(dialog, nullptr) << "the open dialog is " << d.GetWindowText();
            action(*dialog);
        });
    }
    // Queues the click that ends the window, so it belongs after the other steps of the script and
    // before Show().
    void Exit()
    {
        scope.backend->Click(IDOK);
    }
};

TEST_F(DisplayDataTest, OpeningReadsTheRecordingAndScalesEachAxisToItsValues)
{
    // The expected scale leaves a tenth of the value range free at each end: 0 to 50 gives 55 and
    // -5, and -5 to 15 gives 17 and -7. A flat curve has no range, so 3 gets one unit on each
    // side, 4 and 2. The axis without a curve is expected at 1200 and -1200.
    struct
    {
        std::vector<SHORT> values;
        bool right;
        std::pair<double, double> used;   // scale of the channel's axis
        std::pair<double, double> unused; // of the other one
    } cases[] = {
        {Ramp(50, 0, 50), true, {55, -5}, {1200, -1200}},
        {Ramp(50, -5, 15), false, {17, -7}, {1200, -1200}},
        {std::vector<SHORT>(50, 3), false, {4, 2}, {1200, -1200}}, // a flat curve
    };
    for (const auto& c : cases)
    {
        rectest::CScriptedScope caseScope;
        Activate(1, 0x6064);
        // The same manager serves all passes of the loop, so the side is set explicitly both ways
        // and does not depend on what the case before left.
        if (c.right)
            Configuration().GetChannel(0)->SetRightScale();
        else
            Configuration().GetChannel(0)->SetLeftScale();
        Record({c.values});
        // Cleared once the recording is in place, so an access to 0x201B found after Show() comes
        // from opening the window.
        world.Objects().ClearJournal();
        OnWindow([&](Dlg& dialog) {
            const CGraphWnd& graph = dialog.Graph();
            EXPECT_EQ(Scale(graph, c.right ? 2 : 1), c.used) << c.values.front();
            EXPECT_EQ(Scale(graph, c.right ? 1 : 2), c.unused) << c.values.front();
            DWORD end = 0, start = 0;
            std::string unit;
            graph.GetTimeRange(&end, &start, &unit);
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, 5000u); // the last sample at 4900 µs and one period
            EXPECT_EQ(unit, "\xB5s");
            ASSERT_EQ(graph.GetCurves().size(), 1u);
            EXPECT_EQ(graph.GetCurves()[0]->GetSamples().size(), 50u);
            auto* list = dialog.GetControl<CListCtrl>(Dlg::IDC_CURVE_LIST);
            ASSERT_EQ(list->GetItemCount(), 1);
            EXPECT_EQ(list->GetItemText(0, 0), "0x6064-00");
            EXPECT_TRUE(list->GetCheck(0));
            EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0);
        });
        caseScope.backend->Click(IDOK);
        EXPECT_TRUE(Show());
        EXPECT_TRUE(Accessed(0x201B)) << "the buffer was not read";
        EXPECT_TRUE(caseScope.backend->MessageBoxes().empty());
    }
}

TEST_F(DisplayDataTest, ChecksHideCurvesWithoutRescalingAndTheAttachedCursorFindsAShownOne)
{
    Activate(1, 0x6064);
    Activate(2, 0x6077);
    Record({Ramp(20, 0, 10), Ramp(20, 5, 8)});
    // Filled by the first action and compared in a later one, so it has to be captured by
    // reference.
    std::pair<double, double> scale;
    OnWindow([&](Dlg& dialog) {
        // Far from what values between 0 and 10 would give, so a rescale caused by the check box
        // would show.
        dialog.Graph().SetScale(100, -100, 1);
        scale = Scale(dialog.Graph(), 1);
    });
    scope.backend->ToggleListCheck(Dlg::IDC_CURVE_LIST, 0);
    OnWindow([&](Dlg& dialog) {
        EXPECT_FALSE(dialog.Graph().GetCurves()[0]->IsVisible());
        EXPECT_TRUE(dialog.Graph().GetCurves()[1]->IsVisible());
        // Hiding a curve is noted in the recorded data as well as in the graph, and both have to
        // agree.
        EXPECT_EQ(dialog.RecordedData().GetChannel(0)->GetVisible(), 0);
        EXPECT_EQ(Scale(dialog.Graph(), 1), scale);
        EXPECT_EQ(dialog.GetControl<CListCtrl>(Dlg::IDC_CURVE_LIST)->GetNextItem(-1, LVNI_SELECTED), 0);
    });
    // The selected curve is hidden: the cursor attaches to the first shown one instead.
    scope.backend->Click(Dlg::IDC_ATTACHED_CURSOR);
    OnWindow([&](Dlg& dialog) {
        EXPECT_EQ(dialog.GetControl<CListCtrl>(Dlg::IDC_CURVE_LIST)->GetNextItem(-1, LVNI_SELECTED), 1);
        EXPECT_EQ(dialog.Graph().GetCursor().GetCurve(), dialog.Graph().GetCurves()[1].get());
    });
    // This hides the last shown curve, which leaves the cursor nothing to attach to.
    scope.backend->ToggleListCheck(Dlg::IDC_CURVE_LIST, 1);
    OnWindow([&](Dlg& dialog) { EXPECT_FALSE(dialog.Graph().GetCursor().IsShown()); });
    Exit();
    EXPECT_TRUE(Show());
    // One box for the whole script: hiding the first curve while the second was still shown must
    // not raise it.
    ASSERT_EQ(scope.backend->MessageBoxes().size(), 1u);
    EXPECT_EQ(scope.backend->MessageBoxes()[0].text, "No visible curve!");
    EXPECT_EQ(scope.backend->MessageBoxes()[0].caption, "Data Recorder");
    EXPECT_EQ(scope.backend->MessageBoxes()[0].type, MB_OK | MB_ICONINFORMATION);
}

TEST_F(DisplayDataTest, SampleAndHoldStepsEveryCurveAndIsKeptInTheData)
{
    Activate(1, 0x6064);
    Activate(2, 0x6077);
    Record({Ramp(4, 0, 3), Ramp(4, 0, 3)});
    scope.backend->Click(Dlg::IDC_SAMPLE_AND_HOLD);
    OnWindow([](Dlg& dialog) {
        // Mode 1 is sample and hold, 0 is linear. The window has one mode, but it is stored in
        // each curve of the graph and each channel of the data, so both places are checked for
        // both channels.
        EXPECT_EQ(dialog.GetDisplayMode(), 1);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_TRUE(dialog.Graph().GetCurves()[size_t(c)]->GetStepMode()) << c;
            EXPECT_EQ(dialog.RecordedData().GetChannel(c)->GetDisplayMode(), 1) << c;
        }
    });
    scope.backend->Click(Dlg::IDC_LINEAR_MODE);
    OnWindow([](Dlg& dialog) { EXPECT_FALSE(dialog.Graph().GetCurves()[0]->GetStepMode()); });
    Exit();
    EXPECT_TRUE(Show());
}

TEST_F(DisplayDataTest, AutoScaleOffKeepsTheScalesAndOnRescalesAtOnce)
{
    Activate(1, 0x6064);
    Record({Ramp(50, 0, 50)});
    const CPoint inGraph(100, 100);
    // The answer is queued before the right click, because the menu asks for it while that click
    // is still being handled.
    scope.backend->AnswerMenu(Menu::ID_AUTO_SCALE); // off
    scope.backend->ContextMenu(Dlg::IDC_GRAPH, inGraph);
    // Setup Scale is offered now; "abc" is refused there and keeps the focus.
    scope.backend->AnswerMenu(Menu::ID_SETUP_SCALE_VALUES);
    scope.backend->ContextMenu(Dlg::IDC_GRAPH, inGraph);
    scope.backend->Type(CSetupScaleDlg::IDC_LEFT_MAX, "abc");
    scope.backend->PressEnter();
    // Goes to the backend directly: the scale setup is in front at this point, and OnWindow()
    // accepts just the display window.
    scope.backend->Do([](CDialog& d) {
        EXPECT_EQ(d.GetTemplate().id, CSetupScaleDlg::IDD);
        EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(CSetupScaleDlg::IDC_LEFT_MAX));
    });
    scope.backend->Type(CSetupScaleDlg::IDC_LEFT_MAX, "500");
    scope.backend->PressEnter();
    // Hiding the curve and showing it again ends with the same curves on screen, and the typed
    // maximum of 500 must survive both steps.
    scope.backend->ToggleListCheck(Dlg::IDC_CURVE_LIST, 0);
    scope.backend->ToggleListCheck(Dlg::IDC_CURVE_LIST, 0);
    OnWindow([](Dlg& dialog) {
        EXPECT_FALSE(dialog.IsAutoScale());
        EXPECT_EQ(Scale(dialog.Graph(), 1).first, 500);
    });
    scope.backend->AnswerMenu(Menu::ID_AUTO_SCALE); // on again
    scope.backend->ContextMenu(Dlg::IDC_GRAPH, inGraph);
    // The values 0 to 50 with a tenth of their range added at each end, which replaces the typed
    // 500 without any further step.
    OnWindow([](Dlg& dialog) { EXPECT_EQ(Scale(dialog.Graph(), 1), std::make_pair(55.0, -5.0)); });
    Exit();
    EXPECT_TRUE(Show());

    // One entry for each right click, holding the flags as they were when that menu opened. The
    // first still shows auto scale checked, though its answer switched it off.
    const std::vector<CScriptedUiBackend::SMenu> menus = scope.backend->Menus();
    ASSERT_EQ(menus.size(), 3u);
    const auto flagsOf = [](const CScriptedUiBackend::SMenu& menu, UINT id) {
        for (const CMenu::SItem& item : menu.items)
            if (item.id == id)
                return item.flags;
        // A missing item must not look like a plain one. MF_STRING is 0, so returning 0 here would
        // let the checks for an unchecked or enabled item pass.
        return ~0u;
    };
    EXPECT_EQ(flagsOf(menus[0], Menu::ID_AUTO_SCALE), MF_CHECKED);
    EXPECT_EQ(flagsOf(menus[0], Menu::ID_SETUP_SCALE_VALUES), MF_GRAYED);
    EXPECT_EQ(flagsOf(menus[1], Menu::ID_AUTO_SCALE), MF_STRING); // 1035 unchecked
    EXPECT_EQ(flagsOf(menus[1], Menu::ID_SETUP_SCALE_VALUES), MF_STRING); // 1036 enabled
    EXPECT_EQ(scope.BoxTexts(), std::vector<std::string>{"Please enter a number."});
}

TEST_F(DisplayDataTest, ARightClickIntoAZoomedChartOpensNoMenu)
{
    Activate(1, 0x6064);
    Record({Ramp(50, 0, 50)});
    // The size the graph has in the window's opening layout: 621 - 15 by 367 - 15.
    CRecordingCanvas screen(CSize(606, 352));
    const auto paint = [&](Dlg& dialog) { dialog.Graph().Paint(screen); };
    OnWindow(paint); // as a screen does: the chart knows its plot only once drawn
    // A drag with the left button held, from (150, 80) to (300, 200), marks the part to zoom into.
    // The chart is painted again before the button is released.
    scope.backend->Mouse(Dlg::IDC_GRAPH, WM_LBUTTONDOWN, CPoint(150, 80), MK_LBUTTON);
    scope.backend->Mouse(Dlg::IDC_GRAPH, WM_MOUSEMOVE, CPoint(300, 200), MK_LBUTTON);
    OnWindow(paint);
    scope.backend->Mouse(Dlg::IDC_GRAPH, WM_LBUTTONUP, CPoint(300, 200));
    // Copied out of the window while it is open and checked after Show(), so that a missing menu
    // cannot be put down to a zoom that did not happen.
    bool zoomed = false;
    OnWindow([&](Dlg& dialog) { zoomed = dialog.Graph().IsZoomed(); });
    scope.backend->ContextMenu(Dlg::IDC_GRAPH, CPoint(200, 150));
    scope.backend->ContextMenu(Dlg::IDC_CURVE_LIST, CPoint(5, 5)); // outside the chart it opens
    Exit();
    EXPECT_TRUE(Show());
    EXPECT_TRUE(zoomed);
    // Two right clicks but one menu, so the click into the zoomed chart added none.
    EXPECT_EQ(scope.backend->Menus().size(), 1u);
}

TEST_F(DisplayDataTest, SaveAsWritesByTheChosenFilterAndSaysWhetherItWorked)
{
    CTemporaryFolder folder;
    ASSERT_EQ(::mkdir(folder.File("records").c_str(), 0777), 0);
    // A file that may not be replaced, though its folder may be written: nobody may write it.
    ASSERT_TRUE(CTemporaryFolder::WriteBytes(folder.File("kept.csv"), {'x'}));
    ASSERT_EQ(::chmod(folder.File("kept.csv").c_str(), 0444), 0);
    const std::string failed = "RecordedData could not be saved!\n";
    struct
    {
        // Counts from 1 in the order of the filter list. The filter decides the format, not the
        // extension in the name: "b.txt" with filter 2 becomes CSV, and "c.csv" with filter 3
        // becomes ASCII.
        int filter;
        const char* name;
        std::string message;
        UINT type;
        const char* head;    // the file's first bytes
        const char* written; // the file, when the name had no extension
    } cases[] = {
        {1, "a.rda", "RecordedData saved to Binary File", MB_OK | MB_ICONINFORMATION, "\x13rdaFileVersion_1.00", nullptr},
        {2, "b.txt", "RecordedData saved to CSV File", MB_OK | MB_ICONINFORMATION, "Time;0x6064-00;\r\n", nullptr},
        {3, "c.csv", "RecordedData saved to ASCII File", MB_OK | MB_ICONINFORMATION, "Time\t0x6064-00\t\r\n", nullptr},
        {4, "d.bmp", "RecordedData saved to Bitmap File", MB_OK | MB_ICONINFORMATION, "BM", nullptr},
        // A failure says why.
        {2, "missing/e.csv", failed + "The folder of \"" + folder.File("missing/e.csv") + "\" does not exist.",
         MB_OK | MB_ICONERROR, nullptr, nullptr},
        // A name that a chooser completed into a folder.
        {2, "records/", failed + "\"" + folder.File("records/") + "\" is a folder.", MB_OK | MB_ICONERROR, nullptr, nullptr},
        {2, "kept.csv", failed + "\"" + folder.File("kept.csv") + "\" may not be written.", MB_OK | MB_ICONERROR, "x",
         nullptr},
        // A name without an extension takes the chosen filter's.
        {2, "rec1", "RecordedData saved to CSV File", MB_OK | MB_ICONINFORMATION, "Time;0x6064-00;\r\n", "rec1.csv"},
        {4, "picture", "RecordedData saved to Bitmap File", MB_OK | MB_ICONINFORMATION, "BM", "picture.bmp"},
    };
    Activate(1, 0x6064);
    Record({Ramp(3, 1, 3)});
    // All saves run in one window, one after the other. Each needs its menu answer and its file
    // name queued before the right click that uses them.
    for (const auto& c : cases)
    {
        scope.backend->AnswerMenu(Menu::ID_SAVE_RECORDED_DATA);
        scope.backend->AnswerFileDialog(folder.File(c.name), c.filter);
        scope.backend->ContextMenu(Dlg::IDC_GRAPH, CPoint(100, 100));
    }
    Exit();
    EXPECT_TRUE(Show());

    const std::vector<CFileDialogRequest> requests = scope.backend->FileDialogs();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_FALSE(requests[0].open);
    EXPECT_TRUE(requests[0].overwritePrompt);
    EXPECT_EQ(requests[0].defaultExtension, "");
    // The chosen filter supplies a missing extension: "rec1" becomes rec1.csv with filter 2, and
    // "picture" becomes picture.bmp with filter 4.
    EXPECT_TRUE(requests[0].filterExtension);
    EXPECT_EQ(requests[0].fileName, "RecordedData") << "the name offered";
    EXPECT_EQ(requests[0].filter, "RecordedData Files (*.rda)|*.rda|CSV Files (*.csv)|*.csv|ASCII Files (*.txt)|*.txt|"
                                  "Windows Bitmap (*.bmp)|*.bmp||");
    const auto boxes = scope.backend->MessageBoxes();
    // A save gives exactly one box whether it worked or not, which is what lets the loop pair box
    // i with case i.
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ(boxes[i].text, c.message) << c.name;
        EXPECT_EQ(boxes[i].type, c.type) << c.name;
        EXPECT_EQ(boxes[i].caption, "Data Recorder");
        if (c.written)
        {
            // ReadBytes() gives nothing for a file that does not exist, so an empty result means
            // that the bare name was not written.
            EXPECT_TRUE(CTemporaryFolder::ReadBytes(folder.File(c.name)).empty()) << c.name << " without extension";
        }
        const std::vector<BYTE> bytes = CTemporaryFolder::ReadBytes(folder.File(c.written ? c.written : c.name));
        // These cases must leave no file behind. They also have to stop here, since a std::string
        // cannot be built from a null pointer.
        if (!c.head)
        {
            EXPECT_TRUE(bytes.empty()) << c.name;
            continue;
        }
        const std::string head(c.head);
        // Fatal, because the comparison below would read past the end of a shorter file.
        ASSERT_GE(bytes.size(), head.size()) << c.name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(head.size())), head) << c.name;
    }
}

TEST_F(DisplayDataTest, LoadingReplacesTheDataOnlyWithAWholeFileOfThisVersion)
{
    CTemporaryFolder folder;
    // A file of two channels, written by the data object itself.
    CRecordedData saved;
    for (const char* name : {"Position", "Velocity"})
    {
        const int c = saved.AddChannel(name, 2, "\xB5s", 1, 1, 1);
        const SHORT value = 7;
        saved.AddRawData(c, reinterpret_cast<const BYTE*>(&value), 2, 100);
    }
    ASSERT_TRUE(saved.WriteRdaFile(folder.File("good.rda")));
    std::vector<BYTE> bytes = CTemporaryFolder::ReadBytes(folder.File("good.rda"));
    {
        CFile file;
        ASSERT_TRUE(file.Open(folder.File("short.rda"), CFile::modeCreate | CFile::modeWrite));
        // Cuts off the last three bytes. The version text at the start is intact, so the loss has
        // to be noticed further on in the file.
        file.Write(bytes.data(), UINT(bytes.size() - 3));
        // Byte 0 is the length of the version text, 19, so byte 1 is its first letter.
        bytes[1] = 'R'; // "RdaFileVersion_1.00"
        ASSERT_TRUE(file.Open(folder.File("old.rda"), CFile::modeCreate | CFile::modeWrite));
        file.Write(bytes.data(), UINT(bytes.size()));
    }
    Activate(1, 0x6064);
    Record({Ramp(3, 1, 3)});
    const auto load = [&](const std::string& name) {
        scope.backend->AnswerMenu(Menu::ID_LOAD_RECORDED_DATA);
        scope.backend->AnswerFileDialog(folder.File(name));
        scope.backend->ContextMenu(Dlg::IDC_GRAPH, CPoint(100, 100));
    };
    // Returns the names in the curve list and checks on the way that the graph holds as many
    // curves as the list has rows.
    const auto curves = [](Dlg& dialog) {
        std::vector<std::string> names;
        auto* list = dialog.GetControl<CListCtrl>(Dlg::IDC_CURVE_LIST);
        for (int i = 0; i < list->GetItemCount(); ++i)
            names.push_back(list->GetItemText(i, 0));
        EXPECT_EQ(int(dialog.Graph().GetCurves().size()), list->GetItemCount());
        return names;
    };
    for (const char* name : {"short.rda", "old.rda", "none.rda"})
    {
        load(name);
        OnWindow([&](Dlg& dialog) { EXPECT_EQ(curves(dialog), std::vector<std::string>{"0x6064-00"}) << name; });
    }
    // Loaded after three refusals, so this also shows that a failed load does not stand in the way
    // of a later one.
    load("good.rda");
    OnWindow([&](Dlg& dialog) {
        EXPECT_EQ(curves(dialog), (std::vector<std::string>{"Position", "Velocity"}));
        // The display mode radio stays as chosen and is applied to the loaded channels.
        EXPECT_EQ(dialog.RecordedData().GetChannel(1)->GetDisplayMode(), 0);
    });
    Exit();
    EXPECT_TRUE(Show());
    // Three files were refused but two messages are expected: the first for the shortened file,
    // the second for the old version. The file that does not exist adds none.
    EXPECT_EQ(scope.BoxTexts(), (std::vector<std::string>{"File could not be loaded!", "File Version is too old!"}));
    EXPECT_EQ(scope.backend->MessageBoxes()[0].type, MB_OK | MB_ICONERROR);
    const CFileDialogRequest request = scope.backend->FileDialogs()[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.defaultExtension, "rda");
    EXPECT_EQ(request.filter, "RecordedData Files (*.rda)|*.rda||");
}

TEST_F(DisplayDataTest, TheHiddenRecorderButtonsFollowTheAcquisitionModeAndRunTheRecorder)
{
    Activate(1, 0x6064);
    Record({Ramp(3, 1, 3)});
    // In mode 1 the buttons follow the recorder: Start while it is stopped, Stop and Force Trigger
    // while it runs. In mode 0 Stop is enabled although the recorder is stopped, and the other two
    // are not.
    struct
    {
        int mode;
        bool running;
        bool start, stop, force;
    } cases[] = {
        {1, false, true, false, false},
        {1, true, false, true, true},
        {0, false, false, true, false},
    };
    // c is captured by value because these actions run later, inside Show(), when the loop is
    // over.
    for (const auto& c : cases)
        OnWindow([&, c](Dlg& dialog) {
            Configuration().SetAcquisitionMode(c.mode);
            world.Objects().SetUnsigned(0x2017, 0, c.running ? 1 : 0);
            dialog.UpdateButtons();
            EXPECT_EQ(dialog.GetDlgItem(Dlg::IDC_START)->IsWindowEnabled(), c.start) << c.mode << c.running;
            EXPECT_EQ(dialog.GetDlgItem(Dlg::IDC_STOP)->IsWindowEnabled(), c.stop) << c.mode << c.running;
            EXPECT_EQ(dialog.GetDlgItem(Dlg::IDC_FORCE_TRIGGER)->IsWindowEnabled(), c.force) << c.mode << c.running;
            EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_START)->IsWindowVisible());
        });
    OnWindow([&](Dlg& dialog) {
        // The last case left mode 0, in which Start is disabled. Mode 1 with a stopped recorder,
        // followed by UpdateButtons(), enables it for the click.
        Configuration().SetAcquisitionMode(1);
        Configuration().GetChannel(0)->SetActive(TRUE); // as the configuration dialog leaves it
        world.Objects().SetUnsigned(0x2017, 0, 0);
        dialog.UpdateButtons();
    });
    scope.backend->Click(Dlg::IDC_START);
    OnWindow([&](Dlg& dialog) {
        // Bit 0 of 0x2017 tells whether the recorder runs, and a missing object counts as stopped.
        // The test does not call UpdateButtons() after the click, so the window has to refresh its
        // buttons itself.
        EXPECT_EQ(world.Objects().GetUnsigned(0x2017, 0).value_or(0) & 1, 1u) << "the recorder does not run";
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_START)->IsWindowEnabled());
    });
    // Update Display reads the new recording.
    OnWindow([&](Dlg&) { Record({Ramp(5, 0, 4)}); });
    // The new recording is placed by a queued action because a direct call would run before Show()
    // and replace the first one before the window had read it. The curve grows from 3 samples to
    // 5.
    scope.backend->Click(Dlg::IDC_UPDATE_DISPLAY);
    OnWindow([](Dlg& dialog) { EXPECT_EQ(dialog.Graph().GetCurves()[0]->GetSamples().size(), 5u); });
    Exit();
    EXPECT_TRUE(Show());
}

TEST_F(DisplayDataTest, TheLayoutFollowsTheSizeAndKeepsTheControlsApart)
{
    Activate(1, 0x6064);
    Record({Ramp(3, 1, 3)});
    const auto check = [](Dlg& dialog, int cx, int cy) {
        const CRect exit = dialog.GetDlgItem(IDOK)->GetWindowRect();
        // Exit is 75 by 26 and keeps 15 from the right and bottom edges at any size.
        EXPECT_EQ(exit, CRect(cx - 90, cy - 41, cx - 15, cy - 15));
        const CRect group = dialog.GetDlgItem(Dlg::IDC_DISPLAY_MODE_GROUP)->GetWindowRect();
        EXPECT_EQ(group.right, cx - 15);
        const CRect start = dialog.GetDlgItem(Dlg::IDC_START)->GetWindowRect();
        // The graph ends 10 left of the mode group and 10 above the Start button, which is hidden
        // but still sets that edge. At 804 by 418 the right side is 621, so the group starts at
        // 631.
        EXPECT_EQ(dialog.Graph().GetWindowRect(), CRect(15, 15, 15 + group.left - 25, 15 + start.top - 25));
        EXPECT_EQ(dialog.GetDlgItem(Dlg::IDC_CURVE_LIST)->GetWindowRect().Height(), 96);
        rectest::ExpectShownControlsApart(dialog);
    };
    OnWindow([&](Dlg& dialog) {
        EXPECT_EQ(dialog.GetClientRect(), CRect(0, 0, 804, 418));
        EXPECT_EQ(dialog.Graph().GetWindowRect(), CRect(15, 15, 621, 367));
        check(dialog, 804, 418);
        // The layout is checked directly after the move, so it has to be done during the resize
        // itself.
        dialog.MoveWindow(CRect(0, 0, 1200, 700));
        check(dialog, 1200, 700);
    });
    Exit();
    EXPECT_TRUE(Show());
}

TEST_F(DisplayDataTest, WithoutAScreenTheWindowIsNotShownAndNothingIsRead)
{
    Activate(1, 0x6064);
    // Activating the channel writes to the drive, so the journal is cleared before the attempt
    // that must leave it empty.
    world.Objects().ClearJournal();
    SetUiBackend(std::make_shared<CNoDisplayBackend>());
    EXPECT_FALSE(Show());
    EXPECT_TRUE(world.Objects().Journal().empty());
    // Puts the scripted backend back, as the second half of the test needs its queue and its log.
    SetUiBackend(scope.backend);
    // Closed by its close box, a shown window still counts.
    scope.backend->CloseWindow();
    // The result tells whether the window was shown, not which way it was closed.
    EXPECT_TRUE(Show());
    // The first entry is this second opening, as the refused one went to the other backend.
    EXPECT_EQ(scope.backend->Log().front(), "open Display Data");
}
} // namespace

}  // namespace
}  // namespace DisplayChannelDataDlgTestLocal
