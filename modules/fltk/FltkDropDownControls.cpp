// The drop-downs of a dialog: the drop-down list (a choice, whose list drops as a list that
// scrolls where FLTK's menu would stand taller than the screen) and the drop-down combo box.

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FltkControls.h"
#include "FltkLabels.h"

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
        const bool plainKey =
            event == FL_KEYBOARD && !(Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META));
        // Up and Down on the closed list step to the item before or after the selection (the
        // first where none is selected), as the desktop's lists do; Space drops it.
        if (plainKey && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down) && active_r())
        {
            Step(Fl::event_key() == FL_Up ? -1 : 1);
            return 1;
        }
        const bool drops =
            (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE) || (plainKey && Fl::event_key() == ' ');
        if (!drops || !active_r() || !TallerThanTheScreen())
            return Fl_Choice::handle(event);
        if (Fl::visible_focus())
            Fl::focus(this);
        DropList();
        return 1;
    }

private:
    int ItemCount() const { return menu() ? size() - 1 : 0; }
    void Step(int by)
    {
        const int count = ItemCount();
        if (count <= 0)
            return;
        const int next = value() < 0 ? 0 : std::clamp(value() + by, 0, count - 1);
        if (next != value())
        {
            picked(&menu()[next]);
            redraw();
        }
    }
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
} // namespace

std::unique_ptr<CFltkControl> MakeDropDownControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    if (c.kind == ZUNA_UI_DROP_DOWN_COMBO)
        return std::make_unique<CDropDownComboControl>(dialog, c);
    return std::make_unique<CDropDownListControl>(dialog, c);
}
