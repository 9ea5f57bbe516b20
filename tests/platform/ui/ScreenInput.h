#pragma once
// What a user gives a dialog's window, sent to the X server as the server itself would send it:
// the mouse, the keys, the close box, a size from outside.

#include <vector>

#include "platform/ui/Dialog.h"

namespace screen_test
{
// A press or release of the left mouse button at a point of the dialog's client area, sent to
// its X window as the server would; the module's next wait takes it.
void SendMouseButton(const CDialog& dialog, CPoint at, bool press);
// Sizes the dialog's X window to that client size from outside the program, as a window manager
// or a tool would; the module's next wait takes the change.
void ResizeFromOutside(const CDialog& dialog, CSize client);
// The size of the dialog's X window as the server has it now (0 × 0 when not shown).
CSize ServerWindowSize(const CDialog& dialog);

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

// Hands the input to the dialog's window while the next box over the dialog runs, from a timer
// of the box's loop once the box shows, then closes the box as its close box would: a key as
// FLTK hands on one that came to the window, a press and the close box to the window's own
// handling. Without a window manager FLTK's own modal rule would keep a press from the window
// before it got there, not a key: so given, all of it meets the rule of the window held by the
// box, which must drop it.
void HandToTheWindowWhileABoxShows(const CDialog& dialog, const SWindowInput& input);

// Whether the X server's keyboard focus is on the dialog's window: a key typed now goes there.
bool HasKeyboard(const CDialog& dialog);
// A key typed as the server hands it on: to the window that has its keyboard focus (none when
// no window has it).
void TypeKey(unsigned long keysym, unsigned modifiers = 0);
} // namespace screen_test
