/*
 * Keeps the selection summary in step with the selected words in the records, and changes drawing
 * order by moving selected records inside the object buffer. UpdateSelectionSummary is the centre:
 * it recounts from a full walk, drops selections on other sheets and enlarges the sheet when an
 * object lies outside it. The select commands set the words first and then call it, apart from
 * SelectNone. The two reordering functions call it beforehand, because the longest record length
 * sizes their temporary block.
 */
#include "model/selection.h"
#include "model/units.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "state/app.h"
#include "view/view_transform.h"

SelectionSummary selection;

namespace {

constexpr const char* kSheetGrownText =
    "Objects are outside of the sheet borders,\nNeed to increase the sheet size.";
constexpr const char* kNoteCaption = "Quillmar - NOTE";

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

void Unite(RECT& into, const RECT& r) {
    if (IsEmpty(r)) {
        return;
    }
    // The summary starts from an all-zero rectangle; replacing it, rather than taking minimums,
    // keeps the point (0, 0) out of the result.
    if (IsEmpty(into)) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// The next half inch above edge units, but no more than the largest sheet
// (when it is known); false when the scale gives no inch or the sheet
// gains nothing. An object at the far edge of the units must not ask to
// grow a sheet that is as large as it can be, or every summary would.
bool GrowToHalfInch(int edge, float scale, float largest, float* size, std::int16_t* units) {
    if (!(scale > 0.0f)) {
        return false;
    }
    const double w = edge / static_cast<double>(scale);
    // Always goes past the edge: at scale 100, edge 820 is 8.2 inches and gives 8.5, while 850 is
    // exactly 8.5 and gives 9.
    float grown = static_cast<float>((std::trunc(w * 2.0) + 1.0) / 2.0);
    if (largest > 0.0f && grown > largest) {
        grown = largest;
    }
    if (!(grown > *size)) {
        return false;
    }
    *size = grown;
    *units = UnitsOf(*size, scale);
    return true;
}

// Calls f(record) for every record of the buffer, bounded by the block and
// objectBytesUsed.
template <typename F>
void ForEachRecord(F f) {
    LockedBlock block(objects.hObjects);
    if (block.data() == nullptr) {
        return;
    }
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    std::uint32_t offset = 0;
    while (offset < limit) {
        // Taken before f runs, so f may change words in the record but not its length.
        const std::uint32_t next = NextRecordOffset(block.data(), limit, offset);
        if (next == 0) {
            break;
        }
        f(block.data() + offset);
        offset = next;
    }
}

}  // namespace

void UpdateSelectionSummary() {
    selection.selectedCount = 0;
    selection.selectedBytes = 0;
    selection.selectionRect = RECT{};
    selection.maxRecordLength = 0;
    bool grown = false;

    ForEachRecord([&](BYTE* r) {
        const rec::FRect bounds = rec::GetRect(r, rec::kBounds);
        int l = UnitsOf(bounds.x1, metrics.xScale);
        int t = UnitsOf(bounds.y1, metrics.yScale);
        int right = UnitsOf(bounds.x2, metrics.xScale);
        int b = UnitsOf(bounds.y2, metrics.yScale);
        // Unite ignores a rectangle whose bottom is above its top, so the two are put in order
        // first.
        if (b < t) {
            std::swap(t, b);
        }
        // Right and bottom become exclusive. A vertical line at x = 100 then spans 100 to 101
        // instead of counting as empty.
        right += 1;
        b += 1;

        // Tested for each record, selected or not. The settings change at once, so later records
        // are compared with the grown sheet.
        if (right > settings.sheetWidthUnits &&
            GrowToHalfInch(right, metrics.xScale, metrics.maxSheetWidth, &settings.sheetWidth,
                           &settings.sheetWidthUnits)) {
            grown = true;
        }
        if (b > settings.sheetHeightUnits &&
            GrowToHalfInch(b, metrics.yScale, metrics.maxSheetHeight, &settings.sheetHeight,
                           &settings.sheetHeightUnits)) {
            grown = true;
        }

        // Must come before the counting below. Callers that change sheets have to set
        // selectionSheet before this walk.
        if (rec::GetWord(r, rec::kSheet) != selection.selectionSheet) {
            rec::SetWord(r, rec::kSelected, std::uint16_t{0});
        }
        const std::uint16_t length = rec::Length(r);
        if (rec::GetUWord(r, rec::kSelected) != 0) {
            ++selection.selectedCount;
            selection.selectedBytes += length;
            Unite(selection.selectionRect, RECT{l, t, right, b});
        }
        // Covers unselected records too.
        selection.maxRecordLength = std::max(selection.maxRecordLength, length);
    });

    // Done after the walk, so there is one message however many records caused growth, and window
    // messages handled while the box is open do not arrive in the middle of it.
    if (grown) {
        MessageBox(app.hwndMain, kSheetGrownText, kNoteCaption, MB_OK);
        LayoutView(app.hwndView);
    }
}

void SelectNone() {
    ForEachRecord([](BYTE* r) {
        rec::SetWord(r, rec::kSelected, std::uint16_t{0});
        rec::SetWord(r, rec::kHeld, std::uint16_t{0});
    });
    // Reset directly instead of through the summary, so clearing a selection never grows the sheet
    // or shows the message.
    selection.selectedCount = 0;
    selection.selectionRect = RECT{};
}

void SelectAll() {
    // Records on all sheets get marked below; the summary then unmarks those not on this sheet, so
    // it has to be set first.
    selection.selectionSheet = static_cast<std::int16_t>(current.currentSheet);
    ForEachRecord([](BYTE* r) {
        rec::SetWord(r, rec::kSelected, std::uint16_t{1});
        rec::SetWord(r, rec::kHeld, std::uint16_t{0});
    });
    UpdateSelectionSummary();
}

// Flips records on other sheets as well, and the summary clears those again. With one of three
// records on the sheet selected, the other two end up selected.
void SwitchSelect() {
    ForEachRecord([](BYTE* r) {
        const bool was = rec::GetUWord(r, rec::kSelected) != 0;
        rec::SetWord(r, rec::kSelected, static_cast<std::uint16_t>(was ? 0 : 1));
        rec::SetWord(r, rec::kHeld, std::uint16_t{0});
    });
    UpdateSelectionSummary();
}

namespace {

// The temporary block one record passes through while others shift.
class TemporaryBlock {
  public:
    // Relies on an up-to-date maxRecordLength. The extra 10 bytes keep the request above zero when
    // the buffer holds no records.
    TemporaryBlock() : h_(GlobalAlloc(GMEM_MOVEABLE, selection.maxRecordLength + 10u)) {}
    ~TemporaryBlock() {
        if (h_) {
            GlobalFree(h_);
        }
    }
    // A copy would free the same handle twice.
    TemporaryBlock(const TemporaryBlock&) = delete;
    TemporaryBlock& operator=(const TemporaryBlock&) = delete;
    HGLOBAL handle() const { return h_; }

  private:
    HGLOBAL h_;
};

bool IsSelected(const BYTE* p, std::uint32_t offset) {
    return rec::GetUWord(p + offset, rec::kSelected) != 0;
}

}  // namespace

// Walks from the last record to the first, packing selected ones against the end, so they keep
// their order among themselves. With 100-byte records A B C D and B and D selected, D stays at
// 300, then B goes to 200 and C slides down to 100: A C B D. Returns false only when the temporary
// block cannot be allocated.
bool BringToFront() {
    UpdateSelectionSummary();
    TemporaryBlock temp;
    if (!temp.handle()) {
        return false;
    }
    // Declared after temp, so it is destroyed before temp frees the handle.
    LockedBlock tempBlock(temp.handle());
    LockedBlock block(objects.hObjects);
    if (block.data() == nullptr || tempBlock.data() == nullptr) {
        return true;
    }
    BYTE* p = block.data();
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    std::uint32_t placed = limit;
    std::uint32_t end = limit;  // the boundary after the record to look at
    while (end > 0) {
        const std::uint32_t o = PreviousRecordOffset(p, end);
        // A trailing length that disagrees with the record ends the walk.
        if (o == UINT32_MAX || NextRecordOffset(p, limit, o) != end) {
            break;
        }
        const std::uint32_t n = end - o;
        if (IsSelected(p, o) && n <= tempBlock.size()) {
            placed -= n;
            // A record already in its place is not copied and does not mark the document as
            // changed.
            if (placed != o) {
                std::memcpy(tempBlock.data(), p + o, n);
                // The ranges may overlap, hence memmove. Only bytes from o upward change, so the
                // records still to be visited keep their trailing lengths.
                std::memmove(p + o, p + o + n, placed - o);
                std::memcpy(p + placed, tempBlock.data(), n);
                objects.documentDirty = 1;
            }
        }
        end = o;
    }
    return true;
}

// The mirror of BringToFront, walking forward and packing selected records from offset 0. The same
// A B C D with B and D selected becomes B D A C.
bool SendToBack() {
    UpdateSelectionSummary();
    TemporaryBlock temp;
    if (!temp.handle()) {
        return false;
    }
    LockedBlock tempBlock(temp.handle());
    LockedBlock block(objects.hObjects);
    if (block.data() == nullptr || tempBlock.data() == nullptr) {
        return true;
    }
    BYTE* p = block.data();
    const std::uint32_t limit = ObjectRecordLimit(block.size());
    std::uint32_t placed = 0;
    std::uint32_t o = 0;
    while (o < limit) {
        const std::uint32_t next = NextRecordOffset(p, limit, o);
        if (next == 0) {
            break;
        }
        const std::uint32_t n = next - o;
        if (IsSelected(p, o) && n <= tempBlock.size()) {
            if (o != placed) {
                std::memcpy(tempBlock.data(), p + o, n);
                // Slides the unselected records between placed and o up by n. Nothing from next
                // onward is touched, so the walk can go on there.
                std::memmove(p + placed + n, p + placed, o - placed);
                std::memcpy(p + placed, tempBlock.data(), n);
                objects.documentDirty = 1;
            }
            placed += n;
        }
        o = next;
    }
    return true;
}
