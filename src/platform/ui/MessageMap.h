#pragma once
// Message maps: a class lists the messages it handles as a table of entries, each naming the
// message (and for commands and notifications the control id and code) and a member function
// whose signature says how the message's parameters are unpacked. The window's OnWndMsg looks
// the message up in its table and falls back to its base class:
//
//   const MessageEntry<CMyDlg> CMyDlg::messageMap[] = {
//       MapCommand<CMyDlg>(IDC_START, &CMyDlg::OnStart),
//       MapNotify<CMyDlg>(LVN_ITEMCHANGED, IDC_LIST, &CMyDlg::OnItemChanged),
//       MapMessage<CMyDlg>(WM_USER + 41, &CMyDlg::OnRefresh),
//   };
//   BOOL CMyDlg::OnWndMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r)   // after the table
//   { return DispatchMessageMap(*this, messageMap, m, w, l, r) || CDialog::OnWndMsg(m, w, l, r); }

#include <span>
#include <variant>

#include "platform/ui/Messages.h"

class CCanvas;
class CWnd;
CWnd* WindowFromHandle(HWND hwnd);

template <class T>
struct MessageEntry
{
    using Handler = std::variant<void (T::*)(),                  // command, control notification
                                 void (T::*)(UINT),              // command range: the id
                                 void (T::*)(NMHDR*, LRESULT*),  // WM_NOTIFY
                                 LRESULT (T::*)(WPARAM, LPARAM), // any message, raw
                                 void (T::*)(UINT, CPoint),      // mouse: key flags, client point
                                 void (T::*)(UINT, int, int),    // WM_SIZE: type, width, height
                                 void (T::*)(UINT, UINT, CWnd*), // WM_HSCROLL/WM_VSCROLL: code, position, control
                                 void (T::*)(CWnd*, CPoint),     // WM_CONTEXTMENU: window, screen point
                                 void (T::*)(UINT_PTR),          // WM_TIMER: timer id
                                 void (T::*)(CCanvas&),          // WM_PAINT: the canvas to paint
                                 int (T::*)()>;                  // WM_CREATE: 0, or -1 to refuse
    UINT message;
    UINT code;
    UINT idFirst;
    UINT idLast;
    Handler handler;
};

template <class T>
constexpr MessageEntry<T> MapCommand(UINT id, void (T::*f)())
{
    return {WM_COMMAND, BN_CLICKED, id, id, f};
}
template <class T>
constexpr MessageEntry<T> MapCommandRange(UINT first, UINT last, void (T::*f)(UINT))
{
    return {WM_COMMAND, BN_CLICKED, first, last, f};
}
// A control's WM_COMMAND notification other than a click (EN_CHANGE, CBN_SELCHANGE, ...).
template <class T>
constexpr MessageEntry<T> MapControl(UINT code, UINT id, void (T::*f)())
{
    return {WM_COMMAND, code, id, id, f};
}
template <class T>
constexpr MessageEntry<T> MapNotify(UINT code, UINT id, void (T::*f)(NMHDR*, LRESULT*))
{
    return {WM_NOTIFY, code, id, id, f};
}
template <class T>
constexpr MessageEntry<T> MapMessage(UINT message, LRESULT (T::*f)(WPARAM, LPARAM))
{
    return {message, 0, 0, 0, f};
}
template <class T>
constexpr MessageEntry<T> MapMouse(UINT message, void (T::*f)(UINT, CPoint))
{
    return {message, 0, 0, 0, f};
}
template <class T>
constexpr MessageEntry<T> MapSize(void (T::*f)(UINT, int, int))
{
    return {WM_SIZE, 0, 0, 0, f};
}
template <class T>
constexpr MessageEntry<T> MapHScroll(void (T::*f)(UINT, UINT, CWnd*))
{
    return {WM_HSCROLL, 0, 0, 0, f};
}
template <class T>
constexpr MessageEntry<T> MapContextMenu(void (T::*f)(CWnd*, CPoint))
{
    return {WM_CONTEXTMENU, 0, 0, 0, f};
}
template <class T>
constexpr MessageEntry<T> MapTimer(void (T::*f)(UINT_PTR))
{
    return {WM_TIMER, 0, 0, 0, f};
}
template <class T>
constexpr MessageEntry<T> MapPaint(void (T::*f)(CCanvas&))
{
    return {WM_PAINT, 0, 0, 0, f};
}
template <class T>
constexpr MessageEntry<T> MapCreate(int (T::*f)())
{
    return {WM_CREATE, 0, 0, 0, f};
}

// Runs the first entry of the table that handles the message; FALSE when none does.
template <class T>
BOOL DispatchMessageMap(T& self, std::span<const MessageEntry<T>> map, UINT message, WPARAM w, LPARAM l,
                        LRESULT* result)
{
    for (const MessageEntry<T>& e : map)
    {
        if (e.message != message)
            continue;
        UINT id = 0;
        if (message == WM_COMMAND)
        {
            id = LOWORD(w);
            if (HIWORD(w) != e.code || id < e.idFirst || id > e.idLast)
                continue;
        }
        else if (message == WM_NOTIFY)
        {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(l);
            if (!header || header->code != e.code || header->idFrom < e.idFirst || header->idFrom > e.idLast)
                continue;
        }
        LRESULT r = 0;
        std::visit(
            [&](auto f) {
                using F = decltype(f);
                if constexpr (std::is_same_v<F, void (T::*)()>)
                    (self.*f)();
                else if constexpr (std::is_same_v<F, void (T::*)(UINT)>)
                    (self.*f)(id);
                else if constexpr (std::is_same_v<F, void (T::*)(NMHDR*, LRESULT*)>)
                    (self.*f)(reinterpret_cast<NMHDR*>(l), &r);
                else if constexpr (std::is_same_v<F, LRESULT (T::*)(WPARAM, LPARAM)>)
                    r = (self.*f)(w, l);
                else if constexpr (std::is_same_v<F, void (T::*)(UINT, CPoint)>)
                    (self.*f)(static_cast<UINT>(w), PointFromLParam(l));
                else if constexpr (std::is_same_v<F, void (T::*)(UINT, int, int)>)
                    (self.*f)(static_cast<UINT>(w), LOWORD(static_cast<UINT_PTR>(l)), HIWORD(static_cast<UINT_PTR>(l)));
                else if constexpr (std::is_same_v<F, void (T::*)(UINT, UINT, CWnd*)>)
                    (self.*f)(LOWORD(w), HIWORD(w), WindowFromHandle(reinterpret_cast<HWND>(l)));
                else if constexpr (std::is_same_v<F, void (T::*)(CWnd*, CPoint)>)
                    (self.*f)(WindowFromHandle(reinterpret_cast<HWND>(w)), PointFromLParam(l));
                else if constexpr (std::is_same_v<F, void (T::*)(UINT_PTR)>)
                    (self.*f)(w);
                else if constexpr (std::is_same_v<F, void (T::*)(CCanvas&)>)
                {
                    if (w)
                        (self.*f)(*reinterpret_cast<CCanvas*>(w));
                }
                else
                    r = (self.*f)();
            },
            e.handler);
        if (result)
            *result = r;
        return TRUE;
    }
    return FALSE;
}

template <class T, size_t N>
BOOL DispatchMessageMap(T& self, const MessageEntry<T> (&map)[N], UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    return DispatchMessageMap(self, std::span<const MessageEntry<T>>(map, N), message, w, l, result);
}
