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

// One handler of a message map, tagged with the way its message is unpacked (two kinds may have
// the same C++ signature: a timer id and a command id are both 32-bit in the 32-bit build).
template <class F, int Kind>
struct MessageHandler
{
    static constexpr int kind = Kind;
    F f;
};

template <class T>
struct MessageEntry
{
    enum EKind
    {
        command,      // command, control notification
        commandRange, // the command's id
        notify,       // WM_NOTIFY
        raw,          // any message: wParam, lParam
        mouse,        // key flags, client point
        size,         // WM_SIZE: type, width, height
        scroll,       // WM_HSCROLL/WM_VSCROLL: code, position, control
        contextMenu,  // WM_CONTEXTMENU: window, screen point
        timer,        // WM_TIMER: timer id
        paint,        // WM_PAINT: the canvas to paint
        create        // WM_CREATE: 0, or -1 to refuse
    };
    using Handler = std::variant<MessageHandler<void (T::*)(), command>,
                                 MessageHandler<void (T::*)(UINT), commandRange>,
                                 MessageHandler<void (T::*)(NMHDR*, LRESULT*), notify>,
                                 MessageHandler<LRESULT (T::*)(WPARAM, LPARAM), raw>,
                                 MessageHandler<void (T::*)(UINT, CPoint), mouse>,
                                 MessageHandler<void (T::*)(UINT, int, int), size>,
                                 MessageHandler<void (T::*)(UINT, UINT, CWnd*), scroll>,
                                 MessageHandler<void (T::*)(CWnd*, CPoint), contextMenu>,
                                 MessageHandler<void (T::*)(UINT_PTR), timer>,
                                 MessageHandler<void (T::*)(CCanvas&), paint>,
                                 MessageHandler<int (T::*)(), create>>;
    UINT message;
    UINT code;
    UINT idFirst;
    UINT idLast;
    Handler handler;
};

template <class T, int Kind, class F>
constexpr MessageEntry<T> MakeMessageEntry(UINT message, UINT code, UINT first, UINT last, F f)
{
    return {message, code, first, last, typename MessageEntry<T>::Handler(MessageHandler<F, Kind>{f})};
}

template <class T>
constexpr MessageEntry<T> MapCommand(UINT id, void (T::*f)())
{
    return MakeMessageEntry<T, MessageEntry<T>::command>(WM_COMMAND, BN_CLICKED, id, id, f);
}
template <class T>
constexpr MessageEntry<T> MapCommandRange(UINT first, UINT last, void (T::*f)(UINT))
{
    return MakeMessageEntry<T, MessageEntry<T>::commandRange>(WM_COMMAND, BN_CLICKED, first, last, f);
}
// A control's WM_COMMAND notification other than a click (EN_CHANGE, CBN_SELCHANGE, ...).
template <class T>
constexpr MessageEntry<T> MapControl(UINT code, UINT id, void (T::*f)())
{
    return MakeMessageEntry<T, MessageEntry<T>::command>(WM_COMMAND, code, id, id, f);
}
template <class T>
constexpr MessageEntry<T> MapNotify(UINT code, UINT id, void (T::*f)(NMHDR*, LRESULT*))
{
    return MakeMessageEntry<T, MessageEntry<T>::notify>(WM_NOTIFY, code, id, id, f);
}
template <class T>
constexpr MessageEntry<T> MapMessage(UINT message, LRESULT (T::*f)(WPARAM, LPARAM))
{
    return MakeMessageEntry<T, MessageEntry<T>::raw>(message, 0, 0, 0, f);
}
template <class T>
constexpr MessageEntry<T> MapMouse(UINT message, void (T::*f)(UINT, CPoint))
{
    return MakeMessageEntry<T, MessageEntry<T>::mouse>(message, 0, 0, 0, f);
}
template <class T>
constexpr MessageEntry<T> MapSize(void (T::*f)(UINT, int, int))
{
    return MakeMessageEntry<T, MessageEntry<T>::size>(WM_SIZE, 0, 0, 0, f);
}
template <class T>
constexpr MessageEntry<T> MapHScroll(void (T::*f)(UINT, UINT, CWnd*))
{
    return MakeMessageEntry<T, MessageEntry<T>::scroll>(WM_HSCROLL, 0, 0, 0, f);
}
template <class T>
constexpr MessageEntry<T> MapContextMenu(void (T::*f)(CWnd*, CPoint))
{
    return MakeMessageEntry<T, MessageEntry<T>::contextMenu>(WM_CONTEXTMENU, 0, 0, 0, f);
}
template <class T>
constexpr MessageEntry<T> MapTimer(void (T::*f)(UINT_PTR))
{
    return MakeMessageEntry<T, MessageEntry<T>::timer>(WM_TIMER, 0, 0, 0, f);
}
template <class T>
constexpr MessageEntry<T> MapPaint(void (T::*f)(CCanvas&))
{
    return MakeMessageEntry<T, MessageEntry<T>::paint>(WM_PAINT, 0, 0, 0, f);
}
template <class T>
constexpr MessageEntry<T> MapCreate(int (T::*f)())
{
    return MakeMessageEntry<T, MessageEntry<T>::create>(WM_CREATE, 0, 0, 0, f);
}

// Runs the first entry of the table that handles the message; FALSE when none does.
template <class T>
BOOL DispatchMessageMap(T& self, std::span<const MessageEntry<T>> map, UINT message, WPARAM w, LPARAM l,
                        LRESULT* result)
{
    using E = MessageEntry<T>;
    for (const E& e : map)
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
            [&](auto h) {
                constexpr int kind = decltype(h)::kind;
                const auto f = h.f;
                if constexpr (kind == E::command)
                    (self.*f)();
                else if constexpr (kind == E::commandRange)
                    (self.*f)(id);
                else if constexpr (kind == E::notify)
                    (self.*f)(reinterpret_cast<NMHDR*>(l), &r);
                else if constexpr (kind == E::raw)
                    r = (self.*f)(w, l);
                else if constexpr (kind == E::mouse)
                    (self.*f)(static_cast<UINT>(w), PointFromLParam(l));
                else if constexpr (kind == E::size)
                    (self.*f)(static_cast<UINT>(w), LOWORD(static_cast<UINT_PTR>(l)), HIWORD(static_cast<UINT_PTR>(l)));
                else if constexpr (kind == E::scroll)
                    (self.*f)(LOWORD(w), HIWORD(w), WindowFromHandle(reinterpret_cast<HWND>(l)));
                else if constexpr (kind == E::contextMenu)
                    (self.*f)(WindowFromHandle(reinterpret_cast<HWND>(w)), PointFromLParam(l));
                else if constexpr (kind == E::timer)
                    (self.*f)(w);
                else if constexpr (kind == E::paint)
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
