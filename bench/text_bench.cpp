// A full repaint of the view over one text box of 218 by 218 inches, far
// larger than the sheet: the bitmap path tiles only what the view shows.
#include <benchmark/benchmark.h>

#include <cstring>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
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

// 218 inches at the start-up 150 units per inch: 32700 units, 82 tiles of
// 400 a side.
fulldrawing::Bytes HugeText() {
    const char text[] = "x";
    fulldrawing::Bytes r = fulldrawing::NewRecord(
        OB_TEXT, static_cast<std::uint16_t>(rec::kTextBaseLength + std::strlen(text)));
    BYTE* p = r.data();
    rec::SetRect(p, rec::kBounds, rec::FRect{0.0f, 0.0f, 218.0f, 218.0f});
    rec::SetRect(p, rec::kFrame, rec::FRect{0.0f, 0.0f, 218.0f, 218.0f});
    std::strcpy(reinterpret_cast<char*>(p + rec::kFaceName), "Helv");
    rec::SetWord(p, rec::kPointSize8, std::uint16_t{96});
    rec::SetWord(p, rec::kJustifyLeft, std::uint16_t{1});
    std::memcpy(p + rec::kText, text, std::strlen(text));
    return r;
}

// The argument is the zoom in quarters: 1 for 1/4, 4 for 1, 16 for 4.
void BM_HugeTextRepaint(benchmark::State& state) {
    harness::Start();
    viewtest::ResetViewState();
    metrics.maxSheetWidth = 32760.0f / metrics.xScale;
    metrics.maxSheetHeight = 32760.0f / metrics.yScale;
    const fulldrawing::Bytes text = HugeText();
    const bool ok = AllocateObjectBlocks() &&
                    AppendRecord(text.data(), static_cast<std::uint32_t>(text.size()));
    viewtest::CreateFrameAndView();
    viewtest::LayOutViewArea(600, 400);
    harness::RunUntilIdle();
    ClearZoom();
    for (std::int64_t z = state.range(0); z > 4; z /= 2) {
        ZoomIn();
    }
    for (std::int64_t z = state.range(0); z < 4; z *= 2) {
        ZoomOut();
    }
    if (!ok || !app.hwndView || view.zoom != static_cast<float>(state.range(0)) / 4.0f) {
        state.SkipWithError("the view could not be set up");
    } else {
        for (auto _ : state) {
            InvalidateRect(app.hwndView, nullptr, TRUE);
            harness::RunUntilIdle();
            viewtest::FinishGridDots();
        }
        if (corruptReports != 0) {
            state.SkipWithError("the repaint did not finish cleanly");
        }
    }
    harness::Stop();
    FreeObjectBlocks();
    app = AppWindows{};
    view = ViewTransform{};
    gridDots = GridDotJob{};
}
BENCHMARK(BM_HugeTextRepaint)
    ->ArgName("zoom_in_quarters")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
