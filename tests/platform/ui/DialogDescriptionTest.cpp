/*
 * Opens dialogs under a scripted backend and checks the plain C structures that CDialogDescription
 * makes of them for the display module. Each test queues a step that works on the open dialog,
 * then an Escape, and only then calls DoModal, which plays both. The step fills the controls,
 * calls Describe and looks the results up by control id. The first test is about reuse of storage
 * across repeated descriptions, the second about colours, tick marks and text encoding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDescription.h"
#include "platform/ui/ScriptedBackendScope.h"

namespace DialogDescriptionTestLocal
{
namespace
{

constexpr int idLabel = 1101, idNotes = 1102, idUnit = 1103, idCurves = 1104, idAxes = 1105;

// Each entry gives id, kind, text, a box as x, y, width and height in dialog units, and optional
// style bits. The number of entries enters the counts expected below, so adding a control here
// changes them.
const SControlTemplate describedControls[] = {
    {idLabel, EControlKind::staticText, "Axis", {5, 5, 40, 10}},
    {idNotes, EControlKind::edit, "a\tb", {5, 20, 100, 30}, ES_MULTILINE | ES_READONLY},
    {idUnit, EControlKind::dropDownList, "", {5, 55, 60, 40}, WS_TABSTOP},
    {idCurves, EControlKind::listView, "", {5, 75, 120, 50}, LVS_REPORT},
    {idAxes, EControlKind::tree, "", {130, 5, 60, 60}},
    {IDCANCEL, EControlKind::pushButton, "Close", {130, 75, 40, 14}},
};
const SDialogTemplate describedTemplate = {2101, "Curves", 200, 130, DS_MODALFRAME, describedControls};

void FillControls(CDialog& d)
{
    // Tab stops are set in dialog units; the description is expected to carry them in pixels.
    d.GetControl<CEdit>(idNotes)->SetTabStops({16, 40});
    auto* unit = d.GetControl<CComboBox>(idUnit);
    unit->AddString("mm");
    unit->AddString("inc");
    unit->SetCurSel(1);
    auto* curves = d.GetControl<CListCtrl>(idCurves);
    curves->InsertColumn(0, "Curve", 80);
    curves->InsertColumn(1, "Unit", 40);
    curves->InsertItem(0, "Position");
    curves->SetItemText(0, 1, "qc");
    curves->InsertItem(1, "Velocity");
    curves->SetItemText(1, 1, "rpm");
    auto* axes = d.GetControl<CTreeCtrl>(idAxes);
    // The inner call runs first and returns the handle of "Axes", which becomes the parent of "X".
    axes->InsertItem("X", axes->InsertItem("Axes"));
}

// The result points into the description and so must not be kept beyond the next Describe, which
// reuses that storage. An id that is not there gives nullptr.
const ZunaUiControl* ControlById(const ZunaUiDialog& description, int id)
{
    for (int i = 0; i < description.controlCount; ++i)
        if (description.controls[i].id == id)
            return &description.controls[i];
    return nullptr;
}

// Flattens the items row by row, so a list view yields the first row's cells before the second's.
// The texts are copied and stay valid when the description changes.
std::vector<std::string> ItemTexts(const ZunaUiControl& control)
{
    std::vector<std::string> texts;
    for (int i = 0; i < control.itemCount; ++i)
        for (int t = 0; t < control.items[i].textCount; ++t)
            texts.push_back(control.items[i].texts[t]);
    return texts;
}
} // namespace

// The modal loop describes an open dialog on every round: the storage its pointers point into
// must hold one description, not every description since the dialog opened.
TEST(DialogDescription, DescribingAgainReusesTheStorageOfTheLastDescription)
{
    CScriptedBackendScope backend;
    CDialog dialog(describedTemplate);
    // The step has to be queued before DoModal, which blocks until the dialog closes. An ASSERT
    // that fails inside leaves only this lambda, so the Escape queued after it still ends the
    // dialog.
    backend->Do([](CDialog& d) {
        FillControls(d);
        CDialogDescription description;
        description.Describe(d);
        const size_t oneDescription = description.StoredTextCount();
        // 6 control texts, 2 combo items, 2 headings and 2 × 2 cells, 2 tree items.
        EXPECT_EQ(oneDescription, 16u);
        const ZunaUiDialog* last = nullptr;
        // If texts piled up, the 201 descriptions would hold 201 × 16 = 3216 of them; the count
        // has to stay at 16.
        for (int round = 0; round < 200; ++round)
            last = &description.Describe(d);
        EXPECT_EQ(description.StoredTextCount(), oneDescription);

        // The latest description still reads right, and its pointers hold while it grew.
        ASSERT_NE(last, nullptr);
        EXPECT_STREQ(last->caption, "Curves");
        ASSERT_EQ(last->controlCount, 6);
        const ZunaUiControl* label = ControlById(*last, idLabel);
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->text, "Axis");
        const ZunaUiControl* notes = ControlById(*last, idNotes);
        ASSERT_NE(notes, nullptr);
        EXPECT_STREQ(notes->text, "a\tb");
        ASSERT_EQ(notes->tabStopCount, 2);
        EXPECT_EQ(notes->tabStops[0], DluToPixelsX(16));
        EXPECT_EQ(notes->tabStops[1], DluToPixelsX(40));
        const ZunaUiControl* unit = ControlById(*last, idUnit);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(ItemTexts(*unit), (std::vector<std::string>{"mm", "inc"}));
        EXPECT_EQ(unit->selection, 1);
        const ZunaUiControl* curves = ControlById(*last, idCurves);
        ASSERT_NE(curves, nullptr);
        ASSERT_EQ(curves->columnCount, 2);
        EXPECT_STREQ(curves->columns[0].heading, "Curve");
        EXPECT_STREQ(curves->columns[1].heading, "Unit");
        // Column widths arrive as they were set, unlike the tab stops, which are converted.
        EXPECT_EQ(curves->columns[1].width, 40);
        EXPECT_EQ(ItemTexts(*curves), (std::vector<std::string>{"Position", "qc", "Velocity", "rpm"}));
        const ZunaUiControl* axes = ControlById(*last, idAxes);
        ASSERT_NE(axes, nullptr);
        EXPECT_EQ(ItemTexts(*axes), (std::vector<std::string>{"Axes", "X"}));
        ASSERT_EQ(axes->itemCount, 2);
        // Depth counts from 0 at the top level, so "X" under "Axes" has 1; the flat item list
        // shows the tree's shape only through this number.
        EXPECT_EQ(axes->items[1].depth, 1);

        // A description after a change shows the change and only what is there now.
        d.GetControl<CComboBox>(idUnit)->DeleteString(0);
        // From here on, read only the new result: the pointers taken from the earlier description
        // refer to storage that has been filled again. Removing "mm" leaves 15 texts.
        const ZunaUiDialog& changed = description.Describe(d);
        EXPECT_EQ(description.StoredTextCount(), oneDescription - 1);
        EXPECT_EQ(ItemTexts(*ControlById(changed, idUnit)), std::vector<std::string>{"inc"});
    });
    backend->PressEscape();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
namespace
{
constexpr int idUnitLabel = 1201, idLine = 1202, idLevel = 1203;
const SControlTemplate drawnControls[] = {
    {idUnitLabel, EControlKind::staticText, "\xB5s", {5, 5, 40, 10}},
    {idLine, EControlKind::staticText, "- Object Values Converted", {5, 20, 100, 10}},
    {idLevel, EControlKind::trackbar, "", {5, 35, 100, 14}},
};
const SDialogTemplate drawnTemplate = {2102, "Drawn", 200, 100, DS_MODALFRAME, drawnControls};

class CDrawnDlg : public CDialog
{
public:
    CDrawnDlg() : CDialog(drawnTemplate) {}
    // -1 means that the control has no colour of its own. It cannot clash with a real colour,
    // because RGB values use only the low 24 bits and are never negative.
    LONG GetTextColour(const CWnd& control) const override
    {
        return control.GetDlgCtrlID() == idLine ? static_cast<LONG>(RGB(0, 0, 255)) : -1;
    }
};
} // namespace

TEST(DialogDescription, TextColoursTickMarksAndPagesGoToTheModule)
{
    CScriptedBackendScope backend;
    CDrawnDlg dialog;
    backend->Do([](CDialog& d) {
        auto* level = d.GetControl<CSliderCtrl>(idLevel);
        level->SetRange(0, 512);
        // Only the marks set here are expected in the description; the ends of the range add none,
        // so the count is 2.
        level->SetTic(256);
        level->SetTic(384);
        // The page is a local object and lives only as long as this step, so it has to be
        // described and checked before the lambda returns.
        CHtmlView page;
        ASSERT_TRUE(page.CreateChild(&d, 1204, CRect(0, 60, 100, 90), "<p>\xC3\x84nderung</p>"));
        CDialogDescription description;
        const ZunaUiDialog& shown = description.Describe(d);
        const ZunaUiControl* unit = ControlById(shown, idUnitLabel);
        // The single byte B5 becomes the two bytes C2 B5 in UTF-8.
        EXPECT_STREQ(unit->text, "\xC2\xB5s") << "the library's 8-bit text goes as UTF-8";
        EXPECT_EQ(unit->textColor, -1);
        EXPECT_EQ(ControlById(shown, idLine)->textColor, static_cast<int32_t>(RGB(0, 0, 255)));
        const ZunaUiControl* ticks = ControlById(shown, idLevel);
        ASSERT_EQ(ticks->ticCount, 2);
        EXPECT_EQ(ticks->tics[0], 256);
        EXPECT_EQ(ticks->tics[1], 384);
        const ZunaUiControl* html = ControlById(shown, 1204);
        EXPECT_EQ(html->kind, static_cast<uint32_t>(ZUNA_UI_HTML));
        // The page's text is UTF-8 already; converting it like the label's would encode its
        // two-byte letter a second time and garble it.
        EXPECT_STREQ(html->text, "<p>\xC3\x84nderung</p>") << "a page keeps its own encoding";
    });
    backend->PressEscape();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
} // namespace DialogDescriptionTestLocal
