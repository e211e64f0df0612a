// Document settings, the attributes new objects take, and the metrics of
// the device the document is laid out for.
#pragma once

#include <cstdint>

#include "platform/handles.h"

struct DocumentSettings {
    WORD showGrids = 1;
    WORD snapOn = 1;
    WORD showGridLines = 1;
    float gridX = 0.125f;
    float gridY = 0.125f;
    float gridLineX = 1.0f;
    float gridLineY = 1.0f;
    float snapX = 0.125f;
    float snapY = 0.125f;
    WORD sheetCount = 1;
    float sheetWidth = 7.0f;
    float sheetHeight = 10.0f;
    WORD usePrinterPageSize = 0;
    float marginLeft = 0.5f;
    float marginRight = 0.5f;
    float marginTop = 0.5f;
    float marginBottom = 0.5f;
    WORD usePageMargins = 1;
    // Derived: trunc(sheetWidth x xScale), trunc(sheetHeight x yScale).
    std::int16_t sheetWidthUnits = 0;
    std::int16_t sheetHeightUnits = 0;
};

struct CurrentAttributes {
    WORD currentKind = 14;  // OB_LINE
    WORD curPenStyle = 0;
    WORD curPenWidth = 1;
    WORD curPenCommand = 701;
    WORD curBrush = 5;
    WORD curRop2 = 13;
    WORD curBkMode = 1;
    char curFaceName[32] = "System";
    BYTE curCharSet = 0;
    WORD curPointSize8 = 96;
    WORD curBold = 0;
    WORD curItalic = 0;
    WORD curUnderline = 0;
    WORD curStrikeout = 0;
    WORD curJustifyLeft = 1;
    WORD curJustifyCenter = 0;
    WORD curJustifyRight = 0;
    WORD currentSheet = 1;
};

struct DeviceMetrics {
    WORD printerAvailable = 0;
    std::int16_t logPixelsX = 150;
    std::int16_t logPixelsY = 150;
    float xScale = 150.0f;
    float yScale = 150.0f;
    std::int16_t physPageWidth = 0;
    std::int16_t physPageHeight = 0;
    std::int16_t printableWidth = 0;
    std::int16_t printableHeight = 0;
    std::int16_t pageAreaWidth = 0;
    std::int16_t pageAreaHeight = 0;
    float maxSheetWidth = 0;
    float maxSheetHeight = 0;
};

extern DocumentSettings settings;
extern CurrentAttributes current;
extern DeviceMetrics metrics;

// Recomputes sheetWidthUnits and sheetHeightUnits from the sheet size.
void RecomputeSheetUnits();

// What a printer tells about itself.
struct PrinterInfo {
    int logPixelsX = 0;
    int logPixelsY = 0;
    int physPageWidth = 0;  // device units
    int physPageHeight = 0;
    int printableWidth = 0;
    int printableHeight = 0;
};

// Where the printer metrics come from; the printing code provides the real
// one. Without a source (or when it cannot open the printer) the screen's
// resolution and an 8.5 by 11 inch page serve.
class PrinterSource {
  public:
    virtual ~PrinterSource() = default;
    // False when no default printer can be opened.
    virtual bool Read(PrinterInfo* info) = 0;
};
void SetPrinterSource(PrinterSource* source);
// The source in place; null when there is none.
PrinterSource* InstalledPrinterSource();

// Reads the printer metrics, fits the sheet and posts UM_REMEASURE.
void UpdatePrinterMetrics();
// Recomputes the page area and, with usePrinterPageSize, the sheet size.
void FitSheetToPrinter();
