#include "FltkControls.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Table_Row.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Tree.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "HelpViewPage.h"

std::string LabelText(const char* text)
{
    std::string label;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        label += *p;
        if (*p == '@')
            label += '@';
    }
    return label;
}

std::unique_ptr<Fl_RGB_Image> IconImage(const ZunaUiIcon& icon, std::vector<unsigned char>& bytes)
{
    if (!icon.pixels || icon.width <= 0 || icon.height <= 0)
        return nullptr;
    const size_t count = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
    bytes.resize(count * 4);
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<size_t>(b)] = static_cast<unsigned char>(icon.pixels[i] >> (8 * b));
    return std::make_unique<Fl_RGB_Image>(bytes.data(), icon.width, icon.height, 4);
}

namespace
{
// A Windows label as it reads on the screen: "&x" shows x (underlined), "&&" shows '&'.
std::string DrawnText(const char* text)
{
    std::string drawn;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        if (*p == '&' && p[1] == '&')
            ++p;
        else if (*p == '&')
            continue;
        drawn += *p;
    }
    return drawn;
}

// Where the widgets below draw their labels: a static text (a box aligned left) 3 pixels in from
// either side; a check box or radio button after its mark, as wide as the label is high, with 2
// pixels on either side; a group box's caption 8 pixels in; a push button inside its frame; the
// default button left of its return arrow, up to a third of its width.
constexpr int staticInset = 3;
constexpr int groupCaptionInset = 8;
constexpr int buttonPadding = 3; // on either side, so that the text does not touch the frame

int MarkRoom()
{
    return 2 + FL_NORMAL_SIZE + 2;
}

int ReturnArrowRoom(int width, int height)
{
    return std::min(height, width / 3) - 4;
}

// A combo box's height counts its dropped list; the field itself is one line, at most this high.
constexpr int comboFieldHeight = 22;

// What a drop-down list's field takes beside the text of its item: its frame, the arrow button
// (20 pixels wide in the gtk+ and gleam schemes, else as wide as it is high up to 20) and the
// item's inset of 3 pixels on either side.
int ChoiceChromeWidth(int height)
{
    const Fl_Boxtype frame = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
    const int inner = std::min(height, comboFieldHeight) - Fl::box_dh(frame);
    const int arrow = Fl::is_scheme("gtk+") || Fl::is_scheme("gleam") ? 20 : std::clamp(inner, 0, 20);
    return 2 * Fl::box_dx(frame) + arrow + 2 * 3;
}

struct SExtent
{
    int width;
    int height;
};

SExtent MeasureText(const std::string& text, int wrapWidth)
{
    SExtent extent{wrapWidth, 0};
    fl_measure(text.c_str(), extent.width, extent.height, 0);
    return extent;
}
} // namespace

void DialogFontMeasures(int& averageWidth, int& height)
{
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const int letters = static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 0.5);
    averageWidth = (letters / 26 + 1) / 2;
    height = fl_height();
}

int LabelWidth(uint32_t kind, const char* label, int height)
{
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const std::string text = kind == ZUNA_UI_EDIT || kind == ZUNA_UI_DROP_DOWN_LIST || kind == ZUNA_UI_DROP_DOWN_COMBO
                                 ? std::string(label ? label : "")
                                 : DrawnText(label);
    const int oneLine = MeasureText(text, 0).width;
    switch (kind)
    {
    case ZUNA_UI_STATIC:
    {
        // The narrowest width at which the text, wrapped at its blanks, fits into the height.
        const auto fits = [&](int width) {
            const SExtent wrapped = MeasureText(text, width);
            return wrapped.width <= width && wrapped.height <= height;
        };
        int narrowest = oneLine;
        if (height > 0 && fits(oneLine))
        {
            int low = 1;
            while (low < narrowest)
            {
                const int middle = (low + narrowest) / 2;
                if (fits(middle))
                    narrowest = middle;
                else
                    low = middle + 1;
            }
        }
        return narrowest + 2 * staticInset;
    }
    case ZUNA_UI_CHECK_BOX:
    case ZUNA_UI_RADIO: return MarkRoom() + oneLine;
    case ZUNA_UI_GROUP_BOX: return oneLine + 2 * groupCaptionInset;
    case ZUNA_UI_BUTTON: return oneLine + 2 * buttonPadding + Fl::box_dw(FL_UP_BOX);
    case ZUNA_UI_DROP_DOWN_LIST: return height > 0 ? oneLine + ChoiceChromeWidth(height) : oneLine;
    case ZUNA_UI_DEFAULT_BUTTON:
    {
        int width = oneLine + 2 * buttonPadding;
        while (width - ReturnArrowRoom(width, height) < oneLine + 2 * buttonPadding)
            ++width;
        return width;
    }
    default: return oneLine;
    }
}

namespace
{
// Menu entries (combo box items) show '&' as FLTK menus do, so a literal one is doubled.
std::string MenuEntryText(const char* text)
{
    std::string entry;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        entry += *p;
        if (*p == '&' || *p == '@')
            entry += *p;
    }
    return entry;
}

std::string ItemText(const ZunaUiItem& item, int column)
{
    return column < item.textCount && item.texts[column] ? item.texts[column] : "";
}

// Widgets that draw '&' as Windows does: the next letter underlined, "&&" as one '&'.
template <class W>
class CMnemonic : public W
{
public:
    CMnemonic() : W(0, 0, 1, 1) { this->set_flag(Fl_Widget::SHORTCUT_LABEL); }
};

// A widget made of parts (a view and its scroll bars) is one stop for the keys that move the
// focus: its parts take none of their own.
void KeepFocusOutOfParts(Fl_Group& group)
{
    for (int i = 0; i < group.children(); ++i)
        group.child(i)->clear_visible_focus();
}

void StoreLabel(Fl_Widget& widget, std::string& store, const char* text)
{
    std::string label = LabelText(text);
    if (label == store)
        return;
    store = std::move(label);
    widget.label(store.c_str());
    widget.redraw_label();
}

// ---- statics and group boxes

class CStaticControl : public CFltkControl
{
public:
    CStaticControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        m_box.box(FL_NO_BOX);
        m_box.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    }
    Fl_Widget* Widget() override { return &m_box; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        StoreLabel(m_box, m_label, c.text);
        const Fl_Color colour =
            c.textColor < 0 ? FL_FOREGROUND_COLOR
                            : fl_rgb_color(static_cast<uchar>(c.textColor), static_cast<uchar>(c.textColor >> 8),
                                           static_cast<uchar>(c.textColor >> 16));
        if (m_box.labelcolor() != colour)
        {
            m_box.labelcolor(colour);
            m_box.redraw_label();
        }
    }

private:
    CMnemonic<Fl_Box> m_box;
    std::string m_label;
};

class CGroupFrame : public Fl_Widget
{
public:
    CGroupFrame() : Fl_Widget(0, 0, 1, 1) { set_flag(SHORTCUT_LABEL); }
    void draw() override
    {
        fl_font(labelfont(), labelsize());
        const int half = labelsize() / 2 + 1;
        draw_box(FL_ENGRAVED_FRAME, x(), y() + half, w(), std::max(h() - half, 2), color());
        if (!label() || !*label())
            return;
        int lw = 0, lh = 0;
        measure_label(lw, lh);
        fl_color(color());
        fl_rectf(x() + 6, y(), lw + 4, lh);
        draw_label(x() + 8, y(), lw, lh, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    }
    int handle(int) override { return 0; }
};

class CGroupBoxControl : public CFltkControl
{
public:
    CGroupBoxControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c) {}
    Fl_Widget* Widget() override { return &m_frame; }

protected:
    void ApplyKind(const ZunaUiControl& c) override { StoreLabel(m_frame, m_label, c.text); }

private:
    CGroupFrame m_frame;
    std::string m_label;
};

// ---- buttons

// The library owns the check state: a click only reports, the next sync shows the result.
class CButtonControl : public CFltkControl
{
public:
    CButtonControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        switch (c.kind)
        {
        case ZUNA_UI_DEFAULT_BUTTON: m_button = std::make_unique<CMnemonic<Fl_Return_Button>>(); break;
        case ZUNA_UI_CHECK_BOX: m_button = std::make_unique<CMnemonic<Fl_Check_Button>>(); break;
        case ZUNA_UI_RADIO: m_button = std::make_unique<CMnemonic<Fl_Round_Button>>(); break;
        default: m_button = std::make_unique<CMnemonic<Fl_Button>>(); break;
        }
        m_button->type(FL_NORMAL_BUTTON);
        m_button->when(FL_WHEN_RELEASE);
        m_button->callback([](Fl_Widget*, void* self) { static_cast<CButtonControl*>(self)->Report(ZUNA_UI_EVENT_CLICK); },
                           this);
        if (c.kind == ZUNA_UI_CHECK_BOX || c.kind == ZUNA_UI_RADIO)
            m_button->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    }
    Fl_Widget* Widget() override { return m_button.get(); }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        StoreLabel(*m_button, m_label, c.text);
        // While the button is held down FLTK shows the press in value() and reports the click at
        // the release only if value() still differs from the state before the press: a sync in
        // between would take the press back and the click would be lost.
        if ((m_kind == ZUNA_UI_CHECK_BOX || m_kind == ZUNA_UI_RADIO) && Fl::pushed() != m_button.get())
        {
            const int value = c.check != 0;
            if (m_button->value() != value)
                m_button->value(value);
        }
    }

private:
    std::unique_ptr<Fl_Button> m_button;
    std::string m_label;
};

// ---- edits

// The text with each tab replaced by blanks up to the next stop (in pixels, at the width of one
// character); past the last stop, to the next multiple of eight characters. A line ends at its
// LF; the CR before it would show as a control character.
std::string ExpandTabs(const char* text, const int32_t* stops, int32_t count, double characterWidth)
{
    std::string out;
    size_t column = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '\r' && p[1] == '\n')
            continue;
        if (*p == '\n')
        {
            out += *p;
            column = 0;
            continue;
        }
        if (*p != '\t')
        {
            out += *p;
            // Only the first byte of a UTF-8 character takes a column.
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
                ++column;
            continue;
        }
        size_t target = (column / 8 + 1) * 8;
        for (int32_t i = 0; i < count; ++i)
        {
            const auto stop = static_cast<size_t>(stops[i] / characterWidth + 0.5);
            if (stop > column)
            {
                target = stop;
                break;
            }
        }
        out.append(target - column, ' ');
        column = target;
    }
    return out;
}

class CEditControl : public CFltkControl
{
public:
    CEditControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        if (c.flags & ZUNA_UI_MULTILINE)
            m_input = std::make_unique<Fl_Multiline_Input>(0, 0, 1, 1);
        else if (c.flags & ZUNA_UI_PASSWORD)
            m_input = std::make_unique<Fl_Secret_Input>(0, 0, 1, 1);
        else
            m_input = std::make_unique<Fl_Input>(0, 0, 1, 1);
        m_input->when(FL_WHEN_CHANGED);
        m_input->callback(
            [](Fl_Widget* w, void* self) {
                static_cast<CEditControl*>(self)->Report(ZUNA_UI_EVENT_TEXT, 0, 0, static_cast<Fl_Input*>(w)->value());
            },
            this);
    }
    Fl_Widget* Widget() override { return m_input.get(); }
    void FocusFromModel() override
    {
        CFltkControl::FocusFromModel();
        m_input->position(m_input->size(), 0); // the whole text selected, as a refusal leaves it
    }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        const char* text = c.text ? c.text : "";
        if (std::strcmp(m_input->value(), text) != 0)
            m_input->value(text);
        m_input->readonly((c.flags & ZUNA_UI_READ_ONLY) ? 1 : 0);
        m_input->color((c.flags & ZUNA_UI_READ_ONLY) ? FL_BACKGROUND_COLOR : FL_BACKGROUND2_COLOR);
    }

private:
    std::unique_ptr<Fl_Input> m_input;
};

// A read-only multi-line edit: a text view that scrolls both ways, so that lines wider than the
// field (a report's columns) can be read to their end.
class CTextViewControl : public CFltkControl
{
public:
    CTextViewControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_view(0, 0, 1, 1)
    {
        m_view.buffer(m_buffer);
        m_view.textfont(FL_HELVETICA);
        m_view.textsize(FL_NORMAL_SIZE);
        m_view.color(FL_BACKGROUND_COLOR);
        m_view.end();
        KeepFocusOutOfParts(m_view);
    }
    ~CTextViewControl() override { m_view.buffer(nullptr); }
    Fl_Widget* Widget() override { return &m_view; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        const char* text = c.text ? c.text : "";
        std::string shown;
        // With tab stops the text shows in a fixed-width font, each tab filled with blanks up
        // to the next stop, so that its columns line up as the stops place them.
        if (c.tabStopCount > 0)
        {
            m_view.textfont(FL_COURIER);
            fl_font(FL_COURIER, m_view.textsize());
            shown = ExpandTabs(text, c.tabStops, c.tabStopCount, std::max(1.0, fl_width("0")));
        }
        else
            for (const char* p = text; *p; ++p)
                if (!(*p == '\r' && p[1] == '\n'))
                    shown += *p;
        if (shown == m_shown)
            return;
        m_shown = shown;
        m_buffer.text(m_shown.c_str());
    }

private:
    Fl_Text_Buffer m_buffer;
    Fl_Text_Display m_view;
    std::string m_shown;
};

// ---- HTML pages

class CHtmlControl : public CFltkControl
{
public:
    CHtmlControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_view(0, 0, 1, 1)
    {
        m_view.textfont(FL_HELVETICA);
        m_view.textsize(FL_NORMAL_SIZE);
        // The page is all there is: a link leads nowhere.
        m_view.link([](Fl_Widget*, const char*) -> const char* { return nullptr; });
        m_view.end();
        KeepFocusOutOfParts(m_view);
    }
    Fl_Widget* Widget() override { return &m_view; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        const std::string page = c.text ? c.text : "";
        // The room the view lays the page out in: its inside, less the scroll bar down and
        // the margins it keeps on either side.
        const int scrollBar = m_view.scrollbar_size() ? m_view.scrollbar_size() : Fl::scrollbar_size();
        const int room = m_view.w() - Fl::box_dw(m_view.box()) - scrollBar - 2 * k_margin;
        if (page == m_page && room == m_room)
            return;
        m_page = page;
        m_room = room;
        const auto textWidth = [this](const std::string& word, bool bold) {
            fl_font(m_view.textfont() | (bold ? FL_BOLD : 0), m_view.textsize());
            return static_cast<int>(std::ceil(fl_width(word.c_str())));
        };
        m_view.value(HelpViewPage(page, room, textWidth).c_str());
    }

private:
    static constexpr int k_margin = 4;
    Fl_Help_View m_view;
    std::string m_page;
    int m_room = -1;
};

// ---- combo boxes

class CMenuEntries
{
public:
    // True when the entries changed.
    bool Set(const ZunaUiControl& c)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < c.itemCount; ++i)
            texts.push_back(MenuEntryText(ItemText(c.items[i], 0).c_str()));
        if (texts == m_texts)
            return false;
        m_texts = std::move(texts);
        m_items.assign(m_texts.size() + 1, Fl_Menu_Item{});
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_items[i].text = m_texts[i].c_str();
        return true;
    }
    const Fl_Menu_Item* Items() const { return m_items.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<Fl_Menu_Item> m_items;
};

// The dropped part of a drop-down list too long for FLTK's menu, which would stand taller than
// the screen (127 node ids are 2,400 pixels): a list within the screen that scrolls, below the
// field or, where there is more room, above it, as tall as the template's dropped part. Run as
// FLTK runs its menus: the popup holds the pointer and the keys until a pick, Escape or a click
// outside.
class CDroppedList : public Fl_Menu_Window
{
public:
    CDroppedList(int x, int y, int w, int h) : Fl_Menu_Window(x, y, w, h), m_list(0, 0, w, h)
    {
        m_list.box(FL_BORDER_BOX);
        m_list.format_char(0); // the items' own '@' stay text
        m_list.when(FL_WHEN_NEVER); // the popup reads the pick itself
        end();
        set_override();
    }

    // The index picked, or -1.
    int Run(const std::vector<std::string>& items, int current, Fl_Font font, Fl_Fontsize size)
    {
        m_list.textfont(font);
        m_list.textsize(size);
        for (const std::string& item : items)
            m_list.add(item.c_str());
        if (current >= 0 && current < static_cast<int>(items.size()))
        {
            m_list.value(current + 1);
            m_list.middleline(current + 1);
        }
        show();
        Fl::grab(this);
        while (shown() && !m_done)
            Fl::wait();
        Fl::grab(nullptr);
        hide();
        return m_picked;
    }

    int handle(int event) override
    {
        switch (event)
        {
        case FL_PUSH:
            // The window's own x() and y() are its place on the screen, the event's are within it.
            if (Fl::event_x() < 0 || Fl::event_y() < 0 || Fl::event_x() >= w() || Fl::event_y() >= h())
            {
                Close(-1);
                return 1;
            }
            m_pressedOnItem = !Fl::event_inside(&m_list.scrollbar);
            break;
        case FL_RELEASE:
        {
            // The release of the press that dropped the list keeps it open; the release of a
            // press on an item picks the item.
            const bool pick = m_pressedOnItem && Fl::event_inside(&m_list) && !Fl::event_inside(&m_list.scrollbar);
            m_pressedOnItem = false;
            Fl_Menu_Window::handle(event);
            if (pick && m_list.value() > 0)
                Close(m_list.value() - 1);
            return 1;
        }
        case FL_KEYBOARD:
        case FL_SHORTCUT:
            switch (Fl::event_key())
            {
            case FL_Escape: Close(-1); return 1;
            case FL_Enter:
            case FL_KP_Enter: Close(m_list.value() - 1); return 1;
            case FL_Up: Step(-1); return 1;
            case FL_Down: Step(1); return 1;
            case FL_Page_Up: Step(-Page()); return 1;
            case FL_Page_Down: Step(Page()); return 1;
            case FL_Home: Step(-m_list.size()); return 1;
            case FL_End: Step(m_list.size()); return 1;
            default: return 1;
            }
        default: break;
        }
        return Fl_Menu_Window::handle(event);
    }

private:
    void Close(int picked)
    {
        m_picked = picked;
        m_done = true;
    }
    int Page() const { return std::max(m_list.h() / std::max(m_list.textsize() + 4, 1) - 1, 1); }
    void Step(int by)
    {
        const int line = std::clamp(std::max(m_list.value(), 1) + by, 1, std::max(m_list.size(), 1));
        m_list.value(line);
        if (!m_list.displayed(line))
            by < 0 ? m_list.topline(line) : m_list.bottomline(line);
    }

    Fl_Hold_Browser m_list;
    int m_picked = -1;
    bool m_done = false;
    bool m_pressedOnItem = false;
};

class CDropChoice : public Fl_Choice
{
public:
    CDropChoice() : Fl_Choice(0, 0, 1, 1) {}
    // The height of the template's dropped part, in pixels.
    int droppedHeight = 0;

    int handle(int event) override
    {
        const bool drops = (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE) ||
                           (event == FL_KEYBOARD && Fl::event_key() == ' ' &&
                            !(Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)));
        if (!drops || !active_r() || !TallerThanTheScreen())
            return Fl_Choice::handle(event);
        if (Fl::visible_focus())
            Fl::focus(this);
        DropList();
        return 1;
    }

private:
    int ItemCount() const { return menu() ? size() - 1 : 0; }
    int Row() const
    {
        fl_font(textfont(), textsize());
        return fl_height() + 4;
    }
    void ScreenArea(int& X, int& Y, int& W, int& H) const
    {
        const Fl_Window* top = window();
        Fl::screen_work_area(X, Y, W, H, (top ? top->x_root() : 0) + x(), (top ? top->y_root() : 0) + y());
    }
    bool TallerThanTheScreen() const
    {
        int X = 0, Y = 0, W = 0, H = 0;
        ScreenArea(X, Y, W, H);
        return ItemCount() * Row() + 6 > H;
    }
    void DropList()
    {
        const Fl_Window* top = window();
        if (!top)
            return;
        int X = 0, Y = 0, W = 0, H = 0;
        ScreenArea(X, Y, W, H);
        const int fieldTop = top->y_root() + y(), fieldBottom = fieldTop + h();
        const int below = Y + H - fieldBottom, above = fieldTop - Y;
        const int wanted = std::max(droppedHeight, 8 * Row()) + 2;
        const bool down = wanted <= below || below >= above;
        const int height = std::max(std::min(wanted, down ? below : above), Row() + 2);
        const int width = std::min(w(), W);
        const int left = std::clamp(top->x_root() + x(), X, X + W - width);
        // The entries as the menu shows them: its doubled '&' and '@' once.
        std::vector<std::string> items;
        for (int i = 0; i < ItemCount(); ++i)
        {
            std::string& item = items.emplace_back();
            for (const char* p = menu()[i].label() ? menu()[i].label() : ""; *p; ++p)
            {
                item += *p;
                if ((*p == '&' || *p == '@') && p[1] == *p)
                    ++p;
            }
        }
        Fl_Group::current(nullptr);
        CDroppedList list(left, down ? fieldBottom : fieldTop - height, width, height);
        const int index = list.Run(items, value(), textfont(), textsize());
        if (index >= 0 && index < ItemCount())
            picked(&menu()[index]);
        redraw();
    }
};

class CDropDownListControl : public CFltkControl
{
public:
    CDropDownListControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        m_choice.callback(
            [](Fl_Widget* w, void* self) {
                static_cast<CDropDownListControl*>(self)->Report(ZUNA_UI_EVENT_SELECT, static_cast<Fl_Choice*>(w)->value());
            },
            this);
    }
    Fl_Widget* Widget() override { return &m_choice; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        m_choice.droppedHeight = std::max(c.height - comboFieldHeight, 0);
        // A new list makes FLTK take its first item without drawing it: the selection is set
        // and drawn anew after every change of the list.
        const bool newList = m_entries.Set(c);
        if (newList)
            m_choice.menu(m_entries.Items());
        const int selection = c.selection >= 0 && c.selection < c.itemCount ? c.selection : -1;
        if (newList || m_choice.value() != selection)
        {
            if (selection < 0)
                m_choice.value(static_cast<const Fl_Menu_Item*>(nullptr));
            else
                m_choice.value(selection);
            m_choice.redraw();
        }
    }

private:
    CDropChoice m_choice;
    CMenuEntries m_entries;
};

class CDropDownComboControl : public CFltkControl
{
public:
    CDropDownComboControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_combo(0, 0, 1, 1)
    {
        m_combo.input()->when(FL_WHEN_CHANGED);
        m_combo.input()->callback(
            [](Fl_Widget* w, void* self) {
                static_cast<CDropDownComboControl*>(self)->Report(ZUNA_UI_EVENT_TEXT, 0, 0, static_cast<Fl_Input*>(w)->value());
            },
            this);
        m_combo.menubutton()->callback(
            [](Fl_Widget* w, void* self) {
                static_cast<CDropDownComboControl*>(self)->Report(ZUNA_UI_EVENT_SELECT, static_cast<Fl_Menu_Button*>(w)->value());
            },
            this);
        // The box and its arrow are one tab stop, the box's.
        m_combo.menubutton()->clear_visible_focus();
    }
    Fl_Widget* Widget() override { return &m_combo; }
    void FocusFromModel() override { m_combo.input()->take_focus(); }
    void RestoreFocus() override { m_combo.input()->take_focus(); }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        if (m_entries.Set(c))
            m_combo.menubutton()->menu(m_entries.Items());
        const char* text = c.text ? c.text : "";
        if (std::strcmp(m_combo.value(), text) != 0)
            m_combo.value(text);
    }

private:
    Fl_Input_Choice m_combo;
    CMenuEntries m_entries;
};

// ---- list views: rows of items, columns of texts, an optional check box before the first

class CListTable : public Fl_Table_Row
{
public:
    CListTable() : Fl_Table_Row(0, 0, 1, 1)
    {
        // The library lays the columns out in the list's client area, inside a sunken edge of 2
        // pixels (CListCtrl::edge): the cells get all of the room within that edge.
        box(FL_DOWN_FRAME);
        table_box(FL_NO_BOX);
        type(SELECT_NONE);
        row_header(0);
        row_height_all(18);
        col_resize(1);
        end();
        KeepFocusOutOfParts(*this);
    }

    std::vector<std::vector<std::string>> texts;
    std::vector<uint32_t> states;
    bool checkBoxes = false;
    std::function<void(uint32_t type, int row)> report;

protected:
    void draw_cell(TableContext context, int R, int C, int X, int Y, int W, int H) override
    {
        if (context == CONTEXT_COL_HEADER)
        {
            fl_push_clip(X, Y, W, H);
            fl_draw_box(FL_THIN_UP_BOX, X, Y, W, H, FL_BACKGROUND_COLOR);
            fl_color(FL_FOREGROUND_COLOR);
            fl_font(FL_HELVETICA, 12);
            fl_draw(C < static_cast<int>(headings.size()) ? headings[C].c_str() : "", X + 3, Y, W - 6, H, FL_ALIGN_LEFT);
            fl_pop_clip();
            return;
        }
        if (context != CONTEXT_CELL || R >= static_cast<int>(texts.size()))
            return;
        const bool selected = states[R] & ZUNA_UI_ITEM_SELECTED;
        fl_push_clip(X, Y, W, H);
        fl_color(selected ? FL_SELECTION_COLOR : FL_BACKGROUND2_COLOR);
        fl_rectf(X, Y, W, H);
        int textX = X + 3;
        if (C == 0 && checkBoxes)
        {
            const int size = 13, bx = X + 3, by = Y + (H - size) / 2;
            fl_draw_box(FL_DOWN_BOX, bx, by, size, size, FL_BACKGROUND2_COLOR);
            if (states[R] & ZUNA_UI_ITEM_CHECKED)
            {
                fl_color(FL_FOREGROUND_COLOR);
                fl_line_style(FL_SOLID, 2);
                fl_line(bx + 3, by + 6, bx + 5, by + 9, bx + 10, by + 3);
                fl_line_style(0);
            }
            textX = bx + size + 4;
        }
        fl_color(selected ? fl_contrast(FL_FOREGROUND_COLOR, FL_SELECTION_COLOR) : FL_FOREGROUND_COLOR);
        fl_font(FL_HELVETICA, 12);
        const std::vector<std::string>& row = texts[R];
        fl_draw(C < static_cast<int>(row.size()) ? row[C].c_str() : "", textX, Y, X + W - textX, H, FL_ALIGN_LEFT);
        fl_pop_clip();
    }

    int handle(int event) override
    {
        if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE)
        {
            int R = -1, C = -1;
            ResizeFlag resize = RESIZE_NONE;
            if (cursor2rowcol(R, C, resize) == CONTEXT_CELL && resize == RESIZE_NONE)
            {
                take_focus();
                int X = 0, Y = 0, W = 0, H = 0;
                find_cell(CONTEXT_CELL, R, C, X, Y, W, H);
                if (checkBoxes && C == 0 && Fl::event_x() < X + 20)
                    report(ZUNA_UI_EVENT_TOGGLE_CHECK, R);
                else
                    report(ZUNA_UI_EVENT_SELECT, R);
                return 1;
            }
        }
        if (event == FL_KEYBOARD && Fl::focus() == this)
        {
            const int current = SelectedRow();
            switch (Fl::event_key())
            {
            case FL_Up:
                if (current > 0)
                    report(ZUNA_UI_EVENT_SELECT, current - 1);
                return 1;
            case FL_Down:
                if (current + 1 < static_cast<int>(texts.size()))
                    report(ZUNA_UI_EVENT_SELECT, current + 1);
                return 1;
            case ' ':
                if (checkBoxes && current >= 0)
                    report(ZUNA_UI_EVENT_TOGGLE_CHECK, current);
                return 1;
            // The dialog moves the focus on; the table's own moves would step into its scroll bars.
            case FL_Tab: return 0;
            case FL_Left:
            case FL_Right: return 1;
            default: break;
            }
        }
        if (event == FL_FOCUS || event == FL_UNFOCUS)
        {
            redraw(); // the focus rectangle comes or goes
            return 1;
        }
        return Fl_Table_Row::handle(event);
    }

    // With the focus, the row that the keys move from (the selected one, else the first) shows a
    // dotted frame, as the system's lists show theirs.
    void draw() override
    {
        Fl_Table_Row::draw();
        if (Fl::focus() != this || !Fl::visible_focus() || texts.empty())
            return;
        const int row = std::max(SelectedRow(), 0);
        int X = 0, Y = 0, W = 0, H = 0, lastX = 0, lastY = 0, lastW = 0, lastH = 0;
        if (find_cell(CONTEXT_CELL, row, 0, X, Y, W, H) != 0 ||
            find_cell(CONTEXT_CELL, row, cols() - 1, lastX, lastY, lastW, lastH) != 0)
            return;
        fl_push_clip(tix, tiy, tiw, tih);
        const bool selected = states[static_cast<size_t>(row)] & ZUNA_UI_ITEM_SELECTED;
        fl_color(selected ? fl_contrast(FL_FOREGROUND_COLOR, FL_SELECTION_COLOR) : FL_FOREGROUND_COLOR);
        fl_line_style(FL_DOT);
        fl_rect(X, Y, lastX + lastW - X, H);
        fl_line_style(0);
        fl_pop_clip();
    }

public:
    std::vector<std::string> headings;

private:
    int SelectedRow() const
    {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i] & ZUNA_UI_ITEM_SELECTED)
                return static_cast<int>(i);
        return -1;
    }
};

class CListViewControl : public CFltkControl
{
public:
    CListViewControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_table()
    {
        m_table.report = [this](uint32_t type, int row) { Report(type, row); };
    }
    Fl_Widget* Widget() override { return &m_table; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        std::vector<std::string> headings;
        for (int i = 0; i < c.columnCount; ++i)
            headings.push_back(c.columns[i].heading ? c.columns[i].heading : "");
        std::vector<std::vector<std::string>> texts;
        std::vector<uint32_t> states;
        for (int i = 0; i < c.itemCount; ++i)
        {
            std::vector<std::string> row;
            for (int t = 0; t < c.items[i].textCount; ++t)
                row.push_back(ItemText(c.items[i], t));
            texts.push_back(std::move(row));
            states.push_back(c.items[i].state);
        }
        const bool checkBoxes = c.flags & ZUNA_UI_CHECK_BOXES;
        const bool header = !(c.flags & ZUNA_UI_NO_HEADER);
        if (headings == m_table.headings && texts == m_table.texts && states == m_table.states &&
            checkBoxes == m_table.checkBoxes && header == (m_table.col_header() != 0) && SameWidths(c))
            return;
        m_table.headings = std::move(headings);
        m_table.texts = std::move(texts);
        m_table.states = std::move(states);
        m_table.checkBoxes = checkBoxes;
        m_table.col_header(header ? 1 : 0);
        m_table.col_header_height(20);
        m_table.rows(static_cast<int>(m_table.texts.size()));
        m_table.cols(std::max(c.columnCount, 1));
        for (int i = 0; i < c.columnCount; ++i)
            m_table.col_width(i, std::max(c.columns[i].width, 1));
        if (c.columnCount == 0)
            m_table.col_width(0, std::max(c.width - 4, 1));
        m_table.redraw();
    }

private:
    bool SameWidths(const ZunaUiControl& c)
    {
        if (m_table.cols() != std::max(c.columnCount, 1))
            return false;
        for (int i = 0; i < c.columnCount; ++i)
            if (m_table.col_width(i) != std::max(c.columns[i].width, 1))
                return false;
        return true;
    }
    CListTable m_table;
};

// ---- trackbars and progress bars

// A slider with the tick marks of a trackbar below (or right of) its groove: at both ends of the
// range and at each position of its own, where the thumb's centre stands at that value.
class CTickedSlider : public Fl_Slider
{
public:
    CTickedSlider(uchar type) : Fl_Slider(type, 0, 0, 1, 1, nullptr) {}

    void SetTics(std::vector<int32_t> tics)
    {
        if (tics == m_tics)
            return;
        m_tics = std::move(tics);
        redraw();
    }

protected:
    static constexpr int tickRoom = 6;

    void draw() override
    {
        if (damage() & FL_DAMAGE_ALL)
            draw_box();
        int X = x() + Fl::box_dx(box()), Y = y() + Fl::box_dy(box());
        int W = w() - Fl::box_dw(box()), H = h() - Fl::box_dh(box());
        const bool vertical = type() == FL_VERT_NICE_SLIDER;
        (vertical ? W : H) -= tickRoom;
        Fl_Slider::draw(X, Y, W, H);
        // Where the thumb's centre stands for a value, as Fl_Slider places the thumb.
        const int length = vertical ? H : W;
        int thumb = static_cast<int>(slider_size() * length + 0.5);
        thumb = std::max(thumb, (vertical ? W : H) / 2 + 1 + 4);
        fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
        const auto tick = [&](double v) {
            double at = maximum() == minimum() ? 0.5 : (v - minimum()) / (maximum() - minimum());
            at = std::clamp(at, 0.0, 1.0);
            const int offset = static_cast<int>(at * (length - thumb) + 0.5) + thumb / 2;
            if (vertical)
                fl_xyline(X + W + 1, Y + offset, X + W + tickRoom - 2);
            else
                fl_yxline(X + offset, Y + H + 1, Y + H + tickRoom - 2);
        };
        tick(minimum());
        tick(maximum());
        for (int32_t t : m_tics)
            tick(t);
    }

    int handle(int event) override
    {
        const bool vertical = type() == FL_VERT_NICE_SLIDER;
        return Fl_Slider::handle(event, x() + Fl::box_dx(box()), y() + Fl::box_dy(box()),
                                 w() - Fl::box_dw(box()) - (vertical ? tickRoom : 0),
                                 h() - Fl::box_dh(box()) - (vertical ? 0 : tickRoom));
    }

private:
    std::vector<int32_t> m_tics;
};

class CTrackbarControl : public CFltkControl
{
public:
    CTrackbarControl(CFltkDialog& d, const ZunaUiControl& c)
        : CFltkControl(d, c), m_slider((c.flags & ZUNA_UI_VERTICAL) ? FL_VERT_NICE_SLIDER : FL_HOR_NICE_SLIDER)
    {
        m_slider.step(1);
        m_slider.when(FL_WHEN_CHANGED);
        m_slider.callback(
            [](Fl_Widget* w, void* self) {
                static_cast<CTrackbarControl*>(self)->Report(ZUNA_UI_EVENT_POSITION,
                                                             static_cast<int32_t>(static_cast<Fl_Slider*>(w)->value()));
            },
            this);
    }
    Fl_Widget* Widget() override { return &m_slider; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        if (m_slider.minimum() != c.minimum || m_slider.maximum() != c.maximum)
        {
            m_slider.bounds(c.minimum, c.maximum);
            m_slider.redraw();
        }
        if (m_slider.value() != c.position)
            m_slider.value(c.position);
        m_slider.SetTics(std::vector<int32_t>(c.tics, c.tics + std::max(c.ticCount, 0)));
    }

private:
    CTickedSlider m_slider;
};

class CProgressControl : public CFltkControl
{
public:
    CProgressControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_progress(0, 0, 1, 1)
    {
        m_progress.selection_color(fl_rgb_color(0, 120, 215));
    }
    Fl_Widget* Widget() override { return &m_progress; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        if (m_progress.minimum() != c.minimum || m_progress.maximum() != c.maximum || m_progress.value() != c.position)
        {
            m_progress.minimum(static_cast<float>(c.minimum));
            m_progress.maximum(static_cast<float>(c.maximum));
            m_progress.value(static_cast<float>(c.position));
        }
    }

private:
    Fl_Progress m_progress;
};

// ---- trees

class CTreeControl : public CFltkControl
{
public:
    CTreeControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_tree(0, 0, 1, 1)
    {
        m_tree.showroot(0);
        m_tree.selectmode(FL_TREE_SELECT_SINGLE);
        m_tree.callback([](Fl_Widget*, void* self) { static_cast<CTreeControl*>(self)->OnCallback(); }, this);
        m_tree.end();
        KeepFocusOutOfParts(m_tree);
    }
    Fl_Widget* Widget() override { return &m_tree; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        std::vector<SNode> nodes;
        for (int i = 0; i < c.itemCount; ++i)
            nodes.push_back({ItemText(c.items[i], 0), c.items[i].depth, c.items[i].handle});
        if (nodes != m_nodes)
            Rebuild(std::move(nodes));
        for (int i = 0; i < c.itemCount && i < static_cast<int>(m_items.size()); ++i)
        {
            Fl_Tree_Item* item = m_items[i];
            const bool open = c.items[i].state & ZUNA_UI_ITEM_EXPANDED;
            if (item->has_children() && open != (item->is_open() != 0))
                open ? m_tree.open(item, 0) : m_tree.close(item, 0);
            const bool selected = c.items[i].state & ZUNA_UI_ITEM_SELECTED;
            if (selected != (item->is_selected() != 0))
                selected ? m_tree.select_only(item, 0) : m_tree.deselect(item, 0);
        }
    }

private:
    struct SNode
    {
        std::string text;
        int depth;
        uint64_t handle;
        bool operator==(const SNode&) const = default;
    };

    void Rebuild(std::vector<SNode> nodes)
    {
        m_tree.clear_children(m_tree.root()); // clear() would take the root away too
        m_items.clear();
        std::vector<Fl_Tree_Item*> parents;
        for (const SNode& node : nodes)
        {
            const size_t depth = static_cast<size_t>(std::max(node.depth, 0));
            if (depth < parents.size())
                parents.resize(depth);
            Fl_Tree_Item* parent = parents.empty() ? m_tree.root() : parents.back();
            Fl_Tree_Item* item = m_tree.add(parent, node.text.c_str());
            if (!item)
                break;
            item->close();
            m_items.push_back(item);
            parents.push_back(item);
        }
        m_nodes = std::move(nodes);
        m_tree.redraw();
    }

    void OnCallback()
    {
        Fl_Tree_Item* item = m_tree.callback_item();
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end())
            return;
        const uint64_t handle = m_nodes[static_cast<size_t>(it - m_items.begin())].handle;
        switch (m_tree.callback_reason())
        {
        case FL_TREE_REASON_SELECTED: Report(ZUNA_UI_EVENT_SELECT, 0, handle); break;
        case FL_TREE_REASON_OPENED: Report(ZUNA_UI_EVENT_EXPAND, 1, handle); break;
        case FL_TREE_REASON_CLOSED: Report(ZUNA_UI_EVENT_EXPAND, 0, handle); break;
        default: break;
        }
    }

    Fl_Tree m_tree;
    std::vector<SNode> m_nodes;
    std::vector<Fl_Tree_Item*> m_items;
};

// ---- canvases: the library's picture, and the mouse as the library's window sees it

class CCanvasWidget : public Fl_Widget
{
public:
    CCanvasWidget() : Fl_Widget(0, 0, 1, 1) {}

    void SetPicture(const ZunaUiControl& c)
    {
        if (!c.pixels || c.width <= 0 || c.height <= 0)
        {
            m_rgb.clear();
            m_revision = c.pixelsRevision;
            return;
        }
        if (c.pixelsRevision == m_revision && m_width == c.width && m_height == c.height && !m_rgb.empty())
            return;
        m_width = c.width;
        m_height = c.height;
        m_revision = c.pixelsRevision;
        const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
        m_rgb.resize(count * 3);
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t p = c.pixels[i];
            m_rgb[i * 3] = static_cast<unsigned char>(p);
            m_rgb[i * 3 + 1] = static_cast<unsigned char>(p >> 8);
            m_rgb[i * 3 + 2] = static_cast<unsigned char>(p >> 16);
        }
        redraw();
    }

    std::function<void(int32_t mouse, int x, int y, uint32_t keys)> mouse;
    std::function<void(int rootX, int rootY)> contextMenu;

protected:
    void draw() override
    {
        fl_push_clip(x(), y(), w(), h());
        fl_color(FL_WHITE);
        fl_rectf(x(), y(), w(), h());
        if (!m_rgb.empty())
            fl_draw_image(m_rgb.data(), x(), y(), m_width, m_height, 3);
        fl_pop_clip();
    }

    int handle(int event) override
    {
        const int px = Fl::event_x() - x(), py = Fl::event_y() - y();
        uint32_t keys = 0;
        if (Fl::event_state(FL_BUTTON1))
            keys |= ZUNA_UI_KEY_LEFT;
        if (Fl::event_state(FL_BUTTON3))
            keys |= ZUNA_UI_KEY_RIGHT;
        // The library's window follows the pointer by its moves, as the system tells a window
        // of every move over it before a click there. FLTK gives the move that comes in as
        // FL_ENTER and none before a press at a new place: the window would take the click
        // where the pointer last moved, and a measuring cursor would show the old place.
        const auto movedTo = [&](uint32_t heldKeys) {
            if (m_pointerKnown && px == m_pointerX && py == m_pointerY)
                return;
            m_pointerKnown = true;
            m_pointerX = px;
            m_pointerY = py;
            mouse(ZUNA_UI_MOUSE_MOVE, px, py, heldKeys);
        };
        switch (event)
        {
        case FL_ENTER: movedTo(keys); return 1;
        case FL_LEAVE: m_pointerKnown = false; return 1;
        case FL_MOVE:
        case FL_DRAG:
            m_pointerKnown = false;
            movedTo(keys);
            return 1;
        case FL_PUSH:
            // Before the press: the button it presses is not held yet.
            movedTo(keys & ~(Fl::event_button() == FL_LEFT_MOUSE ? ZUNA_UI_KEY_LEFT
                             : Fl::event_button() == FL_RIGHT_MOUSE ? ZUNA_UI_KEY_RIGHT
                                                                    : 0u));
            if (Fl::event_button() == FL_LEFT_MOUSE)
                mouse(Fl::event_clicks() ? ZUNA_UI_MOUSE_LEFT_DOUBLE : ZUNA_UI_MOUSE_LEFT_DOWN, px, py, keys);
            else if (Fl::event_button() == FL_RIGHT_MOUSE)
                mouse(ZUNA_UI_MOUSE_RIGHT_DOWN, px, py, keys);
            return 1;
        case FL_RELEASE:
            if (Fl::event_button() == FL_LEFT_MOUSE)
                mouse(ZUNA_UI_MOUSE_LEFT_UP, px, py, keys);
            else if (Fl::event_button() == FL_RIGHT_MOUSE)
            {
                mouse(ZUNA_UI_MOUSE_RIGHT_UP, px, py, keys);
                contextMenu(Fl::event_x_root(), Fl::event_y_root());
            }
            return 1;
        default: return Fl_Widget::handle(event);
        }
    }

private:
    std::vector<unsigned char> m_rgb;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_revision = 0;
    // Where the library last heard the pointer was.
    bool m_pointerKnown = false;
    int m_pointerX = 0;
    int m_pointerY = 0;
};

class CCanvasControl : public CFltkControl
{
public:
    CCanvasControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c), m_canvas()
    {
        m_canvas.mouse = [this](int32_t mouse, int x, int y, uint32_t keys) { ReportMouse(mouse, x, y, keys); };
        m_canvas.contextMenu = [this](int x, int y) {
            SQueuedEvent e;
            e.event.type = ZUNA_UI_EVENT_CONTEXT_MENU;
            e.event.id = m_id;
            e.event.x = x;
            e.event.y = y;
            m_dialog.Queue(std::move(e));
        };
    }
    Fl_Widget* Widget() override { return &m_canvas; }

protected:
    void ApplyKind(const ZunaUiControl& c) override { m_canvas.SetPicture(c); }

private:
    void ReportMouse(int32_t mouse, int x, int y, uint32_t keys)
    {
        SQueuedEvent e;
        e.event.type = ZUNA_UI_EVENT_MOUSE;
        e.event.id = m_id;
        e.event.index = mouse;
        e.event.x = x;
        e.event.y = y;
        e.event.keys = keys;
        m_dialog.Queue(std::move(e));
    }
    CCanvasWidget m_canvas;
};
} // namespace

// ---- the common part

void CFltkControl::Apply(const ZunaUiControl& c)
{
    Fl_Widget* w = Widget();
    const int height = (m_kind == ZUNA_UI_DROP_DOWN_LIST || m_kind == ZUNA_UI_DROP_DOWN_COMBO)
                           ? std::min(c.height, comboFieldHeight)
                           : c.height;
    if (w->x() != c.x || w->y() != c.y || w->w() != c.width || w->h() != height)
    {
        w->resize(c.x, c.y, std::max(c.width, 1), std::max(height, 1));
        if (w->window())
            w->window()->redraw();
    }
    const bool visible = c.flags & ZUNA_UI_VISIBLE;
    if (visible != (w->visible() != 0))
        visible ? w->show() : w->hide();
    const bool enabled = c.flags & ZUNA_UI_ENABLED;
    if (enabled != (w->active() != 0))
        enabled ? w->activate() : w->deactivate();
    m_flags = c.flags;
    m_check = c.check;
    ApplyKind(c);
}

bool CFltkControl::TakesFocus()
{
    switch (m_kind)
    {
    case ZUNA_UI_STATIC:
    case ZUNA_UI_GROUP_BOX:
    case ZUNA_UI_PROGRESS:
    case ZUNA_UI_CANVAS: return false;
    default: return Widget()->visible() && Widget()->active();
    }
}

void CFltkControl::FocusFromModel()
{
    Widget()->take_focus();
}

void CFltkControl::RestoreFocus()
{
    Widget()->take_focus();
}

void CFltkControl::Report(uint32_t type, int32_t index, uint64_t handle, const char* text)
{
    SQueuedEvent e;
    e.event.type = type;
    e.event.id = m_id;
    e.event.index = index;
    e.event.handle = handle;
    if (text)
        e.text = text;
    m_dialog.Queue(std::move(e));
}

std::unique_ptr<CFltkControl> MakeFltkControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    switch (c.kind)
    {
    case ZUNA_UI_STATIC: return std::make_unique<CStaticControl>(dialog, c);
    case ZUNA_UI_GROUP_BOX: return std::make_unique<CGroupBoxControl>(dialog, c);
    case ZUNA_UI_EDIT:
        if ((c.flags & ZUNA_UI_MULTILINE) && (c.flags & ZUNA_UI_READ_ONLY))
            return std::make_unique<CTextViewControl>(dialog, c);
        return std::make_unique<CEditControl>(dialog, c);
    case ZUNA_UI_HTML: return std::make_unique<CHtmlControl>(dialog, c);
    case ZUNA_UI_BUTTON:
    case ZUNA_UI_DEFAULT_BUTTON:
    case ZUNA_UI_CHECK_BOX:
    case ZUNA_UI_RADIO: return std::make_unique<CButtonControl>(dialog, c);
    case ZUNA_UI_DROP_DOWN_LIST: return std::make_unique<CDropDownListControl>(dialog, c);
    case ZUNA_UI_DROP_DOWN_COMBO: return std::make_unique<CDropDownComboControl>(dialog, c);
    case ZUNA_UI_LIST_VIEW: return std::make_unique<CListViewControl>(dialog, c);
    case ZUNA_UI_TRACKBAR: return std::make_unique<CTrackbarControl>(dialog, c);
    case ZUNA_UI_PROGRESS: return std::make_unique<CProgressControl>(dialog, c);
    case ZUNA_UI_TREE: return std::make_unique<CTreeControl>(dialog, c);
    default: return std::make_unique<CCanvasControl>(dialog, c);
    }
}

// ---- the dialog window

CFltkDialog::CFltkDialog(uint64_t key, const ZunaUiDialog& dialog)
    : Fl_Double_Window(std::max(dialog.width, 1), std::max(dialog.height, 1)), m_key(key),
      m_resizable(dialog.flags & ZUNA_UI_RESIZABLE)
{
    end();
    // The library lays the controls out on each size change: FLTK must not stretch them.
    resizable(nullptr);
    copy_label(dialog.caption ? dialog.caption : "");
    callback(&CFltkDialog::OnWindowCallback, this);
    TakeMinimum(dialog);
    ApplySizeRange();
    position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
    ApplyIcon(dialog.icon);
    Rebuild(dialog);
}

void CFltkDialog::TakeMinimum(const ZunaUiDialog& dialog)
{
    m_minimumWidth = m_resizable ? std::max(dialog.minimumWidth, 1) : 1;
    m_minimumHeight = m_resizable ? std::max(dialog.minimumHeight, 1) : 1;
}

void CFltkDialog::ApplySizeRange()
{
    // FLTK fixes the range of a window without a resizable widget whenever the program sizes
    // it: the range is set anew after every size change.
    if (m_resizable)
        size_range(m_minimumWidth, m_minimumHeight);
    else
        size_range(w(), h(), w(), h());
}

void CFltkDialog::ApplyIcon(const ZunaUiIcon& icon)
{
    std::vector<uint32_t> pixels;
    if (icon.pixels && icon.width > 0 && icon.height > 0)
        pixels.assign(icon.pixels, icon.pixels + static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height));
    if (pixels == m_iconPixels)
        return;
    m_iconPixels = std::move(pixels);
    // FLTK keeps copies of the images it is given.
    std::vector<unsigned char> bytes;
    const std::unique_ptr<Fl_RGB_Image> image = IconImage(icon, bytes);
    this->icon(image.get());
}

CFltkDialog::~CFltkDialog()
{
    // The controls own their widgets: take them out of the window first.
    for (auto& control : m_controls)
        remove(control->Widget());
}

void CFltkDialog::OnWindowCallback(Fl_Widget*, void* self)
{
    auto* dialog = static_cast<CFltkDialog*>(self);
    if (dialog->IsBlocked())
        return;
    SQueuedEvent e;
    e.event.type = (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) ? ZUNA_UI_EVENT_ESCAPE : ZUNA_UI_EVENT_CLOSE;
    dialog->Queue(std::move(e));
}

bool CFltkDialog::SameShape(const ZunaUiDialog& dialog) const
{
    if (static_cast<size_t>(dialog.controlCount) != m_controls.size())
        return false;
    for (int i = 0; i < dialog.controlCount; ++i)
        if (!m_controls[static_cast<size_t>(i)]->Matches(dialog.controls[i]))
            return false;
    return true;
}

void CFltkDialog::Rebuild(const ZunaUiDialog& dialog)
{
    for (auto& control : m_controls)
        remove(control->Widget());
    m_controls.clear();
    m_modelFocus = -1;
    m_held.reset();
    Fl_Group::current(nullptr);
    for (int i = 0; i < dialog.controlCount; ++i)
    {
        m_controls.push_back(MakeFltkControl(*this, dialog.controls[i]));
        Fl_Group::current(nullptr);
        add(m_controls.back()->Widget());
    }
    redraw();
}

void CFltkDialog::Sync(const ZunaUiDialog& dialog)
{
    if (!SameShape(dialog))
        Rebuild(dialog);
    const bool newMinimum = m_resizable && (std::max(dialog.minimumWidth, 1) != m_minimumWidth ||
                                            std::max(dialog.minimumHeight, 1) != m_minimumHeight);
    TakeMinimum(dialog);
    if (w() != dialog.width || h() != dialog.height)
        size(std::max(dialog.width, 1), std::max(dialog.height, 1));
    else if (newMinimum || !m_resizable)
        ApplySizeRange();
    const std::string caption = dialog.caption ? dialog.caption : "";
    if (!label() || caption != label())
        copy_label(caption.c_str());
    ApplyIcon(dialog.icon);
    int focus = -1;
    for (int i = 0; i < dialog.controlCount; ++i)
    {
        m_controls[static_cast<size_t>(i)]->Apply(dialog.controls[i]);
        if (dialog.controls[i].flags & ZUNA_UI_FOCUSED)
            focus = i;
    }
    if (!shown())
    {
        m_held.reset();
        return;
    }
    if (m_held && m_held->handedOver)
        SettleHeldPress(focus);
    if (focus >= 0 && focus != m_modelFocus)
        m_controls[static_cast<size_t>(focus)]->FocusFromModel();
    m_modelFocus = focus;
}

int CFltkDialog::FocusedControl() const
{
    const Fl_Widget* focused = Fl::focus();
    if (!focused || focused->window() == nullptr || !focused->inside(this))
        return -1;
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        Fl_Widget* w = m_controls[i]->Widget();
        if (w == focused || (w->as_group() && focused->inside(w)))
            return static_cast<int>(i);
    }
    return -1;
}

void CFltkDialog::NoteFocus()
{
    const int focused = FocusedControl();
    if (focused < 0 || focused == m_modelFocus)
        return;
    m_modelFocus = focused;
    SQueuedEvent e;
    e.event.type = ZUNA_UI_EVENT_FOCUS;
    e.event.id = m_controls[static_cast<size_t>(focused)]->Id();
    m_events.push_back(std::move(e));
}

void CFltkDialog::Queue(SQueuedEvent event)
{
    if (IsBlocked())
        return;
    // The focus moves before the click or the keys that moved it.
    NoteFocus();
    m_events.push_back(std::move(event));
}

std::deque<SQueuedEvent> CFltkDialog::TakeEvents()
{
    NoteFocus();
    if (m_held)
        m_held->handedOver = true;
    return std::exchange(m_events, {});
}

CFltkDialog::SEventState CFltkDialog::SEventState::Now()
{
    return {Fl::e_x, Fl::e_y, Fl::e_x_root, Fl::e_y_root, Fl::e_state, Fl::e_keysym, Fl::e_clicks, Fl::e_is_click};
}

void CFltkDialog::SEventState::Restore() const
{
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = xRoot;
    Fl::e_y_root = yRoot;
    Fl::e_state = state;
    Fl::e_keysym = keysym;
    Fl::e_clicks = clicks;
    Fl::e_is_click = isClick;
}

// On the system a control takes the focus when it is pressed, before it acts on the press, and
// acts only if it got it: a field whose check refuses to let the focus go keeps it, and the
// list pressed then never drops, the button never clicks. The library decides on the move when
// it takes the focus event, so the press waits for its answer, the next sync.
bool CFltkDialog::HoldPress()
{
    if (m_modelFocus < 0)
        return false;
    // The control FLTK gives the press to: the last one under it that takes presses.
    for (size_t i = m_controls.size(); i-- > 0;)
    {
        CFltkControl& control = *m_controls[i];
        Fl_Widget* w = control.Widget();
        if (!w->visible() || !w->active() || !Fl::event_inside(w) || control.Kind() == ZUNA_UI_STATIC ||
            control.Kind() == ZUNA_UI_GROUP_BOX)
            continue;
        if (static_cast<int>(i) == m_modelFocus || !control.TakesFocus())
            return false;
        m_held = SHeldPress{i, SEventState::Now()};
        SQueuedEvent e;
        e.event.type = ZUNA_UI_EVENT_FOCUS;
        e.event.id = control.Id();
        e.event.index = 1;
        m_events.push_back(std::move(e));
        return true;
    }
    return false;
}

void CFltkDialog::SettleHeldPress(int modelFocus)
{
    const SHeldPress held = *m_held;
    m_held.reset();
    if (static_cast<size_t>(modelFocus) != held.control || held.control >= m_controls.size())
    {
        // Refused: the press and its release are dropped, and the control that kept the focus
        // shows it as the refusal left it (an edit's whole text selected).
        if (modelFocus >= 0)
            m_controls[static_cast<size_t>(modelFocus)]->FocusFromModel();
        return;
    }
    CFltkControl& control = *m_controls[held.control];
    m_modelFocus = modelFocus;
    control.RestoreFocus();
    // The press as FLTK had it, then its release where the user let go meanwhile.
    const SEventState now = SEventState::Now();
    m_replaying = true;
    held.press.Restore();
    Fl::pushed(this);
    Fl::handle(FL_PUSH, this);
    if (held.released && Fl::pushed())
    {
        held.release.Restore();
        Fl::handle(FL_RELEASE, this);
    }
    m_replaying = false;
    now.Restore();
}

std::pair<size_t, size_t> CFltkDialog::GroupOf(size_t control) const
{
    size_t first = control;
    while (first > 0 && !(m_controls[first]->Flags() & ZUNA_UI_GROUP))
        --first;
    size_t last = control;
    while (last + 1 < m_controls.size() && !(m_controls[last + 1]->Flags() & ZUNA_UI_GROUP))
        ++last;
    return {first, last};
}

size_t CFltkDialog::RadioStop(size_t control)
{
    const auto [first, last] = GroupOf(control);
    for (size_t i = first; i <= last; ++i)
        if (m_controls[i]->IsRadio() && m_controls[i]->Check() == 1 && m_controls[i]->TakesFocus())
            return i;
    return control;
}

void CFltkDialog::MoveFocusTo(size_t control)
{
    // As the library gives it: an edit reached by Tab has its whole text selected.
    m_controls[control]->FocusFromModel();
}

bool CFltkDialog::NavigateByKey()
{
    const int key = Fl::event_key();
    const bool tab = key == FL_Tab && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META));
    const bool arrow = key == FL_Left || key == FL_Right || key == FL_Up || key == FL_Down;
    if (!tab && !arrow)
        return false;
    const int current = FocusedControl();
    const size_t count = m_controls.size();
    if (tab)
    {
        // The stops in the order of the controls, a radio group's at its checked button.
        std::vector<std::pair<size_t, size_t>> stops; // where in the order, where it stops
        for (size_t i = 0; i < count; ++i)
        {
            CFltkControl& c = *m_controls[i];
            if (!(c.Flags() & ZUNA_UI_TAB_STOP) || !c.TakesFocus())
                continue;
            const size_t at = c.IsRadio() ? RadioStop(i) : i;
            if (std::none_of(stops.begin(), stops.end(), [&](const auto& s) { return s.second == at; }))
                stops.emplace_back(i, at);
        }
        if (stops.empty())
            return true;
        const bool backwards = Fl::event_state() & FL_SHIFT;
        // Where the focus stands among the stops: at its own, at its radio group's, or between two.
        const auto sameStop = [&](const std::pair<size_t, size_t>& s) {
            if (current < 0)
                return false;
            const auto here = static_cast<size_t>(current);
            return s.second == here ||
                   (m_controls[here]->IsRadio() && m_controls[s.second]->IsRadio() && GroupOf(s.second) == GroupOf(here));
        };
        const auto on = std::find_if(stops.begin(), stops.end(), sameStop);
        size_t next = 0;
        if (on != stops.end())
        {
            const size_t index = static_cast<size_t>(on - stops.begin());
            next = backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
        }
        else if (current >= 0)
        {
            const auto after = std::find_if(stops.begin(), stops.end(),
                                            [&](const auto& s) { return s.first > static_cast<size_t>(current); });
            const size_t index = static_cast<size_t>(after - stops.begin());
            next = backwards ? (index + stops.size() - 1) % stops.size() : index % stops.size();
        }
        else if (backwards)
            next = stops.size() - 1;
        MoveFocusTo(stops[next].second);
        return true;
    }
    // The arrow keys move among the controls of a group from a button; other controls use them
    // for themselves, and what they leave moves nothing.
    if (current < 0)
        return false;
    const auto here = static_cast<size_t>(current);
    const uint32_t kind = m_controls[here]->Kind();
    if (kind != ZUNA_UI_BUTTON && kind != ZUNA_UI_DEFAULT_BUTTON && kind != ZUNA_UI_CHECK_BOX && kind != ZUNA_UI_RADIO)
        return true;
    const auto [first, last] = GroupOf(here);
    const size_t size = last - first + 1;
    const bool backwards = key == FL_Left || key == FL_Up;
    for (size_t step = 1; step < size; ++step)
    {
        const size_t i = first + (here - first + (backwards ? size - step : step)) % size;
        CFltkControl& c = *m_controls[i];
        if (!c.TakesFocus())
            continue;
        MoveFocusTo(i);
        // A radio button the keys reach is chosen, as a click chooses it.
        if (c.IsRadio())
            c.ReportClick();
        return true;
    }
    return true;
}

CFltkControl* CFltkDialog::ControlAt(int x, int y) const
{
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it)
    {
        Fl_Widget* w = (*it)->Widget();
        if ((*it)->TakesContextMenu() && w->visible() && x >= w->x() && x < w->x() + w->w() && y >= w->y() &&
            y < w->y() + w->h())
            return it->get();
    }
    return nullptr;
}

void CFltkDialog::TakeKeyboardBack()
{
    if (!shown() || IsBlocked())
        return;
    if (m_modelFocus >= 0 && static_cast<size_t>(m_modelFocus) < m_controls.size())
        m_controls[static_cast<size_t>(m_modelFocus)]->RestoreFocus();
}

int CFltkDialog::handle(int event)
{
    // A press that waits for the library keeps its release, which may come while a box is up.
    if (m_held && !m_replaying)
        switch (event)
        {
        case FL_RELEASE:
            if (Fl::event_button() == m_held->press.keysym - FL_Button)
            {
                m_held->released = true;
                m_held->release = SEventState::Now();
            }
            return 1;
        case FL_PUSH:
        case FL_DRAG: return 1; // part of the press that waits
        default: break;
        }
    if (IsBlocked())
    {
        switch (event)
        {
        case FL_PUSH:
        case FL_RELEASE:
        case FL_DRAG:
        case FL_KEYBOARD:
        case FL_KEYUP:
        case FL_SHORTCUT:
        case FL_MOUSEWHEEL: return 1;
        default: break;
        }
    }
    if (event == FL_PUSH && !m_replaying && Fl::event_button() != FL_RIGHT_MOUSE && HoldPress())
        return 1;
    // The keys that move the focus, where the control with the focus left them.
    if (event == FL_KEYBOARD && NavigateByKey())
        return 1;
    // A right click outside a canvas is a context menu for the control under it, or the dialog's.
    if ((event == FL_PUSH || event == FL_RELEASE) && Fl::event_button() == FL_RIGHT_MOUSE)
    {
        CFltkControl* control = ControlAt(Fl::event_x(), Fl::event_y());
        if (!control || control->Kind() != ZUNA_UI_CANVAS)
        {
            if (event == FL_RELEASE)
            {
                SQueuedEvent e;
                e.event.type = ZUNA_UI_EVENT_CONTEXT_MENU;
                e.event.id = control ? control->Id() : 0;
                e.event.x = Fl::event_x_root();
                e.event.y = Fl::event_y_root();
                Queue(std::move(e));
            }
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

void CFltkDialog::resize(int x, int y, int w, int h)
{
    Fl_Double_Window::resize(x, y, w, h);
    if (m_resizable && (w < m_minimumWidth || h < m_minimumHeight))
    {
        // Only a window manager holds a window to its size range: without one (or against one
        // that ignores it) the window takes its smallest size back, and the library never lays
        // its controls out smaller.
        w = std::max(w, m_minimumWidth);
        h = std::max(h, m_minimumHeight);
        Fl_Double_Window::resize(x, y, w, h);
    }
    ApplySizeRange();
    SQueuedEvent e;
    e.event.type = ZUNA_UI_EVENT_GEOMETRY;
    e.event.x = x;
    e.event.y = y;
    e.event.width = w;
    e.event.height = h;
    // Only the latest geometry counts.
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [](const SQueuedEvent& q) { return q.event.type == ZUNA_UI_EVENT_GEOMETRY; }),
                   m_events.end());
    m_events.push_back(std::move(e));
}

void CFltkDialog::SetCursorShape(uint32_t cursor)
{
    switch (cursor)
    {
    case ZUNA_UI_CURSOR_CROSS: this->cursor(FL_CURSOR_CROSS); break;
    case ZUNA_UI_CURSOR_WAIT: this->cursor(FL_CURSOR_WAIT); break;
    default: this->cursor(FL_CURSOR_DEFAULT); break;
    }
}
