#pragma once
// The recorder chart window: the recorded channels as curves over time, with a left and a
// right value scale, a time axis, a legend, a status line and a measuring cursor. Dragging
// with the left button zooms into a band; the right button steps back. Every paint draws off
// screen and copies the picture in one step.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "recorder/GraphOverlays.h"

class CArchive;

class CGraphWnd : public CWnd
{
public:
    // WM_USER + 1: told to the owner when a drag starts or the attached cursor finds no curve.
    static constexpr UINT WM_GRAPH_NOTIFY = WM_USER + 1;
    static constexpr COLORREF palette[12] = {0x0000FF, 0x010101, 0x00A000, 0xFF0000, 0xFFFFFF, 0xFFFF00,
                                             0xFF00FF, 0xB2B2B2, 0xCCCCFF, 0x336666, 0x33CCCC, 0x000000};

    CGraphWnd();
    ~CGraphWnd() override;

    // Detaches and hides the cursor, clears the status measure and removes every curve.
    void Clear();
    // Adds the sample to the curve of that channel, made (and coloured) on its first sample.
    void AddPoint(WORD channel, BYTE scaleAxis, const std::string& name, const CDataPoint& sample);
    // The channel number is compared as an 8-bit value.
    void SetCurveVisible(BYTE channel, BOOL visible);
    void SetCurveStepMode(BYTE channel, BOOL step);
    // 0 off, 1 free cursor, 2 attached to the visible curve at that position.
    void SetCursorMode(int mode, int curvePosition);
    void SetTimeRange(DWORD timeEnd, DWORD timeStart, const std::string& timeUnit);
    void GetTimeRange(DWORD* timeEnd, DWORD* timeStart, std::string* timeUnit) const;
    void SetAxes(const std::string& leftCaption, BOOL leftShown, const std::string& rightCaption, BOOL rightShown);
    BOOL GetAxes(std::string* leftCaption, BOOL* leftShown, std::string* rightCaption, BOOL* rightShown) const;
    void SetScale(double maximum, double minimum, int axis);
    BOOL GetScale(double& maximum, double& minimum, int axis) const;
    BOOL RoundAllScales() { return m_extent.RoundAllScales(); }
    BOOL IsZoomed() const { return m_zoomed; }
    // Writes the window's picture as a .bmp file; FALSE when it cannot be written.
    BOOL SaveBitmap(const std::string& path);
    void Serialize(CArchive& ar);

    // Whom WM_GRAPH_NOTIFY goes to (nobody by default).
    void SetNotifyOwner(CWnd* owner) { m_owner = owner; }
    void SetAutoScale(BOOL autoScale) { m_autoScale = autoScale; }
    void AutoScale();

    const CGraphExtent& GetExtent() const { return m_extent; }
    const std::vector<std::unique_ptr<CCurve>>& GetCurves() const { return m_curves; }
    CStatusLine& GetStatusLine() { return m_statusLine; }
    const CCursor& GetCursor() const { return m_cursor; }
    const CZooming& GetZooming() const { return m_zooming; }
    // The rectangles of the last paint (or of the last ComputeLayout).
    const CRect& GetPlotRect() const { return m_plotRect; }
    const CRect& GetStatusRect() const { return m_statusRect; }
    const CRect& GetCursorTextRect() const { return m_cursorTextRect; }
    const CRect& GetLegendRect() const { return m_legendRect; }
    void ComputeLayout(const CCanvas& dc, const CRect& client);

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    int OnCreate();
    void OnPaint(CCanvas& dc);
    void OnSize(UINT type, int cx, int cy);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void AssignColors();
    CCurve* FindCurve(WORD channel);
    void RemoveAllCurves();

    static const MessageEntry<CGraphWnd> messageMap[];

    BOOL m_zoomed = 0;
    BOOL m_autoScale = 0;
    BOOL m_legendShown = 1;
    BOOL m_scrollMode = 0;
    CCursor m_cursor;
    CFontSpec m_font;
    CGraphExtent m_extent;
    CGrid m_grid;
    std::unique_ptr<CLegend> m_legend;
    std::vector<WORD> m_curveIds;
    int m_topMargin = 20;
    int m_bottomMargin = 45;
    CPoint m_lastMouse;
    CRect m_legendRect;
    CRect m_cursorTextRect;
    CRect m_plotRect;
    CRect m_statusRect;
    CStatusLine m_statusLine;
    std::vector<std::unique_ptr<CCurve>> m_curves;
    CWnd* m_owner = nullptr;
    CZooming m_zooming;
    COLORREF m_background = RGB(255, 255, 255);
};
