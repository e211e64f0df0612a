// Every drawing the reader accepts, drawn the ways it reaches the screen
// and the shell: through qmdtool render into a PNG and an SVG, and by the
// view's paint at zoom 4 with its grids. No crash, no hang, no sanitizer
// report.
#include <stdlib.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/harness/harness.h"
#include "platform/system/memory.h"
#include "tests/view/view_fixture.h"
#include "tools/qmdtool_render.h"

namespace {

// The tool's resolution, lowered for large sheets so that one input never
// needs a picture of more than this many pixels.
constexpr int kToolDpi = 150;
constexpr long long kMostPixels = 1 << 18;

std::string outputs;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void RemoveOutputs() {
    std::error_code ignored;
    std::filesystem::remove_all(outputs, ignored);
}

// The resolution at which the sheet's picture stays within kMostPixels;
// 0 when even one dot per inch is too much.
int ToolDpi(const DrawingHeader& header) {
    DocumentSettings s;
    TakeHeaderSettings(header, &s);
    for (int dpi = kToolDpi; dpi >= 1; dpi /= 2) {
        metrics.xScale = metrics.yScale = static_cast<float>(dpi);
        settings = s;
        RecomputeSheetUnits();
        const long long w = settings.sheetWidthUnits;
        const long long h = settings.sheetHeightUnits;
        if (w * h <= kMostPixels) {
            return dpi;
        }
    }
    return 0;
}

void RenderWithTool(const DrawingHeader& header, const std::vector<BYTE>& records) {
    const int dpi = ToolDpi(header);
    if (dpi > 0) {
        // Text and bitmaps are pictures in the SVG too, as large as the sheet.
        (void)RenderSheet(header, records, 1, dpi, outputs + "/sheet.png");
        (void)RenderSheet(header, records, 1, dpi, outputs + "/sheet.svg");
    }
}

// The program's view over the drawing as if it had just been opened.
void PaintInView(const DrawingHeader& header, const std::vector<BYTE>& records) {
    harness::Start();
    viewtest::ResetViewState();
    metrics.maxSheetWidth = 32760.0f / metrics.xScale;
    metrics.maxSheetHeight = 32760.0f / metrics.yScale;
    TakeHeaderSettings(header, &settings);
    RecomputeSheetUnits();
    Require(AllocateObjectBlocks());
    const auto used = static_cast<std::uint32_t>(records.size());
    Require(EnsureObjectRoom(used));
    BYTE* block = GlobalLock(objects.hObjects);
    if (used > 0) {
        std::memcpy(block, records.data(), used);
    }
    block[used] = OB_END;
    GlobalUnlock(objects.hObjects);
    objects.objectBytesUsed = used;

    viewtest::CreateFrameAndView();
    view.zoom = 4.0f;
    viewtest::LayOutViewArea(480, 360);
    InvalidateRect(app.hwndView, nullptr, TRUE);
    // A view that keeps asking for more shows up as a message count at the
    // limit.
    Require(harness::RunUntilIdle() < 100000);
    Require(viewtest::FinishGridDots());

    harness::Stop();
    FreeObjectBlocks();
    app = AppWindows{};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static int argc = 1;
    static char name[] = "render_fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own statics are already gone.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    char pattern[] = "/tmp/render_fuzz_XXXXXX";
    Require(mkdtemp(pattern) != nullptr);
    outputs = pattern;
    std::atexit(RemoveOutputs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kLargestLoadableFile + 1) {
        return 0;
    }
    DrawingHeader header;
    std::vector<BYTE> records;
    if (ReadDrawing(data, static_cast<std::uint32_t>(size), 150, &header, &records) !=
        DrawingError::None) {
        return 0;
    }
    RenderWithTool(header, records);
    PaintInView(header, records);
    return 0;
}
