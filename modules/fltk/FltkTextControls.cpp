// The texts and frames of a dialog: static texts and group boxes.

#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "FltkControls.h"
#include "FltkLabels.h"

namespace
{
class CStaticControl : public CFltkControl
{
public:
    CStaticControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        m_box.box(FL_NO_BOX);
        // Inside keeps the text within the box's own rectangle; wrap breaks long lines at its
        // width and clip cuts off what still overflows.
        m_box.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    }
    Fl_Widget* Widget() override { return &m_box; }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        StoreLabel(m_box, m_label, c.text);
        // A negative colour means the default text colour. Otherwise red is the low byte: 0xFF8000
        // gives red 0, green 128, blue 255.
        const Fl_Color colour =
            c.textColor < 0 ? FL_FOREGROUND_COLOR
                            : fl_rgb_color(static_cast<uchar>(c.textColor), static_cast<uchar>(c.textColor >> 8),
                                           static_cast<uchar>(c.textColor >> 16));
        // labelcolor() only stores the value, so a change needs its own redraw; an equal colour
        // costs no repaint.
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
    // The flag makes draw_label() underline the letter after an & instead of drawing the &.
    CGroupFrame() : Fl_Widget(0, 0, 1, 1) { set_flag(SHORTCUT_LABEL); }
    void draw() override
    {
        fl_font(labelfont(), labelsize());
        // Lowers the frame's top edge to about the caption's middle: size 12 gives 7 pixels.
        const int half = labelsize() / 2 + 1;
        draw_box(FL_ENGRAVED_FRAME, x(), y() + half, w(), std::max(h() - half, 2), color());
        if (!label() || !*label())
            return;
        // A starting width of 0 measures the caption unwrapped.
        int lw = 0, lh = 0;
        measure_label(lw, lh);
        fl_color(color());
        // Clears the line behind the caption, 2 pixels wider on each side, so it must come after
        // the frame and before the text.
        fl_rectf(x() + 6, y(), lw + 4, lh);
        draw_label(x() + 8, y(), lw, lh, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    }
    // Unhandled events pass on to the controls the frame surrounds.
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
} // namespace

std::unique_ptr<CFltkControl> MakeTextControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    if (c.kind == ZUNA_UI_GROUP_BOX)
        return std::make_unique<CGroupBoxControl>(dialog, c);
    return std::make_unique<CStaticControl>(dialog, c);
}
