/*
 * Draws on small canvases and compares the outcome exactly: raster canvases pixel by pixel, mostly
 * as rows of characters, and recording canvases as a list of written operations. The raster tests
 * that compare a whole picture first clear the canvas to white and select their pens, brushes or
 * text colours before drawing, since the primitives draw with whatever was selected last. The
 * glyph tables of the fixed font serve both as the expected pixels of drawn text and as the
 * subject of a test of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/FixedFont.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/RecordingCanvas.h"

namespace CanvasTestLocal
{
namespace
{

namespace
{
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF red = RGB(255, 0, 0);

// The canvas as rows of characters: '.' for white, '#' for the colour given, '?' for others.
std::vector<std::string> Picture(const CRasterCanvas& canvas, COLORREF ink)
{
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.GetSize().cy; ++y)
    {
        std::string row;
        for (int x = 0; x < canvas.GetSize().cx; ++x)
        {
            const COLORREF c = canvas.GetPixel(x, y);
            // Any colour that is neither white nor the ink becomes '?', so a stray or wrong colour
            // fails the comparison instead of passing for background.
            row += c == white ? '.' : c == ink ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// A new raster is black, which Picture would show as '?', so a test has to paint the background
// before it draws.
void Clear(CRasterCanvas& canvas)
{
    canvas.FillSolidRect(CRect(0, 0, canvas.GetSize().cx, canvas.GetSize().cy), white);
}
} // namespace

TEST(RasterCanvas, LinesLeaveOutTheirLastPixelAndDotsRunInThrees)
{
    CRasterCanvas canvas(CSize(14, 5));
    Clear(canvas);
    canvas.SelectPen({EPenStyle::solid, 1, red});
    canvas.MoveTo(CPoint(1, 0));
    canvas.LineTo(CPoint(5, 0));
    canvas.LineTo(CPoint(5, 3)); // the corner pixel (5,0) comes from this line's start
    canvas.SelectPen({EPenStyle::dot, 1, red});
    canvas.MoveTo(CPoint(0, 4));
    // Three pixels on and three off: x 0-2, 6-8 and 12-13 are drawn, the last run being cut short
    // by the line's end.
    canvas.LineTo(CPoint(14, 4));
    canvas.SelectPen({EPenStyle::solid, 1, red});
    // The inner corner (10,2) is drawn as the start of the second segment, but the final point
    // (12,0) stays blank, as with LineTo.
    canvas.Polyline({CPoint(8, 0), CPoint(10, 2), CPoint(12, 0)});
    EXPECT_EQ(Picture(canvas, red), (std::vector<std::string>{
                                        ".#####..#.....",
                                        ".....#...#.#..",
                                        ".....#....#...",
                                        "..............",
                                        "###...###...##",
                                    }));
}

TEST(RasterCanvas, ClippingAndFarAwayEndsCostNothing)
{
    CRasterCanvas canvas(CSize(6, 3));
    Clear(canvas);
    canvas.SelectPen({EPenStyle::solid, 1, red});
    canvas.SetClipRect(CRect(1, 0, 5, 3));
    // The ends lie two billion pixels apart, a distance that still just fits a signed 32-bit int.
    // Stepping through every pixel would make the test crawl, so the line has to be cut to the
    // clip before it is drawn. The clip's right edge is exclusive: columns 1 to 4 are painted.
    canvas.MoveTo(CPoint(-1000000000, 1));
    canvas.LineTo(CPoint(1000000000, 1));
    canvas.FillSolidRect(CRect(-5, 2, 50, 9), red);
    EXPECT_EQ(Picture(canvas, red), (std::vector<std::string>{"......", ".####.", ".####."}));
    EXPECT_EQ(canvas.GetClipRect(), CRect(1, 0, 5, 3));
    canvas.SetClipRect(CRect(-10, -10, 100, 100)); // cut to the canvas
    EXPECT_EQ(canvas.GetClipRect(), CRect(0, 0, 6, 3));
}

TEST(RasterCanvas, EllipsesAreSymmetricAndFilledWithTheBrush)
{
    CRasterCanvas canvas(CSize(9, 9));
    Clear(canvas);
    canvas.SelectPen({EPenStyle::solid, 1, red});
    canvas.SelectBrush({false, RGB(0, 0, 255)});
    // Corners given the other way round, as the curve markers give them.
    canvas.Ellipse(CRect(0, 8, 8, 0));
    // The blue filling is neither white nor ink and so appears as '?'. Right and bottom edges are
    // exclusive even when the corners come swapped: the 8 by 8 shape leaves column 8 and row 8
    // white.
    const std::vector<std::string> picture = Picture(canvas, red);
    EXPECT_EQ(picture, (std::vector<std::string>{
                           "..####...",
                           ".#????#..",
                           "#??????#.",
                           "#??????#.",
                           "#??????#.",
                           "#??????#.",
                           ".#????#..",
                           "..####...",
                           ".........",
                       }));
    EXPECT_EQ(canvas.GetPixel(3, 3), RGB(0, 0, 255));
}

TEST(RasterCanvas, TextUsesTheFixedFont)
{
    CRasterCanvas canvas(CSize(14, 13));
    Clear(canvas);
    canvas.SetTextColor(red);
    canvas.SetBkMode(EBackMode::transparent);
    EXPECT_EQ(canvas.GetTextExtent("Ab"), CSize(12, 13));
    // Right-aligned at x 13 and centred on y 6: the text's box is (1,0)-(13,13).
    canvas.TextOut(CPoint(13, 6), "A\xB5", EHAlign::right, EVAlign::middle);
    const std::vector<std::string> picture = Picture(canvas, red);
    const BYTE* a = FixedFontGlyph('A');
    const BYTE* micro = FixedFontGlyph(0xB5);
    for (int row = 0; row < fixedFontHeight; ++row)
        for (int column = 0; column < fixedFontWidth; ++column)
        {
            // The highest bit of a glyph row is its leftmost pixel. The first character starts at
            // x 1 and the second one cell of 6 further on, at x 7; checking for equality also
            // catches ink where the glyph has none.
            EXPECT_EQ(picture[row][1 + column] == '#', (a[row] & (0x80 >> column)) != 0) << row << "," << column;
            EXPECT_EQ(picture[row][7 + column] == '#', (micro[row] & (0x80 >> column)) != 0) << row << "," << column;
        }
    EXPECT_EQ(picture[2], "...#.........."); // the apex of A; the µ starts lower
}

// The rows a glyph has ink in, first and last.
std::pair<int, int> InkRows(unsigned char c)
{
    // A glyph without ink gives {-1, -1}, since neither value is ever set.
    const BYTE* glyph = FixedFontGlyph(c);
    int first = -1, last = -1;
    for (int row = 0; row < fixedFontHeight; ++row)
        if (glyph[row])
        {
            first = first < 0 ? row : first;
            last = row;
        }
    return {first, last};
}

TEST(FixedFont, APeriodSitsOnTheBaselineWhereACommaHangsBelowIt)
{
    // "100.000" must not read as "100,000": the period ends on the digits' baseline, the comma's
    // tail goes below it, and the two share no shape.
    const int baseline = InkRows('0').second;
    // The comparisons below take '0' as the measure for all digits, so the test stops here if
    // another digit ends on a different row.
    for (unsigned char digit = '1'; digit <= '9'; ++digit)
        ASSERT_EQ(InkRows(digit).second, baseline) << digit;
    const auto [periodTop, periodBottom] = InkRows('.');
    EXPECT_EQ(periodBottom, baseline);
    EXPECT_GE(periodTop, baseline - 2) << "a dot, not a stroke";
    EXPECT_GT(InkRows(',').second, baseline);
    const BYTE* period = FixedFontGlyph('.');
    const BYTE* comma = FixedFontGlyph(',');
    EXPECT_FALSE(std::equal(period, period + fixedFontHeight, comma));
    for (int row = periodTop; row <= periodBottom; ++row)
        EXPECT_EQ(period[row], period[periodTop]) << "a square dot: row " << row;
}

TEST(RasterCanvas, SunkenEdgeAndCopies)
{
    CRasterCanvas canvas(CSize(4, 4));
    canvas.DrawSunkenEdge(CRect(0, 0, 4, 4));
    // The edge is two pixels wide: the outer ring is grey at the top left and white at the bottom
    // right, and the inner ring is darker and light grey in the same places.
    EXPECT_EQ(canvas.GetPixel(0, 0), RGB(0xA0, 0xA0, 0xA0));
    EXPECT_EQ(canvas.GetPixel(1, 1), RGB(0x69, 0x69, 0x69));
    EXPECT_EQ(canvas.GetPixel(3, 3), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(canvas.GetPixel(2, 2), RGB(0xE3, 0xE3, 0xE3));

    CRasterCanvas target(CSize(3, 3));
    // The rectangle is the destination and the point is the source's top left corner, so target
    // (1,1) receives source (0,0) and target (2,2) receives source (1,1).
    EXPECT_TRUE(target.CopyFrom(canvas, CRect(1, 1, 3, 3), CPoint(0, 0)));
    EXPECT_EQ(target.GetPixel(0, 0), 0u); // a new raster is black
    EXPECT_EQ(target.GetPixel(1, 1), RGB(0xA0, 0xA0, 0xA0));
    EXPECT_EQ(target.GetPixel(2, 2), RGB(0x69, 0x69, 0x69));
    CRecordingCanvas recording;
    // A raster refuses a recording canvas as its source and reports that by returning false.
    EXPECT_FALSE(target.CopyFrom(recording, CRect(0, 0, 1, 1), CPoint()));
}

TEST(RecordingCanvas, WritesEveryPrimitiveWithItsState)
{
    CRecordingCanvas canvas(CSize(100, 50));
    // Selecting a pen and moving write no entry of their own; both show up in the entry of the
    // line that follows. COLORREF keeps red in the lowest byte, so pure blue is written as
    // 0xFF0000.
    canvas.SelectPen({EPenStyle::dot, 2, RGB(0, 0, 255)});
    canvas.MoveTo(CPoint(1, 2));
    canvas.LineTo(CPoint(3, 4));
    canvas.SetClipRect(CRect(0, 0, 200, 20));
    canvas.SelectBrush({true, 0});
    canvas.Ellipse(CRect(14, 9, 6, 1));
    canvas.SetTextColor(RGB(0, 160, 0));
    canvas.SelectFont({14, "MS Shell Dlg 2"});
    // The written position is the top left corner after alignment: 7 characters of 6 pixels make
    // 42, so x is 50 - 21 = 29, and y is 20 - 13 = 7. The selected height 14 is recorded but does
    // not change this measure.
    canvas.TextOut(CPoint(50, 20), "Zoomed ", EHAlign::center, EVAlign::bottom);
    canvas.SetBkMode(EBackMode::transparent);
    canvas.TextOut(CPoint(0, 0), "x");
    auto offscreen = canvas.CreateCompatible(CSize(10, 10));
    // The offscreen canvas's fill has to appear in the main canvas's list, ahead of the copy that
    // brings it over.
    offscreen->FillSolidRect(CRect(0, 0, 10, 10), white);
    EXPECT_TRUE(canvas.CopyFrom(*offscreen, CRect(5, 5, 15, 15), CPoint(0, 0)));
    EXPECT_EQ(canvas.Operations(), (std::vector<std::string>{
                                       "line (1,2)-(3,4) dot 2 0xFF0000",
                                       "clip (0,0,100,20)",
                                       "ellipse (6,1,14,9) dot 2 0xFF0000 brush hollow",
                                       "text (29,7) \"Zoomed \" 0x00A000 h14 on 0xFFFFFF",
                                       "text (0,0) \"x\" 0x00A000 h14",
                                       "fill (0,0,10,10) 0xFFFFFF",
                                       "copy (5,5,15,15) from (0,0)",
                                   }));
    EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"Zoomed ", "x"}));
}

}  // namespace
}  // namespace CanvasTestLocal
