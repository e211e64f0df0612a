// The reference rasteriser: the same primitives as the drawing layer, drawn
// through a whole-box mask. Only the differential test links it.
#pragma once

#include "platform/drawing/gdi.h"

namespace rasteroracle {

// MoveTo (x0, y0) and LineTo (x1, y1), without moving the current position.
BOOL Line(HDC hdc, int x0, int y0, int x1, int y1);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);

}  // namespace rasteroracle
