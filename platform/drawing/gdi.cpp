// Drawing objects, device contexts, the mapping and the drawing state.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/font_internal.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"
#include "platform/drawing/internal/metafile_store.h"
#include "platform/drawing/internal/raster_internal.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/window.h"

namespace platform::detail {

namespace {

// Stock objects live at their index + 1, system-colour brushes at 0x100 +
// colour index, the memory surfaces' 1 by 1 bitmap at 0x200; everything
// created later counts up from 0x1000, so a handle is never reused.
constexpr std::uint32_t kSysColorBase = 0x100;
constexpr std::uint32_t kDefaultBitmap = 0x200;
constexpr std::uint32_t kFirstDynamic = 0x1000;

// Two separate tables, one for objects and one for surfaces. Code elsewhere keeps raw pointers
// into them, which works because a std::map leaves its nodes in place when others are added or
// erased.
struct GdiState {
    std::map<std::uint32_t, GdiObject> objects;
    std::map<std::uint32_t, DcState> dcs;
    std::uint32_t nextObject = kFirstDynamic;
    // Surfaces count up from 1 in a table of their own, so an HDC and an object handle may hold
    // the same number without meaning the same thing.
    std::uint32_t nextDc = 1;
    int screenDpi = 0;  // 0: ask the screen
    PrinterFactory printers;
};

// Takes the state as a parameter instead of calling G(), because it runs while G() is still
// initialising its static; going through G() here would re-enter that initialisation.
void MakeStock(GdiState& g) {
    // Marks the object as stock, which makes DeleteObject leave it alone. Index -1 is for shared
    // objects that have no GetStockObject index, namely the system-colour brushes and the 1 by 1
    // bitmap.
    auto add = [&](std::uint32_t handle, GdiObject o, int index) {
        o.stock = true;
        o.stockIndex = index;
        g.objects[handle] = std::move(o);
    };
    auto brush = [&](int index, COLORREF c, bool hollow) {
        GdiObject o;
        o.kind = GdiKind::Brush;
        o.color = c;
        o.hollow = hollow;
        add(static_cast<std::uint32_t>(index) + 1, std::move(o), index);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), false);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), false);
    brush(GRAY_BRUSH, RGB(128, 128, 128), false);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), false);
    brush(BLACK_BRUSH, RGB(0, 0, 0), false);
    // The colour is irrelevant here: hollow makes SolidBrushColor answer false, and it travels
    // with the brush into metafile records.
    brush(NULL_BRUSH, 0, true);
    auto pen = [&](int index, UINT style, COLORREF c) {
        GdiObject o;
        o.kind = GdiKind::Pen;
        o.pen.lopnStyle = style;
        o.pen.lopnWidth = POINT{0, 0};
        o.pen.lopnColor = c;
        add(static_cast<std::uint32_t>(index) + 1, std::move(o), index);
    };
    pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
    pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
    pen(NULL_PEN, PS_NULL, RGB(0, 0, 0));
    // The font description comes from StockFontLogFont; only these two stock fonts exist, so
    // GetStockObject returns a null handle for the other font indices.
    for (int index : {ANSI_VAR_FONT, SYSTEM_FONT}) {
        GdiObject o;
        o.kind = GdiKind::Font;
        StockFontLogFont(index, &o.font);
        add(static_cast<std::uint32_t>(index) + 1, std::move(o), index);
    }
    const std::pair<int, COLORREF> sys[] = {{COLOR_WINDOW, RGB(255, 255, 255)},
                                            {COLOR_APPWORKSPACE, RGB(128, 128, 128)},
                                            {COLOR_BTNFACE, RGB(192, 192, 192)}};
    for (const auto& [index, c] : sys) {
        GdiObject o;
        o.kind = GdiKind::Brush;
        o.color = c;
        add(kSysColorBase + static_cast<std::uint32_t>(index), std::move(o), -1);
    }
    GdiObject bitmap;
    bitmap.kind = GdiKind::Bitmap;
    bitmap.image = QImage(1, 1, QImage::Format_RGB32);
    bitmap.image.fill(0xFF000000u);
    // With this flag a new memory surface counts as monochrome until another bitmap is selected,
    // although the pixels are stored as 32 bits like the rest.
    bitmap.mono = true;
    add(kDefaultBitmap, std::move(bitmap), -1);
}

// Never destroyed, so surfaces released late in the process still find it.
GdiState& G() {
    static GdiState* g = [] {
        auto* s = new GdiState;
        MakeStock(*s);
        return s;
    }();
    return *g;
}

// A positive override wins, then the primary screen's logical resolution, rounded to a whole
// number; without a screen the answer is 96. Nothing is cached, so a later change of the override
// shows in the next call.
int ScreenDpi() {
    if (G().screenDpi > 0) {
        return G().screenDpi;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

// A surface with the initial state of every surface.
DcState NewDc(DcKind kind) {
    DcState dc;
    dc.kind = kind;
    dc.dpiX = dc.dpiY = ScreenDpi();
    return dc;
}

// Compares without regard to case. A null first name matches nothing; the second must not be null.
bool SameDriver(const char* a, const char* b) {
    if (a == nullptr) {
        return false;
    }
    for (; *a != 0 && *b != 0; ++a, ++b) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // may hold.
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop stops at the shorter name, so both must have ended: "DISP" against "DISPLAY" stops
    // with an L left over and does not match.
    return *a == 0 && *b == 0;
}

// Puts x in the low word and y in the high word, keeping only 16 bits of each: (-1, 2) becomes
// 0x0002FFFF, and an x of 70000 comes back as 4464.
DWORD Pack(POINT p) {
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// Mapped values can exceed 32 bits with large extents; they stick at the limit instead of wrapping
// to the other side.
int Clamp32(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Computes (v - fromOrg) * toExt / fromExt + toOrg. With v 7, origin 0, extents 3 to 2 and target
// origin 10, 14 / 3 gives 4 and the result is 14; for v -7 the quotient is -4 and the result 6.
// For 32-bit inputs the difference stays below 2^32 and the product below 2^63, so 64 bits are
// enough.
std::int64_t MapAxis(std::int64_t v, std::int64_t fromOrg, std::int64_t fromExt, std::int64_t toExt,
                     std::int64_t toOrg) {
    // Without this a zero source extent would be a division by zero; the whole axis collapses onto
    // the target origin instead.
    if (fromExt == 0) {
        return toOrg;
    }
    // This is the path for MM_TEXT, where both extents are passed as 1, and for equal extents in
    // the anisotropic mode.
    if (fromExt == toExt) {
        return v - fromOrg + toOrg;  // the same as below, without a division
    }
    return ExtentDivisor(fromExt).Divide((v - fromOrg) * toExt) + toOrg;  // toward zero
}

bool Anisotropic(const DcState& dc) {
    return dc.mapMode == MM_ANISOTROPIC;
}

// Fills in the operation and its integer arguments only. Callers that record a pen, font or colour
// set those fields on the result afterwards.
MetaRecord Rec(MetaOp op, std::vector<int> args = {}) {
    MetaRecord r;
    r.op = op;
    r.args = std::move(args);
    return r;
}

}  // namespace

// ---- Tables ----------------------------------------------------------------

namespace {

// The last handle looked up in each table: drawing asks for the same
// surface and objects over and over. Map nodes stay put until erased.
struct LookupCache {
    // A null pointer marks an entry as empty, whatever its handle says. Whoever erases from a
    // table must clear the matching pointer, as DeleteObject, DeleteDC and ReleaseWindowDC do;
    // otherwise the next lookup of that handle returns freed memory.
    std::uint32_t object = 0;
    GdiObject* objectAt = nullptr;
    std::uint32_t dc = 0;
    DcState* dcAt = nullptr;
};
LookupCache lookups;

}  // namespace

// Tries the last dynamic object, then the stock slots, then the map. The result is null for an
// unknown handle, and otherwise points at the stored object itself, valid until that object is
// deleted. Misses are not remembered.
GdiObject* FindGdiObject(HGDIOBJ object) {
    if (lookups.objectAt != nullptr && lookups.object == object.value) {
        return lookups.objectAt;
    }
    // Every record selects a stock brush between its pens: those are kept
    // apart, as they are never erased.
    static GdiObject* stock[SYSTEM_FONT + 2] = {};
    // Stock handles are index + 1, so the largest is SYSTEM_FONT + 1 and the array needs
    // SYSTEM_FONT + 2 slots. Slot 0 belongs to the null handle and stays empty.
    const bool isStock = object.value < std::size(stock);
    if (isStock && stock[object.value] != nullptr) {
        return stock[object.value];
    }
    auto& objs = G().objects;
    auto it = objs.find(object.value);
    if (it == objs.end()) {
        return nullptr;
    }
    if (isStock) {
        stock[object.value] = &it->second;
        return &it->second;
    }
    lookups.object = object.value;
    lookups.objectAt = &it->second;
    return &it->second;
}

// Takes over the object and returns its new handle. The stock marks are reset so that a copy of a
// stock object becomes an ordinary one that can be deleted.
HGDIOBJ AddGdiObject(GdiObject object) {
    GdiState& g = G();
    const std::uint32_t h = g.nextObject++;
    object.stock = false;
    object.stockIndex = -1;
    g.objects[h] = std::move(object);
    return HGDIOBJ(h);
}

// The returned pointer refers to the live state, so changes through it take effect at once. It is
// valid until the surface is erased; code that may trigger that must copy what it needs first.
DcState* FindDc(HDC hdc) {
    if (lookups.dcAt != nullptr && lookups.dc == hdc.value) {
        return lookups.dcAt;
    }
    auto& dcs = G().dcs;
    auto it = dcs.find(hdc.value);
    if (it == dcs.end()) {
        return nullptr;
    }
    lookups.dc = hdc.value;
    lookups.dcAt = &it->second;
    return &it->second;
}

// Stores the state under a new handle, with the black pen, white brush and system font wherever
// the caller chose nothing.
HDC AddDc(DcState dc) {
    GdiState& g = G();
    if (!dc.pen) {
        dc.pen = GetStockObject(BLACK_PEN);
    }
    if (!dc.brush) {
        dc.brush = GetStockObject(WHITE_BRUSH);
    }
    if (!dc.font) {
        dc.font = GetStockObject(SYSTEM_FONT);
    }
    const HDC h(g.nextDc++);
    g.dcs[h.value] = std::move(dc);
    return h;
}

// ---- Surfaces --------------------------------------------------------------

void SetPrinterFactory(PrinterFactory factory) {
    // Replaces the previous factory. While none is set, CreateDC can only serve the DISPLAY
    // driver.
    G().printers = std::move(factory);
}

HDC CreateWindowDC(HWND hwnd, const QRegion* clip) {
    DcState dc = NewDc(DcKind::Window);
    dc.hwnd = hwnd;
    // A null clip and an empty one differ: null leaves the whole window drawable, while an empty
    // region sets the flag and lets nothing through in DrawableRegion.
    dc.clipped = clip != nullptr;
    if (clip != nullptr) {
        dc.clip = *clip;
    }
    return AddDc(std::move(dc));
}

void ReleaseWindowDC(HDC hdc) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || dc->kind != DcKind::Window) {
        return;
    }
    // The window and the changed area are copied out because the erase below destroys the state
    // that dc points to.
    const HWND hwnd = dc->hwnd;
    const QRect changed = dc->changed;
    // FindDc has just cached this very surface, so the entry has to go before the node does.
    lookups.dcAt = nullptr;
    G().dcs.erase(hdc.value);
    // One update for everything drawn, not one per primitive: Qt copies
    // only that part of the backing image to the screen.
    if (!changed.isEmpty()) {
        Present(hwnd, changed);
    }
}

// Finds the pixels behind a surface, which belong to the window, the selected bitmap or the
// printer page and not to the surface. Info and metafile surfaces have none and give null. A
// conversion replaces the owner's image in place, so a grey bitmap requested without keepGrey
// stays 32-bit from then on.
QImage* SurfaceImage(DcState& dc, bool keepGrey) {
    QImage* img = nullptr;
    switch (dc.kind) {
        case DcKind::Window:
            img = dc.hwnd ? BackingImage(dc.hwnd) : nullptr;
            break;
        case DcKind::Memory: {
            GdiObject* o = FindGdiObject(dc.bitmap);
            // The kind is checked again because the handle is only a number; a surface without a
            // valid bitmap simply has no pixels.
            img = (o != nullptr && o->kind == GdiKind::Bitmap) ? &o->image : nullptr;
            break;
        }
        case DcKind::Printer:
            img = dc.printer ? dc.printer->Page() : nullptr;
            break;
        case DcKind::Info:
        case DcKind::Metafile:
            break;
    }
    if (img == nullptr || img->isNull()) {
        return nullptr;
    }
    // Every pixel routine works on 32-bit pixels, the grey-aware ones on
    // grey ones too.
    if (img->format() != QImage::Format_RGB32 &&
        !(keepGrey && img->format() == QImage::Format_Grayscale8)) {
        *img = RepackPixels(*img, QImage::Format_RGB32);
        if (img->isNull()) {
            return nullptr;
        }
    }
    return img;
}

// Copies an image into another format. Between 32-bit and 8-bit grey the work is done by hand, so
// a grey value survives the trip in both directions unchanged; other pairs go through Qt.
QImage RepackPixels(const QImage& image, QImage::Format format) {
    const bool toGrey =
        image.format() == QImage::Format_RGB32 && format == QImage::Format_Grayscale8;
    const bool fromGrey =
        image.format() == QImage::Format_Grayscale8 && format == QImage::Format_RGB32;
    if (!toGrey && !fromGrey) {
        // With equal formats the returned QImage shares its pixels with the source until one of
        // them is written to.
        return image.format() == format ? image : image.convertToFormat(format);
    }
    // By hand: Qt's grey conversions weigh the channels in its own way.
    QImage out(image.size(), format);
    if (out.isNull()) {
        return out;
    }
    // A newly constructed image does not inherit the source's resolution, so it is carried over
    // explicitly.
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    for (int y = 0; y < image.height(); ++y) {
        if (fromGrey) {
            const uchar* in = image.constScanLine(y);
            auto* px = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The multiplication copies the grey byte into all three channels: 0x80 becomes
                // 0x808080.
                px[x] = kOpaque | (in[x] * 0x010101u);
            }
        } else {
            const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            uchar* px = out.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                // Keeps the lowest byte, which is blue in this format. For a grey pixel all
                // channels are equal, so 0x808080 gives back 0x80; a coloured pixel such as
                // 0x112233 gives 0x33.
                px[x] = static_cast<uchar>(in[x]);
            }
        }
    }
    return out;
}

// The answer comes from the printer or from the selected bitmap's flag, not from the pixel format,
// since a monochrome bitmap may be held in 32 bits.
bool SurfaceIsMono(const DcState& dc) {
    if (dc.kind == DcKind::Printer) {
        return dc.printer != nullptr && dc.printer->Monochrome();
    }
    if (dc.kind != DcKind::Memory) {
        return false;
    }
    const GdiObject* o = FindGdiObject(dc.bitmap);
    return o != nullptr && o->kind == GdiKind::Bitmap && o->mono;
}

// The region is in device pixels: the whole image, cut down by the clip if there is one, and empty
// if the surface has no pixels. It asks for the image with keepGrey so that a mere question about
// the area does not convert a grey bitmap.
QRegion DrawableRegion(DcState& dc) {
    QImage* img = SurfaceImage(dc, true);
    if (img == nullptr) {
        return QRegion();
    }
    QRegion r(img->rect());
    return dc.clipped ? r.intersected(dc.clip) : r;
}

// Grows one bounding rectangle per window surface; ReleaseWindowDC hands it to Present. Other
// kinds have no screen to update, so the call does nothing for them.
void SurfaceChanged(DcState& dc, const QRect& deviceArea) {
    if (dc.kind == DcKind::Window && dc.hwnd) {
        dc.changed |= deviceArea;
    }
}

// ---- Mapping ---------------------------------------------------------------

QPoint ToDevice(const DcState& dc, int x, int y) {
    // MM_TEXT keeps the origins with extents of 1.
    const bool a = Anisotropic(dc);
    // Window values are the source and viewport values the target. With window extent 100,
    // viewport extent 200 and viewport origin 10, x 25 becomes 25 * 200 / 100 + 10 = 60.
    return QPoint(Clamp32(MapAxis(x, dc.windowOrg.x, a ? dc.windowExt.x : 1,
                                  a ? dc.viewportExt.x : 1, dc.viewportOrg.x)),
                  Clamp32(MapAxis(y, dc.windowOrg.y, a ? dc.windowExt.y : 1,
                                  a ? dc.viewportExt.y : 1, dc.viewportOrg.y)));
}

// The same formula with the two sides exchanged, so the 60 of that example returns to 25.
// Truncation makes it inexact in general: 61 also gives 25, from 51 * 100 / 200.
QPoint ToLogical(const DcState& dc, int x, int y) {
    const bool a = Anisotropic(dc);
    return QPoint(Clamp32(MapAxis(x, dc.viewportOrg.x, a ? dc.viewportExt.x : 1,
                                  a ? dc.windowExt.x : 1, dc.windowOrg.x)),
                  Clamp32(MapAxis(y, dc.viewportOrg.y, a ? dc.viewportExt.y : 1,
                                  a ? dc.windowExt.y : 1, dc.windowOrg.y)));
}

// Scales by the horizontal extents only. Mirrored axes make the quotient negative, hence the sign
// change, and the result is at least 1, so a width of 0 or one scaled down to nothing still draws
// one pixel.
int DeviceWidth(const DcState& dc, int logicalWidth) {
    std::int64_t w = logicalWidth;
    if (Anisotropic(dc) && dc.windowExt.x != 0) {
        w = w * dc.viewportExt.x / dc.windowExt.x;
    }
    w = w < 0 ? -w : w;
    return static_cast<int>(std::clamp<std::int64_t>(w, 1, std::numeric_limits<int>::max()));
}

// ---- Objects ---------------------------------------------------------------

bool SolidBrushColor(HBRUSH brush, QColor* color) {
    // False means there is nothing to fill with: an unknown handle, another kind of object or a
    // hollow brush. The colour is then left untouched, and a null pointer just asks the question.
    const GdiObject* o = FindGdiObject(brush);
    if (o == nullptr || o->kind != GdiKind::Brush || o->hollow) {
        return false;
    }
    if (color != nullptr) {
        *color = QColor(GetRValue(o->color), GetGValue(o->color), GetBValue(o->color));
    }
    return true;
}

bool BitmapImage(HBITMAP bitmap, QImage* out) {
    const GdiObject* o = FindGdiObject(bitmap);
    if (o == nullptr || o->kind != GdiKind::Bitmap) {
        return false;
    }
    if (out != nullptr) {
        // Callers expect 32 bits; grey ones convert exactly.
        *out = RepackPixels(o->image, QImage::Format_RGB32);
    }
    return true;
}

// The result says whether the surface is a metafile, not whether the record was kept: without an
// open recording the record is dropped and the answer is still true.
bool Record(DcState& dc, MetaRecord record) {
    if (dc.kind != DcKind::Metafile) {
        return false;
    }
    if (dc.recording != nullptr) {
        dc.recording->push_back(std::move(record));
    }
    return true;
}

// Stores the brush by value, so the record stays usable after the brush is deleted. A handle that
// is no brush is recorded as hollow and therefore paints nothing.
MetaRecord BrushRecord(MetaOp op, HBRUSH brush) {
    MetaRecord r;
    r.op = op;
    if (const GdiObject* o = FindGdiObject(brush); o != nullptr && o->kind == GdiKind::Brush) {
        r.stockIndex = o->stockIndex;
        r.color = o->color;
        r.hollow = o->hollow;
    } else {
        r.hollow = true;
    }
    return r;
}

// DeleteObject does not refuse a pen that is still selected, so the handle kept in the surface may
// have gone stale; the black stock pen then takes its place.
const GdiObject* CurrentPen(const DcState& dc) {
    const GdiObject* o = FindGdiObject(dc.pen);
    if (o == nullptr || o->kind != GdiKind::Pen) {
        o = FindGdiObject(GetStockObject(BLACK_PEN));
    }
    return o;
}

// The same fallback as for pens, here to the white stock brush.
const GdiObject* CurrentBrush(const DcState& dc) {
    const GdiObject* o = FindGdiObject(dc.brush);
    if (o == nullptr || o->kind != GdiKind::Brush) {
        o = FindGdiObject(GetStockObject(WHITE_BRUSH));
    }
    return o;
}

}  // namespace platform::detail

using namespace platform::detail;

// ---- Surfaces --------------------------------------------------------------

HDC GetDC(HWND hwnd) {
    // A window without a backing image has nothing to draw on, so no surface is handed out for it.
    if (BackingImage(hwnd) == nullptr) {
        return nullptr;
    }
    return CreateWindowDC(hwnd, nullptr);
}

// The window argument is ignored, as the surface remembers its own window. Surfaces of other kinds
// are refused with 0 and must go through DeleteDC.
int ReleaseDC(HWND, HDC hdc) {
    const DcState* dc = FindDc(hdc);
    if (dc == nullptr || dc->kind != DcKind::Window) {
        return 0;
    }
    ReleaseWindowDC(hdc);
    return 1;
}

HDC CreateDC(const char* driver, const char* device, const char* port, const void* init) {
    // For the display this yields an information surface, which answers questions about the screen
    // but has no pixels.
    if (SameDriver(driver, "DISPLAY")) {
        return CreateIC(driver, device, port, init);
    }
    GdiState& g = G();
    if (!g.printers || driver == nullptr) {
        return nullptr;
    }
    std::shared_ptr<PrinterSurface> printer =
        g.printers(driver, device ? device : "", port ? port : "");
    // The factory may decline the driver or device; nothing has been stored yet, so there is
    // nothing to undo.
    if (!printer) {
        return nullptr;
    }
    DcState dc = NewDc(DcKind::Printer);
    const int dx = printer->DeviceCaps(LOGPIXELSX);
    const int dy = printer->DeviceCaps(LOGPIXELSY);
    // A printer that reports no horizontal resolution counts as 96 dpi, and a missing vertical one
    // is taken from the horizontal: 300 and 0 give 300 by 300.
    dc.dpiX = dx > 0 ? dx : 96;
    dc.dpiY = dy > 0 ? dy : dc.dpiX;
    // Copied, not moved, because the local pointer is still needed for Attached after the state
    // has been moved into the table.
    dc.printer = printer;
    const HDC h = AddDc(std::move(dc));
    // Comes last because the printer surface is told its handle, which exists only once AddDc has
    // stored the state.
    printer->Attached(h);
    return h;
}

HDC CreateIC(const char* driver, const char*, const char*, const void*) {
    if (!SameDriver(driver, "DISPLAY")) {
        return nullptr;
    }
    return AddDc(NewDc(DcKind::Info));
}

// A null handle means a surface like the screen, while a handle that is given but unknown is an
// error. Only the resolution and the monochrome setting are taken over, not the selected objects,
// the mapping or the colours.
HDC CreateCompatibleDC(HDC hdc) {
    DcState dc = NewDc(DcKind::Memory);
    if (hdc) {
        const DcState* like = FindDc(hdc);
        if (like == nullptr) {
            return nullptr;
        }
        dc.dpiX = like->dpiX;
        dc.dpiY = like->dpiY;
        dc.monoDisplay = like->monoDisplay;
    }
    // Set directly, without marking the bitmap as selected, since all new memory surfaces share
    // it.
    dc.bitmap = HBITMAP(kDefaultBitmap);
    return AddDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || dc->kind == DcKind::Window) {
        return FALSE;  // window surfaces go back through ReleaseDC
    }
    // Releases the bitmap so that it can be selected elsewhere or deleted; the bitmap itself lives
    // on, as the surface never owned it.
    if (GdiObject* b = FindGdiObject(dc->bitmap); b != nullptr && b->selectedInto == hdc) {
        b->selectedInto = HDC();
    }
    if (dc->kind == DcKind::Metafile) {
        ForgetMetafileDc(hdc);  // a recording never closed goes with its surface
    }
    // Must precede the erase, and follow the lookups above, which fill the cache again.
    lookups.dcAt = nullptr;
    G().dcs.erase(hdc.value);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    // A printer answers every index itself; the values below describe the screen.
    if (dc->kind == DcKind::Printer) {
        return dc->printer ? dc->printer->DeviceCaps(index) : 0;
    }
    // Window and information surfaces follow the current screen resolution, including a later
    // override, while memory and metafile surfaces keep the value they got at creation.
    const bool windowOrInfo = dc->kind == DcKind::Window || dc->kind == DcKind::Info;
    switch (index) {
        case LOGPIXELSX:
            return windowOrInfo ? ScreenDpi() : dc->dpiX;
        case LOGPIXELSY:
            return windowOrInfo ? ScreenDpi() : dc->dpiY;
        case HORZRES:
            return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return GetSystemMetrics(SM_CYSCREEN);
        case BITSPIXEL:
            return dc->monoDisplay ? 1 : 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return dc->monoDisplay ? 2 : -1;
        default:
            return 0;
    }
}

int Escape(HDC hdc, int escape, int inCount, const void* in, void* out) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || dc->kind != DcKind::Printer || !dc->printer) {
        return 0;
    }
    // The driver may run the program's loop, which may delete the surface.
    const std::shared_ptr<PrinterSurface> printer = dc->printer;
    return printer->Escape(escape, inCount, in, out);
}

// Hands out the stored field itself, so a caller can set it and later restore it. Zero or a
// negative value returns the decision to the screen.
int& platform::detail::ScreenDpiOverride() {
    return G().screenDpi;
}

// ---- Mapping ---------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) {
        return 0;
    }
    const int old = dc->mapMode;
    dc->mapMode = mode;
    // Resets the extents so that a later switch to MM_ANISOTROPIC starts at 1 to 1 instead of with
    // old values. The origins are kept.
    if (mode == MM_TEXT) {
        dc->windowExt = POINT{1, 1};
        dc->viewportExt = POINT{1, 1};
    }
    // Record checks the kind as well; testing here first avoids building a record, with its
    // argument vector, for surfaces that would discard it.
    if (dc->kind == DcKind::Metafile) {
        Record(*dc, Rec(MetaOp::SetMapMode, {mode}));
    }
    return old;
}

int GetMapMode(HDC hdc) {
    const DcState* dc = FindDc(hdc);
    return dc ? dc->mapMode : 0;
}

namespace {

// The four mapping setters: each returns the previous pair packed; extents
// of zero would divide by zero and are refused.
DWORD SetPair(HDC hdc, POINT DcState::*field, MetaOp op, int x, int y, bool extent) {
    // Extents may be set in MM_TEXT too: they are stored but not used until the mode becomes
    // MM_ANISOTROPIC. A return of 0 is ambiguous, as it is also the packed form of a previous (0,
    // 0).
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || (extent && (x == 0 || y == 0))) {
        return 0;
    }
    const POINT old = dc->*field;
    dc->*field = POINT{x, y};
    if (dc->kind == DcKind::Metafile) {
        Record(*dc, Rec(op, {x, y}));
    }
    return Pack(old);
}

}  // namespace

DWORD SetWindowExt(HDC hdc, int x, int y) {
    return SetPair(hdc, &DcState::windowExt, MetaOp::SetWindowExt, x, y, true);
}

DWORD SetWindowOrg(HDC hdc, int x, int y) {
    return SetPair(hdc, &DcState::windowOrg, MetaOp::SetWindowOrg, x, y, false);
}

DWORD SetViewportExt(HDC hdc, int x, int y) {
    return SetPair(hdc, &DcState::viewportExt, MetaOp::SetViewportExt, x, y, true);
}

DWORD SetViewportOrg(HDC hdc, int x, int y) {
    return SetPair(hdc, &DcState::viewportOrg, MetaOp::SetViewportOrg, x, y, false);
}

// Converts the points in place. A null array is refused even for a count of 0, and a refused call
// changes no point.
BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    const DcState* dc = FindDc(hdc);
    if (dc == nullptr || points == nullptr || count < 0) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        const QPoint p = ToDevice(*dc, points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    const DcState* dc = FindDc(hdc);
    if (dc == nullptr || points == nullptr || count < 0) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        const QPoint p = ToLogical(*dc, points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

// ---- Objects ---------------------------------------------------------------

HBRUSH SysColorBrush(int colorIndex) {
    // These brushes are shared and marked as stock, so DeleteObject on one succeeds without
    // removing it.
    const HGDIOBJ h(kSysColorBase + static_cast<std::uint32_t>(colorIndex));
    return colorIndex >= 0 && FindGdiObject(h) ? h : HGDIOBJ();
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > SYSTEM_FONT) {
        return HGDIOBJ();
    }
    const HGDIOBJ h(static_cast<std::uint32_t>(index) + 1);
    // The index range has gaps; the lookup turns an index with no object behind it into a null
    // handle.
    return FindGdiObject(h) ? h : HGDIOBJ();
}

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp;
    lp.lopnStyle = static_cast<UINT>(style);
    lp.lopnWidth = POINT{width, 0};
    lp.lopnColor = color;
    return style < PS_SOLID ? HPEN() : CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (pen == nullptr || pen->lopnStyle > static_cast<UINT>(PS_NULL)) {
        return HPEN();
    }
    GdiObject o;
    o.kind = GdiKind::Pen;
    o.pen = *pen;
    // Only the three colour bytes are kept: 0x02FF8040 is stored as 0xFF8040.
    o.pen.lopnColor &= 0xFFFFFF;
    return AddGdiObject(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.kind = GdiKind::Brush;
    o.color = color & 0xFFFFFF;
    return AddGdiObject(std::move(o));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (font == nullptr) {
        return HFONT();
    }
    GdiObject o;
    o.kind = GdiKind::Font;
    o.font = *font;
    // A caller may have filled the whole name field; ending the stored copy here keeps later reads
    // of the name inside the array.
    o.font.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddGdiObject(std::move(o));
}

// Copies the object's description and returns the number of bytes written. A buffer that is too
// small receives just the beginning, and a null buffer asks for the full size, whatever size says.
// Brushes, like unknown handles, give 0.
int GetObject(HGDIOBJ object, int size, void* out) {
    const GdiObject* o = FindGdiObject(object);
    if (o == nullptr || size < 0) {
        return 0;
    }
    auto copy = [&](const auto& value) {
        const int n = static_cast<int>(sizeof(value));
        if (out == nullptr) {
            return n;  // the size a caller needs
        }
        const int m = std::min(n, size);
        std::memcpy(out, &value, static_cast<std::size_t>(m));
        return m;
    };
    switch (o->kind) {
        case GdiKind::Pen:
            return copy(o->pen);
        case GdiKind::Font:
            return copy(o->font);
        case GdiKind::Bitmap: {
            BITMAP bm;
            bm.bmType = 0;
            bm.bmWidth = o->image.width();
            bm.bmHeight = o->image.height();
            bm.bmWidthBytes = BitmapRowBytes(*o);
            // Monochrome bitmaps report 1 plane of 1 bit, whatever format the image has in memory.
            bm.bmPlanes = static_cast<BYTE>(o->mono ? 1 : o->planes);
            bm.bmBitsPixel = static_cast<BYTE>(o->mono ? 1 : o->bitsPixel);
            return copy(bm);
        }
        case GdiKind::Brush:
            break;
    }
    return 0;
}

// The object's kind decides which slot is replaced, and the former handle is returned so that the
// caller can put it back. The surface stores handles only and does not own the objects. A null
// result means that nothing changed.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DcState* dc = FindDc(hdc);
    GdiObject* o = FindGdiObject(object);
    if (dc == nullptr || o == nullptr) {
        return HGDIOBJ();
    }
    HGDIOBJ old;
    switch (o->kind) {
        case GdiKind::Pen: {
            old = dc->pen;
            dc->pen = object;
            if (dc->kind != DcKind::Metafile) {
                return old;
            }
            MetaRecord r = Rec(MetaOp::SelectPen);
            // The record holds the pen's values and not its handle, so deleting the pen does not
            // affect the recording; the font case works the same way.
            r.pen = o->pen;
            r.stockIndex = o->stockIndex;
            Record(*dc, std::move(r));
            return old;
        }
        case GdiKind::Brush:
            old = dc->brush;
            dc->brush = object;
            if (dc->kind == DcKind::Metafile) {
                Record(*dc, BrushRecord(MetaOp::SelectBrush, object));
            }
            return old;
        case GdiKind::Font: {
            old = dc->font;
            dc->font = object;
            if (dc->kind != DcKind::Metafile) {
                return old;
            }
            MetaRecord r = Rec(MetaOp::SelectFont);
            r.font = o->font;
            r.stockIndex = o->stockIndex;
            Record(*dc, std::move(r));
            return old;
        }
        case GdiKind::Bitmap: {
            // Only memory surfaces draw into a selected bitmap; the others find their pixels
            // elsewhere or have none.
            if (dc->kind != DcKind::Memory) {
                return HGDIOBJ();
            }
            // Without this early return the check below would refuse the bitmap, since it is
            // already selected into this very surface.
            if (object == dc->bitmap) {
                return object;
            }
            // One memory surface at a time; the shared 1 by 1 bitmap may sit in
            // any number of them.
            if (!o->stock && o->selectedInto && FindDc(o->selectedInto) != nullptr) {
                return HGDIOBJ();
            }
            old = dc->bitmap;
            // The outgoing bitmap is freed first, so that another surface may take it. It may be
            // the shared one, whose mark is empty anyway.
            if (GdiObject* prev = FindGdiObject(old); prev != nullptr) {
                prev->selectedInto = HDC();
            }
            dc->bitmap = object;
            if (!o->stock) {
                o->selectedInto = hdc;
            }
            return old;
        }
    }
    return HGDIOBJ();
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = FindGdiObject(object);
    if (o == nullptr) {
        return FALSE;
    }
    if (o->stock) {
        return TRUE;  // stock objects outlive every caller
    }
    if (o->kind == GdiKind::Bitmap && o->selectedInto) {
        // The mark on the bitmap is believed only if the surface still exists and really holds it;
        // then the delete is refused, because the surface is drawing into that image. Pens,
        // brushes and fonts get no such protection.
        if (const DcState* dc = FindDc(o->selectedInto); dc != nullptr && dc->bitmap == object) {
            return FALSE;
        }
    }
    // Cleared before the erase, because the lookup at the top has cached the object that is about
    // to disappear.
    lookups.objectAt = nullptr;
    G().objects.erase(object.value);
    return TRUE;
}

// ---- State -----------------------------------------------------------------

namespace {

// An int setter: refuses values outside [low, high], records, returns the
// previous value.
int SetIntState(HDC hdc, int DcState::*field, MetaOp op, int value, int low, int high) {
    // Both limits are allowed values. Zero signals failure, and since the ranges used below start
    // above zero, it cannot be mistaken for a value set here.
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || value < low || value > high) {
        return 0;
    }
    const int old = dc->*field;
    dc->*field = value;
    if (dc->kind == DcKind::Metafile) {
        Record(*dc, Rec(op, {value}));
    }
    return old;
}

int GetIntState(HDC hdc, int DcState::*field) {
    const DcState* dc = FindDc(hdc);
    return dc ? dc->*field : 0;
}

// Drops the top byte before storing, so a colour set here never equals the all-ones value that
// signals an unknown surface.
COLORREF SetColorState(HDC hdc, COLORREF DcState::*field, MetaOp op, COLORREF color) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return 0xFFFFFFFFu;  // no colour
    }
    const COLORREF old = dc->*field;
    dc->*field = color & 0xFFFFFF;
    if (dc->kind != DcKind::Metafile) {
        return old;
    }
    MetaRecord r = Rec(op);
    // The colour travels in its own field of the record instead of the integer arguments.
    r.color = color & 0xFFFFFF;
    Record(*dc, std::move(r));
    return old;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) {
    return SetIntState(hdc, &DcState::bkMode, MetaOp::SetBkMode, mode, TRANSPARENT, OPAQUE);
}

int GetBkMode(HDC hdc) {
    return GetIntState(hdc, &DcState::bkMode);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return SetColorState(hdc, &DcState::bkColor, MetaOp::SetBkColor, color);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return SetColorState(hdc, &DcState::textColor, MetaOp::SetTextColor, color);
}

int SetROP2(HDC hdc, int rop2) {
    return SetIntState(hdc, &DcState::rop2, MetaOp::SetROP2, rop2, R2_BLACK, R2_WHITE);
}

int GetROP2(HDC hdc) {
    return GetIntState(hdc, &DcState::rop2);
}

int SetPolyFillMode(HDC hdc, int mode) {
    return SetIntState(hdc, &DcState::polyFillMode, MetaOp::SetPolyFillMode, mode, ALTERNATE,
                       WINDING);
}

int GetPolyFillMode(HDC hdc) {
    return GetIntState(hdc, &DcState::polyFillMode);
}

// Accepts all bits unchecked. The record's arguments are ints, so the flags are cast on the way
// in.
DWORD SetMapperFlags(HDC hdc, DWORD flags) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    const DWORD old = dc->mapperFlags;
    dc->mapperFlags = flags;
    if (dc->kind == DcKind::Metafile) {
        Record(*dc, Rec(MetaOp::SetMapperFlags, {static_cast<int>(flags)}));
    }
    return old;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    const UINT old = dc->textAlign;
    dc->textAlign = align;
    if (dc->kind == DcKind::Metafile) {
        Record(*dc, Rec(MetaOp::SetTextAlign, {static_cast<int>(align)}));
    }
    return old;
}

UINT GetTextAlign(HDC hdc) {
    const DcState* dc = FindDc(hdc);
    // Zero is also a valid alignment, left and top, so it does not prove that the handle was
    // unknown.
    return dc ? dc->textAlign : 0;
}
