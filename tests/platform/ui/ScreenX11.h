#pragma once
// What the screen files share of FLTK and X, where the tests are built with FLTK (the sources that
// see X11's headers: ScreenReading.cpp, ScreenInput.cpp, ScreenWatchers.cpp, ScreenUser.cpp): the
// window that shows a dialog; what the watchers and users ask of and send to the X server over a
// connection of their own, the events a user gives a window as the X server reports them.

#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"

// Declared only: a source may see X11's macros before these (MapNotify is one of them).
class CDialog;

namespace screen_test
{
struct SWindowInput;

// The window that shows the dialog: the one with its caption at its place.
Fl_Window* ShownWindow(const CDialog& dialog);
// The widget of the control in the window that shows its dialog, or null.
Fl_Widget* ShownWidget(const CDialog& dialog, int id);
// A press or a release of the left button at a point of the window, as the X server reports it.
void SendLeftButton(Display* display, Window window, CPoint at, CPoint onScreen, bool press);
// A key pressed and let go in the window, as the X server reports it, at the server time given
// (CurrentTime: none).
void SendKey(Display* display, Window window, unsigned long keysym, unsigned modifiers, Time time = CurrentTime);
// The X server's time now, which a key a user types now carries: toolkits keep it as the time of
// the user's last action and ask for the keyboard with it.
Time ServerTime(Display* display);
// The window manager's message that the window's close box was clicked.
void CloseAsItsCloseBoxWould(Display* display, Window window);
void SendSteps(Display* display, const SWindowInput& input);
// A window listed a moment ago may be gone when it is asked about (a box just closed): from the
// first call on, the questions the connection asks about it fail quietly, as a look at nothing.
// The windows' lists call it each time.
void IgnoreVanishedWindowsOf(Display* display);
// Closes a connection of a watcher's or a user's.
void CloseConnection(Display* display);
// The viewable top-level windows of the screen, bottom first, with their attributes.
std::vector<std::pair<Window, XWindowAttributes>> ViewableTopLevels(Display* display);
// The viewable top-level windows of the screen that have a name, bottom first, with their names.
std::vector<std::pair<Window, std::string>> TopLevelWindows(Display* display);
} // namespace screen_test
