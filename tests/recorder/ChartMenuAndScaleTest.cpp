/*
 * Drives the chart's context menu and the Setup Scale dialog through a scripted backend, so no
 * screen or user is needed. A test first queues picks, typed texts, keys and checks, then makes
 * the blocking call that uses them up, and afterwards reads what the backend recorded and what the
 * dialog or chart holds. Some menu tests build or show the menu on a host that was never opened.
 * The last test runs the whole path: right click, menu, nested dialog, and back to the chart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/MessageService.h"
#include "platform/ui/ScriptedUiBackend.h"
#include "recorder/DisplayChannelDataContextMenu.h"
#include "recorder/GraphWnd.h"
#include "recorder/SetupScaleDlg.h"

namespace ChartMenuAndScaleTestLocal
{
namespace
{

namespace
{
using Menu = CDisplayChannelDataContextMenu;

// Installs a fresh scripted backend for one scope, so the menus and message boxes counted there
// belong to one case only.
class CBackendScope
{
public:
    // Members are initialized in the order of their declaration, so the backend exists before the
    // second initializer installs it and keeps the one that was in force.
    CBackendScope() : backend(std::make_shared<CScriptedUiBackend>(SystemClock(), 200)), m_previous(SetUiBackend(backend))
    {
        // The handler in force is taken out for the life of the scope and kept for the destructor;
        // the tests then find the message boxes in the backend's own list.
        m_previousHandler = SetMessageBoxHandler(nullptr);
    }
    // Puts both back even when an ASSERT leaves the test early, so later tests find the backend
    // and handler they started with.
    ~CBackendScope()
    {
        SetMessageBoxHandler(m_previousHandler);
        SetUiBackend(m_previous);
    }
    // Must stay declared above m_previous, whose initializer passes this pointer on.
    std::shared_ptr<CScriptedUiBackend> backend;

private:
    std::shared_ptr<IUiBackend> m_previous;
    MessageBoxHandler m_previousHandler;
};

// Stands in for the Display Data dialog: the chart as its child, the menu's commands recorded;
// Setup Scale runs for real on the chart.
const SDialogTemplate hostTemplate = {1026, "Display Data", 536, 257, DS_RESIZABLE, {}};
class CChartHostDlg : public CDialog, public IDisplayChannelDataMenuTarget
{
public:
    // The menu gets its target here and not in OnInitDialog, because several tests use the menu
    // without ever running DoModal.
    CChartHostDlg() : CDialog(hostTemplate) { m_menu.SetDialog(this); }

    // Runs only once the dialog opens, so the chart has these values only in tests that call
    // DoModal. The left axis is shown and the right one is not, which later decides which edits of
    // Setup Scale are enabled.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_graph.CreateChild(this, 1300, CRect(15, 15, 621, 367), "Graph");
        m_graph.SetAxes("", TRUE, "", FALSE);
        m_graph.SetScale(10, -10, 1);
        // A third has no finite decimal form, so a trip through the dialog's text changes it and
        // shows whether the value was written back.
        m_graph.SetScale(1.0 / 3.0, -2.5, 2);
        m_graph.SetTimeRange(5000, 0, "\xB5s");
        return TRUE;
    }

    BOOL IsAutoScale() const override { return autoScale; }
    void LoadRecordedData() override { calls.push_back("load"); }
    void SaveRecordedDataAs() override { calls.push_back("save"); }
    // Records the state that was asked for and not just the call, so a test sees that the menu
    // passes the opposite of the current state.
    void SetAutoScale(BOOL on) override
    {
        calls.push_back(on ? "auto on" : "auto off");
        autoScale = on;
    }
    // The call is recorded before the nested modal dialog opens. The result is dropped, so OK and
    // Cancel leave the same record and only the chart tells them apart.
    void SetupScaleValues() override
    {
        calls.push_back("setup");
        EditGraphScaleValues(m_graph, this);
    }

    BOOL autoScale = TRUE;
    std::vector<std::string> calls;
    CGraphWnd m_graph;
    Menu m_menu;

protected:
    // Takes only the context menu message and unpacks the screen point from its LPARAM; everything
    // else goes to the base class, which the dialog needs to work at all.
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message != WM_CONTEXTMENU)
            return CDialog::OnWndMsg(message, w, l, result);
        m_menu.ShowMenu(this, PointFromLParam(l));
        return TRUE;
    }
};

// Reduces a menu to pairs that compare in one step, order included. Texts are left out and checked
// separately.
std::vector<std::pair<UINT, UINT>> IdsAndFlags(const CMenu& menu)
{
    std::vector<std::pair<UINT, UINT>> items;
    for (const CMenu::SItem& item : menu.Items())
        items.emplace_back(item.id, item.flags);
    return items;
}
} // namespace

TEST(ChartContextMenu, ItsPopupFollowsTheAutomaticScaling)
{
    struct
    {
        BOOL autoScale;
        UINT autoFlags;
        UINT setupFlags;
    } cases[] = {
        {TRUE, MF_CHECKED, MF_GRAYED},
        {FALSE, MF_STRING, MF_STRING}, // 1035 unchecked, 1036 enabled
    };
    for (const auto& c : cases)
    {
        CChartHostDlg host;
        host.autoScale = c.autoScale;
        host.m_menu.BuildMenu();
        ASSERT_EQ(host.m_menu.GetMenuItemCount(), 1);
        EXPECT_EQ(host.m_menu.Items()[0].text, "DisplayDataChannelContextMenu");
        const CMenu* popup = host.m_menu.GetSubMenu(0);
        ASSERT_NE(popup, nullptr);
        // The separator counts as an item with id 0, so the popup has five entries although only
        // four can be picked.
        const std::vector<std::pair<UINT, UINT>> expected = {
            {Menu::ID_LOAD_RECORDED_DATA, MF_STRING},
            {Menu::ID_SAVE_RECORDED_DATA, MF_STRING},
            {0, MF_SEPARATOR},
            {Menu::ID_AUTO_SCALE, c.autoFlags},
            {Menu::ID_SETUP_SCALE_VALUES, c.setupFlags},
        };
        EXPECT_EQ(IdsAndFlags(*popup), expected) << "auto scale " << c.autoScale;
        // In menu text a doubled ampersand shows as one; a single one would underline the next
        // character.
        EXPECT_EQ(popup->Items()[1].text, "Save && Export Recorded Data");

        host.m_menu.BuildMenu(); // built again, not appended to
        EXPECT_EQ(host.m_menu.GetMenuItemCount(), 1);
    }
}

TEST(ChartContextMenu, EachPickReachesTheDialogAndADismissalNothing)
{
    // Each row gives the state before, the id the backend answers with, and the complete list of
    // calls expected. An empty list means that no method of the target was reached.
    struct
    {
        BOOL autoScale;
        UINT picked;
        std::vector<std::string> calls;
    } cases[] = {
        {TRUE, Menu::ID_LOAD_RECORDED_DATA, {"load"}},
        {TRUE, Menu::ID_SAVE_RECORDED_DATA, {"save"}},
        {TRUE, Menu::ID_AUTO_SCALE, {"auto off"}},
        {FALSE, Menu::ID_AUTO_SCALE, {"auto on"}},
        {TRUE, Menu::ID_SETUP_SCALE_VALUES, {}}, // grayed: never picked
        {TRUE, 0, {}},                           // dismissed
        {FALSE, 1037, {}},                       // not on the menu
    };
    for (const auto& c : cases)
    {
        CBackendScope scope;
        // Has to be queued before ShowMenu, which takes the answer while it tracks the popup.
        scope.backend->AnswerMenu(c.picked);
        CChartHostDlg host;
        host.autoScale = c.autoScale;
        host.m_menu.ShowMenu(nullptr, CPoint(100, 50));
        EXPECT_EQ(host.calls, c.calls) << "picked " << c.picked;
        // Holds for the rows without calls too: the menu was shown once and only the answer led
        // nowhere.
        ASSERT_EQ(scope.backend->Menus().size(), 1u);
        EXPECT_EQ(scope.backend->Menus()[0].point, CPoint(100, 50));
        EXPECT_EQ(scope.backend->Menus()[0].items.size(), 5u); // the popup is tracked, not the top menu
    }
}

TEST(ChartContextMenu, WithoutADialogNothingIsShown)
{
    CBackendScope scope;
    // With a real command waiting as the answer, an empty list of menus below shows that tracking
    // was never started.
    scope.backend->AnswerMenu(Menu::ID_LOAD_RECORDED_DATA);
    Menu menu;
    menu.ShowMenu(nullptr, CPoint(0, 0));
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
    EXPECT_TRUE(scope.backend->Menus().empty());
    // Passes if it merely returns, since there is no target whose calls could be checked.
    menu.OnMenuCommand(Menu::ID_AUTO_SCALE); // no dialog to reach
}

TEST(SetupScaleDialog, ARefusedEditKeepsTheFocusUntilItParses)
{
    // The numbers fail at their limits: 1e999 is beyond the range of a double, and 4294967296 is
    // 2^32, one more than a DWORD holds.
    struct
    {
        int id;
        const char* text;
        const char* prompt;
    } cases[] = {
        {CSetupScaleDlg::IDC_LEFT_MAX, "abc", "Please enter a number."},
        {CSetupScaleDlg::IDC_RIGHT_MIN, "1e999", "Please enter a number."},
        {CSetupScaleDlg::IDC_TIME_START, "-1", "Enter a positive integer."},
        {CSetupScaleDlg::IDC_TIME_END, "4294967296", "Enter a positive integer."},
    };
    for (const auto& c : cases)
    {
        CBackendScope scope;
        CSetupScaleDlg dialog;
        dialog.SetValues(-1, 1, TRUE, -2, 2, TRUE, 0, 100, "ms");
        scope.backend->Type(c.id, c.text);
        scope.backend->PressEnter();
        // Starts as false so that the check after DoModal also fails if the queued step never ran.
        bool stillOpen = false;
        CWnd* focus = nullptr;
        scope.backend->Do([&](CDialog& d) {
            stillOpen = !d.IsEnded();
            focus = CWnd::GetFocus();
            EXPECT_EQ(focus, d.GetDlgItem(c.id)) << c.text;
        });
        // 7 is valid both as a scale value and as a time, so one correction serves every row, and
        // the second Enter closes the dialog.
        scope.backend->Type(c.id, "7");
        scope.backend->PressEnter();
        ASSERT_EQ(dialog.DoModal(), IDOK) << c.text;
        EXPECT_TRUE(stillOpen) << c.text;
        ASSERT_EQ(scope.backend->MessageBoxes().size(), 1u) << c.text;
        EXPECT_EQ(scope.backend->MessageBoxes()[0].text, c.prompt);

        double leftMin, leftMax, rightMin, rightMax;
        DWORD start, end;
        dialog.GetValues(leftMin, leftMax, rightMin, rightMax, start, end);
        // Lists the edited values in the order of the rows, so a row's index finds its own. For
        // "-1" in the start time the index is 2, which picks start.
        const double expected[] = {leftMax, rightMin, static_cast<double>(start), static_cast<double>(end)};
        EXPECT_EQ(expected[&c - cases], 7.0) << c.text;
    }
}

TEST(SetupScaleDialog, ShowsTheValuesAndDisablesTheScalesNotEnabled)
{
    CBackendScope scope;
    CSetupScaleDlg dialog;
    // 4294967295 is the largest DWORD and would show as -1 if it were formatted as signed; 1e20
    // and -1e-20 need the exponent form.
    dialog.SetValues(-0.1, 2.5, TRUE, -1e-20, 1e20, FALSE, 10, 4294967295u, "ms");
    scope.backend->Do([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_LEFT_MIN), "-0.1");
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_LEFT_MAX), "2.5");
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_RIGHT_MIN), "-1e-20");
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_RIGHT_MAX), "1e+20");
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_TIME_START), "10");
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_TIME_END), "4294967295");
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_TIME_START_UNIT), "ms");
        EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_TIME_END_UNIT), "ms");
        for (int id : {CSetupScaleDlg::IDC_LEFT_MAX, CSetupScaleDlg::IDC_LEFT_MIN})
            EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        for (int id : {CSetupScaleDlg::IDC_RIGHT_MAX, CSetupScaleDlg::IDC_RIGHT_MIN})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(CSetupScaleDlg::IDC_LEFT_MAX));
    });
    scope.backend->PressEscape();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Nothing left over means that the check and the Escape were both used up by this dialog.
    EXPECT_EQ(scope.backend->PendingActions(), 0u);
}

TEST(SetupScaleDialog, TemplateControlsDoNotOverlap)
{
    CBackendScope scope;
    CSetupScaleDlg dialog;
    scope.backend->Do([](CDialog& d) {
        const CRect client = d.GetClientRect();
        const std::vector<CWnd*>& controls = d.GetChildren();
        // The inner loop starts after i, so each pair is compared once.
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const CRect a = controls[i]->GetWindowRect();
            EXPECT_EQ(a.Intersect(client), a) << controls[i]->GetWindowText();
            const auto* groupA = dynamic_cast<CButton*>(controls[i]);
            for (size_t j = i + 1; j < controls.size(); ++j)
            {
                const auto* groupB = dynamic_cast<CButton*>(controls[j]);
                // A group box frames other controls and overlaps them by design, so its pairs are
                // skipped; it must still lie inside the client area. The cast gives null for
                // controls that are not buttons, hence the null tests.
                if ((groupA && groupA->GetKind() == EButtonKind::groupBox) ||
                    (groupB && groupB->GetKind() == EButtonKind::groupBox))
                    continue;
                EXPECT_TRUE(a.Intersect(controls[j]->GetWindowRect()).IsRectEmpty())
                    << controls[i]->GetDlgCtrlID() << " " << controls[i]->GetWindowText() << " and "
                    << controls[j]->GetDlgCtrlID() << " " << controls[j]->GetWindowText();
            }
        }
    });
    scope.backend->PressEscape();
    dialog.DoModal();
}

// From a right click through the menu into Setup Scale and back onto the chart.
TEST(SetupScaleDialog, OkWritesTheRangesToTheChartAndCancelNothing)
{
    for (const bool ok : {true, false})
    {
        CBackendScope scope;
        CChartHostDlg host;
        host.autoScale = FALSE;
        // Queued ahead of the right click, because the menu it opens asks for its answer at once.
        scope.backend->AnswerMenu(Menu::ID_SETUP_SCALE_VALUES);
        scope.backend->ContextMenu(0, CPoint(700, 40));
        // Now in the nested Setup Scale dialog, the right axis not shown on the chart.
        scope.backend->Do([](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), "Setup Scale Values");
            EXPECT_FALSE(d.GetDlgItem(CSetupScaleDlg::IDC_RIGHT_MAX)->IsWindowEnabled());
            EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_RIGHT_MAX), "0.333333333333333");
            EXPECT_EQ(d.GetDlgItemText(CSetupScaleDlg::IDC_TIME_END_UNIT), "\xB5s");
        });
        scope.backend->Type(CSetupScaleDlg::IDC_LEFT_MAX, "12.5");
        scope.backend->Type(CSetupScaleDlg::IDC_LEFT_MIN, "20"); // not compared with the maximum
        scope.backend->Type(CSetupScaleDlg::IDC_TIME_START, "100");
        scope.backend->Type(CSetupScaleDlg::IDC_TIME_END, "2000");
        // Ends the nested dialog; the Escape after it then reaches the host.
        ok ? scope.backend->PressEnter() : scope.backend->PressEscape();
        scope.backend->PressEscape(); // closes the host
        EXPECT_EQ(host.DoModal(), IDCANCEL);
        EXPECT_EQ(host.calls, std::vector<std::string>{"setup"});

        double max = 0, min = 0;
        host.m_graph.GetScale(max, min, 1);
        EXPECT_EQ(max, ok ? 12.5 : 10.0);
        EXPECT_EQ(min, ok ? 20.0 : -10.0);
        host.m_graph.GetScale(max, min, 2);
        // OK writes back the disabled right axis as well, so its maximum becomes the rounded text
        // value, while Cancel leaves the exact third. The minimum of -2.5 survives either way,
        // being exact in both forms.
        EXPECT_EQ(max, ok ? 0.333333333333333 : 1.0 / 3.0); // back through the 15-digit text
        EXPECT_EQ(min, -2.5);
        DWORD end = 0, start = 0;
        std::string unit;
        host.m_graph.GetTimeRange(&end, &start, &unit);
        EXPECT_EQ(start, ok ? 100u : 0u);
        EXPECT_EQ(end, ok ? 2000u : 5000u);
        EXPECT_EQ(unit, "\xB5s");
    }
}

}  // namespace
}  // namespace ChartMenuAndScaleTestLocal
