/*
 * Drives the whole chart window: its curves, layout, scales, cursor, mouse zoom, painting and
 * export to bitmap files. Tests that need user input put a scripted backend in place, queue mouse,
 * key and callback steps, and then call DoModal, which plays them in order while the dialog is
 * open. Checks on the open chart are therefore written as queued callbacks. The other tests call
 * the chart or the bitmap code directly and look at state, recorded operations or file bytes.
 */
#include <gtest/gtest.h>

#include "platform/FifoRelease.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/RasterCanvas.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/ScriptedUiBackend.h"
#include "recorder/BitmapManipulation.h"
#include "recorder/GraphWnd.h"
#include "recorder/TemporaryFolder.h"

namespace GraphWndTestLocal
{
namespace
{

namespace
{
constexpr int idGraph = 1300;

CDataPoint Sample(DWORD time, double value)
{
    return CDataPoint(VARIANT::FromR8(value), time);
}

// A dialog with the chart as its only child, 804 × 418 pixels as the Display Data dialog lays it.
const SDialogTemplate hostTemplate = {1026, "Display Data", 536, 257, DS_RESIZABLE, {}};
// Fills the chart as soon as the dialog opens, so queued steps find one curve, a time range of
// 1000 and a left scale from -10 to 10.
class CHostDlg : public CDialog
{
public:
    CHostDlg() : CDialog(hostTemplate) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The size is 606 × 352, the same as the canvases the zoom tests paint on.
        m_graph.CreateChild(this, idGraph, CRect(15, 15, 621, 367), "Graph");
        m_graph.AddPoint(0, 1, "Position", Sample(0, 0.0));
        m_graph.AddPoint(0, 1, "Position", Sample(1000, 5.0));
        m_graph.SetTimeRange(1000, 0, "\xB5s");
        m_graph.SetAxes("", TRUE, "", FALSE);
        m_graph.SetScale(10, -10, 1);
        return TRUE;
    }
    CGraphWnd m_graph;
};

// Counts what the chart tells its owner.
class COwner : public CWnd
{
public:
    int notes = 0;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message != CGraphWnd::WM_GRAPH_NOTIFY)
            return CWnd::OnWndMsg(message, w, l, result);
        ++notes;
        return TRUE;
    }
};

class CBackendScope
{
public:
    // Members are built in the order of their declaration, so backend exists before it is handed
    // over for m_previous; declared the other way round, an empty pointer would be installed.
    CBackendScope() : backend(std::make_shared<CScriptedUiBackend>(SystemClock(), 200)), m_previous(SetUiBackend(backend)) {}
    ~CBackendScope() { SetUiBackend(m_previous); }
    std::shared_ptr<CScriptedUiBackend> backend;

private:
    std::shared_ptr<IUiBackend> m_previous;
};
} // namespace

TEST(GraphWindow, CurvesTakeThePaletteInCreationOrder)
{
    CGraphWnd graph;
    graph.AddPoint(7, 1, "A", Sample(0, 1));
    graph.AddPoint(3, 2, "B", Sample(0, 1));
    graph.AddPoint(7, 1, "A", Sample(10, 1)); // the same curve again
    ASSERT_EQ(graph.GetCurves().size(), 2u);
    EXPECT_EQ(graph.GetCurves()[0]->GetColor(), 0x0000FFu);
    EXPECT_EQ(graph.GetCurves()[1]->GetColor(), 0x010101u);
    EXPECT_EQ(graph.GetCurves()[0]->GetSamples().size(), 2u);

    // Eleven more curves make thirteen. The expected colours are COLORREF values with red in the
    // lowest byte, and the twelfth and thirteenth curves are white.
    for (WORD channel = 10; channel < 21; ++channel)
        graph.AddPoint(channel, 1, "C", Sample(0, 1));
    const std::vector<COLORREF> expected = {0x0000FF, 0x010101, 0x00A000, 0xFF0000, 0xFFFFFF, 0xFFFF00, 0xFF00FF,
                                            0xB2B2B2, 0xCCCCFF, 0x336666, 0x33CCCC, 0xFFFFFF, 0xFFFFFF};
    ASSERT_EQ(graph.GetCurves().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(graph.GetCurves()[i]->GetColor(), expected[i]) << i;
}

TEST(GraphWindow, PlotLayoutByClientSize)
{
    CGraphWnd graph;
    graph.SetAxes("", TRUE, "", FALSE); // left labels "-10.0": 30 pixels
    const CRecordingCanvas dc;
    // Left is a margin of 15 plus the labels' 30, right is 804 - 15. Heights 200 and 300 leave 46
    // pixels below the plot, 301 leaves 45, and a window too low ends the plot at its top, 20,
    // with no height instead of a negative one.
    const struct
    {
        LONG height;
        LONG bottom;
    } cases[] = {{200, 154}, {300, 254}, {301, 256}, {50, 20}, {10, 20}};
    for (const auto& c : cases)
    {
        graph.ComputeLayout(dc, CRect(0, 0, 804, c.height));
        EXPECT_EQ(graph.GetPlotRect(), CRect(45, 20, 789, c.bottom)) << c.height;
    }
    graph.ComputeLayout(dc, CRect(0, 0, 804, 418));
    EXPECT_EQ(graph.GetStatusRect(), CRect(45, 0, 200, 20));
    EXPECT_EQ(graph.GetCursorTextRect(), CRect(404, 0, 789, 20));
    EXPECT_EQ(graph.GetLegendRect(), CRect(45, 372, 789, 418));
    graph.SetAxes("", FALSE, "", TRUE);
    graph.ComputeLayout(dc, CRect(0, 0, 40, 100)); // narrower than the labels: no width left
    EXPECT_EQ(graph.GetPlotRect(), CRect(15, 20, 15, 54));
}

TEST(GraphWindow, AutoScaleAndScales)
{
    CGraphWnd graph;
    graph.AutoScale(); // no curves: nothing
    double max = 0, min = 0;
    EXPECT_TRUE(graph.GetScale(max, min, 1));
    EXPECT_EQ(max, 10);
    graph.AddPoint(0, 1, "A", Sample(0, 2.5));
    graph.AddPoint(0, 1, "A", Sample(10, 2.5));
    // A constant curve has no range to scale by, so 100 is added on both sides: 2.5 gives -97.5 to
    // 102.5.
    graph.AutoScale();
    EXPECT_TRUE(graph.GetScale(max, min, 1));
    EXPECT_EQ(max, 102.5);
    EXPECT_EQ(min, -97.5);
    EXPECT_TRUE(graph.GetScale(max, min, 2));
    EXPECT_EQ(max, 100);
    EXPECT_EQ(min, -100);
    // For an axis that does not exist the call may fail, or succeed with a zero minimum; either
    // passes.
    EXPECT_FALSE(graph.GetScale(max, min, 3) && min != 0);
}

TEST(GraphWindow, CursorModes)
{
    CGraphWnd graph;
    graph.AddPoint(0, 1, "A", Sample(0, 1));
    graph.AddPoint(1, 1, "B", Sample(0, 1));
    graph.SetCurveVisible(1, FALSE);
    // Mode 1 is the free cursor, mode 2 attaches it to the curve with the given index, and a mode
    // such as 7 hides it. Attaching to a hidden or absent curve hides the cursor instead of
    // falling back to the free one.
    graph.SetCursorMode(2, 0);
    EXPECT_TRUE(graph.GetCursor().IsShown());
    EXPECT_EQ(graph.GetCursor().GetCurve(), graph.GetCurves()[0].get());
    graph.SetCursorMode(2, 1); // hidden curve
    EXPECT_FALSE(graph.GetCursor().IsShown());
    graph.SetCursorMode(2, 2); // no such curve
    EXPECT_FALSE(graph.GetCursor().IsShown());
    graph.SetCursorMode(1, 0);
    EXPECT_TRUE(graph.GetCursor().IsShown());
    EXPECT_EQ(graph.GetCursor().GetCurve(), nullptr);
    graph.SetCursorMode(7, 0);
    EXPECT_FALSE(graph.GetCursor().IsShown());
    // An owner hears of an attached cursor that found no curve.
    COwner owner;
    ASSERT_TRUE(owner.CreateChild(nullptr, 0, CRect(0, 0, 10, 10), "owner"));
    graph.SetNotifyOwner(&owner);
    graph.SetCursorMode(2, 1);
    graph.SetCursorMode(2, 0);
    PumpPostedMessages();
    EXPECT_EQ(owner.notes, 1);
    // The attached cursor points at a curve in the list, so it must be let go along with the
    // curves.
    graph.Clear();
    EXPECT_FALSE(graph.GetCursor().IsShown());
    EXPECT_TRUE(graph.GetCurves().empty());
}

TEST(GraphWindow, ZoomByMouse)
{
    // Declared before the dialog so that it is destroyed after it, with the backend still in place
    // while the window goes.
    CBackendScope scope;
    CScriptedUiBackend& user = *scope.backend;
    CHostDlg dialog;
    CRecordingCanvas screen(CSize(606, 352));
    const auto paint = [&](CDialog&) { dialog.m_graph.Paint(screen); };
    user.Do(paint);
    user.Mouse(idGraph, WM_LBUTTONDOWN, CPoint(5, 5)); // outside the plot: no drag
    user.Mouse(idGraph, WM_LBUTTONUP, CPoint(5, 5));
    user.Do([&](CDialog&) { EXPECT_FALSE(dialog.m_graph.IsZoomed()); });
    user.Mouse(idGraph, WM_LBUTTONDOWN, CPoint(100, 100), MK_LBUTTON);
    user.Mouse(idGraph, WM_MOUSEMOVE, CPoint(300, 200), MK_LBUTTON);
    user.Do(paint); // the band is drawn
    user.Mouse(idGraph, WM_LBUTTONUP, CPoint(300, 200));
    user.Do([&](CDialog&) {
        EXPECT_TRUE(dialog.m_graph.IsZoomed());
        const CGraphExtent& e = dialog.m_graph.GetExtent();
        const CRect plot = dialog.m_graph.GetPlotRect();
        // With the plot from x 45 to 591, 55 pixels of 546 give 100.7 and 255 pixels give 467.03;
        // both are cut, to 100 and 467.
        EXPECT_EQ(e.GetTimeStart(), static_cast<DWORD>(1000 * (100 - plot.left) / plot.Width()));
        EXPECT_EQ(e.GetTimeEnd(), static_cast<DWORD>(1000 * (300 - plot.left) / plot.Width()));
        EXPECT_TRUE(e.IsRounded(1));
    });
    user.Do(paint);
    user.Mouse(idGraph, WM_RBUTTONDOWN, CPoint(10, 10)); // steps back, stays zoomed
    user.Do([&](CDialog&) {
        EXPECT_EQ(dialog.m_graph.GetExtent().GetTimeEnd(), 1000u);
        EXPECT_TRUE(dialog.m_graph.IsZoomed());
    });
    user.Mouse(idGraph, WM_RBUTTONDOWN, CPoint(10, 10)); // nothing to step back to
    user.Do([&](CDialog&) { EXPECT_FALSE(dialog.m_graph.IsZoomed()); });
    user.PressEnter();
    EXPECT_EQ(dialog.DoModal(), IDOK);

    const auto log = user.Log();
    // One capture and one release: the click outside the plot and the right clicks take no
    // capture.
    EXPECT_EQ(log, (std::vector<std::string>{"open Display Data", "capture Graph", "cursor cross", "release",
                                             "close Display Data"}));
    // The second paint shows the band and the third says the chart is zoomed.
    const auto polylines = screen.OperationsStartingWith("polyline");
    EXPECT_NE(std::find(polylines.begin(), polylines.end(),
                        "polyline (100,100) (300,100) (300,200) (100,200) (100,100) solid 1 0x000000"),
              polylines.end());
    const auto texts = screen.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), " Zoomed "), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Position"), 3);
}

TEST(GraphWindow, ScalesAndTimeRangesEmptyTheZoomStack)
{
    CBackendScope scope;
    CHostDlg dialog;
    CRecordingCanvas screen(CSize(606, 352));
    for (int reset = 0; reset < 2; ++reset)
    {
        scope.backend->Do([&](CDialog&) { dialog.m_graph.Paint(screen); });
        scope.backend->Mouse(idGraph, WM_LBUTTONDOWN, CPoint(100, 100));
        scope.backend->Mouse(idGraph, WM_LBUTTONUP, CPoint(300, 200));
        // reset is captured by value because the callback runs inside DoModal, after the loop
        // variable is gone.
        scope.backend->Do([&, reset](CDialog&) {
            if (reset == 0)
                dialog.m_graph.SetScale(5, -5, 1);
            else
                dialog.m_graph.SetTimeRange(2000, 0, "ms");
            EXPECT_FALSE(dialog.m_graph.GetZooming().CanZoomOut());
        });
        scope.backend->Mouse(idGraph, WM_RBUTTONDOWN, CPoint(10, 10));
        scope.backend->Do([&](CDialog&) { EXPECT_FALSE(dialog.m_graph.IsZoomed()); });
    }
    scope.backend->PressEscape();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(GraphWindow, PaintsOffScreenInOneCopy)
{
    CGraphWnd graph;
    ASSERT_TRUE(graph.CreateChild(nullptr, idGraph, CRect(0, 0, 300, 200), "Graph"));
    graph.SetAxes("", TRUE, "", FALSE);
    graph.AddPoint(0, 1, "A", Sample(0, 1.0));
    graph.AddPoint(0, 1, "A", Sample(2500, -1.0));
    CRecordingCanvas screen(CSize(300, 200));
    graph.Paint(screen);
    const auto& ops = screen.Operations();
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0], "clip (0,0,300,200)");
    EXPECT_EQ(ops[1], "fill (0,0,300,200) 0xFFFFFF");
    EXPECT_EQ(ops[2], "edge (0,0,300,200)");
    // A single copy at the end puts the finished picture on the screen, so a half-drawn chart is
    // not seen.
    EXPECT_EQ(ops.back(), "copy (0,0,300,200) from (0,0)");
    EXPECT_EQ(screen.OperationsStartingWith("copy").size(), 1u);
    // The first curve (palette red, 0x0000FF) in steps: 1.0 and -1.0 on the −10..10 scale of a plot from (45,20) to (285,154),
    // time 0 to 5000.
    const auto curve = screen.OperationsStartingWith("line");
    // x is 45 + 2500 / 5000 * 240 = 165. With 134 pixels for 20 units, 1.0 lies at 20 + 60.3,
    // rounded to 80, and -1.0 at 20 + 73.7, rounded to 94.
    const auto step = std::find(curve.begin(), curve.end(), "line (45,80)-(165,80) solid 1 0x0000FF");
    ASSERT_NE(step, curve.end());
    EXPECT_EQ(*(step + 1), "line (165,80)-(165,94) solid 1 0x0000FF");
}

TEST(BitmapExport, FileLayoutAt24And32Bits)
{
    CTemporaryFolder folder;
    CRasterImage image(3, 2);
    image.pixels = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12), RGB(13, 14, 15), RGB(16, 17, 18)};
    CBitmapManipulation bitmaps;
    // Rows are padded to a multiple of 4 bytes: three pixels take 9, stored as 12, so two rows
    // make 24 and the file 54 + 24 = 78.
    const auto dib24 = bitmaps.BitmapToDib(image, 24, BI_RGB);
    ASSERT_TRUE(dib24.has_value());
    ASSERT_TRUE(bitmaps.WriteDibFile(folder.File("a.bmp"), &*dib24));
    std::vector<BYTE> bytes;
    bytes = CTemporaryFolder::ReadBytes(folder.File("a.bmp"));
    const std::vector<BYTE> expected24 = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, // size, width, height, planes, bits, BI_RGB
        24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // image size, then zeros
        12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,                 // bottom row first, blue green red
        3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};
    EXPECT_EQ(bytes, expected24);

    CRasterImage five(5, 3, RGB(255, 0, 0));
    // At 32 bits four zero bytes stand between the header and the pixels, so pixels start at 58
    // and the file has 58 + 5 * 3 * 4 = 118 bytes.
    const auto dib32 = bitmaps.BitmapToDib(five, 32, BI_RGB);
    ASSERT_TRUE(dib32.has_value());
    ASSERT_TRUE(bitmaps.WriteDibFile(folder.File("b.bmp"), &*dib32));
    bytes = CTemporaryFolder::ReadBytes(folder.File("b.bmp"));
    ASSERT_EQ(bytes.size(), 118u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 2, bytes.begin() + 14),
              (std::vector<BYTE>{118, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0}));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 54, bytes.begin() + 62), (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 255, 0}));
    EXPECT_EQ(bytes[28], 32);
    // A window of 100 × 50 pixels holds 20000 bytes of pixels.
    const auto big = bitmaps.BitmapToDib(CRasterImage(100, 50), 32, BI_RGB);
    // The image size is at offset 20 of the DIB header, lowest byte first; 20000 fits in the two
    // bytes read. The DIB itself has no 14-byte file header, which WriteDibFile puts in front.
    EXPECT_EQ((*big)[20] | (*big)[21] << 8, 20000);
    EXPECT_EQ(big->size(), 40u + 4 + 20000);

    EXPECT_FALSE(bitmaps.BitmapToDib(image, 32, BI_BITFIELDS).has_value());
    EXPECT_FALSE(bitmaps.BitmapToDib(image, 8, BI_RGB).has_value());
    EXPECT_FALSE(bitmaps.WriteDibFile(folder.File("c.bmp"), nullptr));
}

TEST(BitmapExport, TheChartsPictureAndFilesThatCannotBeWritten)
{
    CTemporaryFolder folder;
    CGraphWnd graph;
    ASSERT_TRUE(graph.CreateChild(nullptr, idGraph, CRect(10, 10, 110, 60), "Graph"));
    ASSERT_TRUE(graph.SaveBitmap(folder.File("chart.bmp")));
    std::vector<BYTE> bytes;
    bytes = CTemporaryFolder::ReadBytes(folder.File("chart.bmp"));
    ASSERT_EQ(bytes.size(), 14u + 40 + 4 + 100 * 50 * 4);
    // The top-left pixel (last row of the file) is the sunken edge's shadow, the middle is white.
    const size_t topRow = 58 + 49 * 400;
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + topRow, bytes.begin() + topRow + 4),
              (std::vector<BYTE>{0xA0, 0xA0, 0xA0, 0}));
    const size_t middle = 58 + 25 * 400 + 2 * 4;
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + middle, bytes.begin() + middle + 4),
              (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0}));

    EXPECT_FALSE(graph.SaveBitmap(folder.File("missing/chart.bmp")));
    // This device opens like a file but fails on writing with no space left, so the save must
    // report write errors too, including those that show up on flushing or closing.
    EXPECT_FALSE(graph.SaveBitmap("/dev/full"));
    // A FIFO that nobody reads is refused at once.
    CFifoRelease fifo(folder.File("fifo.bmp"), CFifoRelease::EOpener::writer);
    ASSERT_TRUE(fifo.Made());
    EXPECT_FALSE(graph.SaveBitmap(folder.File("fifo.bmp")));
    EXPECT_FALSE(fifo.Released()) << "the save waited for a reader of the FIFO";
}

}  // namespace
}  // namespace GraphWndTestLocal
