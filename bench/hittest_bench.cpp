// Hit testing over a full object buffer: a press that misses after drawing
// every candidate into the probe, and a selection window over a whole
// 7 by 10 inch sheet.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/system/memory.h"
#include "state/app.h"
#include "tests/view/full_drawing.h"
#include "view/hittest.h"
#include "view/view_transform.h"

namespace {

using fulldrawing::Bytes;

// Where every candidate's bounds meet and nothing is drawn.
constexpr float kPressX = 3.5f;
// With kPressX this is the centre of the 7 by 10 inch sheet, which leaves room for the largest
// ring: radii of 3.197 and 4.6955 inches at i % 1000 = 999.
constexpr float kPressY = 5.0f;

// Puts the globals back to a known state, with one scale for both axes. RecomputeSheetUnits has to
// follow the settings and metrics it works from. TearDown must already have freed the blocks of
// the run before, since the new ObjectBufferState replaces their handle.
void Reset(float scale) {
    harness::Start();
    settings = DocumentSettings{};
    current = CurrentAttributes{};
    metrics = DeviceMetrics{};
    metrics.xScale = metrics.yScale = scale;
    metrics.logPixelsX = metrics.logPixelsY = static_cast<std::int16_t>(scale);
    RecomputeSheetUnits();
    selection = SelectionSummary{};
    objects = ObjectBufferState{};
    view = ViewTransform{};
    view.zoom = 1.0f;
    view.viewScaleX = view.viewScaleY = 1.0f;
    view.hitToleranceX = view.hitToleranceY = 5;
    app = AppWindows{};
}

void TearDown() {
    FreeObjectBlocks();
    harness::Stop();
}

// Hollow outlines ringed round the press point, a quarter of them turned
// half round about their first corner so that they still ring it: each
// one is a candidate, each one is drawn, none leaves a pixel there.
Bytes Ring(int i) {
    static const BYTE kinds[] = {OB_RECTANGLE, OB_RRECTANGLE, OB_ELLIPSE, OB_ARC, OB_CHORD};
    // The kinds repeat every 5 records and the turn every 4, so each kind comes up both turned and
    // unturned within 20.
    const BYTE kind = kinds[i % 5];
    const std::uint16_t length = kind == OB_RRECTANGLE                        ? rec::kRRectLength
                                 : kind == OB_RECTANGLE || kind == OB_ELLIPSE ? rec::kPlainLength
                                                                              : rec::kArcLength;
    Bytes r = fulldrawing::NewRecord(kind, length);
    // No fill: a filled shape would cover the press point, and the press would hit.
    rec::SetWord(r.data(), rec::kBrush, static_cast<std::uint16_t>(NULL_BRUSH));
    // The radii start at 0.2 inch, 30 units at 150 per inch, so even the smallest outline stays
    // clear of the tolerance of 5 units.
    const float rx = 0.2f + 0.003f * static_cast<float>(i % 1000);
    const float ry = 0.2f + 0.0045f * static_cast<float>(i % 1000);
    const bool turned = i % 4 == 3;
    // A half turn about the first corner carries the far corner to the other side of the press.
    // For i = 3, rx = 0.209 puts the frame at x 3.709 to 4.127, and the turn takes 4.127 to 2 *
    // 3.709 - 4.127 = 3.291, which is 3.5 - 0.209 again.
    const rec::FRect f =
        turned ? rec::FRect{kPressX + rx, kPressY + ry, kPressX + 3 * rx, kPressY + 3 * ry}
               : rec::FRect{kPressX - rx, kPressY - ry, kPressX + rx, kPressY + ry};
    rec::SetRect(r.data(), rec::kFrame, f);
    // The bounds describe the shape after the turn, so both cases share them. The margin of 0.04
    // inch is 6 units at 150 per inch.
    rec::SetRect(r.data(), rec::kBounds,
                 rec::FRect{kPressX - rx - 0.04f, kPressY - ry - 0.04f, kPressX + rx + 0.04f,
                            kPressY + ry + 0.04f});
    rec::SetWord(r.data(), rec::kAngle, static_cast<std::int16_t>(turned ? 180 : 0));
    if (kind == OB_RRECTANGLE) {
        rec::SetFloat(r.data(), rec::kCornerWidth, 0.1f);
        rec::SetFloat(r.data(), rec::kCornerHeight, 0.1f);
    }
    if (kind == OB_ARC || kind == OB_CHORD) {
        // A quarter from straight right to straight below the centre.
        const float cx = (f.x1 + f.x2) / 2;
        const float cy = (f.y1 + f.y2) / 2;
        // The ends sit at the middle of the right side and of the bottom, so the straight edge of
        // a chord passes beside the centre, not through it.
        rec::SetFloat(r.data(), rec::kArcStart, f.x2);
        rec::SetFloat(r.data(), rec::kArcStart + 4, cy);
        rec::SetFloat(r.data(), rec::kArcEnd, cx);
        rec::SetFloat(r.data(), rec::kArcEnd + 4, f.y2);
        rec::SetFloat(r.data(), rec::kStartAngle, 0.0f);
        rec::SetFloat(r.data(), rec::kEndAngle, 0.5f);
    }
    return r;
}

// Fills the buffer to its limit with rings; a text far from the press
// takes up the rest.
int BuildRings() {
    const std::uint32_t last = kObjectBufferLimit - 2;
    // Holds back room for a text record with at least 8 characters; the loop ends before that room
    // is touched, so the length of the filler text cannot wrap.
    const std::uint32_t reserve = rec::kTextBaseLength + 8;
    int count = 0;
    for (int i = 0;; ++i) {
        const Bytes r = Ring(i);
        if (objects.objectBytesUsed + r.size() + reserve > last) {
            break;
        }
        if (!AppendRecord(r.data(), static_cast<std::uint32_t>(r.size()))) {
            return 0;
        }
        ++count;
    }
    // Sized so that the record ends at exactly kObjectBufferLimit - 2, which the caller checks.
    const std::string text(last - objects.objectBytesUsed - rec::kTextBaseLength, 'x');
    Bytes filler = fulldrawing::TextRecord(text, "Helv", 80, 0, false, false);
    fulldrawing::Place(filler, rec::FRect{0.1f, 9.0f, 6.0f, 9.8f}, 0);
    if (!AppendRecord(filler.data(), static_cast<std::uint32_t>(filler.size()))) {
        return 0;
    }
    return count;
}

void BM_HitTestObjectsWorstMiss(benchmark::State& state) {
    Reset(150.0f);
    if (!AllocateObjectBlocks()) {
        state.SkipWithError("no object buffer");
        return;
    }
    const int rings = BuildRings();
    const auto x = static_cast<std::int16_t>(kPressX * metrics.xScale);
    const auto y = static_cast<std::int16_t>(kPressY * metrics.yScale);
    // Checks the premise before timing: rings were placed, the buffer is filled to the last byte
    // allowed, and the press at (525, 750) hits nothing. Otherwise the figure would not be that of
    // the worst miss.
    if (rings == 0 || objects.objectBytesUsed + 2 != kObjectBufferLimit ||
        HitTestObjects(x, y, 1) != 0) {
        state.SkipWithError("the drawing is not a full one that misses");
        TearDown();
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(HitTestObjects(x, y, 1));
    }
    state.counters["candidates"] = rings;
    TearDown();
}
BENCHMARK(BM_HitTestObjectsWorstMiss)->Unit(benchmark::kMicrosecond);

// The mixed full drawing of the view's benchmark, pressed where the most
// bounds meet (a tenth of an inch grid): what a crowded real drawing costs.
void BM_HitTestObjectsCrowdedPoint(benchmark::State& state) {
    Reset(150.0f);
    if (!AllocateObjectBlocks()) {
        state.SkipWithError("no object buffer");
        return;
    }
    fulldrawing::Build(settings.sheetWidth, settings.sheetHeight, 1 << 30, 64);
    std::vector<RECT> boxes;
    {
        // The braces end this lock before the hit tests work on the same block.
        LockedBlock block(objects.hObjects);
        const std::uint32_t limit = ObjectRecordLimit(block.size());
        for (std::uint32_t o = 0; o < limit;) {
            const std::uint32_t next = NextRecordOffset(block.data(), limit, o);
            // Zero means that no next record was found; going on with it would start the walk
            // again at the first record.
            if (next == 0) {
                break;
            }
            const rec::FRect b = rec::GetRect(block.data() + o, rec::kBounds);
            if (rec::GetWord(block.data() + o, rec::kSheet) == 1) {
                // The 150 must match the scale given to Reset, or the boxes and the press would be
                // in different units.
                boxes.push_back(RECT{static_cast<int>(b.x1 * 150), static_cast<int>(b.y1 * 150),
                                     static_cast<int>(b.x2 * 150), static_cast<int>(b.y2 * 150)});
            }
            o = next;
        }
    }
    // Below any count, so the first grid point sets the position even if no box covers it. On a
    // tie the earlier point stays.
    int best = -1;
    POINT at;
    for (int x = 0; x < settings.sheetWidthUnits; x += 15) {
        for (int y = 0; y < settings.sheetHeightUnits; y += 15) {
            int n = 0;
            for (const RECT& b : boxes) {
                n += x >= b.left && x <= b.right && y >= b.top && y <= b.bottom ? 1 : 0;
            }
            if (n > best) {
                best = n;
                at = POINT{x, y};
            }
        }
    }
    const auto x = static_cast<std::int16_t>(at.x);
    const auto y = static_cast<std::int16_t>(at.y);
    // Reported, not required: in this drawing the press may land on an object.
    const bool hit = HitTestObjects(x, y, 1) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HitTestObjects(x, y, 1));
    }
    state.counters["candidates"] = best;
    state.counters["hit"] = hit ? 1 : 0;
    TearDown();
}
BENCHMARK(BM_HitTestObjectsCrowdedPoint)->Unit(benchmark::kMicrosecond);

void ClearSelected() {
    LockedBlock block(objects.hObjects);
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    for (std::uint32_t o = 0; o < limit;) {
        const std::uint32_t next = NextRecordOffset(block.data(), limit, o);
        if (next == 0) {
            break;
        }
        rec::SetWord(block.data() + o, rec::kSelected, std::uint16_t{0});
        o = next;
    }
}

// The argument is the device resolution in units per inch.
void BM_SelectWholeSheet(benchmark::State& state) {
    Reset(static_cast<float>(state.range(0)));
    if (!AllocateObjectBlocks()) {
        state.SkipWithError("no object buffer");
        return;
    }
    const fulldrawing::Drawing d =
        fulldrawing::Build(settings.sheetWidth, settings.sheetHeight, 1 << 30, 64);
    const std::int16_t w = settings.sheetWidthUnits;
    const std::int16_t h = settings.sheetHeightUnits;
    for (auto _ : state) {
        SelectInRectangle(0, 0, w, h, 1);
        // Off the clock, the flags go back to zero and the harness runs until idle, so that each
        // pass starts with no record selected.
        state.PauseTiming();
        ClearSelected();
        harness::RunUntilIdle();
        state.ResumeTiming();
    }
    state.counters["records"] = d.records;
    state.counters["tiles"] = lastSelectTiling.tiles;
    TearDown();
}
BENCHMARK(BM_SelectWholeSheet)->ArgName("dpi")->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
