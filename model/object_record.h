// The object record: one variable-length little-endian record per object.
// These bytes are also the body of drawing files and the private clipboard
// format, so every offset here is part of a file format.
//
// Records are read and written only through the accessors below, never by
// casting a struct over the bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/handles.h"

enum ObjectKind : BYTE {
    OB_END = 0,  // the single 0 byte after the last record
    OB_DELETED = 10,
    OB_TEXT = 13,
    OB_LINE = 14,
    OB_RECTANGLE = 15,
    OB_RRECTANGLE = 16,
    OB_ELLIPSE = 17,
    OB_ARC = 18,
    OB_PIE = 19,
    OB_CHORD = 20,
    OB_BITMAP = 21,
    OB_FRAME = 22,  // the view's selection window; never in the buffer
};

// A kind that may stand in the object buffer.
constexpr bool IsRecordKind(BYTE kind) {
    return kind == OB_DELETED || (kind >= OB_TEXT && kind <= OB_BITMAP);
}

namespace rec {

// Common header, every kind.
inline constexpr std::uint32_t kKind = 0;         // byte
inline constexpr std::uint32_t kLength = 1;       // unsigned word
inline constexpr std::uint32_t kSelected = 3;     // word 0/1
inline constexpr std::uint32_t kHeld = 5;         // word 0/1
inline constexpr std::uint32_t kBrush = 7;        // word, stock brush 0..5
inline constexpr std::uint32_t kPenStyle = 9;     // word 0..5
inline constexpr std::uint32_t kPenWidth = 11;    // word 1..3
inline constexpr std::uint32_t kBkMode = 13;      // word 1 transparent, 2 opaque
inline constexpr std::uint32_t kRop2 = 15;        // word 1..16
inline constexpr std::uint32_t kReserved17 = 17;  // word, written 0
inline constexpr std::uint32_t kReserved19 = 19;  // word, written 0
inline constexpr std::uint32_t kAngle = 21;       // word, degrees
inline constexpr std::uint32_t kSheet = 23;       // word, from 1
inline constexpr std::uint32_t kReserved25 = 25;  // 4 bytes, written 0
inline constexpr std::uint32_t kReserved29 = 29;  // word, written 0
inline constexpr std::uint32_t kReserved31 = 31;  // word, written 0
inline constexpr std::uint32_t kReserved33 = 33;  // float, written 1.0
inline constexpr std::uint32_t kBounds = 37;      // 4 floats: left, top, right, bottom
inline constexpr std::uint32_t kFrame = 53;       // 4 floats: x1, y1, x2, y2
inline constexpr std::uint32_t kTail = 69;
inline constexpr std::uint32_t kHeaderSize = 69;

// The shortest record: a header and the trailing length word.
inline constexpr std::uint32_t kMinLength = 71;
inline constexpr std::uint32_t kPlainLength = 71;  // line, rectangle, ellipse, frame

// Rounded rectangle.
inline constexpr std::uint32_t kCornerWidth = 69;   // float, inches
inline constexpr std::uint32_t kCornerHeight = 73;  // float, inches
inline constexpr std::uint32_t kRRectLength = 79;

// Arc, pie, chord.
inline constexpr std::uint32_t kArcStart = 69;    // 2 floats x, y
inline constexpr std::uint32_t kArcEnd = 77;      // 2 floats x, y
inline constexpr std::uint32_t kStartAngle = 85;  // float, half-turns
inline constexpr std::uint32_t kEndAngle = 89;    // float, half-turns
inline constexpr std::uint32_t kArcLength = 95;

// Text.
inline constexpr std::uint32_t kFaceName = 69;  // 32 bytes, NUL-terminated
inline constexpr std::uint32_t kFaceNameSize = 32;
inline constexpr std::uint32_t kPointSize8 = 101;  // word, eighths of a point
inline constexpr std::uint32_t kItalic = 103;
inline constexpr std::uint32_t kUnderline = 105;
inline constexpr std::uint32_t kStrikeout = 107;
inline constexpr std::uint32_t kBold = 109;
inline constexpr std::uint32_t kJustifyLeft = 111;
inline constexpr std::uint32_t kJustifyCenter = 113;
inline constexpr std::uint32_t kJustifyRight = 115;
inline constexpr std::uint32_t kCharSet = 117;         // byte
inline constexpr std::uint32_t kText = 118;            // characters, NUL-terminated
inline constexpr std::uint32_t kTextBaseLength = 121;  // plus the number of characters

// Bitmap.
inline constexpr std::uint32_t kBmWidth = 69;      // word, pixels
inline constexpr std::uint32_t kBmHeight = 71;     // word, pixels
inline constexpr std::uint32_t kBmPlanes = 73;     // byte, 1
inline constexpr std::uint32_t kBmBitsPixel = 74;  // byte, 1
inline constexpr std::uint32_t kBits = 75;         // rows padded to 16 bits; a spare byte follows
inline constexpr std::uint32_t kBitmapBaseLength = 78;  // plus the size of the bits

// Little-endian accessors at a byte offset of a record.
inline BYTE GetByte(const BYTE* r, std::uint32_t off) {
    return r[off];
}
inline void SetByte(BYTE* r, std::uint32_t off, BYTE v) {
    r[off] = v;
}
inline std::uint16_t GetUWord(const BYTE* r, std::uint32_t off) {
    return static_cast<std::uint16_t>(r[off] | (r[off + 1] << 8));
}
inline std::int16_t GetWord(const BYTE* r, std::uint32_t off) {
    return static_cast<std::int16_t>(GetUWord(r, off));
}
inline void SetWord(BYTE* r, std::uint32_t off, std::uint16_t v) {
    r[off] = static_cast<BYTE>(v & 0xFF);
    r[off + 1] = static_cast<BYTE>(v >> 8);
}
inline void SetWord(BYTE* r, std::uint32_t off, std::int16_t v) {
    SetWord(r, off, static_cast<std::uint16_t>(v));
}
inline std::uint32_t GetDWord(const BYTE* r, std::uint32_t off) {
    return static_cast<std::uint32_t>(r[off]) | (static_cast<std::uint32_t>(r[off + 1]) << 8) |
           (static_cast<std::uint32_t>(r[off + 2]) << 16) |
           (static_cast<std::uint32_t>(r[off + 3]) << 24);
}
inline void SetDWord(BYTE* r, std::uint32_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        r[off + static_cast<std::uint32_t>(i)] = static_cast<BYTE>((v >> (8 * i)) & 0xFF);
    }
}
inline float GetFloat(const BYTE* r, std::uint32_t off) {
    const std::uint32_t bits = GetDWord(r, off);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline void SetFloat(BYTE* r, std::uint32_t off, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    SetDWord(r, off, bits);
}

struct FRect {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    friend bool operator==(const FRect&, const FRect&) = default;
};
inline FRect GetRect(const BYTE* r, std::uint32_t off) {
    return {GetFloat(r, off), GetFloat(r, off + 4), GetFloat(r, off + 8), GetFloat(r, off + 12)};
}
inline void SetRect(BYTE* r, std::uint32_t off, const FRect& f) {
    SetFloat(r, off, f.x1);
    SetFloat(r, off + 4, f.y1);
    SetFloat(r, off + 8, f.x2);
    SetFloat(r, off + 12, f.y2);
}

inline ObjectKind Kind(const BYTE* r) {
    return static_cast<ObjectKind>(r[kKind]);
}
inline std::uint16_t Length(const BYTE* r) {
    return GetUWord(r, kLength);
}
// The trailing copy of the length, in the record's last two bytes.
inline std::uint16_t TrailingLength(const BYTE* r) {
    return GetUWord(r, Length(r) - 2u);
}
inline void SetLength(BYTE* r, std::uint16_t length) {
    SetWord(r, kLength, length);
    SetWord(r, static_cast<std::uint32_t>(length) - 2u, length);
}

}  // namespace rec
