#pragma once
// What the screen tests' watchers ask of and send to the X server over a connection of their own,
// for the sources that see X11's headers (ScreenReading.cpp, ScreenUser.cpp).

#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"

namespace screen_test
{
// A press or a release of the left button at a point of the window, as the X server reports it.
void SendLeftButton(Display* display, Window window, CPoint at, CPoint onScreen, bool press);
// A key pressed and let go in the window, as the X server reports it.
void SendKey(Display* display, Window window, unsigned long keysym, unsigned modifiers);
// A window listed a moment ago may be gone when it is asked about (a box just closed): from the
// first call on, the questions about it fail quietly, as a look at nothing, for the whole process.
void IgnoreVanishedWindowsFromNowOn();
// The viewable top-level windows of the screen, bottom first, with their names.
std::vector<std::pair<Window, std::string>> TopLevelWindows(Display* display);
void CloseAsItsCloseBoxWould(Display* display, Window window);
} // namespace screen_test
