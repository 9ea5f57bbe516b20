// The lists and trees of a dialog: list views (rows of items, columns of texts, an optional check
// box before the first) and trees.

#include <FL/Fl.H>
#include <FL/Fl_Table_Row.H>
#include <FL/Fl_Tree.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FltkControls.h"

namespace
{
// ---- list views

class CListTable : public Fl_Table_Row
{
public:
    // The table's own row selection is off: which row shows as selected is read from states while
    // drawing. end() closes the group, so that widgets made later do not become its children.
    CListTable() : Fl_Table_Row(0, 0, 1, 1)
    {
        // The library lays the columns out in the list's client area, inside a sunken edge of 2
        // pixels (CListCtrl::edge): the cells get all of the room within that edge.
        box(FL_DOWN_FRAME);
        table_box(FL_NO_BOX);
        type(SELECT_NONE);
        row_header(0);
        row_height_all(18);
        col_resize(1);
        end();
        KeepFocusOutOfParts(*this);
    }

    // One entry per row. A row may hold fewer texts than there are columns; draw_cell then leaves
    // the remaining cells blank.
    std::vector<std::vector<std::string>> texts;
    // ZUNA_UI_ITEM_* bits, in step with texts: drawing checks a row number against texts and then
    // indexes states with it, so both must be replaced together.
    std::vector<uint32_t> states;
    bool checkBoxes = false;
    // Has to be set before the table gets events: handle() calls it without a check.
    std::function<void(uint32_t type, int row)> report;

protected:
    void draw_cell(TableContext context, int R, int C, int X, int Y, int W, int H) override
    {
        if (context == CONTEXT_COL_HEADER)
        {
            fl_push_clip(X, Y, W, H);
            fl_draw_box(FL_THIN_UP_BOX, X, Y, W, H, FL_BACKGROUND_COLOR);
            fl_color(FL_FOREGROUND_COLOR);
            fl_font(FL_HELVETICA, 12);
            fl_draw(C < static_cast<int>(headings.size()) ? headings[C].c_str() : "", X + 3, Y, W - 6, H, FL_ALIGN_LEFT);
            fl_pop_clip();
            return;
        }
        // FLTK calls this for whole-page steps and other contexts too, which need no drawing here.
        if (context != CONTEXT_CELL || R >= static_cast<int>(texts.size()))
            return;
        const bool selected = states[R] & ZUNA_UI_ITEM_SELECTED;
        fl_push_clip(X, Y, W, H);
        fl_color(selected ? FL_SELECTION_COLOR : FL_BACKGROUND2_COLOR);
        fl_rectf(X, Y, W, H);
        int textX = X + 3;
        if (C == 0 && checkBoxes)
        {
            // With a check box the text starts 20 pixels in: 3 of margin, 13 of box, 4 of gap.
            // handle() uses the same 20 as the limit of the box's press area, so change them
            // together. In a row 18 high the box sits (18 - 13) / 2 = 2 pixels down.
            const int size = 13, bx = X + 3, by = Y + (H - size) / 2;
            fl_draw_box(FL_DOWN_BOX, bx, by, size, size, FL_BACKGROUND2_COLOR);
            if (states[R] & ZUNA_UI_ITEM_CHECKED)
            {
                fl_color(FL_FOREGROUND_COLOR);
                fl_line_style(FL_SOLID, 2);
                fl_line(bx + 3, by + 6, bx + 5, by + 9, bx + 10, by + 3);
                // The line style is global to FLTK's drawing; left at 2 pixels wide, it would
                // carry over into whatever draws next.
                fl_line_style(0);
            }
            textX = bx + size + 4;
        }
        fl_color(selected ? fl_contrast(FL_FOREGROUND_COLOR, FL_SELECTION_COLOR) : FL_FOREGROUND_COLOR);
        fl_font(FL_HELVETICA, 12);
        const std::vector<std::string>& row = texts[R];
        fl_draw(C < static_cast<int>(row.size()) ? row[C].c_str() : "", textX, Y, X + W - textX, H, FL_ALIGN_LEFT);
        fl_pop_clip();
    }

    // Presses and keys change nothing in the table. They are reported with the row they aim at,
    // and the new look arrives with the next ApplyKind that brings changed states.
    int handle(int event) override
    {
        if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE)
        {
            int R = -1, C = -1;
            ResizeFlag resize = RESIZE_NONE;
            // A press on the header, on a column border or beside the cells goes on to the base
            // class, which also does the dragging of column widths.
            if (cursor2rowcol(R, C, resize) == CONTEXT_CELL && resize == RESIZE_NONE)
            {
                // The base class does not see this press, so the focus has to be taken here for
                // the arrow keys to work afterwards.
                take_focus();
                int X = 0, Y = 0, W = 0, H = 0;
                // The cell's place on the screen, scrolling included, is what the pointer has to
                // be compared with. A press left of X + 20 in the first column toggles the check
                // and does not select the row.
                find_cell(CONTEXT_CELL, R, C, X, Y, W, H);
                if (checkBoxes && C == 0 && Fl::event_x() < X + 20)
                    report(ZUNA_UI_EVENT_TOGGLE_CHECK, R);
                else
                    report(ZUNA_UI_EVENT_SELECT, R);
                return 1;
            }
        }
        if (event == FL_KEYBOARD && Fl::focus() == this)
        {
            // With nothing selected this is -1: Up then does nothing, and Down reports -1 + 1 = 0,
            // the first row, if there is one. At either end the key is still taken, so it does not
            // go on to the base class.
            const int current = SelectedRow();
            switch (Fl::event_key())
            {
            case FL_Up:
                if (current > 0)
                    report(ZUNA_UI_EVENT_SELECT, current - 1);
                return 1;
            case FL_Down:
                if (current + 1 < static_cast<int>(texts.size()))
                    report(ZUNA_UI_EVENT_SELECT, current + 1);
                return 1;
            case ' ':
                if (checkBoxes && current >= 0)
                    report(ZUNA_UI_EVENT_TOGGLE_CHECK, current);
                return 1;
            // The dialog moves the focus on; the table's own moves would step into its scroll bars.
            case FL_Tab: return 0;
            case FL_Left:
            case FL_Right: return 1;
            default: break;
            }
        }
        // Returning 1 for FL_FOCUS is how a widget accepts the focus in FLTK.
        if (event == FL_FOCUS || event == FL_UNFOCUS)
        {
            redraw(); // the focus rectangle comes or goes
            return 1;
        }
        return Fl_Table_Row::handle(event);
    }

    // With the focus, the row that the keys move from (the selected one, else the first) shows a
    // dotted frame, as the system's lists show theirs.
    void draw() override
    {
        // The cells go first, as they fill their whole background and would cover the frame.
        Fl_Table_Row::draw();
        if (Fl::focus() != this || !Fl::visible_focus() || texts.empty())
            return;
        const int row = std::max(SelectedRow(), 0);
        int X = 0, Y = 0, W = 0, H = 0, lastX = 0, lastY = 0, lastW = 0, lastH = 0;
        if (find_cell(CONTEXT_CELL, row, 0, X, Y, W, H) != 0 ||
            find_cell(CONTEXT_CELL, row, cols() - 1, lastX, lastY, lastW, lastH) != 0)
            return;
        // A row partly or wholly scrolled away still has coordinates; the clip to the table's
        // inner area keeps its frame off the header and the scroll bars.
        fl_push_clip(tix, tiy, tiw, tih);
        const bool selected = states[static_cast<size_t>(row)] & ZUNA_UI_ITEM_SELECTED;
        fl_color(selected ? fl_contrast(FL_FOREGROUND_COLOR, FL_SELECTION_COLOR) : FL_FOREGROUND_COLOR);
        fl_line_style(FL_DOT);
        // One frame around all columns: with the first cell at X = 10 and the last at 110, 60
        // wide, it is 110 + 60 - 10 = 160 wide.
        fl_rect(X, Y, lastX + lastW - X, H);
        fl_line_style(0);
        fl_pop_clip();
    }

public:
    std::vector<std::string> headings;

private:
    // The first selected row, or -1. If several are marked selected, the keys move from the
    // topmost.
    int SelectedRow() const
    {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i] & ZUNA_UI_ITEM_SELECTED)
                return static_cast<int>(i);
        return -1;
    }
};

// Copies the model's list into the table and passes the table's reports on with the row as their
// value.
class CListViewControl : public CFltkControl
{
public:
    CListViewControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_table()
    {
        m_table.report = [this](uint32_t type, int row) { Report(type, row); };
    }
    Fl_Widget* Widget() override { return &m_table; }

protected:
    // Builds the new contents aside and compares them with what the table holds, so that an
    // unchanged list is neither laid out nor drawn again.
    void ApplyKind(const ZunaUiControl& c) override
    {
        std::vector<std::string> headings;
        for (int i = 0; i < c.columnCount; ++i)
            headings.push_back(c.columns[i].heading ? c.columns[i].heading : "");
        std::vector<std::vector<std::string>> texts;
        std::vector<uint32_t> states;
        for (int i = 0; i < c.itemCount; ++i)
        {
            std::vector<std::string> row;
            for (int t = 0; t < c.items[i].textCount; ++t)
                row.push_back(ItemText(c.items[i], t));
            texts.push_back(std::move(row));
            states.push_back(c.items[i].state);
        }
        const bool checkBoxes = c.flags & ZUNA_UI_CHECK_BOXES;
        const bool header = !(c.flags & ZUNA_UI_NO_HEADER);
        if (headings == m_table.headings && texts == m_table.texts && states == m_table.states &&
            checkBoxes == m_table.checkBoxes && header == (m_table.col_header() != 0) && SameWidths(c))
            return;
        m_table.headings = std::move(headings);
        m_table.texts = std::move(texts);
        m_table.states = std::move(states);
        m_table.checkBoxes = checkBoxes;
        m_table.col_header(header ? 1 : 0);
        m_table.col_header_height(20);
        m_table.rows(static_cast<int>(m_table.texts.size()));
        // A list without columns still gets one, to show the first text of each item. It fills the
        // room inside the 2-pixel edge on both sides: a control 200 wide gives a column of 196.
        m_table.cols(std::max(c.columnCount, 1));
        for (int i = 0; i < c.columnCount; ++i)
            m_table.col_width(i, std::max(c.columns[i].width, 1));
        if (c.columnCount == 0)
            m_table.col_width(0, std::max(c.width - 4, 1));
        m_table.redraw();
    }

private:
    // Compares with the widths the table has now, so one dragged by the user counts as a change.
    // The lower limit of 1 must match the one in ApplyKind, else a column of width 0 would differ
    // every time.
    bool SameWidths(const ZunaUiControl& c)
    {
        if (m_table.cols() != std::max(c.columnCount, 1))
            return false;
        for (int i = 0; i < c.columnCount; ++i)
            if (m_table.col_width(i) != std::max(c.columns[i].width, 1))
                return false;
        return true;
    }
    CListTable m_table;
};

// ---- trees

class CTreeControl : public CFltkControl
{
public:
    CTreeControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_tree(0, 0, 1, 1)
    {
        // The root exists just to hold the items of depth 0, which appear as the top level.
        m_tree.showroot(0);
        m_tree.selectmode(FL_TREE_SELECT_SINGLE);
        m_tree.callback([](Fl_Widget*, void* self) { static_cast<CTreeControl*>(self)->OnCallback(); }, this);
        m_tree.end();
        KeepFocusOutOfParts(m_tree);
    }
    Fl_Widget* Widget() override { return &m_tree; }

protected:
    // Rebuilds the items when their texts, depths or handles changed, then brings open and
    // selected states in line one by one. The 0 passed to each call suppresses the tree's
    // callback; otherwise the model's own changes would come back as user events.
    void ApplyKind(const ZunaUiControl& c) override
    {
        std::vector<SNode> nodes;
        for (int i = 0; i < c.itemCount; ++i)
            nodes.push_back({ItemText(c.items[i], 0), c.items[i].depth, c.items[i].handle});
        if (nodes != m_nodes)
            Rebuild(std::move(nodes));
        for (int i = 0; i < c.itemCount && i < static_cast<int>(m_items.size()); ++i)
        {
            Fl_Tree_Item* item = m_items[i];
            const bool open = c.items[i].state & ZUNA_UI_ITEM_EXPANDED;
            // An item without children has nothing to open, so its expanded bit is passed over.
            if (item->has_children() && open != (item->is_open() != 0))
                open ? m_tree.open(item, 0) : m_tree.close(item, 0);
            const bool selected = c.items[i].state & ZUNA_UI_ITEM_SELECTED;
            if (selected != (item->is_selected() != 0))
                selected ? m_tree.select_only(item, 0) : m_tree.deselect(item, 0);
        }
    }

private:
    // What makes a rebuild necessary. The state bits are left out, so expanding or selecting keeps
    // the existing items.
    struct SNode
    {
        std::string text;
        int depth;
        uint64_t handle;
        bool operator==(const SNode&) const = default;
    };

    void Rebuild(std::vector<SNode> nodes)
    {
        m_tree.clear_children(m_tree.root()); // clear() would take the root away too
        m_items.clear();
        // The path from the top level to the last item added. Depths 0, 1, 1, 0 give A, B under A,
        // C under A (the path is cut back to A first), and D at the top. A depth that skips levels
        // hangs the item under the last one added; a negative depth counts as 0.
        std::vector<Fl_Tree_Item*> parents;
        for (const SNode& node : nodes)
        {
            const size_t depth = static_cast<size_t>(std::max(node.depth, 0));
            if (depth < parents.size())
                parents.resize(depth);
            Fl_Tree_Item* parent = parents.empty() ? m_tree.root() : parents.back();
            Fl_Tree_Item* item = m_tree.add(parent, node.text.c_str());
            // Stopping here, not skipping, keeps m_items a prefix of the nodes, so that an index
            // still means the same item in both.
            if (!item)
                break;
            item->close();
            m_items.push_back(item);
            parents.push_back(item);
        }
        // Moved last, since the loop above reads from nodes.
        m_nodes = std::move(nodes);
        m_tree.redraw();
    }

    // The tree has already opened, closed or selected the item when this runs; the next ApplyKind
    // sets it back if the model did not follow. Items not in m_items, such as the root, and other
    // reasons, such as a deselection, report nothing.
    void OnCallback()
    {
        Fl_Tree_Item* item = m_tree.callback_item();
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end())
            return;
        const uint64_t handle = m_nodes[static_cast<size_t>(it - m_items.begin())].handle;
        switch (m_tree.callback_reason())
        {
        case FL_TREE_REASON_SELECTED: Report(ZUNA_UI_EVENT_SELECT, 0, handle); break;
        case FL_TREE_REASON_OPENED: Report(ZUNA_UI_EVENT_EXPAND, 1, handle); break;
        case FL_TREE_REASON_CLOSED: Report(ZUNA_UI_EVENT_EXPAND, 0, handle); break;
        default: break;
        }
    }

    Fl_Tree m_tree;
    std::vector<SNode> m_nodes;
    // Owned by m_tree and in the order of m_nodes. Clearing the tree's children deletes them, so
    // this list must be emptied along with it.
    std::vector<Fl_Tree_Item*> m_items;
};
} // namespace

// Any kind other than a tree becomes a list view; the caller has to pass list kinds alone.
std::unique_ptr<CFltkControl> MakeListControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    if (c.kind == ZUNA_UI_TREE)
        return std::make_unique<CTreeControl>(dialog, c);
    return std::make_unique<CListViewControl>(dialog, c);
}
