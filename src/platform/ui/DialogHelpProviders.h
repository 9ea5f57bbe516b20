#pragma once
// Context help for dialogs: a right click offers a one-item menu "Help", and a help request
// (from that menu, or a request about a position) becomes the help id of the control concerned,
// which the application's help sink would show. This library's application offers no help sink
// and none of its dialogs enters help ids, so every request ends with 0 and shows nothing; the
// menu, the focus and the routing of the request work all the same.

#include <map>
#include <memory>
#include <string>

#include "platform/ui/ResizableDialog.h"
#include "platform/ui/UiBackend.h"

// The framework's help messages and its help command.
constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr UINT WM_HELPHITTEST = 0x0366;
constexpr UINT ID_HELP = 0xE146;
// The icon of the menu's "Help".
constexpr WORD k_HelpIcon = 1071;

// What shows help for a help id (texts and numbers of the help system; nothing here fills them).
class CHelpSinkProvider
{
public:
    virtual ~CHelpSinkProvider() = default;
    virtual LRESULT ShowHelp(DWORD helpId, const std::string& text1, const std::string& text2, WORD value1,
                             WORD value2, WORD value3, WORD value4, DWORD value5, WORD value6) = 0;
};

// The help-id part of a dialog: help ids by control id, a default one and one region (the
// rectangle of a control, edges included) with a help id of its own.
class CHelpIdDisposer
{
public:
    explicit CHelpIdDisposer(CWnd& dialog) : m_dialog(dialog) {}
    virtual ~CHelpIdDisposer() = default;

    // A help button of the dialog has received the focus.
    virtual void OnHelpButtonFocus() {}

    CHelpSinkProvider* GetHelpSink() const { return m_helpSink; }
    void SetHelpId(DWORD controlId, DWORD helpId) { m_helpIds[controlId] = helpId; }
    void SetDefaultHelpId(DWORD helpId) { m_defaultHelpId = helpId; }
    void SetHelpRegion(DWORD controlId, DWORD helpId);
    // The region's help id when the screen point lies in the region control, else 0.
    DWORD GetHelpIdByPoint(CPoint screenPoint) const;
    // The windows (owned) that a click on the dialog moves the focus to, inside the region and
    // outside it; none of this library's dialogs sets them.
    void SetFocusWindows(std::unique_ptr<CWnd> outside, std::unique_ptr<CWnd> inside);
    // The focus goes to the window inside the region when the screen point lies in the region
    // control, else to the one outside; nothing happens when that one is none.
    void SetFocusByPoint(CPoint screenPoint);
    // Asks the focused window for help (WM_COMMANDHELP), and the dialog when it answers 0 or
    // nothing has the focus; the answer.
    LRESULT SendCommandHelp();

protected:
    // Help about the focused control.
    LRESULT OnCommandHelp();
    // Help about the position in the low (x) and high (y) signed words, a screen position.
    LRESULT OnHelpHitTest(LPARAM position);

private:
    LRESULT ShowHelp(DWORD helpId) const;

    CWnd& m_dialog;
    DWORD m_defaultHelpId = 0;
    DWORD m_regionHelpId = 0;
    DWORD m_regionControlId = 0;
    std::unique_ptr<CWnd> m_focusOutside;
    std::unique_ptr<CWnd> m_focusInside;
    // The application object would offer the sink; this library's offers none.
    CHelpSinkProvider* m_helpSink = nullptr;
    std::map<DWORD, DWORD> m_helpIds;
};

// A resizable dialog with the help-id part: the right click's help menu, the help requests,
// and clicks on its own client area taken by the help part (which moves the focus by the point)
// rather than passed on.
class CExtStandaloneResizableDialogHelpProvider : public CResizableDialog, public CHelpIdDisposer
{
public:
    explicit CExtStandaloneResizableDialogHelpProvider(const SDialogTemplate& dialogTemplate, CWnd* parent = nullptr)
        : CResizableDialog(dialogTemplate, parent), CHelpIdDisposer(static_cast<CWnd&>(*this))
    {
    }

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
};

// A push button that offers the help menu for itself: a right click gives it the focus first,
// so that the help request concerns the button.
class CExtButtonHelpContextMenuProvider : public CButton
{
public:
    explicit CExtButtonHelpContextMenuProvider(EButtonKind kind = EButtonKind::push) : CButton(kind) {}

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
};

// The one-item menu "Help" (accelerator F1) of one right click.
class CExtHelpContextMenu
{
public:
    explicit CExtHelpContextMenu(CWnd* served) : m_disposer(dynamic_cast<CHelpIdDisposer*>(served)) {}

    // Tracks the menu at the screen position for the window; the command picked (0 for none).
    // Picking "Help" sends the help request of the served dialog.
    UINT TrackHelpMenu(CWnd* window, CPoint screenPoint);

private:
    std::unique_ptr<CMenu> m_popup;
    CHelpIdDisposer* m_disposer;
};
