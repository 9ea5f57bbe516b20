#pragma once
// Dialogs as models. A dialog template is a table: the caption, the size in dialog units and
// one row per control (id, kind, text, rectangle in dialog units, style). Dialog units convert
// with the base units of the font the backend shows dialogs in (the fixed font's are 6 × 13
// pixels): x · base x / 4 and y · base y / 8, rounded (halves away from zero). Where a label
// (static text, button, check box, radio button, group box) needs more width in that font than
// its control has, the control widens, everything to its right moves over by as much (a group
// box reaching across widens with it) and so does the dialog: when the dialog is made, and
// whenever such a text changes. A modal run creates the controls, runs OnInitDialog, then
// delivers posted messages, timers and the backend's user events until EndDialog.
//
// Data exchange (DoDataExchange with the DDX_ functions) moves values between members and
// controls; a text that does not parse is refused with the standard message box, the focus goes
// back to the control and UpdateData returns FALSE.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/MessageService.h"
#include "platform/ui/Controls.h"

enum class EControlKind
{
    staticText,
    edit,
    pushButton,
    defaultButton,
    checkBox,
    radioButton,
    groupBox,
    dropDownList,  // a combo box whose text is one of its items
    dropDownCombo, // a combo box with an edit field
    listView,
    trackbar,
    progress,
    tree,
    custom // a placeholder window that code fills in
};

// A rectangle in dialog units, as templates give it: position and size.
struct SDluRect
{
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct SControlTemplate
{
    int id;
    EControlKind kind;
    const char* text;
    SDluRect rect;
    DWORD style = 0;
};

struct SDialogTemplate
{
    UINT id;
    const char* caption;
    int cx; // dialog units
    int cy;
    DWORD style;
    std::span<const SControlTemplate> controls;
};

// The fixed font's base units.
constexpr int dialogBaseUnitX = 6;
constexpr int dialogBaseUnitY = 13;
LONG DluToPixelsX(int x, int baseUnitX = dialogBaseUnitX);
LONG DluToPixelsY(int y, int baseUnitY = dialogBaseUnitY);
CRect DluToPixels(const SDluRect& rect, CSize baseUnits = CSize(dialogBaseUnitX, dialogBaseUnitY));

class CDialog;

class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The control that the next refusal sends the focus back to; null when the dialog has none
    // with that id.
    CWnd* PrepareCtrl(int id);
    // Shows nothing: marks the exchange failed and puts the focus back on the last prepared
    // control (an edit's whole text selected). Later DDX calls of this exchange do nothing.
    void Fail();
    bool Failed() const { return m_failed; }

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

private:
    CWnd* m_lastControl = nullptr;
    bool m_failed = false;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
// An unsigned 32-bit number, shown with "%lu".
void DDX_Text(CDataExchange* dx, int id, DWORD& value);
// An unsigned 64-bit number, shown with "%llu".
void DDX_Text(CDataExchange* dx, int id, ULONGLONG& value);
// Shown with 15 significant digits.
void DDX_Text(CDataExchange* dx, int id, double& value);
// The index of the checked radio button of the group that starts at id, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// Binds a pointer to the control of that kind (null when the dialog has none).
template <class C>
void DDX_Control(CDataExchange* dx, int id, C*& control)
{
    control = dynamic_cast<C*>(dx->PrepareCtrl(id));
}

class CDialog : public CWnd
{
public:
    explicit CDialog(const SDialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL or what EndDialog gave; -1 when creation failed. Where the backend cannot
    // show windows, a dialog that needs an answer ends as IDCANCEL at once (nothing is created
    // and OnInitDialog does not run); one that needs none runs unseen: created, initialised and
    // fed its posted messages and timers until it ends itself.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    bool IsEnded() const { return m_ended; }
    // Whether the last modal run ended as IDCANCEL because no display could show a dialog that
    // needs an answer (none at the start, or the display lost meanwhile).
    bool EndedForLackOfDisplay() const { return m_lackedDisplay; }
    // Whether the dialog runs modally without being shown.
    bool IsRunningUnseen() const { return m_unseen; }
    // The dialog as it stands now brought to the screen, then kept there for the time while
    // the dialog's thread waits: the final frame of a progress window. Meanwhile the screen
    // draws it again wherever it is uncovered and it takes no input; the close box (or Escape)
    // ends the wait early, which leaves the dialog's result to its caller. Unseen, nothing waits.
    void HoldFinalFrame(DWORD milliseconds);
    // The dialog as it stands now brought to the screen at once, drawn, because its thread is
    // about to block (a stop that waits for a worker).
    void ShowNow();

    // Creates the dialog window and its controls (DoModal does this itself); TRUE when made.
    BOOL CreateFromTemplate();
    const SDialogTemplate& GetTemplate() const { return m_template; }
    // The base units the dialog was made with (the fixed font's before that).
    CSize GetBaseUnits() const { return m_baseUnits; }
    // The smallest client area of a resizable dialog: the size it was made with, its template's
    // with the room its labels took (at which its controls do not overlap), or the smaller one it
    // gave itself while it opened. 0 × 0 for one that is not resizable or not made.
    CSize GetMinimumSize() const { return (GetStyle() & DS_RESIZABLE) ? m_minimumSize : CSize(); }
    // A rectangle in dialog units as pixels of this dialog.
    CRect MapDialogRect(const SDluRect& rect) const { return DluToPixels(rect, m_baseUnits); }
    CWnd* GetOwner() const { return m_owner; }
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    template <class C>
    C* GetControl(int id) const
    {
        return dynamic_cast<C*>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void CheckDlgButton(int id, int state);
    int IsDlgButtonChecked(int id) const;
    // Checks the radio button id among first..last and clears the others.
    void CheckRadioButton(int first, int last, int id);
    // The checked one among first..last, or 0.
    int GetCheckedRadioButton(int first, int last) const;
    // Moves the focus to a control; an edit gets its whole text selected.
    void GotoDlgCtrl(CWnd* control);
    // The user pressed the mouse on a control, which takes the focus before it acts on the press:
    // the control that had it runs its check on losing it and may keep it (the press then
    // comes to nothing). A press on the Cancel button runs no check, since Cancel throws away
    // what the check would ask to repair.
    void UserPress(CWnd& control);
    // The id of the default button (IDOK when the template names none).
    int GetDefaultButtonId() const;

    // Called by the modal run; the base exchanges data into the controls and returns TRUE.
    virtual BOOL OnInitDialog();
    // The colour a control's text is drawn in, or -1 for the standard one (the base).
    virtual LONG GetTextColour(const CWnd&) const { return -1; }

    // Whether the dialog waits for the user's answer (the base: yes). One that does not, a
    // window that follows work and ends by itself, runs unseen where nothing can be shown.
    virtual bool NeedsAnswer() const { return true; }

protected:
    // The base reads the data back and, when it is valid, ends with IDOK.
    virtual void OnOK();
    // The base ends with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}
    // The window object of a template row; a dialog gives a control a class of its own here
    // (a button that handles its own messages, say).
    virtual std::unique_ptr<CWnd> CreateControl(const SControlTemplate& row);

    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
    // The close box cancels.
    LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l) override;
    void OnChildTextChanged(CWnd& child) override;

private:
    // Widens the controls among these whose label (of a drop-down list: any item) does not fit,
    // moving the others over.
    void FitLabels(const std::vector<CWnd*>& controls);
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    static const MessageEntry<CDialog> messageMap[];

    const SDialogTemplate& m_template;
    CWnd* m_owner;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    CSize m_baseUnits = CSize(dialogBaseUnitX, dialogBaseUnitY);
    CSize m_minimumSize;
    bool m_fitsLabels = false;
    // The widths that drop-down list items need, by text and list height.
    std::map<std::pair<std::string, LONG>, LONG> m_itemWidths;
    bool m_ended = false;
    int m_result = IDCANCEL;
    bool m_unseen = false;
    bool m_lackedDisplay = false;
};
