#include "platform/ui/ScreenUser.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#ifdef ZUNA_SCREEN_FLTK
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/ui/ScreenX11.h"
#endif

namespace screen_test
{
#ifdef ZUNA_SCREEN_FLTK
namespace
{
using Clock = std::chrono::steady_clock;

// Asks until the condition holds or the time is up; whether it held.
bool Within(std::chrono::milliseconds time, const std::function<bool()>& condition)
{
    const auto end = Clock::now() + time;
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A user's own thread, waited for once: by the result or by the end.
void Join(std::thread& thread)
{
    if (thread.joinable())
        thread.join();
}

struct SConnection
{
    SConnection() : display(XOpenDisplay(nullptr)) { IgnoreVanishedWindowsFromNowOn(); }
    ~SConnection()
    {
        if (display)
            XCloseDisplay(display);
    }
    Display* display;
};

// The viewable top-level window of the name, or 0.
Window TopLevelNamed(Display* display, const std::string& name)
{
    for (const auto& [window, title] : TopLevelWindows(display))
        if (title == name)
            return window;
    return 0;
}

CRect PlaceOf(Display* display, Window window)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a))
        return {};
    return CRect(a.x, a.y, a.x + a.width, a.y + a.height);
}

// Whether the server's keyboard focus is on the window or one inside it.
bool HasFocusIn(Display* display, Window window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    while (focus != None && focus != PointerRoot)
    {
        if (focus == window)
            return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}

// A key typed as the server hands it on: to the window with the keyboard focus.
void TypeToFocus(Display* display, KeySym keysym, unsigned modifiers = 0)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return;
    SendKey(display, focus, keysym, modifiers);
    XSync(display, False);
}

// What the screen shows in the rectangle, row by row.
std::vector<unsigned long> ScreenPixels(Display* display, const CRect& rect)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.left, rect.top,
                              static_cast<unsigned>(rect.Width()), static_cast<unsigned>(rect.Height()), AllPlanes,
                              ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < rect.Height(); ++y)
        for (int x = 0; x < rect.Width(); ++x)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}
} // namespace

struct CChooserTyping::SState
{
    std::thread thread;
    SChooserTyping seen;
};

CChooserTyping::CChooserTyping(const std::string& title, const std::string& name)
    : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, title, name] {
        SConnection connection;
        Display* display = connection.display;
        if (!display)
            return;
        SChooserTyping& seen = m_state->seen;
        Window chooser = 0;
        seen.found = Within(std::chrono::seconds(30), [&] { return (chooser = TopLevelNamed(display, title)) != 0; });
        if (!seen.found)
            return;
        seen.hadKeyboard = Within(std::chrono::seconds(10), [&] { return HasFocusIn(display, chooser); });
        seen.place = PlaceOf(display, chooser);
        seen.screen = CSize(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
        if (seen.hadKeyboard)
        {
            // Once it is drawn, as a user types into what shows.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            TypeToFocus(display, XK_a, ControlMask);
            TypeToFocus(display, XK_BackSpace);
            // Printable Latin-1 characters are their own key symbols.
            for (const char c : name)
                TypeToFocus(display, static_cast<unsigned char>(c));
            TypeToFocus(display, XK_Return);
        }
        if (!seen.hadKeyboard ||
            !Within(std::chrono::seconds(10), [&] { return TopLevelNamed(display, title) != chooser; }))
        {
            seen.closedByUser = true;
            CloseAsItsCloseBoxWould(display, chooser);
        }
    });
}

CChooserTyping::~CChooserTyping()
{
    Join(m_state->thread);
}

SChooserTyping CChooserTyping::Result()
{
    Join(m_state->thread);
    return m_state->seen;
}

struct CCoverWatch::SState
{
    std::thread thread;
    SCoverSeen seen;
};

CCoverWatch::CCoverWatch(const std::string& caption, const std::atomic<bool>& holding, const CPoint& click,
                         bool escape)
    : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, caption, &holding, &click, escape] {
        SConnection connection;
        Display* display = connection.display;
        if (!display)
            return;
        SCoverSeen& seen = m_state->seen;
        Window dialog = 0;
        seen.found = Within(std::chrono::seconds(30), [&] {
            return holding.load() && (dialog = TopLevelNamed(display, caption)) != 0;
        });
        if (!seen.found)
            return;
        const CRect place = PlaceOf(display, dialog);
        // The picture the dialog holds, once it no longer changes.
        std::vector<unsigned long> held = ScreenPixels(display, place);
        Within(std::chrono::seconds(5), [&] {
            std::vector<unsigned long> now = ScreenPixels(display, place);
            const bool settled = now == held;
            held = std::move(now);
            return settled;
        });
        // A window of one colour over it, as one moved over it would be, then away again.
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display, screen);
        const Window cover = XCreateWindow(display, DefaultRootWindow(display), place.left, place.top,
                                           static_cast<unsigned>(place.Width()), static_cast<unsigned>(place.Height()),
                                           0, CopyFromParent, InputOutput, CopyFromParent,
                                           CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, cover);
        XSync(display, False);
        seen.covered = Within(std::chrono::seconds(5), [&] {
            const std::vector<unsigned long> now = ScreenPixels(display, place);
            return !now.empty() && now != held;
        });
        XDestroyWindow(display, cover);
        XSync(display, False);
        seen.redrawn = Within(std::chrono::seconds(10), [&] { return ScreenPixels(display, place) == held; });
        // A click that the holding dialog must not take, then its close box.
        for (const bool press : {true, false})
            SendLeftButton(display, dialog, click, CPoint(place.left + click.x, place.top + click.y), press);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (escape)
        {
            SendKey(display, dialog, XK_Escape, 0);
            XSync(display, False);
        }
        else
            CloseAsItsCloseBoxWould(display, dialog);
    });
}

CCoverWatch::~CCoverWatch()
{
    Join(m_state->thread);
}

SCoverSeen CCoverWatch::Result()
{
    Join(m_state->thread);
    return m_state->seen;
}
#else
struct CChooserTyping::SState
{
};
CChooserTyping::CChooserTyping(const std::string&, const std::string&) {}
CChooserTyping::~CChooserTyping() = default;
SChooserTyping CChooserTyping::Result()
{
    return {};
}
struct CCoverWatch::SState
{
};
CCoverWatch::CCoverWatch(const std::string&, const std::atomic<bool>&, const CPoint&, bool) {}
CCoverWatch::~CCoverWatch() = default;
SCoverSeen CCoverWatch::Result()
{
    return {};
}
#endif
} // namespace screen_test
