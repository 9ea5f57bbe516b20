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
} // namespace

std::unique_ptr<CFltkControl> MakeRangeControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    if (c.kind == ZUNA_UI_PROGRESS)
        return std::make_unique<CProgressControl>(dialog, c);
    return std::make_unique<CTrackbarControl>(dialog, c);
}
