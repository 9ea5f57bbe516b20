#pragma once
// What the screen files share of FLTK and X, where the tests are built with FLTK: the window that
// shows a dialog, and the events a user gives a window, as the X server reports them.

#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenInput.h"

namespace screen_test::x11
{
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
} // namespace screen_test::x11
