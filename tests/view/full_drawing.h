// A full drawing for the view's stress test and benchmark: the object
// buffer filled to its limit with every kind of record, a third of them
// turned, every pen, brush, background mode and raster operation,
// spread over the sheet and past its edges, a few on sheet 2. The corner
// of the sheet up to kClearZone inches is kept free for one known record,
// the marker, which comes last.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/object_buffer.h"
#include "model/object_record.h"
#include "platform/drawing/gdi.h"

namespace fulldrawing {

using Bytes = std::vector<BYTE>;

// Nothing but the marker lies in [0, kClearZone) inches on both axes.
inline constexpr float kClearZone = 0.6f;
// The marker: black, without outline, on sheet 1, at angle 0.
inline constexpr rec::FRect kMarker{0.25f, 0.25f, 0.5f, 0.5f};

struct Drawing {
    int records = 0;     // marker included
    int rotated = 0;     // records with an angle other than 0
    int otherSheet = 0;  // records on sheet 2
    std::uint32_t markerOffset = 0;
};

// Small deterministic generator, the same drawing on every run.
class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    float Between(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() & 0xFFFF) / 65535.0f;
    }

  private:
    std::uint32_t state_;
};

inline Bytes NewRecord(BYTE kind, std::uint16_t length) {
    Bytes r(length, 0);
    rec::SetByte(r.data(), rec::kKind, kind);
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kBrush, static_cast<std::uint16_t>(BLACK_BRUSH));
    rec::SetWord(r.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_SOLID));
    rec::SetWord(r.data(), rec::kPenWidth, std::uint16_t{1});
    rec::SetWord(r.data(), rec::kBkMode, static_cast<std::uint16_t>(TRANSPARENT));
    rec::SetWord(r.data(), rec::kRop2, static_cast<std::uint16_t>(R2_COPYPEN));
    rec::SetWord(r.data(), rec::kSheet, std::uint16_t{1});
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    return r;
}

// Bounds as the model keeps them: the frame turned about its first corner,
// widened so that the widest pen and the truncation to device units stay
// inside (a partial repaint culls by these bounds).
inline rec::FRect TurnedBounds(const rec::FRect& f, int degrees) {
    const double a = degrees / 180.0 * 3.141592654;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double xs[4] = {f.x1, f.x2, f.x2, f.x1};
    const double ys[4] = {f.y1, f.y1, f.y2, f.y2};
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int i = 0; i < 4; ++i) {
        const double dx = xs[i] - f.x1;
        const double dy = ys[i] - f.y1;
        const double x = f.x1 + dx * c - dy * s;
        const double y = f.y1 + dy * c + dx * s;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    constexpr double kPad = 0.04;
    return {static_cast<float>(left - kPad), static_cast<float>(top - kPad),
            static_cast<float>(right + kPad), static_cast<float>(bottom + kPad)};
}

inline void Place(Bytes& r, rec::FRect frame, int degrees) {
    rec::FRect bounds = TurnedBounds(frame, degrees);
    // Keep the marker's corner clear: move the whole record to the right.
    if (bounds.x1 < kClearZone && bounds.y1 < kClearZone) {
        const float shift = kClearZone - bounds.x1 + 0.1f;
        frame.x1 += shift;
        frame.x2 += shift;
        bounds.x1 += shift;
        bounds.x2 += shift;
        if (rec::Kind(r.data()) == OB_ARC || rec::Kind(r.data()) == OB_PIE ||
            rec::Kind(r.data()) == OB_CHORD) {
            rec::SetFloat(r.data(), rec::kArcStart,
                          rec::GetFloat(r.data(), rec::kArcStart) + shift);
            rec::SetFloat(r.data(), rec::kArcEnd, rec::GetFloat(r.data(), rec::kArcEnd) + shift);
        }
    }
    rec::SetWord(r.data(), rec::kAngle, static_cast<std::int16_t>(degrees));
    rec::SetRect(r.data(), rec::kFrame, frame);
    rec::SetRect(r.data(), rec::kBounds, bounds);
}

inline Bytes TextRecord(const std::string& text, const char* face, std::uint16_t pointSize8,
                        int justify, bool bold, bool italic) {
    Bytes r = NewRecord(OB_TEXT, static_cast<std::uint16_t>(rec::kTextBaseLength + text.size()));
    std::strncpy(reinterpret_cast<char*>(r.data() + rec::kFaceName), face, rec::kFaceNameSize - 1);
    rec::SetWord(r.data(), rec::kPointSize8, pointSize8);
    rec::SetWord(r.data(), rec::kBold, static_cast<std::uint16_t>(bold ? 1 : 0));
    rec::SetWord(r.data(), rec::kItalic, static_cast<std::uint16_t>(italic ? 1 : 0));
    rec::SetWord(r.data(), rec::kJustifyLeft, static_cast<std::uint16_t>(justify == 0 ? 1 : 0));
    rec::SetWord(r.data(), rec::kJustifyCenter, static_cast<std::uint16_t>(justify == 1 ? 1 : 0));
    rec::SetWord(r.data(), rec::kJustifyRight, static_cast<std::uint16_t>(justify == 2 ? 1 : 0));
    std::memcpy(r.data() + rec::kText, text.data(), text.size());
    return r;
}

// A monochrome bitmap of stripes and a checker, rows padded to 16 bits.
inline Bytes BitmapRecord(int width, int height) {
    const int rowBytes = (width + 15) / 16 * 2;
    const int size = rowBytes * height;
    Bytes r = NewRecord(OB_BITMAP, static_cast<std::uint16_t>(rec::kBitmapBaseLength + size));
    rec::SetWord(r.data(), rec::kBmWidth, static_cast<std::int16_t>(width));
    rec::SetWord(r.data(), rec::kBmHeight, static_cast<std::int16_t>(height));
    rec::SetByte(r.data(), rec::kBmPlanes, 1);
    rec::SetByte(r.data(), rec::kBmBitsPixel, 1);
    for (int y = 0; y < height; ++y) {
        for (int b = 0; b < rowBytes; ++b) {
            r[rec::kBits + static_cast<std::uint32_t>(y * rowBytes + b)] =
                y % 3 == 0 ? BYTE{0x00} : (y % 2 == 0 ? BYTE{0xAA} : BYTE{0x55});
        }
    }
    return r;
}

inline Bytes ArcRecord(BYTE kind, const rec::FRect& f, float startAngle, float endAngle) {
    Bytes r = NewRecord(kind, rec::kArcLength);
    const float cx = (f.x1 + f.x2) / 2;
    const float cy = (f.y1 + f.y2) / 2;
    const float rx = (f.x2 - f.x1) / 2;
    const float ry = (f.y2 - f.y1) / 2;
    const double pi = 3.141592654;
    rec::SetFloat(r.data(), rec::kArcStart,
                  cx + rx * static_cast<float>(std::cos(startAngle * pi)));
    rec::SetFloat(r.data(), rec::kArcStart + 4,
                  cy + ry * static_cast<float>(std::sin(startAngle * pi)));
    rec::SetFloat(r.data(), rec::kArcEnd, cx + rx * static_cast<float>(std::cos(endAngle * pi)));
    rec::SetFloat(r.data(), rec::kArcEnd + 4,
                  cy + ry * static_cast<float>(std::sin(endAngle * pi)));
    rec::SetFloat(r.data(), rec::kStartAngle, startAngle);
    rec::SetFloat(r.data(), rec::kEndAngle, endAngle);
    return r;
}

inline const char* const kTexts[] = {
    "Quarterly plan",   "Move the\r\nboxes left",
    "Tab\tstop & more", "A longer caption that has to wrap over several lines of its box",
    "12.5 mm",          "Draft",
};
inline const char* const kFaces[] = {"Helv", "Tms Rmn", "Courier", "System"};
inline constexpr std::uint16_t kSizes8[] = {64, 80, 96, 144, 192, 288};

// Four in nine of the shapes, so that a third of all records are turned
// (text and bitmaps never are).
inline bool Turned(int i) {
    return i % 9 < 4;
}

// One record of the mix; i picks the kind and the attributes. Every kind
// comes once in a cycle of 16; a longer cycle fills the rest with lines,
// rectangles and ellipses, so that more (shorter) records fit.
inline Bytes MixedRecord(int i, Random& rnd, float sheetWidth, float sheetHeight, int cycle = 16) {
    // Mostly on the sheet, some past each of its edges.
    const float x = rnd.Between(-0.4f, sheetWidth + 0.2f);
    const float y = rnd.Between(-0.4f, sheetHeight + 0.2f);
    const float w = rnd.Between(0.05f, 1.6f);
    const float h = rnd.Between(0.05f, 1.2f);
    const rec::FRect f{x, y, x + w, y + h};
    Bytes r;
    bool turns = true;
    // The longer cycle has fewer records that never turn.
    const bool turned = cycle > 16 ? i % 3 == 0 : Turned(i);
    const int slot = i % std::max(cycle, 16);
    switch (slot < 16 ? slot : slot % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            r = NewRecord(OB_LINE, rec::kPlainLength);
            // A line may run upwards.
            const rec::FRect line{x, y, x + w, i % 2 == 0 ? y + h : y - h};
            Place(r, line, turned ? 1 + rnd.Below(359) : 0);
            turns = false;
            break;
        }
        case 4:
        case 5:
        case 6:
            r = NewRecord(OB_RECTANGLE, rec::kPlainLength);
            break;
        case 7:
        case 8:
        case 9:
            r = NewRecord(OB_ELLIPSE, rec::kPlainLength);
            break;
        case 10:
            r = NewRecord(OB_RRECTANGLE, rec::kRRectLength);
            rec::SetFloat(r.data(), rec::kCornerWidth, std::min(w, 0.25f));
            rec::SetFloat(r.data(), rec::kCornerHeight, std::min(h, 0.2f));
            break;
        case 11:
            r = ArcRecord(OB_ARC, f, 0.25f, -0.25f);
            break;
        case 12:
            r = ArcRecord(OB_PIE, f, rnd.Between(-1.0f, 1.0f), rnd.Between(-1.0f, 1.0f));
            break;
        case 13:
            r = ArcRecord(OB_CHORD, f, rnd.Between(-1.0f, 1.0f), rnd.Between(-1.0f, 1.0f));
            break;
        case 14: {
            const int t = i / 16;
            r = TextRecord(kTexts[t % 6], kFaces[t % 4], kSizes8[t % 6], t % 3, t % 4 == 1,
                           t % 5 == 2);
            Place(r, rec::FRect{x, y, x + rnd.Between(0.8f, 2.5f), y + rnd.Between(0.3f, 1.0f)}, 0);
            turns = false;
            break;
        }
        default: {
            const int t = i / 16;
            r = t % 2 == 0 ? BitmapRecord(16, 8) : BitmapRecord(20, 12);
            Place(r, rec::FRect{x, y, x + rnd.Between(0.1f, 0.6f), y + rnd.Between(0.1f, 0.5f)}, 0);
            turns = false;
            break;
        }
    }
    if (turns) {
        Place(r, f, turned ? 1 + rnd.Below(359) : 0);
    }
    BYTE* p = r.data();
    rec::SetWord(p, rec::kBrush, static_cast<std::uint16_t>(rnd.Below(6)));
    rec::SetWord(p, rec::kPenStyle, static_cast<std::uint16_t>(rnd.Below(6)));
    rec::SetWord(p, rec::kPenWidth, static_cast<std::uint16_t>(1 + rnd.Below(3)));
    rec::SetWord(p, rec::kBkMode, static_cast<std::uint16_t>(1 + rnd.Below(2)));
    // Mostly plain copying, then every raster operation in turn.
    rec::SetWord(p, rec::kRop2,
                 static_cast<std::uint16_t>(i % 2 == 0 ? R2_COPYPEN : 1 + (i / 2) % 16));
    if (i % 41 == 7) {
        rec::SetWord(p, rec::kSheet, std::uint16_t{2});
    }
    return r;
}

inline Bytes MarkerRecord() {
    Bytes r = NewRecord(OB_RECTANGLE, rec::kPlainLength);
    rec::SetWord(r.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_NULL));
    rec::SetRect(r.data(), rec::kFrame, kMarker);
    rec::SetRect(r.data(), rec::kBounds, kMarker);
    return r;
}

inline bool Append(const Bytes& r, Drawing* d) {
    if (!AppendRecord(r.data(), static_cast<std::uint32_t>(r.size()))) {
        return false;
    }
    ++d->records;
    d->rotated += rec::GetWord(r.data(), rec::kAngle) != 0 ? 1 : 0;
    d->otherSheet += rec::GetWord(r.data(), rec::kSheet) != 1 ? 1 : 0;
    return true;
}

// Fills the (empty) object buffer until objectBytesUsed + 2 is exactly the
// limit, or stops after maxRecords mixed records. The last mixed record of
// a full buffer is a text sized to take up the rest; the marker follows.
// cycle as for MixedRecord.
inline Drawing Build(float sheetWidth, float sheetHeight, int maxRecords = 1 << 30,
                     int cycle = 16) {
    Drawing d;
    Random rnd(20240611u);
    const std::uint32_t last = kObjectBufferLimit - 2;
    const std::uint32_t reserve = rec::kPlainLength + rec::kTextBaseLength;
    bool full = true;
    for (int i = 0;; ++i) {
        if (i >= maxRecords) {
            full = false;
            break;
        }
        const Bytes r = MixedRecord(i, rnd, sheetWidth, sheetHeight, cycle);
        if (objects.objectBytesUsed + r.size() + reserve > last) {
            break;
        }
        if (!Append(r, &d)) {
            return d;
        }
    }
    if (full) {
        const std::uint32_t n = last - objects.objectBytesUsed - reserve;
        std::string text;
        while (text.size() < n) {
            text += "The last words fill the buffer to the brim. ";
        }
        text.resize(n);
        Bytes filler = TextRecord(text, "Tms Rmn", 80, 0, false, false);
        Place(filler, rec::FRect{1.0f, sheetHeight - 1.5f, 4.0f, sheetHeight - 0.2f}, 0);
        if (!Append(filler, &d)) {
            return d;
        }
    }
    d.markerOffset = objects.objectBytesUsed;
    Append(MarkerRecord(), &d);
    return d;
}

}  // namespace fulldrawing
