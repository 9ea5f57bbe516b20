#include "platform/ui/ScreenInput.h"

#ifdef ZUNA_SCREEN_FLTK
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/ui/ScreenX11.h"
#endif

namespace screen_test
{
#ifdef ZUNA_SCREEN_FLTK
namespace x11
{
void SendLeftButton(Display* display, Window window, CPoint at, CPoint onScreen, bool press)
{
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = at.x;
    e.xbutton.y = at.y;
    e.xbutton.x_root = onScreen.x;
    e.xbutton.y_root = onScreen.y;
    e.xbutton.state = press ? 0 : Button1Mask;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
}

void SendKey(Display* display, Window window, unsigned long keysym, unsigned modifiers)
{
    for (const int type : {KeyPress, KeyRelease})
    {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = display;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.time = CurrentTime;
        e.xkey.state = modifiers;
        e.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
        e.xkey.same_screen = True;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
}

void CloseAsItsCloseBoxWould(Display* display, Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

void SendSteps(Display* display, const SWindowInput& input)
{
    for (const SWindowInput::SStep& step : input.steps)
        if (step.key)
            SendKey(display, input.window, step.keysym, step.modifiers);
        else if (step.close)
            CloseAsItsCloseBoxWould(display, input.window);
        else
            SendLeftButton(display, input.window, step.at, CPoint(input.origin.x + step.at.x, input.origin.y + step.at.y),
                           step.press);
    XFlush(display);
}
} // namespace x11

using x11::SendLeftButton;
using x11::SendKey;
using x11::SendSteps;
using x11::ShownWindow;

void SendMouseButton(const CDialog& dialog, CPoint at, bool press)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return;
    SendLeftButton(fl_display, fl_xid(window), at, CPoint(window->x() + at.x, window->y() + at.y), press);
    XFlush(fl_display);
}

SWindowInput InputTo(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return {};
    SWindowInput input;
    input.window = fl_xid(window);
    input.origin = CPoint(window->x(), window->y());
    return input;
}

void Send(const SWindowInput& input)
{
    if (input.window)
        SendSteps(fl_display, input);
}

bool HasKeyboard(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    return window && fl_xid(window) && focus == fl_xid(window);
}

void TypeKey(unsigned long keysym, unsigned modifiers)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return;
    SendKey(fl_display, focus, keysym, modifiers);
    XFlush(fl_display);
}

void ResizeFromOutside(const CDialog& dialog, CSize client)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return;
    XResizeWindow(fl_display, fl_xid(window), static_cast<unsigned>(client.cx), static_cast<unsigned>(client.cy));
    XFlush(fl_display);
}

CSize ServerWindowSize(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    XWindowAttributes attributes{};
    if (!window || !fl_xid(window) || !XGetWindowAttributes(fl_display, fl_xid(window), &attributes))
        return CSize();
    return CSize(attributes.width, attributes.height);
}
#else
void SendMouseButton(const CDialog&, CPoint, bool) {}
void ResizeFromOutside(const CDialog&, CSize) {}
CSize ServerWindowSize(const CDialog&)
{
    return CSize();
}
SWindowInput InputTo(const CDialog&)
{
    return {};
}
void Send(const SWindowInput&) {}
bool HasKeyboard(const CDialog&)
{
    return false;
}
void TypeKey(unsigned long, unsigned) {}
#endif

SWindowInput& SWindowInput::Button(CPoint at, bool press)
{
    SStep step;
    step.press = press;
    step.at = at;
    steps.push_back(step);
    return *this;
}

SWindowInput& SWindowInput::Key(unsigned long keysym, unsigned modifiers)
{
    SStep step;
    step.key = true;
    step.keysym = keysym;
    step.modifiers = modifiers;
    steps.push_back(step);
    return *this;
}

SWindowInput& SWindowInput::CloseBox()
{
    SStep step;
    step.close = true;
    steps.push_back(step);
    return *this;
}
} // namespace screen_test
