/*
 * Keeps one curve per channel and draws the picture from m_extent, which holds the time range and
 * both value scales. Samples come in through AddPoint, which makes curves on demand, may refit the
 * scales and asks for a repaint. OnPaint then computes the layout and has the chart parts draw
 * into its rectangles. The mouse handlers work with the rectangles of the last paint: a left drag
 * changes m_extent through m_zooming, a right click steps back. m_curves and m_curveIds run in
 * parallel, so they are filled and emptied together.
 */
#include "recorder/GraphWnd.h"

#include <algorithm>

#include "platform/Archive.h"
#include "platform/ui/UiBackend.h"
#include "recorder/BitmapManipulation.h"

const MessageEntry<CGraphWnd> CGraphWnd::messageMap[] = {
    MapCreate<CGraphWnd>(&CGraphWnd::OnCreate),
    MapPaint<CGraphWnd>(&CGraphWnd::OnPaint),
    MapSize<CGraphWnd>(&CGraphWnd::OnSize),
    MapMouse<CGraphWnd>(WM_MOUSEMOVE, &CGraphWnd::OnMouseMove),
    MapMouse<CGraphWnd>(WM_LBUTTONDOWN, &CGraphWnd::OnLButtonDown),
    MapMouse<CGraphWnd>(WM_LBUTTONUP, &CGraphWnd::OnLButtonUp),
    MapMouse<CGraphWnd>(WM_RBUTTONDOWN, &CGraphWnd::OnRButtonDown),
};

CGraphWnd::CGraphWnd()
    : m_extent(0, 5000, VARIANT::FromI4(-10), VARIANT::FromI4(10), VARIANT::FromI4(-10), VARIANT::FromI4(10)),
      m_legend(std::make_unique<CLegend>())
{
}

CGraphWnd::~CGraphWnd() = default;

BOOL CGraphWnd::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    // The base class sees a message only when the map's dispatch reports it as not handled.
    return DispatchMessageMap(*this, messageMap, message, w, l, result) || CWnd::OnWndMsg(message, w, l, result);
}

// ---- what the dialog drives

void CGraphWnd::Clear()
{
    // The cursor may hold a plain pointer to a curve, given by SetCursorMode, and the status line
    // takes one too. Both let go before RemoveAllCurves destroys the curves.
    m_cursor.Detach();
    m_cursor.SetShown(FALSE);
    m_statusLine.ClearMeasure();
    m_statusLine.SetCurve(nullptr);
    RemoveAllCurves();
}

void CGraphWnd::RemoveAllCurves()
{
    m_curves.clear();
    m_curveIds.clear();
    m_cursor.Reset();
}

CCurve* CGraphWnd::FindCurve(WORD channel)
{
    // The index found among the ids is also the curve's index in m_curves. The returned pointer
    // stays good while curves are added, since each is a heap object of its own, and ends with
    // RemoveAllCurves.
    for (size_t i = 0; i < m_curveIds.size(); ++i)
        if (m_curveIds[i] == channel)
            return m_curves[i].get();
    return nullptr;
}

void CGraphWnd::AssignColors()
{
    // The taken list starts as zeros, so the palette's last entry (black) is never given: the
    // first eleven curves get the first eleven entries, later ones white.
    COLORREF taken[12] = {};
    // Colours are dealt afresh in curve order, so position i gets palette[i] up to i = 10 and
    // earlier curves keep their colour when one is appended. From i = 11 on no candidate is free,
    // because taken[11] is still zero and matches black, so taken is not written past its end.
    for (size_t i = 0; i < m_curves.size(); ++i)
    {
        COLORREF color = RGB(255, 255, 255);
        for (COLORREF candidate : palette)
            if (std::find(std::begin(taken), std::end(taken), candidate) == std::end(taken))
            {
                color = candidate;
                taken[i] = candidate;
                break;
            }
        m_curves[i]->SetColor(color);
    }
}

void CGraphWnd::AddPoint(WORD channel, BYTE scaleAxis, const std::string& name, const CDataPoint& sample)
{
    CCurve* curve = FindCurve(channel);
    if (!curve)
    {
        // A new curve takes over the scroll mode of this moment. It goes into both vectors before
        // AssignColors runs, which colours only what is in m_curves.
        auto made = std::make_unique<CCurve>();
        made->SetScrollMode(m_scrollMode);
        curve = made.get();
        m_curves.push_back(std::move(made));
        m_curveIds.push_back(channel);
        AssignColors();
    }
    curve->AddDataPoint(sample, scaleAxis, name, m_extent);
    // Runs after the sample is stored, so the new value already counts in the scales.
    if (m_autoScale)
        AutoScale();
    // Samples may arrive before the window exists; then there is nothing to repaint.
    if (IsWindow())
        Invalidate();
}

void CGraphWnd::SetCurveVisible(BYTE channel, BOOL visible)
{
    // A curve exists only from its channel's first sample on, so a call made earlier has no effect
    // and is not remembered.
    if (CCurve* curve = FindCurve(channel))
        curve->SetVisible(visible);
}

void CGraphWnd::SetCurveStepMode(BYTE channel, BOOL step)
{
    if (CCurve* curve = FindCurve(channel))
        curve->SetStepMode(step);
}

void CGraphWnd::SetCursorMode(int mode, int curvePosition)
{
    // Mode 2 takes a position in m_curves, which is the order of first samples, not a channel
    // number. Mode 1 also empties the status line's measure and curve, so that nothing from an
    // attached curve stays beside the free cursor.
    switch (mode)
    {
    case 0:
        m_cursor.Detach();
        m_cursor.SetShown(FALSE);
        break;
    case 1:
        m_cursor.Detach();
        m_statusLine.ClearMeasure();
        m_statusLine.SetCurve(nullptr);
        m_cursor.SetShown(TRUE);
        break;
    case 2:
        if (curvePosition >= 0 && static_cast<size_t>(curvePosition) < m_curves.size() &&
            m_curves[static_cast<size_t>(curvePosition)]->IsVisible())
        {
            m_cursor.SetShown(TRUE);
            m_cursor.Attach(m_curves[static_cast<size_t>(curvePosition)].get());
        }
        else
        {
            // A position out of range or a hidden curve turns the cursor off, and the owner is
            // told by a posted message, which it handles after this call has returned.
            m_cursor.Detach();
            m_cursor.SetShown(FALSE);
            if (m_owner)
                m_owner->PostMessage(WM_GRAPH_NOTIFY, 0, 0);
        }
        break;
    default:
        m_cursor.SetShown(FALSE);
        break;
    }
}

void CGraphWnd::SetTimeRange(DWORD timeEnd, DWORD timeStart, const std::string& timeUnit)
{
    // The end comes before the start in the parameter list, here and in GetTimeRange; swapped
    // arguments would compile unnoticed.
    m_extent.SetTimeEnd(timeEnd);
    m_extent.SetTimeStart(timeStart);
    m_extent.SetTimeUnit(timeUnit);
    m_zooming.Reset();
}

void CGraphWnd::GetTimeRange(DWORD* timeEnd, DWORD* timeStart, std::string* timeUnit) const
{
    // Each output is optional: a null pointer skips that value.
    if (timeEnd)
        *timeEnd = m_extent.GetTimeEnd();
    if (timeStart)
        *timeStart = m_extent.GetTimeStart();
    if (timeUnit)
        *timeUnit = m_extent.GetTimeUnit();
}

void CGraphWnd::SetAxes(const std::string& leftCaption, BOOL leftShown, const std::string& rightCaption,
                        BOOL rightShown)
{
    m_extent.SetAxes(leftCaption, leftShown, rightCaption, rightShown);
}

BOOL CGraphWnd::GetAxes(std::string* leftCaption, BOOL* leftShown, std::string* rightCaption, BOOL* rightShown) const
{
    if (leftCaption)
        *leftCaption = m_extent.GetLeftCaption();
    if (leftShown)
        *leftShown = m_extent.IsLeftAxisShown();
    if (rightCaption)
        *rightCaption = m_extent.GetRightCaption();
    if (rightShown)
        *rightShown = m_extent.IsRightAxisShown();
    return m_extent.IsRightAxisShown();
}

void CGraphWnd::SetScale(double maximum, double minimum, int axis)
{
    m_extent.SetScaleMax(axis, VARIANT::FromR8(maximum));
    m_extent.SetScaleMin(axis, VARIANT::FromR8(minimum));
    m_zooming.Reset();
}

BOOL CGraphWnd::GetScale(double& maximum, double& minimum, int axis) const
{
    VariantToDouble(m_extent.GetScaleMax(axis), maximum);
    return VariantToDouble(m_extent.GetScaleMin(axis), minimum);
}

void CGraphWnd::AutoScale()
{
    if (m_curves.empty())
        return;
    // Axis 1 and axis 2 are fitted separately, each from the curves assigned to it. Hidden curves
    // count as well.
    for (BYTE axis = 1; axis <= 2; ++axis)
    {
        bool any = false;
        double max = 0, min = 0;
        for (const auto& curve : m_curves)
        {
            if (curve->GetScaleAxis() != axis)
                continue;
            const double curveMax = curve->GetMaximum(m_extent), curveMin = curve->GetMinimum(m_extent);
            // The first curve replaces the zeros instead of being compared with them; otherwise
            // values from 5 to 8 would give a scale from 0 to 8.
            max = any ? std::max(max, curveMax) : curveMax;
            min = any ? std::min(min, curveMin) : curveMin;
            any = true;
        }
        // An axis without curves gets -100 to 100. A flat curve is widened so that the scale has a
        // height: a constant 7 gives -93 to 107.
        if (!any)
        {
            max = 100;
            min = -100;
        }
        else if (max == min)
        {
            max += 100;
            min -= 100;
        }
        m_extent.SetScaleMax(axis, VARIANT::FromR8(max));
        m_extent.SetScaleMin(axis, VARIANT::FromR8(min));
    }
}

BOOL CGraphWnd::SaveBitmap(const std::string& path)
{
    return CBitmapManipulation().SaveWindowPicture(path, *this);
}

void CGraphWnd::Serialize(CArchive& ar)
{
    m_extent.Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<int32_t>(m_legendShown) << static_cast<int32_t>(m_autoScale)
           << static_cast<int32_t>(m_scrollMode);
        return;
    }
    // The flags are read into locals and taken over only when all three arrived, in the order in
    // which they were stored. Curves are not part of the archive.
    int32_t legend = 0, autoScale = 0, scroll = 0;
    ar >> legend >> autoScale >> scroll;
    if (ar.Failed())
        return;
    m_legendShown = legend;
    m_autoScale = autoScale;
    m_scrollMode = scroll;
}

// ---- layout and paint

void CGraphWnd::ComputeLayout(const CCanvas& dc, const CRect& client)
{
    // With labels 30 wide on both sides and a client area of 600 by 400, the plot runs from 45 to
    // 555 across and from 20 to 355 down. That height of 335 is odd, so the bottom becomes 354.
    // The clamps turn a window too small for its margins into an empty plot instead of one with
    // swapped edges.
    CRect plot = client;
    plot.left += CGrid::LeftLabelWidth(dc, m_extent) + 15;
    if (plot.right < plot.left)
        plot.right = plot.left;
    plot.right -= CGrid::RightLabelWidth(dc, m_extent) + 15;
    if (plot.right < plot.left)
        plot.right = plot.left;
    plot.bottom -= m_bottomMargin;
    plot.top += m_topMargin;
    if (plot.bottom < plot.top)
        plot.bottom = plot.top;
    // An even height puts the middle value tick on a whole pixel.
    if ((plot.bottom - plot.top) % 2 != 0)
        plot.bottom -= 1;
    m_plotRect = plot;
    m_statusRect = CRect(plot.left, client.top, 200, plot.top);
    m_cursorTextRect = CRect(client.right - 400, client.top, plot.right, plot.top);
    m_legendRect = CRect(plot.left, plot.bottom, plot.right, client.bottom);
}

int CGraphWnd::OnCreate()
{
    m_font = ChartFont(12);
    return 0;
}

void CGraphWnd::OnPaint(CCanvas& target)
{
    const CRect client = GetClientRect();
    CBitmapDC offscreen(&target, this);
    CCanvas* dc = offscreen.Canvas();
    if (!dc)
        return;
    dc->SetBkColor(m_background);
    dc->SetBkMode(EBackMode::transparent);
    dc->SelectFont(m_font);
    dc->FillSolidRect(client, m_background);
    dc->DrawSunkenEdge(client);
    // Needs the font selected above, since the label widths are measured with it, and must precede
    // the drawing calls, which use the rectangles it sets.
    ComputeLayout(*dc, client);
    m_grid.Draw(*dc, m_extent, m_plotRect, client);
    m_statusLine.Draw(*dc, m_extent, m_statusRect, m_cursorTextRect, m_zooming.CanZoomOut());
    m_cursor.Draw(*dc, m_extent, m_plotRect, m_lastMouse, m_cursorTextRect);
    m_zooming.DrawBand(*dc);
    if (m_legend)
    {
        // The legend is emptied and refilled on every paint, so it follows the current names and
        // colours. Curves are drawn after the grid, the cursor and the band and so lie over them.
        m_legend->Reset(m_legendShown);
        for (const auto& curve : m_curves)
        {
            curve->Draw(*dc, m_extent, m_plotRect);
            m_legend->AddEntry(curve->GetColor(), curve->GetName());
        }
        m_legend->Draw(*dc, m_legendRect);
    }
    offscreen.CopyTo(client, CPoint(0, 0));
}

void CGraphWnd::OnSize(UINT, int, int)
{
    // The layout is not touched here; the next OnPaint computes it from the new client area.
    Invalidate();
}

void CGraphWnd::OnMouseMove(UINT, CPoint point)
{
    // Kept even when nothing is repainted, because the next paint places the cursor by it.
    m_lastMouse = point;
    if (m_zooming.IsDragging())
        m_zooming.UpdateBand(m_plotRect, point);
    if (m_cursor.IsShown() || m_zooming.IsDragging())
        Invalidate();
}

void CGraphWnd::OnLButtonDown(UINT, CPoint point)
{
    if (!m_plotRect.PtInRect(point))
        return;
    if (m_owner)
        m_owner->PostMessage(WM_GRAPH_NOTIFY, 0, 0);
    m_zooming.SetDragging();
    m_zooming.BeginBand(point);
    // With the capture held, moves and the release still arrive when the mouse leaves the window,
    // so a drag cannot be left open that way.
    SetCapture();
    SetCursorShape(ECursorShape::cross);
}

void CGraphWnd::OnLButtonUp(UINT, CPoint point)
{
    // A release without a drag belongs to a press outside the plot and must not zoom.
    if (!m_zooming.IsDragging())
        return;
    ReleaseCapture();
    m_zooming.ClearDragging();
    // The band takes the release point before EndBand applies it to the extent; the scales are
    // rounded last, on the new range.
    m_zooming.UpdateBand(m_plotRect, point);
    m_zooming.EndBand(m_extent, m_plotRect);
    m_extent.RoundAllScales();
    Invalidate();
    m_zoomed = 1;
}

void CGraphWnd::OnRButtonDown(UINT, CPoint)
{
    // While steps remain, m_zoomed stays set; only a right click that finds none left clears it.
    if (m_zooming.CanZoomOut())
    {
        m_zooming.ZoomOut(m_extent);
        Invalidate();
    }
    else
        m_zoomed = 0;
}
