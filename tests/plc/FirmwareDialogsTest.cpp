/*
 * Drives the firmware selection dialog, the file content window and a small probe dialog without a
 * screen. Every test queues its steps on the scripted backend before it calls DoModal, because
 * DoModal plays the queue and returns once a step ends the dialog. The steps copy texts,
 * rectangles and focus into locals of the test while the window exists, and the expectations read
 * those locals afterwards. Packages come from the package_test builders and lie in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include "platform/File.h"
#include "platform/ui/Icon.h"
#include "platform/ui/ScriptedBackendScope.h"
#include "plc/FirmwarePackages.h"
#include "plc/SelectFirmwareInfoDlg.h"
#include "plc/ShowFileContentDlg.h"

namespace FirmwareDialogsTestLocal
{
namespace
{

using namespace package_test;
using D = CSelectFirmwareInfoDlg;

namespace
{

struct SFields
{
    std::string meaning, software, hardware, number, version, date;
    bool operator==(const SFields&) const = default;
};

// The values fill SFields by position, not by name. Since the members are all strings, a changed
// order here or in SFields would still compile and put texts under the wrong member.
SFields Fields(CDialog& d)
{
    return {d.GetDlgItemText(D::IDC_MEANING),          d.GetDlgItemText(D::IDC_SOFTWARE_VERSION),
            d.GetDlgItemText(D::IDC_HARDWARE_VERSION), d.GetDlgItemText(D::IDC_APPLICATION_NUMBER),
            d.GetDlgItemText(D::IDC_APPLICATION_VERSION), d.GetDlgItemText(D::IDC_DATE)};
}

// Returns the list in display order, so a position in the result is the index SelectComboItem
// takes. A missing combo box gives an empty vector, the same as an empty list.
std::vector<std::string> Items(CDialog& d)
{
    std::vector<std::string> items;
    if (auto* list = d.GetControl<CComboBox>(D::IDC_FIRMWARE_LIST))
        for (int i = 0; i < list->GetCount(); ++i)
            items.push_back(list->GetLBText(i));
    return items;
}
} // namespace

TEST(SelectFirmwareDialog, TheSortedListShowsEachEntrysSummary)
{
    CTemporaryFolder folder;
    // B1 is written before AAA, so the list order AAA, B1, Broken differs from the order of
    // writing. The later steps count in list order: index 1 is B1 and index 2 is Broken.
    const std::string path = WritePackage(
        folder, "two.cfb",
        {Entry("B1", SummaryText("Second", "0x2126"), {Storage("DocFiles", {Stream("ReadMe.txt", "")})}),
         Entry("AAA", SummaryText("First", "0xab")), Entry("Broken", "[Header]\r\n")});
    CScriptedBackendScope backend;
    std::vector<std::string> items;
    SFields first, second, broken;
    // Runs before any selection is made, so it records what the dialog shows on opening: the first
    // entry of the sorted list, AAA.
    backend->Do([&](CDialog& d) {
        items = Items(d);
        first = Fields(d);
    });
    backend->SelectComboItem(D::IDC_FIRMWARE_LIST, 1);
    backend->Do([&](CDialog& d) { second = Fields(d); });
    backend->SelectComboItem(D::IDC_FIRMWARE_LIST, 2);
    backend->Do([&](CDialog& d) { broken = Fields(d); });
    // Moves the selection from Broken back to AAA before OK, since the firmware asked for below is
    // the one selected when the dialog closes.
    backend->SelectComboItem(D::IDC_FIRMWARE_LIST, 0);
    backend->Click(IDOK);

    CSelectFirmwareInfoDlg dialog;
    dialog.SetFirmwareFile(path);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(items, (std::vector<std::string>{"AAA", "B1", "Broken"}));
    // The fields show numbers as four upper-case hex digits whatever the summary's spelling: 0xab
    // becomes 0x00AB and the version 0x1 becomes 0x0001. The time 17.05 is shown as 17:05.
    EXPECT_EQ(first, (SFields{"First", "0x00AB", "0x6220", "0x0000", "0x0001", "24.12.2010 17:05"}));
    EXPECT_EQ(second.meaning, "Second");
    EXPECT_EQ(second.software, "0x2126");
    // An entry whose summary cannot be read is listed with empty fields.
    EXPECT_EQ(broken, SFields{});
    std::string chosen;
    dialog.GetSelectedFirmware(&chosen);
    EXPECT_EQ(chosen, "AAA");
}

TEST(SelectFirmwareDialog, ReadMeShowsTheTextOrSaysWhyNot)
{
    CTemporaryFolder folder;
    const std::string readMe = "Version\t1\tnotes\r\nline two\r\n";
    const std::string path = WritePackage(
        folder, "readme.cfb",
        {Entry("With", SummaryText(), {Storage("DocFiles", {Stream("ReadMe.txt", readMe)})}),
         Entry("Without", SummaryText())});
    CMessageScope messages;
    CScriptedBackendScope backend;
    std::string caption, text;
    std::vector<int> stops;
    backend->Click(D::IDC_README); // "With" comes first in the sorted list
    // The click on ReadMe opens a second modal window, and the steps that follow reach that window
    // until it ends. Here d is therefore the content window, not the selection dialog.
    backend->Do([&](CDialog& d) {
        caption = d.GetWindowText();
        text = d.GetDlgItemText(CShowFileContentDlg::IDC_TEXT);
        stops = d.GetControl<CEdit>(CShowFileContentDlg::IDC_TEXT)->GetTabStops();
    });
    backend->Click(IDOK); // the content window's Exit
    backend->SelectComboItem(D::IDC_FIRMWARE_LIST, 1);
    backend->Click(D::IDC_README);
    bool stillOpen = false;
    // The entry Without has no DocFiles storage, so its ReadMe click ends in a message box. The
    // template id shows that no content window opened and that the selection dialog is still in
    // front.
    backend->Do([&](CDialog& d) { stillOpen = d.GetTemplate().id == D::IDD; });
    backend->Click(IDCANCEL);

    CSelectFirmwareInfoDlg dialog;
    dialog.SetFirmwareFile(path);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(caption, "Content of ReadMe.txt");
    EXPECT_EQ(text, readMe);
    EXPECT_EQ(stops, (std::vector<int>{5, 37, 57, 240, 320, 380}));
    const auto boxes = backend->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error opening 'ReadMe.txt'!");
    EXPECT_EQ(boxes[0].caption, "Select Firmware");
    EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
    EXPECT_TRUE(stillOpen);
}

TEST(SelectFirmwareDialog, APackageThatDoesNotOpenGivesAnEmptyList)
{
    CScriptedBackendScope backend;
    // Starts non-empty so that an empty result proves the step ran and overwrote it.
    std::vector<std::string> items{"x"};
    backend->Do([&](CDialog& d) { items = Items(d); });
    backend->PressEnter();
    CSelectFirmwareInfoDlg dialog;
    dialog.SetFirmwareFile("/nonexistent/package.cfb");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(items.empty());
    std::string chosen = "x";
    dialog.GetSelectedFirmware(&chosen);
    EXPECT_EQ(chosen, "");
}

TEST(FileContentDialog, AnEmptyFileAndTheAnchorsOfAResize)
{
    CScriptedBackendScope backend;
    CMemFile empty;
    CRect text, exit, textAfter, exitAfter;
    CSize before;
    backend->Do([&](CDialog& d) {
        before = d.GetClientRect().Size();
        text = d.GetDlgItem(CShowFileContentDlg::IDC_TEXT)->GetWindowRect();
        exit = d.GetDlgItem(IDOK)->GetWindowRect();
        d.MoveWindow(CRect(0, 0, before.cx + 200, before.cy + 100));
        textAfter = d.GetDlgItem(CShowFileContentDlg::IDC_TEXT)->GetWindowRect();
        exitAfter = d.GetDlgItem(IDOK)->GetWindowRect();
    });
    std::string shown = "x";
    std::shared_ptr<const CIcon> icon;
    backend->Do([&](CDialog& d) {
        shown = d.GetDlgItemText(CShowFileContentDlg::IDC_TEXT);
        icon = d.GetIcon(FALSE);
    });
    backend->PressEscape();
    CShowFileContentDlg dialog;
    dialog.SetFileContent("Report.txt", &empty);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, "");
    ASSERT_NE(icon, nullptr);
    // Compares pointers, not pictures: the window must hold the very object that LoadIconResource
    // hands out for this id and size.
    EXPECT_EQ(icon, LoadIconResource(CShowFileContentDlg::k_Icon, 16));
    EXPECT_EQ(textAfter, CRect(text.left, text.top, text.right + 200, text.bottom + 100));
    // The text box grows with the window, while Exit keeps its size. Exit moves down by the full
    // 100 but right by only half of the 200, which keeps its place relative to the middle of the
    // window.
    EXPECT_EQ(exitAfter, exit.Offset(100, 100));
    EXPECT_EQ(exitAfter.Width(), exit.Width());
}

namespace
{
// A provider dialog that counts the help requests reaching it.
const SControlTemplate probeControls[] = {
    {1080, EControlKind::edit, "", {10, 7, 100, 40}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&Exit", {10, 60, 50, 14}, WS_TABSTOP},
};
const SDialogTemplate probeTemplate = {1048, "Probe", 200, 100, DS_RESIZABLE, probeControls};
class CProbeDlg : public CExtStandaloneResizableDialogHelpProvider
{
public:
    CProbeDlg() : CExtStandaloneResizableDialogHelpProvider(probeTemplate) {}
    int requests = 0;
    std::vector<LRESULT> answers;
    using CHelpIdDisposer::SendCommandHelp;

protected:
    // Only Exit becomes a button with a help menu of its own. The edit is made by the base class,
    // which lets the tests tell a menu tracked by the control from one tracked by the dialog.
    std::unique_ptr<CWnd> CreateControl(const SControlTemplate& row) override
    {
        if (row.id == IDOK)
            return std::make_unique<CExtButtonHelpContextMenuProvider>(EButtonKind::defaultPush);
        return CExtStandaloneResizableDialogHelpProvider::CreateControl(row);
    }
    // Counts the request and still passes it on, so the base class decides the answer that
    // SendCommandHelp returns.
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message == WM_COMMANDHELP)
            ++requests;
        return CExtStandaloneResizableDialogHelpProvider::OnWndMsg(message, w, l, result);
    }
};
} // namespace

TEST(HelpContextMenu, ExitOffersHelpAndTheRequestEndsWithoutASink)
{
    CScriptedBackendScope backend;
    backend->AnswerMenu(ID_HELP);
    backend->ContextMenu(IDOK, CPoint(3, 4));
    UINT focused = 0;
    int stillOpen = 0;
    backend->Do([&](CDialog& d) {
        // No focus is recorded as 0, which differs from IDOK and so fails the check instead of
        // dereferencing null.
        focused = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0;
        stillOpen = d.GetTemplate().id == CShowFileContentDlg::IDD;
    });
    backend->Click(IDOK);
    CShowFileContentDlg dialog;
    CMemFile text;
    dialog.SetFileContent("ReadMe.txt", &text);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const auto menus = backend->Menus();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].items.size(), 1u);
    EXPECT_EQ(menus[0].items[0].text, "Help\tF1");
    EXPECT_EQ(menus[0].items[0].id, ID_HELP);
    ASSERT_NE(menus[0].items[0].icon, nullptr) << "the help icon";
    EXPECT_EQ(menus[0].items[0].icon, LoadIconResource(k_HelpIcon, 16));
    EXPECT_EQ(menus[0].items[0].icon->width, 16);
    EXPECT_EQ(stillOpen, 1);
    EXPECT_EQ(focused, static_cast<UINT>(IDOK)) << "the right click focuses Exit";
}

TEST(HelpContextMenu, OnlyTheHelpCommandSendsARequestAndItsAnswerIsZero)
{
    struct Case
    {
        int control;
        UINT answer;
        // Requests expected from the menu alone. The direct SendCommandHelp step adds one to each
        // case, so a dismissed menu (answer 0) ends with a total of 1 and a chosen ID_HELP with 2.
        int requests;
    };
    // The edit does not take the menu itself: its parent, the dialog, tracks it.
    for (const Case c : {Case{IDOK, ID_HELP, 1}, Case{IDOK, 0, 0}, Case{1080, ID_HELP, 1}, Case{0, 1234, 0}})
    {
        CScriptedBackendScope backend;
        backend->AnswerMenu(c.answer);
        backend->ContextMenu(c.control, CPoint(2, 2));
        LRESULT direct = -1;
        backend->Do([&](CDialog& d) { direct = static_cast<CProbeDlg&>(d).SendCommandHelp(); });
        backend->PressEscape();
        CProbeDlg dialog;
        dialog.SetHelpRegion(1080, 0);
        dialog.DoModal();
        EXPECT_EQ(backend->Menus().size(), 1u) << c.control;
        EXPECT_EQ(dialog.requests, c.requests + 1) << c.control << " " << c.answer;
        EXPECT_EQ(direct, 0);
    }
}

TEST(HelpContextMenu, TheHelpRegionIncludesItsRightAndBottomEdges)
{
    CScriptedBackendScope backend;
    DWORD inside = 0, corner = 0, outside = 7;
    backend->Do([&](CDialog& d) {
        auto& probe = static_cast<CProbeDlg&>(d);
        const CWnd* edit = d.GetDlgItem(1080);
        const CPoint origin = edit->ClientToScreen(CPoint(0, 0));
        const CSize size = edit->GetClientRect().Size();
        inside = probe.GetHelpIdByPoint(origin);
        // A rectangle normally excludes its right and bottom edges, so origin plus size lies just
        // outside it. The help region counts that point as inside; one pixel past the right edge
        // it no longer does and the id is 0.
        corner = probe.GetHelpIdByPoint(CPoint(origin.x + size.cx, origin.y + size.cy));
        outside = probe.GetHelpIdByPoint(CPoint(origin.x + size.cx + 1, origin.y));
        // A click on the dialog's own area is the help part's, and nothing answers it.
        d.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    });
    backend->PressEscape();
    CProbeDlg dialog;
    dialog.SetHelpRegion(1080, 42);
    dialog.DoModal();
    EXPECT_EQ(inside, 42u);
    EXPECT_EQ(corner, 42u);
    EXPECT_EQ(outside, 0u);
}

TEST(HelpContextMenu, AClickOnTheDialogMovesTheFocusByTheRegion)
{
    CScriptedBackendScope backend;
    std::vector<UINT> focused;
    const auto note = [&] { focused.push_back(CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0u); };
    backend->Do([&](CDialog& d) {
        auto& probe = static_cast<CProbeDlg&>(d);
        // These are children of the dialog, so they are created in a step, while its window
        // exists. A failed ASSERT leaves just the lambda; focused then stays empty and the final
        // comparison fails too.
        auto inside = std::make_unique<CWnd>(), outside = std::make_unique<CWnd>();
        ASSERT_TRUE(inside->CreateChild(&d, 3001, CRect(150, 10, 160, 20), ""));
        ASSERT_TRUE(outside->CreateChild(&d, 3002, CRect(150, 30, 160, 40), ""));
        // No focus windows yet: a click moves nothing.
        d.GetDlgItem(IDOK)->SetFocus();
        const CRect edit = d.GetDlgItem(1080)->GetWindowRect();
        d.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(edit.right, edit.bottom));
        note();
        // Ownership passes to the dialog. The window for clicks outside the region comes first,
        // the one for clicks inside second.
        probe.SetFocusWindows(std::move(outside), std::move(inside));
        // In client coordinates: the region's corner, a point beside it, a right click in it.
        d.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(edit.right, edit.bottom));
        note();
        d.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(edit.right + 1, edit.top));
        note();
        // The right button moves the focus like the left one. The focus is on 3002 at this point,
        // so returning to 3001 shows that the click had an effect.
        d.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(edit.left, edit.top));
        note();
    });
    backend->PressEscape();
    CProbeDlg dialog;
    dialog.SetHelpRegion(1080, 0);
    dialog.DoModal();
    EXPECT_EQ(focused, (std::vector<UINT>{IDOK, 3001, 3002, 3001}));
}

}  // namespace
}  // namespace FirmwareDialogsTestLocal
