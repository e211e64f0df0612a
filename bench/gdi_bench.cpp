// The drawing primitives on a page-sized surface (1050 by 1500 pixels, a
// letter page at about 125 dots per inch): what a full repaint or a printed
// band costs; and a recording of shapes played back and written as SVG.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"

namespace {

constexpr int kWidth = 1050;
constexpr int kHeight = 1500;

// A memory surface holding a colour bitmap of the page size.
class Page {
  public:
    // The bitmap is made to match the screen context: as in GDI, one matched to the new memory
    // surface would be monochrome. The screen context is needed only for these two calls and goes
    // at once.
    Page() {
        HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
        DeleteDC(screen);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS);
    }
    ~Page() {
        // A bitmap cannot be deleted while a surface holds it, so the old one is selected back
        // first.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    // A copy would delete the same handles a second time.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    HDC dc() const { return dc_; }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// Spread over the page; sizes vary so that no one span length dominates.
RECT Box(int i) {
    // The remainders keep every box on the page: x is at most 929 and w at most 119, so the right
    // edge stays below 1050, and likewise the bottom below 1500. Box(30) has x = 1110 % 930 = 180,
    // y = 1590 % 1380 = 210, w = 30 and h = 50.
    const int x = (i * 37) % (kWidth - 120);
    const int y = (i * 53) % (kHeight - 120);
    const int w = 20 + (i * 7) % 100;
    const int h = 20 + (i * 11) % 100;
    return RECT{x, y, x + w, y + h};
}

void BM_FullFill(benchmark::State& state) {
    Page page;
    const RECT all{0, 0, kWidth, kHeight};
    HBRUSH grey = GetStockObject(GRAY_BRUSH);
    for (auto _ : state) {
        FillRect(page.dc(), &all, grey);
        // Makes the compiler treat the pixels as read, so the drawing cannot be dropped as unused
        // work.
        benchmark::ClobberMemory();
    }
    // Items are pixels here, 1575000 a pass; the benchmarks below count shapes or text blocks.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FullFill);

void BM_Rectangles(benchmark::State& state) {
    Page page;
    SelectObject(page.dc(), GetStockObject(LTGRAY_BRUSH));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const RECT r = Box(i);
            Rectangle(page.dc(), r.left, r.top, r.right, r.bottom);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Rectangles);

void BM_Ellipses(benchmark::State& state) {
    Page page;
    SelectObject(page.dc(), GetStockObject(GRAY_BRUSH));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const RECT r = Box(i);
            Ellipse(page.dc(), r.left, r.top, r.right, r.bottom);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Ellipses);

// 180 points on an ellipse turned by 30 degrees, as a rotated ellipse
// object becomes a polygon.
std::vector<POINT> RotatedEllipse(const RECT& r) {
    const double angle = 30.0 * 3.141592654 / 180.0;
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.right - r.left) / 2.0;
    const double ry = (r.bottom - r.top) / 2.0;
    std::vector<POINT> points;
    for (int k = 0; k < 180; ++k) {
        // Steps of 2 degrees round the upright ellipse, then a turn about its centre. For Box(30),
        // with centre (195, 235) and radii 15 and 25, k = 0 gives x = 15, y = 0 and the point
        // (207.99, 242.5), cut to (207, 242).
        const double t = k * 2.0 * 3.141592654 / 180.0;
        const double x = rx * std::cos(t);
        const double y = ry * std::sin(t);
        points.push_back({static_cast<int>(cx + x * std::cos(angle) - y * std::sin(angle)),
                          static_cast<int>(cy + x * std::sin(angle) + y * std::cos(angle))});
    }
    return points;
}

void BM_RotatedPolygons(benchmark::State& state) {
    Page page;
    SelectObject(page.dc(), GetStockObject(DKGRAY_BRUSH));
    // Built before the loop so that the sines and cosines stay out of the time; only drawing the
    // 180000 points of each pass counts.
    std::vector<std::vector<POINT>> shapes;
    for (int i = 0; i < 1000; ++i) {
        shapes.push_back(RotatedEllipse(Box(i)));
    }
    for (auto _ : state) {
        for (const std::vector<POINT>& points : shapes) {
            Polygon(page.dc(), points.data(), static_cast<int>(points.size()));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RotatedPolygons);

void BM_TextBlocks(benchmark::State& state) {
    Page page;
    LOGFONT lf;
    lf.lfHeight = -16;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Tms Rmn");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(page.dc(), font);
    const std::string text =
        "A text object of a drawing: several lines of words that break at the right\r\n"
        "edge of its rectangle, with a second paragraph after the line break.";
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            RECT r = Box(i * 10);
            // Keeps only the corner of the box and gives each block the same 240 by 110 size, so
            // they all wrap alike. Some run off the page: i = 5 starts at x = 920 and ends at
            // 1160, past the width of 1050.
            r.right = r.left + 240;
            r.bottom = r.top + 110;
            DrawText(page.dc(), text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    // The font must be out of the surface before it is deleted.
    SelectObject(page.dc(), old);
    DeleteObject(font);
}
BENCHMARK(BM_TextBlocks);

// A recording of the rectangles and ellipses: played back onto the page
// (the clipboard's picture pasted) and written out as SVG.
HMETAFILE RecordedShapes() {
    // A null name keeps the recording in memory. CloseMetaFile ends it and gives up the surface;
    // the caller deletes the handle it returns.
    HDC m = CreateMetaFile(nullptr);
    // The selection is recorded too, so playback brings its own brush and the page needs none set.
    SelectObject(m, GetStockObject(GRAY_BRUSH));
    for (int i = 0; i < 1000; ++i) {
        const RECT r = Box(i);
        if (i % 2 == 0) {
            Rectangle(m, r.left, r.top, r.right, r.bottom);
        } else {
            Ellipse(m, r.left, r.top, r.right, r.bottom);
        }
    }
    return CloseMetaFile(m);
}

void BM_MetafilePlayback(benchmark::State& state) {
    Page page;
    HMETAFILE metafile = RecordedShapes();
    for (auto _ : state) {
        PlayMetaFile(page.dc(), metafile);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    DeleteMetaFile(metafile);
}
BENCHMARK(BM_MetafilePlayback);

void BM_MetafileToSvg(benchmark::State& state) {
    HMETAFILE metafile = RecordedShapes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MetaFileToSvg(metafile, kWidth, kHeight));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    DeleteMetaFile(metafile);
}
BENCHMARK(BM_MetafileToSvg);

}  // namespace
