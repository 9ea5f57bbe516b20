#include "FltkMessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "FltkDialog.h"
#include "FltkKeyboard.h"
#include "FltkLabels.h"

namespace
{
constexpr uint32_t boxButtonMask = 0x0F, boxIconMask = 0xF0, boxDefaultMask = 0xF00;
constexpr int32_t answerOk = 1, answerCancel = 2, answerAbort = 3, answerRetry = 4, answerIgnore = 5,
                  answerYes = 6, answerNo = 7;

struct SBoxButton
{
    const char* label;
    int32_t answer;
};

std::vector<SBoxButton> BoxButtons(uint32_t type)
{
    switch (type & boxButtonMask)
    {
    case 1: return {{"OK", answerOk}, {"Cancel", answerCancel}};
    case 2: return {{"&Abort", answerAbort}, {"&Retry", answerRetry}, {"&Ignore", answerIgnore}};
    case 3: return {{"&Yes", answerYes}, {"&No", answerNo}, {"Cancel", answerCancel}};
    case 4: return {{"&Yes", answerYes}, {"&No", answerNo}};
    case 5: return {{"&Retry", answerRetry}, {"Cancel", answerCancel}};
    default: return {{"OK", answerOk}};
    }
}

const char* BoxIcon(uint32_t type)
{
    switch (type & boxIconMask)
    {
    case 0x10: return "X";
    case 0x20: return "?";
    case 0x30: return "!";
    case 0x40: return "i";
    default: return nullptr;
    }
}

// The box's text as the system draws it: lines at their breaks, each tab to the next stop, a
// line without tabs wrapped at blanks to the width given. The stops are eight average letters
// apart, or wider where that brings the last piece of every line with tabs to one place: tabs
// line up a box's values, and labels written for a narrower font may need the wider stops.
class CBoxText : public Fl_Widget
{
public:
    CBoxText(const char* text, int wrapWidth) : Fl_Widget(0, 0, 1, 1)
    {
        int average = 0, lineHeight = 0;
        DialogFontMeasures(average, lineHeight);
        const int least = std::max(8 * average, 1);
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        std::string rest = text ? text : "";
        for (size_t end; !rest.empty() || m_lines.empty(); rest.erase(0, end == std::string::npos ? end : end + 1))
        {
            end = rest.find('\n');
            SLine line{rest.substr(0, end), 0, 0};
            if (!line.text.empty() && line.text.back() == '\r')
                line.text.pop_back();
            if (line.text.find('\t') != std::string::npos)
                line.height = fl_height();
            else
            {
                line.width = line.text.empty() ? 0 : wrapWidth;
                fl_measure(line.text.c_str(), line.width, line.height, 0);
                line.height = std::max(line.height, fl_height());
            }
            m_height += line.height;
            m_lines.push_back(std::move(line));
            if (end == std::string::npos)
                break;
        }
        m_tab = LiningTab(least);
        for (SLine& line : m_lines)
        {
            if (line.text.find('\t') != std::string::npos)
                line.width = Advance(line.text);
            m_width = std::max(m_width, line.width);
        }
    }
    int TextWidth() const { return m_width; }
    int TextHeight() const { return m_height; }

protected:
    void draw() override
    {
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        fl_color(FL_FOREGROUND_COLOR);
        int top = y() + std::max(0, (h() - m_height) / 2);
        for (const SLine& line : m_lines)
        {
            if (line.text.find('\t') == std::string::npos)
                fl_draw(line.text.c_str(), x(), top, w(), line.height, FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP,
                        nullptr, 0);
            else
                Advance(line.text, x(), top + fl_height() - fl_descent());
            top += line.height;
        }
    }

private:
    struct SLine
    {
        std::string text;
        int width;
        int height;
    };

    // The width of a line with tabs; drawn at the base line when one is given. The last piece
    // starts at lastStart.
    int Advance(const std::string& text, int left = 0, int baseline = -1, int* lastStart = nullptr) const
    {
        int at = 0;
        size_t start = 0;
        for (;;)
        {
            const size_t tab = text.find('\t', start);
            const std::string piece = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (baseline >= 0)
                fl_draw(piece.c_str(), left + at, baseline);
            if (lastStart)
                *lastStart = at;
            at += static_cast<int>(fl_width(piece.c_str()) + 0.5);
            if (tab == std::string::npos)
                return at;
            at = (at / m_tab + 1) * m_tab;
            start = tab + 1;
        }
    }

    // The narrowest stops from the least on (up to three times as wide) at which the lines with
    // tabs start their last pieces at one place; the least when none does.
    int LiningTab(int least)
    {
        std::vector<const SLine*> tabbed;
        for (const SLine& line : m_lines)
            if (line.text.find('\t') != std::string::npos)
                tabbed.push_back(&line);
        if (tabbed.size() < 2)
            return least;
        for (m_tab = least; m_tab <= 3 * least; ++m_tab)
        {
            int first = 0;
            bool lined = true;
            for (size_t i = 0; i < tabbed.size() && lined; ++i)
            {
                int start = 0;
                Advance(tabbed[i]->text, 0, -1, &start);
                if (i == 0)
                    first = start;
                lined = start == first;
            }
            if (lined)
                return m_tab;
        }
        return least;
    }

    std::vector<SLine> m_lines;
    int m_tab = 48;
    int m_width = 0;
    int m_height = 0;
};

class CMessageBoxWindow : public Fl_Window
{
public:
    CMessageBoxWindow(const char* text, const char* caption, uint32_t type, const char* const* words)
        : Fl_Window(360, 130)
    {
        copy_label(caption ? caption : "");
        std::vector<SBoxButton> buttons = BoxButtons(type);
        m_escape = 0;
        for (SBoxButton& b : buttons)
        {
            if (b.answer == answerCancel || (buttons.size() == 1 && b.answer == answerOk))
                m_escape = b.answer;
            if (words && b.answer > 0 && b.answer < 8 && words[b.answer] && *words[b.answer])
            {
                m_words.push_back(words[b.answer]);
                b.label = m_words.back().c_str();
            }
        }

        const char* icon = BoxIcon(type);
        const int textLeft = icon ? 64 : 16;
        auto* label = new CBoxText(text, 360 - textLeft - 16);
        const int textHeight = std::max(label->TextHeight(), 36);
        const int buttonRow = textHeight + 32;
        const int width =
            std::max({360, textLeft + label->TextWidth() + 16, static_cast<int>(buttons.size()) * 90 + 16});
        size(width, buttonRow + 44);
        label->resize(textLeft, 18, width - textLeft - 16, textHeight);
        if (icon)
        {
            auto* box = new Fl_Box(16, 18, 36, 36, icon);
            box->box(FL_OVAL_BOX);
            box->labelfont(FL_TIMES_BOLD);
            box->labelsize(24);
            box->color((type & boxIconMask) == 0x10 ? FL_RED : FL_WHITE);
        }
        const size_t defaultIndex = std::min<size_t>((type & boxDefaultMask) >> 8, buttons.size() - 1);
        int x = width - static_cast<int>(buttons.size()) * 90 - 8;
        for (size_t i = 0; i < buttons.size(); ++i, x += 90)
        {
            Fl_Button* button = i == defaultIndex ? new Fl_Return_Button(x, buttonRow, 80, 26)
                                                  : new Fl_Button(x, buttonRow, 80, 26);
            button->copy_label(buttons[i].label);
            m_answers.push_back(buttons[i].answer);
            button->callback(&CMessageBoxWindow::OnButton, this);
            m_buttons.push_back(button);
            if (i == defaultIndex)
                m_default = button;
        }
        end();
        callback(&CMessageBoxWindow::OnClose, this);
    }

    // Over its owner (the window given when there is none) and transient for it, and kept above
    // it: a bare X server has no window manager that would. The owner takes no input meanwhile;
    // the box has the keyboard, its default button the focus.
    int32_t Run(CFltkDialog* owner, const CFltkDialog* top)
    {
        CFltkDialog* held = owner && owner->shown() ? owner : nullptr;
        const CFltkDialog* over = held ? held : top;
        if (over)
            position(over->x() + (over->w() - w()) / 2, over->y() + (over->h() - h()) / 2);
        else
            position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
        set_modal();
        if (held)
            held->Block(true);
        show();
        if (m_default)
            m_default->take_focus();
        if (over && fl_xid(over))
        {
            XSetTransientForHint(fl_display, fl_xid(this), fl_xid(over));
            XFlush(fl_display);
        }
        TakeKeyboard(this);
        while (shown())
        {
            XRaiseWindow(fl_display, fl_xid(this));
            Fl::wait(0.1);
        }
        Unblock(held);
        // Gone from the screen once answered, though what the answer starts may keep the caller
        // from the module's next wait a while (a file written after "replace it?").
        XFlush(fl_display);
        return m_answer;
    }

private:
    static void OnButton(Fl_Widget* w, void* self)
    {
        auto* box = static_cast<CMessageBoxWindow*>(self);
        const auto it = std::find(box->m_buttons.begin(), box->m_buttons.end(), w);
        if (it == box->m_buttons.end())
            return;
        box->m_answer = box->m_answers[static_cast<size_t>(it - box->m_buttons.begin())];
        box->hide();
    }
    // Escape and the close box answer Cancel where the box has it (OK in a box of one OK).
    static void OnClose(Fl_Widget*, void* self)
    {
        auto* box = static_cast<CMessageBoxWindow*>(self);
        if (box->m_escape == 0)
            return;
        box->m_answer = box->m_escape;
        box->hide();
    }

    std::deque<std::string> m_words;
    std::vector<int32_t> m_answers;
    std::vector<Fl_Widget*> m_buttons;
    Fl_Widget* m_default = nullptr;
    int32_t m_escape = 0;
    int32_t m_answer = 0;
};

} // namespace

int32_t RunMessageBox(const char* text, const char* caption, uint32_t type, const char* const* words,
                      CFltkDialog* owner, const CFltkDialog* top)
{
    CMessageBoxWindow box(text, caption, type, words);
    return box.Run(owner, top);
}
