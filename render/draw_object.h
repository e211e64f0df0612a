// The one entry through which records are drawn, the view's inverted
// tracking outline, and the selection marks.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// Returns the record's length, whether or not it was drawn, and 0 for the
// end mark. clip is in the surface's units without the origin shift.
WORD DrawObject(HDC canvas, const BYTE* record, const RECT& clip, WORD suppressMarks,
                double textScale, std::int16_t originX, std::int16_t originY, std::int16_t sheet,
                WORD metafileTarget);

// Pens DrawObject made for metafile surfaces stay alive for the recording;
// call after the metafile is closed.
void ReleaseMetafilePens();

// Everything drawn inverts, so a second identical call restores the view.
// frameFlag nonzero also outlines the selection's rectangle.
void DrawTrackingOutline(HWND viewWindow, const BYTE* record, WORD frameFlag, std::int16_t originX,
                         std::int16_t originY);

// Solid black squares of the view's handle size, whatever lies beneath.
void DrawHandle(HDC canvas, POINT point);
// points[0..3] are the frame corners in order; points[4..7] receive the
// edge midpoints. outline nonzero adds an inverted dotted outline.
void DrawFrameHandles(HDC canvas, POINT* points, WORD outline);
void DrawArcHandles(HDC canvas, POINT start, POINT end);
