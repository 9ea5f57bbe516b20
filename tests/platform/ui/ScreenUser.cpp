/*
 * Drives and watches windows through an X connection separate from the program's own, on a worker
 * thread where the test's thread is held in a modal loop. Each user object starts its thread in
 * the constructor and polls the server for windows, focus and pixels, acting once what it waits
 * for has come about. Findings gather in the object's SState without a lock, because Result()
 * joins the thread before it reads them, and the destructor joins too. Without ZUNA_SCREEN_FLTK
 * the same interface is built from stubs that return default results.
 */
#include "platform/ui/ScreenUser.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#ifdef ZUNA_SCREEN_FLTK
#include <X11/XKBlib.h>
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
    // The condition is asked before the clock is looked at, so it runs at least once even with no
    // time left. Time spent inside the condition counts too: a slow one can overrun the limit by
    // its own length.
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
    // Joining a thread that was never started or was already joined throws, so this test lets
    // Result() be called repeatedly and the destructor follow it.
    if (thread.joinable())
        thread.join();
}

// One X connection, closed with the object. A copy would close it twice, so code that needs it
// beyond one scope holds it through a shared_ptr. The display is null when the server can't be
// reached, and users must check for that.
struct SConnection
{
    SConnection() : display(XOpenDisplay(nullptr))
    {
        if (display)
            IgnoreVanishedWindowsOf(display);
    }
    ~SConnection()
    {
        if (display)
            CloseConnection(display);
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

// Right and bottom are exclusive. The server gives x and y relative to the parent, so they are
// screen coordinates for a direct child of the root. A window that is gone gives an empty
// rectangle.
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
    // The focus may sit on a child deep inside the top-level window, so the walk climbs from
    // parent to parent until it meets the window or a child of the root. None and PointerRoot are
    // special values, not windows to ask about.
    while (focus != None && focus != PointerRoot)
    {
        if (focus == window)
            return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            return false;
        // The server's list of children is allocated on every step of the climb, though only the
        // parent is wanted.
        if (children)
            XFree(children);
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}

// A key typed as the server hands it on: to the window with the keyboard focus, at the time it
// was typed.
void TypeToFocus(Display* display, KeySym keysym, unsigned modifiers = 0)
{
    // Asked anew for each key, since the key before may have moved the focus or closed the window.
    // With no focus window the key is dropped silently.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return;
    SendKey(display, focus, keysym, modifiers, ServerTime(display));
    // Waits until the server has processed the event, so that keys typed one after another keep
    // their order.
    XSync(display, False);
}

// The modifiers that type the key symbol on its key: Shift where the key's own symbol is another
// (an upper-case letter, '_').
unsigned ShiftFor(Display* display, KeySym keysym)
{
    // For 'A' the key's unshifted symbol is 'a', which differs, so Shift is needed; for 'a' they
    // match and the result is 0. A symbol that no key carries gives code 0 and no modifier.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    return code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != keysym ? ShiftMask : 0;
}

// What the screen shows in the rectangle, row by row.
std::vector<unsigned long> ScreenPixels(Display* display, const CRect& rect)
{
    std::vector<unsigned long> pixels;
    // Reads the root window, so the pixels are what is visible there, including any other window
    // lying on top. The pixel at (x, y) lands at index y * width + x; a failed read gives an empty
    // vector.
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

namespace
{
// The viewable top-level windows on the screen that a window manager would place (not a menu's or
// a tooltip's), with or without a name, bottom first.
std::vector<Window> PlacedWindows(Display* display)
{
    // Windows wholly left of or above the screen are left out: x = -200 with width 100 ends at
    // -100 and is dropped, while x = -50 ends at 50 and stays. Callers rely on the bottom-first
    // order to find the front window as the last match.
    std::vector<Window> found;
    for (const auto& [window, a] : ViewableTopLevels(display))
        if (!a.override_redirect && a.c_class == InputOutput && a.x + a.width > 0 && a.y + a.height > 0)
            found.push_back(window);
    return found;
}

// Looks the window up in a fresh list instead of asking the server about it, so an id whose window
// is gone is simply not found. 0, the mark for no window, counts as not shown.
bool IsShown(Display* display, Window window)
{
    const std::vector<Window> shown = PlacedWindows(display);
    return window != 0 && std::find(shown.begin(), shown.end(), window) != shown.end();
}

std::string NameOf(Display* display, Window window)
{
    // The string belongs to Xlib's allocator and must go back through XFree, hence the copy. A
    // window without a name gives an empty string.
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name)
    {
        text = name;
        XFree(name);
    }
    return text;
}

// What the window shows, row by row; empty when it is gone.
std::vector<unsigned long> WindowPixels(Display* display, Window window)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
        return {};
    // Taken from the screen and not from the window itself, so another window opening over this
    // one also counts as a change of picture.
    return ScreenPixels(display, CRect(a.x, a.y, a.x + a.width, a.y + a.height));
}
} // namespace

// The thread writes use while it runs; other threads may read it only after joining.
struct CChooserUser::SState
{
    std::thread thread;
    SChooserUse use;
};

// Must be constructed before the chooser opens, because the windows showing now are recorded on
// the caller's thread as already known. The connection then passes to the worker, whose shared_ptr
// keeps it open after the constructor returns. Without a display no thread starts, and Result()
// gives a use with no turns.
CChooserUser::CChooserUser(const std::string& title, std::vector<SChooserTurn> turns)
    : m_state(std::make_unique<SState>())
{
    // What shows now, before the chooser opens: what opens from then on is new.
    auto connection = std::make_shared<SConnection>();
    if (!connection->display)
        return;
    std::vector<Window> shown = PlacedWindows(connection->display);
    m_state->thread = std::thread([this, title, turns, connection, shown] {
        Display* display = connection->display;
        SChooserUse& use = m_state->use;
        const int screen = DefaultScreen(display);
        use.screen = CSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
        std::vector<Window> known = shown;
        std::vector<Window> used; // the turns' windows
        // Windows that are not in known, bottom first. It reads known by reference, so its answer
        // changes when a turn renews that list.
        const auto opened = [&] {
            std::vector<Window> fresh;
            for (const Window window : PlacedWindows(display))
                if (std::find(known.begin(), known.end(), window) == known.end())
                    fresh.push_back(window);
            return fresh;
        };
        bool lost = false;
        for (size_t t = 0; t < turns.size() && !lost; ++t)
        {
            const SChooserTurn& turn = turns[t];
            // The reference holds for this turn only: the next emplace_back may move the vector's
            // elements.
            SChooserTurnSeen& seen = use.turns.emplace_back();
            Window window = 0;
            if (turn.window < 0)
            {
                // At the first turn only a window of the given title will do; later, any new one.
                // The loop runs on past a match, so with several the front one is taken.
                seen.found = Within(std::chrono::seconds(30), [&] {
                    for (const Window fresh : opened())
                        if (t > 0 || NameOf(display, fresh) == title)
                            window = fresh;
                    return window != 0;
                });
                seen.hadKeyboard =
                    seen.found && Within(std::chrono::seconds(10), [&] { return HasFocusIn(display, window); });
            }
            else
            {
                // An index past the turns taken so far becomes 0, which IsShown rejects, leaving
                // only newly opened windows as candidates.
                const Window earlier = static_cast<size_t>(turn.window) < used.size() ? used[turn.window] : 0;
                // Here the keyboard decides between the earlier window and any new ones. A
                // candidate that shows without getting the focus still sets found, so the result
                // tells a missing window from one without the keyboard.
                seen.hadKeyboard = Within(std::chrono::seconds(30), [&] {
                    std::vector<Window> candidates = opened();
                    if (IsShown(display, earlier))
                        candidates.push_back(earlier);
                    seen.found = seen.found || !candidates.empty();
                    for (const Window candidate : candidates)
                        if (HasFocusIn(display, candidate))
                            window = candidate;
                    return window != 0;
                });
            }
            // Pushed even when it is 0, so that an index into used stays equal to the turn's
            // number.
            used.push_back(window);
            // Later turns are not tried. With three turns and the second lost, the result holds
            // two entries, the last with hadKeyboard false.
            if (!seen.hadKeyboard)
            {
                lost = true;
                break;
            }
            seen.place = PlaceOf(display, window);
            // Once it is drawn, as a user types into what shows.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Renewed before anything is typed, so that whatever the typing brings up counts as
            // opened for the end of this turn and for the next one.
            known = PlacedWindows(display);
            if (!turn.name.empty())
            {
                TypeToFocus(display, XK_a, ControlMask);
                TypeToFocus(display, XK_BackSpace);
                // Printable Latin-1 characters are their own key symbols.
                for (const char c : turn.name)
                {
                    // Through unsigned char, since a plain char may be signed: the byte 0xE9 must
                    // become key symbol 233, not a negative number widened to a huge one.
                    const auto keysym = static_cast<unsigned char>(c);
                    TypeToFocus(display, keysym, ShiftFor(display, keysym));
                }
                TypeToFocus(display, XK_Return);
            }
            for (const SChooserTurn::SKey& key : turn.keys)
            {
                // Two pictures at least 150 ms apart must agree before the key goes out. The last
                // one stays in before as the base for the comparison after the key. If the picture
                // never settles, the key is typed anyway after about 5 s.
                std::vector<unsigned long> before = WindowPixels(display, window);
                Within(std::chrono::seconds(5), [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    std::vector<unsigned long> now = WindowPixels(display, window);
                    const bool settled = now == before;
                    before = std::move(now);
                    return settled;
                });
                TypeToFocus(display, key.keysym, key.modifiers);
                bool redrew = false;
                // An empty picture means the window is gone, perhaps closed by this very key;
                // waiting then stops at once and the key counts as not having redrawn it.
                Within(std::chrono::seconds(5), [&] {
                    const std::vector<unsigned long> now = WindowPixels(display, window);
                    redrew = !now.empty() && now != before;
                    return redrew || now.empty();
                });
                seen.keysRedrew.push_back(redrew);
            }
            // The turn ends once its window is gone or another opened.
            Within(std::chrono::seconds(10), [&] { return !IsShown(display, window) || !opened().empty(); });
        }
        // Whatever is still open of the chooser's and its questions', the front one first: a
        // chooser takes no close while its question is up.
        for (int left = 0; left < 5; ++left)
        {
            // Takes the last match in the bottom-first list. With a main window known from the
            // start, a chooser from a turn and a question opened since, the question is closed
            // first, then the chooser, and the main window is left alone. The list is read again
            // each round, and five rounds bound the loop.
            Window front = 0;
            for (const Window window : PlacedWindows(display))
                if (std::find(used.begin(), used.end(), window) != used.end() ||
                    std::find(known.begin(), known.end(), window) == known.end())
                    front = window;
            if (front == 0)
                break;
            use.closedByUser = true;
            CloseAsItsCloseBoxWould(display, front);
            Within(std::chrono::seconds(10), [&] { return !IsShown(display, front); });
        }
    });
}

// The thread works on m_state through this, so it must end before the members are destroyed. This
// can block for as long as the remaining waits take.
CChooserUser::~CChooserUser()
{
    Join(m_state->thread);
}

SChooserUse CChooserUser::Result()
{
    Join(m_state->thread);
    return m_state->use;
}

// A single look without waiting; a caller that expects the focus to arrive has to ask repeatedly.
// False as well when there is no display or no such window.
bool KeyboardIsIn(const std::string& title)
{
    SConnection connection;
    if (!connection.display)
        return false;
    const Window window = TopLevelNamed(connection.display, title);
    return window != 0 && HasFocusIn(connection.display, window);
}

struct CCoverWatch::SState
{
    std::thread thread;
    SCoverSeen seen;
};

// The thread keeps references to holding and click, so both must outlive this object. The click
// point is read only after holding was seen true, so the test has to write it before it sets the
// flag.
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
        // The flag is tested first, so a dialog that shows but does not hold its frame yet is not
        // taken.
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
        // With override_redirect a window manager leaves the cover's place alone, and with a
        // background pixel the server paints it by itself, without any drawing here.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display, screen);
        const Window cover = XCreateWindow(display, DefaultRootWindow(display), place.left, place.top,
                                           static_cast<unsigned>(place.Width()), static_cast<unsigned>(place.Height()),
                                           0, CopyFromParent, InputOutput, CopyFromParent,
                                           CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, cover);
        XSync(display, False);
        // Shows that the dialog's picture really was hidden. Without it redrawn would prove
        // nothing, as an untouched picture equals held too.
        seen.covered = Within(std::chrono::seconds(5), [&] {
            const std::vector<unsigned long> now = ScreenPixels(display, place);
            return !now.empty() && now != held;
        });
        XDestroyWindow(display, cover);
        XSync(display, False);
        // Every pixel must match the held picture again, so a partly repainted dialog does not
        // pass.
        seen.redrawn = Within(std::chrono::seconds(10), [&] { return ScreenPixels(display, place) == held; });
        // A click that the holding dialog must not take, then its close box.
        for (const bool press : {true, false})
            SendLeftButton(display, dialog, click, CPoint(place.left + click.x, place.top + click.y), press);
        XSync(display, False);
        // Leaves time for the click to be handled on its own before the request to close follows.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (escape)
        {
            // Sent straight to the dialog, whichever window has the keyboard focus.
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

// May be called more than once; later calls find the thread already joined and return the same
// findings.
SCoverSeen CCoverWatch::Result()
{
    Join(m_state->thread);
    return m_state->seen;
}
#else
bool KeyboardIsIn(const std::string&)
{
    return false;
}
// Empty, yet it must be a complete type before the destructor below, because unique_ptr's deleter
// needs that to compile.
struct CChooserUser::SState
{
};
// m_state stays null and no thread starts, so the stubs must not reach through it.
CChooserUser::CChooserUser(const std::string&, std::vector<SChooserTurn>) {}
CChooserUser::~CChooserUser() = default;
SChooserUse CChooserUser::Result()
{
    return {};
}
struct CCoverWatch::SState
{
};
CCoverWatch::CCoverWatch(const std::string&, const std::atomic<bool>&, const CPoint&, bool) {}
CCoverWatch::~CCoverWatch() = default;
// With found, covered and redrawn all false, a test expecting any of them fails here unless it is
// left out of such a build.
SCoverSeen CCoverWatch::Result()
{
    return {};
}
#endif
} // namespace screen_test
