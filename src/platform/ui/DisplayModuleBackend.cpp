/*
 * Shows the model's dialogs through a display module loaded at run time. A dialog is entered in
 * m_open by DialogOpened, brought up to date and fed with the user's events by PumpEvents, and
 * taken out by DialogClosed; ShowNow and HoldFrame refresh it between those rounds. The module and
 * the loss of the display are state of the whole process, kept in Loaded() under its own mutex,
 * while m_mutex guards the open dialogs and the cursor state of one backend. When a sync or pump
 * fails, DisplayLost makes Module() answer null from then on, and dialogs end as cancelled.
 */
#include "platform/ui/DisplayModuleBackend.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/DriverLibrary.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/StringFormat.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDescription.h"
#include "platform/ui/Icon.h"
#include "platform/ui/UiModuleInterface.h"

namespace
{
// The outcome of loading, shared by all backends and guarded by its mutex. Once set, lost is not
// cleared again; the module pointer stays stored then, but LoadModule and Module answer null in
// its place.
struct SLoadedModule
{
    std::mutex mutex;
    bool tried = false;
    const ZunaUiModule* module = nullptr;
    bool lost = false;
    std::string reason;
};

SLoadedModule& Loaded()
{
    // Never unloaded: FLTK keeps the display and its handlers for the life of the process.
    static SLoadedModule* loaded = new SLoadedModule;
    return *loaded;
}

void LogFromModule(void*, const char* line)
{
    if (line)
        WriteLog(line);
}

// Tries to load once per process. Later calls get the stored result, a failure included, so
// setting DISPLAY after the first call changes nothing. The mutex is held throughout, so a second
// thread waits for the outcome instead of loading again.
const ZunaUiModule* LoadModule()
{
    SLoadedModule& l = Loaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.lost)
        return nullptr;
    if (l.tried)
        return l.module;
    l.tried = true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
    {
        l.reason = "no display (DISPLAY is not set)";
        return nullptr;
    }
    // Never deleted, so the library object outlasts the module pointer taken from it.
    static CDriverLibrary* library = new CDriverLibrary;
    ZunaUiModuleOpenFunction open = nullptr;
    if (!library->LoadSharedObject(ZUNA_UI_MODULE_FILE) || !library->GetEntryPoint(ZUNA_UI_MODULE_ENTRY, open))
    {
        l.reason = library->GetLastError();
        WriteLog("No windows are shown: " + l.reason);
        return nullptr;
    }
    // Static, so the pointer given to the module stays valid after open returns.
    static const ZunaUiHost host = {nullptr, &LogFromModule};
    // Zeroed, so that a module which writes no message leaves an empty text and the general reason
    // is used.
    char error[256] = {};
    l.module = open(ZUNA_UI_MODULE_VERSION, &host, error, sizeof error);
    if (!l.module || l.module->version != ZUNA_UI_MODULE_VERSION)
    {
        l.module = nullptr;
        l.reason = error[0] ? error : "the display module did not start";
        WriteLog("No windows are shown: " + l.reason);
    }
    return l.module;
}

// Incremented before use, so the first key is 1 and 0 is free to mean no dialog, as the owner
// searches and CaptureWindow need.
std::atomic<uint64_t> g_nextKey{0};

// The message boxes this thread has shown through the module.
thread_local unsigned t_boxesShown = 0;

// An event that can outlive the module's callback: its text is held in the string, and the pointer
// inside the event is null.
struct SEvent
{
    ZunaUiEvent event;
    std::string text;
};

// Only stores the event, context being the vector to fill. The text is copied because its pointer
// is the module's and may not last beyond this call. The model acts on the events after the pump
// has returned, so none of its handlers run inside the module.
void CollectEvent(void* context, const ZunaUiEvent* event)
{
    if (!event)
        return;
    SEvent e{*event, event->text ? event->text : ""};
    e.event.text = nullptr;
    static_cast<std::vector<SEvent>*>(context)->push_back(std::move(e));
}

WPARAM MouseKeys(uint32_t keys)
{
    return ((keys & ZUNA_UI_KEY_LEFT) ? MK_LBUTTON : 0u) | ((keys & ZUNA_UI_KEY_RIGHT) ? MK_RBUTTON : 0u);
}

UINT MouseMessage(int32_t mouse)
{
    switch (mouse)
    {
    case ZUNA_UI_MOUSE_LEFT_DOWN: return WM_LBUTTONDOWN;
    case ZUNA_UI_MOUSE_LEFT_UP: return WM_LBUTTONUP;
    case ZUNA_UI_MOUSE_LEFT_DOUBLE: return WM_LBUTTONDBLCLK;
    case ZUNA_UI_MOUSE_RIGHT_DOWN: return WM_RBUTTONDOWN;
    case ZUNA_UI_MOUSE_RIGHT_UP: return WM_RBUTTONUP;
    default: return WM_MOUSEMOVE;
    }
}

// What the user did, as the controls and windows of the model take it.
void ApplyEvent(CDialog& dialog, const SEvent& e)
{
    const ZunaUiEvent& ev = e.event;
    // Id 0 is the dialog itself. An event for a control that no longer exists is dropped, which
    // can happen when an earlier event of the same batch removed it.
    CWnd* window = ev.id == 0 ? &dialog : dialog.GetDlgItem(ev.id);
    if (!window)
        return;
    switch (ev.type)
    {
    // The casts below make an event that doesn't fit its control's class do nothing.
    case ZUNA_UI_EVENT_CLICK:
        if (auto* button = dynamic_cast<CButton*>(window))
            button->UserClick();
        break;
    case ZUNA_UI_EVENT_TEXT:
        // The way back from the description, which sent this text out as UTF-8.
        if (auto* edit = dynamic_cast<CEdit*>(window))
            edit->UserType(Utf8ToAnsi(e.text));
        else if (auto* combo = dynamic_cast<CComboBox*>(window))
            combo->UserType(Utf8ToAnsi(e.text));
        break;
    case ZUNA_UI_EVENT_SELECT:
        if (auto* combo = dynamic_cast<CComboBox*>(window))
            combo->UserSelect(ev.index);
        else if (auto* list = dynamic_cast<CListCtrl*>(window))
            list->UserSelect(ev.index);
        else if (auto* tree = dynamic_cast<CTreeCtrl*>(window))
            tree->UserSelect(static_cast<HTREEITEM>(ev.handle));
        break;
    case ZUNA_UI_EVENT_TOGGLE_CHECK:
        if (auto* list = dynamic_cast<CListCtrl*>(window))
            list->UserToggleCheck(ev.index);
        break;
    case ZUNA_UI_EVENT_EXPAND:
        if (auto* tree = dynamic_cast<CTreeCtrl*>(window))
            tree->Expand(static_cast<HTREEITEM>(ev.handle), ev.index ? TVE_EXPAND : TVE_COLLAPSE);
        break;
    case ZUNA_UI_EVENT_POSITION:
        if (auto* slider = dynamic_cast<CSliderCtrl*>(window))
            slider->UserDrag(ev.index);
        break;
    case ZUNA_UI_EVENT_MOUSE:
        // Each coordinate is cut to 16 bits and read back as a signed word, so -5 travels as
        // 0xFFFB and arrives as -5.
        window->SendMessage(MouseMessage(ev.index), MouseKeys(ev.keys), MAKELPARAM(ev.x, ev.y));
        break;
    case ZUNA_UI_EVENT_CONTEXT_MENU:
        // The handle in wParam names the clicked window; the help menu code turns it back into the
        // window to track for.
        window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window->GetSafeHwnd()), MAKELPARAM(ev.x, ev.y));
        break;
    case ZUNA_UI_EVENT_FOCUS:
        // Index 1 on a control goes to the dialog's UserPress, which gets the control, rather than
        // straight to SetFocus; the dialog itself is always focused directly.
        if (ev.index == 1 && window != &dialog)
            dialog.UserPress(*window);
        else
            window->SetFocus();
        break;
    // Escape acts as a click on Cancel, whether or not the dialog has such a button.
    case ZUNA_UI_EVENT_ESCAPE: dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); break;
    case ZUNA_UI_EVENT_CLOSE: dialog.SendMessage(WM_CLOSE); break;
    case ZUNA_UI_EVENT_GEOMETRY:
        dialog.MoveWindow(CRect(ev.x, ev.y, ev.x + ev.width, ev.y + ev.height));
        break;
    default: break;
    }
}

} // namespace

// One dialog known to the module by its key. The thread serves to find the owner of a later dialog
// or message box that names none. A dialog that the module didn't open is kept with failed set,
// and the next PumpEvents ends it as cancelled.
struct CDisplayModuleBackend::SOpenDialog
{
    uint64_t key = 0;
    CDialog* dialog = nullptr;
    std::thread::id thread;
    CDialogDescription description;
    bool failed = false;
    // Events that came in while the screen was only brought up to date.
    std::vector<SEvent> pending;
};

CDisplayModuleBackend::CDisplayModuleBackend() = default;

// Closes in the module what is still open; after a loss Module() is null and the module is no
// longer called.
CDisplayModuleBackend::~CDisplayModuleBackend()
{
    if (const ZunaUiModule* module = Module())
        for (const auto& open : m_open)
            module->closeDialog(open->key);
}

// Returns the module without loading it. Something must have called LoadModule before, through
// IsAvailable for instance, or a dialog opened now is marked as failed.
const ZunaUiModule* CDisplayModuleBackend::Module()
{
    SLoadedModule& l = Loaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.lost ? nullptr : l.module;
}

bool CDisplayModuleBackend::IsAvailable()
{
    return LoadModule() != nullptr;
}

std::string CDisplayModuleBackend::GetUnavailableReason()
{
    // Loads first, so that the reason is known even when nobody has asked for availability yet.
    LoadModule();
    SLoadedModule& l = Loaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.module && !l.lost ? std::string() : l.reason;
}

// Called wherever the module reports a failed sync or pump, possibly by several dialogs; the log
// line is written the first time only.
void CDisplayModuleBackend::DisplayLost()
{
    SLoadedModule& l = Loaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!l.lost)
        WriteLog("The display is lost: dialogs end as cancelled from now on");
    l.lost = true;
    l.reason = "the display connection was lost";
}

// The caller holds m_mutex. The entry returned may be used after unlocking, because m_open holds
// its entries by pointer and adding others doesn't move it.
CDisplayModuleBackend::SOpenDialog* CDisplayModuleBackend::Find(const CDialog& dialog)
{
    for (auto& open : m_open)
        if (open->dialog == &dialog)
            return open.get();
    return nullptr;
}

// Finds the owner, shows the dialog and enters it in m_open. The entry is added after the owner
// search, so a dialog can't be found as its own owner.
void CDisplayModuleBackend::DialogOpened(CDialog& dialog)
{
    const ZunaUiModule* module = Module();
    auto open = std::make_unique<SOpenDialog>();
    open->key = ++g_nextKey;
    open->dialog = &dialog;
    open->thread = std::this_thread::get_id();
    uint64_t owner = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The owner takes no input while its modal dialog is open: the one named, or else the
        // innermost dialog this thread runs.
        CWnd* named = dialog.GetOwner() ? dialog.GetOwner()->GetTopLevel() : nullptr;
        // Runs from the newest entry back: if this thread opened A and then B, a dialog without a
        // named owner gets B. A named owner that isn't open here leaves the key at 0.
        for (auto it = m_open.rbegin(); it != m_open.rend() && owner == 0; ++it)
            if ((named && (*it)->dialog == named) || (!named && (*it)->thread == open->thread))
                owner = (*it)->key;
    }
    // Done without m_mutex, because describing runs the windows' own painting, which may come back
    // to methods here that lock it. The description sits in the heap entry, so moving the pointer
    // into m_open below leaves it in place.
    const ZunaUiDialog& description = open->description.Describe(dialog);
    open->failed = !module || !module->openDialog(open->key, owner, &description);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.push_back(std::move(open));
}

void CDisplayModuleBackend::DialogClosed(CDialog& dialog)
{
    // Declared outside the locked block, so the module is called without the lock and the entry,
    // with the texts and pixels it described, is destroyed after closeDialog has returned.
    std::unique_ptr<SOpenDialog> closed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_open.begin(); it != m_open.end(); ++it)
            if ((*it)->dialog == &dialog)
            {
                closed = std::move(*it);
                m_open.erase(it);
                break;
            }
    }
    if (const ZunaUiModule* module = Module(); module && closed)
        module->closeDialog(closed->key);
}

// One round of the modal loop: describe the dialog, sync it, wait for input for a short while,
// then apply what came. A dialog that can't be shown is ended as cancelled, since no user could
// ever close it.
void CDisplayModuleBackend::PumpEvents(CDialog& dialog, CMessageQueue& queue)
{
    SOpenDialog* open = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        open = Find(dialog);
    }
    const ZunaUiModule* module = Module();
    if (!open || open->failed || !module)
    {
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // The open dialog is this thread's own: only DialogClosed, on this thread, removes it.
    const ZunaUiDialog& description = open->description.Describe(dialog);
    // Events kept by ShowNow come first and the pump appends to the same vector, so they are
    // applied in the order they happened.
    std::vector<SEvent> events = std::move(open->pending);
    open->pending.clear();
    // Waits at most 100 ms. Waiting messages or kept events make it 0, and a timer shortens it:
    // due in 30 ms gives 30, due in 5000 ms still gives 100.
    int32_t timeout = 100;
    if (queue.HasMessages() || !events.empty())
        timeout = 0;
    else if (const std::optional<UINT64> due = queue.NextTimerDue(Clock()))
        timeout = static_cast<int32_t>(std::min<UINT64>(*due, 100));
    // The sync comes first, so the pump draws the current state. If either fails, the events
    // collected so far are dropped with the dialog.
    if (!module->syncDialog(open->key, &description) ||
        !module->pumpDialog(open->key, timeout, &CollectEvent, &events))
    {
        DisplayLost();
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // A message box that an event brought up holds the dialog: the user's input that came
    // with that event, given before the box showed, is the box's on the system, where it waits
    // until the box has taken the keyboard and the mouse. It is dropped, as the module drops what
    // comes while the box is up: one warning for one action. (A press whose focus move a check
    // refused the module drops itself.)
    bool held = false;
    for (const SEvent& e : events)
    {
        // An event may have ended the dialog; the rest of the batch was meant for a dialog that is
        // over.
        if (dialog.IsEnded())
            break;
        // Geometry still passes, because it reports where the window now is, and without it the
        // model would keep the old rectangle.
        if (held && e.event.type != ZUNA_UI_EVENT_GEOMETRY)
            continue;
        // Comparing the count before and after shows whether handling this event brought up a box,
        // however deep in the calls. The count is per thread, so a box of another thread doesn't
        // hold this dialog.
        const unsigned boxes = t_boxesShown;
        ApplyEvent(dialog, e);
        held = held || t_boxesShown != boxes;
    }
}

// Brings the screen up to date with the model and returns the entry, or null if the dialog isn't
// open, failed to open or the display is lost. It doesn't end the dialog on a loss; the next
// PumpEvents does. Callers must test the entry, as module may be set even when null is returned.
CDisplayModuleBackend::SOpenDialog* CDisplayModuleBackend::SyncShown(CDialog& dialog, const ZunaUiModule*& module)
{
    SOpenDialog* open = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        open = Find(dialog);
    }
    module = Module();
    if (!open || open->failed || !module)
        return nullptr;
    const ZunaUiDialog& description = open->description.Describe(dialog);
    if (module->syncDialog(open->key, &description))
        return open;
    DisplayLost();
    return nullptr;
}

// Draws the dialog while its code is still busy. Input that arrives meanwhile goes to pending and
// waits for PumpEvents, so no handler runs in the middle of the caller's work.
void CDisplayModuleBackend::ShowNow(CDialog& dialog)
{
    const ZunaUiModule* module = nullptr;
    // A pump that does not wait draws what the sync changed.
    if (SOpenDialog* open = SyncShown(dialog, module);
        open && !module->pumpDialog(open->key, 0, &CollectEvent, &open->pending))
        DisplayLost();
}

// Keeps the dialog on screen for the given time without acting on input, except that a close or
// Escape, even one already pending, ends the hold early.
void CDisplayModuleBackend::HoldFrame(CDialog& dialog, DWORD milliseconds)
{
    const ZunaUiModule* module = nullptr;
    SOpenDialog* open = SyncShown(dialog, module);
    if (!open)
        return;
    // What the user gave the dialog before the hold is dropped with what comes during it: the
    // dialog ends after the hold and would not act on it.
    std::vector<SEvent> events = std::move(open->pending);
    open->pending.clear();
    // Widened to 64 bits before multiplying: 5,000,000 ms would be 5,000,000,000 microseconds,
    // more than a DWORD holds.
    const UINT64 end = Clock().NowMicroseconds() + UINT64{milliseconds} * 1000;
    for (;;)
    {
        // Stands at the top of the loop so that the pending events are looked at before the first
        // wait.
        for (const SEvent& e : events)
            if (e.event.type == ZUNA_UI_EVENT_CLOSE || e.event.type == ZUNA_UI_EVENT_ESCAPE)
                return;
        events.clear();
        // The time left is rounded up to whole milliseconds below: 1 microsecond gives a wait of 1
        // ms, where rounding down would give 0 and spin until the end. With 250 ms left, the wait
        // is capped at 100.
        const UINT64 now = Clock().NowMicroseconds();
        if (now >= end)
            return;
        // Posted messages wait for the dialog's loop; a post only ends one wait early.
        const auto timeout = static_cast<int32_t>(std::min<UINT64>((end - now + 999) / 1000, 100));
        if (!module->pumpDialog(open->key, timeout, &CollectEvent, &events))
        {
            DisplayLost();
            return;
        }
    }
}

void CDisplayModuleBackend::WakeUp()
{
    if (const ZunaUiModule* module = Module())
        module->wakeUp();
}

int CDisplayModuleBackend::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    return OwnedMessageBox(nullptr, text, caption, type, MessageBoxButtonTexts());
}

// Asks through the module and goes to the fallback if there is none or it answers 0. An owner
// handle that leads to no window makes the search go by thread, while an owner that isn't open
// here leaves the box without one.
int CDisplayModuleBackend::OwnedMessageBox(HWND owner, const std::string& text, const std::string& caption,
                                           UINT type, const MessageBoxButtonTexts& buttons)
{
    if (const ZunaUiModule* module = IsAvailable() ? Module() : nullptr)
    {
        // The owner's dialog, or the innermost one this thread runs.
        uint64_t ownerKey = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            CWnd* named = CWnd::FromHandle(owner);
            const CWnd* ownerWindow = named ? named->GetTopLevel() : nullptr;
            for (auto it = m_open.rbegin(); it != m_open.rend() && ownerKey == 0; ++it)
                if (ownerWindow ? (*it)->dialog == ownerWindow : (*it)->thread == std::this_thread::get_id())
                    ownerKey = (*it)->key;
        }
        std::vector<std::string> words;
        std::vector<const char*> wordPointers;
        // All words are converted before their pointers are taken, since growing the vector would
        // move the strings. An empty word is passed as null.
        for (const std::string& word : buttons)
            words.push_back(AnsiToUtf8(word));
        for (const std::string& word : words)
            wordPointers.push_back(word.empty() ? nullptr : word.c_str());
        // Counted before the call, for PumpEvents to compare; a box that the module then fails to
        // show counts too.
        ++t_boxesShown;
        // The converted text and caption are temporaries that live until the call has returned,
        // which is as long as the module is given them.
        const int answer = module->messageBox(ownerKey, AnsiToUtf8(text).c_str(), AnsiToUtf8(caption).c_str(), type,
                                              wordPointers.data());
        if (answer != 0)
            return answer;
    }
    return m_fallback.MessageBox(text, caption, type);
}

// Returns FALSE without a module, on cancel and on failure, and changes the request only when a
// file was chosen. The loop starts again when the user declines to replace a file.
BOOL CDisplayModuleBackend::FileDialog(CFileDialogRequest& request)
{
    const ZunaUiModule* module = IsAvailable() ? Module() : nullptr;
    if (!module)
        return FALSE;
    const std::vector<std::pair<std::string, std::string>> pairs = FileFilterPairs(request.filter);
    std::vector<std::string> names;
    std::vector<const char*> namePointers, patternPointers;
    // The names are completed first, as their pointers are taken in the next loop; the patterns
    // are pointed to directly in pairs, which no longer changes.
    for (const auto& [name, pattern] : pairs)
        names.push_back(AnsiToUtf8(name));
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        namePointers.push_back(names[i].c_str());
        patternPointers.push_back(pairs[i].second.c_str());
    }
    const std::string title = AnsiToUtf8(request.title);
    std::string preset = request.fileName;
    int filterIndex = request.filterIndex;
    for (;;)
    {
        // A new zeroed buffer for each turn, so no part of an earlier choice remains; its 4096
        // bytes include the ending zero.
        std::vector<char> path(4096, '\0');
        // File names go to and come from the file system as they are.
        ZunaUiFileRequest r{request.open ? 1 : 0,
                            request.overwritePrompt ? 1 : 0,
                            title.c_str(),
                            preset.c_str(),
                            namePointers.data(),
                            patternPointers.data(),
                            static_cast<int32_t>(pairs.size()),
                            filterIndex,
                            path.data(),
                            path.size()};
        // The module gets the request by address and may change filterIndex in it, so the index is
        // read from r afterwards.
        const int32_t result = module->fileDialog(&r);
        // A negative result means that the display is gone; any other result but 1 is taken as
        // cancelled.
        if (result < 0)
            DisplayLost();
        if (result != 1)
            return FALSE;
        const std::string chosen = path.data();
        const std::string completed = CompletedFileName(request, chosen, r.filterIndex);
        // The chooser asked about the name as typed; a name the extension made is asked about
        // here, and a No goes back to the chooser with it.
        if (completed != chosen && !request.open && request.overwritePrompt &&
            CheckFileReadable(completed) != EFileAccess::missing)
        {
            // The question shows the last part of the path: /tmp/a.txt becomes a.txt, and a name
            // without a slash is shown whole.
            const size_t slash = completed.rfind('/');
            const std::string name = slash == std::string::npos ? completed : completed.substr(slash + 1);
            const int answer =
                module->messageBox(0, (name + " already exists.\nDo you want to replace it?").c_str(),
                                   title.empty() ? "Save As" : title.c_str(), MB_YESNO | MB_ICONWARNING, nullptr);
            // Anything but Yes, a box that failed with 0 included, keeps the file and reopens the
            // chooser with the completed name and the chosen filter.
            if (answer != IDYES)
            {
                preset = completed;
                filterIndex = r.filterIndex;
                continue;
            }
        }
        request.fileName = completed;
        request.filterIndex = r.filterIndex;
        return TRUE;
    }
}

// Shows the menu and returns the module's answer, or 0 without a module.
UINT CDisplayModuleBackend::TrackPopupMenu(const CMenu& menu, CPoint screenPoint, CWnd*)
{
    const ZunaUiModule* module = IsAvailable() ? Module() : nullptr;
    if (!module)
        return 0;
    // Converted in a loop of their own, so that the pointers taken in the next one aren't moved by
    // later additions.
    std::vector<std::string> texts;
    for (const CMenu::SItem& item : menu.Items())
        texts.push_back(AnsiToUtf8(item.text));
    std::vector<ZunaUiMenuItem> items;
    for (size_t i = 0; i < menu.Items().size(); ++i)
    {
        const CMenu::SItem& item = menu.Items()[i];
        const uint32_t flags = ((item.flags & MF_CHECKED) ? ZUNA_UI_MENU_CHECKED : 0u) |
                               ((item.flags & MF_GRAYED) ? ZUNA_UI_MENU_GRAYED : 0u) |
                               ((item.flags & MF_SEPARATOR) ? ZUNA_UI_MENU_SEPARATOR : 0u);
        const ZunaUiIcon icon = item.icon ? ZunaUiIcon{item.icon->pixels.data(), item.icon->width, item.icon->height}
                                          : ZunaUiIcon{};
        items.push_back({flags, item.id, texts[i].c_str(), icon});
    }
    return module->popupMenu(items.data(), static_cast<int32_t>(items.size()), screenPoint.x, screenPoint.y);
}

void CDisplayModuleBackend::BeginWaitCursor()
{
    {
        // The lock ends with this block because UpdateCursor takes the same mutex, which can't be
        // locked twice by one thread. The depth counts nested waits: after two begins, one end
        // still leaves the wait cursor on.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_waitDepth;
    }
    UpdateCursor();
}

void CDisplayModuleBackend::EndWaitCursor()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A surplus end is ignored. At -1, the next begin would only reach 0 and show no wait
        // cursor.
        if (m_waitDepth > 0)
            --m_waitDepth;
    }
    UpdateCursor();
}

// A shape set during a wait is remembered and appears when the last wait ends.
void CDisplayModuleBackend::SetCursorShape(ECursorShape shape)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shape = shape;
    }
    UpdateCursor();
}

void CDisplayModuleBackend::UpdateCursor()
{
    const ZunaUiModule* module = Module();
    if (!module)
        return;
    // Chosen under the lock, but sent to the module after it is released.
    ECursorShape shape;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shape = m_waitDepth > 0 ? ECursorShape::wait : m_shape;
    }
    module->setCursor(shape == ECursorShape::wait    ? ZUNA_UI_CURSOR_WAIT
                      : shape == ECursorShape::cross ? ZUNA_UI_CURSOR_CROSS
                                                     : ZUNA_UI_CURSOR_ARROW);
}

// Measures the text as an edit's. No module, or a width of 0 or less for a text that isn't empty,
// leads to the base class's measure.
LONG CDisplayModuleBackend::TextWidth(const std::string& text)
{
    const ZunaUiModule* module = IsAvailable() ? Module() : nullptr;
    const int32_t width = module ? module->labelWidth(ZUNA_UI_EDIT, AnsiToUtf8(text).c_str(), 0) : 0;
    return width > 0 || text.empty() ? width : IUiBackend::TextWidth(text);
}

CSize CDisplayModuleBackend::DialogBaseUnits()
{
    const ZunaUiModule* module = IsAvailable() ? Module() : nullptr;
    int32_t averageWidth = 0, height = 0;
    // Both measures must be positive, or the base class's pair is used; the two are never mixed.
    if (!module || !module->dialogFont(&averageWidth, &height) || averageWidth <= 0 || height <= 0)
        return IUiBackend::DialogBaseUnits();
    return CSize(averageWidth, height);
}

// Returns 0 without a module and for kinds that the switch doesn't map, so callers have to take 0
// as not measured.
LONG CDisplayModuleBackend::LabelWidth(EControlKind kind, const std::string& text, LONG height)
{
    const ZunaUiModule* module = IsAvailable() ? Module() : nullptr;
    if (!module)
        return 0;
    uint32_t moduleKind = ZUNA_UI_STATIC;
    switch (kind)
    {
    case EControlKind::staticText: moduleKind = ZUNA_UI_STATIC; break;
    case EControlKind::pushButton: moduleKind = ZUNA_UI_BUTTON; break;
    case EControlKind::defaultButton: moduleKind = ZUNA_UI_DEFAULT_BUTTON; break;
    case EControlKind::checkBox: moduleKind = ZUNA_UI_CHECK_BOX; break;
    case EControlKind::radioButton: moduleKind = ZUNA_UI_RADIO; break;
    case EControlKind::groupBox: moduleKind = ZUNA_UI_GROUP_BOX; break;
    case EControlKind::edit: moduleKind = ZUNA_UI_EDIT; break;
    case EControlKind::dropDownList: moduleKind = ZUNA_UI_DROP_DOWN_LIST; break;
    default: return 0;
    }
    return module->labelWidth(moduleKind, AnsiToUtf8(text).c_str(), height);
}

// Returns an empty image if the dialog isn't open here, has no area or can't be captured.
CRasterImage CDisplayModuleBackend::CaptureWindow(const CDialog& dialog)
{
    const ZunaUiModule* module = Module();
    uint64_t key = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (SOpenDialog* open = Find(dialog))
            key = open->key;
    }
    if (!module || key == 0)
        return {};
    const CSize size = dialog.GetClientRect().Size();
    if (size.cx <= 0 || size.cy <= 0)
        return {};
    CRasterImage image(size.cx, size.cy);
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels(image.pixels.size());
    // The captured size must equal the model's. A window that the user has resized before the
    // model was told would otherwise have its rows read with the wrong width.
    if (!module->captureDialog(key, pixels.data(), pixels.size(), &width, &height) || width != size.cx ||
        height != size.cy)
        return {};
    image.pixels.assign(pixels.begin(), pixels.end());
    return image;
}
