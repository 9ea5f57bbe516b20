// One paint of the recorder chart at the Display Data dialog's size (804 × 418): four curves of
// 512 samples each, grid, both value axes, legend and the free measuring cursor, drawn off screen
// and copied onto a raster in one step. The cursor follows the mouse by repainting, so one paint
// should take a few milliseconds at most.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/ui/RasterCanvas.h"
#include "recorder/GraphWnd.h"

namespace
{
void ChartPaint(benchmark::State& state)
{
    CGraphWnd graph;
    if (!graph.CreateChild(nullptr, 1, CRect(0, 0, 804, 418), "Graph"))
    {
        state.SkipWithError("CreateChild failed");
        return;
    }
    graph.SetAxes("V", TRUE, "A", TRUE);
    for (WORD channel = 0; channel < 4; ++channel)
        for (DWORD i = 0; i < 512; ++i)
        {
            const double value = 8 * std::sin(0.02 * i + channel) + channel;
            graph.AddPoint(channel, channel < 2 ? 1 : 2, "Channel " + std::to_string(channel),
                           CDataPoint(VARIANT::FromR8(value), i * 500));
        }
    graph.SetTimeRange(511 * 500, 0, "\xB5s");
    graph.SetScale(12, -10, 1);
    graph.SetScale(14, -10, 2);
    graph.RoundAllScales();
    graph.SetCursorMode(1, 0);
    graph.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(400, 200));
    CRasterCanvas screen(CSize(804, 418));
    for (auto _ : state)
    {
        graph.Paint(screen);
        benchmark::DoNotOptimize(screen.Image().pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ChartPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
BENCHMARK_MAIN();
