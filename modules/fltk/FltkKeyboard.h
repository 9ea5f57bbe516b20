#pragma once
// The keyboard and focus rules of the display module's windows, in one place, as FLTK keeps its
// own focus moves in Fl_Group::navigation: which controls take the focus; Tab and Shift+Tab from
// tab stop to tab stop (in a radio group at its checked button) and the arrow keys within a
// group; Return on the focused push button, else on the default one; Escape and the close box;
// mnemonics; a press of the mouse that waits until the library has taken the focus move it
// makes, with the keys typed meanwhile behind it, and comes to nothing when a check refused the
// move; and the hold of a window over its owner (its modal dialog, a message box), which keeps
// all input from the owner meanwhile. The controls and windows ask here and keep none of these
// rules themselves.

#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFltkControl;
class CFltkDialog;
using CFltkControls = std::vector<std::unique_ptr<CFltkControl>>;

// ---- controls

// Whether a control of the kind takes the focus while it is shown and enabled: not a text, a
// frame, a progress bar or a picture.
bool KindTakesFocus(uint32_t kind);
// Whether presses of the mouse go through a control of the kind to the dialog (a static text, a
// group box): it neither holds one nor has a context menu of its own.
bool KindLetsPressesThrough(uint32_t kind);

// Widgets that draw '&' as Windows does: the next letter underlined, "&&" as one '&'. FLTK takes
// that letter as the widget's shortcut, with Alt, or alone where the control with the focus
// leaves the key.
template <class W>
class CMnemonic : public W
{
public:
    CMnemonic() : W(0, 0, 1, 1) { this->set_flag(Fl_Widget::SHORTCUT_LABEL); }
};

// A widget made of parts (a view and its scroll bars) is one stop for the keys that move the
// focus: its parts take none of their own.
void KeepFocusOutOfParts(Fl_Group& group);

// ---- the keys of a dialog

// The control whose widget (or a part of it) holds FLTK's focus within the window, or -1.
int FocusedControl(const CFltkControls& controls, const Fl_Window& window);
// Tab and Shift+Tab from tab stop to tab stop, the arrow keys within a group, from the control
// with the focus (-1: none), as the system's dialogs move the focus; true when the key was one of
// them (FLTK's own moves never run).
bool NavigateByKey(const CFltkControls& controls, int focused);
// Whether a window's callback runs for Escape: FLTK runs it for Escape as for the close box.
bool IsEscape();

// ---- a press that waits for the focus

// On the system a control takes the focus when it is pressed, before it acts on the press, and
// acts only if it got it: a field whose check refuses to let the focus go keeps it, and the list
// pressed then never drops, the button never clicks. The library decides on the move when it
// takes the focus event, so the press waits for its answer, the next sync.
class CHeldPress
{
public:
    // A press of the left or middle button (not the replay of a held one): held when it falls on
    // a control that takes the focus but does not hold it (modelFocus: the one that does); that
    // control's position, whose focus move the window then reports.
    std::optional<size_t> Hold(const CFltkControls& controls, int modelFocus);
    // While a press waits, what belongs to it: its release, which may come while a box is up,
    // and presses and drags meanwhile. True when the event was taken.
    bool Keep(int event);
    // A key (pressed, let go, or as a shortcut) that comes while a press waits waits behind it, as
    // the system's queue keeps the order of what the user gave: a key typed right after a click
    // into a field goes into that field, a Tab moves on from the control clicked. True when the
    // event was taken.
    bool KeepKey(int event);
    // Its focus move went to the library.
    void HandedOver();
    bool IsHandedOver() const { return m_held && m_held->handedOver; }
    // Gives the held press to its control once the library gave it the focus (modelFocus), with
    // its release where the user let go meanwhile, first making it the window's focus, and then
    // the keys that waited; else drops them all (the keys were meant for the control pressed), and
    // the control that kept the focus shows it as the refusal left it (an edit's whole text
    // selected).
    void Settle(const CFltkControls& controls, int modelFocus, Fl_Window& window, int& windowFocus);
    void Drop() { m_held.reset(); }

private:
    // What FLTK knew of an event.
    struct SEventState
    {
        int x, y, xRoot, yRoot, state, keysym, clicks, isClick;
        static SEventState Now();
        void Restore() const;
    };
    struct SKey
    {
        int event;
        SEventState state;
        std::string text;
    };
    struct SHeld
    {
        size_t control;
        SEventState press;
        bool handedOver = false;
        bool released = false;
        SEventState release{};
        std::vector<SKey> keys;
    };

    std::optional<SHeld> m_held;
    bool m_replaying = false;
};

// ---- the hold of a window over its owner

// Whether a held dialog drops the event where its own window handles it: every press, release,
// drag and key, and the wheel. (A held press keeps its release before this.)
bool HeldDialogDrops(int event);
// The X server's keyboard focus to a window that has just been shown, as a window manager gives
// it to a window that opens (without one, a new window would take no key before it is clicked),
// or to a dialog again once the window over it closed; the server has carried it out when this
// returns. Under a window manager the window is not mapped at once, and the manager's choice
// stands.
void TakeKeyboard(Fl_Window* window);
// Lifts one hold of the dialog: one that no window holds any longer takes the keyboard back.
void Unblock(CFltkDialog* dialog);
// Every event passes here before FLTK hands it on (installed as FLTK's event dispatch). A dialog
// held by a window over it takes no press and no key: they would wait in its queue and act once
// the window closed. FLTK's own modal windows only keep presses away from their owners, not keys;
// the keys that move the focus move it as the system's dialogs do. Return presses the push button
// with the focus, as Space does, in every window (FLTK's own questions too); only where the focus
// is on no push button does it go on as FLTK gives it: to the widget with the focus (a multi-line
// field takes it), else to the window's default button, an Fl_Return_Button, which would
// otherwise take it wherever the focus is. So the default button takes Return only while the
// focus is on no other push button, as on Windows, GTK and Qt.
int DispatchEvent(int event, Fl_Window* window);
