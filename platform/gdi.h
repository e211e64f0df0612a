// Device contexts and drawing objects.
#pragma once

#include "platform/handles.h"

// Stock objects. The brush numbers are also the brush codes of drawings.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;

HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// Fills with a brush (stock or system colour), clipped as the surface is.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
