// What the layer's modules share about drawing surfaces and objects. Not
// for the program.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/handles.h"

namespace platform::detail {

// The resolution window surfaces report, set by the harness; 0 asks the
// screen.
int& ScreenDpiOverride();

// ---- Drawing objects -------------------------------------------------------

enum class GdiKind { Pen, Brush, Font, Bitmap };

struct GdiObject {
    GdiKind kind = GdiKind::Brush;
    bool stock = false;
    int stockIndex = -1;  // the GetStockObject index of a stock object
    // Pens.
    LOGPEN pen;
    // Brushes: solid colours; the stock greys become dither patterns on
    // monochrome surfaces.
    bool hollow = false;
    COLORREF color = 0;
    // Fonts.
    LOGFONT font;
    // Bitmaps: Format_RGB32 pixels, or Format_Grayscale8 for the pictures
    // the program writes out; a monochrome bitmap holds only black and
    // white. bitsPixel and planes as created.
    QImage image;
    bool mono = false;
    int planes = 1;
    int bitsPixel = 1;
    HDC selectedInto;  // the memory surface holding it, if any
};

GdiObject* FindGdiObject(HGDIOBJ object);
HGDIOBJ AddGdiObject(GdiObject object);

// ---- Surfaces --------------------------------------------------------------

enum class DcKind { Window, Memory, Info, Printer, Metafile };

struct MetaRecord;

// A printer page behind a printer surface; the printing code provides it.
class PrinterSurface {
  public:
    virtual ~PrinterSurface() = default;
    // The page being drawn, in device pixels; null between pages.
    virtual QImage* Page() = 0;
    virtual int DeviceCaps(int index) = 0;
    // Printer escapes; 0 when unknown.
    virtual int Escape(int escape, int inCount, const void* in, void* out) = 0;
    // True for a printer whose fonts are its own (device fonts).
    virtual bool DeviceFonts() const { return false; }
    // True for a printer that prints black and white only: greys become
    // dither patterns on it, as on a monochrome bitmap.
    virtual bool Monochrome() const { return false; }
    // The surface CreateDC made for it, for the abort procedure.
    virtual void Attached(HDC) {}
};
using PrinterFactory = std::function<std::shared_ptr<PrinterSurface>(
    const std::string& driver, const std::string& device, const std::string& port)>;
// CreateDC asks this; without one there is no printer.
void SetPrinterFactory(PrinterFactory factory);

struct DcState {
    DcKind kind = DcKind::Memory;
    HWND hwnd;             // window surfaces
    QRect changed;         // window surfaces: what drawing changed, shown on release
    bool clipped = false;  // device-space clip beyond the surface bounds
    QRegion clip;
    HBITMAP bitmap;  // memory surfaces: the selected bitmap
    std::shared_ptr<PrinterSurface> printer;
    std::vector<MetaRecord>* recording = nullptr;  // metafile surfaces
    int dpiX = 96;                                 // resolution fonts are realised at
    int dpiY = 96;
    bool monoDisplay = false;  // information context of a monochrome device

    HPEN pen;
    HBRUSH brush;
    HFONT font;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT windowExt{1, 1};
    POINT viewportOrg{0, 0};
    POINT viewportExt{1, 1};
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_TOP | TA_LEFT;
    DWORD mapperFlags = 0;
    POINT position{0, 0};  // logical
};

DcState* FindDc(HDC hdc);
HDC AddDc(DcState dc);

// A surface over a window's backing image, clipped to clip (client
// coordinates); null means the whole client area.
HDC CreateWindowDC(HWND hwnd, const QRegion* clip);
// Ends drawing on a window surface and shows what was drawn.
void ReleaseWindowDC(HDC hdc);

// The pixels a surface draws into: a window's backing image, the selected
// bitmap, the printer page; null for information and metafile surfaces.
// Grey surfaces (Format_Grayscale8) stay grey only for callers that handle
// them; for the others they become 32 bits, which changes no pixel.
QImage* SurfaceImage(DcState& dc, bool keepGrey = false);
// A monochrome surface: a memory surface holding a monochrome bitmap.
bool SurfaceIsMono(const DcState& dc);
// What may be drawn, in device pixels: the surface bounds and the clip.
QRegion DrawableRegion(DcState& dc);
// Drawing changed these device pixels; window surfaces collect them and
// show them once, when released.
void SurfaceChanged(DcState& dc, const QRect& deviceArea);

// Mapping, exactly: device = (logical - window origin) x viewport extent /
// window extent + viewport origin, in 64-bit integers, the division
// truncating toward zero. MM_TEXT ignores the extents and keeps the origins.
QPoint ToDevice(const DcState& dc, int x, int y);
QPoint ToLogical(const DcState& dc, int x, int y);
// A logical width in device pixels along x (pens), at least 1.
int DeviceWidth(const DcState& dc, int logicalWidth);

// Stretching. Destination pixel i of a transfer from s source pixels to d
// destination pixels takes source pixel floor(i * s / d) (counted from the
// far edge when mirrored); a reduction in BLACKONWHITE or WHITEONBLACK
// takes every source pixel up to the next destination pixel's.
struct StretchSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;  // included
};
StretchSpan StretchSource(std::int64_t i, std::int64_t s, std::int64_t d, bool mirror, int mode);
// Two source pixels merged by a stretching mode (AND, OR, or the first).
std::uint32_t MergeStretched(int mode, std::uint32_t a, std::uint32_t b);
// The pixels of an image stretched to width by height (both positive).
QImage StretchImage(const QImage& source, int width, int height, int mode);

// The pixels of a 32-bit image as grey ones or back, exactly: grey v is
// 0xvvvvvv, and a 32-bit pixel, grey as the callers see to, its low byte.
// Other formats convert as Qt does; null when out of memory.
QImage RepackPixels(const QImage& image, QImage::Format format);

// The colour a solid brush paints with on colour surfaces; false for a
// hollow or unknown brush.
bool SolidBrushColor(HBRUSH brush, QColor* color);
// The pixels of a bitmap object, for menus and presenting; false for a
// handle that is not a bitmap.
bool BitmapImage(HBITMAP bitmap, QImage* out);

// Metafile surfaces: when dc records, the call is appended and the caller
// returns at once without drawing.
bool Record(DcState& dc, MetaRecord record);

}  // namespace platform::detail
