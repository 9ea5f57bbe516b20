#pragma once
// A UI backend for tests: the user's actions are queued in advance and performed one per round
// of the modal loop on the dialog that is open; answers to message boxes, file dialogs and
// popup menus are queued too (a box without a queued answer takes its default button, a file
// dialog is cancelled, a menu picks nothing). Everything shown is written to a log.
//
// When the queued actions run out while a dialog is still open, the backend waits (in real
// time, up to the idle limit) for posted messages and due timers, then closes the dialog with
// IDCANCEL and logs "idle close", so that a test never hangs.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/UiBackend.h"

class CScriptedUiBackend : public IUiBackend
{
public:
    explicit CScriptedUiBackend(CClock& clock = SystemClock(), DWORD idleLimitMs = 2000);

    // ---- user actions, performed in order
    void Click(int id);
    void Type(int id, const std::string& text);
    void SelectComboItem(int id, int index);
    void SelectListItem(int id, int item);
    void ToggleListCheck(int id, int item);
    void SelectTreeItem(int id, HTREEITEM item);
    void DragTrackbar(int id, int position);
    // A mouse message to the dialog's child with that id (0: the dialog), at a client point.
    void Mouse(int id, UINT message, CPoint point, UINT keyFlags = 0);
    // WM_CONTEXTMENU for the child with that id, at a point of its client area.
    void ContextMenu(int id, CPoint point);
    // Moves the focus to the control, as a click into it or the Tab key does.
    void Focus(int id);
    // A press of the mouse on the control, which moves the focus there as CDialog::UserPress
    // says (a Click after it is the press's release).
    void Press(int id);
    void PressEnter();
    void PressEscape();
    void CloseWindow();
    // Moves a manual clock on (the backend must have been given one).
    void Advance(DWORD milliseconds);
    // Anything else, on the open dialog.
    void Do(std::function<void(CDialog&)> action);

    // ---- answers
    void AnswerMessageBox(int answer);
    // The path as the user gives it (completed with an extension as the system's dialog does),
    // the chosen filter (0: as the request has it); none cancels.
    void AnswerFileDialog(std::optional<std::string> path, int filterIndex = 0);
    void AnswerMenu(UINT command);

    struct SMessageBox
    {
        std::string text;
        std::string caption;
        UINT type;
        int answer;
        HWND owner = nullptr;
        MessageBoxButtonTexts buttons{};
    };
    struct SMenu
    {
        std::vector<CMenu::SItem> items;
        CPoint point;
        UINT answer;
    };
    std::vector<SMessageBox> MessageBoxes() const;
    std::vector<CFileDialogRequest> FileDialogs() const;
    std::vector<SMenu> Menus() const;
    // One line per event: "open Display Data", "box Data Recorder|No visible curve!|64 -> 1",
    // "file save a.rda -> /tmp/x.rda", "menu 3 items -> 1034", "capture Graph", "release",
    // "cursor cross", "wait on", "wait off", "idle close", "close Display Data".
    std::vector<std::string> Log() const;
    size_t PendingActions() const;
    int WaitCursorDepth() const;

    // IUiBackend
    bool CanShowWindows() override { return true; }
    void DialogOpened(CDialog& dialog) override;
    void DialogClosed(CDialog& dialog) override;
    void PumpEvents(CDialog& dialog, CMessageQueue& queue) override;
    int MessageBox(const std::string& text, const std::string& caption, UINT type) override;
    int OwnedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                        const MessageBoxButtonTexts& buttons) override;
    BOOL FileDialog(CFileDialogRequest& request) override;
    UINT TrackPopupMenu(const CMenu& menu, CPoint screenPoint, CWnd* owner) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void CaptureChanged(CWnd* window) override;
    void SetCursorShape(ECursorShape shape) override;
    CClock& Clock() override { return m_clock; }

private:
    using Action = std::function<void(CDialog&)>;
    void Queue(Action action);
    void Write(const std::string& line);
    template <class C>
    void OnControl(int id, std::function<void(C&)> action);

    CClock& m_clock;
    DWORD m_idleLimitMs;
    mutable std::mutex m_mutex;
    std::deque<Action> m_actions;
    std::deque<int> m_boxAnswers;
    std::deque<std::pair<std::optional<std::string>, int>> m_fileAnswers;
    std::deque<UINT> m_menuAnswers;
    std::vector<SMessageBox> m_boxes;
    std::vector<CFileDialogRequest> m_fileDialogs;
    std::vector<SMenu> m_menus;
    std::vector<std::string> m_log;
    int m_waitDepth = 0;
};
