// Metafile surfaces: recording, closing, playback and deletion. The core's
// setters and primitives append the records (Record()); this module owns the
// recordings and turns them back into calls.
//
// Only memory metafiles: CreateMetaFile refuses a file name. The program
// records only into memory, and no byte stream of the classic format is
// written; MetaFileToSvg (svg.cpp) is how a recording leaves the program.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"
#include "platform/drawing/internal/metafile_store.h"

namespace platform::detail {

namespace {

using Recording = std::vector<MetaRecord>;

// Keeps metafile recordings from creation to deletion and plays them back as drawing calls.
// CreateMetaFile ties a new list of records to a surface and files it under open; CloseMetaFile
// moves that list to closed under a new handle, and from then on it is const. PlayMetaFile looks
// up a closed list and passes its records, in order, to a Player, whose Finish must run last to
// give the surface back its earlier state. The open map owns its lists alone, while the surface's
// DcState holds a plain pointer into it; closed lists are shared, so a playback can outlast
// DeleteMetaFile.
struct MetaStore {
    std::map<std::uint32_t, std::unique_ptr<Recording>> open;          // by HDC
    std::map<std::uint32_t, std::shared_ptr<const Recording>> closed;  // by HMETAFILE
    // Counts up from 1 and is not wound back by DeleteMetaFile, so a stale handle does not come to
    // name the next metafile closed.
    std::uint32_t nextMetafile = 1;
};

MetaStore& Store() {
    static MetaStore store;
    return store;
}

}  // namespace

// Erasing by key does nothing when the key is absent. That matters in CloseMetaFile, which takes
// the entry out before it calls DeleteDC, so the records it has just moved are not freed here.
void ForgetMetafileDc(HDC hdc) {
    Store().open.erase(hdc.value);
}

// Returns a copy of the shared pointer, so the caller becomes a co-owner. A recording still open
// is not found here, as its key is in the other map.
std::shared_ptr<const std::vector<MetaRecord>> MetafileRecords(HMETAFILE metafile) {
    auto& closed = Store().closed;
    auto it = closed.find(metafile.value);
    return it == closed.end() ? nullptr : it->second;
}

// A recording that was deleted while a playback still holds it is no longer counted, although its
// memory lives until that playback ends.
std::size_t LiveMetafileRecordings() {
    return Store().open.size() + Store().closed.size();
}

namespace {

// Guards the args[i] reads below: a record with too few arguments is skipped whole, before its
// restore flag is set or a call is made.
bool Has(const MetaRecord& r, std::size_t count) {
    return r.args.size() >= count;
}

// Plays records onto one surface. What the records select is created here
// and deleted once replaced; at the end the surface gets back the objects
// and state it had, so playback is invisible to the caller's own restores.
class Player {
  public:
    // Copies the whole state, clip region included, before the first record plays. Finish restores
    // from this copy, so a Player must be made before anything is changed on the surface.
    explicit Player(HDC hdc) : hdc_(hdc) {
        if (const DcState* dc = FindDc(hdc)) {
            saved_ = *dc;
        }
    }

    // State records set a flag or fill a slot so that Finish knows what to put back; what was not
    // touched is left alone. Records must come in recorded order, because coordinates are logical
    // and each one is mapped by the mode, extents and origins in force at that moment.
    void Play(const MetaRecord& r) {
        switch (r.op) {
            case MetaOp::SelectPen:
                Select(pen_, &DcState::pen, PenOf(r));
                break;
            case MetaOp::SelectBrush:
                Select(brush_, &DcState::brush, BrushOf(r));
                break;
            case MetaOp::SelectFont:
                Select(font_, &DcState::font, FontOf(r));
                break;
            case MetaOp::SetBkMode:
                if (Has(r, 1)) {
                    bkMode_ = true;
                    SetBkMode(hdc_, r.args[0]);
                }
                break;
            // No argument check is needed for the two colours: they travel in the record's own
            // color field, which has a default.
            case MetaOp::SetBkColor:
                bkColor_ = true;
                SetBkColor(hdc_, r.color);
                break;
            case MetaOp::SetTextColor:
                textColor_ = true;
                SetTextColor(hdc_, r.color);
                break;
            case MetaOp::SetROP2:
                if (Has(r, 1)) {
                    rop2_ = true;
                    SetROP2(hdc_, r.args[0]);
                }
                break;
            case MetaOp::SetPolyFillMode:
                if (Has(r, 1)) {
                    polyFill_ = true;
                    SetPolyFillMode(hdc_, r.args[0]);
                }
                break;
            case MetaOp::SetMapMode:
                if (Has(r, 1)) {
                    mapping_ = true;
                    SetMapMode(hdc_, r.args[0]);
                }
                break;
            // The four share one flag with SetMapMode because Finish restores mode, extents and
            // origins together.
            case MetaOp::SetWindowExt:
            case MetaOp::SetWindowOrg:
            case MetaOp::SetViewportExt:
            case MetaOp::SetViewportOrg:
                if (Has(r, 2)) {
                    mapping_ = true;
                    PlayMapping(r.op, r.args[0], r.args[1]);
                }
                break;
            case MetaOp::SetMapperFlags:
                if (Has(r, 1)) {
                    mapperFlags_ = true;
                    SetMapperFlags(hdc_, static_cast<DWORD>(r.args[0]));
                }
                break;
            case MetaOp::SetTextAlign:
                if (Has(r, 1)) {
                    textAlign_ = true;
                    SetTextAlign(hdc_, static_cast<UINT>(r.args[0]));
                }
                break;
            case MetaOp::SetStretchBltMode:
                if (Has(r, 1)) {
                    stretchMode_ = true;
                    SetStretchBltMode(hdc_, r.args[0]);
                }
                break;
            // Narrows the clip the surface already has, so a playback draws nothing outside the
            // caller's own clip.
            case MetaOp::IntersectClipRect:
                if (Has(r, 4)) {
                    clip_ = true;
                    IntersectClipRect(hdc_, r.args[0], r.args[1], r.args[2], r.args[3]);
                }
                break;
            default:
                PlayPrimitive(r);
                break;
        }
    }

    // Puts the caller's objects back first, then each setting whose flag is set. The position
    // comes after the mapping because it is kept in logical units and belongs to the saved
    // mapping, not to the one the records left behind.
    void Finish() {
        Restore(pen_, BLACK_PEN);
        Restore(brush_, WHITE_BRUSH);
        Restore(font_, SYSTEM_FONT);
        if (bkMode_) {
            SetBkMode(hdc_, saved_.bkMode);
        }
        if (bkColor_) {
            SetBkColor(hdc_, saved_.bkColor);
        }
        if (textColor_) {
            SetTextColor(hdc_, saved_.textColor);
        }
        if (rop2_) {
            SetROP2(hdc_, saved_.rop2);
        }
        if (polyFill_) {
            SetPolyFillMode(hdc_, saved_.polyFillMode);
        }
        if (mapperFlags_) {
            SetMapperFlags(hdc_, saved_.mapperFlags);
        }
        if (textAlign_) {
            SetTextAlign(hdc_, saved_.textAlign);
        }
        if (stretchMode_) {
            SetStretchBltMode(hdc_, saved_.stretchMode);
        }
        if (clip_) {
            // No call widens a clip again, so the saved one is put back.
            if (DcState* dc = FindDc(hdc_)) {
                dc->clipped = saved_.clipped;
                dc->clip = saved_.clip;
            }
        }
        if (mapping_) {
            // Extents only take in the anisotropic mode; the saved mode comes
            // last so the saved extents are what it starts from.
            SetMapMode(hdc_, MM_ANISOTROPIC);
            SetWindowExt(hdc_, saved_.windowExt.x, saved_.windowExt.y);
            SetViewportExt(hdc_, saved_.viewportExt.x, saved_.viewportExt.y);
            SetWindowOrg(hdc_, saved_.windowOrg.x, saved_.windowOrg.y);
            SetViewportOrg(hdc_, saved_.viewportOrg.x, saved_.viewportOrg.y);
            SetMapMode(hdc_, saved_.mapMode);
        }
        if (position_) {
            MoveTo(hdc_, saved_.position.x, saved_.position.y);
        }
    }

  private:
    // One kind of selected object during playback. original is what the caller had selected and is
    // noted once, at the first successful selection; current is what the latest record selected.
    struct Slot {
        bool touched = false;
        HGDIOBJ original;
        HGDIOBJ current;
        bool owned = false;  // current was created by playback
    };
    // An object made for a record, and whether playback must delete it. Stock objects are passed
    // with owned false, so they are not deleted.
    struct Made {
        HGDIOBJ object;
        bool owned = false;
    };

    // An index of 0 or more names a stock object, and -1 means none. Testing for >= 0 matters
    // since 0 is itself a valid index, that of WHITE_BRUSH.
    static Made PenOf(const MetaRecord& r) {
        if (r.stockIndex >= 0) {
            return {GetStockObject(r.stockIndex), false};
        }
        return {CreatePenIndirect(&r.pen), true};
    }

    static Made BrushOf(const MetaRecord& r) {
        if (r.stockIndex >= 0) {
            return {GetStockObject(r.stockIndex), false};
        }
        // A hollow brush has no colour to rebuild, so it becomes the stock NULL_BRUSH, whatever
        // color holds.
        if (r.hollow) {
            return {GetStockObject(NULL_BRUSH), false};
        }
        return {CreateSolidBrush(r.color), true};
    }

    static Made FontOf(const MetaRecord& r) {
        if (r.stockIndex >= 0) {
            return {GetStockObject(r.stockIndex), false};
        }
        return {CreateFontIndirect(&r.font), true};
    }

    // Success is read off the surface, as a fresh surface may report its
    // default objects as none.
    void Select(Slot& slot, HGDIOBJ DcState::*field, Made made) {
        if (!made.object) {
            return;
        }
        // The new object is selected before the previous one is deleted, so no object is deleted
        // while the surface still draws with it. Take a surface with the caller's pen A and
        // records selecting B, then C: B stores A as original; C replaces B, and B is deleted;
        // Restore selects A again and deletes C.
        const HGDIOBJ old = SelectObject(hdc_, made.object);
        const DcState* dc = FindDc(hdc_);
        if (dc == nullptr || dc->*field != made.object) {
            // The selection did not take: the unused object is freed and the slot keeps describing
            // what is still selected.
            if (made.owned) {
                DeleteObject(made.object);
            }
            return;
        }
        if (!slot.touched) {
            slot.touched = true;
            slot.original = old;
        } else if (slot.owned && slot.current != made.object) {
            DeleteObject(slot.current);
        }
        slot.current = made.object;
        slot.owned = made.owned;
    }

    // None selected stands for the surface's default object.
    void Restore(Slot& slot, int defaultStock) {
        if (!slot.touched) {
            return;
        }
        // Reselecting comes before deleting for the same reason as in Select: current must be out
        // of the surface first.
        SelectObject(hdc_, slot.original ? slot.original : GetStockObject(defaultStock));
        if (slot.owned) {
            DeleteObject(slot.current);
        }
        // Clearing the slot makes a second Restore do nothing, so the same object is not deleted
        // twice.
        slot = Slot{};
    }

    void PlayMapping(MetaOp op, int x, int y) {
        switch (op) {
            case MetaOp::SetWindowExt:
                SetWindowExt(hdc_, x, y);
                break;
            case MetaOp::SetWindowOrg:
                SetWindowOrg(hdc_, x, y);
                break;
            case MetaOp::SetViewportExt:
                SetViewportExt(hdc_, x, y);
                break;
            // Play passes four operations here, so the one left is SetViewportOrg.
            default:
                SetViewportOrg(hdc_, x, y);
                break;
        }
    }

    void PlayPrimitive(const MetaRecord& r) {
        const std::vector<int>& a = r.args;
        // Polyline and Polygon take their count from the points themselves and do not use args.
        const int count = static_cast<int>(r.points.size());
        switch (r.op) {
            // MoveTo, LineTo and TextOut mark the position as changed; the other primitives leave
            // the flag as it is.
            case MetaOp::MoveTo:
                if (Has(r, 2)) {
                    position_ = true;
                    MoveTo(hdc_, a[0], a[1]);
                }
                break;
            case MetaOp::LineTo:
                if (Has(r, 2)) {
                    position_ = true;
                    LineTo(hdc_, a[0], a[1]);
                }
                break;
            case MetaOp::Polyline:
                Polyline(hdc_, r.points.data(), count);
                break;
            case MetaOp::Polygon:
                Polygon(hdc_, r.points.data(), count);
                break;
            case MetaOp::Rectangle:
                if (Has(r, 4)) {
                    Rectangle(hdc_, a[0], a[1], a[2], a[3]);
                }
                break;
            case MetaOp::RoundRect:
                if (Has(r, 6)) {
                    RoundRect(hdc_, a[0], a[1], a[2], a[3], a[4], a[5]);
                }
                break;
            case MetaOp::Ellipse:
                if (Has(r, 4)) {
                    Ellipse(hdc_, a[0], a[1], a[2], a[3]);
                }
                break;
            case MetaOp::Arc:
            case MetaOp::Pie:
            case MetaOp::Chord:
                if (Has(r, 8)) {
                    // The three functions take the same eight arguments, so a single call serves
                    // whichever is picked.
                    auto draw = r.op == MetaOp::Arc ? Arc : r.op == MetaOp::Pie ? Pie : Chord;
                    draw(hdc_, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
                }
                break;
            case MetaOp::SetPixel:
                if (Has(r, 2)) {
                    SetPixel(hdc_, a[0], a[1], r.color);
                }
                break;
            case MetaOp::FillRect:
                if (Has(r, 4)) {
                    PlayFillRect(r);
                }
                break;
            case MetaOp::PatBlt:
                if (Has(r, 4)) {
                    PatBlt(hdc_, a[0], a[1], a[2], a[3], r.rop);
                }
                break;
            case MetaOp::StretchBlt:
                if (Has(r, 8)) {
                    PlayStretchBlt(r);
                }
                break;
            case MetaOp::TextOut:
                if (Has(r, 2)) {
                    // With TA_UPDATECP the text moves the current position.
                    position_ = true;
                    TextOut(hdc_, a[0], a[1], r.text.data(), static_cast<int>(r.text.size()));
                }
                break;
            case MetaOp::DrawText:
                if (Has(r, 5)) {
                    // A local copy, because DrawText takes the rectangle by pointer and may write
                    // to it (DT_CALCRECT does), while the record is shared and const.
                    RECT rect{a[0], a[1], a[2], a[3]};
                    DrawText(hdc_, r.text.c_str(), static_cast<int>(r.text.size()), &rect,
                             static_cast<UINT>(a[4]));
                }
                break;
            // Ignores operations it does not know; the rest of the recording still plays.
            default:
                break;
        }
    }

    // The brush goes straight to FillRect without being selected, so it needs no slot and can be
    // deleted as soon as the call returns.
    void PlayFillRect(const MetaRecord& r) {
        const Made brush = BrushOf(r);
        if (!brush.object) {
            return;
        }
        const RECT rect{r.args[0], r.args[1], r.args[2], r.args[3]};
        FillRect(hdc_, &rect, brush.object);
        if (brush.owned) {
            DeleteObject(brush.object);
        }
    }

    // The recorded pixels go into a memory surface of their own, placed so
    // that the recorded source rectangle addresses them whether the record
    // kept the whole source or only the rectangle.
    void PlayStretchBlt(const MetaRecord& r) {
        const std::vector<int>& a = r.args;
        if (r.image.isNull()) {
            // An operation without a source (BLACKNESS, DSTINVERT, ...).
            StretchBlt(hdc_, a[0], a[1], a[2], a[3], HDC(), a[4], a[5], a[6], a[7], r.rop);
            return;
        }
        int sx = a[4];
        int sy = a[5];
        const int sw = a[6];
        const int sh = a[7];
        // A negative width or height means a mirrored source, which extends back from sx or sy.
        // The smaller edge is therefore the rectangle's true left or top: sx = 30 with sw = -10
        // covers 20 to 30, so left is 20.
        const int left = std::min(sx, sx + sw);
        const int top = std::min(sy, sy + sh);
        // Tells the two kinds of record apart: if the rectangle fits in the image at its recorded
        // place, the coordinates are used unchanged.
        const bool whole = left >= 0 && top >= 0 && left + std::abs(sw) <= r.image.width() &&
                           top + std::abs(sh) <= r.image.height();
        if (!whole) {
            // The image holds just the rectangle, so its corner moves to 0 while the sign of the
            // width is kept. With sx = 30, sw = -10 and an image 10 wide, left is 20 and 20 + 10
            // exceeds 10, so sx becomes 10 and the source runs back from 10 to 0.
            sx -= left;
            sy -= top;
        }
        const int w = r.image.width();
        const int h = r.image.height();
        HBITMAP bitmap;
        // The kind of bitmap has to match the recording, since a monochrome source is treated
        // differently from a colour one in a transfer. The colour bitmap is made compatible with
        // the screen, because a new memory surface starts out with a monochrome bitmap.
        if (r.imageMono) {
            bitmap = CreateBitmap(w, h, 1, 1, nullptr);
        } else {
            HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
            bitmap = CreateCompatibleBitmap(screen, w, h);
            DeleteDC(screen);
        }
        HDC source = CreateCompatibleDC(nullptr);
        GdiObject* object = FindGdiObject(bitmap);
        if (object != nullptr && source) {
            // Replaces the new bitmap's pixels directly. The conversion brings images kept in
            // another format, such as grey ones, to 32 bits.
            object->image = r.image.convertToFormat(QImage::Format_RGB32);
            const HGDIOBJ old = SelectObject(source, bitmap);
            StretchBlt(hdc_, a[0], a[1], a[2], a[3], source, sx, sy, sw, sh, r.rop);
            // Takes the bitmap out of the surface before both are deleted below.
            SelectObject(source, old);
        }
        DeleteDC(source);
        DeleteObject(bitmap);
    }

    HDC hdc_;
    DcState saved_;
    Slot pen_;
    Slot brush_;
    Slot font_;
    bool bkMode_ = false;
    bool bkColor_ = false;
    bool textColor_ = false;
    bool rop2_ = false;
    bool polyFill_ = false;
    bool mapping_ = false;
    bool mapperFlags_ = false;
    bool textAlign_ = false;
    bool stretchMode_ = false;
    bool clip_ = false;
    bool position_ = false;
};

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

HDC CreateMetaFile(const char* fileName) {
    if (fileName != nullptr) {
        return nullptr;  // memory metafiles only (see the top of this file)
    }
    auto recording = std::make_unique<Recording>();
    DcState dc;
    dc.kind = DcKind::Metafile;
    // A plain pointer to the list itself. Moving the unique_ptr into the store later does not move
    // the list, so the pointer stays valid as long as the open entry exists.
    dc.recording = recording.get();
    dc.pen = GetStockObject(BLACK_PEN);
    dc.brush = GetStockObject(WHITE_BRUSH);
    dc.font = GetStockObject(SYSTEM_FONT);
    const HDC hdc = AddDc(std::move(dc));
    // If no surface could be added, the recording is freed on return and an empty handle goes back
    // to the caller.
    if (hdc) {
        Store().open[hdc.value] = std::move(recording);
    }
    return hdc;
}

// Ends the recording and uses up the surface: hdc is deleted here, and the caller keeps the
// metafile handle instead. A surface of another kind, or one already closed, gives an empty handle
// and changes nothing.
HMETAFILE CloseMetaFile(HDC hdc) {
    DcState* dc = FindDc(hdc);
    MetaStore& store = Store();
    auto it = store.open.find(hdc.value);
    if (dc == nullptr || dc->kind != DcKind::Metafile || it == store.open.end()) {
        return nullptr;
    }
    // Ownership leaves the open map before DeleteDC runs, which would otherwise free the records
    // along with the surface. The surface's pointer is cleared for the same reason: it no longer
    // has a recording.
    std::shared_ptr<const Recording> records(std::move(it->second));
    store.open.erase(it);
    dc->recording = nullptr;
    DeleteDC(hdc);
    const HMETAFILE metafile(store.nextMetafile++);
    store.closed[metafile.value] = std::move(records);
    return metafile;
}

BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile) {
    // Held for the whole playback: the records stay even if a call deletes
    // the metafile.
    const std::shared_ptr<const Recording> records = MetafileRecords(metafile);
    // Both handles are checked before a Player is made, since without a surface it would have no
    // state to save. An empty recording is not null and plays successfully.
    if (!records || FindDc(hdc) == nullptr) {
        return FALSE;
    }
    Player player(hdc);
    for (const MetaRecord& r : *records) {
        player.Play(r);
    }
    player.Finish();
    // Tells that the playback ran, not that each call succeeded: results of the single drawing
    // calls are not collected, and incomplete records are skipped silently.
    return TRUE;
}

// Drops the store's share; the records are freed at once unless a playback or another holder still
// has one. An unknown handle, or a second deletion, returns FALSE.
BOOL DeleteMetaFile(HMETAFILE metafile) {
    return Store().closed.erase(metafile.value) > 0 ? TRUE : FALSE;
}
