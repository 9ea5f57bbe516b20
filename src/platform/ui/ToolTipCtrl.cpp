/*
 * Keeps tooltip texts in a map keyed by window handle, and delays in a map keyed by kind. AddTool
 * takes tools only between a successful Create and DestroyWindow, while UpdateTipText changes only
 * a tool already added.
 */
#include "platform/ui/ToolTipCtrl.h"

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    if (!parent || !parent->IsWindow())
        return FALSE;
    m_parent = parent;
    m_style = style;
    return TRUE;
}

int CToolTipCtrl::GetDelayTime(DWORD kind) const
{
    const auto it = m_delays.find(kind);
    return it == m_delays.end() ? -1 : it->second;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const std::string& text)
{
    if (!m_parent || !tool || !tool->IsWindow())
        return FALSE;
    m_tools[tool->GetSafeHwnd()] = text;
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* tool)
{
    if (!tool)
        return;
    const auto it = m_tools.find(tool->GetSafeHwnd());
    if (it != m_tools.end())
        it->second = text;
}

std::string CToolTipCtrl::GetToolText(CWnd* tool) const
{
    if (!tool)
        return {};
    const auto it = m_tools.find(tool->GetSafeHwnd());
    return it == m_tools.end() ? std::string() : it->second;
}

// The delays and the style survive this, so a later Create starts with the delays set before.
void CToolTipCtrl::DestroyWindow()
{
    m_tools.clear();
    m_parent = nullptr;
    m_active = false;
}
