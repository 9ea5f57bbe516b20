/*
 * Runs watcher threads that find windows by caption or by being unmanaged popups, send them keys,
 * clicks or close requests, and record what happened, for a test whose own thread is held by those
 * windows. Each constructor starts a thread that polls the window lists, or for the map log reads
 * map events, over a connection which that thread closes at its end. The thread writes plain
 * fields in the watcher's SState, and the result calls join it before reading them, so only the
 * stop, done and ending flags are atomic. An X error handler shared by the whole process, with its
 * list of watcher connections under one mutex, drops the errors about windows that vanish between
 * being listed and being asked about. Without ZUNA_SCREEN_FLTK the same classes start no thread
 * and return empty results at once.
 */
#include "platform/ui/ScreenWatchers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#ifdef ZUNA_SCREEN_FLTK
#include <poll.h>

#include <FL/x.H>

#include "platform/ui/ScreenX11.h"
#endif

namespace screen_test
{
#ifdef ZUNA_SCREEN_FLTK
namespace
{
// A look's own thread, waited for once: by its result or by its end.
void Join(std::thread& thread)
{
    // A thread that never started, because no display opened, or that was already joined is not
    // joinable. Joining it again would throw, so this check is what lets Result() be called
    // repeatedly and the destructor follow it.
    if (thread.joinable())
        thread.join();
}

// A window listed a moment ago may be gone when it is asked about (a box just closed): the
// watchers' questions about it then fail quietly, as a look at nothing. Every other error, and
// every error of another connection (the display module's, GTK's), goes to the handler that was
// there before.
std::mutex s_errorHandlerMutex;
// Set only when the installed handler was not ours, and read under the mutex, as the handler may
// run on whichever thread reads an error.
XErrorHandler s_earlierErrorHandler = nullptr;
// Connections whose BadWindow errors are dropped. An entry must go before its display is closed,
// since a later connection could be given the same address.
std::vector<Display*> s_watcherDisplays;
// Xlib has one error handler for the process, so this one sees the errors of every connection and
// sorts them by display and code. The earlier handler is copied under the lock but called after it
// is released, so that it may itself take its time or reach code that locks the mutex.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error)
{
    XErrorHandler earlier = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_errorHandlerMutex);
        if (error->error_code == BadWindow &&
            std::find(s_watcherDisplays.begin(), s_watcherDisplays.end(), display) != s_watcherDisplays.end())
            return 0;
        earlier = s_earlierErrorHandler;
    }
    return earlier ? earlier(display, error) : 0;
}
} // namespace

void IgnoreVanishedWindowsOf(Display* display)
{
    std::lock_guard<std::mutex> lock(s_errorHandlerMutex);
    // The window lists call this on each poll, so a display already present is not added twice.
    if (std::find(s_watcherDisplays.begin(), s_watcherDisplays.end(), display) == s_watcherDisplays.end())
        s_watcherDisplays.push_back(display);
    // Again where a toolkit put its own handler in place meanwhile (GTK at its chooser's first
    // opening), which would end the process at the first error it did not ask for.
    const XErrorHandler previous = XSetErrorHandler(IgnoreVanishedWindows);
    // Keeping our own handler as the earlier one would make it call itself without end. The lock
    // is still held here, so an error arriving on another thread waits until the earlier handler
    // is stored.
    if (previous != IgnoreVanishedWindows)
        s_earlierErrorHandler = previous;
}

void CloseConnection(Display* display)
{
    {
        // The lock covers only the removal. XCloseDisplay can still read pending errors and run
        // the handler, which takes this same non-recursive mutex, so holding it across the close
        // could deadlock.
        std::lock_guard<std::mutex> lock(s_errorHandlerMutex);
        s_watcherDisplays.erase(std::remove(s_watcherDisplays.begin(), s_watcherDisplays.end(), display),
                                s_watcherDisplays.end());
    }
    XCloseDisplay(display);
}

// XQueryTree gives the root's children in stacking order, bottom first, and the loop keeps that
// order. Callers rely on it to tell which of two windows is above the other.
std::vector<std::pair<Window, XWindowAttributes>> ViewableTopLevels(Display* display)
{
    IgnoreVanishedWindowsOf(display);
    std::vector<std::pair<Window, XWindowAttributes>> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        // The call returns zero for a window that vanished after the tree was read, and such a
        // window is simply left out, as are those that are not mapped.
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found.emplace_back(children[i], attributes);
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<std::pair<Window, std::string>> TopLevelWindows(Display* display)
{
    std::vector<std::pair<Window, std::string>> found;
    // Windows without a name are skipped, so an index in this list is not an absolute stacking
    // position, but the relative order of the named windows still holds.
    for (const auto& [window, attributes] : ViewableTopLevels(display))
    {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name)
        {
            // The string copies the name before Xlib's buffer is freed.
            found.emplace_back(window, name);
            XFree(name);
        }
    }
    return found;
}

namespace
{
// The viewable windows that no window manager places (override-redirect), with their place. A
// popup the watcher found closes when its pick is made, maybe before the watcher's last event.
std::vector<std::pair<Window, CRect>> Popups(Display* display)
{
    std::vector<std::pair<Window, CRect>> found;
    // The position is relative to the parent, which is the root here, so it is already in screen
    // coordinates. A window at 100, 50 of size 80 by 20 gives the rectangle 100, 50, 180, 70.
    for (const auto& [window, a] : ViewableTopLevels(display))
        if (a.override_redirect)
            found.emplace_back(window, CRect(a.x, a.y, a.x + a.width, a.y + a.height));
    return found;
}
} // namespace

// Seen belongs to the thread until it is joined. The two flags are the only members used from both
// sides while it runs.
struct CPopupWatch::SState
{
    std::thread thread;
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    SPopupSeen seen;
};

// The popups already standing are listed on the caller's thread before the watcher starts, so one
// opened right after the constructor returns counts as new. The connection is then handed over to
// the thread and no longer used here. The thread reaches its state through this, which stays valid
// because the destructor joins it and the class can be neither copied nor moved.
CPopupWatch::CPopupWatch(std::vector<unsigned long> keys, std::optional<CPoint> click)
    : m_state(std::make_unique<SState>())
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        // With no thread to set it, done is set here, or a caller polling Done() would wait
        // forever. Result() then returns the default values.
        m_state->done = true;
        return;
    }
    std::vector<Window> before;
    for (const auto& [window, rect] : Popups(display))
        before.push_back(window);
    m_state->thread = std::thread([this, display, before, keys, click] {
        // Sets done on every way out of the thread function, after the connection has been closed.
        struct SDone
        {
            std::atomic<bool>& done;
            ~SDone() { done = true; }
        } ended{m_state->done};
        SPopupSeen& seen = m_state->seen;
        seen.screen = CSize(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
        Window popup = 0;
        // 200 tries with 50 ms between them make about 10 s. Stop() is looked at only here, so
        // once a popup is found its keys and click are still sent.
        for (int tries = 0; tries < 200 && !popup && !m_state->stopped; ++tries)
        {
            // The loop does not stop at the first match. If several new popups stand at once, the
            // last one listed, which is the topmost, is taken.
            for (const auto& [window, rect] : Popups(display))
                if (std::find(before.begin(), before.end(), window) == before.end())
                {
                    popup = window;
                    seen.found = true;
                    seen.rect = rect;
                }
            if (!popup)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Shown is not yet drawn: the popup draws and takes keys in its next round.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const unsigned long key : keys)
        {
            if (!popup)
                break;
            SendKey(display, popup, key, 0);
            // Pushes the key out and waits until the server has handled it, so the pause that
            // follows runs from its delivery. If the popup has already closed, the resulting
            // BadWindow arrives here and is dropped.
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // First the press, then the release. The click is given relative to the popup, and its
        // screen position is added from the rectangle noted when it was found: a popup at 100, 50
        // clicked at 10, 5 gives 110, 55.
        for (const bool press : {true, false})
        {
            if (!popup || !click)
                break;
            SendLeftButton(display, popup, *click, CPoint(seen.rect.left + click->x, seen.rect.top + click->y), press);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        CloseConnection(display);
    });
}

CPopupWatch::~CPopupWatch()
{
    // Joins without setting the stop flag, so a look that was not stopped first and finds nothing
    // holds the destructor for the rest of its 10 s.
    Join(m_state->thread);
}

void CPopupWatch::Stop()
{
    // Only raises the flag and does not wait. The thread notices at its next try, and Result()
    // does the waiting.
    m_state->stopped = true;
}

bool CPopupWatch::Done() const
{
    return m_state->done;
}

SPopupSeen CPopupWatch::Result()
{
    Join(m_state->thread);
    return m_state->seen;
}

// The count is a plain int, as it is read only after the join.
struct CBoxCount::SState
{
    std::thread thread;
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    int boxes = 0;
};

CBoxCount::CBoxCount(const std::string& boxCaption, int quietMilliseconds, SWindowInput whileShown)
    : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, boxCaption, quietMilliseconds, whileShown] {
        struct SDone
        {
            std::atomic<bool>& done;
            ~SDone() { done = true; }
        } ended{m_state->done};
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        // A box stays listed until its program has handled the close request, so its window is
        // remembered to keep later polls from counting it again.
        std::vector<Window> counted;
        // The deadline starts as the 30 s allowed for the first box and is replaced after each
        // box. With a quiet time of 500 ms, a box seen at 4.0 s is closed at 4.2 s and moves the
        // end to 4.7 s; another seen at 4.6 s moves it to 5.3 s.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end && !m_state->stopped)
        {
            for (const auto& [window, name] : TopLevelWindows(display))
                if (name == boxCaption && std::find(counted.begin(), counted.end(), window) == counted.end())
                {
                    counted.push_back(window);
                    ++m_state->boxes;
                    // Input is sent once, for the first box only, and a window of 0 means that
                    // none was given.
                    if (m_state->boxes == 1 && whileShown.window != 0)
                    {
                        // Once the box is drawn, as a user acts on what shows.
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        SendSteps(display, whileShown);
                    }
                    // Seen before it is answered: the user reads it a moment.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    CloseAsItsCloseBoxWould(display, window);
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(quietMilliseconds);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        CloseConnection(display);
    });
}

CBoxCount::~CBoxCount()
{
    // As with the popup watch, this waits for the look's own end unless Stop() was called before.
    Join(m_state->thread);
}

void CBoxCount::Stop()
{
    m_state->stopped = true;
}

bool CBoxCount::Done() const
{
    return m_state->done;
}

int CBoxCount::Result()
{
    // The join both waits for the end and makes the thread's last write to the count visible here.
    Join(m_state->thread);
    return m_state->boxes;
}

struct CBoxKeys::SState
{
    std::thread thread;
    SBoxAnswered answered;
};

// This look has no stop flag: it ends when the box has been answered or when its tries run out.
CBoxKeys::CBoxKeys(const std::string& boxCaption, std::vector<unsigned long> keys)
    : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, boxCaption, keys] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        // Looks for the window itself and not for its caption, so another box with the same
        // caption is not taken for this one.
        const auto shown = [&](Window box) {
            for (const auto& [window, name] : TopLevelWindows(display))
                if (window == box)
                    return true;
            return false;
        };
        Window box = 0;
        // 600 tries 50 ms apart make the 30 s.
        for (int tries = 0; tries < 600 && !box; ++tries)
        {
            for (const auto& [window, name] : TopLevelWindows(display))
                if (name == boxCaption)
                    box = window;
            if (!box)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        SBoxAnswered& answered = m_state->answered;
        answered.found = box != 0;
        if (box)
        {
            // Mapped is not yet drawn: the user reads the box a moment before typing.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // All keys are sent even if an early one closes the box. The later ones then fail as
            // BadWindow, which the handler drops.
            for (const unsigned long key : keys)
            {
                SendKey(display, box, key, 0);
                XSync(display, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // Up to 100 waits of 50 ms, 5 s in all, ending as soon as the box is gone.
            for (int wait = 0; wait < 100 && shown(box); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Asked afresh after the wait, so the answer is whether the box is gone now, whether
            // the loop ended early or ran out.
            answered.byTheKeys = !shown(box);
            if (!answered.byTheKeys)
            {
                SendKey(display, box, 0xFF0D, 0); // Return
                XSync(display, False);
            }
        }
        CloseConnection(display);
    });
}

CBoxKeys::~CBoxKeys()
{
    Join(m_state->thread);
}

SBoxAnswered CBoxKeys::Result()
{
    Join(m_state->thread);
    return m_state->answered;
}

// Standing is filled in step by step by the thread, and a step not reached leaves its flag false.
struct CBoxWatch::SState
{
    std::thread thread;
    SBoxStanding standing;
};

CBoxWatch::CBoxWatch(const std::string& boxCaption, const std::string& ownerCaption)
    : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, boxCaption, ownerCaption] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        // Gives the first window of that name and its index in the bottom-first list, or -1 when
        // there is none. A greater index stands higher: a box at 5 is above an owner at 2.
        const auto place = [&](const std::string& name) {
            const auto windows = TopLevelWindows(display);
            for (size_t i = 0; i < windows.size(); ++i)
                if (windows[i].second == name)
                    return std::make_pair(windows[i].first, static_cast<int>(i));
            return std::make_pair(Window(0), -1);
        };
        SBoxStanding& s = m_state->standing;
        for (int tries = 0; tries < 200 && !s.found; ++tries)
        {
            const auto box = place(boxCaption), owner = place(ownerCaption);
            // Both windows must show in the same try, as the later steps compare one with the
            // other.
            if (box.second >= 0 && owner.second >= 0)
            {
                s.found = true;
                // The hint follows the mapping of the window it is set on: it may come a moment later.
                for (int wait = 0; wait < 100 && !s.transientForOwner; ++wait)
                {
                    Window transientFor = 0;
                    // The hint must name this very owner. A call that finds no hint returns zero
                    // and is tried again, for up to 5 s.
                    s.transientForOwner =
                        XGetTransientForHint(display, box.first, &transientFor) && transientFor == owner.first;
                    if (!s.transientForOwner)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                s.aboveOwner = place(boxCaption).second > place(ownerCaption).second;
                // Brings the owner to the top on purpose, to see whether the box is put back above
                // it. A window manager may carry out the raise itself after XSync has returned,
                // which is why the loop below sleeps before each look.
                XRaiseWindow(display, owner.first);
                XSync(display, False);
                // The box comes back above its owner on its own, however busy the machine is.
                for (int wait = 0; wait < 100 && !s.aboveAfterOwnerRaised; ++wait)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    s.aboveAfterOwnerRaised = place(boxCaption).second > place(ownerCaption).second;
                }
                // Closed whatever the flags say, since the test's thread waits inside the box.
                CloseAsItsCloseBoxWould(display, box.first);
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        CloseConnection(display);
    });
}

CBoxWatch::~CBoxWatch()
{
    Join(m_state->thread);
}

SBoxStanding CBoxWatch::Result()
{
    Join(m_state->thread);
    return m_state->standing;
}
struct CBoxCapture::SState
{
    std::thread thread;
    CRasterImage picture;
};

CBoxCapture::CBoxCapture(const std::string& boxCaption) : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, boxCaption] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        // The 200 tries bound only the wait for the box. Once one is found, the pass ends in a
        // break, so a single box is captured.
        for (int tries = 0; tries < 200; ++tries)
        {
            Window box = 0;
            for (const auto& [window, name] : TopLevelWindows(display))
                if (name == boxCaption)
                    box = window;
            if (!box)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            // Takes one picture of the whole window at its current size. If the server gives no
            // image, the picture returned is empty, which the loop below counts as not drawn.
            const auto capture = [&] {
                CRasterImage picture;
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, box, &attributes);
                if (XImage* image = XGetImage(display, box, 0, 0, static_cast<unsigned>(attributes.width),
                                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap))
                {
                    picture = CRasterImage(attributes.width, attributes.height);
                    for (int y = 0; y < attributes.height; ++y)
                        for (int x = 0; x < attributes.width; ++x)
                        {
                            // Reads the pixel as 8 bits each of red, green and blue from the high
                            // end down, so 0x336699 becomes RGB(0x33, 0x66, 0x99). Rows are stored
                            // one after another: in a picture 100 wide, x 3 and y 2 is pixel 203.
                            const unsigned long p = XGetPixel(image, x, y);
                            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                                RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
                        }
                    XDestroyImage(image);
                }
                return picture;
            };
            // Mapped is not yet drawn: the box draws in a round of its own, which a busy machine
            // may give it late. Its picture is taken once drawn (more than its background) and
            // the same in two looks a moment apart, within seconds.
            CRasterImage& picture = m_state->picture;
            // A first look that is already drawn cannot settle, as there is nothing to compare it
            // with. If look 1 is blank, look 2 drawn and look 3 the same as look 2, the loop ends
            // at look 3.
            for (int look = 0; look < 100; ++look)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                CRasterImage next = capture();
                // A single colour throughout counts as background alone, so one pixel that differs
                // from the first is enough.
                const bool drawn = !next.pixels.empty() &&
                                   std::any_of(next.pixels.begin(), next.pixels.end(),
                                               [&](COLORREF c) { return c != next.pixels.front(); });
                const bool settled = drawn && next.width == picture.width && next.height == picture.height &&
                                     next.pixels == picture.pixels;
                // Stored after the comparison, so each look is held against the one before it. If
                // no two looks agree in 100 rounds, the last one remains as the result.
                picture = std::move(next);
                if (settled)
                    break;
            }
            CloseAsItsCloseBoxWould(display, box);
            break;
        }
        CloseConnection(display);
    });
}

CBoxCapture::~CBoxCapture()
{
    Join(m_state->thread);
}

CRasterImage CBoxCapture::Result()
{
    Join(m_state->thread);
    return m_state->picture;
}
// The names are appended by the thread and read after the join, or directly when no thread was
// started.
struct CMapLog::SState
{
    std::thread thread;
    std::atomic<bool> ending{false};
    std::vector<std::string> names;
};

CMapLog::CMapLog(std::string closeCaption) : m_state(std::make_unique<SState>())
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    // Called directly because this watcher never uses the window lists, which would otherwise
    // register its connection.
    IgnoreVanishedWindowsOf(display);
    const Window root = DefaultRootWindow(display);
    // Listening before the constructor returns: nothing the test does next is missed.
    XSelectInput(display, root, SubstructureNotifyMask);
    // XSelectInput only queues the request. This waits until the server has processed it, so the
    // events are being reported before the constructor returns.
    XSync(display, False);
    m_state->thread = std::thread([this, display, root, closeCaption] {
        using Clock = std::chrono::steady_clock;
        // The boxes to close, each with the moment of its next close.
        std::vector<std::pair<Window, Clock::time_point>> toClose;
        for (;;)
        {
            // Read once per pass, so that the sync, the reading of events and the exit all follow
            // the same value. If the flag were read again at the exit, a Stop() arriving after the
            // events were read would end the loop without the last synced look.
            const bool ending = m_state->ending;
            // The server's reply comes after every event it had made before it: the last look
            // has all of them.
            if (ending)
                XSync(display, False);
            // XNextEvent blocks on an empty queue, so it is called only while XPending reports
            // something.
            while (XPending(display) > 0)
            {
                XEvent event{};
                XNextEvent(display, &event);
                if (event.type == MapNotify && event.xmap.event == root)
                {
                    char* name = nullptr;
                    // The name is asked for after the event, so a window already gone by then is
                    // still logged, with an empty name.
                    const bool named = XFetchName(display, event.xmap.window, &name) && name;
                    m_state->names.emplace_back(named ? name : "");
                    // Named is tested first because the name may be null. The first close is due
                    // 200 ms after the box showed.
                    if (named && name == closeCaption)
                        toClose.emplace_back(event.xmap.window, Clock::now() + std::chrono::milliseconds(200));
                    if (name)
                        XFree(name);
                }
                else if (event.type == UnmapNotify || event.type == DestroyNotify)
                {
                    // The two events keep the window in different members. Either one takes the
                    // box off the list, which is what ends the repeated closes.
                    const Window gone = event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
                    toClose.erase(std::remove_if(toClose.begin(), toClose.end(),
                                                 [&](const auto& box) { return box.first == gone; }),
                                  toClose.end());
                }
            }
            if (ending)
                break;
            // A close the box missed (sent while it was still being set up) goes again.
            for (auto& [box, due] : toClose)
                if (Clock::now() >= due)
                {
                    CloseAsItsCloseBoxWould(display, box);
                    // A box that stays open is asked again each second: one seen at 0 s is sent a
                    // close at about 0.2 s, 1.2 s, 2.2 s and so on.
                    due = Clock::now() + std::chrono::seconds(1);
                }
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            // Wakes at once when the server sends something, and after 20 ms at the latest. The
            // limit is needed because neither the ending flag, a close falling due, nor an event
            // Xlib has already queued makes the connection readable.
            poll(&connection, 1, 20);
        }
        CloseConnection(display);
    });
}

CMapLog::~CMapLog()
{
    // Stop() may use FLTK's own connection, so a log not stopped before must be destroyed on the
    // thread that runs the dialogs.
    Stop();
}

std::vector<std::string> CMapLog::Stop()
{
    // Reached when no display opened or when the log was stopped before. The names no longer
    // change, so repeated calls return the same list.
    if (!m_state->thread.joinable())
        return m_state->names;
    // Whatever the module asked of the server has been done once this returns.
    if (fl_display)
        XSync(fl_display, False);
    // Must follow the sync above: the windows the module asked for are then mapped already, and
    // the thread's own last sync brings in their events.
    m_state->ending = true;
    Join(m_state->thread);
    return m_state->names;
}
#else
// In this branch each SState is still defined ahead of its class's constructor and destructor,
// because unique_ptr needs the complete type to delete it.
struct CMapLog::SState
{
    std::vector<std::string> names;
};
CMapLog::CMapLog(std::string) {}
CMapLog::~CMapLog() = default;
std::vector<std::string> CMapLog::Stop()
{
    return {};
}
struct CBoxWatch::SState
{
};
CBoxWatch::CBoxWatch(const std::string&, const std::string&) {}
CBoxWatch::~CBoxWatch() = default;
SBoxStanding CBoxWatch::Result()
{
    return {};
}
struct CPopupWatch::SState
{
};
CPopupWatch::CPopupWatch(std::vector<unsigned long>, std::optional<CPoint>) {}
CPopupWatch::~CPopupWatch() = default;
void CPopupWatch::Stop() {}
bool CPopupWatch::Done() const
{
    // True from the start, so a caller that polls until the look has ended goes on at once.
    return true;
}
SPopupSeen CPopupWatch::Result()
{
    return {};
}
struct CBoxCount::SState
{
};
CBoxCount::CBoxCount(const std::string&, int, SWindowInput) {}
CBoxCount::~CBoxCount() = default;
void CBoxCount::Stop() {}
bool CBoxCount::Done() const
{
    return true;
}
int CBoxCount::Result()
{
    return 0;
}
struct CBoxCapture::SState
{
};
struct CBoxKeys::SState
{
};
CBoxKeys::CBoxKeys(const std::string&, std::vector<unsigned long>) {}
CBoxKeys::~CBoxKeys() = default;
SBoxAnswered CBoxKeys::Result()
{
    return {};
}
CBoxCapture::CBoxCapture(const std::string&) {}
CBoxCapture::~CBoxCapture() = default;
CRasterImage CBoxCapture::Result()
{
    return {};
}
#endif
} // namespace screen_test
