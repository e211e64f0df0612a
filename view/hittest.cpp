#include "view/hittest.h"

#include <algorithm>
#include <cstdint>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "model/units.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/system/memory.h"
#include "platform/windowing/window.h"
#include "render/draw_object.h"
#include "render/shape_renderer.h"
#include "state/app.h"
#include "view/view_transform.h"

SelectTiling lastSelectTiling;

namespace {

constexpr int kMaxTile = 400;

// kUnknown: no memory to read the bits into.
enum class Blankness { kBlank, kBlack, kUnknown };
// A block kept locked for reading bits back into, call after call: made
// when first needed or too small, so a failure counts that shape as blank
// and the next one asks again.
struct ReadBack {
    HGLOBAL h{};
    BYTE* p = nullptr;
    DWORD size = 0;
    ReadBack() = default;
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;
    ~ReadBack() { Release(); }
    void Release() {
        if (h) {
            GlobalUnlock(h);
            GlobalFree(h);
        }
        h = HGLOBAL();
        p = nullptr;
        size = 0;
    }
};
// With a block to reuse, the bits go into it instead of a block of their own.
Blankness ExamineBitmap(HBITMAP bitmap, ReadBack* reuse = nullptr);

// A rectangle of four floats in device units: top and bottom in order,
// right and bottom past the edge.
RECT UnitBox(const BYTE* r, std::uint32_t off) {
    const rec::FRect f = rec::GetRect(r, off);
    const double xs = metrics.xScale;
    const double ys = metrics.yScale;
    RECT b{TruncTo16(f.x1 * xs), TruncTo16(f.y1 * ys), TruncTo16(f.x2 * xs), TruncTo16(f.y2 * ys)};
    if (b.top > b.bottom) {
        std::swap(b.top, b.bottom);
    }
    ++b.right;
    ++b.bottom;
    return b;
}

bool Meets(const RECT& a, const RECT& b) {
    RECT common;
    return IntersectRect(&common, &a, &b) != 0;
}

bool IsShape(BYTE kind) {
    return kind >= OB_LINE && kind <= OB_CHORD;
}

// The device units a shape can draw on: its frame turned as the renderer
// turns it, grown by the pen. Not the stored bounds, which may fall a unit
// short of a turned shape (inches of float) or be stale in a file.
RECT DrawnBox(const BYTE* r) {
    const ShapeGeometry g = ComputeShapeGeometry(r, 0, 0);
    RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 4; ++i) {
        b.left = std::min<int>(b.left, g.rotatedFrame[i].x);
        b.top = std::min<int>(b.top, g.rotatedFrame[i].y);
        b.right = std::max<int>(b.right, g.rotatedFrame[i].x);
        b.bottom = std::max<int>(b.bottom, g.rotatedFrame[i].y);
    }
    const int grow = std::max<int>(rec::GetWord(r, rec::kPenWidth), 0) + 2;
    return RECT{b.left - grow, b.top - grow, b.right + grow, b.bottom + grow};
}

// A memory surface like the display with a w by h monochrome bitmap in it;
// empty when either cannot be made.
class Probe {
  public:
    Probe(int w, int h) {
        HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(ic);
        if (ic) {
            DeleteDC(ic);
        }
        if (dc_ && w > 0 && h > 0) {
            bitmap_ = CreateBitmap(w, h, 1, 1, nullptr);
        }
        if (bitmap_) {
            old_ = SelectObject(dc_, bitmap_);
        }
        w_ = w;
        h_ = h;
    }
    ~Probe() {
        if (bitmap_) {
            SelectObject(dc_, old_);
            DeleteObject(bitmap_);
        }
        if (dc_) {
            DeleteDC(dc_);
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool ok() const { return dc_ && bitmap_; }

    // Whether the record leaves a black pixel in the probe. A probe found
    // blank is all white already and needs no fresh fill.
    bool Draws(const BYTE* record, const RECT& clip, int originX, int originY) {
        if (!white_) {
            PatBlt(dc_, 0, 0, w_, h_, WHITENESS);
        }
        DrawObject(dc_, record, clip, 1, view.zoom, Clamp16(originX), Clamp16(originY),
                   static_cast<std::int16_t>(current.currentSheet), 0);
        const Blankness b = ExamineBitmap(bitmap_, &bits_);
        white_ = b == Blankness::kBlank;
        return b == Blankness::kBlack;
    }

    // Whether the record leaves a black pixel within part of the w by h
    // area the probe stands for. Only that part is drawn, into a raster of
    // its own size whose edges clip the drawing exactly where the part
    // ends; false when there is no raster for it.
    bool DrawsPart(const BYTE* record, const RECT& clip, int originX, int originY,
                   const RECT& part) {
        const int pw = part.right - part.left;
        const int ph = part.bottom - part.top;
        HBITMAP raster = dc_ && pw > 0 && ph > 0 ? CreateBitmap(pw, ph, 1, 1, nullptr) : HBITMAP();
        if (!raster) {
            return false;
        }
        const HGDIOBJ old = SelectObject(dc_, raster);
        PatBlt(dc_, 0, 0, pw, ph, WHITENESS);
        DrawObject(dc_, record, clip, 1, view.zoom, Clamp16(originX - part.left),
                   Clamp16(originY - part.top), static_cast<std::int16_t>(current.currentSheet), 0);
        const bool black = ExamineBitmap(raster, &bits_) == Blankness::kBlack;
        SelectObject(dc_, old);
        DeleteObject(raster);
        return black;
    }

    bool hasSurface() const { return dc_ != HDC(); }

  private:
    HDC dc_{};
    HBITMAP bitmap_{};
    HGDIOBJ old_{};
    ReadBack bits_;
    int w_ = 0;
    int h_ = 0;
    bool white_ = false;
};

// Calls f(offset, record) from the last record to the first until it
// returns true; a trailing length that disagrees ends the walk.
template <typename F>
void WalkFromTop(BYTE* p, DWORD size, F&& f) {
    const std::uint32_t limit = ObjectRecordLimit(size);
    std::uint32_t end = std::min(objects.objectBytesUsed, limit);
    while (end > 0) {
        const std::uint32_t o = PreviousRecordOffset(p, end);
        if (o == UINT32_MAX || NextRecordOffset(p, limit, o) != end) {
            return;
        }
        end = o;
        if (f(o, p + o)) {
            return;
        }
    }
}

}  // namespace

void NoteObjectHit(const BYTE* record) {
    DescribeObject(record, 0, 0, 0);
    TakeObjectAttributes(record);
}

std::uint32_t HitTestObjects(std::int16_t x, std::int16_t y, std::int16_t sheet) {
    const RECT pick{x - view.hitToleranceX, y - view.hitToleranceY, x + view.hitToleranceX,
                    y + view.hitToleranceY};
    const int w = pick.right - pick.left;
    const int h = pick.bottom - pick.top;
    Probe probe(w, h);

    LockedBlock block(objects.hObjects);
    if (block.data() == nullptr) {
        return 0;
    }
    std::uint32_t hit = 0;
    WalkFromTop(block.data(), block.size(), [&](std::uint32_t o, const BYTE* r) {
        if (!Meets(UnitBox(r, rec::kBounds), pick) || rec::GetWord(r, rec::kSheet) != sheet) {
            return false;
        }
        const BYTE kind = rec::GetByte(r, rec::kKind);
        bool found = false;
        if (kind == OB_TEXT || kind == OB_BITMAP) {
            // The whole box counts, wherever the characters or pixels are.
            found = true;
        } else if (IsShape(kind) && probe.ok() && !LeavesAreaWhite(r, pick)) {
            found = probe.Draws(r, pick, -pick.left, -pick.top);
        }
        if (found) {
            hit = o + 1;
            NoteObjectHit(r);
        }
        return found;
    });
    return hit;
}

void SelectInRectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                       std::int16_t sheet) {
    const HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const HWND oldCapture = GetCapture();
    if (app.hwndStatus) {
        SetCapture(app.hwndStatus);
    }

    RECT area{std::min(left, right), std::min(top, bottom), std::max(left, right),
              std::max(top, bottom)};
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    lastSelectTiling = SelectTiling{};

    // Two thirds of the free memory bound a tile of one bit per pixel.
    const DWORD budget = GlobalCompact(0) / 3 * 2;
    const int tw = std::min(w, kMaxTile);
    int th = 0;
    if (tw > 0) {
        const DWORD rows = budget / static_cast<DWORD>(tw) * 8;
        th = static_cast<int>(std::min<DWORD>({static_cast<DWORD>(h), rows, kMaxTile}));
        if (th == 0) {
            // Not eight rows' worth: as many single rows as there is room for.
            th = static_cast<int>(
                std::min<DWORD>(static_cast<DWORD>(h), budget * 8 / static_cast<DWORD>(tw)));
        }
    }

    if (tw > 0 && th > 0) {
        // Each shape is drawn only over the part of the tile its bounds
        // cover, into a raster of that size: no larger than the tile, and
        // the same pixels the whole tile would hold there.
        Probe tile(0, 0);
        LockedBlock block(objects.hObjects);
        // Every selected record met is described and gives its attributes
        // in turn; what that leaves is the last one met, with the font of
        // the last text met. So those two alone are taken, at the end.
        std::uint32_t lastSelected = UINT32_MAX;
        std::uint32_t lastText = UINT32_MAX;
        if (tile.hasSurface() && block.data() != nullptr) {
            lastSelectTiling.tileWidth = static_cast<std::int16_t>(tw);
            lastSelectTiling.tileHeight = static_cast<std::int16_t>(th);
            // First a small window about the start of each shape's outline,
            // drawn as the tile holding it would draw it there: most shapes
            // show black at once and are not drawn over whole tiles.
            WalkFromTop(block.data(), block.size(), [&](std::uint32_t, BYTE* r) {
                const BYTE kind = rec::GetByte(r, rec::kKind);
                if (!IsShape(kind) || rec::GetUWord(r, rec::kSelected) != 0 ||
                    rec::GetWord(r, rec::kSheet) != sheet ||
                    !Meets(UnitBox(r, rec::kFrame), area)) {
                    return false;
                }
                POINT points[kMaxShapePoints];
                if (RotatedShapePoints(r, ComputeShapeGeometry(r, 0, 0), points) == 0) {
                    return false;
                }
                const POINT p = points[0];
                if (p.x < area.left || p.x >= area.right || p.y < area.top || p.y >= area.bottom) {
                    return false;
                }
                const int tx = area.left + (p.x - area.left) / tw * tw;
                const int ty = area.top + (p.y - area.top) / th * th;
                const RECT tileRect{tx, ty, tx + tw, ty + th};
                const RECT window{p.x - 8, p.y - 8, p.x + 8, p.y + 8};
                const RECT box = DrawnBox(r);
                RECT inTile;
                RECT part;
                if (IntersectRect(&inTile, &box, &tileRect) == 0 ||
                    IntersectRect(&part, &inTile, &window) == 0) {
                    return false;
                }
                part.left = (part.left - tx) & ~7;
                part.right -= tx;
                part.top = (part.top - ty) & ~7;
                part.bottom -= ty;
                if (tile.DrawsPart(r, area, -tx, -ty, part)) {
                    rec::SetWord(r, rec::kSelected, std::uint16_t{1});
                }
                return false;
            });
            for (int ty = area.top; ty < area.bottom; ty += th) {
                for (int tx = area.left; tx < area.right; tx += tw) {
                    ++lastSelectTiling.tiles;
                    const RECT tileRect{tx, ty, tx + tw, ty + th};
                    WalkFromTop(block.data(), block.size(), [&](std::uint32_t o, BYTE* r) {
                        if (rec::GetUWord(r, rec::kSelected) == 0 &&
                            rec::GetWord(r, rec::kSheet) == sheet &&
                            Meets(UnitBox(r, rec::kFrame), area)) {
                            const BYTE kind = rec::GetByte(r, rec::kKind);
                            // What a shape cannot draw on in the tile is
                            // neither drawn nor examined.
                            RECT part;
                            const RECT box = IsShape(kind) ? DrawnBox(r) : RECT{};
                            const bool drawn =
                                IsShape(kind) && IntersectRect(&part, &box, &tileRect) != 0;
                            // Whole steps of eight keep the brushes'
                            // dither patterns where the tile has them.
                            part.left = (part.left - tx) & ~7;
                            part.right -= tx;
                            part.top = (part.top - ty) & ~7;
                            part.bottom -= ty;
                            const RECT seen{tx + part.left, ty + part.top, tx + part.right,
                                            ty + part.bottom};
                            if (kind == OB_TEXT || kind == OB_BITMAP ||
                                (drawn && !LeavesAreaWhite(r, seen) &&
                                 tile.DrawsPart(r, area, -tx, -ty, part))) {
                                rec::SetWord(r, rec::kSelected, std::uint16_t{1});
                            }
                        }
                        if (rec::GetUWord(r, rec::kSelected) != 0) {
                            lastSelected = o;
                            if (rec::GetByte(r, rec::kKind) == OB_TEXT) {
                                lastText = o;
                            }
                        }
                        return false;
                    });
                }
            }
            if (lastText != UINT32_MAX && lastText != lastSelected) {
                TakeObjectAttributes(block.data() + lastText);
            }
            if (lastSelected != UINT32_MAX) {
                const BYTE* r = block.data() + lastSelected;
                selection.selectionSheet = rec::GetWord(r, rec::kSheet);
                NoteObjectHit(r);
            }
        }
    }

    SetCursor(oldCursor);
    if (oldCapture) {
        SetCapture(oldCapture);
    } else {
        ReleaseCapture();
    }
}

namespace {

// Whether the bits read into buf (bytes long) hold a black pixel, the
// padding at the end of each row left out.
Blankness ScanBits(HBITMAP bitmap, const BITMAP& bm, long long bytes, BYTE* buf) {
    GetBitmapBits(bitmap, static_cast<LONG>(bytes), buf);
    const int pad = bm.bmWidthBytes * 8 - bm.bmBitsPixel * bm.bmWidth;
    const auto mask = [](int shift) {
        return static_cast<BYTE>(shift >= 8 ? 0 : (0xFF << std::max(shift, 0)) & 0xFF);
    };
    const BYTE lastMask = mask(pad);
    const BYTE beforeMask = pad > 8 ? mask(pad - 8) : BYTE{0xFF};
    const int rowBytes = bm.bmWidthBytes;
    const long long rows = bytes / rowBytes;
    BYTE acc = 0;
    const BYTE* row = buf;
    for (long long y = 0; y < rows; ++y, row += rowBytes) {
        for (int i = 0; i < rowBytes - 2; ++i) {
            acc |= static_cast<BYTE>(~row[i]);
        }
        if (rowBytes >= 2) {
            acc |= static_cast<BYTE>(~row[rowBytes - 2] & beforeMask);
        }
        acc |= static_cast<BYTE>(~row[rowBytes - 1] & lastMask);
    }
    return acc == 0 ? Blankness::kBlank : Blankness::kBlack;
}

Blankness ExamineBitmap(HBITMAP bitmap, ReadBack* reuse) {
    BITMAP bm;
    if (GetObject(bitmap, sizeof bm, &bm) == 0) {
        return Blankness::kUnknown;
    }
    const long long bytes = static_cast<long long>(bm.bmWidthBytes) * bm.bmHeight * bm.bmPlanes;
    if (bytes <= 0 || bm.bmWidthBytes <= 0 || bytes > 0x7FFFFFFF) {
        return Blankness::kUnknown;
    }
    if (reuse != nullptr) {
        if (reuse->size < static_cast<DWORD>(bytes)) {
            reuse->Release();
            const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes));
            if (!h) {
                return Blankness::kUnknown;
            }
            BYTE* p = GlobalLock(h);
            if (p == nullptr) {
                GlobalFree(h);
                return Blankness::kUnknown;
            }
            reuse->h = h;
            reuse->p = p;
            reuse->size = static_cast<DWORD>(bytes);
        }
        return ScanBits(bitmap, bm, bytes, reuse->p);
    }
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes));
    if (!h) {
        return Blankness::kUnknown;
    }
    Blankness result = Blankness::kUnknown;
    {
        LockedBlock bits(h);
        if (bits.data() != nullptr) {
            result = ScanBits(bitmap, bm, bytes, bits.data());
        }
    }
    GlobalFree(h);
    return result;
}

}  // namespace

bool BitmapIsBlank(HBITMAP bitmap) {
    return ExamineBitmap(bitmap) != Blankness::kBlack;
}
