/*
 * Turns a dialog and its children into the flat, pointer-based structures that the display module
 * reads. Describe empties the storage of the round before, and DescribeControl then runs once per
 * child: KindOf picks the kind, the common fields are filled, and a switch adds what that kind
 * needs. Texts, lists and pictures live in members, and the structures merely point into them, so
 * pointers are taken after the container behind them has stopped growing. The helpers append to
 * the shared storage and rely on Describe having cleared it.
 */
#include "platform/ui/DialogDescription.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Icon.h"
#include "platform/ui/RasterCanvas.h"

namespace
{
// The first cast that matches decides. A button whose kind the switch doesn't list falls through
// to the later casts, and a window that matches none becomes a canvas. DescribeControl casts the
// window statically on the strength of this answer, so a kind returned here for another class
// would break those casts.
uint32_t KindOf(CWnd& window)
{
    if (auto* button = dynamic_cast<CButton*>(&window))
        switch (button->GetKind())
        {
        case EButtonKind::defaultPush: return ZUNA_UI_DEFAULT_BUTTON;
        case EButtonKind::checkBox: return ZUNA_UI_CHECK_BOX;
        case EButtonKind::radio: return ZUNA_UI_RADIO;
        case EButtonKind::groupBox: return ZUNA_UI_GROUP_BOX;
        case EButtonKind::push: return ZUNA_UI_BUTTON;
        }
    if (dynamic_cast<CEdit*>(&window))
        return ZUNA_UI_EDIT;
    if (auto* combo = dynamic_cast<CComboBox*>(&window))
        return combo->IsEditable() ? ZUNA_UI_DROP_DOWN_COMBO : ZUNA_UI_DROP_DOWN_LIST;
    if (dynamic_cast<CListCtrl*>(&window))
        return ZUNA_UI_LIST_VIEW;
    if (dynamic_cast<CSliderCtrl*>(&window))
        return ZUNA_UI_TRACKBAR;
    if (dynamic_cast<CProgressCtrl*>(&window))
        return ZUNA_UI_PROGRESS;
    if (dynamic_cast<CTreeCtrl*>(&window))
        return ZUNA_UI_TREE;
    if (dynamic_cast<CStatic*>(&window))
        return ZUNA_UI_STATIC;
    if (dynamic_cast<CHtmlView*>(&window))
        return ZUNA_UI_HTML;
    return ZUNA_UI_CANVAS;
}
} // namespace

const ZunaUiDialog& CDialogDescription::Describe(CDialog& dialog)
{
    m_caption = AnsiToUtf8(dialog.GetWindowText());
    // The module copied what it keeps from the last description: its storage is free again.
    m_strings.clear();
    m_textLists.clear();
    m_itemLists.clear();
    m_columnLists.clear();
    m_tabStopLists.clear();
    m_controls.clear();
    // Pictures still wanted move from m_pictures into this map while the children are described.
    // What stays behind belongs to windows that are gone and is dropped by the assignment after
    // the loop.
    std::map<HWND, SCanvasPicture> kept;
    for (CWnd* child : dialog.GetChildren())
        m_controls.push_back(DescribeControl(dialog, *child, kept));
    // Moving a map hands over its nodes, so the pixel pointers already stored in m_controls stay
    // valid.
    m_pictures = std::move(kept);
    const CRect client = dialog.GetClientRect();
    m_icon = dialog.GetIcon(FALSE);
    // The address of m_controls is taken after the loop, because push_back may move the array
    // while it grows.
    m_dialog = ZunaUiDialog{m_caption.c_str(),
                            client.Width(),
                            client.Height(),
                            (dialog.GetStyle() & DS_RESIZABLE) ? ZUNA_UI_RESIZABLE : 0u,
                            m_controls.data(),
                            static_cast<int32_t>(m_controls.size()),
                            m_icon ? ZunaUiIcon{m_icon->pixels.data(), m_icon->width, m_icon->height} : ZunaUiIcon{},
                            dialog.GetMinimumSize().cx,
                            dialog.GetMinimumSize().cy};
    return m_dialog;
}

// Converts the text and keeps it until the next Describe. A short string may hold its characters
// inside the string object itself, so the pointer lasts only because a deque doesn't move its
// elements when it grows at the end.
const char* CDialogDescription::Text(const std::string& ansi)
{
    m_strings.push_back(AnsiToUtf8(ansi));
    return m_strings.back().c_str();
}

// Gives the item a pointer list of its own. The list's address is read after the loop, when it has
// reached its full length; a row with three texts yields three pointers and a count of 3.
ZunaUiItem CDialogDescription::Item(std::vector<std::string> texts, uint32_t state, int depth, uint64_t handle)
{
    std::vector<const char*>& pointers = m_textLists.emplace_back();
    for (const std::string& t : texts)
        pointers.push_back(Text(t));
    return ZunaUiItem{pointers.data(), static_cast<int32_t>(pointers.size()), state, depth, handle};
}

// Flattens the tree with parents before their children, the depth telling the nesting: A with
// child B, followed by sibling C, gives A at 0, B at 1, C at 0. Children of a collapsed item are
// listed too, its state merely lacks the expanded flag. The item goes along as the handle, by
// which a select or expand event names it later.
void CDialogDescription::DescribeTree(CTreeCtrl& tree, HTREEITEM first, int depth, std::vector<ZunaUiItem>& items)
{
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item))
    {
        uint32_t state = 0;
        if (tree.GetSelectedItem() == item)
            state |= ZUNA_UI_ITEM_SELECTED;
        if (tree.IsExpanded(item))
            state |= ZUNA_UI_ITEM_EXPANDED;
        items.push_back(Item({tree.GetItemText(item)}, state, depth, item));
        DescribeTree(tree, tree.GetChildItem(item), depth + 1, items);
    }
}

ZunaUiControl CDialogDescription::DescribeControl(const CDialog& dialog, CWnd& w,
                                                  std::map<HWND, SCanvasPicture>& kept)
{
    // Zeroed first, so fields that don't concern the kind stay 0 or null.
    ZunaUiControl c{};
    c.id = static_cast<int32_t>(w.GetDlgCtrlID());
    c.kind = KindOf(w);
    const CRect r = w.GetWindowRect();
    c.x = r.left;
    c.y = r.top;
    c.width = r.Width();
    c.height = r.Height();
    const DWORD style = w.GetStyle();
    c.flags = (w.IsWindowVisible() ? ZUNA_UI_VISIBLE : 0u) | (w.IsWindowEnabled() ? ZUNA_UI_ENABLED : 0u) |
              (CWnd::GetFocus() == &w ? ZUNA_UI_FOCUSED : 0u) | ((style & WS_TABSTOP) ? ZUNA_UI_TAB_STOP : 0u) |
              ((style & WS_GROUP) ? ZUNA_UI_GROUP : 0u);
    // A page keeps its own encoding (the report's is UTF-8); every other text is the library's.
    if (c.kind == ZUNA_UI_HTML)
        c.text = m_strings.emplace_back(w.GetWindowText()).c_str();
    else
        c.text = Text(w.GetWindowText());
    // -1 stands for no selected entry; the drop-down kinds overwrite it below.
    c.selection = -1;
    // The dialog is asked for a colour for static texts alone; -1 tells that none is given.
    c.textColor = c.kind == ZUNA_UI_STATIC ? static_cast<int32_t>(dialog.GetTextColour(w)) : -1;
    std::vector<ZunaUiItem>& items = m_itemLists.emplace_back();
    std::vector<ZunaUiColumn>& columns = m_columnLists.emplace_back();
    switch (c.kind)
    {
    case ZUNA_UI_EDIT:
    {
        auto& edit = static_cast<CEdit&>(w);
        // Either the creation style or the state set since then makes the edit read-only.
        if ((style & ES_READONLY) || edit.IsReadOnly())
            c.flags |= ZUNA_UI_READ_ONLY;
        std::vector<int32_t>& stops = m_tabStopLists.emplace_back();
        for (const int stop : edit.GetTabStops())
            stops.push_back(DluToPixelsX(stop, dialog.GetBaseUnits().cx));
        c.tabStops = stops.data();
        c.tabStopCount = static_cast<int32_t>(stops.size());
        if (style & ES_MULTILINE)
            c.flags |= ZUNA_UI_MULTILINE;
        if (style & ES_PASSWORD)
            c.flags |= ZUNA_UI_PASSWORD;
        break;
    }
    case ZUNA_UI_CHECK_BOX:
    case ZUNA_UI_RADIO: c.check = static_cast<CButton&>(w).GetCheck(); break;
    case ZUNA_UI_DROP_DOWN_LIST:
    case ZUNA_UI_DROP_DOWN_COMBO:
    {
        auto& combo = static_cast<CComboBox&>(w);
        for (int i = 0; i < combo.GetCount(); ++i)
            items.push_back(Item({combo.GetLBText(i)}, i == combo.GetCurSel() ? ZUNA_UI_ITEM_SELECTED : 0u));
        c.selection = combo.GetCurSel();
        break;
    }
    case ZUNA_UI_LIST_VIEW:
    {
        auto& list = static_cast<CListCtrl&>(w);
        if (list.GetExtendedStyle() & LVS_EX_CHECKBOXES)
            c.flags |= ZUNA_UI_CHECK_BOXES;
        if (style & LVS_NOCOLUMNHEADER)
            c.flags |= ZUNA_UI_NO_HEADER;
        for (int i = 0; i < list.GetColumnCount(); ++i)
            columns.push_back({Text(list.GetColumnHeading(i)), list.GetColumnWidth(i)});
        // A list without columns still has one text per item, so 0 columns reads text 0 and 3
        // columns read texts 0 to 2.
        const int textCount = std::max(list.GetColumnCount(), 1);
        for (int i = 0; i < list.GetItemCount(); ++i)
        {
            std::vector<std::string> texts;
            for (int t = 0; t < textCount; ++t)
                texts.push_back(list.GetItemText(i, t));
            const uint32_t state = (list.GetItemState(i, LVIS_SELECTED) ? ZUNA_UI_ITEM_SELECTED : 0u) |
                                   (list.GetCheck(i) ? ZUNA_UI_ITEM_CHECKED : 0u);
            items.push_back(Item(std::move(texts), state));
        }
        break;
    }
    case ZUNA_UI_TRACKBAR:
    {
        auto& slider = static_cast<CSliderCtrl&>(w);
        c.minimum = slider.GetRangeMin();
        c.maximum = slider.GetRangeMax();
        c.position = slider.GetPos();
        if (style & TBS_VERTICAL)
            c.flags |= ZUNA_UI_VERTICAL;
        std::vector<int32_t>& tics = m_tabStopLists.emplace_back(slider.GetTics().begin(), slider.GetTics().end());
        c.tics = tics.data();
        c.ticCount = static_cast<int32_t>(tics.size());
        break;
    }
    case ZUNA_UI_PROGRESS:
    {
        auto& progress = static_cast<CProgressCtrl&>(w);
        progress.GetRange(c.minimum, c.maximum);
        c.position = progress.GetPos();
        break;
    }
    case ZUNA_UI_TREE:
    {
        auto& tree = static_cast<CTreeCtrl&>(w);
        DescribeTree(tree, tree.GetRootItem(), 0, items);
        break;
    }
    case ZUNA_UI_CANVAS:
    {
        SCanvasPicture picture;
        // The old picture is moved out rather than copied, and its revision comes with it, so the
        // count goes on from round to round.
        if (const auto it = m_pictures.find(w.GetSafeHwnd()); it != m_pictures.end())
            picture = std::move(it->second);
        // A window seen for the first time has a picture without pixels, which makes this true and
        // gives it revision 1.
        if (w.IsInvalid() || picture.size != r.Size() || picture.pixels.empty())
            Paint(w, picture);
        // The picture must be in the map before its pixels are pointed to; the local one ends with
        // this block.
        SCanvasPicture& held = kept[w.GetSafeHwnd()] = std::move(picture);
        c.pixels = held.pixels.empty() ? nullptr : held.pixels.data();
        c.pixelsRevision = held.revision;
        break;
    }
    default: break;
    }
    // Read after the switch, since the cases above may still have moved these vectors while
    // filling them.
    c.items = items.data();
    c.itemCount = static_cast<int32_t>(items.size());
    c.columns = columns.data();
    c.columnCount = static_cast<int32_t>(columns.size());
    return c;
}

// Replaces the picture with a fresh painting. The revision rises before the size is looked at, so
// a window shrunk to nothing also counts as changed and is handed over with a null pixel pointer.
void CDialogDescription::Paint(CWnd& w, SCanvasPicture& picture)
{
    const CSize size = w.GetWindowRect().Size();
    picture.size = size;
    picture.pixels.clear();
    ++picture.revision;
    if (size.cx <= 0 || size.cy <= 0)
        return;
    CRasterCanvas canvas(size);
    canvas.FillSolidRect(CRect(0, 0, size.cx, size.cy), RGB(255, 255, 255)); // the erased background
    w.Paint(canvas);
    picture.pixels.assign(canvas.Image().pixels.begin(), canvas.Image().pixels.end());
}
