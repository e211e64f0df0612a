// Text objects: the record's font and justification, drawn directly or
// through monochrome tiles when scaled.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/handles.h"

// (x1, y1, x2, y2): the unrotated text rectangle in logical units, origin
// included. Leaves the canvas's font as it found it.
void RenderText(HDC canvas, const BYTE* record, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                std::int16_t y2, double textScale, WORD metafileTarget);

// The pieces of RenderText, for the callers' and the tests' use. The record
// must be at least rec::kText bytes long.
LOGFONT TextRecordFont(const BYTE* record, std::int16_t logPixelsY);
UINT TextRecordFormat(const BYTE* record);

// The bitmap path's tile for a w by h text rectangle, given the largest free
// block of global memory. A zero width or height means nothing is drawn.
struct TextTileSize {
    int width = 0;
    int height = 0;
};
TextTileSize TextTileSizeFor(std::int16_t w, std::int16_t h, DWORD largestFree);

// Where the tiles of that size go on the canvas, row by row; with a clip
// box, only the tiles that meet it (the others would draw nothing).
std::vector<POINT> TextTileOrigins(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                   std::int16_t y2, TextTileSize tile, const RECT* clip = nullptr);

// The tiles RenderText makes on a canvas: those that meet its clip box (all
// of them on a surface without one, a metafile without a clip rectangle).
std::vector<POINT> TextTilesOn(HDC canvas, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                               std::int16_t y2, TextTileSize tile);
