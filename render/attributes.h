// The drawing attributes a record stores: stock brushes, pen styles,
// background modes and binary raster operations, with the names shown to
// the user. The values are platform codes and part of the drawing file.
#pragma once

#include <cstddef>

#include "platform/handles.h"

struct AttributeEntry {
    WORD value;        // stored in records
    const char* code;  // the platform's symbolic name
    const char* name;  // shown to the user
};

inline constexpr std::size_t kBrushCount = 6;
inline constexpr std::size_t kPenStyleCount = 6;
inline constexpr std::size_t kBkModeCount = 2;
inline constexpr std::size_t kRop2Count = 16;

// Indexed by value.
extern const AttributeEntry kBrushes[kBrushCount];
extern const AttributeEntry kPenStyles[kPenStyleCount];
// TRANSPARENT, OPAQUE.
extern const AttributeEntry kBkModes[kBkModeCount];
// In the order the program lists them (the objects window and the object
// description use the position).
extern const AttributeEntry kRop2s[kRop2Count];

// Position of an R2 code in kRop2s, or -1.
int Rop2Position(WORD rop2);
// The entry of a value, or null when the value is not in the table.
const AttributeEntry* FindBrush(WORD brush);
const AttributeEntry* FindPenStyle(WORD penStyle);
const AttributeEntry* FindBkMode(WORD bkMode);
const AttributeEntry* FindRop2(WORD rop2);
