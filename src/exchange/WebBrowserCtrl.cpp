#include "exchange/WebBrowserCtrl.h"

CWebBrowserCtrl::CWebBrowserCtrl() = default;
CWebBrowserCtrl::~CWebBrowserCtrl() = default;

BOOL CWebBrowserCtrl::Create(CWnd* parent)
{
    m_pParent = parent;
    if (!parent || !parent->IsWindow())
        return FALSE;
    // The view's text is its page, so the parent's text it was named after is not kept.
    return CreateChild(parent, parent->GetDlgCtrlID(), CRect(), {});
}

int CWebBrowserCtrl::WaitForReadyState(LONG, DWORD)
{
    if (!m_pParent)
        return 0;
    if (!m_pParent->IsWindow())
        return -2;
    // The page loads at once: every state is reached.
    return 0;
}

BOOL CWebBrowserCtrl::SetHtmlText(const std::string& text)
{
    if (!IsWindow())
        return FALSE;
    m_html.clear(); // about:blank
    SetWindowText({});
    if (WaitForReadyState(READYSTATE_COMPLETE, 1000) == -2)
        return FALSE;
    m_html = text;
    SetWindowText(m_html);
    return TRUE;
}
