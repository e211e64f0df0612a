// What a press or a selection window hits: objects are hit where they are
// actually drawn, found by rendering them into small monochrome rasters.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// 0 for no hit, else the buffer offset of the topmost record on the sheet
// drawn within the pick tolerance of (x, y), plus 1.
std::uint32_t HitTestObjects(std::int16_t x, std::int16_t y, std::int16_t sheet);

// Selects every record of the sheet drawn inside the rectangle (either
// corner order). With no memory for even one row of a tile it selects
// nothing at all, texts included: a tile of no rows would never end.
void SelectInRectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                       std::int16_t sheet);

// True when the monochrome bitmap holds no black pixel, padding bits
// aside; also true when there is no memory to read it into.
bool BitmapIsBlank(HBITMAP bitmap);

// The record a hit test found: describe it in the status window and make
// its attributes the current ones.
void NoteObjectHit(const BYTE* record);

// How the last SelectInRectangle divided its rectangle.
struct SelectTiling {
    std::int16_t tileWidth = 0;
    std::int16_t tileHeight = 0;
    int tiles = 0;
};

extern SelectTiling lastSelectTiling;
