/*
 * Maps between what a chart shows (a time range and value scales for a left and a right axis) and
 * pixels of its plot area. An extent holds the bounds as VARIANTs, can widen them to rounder
 * numbers and can be archived. The transformation keeps copies of an extent and a plot rectangle,
 * so SetExtentAndRect has to be called again after either changes. The interpolation reuses an
 * extent to carry the values of two neighbouring points. Arithmetic runs in double, and pixel
 * results are limited before they become LONG.
 */
#include "recorder/GraphExtent.h"

#include <cmath>

#include "platform/Archive.h"

namespace
{
LONG ClampPixel(double x)
{
    // std::clamp passes NaN through, and converting NaN to an integer is undefined, so it is
    // caught first.
    if (std::isnan(x))
        return 0;
    return static_cast<LONG>(std::clamp(x, -double(pixelLimit), double(pixelLimit)));
}

// Divides by 10^exponent, or multiplies when the exponent is negative, so a second call with the
// sign flipped undoes the first: 262 with 1 gives 26.2, and 27 with -1 gives 270.
double Scaled(double v, int exponent)
{
    // By repeated steps of ten rather than pow, so that the results are the decimal ones.
    for (int i = 0; i < exponent; ++i)
        v /= 10;
    for (int i = 0; i > exponent; --i)
        v *= 10;
    return v;
}

double Bound(const VARIANT& v)
{
    // VariantToDouble leaves its output untouched for other types, so such a bound counts as 0.
    double d = 0.0;
    VariantToDouble(v, d);
    return d;
}
} // namespace

LONG RoundPixel(double x)
{
    if (std::isnan(x))
        return 0;
    x = std::clamp(x, -double(pixelLimit), double(pixelLimit));
    const double n = std::trunc(x);
    // Halves go up, so 2.5 gives 3. Below zero the truncated value is kept, so -2.7 gives -2.
    return ClampPixel(x - n >= n + 1 - x ? n + 1 : n);
}

BOOL VariantToDouble(VARIANT value, double& out)
{
    // The 16- and 32-bit unsigned types read as signed and the signed 8-bit type as unsigned:
    // scales and samples of this chart never hold values where that differs.
    switch (value.vt)
    {
    case VT_I2:
    case VT_UI2: out = value.iVal; return TRUE;
    case VT_I4:
    case VT_UI4: out = value.lVal; return TRUE;
    case VT_R4: out = value.fltVal; return TRUE;
    case VT_R8: out = value.dblVal; return TRUE;
    case VT_I1:
    case VT_UI1: out = value.bVal; return TRUE;
    default: return FALSE;
    }
}

// ---- extent

CGraphExtent::CGraphExtent(DWORD timeStart, DWORD timeEnd, VARIANT leftMin, VARIANT leftMax, VARIANT rightMin,
                           VARIANT rightMax)
    : m_leftMin(leftMin), m_leftMax(leftMax), m_rightMin(rightMin), m_rightMax(rightMax), m_timeStart(timeStart),
      m_timeEnd(timeEnd)
{
}

void CGraphExtent::SetAxes(const std::string& leftCaption, BOOL leftShown, const std::string& rightCaption,
                           BOOL rightShown)
{
    m_leftCaption = leftCaption;
    m_leftShown = leftShown;
    m_rightCaption = rightCaption;
    m_rightShown = rightShown;
}

VARIANT CGraphExtent::GetScaleMax(int axis) const
{
    return axis == 1 ? m_leftMax : axis == 2 ? m_rightMax : VARIANT::FromUI1(0);
}

VARIANT CGraphExtent::GetScaleMin(int axis) const
{
    return axis == 1 ? m_leftMin : axis == 2 ? m_rightMin : VARIANT::FromUI1(0);
}

void CGraphExtent::SetScaleMax(int axis, VARIANT value)
{
    if (axis == 1)
        m_leftMax = value;
    else if (axis == 2)
        m_rightMax = value;
}

void CGraphExtent::SetScaleMin(int axis, VARIANT value)
{
    if (axis == 1)
        m_leftMin = value;
    else if (axis == 2)
        m_rightMin = value;
}

// Expects axis 1 (left) or 2 (right). Bounds 12 and 262 span 250, which gives e = 2 and a unit of
// 10, so they become 10 and 270. Bounds 1.23 and 4.56 give e = 0 and a unit of 0.1, so they become
// 1.2 and 4.6. If either bound has no numeric type, nothing changes.
BOOL CGraphExtent::RoundToNiceBounds(int axis)
{
    double max = 0.0, min = 0.0;
    if (!VariantToDouble(GetScaleMax(axis), max) || !VariantToDouble(GetScaleMin(axis), min))
        return FALSE;

    // The decimal magnitude of the range; a range under 10 counts as 0.
    double d = max - min;
    int e = 0;
    if (d < floatMax)
    {
        if (d > 0)
        {
            while (std::trunc(d / 10) > 0 && d / 10 != d)
            {
                ++e;
                d /= 10;
            }
        }
        else if (d < 0)
        {
            while (std::trunc(d / 10) == 0 && d * 10 != d)
            {
                d *= 10;
                --e;
            }
            ++e;
        }
    }
    const int p = e - 1; // rounding unit 10^p

    // Only bounds whose scaled integer part is positive are rounded: the minimum down, the
    // maximum up.
    if (min > -floatMax)
    {
        const double s = Scaled(min, p);
        // A minimum of zero, below zero or smaller than one unit stays as it is.
        if (std::trunc(s) > 0)
            min = Scaled(std::floor(s), -p);
    }
    if (max < floatMax)
    {
        const double s = Scaled(max, p);
        if (std::trunc(s) > 0)
            max = Scaled(std::ceil(s), -p);
    }
    SetScaleMax(axis, VARIANT::FromR8(max));
    SetScaleMin(axis, VARIANT::FromR8(min));
    if (axis == 1)
    {
        m_leftRounded = 1;
        m_leftExponent = p;
    }
    else
    {
        m_rightRounded = 1;
        m_rightExponent = p;
    }
    return TRUE;
}

// The result is that of the last shown axis, the right one if both are shown, and FALSE if neither
// is.
BOOL CGraphExtent::RoundAllScales()
{
    BOOL result = FALSE;
    if (m_leftShown)
        result = RoundToNiceBounds(1);
    if (m_rightShown)
        result = RoundToNiceBounds(2);
    return result;
}

void CGraphExtent::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The loading branch reads in this same order, end before start and maxima before minima;
        // change both together.
        ar << static_cast<int32_t>(m_leftShown) << static_cast<int32_t>(m_rightShown) << m_timeEnd << m_timeStart
           << m_timeUnit;
        for (const VARIANT* v : {&m_leftMax, &m_rightMax, &m_leftMin, &m_rightMin})
            WriteVariant(ar, *v);
        ar << m_leftCaption << m_rightCaption << static_cast<int32_t>(m_leftRounded)
           << static_cast<int32_t>(m_leftExponent) << static_cast<int32_t>(m_rightRounded)
           << static_cast<int32_t>(m_rightExponent);
        return;
    }
    // Loading goes into a temporary, so a failed archive leaves this extent as it was.
    CGraphExtent read;
    ar >> read.m_leftShown >> read.m_rightShown >> read.m_timeEnd >> read.m_timeStart >> read.m_timeUnit;
    for (VARIANT* v : {&read.m_leftMax, &read.m_rightMax, &read.m_leftMin, &read.m_rightMin})
        *v = ReadVariant(ar);
    ar >> read.m_leftCaption >> read.m_rightCaption >> read.m_leftRounded >> read.m_leftExponent >>
        read.m_rightRounded >> read.m_rightExponent;
    if (!ar.Failed())
        *this = read;
}

// ---- transformation

void CTransformation::SetExtentAndRect(const CGraphExtent& extent, const CRect& plot)
{
    m_extent = extent;
    m_plot = plot;
}

// With start 1000, span 2000 and a plot from 100 to 500, pixel 200 gives 1500. Pixels outside the
// plot extrapolate: 50 gives 750.
DWORD CTransformation::PixelToTime(LONG x) const
{
    const double start = m_extent.GetTimeStart();
    const LONG width = m_plot.right - m_plot.left;
    if (width == 0)
        return m_extent.GetTimeStart();
    const double t =
        start + std::trunc(double(m_extent.GetTimeSpan()) * (double(x) - m_plot.left) / double(width));
    if (std::isnan(t))
        return m_extent.GetTimeStart();
    // Extrapolation can leave the DWORD range, so the time stops at its ends instead of wrapping.
    return static_cast<DWORD>(std::clamp(t, 0.0, 4294967295.0));
}

LONG CTransformation::TimeToPixel(DWORD t) const
{
    const DWORD span = m_extent.GetTimeSpan();
    if (span == 0)
        return m_plot.left;
    // Both times become double before the subtraction, because a time before the start would wrap
    // as DWORD.
    const double x = double(m_plot.right - m_plot.left) * (double(t) - double(m_extent.GetTimeStart())) / span;
    return ClampPixel(double(m_plot.left) + RoundPixel(x));
}

double CTransformation::PixelToValue(LONG y, int axis) const
{
    const double max = Bound(m_extent.GetScaleMax(axis)), min = Bound(m_extent.GetScaleMin(axis));
    const LONG height = m_plot.bottom - m_plot.top;
    if (height == 0)
        return max;
    return max - (double(y) - m_plot.top) * (max - min) / height;
}

// Pixels grow downward, so the maximum lies at the top: on a scale from 0 to 100 and a plot from
// 20 to 220, the value 75 lands on 70. Equal bounds would divide by zero and give the top.
LONG CTransformation::ValueToPixel(double v, int axis) const
{
    const double max = Bound(m_extent.GetScaleMax(axis)), min = Bound(m_extent.GetScaleMin(axis));
    if (max == min)
        return m_plot.top;
    const double y = double(m_plot.bottom - m_plot.top) * (max - v) / (max - min);
    if (std::isnan(y))
        return m_plot.top;
    return ClampPixel(double(m_plot.top) + RoundPixel(y));
}

CGraphExtent CTransformation::PixelRectToExtent(const CRect& pixels) const
{
    // Starting from a copy keeps captions, flags and time unit. The conversions read m_extent, so
    // bounds already replaced in the copy don't affect later ones.
    CGraphExtent extent = m_extent;
    for (int axis = 1; axis <= 2; ++axis)
    {
        extent.SetScaleMax(axis, VARIANT::FromR8(PixelToValue(pixels.top, axis)));
        extent.SetScaleMin(axis, VARIANT::FromR8(PixelToValue(pixels.bottom, axis)));
    }
    extent.SetTimeStart(PixelToTime(pixels.left));
    extent.SetTimeEnd(PixelToTime(pixels.right));
    return extent;
}

// ---- interpolation

void CInterpolation::SetExtentAndPoints(const CGraphExtent& extent, LONG xEarlier, LONG yLater, LONG xLater,
                                        LONG yEarlier)
{
    m_extent = extent;
    m_xEarlier = xEarlier;
    m_yLater = yLater;
    m_xLater = xLater;
    m_yEarlier = yEarlier;
}

double CInterpolation::InterpolateValue(LONG x, int axis) const
{
    // Here the scale minimum is the earlier point's value and the maximum the later one's, so on a
    // falling curve the minimum is the larger.
    const double earlier = Bound(m_extent.GetScaleMin(axis)), later = Bound(m_extent.GetScaleMax(axis));
    // Hold mode keeps the earlier value up to the next point; two points on one pixel column do
    // the same, which avoids a division by zero.
    if (m_hold || m_xEarlier == m_xLater)
        return earlier;
    return earlier + (later - earlier) * (double(x) - m_xEarlier) / (double(m_xLater) - m_xEarlier);
}

LONG CInterpolation::InterpolatePixelY(LONG x) const
{
    if (m_hold || m_xEarlier == m_xLater)
        return m_yEarlier;
    // The slope counts upward pixels per column, hence the subtraction below: from (100, 200) to
    // (110, 150) it is 5, so column 104 gives 180.
    const double slope = (double(m_yEarlier) - m_yLater) / (double(m_xLater) - m_xEarlier);
    return ClampPixel(double(m_yEarlier) - RoundPixel(slope * (double(x) - m_xEarlier)));
}
