// Walking and purging a full object buffer: nearly every command walks it
// end to end, so these bound what a command costs at the 65280-byte limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "model/object_buffer.h"
#include "model/selection.h"
#include "platform/system/memory.h"

namespace {

using Bytes = std::vector<BYTE>;

// Fields not set here stay zero. FillToTheLimit overwrites the selected word in each copy it
// appends.
Bytes Record(BYTE kind, std::uint16_t length, bool selected) {
    Bytes r(length, 0);
    r[rec::kKind] = kind;
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(selected ? 1 : 0));
    rec::SetWord(r.data(), rec::kSheet, std::int16_t{1});
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    return r;
}

// Lines, rectangles, rounded rectangles, arcs, short texts and small
// bitmaps in turn until the buffer is full; every third one selected.
void FillToTheLimit() {
    const Bytes kinds[] = {
        Record(OB_LINE, rec::kPlainLength, false),
        Record(OB_RECTANGLE, rec::kPlainLength, false),
        Record(OB_RRECTANGLE, rec::kRRectLength, false),
        Record(OB_ARC, rec::kArcLength, false),
        Record(OB_TEXT, rec::kTextBaseLength + 20, false),
        Record(OB_BITMAP, rec::kBitmapBaseLength + 32, false),
    };
    for (int i = 0;; ++i) {
        Bytes r = kinds[i % 6];
        // Every third record in a cycle of six kinds falls on the lines and the arcs (i % 6 = 0 or
        // 3), so these are all selected and no other kind is.
        rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(i % 3 == 0 ? 1 : 0));
        // The refusal is the only way out of this loop. A gap too small for the refused record may
        // remain at the end.
        if (!AppendRecord(r.data(), static_cast<std::uint32_t>(r.size()))) {
            break;
        }
    }
}

Bytes Snapshot() {
    const BYTE* p = GlobalLock(objects.hObjects);
    // One byte more than the records, to take the end byte along.
    Bytes out(p, p + objects.objectBytesUsed + 1);
    GlobalUnlock(objects.hObjects);
    return out;
}

void Restore(const Bytes& image) {
    // Emptied first so that the records still there are not counted on top of the image when room
    // is asked for. If there is no room, the buffer stays empty.
    objects.objectBytesUsed = 0;
    if (!EnsureObjectRoom(static_cast<std::uint32_t>(image.size() - 1))) {
        return;
    }
    // Locked only now, since making room may move the block.
    BYTE* p = GlobalLock(objects.hObjects);
    std::memcpy(p, image.data(), image.size());
    GlobalUnlock(objects.hObjects);
    objects.objectBytesUsed = static_cast<std::uint32_t>(image.size() - 1);
}

void BM_WalkForward(benchmark::State& state) {
    AllocateObjectBlocks();
    FillToTheLimit();
    for (auto _ : state) {
        const BYTE* p = GlobalLock(objects.hObjects);
        const std::uint32_t limit = ObjectRecordLimit(GlobalSize(objects.hObjects));
        std::uint32_t selected = 0;
        std::uint32_t offset = 0;
        // The limit is tested before the byte is read, so the walk stays inside the block even
        // when no end byte turns up.
        while (offset < limit && p[offset] != OB_END) {
            const std::uint32_t next = NextRecordOffset(p, limit, offset);
            if (next == 0) {
                break;
            }
            selected += rec::GetWord(p + offset, rec::kSelected) != 0;
            offset = next;
        }
        GlobalUnlock(objects.hObjects);
        benchmark::DoNotOptimize(selected);
    }
    // Reads objectBytesUsed, so it comes before the blocks are freed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            objects.objectBytesUsed);
    FreeObjectBlocks();
}
BENCHMARK(BM_WalkForward);

void BM_WalkBackward(benchmark::State& state) {
    AllocateObjectBlocks();
    FillToTheLimit();
    for (auto _ : state) {
        const BYTE* p = GlobalLock(objects.hObjects);
        std::uint32_t visited = 0;
        // Starts just past the last record; each step goes to the start of the record before, down
        // to offset 0, the first one.
        std::uint32_t offset = objects.objectBytesUsed;
        while (offset > 0) {
            const std::uint32_t previous = PreviousRecordOffset(p, offset);
            // Failure is UINT32_MAX here and not 0 as in the forward walk, because 0 is the valid
            // offset of the first record.
            if (previous == UINT32_MAX) {
                break;
            }
            ++visited;
            offset = previous;
        }
        GlobalUnlock(objects.hObjects);
        benchmark::DoNotOptimize(visited);
    }
    FreeObjectBlocks();
}
BENCHMARK(BM_WalkBackward);

// Removing every third record of a full buffer shifts nearly all of it;
// each iteration also copies the full image back in first.
void BM_RemoveSelected(benchmark::State& state) {
    AllocateObjectBlocks();
    FillToTheLimit();
    const Bytes image = Snapshot();
    for (auto _ : state) {
        // Without this the second pass would find no selected record left and time an empty purge.
        Restore(image);
        RemoveRecords(true);
        benchmark::DoNotOptimize(objects.objectBytesUsed);
    }
    FreeObjectBlocks();
}
BENCHMARK(BM_RemoveSelected);

}  // namespace
