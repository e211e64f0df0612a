// Records of every kind with the start-up attributes, for describing.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "model/object_record.h"

namespace panels_test {

using Bytes = std::vector<BYTE>;

inline std::uint16_t LengthOf(BYTE kind, std::size_t textLength) {
    switch (kind) {
        case OB_TEXT:
            return static_cast<std::uint16_t>(rec::kTextBaseLength + textLength);
        case OB_RRECTANGLE:
            return rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return rec::kArcLength;
        case OB_BITMAP:
            return rec::kBitmapBaseLength + 2;  // one row of up to 16 pixels
        default:
            return rec::kPlainLength;
    }
}

// frame is (x1, y1, x2, y2) in inches; brush Null, solid pen of width 1,
// CopyPen, transparent, sheet 1, angle 0, as a new object gets them.
inline Bytes Record(BYTE kind, rec::FRect frame, const std::string& text = "A") {
    Bytes r(LengthOf(kind, text.size()), 0);
    BYTE* p = r.data();
    p[rec::kKind] = kind;
    rec::SetLength(p, static_cast<std::uint16_t>(r.size()));
    rec::SetWord(p, rec::kBrush, std::uint16_t{5});
    rec::SetWord(p, rec::kPenStyle, std::uint16_t{0});
    rec::SetWord(p, rec::kPenWidth, std::uint16_t{1});
    rec::SetWord(p, rec::kBkMode, std::uint16_t{1});
    rec::SetWord(p, rec::kRop2, std::uint16_t{13});
    rec::SetWord(p, rec::kSheet, std::uint16_t{1});
    rec::SetFloat(p, rec::kReserved33, 1.0f);
    rec::SetRect(p, rec::kBounds, frame);
    rec::SetRect(p, rec::kFrame, frame);
    if (kind == OB_TEXT) {
        std::memcpy(p + rec::kFaceName, "System", 7);
        rec::SetWord(p, rec::kPointSize8, std::uint16_t{96});
        rec::SetWord(p, rec::kJustifyLeft, std::uint16_t{1});
        std::memcpy(p + rec::kText, text.c_str(), text.size() + 1);
    }
    if (kind == OB_BITMAP) {
        rec::SetWord(p, rec::kBmWidth, std::uint16_t{1});
        rec::SetWord(p, rec::kBmHeight, std::uint16_t{1});
        p[rec::kBmPlanes] = 1;
        p[rec::kBmBitsPixel] = 1;
    }
    return r;
}

inline void SetFace(Bytes* r, const char* face) {
    std::memset(r->data() + rec::kFaceName, 0, rec::kFaceNameSize);
    std::memcpy(r->data() + rec::kFaceName, face, std::strlen(face));
}

}  // namespace panels_test
