/*
 * Brings mouse, key and close input to a dialog's window in two ways: as events sent through the X
 * server, or handed straight to FLTK while a modal box is open. An SWindowInput is first tied to a
 * shown window by InputTo, then filled with steps by its chained methods, and finally replayed in
 * order by Send or by HandToTheWindowWhileABoxShows. The window and its origin are noted when
 * InputTo runs, so a later move of the window is not reflected in the screen positions. Built
 * without ZUNA_SCREEN_FLTK, the functions that act on a dialog do nothing or return an empty
 * answer.
 */
#include "platform/ui/ScreenInput.h"

#ifdef ZUNA_SCREEN_FLTK
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include "platform/ui/ScreenX11.h"
#endif

namespace screen_test
{
#ifdef ZUNA_SCREEN_FLTK
// Takes the position twice, relative to the window and to the screen, since a button event carries
// both. The event is only queued here; the caller flushes the display.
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
    // X reports the buttons as they were just before the event: none at the press, the left one
    // still down at the release.
    e.xbutton.state = press ? 0 : Button1Mask;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
}

// Sends the press and the release. Modifiers are only marked in the event's state; no Shift or
// Ctrl key is pressed for them, so a capital letter needs ShiftMask from the caller.
void SendKey(Display* display, Window window, unsigned long keysym, unsigned modifiers, Time time)
{
    for (const int type : {KeyPress, KeyRelease})
    {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = display;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.time = time;
        e.xkey.state = modifiers;
        e.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
        e.xkey.same_screen = True;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
}

Time ServerTime(Display* display)
{
    // The time of the change of a property of a window of its own.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Must come before the property changes: without it the server reports no change and the wait
    // below would not end.
    XSelectInput(display, window, PropertyChangeMask);
    const Atom atom = XInternAtom(display, "ZUNA_SERVER_TIME", False);
    // Appending no bytes leaves the property's content alone but still raises the event that
    // carries the server's time.
    XChangeProperty(display, window, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e{};
    XWindowEvent(display, window, PropertyChangeMask, &e);
    XDestroyWindow(display, window);
    return e.xproperty.time;
}

// Sends the message with which a window manager asks a window to close, so the program itself
// decides what happens, unlike destroying the window.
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
    // Waits until the server has processed the request, which does not mean that the program has
    // already acted on it.
    XSync(display, False);
}

// A step is a key first, a close second and otherwise a mouse button. With the origin at (100,
// 50), a button step at (10, 20) is reported at (110, 70) on the screen.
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
    // Xlib buffers the events; without the flush they could stay unsent while the caller waits for
    // their effect.
    XFlush(display);
}
void SendMouseButton(const CDialog& dialog, CPoint at, bool press)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return;
    SendLeftButton(fl_display, fl_xid(window), at, CPoint(window->x() + at.x, window->y() + at.y), press);
    XFlush(fl_display);
}

// Gives an input without a window when the dialog is not on the screen; Send then drops it.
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

// Asks the server which window has the focus, not FLTK, whose own idea of it may lag behind.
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
    // Neither value names a window, so there is nothing to send the key to.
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
    // Goes to the server past FLTK's own resize, so FLTK learns of the new size only from the
    // event that follows, as when a user drags the border.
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

namespace
{
// Made by HandToTheWindowWhileABoxShows and owned by the pending timeout until HandOnceTheBoxShows
// deletes it. The window is only pointed to and must live until then.
struct SHanded
{
    Fl_Window* window;
    SWindowInput input;
};

// FLTK's state of the event as X would have made it for the step. A key goes the way FLTK hands
// on a key that came to the window (its dispatch, then the widget with the focus); a press, a
// release and the close box go to the window's own handling, which FLTK's modal rule would
// keep them from.
void GiveStep(Fl_Window& window, const SWindowInput::SStep& step)
{
    if (step.close)
    {
        window.do_callback();
        return;
    }
    // The steps are given from within a timeout, so FLTK's record of the last real event is kept
    // here and put back at the end.
    const int keysym = Fl::e_keysym, state = Fl::e_state, x = Fl::e_x, y = Fl::e_y, xRoot = Fl::e_x_root,
              yRoot = Fl::e_y_root, clicks = Fl::e_clicks, isClick = Fl::e_is_click, length = Fl::e_length;
    char* const text = Fl::e_text;
    if (step.key)
    {
        // The keys the tests type have the same number in X and in FLTK.
        static char typed[2] = {};
        // Only ASCII keys bring text: 0x61 gives "a" with length 1, while Escape (0xFF1B) gives an
        // empty text with length 0.
        typed[0] = step.keysym < 0x80 ? static_cast<char>(step.keysym) : '\0';
        Fl::e_text = typed;
        Fl::e_length = typed[0] ? 1 : 0;
        Fl::e_keysym = static_cast<int>(step.keysym);
        Fl::e_state = ((step.modifiers & ShiftMask) ? FL_SHIFT : 0) | ((step.modifiers & ControlMask) ? FL_CTRL : 0) |
                      ((step.modifiers & Mod1Mask) ? FL_ALT : 0);
        Fl::handle(FL_KEYBOARD, &window);
    }
    else
    {
        Fl::e_x = step.at.x;
        Fl::e_y = step.at.y;
        Fl::e_x_root = window.x() + step.at.x;
        Fl::e_y_root = window.y() + step.at.y;
        // FLTK works out which mouse button an event is about from this key number.
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        // Here the state is the one after the event, the reverse of what SendLeftButton puts into
        // an X event.
        Fl::e_state = step.press ? FL_BUTTON1 : 0;
        Fl::e_clicks = 0;
        Fl::e_is_click = step.press ? 0 : 1;
        window.handle(step.press ? FL_PUSH : FL_RELEASE);
    }
    Fl::e_keysym = keysym;
    Fl::e_state = state;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = xRoot;
    Fl::e_y_root = yRoot;
    Fl::e_clicks = clicks;
    Fl::e_is_click = isClick;
    Fl::e_text = text;
    Fl::e_length = length;
}

// Looks again every 0.05 seconds until a modal window other than the target is shown. If the
// dialog is modal itself, it doesn't count as the box.
void HandOnceTheBoxShows(void* data)
{
    auto* handed = static_cast<SHanded*>(data);
    Fl_Window* box = Fl::modal();
    if (!box || box == handed->window || !box->shown())
    {
        Fl::repeat_timeout(0.05, HandOnceTheBoxShows, data);
        return;
    }
    for (const SWindowInput::SStep& step : handed->input.steps)
        GiveStep(*handed->window, step);
    // The steps are done and nothing below reads them; the repeating branch above must keep the
    // object, since it passes it on.
    delete handed;
    // Unless what was given answered it.
    if (Fl::modal() == box)
        box->do_callback();
}
} // namespace

// Returns at once. The steps run from FLTK's event loop, so call this before opening the box,
// whose own loop then fires the timeout.
void HandToTheWindowWhileABoxShows(const CDialog& dialog, const SWindowInput& input)
{
    if (Fl_Window* window = ShownWindow(dialog))
        Fl::add_timeout(0.05, HandOnceTheBoxShows, new SHanded{window, input});
}
#else
void HandToTheWindowWhileABoxShows(const CDialog&, const SWindowInput&) {}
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

// Adds one half of a click: a whole one is Button(at, true).Button(at, false), with the position
// relative to the window.
SWindowInput& SWindowInput::Button(CPoint at, bool press)
{
    SStep step;
    step.press = press;
    step.at = at;
    steps.push_back(step);
    return *this;
}

// One step is a whole keystroke; unlike a button, it needs no second step for the release.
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
