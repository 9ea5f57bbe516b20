#pragma once
// What the display module's FLTK widgets show, read in the test's own process: the module and the
// test share one FLTK, so its windows and widgets can be looked at and given X events directly.
// Called from the probe's steps, on the dialog's thread between two rounds of its modal loop,
// when nothing else uses FLTK.
//
// Each control of a dialog is the widget at the same place among the window's children (the
// module adds them in the order of the description).

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

#ifdef ZUNA_SCREEN_FLTK
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/CodePage.h"
#endif

namespace screen_test
{
// A label and the room its widget gives it, both in pixels.
struct SLabelRoom
{
    int id = 0;
    std::string label;
    int textWidth = 0;
    int textHeight = 0;
    int roomWidth = 0;
    int roomHeight = 0;
    bool Fits() const { return textWidth <= roomWidth && textHeight <= roomHeight; }
};

#ifdef ZUNA_SCREEN_FLTK
// The window that shows the dialog: the one with its caption at its place.
inline Fl_Window* ShownWindow(const CDialog& dialog)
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

inline Fl_Widget* ShownWidget(const CDialog& dialog, int id)
{
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
        if (static_cast<int>(children[i]->GetDlgCtrlID()) == id)
            return window->child(static_cast<int>(i));
    return nullptr;
}

// A label as FLTK draws it with shortcuts shown: "&x" as x, "&&" as &, "@@" as @.
inline std::string DrawnLabel(const char* label)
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

// Every label of a static text, button, check box, radio button and group box of the dialog,
// measured with fl_measure in the widget's label font, against the room that FLTK's drawing of
// that widget leaves for it.
inline std::vector<SLabelRoom> LabelRooms(const CDialog& dialog)
{
    std::vector<SLabelRoom> rooms;
    Fl_Window* window = ShownWindow(dialog);
    const std::vector<CWnd*>& children = dialog.GetChildren();
    for (size_t i = 0; window && i < children.size() && static_cast<int>(i) < window->children(); ++i)
    {
        Fl_Widget* w = window->child(static_cast<int>(i));
        if (!w->visible() || !w->label() || !*w->label())
            continue;
        SLabelRoom room;
        room.id = static_cast<int>(children[i]->GetDlgCtrlID());
        room.label = DrawnLabel(w->label());
        int roomX = Fl::box_dx(w->box());
        int roomRight = Fl::box_dx(w->box());
        bool wraps = false;
        if (dynamic_cast<CStatic*>(children[i]))
            wraps = true;
        else if (auto* button = dynamic_cast<CButton*>(children[i]))
            switch (button->GetKind())
            {
            // The check mark or the dot, as wide as the label is high, with 2 pixels on each side.
            case EButtonKind::checkBox:
            case EButtonKind::radio: roomX += 2 + w->labelsize() + 2; break;
            // The group box's caption starts 8 pixels in and ends as far from the right edge.
            case EButtonKind::groupBox: roomX = roomRight = 8; break;
            // The return arrow of the default button takes up to a third of the width.
            case EButtonKind::defaultPush: roomRight += std::min(w->h(), w->w() / 3) - 4; break;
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

// The text a drop-down list shows now ("" for none), with "&&" of its menu entries as "&".
inline std::string ShownChoiceText(const CDialog& dialog, int id)
{
    auto* choice = dynamic_cast<Fl_Choice*>(ShownWidget(dialog, id));
    if (!choice || !choice->mvalue() || !choice->mvalue()->label())
        return {};
    std::string text;
    for (const char* p = choice->mvalue()->label(); *p; ++p)
    {
        if ((*p == '&' || *p == '@') && p[1] == *p)
            ++p;
        text += *p;
    }
    return Utf8ToAnsi(text);
}

// Redraws the dialog's window whole now, as if it had just been uncovered.
inline void RedrawWhole(const CDialog& dialog)
{
    if (Fl_Window* window = ShownWindow(dialog))
    {
        window->redraw();
        Fl::flush();
    }
}

// A mouse button event at a point of the dialog's client area, sent to its X window as the
// server would; the module's next wait takes it.
inline void SendMouseButton(const CDialog& dialog, CPoint at, bool press, unsigned button = Button1)
{
    Fl_Window* window = ShownWindow(dialog);
    if (!window || !fl_xid(window))
        return;
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = fl_display;
    e.xbutton.window = fl_xid(window);
    e.xbutton.root = RootWindow(fl_display, fl_screen);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = at.x;
    e.xbutton.y = at.y;
    e.xbutton.x_root = window->x() + at.x;
    e.xbutton.y_root = window->y() + at.y;
    e.xbutton.state = press ? 0 : Button1Mask << (button - 1);
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    XSendEvent(fl_display, e.xbutton.window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
    XFlush(fl_display);
}

// Whether the widget of the control is the one FLTK holds pressed now.
inline bool IsPressed(const CDialog& dialog, int id)
{
    Fl_Widget* w = ShownWidget(dialog, id);
    return w && Fl::pushed() == w;
}
#else
inline std::vector<SLabelRoom> LabelRooms(const CDialog&)
{
    return {};
}
inline std::string ShownChoiceText(const CDialog&, int)
{
    return {};
}
inline void RedrawWhole(const CDialog&) {}
inline void SendMouseButton(const CDialog&, CPoint, bool, unsigned = 1) {}
inline bool IsPressed(const CDialog&, int)
{
    return false;
}
#endif
} // namespace screen_test
