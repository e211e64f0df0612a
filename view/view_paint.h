// Painting of the view window, the background grid-dot job and snapping.
#pragma once

#include <cstdint>

#include "platform/handles.h"
#include "platform/windowing/window.h"

// Sent by PaintView to the view: start the grid-dot timer unless a job runs.
inline constexpr UINT UM_GRIDDOTS = WM_USER + 8;  // 1032
inline constexpr UINT kGridDotsTimer = 2;
inline constexpr UINT kGridDotsInterval = 300;

// One pending rectangle of dots, in device units.
struct GridDotJob {
    std::int16_t gridDotsPending = 0;
    float gridJobX = 0;
    float gridJobY = 0;
    float gridJobStepX = 0;
    float gridJobStepY = 0;
    std::int16_t gridJobDots = 0;
    std::int16_t gridJobRows = 0;
};

extern GridDotJob gridDots;

// Answers the view's WM_PAINT.
void PaintView(HWND viewWindow);

// Creates or enlarges the job for a paint rectangle in device units.
// False, and any pending job dropped, when a dot spacing is 0 or below.
bool UpdateGridDotJob(const RECT& paint);
// UM_GRIDDOTS.
void StartGridDots(HWND viewWindow);
// WM_TIMER with kGridDotsTimer: draws rows while no message waits.
void GridDotsTimer(HWND viewWindow);

// Rounds a point in device units (taken as unsigned 16-bit values) to the
// snap grid; an axis whose snap spacing is 0 or below stays as it is.
POINT SnapPoint(int x, int y);
