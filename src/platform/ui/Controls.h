#pragma once
// The state of the standard controls, as the dialogs read and change it. Changes that the
// real controls report to their parent are reported here too, from code and from the user
// alike: an edit's new text (EN_CHANGE), a list item's new state (LVN_ITEMCHANGED), a tree's new
// selection (TVN_SELCHANGED). The User... operations are what a backend calls for the user's
// own clicks and keys; they send the notifications a click or a key sends.

#include <map>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

class CStatic : public CWnd
{
};

enum class EButtonKind
{
    push,
    defaultPush,
    checkBox,
    radio,
    groupBox
};

class CButton : public CWnd
{
public:
    explicit CButton(EButtonKind kind = EButtonKind::push) : m_kind(kind) {}
    EButtonKind GetKind() const { return m_kind; }
    void SetCheck(int state);
    int GetCheck() const { return m_check; }
    // A click: a check box toggles, a radio button checks itself and clears the others of its
    // group; then BN_CLICKED. Disabled buttons take no click.
    void UserClick();

private:
    EButtonKind m_kind;
    int m_check = BST_UNCHECKED;
};

class CEdit : public CWnd
{
public:
    // Sends EN_CHANGE when the text changes.
    void SetWindowText(const std::string& text) override;
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetSel(int start, int end);
    std::pair<int, int> GetSel() const { return m_selection; }
    // Where a multi-line edit aligns the text after a tab, in dialog template units.
    void SetTabStops(std::vector<int> stops) { m_tabStops = std::move(stops); }
    const std::vector<int>& GetTabStops() const { return m_tabStops; }
    void UserType(const std::string& text);

protected:
    // Sends EN_KILLFOCUS.
    void OnKillFocus() override;

private:
    bool m_readOnly = false;
    std::vector<int> m_tabStops;
    std::pair<int, int> m_selection{0, 0};
};

// A view of an HTML page: its text is the page, in the page's own encoding.
class CHtmlView : public CWnd
{
};

constexpr int CB_ERR = -1;

class CComboBox : public CWnd
{
public:
    // An editable combo box (drop-down with an edit field) keeps a text of its own; a drop-down
    // list shows the selected item.
    explicit CComboBox(bool editable = false) : m_editable(editable) {}
    bool IsEditable() const { return m_editable; }

    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    std::string GetLBText(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // -1 clears the selection; an index out of range clears it and gives CB_ERR.
    int SetCurSel(int index);
    int GetCurSel() const { return m_selection; }
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;

    // Selects the item and closes the drop-down part: CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP.
    void UserSelect(int index);
    void UserType(const std::string& text);

protected:
    // Sends CBN_KILLFOCUS.
    void OnKillFocus() override;

private:
    struct SItem
    {
        std::string text;
        DWORD_PTR data = 0;
    };
    bool m_editable;
    std::vector<SItem> m_items;
    int m_selection = -1;
};

class CListCtrl : public CWnd
{
public:
    // The sunken edge a list view is drawn with, on each side; its items lie inside it.
    static constexpr LONG edge = 2;
    CRect GetClientRect() const override;

    int InsertColumn(int index, const std::string& heading, int width = 100);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    std::string GetColumnHeading(int column) const;
    void SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const { return m_extendedStyle; }
    // The width of the text in the list's font.
    int GetStringWidth(const std::string& text) const;

    // Inserts at index (clamped to the end); with check boxes the item starts unchecked.
    int InsertItem(int index, const std::string& text);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    BOOL SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;

    // Changes the masked state bits and reports the change (LVN_ITEMCHANGED) when any bit
    // changed. Item -1 means every item. In a single-selection list a newly selected item
    // takes the selection from the others, and one focused item takes the focus.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    BOOL SetCheck(int item, bool checked = true);
    BOOL GetCheck(int item) const;
    // The next item after start (-1: from the first) having all the LVNI flags, or -1.
    int GetNextItem(int start, UINT flags) const;

    void UserSelect(int item);
    void UserToggleCheck(int item);

private:
    struct SItem
    {
        std::vector<std::string> texts;
        UINT state = 0;
        DWORD_PTR data = 0;
    };
    struct SColumn
    {
        std::string heading;
        int width;
    };
    std::vector<SColumn> m_columns;
    std::vector<SItem> m_items;
    DWORD m_extendedStyle = 0;
};

class CSliderCtrl : public CWnd
{
public:
    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    // Clamped into the range.
    void SetPos(int position);
    int GetPos() const { return m_pos; }
    void SetTicFreq(int frequency) { m_ticFrequency = frequency; }
    int GetTicFreq() const { return m_ticFrequency; }
    void SetPageSize(int size) { m_pageSize = size; }
    int GetPageSize() const { return m_pageSize; }
    // Tick marks of their own, besides the two at the ends of the range.
    void ClearTics() { m_tics.clear(); }
    BOOL SetTic(int position);
    const std::vector<int>& GetTics() const { return m_tics; }
    // The user drags the thumb there: WM_HSCROLL with TB_THUMBTRACK, then TB_ENDTRACK.
    void UserDrag(int position);

private:
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_ticFrequency = 1;
    int m_pageSize = 20;
    std::vector<int> m_tics;
};

class CProgressCtrl : public CWnd
{
public:
    void SetRange(SHORT lower, SHORT upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Clamped into the range; returns the previous position.
    int SetPos(int position);
    int GetPos() const { return m_pos; }

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};

using HTREEITEM = UINT_PTR;
constexpr HTREEITEM TVI_ROOT = static_cast<HTREEITEM>(-0x10000);
constexpr HTREEITEM TVI_FIRST = static_cast<HTREEITEM>(-0x0FFFF);
constexpr HTREEITEM TVI_LAST = static_cast<HTREEITEM>(-0x0FFFE);
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;

struct NMTREEVIEW
{
    NMHDR hdr;
    UINT action = 0;
    HTREEITEM itemOld = 0;
    HTREEITEM itemNew = 0;
};

class CTreeCtrl : public CWnd
{
public:
    // 0 when the parent or the insert-after item is not in the tree.
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const { return static_cast<UINT>(m_nodes.size()); }
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != 0; }
    std::string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const std::string& text);
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT code);
    bool IsExpanded(HTREEITEM item) const;
    // Reports TVN_SELCHANGED when the selection changes.
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const { return m_selected; }

    void UserSelect(HTREEITEM item) { SelectItem(item); }

private:
    struct SNode
    {
        std::string text;
        DWORD_PTR data = 0;
        HTREEITEM parent = 0; // 0 for a root item
        std::vector<HTREEITEM> children;
        bool expanded = false;
    };
    std::vector<HTREEITEM>* ChildList(HTREEITEM parent);
    const std::vector<HTREEITEM>* ChildList(HTREEITEM parent) const;

    std::map<HTREEITEM, SNode> m_nodes;
    std::vector<HTREEITEM> m_roots;
    HTREEITEM m_selected = 0;
    HTREEITEM m_next = 1;
};
