#include "model/document.h"

#include <algorithm>
#include <cmath>

#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "shell/app.h"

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

// Truncates toward zero into a word; a sheet size read from a file may be
// any float, so out-of-range values saturate instead of overflowing.
// Products of inches and scales are formed in double precision: in float,
// 109.2 inches at 300 units per inch would round up to 32760 units.
std::int16_t TruncToWord(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    const double t = std::trunc(v);
    if (t >= 32767.0) {
        return 32767;
    }
    if (t <= -32768.0) {
        return -32768;
    }
    return static_cast<std::int16_t>(t);
}

std::int16_t ToWord(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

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
    settings.sheetWidthUnits = TruncToWord(double{settings.sheetWidth} * metrics.xScale);
    settings.sheetHeightUnits = TruncToWord(double{settings.sheetHeight} * metrics.yScale);
}

void SetPrinterSource(PrinterSource* source) {
    printerSource = source;
}

void UpdatePrinterMetrics() {
    PrinterInfo info;
    // A printer that reports no resolution cannot give the device unit.
    const bool havePrinter = printerSource != nullptr && printerSource->Read(&info) &&
                             info.logPixelsX > 0 && info.logPixelsY > 0;
    if (havePrinter) {
        metrics.printerAvailable = 1;
        metrics.logPixelsX = ToWord(info.logPixelsX);
        metrics.logPixelsY = ToWord(info.logPixelsY);
        metrics.physPageWidth = ToWord(info.physPageWidth);
        metrics.physPageHeight = ToWord(info.physPageHeight);
        metrics.printableWidth = ToWord(info.printableWidth);
        metrics.printableHeight = ToWord(info.printableHeight);
    } else {
        metrics.printerAvailable = 0;
        int dpiX = 0;
        int dpiY = 0;
        ReadScreenResolution(&dpiX, &dpiY);
        metrics.logPixelsX = ToWord(dpiX);
        metrics.logPixelsY = ToWord(dpiY);
        // An 8.5 by 11 inch page with a 7 by 10 inch printable area.
        metrics.physPageWidth = ToWord(17 * dpiX / 2);
        metrics.physPageHeight = ToWord(11 * dpiY);
        metrics.printableWidth = ToWord(7 * dpiX);
        metrics.printableHeight = ToWord(10 * dpiY);
    }
    metrics.xScale = static_cast<float>(metrics.logPixelsX);
    metrics.yScale = static_cast<float>(metrics.logPixelsY);
    metrics.maxSheetWidth = 32760.0f / metrics.xScale;
    metrics.maxSheetHeight = 32760.0f / metrics.yScale;

    FitSheetToPrinter();
    PostMessage(app.hwndMain, UM_REMEASURE, 0, 0);
}

void FitSheetToPrinter() {
    int w = metrics.physPageWidth -
            TruncToWord((settings.marginLeft + settings.marginRight) * metrics.xScale);
    int h = metrics.physPageHeight -
            TruncToWord((settings.marginTop + settings.marginBottom) * metrics.yScale);
    w = std::min(w, static_cast<int>(metrics.printableWidth));
    h = std::min(h, static_cast<int>(metrics.printableHeight));
    metrics.pageAreaWidth = settings.usePageMargins ? ToWord(w) : metrics.printableWidth;
    metrics.pageAreaHeight = settings.usePageMargins ? ToWord(h) : metrics.printableHeight;

    if (settings.usePrinterPageSize == 0) {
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
    RecomputeSheetUnits();
    PostMessage(app.hwndMain, UM_LAYOUT, 0, 0);
    InvalidateRect(app.hwndView, nullptr, TRUE);
}
