/*
 * Stores a curve's samples and turns them into lines, statistics and cursor readings, and draws
 * the legend, frame, ticks and labels around them. Sample times are made relative to the first
 * sample, or in scroll mode to the newest, before CTransformation maps them to pixels. Samples are
 * kept in the order they were added and are not sorted, so they must arrive in time order for the
 * searches to work. The drawing methods change the canvas freely and rely on a CCanvasState to put
 * its settings back.
 */
#include "recorder/GraphParts.h"

#include <algorithm>

#include "platform/StringFormat.h"

namespace
{
// Returned when no sample holds a number. The minimum then lies above the maximum, which real
// results cannot do.
constexpr double emptyMaximum = 1.1754943508222875e-38;
constexpr double emptyMinimum = 3.4028234663852886e38;

// Restores the pen, text colour, background mode, font and clipping that a part changes.
class CCanvasState
{
public:
    explicit CCanvasState(CCanvas& dc)
        : m_dc(dc), m_pen(dc.GetPen()), m_font(dc.GetFont()), m_text(dc.GetTextColor()), m_mode(dc.GetBkMode()),
          m_clip(dc.GetClipRect())
    {
    }
    // Runs on every way out of a drawing method, so an early return needs no clean-up of its own.
    ~CCanvasState()
    {
        m_dc.SelectPen(m_pen);
        m_dc.SelectFont(m_font);
        m_dc.SetTextColor(m_text);
        m_dc.SetBkMode(m_mode);
        if (m_dc.GetClipRect() != m_clip)
            m_dc.SetClipRect(m_clip);
    }
    // Not copyable, as a second object would restore the same canvas again at another moment.
    CCanvasState(const CCanvasState&) = delete;
    CCanvasState& operator=(const CCanvasState&) = delete;

private:
    CCanvas& m_dc;
    CPen m_pen;
    CFontSpec m_font;
    COLORREF m_text;
    EBackMode m_mode;
    CRect m_clip;
};

// Width of the wider bound as printed with one decimal: for -10 and 5 that is the width of
// "-10.0". A hidden axis or a bound that is not a number takes no room and gives 0.
int LabelWidth(const CCanvas& dc, const CGraphExtent& extent, int axis, BOOL shown)
{
    double max = 0, min = 0;
    if (!shown || !VariantToDouble(extent.GetScaleMax(axis), max) || !VariantToDouble(extent.GetScaleMin(axis), min))
        return 0;
    return std::max(dc.GetTextExtent(FormatString("%.1f", max)).cx, dc.GetTextExtent(FormatString("%.1f", min)).cx);
}
} // namespace

// ---- curve

void CCurve::AddDataPoint(const CDataPoint& sample, BYTE scaleAxis, const std::string& name, const CGraphExtent&)
{
    // Name and axis belong to the whole curve, so those passed with the latest sample win.
    m_name = name;
    m_scaleAxis = scaleAxis;
    // Tested before the push, so the first sample is set once and stays the origin of the curve's
    // times.
    if (m_samples.empty())
        m_firstSample = sample;
    m_samples.push_back(sample);
    m_lastSample = sample;
}

std::optional<size_t> CCurve::GetVisibleStart(const CGraphExtent& extent) const
{
    if (m_samples.empty())
        return std::nullopt;
    // Finds the last sample at or before the window's start, so the value in force when the window
    // opens counts too. Samples at 0, 100 and 200 with a start of 150 give index 1. The first
    // sample's relative time is 0, so index 0 always qualifies. The unsigned difference stays
    // right when the time counter wraps past 2^32.
    size_t start = 0;
    for (size_t i = 0; i < m_samples.size(); ++i)
        if (m_samples[i].GetTime() - m_firstSample.GetTime() <= extent.GetTimeStart())
            start = i;
    return start;
}

double CCurve::GetMaximum(const CGraphExtent& extent) const
{
    // The first numeric sample starts the search: a curve of negative values has a negative
    // maximum.
    std::optional<double> max;
    // Runs from the visible start through the newest sample, whatever the window's end; samples
    // without a number are passed over.
    if (const std::optional<size_t> start = GetVisibleStart(extent))
        for (size_t i = *start; i < m_samples.size(); ++i)
            if (double v; VariantToDouble(m_samples[i].GetValue(), v) && (!max || v > *max))
                max = v;
    return max.value_or(emptyMaximum);
}

double CCurve::GetMinimum(const CGraphExtent& extent) const
{
    // Starts empty like the maximum, so the first number found is taken whatever its size.
    std::optional<double> min;
    if (const std::optional<size_t> start = GetVisibleStart(extent))
        for (size_t i = *start; i < m_samples.size(); ++i)
            if (double v; VariantToDouble(m_samples[i].GetValue(), v) && (!min || v < *min))
                min = v;
    return min.value_or(emptyMinimum);
}

double CCurve::GetMean(const CGraphExtent& extent) const
{
    double sum = 0;
    size_t n = 0;
    if (const std::optional<size_t> start = GetVisibleStart(extent))
        for (size_t i = *start; i < m_samples.size(); ++i)
            if (double v; VariantToDouble(m_samples[i].GetValue(), v))
            {
                sum += v;
                ++n;
            }
    // A plain average over the numeric samples, not weighted by the time between them: 1, 2 and 6
    // give 3. Without any number the result is 0 instead of a division by zero.
    return n ? sum / double(n) : 0.0;
}

// A sample without a number still gets a point, placed at value 0, with converts set to FALSE.
// With a first sample at 1000 and a newest at 1800, one at 1500 lies at 500 in normal order and at
// 300 in scroll order.
CPoint CCurve::SamplePoint(const CTransformation& map, const CDataPoint& sample, bool& converts) const
{
    // Normal order measures from the first sample, scroll order back from the newest one.
    const DWORD t = m_scrollMode ? m_lastSample.GetTime() - sample.GetTime() : sample.GetTime() - m_firstSample.GetTime();
    double v = 0.0;
    converts = VariantToDouble(sample.GetValue(), v);
    return CPoint(map.TimeToPixel(t), map.ValueToPixel(v, m_scaleAxis));
}

// Finds the two samples around the mouse time and interpolates between them. The outputs are
// written only on success, so the caller's values survive a FALSE.
BOOL CCurve::FindCursorPoint(const CGraphExtent& extent, const CRect& plot, LONG mouseX, LONG& y, DWORD& time,
                             double& value) const
{
    if (m_samples.empty())
        return FALSE;
    const CTransformation map(extent, plot);
    const DWORD t = map.PixelToTime(mouseX);
    size_t earlier = 0, later = 0;
    bool found = false;
    if (!m_scrollMode)
    {
        // Looks for the first sample strictly after t: with times 0, 100, 200 and t = 120 the pair
        // is 1 and 2. At or beyond the last sample there is no such pair and the search fails.
        for (size_t i = 1; i < m_samples.size() && !found; ++i)
            if (m_samples[i].GetTime() - m_firstSample.GetTime() > t)
            {
                earlier = i - 1;
                later = i;
                found = true;
            }
    }
    else
    {
        // Walks back from the newest sample, so "earlier" means nearer to the newest here. With
        // times 1000, 1100, 1200 and t = 120 the limit is 1080, giving earlier = 1 and later = 0.
        // A single sample ends the loop at once.
        for (size_t i = m_samples.size() - 1; i-- > 0 && !found;)
            if (m_samples[i].GetTime() < m_lastSample.GetTime() - t)
            {
                earlier = i + 1;
                later = i;
                found = true;
            }
    }
    if (!found)
        return FALSE;
    bool converts = false;
    const CPoint pe = SamplePoint(map, m_samples[earlier], converts);
    const CPoint pl = SamplePoint(map, m_samples[later], converts);
    // This copy serves as a carrier for the two samples, not as a scale: its minimum may exceed
    // its maximum. Both axes are filled, so the curve's own axis finds the values whichever it is.
    CGraphExtent between = extent;
    between.SetTimeStart(m_samples[earlier].GetTime());
    between.SetTimeEnd(m_samples[later].GetTime());
    for (int axis = 1; axis <= 2; ++axis)
    {
        between.SetScaleMin(axis, m_samples[earlier].GetValue());
        between.SetScaleMax(axis, m_samples[later].GetValue());
    }
    CInterpolation interpolation;
    // The order is x earlier, y later, x later, y earlier. All four are LONG, so a swapped pair
    // would compile unnoticed.
    interpolation.SetExtentAndPoints(between, pe.x, pl.y, pl.x, pe.y);
    // Step mode holds the earlier value, which matches the level lines that Draw makes.
    interpolation.SetHoldMode(m_stepMode);
    value = interpolation.InterpolateValue(mouseX, m_scaleAxis);
    y = interpolation.InterpolatePixelY(mouseX);
    // The time under the mouse, counted from the curve's origin, not the time of either sample.
    time = t;
    return TRUE;
}

void CCurve::Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& plot) const
{
    if (!m_visible || m_samples.empty())
        return;
    CCanvasState keep(dc);
    dc.SelectPen({EPenStyle::solid, m_penWidth, m_color});
    // The walk below visits all samples, also those outside the window; the clipping keeps their
    // lines inside the plot.
    dc.SetClipRect(plot);
    dc.SetBkMode(EBackMode::transparent);
    const CTransformation map(extent, plot);
    const size_t n = m_samples.size();
    bool converts = false;
    // The first sample of the walk only sets the starting point.
    const CDataPoint& start = m_scrollMode ? m_samples[n - 1] : m_samples[0];
    CPoint previous = SamplePoint(map, start, converts);
    dc.MoveTo(previous);
    for (size_t k = 1; k < n; ++k)
    {
        const CDataPoint& sample = m_scrollMode ? m_samples[n - 1 - k] : m_samples[k];
        const CPoint p = SamplePoint(map, sample, converts);
        // A sample without a number is left out and previous stays, so the line runs straight on
        // to the next numeric one.
        if (!converts)
            continue;
        if (sample.GetFlag() != 0)
            dc.Ellipse(CRect(p.x - 4, p.y + 4, p.x + 4, p.y - 4));
        // A step goes across at the old level first and then up or down to the new sample.
        if (m_stepMode)
            dc.LineTo(CPoint(p.x, previous.y));
        dc.LineTo(p);
        previous = p;
    }
}

// ---- legend

void CLegend::Reset(BOOL visible)
{
    // Names and colours share their index, so the two lists must be emptied and filled together.
    m_names.clear();
    m_colors.clear();
    m_visible = visible;
}

void CLegend::AddEntry(COLORREF color, const std::string& name)
{
    m_colors.push_back(color);
    m_names.push_back(name);
}

void CLegend::Draw(CCanvas& dc, const CRect& rect) const
{
    if (!m_visible)
        return;
    CCanvasState keep(dc);
    dc.SelectFont(ChartFont(12));
    dc.SetTextColor(m_textColor);
    dc.SetClipRect(rect);
    // A fixed text gives the row height, so the upper row does not shift with the names in it.
    const LONG h = dc.GetTextExtent("TestString").cy;
    LONG x = rect.left;
    // Entries fill columns of two, upper then lower; an odd last entry stands alone in the upper
    // row.
    for (size_t first = 0; first < m_names.size(); first += 2)
    {
        LONG widest = 0;
        for (size_t i = first; i < std::min(first + 2, m_names.size()); ++i)
        {
            const CSize extent = dc.GetTextExtent(m_names[i]);
            // With a text height of 15 and a bottom of 100 the rows start at 65 and 82, which
            // leaves 2 pixels between them.
            const LONG y = i == first ? rect.bottom - 2 * h - 5 : rect.bottom - dc.GetTextExtent(m_names[first]).cy - 3;
            const LONG hn = extent.cy;
            // The colour square is inset by 3 pixels in a cell as wide as the text is high: 9
            // pixels a side for a height of 15. The name starts right after the cell.
            dc.FillSolidRect(CRect(x + 3, y + 3, x + hn - 3, y + hn - 3), m_colors[i]);
            dc.TextOut(CPoint(x + hn, y), m_names[i]);
            widest = std::max(widest, extent.cx);
        }
        x += widest + 15;
    }
}

// ---- axes and grid

DWORD CGrid::TimeGranularity(DWORD span)
{
    // The first row whose limit lies above the span wins, so the rows must stay in ascending
    // order. A span of 99 gives 5, while 100 already gives 10.
    static const struct
    {
        DWORD below;
        DWORD granularity;
    } steps[] = {{100, 5},      {500, 10},      {1000, 50},      {5000, 100},     {10000, 500},
                 {50000, 1000}, {100000, 5000}, {500000, 10000}, {1000000, 50000}};
    for (const auto& s : steps)
        if (span < s.below)
            return s.granularity;
    return 100000;
}

int CGrid::LeftLabelWidth(const CCanvas& dc, const CGraphExtent& extent)
{
    return LabelWidth(dc, extent, 1, extent.IsLeftAxisShown());
}

int CGrid::RightLabelWidth(const CCanvas& dc, const CGraphExtent& extent)
{
    return LabelWidth(dc, extent, 2, extent.IsRightAxisShown());
}

void CGrid::Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& plot, const CRect& clip) const
{
    CCanvasState keep(dc);
    dc.SetTextColor(m_color);
    // The labels lie outside the plot, so the clip rectangle has to include the margins around it.
    dc.SetClipRect(clip);
    dc.SelectPen({EPenStyle::solid, m_penWidth, m_color});
    dc.Polyline({CPoint(plot.left, plot.top), CPoint(plot.right, plot.top), CPoint(plot.right, plot.bottom),
                 CPoint(plot.left, plot.bottom), CPoint(plot.left, plot.top)});
    DrawTimeAxis(dc, extent, plot);
    DrawValueAxes(dc, extent, plot);
}

void CGrid::DrawTimeAxis(CCanvas& dc, const CGraphExtent& extent, const CRect& plot) const
{
    const CPen solid{EPenStyle::solid, m_penWidth, m_color};
    const CPen dotted{EPenStyle::dot, m_penWidth, m_color};
    const CTransformation map(extent, plot);
    // Measured on the undivided end time, which is at least as long as the labels: "5000.000"
    // against the "5.000" that is printed.
    const LONG w = dc.GetTextExtent(FormatString("%.3f", double(extent.GetTimeEnd()))).cx;
    const DWORD g = TimeGranularity(extent.GetTimeSpan());
    // The time covered by 1.4 label widths, the least distance between two labels.
    UINT64 d = map.PixelToTime(plot.left + w + w * 40 / 100) - extent.GetTimeStart();
    // Rounded up to a multiple of the granularity: 130 with a granularity of 50 gives 150. A
    // distance of 0 becomes one granularity step.
    d = d == 0 ? g : (d + g - 1) / g * g;
    // Five ticks to a label, so 150 gives a tick every 30. The step must be at least 1, or the
    // loop below would not end.
    const UINT64 minor = std::max<UINT64>(d / 5, 1);
    const UINT64 end = extent.GetTimeEnd();
    bool labelled = false;
    // In 64 bits, so that a window ending near 2^32 does not wrap around.
    UINT64 count = 0;
    for (UINT64 t = extent.GetTimeStart(); t <= end; t += minor, ++count)
    {
        const LONG x = map.TimeToPixel(static_cast<DWORD>(t));
        dc.SelectPen(solid);
        dc.MoveTo(CPoint(x, plot.bottom));
        if (count % 5 != 0)
        {
            dc.LineTo(CPoint(x, plot.bottom - 5));
            continue;
        }
        dc.LineTo(CPoint(x, plot.bottom - 10));
        // The flag governs only the dotted grid lines; ticks and labels are drawn either way.
        if (m_visible)
        {
            dc.SelectPen(dotted);
            dc.LineTo(CPoint(x, plot.top));
        }
        // No label at the start or right before the end, which keeps the corners free: a window
        // from 0 to 600 with ticks every 30 gets labels at 150, 300 and 450.
        if (extent.GetTimeStart() < t && t + minor < end)
        {
            dc.TextOut(CPoint(x, plot.bottom + 2), FormatString("%.3f", double(t) / 1000), EHAlign::center);
            labelled = true;
        }
    }
    // The unit caption goes with the labels, always at the same place.
    if (labelled)
        dc.TextOut(CPoint(plot.right - 2, plot.bottom + 20),
                   extent.GetTimeUnit() == "ms" ? "TimeBase: [s]" : "TimeBase: [ms]", EHAlign::right);
}

void CGrid::DrawValueAxes(CCanvas& dc, const CGraphExtent& extent, const CRect& plot) const
{
    const CPen solid{EPenStyle::solid, m_penWidth, m_color};
    const CPen dotted{EPenStyle::dot, m_penWidth, m_color};
    const CTransformation map(extent, plot);
    const int rightWidth = RightLabelWidth(dc, extent);
    // Fifty intervals make 51 ticks; every fifth is long and labelled, eleven in all from top to
    // bottom.
    for (int i = 0; i <= 50; ++i)
    {
        // Computed from the top each time, so rounding errors do not add up and the last tick
        // meets the bottom edge. In a plot 333 high, tick 5 lies 33 pixels down.
        const LONG y = plot.top + RoundPixel(double(plot.bottom - plot.top) * i / 50);
        const LONG length = i % 5 == 0 ? 10 : 5;
        dc.SelectPen(solid);
        dc.MoveTo(CPoint(plot.left, y));
        dc.LineTo(CPoint(plot.left + length, y));
        dc.MoveTo(CPoint(plot.right, y));
        dc.LineTo(CPoint(plot.right - length, y));
        if (i % 5 != 0)
            continue;
        if (m_visible)
        {
            dc.SelectPen(dotted);
            dc.MoveTo(CPoint(plot.right - 10, y));
            dc.LineTo(CPoint(plot.left, y));
        }
        if (extent.IsLeftAxisShown())
            dc.TextOut(CPoint(plot.left - 5, y), FormatString("%.1f", map.PixelToValue(y, 1)), EHAlign::right,
                       EVAlign::middle);
        // Shifted by the widest bound's width and aligned right, so the labels end in one column
        // and the decimals line up.
        if (extent.IsRightAxisShown())
            dc.TextOut(CPoint(plot.right + 5 + rightWidth, y), FormatString("%.1f", map.PixelToValue(y, 2)),
                       EHAlign::right, EVAlign::middle);
    }
}
