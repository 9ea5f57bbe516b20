/*
 * Holds the state and behaviour of the dialog controls: buttons, edit, combo box, list view,
 * trackbar, progress bar and tree. Program code calls the plain setters, while the User methods
 * play a person's action: they do nothing on a disabled window, change state through the same
 * members and then tell the parent. State is stored before the parent is told, so a handler reads
 * the new values. Some plain setters notify as well, among them CEdit::SetWindowText,
 * CListCtrl::SetItemState and CTreeCtrl::SelectItem, so calling them from a handler can lead back
 * into it.
 */
#include "platform/ui/Controls.h"

#include <algorithm>

#include "platform/ui/FixedFont.h"

namespace
{
// A null pointer or another kind of window gives false, which is what makes the static_cast in
// UserClick valid.
bool IsRadio(const CWnd* w)
{
    const auto* button = dynamic_cast<const CButton*>(w);
    return button && button->GetKind() == EButtonKind::radio;
}
} // namespace

// ---- buttons

void CButton::SetCheck(int state)
{
    if (m_check != state)
    {
        m_check = state;
        Invalidate();
    }
}

// A check box flips, a radio button clears the rest of its group, and other kinds apart from group
// boxes only notify.
void CButton::UserClick()
{
    if (!IsWindowEnabled() || m_kind == EButtonKind::groupBox)
        return;
    if (m_kind == EButtonKind::checkBox)
        SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (m_kind == EButtonKind::radio && GetParent())
    {
        // The group runs from the last sibling that starts one through the radio buttons after it.
        const std::vector<CWnd*>& siblings = GetParent()->GetChildren();
        const auto self = std::find(siblings.begin(), siblings.end(), this);
        auto first = self;
        // Walks back while the current button does not start a group and the one before it is a
        // radio button. With A (WS_GROUP), B, C, D (WS_GROUP), a click on C goes back to A, and a
        // click on D stays at D.
        while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP) && IsRadio(*(first - 1)))
            --first;
        for (auto it = first; it != siblings.end() && IsRadio(*it); ++it)
        {
            // The first button may carry WS_GROUP itself; a later one that does begins the next
            // group. In the example above, a click on C sets A, B and C and stops at D.
            if (it != first && ((*it)->GetStyle() & WS_GROUP))
                break;
            static_cast<CButton*>(*it)->SetCheck(*it == this ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // Sent even when a radio button was already checked, so a handler must not take the click as a
    // change.
    NotifyParent(BN_CLICKED);
}

// ---- edit

void CEdit::SetWindowText(const std::string& text)
{
    // Compared before the text is replaced. Setting the same text still resets the selection but
    // sends no EN_CHANGE.
    const bool changed = text != GetWindowText();
    CWnd::SetWindowText(text);
    m_selection = {0, 0};
    if (changed)
        NotifyParent(EN_CHANGE);
}

// A negative or too large end means the end of the text, and start is then forced into 0 to end.
// With 5 characters, (3, -1) gives 3 to 5 and (4, 2) gives 2 to 2.
void CEdit::SetSel(int start, int end)
{
    const int length = static_cast<int>(GetWindowText().size());
    if (end < 0 || end > length)
        end = length;
    start = std::clamp(start, 0, end);
    m_selection = {start, end};
}

// The argument replaces the whole text rather than being added at the selection.
void CEdit::UserType(const std::string& text)
{
    if (IsWindowEnabled() && !m_readOnly)
        SetWindowText(text);
}

// ---- combo box

int CComboBox::AddString(const std::string& text)
{
    if (GetStyle() & CBS_SORT)
    {
        // Finds the first item greater than the new text, so equal texts keep their order of
        // arrival. The comparison is by character code, which puts "B" before "a". It relies on
        // the list already being sorted; InsertString itself does not sort.
        const auto at = std::find_if(m_items.begin(), m_items.end(), [&](const SItem& i) { return i.text > text; });
        const int index = static_cast<int>(at - m_items.begin());
        return InsertString(index, text);
    }
    m_items.push_back({text, 0});
    TellParentTextChanged();
    return GetCount() - 1;
}

int CComboBox::InsertString(int index, const std::string& text)
{
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_items.insert(m_items.begin() + index, {text, 0});
    // Keeps the same item selected: with item 2 selected, inserting at 2 or before makes it item
    // 3.
    if (m_selection >= index)
        ++m_selection;
    // The dialog may have to widen the list for its new item.
    TellParentTextChanged();
    return index;
}

// Returns the number of items left, not the index. Deleting the selected item leaves no selection,
// and deleting an earlier one shifts the selection down with its item.
int CComboBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    m_items.erase(m_items.begin() + index);
    if (m_selection == index)
        m_selection = -1;
    else if (m_selection > index)
        --m_selection;
    return GetCount();
}

void CComboBox::ResetContent()
{
    m_items.clear();
    m_selection = -1;
    if (m_editable)
        CWnd::SetWindowText("");
}

std::string CComboBox::GetLBText(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].text : std::string();
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const
{
    const int n = GetCount();
    for (int k = 1; k <= n; ++k)
    {
        // Starts after the given item, wraps round and tries that item last: with 4 items and
        // startAfter 2 the order is 3, 0, 1, 2. A negative start begins at 0. An empty list never
        // enters the loop, so there is no division by zero.
        const int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
        if (m_items[static_cast<size_t>(i)].text == text)
            return i;
    }
    return CB_ERR;
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    m_items[static_cast<size_t>(index)].data = data;
    return 0;
}

// A bad index gives CB_ERR converted to the data type, which cannot be told from an item that
// stores that same value.
DWORD_PTR CComboBox::GetItemData(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].data : static_cast<DWORD_PTR>(CB_ERR);
}

// Sends no notification; UserSelect adds those. An index out of range, such as -1, clears the
// selection, and the text too when editable, and returns CB_ERR.
int CComboBox::SetCurSel(int index)
{
    const bool valid = index >= 0 && index < GetCount();
    m_selection = valid ? index : -1;
    if (m_editable)
        CWnd::SetWindowText(valid ? GetLBText(index) : std::string());
    Invalidate();
    return valid ? index : CB_ERR;
}

void CEdit::OnKillFocus()
{
    NotifyParent(EN_KILLFOCUS);
}

void CComboBox::OnKillFocus()
{
    NotifyParent(CBN_KILLFOCUS);
}

// Without an edit part the text is that of the selected item, so setting it has no effect.
void CComboBox::SetWindowText(const std::string& text)
{
    if (m_editable)
        CWnd::SetWindowText(text);
}

std::string CComboBox::GetWindowText() const
{
    return m_editable ? CWnd::GetWindowText() : GetLBText(m_selection);
}

void CComboBox::UserSelect(int index)
{
    if (!IsWindowEnabled() || index < 0 || index >= GetCount())
        return;
    // Done before the notifications, so the first handler already finds the new selection and
    // text. They are sent even if the same item is picked again.
    SetCurSel(index);
    // A pick from the drop-down part is final once made, and the part closes on it.
    NotifyParent(CBN_SELCHANGE);
    NotifyParent(CBN_SELENDOK);
    NotifyParent(CBN_CLOSEUP);
}

void CComboBox::UserType(const std::string& text)
{
    if (!IsWindowEnabled() || !m_editable)
        return;
    CWnd::SetWindowText(text);
    // Typed text belongs to no item, even if it equals one, so the selection is dropped before the
    // parent is told.
    m_selection = -1;
    NotifyParent(CBN_EDITCHANGE);
}

// ---- list view

int CListCtrl::InsertColumn(int index, const std::string& heading, int width)
{
    // An index out of range appends. Texts already stored in items keep their subitem numbers when
    // a column is inserted before others.
    if (index < 0 || index > GetColumnCount())
        index = GetColumnCount();
    m_columns.insert(m_columns.begin() + index, {heading, width});
    return index;
}

std::string CListCtrl::GetColumnHeading(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].heading : std::string();
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    m_columns[static_cast<size_t>(column)].width = width;
    Invalidate();
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].width : 0;
}

void CListCtrl::SetExtendedStyle(DWORD style)
{
    // True only on the change from off to on, so setting the style again leaves existing checks
    // alone. The boxes are added directly to the state, without LVN_ITEMCHANGED.
    const bool checkBoxes = (style & LVS_EX_CHECKBOXES) && !(m_extendedStyle & LVS_EX_CHECKBOXES);
    m_extendedStyle = style;
    // Turning check boxes on gives every item an unchecked box.
    if (checkBoxes)
        for (SItem& item : m_items)
            if (!(item.state & LVIS_STATEIMAGEMASK))
                item.state |= LVIS_UNCHECKED;
    Invalidate();
}

// Takes the frame off both sides and starts again at 0, 0. A window smaller than its frame gives
// an empty rectangle, not a negative one.
CRect CListCtrl::GetClientRect() const
{
    const CRect whole = CWnd::GetClientRect();
    return CRect(0, 0, std::max<LONG>(whole.Width() - 2 * edge, 0), std::max<LONG>(whole.Height() - 2 * edge, 0));
}

int CListCtrl::GetStringWidth(const std::string& text) const
{
    return FixedFontTextExtent(text).cx;
}

// The text becomes subitem 0. An index out of range appends, and the return value is the position
// really used. Later items move up by one, so indexes held by callers go stale.
int CListCtrl::InsertItem(int index, const std::string& text)
{
    if (index < 0 || index > GetItemCount())
        index = GetItemCount();
    SItem item;
    item.texts.push_back(text);
    if (m_extendedStyle & LVS_EX_CHECKBOXES)
        item.state = LVIS_UNCHECKED;
    m_items.insert(m_items.begin() + index, item);
    Invalidate();
    return index;
}

BOOL CListCtrl::DeleteItem(int item)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    m_items.erase(m_items.begin() + item);
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    m_items.clear();
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text)
{
    if (item < 0 || item >= GetItemCount() || subItem < 0)
        return FALSE;
    auto& texts = m_items[static_cast<size_t>(item)].texts;
    // The row grows on demand: setting subitem 2 on an item with one text leaves subitem 1 empty.
    if (texts.size() <= static_cast<size_t>(subItem))
        texts.resize(static_cast<size_t>(subItem) + 1);
    texts[static_cast<size_t>(subItem)] = text;
    Invalidate();
    return TRUE;
}

// A subitem never set reads as empty, just like a bad index.
std::string CListCtrl::GetItemText(int item, int subItem) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0)
        return {};
    const auto& texts = m_items[static_cast<size_t>(item)].texts;
    return static_cast<size_t>(subItem) < texts.size() ? texts[static_cast<size_t>(subItem)] : std::string();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    m_items[static_cast<size_t>(item)].data = data;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].data : 0;
}

// Changes only the bits in mask, first taking selection or focus away from other items where just
// one may have it. The other state setters and both User methods of the list end up here.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    // Item -1 means every item, in order. In a single-selection list, selecting them all leaves
    // just the last one selected, as each call takes the selection from the one before.
    if (item == -1)
    {
        for (int i = 0; i < GetItemCount(); ++i)
            SetItemState(i, state, mask);
        return TRUE;
    }
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    // In a single-selection list the selection (and always the focus) moves rather than spreads.
    const UINT taken = ((GetStyle() & LVS_SINGLESEL) ? LVIS_SELECTED : 0) | LVIS_FOCUSED;
    // Only bits being switched on can be taken from others; clearing a bit on this item leaves the
    // rest untouched.
    const UINT moving = state & mask & taken;
    if (moving)
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != item && (m_items[static_cast<size_t>(i)].state & moving))
                SetItemState(i, 0, moving);
    // Checked again because a handler of those notifications may have deleted items. For the same
    // reason the reference is taken only now.
    if (item >= GetItemCount())
        return FALSE;
    SItem& it = m_items[static_cast<size_t>(item)];
    const UINT old = it.state;
    const UINT next = (old & ~mask) | (state & mask);
    // No change means no notification, which also stops a handler that sets the same state again
    // from looping.
    if (next == old)
        return TRUE;
    it.state = next;
    Invalidate();
    NMLISTVIEW change;
    change.hdr.code = LVN_ITEMCHANGED;
    change.iItem = item;
    change.uNewState = next;
    change.uOldState = old;
    change.uChanged = LVIF_STATE;
    change.lParam = static_cast<LPARAM>(it.data);
    // The reference must not be used after this, since the handler may alter the list.
    NotifyParent(change.hdr);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    return item >= 0 && item < GetItemCount() ? (m_items[static_cast<size_t>(item)].state & mask) : 0;
}

// The mask covers the whole check box field, so checked and unchecked replace each other while
// selection and focus stay. Item -1 sets every box.
BOOL CListCtrl::SetCheck(int item, bool checked)
{
    return SetItemState(item, checked ? LVIS_CHECKED : LVIS_UNCHECKED, LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int item) const
{
    return GetItemState(item, LVIS_STATEIMAGEMASK) == LVIS_CHECKED;
}

// Searches after start, so -1 begins at item 0 and passing the last result continues the search.
// Without LVNI_SELECTED nothing is required and the next item always matches; -1 means there is
// none.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
    const UINT wanted = (flags & LVNI_SELECTED) ? LVIS_SELECTED : 0;
    for (int i = std::max(start + 1, 0); i < GetItemCount(); ++i)
        if ((m_items[static_cast<size_t>(i)].state & wanted) == wanted)
            return i;
    return -1;
}

void CListCtrl::UserSelect(int item)
{
    if (IsWindowEnabled() && item >= 0 && item < GetItemCount())
        SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CListCtrl::UserToggleCheck(int item)
{
    if (IsWindowEnabled() && (m_extendedStyle & LVS_EX_CHECKBOXES) && item >= 0 && item < GetItemCount())
        SetCheck(item, !GetCheck(item));
}

// ---- trackbar

void CSliderCtrl::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    // A reversed range shrinks to its minimum: (10, 5) becomes 10 to 10. This keeps the bounds in
    // the order std::clamp requires, and SetPos then pulls the old position inside.
    m_max = std::max(minimum, maximum);
    SetPos(m_pos);
}

void CSliderCtrl::SetPos(int position)
{
    m_pos = std::clamp(position, m_min, m_max);
    Invalidate();
}

// Marks outside the current range are refused. Accepted ones are kept in order of arrival,
// duplicates included, and SetRange does not remove them.
BOOL CSliderCtrl::SetTic(int position)
{
    if (position < m_min || position > m_max)
        return FALSE;
    m_tics.push_back(position);
    Invalidate();
    return TRUE;
}

// Plays a complete drag: one tracking message with the clamped position cut to 16 bits, then the
// end message with 0 in its place. A handler of the end message has to read the position from the
// control.
void CSliderCtrl::UserDrag(int position)
{
    if (!IsWindowEnabled() || !GetParent())
        return;
    SetPos(position);
    const UINT message = (GetStyle() & TBS_VERTICAL) ? WM_VSCROLL : WM_HSCROLL;
    GetParent()->SendMessage(message, MAKEWPARAM(TB_THUMBTRACK, static_cast<WORD>(m_pos)),
                             reinterpret_cast<LPARAM>(GetSafeHwnd()));
    GetParent()->SendMessage(message, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// ---- progress bar

void CProgressCtrl::SetRange32(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // Ordering the bounds here lets a range such as 100 to 0 work, with positions still held
    // between 0 and 100.
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    Invalidate();
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    lower = m_lower;
    upper = m_upper;
}

int CProgressCtrl::SetPos(int position)
{
    const int previous = m_pos;
    m_pos = std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    Invalidate();
    return previous;
}

// ---- tree

std::vector<HTREEITEM>* CTreeCtrl::ChildList(HTREEITEM parent)
{
    // Both 0 and TVI_ROOT stand for the top level. An unknown handle gives null; otherwise the
    // pointer leads into the tree's own storage and goes stale when that node is erased.
    if (parent == TVI_ROOT || parent == 0)
        return &m_roots;
    auto it = m_nodes.find(parent);
    return it == m_nodes.end() ? nullptr : &it->second.children;
}

const std::vector<HTREEITEM>* CTreeCtrl::ChildList(HTREEITEM parent) const
{
    // Shares the lookup above; the cast changes nothing, and the result is const again.
    return const_cast<CTreeCtrl*>(this)->ChildList(parent);
}

// Returns 0, with nothing inserted, if the parent is unknown or if after is not a child of that
// parent.
HTREEITEM CTreeCtrl::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after)
{
    std::vector<HTREEITEM>* list = ChildList(parent);
    if (!list)
        return 0;
    auto at = list->end();
    if (after == TVI_FIRST)
        at = list->begin();
    else if (after != TVI_LAST)
    {
        at = std::find(list->begin(), list->end(), after);
        if (at == list->end())
            return 0;
        // Insertion goes before an iterator, so one step on puts the item right behind its
        // sibling.
        ++at;
    }
    // Handles come from a running counter that DeleteAllItems does not reset, so an old handle
    // does not come to mean a new item.
    const HTREEITEM item = m_next++;
    list->insert(at, item);
    SNode node;
    node.text = text;
    // Top-level items store 0, which GetParentItem returns as no parent and ChildList maps back to
    // the root list.
    node.parent = (parent == TVI_ROOT) ? 0 : parent;
    m_nodes.emplace(item, std::move(node));
    Invalidate();
    return item;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == TVI_ROOT)
        return DeleteAllItems();
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return FALSE;
    // Loops over a copy, because each nested call removes its child from the real list.
    for (HTREEITEM child : std::vector<HTREEITEM>(it->second.children))
        DeleteItem(child);
    std::vector<HTREEITEM>* siblings = ChildList(it->second.parent);
    siblings->erase(std::remove(siblings->begin(), siblings->end(), item), siblings->end());
    m_nodes.erase(item);
    // Descendants pass through here too, so a selection anywhere in the subtree is cleared. No
    // TVN_SELCHANGED is sent for it.
    if (m_selected == item)
        m_selected = 0;
    Invalidate();
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    m_nodes.clear();
    m_roots.clear();
    m_selected = 0;
    Invalidate();
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    return m_roots.empty() ? 0 : m_roots.front();
}

// Given 0 or TVI_ROOT it returns the first top-level item, so a walk of the tree can start here.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    const std::vector<HTREEITEM>* list = ChildList(item);
    return list && !list->empty() ? list->front() : 0;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return 0;
    const std::vector<HTREEITEM>* siblings = ChildList(it->second.parent);
    auto at = std::find(siblings->begin(), siblings->end(), item);
    // Gives 0 for the last sibling; the end test comes first so that the iterator is not moved
    // past the end.
    return (at == siblings->end() || at + 1 == siblings->end()) ? 0 : *(at + 1);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? 0 : it->second.parent;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? std::string() : it->second.text;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const std::string& text)
{
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return FALSE;
    it->second.text = text;
    Invalidate();
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return FALSE;
    it->second.data = data;
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? 0 : it->second.data;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return FALSE;
    // Expanding wins when both bits are present. A code with neither leaves the flag alone and
    // still returns TRUE.
    if (code & TVE_EXPAND)
        it->second.expanded = true;
    else if (code & TVE_COLLAPSE)
        it->second.expanded = false;
    Invalidate();
    return TRUE;
}

bool CTreeCtrl::IsExpanded(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it != m_nodes.end() && it->second.expanded;
}

// Item 0 clears the selection. Selecting the current item again succeeds without a notification.
BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    if (item != 0 && !m_nodes.count(item))
        return FALSE;
    if (item == m_selected)
        return TRUE;
    NMTREEVIEW change;
    change.hdr.code = TVN_SELCHANGED;
    change.itemOld = m_selected;
    change.itemNew = item;
    // Stored after itemOld has been taken and before the parent is told, so the notice carries
    // both handles and a handler already sees the new selection.
    m_selected = item;
    Invalidate();
    NotifyParent(change.hdr);
    return TRUE;
}
