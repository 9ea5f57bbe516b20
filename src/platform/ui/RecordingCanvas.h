#pragma once
// A canvas that draws nothing and writes down every primitive with the state it used, one line
// each, so that tests can read a layout:
//   line (x0,y0)-(x1,y1) solid 1 0x0000FF
//   polyline (x,y) (x,y) ... dot 1 0x000000
//   ellipse (l,t,r,b) solid 1 0x0000FF brush 0xFFFFFF     (or "brush hollow")
//   fill (l,t,r,b) 0xFFFFFF
//   edge (l,t,r,b)
//   text (x,y) "Zoomed " 0x000000 h14                     (top-left corner; " on 0x..." when opaque)
//   clip (l,t,r,b)
//   copy (l,t,r,b) from (x,y)                              (after the source's own lines)
// Colours are COLORREF values (red in the low byte).

#include <string>
#include <vector>

#include "platform/ui/Canvas.h"

class CRecordingCanvas : public CCanvas
{
public:
    explicit CRecordingCanvas(CSize size = CSize(640, 480)) : CCanvas(size) {}

    const std::vector<std::string>& Operations() const { return m_operations; }
    void Clear() { m_operations.clear(); }
    // The lines that start with the prefix, in order.
    std::vector<std::string> OperationsStartingWith(const std::string& prefix) const;
    // The texts drawn, without position or colour.
    std::vector<std::string> Texts() const;

    void Polyline(const std::vector<CPoint>& points) override;
    void Ellipse(const CRect& rect) override;
    void FillSolidRect(const CRect& rect, COLORREF color) override;
    void DrawSunkenEdge(const CRect& rect) override;
    std::unique_ptr<CCanvas> CreateCompatible(CSize size) const override;
    bool CopyFrom(const CCanvas& source, const CRect& dest, CPoint sourcePoint) override;

    static std::string Describe(const CRect& r);
    static std::string Describe(const CPen& pen);

protected:
    void DrawLine(CPoint from, CPoint to) override;
    void DrawTextAt(CPoint topLeft, std::string_view text) override;
    void ClipChanged() override;

private:
    std::vector<std::string> m_operations;
};
