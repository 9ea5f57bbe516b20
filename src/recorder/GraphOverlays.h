#pragma once
// The interaction and drawing parts of the recorder chart besides its curves: the status line
// (zoomed, and a statistic of one curve), the measuring cursor that follows the mouse, free or
// on a curve, the zoom band dragged with the left button with its stack of earlier extents, and
// the off-screen canvas every paint draws into before one copy to the screen.

#include <list>
#include <memory>
#include <string>

#include "platform/ui/Canvas.h"
#include "recorder/GraphParts.h"

class CWnd;

class CStatusLine
{
public:
    enum EMeasure
    {
        none = 0,
        maximum = 1,
        minimum = 2,
        mean = 3
    };

    void Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& textRect, const CRect& measureRect,
              BOOL zoomed) const;
    void SetCurve(const CCurve* curve) { m_curve = curve; }
    void SetMeasure(EMeasure kind) { m_measure = kind; }
    void ClearMeasure() { m_measure = none; }

private:
    const CCurve* m_curve = nullptr;
    std::string m_text;
    EMeasure m_measure = none;
    COLORREF m_textColor = 0;
};

class CCursor
{
public:
    // Attached to a curve the cursor takes its colour.
    void Attach(const CCurve* curve);
    void Detach();
    // FALSE also detaches.
    void SetShown(BOOL shown);
    void Reset() { SetShown(FALSE); }
    BOOL IsShown() const { return m_shown; }
    const CCurve* GetCurve() const { return m_curve; }
    COLORREF GetColor() const { return m_color; }
    void Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& plot, CPoint mouse, const CRect& textRect) const;

private:
    void DrawMarker(CCanvas& dc, const CRect& plot, LONG edgeX, CPoint point) const;

    COLORREF m_defaultColor = 0;
    const CCurve* m_curve = nullptr;
    BYTE m_shown = 0;
    int m_penWidth = 1;
    COLORREF m_color = 0;
};

class CZooming
{
public:
    void BeginBand(CPoint point);
    void UpdateBand(const CRect& plot, CPoint point);
    // Takes the band as the new extent (the current one goes on the stack) when it is at least
    // a pixel wide and high and its extent has a positive time span and, on each shown axis, a
    // maximum above its minimum.
    void EndBand(CGraphExtent& extent, const CRect& plot);
    // Restores the newest stacked extent's times and bounds.
    void ZoomOut(CGraphExtent& extent);
    BOOL CanZoomOut() const { return !m_stack.empty(); }
    void Reset() { m_stack.clear(); }
    void SetDragging() { m_dragging = 1; }
    void ClearDragging() { m_dragging = 0; }
    BOOL IsDragging() const { return m_dragging; }
    const CRect& GetBand() const { return m_band; }
    void DrawBand(CCanvas& dc) const;

private:
    BYTE m_dragging = 0;
    CPoint m_anchor;
    CRect m_band;
    std::list<CGraphExtent> m_stack; // newest first
    int m_penWidth = 1;
    COLORREF m_color = 0;
};

// An off-screen canvas of the target's kind, copied onto the target in one step.
class CBitmapDC
{
public:
    // The largest picture drawn off screen, in pixels.
    static constexpr long long maximumArea = 64LL * 1024 * 1024;

    // Sized to the window's client area when one is given. Without a target it draws into a
    // raster.
    CBitmapDC(CCanvas* target, const CWnd* window);
    virtual ~CBitmapDC() = default;

    // A fresh picture of that size, clipped to it; FALSE (no picture) for a size beyond
    // maximumArea.
    BOOL SetSize(int width, int height);
    // Null when there is no picture.
    CCanvas* Canvas() { return m_canvas.get(); }

    virtual BOOL CopyTo(const CRect& dest, CPoint source);
    virtual BOOL CopyToRect(const CRect& dest) { return CopyTo(dest, dest.TopLeft()); }
    virtual BOOL CopyWhole() { return CopyTo(CRect(0, 0, m_width, m_height), CPoint()); }
    virtual void ReleaseBitmap() { m_canvas.reset(); }

private:
    CCanvas* m_target;
    std::unique_ptr<CCanvas> m_canvas;
    int m_width = 0;
    int m_height = 0;
};
