#pragma once
// What the display module's FLTK widgets show, read in the test's own process: the module and the
// test share one FLTK, so its windows and widgets can be looked at and given X events directly.
// Called from the probe's steps, on the dialog's thread between two rounds of its modal loop,
// when nothing else uses FLTK. Every test program compiles ScreenReading.cpp on its own (X11's
// macros stay out of the other sources); without FLTK its functions find nothing.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenTestSupport.h"


namespace screen_test
{
// A label and the room its widget gives it, both in pixels.
struct SLabelRoom
{
    int id = 0;
    const void* widget = nullptr;
    std::string label;
    int textWidth = 0;
    int textHeight = 0;
    int roomWidth = 0;
    int roomHeight = 0;
    bool Fits() const { return textWidth <= roomWidth && textHeight <= roomHeight; }
};

// Every label of a static text, button, check box, radio button and group box of the shown
// dialog, and the item each drop-down list shows, measured with fl_measure in the widget's label
// (a list's: text) font, against the room that FLTK's drawing of that widget leaves for it.
std::vector<SLabelRoom> LabelRooms(const CDialog& dialog);
// The labels of the dialog that do not fit, each as "caption: id "label" needs w x h, has w x h".
std::vector<std::string> CutLabels(const CDialog& dialog);
// The shown widgets (group boxes aside) that leave the window or lie over another, as
// "caption: id and id overlap": a widened control must have moved its neighbours. Of a static
// text only the width its text takes counts (a template's static may reach under the field
// beside it, as on the system it was made for, where nothing shows of that).
std::vector<std::string> OverlappingControls(const CDialog& dialog);
// The text a drop-down list shows now ("" for none), as its menu entry draws ("&&" as "&").
std::string ShownChoiceText(const CDialog& dialog, int id);
// Redraws the dialog's window whole now, as if it had just been uncovered.
void RedrawWhole(const CDialog& dialog);
// A press or release of the left mouse button at a point of the dialog's client area, sent to
// its X window as the server would; the module's next wait takes it.
void SendMouseButton(const CDialog& dialog, CPoint at, bool press);
// Sizes the dialog's X window to that client size from outside the program, as a window manager
// or a tool would; the module's next wait takes the change.
void ResizeFromOutside(const CDialog& dialog, CSize client);
// The size of the dialog's X window as the server has it now (0 × 0 when not shown).
CSize ServerWindowSize(const CDialog& dialog);
// Whether FLTK holds the control's widget pressed now.
bool IsPressed(const CDialog& dialog, int id);
// The size of the icon the dialog's X window carries for the window manager (_NET_WM_ICON);
// 0 × 0 for none.
CSize WindowIconSize(const CDialog& dialog);
// The scroll bars that the control's widget shows now.
struct SScrollBars
{
    bool horizontal = false;
    bool vertical = false;
};
SScrollBars ShownScrollBars(const CDialog& dialog, int id);
// The words that the control's HTML view does not show whole within the area of the dialog's
// picture: each is looked for as FLTK draws it in the view's text font (bold where asked), dark
// where its strokes are and light around them, so that a word cut by its neighbour is not found.
std::vector<std::string> WordsNotShown(const CRasterImage& screen, CRect area, const CDialog& dialog, int id,
                                       const std::vector<std::pair<std::string, bool>>& words);
// Scrolls the control's HTML view across by the pixels (as far as it goes); its left edge then.
int ScrollAcross(const CDialog& dialog, int id, int pixels);

// How a message box stands on the X server towards its owner, looked at by a thread of its own
// over an X connection of its own while the box runs (the test's thread waits in the box): once
// both windows show, whether the box becomes transient for its owner within 5 s and stands above
// it, and whether it comes back above it within 5 s after the owner was raised. Then it closes the
// box as its close box would.
struct SBoxStanding
{
    bool found = false;
    bool transientForOwner = false;
    bool aboveOwner = false;
    bool aboveAfterOwnerRaised = false;
};
class CBoxWatch
{
public:
    CBoxWatch(const std::string& boxCaption, const std::string& ownerCaption);
    ~CBoxWatch();
    // Waits for the look to end.
    SBoxStanding Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// A message box as the X server shows it: a thread of its own waits up to 10 s for a window of
// the caption, takes its picture once it has been drawn and closes it as its close box would.
class CBoxCapture
{
public:
    explicit CBoxCapture(const std::string& boxCaption);
    ~CBoxCapture();
    // Waits for the picture; empty when no box showed.
    CRasterImage Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// What a user gives a dialog's window with the left mouse button and the keys, taken down while
// the dialog is shown so that another thread can send it later over its own connection to the
// server, as the server sends what a user does to the window.
struct SWindowInput
{
    struct SStep
    {
        bool key = false;   // a key pressed and let go, else the button
        bool close = false; // the window's close box, else the button
        bool press = false; // the button pressed, else let go
        CPoint at;          // in the window
        unsigned long keysym = 0;
        unsigned modifiers = 0; // X's modifier mask: 8 (Mod1) for Alt
    };
    unsigned long window = 0; // the dialog's X window; 0 when it was not shown
    CPoint origin;            // where the window stands on the screen
    std::vector<SStep> steps;

    SWindowInput& Button(CPoint at, bool press);
    SWindowInput& Click(CPoint at) { return Button(at, true).Button(at, false); }
    SWindowInput& Key(unsigned long keysym, unsigned modifiers = 0);
    SWindowInput& CloseBox();
};
SWindowInput InputTo(const CDialog& dialog);
// Sends it now, from the test's thread.
void Send(const SWindowInput& input);

// Whether the X server's keyboard focus is on the dialog's window: a key typed now goes there.
bool HasKeyboard(const CDialog& dialog);
// A key typed as the server hands it on: to the window that has its keyboard focus (none when
// no window has it).
void TypeKey(unsigned long keysym, unsigned modifiers = 0);

// The message boxes of a caption that the X server shows: a thread of its own counts each that
// appears and closes it as its close box would, a moment after it showed. It waits up to 30 s
// for the first box, which must come however busy the machine, and ends once no further box
// came for the time given after the last one (which is what it looks for), or when it is
// stopped. With input given, it sends it to its window while the first box is shown: a user who
// lets the mouse button go, clicks or types only once the box is up.
class CBoxCount
{
public:
    CBoxCount(const std::string& boxCaption, int quietMilliseconds, SWindowInput whileShown = {});
    ~CBoxCount();
    // Ends the look now: for a box that must not come, once what would have brought it is over
    // (a box blocks its dialog's thread until the look closes it).
    void Stop();
    // Whether the look has ended, without waiting.
    bool Done() const;
    // Waits for the count to end.
    int Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// A popup (a menu or a drop-down list: a window the window manager does not place) as the X
// server shows it: a thread of its own waits up to 10 s (or until stopped) for one to appear
// that was not there at the start, notes where it stands on the screen, then sends it the keys
// (their X key symbols) as a user would type them and, when one is given, a click at a point
// within it.
struct SPopupSeen
{
    bool found = false;
    CRect rect; // on the screen
    CSize screen;
};
class CPopupWatch
{
public:
    explicit CPopupWatch(std::vector<unsigned long> keys, std::optional<CPoint> click = std::nullopt);
    ~CPopupWatch();
    // Ends the look now: for a popup that must not come, once what would have brought it is
    // over (a popup holds its dialog's thread until the look's keys close it).
    void Stop();
    // Waits for the look to end.
    SPopupSeen Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// A probe step that waits for the dialog holding the focus (of the template, when one is named)
// to be drawn and for three rounds of its modal loop more (for what it shows once open), notes
// the labels that do not fit, and ends the dialog with the command.
class CLabelCheck
{
public:
    CLabelCheck(CScreenScope& scope, UINT templateId = 0, int command = IDCANCEL)
        : m_scope(scope), m_templateId(templateId), m_command(command)
    {
    }
    bool operator()()
    {
        CWnd* focus = CWnd::GetFocus();
        auto* dialog = dynamic_cast<CDialog*>(focus ? focus->GetTopLevel() : nullptr);
        if (!dialog || (m_templateId && dialog->GetTemplate().id != m_templateId) ||
            m_scope.backend->CaptureWindow(*dialog).pixels.empty() || ++m_rounds < 3)
            return false;
        checked = dialog->GetTemplate().id;
        cut = CutLabels(*dialog);
        for (const std::string& overlap : OverlappingControls(*dialog))
            cut.push_back(overlap);
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_command), BN_CLICKED));
        return true;
    }

    UINT checked = 0; // the template of the dialog looked at
    std::vector<std::string> cut;

private:
    CScreenScope& m_scope;
    UINT m_templateId;
    int m_command;
    int m_rounds = 0;
};

// A pick a user makes in a drop-down list: the list and the index of the item.
struct SListPick
{
    int list = 0;
    int item = 0;
};
struct SPicksShown
{
    INT_PTR result = 0;
    size_t made = 0; // the picks made
    std::vector<std::string> faults;
};
// Runs the dialog on the screen and makes the picks one by one, each once the dialog has
// settled. At its opening and after each pick, every one of the lists must show through FLTK
// the text of the item the model selects, and look the same after a whole redraw (it was drawn
// anew). After the last pick the command ends the dialog.
SPicksShown ShowPicks(CScreenScope& scope, CDialog& dialog, const std::vector<int>& lists,
                      const std::vector<SListPick>& picks, int command = IDOK);

// Runs the dialog on the screen with a label check; the labels that did not fit.
inline std::vector<std::string> CutLabelsOnScreen(CScreenScope& scope, CDialog& dialog, int command = IDCANCEL)
{
    CLabelCheck check(scope, dialog.GetTemplate().id, command);
    CProbe probe;
    probe.step = [&] { return check(); };
    probe.dialog = &dialog;
    probe.Start();
    dialog.DoModal();
    if (check.checked != dialog.GetTemplate().id)
        return {"dialog " + std::to_string(dialog.GetTemplate().id) + " was never shown"};
    return check.cut;
}
} // namespace screen_test
