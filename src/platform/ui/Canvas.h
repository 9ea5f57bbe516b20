#pragma once
// The drawing surface of windows and pictures, in place of the system's device context: a pen,
// a brush, a font, text colours and a clipping rectangle as state, and the few primitives the
// charts draw with. Every canvas measures text with the one fixed font, so layouts come out the
// same on a recording, a raster and a screen.
//
// Conventions of the system's drawing kept here: LineTo and Polyline leave out their last
// pixel; rectangles exclude their right and bottom edges; a fresh canvas has a solid black pen
// of width 1, a solid white brush, black text on an opaque white background.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

enum class EPenStyle
{
    solid,
    dot, // three pixels on, three off
    null
};

struct CPen
{
    EPenStyle style = EPenStyle::solid;
    int width = 1;
    COLORREF color = 0;
    bool operator==(const CPen&) const = default;
};

struct CBrush
{
    bool hollow = false;
    COLORREF color = RGB(255, 255, 255);
    bool operator==(const CBrush&) const = default;
};

// What a window asks for; the fixed font draws every request, the height is kept for those who
// look (a recording, a screen backend).
struct CFontSpec
{
    int height = 13;
    std::string face;
    bool operator==(const CFontSpec&) const = default;
};

enum class EBackMode
{
    transparent,
    opaque
};

enum class EHAlign
{
    left,
    center,
    right
};

enum class EVAlign
{
    top,
    middle,
    bottom
};

class CCanvas
{
public:
    explicit CCanvas(CSize size);
    virtual ~CCanvas() = default;
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    CSize GetSize() const { return m_size; }

    // Each Select returns what was selected before.
    CPen SelectPen(const CPen& pen);
    CBrush SelectBrush(const CBrush& brush);
    CFontSpec SelectFont(const CFontSpec& font);
    const CPen& GetPen() const { return m_pen; }
    const CBrush& GetBrush() const { return m_brush; }
    const CFontSpec& GetFont() const { return m_font; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }
    EBackMode SetBkMode(EBackMode mode);
    EBackMode GetBkMode() const { return m_bkMode; }

    // Drawing reaches only this rectangle, cut to the canvas; ResetClip allows the whole canvas.
    void SetClipRect(const CRect& rect);
    void ResetClip() { SetClipRect(CRect(0, 0, m_size.cx, m_size.cy)); }
    const CRect& GetClipRect() const { return m_clip; }

    void MoveTo(CPoint p) { m_position = p; }
    CPoint GetCurrentPosition() const { return m_position; }
    // A line in the pen from the current position to p, which becomes the current position.
    void LineTo(CPoint p);
    virtual void Polyline(const std::vector<CPoint>& points);
    // Outlined with the pen and filled with the brush, inside the (normalised) rectangle.
    virtual void Ellipse(const CRect& rect) = 0;
    virtual void FillSolidRect(const CRect& rect, COLORREF color) = 0;
    // A two-pixel sunken frame just inside the rectangle.
    virtual void DrawSunkenEdge(const CRect& rect) = 0;

    CSize GetTextExtent(std::string_view text) const;
    // Text in the text colour (on the background colour when opaque), placed so that the
    // given point is its left, centre or right and its top, middle or bottom.
    void TextOut(CPoint at, std::string_view text, EHAlign h = EHAlign::left, EVAlign v = EVAlign::top);

    // A canvas of the same kind and of the given size, to draw off screen.
    virtual std::unique_ptr<CCanvas> CreateCompatible(CSize size) const = 0;
    // Copies the source's picture, from sourcePoint on, into dest of this canvas; false when the
    // source is of another kind.
    virtual bool CopyFrom(const CCanvas& source, const CRect& dest, CPoint sourcePoint) = 0;

protected:
    virtual void DrawLine(CPoint from, CPoint to) = 0;
    virtual void DrawTextAt(CPoint topLeft, std::string_view text) = 0;
    virtual void ClipChanged() {}

private:
    CSize m_size;
    CPen m_pen;
    CBrush m_brush;
    CFontSpec m_font;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = RGB(255, 255, 255);
    EBackMode m_bkMode = EBackMode::opaque;
    CRect m_clip;
    CPoint m_position;
};
