#pragma once
// A user at the X server, in a thread of its own and over a connection of its own, for the
// windows that hold the test's thread while they show (a file chooser's loop, a dialog's final
// frame): the keys go where the server would hand them on, to the window that has the keyboard.
// Compiled with ScreenReading.cpp (X11's macros stay out of the other sources); without FLTK
// they find nothing.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace screen_test
{
// A user's turn at a file chooser or at a question it brings: the window, then what is typed.
struct SChooserTurn
{
    // -1: the window that opened since the turn before (at the first turn the chooser, the window
    // of the title); else the window of that turn again, or one that opened in its place since
    // the turn before (FLTK's chooser opens anew where GTK's comes back): the one that gets the
    // keyboard.
    int window = -1;
    // With a name: the name field emptied (Ctrl+A, BackSpace), the name typed and Return; else
    // the keys, one at a time.
    std::string name;
    struct SKey
    {
        unsigned long keysym;   // X's key symbol
        unsigned modifiers = 0; // X's modifier mask: 1 (Shift)
    };
    std::vector<SKey> keys;
};

// What the user met at a turn.
struct SChooserTurnSeen
{
    bool found = false;       // the window showed
    bool hadKeyboard = false; // the server's keyboard focus came into it
    CRect place;              // where it stood on the screen once it had the keyboard
    // Of the keys (not a name), which changed the window's picture: the focus it shows moved.
    std::vector<bool> keysRedrew;
};
struct SChooserUse
{
    std::vector<SChooserTurnSeen> turns;
    CSize screen;
    bool closedByUser = false; // windows were still open after the last turn, closed by their close box
};

// Takes the turns in a thread of its own: waits up to 30 s for each turn's window and up to 10 s
// for the keyboard to come into it, and types into the window that has it, each key with the
// server's time, as a keyboard's keys come. Before each key of a turn without a name it waits for
// the window's picture to settle, after it up to 5 s for the picture to change. A turn ends once
// its window is gone or another opened. Where a window never gets the keyboard, or windows of the
// turns are still open 10 s after the last, they are closed as their close box would, the front
// one first.
class CChooserUser
{
public:
    CChooserUser(const std::string& title, std::vector<SChooserTurn> turns);
    ~CChooserUser();
    // Waits for the user to be done.
    SChooserUse Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// Whether the X server's keyboard focus is in the top-level window of the title now, asked over
// a connection of its own: what the server has carried out, whatever the test's own FLTK
// connection still holds unsent (a question on that connection would send it first).
bool KeyboardIsIn(const std::string& title);

// What a window moved over a dialog that holds its final frame left there.
struct SCoverSeen
{
    bool found = false;     // the dialog held its frame and showed
    bool covered = false;   // the other window showed over it
    bool redrawn = false;   // the dialog's picture came back once the other window went
};

// Waits up to 30 s for `holding` to turn true, takes the picture of the dialog window of the
// caption from the screen, covers it with a window of its own and removes that again, then waits
// up to 10 s for the dialog to show its picture again; then clicks at the point of the dialog's
// client area (which the dialog must not take while it holds; read once `holding` is true) and
// closes the dialog as its close box would, or with Escape.
class CCoverWatch
{
public:
    CCoverWatch(const std::string& caption, const std::atomic<bool>& holding, const CPoint& click, bool escape);
    ~CCoverWatch();
    SCoverSeen Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};
} // namespace screen_test
