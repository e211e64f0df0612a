/*
 * Pairs platform drawing codes with their symbolic names and the names shown to the user, in four
 * fixed tables. The lookups go through a table from its start and return a pointer into it, or
 * null for a value it lacks; the entries are constant and live as long as the program.
 */
#include "render/attributes.h"

#include "platform/drawing/gdi.h"

// Keep the order: the stock brushes are numbered from WHITE_BRUSH, 0, to NULL_BRUSH, 5.
const AttributeEntry kBrushes[kBrushCount] = {
    {WHITE_BRUSH, "WHITE_BRUSH", "White"}, {LTGRAY_BRUSH, "LTGRAY_BRUSH", "Light Gray"},
    {GRAY_BRUSH, "GRAY_BRUSH", "Gray"},    {DKGRAY_BRUSH, "DKGRAY_BRUSH", "Dark Gray"},
    {BLACK_BRUSH, "BLACK_BRUSH", "Black"}, {NULL_BRUSH, "NULL_BRUSH", "Null"},
};

const AttributeEntry kPenStyles[kPenStyleCount] = {
    {PS_SOLID, "PS_SOLID", "Solid"},
    {PS_DASH, "PS_DASH", "Dash"},
    {PS_DOT, "PS_DOT", "Dot"},
    {PS_DASHDOT, "PS_DASHDOT", "Dash-Dot"},
    {PS_DASHDOTDOT, "PS_DASHDOTDOT", "Dash-Dot-Dot"},
    {PS_NULL, "PS_NULL", "Null"},
};

// TRANSPARENT is 1 and OPAQUE 2, so here the value is one more than the index.
const AttributeEntry kBkModes[kBkModeCount] = {
    {TRANSPARENT, "TRANSPARENT", "Transparent"},
    {OPAQUE, "OPAQUE", "Opaque"},
};

// The order is not numeric (R2_MASKPEN is 9, R2_MASKPENNOT 5), so a code must be searched for, not
// used as an index.
const AttributeEntry kRop2s[kRop2Count] = {
    {R2_BLACK, "R2_BLACK", "Black"},
    {R2_MASKPEN, "R2_MASKPEN", "MaskPen"},
    {R2_MASKPENNOT, "R2_MASKPENNOT", "MaskPenNot"},
    {R2_COPYPEN, "R2_COPYPEN", "CopyPen"},
    {R2_MASKNOTPEN, "R2_MASKNOTPEN", "MaskNotPen"},
    {R2_NOP, "R2_NOP", "Nop"},
    {R2_XORPEN, "R2_XORPEN", "XorPen"},
    {R2_MERGEPEN, "R2_MERGEPEN", "MergePen"},
    {R2_NOTMERGEPEN, "R2_NOTMERGEPEN", "NotMergePen"},
    {R2_NOTXORPEN, "R2_NOTXORPEN", "NotXorPen"},
    {R2_NOT, "R2_NOT", "Not"},
    {R2_MERGEPENNOT, "R2_MERGEPENNOT", "MergePenNot"},
    {R2_NOTCOPYPEN, "R2_NOTCOPYPEN", "NotCopyPen"},
    {R2_MERGENOTPEN, "R2_MERGENOTPEN", "MergeNotPen"},
    {R2_NOTMASKPEN, "R2_NOTMASKPEN", "NotMaskPen"},
    {R2_WHITE, "R2_WHITE", "White"},
};

namespace {

template <std::size_t N>
const AttributeEntry* Find(const AttributeEntry (&table)[N], WORD value) {
    for (const AttributeEntry& e : table) {
        if (e.value == value) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

int Rop2Position(WORD rop2) {
    const AttributeEntry* e = Find(kRop2s, rop2);
    // The distance from the table's start is the position: R2_COPYPEN, the fourth entry, gives 3.
    return e ? static_cast<int>(e - kRop2s) : -1;
}

const AttributeEntry* FindBrush(WORD brush) {
    return Find(kBrushes, brush);
}
const AttributeEntry* FindPenStyle(WORD penStyle) {
    return Find(kPenStyles, penStyle);
}
const AttributeEntry* FindBkMode(WORD bkMode) {
    return Find(kBkModes, bkMode);
}
const AttributeEntry* FindRop2(WORD rop2) {
    return Find(kRop2s, rop2);
}
