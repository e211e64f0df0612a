// Writing a rendered sheet (1050 by 1500 pixels, 7 by 10 inches at 150
// dots per inch) as PNG: blank, with the full drawing's black and white
// shapes, with its greys, and with a colour that Qt's writer takes; each
// drawn on a 32-bit surface and on a grey one (which the colour turns into
// 32 bits). And drawing the full drawing's sheet on either surface.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/drawing/gdi.h"
#include "platform/system/memory.h"
#include "platform/system/module.h"
#include "render/draw_object.h"
#include "tests/view/full_drawing.h"

namespace {

enum Content { kBlank, kBlackAndWhite, kGreys, kColour };

enum Surface { kWide, kGrey };

// The sheet as qmdtool render draws it.
HBITMAP RenderSheet(Content content, Surface surface) {
    metrics.logPixelsX = metrics.logPixelsY = 150;
    metrics.xScale = metrics.yScale = 150.0f;
    RecomputeSheetUnits();
    EnsureDrawingSupport();
    const int width = settings.sheetWidthUnits;
    const int height = settings.sheetHeightUnits;
    HDC hdc = CreateCompatibleDC(HDC());
    HBITMAP bitmap = surface == kGrey ? CreateGreyBitmap(width, height, FALSE)
                                      : CreateBitmap(width, height, 1, 32, nullptr);
    const HGDIOBJ old = SelectObject(hdc, bitmap);
    PatBlt(hdc, 0, 0, width, height, WHITENESS);
    if (content != kBlank && AllocateObjectBlocks()) {
        fulldrawing::Build(settings.sheetWidth, settings.sheetHeight, 1 << 30, 64);
        SetMapMode(hdc, MM_ANISOTROPIC);
        SetWindowExt(hdc, 256, 256);
        SetViewportExt(hdc, 256, 256);
        SetWindowOrg(hdc, 1, 1);
        const RECT clip{1, 1, 1 + width, 1 + height};
        const BYTE* records = GlobalLock(objects.hObjects);
        for (std::uint32_t offset = 0; offset + rec::kMinLength <= objects.objectBytesUsed;) {
            BYTE* r = const_cast<BYTE*>(records + offset);
            // Only black and white brushes for the one-bit sheet.
            if (content == kBlackAndWhite) {
                const WORD brush = rec::GetWord(r, rec::kBrush);
                rec::SetWord(r, rec::kBrush, static_cast<std::uint16_t>(brush < 3 ? 0 : 4));
            }
            const WORD length = DrawObject(hdc, r, clip, 1, 1.0, 0, 0, 1, 0);
            if (length == 0) {
                break;
            }
            offset += length;
        }
        GlobalUnlock(objects.hObjects);
        FreeObjectBlocks();
        SetMapMode(hdc, MM_TEXT);
    }
    if (content == kColour) {
        SetPixel(hdc, 10, 10, RGB(255, 0, 0));
    }
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return bitmap;
}

void BM_EncodeSheetAsPng(benchmark::State& state) {
    const HBITMAP bitmap =
        RenderSheet(static_cast<Content>(state.range(0)), static_cast<Surface>(state.range(1)));
    std::vector<BYTE> png;
    for (auto _ : state) {
        if (!EncodeBitmapAsPng(bitmap, &png)) {
            state.SkipWithError("the sheet could not be encoded");
            break;
        }
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
    DeleteObject(bitmap);
}
BENCHMARK(BM_EncodeSheetAsPng)
    ->ArgNames({"content", "grey"})
    ->ArgsProduct({{kBlank, kBlackAndWhite, kGreys, kColour}, {kWide, kGrey}})
    ->Unit(benchmark::kMillisecond);

void BM_DrawSheet(benchmark::State& state) {
    const auto surface = static_cast<Surface>(state.range(0));
    for (auto _ : state) {
        DeleteObject(RenderSheet(kGreys, surface));
    }
}
BENCHMARK(BM_DrawSheet)->ArgName("grey")->Arg(kWide)->Arg(kGrey)->Unit(benchmark::kMillisecond);

}  // namespace
