/*
 * Keeps the drawing state shared by every kind of canvas and reduces lines and text to the
 * DrawLine and DrawTextAt of the derived class. Setters hand back the old value, so a caller can
 * restore it after drawing.
 */
#include "platform/ui/Canvas.h"

#include <utility>

#include "platform/ui/FixedFont.h"

// Negative sizes become 0. The clip is set directly because a derived ClipChanged cannot be
// reached during base construction.
CCanvas::CCanvas(CSize size) : m_size(CSize(std::max<LONG>(size.cx, 0), std::max<LONG>(size.cy, 0)))
{
    m_clip = CRect(0, 0, m_size.cx, m_size.cy);
}

CPen CCanvas::SelectPen(const CPen& pen)
{
    return std::exchange(m_pen, pen);
}

CBrush CCanvas::SelectBrush(const CBrush& brush)
{
    return std::exchange(m_brush, brush);
}

CFontSpec CCanvas::SelectFont(const CFontSpec& font)
{
    return std::exchange(m_font, font);
}

COLORREF CCanvas::SetTextColor(COLORREF color)
{
    return std::exchange(m_textColor, color);
}

COLORREF CCanvas::SetBkColor(COLORREF color)
{
    return std::exchange(m_bkColor, color);
}

EBackMode CCanvas::SetBkMode(EBackMode mode)
{
    return std::exchange(m_bkMode, mode);
}

void CCanvas::SetClipRect(const CRect& rect)
{
    m_clip = rect.Normalized().Intersect(CRect(0, 0, m_size.cx, m_size.cy));
    // Called after the clip is stored, so an override reads the new rectangle.
    ClipChanged();
}

void CCanvas::LineTo(CPoint p)
{
    DrawLine(m_position, p);
    m_position = p;
}

void CCanvas::Polyline(const std::vector<CPoint>& points)
{
    for (size_t i = 1; i < points.size(); ++i)
        DrawLine(points[i - 1], points[i]);
}

CSize CCanvas::GetTextExtent(std::string_view text) const
{
    return FixedFontTextExtent(text);
}

void CCanvas::TextOut(CPoint at, std::string_view text, EHAlign h, EVAlign v)
{
    const CSize extent = GetTextExtent(text);
    CPoint topLeft = at;
    // Halves round down: text 21 wide centred on x 100 starts at 90.
    if (h == EHAlign::center)
        topLeft.x -= extent.cx / 2;
    else if (h == EHAlign::right)
        topLeft.x -= extent.cx;
    if (v == EVAlign::middle)
        topLeft.y -= extent.cy / 2;
    else if (v == EVAlign::bottom)
        topLeft.y -= extent.cy;
    DrawTextAt(topLeft, text);
}
