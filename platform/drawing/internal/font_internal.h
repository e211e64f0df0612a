// Logical fonts realised on surfaces, shared by the font and text calls.
// Not for the program.
#pragma once

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <memory>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"

namespace platform::detail {

// The LOGFONT a stock font carries (ANSI_VAR_FONT, SYSTEM_FONT); false for
// any other index. Stock fonts are sized for 96 dpi and realised at the same
// point size on every surface, whatever its mapping.
bool StockFontLogFont(int index, LOGFONT* out);

// A logical font realised for one surface; every size in device pixels.
struct RealFont {
    QFont font;        // pixel-sized, aliased, fully hinted (whole-pixel advances), no kerning
    QFont underlined;  // the same, underlined (the & prefix of DrawText)
    int height = 0;    // the cell: ascent + descent
    int ascent = 0;    // cell top to baseline
    int emSize = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    bool fixedPitch = false;
    BYTE family = FF_DONTCARE;
    BYTE charSet = ANSI_CHARSET;
    LOGFONT logFont;  // as selected
    // The face of font at its size when its advances are font's, for
    // measuring without loading font; invalid otherwise.
    QRawFont raw;

    // The advance of text as one drawText of it covers. Words come back
    // again and again (every layout of a text box measures all of them),
    // so short strings are measured once per realisation. A run is not
    // always the sum of its characters: some faces join letters.
    int Width(const QString& text) const;
    // The widest character of the code page. Measured on first use only
    // (most fonts are realised to draw, not to report metrics) and then
    // shared by every copy of this realisation.
    int MaxCharWidth() const;

    std::shared_ptr<int> maxCharWidth = std::make_shared<int>(-1);  // -1: not measured
    std::shared_ptr<QHash<QString, int>> widths = std::make_shared<QHash<QString, int>>();
};

// The font selected into dc, realised at the surface's resolution through
// its mapping (SYSTEM_FONT when nothing usable is selected).
RealFont SelectedFont(const DcState& dc);

// Lengths (not positions) between logical units and device pixels.
int LengthToDeviceX(const DcState& dc, int logical);
int LengthToDeviceY(const DcState& dc, int logical);
int LengthToLogicalX(const DcState& dc, int device);
int LengthToLogicalY(const DcState& dc, int device);

}  // namespace platform::detail
