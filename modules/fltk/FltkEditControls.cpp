// The edits and views of a dialog: edits, read-only multi-line edits shown as text views that
// scroll, and HTML pages.

#include <FL/Fl.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "FltkControls.h"
#include "HelpViewPage.h"

namespace
{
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

// A text view with the focus shows it, as the system's views do, where FLTK's shows nothing: by
// a dotted frame in the margin about its text, which the view's redraws of lines leave alone.
class CTextView : public Fl_Text_Display
{
public:
    CTextView() : Fl_Text_Display(0, 0, 1, 1) {}
    int handle(int event) override
    {
        const int handled = Fl_Text_Display::handle(event);
        if (event == FL_FOCUS || event == FL_UNFOCUS)
            redraw();
        return handled;
    }

protected:
    void draw() override
    {
        Fl_Text_Display::draw();
        if (Fl::focus() == this)
            draw_focus(FL_FLAT_BOX, text_area.x - 2, text_area.y - 1, text_area.w + 4, text_area.h + 2);
    }
};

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
    CTextViewControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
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
    CTextView m_view;
    std::string m_shown;
};

// FLTK's HTML view shows no focus and keeps its drawing and its events to itself. It stands in a
// frame of its size that draws the dotted focus frame just inside the view's border once the view
// has drawn: every redraw of the view reaches the frame as its child's damage.
class CFocusFramedPage : public Fl_Group
{
public:
    CFocusFramedPage() : Fl_Group(0, 0, 1, 1), m_view(0, 0, 1, 1)
    {
        m_view.end();
        end();
        box(FL_NO_BOX);
    }
    Fl_Help_View& View() { return m_view; }
    void resize(int x, int y, int w, int h) override
    {
        Fl_Widget::resize(x, y, w, h);
        m_view.resize(x, y, w, h);
    }
    int handle(int event) override
    {
        // The focus comes through here (Tab, the library, a click) and FLTK tells every parent
        // of the widget that loses it.
        const bool had = Fl::focus() == &m_view;
        const int handled = Fl_Group::handle(event);
        if (had != (Fl::focus() == &m_view) || event == FL_UNFOCUS)
            redraw();
        return handled;
    }

protected:
    void draw() override
    {
        Fl_Group::draw();
        if (Fl::focus() != &m_view || !Fl::visible_focus())
            return;
        // Inside the border, less the scroll bars the view shows.
        int x = m_view.x() + Fl::box_dx(m_view.box()), y = m_view.y() + Fl::box_dy(m_view.box());
        int w = m_view.w() - Fl::box_dw(m_view.box()), h = m_view.h() - Fl::box_dh(m_view.box());
        for (int i = 0; i < m_view.children(); ++i)
        {
            const Fl_Widget* bar = m_view.child(i);
            if (!bar->visible())
                continue;
            if (bar->w() < bar->h())
                w -= bar->w();
            else
                h -= bar->h();
        }
        fl_push_clip(x, y, w, h);
        fl_color(fl_contrast(FL_BLACK, m_view.color()));
        fl_line_style(FL_DOT);
        fl_rect(x + 1, y + 1, w - 2, h - 2);
        fl_line_style(FL_SOLID);
        fl_pop_clip();
    }

private:
    Fl_Help_View m_view;
};

class CHtmlControl : public CFltkControl
{
public:
    CHtmlControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        Fl_Help_View& view = m_page.View();
        view.textfont(FL_HELVETICA);
        view.textsize(FL_NORMAL_SIZE);
        // The page is all there is: a link leads nowhere.
        view.link([](Fl_Widget*, const char*) -> const char* { return nullptr; });
        KeepFocusOutOfParts(view);
    }
    Fl_Widget* Widget() override { return &m_page; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        Fl_Help_View& view = m_page.View();
        const std::string page = c.text ? c.text : "";
        // The room the view lays the page out in: its inside, less the scroll bar down and
        // the margins it keeps on either side.
        const int scrollBar = view.scrollbar_size() ? view.scrollbar_size() : Fl::scrollbar_size();
        const int room = view.w() - Fl::box_dw(view.box()) - scrollBar - 2 * k_margin;
        if (page == m_text && room == m_room)
            return;
        m_text = page;
        m_room = room;
        const auto textWidth = [&view](const std::string& word, bool bold) {
            fl_font(view.textfont() | (bold ? FL_BOLD : 0), view.textsize());
            return static_cast<int>(std::ceil(fl_width(word.c_str())));
        };
        view.value(HelpViewPage(page, room, textWidth).c_str());
    }

private:
    static constexpr int k_margin = 4;
    CFocusFramedPage m_page;
    std::string m_text;
    int m_room = -1;
};
} // namespace

std::unique_ptr<CFltkControl> MakeEditControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    if (c.kind == ZUNA_UI_HTML)
        return std::make_unique<CHtmlControl>(dialog, c);
    if ((c.flags & ZUNA_UI_MULTILINE) && (c.flags & ZUNA_UI_READ_ONLY))
        return std::make_unique<CTextViewControl>(dialog, c);
    return std::make_unique<CEditControl>(dialog, c);
}
