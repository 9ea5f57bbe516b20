#pragma once
// The one seam between the dialog models and whatever shows them. A backend runs the user's
// side of a modal dialog, shows message boxes, file dialogs and popup menus, and follows the
// wait cursor, the mouse capture and the cursor shape. Without an installed backend the screen
// answers through the display module (DisplayModuleBackend.h); where there is no display or no
// module it answers as the no-display backend does: a dialog that needs an answer ends as
// Cancel without opening, one that needs none runs unseen (Dialog.h), and a message box gets
// the answer of nobody there (UnattendedMessageBoxAnswer; its text goes to the log).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ui/Window.h"

class CDialog;
class CMenu;
enum class EControlKind;

// An open or save dialog. The filter is the system's form: "Name|*.ext|Name|*.ext||"; the
// index counts its pairs from 1. On success the backend fills in the path and the index. A name
// the user gives without an extension gets one, as the system's dialog adds it: the chosen
// filter's where filterExtension is set and its pattern names one ("*.csv"), else the default
// extension (none when that is empty); the overwrite prompt asks about the name so completed.
struct CFileDialogRequest
{
    bool open = true;
    std::string title;
    std::string defaultExtension;
    bool filterExtension = false;
    std::string fileName;
    std::string filter;
    int filterIndex = 1;
    bool overwritePrompt = false;
    bool fileMustExist = false;
};

// The filter "Name|*.ext|Name|*.ext||" as name and pattern pairs.
std::vector<std::pair<std::string, std::string>> FileFilterPairs(const std::string& filter);
// The path the user chose with the filter of that index, completed with the extension the
// request adds to a name without one.
std::string CompletedFileName(const CFileDialogRequest& request, const std::string& chosen, int filterIndex);

class IUiBackend
{
public:
    virtual ~IUiBackend() = default;

    // Whether windows can be shown at all; DoModal does not open a dialog when not.
    virtual bool CanShowWindows() = 0;
    // Around a modal run: the dialog and its controls exist from Opened to Closed.
    virtual void DialogOpened(CDialog&) {}
    virtual void DialogClosed(CDialog&) {}
    // Waits for the user's next events and delivers them to the dialog as messages; returns
    // when something happened or when messages wait in the queue (the modal loop then
    // delivers those). Ends the dialog when its window is closed.
    virtual void PumpEvents(CDialog& dialog, CMessageQueue& queue) = 0;
    // Called from any thread after a post, so that a waiting PumpEvents returns.
    virtual void WakeUp() {}

    virtual int MessageBox(const std::string& text, const std::string& caption, UINT type) = 0;
    // A box over its owner (null: the dialog the calling thread runs) with button words of its
    // own (MessageService.h); the base shows the plain box.
    virtual int OwnedMessageBox(HWND, const std::string& text, const std::string& caption, UINT type,
                                const MessageBoxButtonTexts&)
    {
        return MessageBox(text, caption, type);
    }
    // FALSE when the user cancels.
    virtual BOOL FileDialog(CFileDialogRequest& request) = 0;
    // The command the user picked from the menu at the screen point, or 0.
    virtual UINT TrackPopupMenu(const CMenu& menu, CPoint screenPoint, CWnd* owner) = 0;

    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The window now holding the mouse capture, or null when released.
    virtual void CaptureChanged(CWnd*) {}
    virtual void SetCursorShape(ECursorShape) {}
    // A window asks to be repainted.
    virtual void Invalidated(CWnd&) {}
    // The screen brought up to the open dialog's state at once, drawn, because the dialog's
    // thread is about to block (the final frame of a progress window).
    virtual void ShowNow(CDialog&) {}
    // The dialog brought to the screen and kept there for the time while its thread holds it
    // (the final frame of a progress window); the base shows it and sleeps on the clock.
    virtual void HoldFrame(CDialog& dialog, DWORD milliseconds);

    // The clock of window timers.
    virtual CClock& Clock() { return SystemClock(); }
    // The width in pixels of a text in a control's font; the base measures the fixed font.
    virtual LONG TextWidth(const std::string& text);
    // The average letter width and the line height of the font dialogs are shown in, which make
    // the dialog units of templates; the base gives those of the fixed font.
    virtual CSize DialogBaseUnits();
    // The width a control of the kind needs to show its whole text (a label) within the height,
    // in the font it is shown in; 0 when the backend does not measure, and no control is
    // widened for its text then (the base).
    virtual LONG LabelWidth(EControlKind, const std::string&, LONG) { return 0; }
};

class CNoDisplayBackend : public IUiBackend
{
public:
    bool CanShowWindows() override { return false; }
    void PumpEvents(CDialog& dialog, CMessageQueue& queue) override;
    int MessageBox(const std::string& text, const std::string& caption, UINT type) override;
    BOOL FileDialog(CFileDialogRequest&) override { return FALSE; }
    UINT TrackPopupMenu(const CMenu&, CPoint, CWnd*) override { return 0; }
};

// Installs a backend and returns the previous one; null restores the default (the screen where
// there is one).
std::shared_ptr<IUiBackend> SetUiBackend(std::shared_ptr<IUiBackend> backend);
// The installed backend, never null.
std::shared_ptr<IUiBackend> CurrentUiBackend();

// The hourglass for the life of the object.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    std::shared_ptr<IUiBackend> m_backend;
};

void SetCursorShape(ECursorShape shape);

// A popup menu: commands with their text and flags (MF_CHECKED, MF_GRAYED), separators, and
// popups of their own (MF_POPUP), reached by position. A backend shows one level: the menu that
// is tracked.
class CMenu
{
public:
    struct SItem
    {
        UINT flags = MF_STRING;
        UINT id = 0;
        std::string text;
        std::shared_ptr<CMenu> popup;
        std::shared_ptr<const CIcon> icon; // shown before the text (Icon.h)
    };

    void AppendMenu(UINT flags, UINT id = 0, const std::string& text = {}, std::shared_ptr<const CIcon> icon = {});
    // Appends the popup as an entry with that text.
    void AppendPopup(std::shared_ptr<CMenu> popup, const std::string& text);
    // The popup at that position, or null when the item there is none (or there is no item).
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // Removes every item.
    void DestroyMenu() { m_items.clear(); }
    // Sets or clears MF_CHECKED (or MF_GRAYED) of the item with the command id.
    void CheckMenuItem(UINT id, bool checked);
    void EnableMenuItem(UINT id, bool enabled);
    const std::vector<SItem>& Items() const { return m_items; }

    // Shows the menu at the screen point. With TPM_RETURNCMD the picked command (or 0) is
    // returned; otherwise it is sent to the owner as WM_COMMAND and the result is nonzero when
    // one was picked. A grayed item or a separator is never picked.
    UINT TrackPopupMenu(UINT flags, CPoint screenPoint, CWnd* owner) const;

private:
    std::vector<SItem> m_items;
};
