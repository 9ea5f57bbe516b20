#pragma once
// A canvas that draws into memory, 32 bits per pixel, with a rasteriser of its own: the chart's
// off-screen picture and the source of its bitmap export. A new raster is black.

#include <vector>

#include "platform/ui/Canvas.h"

// Pixels top row first, each a COLORREF (red in the low byte).
struct CRasterImage
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    CRasterImage() = default;
    CRasterImage(int w, int h, COLORREF fill = 0);
    COLORREF Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class CRasterCanvas : public CCanvas
{
public:
    explicit CRasterCanvas(CSize size);

    const CRasterImage& Image() const { return m_image; }
    COLORREF GetPixel(int x, int y) const;
    // Sets one pixel, inside the clipping rectangle only.
    void SetPixel(int x, int y, COLORREF color);

    void Ellipse(const CRect& rect) override;
    void FillSolidRect(const CRect& rect, COLORREF color) override;
    void DrawSunkenEdge(const CRect& rect) override;
    std::unique_ptr<CCanvas> CreateCompatible(CSize size) const override;
    bool CopyFrom(const CCanvas& source, const CRect& dest, CPoint sourcePoint) override;

protected:
    void DrawLine(CPoint from, CPoint to) override;
    void DrawTextAt(CPoint topLeft, std::string_view text) override;

private:
    // A dot of the pen's width centred on (x, y).
    void PenDot(int x, int y);

    CRasterImage m_image;
};
