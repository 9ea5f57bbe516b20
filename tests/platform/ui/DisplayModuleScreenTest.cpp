#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <dirent.h>

#include <functional>
#include <memory>

#ifdef ZUNA_SCREEN_FLTK
#include <FL/Fl.H>
#include <FL/fl_ask.H>
#endif

#include "platform/MessageService.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"

namespace DisplayModuleScreenTestLocal
{
namespace
{

namespace
{
enum
{
    idName = 100,
    idApply,
    idLog,
    idModeA,
    idModeB,
    idList,
    idCombo,
    idCurves,
    idLevel,
    idProgress,
    idTree,
    idPicture,
};

const SControlTemplate everyKindControls[] = {
    {IDC_STATIC, EControlKind::groupBox, "&Settings", {4, 4, 150, 120}},
    {IDC_STATIC, EControlKind::staticText, "Name:", {10, 18, 30, 8}},
    {idName, EControlKind::edit, "Drive \xB5s", {44, 16, 100, 12}, WS_TABSTOP},
    {idLog, EControlKind::checkBox, "&Log", {10, 34, 60, 10}, WS_TABSTOP},
    {idModeA, EControlKind::radioButton, "Mode A", {10, 48, 60, 10}, WS_GROUP | WS_TABSTOP},
    {idModeB, EControlKind::radioButton, "Mode B", {74, 48, 60, 10}},
    {idList, EControlKind::dropDownList, "", {10, 62, 80, 60}, WS_TABSTOP},
    {idCombo, EControlKind::dropDownCombo, "", {10, 80, 80, 60}, WS_TABSTOP},
    {idLevel, EControlKind::trackbar, "", {10, 96, 134, 14}, WS_TABSTOP},
    {idProgress, EControlKind::progress, "", {10, 112, 134, 8}},
    {idCurves, EControlKind::listView, "", {160, 4, 100, 60}, WS_TABSTOP | LVS_REPORT},
    {idTree, EControlKind::tree, "", {160, 68, 100, 56}, WS_TABSTOP},
    {idPicture, EControlKind::custom, "", {4, 128, 120, 40}},
    {idApply, EControlKind::pushButton, "&Apply", {150, 150, 50, 14}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "OK", {210, 150, 50, 14}, WS_TABSTOP},
};
const SDialogTemplate everyKindTemplate = {900, "Every Kind", 268, 170, DS_MODALFRAME | DS_SYSMENU, everyKindControls};

// A window that the library paints: four coloured bands and a line of text.
class CPictureWnd : public CWnd
{
protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message != WM_PAINT || !w)
            return CWnd::OnWndMsg(message, w, l, result);
        CCanvas& dc = *reinterpret_cast<CCanvas*>(w);
        const CRect r = GetClientRect();
        const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220), RGB(250, 250, 0)};
        for (int i = 0; i < 4; ++i)
            dc.FillSolidRect(CRect(r.Width() * i / 4, 0, r.Width() * (i + 1) / 4, r.Height()), colours[i]);
        dc.SetBkMode(EBackMode::transparent);
        dc.TextOut(CPoint(4, 4), "Chart 123");
        return TRUE;
    }
};

class CEveryKindDlg : public CDialog
{
public:
    CEveryKindDlg() : CDialog(everyKindTemplate) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CheckDlgButton(idLog, BST_CHECKED);
        CheckRadioButton(idModeA, idModeB, idModeB);
        auto* list = GetControl<CComboBox>(idList);
        list->AddString("RS232");
        list->AddString("USB && HID");
        list->SetCurSel(1);
        GetControl<CComboBox>(idCombo)->SetWindowText("1000000");
        auto* curves = GetControl<CListCtrl>(idCurves);
        curves->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        curves->InsertColumn(0, "Curve", 90);
        curves->InsertItem(0, "Position");
        curves->InsertItem(1, "Velocity");
        curves->SetCheck(0, true);
        curves->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        auto* level = GetControl<CSliderCtrl>(idLevel);
        level->SetRange(0, 170);
        level->SetPos(85);
        GetControl<CProgressCtrl>(idProgress)->SetPos(40);
        auto* tree = GetControl<CTreeCtrl>(idTree);
        const HTREEITEM root = tree->InsertItem("ZUNA2");
        tree->InsertItem("CANopen", root);
        tree->Expand(root, TVE_EXPAND);
        tree->SelectItem(root);
        // The custom control of the template is a placeholder: the picture window takes its place.
        CWnd* placeholder = GetDlgItem(idPicture);
        const CRect where = placeholder->GetWindowRect();
        placeholder->DestroyWindow();
        m_picture.CreateChild(this, idPicture, where, "Picture");
        return TRUE;
    }
    CPictureWnd m_picture;
};

// The picture the window paints itself, as the backend hands it over.
CRasterImage OwnPicture(CWnd& window)
{
    const CSize size = window.GetWindowRect().Size();
    CRasterCanvas canvas(size);
    canvas.FillSolidRect(CRect(0, 0, size.cx, size.cy), RGB(255, 255, 255));
    window.Paint(canvas);
    return canvas.Image();
}

bool ShowsPicture(const CRasterImage& screen, const CRect& at, const CRasterImage& picture)
{
    if (screen.width < at.right || screen.height < at.bottom)
        return false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (screen.Pixel(at.left + x, at.top + y) != picture.Pixel(x, y))
                return false;
    return true;
}

// The socket of this process's X connection (the display module's).
int XConnectionSocket()
{
    int found = -1;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = fds ? readdir(fds) : nullptr)
    {
        const int fd = std::atoi(entry->d_name);
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (entry->d_name[0] == '.' || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX)
            continue;
        // An abstract address starts with a NUL byte.
        const std::string path(peer.sun_path + (peer.sun_path[0] == '\0' ? 1 : 0));
        if (path.find(".X11-unix") != std::string::npos)
            found = fd;
    }
    if (fds)
        closedir(fds);
    return found;
}
} // namespace

TEST(Screen, EveryControlKindIsDrawnAndAPostedCommandClosesTheDialog)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CEveryKindDlg dialog;
    screen_test::CProbe probe;
    bool pictureShown = false;
    size_t editColours = 0, dialogColours = 0;
    CRect placed;
    CSize templateSize;
    probe.step = [&] {
        const CRasterImage screen = scope.backend->CaptureWindow(dialog);
        if (screen.pixels.empty() || !ShowsPicture(screen, dialog.m_picture.GetWindowRect(), OwnPicture(dialog.m_picture)))
            return false;
        pictureShown = true;
        editColours = screen_test::ColourCount(screen, dialog.GetDlgItem(idName)->GetWindowRect());
        dialogColours = screen_test::ColourCount(screen, dialog.GetClientRect());
        placed = dialog.GetWindowRect();
        templateSize = dialog.MapDialogRect({0, 0, 268, 170}).Size();
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(pictureShown) << "the picture window never showed its raster picture";
    EXPECT_GT(editColours, 2u) << "the edit shows no text";
    EXPECT_GT(dialogColours, 8u);
    // The model follows where the window was placed on the screen, as large as the template in
    // the dialog units of the module's font.
    EXPECT_EQ(placed.Size(), templateSize);
    EXPECT_TRUE(placed.left > 0 || placed.top > 0);
}

TEST(Screen, ClicksOnRadioButtonsAndCheckBoxesAreNeverLost)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CEveryKindDlg dialog;
    // Each click holds the button down over at least one round of the modal loop, which brings
    // the widgets to the model's state, before it lets go.
    const int clicks[] = {idModeA, idLog, idModeB, idLog, idModeA, idModeB, idLog, idModeA};
    size_t next = 0;
    enum class EPhase
    {
        press,
        held,
        release,
        released
    } phase = EPhase::press;
    int waited = 0;
    int checkBefore = 0;
    std::vector<std::string> lost;
    std::pair<int, int> finalModes;
    const auto checked = [&](int id) { return dialog.GetControl<CButton>(id)->GetCheck(); };
    screen_test::CProbe probe;
    probe.step = [&] {
        if (scope.backend->CaptureWindow(dialog).pixels.empty())
            return false;
        const int id = clicks[next];
        const CRect r = dialog.GetDlgItem(id)->GetWindowRect();
        switch (phase)
        {
        case EPhase::press:
            checkBefore = checked(idLog);
            screen_test::SendMouseButton(dialog, CPoint(r.left + 6, (r.top + r.bottom) / 2), true);
            phase = EPhase::held;
            waited = 0;
            return false;
        case EPhase::held:
            // Pressed: one more round syncs the widgets while the button is held.
            if (screen_test::IsPressed(dialog, id))
                phase = EPhase::release;
            else if (++waited > 100)
            {
                ADD_FAILURE() << "click " << next << ": the press never reached the widget";
                return true;
            }
            return false;
        case EPhase::release:
            screen_test::SendMouseButton(dialog, CPoint(r.left + 6, (r.top + r.bottom) / 2), false);
            phase = EPhase::released;
            waited = 0;
            return false;
        case EPhase::released:
        {
            const bool done = id == idLog ? checked(idLog) != checkBefore : checked(id) == BST_CHECKED;
            if (!done && ++waited < 20)
                return false;
            if (!done)
                lost.push_back("click " + std::to_string(next) + " on " + dialog.GetDlgItem(id)->GetWindowText());
            phase = EPhase::press;
            if (++next < std::size(clicks))
                return false;
            finalModes = {checked(idModeA), checked(idModeB)};
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
            return true;
        }
        }
        return false;
    };
    probe.dialog = &dialog;
    probe.Start(20000);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(next, std::size(clicks));
    for (const std::string& click : lost)
        ADD_FAILURE() << click << " changed nothing";
    EXPECT_EQ(finalModes, std::make_pair(BST_CHECKED, BST_UNCHECKED)) << "the last click chose Mode A";
}

// Keys typed right after a click wait behind it while the library takes the focus move of the
// press, as the system's queue keeps the order of what the user gave: a letter goes into the
// field clicked, a Tab moves on from the radio button clicked, which is chosen. Each click and
// its key come to the window together, before the library's next round.
TEST(Screen, KeysTypedRightAfterAClickFollowIt)
{
    ZUNA_ON_SCREEN();
    struct SCase
    {
        const char* name;
        int focusBefore;
        int clicked;
        std::vector<unsigned long> keys;
        int focusAfter;
        std::function<bool(CEveryKindDlg&)> taken;
    };
    constexpr unsigned long k_Tab = 0xFF09, k_Left = 0xFF51;
    const auto modeAChosen = [](CEveryKindDlg& d) { return d.GetControl<CButton>(idModeA)->GetCheck() == BST_CHECKED; };
    const SCase cases[] = {
        {"a letter after a click into a field", IDOK, idName, {'x'}, idName,
         [](CEveryKindDlg& d) { return d.GetDlgItem(idName)->GetWindowText().find('x') != std::string::npos; }},
        {"Tab after a click on a radio button", idName, idModeA, {k_Tab}, idList, modeAChosen},
        // Mode B is chosen: Left chooses Mode A, whose click the library takes after the focus
        // move to it, and the Tab after it moves on from there.
        {"an arrow and Tab after a click on a radio button", idName, idModeB, {k_Left, k_Tab}, idList, modeAChosen},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen_test::CScreenScope scope;
        ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
        CEveryKindDlg dialog;
        screen_test::CProbe probe;
        bool sent = false, taken = false;
        int rounds = 0, focus = 0;
        probe.step = [&] {
            if (scope.backend->CaptureWindow(dialog).pixels.empty())
                return false;
            if (!sent)
            {
                if (rounds == 0)
                    dialog.GotoDlgCtrl(dialog.GetDlgItem(c.focusBefore));
                if (!screen_test::HasWidgetFocus(dialog, c.focusBefore) || ++rounds < 3)
                    return false;
                const CRect r = dialog.GetDlgItem(c.clicked)->GetWindowRect();
                screen_test::SWindowInput input = screen_test::InputTo(dialog);
                input.Click(CPoint(r.left + 6, (r.top + r.bottom) / 2));
                for (unsigned long key : c.keys)
                    input.Key(key);
                screen_test::Send(input);
                sent = true;
                rounds = 0;
                return false;
            }
            CWnd* focused = CWnd::GetFocus();
            focus = focused ? static_cast<int>(focused->GetDlgCtrlID()) : 0;
            taken = c.taken(dialog);
            // Both come within a few rounds; a lost one never does.
            const bool done = taken && focus == c.focusAfter && screen_test::HasWidgetFocus(dialog, c.focusAfter);
            if (!done && ++rounds < 200)
                return false;
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
            return true;
        };
        probe.dialog = &dialog;
        probe.Start(30000);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(sent) << "the focus never went to where the case starts";
        EXPECT_TRUE(taken) << "the click was lost";
        EXPECT_EQ(focus, c.focusAfter) << "the key did not follow the click";
    }
}

// The keys on the control with the focus, as the desktop's dialogs take them: Return on a check
// box presses the default button and leaves the box as it was; Up and Down on the closed drop-down
// list step its selection (not beyond its ends) and drop nothing, where Space drops it. After the
// keys a Tab moves on to the next control: the keys before it have been taken once it has.
TEST(Screen, KeysOnTheFocusedControlActAsOnTheDesktop)
{
    ZUNA_ON_SCREEN();
    constexpr unsigned long k_Return = 0xFF0D, k_Up = 0xFF52, k_Down = 0xFF54, k_Space = 0x20, k_Tab = 0xFF09;
    struct SCase
    {
        const char* name;
        int focus;
        std::vector<unsigned long> keys;
        INT_PTR result;   // IDCANCEL: the test ends the dialog after the Tab
        int selection;    // of the drop-down list then (it starts at its last item)
        bool drops;       // the list drops (and is closed again by Escape)
    };
    const SCase cases[] = {
        {"Return on the check box", idLog, {k_Return}, IDOK, 1, false},
        {"Up on the closed list", idList, {k_Up}, IDCANCEL, 0, false},
        {"Up and Down on the closed list", idList, {k_Up, k_Down}, IDCANCEL, 1, false},
        {"Down at the list's end, then Up", idList, {k_Down, k_Up}, IDCANCEL, 0, false},
        {"Up at the list's start", idList, {k_Up, k_Up}, IDCANCEL, 0, false},
        {"Space on the list", idList, {k_Space}, IDCANCEL, 1, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen_test::CScreenScope scope;
        ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
        CEveryKindDlg dialog;
        screen_test::CProbe probe;
        std::unique_ptr<screen_test::CPopupWatch> popup;
        bool sent = false, tabSent = false, tabbed = false, dropped = false;
        int rounds = 0, selection = -1;
        probe.step = [&] {
            if (scope.backend->CaptureWindow(dialog).pixels.empty())
                return false;
            if (!sent)
            {
                if (rounds++ == 0)
                    dialog.GotoDlgCtrl(dialog.GetDlgItem(c.focus));
                if (!screen_test::HasWidgetFocus(dialog, c.focus) || rounds < 3)
                    return false;
                // Escape closes a list that drops.
                popup = std::make_unique<screen_test::CPopupWatch>(std::vector<unsigned long>{0xFF1B});
                for (const unsigned long key : c.keys)
                    screen_test::TypeKey(key);
                sent = true;
                return false;
            }
            if (!tabSent)
            {
                // A dropped list holds the keys until it closes: the Tab comes after it.
                if (c.drops && !popup->Done())
                    return false;
                if (c.drops)
                    dropped = popup->Result().found;
                screen_test::TypeKey(k_Tab);
                tabSent = true;
                return false;
            }
            if (!screen_test::HasWidgetFocus(dialog, idCombo))
                return false;
            tabbed = true;
            selection = dialog.GetControl<CComboBox>(idList)->GetCurSel();
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
            return true;
        };
        probe.dialog = &dialog;
        probe.Start(20000);
        EXPECT_EQ(dialog.DoModal(), c.result);
        ASSERT_TRUE(popup) << "the focus never came to the control";
        popup->Stop();
        if (!c.drops)
            dropped = popup->Result().found;
        EXPECT_EQ(dropped, c.drops) << (c.drops ? "the list never dropped" : "the list dropped");
        if (c.result == IDCANCEL)
        {
            EXPECT_TRUE(tabbed) << "the Tab after the keys never moved the focus on";
            EXPECT_EQ(selection, c.selection);
        }
    }
}

TEST(Screen, AMessageBoxIsTransientForItsOwnerAndStaysAboveIt)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CEveryKindDlg dialog;
    screen_test::CProbe probe;
    int answer = 0;
    screen_test::SBoxStanding standing;
    probe.step = [&] {
        if (scope.backend->CaptureWindow(dialog).pixels.empty())
            return false;
        screen_test::CBoxWatch watch("Parameter Export/Import", "Every Kind");
        MessageBoxButtonTexts words;
        words[IDOK] = "&OK";
        words[IDCANCEL] = "&Cancel";
        answer = MessageBox(dialog.GetSafeHwnd(), "Overwrite the file?\n    Port\t\tCOM1\n    Baudrate\t115200 bps",
                            "Parameter Export/Import", MB_OKCANCEL | MB_ICONQUESTION, words);
        standing = watch.Result();
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_TRUE(standing.found) << "the box never showed beside its owner";
    EXPECT_TRUE(standing.transientForOwner);
    EXPECT_TRUE(standing.aboveOwner);
    EXPECT_TRUE(standing.aboveAfterOwnerRaised);
    EXPECT_EQ(answer, IDCANCEL) << "the close box answers Cancel";
}

// Return presses the push button with the focus, as Space does; the default button takes it only
// while the focus is on no other push button. A user who moved to No in the question before a
// file is replaced and pressed Return keeps the file; so too in FLTK's own question, which its
// file chooser asks (Cancel, OK).
TEST(Screen, ReturnPressesTheFocusedButtonOfABoxAndTheDefaultOnlyWhileNoOtherHasTheFocus)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    // The X key symbols of Tab, Space, Return and the keypad's Enter.
    constexpr unsigned long tab = 0xFF09, space = 0x20, enter = 0xFF0D, keypadEnter = 0xFF8D;
    const char* const question = "RecordedData.rda already exists.\nDo you want to replace it?";
    struct SCase
    {
        const char* name;
        UINT type;
        std::vector<unsigned long> keys;
        int answer;
    };
    const UINT replace = MB_YESNO | MB_ICONWARNING;
    const SCase cases[] = {
        {"Return on the default button", replace, {enter}, IDYES},
        {"Tab to No, Return", replace, {tab, enter}, IDNO},
        {"Tab to No, the keypad's Enter", replace, {tab, keypadEnter}, IDNO},
        {"Tab to No, Space", replace, {tab, space}, IDNO},
        {"Tab to No and on to Yes, Return", replace, {tab, tab, enter}, IDYES},
        {"No the default, Tab to Yes, Return", replace | MB_DEFBUTTON2, {tab, enter}, IDYES},
        {"Tab to Cancel, Return", MB_YESNOCANCEL, {tab, tab, enter}, IDCANCEL},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen_test::CBoxKeys keys("Save As", c.keys);
        EXPECT_EQ(MessageBox(question, "Save As", c.type), c.answer);
        const screen_test::SBoxAnswered answered = keys.Result();
        EXPECT_TRUE(answered.found);
        EXPECT_TRUE(answered.byTheKeys) << "the keys left the box open";
    }
#ifdef ZUNA_SCREEN_FLTK
    const std::pair<std::vector<unsigned long>, int> fltkCases[] = {{{enter}, 1}, {{tab, enter}, 0}};
    for (const auto& [typed, answer] : fltkCases)
    {
        SCOPED_TRACE(typed.size() == 1 ? "FLTK's question: Return" : "FLTK's question: Tab to Cancel, Return");
        screen_test::CBoxKeys keys("File Exists", typed);
        fl_message_title("File Exists");
        EXPECT_EQ(fl_choice("%s", fl_cancel, fl_ok, nullptr, "The file exists. Replace it?"), answer);
        Fl::flush(); // the box leaves the screen now, not at FLTK's next wait
        EXPECT_TRUE(keys.Result().byTheKeys) << "the keys left the box open";
    }
#endif
}

// While a box runs over a dialog, the dialog's window takes nothing a user gives it: no press,
// no key, no close box; nor does a key given to it answer the box. FLTK's own modal rule keeps
// presses from it only where they come through FLTK's dispatch, and not keys: the window's own
// rule keeps all of it out where it reaches it.
TEST(Screen, TheOwnerOfABoxTakesNoInputWhileTheBoxRuns)
{
    ZUNA_ON_SCREEN();
    using Input = screen_test::SWindowInput;
    struct SCase
    {
        const char* name;
        std::function<void(Input&, CPoint checkBox)> give;
    };
    const SCase cases[] = {
        {"a click on the check box", [](Input& input, CPoint checkBox) { input.Click(checkBox); }},
        // FLTK hands a key to the widget with the focus: the box's OK.
        {"Space", [](Input& input, CPoint) { input.Key(0x20); }},
        {"Return", [](Input& input, CPoint) { input.Key(0xFF0D); }},
        {"the close box", [](Input& input, CPoint) { input.CloseBox(); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen_test::CScreenScope scope;
        ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
        CEveryKindDlg dialog;
        screen_test::CProbe probe;
        int step = 0, rounds = 0, checkBefore = -1, checkAfter = -1, answer = 0;
        CWnd* focusBefore = nullptr;
        CWnd* focusAfter = nullptr;
        probe.step = [&] {
            if (scope.backend->CaptureWindow(dialog).pixels.empty() || ++rounds < 3)
                return false;
            if (step == 0)
            {
                checkBefore = dialog.GetControl<CButton>(idLog)->GetCheck();
                focusBefore = CWnd::GetFocus();
                const CRect log = dialog.GetDlgItem(idLog)->GetWindowRect();
                Input input = screen_test::InputTo(dialog);
                c.give(input, CPoint(log.left + 6, (log.top + log.bottom) / 2));
                screen_test::HandToTheWindowWhileABoxShows(dialog, input);
                answer = MessageBox(dialog.GetSafeHwnd(), "Overwrite the file?", "Parameter Export/Import",
                                    MB_OKCANCEL | MB_ICONQUESTION, MessageBoxButtonTexts{});
                step = 1;
                rounds = 0;
                return false;
            }
            // What the window might have taken meanwhile would have come to the library by now.
            if (rounds < 10)
                return false;
            checkAfter = dialog.GetControl<CButton>(idLog)->GetCheck();
            focusAfter = CWnd::GetFocus();
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            return true;
        };
        probe.dialog = &dialog;
        probe.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK) << "the dialog ended before the test ended it";
        EXPECT_EQ(answer, IDCANCEL) << "the box took a key given to the dialog";
        ASSERT_EQ(step, 1);
        EXPECT_EQ(checkAfter, checkBefore) << "the click reached the check box";
        EXPECT_EQ(focusAfter, focusBefore) << "the focus moved";
    }
}

TEST(Screen, ALostDisplayEndsTheDialogAndTheProcessGoesOn)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CEveryKindDlg dialog;
    screen_test::CProbe probe;
    bool cut = false;
    probe.step = [&] {
        if (scope.backend->CaptureWindow(dialog).pixels.empty())
            return false;
        const int fd = XConnectionSocket();
        cut = fd >= 0 && shutdown(fd, SHUT_RDWR) == 0;
        return true;
    };
    probe.dialog = &dialog;
    probe.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_TRUE(cut) << "no X connection found to cut";
    EXPECT_FALSE(scope.backend->IsAvailable());
    // From now on the backend answers as without a display.
    EXPECT_EQ(MessageBox("Overwrite?", "Data Recorder", MB_YESNO | MB_DEFBUTTON2), IDNO);
    CEveryKindDlg again;
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_FALSE(again.IsWindow());
}

}  // namespace
}  // namespace DisplayModuleScreenTestLocal
