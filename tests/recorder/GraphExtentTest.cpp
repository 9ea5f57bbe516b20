/*
 * Checks the arithmetic beneath the chart: pixel rounding, variant conversion, scale rounding,
 * interpolation, archiving and the mapping between chart and pixel coordinates. An extent carries
 * a time window and two scales, axis 1 on the left and axis 2 on the right. A transformation pairs
 * an extent with a plot rectangle and converts both ways. Small helpers build extents and read
 * bounds back as doubles, so that expected values can be written as plain numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Archive.h"
#include "recorder/GraphExtent.h"

namespace GraphExtentTestLocal
{
namespace
{

namespace
{
CGraphExtent Extent(DWORD start, DWORD end, double leftMin, double leftMax)
{
    return CGraphExtent(start, end, VARIANT::FromR8(leftMin), VARIANT::FromR8(leftMax), VARIANT::FromR8(-1),
                        VARIANT::FromR8(1));
}

double Max(const CGraphExtent& e, int axis)
{
    // A failed conversion leaves d alone, so -999 in a failure message means that the bound was no
    // number.
    double d = -999;
    VariantToDouble(e.GetScaleMax(axis), d);
    return d;
}

double Min(const CGraphExtent& e, int axis)
{
    double d = -999;
    VariantToDouble(e.GetScaleMin(axis), d);
    return d;
}
} // namespace

TEST(GraphExtent, PixelRoundingRoundsHalvesUpAndTruncatesNegatives)
{
    // The table fits adding 0.5 and cutting toward zero: -2.7 becomes -2.2 and then -2, where
    // rounding down would give -3. Huge values are held at pixelLimit and NaN gives 0, since
    // converting either to an integer directly is undefined.
    const struct
    {
        double x;
        LONG r;
    } cases[] = {{2.5, 3},  {2.49, 2}, {-2.7, -2}, {-2.5, -2}, {-0.4, 0}, {0.0, 0},
                 {1e300, pixelLimit}, {-1e300, -pixelLimit}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundPixel(c.x), c.r) << c.x;
}

TEST(GraphExtent, VariantsConvertAsTheChartReadsThem)
{
    const struct
    {
        VARIANT v;
        double d;
    } cases[] = {
        {VARIANT::FromI2(-2), -2.0},      {VARIANT::FromUI1(200), 200.0},
        {VARIANT::FromUI2(65535), -1.0},  // read as signed 16-bit
        {VARIANT::FromI1(-1), 255.0},     // read as unsigned 8-bit
        {VARIANT::FromUI4(4294967295u), -1.0}, {VARIANT::FromR4(0.5f), 0.5}, {VARIANT::FromR8(-3.25), -3.25},
    };
    for (const auto& c : cases)
    {
        double d = 0;
        EXPECT_TRUE(VariantToDouble(c.v, d));
        EXPECT_EQ(d, c.d);
    }
    double untouched = 7;
    EXPECT_FALSE(VariantToDouble(VARIANT(), untouched));
    EXPECT_EQ(untouched, 7);
}

TEST(GraphExtent, RoundToNiceBounds)
{
    // The exponent gives the rounding unit as a power of ten: 1234 to 5678 spans 4444 and takes
    // exponent 2, so with the unit 100 the bounds move outward to 1200 and 5700.
    const struct
    {
        double min, max;
        double roundedMin, roundedMax;
        int exponent;
    } cases[] = {
        {1234, 5678, 1200, 5700, 2},
        {3.7, 251.2, 3.7, 260, 1},       // a minimum below one unit stays
        {-12.34, 56.78, -12.34, 57, 0},  // a negative minimum stays
        {5, 5, 5, 5, -1},                // no range: tenths
        {0.12, 0.57, 0.1, 0.6, -1},
        {-3e38, 3.5e38, -3e38, 3.5e38, -1}, // a range beyond single precision counts as none
    };
    for (const auto& c : cases)
    {
        CGraphExtent e = Extent(0, 1, c.min, c.max);
        ASSERT_TRUE(e.RoundToNiceBounds(1)) << c.min << " " << c.max;
        // A bound built from a unit such as 0.1 can miss the decimal literal by its last bit, so
        // an exact comparison would be too strict.
        EXPECT_DOUBLE_EQ(Min(e, 1), c.roundedMin) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(Max(e, 1), c.roundedMax) << c.min << " " << c.max;
        EXPECT_EQ(e.GetScaleMax(1).vt, VT_R8);
        EXPECT_TRUE(e.IsRounded(1));
        EXPECT_EQ(e.GetRoundingExponent(1), c.exponent) << c.min << " " << c.max;
        EXPECT_FALSE(e.IsRounded(2));
    }

    // Bounds that are not numbers: nothing changes.
    CGraphExtent empty;
    empty.SetScaleMin(1, VARIANT::FromR8(1));
    EXPECT_FALSE(empty.RoundToNiceBounds(1));
    EXPECT_EQ(empty.GetScaleMax(1).vt, VT_EMPTY);
    EXPECT_EQ(Min(empty, 1), 1);
    EXPECT_FALSE(empty.IsRounded(1));
    EXPECT_FALSE(empty.RoundAllScales()); // no axis shown

    CGraphExtent both = Extent(0, 1, 1234, 5678);
    both.SetAxes("", FALSE, "", TRUE);
    // The left scale could be rounded by itself, yet it must stay unmarked when the right one has
    // no minimum.
    both.SetScaleMin(2, VARIANT());
    EXPECT_FALSE(both.RoundAllScales()); // the right one, the last tried, fails
    EXPECT_FALSE(both.IsRounded(1));
}

TEST(GraphExtent, ScalesOfOtherAxesReadAsZeroAndTakeNothing)
{
    CGraphExtent e = Extent(0, 1, -10, 10);
    EXPECT_EQ(e.GetScaleMax(3).vt, VT_UI1);
    EXPECT_EQ(e.GetScaleMax(3).bVal, 0);
    e.SetScaleMin(0, VARIANT::FromR8(99));
    e.SetScaleMax(3, VARIANT::FromR8(99));
    EXPECT_EQ(Min(e, 1), -10);
    EXPECT_EQ(Max(e, 2), 1);
}

TEST(GraphTransformation, MapsBetweenTimesValuesAndPixels)
{
    // One pixel stands for 10 time units and 0.2 of the left scale: time 333 gives 10 + 33.3,
    // rounded to 43, and y 70 gives 10 - 50 * 0.2 = 0.
    const CTransformation map(Extent(0, 1000, -10, 10), CRect(10, 20, 110, 120));
    EXPECT_EQ(map.TimeToPixel(333), 43);
    EXPECT_EQ(map.TimeToPixel(0), 10);
    EXPECT_EQ(map.TimeToPixel(1000), 110);
    EXPECT_EQ(map.ValueToPixel(10, 1), 20);
    EXPECT_EQ(map.ValueToPixel(-10, 1), 120);
    EXPECT_EQ(map.PixelToTime(10), 0u);
    EXPECT_EQ(map.PixelToValue(70, 1), 0.0);

    // 12.9 time units after the start give start + 12.
    const CTransformation coarse(Extent(100, 229, 0, 1), CRect(0, 0, 10, 10));
    EXPECT_EQ(coarse.PixelToTime(1), 112u);

    // A time before a zoomed window's start lies left of the plot, not far right of it.
    const CTransformation zoomed(Extent(500, 1000, 0, 1), CRect(0, 0, 100, 100));
    // In unsigned arithmetic 400 - 500 would wrap to a huge time; the signed result is -100 * 100
    // / 500 = -20.
    EXPECT_EQ(zoomed.TimeToPixel(400), -20);
    EXPECT_EQ(zoomed.PixelToTime(-1000000), 0u); // held at 0
    EXPECT_EQ(zoomed.PixelToTime(1000000000), 4294967295u);

    // The rectangle's top becomes the maximum and its bottom the minimum. The right scale is
    // converted along with the left, so it holds doubles too.
    const CGraphExtent e = map.PixelRectToExtent(CRect(10, 20, 60, 70));
    EXPECT_EQ(e.GetTimeStart(), 0u);
    EXPECT_EQ(e.GetTimeEnd(), 500u);
    EXPECT_EQ(Max(e, 1), 10);
    EXPECT_EQ(Min(e, 1), 0);
    EXPECT_EQ(e.GetScaleMin(2).vt, VT_R8);
}

TEST(GraphTransformation, DegenerateMappingsGiveThePlotsEdge)
{
    const CRect plot(10, 20, 110, 120);
    // A zero range, span or plot size would end up as a divisor. Values then map to the top and
    // times to the left edge; in reverse, pixels give the maximum and the start time.
    const CTransformation equalBounds(Extent(0, 1000, 5, 5), plot);
    EXPECT_EQ(equalBounds.ValueToPixel(5, 1), 20);
    EXPECT_EQ(equalBounds.ValueToPixel(7, 1), 20);
    const CTransformation noSpan(Extent(300, 300, -1, 1), plot);
    EXPECT_EQ(noSpan.TimeToPixel(300), 10);
    EXPECT_EQ(noSpan.TimeToPixel(900), 10);
    const CTransformation noPlot(Extent(0, 1000, -1, 1), CRect(10, 20, 10, 20));
    EXPECT_EQ(noPlot.PixelToTime(50), 0u);
    EXPECT_EQ(noPlot.PixelToValue(50, 1), 1.0);
    const CTransformation map(Extent(0, 1000, -1, 1), plot);
    EXPECT_EQ(map.ValueToPixel(std::nan(""), 1), 20);
    EXPECT_EQ(map.ValueToPixel(1e300, 1), 20 - pixelLimit); // held, far above the plot
    EXPECT_EQ(map.ValueToPixel(-std::numeric_limits<double>::infinity(), 1), pixelLimit);
    const CTransformation infinite(Extent(0, 1000, -1, std::numeric_limits<double>::infinity()), plot);
    EXPECT_EQ(infinite.ValueToPixel(0, 1), 20);
}

TEST(GraphInterpolation, HoldsOrInterpolatesBetweenTwoSamples)
{
    CGraphExtent between = Extent(0, 10, 1.0, 3.0);
    CInterpolation i;
    // The extent's minimum belongs to the earlier point and its maximum to the later one.
    // Interpolated at x 25, y is 60 - 40 * 25 / 100 = 50.
    i.SetExtentAndPoints(between, 0, 20, 100, 60); // earlier (0, 60), later (100, 20)
    EXPECT_EQ(i.InterpolateValue(50, 1), 1.0);
    EXPECT_EQ(i.InterpolatePixelY(75), 60);
    i.SetHoldMode(FALSE);
    EXPECT_EQ(i.InterpolateValue(50, 1), 2.0);
    EXPECT_EQ(i.InterpolatePixelY(0), 60);
    EXPECT_EQ(i.InterpolatePixelY(25), 50);
    // With no distance between the points there is no slope, so the earlier sample answers
    // although holding is off.
    i.SetExtentAndPoints(between, 40, 20, 40, 60); // both at one x
    EXPECT_EQ(i.InterpolateValue(40, 1), 1.0);
    EXPECT_EQ(i.InterpolatePixelY(40), 60);
}

TEST(GraphExtent, ArchivesEveryField)
{
    CGraphExtent e(10, 5000, VARIANT::FromI4(-10), VARIANT::FromI4(10), VARIANT::FromR8(-2.5), VARIANT::FromR8(7));
    e.SetAxes("V", TRUE, "A", FALSE);
    e.SetTimeUnit("ms");
    e.RoundToNiceBounds(1);
    CArchive out;
    e.Serialize(out);
    CArchive in(out.GetBuffer());
    CGraphExtent read;
    read.Serialize(in);
    ASSERT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(read.GetTimeStart(), 10u);
    EXPECT_EQ(read.GetTimeEnd(), 5000u);
    EXPECT_EQ(read.GetTimeUnit(), "ms");
    EXPECT_EQ(read.GetLeftCaption(), "V");
    EXPECT_EQ(read.GetRightCaption(), "A");
    EXPECT_TRUE(read.IsLeftAxisShown());
    EXPECT_FALSE(read.IsRightAxisShown());
    EXPECT_EQ(Max(read, 2), 7);
    EXPECT_EQ(Min(read, 2), -2.5);
    EXPECT_EQ(read.GetRoundingExponent(1), e.GetRoundingExponent(1));

    // One missing byte is enough to fail the load, and the target must then keep its end time 0
    // instead of the archived 5000.
    CArchive shortArchive(std::vector<BYTE>(out.GetBuffer().begin(), out.GetBuffer().end() - 1));
    CGraphExtent kept;
    kept.Serialize(shortArchive);
    EXPECT_TRUE(shortArchive.Failed());
    EXPECT_EQ(kept.GetTimeEnd(), 0u);
}

}  // namespace
}  // namespace GraphExtentTestLocal
