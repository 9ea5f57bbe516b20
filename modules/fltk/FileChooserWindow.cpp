#include "FileChooserWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "FileChooserSettings.h"

namespace
{
struct SGList
{
    void* data;
    SGList* next;
    SGList* prev;
};

// What the watch calls of GTK 2 and its GLib, in the library that FLTK loaded for its chooser.
#define ZUNA_GTK_ENTRY_POINTS(X)                                                                   \
    X(unsigned, g_timeout_add, (unsigned interval, int (*function)(void*), void* data))            \
    X(int, g_source_remove, (unsigned source))                                                     \
    X(SGList*, gtk_window_list_toplevels, ())                                                      \
    X(void, g_list_free, (SGList * list))                                                          \
    X(const char*, gtk_window_get_title, (void* window))                                           \
    X(int, gtk_widget_get_mapped, (void* widget))                                                  \
    X(void*, gtk_window_get_transient_for, (void* window))                                         \
    X(void, gtk_window_get_size, (void* window, int* width, int* height))                         \
    X(void, gtk_window_get_position, (void* window, int* x, int* y))                              \
    X(void, gtk_window_resize, (void* window, int width, int height))                             \
    X(void, gtk_window_move, (void* window, int x, int y))                                        \
    X(void, gtk_window_present_with_time, (void* window, uint32_t timestamp))                       \
    X(void*, gtk_widget_get_window, (void* widget))                                                \
    X(uint32_t, gdk_x11_get_server_time, (void* window))                                           \
    X(unsigned long, gdk_x11_drawable_get_xid, (void* drawable))

// The soname FLTK 1.3 loads GTK 2 by.
constexpr const char* k_GtkLibrary = "libgtk-x11-2.0.so.0";

struct SPlace
{
    int x, y, width, height;
    bool operator==(const SPlace&) const = default;
};

// The place within the work area of the screen that the window stands on: no larger than that
// area, and moved into it where it reaches out.
SPlace WithinWorkArea(SPlace place)
{
    int x = 0, y = 0, width = 0, height = 0;
    Fl::screen_work_area(x, y, width, height, place.x + place.width / 2, place.y + place.height / 2);
    if (width <= 0 || height <= 0)
        return place;
    place.width = std::min(place.width, width);
    place.height = std::min(place.height, height);
    place.x = std::clamp(place.x, x, x + width - place.width);
    place.y = std::clamp(place.y, y, y + height - place.height);
    return place;
}

Fl_Input* FindFileInput(Fl_Group& group)
{
    for (int i = 0; i < group.children(); ++i)
    {
        Fl_Widget* child = group.child(i);
        if (auto* input = dynamic_cast<Fl_File_Input*>(child))
            return input;
        if (Fl_Group* inner = child->as_group())
            if (Fl_Input* input = FindFileInput(*inner))
                return input;
    }
    return nullptr;
}
} // namespace

struct CChooserWatch::SGtk
{
    void* library = nullptr;
#define ZUNA_GTK_POINTER(result, name, arguments) result(*name) arguments = nullptr;
    ZUNA_GTK_ENTRY_POINTS(ZUNA_GTK_POINTER)
#undef ZUNA_GTK_POINTER

    bool Resolve()
    {
        bool all = true;
#define ZUNA_GTK_RESOLVE(result, name, arguments)                                                  \
    name = reinterpret_cast<result(*) arguments>(dlsym(library, #name));                          \
    all = all && name != nullptr;
        ZUNA_GTK_ENTRY_POINTS(ZUNA_GTK_RESOLVE)
#undef ZUNA_GTK_RESOLVE
        return all;
    }
};

CChooserWatch::CChooserWatch(std::string title, void (*takeKeyboard)(Fl_Window*))
    : m_title(std::move(title)), m_takeKeyboard(takeKeyboard)
{
    Fl::add_timeout(0.0, &CChooserWatch::OnFltkRound, this);
    // GTK is there only when FLTK loaded it for the chooser; its loop runs GLib's timers.
    if (void* library = dlopen(k_GtkLibrary, RTLD_LAZY | RTLD_NOLOAD))
    {
        m_gtk = new SGtk;
        m_gtk->library = library;
        if (m_gtk->Resolve())
            m_gtkSource = m_gtk->g_timeout_add(50, &CChooserWatch::OnGtkRound, this);
    }
}

CChooserWatch::~CChooserWatch()
{
    Fl::remove_timeout(&CChooserWatch::OnFltkRound, this);
    // The chooser outlives the watch: its field gets its own handling back.
    if (m_name)
        m_name->callback(m_nameCallback, m_nameData);
    if (m_gtk)
    {
        if (m_gtkSource)
            m_gtk->g_source_remove(m_gtkSource);
        dlclose(m_gtk->library);
        delete m_gtk;
    }
}

// FLTK's own chooser: its window is shown before the chooser's loop first waits, and FLTK runs
// its timers before it hands on any event, so the name field is looked after before the first key.
// The watch goes on while the chooser runs: the keyboard goes to the window in front whenever
// another comes there, the chooser or FLTK's question whether to replace a file (asked after the
// chooser closed).
void CChooserWatch::OnFltkRound(void* self)
{
    auto* watch = static_cast<CChooserWatch*>(self);
    for (Fl_Window* window = Fl::first_window(); window && !watch->m_fltkWindow; window = Fl::next_window(window))
    {
        Fl_Input* name = window->label() && watch->m_title == window->label() ? FindFileInput(*window) : nullptr;
        if (!name)
            continue;
        // FLTK's chooser window carries its chooser as its user data.
        watch->m_fltkWindow = window;
        watch->m_fltkChooser = window->user_data();
        watch->m_name = name;
        watch->m_nameCallback = name->callback();
        watch->m_nameData = name->user_data();
        name->callback(&CChooserWatch::OnNameChanged, watch);
        const SPlace place{window->x(), window->y(), window->w(), window->h()};
        if (const SPlace fitted = WithinWorkArea(place); !(fitted == place))
            window->resize(fitted.x, fitted.y, fitted.width, fitted.height);
    }
    Fl_Window* const modal = Fl::modal();
    Fl_Window* const chooser = watch->m_fltkWindow;
    Fl_Window* const front = modal && modal->shown() ? modal : chooser && chooser->shown() ? chooser : nullptr;
    if (front && front != watch->m_fltkKeyboardAt && watch->m_takeKeyboard)
        watch->m_takeKeyboard(front);
    watch->m_fltkKeyboardAt = front;
    Fl::repeat_timeout(0.05, &CChooserWatch::OnFltkRound, self);
}

// FLTK's chooser makes a name that is no path absolute against the process's current folder,
// not the folder it shows, and selects the whole text with the cursor at its start: each key typed
// into the emptied field came out as "<folder>/<key>" before what was typed already. The chooser's
// own folder goes in front first, the cursor staying after what was typed. A whole path typed
// there stays as typed where the chooser's handling of it would write the field anew (see
// TypedPathLost); the chooser's list goes on following the folders it names.
void CChooserWatch::OnNameChanged(Fl_Widget* widget, void* self)
{
    auto* watch = static_cast<CChooserWatch*>(self);
    auto* input = static_cast<Fl_Input*>(widget);
    const char* folder = static_cast<Fl_File_Chooser*>(watch->m_fltkChooser)->directory();
    const SChooserName name = NameInFolder(input->value() ? input->value() : "", folder ? folder : "");
    if (name.moved > 0)
    {
        const int position = input->position();
        const int mark = input->mark();
        input->value(name.text.c_str());
        input->position(position + name.moved, mark + name.moved);
    }
    const std::string typed = input->value() ? input->value() : "";
    const int position = input->position();
    const int mark = input->mark();
    if (watch->m_nameCallback)
        watch->m_nameCallback(widget, watch->m_nameData);
    if (TypedPathLost(typed, input->value() ? input->value() : ""))
    {
        input->value(typed.c_str());
        input->position(position, mark);
    }
}

// GTK's chooser, run by FLTK in GTK's loop, which runs this timer while the chooser runs: once its
// window is mapped, and whenever a window of its own (its question whether to replace a file)
// opens over it or closes again.
int CChooserWatch::OnGtkRound(void* self)
{
    auto* watch = static_cast<CChooserWatch*>(self);
    const SGtk& gtk = *watch->m_gtk;
    SGList* windows = gtk.gtk_window_list_toplevels();
    void* chooser = nullptr;
    for (SGList* item = windows; item && !chooser; item = item->next)
    {
        const char* title = gtk.gtk_window_get_title(item->data);
        if (title && watch->m_title == title && gtk.gtk_widget_get_mapped(item->data))
            chooser = item->data;
    }
    // The window in front: a window of the chooser's own over it (its question), else the chooser.
    void* front = chooser;
    for (SGList* item = windows; item && chooser; item = item->next)
        if (item->data != chooser && gtk.gtk_widget_get_mapped(item->data) &&
            gtk.gtk_window_get_transient_for(item->data) == chooser)
            front = item->data;
    gtk.g_list_free(windows);
    if (!chooser)
        return 1;
    if (!watch->m_gtkFitted)
    {
        SPlace place{};
        gtk.gtk_window_get_position(chooser, &place.x, &place.y);
        gtk.gtk_window_get_size(chooser, &place.width, &place.height);
        const SPlace fitted = WithinWorkArea(place);
        // GTK carries a resize out at its next idle, after this round: the keyboard comes once the
        // window stands within the screen, so that what the user types into does not move, and
        // after a few rounds anyway where it cannot be made to fit (a chooser of a minimum size
        // larger than the screen).
        constexpr int kFitRounds = 20;
        if (!(fitted == place) && watch->m_gtkFitRounds++ < kFitRounds)
        {
            if (fitted.width != place.width || fitted.height != place.height)
                gtk.gtk_window_resize(chooser, fitted.width, fitted.height);
            if (fitted.x != place.x || fitted.y != place.y)
                gtk.gtk_window_move(chooser, fitted.x, fitted.y);
            return 1;
        }
        watch->m_gtkFitted = true;
    }
    void* frontWindow = gtk.gtk_widget_get_window(front);
    const unsigned long frontId = frontWindow ? gtk.gdk_x11_drawable_get_xid(frontWindow) : 0;
    if (frontId == 0 || frontId == watch->m_gtkKeyboardAt)
        return 1;
    // Raises it and gives it the keyboard, as the module's own windows get it: asked of the window
    // manager where there is one, else set on the server. With the server's time now: GTK would
    // ask with the time of the last event it had, maybe an earlier chooser's, and the server
    // ignores a request older than the last change of the keyboard focus, which the module makes
    // whenever a chooser closes.
    gtk.gtk_window_present_with_time(front, gtk.gdk_x11_get_server_time(frontWindow));
    watch->m_gtkKeyboardAt = frontId;
    return 1;
}
