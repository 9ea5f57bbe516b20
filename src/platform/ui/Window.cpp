/*
 * Keeps the window model, a process-wide table from handles to windows, and a message queue per
 * thread. PostMessage finds the owner's queue through the table and wakes the UI backend; the
 * owner's loop later takes the message out, looks the window up again and runs it through
 * SendMessage, WindowProc, OnWndMsg and, if unhandled, DefWindowProc. Due timers arrive the same
 * way as WM_TIMER. The table and the posted messages have a mutex each; timers and window fields
 * have none and rely on staying with the owner thread.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/ThreadLocal.h"
#include "platform/ui/UiBackend.h"

namespace
{
struct SRegistration
{
    // Not owned. Unregister removes the entry, at the latest from the window's destructor, so the
    // table keeps no pointer to a window that is gone.
    CWnd* window;
    std::shared_ptr<CMessageQueue> queue;
};

struct SRegistry
{
    std::mutex mutex;
    std::unordered_map<UINT_PTR, SRegistration> windows;
    // Handles are never handed out twice (until 32 bits wrap), so a stale one finds nothing.
    DWORD next = 0x10000;
};

SRegistry& Registry()
{
    static SRegistry registry;
    return registry;
}

// Kept as handles, not pointers: the getters look them up in the registry, so a window that is
// gone reads as null.
thread_local HWND t_capture = nullptr;
thread_local HWND t_focus = nullptr;

// The returned shared pointer keeps the queue alive after the lock is released, even if the owner
// thread ends meanwhile. Do not call this with the registry mutex held: it is not recursive.
std::shared_ptr<CMessageQueue> QueueOf(HWND hwnd)
{
    SRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
    return it == r.windows.end() ? nullptr : it->second.queue;
}
} // namespace

CWnd* WindowFromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    SRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
    return it == r.windows.end() ? nullptr : it->second.window;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM w, LPARAM l)
{
    std::shared_ptr<CMessageQueue> queue = QueueOf(hwnd);
    if (!queue)
        return FALSE;
    queue->Post(hwnd, message, w, l);
    // The message must be in the queue before the backend wakes, or the owner could look, find
    // nothing and wait again.
    CurrentUiBackend()->WakeUp();
    return TRUE;
}

// ---- the queue

struct SPosted
{
    HWND hwnd;
    UINT message;
    WPARAM w;
    LPARAM l;
};

struct STimer
{
    HWND hwnd;
    UINT_PTR id;
    DWORD period;
    UINT64 due; // clock milliseconds
};

struct CMessageQueue::SState
{
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<SPosted> messages;
    std::vector<STimer> timers; // touched by the owner thread only
};

CMessageQueue::CMessageQueue() : m_state(std::make_unique<SState>())
{
}

// Defined here because destroying m_state needs the complete SState, which the header only
// declares.
CMessageQueue::~CMessageQueue() = default;

std::shared_ptr<CMessageQueue> CMessageQueue::ForThisThread()
{
    // The queue of each thread: a thread_local object would keep the library loaded.
    static CThreadLocal<std::shared_ptr<CMessageQueue>> s_queues;
    std::shared_ptr<CMessageQueue>& queue = s_queues.Get();
    if (!queue)
        queue = std::make_shared<CMessageQueue>();
    return queue;
}

void CMessageQueue::Post(HWND hwnd, UINT message, WPARAM w, LPARAM l)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->messages.push_back({hwnd, message, w, l});
    }
    m_state->posted.notify_all();
}

bool CMessageQueue::DispatchOne()
{
    SPosted m;
    {
        // The message is copied out and the lock released before the handler runs: a handler may
        // post to this same queue, which would deadlock on a held mutex.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->messages.empty())
            return false;
        m = m_state->messages.front();
        m_state->messages.pop_front();
    }
    if (CWnd* window = WindowFromHandle(m.hwnd))
        window->SendMessage(m.message, m.w, m.l);
    // True means that a message was taken out, even if its window was gone, so DispatchAll carries
    // on past dropped ones.
    return true;
}

void CMessageQueue::DispatchAll()
{
    // Messages that handlers post on the way are delivered too, as the loop ends only at an empty
    // queue.
    while (DispatchOne())
    {
    }
}

bool CMessageQueue::WaitForMessage(DWORD timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->posted.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return !m_state->messages.empty(); });
}

bool CMessageQueue::HasMessages()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return !m_state->messages.empty();
}

void CMessageQueue::SetTimer(HWND hwnd, UINT_PTR id, DWORD periodMs, CClock& clock)
{
    // Window and id together name a timer, so setting it again replaces the old one and restarts
    // its period.
    KillTimer(hwnd, id);
    m_state->timers.push_back({hwnd, id, periodMs, clock.NowMilliseconds() + periodMs});
}

bool CMessageQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& timers = m_state->timers;
    const auto end = std::remove_if(timers.begin(), timers.end(),
                                    [&](const STimer& t) { return t.hwnd == hwnd && t.id == id; });
    const bool found = end != timers.end();
    timers.erase(end, timers.end());
    return found;
}

void CMessageQueue::KillTimers(HWND hwnd)
{
    auto& timers = m_state->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const STimer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

std::optional<UINT64> CMessageQueue::NextTimerDue(CClock& clock)
{
    if (m_state->timers.empty())
        return std::nullopt;
    const UINT64 now = clock.NowMilliseconds();
    // Starts at the largest value so that any timer lowers it. At time 1600, a timer due at 2000
    // gives 400; one due at 1500 as well makes the result 0.
    UINT64 next = UINT64(-1);
    for (const STimer& t : m_state->timers)
        next = std::min(next, t.due <= now ? 0 : t.due - now);
    return next;
}

bool CMessageQueue::DispatchDueTimers(CClock& clock)
{
    const UINT64 now = clock.NowMilliseconds();
    // Collected before any handler runs, because a handler may set or kill timers and so change
    // the vector being walked.
    std::vector<std::pair<HWND, UINT_PTR>> due;
    for (STimer& t : m_state->timers)
        if (t.due <= now)
        {
            // Counted from now, not from the missed time: a timer of period 100 due at 1000 but
            // served at 1350 fires once and is next due at 1450. A period of 0 counts as 1.
            t.due = now + std::max<DWORD>(t.period, 1);
            due.emplace_back(t.hwnd, t.id);
        }
    // A handler may kill timers or destroy windows: each is looked up again.
    for (const auto& [hwnd, id] : due)
        if (CWnd* window = WindowFromHandle(hwnd))
            window->SendMessage(WM_TIMER, id);
    return !due.empty();
}

void PumpPostedMessages()
{
    CMessageQueue::ForThisThread()->DispatchAll();
}

// ---- windows

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Too late for WM_DESTROY (the derived part is gone): the handles just disappear.
    for (CWnd* child : std::vector<CWnd*>(m_children))
        child->DestroyWindow();
    Unregister();
    DetachFromParent();
}

// This changes the parent's m_children, which is why the loops that destroy children walk a copy
// of it.
void CWnd::DetachFromParent()
{
    if (!m_parent)
        return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
}

BOOL CWnd::CreateChild(CWnd* parent, UINT id, const CRect& rect, const std::string& text, DWORD style)
{
    if (m_hwnd)
        return FALSE;
    {
        SRegistry& r = Registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Handles grow by 4, the first being 0x10004. After a wrap they restart at 0x10000, so 0
        // keeps meaning no window. GetFirstVisibleTopLevel reads a window's age from this order.
        r.next += 4;
        if (r.next < 0x10000)
            r.next = 0x10000;
        m_hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(r.next));
        r.windows[reinterpret_cast<UINT_PTR>(m_hwnd)] = {this, CMessageQueue::ForThisThread()};
    }
    m_parent = parent;
    if (parent)
        parent->m_children.push_back(this);
    m_id = id;
    m_style = style;
    m_text = text;
    m_rect = rect;
    m_visible = !(style & WS_HIDDEN);
    m_enabled = !(style & WS_DISABLED);
    m_invalid = true;
    // The handle, the fields and the parent's list are set by now, so the WM_CREATE handler can
    // already create children. After a -1, DestroyWindow still sends WM_DESTROY.
    if (SendMessage(WM_CREATE) == -1)
    {
        DestroyWindow();
        return FALSE;
    }
    // Reads m_rect, not rect, since the WM_CREATE handler may have moved the window. A size of 640
    // by 480 is packed as 0x01E00280, width in the low word.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(m_rect.Width(), m_rect.Height()));
    return TRUE;
}

void CWnd::DestroyWindow()
{
    if (!m_hwnd)
        return;
    for (CWnd* child : std::vector<CWnd*>(m_children))
        child->DestroyWindow();
    // Sent while the handle and the parent link still stand, so the handler can use both; the
    // children have already been destroyed.
    SendMessage(WM_DESTROY);
    Unregister();
    DetachFromParent();
}

void CWnd::Unregister()
{
    if (!m_hwnd)
        return;
    // Must come before the entry is erased, or QueueOf would find no queue and the timers would
    // stay behind.
    if (std::shared_ptr<CMessageQueue> queue = QueueOf(m_hwnd))
        queue->KillTimers(m_hwnd);
    if (t_capture == m_hwnd)
        ReleaseCapture();
    if (t_focus == m_hwnd)
        t_focus = nullptr;
    // Locked only at this point, because QueueOf above takes the same mutex.
    SRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.erase(reinterpret_cast<UINT_PTR>(m_hwnd));
    m_hwnd = nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    for (CWnd* child : m_children)
        if (static_cast<int>(child->m_id) == id)
            return child;
    return nullptr;
}

CWnd* CWnd::GetTopLevel()
{
    CWnd* w = this;
    while (w->m_parent)
        w = w->m_parent;
    return w;
}

void CWnd::SetWindowText(const std::string& text)
{
    // A repaint is asked for in any case, but the parent hears only of a real change.
    const bool changed = text != m_text;
    m_text = text;
    Invalidate();
    if (changed)
        TellParentTextChanged();
}

void CWnd::TellParentTextChanged()
{
    if (m_parent)
        m_parent->OnChildTextChanged(*this);
}

std::shared_ptr<const CIcon> CWnd::SetIcon(std::shared_ptr<const CIcon> icon, BOOL bigIcon)
{
    std::shared_ptr<const CIcon>& held = bigIcon ? m_bigIcon : m_smallIcon;
    std::swap(held, icon);
    return icon;
}

void CWnd::MoveWindow(const CRect& rect)
{
    const bool resized = rect.Width() != m_rect.Width() || rect.Height() != m_rect.Height();
    m_rect = rect;
    if (resized && m_hwnd)
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(m_rect.Width(), m_rect.Height()));
    Invalidate();
}

CPoint CWnd::ClientToScreen(CPoint p) const
{
    // Adds up the offsets to the top: point (5, 5) in a child at (10, 20) of a top-level window at
    // (100, 50) becomes (115, 75).
    for (const CWnd* w = this; w; w = w->m_parent)
    {
        p.x += w->m_rect.left;
        p.y += w->m_rect.top;
    }
    return p;
}

CPoint CWnd::ScreenToClient(CPoint p) const
{
    const CPoint origin = ClientToScreen(CPoint(0, 0));
    return CPoint(p.x - origin.x, p.y - origin.y);
}

void CWnd::ShowWindow(bool show)
{
    m_visible = show;
    Invalidate();
}

void CWnd::EnableWindow(bool enable)
{
    m_enabled = enable;
    Invalidate();
}

void CWnd::Invalidate()
{
    m_invalid = true;
    if (m_hwnd)
        CurrentUiBackend()->Invalidated(*this);
}

void CWnd::Paint(CCanvas& canvas)
{
    // Cleared before WM_PAINT, so an Invalidate made while painting is kept for the next round.
    m_invalid = false;
    SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(&canvas));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM w, LPARAM l)
{
    return WindowProc(message, w, l);
}

BOOL CWnd::PostMessage(UINT message, WPARAM w, LPARAM l)
{
    return ::PostMessage(m_hwnd, message, w, l);
}

void CWnd::NotifyParent(UINT code)
{
    // The id goes into the low word and the code into the high one, each cut to 16 bits: id 1001
    // with code 2 gives 0x000203E9.
    if (m_parent)
        m_parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_id), static_cast<WORD>(code)),
                              reinterpret_cast<LPARAM>(m_hwnd));
}

LRESULT CWnd::NotifyParent(NMHDR& header)
{
    header.hwndFrom = m_hwnd;
    header.idFrom = m_id;
    // The header travels as a pointer, which works because SendMessage returns only after the
    // parent has handled it; it could not be posted this way.
    return m_parent ? m_parent->SendMessage(WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&header)) : 0;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, DWORD periodMs)
{
    if (!m_hwnd)
        return 0;
    CMessageQueue::ForThisThread()->SetTimer(m_hwnd, id, periodMs, CurrentUiBackend()->Clock());
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return m_hwnd && CMessageQueue::ForThisThread()->KillTimer(m_hwnd, id);
}

CWnd* CWnd::SetCapture()
{
    CWnd* previous = WindowFromHandle(t_capture);
    t_capture = m_hwnd;
    CurrentUiBackend()->CaptureChanged(this);
    return previous;
}

BOOL CWnd::ReleaseCapture()
{
    if (!t_capture)
        return TRUE;
    t_capture = nullptr;
    CurrentUiBackend()->CaptureChanged(nullptr);
    return TRUE;
}

CWnd* CWnd::GetCapture()
{
    return WindowFromHandle(t_capture);
}

CWnd* CWnd::SetFocus()
{
    CWnd* previous = WindowFromHandle(t_focus);
    // The focus moves before OnKillFocus runs, so GetFocus there already gives the new window.
    t_focus = m_hwnd;
    if (previous && previous != this)
        previous->OnKillFocus();
    return previous;
}

CWnd* CWnd::SetFocusUnnoticed()
{
    CWnd* previous = WindowFromHandle(t_focus);
    t_focus = m_hwnd;
    return previous;
}

CWnd* CWnd::GetFocus()
{
    return WindowFromHandle(t_focus);
}

CWnd* CWnd::GetForegroundWindow()
{
    CWnd* focus = GetFocus();
    CWnd* top = focus ? focus->GetTopLevel() : nullptr;
    return top && top->IsWindowVisible() ? top : nullptr;
}

CWnd* CWnd::GetFirstVisibleTopLevel()
{
    const std::shared_ptr<CMessageQueue> own = CMessageQueue::ForThisThread();
    SRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    CWnd* first = nullptr;
    UINT_PTR firstHandle = 0;
    // The map has no order, so the smallest handle stands for the oldest window. The queue is
    // compared first: parent and visible flag of other threads' windows may change without this
    // lock and must not be read.
    for (const auto& [handle, registration] : r.windows)
        if (registration.queue == own && !registration.window->m_parent && registration.window->m_visible &&
            (!first || handle < firstHandle))
        {
            first = registration.window;
            firstHandle = handle;
        }
    return first;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM w, LPARAM l)
{
    LRESULT result = 0;
    if (OnWndMsg(message, w, l, &result))
        return result;
    return DefWindowProc(message, w, l);
}

BOOL CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

// The parent gets the message through its own WindowProc, so it climbs until a window handles it
// or the top one returns 0.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM w, LPARAM l)
{
    // A context menu that a child does not handle is its parent's to show.
    if (message == WM_CONTEXTMENU && m_parent)
        return m_parent->SendMessage(message, w, l);
    return 0;
}
