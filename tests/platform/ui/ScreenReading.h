#pragma once
// What the display module's FLTK widgets show, read in the test's own process: the module and the
// test share one FLTK, so its windows and widgets can be looked at and given X events directly.
// Called from the probe's steps, on the dialog's thread between two rounds of its modal loop,
// when nothing else uses FLTK. Every test program compiles the screen files (ScreenReading.cpp,
// ScreenInput.cpp, ScreenWatchers.cpp) on their own (X11's macros stay out of the other
// sources); without FLTK their functions find nothing. The screen tests take all of them
// through this header: what a user gives a window (ScreenInput.h) and the watchers that look at
// the X server from threads of their own (ScreenWatchers.h).

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "platform/ui/ScreenWatchers.h"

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
// Whether FLTK holds the control's widget pressed now.
bool IsPressed(const CDialog& dialog, int id);
// Whether FLTK's focus is on the control's widget (or a part of it) now: a key typed into the
// window goes to it.
bool HasWidgetFocus(const CDialog& dialog, int id);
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

// A key typed into the dialog's window with the focus on a control, as a user types it who moved
// there first: a probe's step calls it each round until it says the key went. It gives the
// control the focus, waits until FLTK has it there, then sends the key.
class CKeyOnControl
{
public:
    CKeyOnControl(CDialog& dialog, int id, unsigned long keysym) : m_dialog(dialog), m_id(id), m_keysym(keysym) {}
    bool operator()();

private:
    CDialog& m_dialog;
    int m_id;
    unsigned long m_keysym;
    bool m_focusGiven = false;
    bool m_sent = false;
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
// Runs the dialog on the screen and takes its picture with the focus on each control of the order
// in turn (moved there by the library; the picture once FLTK's focus is on its widget and three
// rounds of the modal loop have drawn it), and the place of that control, then ends it with OK.
// Fewer pictures when the focus never reached one.
struct SFocusLooks
{
    std::vector<CRasterImage> pictures;
    std::vector<CRect> places;
};
SFocusLooks LooksWithTheFocusOn(CScreenScope& scope, CDialog& dialog, const std::vector<int>& order);
// Whether the two pictures are the same within the rectangle.
bool SameWithin(const CRasterImage& a, const CRasterImage& b, const CRect& r);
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
