#include "platform/ui/ScreenReading.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#ifdef ZUNA_SCREEN_FLTK
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include "platform/CodePage.h"
#include "platform/ui/ScreenX11.h"
#endif

namespace screen_test
{
#ifdef ZUNA_SCREEN_FLTK
void SendLeftButton(Display* display, Window window, CPoint at, CPoint onScreen, bool press)
{
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = at.x;
    e.xbutton.y = at.y;
    e.xbutton.x_root = onScreen.x;
    e.xbutton.y_root = onScreen.y;
    e.xbutton.state = press ? 0 : Button1Mask;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
}

void SendKey(Display* display, Window window, unsigned long keysym, unsigned modifiers)
{
    for (const int type : {KeyPress, KeyRelease})
    {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = display;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.time = CurrentTime;
        e.xkey.state = modifiers;
        e.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
        e.xkey.same_screen = True;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
}

namespace
{
void SendSteps(Display* display, const SWindowInput& input)
{
    for (const SWindowInput::SStep& step : input.steps)
        if (step.key)
            SendKey(display, input.window, step.keysym, step.modifiers);
        else if (step.close)
            CloseAsItsCloseBoxWould(display, input.window);
        else
            SendLeftButton(display, input.window, step.at, CPoint(input.origin.x + step.at.x, input.origin.y + step.at.y),
                           step.press);
    XFlush(display);
}

// A look's own thread, waited for once: by its result or by its end.
void Join(std::thread& thread)
{
    if (thread.joinable())
        thread.join();
}

// The window that shows the dialog: the one with its caption at its place.
Fl_Window* ShownWindow(const CDialog& dialog)
{
    const std::string caption = AnsiToUtf8(const_cast<CDialog&>(dialog).GetWindowText());
    const CRect at = dialog.GetWindowRect();
    Fl_Window* byCaption = nullptr;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->label() && caption == w->label())
        {
            if (w->x() == at.left && w->y() == at.top)
                return w;
            byCaption = w;
        }
    return byCaption;
}

Fl_Widget* ShownWidget(const CDialog& dialog, int id)
{
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
        if (static_cast<int>(children[i]->GetDlgCtrlID()) == id)
            return window->child(static_cast<int>(i));
    return nullptr;
}

// A label as FLTK draws it with shortcuts shown: "&x" as x, "&&" as &, "@@" as @.
std::string DrawnLabel(const char* label)
{
    std::string drawn;
    for (const char* p = label ? label : ""; *p; ++p)
    {
        if ((*p == '&' || *p == '@') && p[1] == *p)
            ++p;
        else if (*p == '&')
            continue;
        drawn += *p;
    }
    return drawn;
}

// The item a drop-down list shows and the room FLTK 1.3 gives it: inside the field's frame
// (a down box, an up box under a scheme), left of the arrow button (20 pixels wide under the
// gtk+ and gleam schemes, else as wide as the field is high up to 20), 3 pixels in from either
// side, in the list's text font.
SLabelRoom ChoiceRoom(const Fl_Choice& choice, int id)
{
    SLabelRoom room;
    room.id = id;
    room.widget = &choice;
    room.label = DrawnLabel(choice.mvalue()->label());
    const Fl_Boxtype frame = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
    const int inner = choice.h() - Fl::box_dh(frame);
    const int arrow = Fl::is_scheme("gtk+") || Fl::is_scheme("gleam") ? 20 : std::min(inner, 20);
    room.roomWidth = choice.w() - 2 * Fl::box_dx(frame) - arrow - 2 * 3;
    room.roomHeight = inner - 2;
    fl_font(choice.textfont(), choice.textsize());
    int width = 0, height = 0;
    fl_measure(room.label.c_str(), width, height, 0);
    room.textWidth = width;
    room.textHeight = height;
    return room;
}
} // namespace

std::vector<SLabelRoom> LabelRooms(const CDialog& dialog)
{
    std::vector<SLabelRoom> rooms;
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
    {
        Fl_Widget* w = window->child(static_cast<int>(i));
        if (auto* choice = dynamic_cast<Fl_Choice*>(w))
        {
            if (choice->visible() && choice->mvalue() && choice->mvalue()->label())
                rooms.push_back(ChoiceRoom(*choice, static_cast<int>(children[i]->GetDlgCtrlID())));
            continue;
        }
        if (!w->visible() || !w->label() || !*w->label())
            continue;
        SLabelRoom room;
        room.id = static_cast<int>(children[i]->GetDlgCtrlID());
        room.widget = w;
        room.label = DrawnLabel(w->label());
        // Where FLTK 1.3 draws each widget's label: a box aligned left 3 pixels in from both
        // sides, a check box or radio button right of its mark (as wide as the label is high,
        // with 2 pixels on either side), a push button inside its frame, the default button
        // left of its return arrow (up to a third of its width), the group frame's caption 8
        // pixels in from both sides.
        int roomX = Fl::box_dx(w->box());
        int roomRight = Fl::box_dw(w->box()) - Fl::box_dx(w->box());
        bool wraps = false;
        if (dynamic_cast<CStatic*>(children[i]))
        {
            wraps = true;
            if (w->w() > 11 && (w->align() & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT)))
            {
                roomX += 3;
                roomRight += 3;
            }
        }
        else if (auto* button = dynamic_cast<CButton*>(children[i]))
            switch (button->GetKind())
            {
            case EButtonKind::checkBox:
            case EButtonKind::radio:
                roomX = Fl::box_dx(w->box()) + 2 + w->labelsize() + 2;
                roomRight = Fl::box_dx(w->box());
                break;
            case EButtonKind::groupBox: roomX = roomRight = 8; break;
            case EButtonKind::defaultPush:
                roomX = 0;
                roomRight = std::min(w->h(), w->w() / 3) - 4;
                break;
            case EButtonKind::push: break;
            }
        else
            continue;
        room.roomWidth = w->w() - roomX - roomRight;
        room.roomHeight = w->h() - Fl::box_dh(w->box());
        fl_font(w->labelfont(), w->labelsize());
        int width = wraps ? room.roomWidth : 0, height = 0;
        fl_measure(room.label.c_str(), width, height, 0);
        room.textWidth = width;
        room.textHeight = height;
        rooms.push_back(room);
    }
    return rooms;
}

std::vector<std::string> CutLabels(const CDialog& dialog)
{
    std::vector<std::string> cut;
    const std::string caption = const_cast<CDialog&>(dialog).GetWindowText();
    for (const SLabelRoom& r : LabelRooms(dialog))
        if (!r.Fits())
            cut.push_back(caption + ": " + std::to_string(r.id) + " \"" + r.label + "\" needs " +
                          std::to_string(r.textWidth) + " x " + std::to_string(r.textHeight) + ", has " +
                          std::to_string(r.roomWidth) + " x " + std::to_string(r.roomHeight));
    return cut;
}

std::vector<std::string> OverlappingControls(const CDialog& dialog)
{
    std::vector<std::pair<int, CRect>> shown;
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    std::vector<SLabelRoom> labels = LabelRooms(dialog);
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
    {
        const auto* button = dynamic_cast<CButton*>(children[i]);
        Fl_Widget* w = window->child(static_cast<int>(i));
        if (!w->visible() || (button && button->GetKind() == EButtonKind::groupBox))
            continue;
        CRect r(w->x(), w->y(), w->x() + w->w(), w->y() + w->h());
        if (dynamic_cast<CStatic*>(children[i]))
        {
            const auto label = std::find_if(labels.begin(), labels.end(), [&](const SLabelRoom& l) {
                return l.id == static_cast<int>(children[i]->GetDlgCtrlID()) && l.widget == w;
            });
            if (label == labels.end())
                continue;
            r.right = std::min<LONG>(r.right, r.left + (w->w() - label->roomWidth) + label->textWidth);
            r.bottom = std::min<LONG>(r.bottom, r.top + label->textHeight);
        }
        shown.emplace_back(static_cast<int>(children[i]->GetDlgCtrlID()), r);
    }
    std::vector<std::string> faults;
    const std::string caption = const_cast<CDialog&>(dialog).GetWindowText();
    const CRect client(0, 0, window ? window->w() : 0, window ? window->h() : 0);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const CRect& a = shown[i].second;
        if (a.Intersect(client) != a)
            faults.push_back(caption + ": " + std::to_string(shown[i].first) + " leaves the window");
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (!a.Intersect(shown[j].second).IsRectEmpty())
                faults.push_back(caption + ": " + std::to_string(shown[i].first) + " and " +
                                 std::to_string(shown[j].first) + " overlap");
    }
    return faults;
}

std::string ShownChoiceText(const CDialog& dialog, int id)
{
    auto* choice = dynamic_cast<Fl_Choice*>(ShownWidget(dialog, id));
    if (!choice || !choice->mvalue() || !choice->mvalue()->label())
        return {};
    return Utf8ToAnsi(DrawnLabel(choice->mvalue()->label()));
}

void RedrawWhole(const CDialog& dialog)
{
    if (Fl_Window* window = ShownWindow(dialog))
    {
        window->redraw();
        Fl::flush();
    }
}

void SendMouseButton(const CDialog& dialog, CPoint at, bool press)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return;
    SendLeftButton(fl_display, fl_xid(window), at, CPoint(window->x() + at.x, window->y() + at.y), press);
    XFlush(fl_display);
}

SWindowInput InputTo(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return {};
    SWindowInput input;
    input.window = fl_xid(window);
    input.origin = CPoint(window->x(), window->y());
    return input;
}

void Send(const SWindowInput& input)
{
    if (input.window)
        SendSteps(fl_display, input);
}

bool HasKeyboard(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    return window && fl_xid(window) && focus == fl_xid(window);
}

void TypeKey(unsigned long keysym, unsigned modifiers)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return;
    SendKey(fl_display, focus, keysym, modifiers);
    XFlush(fl_display);
}

void ResizeFromOutside(const CDialog& dialog, CSize client)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return;
    XResizeWindow(fl_display, fl_xid(window), static_cast<unsigned>(client.cx), static_cast<unsigned>(client.cy));
    XFlush(fl_display);
}

CSize ServerWindowSize(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    XWindowAttributes attributes{};
    if (!window || !fl_xid(window) || !XGetWindowAttributes(fl_display, fl_xid(window), &attributes))
        return CSize();
    return CSize(attributes.width, attributes.height);
}

bool IsPressed(const CDialog& dialog, int id)
{
    Fl_Widget* w = ShownWidget(dialog, id);
    return w && Fl::pushed() == w;
}

SScrollBars ShownScrollBars(const CDialog& dialog, int id)
{
    SScrollBars bars;
    Fl_Group* group = ShownWidget(dialog, id) ? ShownWidget(dialog, id)->as_group() : nullptr;
    for (int i = 0; group && i < group->children(); ++i)
        if (auto* bar = dynamic_cast<Fl_Scrollbar*>(group->child(i)); bar && bar->visible())
            (bar->type() == FL_HORIZONTAL ? bars.horizontal : bars.vertical) = true;
    return bars;
}

namespace
{
int Brightness(COLORREF c)
{
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

// Where the word's strokes are as FLTK draws it in black on white: its rows of pixels, 'x' for
// a pixel covered mostly, ' ' for one left white, '?' for one in between.
std::vector<std::string> WordStrokes(const std::string& word, Fl_Font font, Fl_Fontsize size)
{
    fl_font(font, size);
    const int w = static_cast<int>(fl_width(word.c_str())) + 4;
    const int h = fl_height() + 4;
    Fl_Offscreen offscreen = fl_create_offscreen(w, h);
    fl_begin_offscreen(offscreen);
    fl_color(FL_WHITE);
    fl_rectf(0, 0, w, h);
    fl_font(font, size);
    fl_color(FL_BLACK);
    fl_draw(word.c_str(), 2, 2 + fl_height() - fl_descent());
    std::unique_ptr<uchar[]> rgb(fl_read_image(nullptr, 0, 0, w, h));
    fl_end_offscreen();
    fl_delete_offscreen(offscreen);
    std::vector<std::string> rows;
    for (int y = 0; rgb && y < h; ++y)
    {
        std::string row;
        for (int x = 0; x < w; ++x)
        {
            const uchar* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const int value = (p[0] + p[1] + p[2]) / 3;
            row += value < 64 ? 'x' : value == 255 ? ' ' : '?';
        }
        rows.push_back(row);
    }
    // Only the rows that hold strokes count.
    while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos)
        rows.pop_back();
    while (!rows.empty() && rows.front().find_first_not_of(' ') == std::string::npos)
        rows.erase(rows.begin());
    return rows;
}

bool ShowsStrokes(const CRasterImage& screen, CRect area, const std::vector<std::string>& strokes)
{
    if (strokes.empty())
        return false;
    const int h = static_cast<int>(strokes.size());
    const int w = static_cast<int>(strokes[0].size());
    area.right = std::min<LONG>(area.right, screen.width);
    area.bottom = std::min<LONG>(area.bottom, screen.height);
    for (int top = std::max<LONG>(area.top, 0); top + h <= area.bottom; ++top)
        for (int left = std::max<LONG>(area.left, 0); left + w <= area.right; ++left)
        {
            bool same = true;
            for (int y = 0; same && y < h; ++y)
                for (int x = 0; same && x < w; ++x)
                {
                    const char stroke = strokes[static_cast<size_t>(y)][static_cast<size_t>(x)];
                    const int value = Brightness(screen.Pixel(left + x, top + y));
                    same = stroke == '?' || (stroke == 'x' ? value < 150 : value > 190);
                }
            if (same)
                return true;
        }
    return false;
}
} // namespace

std::vector<std::string> WordsNotShown(const CRasterImage& screen, CRect area, const CDialog& dialog, int id,
                                       const std::vector<std::pair<std::string, bool>>& words)
{
    std::vector<std::string> missing;
    const auto* view = dynamic_cast<Fl_Help_View*>(ShownWidget(dialog, id));
    for (const auto& [word, bold] : words)
        if (!view ||
            !ShowsStrokes(screen, area, WordStrokes(word, view->textfont() | (bold ? FL_BOLD : 0), view->textsize())))
            missing.push_back(word);
    return missing;
}

int ScrollAcross(const CDialog& dialog, int id, int pixels)
{
    auto* view = dynamic_cast<Fl_Help_View*>(ShownWidget(dialog, id));
    if (!view)
        return 0;
    view->leftline(view->leftline() + pixels);
    return view->leftline();
}

CSize WindowIconSize(const CDialog& dialog)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    CSize size;
    if (XGetWindowProperty(fl_display, fl_xid(window), XInternAtom(fl_display, "_NET_WM_ICON", False), 0, 2, False,
                           XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
        data && format == 32 && count == 2)
    {
        const auto* values = reinterpret_cast<const long*>(data);
        size = CSize(static_cast<LONG>(values[0]), static_cast<LONG>(values[1]));
    }
    if (data)
        XFree(data);
    return size;
}

namespace
{
// A window listed a moment ago may be gone when it is asked about (a box just closed): the
// watchers' questions about it then fail quietly, as a look at nothing. Every other error goes
// to the handler that was there before.
XErrorHandler s_earlierErrorHandler = nullptr;
int IgnoreVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return s_earlierErrorHandler ? s_earlierErrorHandler(display, error) : 0;
}
} // namespace

void IgnoreVanishedWindowsFromNowOn()
{
    static std::once_flag installed;
    std::call_once(installed, [] { s_earlierErrorHandler = XSetErrorHandler(IgnoreVanishedWindows); });
}

std::vector<std::pair<Window, std::string>> TopLevelWindows(Display* display)
{
    IgnoreVanishedWindowsFromNowOn();
    std::vector<std::pair<Window, std::string>> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name)
        {
            found.emplace_back(children[i], name);
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

void CloseAsItsCloseBoxWould(Display* display, Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

namespace
{
// The viewable windows that no window manager places (override-redirect), with their place. A
// popup the watcher found closes when its pick is made, maybe before the watcher's last event.
std::vector<std::pair<Window, CRect>> Popups(Display* display)
{
    IgnoreVanishedWindowsFromNowOn();
    std::vector<std::pair<Window, CRect>> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
            found.emplace_back(children[i], CRect(a.x, a.y, a.x + a.width, a.y + a.height));
    }
    if (children)
        XFree(children);
    return found;
}
} // namespace

struct CPopupWatch::SState
{
    std::thread thread;
    std::atomic<bool> stopped{false};
    SPopupSeen seen;
};

CPopupWatch::CPopupWatch(std::vector<unsigned long> keys, std::optional<CPoint> click)
    : m_state(std::make_unique<SState>())
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    std::vector<Window> before;
    for (const auto& [window, rect] : Popups(display))
        before.push_back(window);
    m_state->thread = std::thread([this, display, before, keys, click] {
        SPopupSeen& seen = m_state->seen;
        seen.screen = CSize(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
        Window popup = 0;
        for (int tries = 0; tries < 200 && !popup && !m_state->stopped; ++tries)
        {
            for (const auto& [window, rect] : Popups(display))
                if (std::find(before.begin(), before.end(), window) == before.end())
                {
                    popup = window;
                    seen.found = true;
                    seen.rect = rect;
                }
            if (!popup)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Shown is not yet drawn: the popup draws and takes keys in its next round.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const unsigned long key : keys)
        {
            if (!popup)
                break;
            SendKey(display, popup, key, 0);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (const bool press : {true, false})
        {
            if (!popup || !click)
                break;
            SendLeftButton(display, popup, *click, CPoint(seen.rect.left + click->x, seen.rect.top + click->y), press);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        XCloseDisplay(display);
    });
}

CPopupWatch::~CPopupWatch()
{
    Join(m_state->thread);
}

void CPopupWatch::Stop()
{
    m_state->stopped = true;
}

SPopupSeen CPopupWatch::Result()
{
    Join(m_state->thread);
    return m_state->seen;
}

struct CBoxCount::SState
{
    std::thread thread;
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    int boxes = 0;
};

CBoxCount::CBoxCount(const std::string& boxCaption, int quietMilliseconds, SWindowInput whileShown)
    : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, boxCaption, quietMilliseconds, whileShown] {
        struct SDone
        {
            std::atomic<bool>& done;
            ~SDone() { done = true; }
        } ended{m_state->done};
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        std::vector<Window> counted;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end && !m_state->stopped)
        {
            for (const auto& [window, name] : TopLevelWindows(display))
                if (name == boxCaption && std::find(counted.begin(), counted.end(), window) == counted.end())
                {
                    counted.push_back(window);
                    ++m_state->boxes;
                    if (m_state->boxes == 1 && whileShown.window != 0)
                    {
                        // Once the box is drawn, as a user acts on what shows.
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        SendSteps(display, whileShown);
                    }
                    // Seen before it is answered: the user reads it a moment.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    CloseAsItsCloseBoxWould(display, window);
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(quietMilliseconds);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XCloseDisplay(display);
    });
}

CBoxCount::~CBoxCount()
{
    Join(m_state->thread);
}

void CBoxCount::Stop()
{
    m_state->stopped = true;
}

bool CBoxCount::Done() const
{
    return m_state->done;
}

int CBoxCount::Result()
{
    Join(m_state->thread);
    return m_state->boxes;
}

struct CBoxWatch::SState
{
    std::thread thread;
    SBoxStanding standing;
};

CBoxWatch::CBoxWatch(const std::string& boxCaption, const std::string& ownerCaption)
    : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, boxCaption, ownerCaption] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const auto place = [&](const std::string& name) {
            const auto windows = TopLevelWindows(display);
            for (size_t i = 0; i < windows.size(); ++i)
                if (windows[i].second == name)
                    return std::make_pair(windows[i].first, static_cast<int>(i));
            return std::make_pair(Window(0), -1);
        };
        SBoxStanding& s = m_state->standing;
        for (int tries = 0; tries < 200 && !s.found; ++tries)
        {
            const auto box = place(boxCaption), owner = place(ownerCaption);
            if (box.second >= 0 && owner.second >= 0)
            {
                s.found = true;
                // The hint follows the mapping of the window it is set on: it may come a moment later.
                for (int wait = 0; wait < 100 && !s.transientForOwner; ++wait)
                {
                    Window transientFor = 0;
                    s.transientForOwner =
                        XGetTransientForHint(display, box.first, &transientFor) && transientFor == owner.first;
                    if (!s.transientForOwner)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                s.aboveOwner = place(boxCaption).second > place(ownerCaption).second;
                XRaiseWindow(display, owner.first);
                XSync(display, False);
                // The box comes back above its owner on its own, however busy the machine is.
                for (int wait = 0; wait < 100 && !s.aboveAfterOwnerRaised; ++wait)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    s.aboveAfterOwnerRaised = place(boxCaption).second > place(ownerCaption).second;
                }
                CloseAsItsCloseBoxWould(display, box.first);
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XCloseDisplay(display);
    });
}

CBoxWatch::~CBoxWatch()
{
    Join(m_state->thread);
}

SBoxStanding CBoxWatch::Result()
{
    Join(m_state->thread);
    return m_state->standing;
}
struct CBoxCapture::SState
{
    std::thread thread;
    CRasterImage picture;
};

CBoxCapture::CBoxCapture(const std::string& boxCaption) : m_state(std::make_unique<SState>())
{
    m_state->thread = std::thread([this, boxCaption] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        for (int tries = 0; tries < 200; ++tries)
        {
            Window box = 0;
            for (const auto& [window, name] : TopLevelWindows(display))
                if (name == boxCaption)
                    box = window;
            if (!box)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            const auto capture = [&] {
                CRasterImage picture;
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, box, &attributes);
                if (XImage* image = XGetImage(display, box, 0, 0, static_cast<unsigned>(attributes.width),
                                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap))
                {
                    picture = CRasterImage(attributes.width, attributes.height);
                    for (int y = 0; y < attributes.height; ++y)
                        for (int x = 0; x < attributes.width; ++x)
                        {
                            const unsigned long p = XGetPixel(image, x, y);
                            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                                RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
                        }
                    XDestroyImage(image);
                }
                return picture;
            };
            // Mapped is not yet drawn: the box draws in a round of its own, which a busy machine
            // may give it late. Its picture is taken once drawn (more than its background) and
            // the same in two looks a moment apart, within seconds.
            CRasterImage& picture = m_state->picture;
            for (int look = 0; look < 100; ++look)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                CRasterImage next = capture();
                const bool drawn = !next.pixels.empty() &&
                                   std::any_of(next.pixels.begin(), next.pixels.end(),
                                               [&](COLORREF c) { return c != next.pixels.front(); });
                const bool settled = drawn && next.width == picture.width && next.height == picture.height &&
                                     next.pixels == picture.pixels;
                picture = std::move(next);
                if (settled)
                    break;
            }
            CloseAsItsCloseBoxWould(display, box);
            break;
        }
        XCloseDisplay(display);
    });
}

CBoxCapture::~CBoxCapture()
{
    Join(m_state->thread);
}

CRasterImage CBoxCapture::Result()
{
    Join(m_state->thread);
    return m_state->picture;
}
#else
std::vector<SLabelRoom> LabelRooms(const CDialog&)
{
    return {};
}
std::vector<std::string> CutLabels(const CDialog&)
{
    return {};
}
std::vector<std::string> OverlappingControls(const CDialog&)
{
    return {};
}
std::string ShownChoiceText(const CDialog&, int)
{
    return {};
}
void RedrawWhole(const CDialog&) {}
void SendMouseButton(const CDialog&, CPoint, bool) {}
void ResizeFromOutside(const CDialog&, CSize) {}
CSize ServerWindowSize(const CDialog&)
{
    return CSize();
}
bool IsPressed(const CDialog&, int)
{
    return false;
}
SScrollBars ShownScrollBars(const CDialog&, int)
{
    return {};
}
std::vector<std::string> WordsNotShown(const CRasterImage&, CRect, const CDialog&, int,
                                       const std::vector<std::pair<std::string, bool>>& words)
{
    std::vector<std::string> missing;
    for (const auto& word : words)
        missing.push_back(word.first);
    return missing;
}
int ScrollAcross(const CDialog&, int, int)
{
    return 0;
}
CSize WindowIconSize(const CDialog&)
{
    return {};
}
struct CBoxWatch::SState
{
};
CBoxWatch::CBoxWatch(const std::string&, const std::string&) {}
CBoxWatch::~CBoxWatch() = default;
SBoxStanding CBoxWatch::Result()
{
    return {};
}
struct CPopupWatch::SState
{
};
CPopupWatch::CPopupWatch(std::vector<unsigned long>, std::optional<CPoint>) {}
CPopupWatch::~CPopupWatch() = default;
void CPopupWatch::Stop() {}
SPopupSeen CPopupWatch::Result()
{
    return {};
}
struct CBoxCount::SState
{
};
SWindowInput InputTo(const CDialog&)
{
    return {};
}
void Send(const SWindowInput&) {}
bool HasKeyboard(const CDialog&)
{
    return false;
}
void TypeKey(unsigned long, unsigned) {}
CBoxCount::CBoxCount(const std::string&, int, SWindowInput) {}
CBoxCount::~CBoxCount() = default;
void CBoxCount::Stop() {}
bool CBoxCount::Done() const
{
    return true;
}
int CBoxCount::Result()
{
    return 0;
}
struct CBoxCapture::SState
{
};
CBoxCapture::CBoxCapture(const std::string&) {}
CBoxCapture::~CBoxCapture() = default;
CRasterImage CBoxCapture::Result()
{
    return {};
}
#endif

SWindowInput& SWindowInput::Button(CPoint at, bool press)
{
    SStep step;
    step.press = press;
    step.at = at;
    steps.push_back(step);
    return *this;
}

SWindowInput& SWindowInput::Key(unsigned long keysym, unsigned modifiers)
{
    SStep step;
    step.key = true;
    step.keysym = keysym;
    step.modifiers = modifiers;
    steps.push_back(step);
    return *this;
}

SWindowInput& SWindowInput::CloseBox()
{
    SStep step;
    step.close = true;
    steps.push_back(step);
    return *this;
}

SPicksShown ShowPicks(CScreenScope& scope, CDialog& dialog, const std::vector<int>& lists,
                      const std::vector<SListPick>& picks, int command)
{
    SPicksShown shown;
    int settle = 0;
    CProbe probe;
    probe.step = [&] {
        if (scope.backend->CaptureWindow(dialog).pixels.empty() || ++settle < 3)
            return false;
        settle = 0;
        const CRasterImage before = scope.backend->CaptureWindow(dialog);
        RedrawWhole(dialog);
        const CRasterImage after = scope.backend->CaptureWindow(dialog);
        const std::string step = shown.made == 0 ? "at opening" : "after pick " + std::to_string(shown.made);
        for (int id : lists)
        {
            auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(id));
            if (!combo)
            {
                shown.faults.push_back("no list " + std::to_string(id));
                continue;
            }
            const std::string selected = combo->GetCurSel() >= 0 ? combo->GetLBText(combo->GetCurSel()) : "";
            const std::string text = ShownChoiceText(dialog, id);
            if (text != selected)
                shown.faults.push_back(step + ": list " + std::to_string(id) + " holds \"" + text + "\", not \"" +
                                       selected + "\"");
            // The field's row only: the template's height counts the dropped list.
            const CRect r = combo->GetWindowRect();
            bool same = before.width == after.width && before.height == after.height && !before.pixels.empty();
            for (int y = r.top; same && y < std::min<LONG>(r.top + 20, before.height); ++y)
                for (int x = r.left; same && x < std::min<LONG>(r.right, before.width); ++x)
                    same = before.Pixel(x, y) == after.Pixel(x, y);
            if (!same)
                shown.faults.push_back(step + ": list " + std::to_string(id) + " was not drawn anew (\"" + selected +
                                       "\")");
        }
        if (shown.made == picks.size())
        {
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED));
            return true;
        }
        const SListPick& pick = picks[shown.made++];
        if (auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(pick.list)))
            combo->UserSelect(pick.item);
        return false;
    };
    probe.dialog = &dialog;
    probe.Start();
    shown.result = dialog.DoModal();
    return shown;
}
} // namespace screen_test

