#pragma once
// A user at the X server, in a thread of its own and over a connection of its own, for the
// windows that hold the test's thread while they show (a file chooser's loop, a dialog's final
// frame): the keys go where the server would hand them on, to the window that has the keyboard.
// Compiled with ScreenReading.cpp (X11's macros stay out of the other sources); without FLTK
// they find nothing.

#include <atomic>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace screen_test
{
// What the user met in a file chooser.
struct SChooserTyping
{
    bool found = false;       // a window of the title showed
    bool hadKeyboard = false; // the server's keyboard focus came into it
    CRect place;              // where it stood on the screen once it had the keyboard
    CSize screen;
    bool closedByUser = false; // it was still open after the typing and was closed by its close box
};

// Waits up to 30 s for the chooser window of the title and up to 10 s for the keyboard to come
// into it; then empties the name field (Ctrl+A, BackSpace), types the name and Return. A window
// that never gets the keyboard, or is still there 10 s after the Return, is closed as its close
// box would.
class CChooserTyping
{
public:
    CChooserTyping(const std::string& title, const std::string& name);
    ~CChooserTyping();
    // Waits for the user to be done.
    SChooserTyping Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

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
