/*
 * Plays a user from a script. A test queues actions and answers beforehand; PumpEvents runs one
 * action per call against the dialog it is given, and message boxes, file dialogs and menus take
 * their answers from separate queues, first in, first out. What happened is kept in the log and in
 * the lists of requests. One mutex guards queues, log and records, and it is not recursive, so
 * code that holds it must not call Write, Queue or another method that locks.
 */
#include "platform/ui/ScriptedUiBackend.h"

#include "platform/MessageService.h"
#include "platform/StringFormat.h"
#include "platform/ui/Dialog.h"

CScriptedUiBackend::CScriptedUiBackend(CClock& clock, DWORD idleLimitMs) : m_clock(clock), m_idleLimitMs(idleLimitMs)
{
}

void CScriptedUiBackend::Queue(Action action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_actions.push_back(std::move(action));
}

void CScriptedUiBackend::Write(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(line);
}

template <class C>
void CScriptedUiBackend::OnControl(int id, std::function<void(C&)> action)
{
    // The control is looked up when the action runs, not when it is queued, so a script can name
    // controls of a dialog that is not open yet. A failed lookup is logged and the script goes on.
    Queue([this, id, action](CDialog& dialog) {
        if (C* control = dialog.GetControl<C>(id))
            action(*control);
        else
            Write(FormatString("no control %d", id));
    });
}

void CScriptedUiBackend::Click(int id)
{
    OnControl<CButton>(id, [](CButton& b) { b.UserClick(); });
}

void CScriptedUiBackend::Type(int id, const std::string& text)
{
    // The same id may belong to an edit or a combo box, so both are tried before the miss is
    // logged.
    Queue([this, id, text](CDialog& dialog) {
        if (auto* edit = dialog.GetControl<CEdit>(id))
            edit->UserType(text);
        else if (auto* combo = dialog.GetControl<CComboBox>(id))
            combo->UserType(text);
        else
            Write(FormatString("no control %d", id));
    });
}

void CScriptedUiBackend::Focus(int id)
{
    OnControl<CWnd>(id, [](CWnd& w) { w.SetFocus(); });
}

void CScriptedUiBackend::Press(int id)
{
    Queue([this, id](CDialog& dialog) {
        if (CWnd* control = dialog.GetDlgItem(id))
            dialog.UserPress(*control);
        else
            Write(FormatString("no control %d", id));
    });
}

void CScriptedUiBackend::SelectComboItem(int id, int index)
{
    OnControl<CComboBox>(id, [index](CComboBox& c) { c.UserSelect(index); });
}

void CScriptedUiBackend::SelectListItem(int id, int item)
{
    OnControl<CListCtrl>(id, [item](CListCtrl& c) { c.UserSelect(item); });
}

void CScriptedUiBackend::ToggleListCheck(int id, int item)
{
    OnControl<CListCtrl>(id, [item](CListCtrl& c) { c.UserToggleCheck(item); });
}

void CScriptedUiBackend::SelectTreeItem(int id, HTREEITEM item)
{
    OnControl<CTreeCtrl>(id, [item](CTreeCtrl& c) { c.UserSelect(item); });
}

void CScriptedUiBackend::DragTrackbar(int id, int position)
{
    OnControl<CSliderCtrl>(id, [position](CSliderCtrl& c) { c.UserDrag(position); });
}

void CScriptedUiBackend::Mouse(int id, UINT message, CPoint point, UINT keyFlags)
{
    Queue([this, id, message, point, keyFlags](CDialog& dialog) {
        // Id 0 stands for the dialog itself. The point is sent as given, each coordinate cut to 16
        // bits by MAKELPARAM.
        CWnd* window = id == 0 ? &dialog : dialog.GetDlgItem(id);
        if (!window)
            return Write(FormatString("no control %d", id));
        window->SendMessage(message, keyFlags, MAKELPARAM(point.x, point.y));
    });
}

void CScriptedUiBackend::ContextMenu(int id, CPoint point)
{
    Queue([this, id, point](CDialog& dialog) {
        CWnd* window = id == 0 ? &dialog : dialog.GetDlgItem(id);
        if (!window)
            return Write(FormatString("no control %d", id));
        // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages, so the window's
        // point is converted first.
        const CPoint screen = window->ClientToScreen(point);
        window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window->GetSafeHwnd()),
                            MAKELPARAM(screen.x, screen.y));
    });
}

void CScriptedUiBackend::PressEnter()
{
    Queue([](CDialog& dialog) {
        const int id = dialog.GetDefaultButtonId();
        CWnd* button = dialog.GetDlgItem(id);
        // A disabled default button swallows the key. If the dialog has no control with that id,
        // the command is still sent, with a null handle.
        if (button && !button->IsWindowEnabled())
            return;
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                           reinterpret_cast<LPARAM>(button ? button->GetSafeHwnd() : nullptr));
    });
}

void CScriptedUiBackend::PressEscape()
{
    // The command goes out without looking for a Cancel button, so it works in dialogs that have
    // none.
    Queue([](CDialog& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
}

void CScriptedUiBackend::CloseWindow()
{
    Queue([](CDialog& dialog) { dialog.SendMessage(WM_CLOSE); });
}

void CScriptedUiBackend::Advance(DWORD milliseconds)
{
    Queue([this, milliseconds](CDialog&) {
        // Only a manual clock can be moved; with another clock the script logs a line and time
        // stays as it is.
        if (auto* manual = dynamic_cast<CManualClock*>(&m_clock))
            manual->AdvanceMilliseconds(milliseconds);
        else
            Write("advance needs a manual clock");
    });
}

void CScriptedUiBackend::Do(std::function<void(CDialog&)> action)
{
    Queue(std::move(action));
}

void CScriptedUiBackend::AnswerMessageBox(int answer)
{
    // Answers do not wait in the action queue: they are available at once, and the next box to
    // open takes the oldest one.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boxAnswers.push_back(answer);
}

void CScriptedUiBackend::AnswerFileDialog(std::optional<std::string> path, int filterIndex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileAnswers.emplace_back(std::move(path), filterIndex);
}

void CScriptedUiBackend::AnswerMenu(UINT command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_menuAnswers.push_back(command);
}

std::vector<CScriptedUiBackend::SMessageBox> CScriptedUiBackend::MessageBoxes() const
{
    // The records are copied under the lock, so the caller's list does not change while the
    // backend goes on. The other getters do the same.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
}

std::vector<CFileDialogRequest> CScriptedUiBackend::FileDialogs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileDialogs;
}

std::vector<CScriptedUiBackend::SMenu> CScriptedUiBackend::Menus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_menus;
}

std::vector<std::string> CScriptedUiBackend::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

size_t CScriptedUiBackend::PendingActions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_actions.size();
}

int CScriptedUiBackend::WaitCursorDepth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitDepth;
}

void CScriptedUiBackend::DialogOpened(CDialog& dialog)
{
    Write("open " + dialog.GetWindowText());
}

void CScriptedUiBackend::DialogClosed(CDialog& dialog)
{
    Write("close " + dialog.GetWindowText());
}

void CScriptedUiBackend::PumpEvents(CDialog& dialog, CMessageQueue& queue)
{
    // The action is moved out and run after the lock is released, because it may log, queue more
    // actions or open a message box, each of which locks the mutex again.
    Action action;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_actions.empty())
        {
            action = std::move(m_actions.front());
            m_actions.pop_front();
        }
    }
    if (action)
    {
        action(dialog);
        return;
    }
    // Out of actions: give posts and timers their chance, then close as the user would.
    const UINT64 start = MonotonicMilliseconds();
    // Returning hands control back to the caller with a post waiting or a timer due; leaving the
    // loop by break closes the dialog.
    for (;;)
    {
        if (queue.HasMessages())
            return;
        const std::optional<UINT64> timer = queue.NextTimerDue(m_clock);
        if (timer && *timer == 0)
            return;
        // The idle limit is measured with MonotonicMilliseconds while timers go by m_clock, so a
        // manual clock that stands still does not keep the dialog open.
        const UINT64 waited = MonotonicMilliseconds() - start;
        if (waited >= m_idleLimitMs)
            break;
        UINT64 wait = m_idleLimitMs - waited;
        if (timer)
            wait = std::min(wait, *timer);
        // Waits are cut to 50 ms so that the queue and the timers are looked at again. With 200 ms
        // left and a timer due in 120, wait is 120 and this call asks for 50.
        queue.WaitForMessage(static_cast<DWORD>(std::min<UINT64>(wait, 50)));
    }
    Write("idle close");
    dialog.EndDialog(IDCANCEL);
}

int CScriptedUiBackend::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    return OwnedMessageBox(nullptr, text, caption, type, MessageBoxButtonTexts());
}

int CScriptedUiBackend::OwnedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                                        const MessageBoxButtonTexts& buttons)
{
    // Held to the end, so that taking the answer, the record and the log line stay together; hence
    // the direct push to m_log.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Used when the script has no answer queued, so an unexpected box does not block the run.
    int answer = DefaultMessageBoxAnswer(type);
    if (!m_boxAnswers.empty())
    {
        answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
    }
    m_boxes.push_back({text, caption, type, answer, owner, buttons});
    m_log.push_back(FormatString("box %s|%s|%u -> %d", caption.c_str(), text.c_str(), type, answer));
    return answer;
}

BOOL CScriptedUiBackend::FileDialog(CFileDialogRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before the changes below, so the list shows the request as the program made it.
    m_fileDialogs.push_back(request);
    // Stays empty when no answer is queued, which counts as cancel, just like a queued answer
    // without a path.
    std::optional<std::string> path;
    int filterIndex = 0;
    if (!m_fileAnswers.empty())
    {
        std::tie(path, filterIndex) = m_fileAnswers.front();
        m_fileAnswers.pop_front();
    }
    m_log.push_back(std::string("file ") + (request.open ? "open " : "save ") + request.fileName + " -> " +
                    (path ? *path : std::string("cancel")));
    if (!path)
        return FALSE;
    // Zero or less keeps the filter the program chose. This has to come before the file name is
    // completed, which uses the index.
    if (filterIndex > 0)
        request.filterIndex = filterIndex;
    request.fileName = CompletedFileName(request, *path, request.filterIndex);
    return TRUE;
}

UINT CScriptedUiBackend::TrackPopupMenu(const CMenu& menu, CPoint screenPoint, CWnd*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero, as for a menu dismissed without a choice. A queued answer is returned without checking
    // that the menu contains it.
    UINT answer = 0;
    if (!m_menuAnswers.empty())
    {
        answer = m_menuAnswers.front();
        m_menuAnswers.pop_front();
    }
    m_menus.push_back({menu.Items(), screenPoint, answer});
    m_log.push_back(FormatString("menu %zu items -> %u", menu.Items().size(), answer));
    return answer;
}

void CScriptedUiBackend::BeginWaitCursor()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A depth and not a flag, so nested waits count: two begins and one end leave 1.
    ++m_waitDepth;
    m_log.push_back("wait on");
}

void CScriptedUiBackend::EndWaitCursor()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_waitDepth;
    m_log.push_back("wait off");
}

void CScriptedUiBackend::CaptureChanged(CWnd* window)
{
    // A null window means the capture was released.
    Write(window ? "capture " + window->GetWindowText() : std::string("release"));
}

void CScriptedUiBackend::SetCursorShape(ECursorShape shape)
{
    // Indexed by the enum's value, so the order must match ECursorShape.
    static const char* const names[] = {"arrow", "cross", "wait"};
    Write(std::string("cursor ") + names[static_cast<int>(shape)]);
}
