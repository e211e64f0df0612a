// The view's geometry: zoom, scroll origin, the view area the frame gives
// it, and the sizes derived from the zoom.
#pragma once

#include <cstdint>

#include "platform/handles.h"

struct ViewTransform {
    float zoom = 1.0f;
    float viewScaleX = 0;
    float viewScaleY = 0;
    std::int16_t scrollX = 1;
    std::int16_t scrollY = 1;
    // Written by the frame's layout.
    std::int16_t viewAreaLeft = 0;
    std::int16_t viewAreaTop = 0;
    std::int16_t viewAreaWidth = 0;
    std::int16_t viewAreaHeight = 0;
    // The view window's client size from its last WM_SIZE.
    std::int16_t viewWidth = 0;
    std::int16_t viewHeight = 0;
    std::int16_t visibleWidthUnits = 0;
    std::int16_t visibleHeightUnits = 0;
    std::int16_t visibleRight = 0;
    std::int16_t visibleBottom = 0;
    std::int16_t hScrollOn = 0;
    std::int16_t vScrollOn = 0;
    HWND hwndHScroll;
    HWND hwndVScroll;
    std::int16_t handleHalfWidth = 0;
    std::int16_t handleHalfHeight = 0;
    std::int16_t hitToleranceX = 0;
    std::int16_t hitToleranceY = 0;
};

extern ViewTransform view;

// Device units (16-bit) to the view's client pixels and back.
std::int16_t UnitsToPixelsX(std::int16_t u);
std::int16_t UnitsToPixelsY(std::int16_t u);
std::int16_t PixelsToUnitsX(std::int16_t p);
std::int16_t PixelsToUnitsY(std::int16_t p);

// Sets a device context of the view up to draw in device units.
void SetViewMapping(HDC hdc);

// Recomputes everything that depends on the zoom, the sheet size and the
// view area; moves the view window and its scroll bars.
void LayoutView(HWND viewWindow);

void ZoomIn();
void ZoomOut();
void ClearZoom();
void ZoomToSheet();

// code is a scroll-bar code (SB_...); position the low word of lParam.
void ScrollViewX(HWND viewWindow, WPARAM code, WORD position);
void ScrollViewY(HWND viewWindow, WPARAM code, WORD position);

// Posts the scroll messages of scrollKeyTable for a pressed key.
void ScrollKeys(HWND viewWindow, UINT virtualKey);

// Invalidates the pixels of a rectangle in device units (right and bottom
// exclusive), widened by the selection handle size.
void InvalidateUnitRect(HWND window, const RECT& units, BOOL erase);
