#pragma once
// The data-bearing parts of the recorder chart, each drawing itself onto a canvas with a
// transformation of the window's extent: a curve per recorded channel, the frame with its time
// and value axes and grid, and the legend. Times of a curve count from its first sample.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "recorder/GraphExtent.h"
#include "recorder/RecordedData.h"

// The font every chart part asks for (the fixed font draws it).
inline CFontSpec ChartFont(int height)
{
    return CFontSpec{height, "MS Shell Dlg 2"};
}

class CCurve
{
public:
    CCurve() = default;
    virtual ~CCurve() = default;

    // Sets the name and the scale axis and appends a copy of the sample.
    void AddDataPoint(const CDataPoint& sample, BYTE scaleAxis, const std::string& name, const CGraphExtent& extent);
    void SetScrollMode(BOOL scroll) { m_scrollMode = scroll; }
    void SetVisible(BOOL visible) { m_visible = visible ? 1 : 0; }
    BOOL IsVisible() const { return m_visible; }
    void SetStepMode(BOOL step) { m_stepMode = step ? 1 : 0; }
    BOOL GetStepMode() const { return m_stepMode; }
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    BYTE GetScaleAxis() const { return m_scaleAxis; }
    const std::string& GetName() const { return m_name; }
    const std::vector<CDataPoint>& GetSamples() const { return m_samples; }

    // The last sample whose time (from the first) is not after the extent's start; nullopt
    // for an empty curve.
    std::optional<size_t> GetVisibleStart(const CGraphExtent& extent) const;
    // Over the samples from the visible start on. An empty curve (or one without a numeric
    // sample) gives 1.1754943508222875e-38 as maximum, 3.4028234663852886e38 as minimum, 0 as mean.
    double GetMaximum(const CGraphExtent& extent) const;
    double GetMinimum(const CGraphExtent& extent) const;
    double GetMean(const CGraphExtent& extent) const;

    // The curve's value and pixel height under the mouse's x, interpolated between the two
    // samples around it (held when the curve is drawn as steps); FALSE when there are none.
    BOOL FindCursorPoint(const CGraphExtent& extent, const CRect& plot, LONG mouseX, LONG& y, DWORD& time,
                         double& value) const;
    void Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& plot) const;

private:
    CPoint SamplePoint(const CTransformation& map, const CDataPoint& sample, bool& converts) const;

    std::string m_name;
    BOOL m_scrollMode = 0;
    BYTE m_scaleAxis = 1;
    int m_penWidth = 1;
    COLORREF m_color = RGB(255, 255, 255);
    std::vector<CDataPoint> m_samples;
    CDataPoint m_lastSample;
    CDataPoint m_firstSample;
    BOOL m_visible = 1;
    BOOL m_stepMode = 1;
};

class CLegend
{
public:
    // Empties the entries and sets the visible flag.
    void Reset(BOOL visible);
    void AddEntry(COLORREF color, const std::string& name);
    size_t GetEntryCount() const { return m_names.size(); }
    void Draw(CCanvas& dc, const CRect& rect) const;

private:
    BOOL m_visible = TRUE;
    std::vector<std::string> m_names;
    std::vector<COLORREF> m_colors;
    COLORREF m_textColor = 0;
};

class CGrid
{
public:
    void SetVisible(BOOL visible) { m_visible = visible; }
    void Draw(CCanvas& dc, const CGraphExtent& extent, const CRect& plot, const CRect& clip) const;

    // The tick step of the time axis for a span: 5, 10, 50, ... 100000.
    static DWORD TimeGranularity(DWORD span);
    // The width of the widest "%.1f" label of an axis; 0 when it is hidden or a bound is not a
    // number.
    static int LeftLabelWidth(const CCanvas& dc, const CGraphExtent& extent);
    static int RightLabelWidth(const CCanvas& dc, const CGraphExtent& extent);

private:
    void DrawTimeAxis(CCanvas& dc, const CGraphExtent& extent, const CRect& plot) const;
    void DrawValueAxes(CCanvas& dc, const CGraphExtent& extent, const CRect& plot) const;

    BOOL m_visible = 1;
    int m_penWidth = 1;
    COLORREF m_color = 0;
};
