/*
 * Draws what lies over the curves (status text, cursor lines and readout, zoom band) and keeps the
 * extents that zooming out returns to. The chart's extent and plot rectangle come in with the
 * calls, so of the mouse positions only the band and its anchor are stored between them. A band
 * runs through BeginBand, UpdateBand and EndBand, which replaces the caller's extent and stacks
 * the old one for ZoomOut. Curves and the target canvas are held as plain pointers and must
 * outlive their use here. CBitmapDC supplies the canvas to draw on, and CopyTo transfers it to the
 * target.
 */
#include "recorder/GraphOverlays.h"

#include <cmath>

#include "platform/StringFormat.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/Window.h"

namespace
{
std::string AxisCaption(const CGraphExtent& extent, int axis)
{
    return axis == 1 ? extent.GetLeftCaption() : axis == 2 ? extent.GetRightCaption() : std::string();
}
} // namespace

// ---- status line

void CStatusLine::Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& textRect, const CRect& measureRect,
                       BOOL zoomed) const
{
    // The previous font and text colour are kept here and put back at the end, since the canvas is
    // shared with other drawing code.
    const CFontSpec font = dc.SelectFont(ChartFont(14));
    const COLORREF color = dc.SetTextColor(m_textColor);
    dc.TextOut(CPoint(textRect.left + 5, textRect.top + 5), m_text + " " + (zoomed ? "Zoomed " : ""));
    if (m_curve && m_measure != none)
    {
        double v = 0;
        const char* label = "Max. ";
        if (m_measure == maximum)
            v = m_curve->GetMaximum(extent);
        else if (m_measure == minimum)
        {
            v = m_curve->GetMinimum(extent);
            label = "Min. ";
        }
        else
        {
            v = m_curve->GetMean(extent);
            label = "Mean. ";
        }
        // The format is chosen after narrowing to single precision: 99999.999 becomes 100000 and
        // prints as 1.0e+05, not as 99999.999. A curve without numeric samples prints 0.000 as its
        // maximum and 3.4e+38 as its minimum.
        volatile float narrowed = static_cast<float>(v); // rounded also by the x87 unit
        const float f = narrowed;
        const std::string number = FormatString(f >= 100000 ? "%.1e" : "%.3f", double(f));
        dc.SetTextColor(m_curve->GetColor());
        dc.TextOut(CPoint(measureRect.right - 10, measureRect.top + 5),
                   "Measure: " + std::string(label) + number + " " + AxisCaption(extent, m_curve->GetScaleAxis()),
                   EHAlign::right);
    }
    dc.SetTextColor(color);
    dc.SelectFont(font);
}

// ---- cursor

void CCursor::Attach(const CCurve* curve)
{
    // A null curve leaves the cursor free, in its default colour. The colour is copied now, so a
    // later change of the curve's colour does not reach the cursor.
    m_curve = curve;
    m_color = curve ? curve->GetColor() : m_defaultColor;
}

void CCursor::Detach()
{
    m_curve = nullptr;
    m_color = m_defaultColor;
}

void CCursor::SetShown(BOOL shown)
{
    // Hiding also forgets the curve, so a cursor shown again starts as a free one.
    m_shown = shown ? 1 : 0;
    if (!shown)
        Detach();
}

void CCursor::DrawMarker(CCanvas& dc, const CRect& plot, LONG edgeX, CPoint p) const
{
    const CRect clip = dc.GetClipRect();
    // Clipping to the plot keeps the circle from spilling over the border when the point is near
    // it.
    dc.SetClipRect(plot);
    dc.MoveTo(CPoint(edgeX, p.y));
    dc.LineTo(CPoint(p.x - 4, p.y));
    dc.MoveTo(CPoint(p.x, p.y + 4));
    dc.LineTo(CPoint(p.x, plot.bottom));
    std::vector<CPoint> upper, lower;
    // Two half circles of radius 4, one polyline above the point and one below. For j = -4 to 0
    // the height dy is 0, 3, 3, 4, 4, and it falls the same way to the right.
    for (int j = -4; j <= 4; ++j)
    {
        const LONG dy = RoundPixel(4 * std::sin(std::acos(j / 4.0)));
        upper.emplace_back(p.x + j, p.y - dy);
        lower.emplace_back(p.x + j, p.y + dy);
    }
    const EBackMode mode = dc.SetBkMode(EBackMode::transparent);
    dc.Polyline(upper);
    dc.Polyline(lower);
    dc.SetBkMode(mode);
    dc.SetClipRect(clip);
}

void CCursor::Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& plot, CPoint mouse,
                   const CRect& textRect) const
{
    if (!m_shown)
        return;
    const CPen pen = dc.SelectPen({EPenStyle::solid, m_penWidth, m_color});
    const CTransformation map(extent, plot);
    const bool milliseconds = extent.GetTimeUnit() == "ms";

    // One value (time, value, caption) or two (the right value and caption after " ; ").
    DWORD time = 0;
    double value = 0, right = 0;
    std::string caption, rightCaption;
    bool twoValues = false, inMs = milliseconds;
    if (!plot.PtInRect(mouse))
        inMs = false; // outside: zeros, no unit
    else
    {
        LONG y = 0;
        double found = 0;
        // Fails when no pair of samples encloses the mouse time; the readout then falls back to
        // the plain mouse position. On success the marker keeps the mouse's x but takes its y from
        // the curve.
        if (m_curve && m_curve->FindCursorPoint(extent, plot, mouse.x, y, time, found))
        {
            value = found;
            caption = AxisCaption(extent, m_curve->GetScaleAxis());
            DrawMarker(dc, plot, m_curve->GetScaleAxis() == 2 ? plot.right : plot.left, CPoint(mouse.x, y));
        }
        else
        {
            time = map.PixelToTime(mouse.x);
            const double lv = map.PixelToValue(mouse.y, 1), rv = map.PixelToValue(mouse.y, 2);
            const bool left = extent.IsLeftAxisShown(), both = left && extent.IsRightAxisShown();
            if (m_curve || both)
            {
                // An attached cursor off its curve shows both values, as a free one with both axes.
                twoValues = true;
                value = lv;
                right = rv;
                caption = extent.GetLeftCaption();
                rightCaption = extent.GetRightCaption();
                DrawMarker(dc, plot, plot.left, mouse);
                DrawMarker(dc, plot, plot.right, mouse);
            }
            else if (extent.IsRightAxisShown())
            {
                value = rv;
                caption = extent.GetRightCaption();
                DrawMarker(dc, plot, plot.right, mouse);
            }
            else
            {
                // With neither axis shown the left scale is still read out, but no marker is
                // drawn.
                value = lv;
                caption = extent.GetLeftCaption();
                if (left)
                    DrawMarker(dc, plot, plot.left, mouse);
            }
        }
    }
    std::string text = m_curve ? "Attached Cursor: " : "Free Cursor: ";
    // The time is divided by 1000 in both cases and only the unit text differs: 2500 reads as
    // 2.500 s when the extent counts in ms, else as 2.500 ms.
    text += FormatString(inMs ? "%.3f s; %.3f" : "%.3f ms; %.3f", double(time) / 1000, value) + " " + caption;
    if (twoValues)
        text += FormatString(" ; %.3f", right) + " " + rightCaption;

    const CFontSpec font = dc.SelectFont(ChartFont(14));
    const COLORREF color = dc.SetTextColor(m_color);
    const CRect clip = dc.GetClipRect();
    dc.SetClipRect(textRect);
    dc.TextOut(CPoint(textRect.right - 10, textRect.top + 5), text, EHAlign::right);
    dc.SetClipRect(clip);
    dc.SetTextColor(color);
    dc.SelectFont(font);
    dc.SelectPen(pen);
}

// ---- zoom

void CZooming::BeginBand(CPoint point)
{
    // The band starts empty at the anchor, so a click without a drag has no width or height and
    // EndBand ignores it.
    m_anchor = point;
    m_band = CRect(point.x, point.y, point.x, point.y);
}

void CZooming::UpdateBand(const CRect& plot, CPoint point)
{
    // The inner max keeps the upper limit from falling below the lower one, for which std::clamp
    // is undefined.
    const LONG x = std::clamp(point.x, plot.left, std::max(plot.left, plot.right));
    const LONG y = std::clamp(point.y, plot.top, std::max(plot.top, plot.bottom));
    // Only the edge on the pointer's side of the anchor moves.
    if (x > m_anchor.x)
        m_band.right = x;
    else
        m_band.left = x;
    if (y > m_anchor.y)
        m_band.bottom = y;
    else
        m_band.top = y;
}

void CZooming::EndBand(CGraphExtent& extent, const CRect& plot)
{
    // Leaving early at this or a later check changes neither the extent nor the stack.
    if (plot.Width() < 1 || plot.Height() < 1 || m_band.Width() < 1 || m_band.Height() < 1)
        return;
    const CGraphExtent band = CTransformation(extent, plot).PixelRectToExtent(m_band);
    if (band.GetTimeEnd() <= band.GetTimeStart())
        return;
    for (int axis = 1; axis <= 2; ++axis)
    {
        if (!(axis == 1 ? band.IsLeftAxisShown() : band.IsRightAxisShown()))
            continue;
        // A bound that is not a number stays 0 here. Two such bounds fail the comparison below,
        // which is written negated so that NaN is refused as well.
        double max = 0, min = 0;
        VariantToDouble(band.GetScaleMax(axis), max);
        VariantToDouble(band.GetScaleMin(axis), min);
        if (!(max > min))
            return;
    }
    // The old extent must be stacked before it is overwritten.
    m_stack.push_front(extent);
    extent = band;
}

void CZooming::ZoomOut(CGraphExtent& extent)
{
    if (m_stack.empty())
        return;
    // Only times and bounds are taken back, so captions, shown axes and time unit stay as they are
    // now. This is a reference into the stack, so the entry may be popped only after the last
    // read.
    const CGraphExtent& saved = m_stack.front();
    extent.SetTimeStart(saved.GetTimeStart());
    extent.SetTimeEnd(saved.GetTimeEnd());
    for (int axis = 1; axis <= 2; ++axis)
    {
        extent.SetScaleMax(axis, saved.GetScaleMax(axis));
        extent.SetScaleMin(axis, saved.GetScaleMin(axis));
    }
    m_stack.pop_front();
}

void CZooming::DrawBand(CCanvas& dc) const
{
    if (!m_dragging)
        return;
    const CPen pen = dc.SelectPen({EPenStyle::solid, m_penWidth, m_color});
    const CRect& b = m_band;
    dc.Polyline({CPoint(b.left, b.top), CPoint(b.right, b.top), CPoint(b.right, b.bottom), CPoint(b.left, b.bottom),
                 CPoint(b.left, b.top)});
    dc.SelectPen(pen);
}

// ---- off-screen canvas

CBitmapDC::CBitmapDC(CCanvas* target, const CWnd* window) : m_target(target)
{
    // Without a window there is no picture until SetSize is called. Called from this constructor,
    // SetSize reaches this class's ReleaseBitmap, not an override in a derived class.
    if (window)
    {
        const CRect client = window->GetClientRect();
        SetSize(client.Width(), client.Height());
    }
}

BOOL CBitmapDC::SetSize(int width, int height)
{
    // The old picture goes first, so a refused size leaves none behind rather than one of the
    // wrong size.
    ReleaseBitmap();
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Multiplied in 64 bits, because 70000 × 70000 would overflow an int. 8192 × 8192 is exactly
    // the limit and still accepted.
    if (static_cast<long long>(m_width) * m_height > maximumArea)
    {
        m_width = m_height = 0;
        return FALSE;
    }
    const CSize size(m_width, m_height);
    m_canvas = m_target ? m_target->CreateCompatible(size) : std::make_unique<CRasterCanvas>(size);
    m_canvas->SetClipRect(CRect(0, 0, m_width, m_height));
    return TRUE;
}

BOOL CBitmapDC::CopyTo(const CRect& dest, CPoint source)
{
    return m_target && m_canvas && m_target->CopyFrom(*m_canvas, dest, source);
}
