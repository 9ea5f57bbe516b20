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
// A key pressed and let go in the window, as the X server reports it.
void SendKey(Display* display, Window window, unsigned long keysym, unsigned modifiers);
// The window manager's message that the window's close box was clicked.
void CloseAsItsCloseBoxWould(Display* display, Window window);
void SendSteps(Display* display, const SWindowInput& input);
// A window listed a moment ago may be gone when it is asked about (a box just closed): from the
// first call on, the questions about it fail quietly, as a look at nothing, for the whole process.
void IgnoreVanishedWindowsFromNowOn();
// The viewable top-level windows of the screen, bottom first, with their names.
std::vector<std::pair<Window, std::string>> TopLevelWindows(Display* display);
} // namespace screen_test
