#include "platform/ui/DisplayModuleBackend.h"

#include <atomic>
#include <cstdlib>
#include <deque>

#include "platform/CodePage.h"
#include "platform/DriverLibrary.h"
#include "platform/Log.h"
#include "platform/StringFormat.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiModuleInterface.h"

namespace
{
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
    static CDriverLibrary* library = new CDriverLibrary;
    ZunaUiModuleOpenFunction open = nullptr;
    if (!library->LoadSharedObject(ZUNA_UI_MODULE_FILE) || !library->GetEntryPoint(ZUNA_UI_MODULE_ENTRY, open))
    {
        l.reason = library->GetLastError();
        WriteLog("No windows are shown: " + l.reason);
        return nullptr;
    }
    static const ZunaUiHost host = {nullptr, &LogFromModule};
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

std::atomic<uint64_t> g_nextKey{0};

// ---- describing a dialog

uint32_t KindOf(CWnd& window)
{
    if (auto* button = dynamic_cast<CButton*>(&window))
        switch (button->GetKind())
        {
        case EButtonKind::defaultPush: return ZUNA_UI_DEFAULT_BUTTON;
        case EButtonKind::checkBox: return ZUNA_UI_CHECK_BOX;
        case EButtonKind::radio: return ZUNA_UI_RADIO;
        case EButtonKind::groupBox: return ZUNA_UI_GROUP_BOX;
        case EButtonKind::push: return ZUNA_UI_BUTTON;
        }
    if (dynamic_cast<CEdit*>(&window))
        return ZUNA_UI_EDIT;
    if (auto* combo = dynamic_cast<CComboBox*>(&window))
        return combo->IsEditable() ? ZUNA_UI_DROP_DOWN_COMBO : ZUNA_UI_DROP_DOWN_LIST;
    if (dynamic_cast<CListCtrl*>(&window))
        return ZUNA_UI_LIST_VIEW;
    if (dynamic_cast<CSliderCtrl*>(&window))
        return ZUNA_UI_TRACKBAR;
    if (dynamic_cast<CProgressCtrl*>(&window))
        return ZUNA_UI_PROGRESS;
    if (dynamic_cast<CTreeCtrl*>(&window))
        return ZUNA_UI_TREE;
    if (dynamic_cast<CStatic*>(&window))
        return ZUNA_UI_STATIC;
    return ZUNA_UI_CANVAS;
}

// The picture of a window that the library paints, kept until the window asks to be repainted.
struct SCanvasPicture
{
    CSize size;
    std::vector<uint32_t> pixels;
    uint32_t revision = 0;
};

// A dialog's description and the storage its pointers point into.
class CDescription
{
public:
    const ZunaUiDialog& Describe(CDialog& dialog, std::map<HWND, SCanvasPicture>& pictures)
    {
        m_caption = AnsiToUtf8(dialog.GetWindowText());
        m_controls.clear();
        std::map<HWND, SCanvasPicture> kept;
        for (CWnd* child : dialog.GetChildren())
            m_controls.push_back(DescribeControl(*child, pictures, kept));
        pictures = std::move(kept);
        const CRect client = dialog.GetClientRect();
        m_dialog = ZunaUiDialog{m_caption.c_str(), client.Width(), client.Height(),
                                (dialog.GetStyle() & DS_RESIZABLE) ? ZUNA_UI_RESIZABLE : 0u,
                                m_controls.data(), static_cast<int32_t>(m_controls.size())};
        return m_dialog;
    }

private:
    const char* Text(const std::string& ansi)
    {
        m_strings.push_back(AnsiToUtf8(ansi));
        return m_strings.back().c_str();
    }

    ZunaUiItem Item(std::vector<std::string> texts, uint32_t state, int depth = 0, uint64_t handle = 0)
    {
        std::vector<const char*>& pointers = m_textLists.emplace_back();
        for (const std::string& t : texts)
            pointers.push_back(Text(t));
        return ZunaUiItem{pointers.data(), static_cast<int32_t>(pointers.size()), state, depth, handle};
    }

    void DescribeTree(CTreeCtrl& tree, HTREEITEM first, int depth, std::vector<ZunaUiItem>& items)
    {
        for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item))
        {
            uint32_t state = 0;
            if (tree.GetSelectedItem() == item)
                state |= ZUNA_UI_ITEM_SELECTED;
            if (tree.IsExpanded(item))
                state |= ZUNA_UI_ITEM_EXPANDED;
            items.push_back(Item({tree.GetItemText(item)}, state, depth, item));
            DescribeTree(tree, tree.GetChildItem(item), depth + 1, items);
        }
    }

    ZunaUiControl DescribeControl(CWnd& w, std::map<HWND, SCanvasPicture>& pictures, std::map<HWND, SCanvasPicture>& kept)
    {
        ZunaUiControl c{};
        c.id = static_cast<int32_t>(w.GetDlgCtrlID());
        c.kind = KindOf(w);
        const CRect r = w.GetWindowRect();
        c.x = r.left;
        c.y = r.top;
        c.width = r.Width();
        c.height = r.Height();
        const DWORD style = w.GetStyle();
        c.flags = (w.IsWindowVisible() ? ZUNA_UI_VISIBLE : 0u) | (w.IsWindowEnabled() ? ZUNA_UI_ENABLED : 0u) |
                  (CWnd::GetFocus() == &w ? ZUNA_UI_FOCUSED : 0u) | ((style & WS_TABSTOP) ? ZUNA_UI_TAB_STOP : 0u);
        c.text = Text(w.GetWindowText());
        c.selection = -1;
        std::vector<ZunaUiItem>& items = m_itemLists.emplace_back();
        std::vector<ZunaUiColumn>& columns = m_columnLists.emplace_back();
        switch (c.kind)
        {
        case ZUNA_UI_EDIT:
        {
            auto& edit = static_cast<CEdit&>(w);
            if ((style & ES_READONLY) || edit.IsReadOnly())
                c.flags |= ZUNA_UI_READ_ONLY;
            std::vector<int32_t>& stops = m_tabStopLists.emplace_back();
            for (const int stop : edit.GetTabStops())
                stops.push_back(DluToPixelsX(stop));
            c.tabStops = stops.data();
            c.tabStopCount = static_cast<int32_t>(stops.size());
            if (style & ES_MULTILINE)
                c.flags |= ZUNA_UI_MULTILINE;
            if (style & ES_PASSWORD)
                c.flags |= ZUNA_UI_PASSWORD;
            break;
        }
        case ZUNA_UI_CHECK_BOX:
        case ZUNA_UI_RADIO: c.check = static_cast<CButton&>(w).GetCheck(); break;
        case ZUNA_UI_DROP_DOWN_LIST:
        case ZUNA_UI_DROP_DOWN_COMBO:
        {
            auto& combo = static_cast<CComboBox&>(w);
            for (int i = 0; i < combo.GetCount(); ++i)
                items.push_back(Item({combo.GetLBText(i)}, i == combo.GetCurSel() ? ZUNA_UI_ITEM_SELECTED : 0u));
            c.selection = combo.GetCurSel();
            break;
        }
        case ZUNA_UI_LIST_VIEW:
        {
            auto& list = static_cast<CListCtrl&>(w);
            if (list.GetExtendedStyle() & LVS_EX_CHECKBOXES)
                c.flags |= ZUNA_UI_CHECK_BOXES;
            if (style & LVS_NOCOLUMNHEADER)
                c.flags |= ZUNA_UI_NO_HEADER;
            for (int i = 0; i < list.GetColumnCount(); ++i)
                columns.push_back({Text(list.GetColumnHeading(i)), list.GetColumnWidth(i)});
            const int textCount = std::max(list.GetColumnCount(), 1);
            for (int i = 0; i < list.GetItemCount(); ++i)
            {
                std::vector<std::string> texts;
                for (int t = 0; t < textCount; ++t)
                    texts.push_back(list.GetItemText(i, t));
                const uint32_t state = (list.GetItemState(i, LVIS_SELECTED) ? ZUNA_UI_ITEM_SELECTED : 0u) |
                                       (list.GetCheck(i) ? ZUNA_UI_ITEM_CHECKED : 0u);
                items.push_back(Item(std::move(texts), state));
            }
            break;
        }
        case ZUNA_UI_TRACKBAR:
        {
            auto& slider = static_cast<CSliderCtrl&>(w);
            c.minimum = slider.GetRangeMin();
            c.maximum = slider.GetRangeMax();
            c.position = slider.GetPos();
            if (style & TBS_VERTICAL)
                c.flags |= ZUNA_UI_VERTICAL;
            break;
        }
        case ZUNA_UI_PROGRESS:
        {
            auto& progress = static_cast<CProgressCtrl&>(w);
            progress.GetRange(c.minimum, c.maximum);
            c.position = progress.GetPos();
            break;
        }
        case ZUNA_UI_TREE:
        {
            auto& tree = static_cast<CTreeCtrl&>(w);
            DescribeTree(tree, tree.GetRootItem(), 0, items);
            break;
        }
        case ZUNA_UI_CANVAS:
        {
            SCanvasPicture picture;
            if (const auto it = pictures.find(w.GetSafeHwnd()); it != pictures.end())
                picture = std::move(it->second);
            if (w.IsInvalid() || picture.size != r.Size() || picture.pixels.empty())
                Paint(w, picture);
            SCanvasPicture& held = kept[w.GetSafeHwnd()] = std::move(picture);
            c.pixels = held.pixels.empty() ? nullptr : held.pixels.data();
            c.pixelsRevision = held.revision;
            break;
        }
        default: break;
        }
        c.items = items.data();
        c.itemCount = static_cast<int32_t>(items.size());
        c.columns = columns.data();
        c.columnCount = static_cast<int32_t>(columns.size());
        return c;
    }

    static void Paint(CWnd& w, SCanvasPicture& picture)
    {
        const CSize size = w.GetWindowRect().Size();
        picture.size = size;
        picture.pixels.clear();
        ++picture.revision;
        if (size.cx <= 0 || size.cy <= 0)
            return;
        CRasterCanvas canvas(size);
        canvas.FillSolidRect(CRect(0, 0, size.cx, size.cy), RGB(255, 255, 255)); // the erased background
        w.Paint(canvas);
        picture.pixels.assign(canvas.Image().pixels.begin(), canvas.Image().pixels.end());
    }

    std::string m_caption;
    std::deque<std::string> m_strings;
    std::deque<std::vector<const char*>> m_textLists;
    std::deque<std::vector<ZunaUiItem>> m_itemLists;
    std::deque<std::vector<ZunaUiColumn>> m_columnLists;
    std::deque<std::vector<int32_t>> m_tabStopLists;
    std::vector<ZunaUiControl> m_controls;
    ZunaUiDialog m_dialog{};
};

struct SEvent
{
    ZunaUiEvent event;
    std::string text;
};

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
    CWnd* window = ev.id == 0 ? &dialog : dialog.GetDlgItem(ev.id);
    if (!window)
        return;
    switch (ev.type)
    {
    case ZUNA_UI_EVENT_CLICK:
        if (auto* button = dynamic_cast<CButton*>(window))
            button->UserClick();
        break;
    case ZUNA_UI_EVENT_TEXT:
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
        window->SendMessage(MouseMessage(ev.index), MouseKeys(ev.keys), MAKELPARAM(ev.x, ev.y));
        break;
    case ZUNA_UI_EVENT_CONTEXT_MENU:
        window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window->GetSafeHwnd()), MAKELPARAM(ev.x, ev.y));
        break;
    case ZUNA_UI_EVENT_FOCUS: window->SetFocus(); break;
    case ZUNA_UI_EVENT_ESCAPE: dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); break;
    case ZUNA_UI_EVENT_CLOSE: dialog.SendMessage(WM_CLOSE); break;
    case ZUNA_UI_EVENT_GEOMETRY:
        dialog.MoveWindow(CRect(ev.x, ev.y, ev.x + ev.width, ev.y + ev.height));
        break;
    default: break;
    }
}

// "Name|*.ext|Name|*.ext||" as name and pattern pairs.
std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}
} // namespace

struct CDisplayModuleBackend::SOpenDialog
{
    uint64_t key = 0;
    CDialog* dialog = nullptr;
    std::thread::id thread;
    std::map<HWND, SCanvasPicture> pictures;
    CDescription description;
    bool failed = false;
};

CDisplayModuleBackend::CDisplayModuleBackend() = default;

CDisplayModuleBackend::~CDisplayModuleBackend()
{
    if (const ZunaUiModule* module = Module())
        for (const auto& open : m_open)
            module->closeDialog(open->key);
}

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
    LoadModule();
    SLoadedModule& l = Loaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.module && !l.lost ? std::string() : l.reason;
}

void CDisplayModuleBackend::DisplayLost()
{
    SLoadedModule& l = Loaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!l.lost)
        WriteLog("The display is lost: dialogs end as cancelled from now on");
    l.lost = true;
    l.reason = "the display connection was lost";
}

CDisplayModuleBackend::SOpenDialog* CDisplayModuleBackend::Find(const CDialog& dialog)
{
    for (auto& open : m_open)
        if (open->dialog == &dialog)
            return open.get();
    return nullptr;
}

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
        for (auto it = m_open.rbegin(); it != m_open.rend() && owner == 0; ++it)
            if ((named && (*it)->dialog == named) || (!named && (*it)->thread == open->thread))
                owner = (*it)->key;
    }
    const ZunaUiDialog& description = open->description.Describe(dialog, open->pictures);
    open->failed = !module || !module->openDialog(open->key, owner, &description);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.push_back(std::move(open));
}

void CDisplayModuleBackend::DialogClosed(CDialog& dialog)
{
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
    const ZunaUiDialog& description = open->description.Describe(dialog, open->pictures);
    std::vector<SEvent> events;
    int32_t timeout = 100;
    if (queue.HasMessages())
        timeout = 0;
    else if (const std::optional<UINT64> due = queue.NextTimerDue(Clock()))
        timeout = static_cast<int32_t>(std::min<UINT64>(*due, 100));
    if (!module->syncDialog(open->key, &description) ||
        !module->pumpDialog(open->key, timeout, &CollectEvent, &events))
    {
        DisplayLost();
        dialog.EndDialog(IDCANCEL);
        return;
    }
    for (const SEvent& e : events)
    {
        if (dialog.IsEnded())
            break;
        ApplyEvent(dialog, e);
    }
}

void CDisplayModuleBackend::WakeUp()
{
    if (const ZunaUiModule* module = Module())
        module->wakeUp();
}

int CDisplayModuleBackend::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    if (const ZunaUiModule* module = IsAvailable() ? Module() : nullptr)
    {
        const int answer = module->messageBox(AnsiToUtf8(text).c_str(), AnsiToUtf8(caption).c_str(), type);
        if (answer != 0)
            return answer;
    }
    return m_fallback.MessageBox(text, caption, type);
}

BOOL CDisplayModuleBackend::FileDialog(CFileDialogRequest& request)
{
    const ZunaUiModule* module = IsAvailable() ? Module() : nullptr;
    if (!module)
        return FALSE;
    const std::vector<std::pair<std::string, std::string>> pairs = FilterPairs(request.filter);
    std::vector<std::string> names;
    std::vector<const char*> namePointers, patternPointers;
    for (const auto& [name, pattern] : pairs)
        names.push_back(AnsiToUtf8(name));
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        namePointers.push_back(names[i].c_str());
        patternPointers.push_back(pairs[i].second.c_str());
    }
    const std::string title = AnsiToUtf8(request.title);
    std::vector<char> path(4096, '\0');
    // File names go to and come from the file system as they are.
    ZunaUiFileRequest r{request.open ? 1 : 0,
                        request.overwritePrompt ? 1 : 0,
                        title.c_str(),
                        request.fileName.c_str(),
                        namePointers.data(),
                        patternPointers.data(),
                        static_cast<int32_t>(pairs.size()),
                        request.filterIndex,
                        path.data(),
                        path.size()};
    const int32_t result = module->fileDialog(&r);
    if (result < 0)
        DisplayLost();
    if (result != 1)
        return FALSE;
    std::string chosen = path.data();
    // As the system's dialog does: a name typed without an extension gets the default one.
    const size_t slash = chosen.rfind('/');
    const std::string base = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    if (!request.defaultExtension.empty() && base.find('.') == std::string::npos)
        chosen += "." + request.defaultExtension;
    request.fileName = chosen;
    request.filterIndex = r.filterIndex;
    return TRUE;
}

UINT CDisplayModuleBackend::TrackPopupMenu(const CMenu& menu, CPoint screenPoint, CWnd*)
{
    const ZunaUiModule* module = IsAvailable() ? Module() : nullptr;
    if (!module)
        return 0;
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
        items.push_back({flags, item.id, texts[i].c_str()});
    }
    return module->popupMenu(items.data(), static_cast<int32_t>(items.size()), screenPoint.x, screenPoint.y);
}

void CDisplayModuleBackend::BeginWaitCursor()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_waitDepth;
    }
    UpdateCursor();
}

void CDisplayModuleBackend::EndWaitCursor()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waitDepth > 0)
            --m_waitDepth;
    }
    UpdateCursor();
}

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
    ECursorShape shape;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shape = m_waitDepth > 0 ? ECursorShape::wait : m_shape;
    }
    module->setCursor(shape == ECursorShape::wait    ? ZUNA_UI_CURSOR_WAIT
                      : shape == ECursorShape::cross ? ZUNA_UI_CURSOR_CROSS
                                                     : ZUNA_UI_CURSOR_ARROW);
}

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
    if (!module->captureDialog(key, pixels.data(), pixels.size(), &width, &height) || width != size.cx ||
        height != size.cy)
        return {};
    image.pixels.assign(pixels.begin(), pixels.end());
    return image;
}
