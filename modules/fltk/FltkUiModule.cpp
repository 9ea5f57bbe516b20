// The display module on FLTK 1.3: dialogs, message boxes, file choosers and popup menus for the
// library, which loads this module at run time. Every call holds one lock, so FLTK is used by one
// thread at a time, whichever thread that is; events of a dialog wait in its own queue until the
// thread that runs that dialog fetches them.
//
// Message boxes, file choosers and popup menus run their own loops and hold the lock meanwhile:
// dialogs of other threads wait until they close.
//
// Nothing here may end the host: the module opens the display itself (FLTK's own opening exits
// when there is none), and FLTK's fatal handler and the X I/O error handlers throw to the entry
// point, which marks the display gone and never calls FLTK again.

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Multi_Label.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileChooserSettings.h"
#include "FileChooserWindow.h"
#include "FltkDialog.h"
#include "FltkKeyboard.h"
#include "FltkLabels.h"
#include "FltkMessageBox.h"

namespace
{
struct SDisplayLost
{
};

struct SModuleState
{
    std::mutex mutex;
    bool open = false;
    bool lost = false;
    ZunaUiHost host{};
    int wakePipe[2] = {-1, -1};
    // In the order they were opened (the library's keys grow).
    std::map<uint64_t, std::unique_ptr<CFltkDialog>> dialogs;
    std::map<uint64_t, uint64_t> owners;
    uint32_t cursor = ZUNA_UI_CURSOR_ARROW;
};

SModuleState& State()
{
    static SModuleState* state = new SModuleState; // lives as long as the process: FLTK may call in at exit
    return *state;
}

void Log(const std::string& line)
{
    const SModuleState& s = State();
    if (s.host.log)
        s.host.log(s.host.context, ("display: " + line).c_str());
}

std::string Format(const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

void OnFltkWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log(Format(format, args));
    va_end(args);
}

[[noreturn]] void OnFltkFatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log("fatal: " + Format(format, args));
    va_end(args);
    throw SDisplayLost{};
}

int OnIoError(Display*)
{
    throw SDisplayLost{};
}

void OnIoErrorExit(Display*, void*)
{
    throw SDisplayLost{};
}

// Runs f under the lock unless the display is gone; a lost display answers with failure.
template <class F, class R>
R Guarded(F f, R failure)
{
    SModuleState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open || s.lost)
        return failure;
    try
    {
        return f();
    }
    catch (const SDisplayLost&)
    {
        s.lost = true;
        Log("the display connection is lost; no more windows are shown");
    }
    catch (const std::exception& e)
    {
        Log(std::string("error: ") + e.what());
    }
    return failure;
}

CFltkDialog* FindDialog(uint64_t key)
{
    auto& dialogs = State().dialogs;
    const auto it = dialogs.find(key);
    return it == dialogs.end() ? nullptr : it->second.get();
}

void OnWakePipe(int fd, void*)
{
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0)
    {
    }
}

// The window that new boxes and menus stand over: the dialog shown last.
CFltkDialog* TopDialog()
{
    CFltkDialog* top = nullptr;
    for (auto& [key, dialog] : State().dialogs)
        if (dialog->shown())
            top = dialog.get();
    return top;
}

// ---- the table of functions

int32_t OpenDialog(uint64_t key, uint64_t owner, const ZunaUiDialog* dialog)
{
    if (!dialog)
        return 0;
    return Guarded(
        [&]() -> int32_t {
            auto& dialogs = State().dialogs;
            dialogs.erase(key);
            auto made = std::make_unique<CFltkDialog>(key, *dialog);
            if (CFltkDialog* ownerDialog = FindDialog(owner))
            {
                State().owners[key] = owner;
                ownerDialog->Block(true);
                made->position(ownerDialog->x() + (ownerDialog->w() - made->w()) / 2,
                               ownerDialog->y() + (ownerDialog->h() - made->h()) / 2);
            }
            made->set_non_modal();
            made->SetCursorShape(State().cursor);
            CFltkDialog* shown = made.get();
            dialogs[key] = std::move(made);
            shown->show();
            shown->Sync(*dialog);
            Fl::flush();
            TakeKeyboard(shown);
            return 1;
        },
        int32_t(0));
}

int32_t SyncDialog(uint64_t key, const ZunaUiDialog* dialog)
{
    if (!dialog)
        return 0;
    return Guarded(
        [&]() -> int32_t {
            CFltkDialog* window = FindDialog(key);
            if (!window)
                return 0;
            window->Sync(*dialog);
            return 1;
        },
        int32_t(0));
}

int32_t PumpDialog(uint64_t key, int32_t timeoutMs, ZunaUiEventSink sink, void* context)
{
    return Guarded(
        [&]() -> int32_t {
            CFltkDialog* window = FindDialog(key);
            if (!window)
                return 0;
            std::deque<SQueuedEvent> events = window->TakeEvents();
            if (events.empty())
            {
                Fl::wait(std::max(timeoutMs, 0) / 1000.0);
                events = window->TakeEvents();
            }
            else
                Fl::check();
            for (SQueuedEvent& e : events)
            {
                e.event.text = e.text.c_str();
                if (sink)
                    sink(context, &e.event);
            }
            return 1;
        },
        int32_t(0));
}

void CloseDialog(uint64_t key)
{
    Guarded(
        [&]() -> int {
            auto& dialogs = State().dialogs;
            const auto it = dialogs.find(key);
            if (it == dialogs.end())
                return 0;
            it->second->hide();
            dialogs.erase(it);
            auto& owners = State().owners;
            if (const auto owner = owners.find(key); owner != owners.end())
            {
                CFltkDialog* ownerDialog = FindDialog(owner->second);
                owners.erase(owner);
                Unblock(ownerDialog);
            }
            Fl::flush();
            return 1;
        },
        0);
}

int32_t CaptureDialog(uint64_t key, uint32_t* pixels, size_t pixelCount, int32_t* width, int32_t* height)
{
    return Guarded(
        [&]() -> int32_t {
            CFltkDialog* window = FindDialog(key);
            if (!window || !window->shown() || !pixels)
                return 0;
            Fl::flush();
            const int w = window->w(), h = window->h();
            if (static_cast<size_t>(w) * static_cast<size_t>(h) > pixelCount)
                return 0;
            window->make_current();
            std::unique_ptr<uchar[]> rgb(fl_read_image(nullptr, 0, 0, w, h));
            if (!rgb)
                return 0;
            for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i)
                pixels[i] = rgb[i * 3] | static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 |
                            static_cast<uint32_t>(rgb[i * 3 + 2]) << 16;
            if (width)
                *width = w;
            if (height)
                *height = h;
            return 1;
        },
        int32_t(0));
}

void WakeUp()
{
    const int fd = State().wakePipe[1];
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1); // a full pipe wakes up all the same
    }
}

void SetCursor(uint32_t cursor)
{
    Guarded(
        [&]() -> int {
            State().cursor = cursor;
            for (auto& [key, dialog] : State().dialogs)
                dialog->SetCursorShape(cursor);
            Fl::flush();
            return 1;
        },
        0);
}

// ---- message boxes

int32_t MessageBox(uint64_t owner, const char* text, const char* caption, uint32_t type, const char* const* words)
{
    return Guarded(
        [&]() -> int32_t { return RunMessageBox(text, caption, type, words, FindDialog(owner), TopDialog()); },
        int32_t(0));
}

// ---- file dialogs

int32_t FileDialog(ZunaUiFileRequest* request)
{
    if (!request || !request->path || request->pathSize == 0)
        return 0;
    return Guarded(
        [&]() -> int32_t {
            char folder[4096] = "";
            const std::string current = getcwd(folder, sizeof folder) ? std::string(folder) + "/" : std::string();
            const bool confirms = !request->open && request->overwritePrompt;
            ZunaUiFileRequest shown = *request;
            std::string offered = request->fileName ? request->fileName : "";
            for (;;)
            {
                shown.fileName = offered.c_str();
                Fl_Native_File_Chooser chooser(request->open ? Fl_Native_File_Chooser::BROWSE_FILE
                                                             : Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
                const SChooserSettings settings = ChooserSettings(shown, current);
                chooser.title(settings.title.c_str());
                if (!settings.directory.empty())
                    chooser.directory(settings.directory.c_str());
                if (!settings.presetFile.empty())
                    chooser.preset_file(settings.presetFile.c_str());
                if (!settings.filter.empty())
                {
                    chooser.filter(settings.filter.c_str());
                    chooser.filter_value(settings.filterValue);
                }
                if (confirms)
                    chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
                int answer = 0;
                {
                    CChooserWatch watch(settings.title, &TakeKeyboard);
                    answer = chooser.show();
                }
                // Off the screen at once, not at the next call into the module, and the keyboard
                // back to the dialog the chooser stood over.
                Fl::flush();
                TakeKeyboard(TopDialog());
                const std::string path = chooser.filename() ? chooser.filename() : "";
                const int32_t filterIndex = request->filterCount > 0 ? chooser.filter_value() + 1 : shown.filterIndex;
                // FLTK's own chooser (where GTK's cannot be loaded, as beside the 32-bit library)
                // ends as cancelled when the user declines to replace the file, and only then does
                // a cancelled chooser still name a file: it comes back with that name, as GTK's
                // goes back to its chooser.
                struct stat info{};
                if (answer == 1 && confirms && !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                {
                    offered = path;
                    shown.filterIndex = filterIndex;
                    continue;
                }
                if (answer != 0 || path.empty() || path.size() >= request->pathSize)
                    return 0;
                std::memcpy(request->path, path.c_str(), path.size() + 1);
                request->filterIndex = filterIndex;
                return 1;
            }
        },
        int32_t(-1));
}

// ---- popup menus

uint32_t PopupMenu(const ZunaUiMenuItem* items, int32_t count, int32_t x, int32_t y)
{
    if (!items || count <= 0)
        return 0;
    return Guarded(
        [&]() -> uint32_t {
            std::vector<std::string> labels;
            std::deque<std::vector<unsigned char>> iconBytes;
            std::vector<std::unique_ptr<Fl_RGB_Image>> icons;
            std::vector<uint32_t> commands;
            std::vector<int> flags;
            std::vector<int> shortcuts;
            for (int32_t i = 0; i < count; ++i)
            {
                const ZunaUiMenuItem& item = items[i];
                if (item.flags & ZUNA_UI_MENU_SEPARATOR)
                {
                    // FLTK draws a separator as a line below the item before it.
                    if (!flags.empty())
                        flags.back() |= FL_MENU_DIVIDER;
                    continue;
                }
                // "Text\tF1": the accelerator shows as the item's shortcut (function keys only).
                std::string text = item.text ? item.text : "";
                const size_t tab = text.find('\t');
                int shortcut = 0;
                if (tab != std::string::npos)
                {
                    const std::string key = text.substr(tab + 1);
                    const auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(key[i])) != 0; };
                    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && digit(1) && (key.size() == 2 || digit(2)))
                        shortcut = FL_F + std::atoi(key.c_str() + 1);
                    text.erase(tab);
                }
                labels.push_back(LabelText(text.c_str()));
                icons.push_back(IconImage(item.icon, iconBytes.emplace_back()));
                shortcuts.push_back(shortcut);
                commands.push_back(item.command);
                int f = 0;
                if (item.flags & ZUNA_UI_MENU_CHECKED)
                    f |= FL_MENU_TOGGLE | FL_MENU_VALUE;
                if (item.flags & ZUNA_UI_MENU_GRAYED)
                    f |= FL_MENU_INACTIVE;
                flags.push_back(f);
            }
            if (labels.empty())
                return 0;
            flags.back() &= ~FL_MENU_DIVIDER;
            std::vector<Fl_Menu_Item> menu(labels.size() + 1, Fl_Menu_Item{});
            // An item with an icon shows it before its text.
            std::vector<Fl_Multi_Label> iconLabels(labels.size());
            std::vector<std::string> spaced(labels.size());
            for (size_t i = 0; i < labels.size(); ++i)
            {
                menu[i].text = labels[i].c_str();
                if (icons[i])
                {
                    // Giving an image to an item makes FLTK draw image labels at all.
                    Fl_Menu_Item registering{};
                    icons[i]->label(&registering);
                    spaced[i] = " " + labels[i];
                    iconLabels[i].labela = reinterpret_cast<const char*>(icons[i].get());
                    iconLabels[i].typea = _FL_IMAGE_LABEL;
                    iconLabels[i].labelb = spaced[i].c_str();
                    iconLabels[i].typeb = FL_NORMAL_LABEL;
                    iconLabels[i].label(&menu[i]);
                }
                menu[i].flags = flags[i];
                menu[i].shortcut_ = shortcuts[i];
                menu[i].user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
            }
            // popup() places the menu relative to the window of the last event.
            const int originX = Fl::event_x_root() - Fl::event_x(), originY = Fl::event_y_root() - Fl::event_y();
            const Fl_Menu_Item* picked = menu[0].popup(x - originX, y - originY);
            if (!picked || !picked->activevisible())
                return 0;
            return commands[reinterpret_cast<uintptr_t>(picked->user_data_)];
        },
        uint32_t(0));
}

// ---- measures

int32_t DialogFont(int32_t* averageWidth, int32_t* height)
{
    return Guarded(
        [&]() -> int32_t {
            int w = 0, h = 0;
            DialogFontMeasures(w, h);
            if (averageWidth)
                *averageWidth = w;
            if (height)
                *height = h;
            return 1;
        },
        int32_t(0));
}

int32_t MeasureLabel(uint32_t kind, const char* text, int32_t height)
{
    return Guarded([&]() -> int32_t { return LabelWidth(kind, text, height); }, int32_t(0));
}

const ZunaUiModule moduleTable = {ZUNA_UI_MODULE_VERSION, OpenDialog, SyncDialog, PumpDialog, CloseDialog,
                                  CaptureDialog,          WakeUp,     MessageBox, FileDialog, PopupMenu,
                                  SetCursor,              DialogFont, MeasureLabel};

void CopyError(char* error, size_t errorSize, const std::string& text)
{
    if (!error || errorSize == 0)
        return;
    const size_t n = std::min(text.size(), errorSize - 1);
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
}
} // namespace

extern "C" __attribute__((visibility("default"))) const ZunaUiModule* ZunaUiModuleOpen(uint32_t version,
                                                                                       const ZunaUiHost* host,
                                                                                       char* error, size_t errorSize)
{
    SModuleState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (version != ZUNA_UI_MODULE_VERSION)
    {
        CopyError(error, errorSize, "display module interface " + std::to_string(ZUNA_UI_MODULE_VERSION) +
                                        ", the library asks for " + std::to_string(version));
        return nullptr;
    }
    if (s.lost)
    {
        CopyError(error, errorSize, "the display connection was lost");
        return nullptr;
    }
    if (host)
        s.host = *host;
    if (s.open)
        return &moduleTable;

    // FLTK's own opening ends the process when there is no display: open it first.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        const char* name = XDisplayName(nullptr);
        CopyError(error, errorSize, std::string("cannot open display \"") + (name ? name : "") + "\"");
        return nullptr;
    }
    Fl::fatal = OnFltkFatal;
    Fl::error = OnFltkWarning;
    Fl::warning = OnFltkWarning;
    try
    {
        fl_open_display(display);
        // After FLTK's opening, which installs handlers of its own that end the process.
        XSetIOErrorHandler(OnIoError);
        XSetIOErrorExitHandler(display, OnIoErrorExit, nullptr);
        Fl::scheme("gtk+");
        FL_NORMAL_SIZE = 12;
        Fl::event_dispatch(DispatchEvent);
        if (pipe2(s.wakePipe, O_CLOEXEC | O_NONBLOCK) == 0)
            Fl::add_fd(s.wakePipe[0], FL_READ, OnWakePipe);
    }
    catch (const SDisplayLost&)
    {
        s.lost = true;
        CopyError(error, errorSize, "the display connection failed while opening");
        return nullptr;
    }
    s.open = true;
    return &moduleTable;
}
