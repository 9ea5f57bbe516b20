// The sliders and progress bars of a dialog: trackbars with their tick marks, and progress bars.

#include <FL/Fl.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "FltkControls.h"

namespace
{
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

// A bar filled by the share of the range that its position has done, in whole pixels of its
// inside, cut down: short of the range's end it stays short of its own, and at the end it is
// full as FLTK draws it. (FLTK's own takes the share of its whole width, rounded, into its
// inside, which filled it from about 99 % on.)
class CProgressBar : public Fl_Progress
{
public:
    CProgressBar() : Fl_Progress(0, 0, 1, 1) {}

    void SetRange(int32_t minimum, int32_t maximum, int32_t position)
    {
        if (minimum == m_minimum && maximum == m_maximum && position == m_position)
            return;
        m_minimum = minimum;
        m_maximum = maximum;
        m_position = position;
        Fill();
    }
    void resize(int X, int Y, int W, int H) override
    {
        Fl_Progress::resize(X, Y, W, H);
        Fill();
    }

private:
    void Fill()
    {
        const long long span = static_cast<long long>(m_maximum) - m_minimum;
        const long long done = std::clamp(static_cast<long long>(m_position) - m_minimum, 0LL, std::max(span, 0LL));
        const int width = std::max(w(), 1);
        const int inside = std::max(width - Fl::box_dw(box()), 0);
        int pixels = 0;
        if (span > 0)
            pixels = done < span ? static_cast<int>(done * inside / span) : width;
        // FLTK fills w() · value / maximum pixels, rounded: over a range of its width, the value.
        minimum(0);
        maximum(static_cast<float>(width));
        value(static_cast<float>(pixels));
    }

    int32_t m_minimum = 0;
    int32_t m_maximum = 0;
    int32_t m_position = 0;
};

class CProgressControl : public CFltkControl
{
public:
    CProgressControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        m_progress.selection_color(fl_rgb_color(0, 120, 215));
    }
    Fl_Widget* Widget() override { return &m_progress; }

protected:
    void ApplyKind(const ZunaUiControl& c) override { m_progress.SetRange(c.minimum, c.maximum, c.position); }

private:
    CProgressBar m_progress;
};
} // namespace

std::unique_ptr<CFltkControl> MakeRangeControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    if (c.kind == ZUNA_UI_PROGRESS)
        return std::make_unique<CProgressControl>(dialog, c);
    return std::make_unique<CTrackbarControl>(dialog, c);
}
