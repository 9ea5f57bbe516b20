/*
 * Software rasteriser over an array of pixels in memory. Lines, ellipses, text and copies end in
 * SetPixel, while solid areas go through FillSolidRect; these two places write the pixels and
 * apply the clipping rectangle. The other drawing methods need no bounds checks of their own, but
 * rely on the clip staying inside the image. Pen, brush, text colours and clip are state of the
 * CCanvas base, read at the time of each call.
 */
#include "platform/ui/RasterCanvas.h"

#include <cmath>
#include <cstdlib>

#include "platform/ui/FixedFont.h"

namespace
{
// The frame colours of a sunken edge: shadow and dark shadow above and left, highlight and
// light below and right.
constexpr COLORREF edgeShadow = RGB(0xA0, 0xA0, 0xA0);
constexpr COLORREF edgeDarkShadow = RGB(0x69, 0x69, 0x69);
constexpr COLORREF edgeHighlight = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF edgeLight = RGB(0xE3, 0xE3, 0xE3);
// A dotted pen's pattern: this many pixels on, then as many off.
constexpr int dotRun = 3;
} // namespace

// Negative sizes become 0, so (-5, 10) gives no pixels. The pixel count uses the members, already
// clamped because they are declared before the vector, and is multiplied as size_t so that it does
// not overflow int.
CRasterImage::CRasterImage(int w, int h, COLORREF fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<size_t>(width) * height, fill)
{
}

// The base is built first, so the image takes its size from GetSize() and the two agree.
CRasterCanvas::CRasterCanvas(CSize size) : CCanvas(size), m_image(GetSize().cx, GetSize().cy)
{
}

COLORREF CRasterCanvas::GetPixel(int x, int y) const
{
    // Reading ignores the clip. Outside the image the answer is 0, which cannot be told from a
    // black pixel.
    if (x < 0 || y < 0 || x >= m_image.width || y >= m_image.height)
        return 0;
    return m_image.Pixel(x, y);
}

void CRasterCanvas::SetPixel(int x, int y, COLORREF color)
{
    // This test is also the bounds check for the index below; callers may pass coordinates far
    // outside.
    if (GetClipRect().PtInRect(CPoint(x, y)))
        m_image.pixels[static_cast<size_t>(y) * m_image.width + x] = color;
}

void CRasterCanvas::PenDot(int x, int y)
{
    const CPen& pen = GetPen();
    const int w = std::max(pen.width, 1);
    // The division rounds toward zero: width 3 covers -1 to 1, width 2 covers 0 to 1, so an even
    // width reaches one pixel further right and down.
    const int from = -(w - 1) / 2;
    for (int dy = from; dy < from + w; ++dy)
        for (int dx = from; dx < from + w; ++dx)
            SetPixel(x + dx, y + dy, pen.color);
}

void CRasterCanvas::DrawLine(CPoint from, CPoint to)
{
    if (GetPen().style == EPenStyle::null || from == to)
        return;
    // Cut the segment to the clipping rectangle (widened by the pen) first, so that a line from
    // far outside costs no more than one across the canvas.
    const CRect clip = GetClipRect();
    // Without the margin, a thick line running just outside the clip would lose the part of its
    // width that reaches in.
    const double margin = GetPen().width + 1.0;
    const double x0 = from.x, y0 = from.y, dx = double(to.x) - x0, dy = double(to.y) - y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - (clip.left - margin), (clip.right + margin) - x0, y0 - (clip.top - margin),
                         (clip.bottom + margin) - y0};
    for (int i = 0; i < 4; ++i)
    {
        // The line runs parallel to this side: it is wholly outside, or the side cuts nothing.
        // This also avoids a division by zero.
        if (p[i] == 0.0)
        {
            if (q[i] < 0.0)
                return;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the line enters across this side, which can only raise the start t0;
        // a positive one means it leaves, which can only lower the end t1. Once t0 passes t1
        // nothing is left inside.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return;
    }
    const bool endCut = t1 < 1.0;
    const CPoint a(static_cast<LONG>(std::lround(x0 + t0 * dx)), static_cast<LONG>(std::lround(y0 + t0 * dy)));
    const CPoint b(static_cast<LONG>(std::lround(x0 + t1 * dx)), static_cast<LONG>(std::lround(y0 + t1 * dy)));

    // Bresenham from a to b, leaving out the end point as the system's lines do (unless the
    // end was cut away anyway). The dot pattern counts from the line's own start.
    const bool dotted = GetPen().style == EPenStyle::dot;
    // The steps that were cut away, counted along the longer axis, so the dots do not shift with
    // the clip. From x = -130 to 126 with the clip at 0 and pen width 1, the line starts at -2
    // with step 128; 128 % 6 = 2, so that pixel is on.
    int64_t step = static_cast<int64_t>(std::max(std::fabs(t0 * dx), std::fabs(t0 * dy)));
    LONG x = a.x, y = a.y;
    const LONG ddx = std::abs(b.x - a.x), ddy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    LONG err = ddx + ddy;
    for (;; ++step)
    {
        const bool last = x == b.x && y == b.y;
        if (last && !endCut)
            break;
        if (!dotted || step % (2 * dotRun) < dotRun)
            PenDot(x, y);
        if (last)
            break;
        // Both tests use the same e2, so one pass can move in x and y together. From (0,0) to
        // (3,1) this draws (0,0), (1,0), (2,1) and leaves out (3,1).
        const LONG e2 = 2 * err;
        if (e2 >= ddy)
        {
            err += ddy;
            x += sx;
        }
        if (e2 <= ddx)
        {
            err += ddx;
            y += sy;
        }
    }
}

void CRasterCanvas::Ellipse(const CRect& rect)
{
    const CRect r = rect.Normalized();
    if (r.IsRectEmpty())
        return;
    // The right and bottom sides are exclusive, hence the -1: columns 0 to 3 have their centre at
    // 1.5 and a radius of 2.
    const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
    auto inside = [&](LONG x, LONG y) {
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            return false;
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    const CRect area = r.Intersect(GetClipRect());
    const bool outline = GetPen().style != EPenStyle::null;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
        {
            if (!inside(x, y))
                continue;
            // A pixel with an outside neighbour above, below, left or right belongs to the
            // outline, which is one pixel thick whatever the pen's width. Neighbours are tested
            // against the shape and not the clip, so a clipped ellipse gets no outline along the
            // cut.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge && outline)
                SetPixel(x, y, GetPen().color);
            else if (!GetBrush().hollow)
                SetPixel(x, y, GetBrush().color);
        }
}

void CRasterCanvas::FillSolidRect(const CRect& rect, COLORREF color)
{
    // The rows are written directly, so this intersection takes the place of SetPixel's test.
    const CRect area = rect.Normalized().Intersect(GetClipRect());
    for (LONG y = area.top; y < area.bottom; ++y)
        std::fill_n(m_image.pixels.begin() + static_cast<ptrdiff_t>(y) * m_image.width + area.left, area.Width(), color);
}

void CRasterCanvas::DrawSunkenEdge(const CRect& rect)
{
    CRect r = rect.Normalized();
    const COLORREF upper[2] = {edgeShadow, edgeDarkShadow};
    const COLORREF lower[2] = {edgeHighlight, edgeLight};
    for (int ring = 0; ring < 2 && !r.IsRectEmpty(); ++ring)
    {
        // Bottom and right are drawn last and so own the top-right and bottom-left corners. The
        // second ring lies one pixel further in; a rectangle too small for it gets only the first.
        FillSolidRect(CRect(r.left, r.top, r.right, r.top + 1), upper[ring]);
        FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom), upper[ring]);
        FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), lower[ring]);
        FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), lower[ring]);
        r = CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
}

void CRasterCanvas::DrawTextAt(CPoint topLeft, std::string_view text)
{
    // The background has to go down before the glyphs, or it would cover them.
    if (GetBkMode() == EBackMode::opaque)
    {
        const CSize extent = GetTextExtent(text);
        FillSolidRect(CRect(topLeft.x, topLeft.y, topLeft.x + extent.cx, topLeft.y + extent.cy), GetBkColor());
    }
    LONG x = topLeft.x;
    for (char c : text)
    {
        // The cast keeps bytes above 0x7F from becoming negative where char is signed. In each
        // glyph row the top bit is the leftmost column.
        const BYTE* glyph = FixedFontGlyph(static_cast<unsigned char>(c));
        for (int row = 0; row < fixedFontHeight; ++row)
            for (int column = 0; column < fixedFontWidth; ++column)
                if (glyph[row] & (0x80 >> column))
                    SetPixel(x + column, topLeft.y + row, GetTextColor());
        x += fixedFontWidth;
    }
}

std::unique_ptr<CCanvas> CRasterCanvas::CreateCompatible(CSize size) const
{
    return std::make_unique<CRasterCanvas>(size);
}

bool CRasterCanvas::CopyFrom(const CCanvas& source, const CRect& dest, CPoint sourcePoint)
{
    const auto* raster = dynamic_cast<const CRasterCanvas*>(&source);
    if (!raster)
        return false;
    // Destination pixels whose source point falls outside the source image keep their colour. The
    // source's own clip plays no part.
    const CRect d = dest.Normalized();
    for (LONG y = 0; y < d.Height(); ++y)
        for (LONG x = 0; x < d.Width(); ++x)
        {
            const LONG sx = sourcePoint.x + x, sy = sourcePoint.y + y;
            if (sx >= 0 && sy >= 0 && sx < raster->m_image.width && sy < raster->m_image.height)
                SetPixel(d.left + x, d.top + y, raster->m_image.Pixel(sx, sy));
        }
    return true;
}
