#pragma once
// The value model of the recorder chart: the visible time window with two value scales
// (CGraphExtent), the mapping between extent values and the pixels of a plot rectangle
// (CTransformation), the interpolation between two samples that the measuring cursor uses
// (CInterpolation), and the conversion of a scale or sample variant into a double.
//
// Every value-to-pixel result goes through RoundPixel: halves round up, negative values
// truncate towards zero. A mapping that would divide by zero (a zero time span, equal scale
// bounds, a plot without width or height), or whose result is not a number, gives the plot's
// edge; results are held within ±pixelLimit, so that later pixel arithmetic cannot overflow.

#include <string>

#include "platform/Variant.h"
#include "platform/ui/Geometry.h"

class CArchive;

// The largest single-precision value: scale bounds beyond it are not rounded.
constexpr double floatMax = 3.4028234663852886e38;
constexpr LONG pixelLimit = 1000000000;

// n = trunc(x); n + 1 when x − n ≥ n + 1 − x, else n. NaN gives 0.
LONG RoundPixel(double x);

// VT_I2 and VT_UI2 read as signed 16-bit, VT_I4 and VT_UI4 as signed 32-bit, VT_R4 and VT_R8 as
// themselves, VT_I1 and VT_UI1 as unsigned 8-bit; any other type gives FALSE and leaves the
// output untouched.
BOOL VariantToDouble(VARIANT value, double& out);

class CGraphExtent
{
public:
    CGraphExtent() = default;
    CGraphExtent(DWORD timeStart, DWORD timeEnd, VARIANT leftMin, VARIANT leftMax, VARIANT rightMin, VARIANT rightMax);
    CGraphExtent(const CGraphExtent&) = default;
    CGraphExtent& operator=(const CGraphExtent&) = default;
    virtual ~CGraphExtent() = default;

    DWORD GetTimeStart() const { return m_timeStart; }
    void SetTimeStart(DWORD t) { m_timeStart = t; }
    DWORD GetTimeEnd() const { return m_timeEnd; }
    void SetTimeEnd(DWORD t) { m_timeEnd = t; }
    DWORD GetTimeSpan() const { return m_timeEnd - m_timeStart; }

    std::string GetLeftCaption() const { return m_leftCaption; }
    std::string GetRightCaption() const { return m_rightCaption; }
    std::string GetTimeUnit() const { return m_timeUnit; }
    void SetTimeUnit(const std::string& unit) { m_timeUnit = unit; }
    void SetAxes(const std::string& leftCaption, BOOL leftShown, const std::string& rightCaption, BOOL rightShown);
    BOOL IsLeftAxisShown() const { return m_leftShown; }
    BOOL IsRightAxisShown() const { return m_rightShown; }

    // Axis 1 is the left scale, 2 the right one; another axis reads as VT_UI1 0 and takes nothing.
    VARIANT GetScaleMax(int axis) const;
    VARIANT GetScaleMin(int axis) const;
    void SetScaleMax(int axis, VARIANT value);
    void SetScaleMin(int axis, VARIANT value);

    // Widens the axis's bounds to round numbers one decade below their range; FALSE (nothing
    // changed) when a bound is not a number.
    BOOL RoundToNiceBounds(int axis);
    // Rounds the shown axes; the result of the last rounding, FALSE when no axis is shown.
    BOOL RoundAllScales();
    BOOL IsRounded(int axis) const { return axis == 1 ? m_leftRounded : axis == 2 ? m_rightRounded : FALSE; }
    int GetRoundingExponent(int axis) const { return axis == 1 ? m_leftExponent : axis == 2 ? m_rightExponent : 0; }

    void Serialize(CArchive& ar);

private:
    std::string m_leftCaption;
    std::string m_rightCaption;
    std::string m_timeUnit;
    VARIANT m_leftMin, m_leftMax, m_rightMin, m_rightMax;
    DWORD m_timeStart = 0;
    DWORD m_timeEnd = 0;
    BOOL m_leftShown = FALSE;
    BOOL m_rightShown = FALSE;
    BOOL m_leftRounded = FALSE;
    int m_leftExponent = 0;
    BOOL m_rightRounded = FALSE;
    int m_rightExponent = 0;
};

class CTransformation
{
public:
    CTransformation() = default;
    CTransformation(const CGraphExtent& extent, const CRect& plot) : m_extent(extent), m_plot(plot) {}
    virtual ~CTransformation() = default;

    void SetExtentAndRect(const CGraphExtent& extent, const CRect& plot);
    const CGraphExtent& GetExtent() const { return m_extent; }

    // start + trunc(span × (x − left) / (right − left)), held within 0 .. 2^32 − 1.
    DWORD PixelToTime(LONG x) const;
    // left + R((right − left) × (t − start) / span); a time before the start lies left of the plot.
    LONG TimeToPixel(DWORD t) const;
    double PixelToValue(LONG y, int axis) const;
    LONG ValueToPixel(double v, int axis) const;
    // The extent of a pixel rectangle of the plot: its top and bottom as both axes' bounds
    // (double variants), its left and right as the time window.
    CGraphExtent PixelRectToExtent(const CRect& pixels) const;

private:
    CGraphExtent m_extent;
    CRect m_plot;
};

class CInterpolation
{
public:
    CInterpolation() = default;
    virtual ~CInterpolation() = default;

    // The extent's scale minimum holds the earlier sample's value, its maximum the later one's.
    void SetExtentAndPoints(const CGraphExtent& extent, LONG xEarlier, LONG yLater, LONG xLater, LONG yEarlier);
    void SetHoldMode(BOOL hold) { m_hold = hold; }

    // Held: the earlier value; else linear between the two samples.
    double InterpolateValue(LONG x, int axis) const;
    LONG InterpolatePixelY(LONG x) const;

private:
    LONG m_xEarlier = 0;
    LONG m_yLater = 0;
    LONG m_xLater = 0;
    LONG m_yEarlier = 0;
    CGraphExtent m_extent;
    BOOL m_hold = TRUE;
};
