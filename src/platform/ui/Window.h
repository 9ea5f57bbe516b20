#pragma once
// Windows as models: a CWnd has a handle, a parent, children, a text, a rectangle, visible and
// enabled flags, and handles messages through its message map. Nothing here draws on a screen;
// a UI backend shows the model and feeds the user's actions back in as messages.
//
// Handles live in one process-wide registry. A window belongs to the thread that created it:
// SendMessage runs the handler at once on the calling thread (which must be the owner's);
// PostMessage, from any thread, queues the message for the owner's thread, where the running
// modal loop (or PumpPostedMessages) delivers it. A message posted to a window that does not
// exist, or that is destroyed before the message is delivered, is dropped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/MessageMap.h"

class CCanvas;
class CMessageQueue;
struct CIcon;

// Window styles of our own. Templates and CreateChild take them; a backend may read the rest.
constexpr DWORD WS_HIDDEN = 0x00000001;   // created invisible
constexpr DWORD WS_DISABLED = 0x00000002; // created disabled
constexpr DWORD WS_GROUP = 0x00000004;    // starts a group (radio buttons)
constexpr DWORD WS_TABSTOP = 0x00000008;
// Styles of one control kind (the same bits mean different things for different kinds).
constexpr DWORD ES_MULTILINE = 0x00000100;
constexpr DWORD ES_READONLY = 0x00000200;
constexpr DWORD ES_AUTOHSCROLL = 0x00000400;
constexpr DWORD ES_AUTOVSCROLL = 0x00000800;
constexpr DWORD ES_WANTRETURN = 0x00001000;
constexpr DWORD ES_PASSWORD = 0x00002000;
constexpr DWORD LVS_SINGLESEL = 0x00000100;
constexpr DWORD LVS_SHOWSELALWAYS = 0x00000200;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x00000400;
constexpr DWORD LVS_REPORT = 0x00000800;
constexpr DWORD PBS_SMOOTH = 0x00000100;
constexpr DWORD TBS_AUTOTICKS = 0x00000100;
constexpr DWORD TBS_VERTICAL = 0x00000200;
constexpr DWORD TVS_HASLINES = 0x00000100;
constexpr DWORD TVS_HASBUTTONS = 0x00000200;
constexpr DWORD TVS_LINESATROOT = 0x00000400;
constexpr DWORD TVS_SHOWSELALWAYS = 0x00000800;
constexpr DWORD CBS_SORT = 0x00000100;
// Dialog frame styles.
constexpr DWORD DS_RESIZABLE = 0x00010000;
constexpr DWORD DS_SYSMENU = 0x00020000;
constexpr DWORD DS_MINIMIZEBOX = 0x00040000;
constexpr DWORD DS_MAXIMIZEBOX = 0x00080000;
constexpr DWORD DS_MODALFRAME = 0x00100000;

enum class ECursorShape
{
    arrow,
    cross,
    wait
};

class CWnd
{
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Makes this a child window of parent (or a top-level window without one): registers its
    // handle and sends WM_CREATE, whose -1 undoes the creation (FALSE), then WM_SIZE.
    BOOL CreateChild(CWnd* parent, UINT id, const CRect& rect, const std::string& text, DWORD style = 0);
    // Destroys the children, then this window: WM_DESTROY, the handle is gone and the window
    // leaves its parent (it may be created again).
    void DestroyWindow();

    HWND GetSafeHwnd() const { return m_hwnd; }
    bool IsWindow() const { return m_hwnd != nullptr; }
    UINT GetDlgCtrlID() const { return m_id; }
    DWORD GetStyle() const { return m_style; }
    CWnd* GetParent() const { return m_parent; }
    const std::vector<CWnd*>& GetChildren() const { return m_children; }
    // The direct child with that id, or null.
    CWnd* GetDlgItem(int id) const;
    // The first ancestor without a parent (this one when it has none).
    CWnd* GetTopLevel();

    virtual void SetWindowText(const std::string& text);
    virtual std::string GetWindowText() const { return m_text; }
    // The window's big or small icon (Icon.h); returns the one it had.
    std::shared_ptr<const CIcon> SetIcon(std::shared_ptr<const CIcon> icon, BOOL bigIcon);
    std::shared_ptr<const CIcon> GetIcon(BOOL bigIcon) const { return bigIcon ? m_bigIcon : m_smallIcon; }

    // The rectangle in the parent's client coordinates (screen coordinates for a top-level one).
    const CRect& GetWindowRect() const { return m_rect; }
    // The area inside the window's border; a window without one (the base) has its whole size.
    virtual CRect GetClientRect() const { return CRect(0, 0, m_rect.Width(), m_rect.Height()); }
    // Moves and sizes the window; WM_SIZE follows when the size changed.
    void MoveWindow(const CRect& rect);
    CPoint ClientToScreen(CPoint p) const;
    CPoint ScreenToClient(CPoint p) const;

    void ShowWindow(bool show);
    bool IsWindowVisible() const { return m_visible; }
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const { return m_enabled; }

    // Asks for a repaint (the backend decides when); IsInvalid until the next Paint.
    void Invalidate();
    bool IsInvalid() const { return m_invalid; }
    // Paints the window onto the canvas now: WM_PAINT with the canvas.
    void Paint(CCanvas& canvas);

    LRESULT SendMessage(UINT message, WPARAM w = 0, LPARAM l = 0);
    BOOL PostMessage(UINT message, WPARAM w = 0, LPARAM l = 0);
    // Sends the parent a WM_COMMAND of this control with the code.
    void NotifyParent(UINT code);
    // Sends the parent a WM_NOTIFY of this control; the header's source fields are filled in.
    LRESULT NotifyParent(NMHDR& header);

    // A timer delivers WM_TIMER with its id every period, by the owner thread's loop.
    UINT_PTR SetTimer(UINT_PTR id, DWORD periodMs);
    BOOL KillTimer(UINT_PTR id);

    // Mouse capture and keyboard focus of the calling thread.
    CWnd* SetCapture();
    static BOOL ReleaseCapture();
    static CWnd* GetCapture();
    CWnd* SetFocus();
    // Takes the focus without telling the window that loses it (nothing runs its check on losing
    // the focus); returns that window.
    CWnd* SetFocusUnnoticed();
    static CWnd* GetFocus();
    // The window the user works in: the top-level window that holds the calling thread's focus,
    // when it is shown; null otherwise.
    static CWnd* GetForegroundWindow();
    // The first shown top-level window (the one made first) of the calling thread, whose windows
    // are the only ones it may look at; null when there is none.
    static CWnd* GetFirstVisibleTopLevel();

    static CWnd* FromHandle(HWND hwnd) { return WindowFromHandle(hwnd); }

protected:
    // The focus has moved on to another window; the base does nothing.
    virtual void OnKillFocus() {}
    // A child's text has changed (of a drop-down list: its list); the base does nothing.
    virtual void OnChildTextChanged(CWnd&) {}
    // Tells the parent that this window's text has changed.
    void TellParentTextChanged();
    virtual LRESULT WindowProc(UINT message, WPARAM w, LPARAM l);
    // Returns TRUE when the message was handled; the base handles none.
    virtual BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result);
    // Unhandled messages end here; the base does nothing and returns 0.
    virtual LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l);

private:
    void Unregister();
    void DetachFromParent();

    HWND m_hwnd = nullptr;
    UINT m_id = 0;
    DWORD m_style = 0;
    CWnd* m_parent = nullptr;
    std::vector<CWnd*> m_children;
    std::string m_text;
    std::shared_ptr<const CIcon> m_bigIcon;
    std::shared_ptr<const CIcon> m_smallIcon;
    CRect m_rect;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_invalid = true;
};

// Posts to any window from any thread; FALSE (and dropped) when the window does not exist.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM w = 0, LPARAM l = 0);

// The posted messages and timers of one thread's windows.
class CMessageQueue
{
public:
    // The calling thread's queue (made on first use).
    static std::shared_ptr<CMessageQueue> ForThisThread();

    void Post(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    // Delivers the oldest posted message, if any (dropped when its window has gone meanwhile).
    bool DispatchOne();
    // Delivers every posted message waiting now.
    void DispatchAll();
    // Delivers WM_TIMER for every timer that is due by the clock; true when any was.
    bool DispatchDueTimers(CClock& clock);
    // Blocks until a message is posted or the time is up (0 only looks); true when one waits.
    bool WaitForMessage(DWORD timeoutMs);
    bool HasMessages();
    // Milliseconds until the next timer is due by the clock (0 when one is due), or nullopt.
    std::optional<UINT64> NextTimerDue(CClock& clock);

    void SetTimer(HWND hwnd, UINT_PTR id, DWORD periodMs, CClock& clock);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void KillTimers(HWND hwnd);

    struct SState;
    CMessageQueue();
    ~CMessageQueue();

private:
    std::unique_ptr<SState> m_state;
};

// Delivers what is posted to the calling thread's windows (outside a modal loop).
void PumpPostedMessages();
