// The records of a metafile recording. Not for the program.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"

namespace platform::detail {

enum class MetaOp {
    // State. Selecting an object records what it is, so the recording
    // outlives the object.
    SelectPen,     // pen
    SelectBrush,   // stockIndex, or color / hollow
    SelectFont,    // font
    SetBkMode,     // args[0]
    SetBkColor,    // color
    SetTextColor,  // color
    SetROP2,       // args[0]
    SetPolyFillMode,
    SetMapMode,
    SetWindowExt,  // args[0], args[1]
    SetWindowOrg,
    SetViewportExt,
    SetViewportOrg,
    SetMapperFlags,
    SetTextAlign,
    SetStretchBltMode,  // args[0]
    IntersectClipRect,  // args[0..3], logical
    // Primitives, with their logical arguments in args (or points).
    MoveTo,
    LineTo,
    Polyline,  // points
    Polygon,   // points
    Rectangle,
    RoundRect,
    Ellipse,
    Arc,
    Pie,
    Chord,
    SetPixel,  // args[0..1], color
    FillRect,  // args[0..3], brush as for SelectBrush
    PatBlt,    // args[0..3], rop
    // BitBlt and StretchBlt: args = x, y, width, height, sx, sy, sw, sh;
    // the source pixels are kept in image (monochrome when imageMono).
    StretchBlt,
    TextOut,   // args[0..1], text
    DrawText,  // args = left, top, right, bottom, format; text
};

struct MetaRecord {
    MetaOp op = MetaOp::MoveTo;
    std::vector<int> args;
    std::vector<POINT> points;
    std::string text;
    LOGPEN pen;
    LOGFONT font;
    int stockIndex = -1;
    bool hollow = false;
    COLORREF color = 0;
    DWORD rop = 0;
    QImage image;
    bool imageMono = false;
};

}  // namespace platform::detail
