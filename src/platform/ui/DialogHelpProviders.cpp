/*
 * Finds the help id for a control or a screen position and passes it to the help sink. A right
 * click opens the menu; picking its command sends WM_COMMANDHELP to the focused window and then,
 * if unanswered, to the dialog, whose OnWndMsg leads to OnCommandHelp and ShowHelp. Because that
 * path looks at the focus, the focus must be right before the menu opens.
 */
#include "platform/ui/DialogHelpProviders.h"

#include "platform/ui/Icon.h"

namespace
{
// The control's rectangle in screen coordinates, right and bottom edges counted as inside.
bool InScreenRect(const CWnd& control, CPoint screen)
{
    const CPoint origin = control.ClientToScreen(CPoint(0, 0));
    const CRect r = control.GetClientRect().Offset(origin.x, origin.y);
    return screen.x >= r.left && screen.x <= r.right && screen.y >= r.top && screen.y <= r.bottom;
}

// The first visible child in the dialog's order wins, which decides points on an edge that two
// neighbours share.
CWnd* ChildAt(const CWnd& dialog, CPoint screen)
{
    for (CWnd* child : dialog.GetChildren())
        if (child->IsWindowVisible() && InScreenRect(*child, screen))
            return child;
    return nullptr;
}
} // namespace

void CHelpIdDisposer::SetHelpRegion(DWORD controlId, DWORD helpId)
{
    m_regionControlId = controlId;
    m_regionHelpId = helpId;
}

DWORD CHelpIdDisposer::GetHelpIdByPoint(CPoint screenPoint) const
{
    // Control id 0 means that no region has been set.
    const CWnd* region = m_regionControlId ? m_dialog.GetDlgItem(static_cast<int>(m_regionControlId)) : nullptr;
    return region && InScreenRect(*region, screenPoint) ? m_regionHelpId : 0;
}

void CHelpIdDisposer::SetFocusWindows(std::unique_ptr<CWnd> outside, std::unique_ptr<CWnd> inside)
{
    m_focusOutside = std::move(outside);
    m_focusInside = std::move(inside);
}

void CHelpIdDisposer::SetFocusByPoint(CPoint screenPoint)
{
    const CWnd* region = m_regionControlId ? m_dialog.GetDlgItem(static_cast<int>(m_regionControlId)) : nullptr;
    CWnd* target = region && InScreenRect(*region, screenPoint) ? m_focusInside.get() : m_focusOutside.get();
    if (target)
        target->SetFocus();
}

// An answer of 0 counts as not handled, which is also what ShowHelp returns without a sink or an
// id.
LRESULT CHelpIdDisposer::SendCommandHelp()
{
    CWnd* focus = CWnd::GetFocus();
    const LRESULT answer = focus ? focus->SendMessage(WM_COMMANDHELP, 0, 0) : 0;
    if (answer != 0)
        return answer;
    return m_dialog.SendMessage(WM_COMMANDHELP, 0, 0);
}

LRESULT CHelpIdDisposer::ShowHelp(DWORD helpId) const
{
    if (helpId == 0 || !m_helpSink)
        return 0;
    return m_helpSink->ShowHelp(helpId, std::string(), std::string(), 0, 0, 0, 0, 0, 0);
}

LRESULT CHelpIdDisposer::OnCommandHelp()
{
    DWORD helpId = 0;
    if (const CWnd* focus = CWnd::GetFocus(); focus && focus->GetDlgCtrlID() != 0)
        if (const auto it = m_helpIds.find(focus->GetDlgCtrlID()); it != m_helpIds.end())
            helpId = it->second;
    return ShowHelp(helpId ? helpId : m_defaultHelpId);
}

// Looks for an id in three steps: the child under the point, the region, the default. With no
// entry for the child and a region id of 7 around the point, 7 is shown.
LRESULT CHelpIdDisposer::OnHelpHitTest(LPARAM position)
{
    const CPoint screen = PointFromLParam(position);
    DWORD helpId = 0;
    if (const CWnd* child = ChildAt(m_dialog, screen); child && child->GetDlgCtrlID() != 0)
        if (const auto it = m_helpIds.find(child->GetDlgCtrlID()); it != m_helpIds.end())
            helpId = it->second;
    if (helpId == 0)
        helpId = GetHelpIdByPoint(screen);
    return ShowHelp(helpId ? helpId : m_defaultHelpId);
}

BOOL CExtStandaloneResizableDialogHelpProvider::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    LRESULT r = 0;
    switch (message)
    {
    case WM_COMMANDHELP: r = OnCommandHelp(); break;
    case WM_HELPHITTEST: r = OnHelpHitTest(l); break;
    // Clicks on the client area belong to the help part, not to the default handling.
    case WM_LBUTTONDOWN:
    // Mouse messages carry client coordinates, while the region test wants screen ones.
    // WM_CONTEXTMENU already brings a screen position and is passed on as it is.
    case WM_RBUTTONDOWN: SetFocusByPoint(ClientToScreen(PointFromLParam(l))); break;
    case WM_CONTEXTMENU:
        CExtHelpContextMenu(this).TrackHelpMenu(CWnd::FromHandle(reinterpret_cast<HWND>(w)), PointFromLParam(l));
        break;
    default: return CResizableDialog::OnWndMsg(message, w, l, result);
    }
    if (result)
        *result = r;
    return TRUE;
}

BOOL CExtButtonHelpContextMenuProvider::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    if (message != WM_CONTEXTMENU)
        return CButton::OnWndMsg(message, w, l, result);
    // The parent is the one served; if it has no help-id part, the menu still opens but sends no
    // request.
    CExtHelpContextMenu menu(GetParent());
    SetFocus();
    menu.TrackHelpMenu(CWnd::FromHandle(reinterpret_cast<HWND>(w)), PointFromLParam(l));
    if (result)
        *result = 0;
    return TRUE;
}

UINT CExtHelpContextMenu::TrackHelpMenu(CWnd* window, CPoint screenPoint)
{
    if (!window)
        return 0;
    if (!m_popup)
    {
        m_popup = std::make_unique<CMenu>();
        m_popup->AppendMenu(MF_STRING, ID_HELP, "Help\tF1", LoadIconResource(k_HelpIcon, 16));
    }
    // TPM_RETURNCMD makes the pick the return value instead of a WM_COMMAND, so the request is
    // sent from here.
    const UINT command = m_popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screenPoint, window);
    if (command == ID_HELP && m_disposer)
        m_disposer->SendCommandHelp();
    return command;
}
