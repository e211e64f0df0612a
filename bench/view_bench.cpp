// A full repaint of the view over a full object buffer: every record walked
// and culled, the visible ones drawn, the dotted grid lines, and the
// grid-dot job run to its end, as the user waits for it after a zoom.
#include <benchmark/benchmark.h>

#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "tests/view/full_drawing.h"
#include "tests/view/view_fixture.h"
#include "view/view_paint.h"
#include "view/view_transform.h"
#include "view/view_window.h"

namespace {

using viewtest::corruptReports;

// The frame and the view window of a 600 by 400 view area on the start-up
// sheet (7 by 10 inches at 150 units per inch), grids and grid lines on.
class View {
  public:
    View() {
        harness::Start();
        viewtest::ResetViewState();
        metrics.maxSheetWidth = 32760.0f / metrics.xScale;
        metrics.maxSheetHeight = 32760.0f / metrics.yScale;
        ok_ = AllocateObjectBlocks();
        // Every kind in each 64 records, the rest plain shapes: about 900
        // records fill the buffer.
        drawing_ = fulldrawing::Build(settings.sheetWidth, settings.sheetHeight, 1 << 30, 64);

        viewtest::CreateFrameAndView();
        viewtest::LayOutViewArea(600, 400);
        harness::RunUntilIdle();
    }
    ~View() {
        harness::Stop();
        FreeObjectBlocks();
        app = AppWindows{};
        view = ViewTransform{};
        gridDots = GridDotJob{};
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    bool ok() const { return ok_ && app.hwndView && corruptReports == 0; }
    int records() const { return drawing_.records; }
    int rotated() const { return drawing_.rotated; }

    // What the zoom commands do: zoom, lay out, invalidate the whole view.
    static void Repaint() {
        InvalidateRect(app.hwndView, nullptr, TRUE);
        harness::RunUntilIdle();
        viewtest::FinishGridDots();
    }

  private:
    bool ok_ = false;
    fulldrawing::Drawing drawing_;
};

// The argument is the zoom's denominator: 1 for zoom 1, 4 for zoom 1/4.
void BM_FullRepaint(benchmark::State& state) {
    View v;
    ClearZoom();
    for (std::int64_t z = state.range(0); z > 1; z /= 2) {
        ZoomOut();
    }
    View::Repaint();
    if (!v.ok() || view.zoom != 1.0f / static_cast<float>(state.range(0))) {
        state.SkipWithError("the view could not be set up");
        return;
    }
    for (auto _ : state) {
        View::Repaint();
    }
    if (corruptReports != 0 || gridDots.gridDotsPending != 0) {
        state.SkipWithError("the repaint did not finish cleanly");
        return;
    }
    // Every record of the buffer is walked, so the cost is per record: the
    // records per iteration as an inverted rate is the measured time over
    // iterations x records, shown in seconds with an SI prefix (us).
    state.counters["records"] = v.records();
    state.counters["rotated"] = v.rotated();
    state.counters["per_object"] = benchmark::Counter(
        v.records(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullRepaint)->ArgName("zoom_1_in")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
