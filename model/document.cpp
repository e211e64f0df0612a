/*
 * Holds the document settings, the attributes for new objects and the device metrics as globals,
 * and derives the sheet's size in device units from them. UpdatePrinterMetrics asks the installed
 * source, or failing that the screen, for resolution and page size, sets the scales, and then
 * calls FitSheetToPrinter, which divides by those scales. Sizes are kept in inches; the 16-bit
 * unit fields are derived and must be recomputed after a change to the sheet size or the scale.
 */
#include "model/document.h"
#include "model/units.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/gdi.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "state/app.h"

DocumentSettings settings;
CurrentAttributes current;
DeviceMetrics metrics;

namespace {

PrinterSource* printerSource = nullptr;

// Screen resolution to assume when not even a screen context can be had
// (no frame window yet).
constexpr int kFallbackDpi = 96;

const char kSheetChangedText[] = "Changing the current sheet size to match the printer.";
const char kSheetChangedCaption[] = "Quillmar";

// The fallback is stored first, so an early return still leaves usable values. The two axes are
// replaced together or not at all.
void ReadScreenResolution(int* dpiX, int* dpiY) {
    *dpiX = kFallbackDpi;
    *dpiY = kFallbackDpi;
    HDC dc = GetDC(app.hwndMain);
    if (!dc) {
        return;
    }
    const int x = GetDeviceCaps(dc, LOGPIXELSX);
    const int y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(app.hwndMain, dc);
    if (x > 0 && y > 0) {
        *dpiX = x;
        *dpiY = y;
    }
}

}  // namespace

void RecomputeSheetUnits() {
    // The product of two floats is exact in double, so nothing is rounded before the fraction is
    // cut off. A 7 inch sheet at 150 units per inch gives 1050.
    settings.sheetWidthUnits = TruncTo16(double{settings.sheetWidth} * metrics.xScale);
    settings.sheetHeightUnits = TruncTo16(double{settings.sheetHeight} * metrics.yScale);
}

void SetPrinterSource(PrinterSource* source) {
    // The pointer is kept without ownership, so the source must outlive its use here. Null brings
    // back the screen fallback.
    printerSource = source;
}

PrinterSource* InstalledPrinterSource() {
    return printerSource;
}

void UpdatePrinterMetrics() {
    PrinterInfo info;
    // A printer that reports no resolution cannot give the device unit.
    const bool havePrinter = printerSource != nullptr && printerSource->Read(&info) &&
                             info.logPixelsX > 0 && info.logPixelsY > 0;
    if (havePrinter) {
        metrics.printerAvailable = 1;
        metrics.logPixelsX = Clamp16(info.logPixelsX);
        metrics.logPixelsY = Clamp16(info.logPixelsY);
        metrics.physPageWidth = Clamp16(info.physPageWidth);
        metrics.physPageHeight = Clamp16(info.physPageHeight);
        metrics.printableWidth = Clamp16(info.printableWidth);
        metrics.printableHeight = Clamp16(info.printableHeight);
    } else {
        metrics.printerAvailable = 0;
        int dpiX = 0;
        int dpiY = 0;
        ReadScreenResolution(&dpiX, &dpiY);
        metrics.logPixelsX = Clamp16(dpiX);
        metrics.logPixelsY = Clamp16(dpiY);
        // An 8.5 by 11 inch page with a 7 by 10 inch printable area.
        metrics.physPageWidth = Clamp16(17 * dpiX / 2);
        metrics.physPageHeight = Clamp16(11 * dpiY);
        // At 96 dpi the page is 816 by 1056 units and this area 672 by 960.
        metrics.printableWidth = Clamp16(7 * dpiX);
        metrics.printableHeight = Clamp16(10 * dpiY);
    }
    metrics.xScale = static_cast<float>(metrics.logPixelsX);
    metrics.yScale = static_cast<float>(metrics.logPixelsY);
    // 32760 lies just under 32767, the largest 16-bit value, so a sheet within this limit fits its
    // unit fields. At 150 dpi that is 218.4 inches.
    metrics.maxSheetWidth = 32760.0f / metrics.xScale;
    metrics.maxSheetHeight = 32760.0f / metrics.yScale;

    FitSheetToPrinter();
    PostMessage(app.hwndMain, UM_REMEASURE, 0, 0);
}

void FitSheetToPrinter() {
    // With a 1275 unit page at 150 dpi and two half-inch margins, 1125 units remain; a printable
    // width of 1050 then cuts that to 1050, or 7 inches.
    int w = metrics.physPageWidth -
            TruncTo16((settings.marginLeft + settings.marginRight) * metrics.xScale);
    int h = metrics.physPageHeight -
            TruncTo16((settings.marginTop + settings.marginBottom) * metrics.yScale);
    w = std::min(w, static_cast<int>(metrics.printableWidth));
    h = std::min(h, static_cast<int>(metrics.printableHeight));
    metrics.pageAreaWidth = settings.usePageMargins ? Clamp16(w) : metrics.printableWidth;
    metrics.pageAreaHeight = settings.usePageMargins ? Clamp16(h) : metrics.printableHeight;

    // Margins that leave no page (a smaller paper chosen since) give no
    // sheet to fit to: the sheet keeps its size.
    if (settings.usePrinterPageSize == 0 || metrics.pageAreaWidth <= 0 ||
        metrics.pageAreaHeight <= 0) {
        return;
    }
    // In float, as the sheet size is held, so that a second fit finds them equal.
    const float sheetW = static_cast<float>(metrics.pageAreaWidth) / metrics.xScale;
    const float sheetH = static_cast<float>(metrics.pageAreaHeight) / metrics.yScale;
    if (sheetW == settings.sheetWidth && sheetH == settings.sheetHeight) {
        return;
    }
    MessageBox(app.hwndMain, kSheetChangedText, kSheetChangedCaption, MB_OK);
    settings.sheetWidth = sheetW;
    settings.sheetHeight = sheetH;
    // The units must follow the new size before the posted layout uses them.
    RecomputeSheetUnits();
    PostMessage(app.hwndMain, UM_LAYOUT, 0, 0);
    InvalidateRect(app.hwndView, nullptr, TRUE);
}
