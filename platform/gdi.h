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

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// Window surfaces report the screen: its resolution (about 96 dots per
// inch) and its size in pixels.
int GetDeviceCaps(HDC hdc, int index);

namespace platform::test {
// The resolution window surfaces report; 0 goes back to the screen's own.
void SetScreenDpi(int dpi);
}  // namespace platform::test

// Fills with a brush (stock or system colour), clipped as the surface is.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
