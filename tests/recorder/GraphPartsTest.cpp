/*
 * Exercises the parts of the chart, from curves and grid to legend, cursor, status line and zoom,
 * mostly by drawing on a canvas that records its operations as text. A shared window and plot make
 * positions easy to work out by hand. The extent and the rectangles are passed in at each draw,
 * while the cursor and the status line are given the address of a curve, which must outlive its
 * use there. Colours in the recorded text have blue in the highest byte, so RGB(0, 0, 255) reads
 * 0xFF0000.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/ui/RecordingCanvas.h"
#include "recorder/GraphOverlays.h"

namespace GraphPartsTestLocal
{
namespace
{

namespace
{
CDataPoint Sample(DWORD time, double value, int flag = 0)
{
    return CDataPoint(VARIANT::FromR8(value), time, flag);
}

// Time 0 to 100 over x 0 to 100, values 0 to 4 over y 100 to 0.
CGraphExtent Window()
{
    CGraphExtent e(0, 100, VARIANT::FromR8(0), VARIANT::FromR8(4), VARIANT::FromR8(0), VARIANT::FromR8(4));
    e.SetAxes("V", TRUE, "", FALSE);
    return e;
}
// One pixel is one time unit and 25 pixels are one value unit: value 1.0 lies at y 75 and 3.0 at y
// 25.
const CRect plot(0, 0, 100, 100);

CCurve Curve(std::initializer_list<CDataPoint> samples, BOOL step)
{
    CCurve c;
    c.SetColor(RGB(0, 0, 255));
    c.SetStepMode(step);
    for (const CDataPoint& s : samples)
        c.AddDataPoint(s, 1, "A", Window());
    return c;
}
} // namespace

TEST(GraphCurve, DrawsStepsOrSegmentsAndMarksFlaggedSamples)
{
    CRecordingCanvas dc;
    Curve({Sample(0, 1.0, 1)}, TRUE).Draw(dc, Window(), plot);
    // One sample only sets the starting point; its marker is never drawn.
    EXPECT_TRUE(dc.OperationsStartingWith("line").empty());
    EXPECT_TRUE(dc.OperationsStartingWith("ellipse").empty());

    dc.Clear();
    // The held value runs straight across the empty sample: from x 10 the line stays at 3.0 until
    // x 30 and drops there to 2.0. A step is a horizontal line followed by a vertical one.
    CCurve steps = Curve({Sample(0, 1.0), Sample(10, 3.0, 1), CDataPoint(VARIANT(), 20), Sample(30, 2.0)}, TRUE);
    steps.Draw(dc, Window(), plot);
    // Order counts here: the clip is set first and must be opened to the full canvas again at the
    // end, or later drawing would be cut to the plot. The marker is a circle of radius 4 about
    // (10,25) and comes before the lines.
    EXPECT_EQ(dc.Operations(), (std::vector<std::string>{
                                   "clip (0,0,100,100)",
                                   "ellipse (6,21,14,29) solid 1 0xFF0000 brush 0xFFFFFF",
                                   "line (0,75)-(10,75) solid 1 0xFF0000",
                                   "line (10,75)-(10,25) solid 1 0xFF0000",
                                   // the empty sample at 20 is skipped
                                   "line (10,25)-(30,25) solid 1 0xFF0000",
                                   "line (30,25)-(30,50) solid 1 0xFF0000",
                                   "clip (0,0,640,480)",
                               }));

    dc.Clear();
    CCurve segments = Curve({Sample(0, 1.0), Sample(10, 3.0)}, FALSE);
    // In scroll mode x counts back from the newest sample, so 3.0 lands at x 0 and the older 1.0
    // at x 10.
    segments.SetScrollMode(TRUE); // newest at the start of the time axis
    segments.Draw(dc, Window(), plot);
    EXPECT_EQ(dc.OperationsStartingWith("line"), (std::vector<std::string>{"line (0,25)-(10,75) solid 1 0xFF0000"}));
    segments.SetVisible(FALSE);
    dc.Clear();
    segments.Draw(dc, Window(), plot);
    EXPECT_TRUE(dc.Operations().empty());
}

TEST(GraphCurve, CursorPointsHoldOrInterpolate)
{
    LONG y = 0;
    DWORD time = 0;
    double value = 0;
    // x 5 lies halfway between the samples. A step curve still holds 1.0 there, while a segment
    // curve gives 2.0, at y 50.
    EXPECT_TRUE(Curve({Sample(0, 1.0), Sample(10, 3.0)}, TRUE).FindCursorPoint(Window(), plot, 5, y, time, value));
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(y, 75);
    EXPECT_EQ(time, 5u);
    EXPECT_TRUE(Curve({Sample(0, 1.0), Sample(10, 3.0)}, FALSE).FindCursorPoint(Window(), plot, 5, y, time, value));
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(y, 50);
    // Past the last sample, and on an empty curve: none.
    EXPECT_FALSE(Curve({Sample(0, 1.0), Sample(10, 3.0)}, FALSE).FindCursorPoint(Window(), plot, 50, y, time, value));
    EXPECT_FALSE(Curve({}, FALSE).FindCursorPoint(Window(), plot, 5, y, time, value));
    // Scroll order: the newest sample (3.0) sits at x 0.
    CCurve scrolled = Curve({Sample(0, 1.0), Sample(10, 3.0)}, FALSE);
    scrolled.SetScrollMode(TRUE);
    EXPECT_TRUE(scrolled.FindCursorPoint(Window(), plot, 5, y, time, value));
    EXPECT_EQ(value, 2.0);
}

TEST(GraphCurve, StatisticsOverTheVisibleSamples)
{
    const CCurve empty;
    // Without samples the results are the smallest normal and the largest finite single-precision
    // numbers, which are not data. The missing visible start is what tells a caller so.
    EXPECT_EQ(empty.GetMaximum(Window()), 1.1754943508222875e-38);
    EXPECT_EQ(empty.GetMinimum(Window()), 3.4028234663852886e38);
    EXPECT_EQ(empty.GetMean(Window()), 0.0);
    EXPECT_FALSE(empty.GetVisibleStart(Window()).has_value());

    // A curve of negative values has a negative maximum.
    const CCurve negative = Curve({Sample(1000, -5.0), Sample(1010, -2.0), Sample(1020, -3.0)}, FALSE);
    // Samples at 1000 to 1020 count in a window of 0 to 100 because times are taken from the
    // curve's first sample, as 0, 10 and 20.
    EXPECT_EQ(negative.GetMaximum(Window()), -2.0);
    EXPECT_EQ(negative.GetMinimum(Window()), -5.0);
    EXPECT_EQ(negative.GetMean(Window()), -10.0 / 3);

    // Zoomed to start at 15: the statistics begin with the last sample at or before it.
    CGraphExtent zoomed = Window();
    zoomed.SetTimeStart(15);
    // Start 15 falls between the relative times 10 and 20, so counting begins at index 1 and the
    // -5.0 before it is no longer the minimum.
    EXPECT_EQ(negative.GetVisibleStart(zoomed), 1u);
    EXPECT_EQ(negative.GetMinimum(zoomed), -3.0);
}

TEST(GraphGrid, TimeGranularityBySpan)
{
    const struct
    {
        DWORD span, granularity;
    } cases[] = {{99, 5},         {100, 10},       {999, 50},         {4999, 100},     {5000, 500},
                 {49999, 1000},   {50000, 5000},   {499999, 10000},   {999999, 50000}, {1000000, 100000},
                 {4294967295u, 100000}};
    for (const auto& c : cases)
        EXPECT_EQ(CGrid::TimeGranularity(c.span), c.granularity) << c.span;
}

TEST(GraphGrid, AxesLabelsAndUnitCaption)
{
    CGraphExtent e(0, 10000, VARIANT::FromR8(-10), VARIANT::FromR8(10), VARIANT::FromR8(0), VARIANT::FromR8(100));
    e.SetAxes("", TRUE, "", TRUE);
    const CRect grid(60, 20, 560, 220);
    // Milliseconds are shown in seconds; the other two units are shown against milliseconds. The
    // hex escape ends before the s, which is no hex digit.
    for (const char* unit : {"ms", "", "\xB5s"})
    {
        e.SetTimeUnit(unit);
        CRecordingCanvas dc;
        CGrid().Draw(dc, e, grid, CRect(0, 0, 640, 480));
        const std::vector<std::string> texts = dc.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(unit) == "ms" ? "TimeBase: [s]" : "TimeBase: [ms]"),
                  1);
        // Eleven major value ticks on each axis: 10.0 down to -10.0, 100.0 down to 0.0.
        EXPECT_EQ(texts[texts.size() - 22], "10.0");
        EXPECT_EQ(texts[texts.size() - 21], "100.0");
        EXPECT_EQ(texts.back(), "0.0");
    }
    CRecordingCanvas dc;
    CGrid().Draw(dc, e, grid, CRect(0, 0, 640, 480));
    // Labels of the time axis, in seconds: the label "10000.000" is 54 pixels wide, 1.4 times
    // that spans 1500 time units, raised to the granularity 1000 of a 10000 span.
    const std::vector<std::string> texts = dc.Texts();
    // That makes 75 pixels at 20 time units each, and 1500 goes up to 2000, the next multiple of
    // the granularity.
    EXPECT_EQ(texts.front(), "2.000");
    // The right labels sit in a column of the widest right label's width, 5 pixels off the plot.
    const auto ops = dc.OperationsStartingWith("text (");
    EXPECT_NE(std::find(ops.begin(), ops.end(), "text (565,14) \"100.0\" 0x000000 h13 on 0xFFFFFF"), ops.end());
    // Left labels are aligned to the right: four characters of 6 pixels start at 31 and end at 55,
    // 5 pixels before the plot.
    EXPECT_NE(std::find(ops.begin(), ops.end(), "text (31,14) \"10.0\" 0x000000 h13 on 0xFFFFFF"), ops.end());
    EXPECT_EQ(CGrid::RightLabelWidth(dc, e), 30);
    EXPECT_EQ(CGrid::LeftLabelWidth(dc, e), 30);
    e.SetAxes("", FALSE, "", TRUE);
    EXPECT_EQ(CGrid::LeftLabelWidth(dc, e), 0);
}

TEST(GraphGrid, ATimeWindowEndingAtTheLastTimeEnds)
{
    // Ticks counted in 32 bits would wrap past 4294967295 and never end.
    CGraphExtent e(4294967000u, 4294967295u, VARIANT::FromR8(-1), VARIANT::FromR8(1), VARIANT::FromR8(-1),
                   VARIANT::FromR8(1));
    CRecordingCanvas dc;
    CGrid().Draw(dc, e, CRect(60, 20, 560, 220), CRect(0, 0, 640, 480));
    // Ticks every 14 time units from the start: 22 of them, the last at 4294967294.
    const std::regex tick(R"(line \((\d+),220\)-\(\1,(215|210)\).*)");
    // The pattern's backreference admits vertical lines only, and these must rise 5 or 10 pixels
    // from the plot's bottom at 220, which keeps longer lines out of the count.
    const auto lines = dc.OperationsStartingWith("line");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, tick); }), 22);
}

TEST(GraphLegend, EntriesStandInColumnsOfTwo)
{
    const struct
    {
        int entries;
        size_t columns;
    } cases[] = {{1, 1}, {3, 2}, {5, 3}};
    for (const auto& c : cases)
    {
        CLegend legend;
        legend.Reset(TRUE);
        for (int i = 0; i < c.entries; ++i)
            legend.AddEntry(RGB(0, 0, 255), "Curve" + std::to_string(i));
        CRecordingCanvas dc;
        legend.Draw(dc, CRect(0, 100, 400, 145));
        // Sets drop repeated coordinates, so the number of distinct x is the number of columns.
        std::set<std::string> xs, ys;
        const auto texts = dc.OperationsStartingWith("text");
        ASSERT_EQ(texts.size(), static_cast<size_t>(c.entries));
        for (const std::string& op : texts)
        {
            const size_t comma = op.find(',');
            xs.insert(op.substr(6, comma - 6));
            ys.insert(op.substr(comma + 1, op.find(')') - comma - 1));
        }
        EXPECT_EQ(xs.size(), c.columns) << c.entries;
        if (c.entries == 3)
        {
            // The third entry stands alone in the second column (x 0 + 36 + 15), in the upper row
            // (y 145 − 26 − 5); its name follows its square.
            EXPECT_EQ(texts[2], "text (64,114) \"Curve2\" 0x000000 h12 on 0xFFFFFF");
            // The 7 pixel square stands 3 pixels in from the column's 51 and the row's 114, and
            // the name begins 3 pixels after it.
            EXPECT_EQ(dc.OperationsStartingWith("fill")[2], "fill (54,117,61,124) 0xFF0000");
        }
    }
    CLegend hidden;
    hidden.Reset(FALSE);
    hidden.AddEntry(0, "x");
    CRecordingCanvas dc;
    hidden.Draw(dc, CRect(0, 0, 100, 100));
    EXPECT_TRUE(dc.Operations().empty());
}

TEST(GraphCursor, TextsOfTheFreeAndTheAttachedCursor)
{
    // Time 0 to 5000 over x 0 to 1000; left values 0 to 2.5, right 0 to 100, over y 100 to 0.
    CGraphExtent e(0, 5000, VARIANT::FromR8(0), VARIANT::FromR8(2.5), VARIANT::FromR8(0), VARIANT::FromR8(100));
    const CRect area(0, 0, 1000, 100), text(600, 0, 1000, 20);
    CCursor cursor;
    cursor.SetShown(TRUE);
    // Everything is captured by reference, so a call draws the cursor with the axes, unit and
    // curve as they stand at that point. A fresh canvas keeps earlier texts out.
    const auto Text = [&](CPoint mouse) {
        CRecordingCanvas dc(CSize(1100, 200));
        cursor.Draw(dc, e, area, mouse, text);
        const std::vector<std::string> texts = dc.Texts();
        return texts.empty() ? std::string() : texts.back();
    };
    e.SetAxes("V", TRUE, "A", FALSE);
    e.SetTimeUnit("\xB5s");
    EXPECT_EQ(Text(CPoint(500, 50)), "Free Cursor: 2.500 ms; 1.250 V");
    e.SetTimeUnit("ms");
    EXPECT_EQ(Text(CPoint(500, 50)), "Free Cursor: 2.500 s; 1.250 V");
    EXPECT_EQ(Text(CPoint(1000, 50)), "Free Cursor: 0.000 ms; 0.000 "); // outside the plot
    e.SetAxes("V", TRUE, "A", TRUE);
    EXPECT_EQ(Text(CPoint(500, 50)), "Free Cursor: 2.500 s; 1.250 V ; 50.000 A");
    e.SetAxes("V", FALSE, "A", TRUE);
    EXPECT_EQ(Text(CPoint(500, 50)), "Free Cursor: 2.500 s; 50.000 A");

    CCurve curve;
    curve.SetColor(RGB(0, 160, 0));
    curve.SetStepMode(FALSE);
    // The curve uses the right axis; its readings take that axis's caption A as their unit, not
    // the curve's own name B.
    curve.AddDataPoint(Sample(0, 0.5), 2, "B", e);
    curve.AddDataPoint(Sample(5000, 1.5), 2, "B", e);
    cursor.Attach(&curve);
    EXPECT_EQ(cursor.GetColor(), RGB(0, 160, 0));
    // The mouse gives the time alone: y 90 is ignored and the value comes from the curve, halfway
    // from 0.5 to 1.5.
    EXPECT_EQ(Text(CPoint(500, 90)), "Attached Cursor: 2.500 s; 1.000 A");
    cursor.SetShown(FALSE);
    // Hiding also lets go of the curve and its colour, so no pointer to it stays behind.
    EXPECT_EQ(cursor.GetCurve(), nullptr);
    EXPECT_EQ(cursor.GetColor(), 0u);
    EXPECT_EQ(Text(CPoint(500, 90)), "");
}

TEST(GraphCursor, MarkerRunsFromTheAxisToThePoint)
{
    CGraphExtent e(0, 100, VARIANT::FromR8(0), VARIANT::FromR8(4), VARIANT::FromR8(0), VARIANT::FromR8(4));
    e.SetAxes("", TRUE, "", FALSE);
    CCursor cursor;
    cursor.SetShown(TRUE);
    CRecordingCanvas dc;
    cursor.Draw(dc, e, CRect(0, 0, 100, 100), CPoint(40, 30), CRect(0, 0, 100, 20));
    const auto lines = dc.OperationsStartingWith("line");
    // The horizontal line starts at the left axis, the one shown. Both lines stop at the rim of a
    // circle of radius 4, leaving the point itself free.
    EXPECT_EQ(lines, (std::vector<std::string>{"line (0,30)-(36,30) solid 1 0x000000",
                                               "line (40,34)-(40,100) solid 1 0x000000"}));
    // The circle is two half curves that share their ends at x 36 and 44. At x 38 the height is
    // the root of 16 - 4, about 3.46, rounded to 3.
    EXPECT_EQ(dc.OperationsStartingWith("polyline"),
              (std::vector<std::string>{
                  "polyline (36,30) (37,27) (38,27) (39,26) (40,26) (41,26) (42,27) (43,27) (44,30) solid 1 0x000000",
                  "polyline (36,30) (37,33) (38,33) (39,34) (40,34) (41,34) (42,33) (43,33) (44,30) solid 1 0x000000"}));
}

TEST(GraphStatusLine, ShowsZoomAndTheMeasure)
{
    CGraphExtent e = Window();
    CStatusLine status;
    CRecordingCanvas dc;
    status.Draw(dc, e, CRect(0, 0, 200, 20), CRect(400, 0, 800, 20), TRUE);
    EXPECT_EQ(dc.Operations(), (std::vector<std::string>{"text (5,5) \" Zoomed \" 0x000000 h14 on 0xFFFFFF"}));

    CCurve curve = Curve({Sample(0, 123456.0), Sample(10, 2.0)}, FALSE);
    status.SetCurve(&curve);
    // The maximum 123456 is given with an exponent, while the mean, 123458 / 2 = 61729, still gets
    // three decimals. The V is the left axis's caption.
    const struct
    {
        CStatusLine::EMeasure kind;
        const char* text;
    } cases[] = {{CStatusLine::maximum, "Measure: Max. 1.2e+05 V"},
                 {CStatusLine::minimum, "Measure: Min. 2.000 V"},
                 {CStatusLine::mean, "Measure: Mean. 61729.000 V"}};
    for (const auto& c : cases)
    {
        status.SetMeasure(c.kind);
        dc.Clear();
        status.Draw(dc, e, CRect(0, 0, 200, 20), CRect(400, 0, 800, 20), FALSE);
        ASSERT_EQ(dc.Texts().size(), 2u);
        EXPECT_EQ(dc.Texts()[0], " ");
        EXPECT_EQ(dc.Texts()[1], c.text);
    }
    status.ClearMeasure();
    dc.Clear();
    status.Draw(dc, e, CRect(0, 0, 200, 20), CRect(400, 0, 800, 20), FALSE);
    EXPECT_EQ(dc.Texts().size(), 1u);
}

TEST(GraphZoom, BandsZoomInAndTheStackStepsBack)
{
    CGraphExtent e = Window();
    CZooming zoom;
    zoom.BeginBand(CPoint(50, 50));
    zoom.UpdateBand(plot, CPoint(70, 80));
    zoom.UpdateBand(plot, CPoint(30, 20)); // back past the anchor: the far edges stay
    EXPECT_EQ(zoom.GetBand(), CRect(30, 20, 70, 80));
    zoom.UpdateBand(plot, CPoint(-50, 500)); // held inside the plot
    EXPECT_EQ(zoom.GetBand(), CRect(0, 20, 70, 100));
    zoom.EndBand(e, plot);
    ASSERT_TRUE(zoom.CanZoomOut());
    EXPECT_EQ(e.GetTimeStart(), 0u);
    EXPECT_EQ(e.GetTimeEnd(), 70u);
    double max = 0;
    VariantToDouble(e.GetScaleMax(1), max);
    // The band's top at y 20 is 4 * 80 / 100 = 3.2 on the scale.
    EXPECT_DOUBLE_EQ(max, 3.2);
    e.SetAxes("Shown", TRUE, "", FALSE); // captions stay when zooming out
    zoom.ZoomOut(e);
    EXPECT_FALSE(zoom.CanZoomOut());
    EXPECT_EQ(e.GetTimeEnd(), 100u);
    EXPECT_EQ(e.GetLeftCaption(), "Shown");
    zoom.ZoomOut(e); // empty stack: nothing
    EXPECT_EQ(e.GetTimeEnd(), 100u);

    // Equal bounds on a shown axis, a flat band and a flat plot are all ignored.
    CGraphExtent flat = Window();
    // The minimum is 0 too, which makes the bounds equal. Zooming on such input would leave a
    // range of zero to divide by, so no step may be pushed.
    flat.SetScaleMax(1, VARIANT::FromR8(0));
    zoom.BeginBand(CPoint(10, 10));
    zoom.UpdateBand(plot, CPoint(20, 20));
    zoom.EndBand(flat, plot);
    zoom.BeginBand(CPoint(10, 10));
    zoom.UpdateBand(plot, CPoint(20, 10));
    zoom.EndBand(e, plot);
    zoom.UpdateBand(plot, CPoint(20, 20));
    zoom.EndBand(e, CRect(0, 0, 100, 0));
    EXPECT_FALSE(zoom.CanZoomOut());
}

}  // namespace
}  // namespace GraphPartsTestLocal
