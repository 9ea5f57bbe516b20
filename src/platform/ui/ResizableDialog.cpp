/*
 * Moves anchored controls whenever WM_SIZE arrives, before the base class handles the message.
 */
#include "platform/ui/ResizableDialog.h"

void CResizableDialog::AddAnchor(int id, CSize topLeft, CSize bottomRight)
{
    // An id without a control is ignored.
    if (CWnd* control = GetDlgItem(id))
        m_anchors.push_back({id, topLeft, bottomRight, control->GetWindowRect(), GetClientRect().Size()});
}

BOOL CResizableDialog::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    if (message == WM_SIZE)
    {
        const int cx = LOWORD(static_cast<UINT_PTR>(l)), cy = HIWORD(static_cast<UINT_PTR>(l));
        for (const SAnchor& a : m_anchors)
        {
            CWnd* control = GetDlgItem(a.id);
            if (!control)
                continue;
            // Measured from the recorded start and not from the last position, so rounding does
            // not add up. A dialog grown from 400 to 500 wide moves a corner anchored at 50
            // percent by 50.
            const LONG dx = cx - a.dialogStart.cx, dy = cy - a.dialogStart.cy;
            control->MoveWindow(CRect(a.start.left + dx * a.topLeft.cx / 100, a.start.top + dy * a.topLeft.cy / 100,
                                      a.start.right + dx * a.bottomRight.cx / 100,
                                      a.start.bottom + dy * a.bottomRight.cy / 100));
        }
    }
    return CDialog::OnWndMsg(message, w, l, result);
}
