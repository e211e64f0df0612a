/*
 * Moves drawing records between the object buffer, a private block and the system clipboard.
 * Copying fills the private block at once, and the announced formats are rendered from it later,
 * so edits made after a copy do not reach what others paste. Pasting appends to the end of the
 * object buffer with the new records selected, and the paste command then refreshes the selection
 * summary and redraws. Blocks are chains of length-prefixed records closed by a 0 byte, and the
 * code that appends must leave room for that byte. The private block is shrunk and marked empty
 * when dropped, not freed, because the next copy reallocates it.
 */
#include "clipboard/clipboard.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "clipboard/clipboard_messages.h"
#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "model/units.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/system/clipboard.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "render/draw_object.h"
#include "state/app.h"
#include "state/command_seams.h"
#include "view/view_transform.h"

ClipboardState clipboard;

namespace {

void ShowError(const char* text) {
    MessageBox(app.hwndMain, text, kClipboardErrorCaption, MB_OK);
}

// Goes by selectionRect as it stands, so UpdateSelectionSummary has to run first whenever the
// selection has changed.
void InvalidateSelection() {
    InvalidateUnitRect(app.hwndView, selection.selectionRect, TRUE);
}

// Calls f(record) for every selected record of a block of records ended by
// a 0 byte, bounded by the block.
template <typename F>
void ForEachSelectedIn(const LockedBlock& block, F f) {
    // An empty block must leave here: size() - 1 below is unsigned and would wrap to a huge limit.
    if (block.data() == nullptr || block.size() == 0) {
        return;
    }
    const BYTE* p = block.data();
    // The last byte is kept out of the walk, as it can only be the end byte.
    const std::uint32_t limit = block.size() - 1;
    std::uint32_t offset = 0;
    while (offset < limit) {
        const std::uint32_t next = NextRecordOffset(p, limit, offset);
        // NextRecordOffset answers 0 when no whole record follows. A real next offset lies past
        // the current one, so 0 cannot be mistaken for one.
        if (next == 0) {
            break;
        }
        if (rec::GetUWord(p + offset, rec::kSelected) != 0) {
            f(p + offset);
        }
        offset = next;
    }
}

// The far edges are exclusive; one already at the end of int stays there.
int PastEdge(int v) {
    return v == INT_MAX ? v : v + 1;
}

// Turns a record's stored coordinate into device units. The product is made in double, so the
// float's digits are not rounded once more before the conversion.
int Scaled(const BYTE* r, std::uint32_t off, float scale) {
    return TruncToInt(static_cast<double>(rec::GetFloat(r, off)) * static_cast<double>(scale));
}

// The boxes DrawObject culls by, united: what both renderings show.
RECT UnionOfBounds(const LockedBlock& block) {
    RECT all;
    SetRectEmpty(&all);
    // UnionRect ignores empty rectangles, so the exclusive far edges matter: a level line with top
    // and bottom both 10 becomes 10 to 11 and still counts.
    ForEachSelectedIn(block, [&](const BYTE* r) {
        RECT box;
        box.left = Scaled(r, rec::kBounds, metrics.xScale);
        box.top = Scaled(r, rec::kBounds + 4, metrics.yScale);
        box.right = PastEdge(Scaled(r, rec::kBounds + 8, metrics.xScale));
        const int bottom = Scaled(r, rec::kBounds + 12, metrics.yScale);
        // Records may hold their vertical edges in either order. A top of 40 and a bottom of 10
        // give a box from 10 to 41, the larger edge being the one moved past.
        if (box.top > bottom) {
            box.bottom = PastEdge(box.top);
            box.top = bottom;
        } else {
            box.bottom = PastEdge(bottom);
        }
        UnionRect(&all, &all, &box);
    });
    return all;
}

// Widths and heights of a union of 32-bit edges need more than 32 bits.
std::int64_t Extent(int from, int to) {
    return std::int64_t{to} - from;
}

// Brings a 64-bit extent back to what GDI takes, stopping at the int limits instead of wrapping.
int AsInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// Bytes of a monochrome bitmap: rows padded to 16 bits, one plane.
std::uint64_t MonochromeBytes(std::int64_t width, std::int64_t height) {
    // A width of 100 takes (100 + 15) / 16 * 2 = 14 bytes a row, so 50 rows take 700. The sum is
    // done in 64 bits because the dimensions come from outside.
    return static_cast<std::uint64_t>((width + 15) / 16 * 2) * static_cast<std::uint64_t>(height);
}

// Past the limit, or wider or higher than a record's 16-bit extents hold.
bool BitmapTooLarge(std::int64_t width, std::int64_t height) {
    // 512 by 512 takes 64 * 512 = 32768 bytes and just passes; 513 by 512 takes 66 * 512 = 33792
    // and is refused. 40000 by 1 takes only 5000 bytes but is refused for its width.
    return MonochromeBytes(width, height) > kMaxPastedBitmapBytes || width > INT16_MAX ||
           height > INT16_MAX;
}

// Where records from outside end: the offset of the 0 kind byte their
// lengths lead to. False when a length leads past the block first.
bool FindRecordsEnd(const BYTE* p, std::uint32_t size, std::uint32_t* end) {
    std::uint32_t offset = 0;
    while (offset < size) {
        if (p[offset] == OB_END) {
            *end = offset;
            return true;
        }
        // The kind byte and the 16-bit length after it must both be inside the block before the
        // length is read.
        if (size - offset < 3) {
            return false;
        }
        const std::uint32_t length = rec::Length(p + offset);
        // Comparing with size - offset cannot wrap, since offset is below size here, whereas
        // offset + length would need its own overflow check. A record may end exactly at the
        // block's end, but then no end byte follows and the walk fails.
        if (length < rec::kMinLength || length > size - offset) {
            return false;
        }
        offset += length;
    }
    return false;
}

// Appends the records of a block in our format, moved to the sheet on view
// and, in whole snap steps, to the view's top-left corner.
void PasteRecords(HGLOBAL data) {
    LockedBlock block(data);
    std::uint32_t end = 0;
    // Checked as a drawing's body is, before anything enters the buffer;
    // too many bytes are left to the room check below.
    if (block.data() == nullptr || !FindRecordsEnd(block.data(), block.size(), &end)) {
        ShowError(kMsgDamagedClipboard);
        return;
    }
    const DrawingError error = CheckCurrentBody(block.data(), end);
    if (error != DrawingError::None && error != DrawingError::TooLarge) {
        ShowError(kMsgDamagedClipboard);
        return;
    }
    // Room is made before the buffer is locked, because growing may move it. Asking for the whole
    // block covers the end byte too: end lies inside the block, so end + 1 is at most its size.
    if (error == DrawingError::TooLarge || !EnsureObjectRoom(block.size())) {
        ShowError(kMsgNoRoomToPaste);
        return;
    }
    {
        LockedBlock buffer(objects.hObjects);
        // Tested again on the locked block, in 64 bits so that the sum cannot wrap. The 1 is for
        // the end byte.
        if (buffer.data() == nullptr ||
            std::uint64_t{objects.objectBytesUsed} + end + 1 > buffer.size()) {
            ShowError(kMsgNoRoomToPaste);
            return;
        }
        std::uint32_t offset = 0;
        while (offset < end) {
            // The old end byte sits at objectBytesUsed, so the first pasted record overwrites it
            // and joins the chain.
            BYTE* r = buffer.data() + objects.objectBytesUsed;
            CopyRecord(r, block.data() + offset);
            // Whatever the words said, the pasted records are the selection
            // and are shown.
            rec::SetWord(r, rec::kSelected, std::uint16_t{1});
            rec::SetWord(r, rec::kHeld, std::uint16_t{0});
            const std::uint16_t length = rec::Length(r);
            objects.objectBytesUsed += length;
            offset += length;
        }
        buffer.data()[objects.objectBytesUsed] = OB_END;
    }
    objects.documentDirty = 1;

    // Done in two passes: the sheet first, then the move. The move is measured from selectionRect,
    // which the summary has to bring up to date for the pasted records in between.
    pending.pendingSheet = static_cast<std::int16_t>(current.currentSheet);
    ApplyPendingChanges(false, nullptr);
    UpdateSelectionSummary();

    // Subtracted in 64 bits and then clamped, as the pending moves are 16-bit.
    std::int16_t moveX = Clamp16(std::int64_t{view.scrollX} - selection.selectionRect.left);
    std::int16_t moveY = Clamp16(std::int64_t{view.scrollY} - selection.selectionRect.top);
    const std::int16_t sx = UnitsOf(settings.snapX, metrics.xScale);
    const std::int16_t sy = UnitsOf(settings.snapY, metrics.yScale);
    // A spacing of less than one whole unit cannot be stepped in: that
    // axis moves the whole way.
    if (sx != 0) {
        // Division drops the remainder towards zero: with a step of 8, a move of 37 becomes 32 and
        // one of -37 becomes -32. The records thus keep their position relative to the snap grid.
        moveX = static_cast<std::int16_t>(moveX / sx * sx);
    }
    if (sy != 0) {
        moveY = static_cast<std::int16_t>(moveY / sy * sy);
    }
    pending.pendingMoveX = moveX;
    pending.pendingMoveY = moveY;
    ApplyPendingChanges(false, nullptr);

    UpdateSelectionSummary();
    InvalidateSelection();
}

// A monochrome copy of bitmap, colours turned black or white as the
// surfaces convert them.
HBITMAP MonochromeCopy(HBITMAP bitmap, int width, int height) {
    // Needs two memory surfaces, since a bitmap is reached only through the one it is selected
    // into. The caller owns the result and must delete it; the bitmap passed in is only read.
    const HDC source = CreateCompatibleDC(nullptr);
    const HDC target = CreateCompatibleDC(nullptr);
    HBITMAP mono;
    if (source && target) {
        mono = CreateBitmap(width, height, 1, 1, nullptr);
    }
    if (mono) {
        const HGDIOBJ oldSource = SelectObject(source, bitmap);
        const HGDIOBJ oldTarget = SelectObject(target, mono);
        BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
        // Both bitmaps are taken out again before the surfaces go, because the caller still has to
        // read and delete the copy, and GDI does not delete a bitmap that is selected.
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
    }
    if (source) {
        DeleteDC(source);
    }
    if (target) {
        DeleteDC(target);
    }
    return mono;
}

// The picture on the clipboard, refused by its size before it is decoded.
bool PasteClipboardBitmap() {
    SIZE size;
    // False here means there is no usable picture, so the caller may try another format. A picture
    // that is too large counts as taken, since the user has already been told.
    if (!GetClipboardBitmapSize(&size) || size.cx <= 0 || size.cy <= 0) {
        return false;
    }
    if (BitmapTooLarge(size.cx, size.cy)) {
        ShowError(kMsgBitmapTooLarge);
    } else {
        // The clipboard keeps the bitmap.
        const HBITMAP bitmap = GetClipboardBitmap();
        if (!bitmap) {
            return false;
        }
        PasteBitmap(POINT{view.scrollX, view.scrollY}, bitmap);
    }
    selection.selectionSheet = static_cast<std::int16_t>(current.currentSheet);
    objects.documentDirty = 1;
    return true;
}

void ReleaseClipData() {
    // A failed shrink keeps the larger block, which holds nothing all the same.
    if (HGLOBAL h =
            GlobalReAlloc(objects.hClipboardData, kInitialClipboardDataSize, GMEM_MOVEABLE)) {
        objects.hClipboardData = h;
    }
    // The size and the first byte are reset together: the size stops RenderAllClipboardFormats,
    // and the end byte makes a walk over the block find no records.
    clipboard.clipDataSize = 0;
    LockedBlock block(objects.hClipboardData);
    if (block.data() != nullptr && block.size() > 0) {
        block.data()[0] = OB_END;
    }
}

// For a picture the clipboard did not accept. GlobalFree would release only the block around the
// metafile, so the handle inside is deleted first. The inner scope ends the lock before the block
// is freed.
void FreeMetafilePicture(HGLOBAL h) {
    {
        LockedBlock block(h);
        if (block.data() != nullptr && block.size() >= sizeof(METAFILEPICT)) {
            METAFILEPICT picture;
            std::memcpy(&picture, block.data(), sizeof picture);
            DeleteMetaFile(picture.hMF);
        }
    }
    GlobalFree(h);
}

}  // namespace

void CopyToClipData() {
    UpdateSelectionSummary();
    // The summary just refreshed supplies selectedBytes, and the extra bytes leave room for the
    // end byte.
    HGLOBAL h = GlobalReAlloc(objects.hClipboardData, selection.selectedBytes + 2, GMEM_MOVEABLE);
    if (!h) {
        return;
    }
    objects.hClipboardData = h;
    clipboard.clipDataSize = selection.selectedBytes;

    LockedBlock out(h);
    LockedBlock buffer(objects.hObjects);
    if (out.data() == nullptr || out.size() == 0) {
        clipboard.clipDataSize = 0;
        return;
    }
    std::uint32_t written = 0;
    if (buffer.data() != nullptr) {
        // The walk is bounded by ObjectRecordLimit and not by the block's size, as the block may
        // be larger than the records in it.
        const std::uint32_t limit = ObjectRecordLimit(buffer.size());
        std::uint32_t offset = 0;
        while (offset < limit) {
            const std::uint32_t next = NextRecordOffset(buffer.data(), limit, offset);
            if (next == 0) {
                break;
            }
            const BYTE* r = buffer.data() + offset;
            const std::uint32_t length = next - offset;
            if (rec::GetUWord(r, rec::kSelected) != 0) {
                // Counts the end byte as well: with 60 bytes written and a block of 100, a record
                // of 40 needs 101 and ends the copy. What was copied before it stays whole.
                if (std::uint64_t{written} + length + 1 > out.size()) {
                    break;
                }
                CopyRecord(out.data() + written, r);
                written += length;
            }
            offset = next;
        }
    }
    out.data()[written] = OB_END;
    // Set from what was really copied, replacing the estimate above, so it agrees with the end
    // byte even when the loop stopped early.
    clipboard.clipDataSize = written;
}

void CopyCommand() {
    CopyToClipData();
    if (!OpenClipboard(app.hwndMain)) {
        return;
    }
    // This makes hwndMain the clipboard's owner, which is why it precedes the announcements:
    // requests to render go to the owner. ClipboardDestroyed also relies on it to keep the records
    // just copied.
    EmptyClipboard();
    SetClipboardData(app.privateClipboardFormat, nullptr);
    SetClipboardData(CF_BITMAP, nullptr);
    SetClipboardData(CF_METAFILEPICT, nullptr);
    CloseClipboard();
}

void PasteCommand() {
    ClearDescription();
    SetupUndo("Paste");
    UpdateSelectionSummary();
    // The old selection is marked for redraw while selectionRect still describes it; SelectNone
    // then leaves the pasted records as the only selected ones.
    InvalidateSelection();
    SelectNone();
    // A picture or text alone is not pasted; they are asked for all the same.
    const UINT formats[] = {app.privateClipboardFormat, CF_METAFILEPICT, CF_BITMAP, CF_TEXT};
    // The first format taken ends the search. PasteFromClipboard also answers true for records it
    // refused, so a damaged block shows its own message and not the general one as well.
    for (UINT format : formats) {
        if (PasteFromClipboard(format)) {
            UpdateSelectionSummary();
            InvalidateSelection();
            return;
        }
    }
    ShowError(kMsgUnableToPaste);
}

bool PasteFromClipboard(UINT format) {
    if (!OpenClipboard(app.hwndMain)) {
        return false;
    }
    bool taken = false;
    // Registering a format gives 0 on failure, so 0 must not match as ours.
    if (format != 0 && format == app.privateClipboardFormat) {
        if (HGLOBAL data = GetClipboardData(format)) {
            PasteRecords(data);
            taken = true;
        }
    } else if (format == CF_BITMAP) {
        taken = PasteClipboardBitmap();
    }
    CloseClipboard();
    return taken;
}

bool PasteBitmap(POINT topLeft, HBITMAP bitmap) {
    BITMAP source;
    if (GetObject(bitmap, sizeof source, &source) == 0 || source.bmWidth <= 0 ||
        source.bmHeight <= 0) {
        return false;
    }
    // Known from the dimensions alone, so nothing large is made first.
    if (BitmapTooLarge(source.bmWidth, source.bmHeight)) {
        ShowError(kMsgBitmapTooLarge);
        return false;
    }
    // This copy belongs to the function, so each way out from here on has to delete it.
    const HBITMAP mono = MonochromeCopy(bitmap, source.bmWidth, source.bmHeight);
    if (!mono) {
        return false;
    }
    BITMAP m;
    GetObject(mono, sizeof m, &m);
    // Measured again from the copy's real row width, since this is the number of bytes that will
    // be stored. It stays in 64 bits until it is known to fit the limit.
    const std::uint64_t s = static_cast<std::uint64_t>(m.bmWidthBytes) *
                            static_cast<std::uint64_t>(m.bmHeight) * m.bmPlanes;
    if (s > kMaxPastedBitmapBytes) {
        DeleteObject(mono);
        ShowError(kMsgBitmapTooLarge);
        return false;
    }
    const auto bits = static_cast<std::uint32_t>(s);
    SelectNone();
    if (!EnsureObjectRoom(bits + 256)) {
        DeleteObject(mono);
        return false;
    }
    const std::uint32_t length = rec::kBitmapBaseLength + bits;
    {
        LockedBlock buffer(objects.hObjects);
        if (buffer.data() == nullptr ||
            std::uint64_t{objects.objectBytesUsed} + length + 1 > buffer.size()) {
            DeleteObject(mono);
            return false;
        }
        BYTE* r = buffer.data() + objects.objectBytesUsed;
        std::memset(r, 0, length);
        rec::SetByte(r, rec::kKind, OB_BITMAP);
        // The bits are at most 32768 bytes, about half of what the 16-bit length can count, which
        // leaves the other half for the fixed fields.
        rec::SetLength(r, static_cast<std::uint16_t>(length));
        rec::SetWord(r, rec::kSelected, std::uint16_t{1});
        rec::SetWord(r, rec::kBrush, current.curBrush);
        rec::SetWord(r, rec::kPenStyle, current.curPenStyle);
        rec::SetWord(r, rec::kPenWidth, current.curPenWidth);
        rec::SetWord(r, rec::kBkMode, current.curBkMode);
        rec::SetWord(r, rec::kRop2, current.curRop2);
        rec::SetWord(r, rec::kSheet, current.currentSheet);
        rec::SetFloat(r, rec::kReserved33, 1.0f);
        // The corner as the unsigned words the view's scroll origin is.
        const int x = static_cast<WORD>(topLeft.x);
        const int y = static_cast<WORD>(topLeft.y);
        // The reverse of Scaled: device units divided by the scale. With a scale of 100, a corner
        // at 200 and a width of 50 are stored as 2.0 to 2.5.
        const rec::FRect place{static_cast<float>(x) / metrics.xScale,
                               static_cast<float>(y) / metrics.yScale,
                               static_cast<float>(x + m.bmWidth) / metrics.xScale,
                               static_cast<float>(y + m.bmHeight) / metrics.yScale};
        rec::SetRect(r, rec::kFrame, place);
        rec::SetRect(r, rec::kBounds, place);
        rec::SetWord(r, rec::kBmWidth, static_cast<std::uint16_t>(m.bmWidth));
        rec::SetWord(r, rec::kBmHeight, static_cast<std::uint16_t>(m.bmHeight));
        rec::SetByte(r, rec::kBmPlanes, m.bmPlanes);
        rec::SetByte(r, rec::kBmBitsPixel, m.bmBitsPixel);
        GetBitmapBits(mono, static_cast<LONG>(bits), r + rec::kBits);
        r[length] = OB_END;
    }
    DeleteObject(mono);
    // Raised only once the record is complete, so the early exits above add nothing to the
    // drawing.
    objects.objectBytesUsed += length;
    objects.documentDirty = 1;
    return true;
}

HBITMAP RenderClipboardBitmap(HGLOBAL clipData) {
    LockedBlock block(clipData);
    const RECT all = UnionOfBounds(block);
    const int w = AsInt(Extent(all.left, all.right));
    const int h = AsInt(Extent(all.top, all.bottom));

    const HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC surface = CreateCompatibleDC(ic);
    HBITMAP bitmap;
    if (surface) {
        bitmap = CreateGreyBitmap(w, h, TRUE);
    }
    if (bitmap) {
        const HGDIOBJ old = SelectObject(surface, bitmap);
        PatBlt(surface, 0, 0, w, h, WHITENESS);
        // Shifts the union's top-left corner to the bitmap's 0, 0: a left edge of -5 gives an
        // origin of 5. Negating in 64 bits also holds for the lowest int.
        const std::int16_t originX = Clamp16(-std::int64_t{all.left});
        const std::int16_t originY = Clamp16(-std::int64_t{all.top});
        ForEachSelectedIn(block, [&](const BYTE* r) {
            DrawObject(surface, r, all, 1, 1.0, originX, originY, selection.selectionSheet, 0);
        });
        // The bitmap has to leave the surface before it is returned, as the clipboard cannot take
        // one that is still selected.
        SelectObject(surface, old);
    }
    if (surface) {
        DeleteDC(surface);
    }
    if (ic) {
        DeleteDC(ic);
    }
    return bitmap;
}

HGLOBAL RenderClipboardMetafile(HGLOBAL clipData) {
    LockedBlock block(clipData);
    const RECT all = UnionOfBounds(block);
    const std::int64_t w = Extent(all.left, all.right);
    const std::int64_t h = Extent(all.top, all.bottom);

    const HDC recording = CreateMetaFile(nullptr);
    if (!recording) {
        return {};
    }
    // The window carries the union's size and corner, so the records are drawn with origin 0, 0
    // and whoever plays the recording can fit it to a rectangle of their own.
    SetWindowExt(recording, AsInt(w), AsInt(h));
    SetWindowOrg(recording, all.left, all.top);
    ForEachSelectedIn(block, [&](const BYTE* r) {
        DrawObject(recording, r, all, 1, 1.0, 0, 0, selection.selectionSheet, 1);
    });
    const HMETAFILE metafile = CloseMetaFile(recording);
    ReleaseMetafilePens();
    if (!metafile) {
        return {};
    }

    const HGLOBAL picture = GlobalAlloc(GHND, sizeof(METAFILEPICT));
    LockedBlock out(picture);
    if (out.data() == nullptr || out.size() < sizeof(METAFILEPICT)) {
        // Nothing holds the recording yet, so it must be deleted separately from the block.
        DeleteMetaFile(metafile);
        if (picture) {
            GlobalFree(picture);
        }
        return {};
    }
    METAFILEPICT fields;
    fields.mm = MM_ANISOTROPIC;
    // Hundredths of a millimetre.
    fields.xExt = TruncToInt(static_cast<double>(w) * (2540.0 / metrics.xScale));
    fields.yExt = TruncToInt(static_cast<double>(h) * (2540.0 / metrics.yScale));
    fields.hMF = metafile;
    std::memcpy(out.data(), &fields, sizeof fields);
    return picture;
}

void RenderClipboardFormat(UINT format) {
    if (format != 0 && format == app.privateClipboardFormat) {
        // The whole block, the end byte and what lies after it included.
        LockedBlock source(objects.hClipboardData);
        if (source.data() == nullptr) {
            return;
        }
        const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, source.size());
        {
            LockedBlock out(copy);
            if (out.data() == nullptr) {
                if (copy) {
                    GlobalFree(copy);
                }
                return;
            }
            std::memcpy(out.data(), source.data(), source.size());
        }
        // Once SetClipboardData succeeds the system owns the handle, so it is freed here only on
        // failure. The two formats below follow the same rule.
        if (!SetClipboardData(format, copy)) {
            GlobalFree(copy);
        }
    } else if (format == CF_BITMAP) {
        const HBITMAP bitmap = RenderClipboardBitmap(objects.hClipboardData);
        if (bitmap && !SetClipboardData(CF_BITMAP, bitmap)) {
            DeleteObject(bitmap);
        }
    } else if (format == CF_METAFILEPICT) {
        const HGLOBAL picture = RenderClipboardMetafile(objects.hClipboardData);
        if (picture && !SetClipboardData(CF_METAFILEPICT, picture)) {
            FreeMetafilePicture(picture);
        }
    }
}

void RenderAllClipboardFormats() {
    // Tested before the clipboard is opened, so that holding nothing does not empty what another
    // program put there.
    if (clipboard.clipDataSize == 0) {
        return;
    }
    if (!OpenClipboard(app.hwndMain)) {
        return;
    }
    // Replaces the announcements with finished data. RenderClipboardFormat expects the clipboard
    // to be open already, which is why it is opened here once for all three.
    EmptyClipboard();
    RenderClipboardFormat(app.privateClipboardFormat);
    RenderClipboardFormat(CF_BITMAP);
    RenderClipboardFormat(CF_METAFILEPICT);
    CloseClipboard();
}

void ClearClipboardCommand() {
    if (!OpenClipboard(app.hwndMain)) {
        return;
    }
    EmptyClipboard();
    CloseClipboard();
    // Called directly, because after EmptyClipboard we own the clipboard ourselves and
    // ClipboardDestroyed would return without releasing anything.
    ReleaseClipData();
}

void ClipboardDestroyed() {
    // Posted also when we emptied the clipboard ourselves and own it still.
    if (app.hwndMain && GetClipboardOwner() == app.hwndMain) {
        return;
    }
    ReleaseClipData();
}

bool ClipboardHasPastable() {
    // Names just the formats PasteFromClipboard can take; metafiles and text are left out although
    // PasteCommand asks for them.
    return (app.privateClipboardFormat != 0 &&
            IsClipboardFormatAvailable(app.privateClipboardFormat)) ||
           IsClipboardFormatAvailable(CF_BITMAP);
}

void InstallClipboardCommands() {
    // The wrappers drop the window they are given, since the commands work on app.hwndMain.
    copyCommand = [](HWND) { CopyCommand(); };
    pasteCommand = [](HWND) { PasteCommand(); };
    clearClipboardCommand = [](HWND) { ClearClipboardCommand(); };
    clipboardHasPastable = ClipboardHasPastable;
    renderClipboardFormat = [](HWND, UINT format) { RenderClipboardFormat(format); };
    renderAllClipboardFormats = [](HWND) { RenderAllClipboardFormats(); };
    clipboardDestroyed = [](HWND) { ClipboardDestroyed(); };
}
