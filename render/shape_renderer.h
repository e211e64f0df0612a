// Turns one object record into drawing operations: native primitives at
// angle 0, fixed-count point approximations turned about the first corner
// otherwise.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// The record's device geometry (16-bit, origin added).
struct ShapeGeometry {
    std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int16_t cx = 0, cy = 0, rx = 0, ry = 0;
    // Arc, pie, chord: the start and end points.
    std::int16_t sx = 0, sy = 0, ex = 0, ey = 0;
    double radians = 0;
    // Eight slots each: the frame handles append the edge midpoints.
    POINT frame[8];
    POINT rotatedFrame[8];
};

inline constexpr int kMaxShapePoints = 180;

ShapeGeometry ComputeShapeGeometry(const BYTE* record, std::int16_t originX, std::int16_t originY);

// The point list the rotated path draws for line, rectangle, rounded
// rectangle, ellipse, arc, pie and chord, already turned about (x1, y1).
// Returns the count (0 for other kinds); points holds kMaxShapePoints.
int RotatedShapePoints(const BYTE* record, const ShapeGeometry& g, POINT* points);

// Whether drawing the record alone on white surely leaves every pixel of
// area white (device units at origin 0, right and bottom past the edge):
// its raster operation cannot blacken white, or nothing fills it and its
// outline passes farther from the area than the pen reaches. False
// whenever that is not certain, so callers draw to find out.
bool LeavesAreaWhite(const BYTE* record, const RECT& area);

// The canvas's pen, brush, raster operation and background mode are the
// caller's.
void RenderShape(HDC canvas, const BYTE* record, WORD drawMarks, std::int16_t originX,
                 std::int16_t originY, double textScale, WORD metafileTarget);

// Each point becomes cx + trunc(dx cos a - dy sin a), cy + trunc(dy cos a +
// dx sin a) with (dx, dy) its offset from the centre. Coordinates are taken
// and stored as 16-bit values; one that does not fit is clamped to the
// 16-bit range. A positive angle turns clockwise with y pointing down. The
// model turns objects with it too, so the two always agree.
void RotatePoints(std::int16_t cx, std::int16_t cy, POINT* points, std::int16_t count,
                  double radians);
