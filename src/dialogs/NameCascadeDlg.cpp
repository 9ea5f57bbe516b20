/*
 * Runs a dialog of dependent name lists, where the choice in one list decides what the lists below
 * it offer. SetTree takes a copy of the records, and FillAll fills the levels from the top down,
 * then the baud rates. A choice made by the user goes through OnWndMsg to OnSelectName, which
 * empties and refills everything below it. m_names, m_baudrate and m_timeout hold the choices in
 * force, and GetChoices reads them without touching the controls.
 */
#include "dialogs/NameCascadeDlg.h"

#include "dialogs/NameList.h"
#include "platform/ui/MessageMap.h"

const MessageEntry<CNameCascadeDlg> CNameCascadeDlg::messageMap[] = {
    MapControl<CNameCascadeDlg>(CBN_SELENDOK, IDC_BAUDRATE, &CNameCascadeDlg::OnSelectBaudrate),
    MapControl<CNameCascadeDlg>(EN_KILLFOCUS, IDC_TIMEOUT, &CNameCascadeDlg::OnKillFocusTimeout),
};

// Only a view of the level table is kept, so the table must outlive the dialog. List pointers
// start as null, which is why the methods test them before use.
CNameCascadeDlg::CNameCascadeDlg(const SDialogTemplate& dialogTemplate, CWnd* parent, std::span<const SLevel> levels)
    : CDialog(dialogTemplate, parent), m_levels(levels), m_names(levels.size()), m_pLists(levels.size())
{
}

BOOL CNameCascadeDlg::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    // The ids of the name lists come from the level table and are known only at run time, so they
    // are matched here and not in the static message map.
    if (message == WM_COMMAND && HIWORD(w) == CBN_SELENDOK)
        for (size_t level = 0; level < m_levels.size(); ++level)
            if (LOWORD(w) == m_levels[level].listId)
            {
                OnSelectName(level);
                if (result)
                    *result = 0;
                return TRUE;
            }
    return DispatchMessageMap(*this, messageMap, message, w, l, result) || CDialog::OnWndMsg(message, w, l, result);
}

void CNameCascadeDlg::SetTree(const CDeviceSettingsList* pTree, ULONGLONG baudrate, ULONGLONG timeout)
{
    m_tree = CopySettingsList(pTree);
    m_baudrate = baudrate;
    m_timeout = timeout;
}

// Names are matched to levels by position, and a null still uses up its level: {&a, nullptr, &c}
// receives levels 0 and 2. There must be no more entries than levels, as m_names is indexed
// unchecked.
void CNameCascadeDlg::GetChoices(std::initializer_list<std::string*> names, ULONGLONG* pBaudrate,
                                 ULONGLONG* pTimeout) const
{
    size_t level = 0;
    for (std::string* pName : names)
    {
        if (pName)
            *pName = m_names[level];
        ++level;
    }
    if (pBaudrate)
        *pBaudrate = m_baudrate;
    if (pTimeout)
        *pTimeout = m_timeout;
}

void CNameCascadeDlg::DoDataExchange(CDataExchange* dx)
{
    for (size_t level = 0; level < m_levels.size(); ++level)
        DDX_Control(dx, m_levels[level].listId, m_pLists[level]);
    DDX_Control(dx, IDC_BAUDRATE, m_pBaudrateList);
    DDX_Text(dx, IDC_TIMEOUT, m_timeoutBox);
}

void CNameCascadeDlg::ResetLists()
{
    for (CComboBox* pList : m_pLists)
        if (pList)
            pList->ResetContent();
    if (m_pBaudrateList)
        m_pBaudrateList->ResetContent();
}

// Offers the names of records whose upper names all equal the choices above. With records A/X, A/Y
// and B/Z and A chosen at level 0, level 1 offers X and Y. The levels above must therefore be
// settled first. Names are added to what the list already holds, so a change of branch needs a
// ResetContent before this call.
void CNameCascadeDlg::FillNames(size_t level)
{
    CComboBox* pList = m_pLists[level];
    if (!pList)
        return;
    const int remembered = pList->GetCurSel();
    for (const auto& record : m_tree)
    {
        bool counts = Counts(*record);
        for (size_t upper = 0; upper < level && counts; ++upper)
            counts = (record.get()->*m_levels[upper].name)() == m_names[upper];
        if (!counts)
            continue;
        const std::string name = (record.get()->*m_levels[level].name)();
        // Several records share an upper name when they differ further down, so a name already
        // listed is not added again. An empty name marks a path that ended at a higher level.
        if (!name.empty() && pList->FindStringExact(-1, name) == CB_ERR)
            pList->AddString(name);
    }
    SelectPreferredName(*pList, remembered, m_levels[level].emptyText, m_names[level]);
}

void CNameCascadeDlg::FillBaudrates()
{
    if (!m_pBaudrateList)
        return;
    const bool noBaudrates = FillBaudrateList(*m_pBaudrateList, FindChosenRecord(), m_baudrate, m_timeout);
    m_timeoutBox = noBaudrates ? 0 : m_timeout;
    // Writes m_timeoutBox to the control, which is possible only once the window exists.
    if (GetSafeHwnd())
        UpdateData(FALSE);
}

void CNameCascadeDlg::FillAll()
{
    for (size_t level = 0; level < m_levels.size(); ++level)
        FillNames(level);
    FillBaudrates();
}

void CNameCascadeDlg::OnSelectName(size_t level)
{
    if (!TakeChosenName(m_pLists[level], m_levels[level].emptyText, m_names[level]))
        return;
    OnNameChosen(level);
    // All lower lists are emptied before any is refilled, or names from the previous branch would
    // stay on offer. The rate and time-out are zeroed because they belonged to the old path.
    // Refilling then runs downwards, as each level filters by the names above it.
    for (size_t lower = level + 1; lower < m_levels.size(); ++lower)
        if (m_pLists[lower])
            m_pLists[lower]->ResetContent();
    if (m_pBaudrateList)
        m_pBaudrateList->ResetContent();
    m_baudrate = 0;
    m_timeout = 0;
    for (size_t lower = level + 1; lower < m_levels.size(); ++lower)
        FillNames(lower);
    FillBaudrates();
}

void CNameCascadeDlg::OnSelectBaudrate()
{
    // The rate is read from the item's data, not from its text; with no selection the index is
    // negative and the old rate stays.
    if (m_pBaudrateList && m_pBaudrateList->GetCurSel() >= 0)
        m_baudrate = m_pBaudrateList->GetItemData(m_pBaudrateList->GetCurSel());
}

void CNameCascadeDlg::OnKillFocusTimeout()
{
    // A refused text keeps the previous value in force.
    if (GetSafeHwnd() && UpdateData(TRUE))
        m_timeout = m_timeoutBox;
}

void CNameCascadeDlg::OnOK()
{
    // An unreadable time-out keeps the dialog open. The box is read again because OK can arrive
    // while it still has the focus, before OnKillFocusTimeout has run.
    if (!UpdateData(TRUE))
        return;
    m_timeout = m_timeoutBox;
    EndDialog(IDOK);
}
