/*
 * Drives dialogs through scripted input and checks what the dialog layer reports back. Most tests
 * queue their steps on a scripted backend first and only then call DoModal, which plays the steps
 * from its own loop, so a step queued later would come too late. The sample dialog turns each
 * handler call into a line of text, and a test compares the whole list, which fixes the order of
 * events as well as their content. Other tests swap in a backend without a display or one with
 * simple text widths, and put the previous backend back at the end. The last test needs no dialog:
 * it only completes file names.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Log.h"
#include "platform/ThreadIdentity.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedUiBackend.h"
#include "platform/ui/ScriptedBackendScope.h"

namespace DialogModelTestLocal
{
namespace
{

namespace
{
// The three mode ids must stay consecutive and in this order: the message map takes them as a
// range, and the radio calls name only the first and last id. The two axis ids follow the same
// rule. They lie outside 1005 to 1007, so a click on an axis button calls no handler.
constexpr int idName = 1001, idCount = 1002, idSize = 1003, idFactor = 1004, idModeA = 1005, idModeB = 1006,
              idModeC = 1007, idLog = 1008, idList = 1009, idSlider = 1010, idStart = 1011, idAxisA = 1012,
              idAxisB = 1013;
// Messages from WM_USER up are private to a window class, so this number cannot collide with a
// system message the dialogs also receive.
constexpr UINT WM_PROGRESS = WM_USER + 120;

// The order of the entries matters for the radio buttons. WS_GROUP on the first mode button starts
// one group and WS_GROUP on the first axis button ends it and starts the next, so choosing an axis
// leaves the mode alone. Positions and sizes are in dialog units, not pixels.
const SControlTemplate sampleControls[] = {
    {idName, EControlKind::edit, "", {10, 10, 100, 12}, WS_TABSTOP},
    {idCount, EControlKind::edit, "", {10, 25, 40, 12}, WS_TABSTOP},
    {idSize, EControlKind::edit, "", {60, 25, 40, 12}},
    {idFactor, EControlKind::edit, "", {110, 25, 40, 12}},
    {idModeA, EControlKind::radioButton, "A", {10, 40, 30, 10}, WS_GROUP},
    {idModeB, EControlKind::radioButton, "B", {40, 40, 30, 10}},
    {idModeC, EControlKind::radioButton, "C", {70, 40, 30, 10}},
    {idAxisA, EControlKind::radioButton, "Left", {10, 52, 30, 10}, WS_GROUP},
    {idAxisB, EControlKind::radioButton, "Right", {40, 52, 30, 10}},
    {idLog, EControlKind::checkBox, "Log", {100, 40, 40, 10}},
    {idList, EControlKind::listView, "", {10, 60, 100, 50}, LVS_SINGLESEL | LVS_REPORT},
    {idSlider, EControlKind::trackbar, "", {10, 112, 100, 12}},
    {idStart, EControlKind::pushButton, "St&art", {120, 60, 40, 14}},
    {IDOK, EControlKind::defaultButton, "OK", {120, 80, 40, 14}},
    {IDCANCEL, EControlKind::pushButton, "Cancel", {120, 100, 40, 14}},
};
const SDialogTemplate sampleTemplate = {2001, "Sample", 230, 122, DS_MODALFRAME | DS_SYSMENU, sampleControls};

class CSampleDlg : public CDialog
{
public:
    CSampleDlg() : CDialog(sampleTemplate) {}

    std::string m_name = "Drive";
    int m_count = 5;
    // Above the largest signed 32-bit value, 2147483647, so the exchange must format and parse it
    // as unsigned.
    DWORD m_size = 4000000000u;
    double m_factor = 0.1;
    // A zero-based index into the radio group, not a control id: 1 stands for idModeB. The axis
    // below starts at -1, which means that no button of its group is checked.
    int m_mode = 1;
    int m_axis = -1;
    int m_log = BST_CHECKED;
    // Null until the first data exchange binds it to the list control, so it must not be used
    // before the dialog has opened.
    CListCtrl* m_list = nullptr;

    std::vector<std::string> m_events;
    // Runs at the end of OnInitDialog, when the controls are loaded and "init" is already
    // recorded. It gives a test access to the open dialog before any scripted step.
    std::function<void(CSampleDlg&)> m_onInit;

    BOOL OnInitDialog() override
    {
        // Has to come first: it runs the data exchange that sets m_list, which the next lines use.
        // That same exchange fills the name edit, so "name Drive" is recorded before "init".
        CDialog::OnInitDialog();
        m_list->InsertColumn(0, "Curve");
        m_list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        m_list->InsertItem(0, "Position");
        m_list->InsertItem(1, "Velocity");
        m_events.push_back("init");
        if (m_onInit)
            m_onInit(*this);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        // Binding the list comes before the value fields. The order of those fields counts too: on
        // saving, a refused text stops the exchange there, so members further down keep their old
        // values.
        DDX_Control(dx, idList, m_list);
        DDX_Text(dx, idName, m_name);
        DDX_Text(dx, idCount, m_count);
        DDX_Text(dx, idSize, m_size);
        DDX_Text(dx, idFactor, m_factor);
        DDX_Radio(dx, idModeA, m_mode);
        DDX_Radio(dx, idAxisA, m_axis);
        DDX_Check(dx, idLog, m_log);
    }
    BOOL OnWndMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) override;

private:
    void OnStart() { m_events.push_back("start"); }
    void OnMode(UINT id) { m_events.push_back("mode " + std::to_string(id)); }
    void OnNameChange() { m_events.push_back("name " + GetDlgItemText(idName)); }
    void OnItemChanged(NMHDR* header, LRESULT* result)
    {
        // The cast is valid because a list view's change notification begins with the NMHDR the
        // handler is given; the item and its states follow it.
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        m_events.push_back(FormatItem(change->iItem, change->uOldState, change->uNewState));
        *result = 0;
    }
    void OnHScroll(UINT code, UINT pos, CWnd* control)
    {
        // A scroll message without a sending control gives a null pointer, recorded as id 0.
        m_events.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos) + " " +
                           std::to_string(control ? control->GetDlgCtrlID() : 0));
    }
    LRESULT OnProgress(WPARAM w, LPARAM)
    {
        // Compares the thread running the handler with the one that constructed the dialog, so a
        // post handled directly on a worker thread would show up as "elsewhere".
        m_events.push_back("progress " + std::to_string(w) + (CurrentThreadId() == m_threadId ? " here" : " elsewhere"));
        // The third progress message is the one that closes the dialog, so a test that posts a
        // series must number it up to 3 or end the dialog some other way.
        if (w == 3)
            EndDialog(IDOK);
        return 0;
    }
    void OnTimer(UINT_PTR id)
    {
        m_events.push_back("timer " + std::to_string(id));
        // The second tick stops the timer from inside its own handler. The count is not reset, so
        // a dialog object run again would not stop its timer this way.
        if (++m_ticks == 2)
            KillTimer(id);
    }
    void OnContextMenu(CWnd* window, CPoint point)
    {
        m_events.push_back("context " + std::to_string(window ? window->GetDlgCtrlID() : 0) + " " +
                           std::to_string(point.x) + "," + std::to_string(point.y));
    }
    static std::string FormatItem(int item, UINT oldState, UINT newState)
    {
        char text[64];
        // States are printed as four hex digits. The top digit is the state image, 1 for an empty
        // check box and 2 for a ticked one; the last holds focus (1) and selection (2). So
        // 1000>2000 is a tick, and 2000>2003 is a ticked item gaining focus and selection.
        std::snprintf(text, sizeof text, "item %d %04X>%04X", item, oldState, newState);
        return text;
    }

    static const MessageEntry<CSampleDlg> messageMap[];

public:
    // Taken at construction, so the dialog has to be constructed on the thread that later calls
    // DoModal for the comparison in OnProgress to mean anything.
    DWORD m_threadId = CurrentThreadId();
    int m_ticks = 0;
};

// Ties each message to its handler. OK, Cancel, the check box and the axis buttons have no entry,
// so their commands go on to the base class.
const MessageEntry<CSampleDlg> CSampleDlg::messageMap[] = {
    MapCommand<CSampleDlg>(idStart, &CSampleDlg::OnStart),
    MapCommandRange<CSampleDlg>(idModeA, idModeC, &CSampleDlg::OnMode),
    MapControl<CSampleDlg>(EN_CHANGE, idName, &CSampleDlg::OnNameChange),
    MapNotify<CSampleDlg>(LVN_ITEMCHANGED, idList, &CSampleDlg::OnItemChanged),
    MapHScroll<CSampleDlg>(&CSampleDlg::OnHScroll),
    MapMessage<CSampleDlg>(WM_PROGRESS, &CSampleDlg::OnProgress),
    MapTimer<CSampleDlg>(&CSampleDlg::OnTimer),
    MapContextMenu<CSampleDlg>(&CSampleDlg::OnContextMenu),
};

BOOL CSampleDlg::OnWndMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r)
{
    // The map is asked first, and the base class sees only what no entry handled. Without the
    // second half OK and Cancel would no longer reach CDialog.
    return DispatchMessageMap(*this, messageMap, m, w, l, r) || CDialog::OnWndMsg(m, w, l, r);
}

// A window that follows work and ends by itself: it needs no answer. It ends on a timer once a
// worker's post has come, after holding its final frame for 3 s.
class CFollowerDlg : public CDialog
{
public:
    CFollowerDlg() : CDialog(sampleTemplate) {}
    ~CFollowerDlg() override
    {
        // Destroying a std::thread that is still joinable ends the program, so the worker is
        // joined first. If the dialog never opened, no thread was started and there is nothing to
        // join.
        if (m_worker.joinable())
            m_worker.join();
    }
    bool NeedsAnswer() const override { return false; }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        events.push_back(IsRunningUnseen() ? "init unseen" : "init shown");
        SetTimer(7, 10);
        const HWND target = GetSafeHwnd();
        // The worker gets a copy of the window handle and not the dialog pointer, so it never
        // touches the object or its event list. Only the posted message crosses the threads.
        m_worker = std::thread([target] { ::PostMessage(target, WM_PROGRESS, 1, 0); });
        return TRUE;
    }
    std::vector<std::string> events;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        // A tick counts only when "progress" is the last event; earlier ticks go to the base
        // class. Handling it makes "timer" the last event, so later ticks no longer match and the
        // dialog is ended once, although timer 7 is never killed. The empty check protects back(),
        // which needs at least one element.
        if (message == WM_PROGRESS)
            events.push_back("progress");
        else if (message == WM_TIMER && !events.empty() && events.back() == "progress")
        {
            events.push_back("timer");
            HoldFinalFrame(3000);
            EndDialog(IDOK);
        }
        else
            return CDialog::OnWndMsg(message, w, l, result);
        return TRUE;
    }

private:
    std::thread m_worker;
};

class CQuietLog
{
public:
    // The sink keeps a pointer to this object, so the object must stay where it is until its
    // destructor puts the earlier sink back.
    CQuietLog() : m_previous(SetLogSink([this](const std::string& line) { lines.push_back(line); })) {}
    ~CQuietLog() { SetLogSink(m_previous); }
    // Declared before m_previous so that it is constructed before the sink is installed; a line
    // logged straight away finds a live vector.
    std::vector<std::string> lines;

private:
    LogSink m_previous;
};
} // namespace

TEST(DialogUnits, ConvertWithTheFixedFontsBaseUnits)
{
    // The position and the size are rounded separately and then added. For {1, 1, 1, 1} both the
    // left edge and the width round from 1.5 to 2, which puts the right edge at 4, where
    // converting the right edge of 2 units directly would give 3.
    const struct
    {
        SDluRect dlu;
        CRect pixels;
    } cases[] = {
        {{0, 0, 230, 122}, {0, 0, 345, 198}}, // 122 · 13 / 8 = 198.25
        {{1, 1, 1, 1}, {2, 2, 4, 4}},         // 1.5 and 1.625 round up
        {{3, 4, 5, 12}, {5, 7, 13, 27}},      // 4.5, 6.5 and 7.5 round up; 19.5 too
        {{-1, -4, 2, 3}, {-2, -7, 1, -2}},    // halves away from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(DluToPixels(c.dlu), c.pixels) << c.dlu.x << "," << c.dlu.y << "," << c.dlu.cx << "," << c.dlu.cy;
}

namespace
{
// A screen whose font has base units of 8 × 16 and takes 10 pixels a character.
class CMeasuringBackend : public CScriptedUiBackend
{
public:
    CMeasuringBackend() : CScriptedUiBackend(SystemClock(), 50) {}
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. With 8 × 16 both are exactly 2 pixels, so the expected values are the template's
    // numbers doubled, without rounding.
    CSize DialogBaseUnits() override { return CSize(8, 16); }
    // Ignores the control kind, so the same rule measures labels and list items: "Long label" has
    // 10 characters and needs 100 pixels.
    LONG LabelWidth(EControlKind, const std::string& text, LONG) override { return static_cast<LONG>(text.size()) * 10; }
};

constexpr int idLongLabel = 3001, idFirstField = 3002, idShortLabel = 3003, idSecondField = 3004, idFrame = 3005;
// Two rows share the same columns, a label and then a field, inside a frame, with a button to the
// right of it. Widening one label must therefore shift both rows to keep the columns aligned.
const SControlTemplate fittedControls[] = {
    {idFrame, EControlKind::groupBox, "", {4, 4, 100, 40}},
    {idLongLabel, EControlKind::staticText, "Long label", {10, 10, 30, 8}}, // 60 pixels for 100
    {idFirstField, EControlKind::edit, "", {44, 10, 50, 12}},
    {idShortLabel, EControlKind::staticText, "Two", {10, 24, 30, 8}},
    {idSecondField, EControlKind::edit, "", {44, 24, 50, 12}},
    {IDOK, EControlKind::defaultButton, "OK", {110, 50, 30, 14}},
};
const SDialogTemplate fittedTemplate = {2002, "Fitted", 150, 70, DS_MODALFRAME, fittedControls};
} // namespace

TEST(DialogModel, ALabelTooWideForItsControlWidensItAndMovesItsColumnsOver)
{
    const auto backend = std::make_shared<CMeasuringBackend>();
    const std::shared_ptr<IUiBackend> previous = SetUiBackend(backend);
    CDialog dialog(fittedTemplate);
    std::vector<std::pair<int, CRect>> opened, retexted;
    CSize openedSize, retextedSize;
    const int ids[] = {idFrame, idLongLabel, idFirstField, idShortLabel, idSecondField, IDOK};
    // Reads the rectangles in the fixed order of ids, so the two snapshots and the expected lists
    // can be compared as a whole.
    const auto rects = [&](CDialog& d) {
        std::vector<std::pair<int, CRect>> r;
        for (int id : ids)
            r.emplace_back(id, d.GetDlgItem(id)->GetWindowRect());
        return r;
    };
    // Both snapshots are taken while the dialog is open, since its controls exist only during
    // DoModal. The second follows directly on the text change, so the layout must be updated
    // within SetDlgItemText.
    backend->Do([&](CDialog& d) {
        opened = rects(d);
        openedSize = d.GetClientRect().Size();
        // A text set later that needs 110 pixels of the 60 it has.
        d.SetDlgItemText(idShortLabel, "Much longer");
        retexted = rects(d);
        retextedSize = d.GetClientRect().Size();
    });
    dialog.DoModal();
    SetUiBackend(previous);
    // In 8 × 16 base units the label's old right edge is at 80 pixels: every control from there
    // on moves 40 pixels over, in both rows; the frame reaching across widens, as does the dialog.
    EXPECT_EQ(opened, (std::vector<std::pair<int, CRect>>{{idFrame, CRect(8, 8, 248, 88)},
                                                           {idLongLabel, CRect(20, 20, 120, 36)},
                                                           {idFirstField, CRect(128, 20, 228, 44)},
                                                           {idShortLabel, CRect(20, 48, 80, 64)},
                                                           {idSecondField, CRect(128, 48, 228, 72)},
                                                           {IDOK, CRect(260, 100, 320, 128)}}));
    // The template's 150 × 70 units are 300 × 140 pixels; the 40 pixels the label gained are added
    // to the width only.
    EXPECT_EQ(openedSize, CSize(340, 140));
    // The new text takes 50 pixels more from the same edge.
    EXPECT_EQ(retexted, (std::vector<std::pair<int, CRect>>{{idFrame, CRect(8, 8, 298, 88)},
                                                             {idLongLabel, CRect(20, 20, 120, 36)},
                                                             {idFirstField, CRect(178, 20, 278, 44)},
                                                             {idShortLabel, CRect(20, 48, 130, 64)},
                                                             {idSecondField, CRect(178, 48, 278, 72)},
                                                             {IDOK, CRect(310, 100, 370, 128)}}));
    EXPECT_EQ(retextedSize, CSize(390, 140));
}

namespace
{
// Uses the same controls and size as the fixed template, so the resizable style is the only
// difference between the rows of the next test.
const SDialogTemplate resizableTemplate = {2004, "Resizable", 150, 70, DS_MODALFRAME | DS_RESIZABLE, fittedControls};

// A resizable dialog that gives itself a size while it opens.
class CSelfSizedDialog : public CDialog
{
public:
    CSelfSizedDialog(const SDialogTemplate& t, CSize size) : CDialog(t), m_size(size) {}
    BOOL OnInitDialog() override
    {
        // The base call comes before the resize, so the size set here is the last one applied
        // while the dialog opens.
        CDialog::OnInitDialog();
        const CRect frame = GetWindowRect();
        MoveWindow(CRect(frame.left, frame.top, frame.left + m_size.cx, frame.top + m_size.cy));
        return TRUE;
    }

private:
    CSize m_size;
};
} // namespace

// The user may make a resizable dialog no smaller than it opened: its template with the room its
// labels took, later widenings included, or the smaller size it gave itself; a fixed one has none.
TEST(DialogModel, AResizableDialogIsNoSmallerThanItOpened)
{
    const auto backend = std::make_shared<CMeasuringBackend>();
    const std::shared_ptr<IUiBackend> previous = SetUiBackend(backend);
    // The minimum is taken for each axis by itself. A dialog that sizes itself to 200 × 400 where
    // the template needs 340 × 140 gets 200 × 140: its own width, but the template's height. The
    // longer label then adds 50 to the width, giving 250. A fixed dialog reports 0 × 0 both times.
    const struct
    {
        const char* what;
        const SDialogTemplate& dialogTemplate;
        CSize selfSized; // 0 × 0: the template's
        CSize opened, retexted;
    } rows[] = {
        {"resizable", resizableTemplate, CSize(), CSize(340, 140), CSize(390, 140)},
        {"sized smaller while opening", resizableTemplate, CSize(200, 400), CSize(200, 140), CSize(250, 140)},
        {"fixed", fittedTemplate, CSize(), CSize(), CSize()},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CSelfSizedDialog dialog(row.dialogTemplate, row.selfSized);
        CDialog plain(row.dialogTemplate);
        // Both dialogs are constructed for each row but only one is run; a zero width selects the
        // plain one, which leaves the template's size alone.
        CDialog& opened = row.selfSized.cx ? static_cast<CDialog&>(dialog) : plain;
        CSize atOpen, afterRetext;
        backend->Do([&](CDialog& d) {
            atOpen = d.GetMinimumSize();
            d.SetDlgItemText(idShortLabel, "Much longer");
            afterRetext = d.GetMinimumSize();
        });
        opened.DoModal();
        EXPECT_EQ(atOpen, row.opened);
        EXPECT_EQ(afterRetext, row.retexted);
    }
    SetUiBackend(previous);
}

namespace
{
constexpr int idNameList = 3011, idBrowse = 3012;
const SControlTemplate listControls[] = {
    {idNameList, EControlKind::dropDownList, "", {10, 10, 50, 60}, WS_TABSTOP}, // 100 pixels wide
    {idBrowse, EControlKind::pushButton, "Go", {64, 10, 40, 14}},
};
const SDialogTemplate listTemplate = {2003, "Listed", 120, 90, DS_MODALFRAME, listControls};
} // namespace

TEST(DialogModel, ADropDownListWidensToItsWidestItemAsItsListGrows)
{
    const auto backend = std::make_shared<CMeasuringBackend>();
    const std::shared_ptr<IUiBackend> previous = SetUiBackend(backend);
    CDialog dialog(listTemplate);
    struct SLook
    {
        CRect list, button;
        LONG width;
        bool operator==(const SLook&) const = default;
    };
    std::vector<SLook> looks;
    backend->Do([&](CDialog& d) {
        auto& list = dynamic_cast<CComboBox&>(*d.GetDlgItem(idNameList));
        // Records the list, the button beside it and the dialog's width together, since widening
        // the list has to move all three by the same amount.
        const auto look = [&] {
            looks.push_back({list.GetWindowRect(), d.GetDlgItem(idBrowse)->GetWindowRect(), d.GetClientRect().Width()});
        };
        list.AddString("Short"); // 50 pixels: fits
        look();
        list.AddString("A rather long item"); // 180 pixels: 80 more
        look();
        list.SetCurSel(0);
        list.InsertString(0, "Mid item"); // fits the widened list
        // Emptying the list and adding a short item must not shrink it again, so the third look
        // equals the second.
        list.ResetContent();
        list.AddString("Short");
        look();
    });
    dialog.DoModal();
    SetUiBackend(previous);
    const SLook narrow{CRect(20, 20, 120, 140), CRect(128, 20, 208, 48), 240};
    // The 80 extra pixels take the list's right edge from 120 to 200, the button from 128 to 208
    // and the dialog from 240 to 320.
    const SLook wide{CRect(20, 20, 200, 140), CRect(208, 20, 288, 48), 320};
    EXPECT_EQ(looks, (std::vector<SLook>{narrow, wide, wide}));
}

TEST(DialogModel, WithoutDisplayADialogThatNeedsAnAnswerNeverOpens)
{
    CQuietLog log;
    const std::shared_ptr<IUiBackend> previous = SetUiBackend(std::make_shared<CNoDisplayBackend>());
    // With no handler installed the question goes to the backend, which is what this test is
    // about; the old handler is put back at the end.
    const MessageBoxHandler previousHandler = SetMessageBoxHandler(nullptr);
    CSampleDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.m_events.empty()); // OnInitDialog never ran
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_TRUE(dialog.EndedForLackOfDisplay());
    // Without a display the default button is the answer. MB_DEFBUTTON2 makes that No, and the
    // question is logged as title, colon and text.
    EXPECT_EQ(MessageBox("Overwrite?", "Data Recorder", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Data Recorder: Overwrite?"});
    SetMessageBoxHandler(previousHandler);
    SetUiBackend(previous);
}

TEST(DialogModel, WithoutDisplayADialogThatNeedsNoAnswerRunsUnseenToItsEnd)
{
    const std::shared_ptr<IUiBackend> previous = SetUiBackend(std::make_shared<CNoDisplayBackend>());
    CFollowerDlg dialog;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The dialog asks to hold its final frame for 3 s, so ending within 2 s shows that an unseen
    // run skips the hold.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000)) << "nothing to hold";
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init unseen", "progress", "timer"}));
    EXPECT_FALSE(dialog.EndedForLackOfDisplay());
    EXPECT_FALSE(dialog.IsRunningUnseen());
    EXPECT_FALSE(dialog.IsWindow());
    SetUiBackend(previous);
}

TEST(DialogModel, DataExchangeLoadsAndSavesEveryKind)
{
    CScriptedBackendScope backend;
    CSampleDlg dialog;
    // These checks run before any scripted step, so they see what loading the members put into the
    // controls.
    dialog.m_onInit = [](CSampleDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(idName), "Drive");
        EXPECT_EQ(d.GetDlgItemText(idCount), "5");
        EXPECT_EQ(d.GetDlgItemText(idSize), "4000000000");
        EXPECT_EQ(d.GetDlgItemText(idFactor), "0.1"); // 15 digits: not 0.10000000000000001
        EXPECT_EQ(d.GetCheckedRadioButton(idModeA, idModeC), idModeB);
        EXPECT_EQ(d.GetCheckedRadioButton(idAxisA, idAxisB), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(idLog), BST_CHECKED);
    };
    backend->Type(idName, "Axis 2");
    // The spaces around the number are accepted. The next value, 4294967295, is the largest an
    // unsigned 32-bit member can hold.
    backend->Type(idCount, " -12 ");
    backend->Type(idSize, "4294967295");
    backend->Type(idFactor, "2.5e-3");
    backend->Click(idModeC);
    backend->Click(idAxisB); // another group: mode C stays checked
    backend->Click(idLog);
    backend->PressEnter();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_name, "Axis 2");
    EXPECT_EQ(dialog.m_count, -12);
    EXPECT_EQ(dialog.m_size, 4294967295u);
    EXPECT_EQ(dialog.m_factor, 2.5e-3);
    EXPECT_EQ(dialog.m_mode, 2);
    EXPECT_EQ(dialog.m_axis, 1);
    EXPECT_EQ(dialog.m_log, BST_UNCHECKED);
    // Loading the text into the edit reports a change, as the system's edit does.
    EXPECT_EQ(dialog.m_events, (std::vector<std::string>{"name Drive", "init", "name Axis 2", "mode 1007"}));
}

TEST(DialogModel, RefusedTextsKeepTheDialogOpenWithTheFocusOnTheField)
{
    // Each number is refused just past its range: 2147483648 is one more than an int holds and
    // 4294967296 one more than a DWORD. Empty text is no integer, and "inf" is refused although
    // C's own number parser would read it.
    const struct
    {
        int id;
        const char* text;
        const char* refusal;
    } cases[] = {
        {idCount, "12x", "Please enter an integer."},
        {idCount, "", "Please enter an integer."},
        {idCount, "2147483648", "Please enter an integer."},
        {idSize, "-1", "Enter a positive integer."},
        {idSize, "4294967296", "Enter a positive integer."},
        {idFactor, "1,5", "Please enter a number."},
        {idFactor, "inf", "Please enter a number."},
    };
    for (const auto& c : cases)
    {
        CScriptedBackendScope backend;
        CSampleDlg dialog;
        backend->Type(c.id, c.text);
        backend->PressEnter();
        // Runs after Enter was refused, so it also shows that the dialog is still open. The whole
        // text is selected for retyping; for the empty text the selection has length 0.
        backend->Do([&](CDialog& d) {
            EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(c.id)) << c.text;
            const auto selection = d.GetControl<CEdit>(c.id)->GetSel();
            EXPECT_EQ(selection.second - selection.first, static_cast<int>(std::string(c.text).size())) << c.text;
        });
        backend->PressEscape();
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.text;
        const auto boxes = backend->MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].text, c.refusal);
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        // The fields before the refused one were read, the ones after it were not.
        EXPECT_EQ(dialog.m_mode, 1) << c.text;
        // This holds for a refused size or factor as well: the count field was read before them,
        // but its text was still "5".
        EXPECT_EQ(dialog.m_count, 5) << c.text;
    }
}

TEST(DialogModel, ControlsReportTheirChangesToTheDialog)
{
    CScriptedBackendScope backend;
    CSampleDlg dialog;
    backend->ToggleListCheck(idList, 1);
    backend->SelectListItem(idList, 0);
    backend->SelectListItem(idList, 1); // single selection: item 0 gives it up
    backend->DragTrackbar(idSlider, 150);
    backend->Click(idStart);
    // The point is relative to the button. The dialog receives it in screen coordinates, which is
    // why the expected event adds (3, 4) to the button's corner.
    backend->ContextMenu(idStart, CPoint(3, 4)); // a button shows none: its parent does
    backend->Do([](CDialog& d) {
        auto* list = d.GetControl<CListCtrl>(idList);
        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
        EXPECT_TRUE(list->GetCheck(1));
        EXPECT_EQ(list->GetItemState(1, LVIS_STATEIMAGEMASK), LVIS_CHECKED);
        EXPECT_EQ(d.GetControl<CSliderCtrl>(idSlider)->GetPos(), 100); // clamped to the range
    });
    backend->PressEscape();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Repeats the rectangle of idStart from the control table and must change with it. The corner
    // comes to 180, 98, so the event reads "context 1011 183,102".
    const CPoint button = DluToPixels({120, 60, 40, 14}).TopLeft();
    EXPECT_EQ(dialog.m_events,
              (std::vector<std::string>{
                  "name Drive", "init", "item 1 1000>2000", "item 0 1000>1003", "item 0 1003>1000", "item 1 2000>2003",
                  "scroll 5 100 1010", "scroll 8 0 1010", "start",
                  "context 1011 " + std::to_string(button.x + 3) + "," + std::to_string(button.y + 4)}));
}

TEST(DialogModel, PostsFromOtherThreadsRunOnTheDialogsThread)
{
    CScriptedBackendScope backend;
    CSampleDlg dialog;
    std::thread worker;
    HWND target = nullptr;
    // The worker starts only once the window exists, because it needs a valid handle to post to.
    // The handle is also kept outside, for the posts made after the dialog has closed.
    dialog.m_onInit = [&](CSampleDlg& d) {
        target = d.GetSafeHwnd();
        worker = std::thread([target] {
            for (WPARAM i = 1; i <= 3; ++i)
                EXPECT_TRUE(PostMessage(target, WM_PROGRESS, i, 0));
        });
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // DoModal returns only after the third post was handled, so the worker has nothing left to
    // wait for. It must be joined before the thread object goes out of scope.
    worker.join();
    EXPECT_EQ(dialog.m_events,
              (std::vector<std::string>{"name Drive", "init", "progress 1 here", "progress 2 here", "progress 3 here"}));
    // Closed: posts to it are dropped and say so.
    EXPECT_FALSE(PostMessage(target, WM_PROGRESS, 4, 0));
    EXPECT_FALSE(PostMessage(nullptr, WM_PROGRESS, 4, 0));

    // A post that waits while its window goes away is dropped too.
    CWnd window;
    ASSERT_TRUE(window.CreateChild(nullptr, 1, CRect(0, 0, 10, 10), "w"));
    EXPECT_TRUE(window.PostMessage(WM_PROGRESS, 5, 0));
    // The post above was accepted, so its TRUE only means queued. Destroying the window before the
    // pump is what makes the message undeliverable.
    window.DestroyWindow();
    PumpPostedMessages();
    EXPECT_EQ(dialog.m_events.size(), 5u);
}

TEST(DialogModel, TimersFollowTheBackendsClockAndIdleDialogsClose)
{
    CManualClock clock;
    CScriptedBackendScope backend(clock, 100);
    CSampleDlg dialog;
    dialog.m_onInit = [](CSampleDlg& d) { d.SetTimer(7, 250); };
    // One millisecond short of the 250 ms period, so no tick may come yet. The ticks fall at 250
    // and 500 ms; the last step covers four more periods and would show a timer that was not
    // killed.
    backend->Advance(249);
    backend->Advance(1);   // first tick
    backend->Advance(250); // second tick: the handler kills the timer
    backend->Advance(1000);
    // No scripted step closes the dialog. Once the script has run out the backend closes it as
    // idle, which counts as Cancel and is logged.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_events, (std::vector<std::string>{"name Drive", "init", "timer 7", "timer 7"}));
    const auto log = backend->Log();
    EXPECT_EQ(log, (std::vector<std::string>{"open Sample", "idle close", "close Sample"}));
}

TEST(DialogModel, PopupMenusOfferOnlyEnabledCommands)
{
    CScriptedBackendScope backend;
    CWnd owner;
    ASSERT_TRUE(owner.CreateChild(nullptr, 0, CRect(0, 0, 100, 100), "owner"));
    CMenu menu;
    menu.AppendMenu(MF_STRING, 1033, "Load");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 1034, "Save");
    menu.AppendMenu(MF_STRING, 1035, "Auto Scale");
    menu.CheckMenuItem(1035, true);
    // Each queued answer serves one call of TrackPopupMenu. The grayed one is used up by the first
    // call, which returns 0, so the second call gets 1035.
    backend->AnswerMenu(1034); // grayed: nothing
    backend->AnswerMenu(1035);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, CPoint(5, 6), &owner), 0u);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, CPoint(5, 6), &owner), 1035u);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, CPoint(5, 6), &owner), 0u); // no answer left
    const auto menus = backend->Menus();
    ASSERT_EQ(menus.size(), 3u);
    ASSERT_EQ(menus[1].items.size(), 4u);
    EXPECT_EQ(menus[1].items[1].flags, MF_SEPARATOR);
    EXPECT_EQ(menus[1].items[3].flags, MF_STRING | MF_CHECKED);
    EXPECT_EQ(menus[1].point, CPoint(5, 6));

    {
        // The wait cursor lasts as long as this object, so the inner block is needed: leaving it
        // must bring the depth back to 0 and log "wait off" last.
        CWaitCursor wait;
        EXPECT_EQ(backend->WaitCursorDepth(), 1);
        owner.SetCapture();
        SetCursorShape(ECursorShape::cross);
        CWnd::ReleaseCapture();
    }
    EXPECT_EQ(backend->WaitCursorDepth(), 0);
    const auto log = backend->Log();
    // Compares only the last five entries, because the menus before them leave entries of their
    // own in the log.
    EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
              (std::vector<std::string>{"wait on", "capture owner", "cursor cross", "release", "wait off"}));
}

TEST(DialogModel, RunsAgainAfterClosing)
{
    CScriptedBackendScope backend;
    CSampleDlg dialog;
    CWnd extra;
    // The same CWnd is created anew in each run. That works only because closing the dialog
    // destroys its child windows and clears their parent, which the end of the loop checks.
    dialog.m_onInit = [&](CSampleDlg& d) { EXPECT_TRUE(extra.CreateChild(&d, 77, CRect(0, 0, 5, 5), "extra")); };
    for (int run = 0; run < 2; ++run)
    {
        backend->Do([&](CDialog& d) {
            EXPECT_EQ(d.GetChildren().size(), std::size(sampleControls) + 1);
            EXPECT_EQ(d.GetDlgItem(77), &extra);
        });
        backend->PressEscape();
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(extra.IsWindow());
        EXPECT_EQ(extra.GetParent(), nullptr);
    }
}

TEST(FileDialogRequest, ANameWithoutExtensionTakesTheChosenFiltersOrTheDefaultOne)
{
    // Pairs of a description and a pattern, closed by a double bar. The filter index counts pairs
    // from 1, so 2 is the CSV filter, whose first pattern gives ".csv", and 9 lies beyond the last
    // pair.
    const std::string filter = "Data (*.rda)|*.rda|CSV Files (*.csv)|*.csv;*.txt|All Files (*.*)|*.*|Any|*||";
    struct
    {
        bool filterExtension;
        const char* defaultExtension;
        int filterIndex;
        const char* chosen;
        const char* completed;
    } cases[] = {
        {true, "", 2, "/d/rec1", "/d/rec1.csv"},          // the pattern's first extension
        {true, "", 1, "rec1", "rec1.rda"},
        {true, "", 2, "/d/rec1.txt", "/d/rec1.txt"},      // an extension of its own stays
        {true, "", 2, "/d.x/rec1", "/d.x/rec1.csv"},      // a dot in the folder is no extension
        {true, "", 3, "/d/rec1", "/d/rec1"},              // "*.*" names none, and no default
        {true, "bin", 4, "/d/rec1", "/d/rec1.bin"},       // nor "*": the default then
        {true, "", 9, "/d/rec1", "/d/rec1"},              // no such filter
        {false, "txt", 2, "/d/report", "/d/report.txt"},  // the default alone
        {false, "", 2, "/d/rec1", "/d/rec1"},
    };
    // The chosen filter is asked first, if filterExtension allows it, and the default extension
    // only when the filter names none. With "bin" and filter 4 the pattern "*" gives nothing, so
    // "rec1" becomes "rec1.bin"; with no default either, the name stays as it was chosen.
    for (const auto& c : cases)
    {
        CFileDialogRequest request;
        request.filter = filter;
        request.filterExtension = c.filterExtension;
        request.defaultExtension = c.defaultExtension;
        EXPECT_EQ(CompletedFileName(request, c.chosen, c.filterIndex), c.completed) << c.chosen << " " << c.filterIndex;
    }
}

}  // namespace
}  // namespace DialogModelTestLocal
