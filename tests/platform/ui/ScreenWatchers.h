#pragma once
// Watchers of the X server: each looks from a thread of its own, over an X connection of its own,
// at the windows the display module shows while the test's thread waits in a box, a menu or a
// modal loop, and acts on them as a user would.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/RasterCanvas.h"
#include "platform/ui/ScreenInput.h"

namespace screen_test
{
// How a message box stands on the X server towards its owner, looked at by a thread of its own
// over an X connection of its own while the box runs (the test's thread waits in the box): once
// both windows show, whether the box becomes transient for its owner within 5 s and stands above
// it, and whether it comes back above it within 5 s after the owner was raised. Then it closes the
// box as its close box would.
struct SBoxStanding
{
    bool found = false;
    bool transientForOwner = false;
    bool aboveOwner = false;
    bool aboveAfterOwnerRaised = false;
};
class CBoxWatch
{
public:
    CBoxWatch(const std::string& boxCaption, const std::string& ownerCaption);
    ~CBoxWatch();
    // Waits for the look to end.
    SBoxStanding Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// A message box as the X server shows it: a thread of its own waits up to 10 s for a window of
// the caption, takes its picture once it has been drawn and closes it as its close box would.
class CBoxCapture
{
public:
    explicit CBoxCapture(const std::string& boxCaption);
    ~CBoxCapture();
    // Waits for the picture; empty when no box showed.
    CRasterImage Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// The message boxes of a caption that the X server shows: a thread of its own counts each that
// appears and closes it as its close box would, a moment after it showed. It waits up to 30 s
// for the first box, which must come however busy the machine, and ends once no further box
// came for the time given after the last one (which is what it looks for), or when it is
// stopped. With input given, it sends it to its window while the first box is shown: a user who
// lets the mouse button go, clicks or types only once the box is up.
class CBoxCount
{
public:
    CBoxCount(const std::string& boxCaption, int quietMilliseconds, SWindowInput whileShown = {});
    ~CBoxCount();
    // Ends the look now: for a box that must not come, once what would have brought it is over
    // (a box blocks its dialog's thread until the look closes it).
    void Stop();
    // Whether the look has ended, without waiting.
    bool Done() const;
    // Waits for the count to end.
    int Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// A message box answered by the keys, as a user answers it: a thread of its own waits up to 30 s
// for a window of the caption and types the keys (their X key symbols) into it a moment apart,
// once it has been drawn. A box the keys leave open is answered by Return 5 s later, so that the
// test goes on.
struct SBoxAnswered
{
    bool found = false;
    bool byTheKeys = false; // the box closed after the keys, before that Return
};
class CBoxKeys
{
public:
    CBoxKeys(const std::string& boxCaption, std::vector<unsigned long> keys);
    ~CBoxKeys();
    // Waits for the look to end.
    SBoxAnswered Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// Every window that the X server maps onto the screen's root while the look runs, as a thread of
// its own sees it over an X connection of its own from the server's own reports (it misses none,
// however briefly one stands). Each that carries the caption given (a message box that holds the
// test's thread) it closes as its close box would, a moment after it showed, until it is gone.
class CMapLog
{
public:
    explicit CMapLog(std::string closeCaption = {});
    ~CMapLog();
    // Ends the look, on the thread that runs the display module's dialogs, once what it looks at is
    // over: the names of the windows mapped meanwhile, in order ("" for one without a name).
    // Everything the module had sent the server before the call is in it.
    std::vector<std::string> Stop();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// A popup (a menu or a drop-down list: a window the window manager does not place) as the X
// server shows it: a thread of its own waits up to 10 s (or until stopped) for one to appear
// that was not there at the start, notes where it stands on the screen, then sends it the keys
// (their X key symbols) as a user would type them and, when one is given, a click at a point
// within it.
struct SPopupSeen
{
    bool found = false;
    CRect rect; // on the screen
    CSize screen;
};
class CPopupWatch
{
public:
    explicit CPopupWatch(std::vector<unsigned long> keys, std::optional<CPoint> click = std::nullopt);
    ~CPopupWatch();
    // Ends the look now: for a popup that must not come, once what would have brought it is
    // over (a popup holds its dialog's thread until the look's keys close it).
    void Stop();
    // Whether the look has ended, without waiting.
    bool Done() const;
    // Waits for the look to end.
    SPopupSeen Result();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};
} // namespace screen_test
