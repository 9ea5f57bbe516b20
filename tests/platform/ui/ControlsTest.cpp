/*
 * Drives combo boxes, trees, progress bars and sliders directly, without a display, and checks
 * their state after each call. Combo boxes and trees are created under a CParent, which logs the
 * messages they send, so the tests can tell changes made by the user from those made by the
 * program. The expected log is compared whole at the end, which also proves that the other calls
 * sent nothing.
 */
#include <gtest/gtest.h>

#include "platform/ui/Controls.h"

namespace ControlsTestLocal
{
namespace
{

namespace
{
// A parent that writes down the notifications of its children.
class CParent : public CWnd
{
public:
    std::vector<std::string> events;

protected:
    // For WM_COMMAND the low word is the control's id and the high word the notification code.
    // Everything else goes on to the base class, so the window keeps its normal behaviour.
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message == WM_COMMAND)
            events.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
        else if (message == WM_NOTIFY)
        {
            // The cast relies on the notification coming from a tree; another kind of child that
            // sends WM_NOTIFY would need its own branch.
            const auto* tree = reinterpret_cast<const NMTREEVIEW*>(l);
            events.push_back("notify " + std::to_string(tree->hdr.idFrom) + " " + std::to_string(tree->itemOld) + ">" +
                             std::to_string(tree->itemNew));
        }
        else
            return CWnd::OnWndMsg(message, w, l, result);
        return TRUE;
    }
};
} // namespace

TEST(Controls, ComboBoxesKeepTheirSelectionThroughEdits)
{
    CParent parent;
    ASSERT_TRUE(parent.CreateChild(nullptr, 0, CRect(0, 0, 100, 100), "parent"));
    CComboBox list(false), editable(true);
    ASSERT_TRUE(list.CreateChild(&parent, 10, CRect(), ""));
    ASSERT_TRUE(editable.CreateChild(&parent, 11, CRect(), ""));

    EXPECT_EQ(list.AddString("COM1"), 0);
    EXPECT_EQ(list.AddString("COM3"), 1);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.InsertString(0, "COM0"), 0); // the selected item moves down with its text
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.GetWindowText(), "COM3");
    // The return value is the number of strings left. The selection follows its text again, from
    // index 2 to 1.
    EXPECT_EQ(list.DeleteString(0), 2);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.FindStringExact(-1, "COM3"), 1);
    EXPECT_EQ(list.FindStringExact(1, "COM3"), 1); // the search wraps round
    EXPECT_EQ(list.FindStringExact(-1, "COM9"), CB_ERR);
    // An index out of range not only fails but also clears the selection, and with it the text.
    EXPECT_EQ(list.SetCurSel(5), CB_ERR);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.GetWindowText(), "");
    list.SetWindowText("ignored"); // a drop-down list has no text of its own
    EXPECT_EQ(list.GetWindowText(), "");
    list.UserSelect(0);

    editable.AddString("1000000");
    // Typing drops the selection and is reported with code 5, an edit change, whereas the
    // SetCurSel calls above send nothing.
    editable.UserType("250000");
    EXPECT_EQ(editable.GetWindowText(), "250000");
    EXPECT_EQ(editable.GetCurSel(), -1);
    editable.UserSelect(0);
    EXPECT_EQ(editable.GetWindowText(), "1000000");
    // A user's choice is reported changed, then confirmed (9), then the drop-down part closes (8).
    EXPECT_EQ(parent.events, (std::vector<std::string>{"command 10 1", "command 10 9", "command 10 8", "command 11 5",
                                                       "command 11 1", "command 11 9", "command 11 8"}));
}

TEST(Controls, TreesKeepOrderAndReportSelections)
{
    CParent parent;
    ASSERT_TRUE(parent.CreateChild(nullptr, 0, CRect(0, 0, 100, 100), "parent"));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.CreateChild(&parent, 20, CRect(), ""));
    const HTREEITEM usb = tree.InsertItem("USB");
    // TVI_FIRST puts this item ahead of USB although it was inserted later, which makes it the
    // root item.
    const HTREEITEM rs232 = tree.InsertItem("RS232", TVI_ROOT, TVI_FIRST);
    const HTREEITEM com1 = tree.InsertItem("COM1", rs232);
    const HTREEITEM com2 = tree.InsertItem("COM2", rs232, com1);
    // An unknown parent or an insertion point under another parent makes the insertion fail with
    // 0, the same value that stands for "no item".
    EXPECT_EQ(tree.InsertItem("x", 999), 0u);
    EXPECT_EQ(tree.InsertItem("x", rs232, usb), 0u); // not a child of RS232
    EXPECT_EQ(tree.GetRootItem(), rs232);
    EXPECT_EQ(tree.GetNextSiblingItem(rs232), usb);
    EXPECT_EQ(tree.GetChildItem(rs232), com1);
    EXPECT_EQ(tree.GetNextSiblingItem(com1), com2);
    EXPECT_EQ(tree.GetParentItem(com2), rs232);
    EXPECT_EQ(tree.GetParentItem(usb), 0u);
    EXPECT_TRUE(tree.ItemHasChildren(rs232));
    tree.SetItemData(com2, 42);
    EXPECT_EQ(tree.GetItemData(com2), 42u);
    tree.UserSelect(com2);
    tree.SelectItem(com2); // no change: no notification
    EXPECT_TRUE(tree.DeleteItem(rs232)); // with its children and the selection
    EXPECT_EQ(tree.GetSelectedItem(), 0u);
    EXPECT_EQ(tree.GetCount(), 1u);
    // A handle of a deleted item stays harmless to ask about: its text reads as empty.
    EXPECT_EQ(tree.GetItemText(com1), "");
    EXPECT_EQ(parent.events, (std::vector<std::string>{"notify 20 0>" + std::to_string(com2)}));
}

TEST(Controls, ProgressBarsAndTrackbarsStayInTheirRange)
{
    // Range and position work without a window or a parent, so neither control is created here.
    CProgressCtrl progress;
    progress.SetRange(0, 1000);
    EXPECT_EQ(progress.SetPos(500), 0);
    // SetPos returns the previous position, 500, while the new one is cut from 1500 to 1000.
    EXPECT_EQ(progress.SetPos(1500), 500);
    EXPECT_EQ(progress.GetPos(), 1000);
    progress.SetPos(-3);
    EXPECT_EQ(progress.GetPos(), 0);
    progress.SetRange32(100, 10); // reversed ranges clamp too
    progress.SetPos(50);
    EXPECT_EQ(progress.GetPos(), 50);
    int lower = 0, upper = 0;
    // The range is handed back in the order it was set, not sorted.
    progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 100);
    EXPECT_EQ(upper, 10);

    CSliderCtrl slider;
    slider.SetRange(1, 8);
    slider.SetPos(20);
    EXPECT_EQ(slider.GetPos(), 8);
    slider.SetRange(1, 4); // the position follows a shrinking range
    EXPECT_EQ(slider.GetPos(), 4);
}

}  // namespace
}  // namespace ControlsTestLocal
