// Float-to-integer conversions of the drawing path: truncation toward zero,
// as the design says, saturating at the ends of the type (and 0 for not a
// number) so that no value from a file or far past the sheet converts
// undefined or wraps to the other side.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The conversion itself truncates; clamped first, it stays defined.
inline int TruncToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

inline std::int16_t TruncTo16(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

inline std::int16_t Clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

// Inches to device units; the product in double precision, since in float
// 109.2 inches at 300 units per inch would round up a unit.
inline std::int16_t UnitsOf(float inches, float scale) {
    return TruncTo16(static_cast<double>(inches) * static_cast<double>(scale));
}
