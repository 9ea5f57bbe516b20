/*
 * Routes dialogs, boxes, menus and cursor changes to one process-wide backend, kept behind a mutex
 * and replaced by SetUiBackend. CurrentUiBackend hands out the installed one or a shared default,
 * and the wait cursor, the cursor shape and CMenu::TrackPopupMenu go through it. The file also
 * holds the filter and file name helpers for file dialogs, the base class's defaults, and the menu
 * model, which checks a backend's pick against its own items before acting on it.
 */
#include "platform/ui/UiBackend.h"

#include <mutex>

#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DisplayModuleBackend.h"
#include "platform/ui/FixedFont.h"

namespace
{
std::mutex& BackendMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IUiBackend>& InstalledBackend()
{
    static std::shared_ptr<IUiBackend> backend;
    return backend;
}
} // namespace

std::vector<std::pair<std::string, std::string>> FileFilterPairs(const std::string& filter)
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
    // "A|*.a||" splits into "A", "*.a", "" and "", so the empty third part ends the pairs. A last
    // name without a pattern is dropped.
    for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

std::string CompletedFileName(const CFileDialogRequest& request, const std::string& chosen, int filterIndex)
{
    const size_t slash = chosen.rfind('/');
    const std::string base = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    // A path ending in a slash, or a last part with a dot anywhere in it, stays as given; dots in
    // directory names don't count.
    if (base.empty() || base.find('.') != std::string::npos)
        return chosen;
    std::string extension = request.defaultExtension;
    const auto pairs = FileFilterPairs(request.filter);
    if (request.filterExtension && filterIndex >= 1 && static_cast<size_t>(filterIndex) <= pairs.size())
    {
        // The pattern's first entry, when it names one extension: "*.csv", not "*.*" or "*".
        const std::string& pattern = pairs[static_cast<size_t>(filterIndex) - 1].second;
        const std::string first = pattern.substr(0, pattern.find(';'));
        // "*.csv;*.txt" is first cut to "*.csv" and gives "csv", so "/tmp/x" becomes "/tmp/x.csv".
        // "*.*" fails the wildcard test and leaves the default extension.
        if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
            extension = first.substr(2);
    }
    return extension.empty() ? chosen : chosen + "." + extension;
}

LONG IUiBackend::TextWidth(const std::string& text)
{
    return FixedFontTextExtent(text).cx;
}

CSize IUiBackend::DialogBaseUnits()
{
    return CSize(dialogBaseUnitX, dialogBaseUnitY);
}

void IUiBackend::HoldFrame(CDialog& dialog, DWORD milliseconds)
{
    if (dialog.IsWindow())
        ShowNow(dialog);
    // The wait runs on the backend's own clock, and takes place even when the dialog has no
    // window.
    Clock().Sleep(milliseconds);
}

void CNoDisplayBackend::PumpEvents(CDialog& dialog, CMessageQueue&)
{
    dialog.EndDialog(IDCANCEL);
}

int CNoDisplayBackend::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    WriteLog(caption + ": " + text);
    return UnattendedMessageBoxAnswer(type);
}

std::shared_ptr<IUiBackend> SetUiBackend(std::shared_ptr<IUiBackend> backend)
{
    std::lock_guard<std::mutex> lock(BackendMutex());
    // The old backend leaves through the return value, so if this was its last reference it is
    // destroyed in the caller, after the lock is released.
    std::shared_ptr<IUiBackend> previous = std::move(InstalledBackend());
    InstalledBackend() = std::move(backend);
    return previous;
}

std::shared_ptr<IUiBackend> CurrentUiBackend()
{
    // The screen where the display module loads and a display opens; it answers as the
    // no-display backend otherwise.
    static const std::shared_ptr<IUiBackend> screen = std::make_shared<CDisplayModuleBackend>();
    std::lock_guard<std::mutex> lock(BackendMutex());
    // The caller gets its own reference, which keeps the backend alive even if another thread
    // replaces it meanwhile.
    return InstalledBackend() ? InstalledBackend() : screen;
}

// Holding the backend sends the end of the wait to the one that saw its beginning, even if another
// is installed in between.
CWaitCursor::CWaitCursor() : m_backend(CurrentUiBackend())
{
    m_backend->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    m_backend->EndWaitCursor();
}

void SetCursorShape(ECursorShape shape)
{
    CurrentUiBackend()->SetCursorShape(shape);
}

void CMenu::AppendMenu(UINT flags, UINT id, const std::string& text, std::shared_ptr<const CIcon> icon)
{
    const bool separator = flags & MF_SEPARATOR;
    // A separator drops its id, text and icon, whatever the caller passed.
    m_items.push_back({flags, separator ? 0 : id, separator ? std::string() : text, nullptr,
                       separator ? nullptr : std::move(icon)});
}

void CMenu::AppendPopup(std::shared_ptr<CMenu> popup, const std::string& text)
{
    m_items.push_back({MF_POPUP, 0, text, std::move(popup), nullptr});
}

CMenu* CMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return nullptr;
    return m_items[static_cast<size_t>(position)].popup.get();
}

void CMenu::CheckMenuItem(UINT id, bool checked)
{
    // Changes each matching item of this level; items inside popups are not reached.
    for (SItem& item : m_items)
        if (item.id == id && !(item.flags & MF_SEPARATOR))
            item.flags = checked ? (item.flags | MF_CHECKED) : (item.flags & ~MF_CHECKED);
}

void CMenu::EnableMenuItem(UINT id, bool enabled)
{
    for (SItem& item : m_items)
        if (item.id == id && !(item.flags & MF_SEPARATOR))
            item.flags = enabled ? (item.flags & ~MF_GRAYED) : (item.flags | MF_GRAYED);
}

UINT CMenu::TrackPopupMenu(UINT flags, CPoint screenPoint, CWnd* owner) const
{
    UINT command = CurrentUiBackend()->TrackPopupMenu(*this, screenPoint, owner);
    bool offered = false;
    // A pick counts only if this level has an enabled item with that id: an answer of 7 while item
    // 7 is grayed becomes 0.
    for (const SItem& item : m_items)
        if (command != 0 && item.id == command && !(item.flags & (MF_SEPARATOR | MF_GRAYED)))
            offered = true;
    if (!offered)
        command = 0;
    if (flags & TPM_RETURNCMD)
        return command;
    // The zero high word marks the command as coming from a menu. The id travels in the low word,
    // so it has to fit 16 bits.
    if (command != 0 && owner)
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return command != 0;
}
