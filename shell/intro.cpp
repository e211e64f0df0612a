// The welcome window: title and version, closed by the first key or click.
#include "shell/intro.h"

#include <cstdint>
#include <cstring>

#include "platform/drawing/gdi.h"

namespace {

// Client size from the last WM_SIZE. Paint centres every line on the width, so it must be known
// before the first paint.
int introWidth = 0;
int introHeight = 0;

// Paint depends on the count of 8 and on the title being at index 1. The entries with a single
// space are measured like other lines and so leave a blank line.
constexpr const char* kLines[8] = {
    "Welcome to",
    "Q U I L L M A R",
    " ",
    "Version 2.1",
    "August 30 1991",
    " ",
    "A drawing program for text, lines and shapes",
    "on as many sheets as you need",
};

// Twice the stock font, in a roman face.
HFONT CreateTitleFont() {
    // Starts from the stock font's own description, so everything not changed below carries over.
    // The caller owns the returned font and must delete it.
    LOGFONT lf;
    GetObject(GetStockObject(ANSI_VAR_FONT), sizeof lf, &lf);
    lf.lfHeight *= 2;
    lf.lfWidth *= 2;
    lf.lfPitchAndFamily = 18;
    std::strncpy(lf.lfFaceName, "Tms Rmn", LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return CreateFontIndirect(&lf);
}

// Draws from top to bottom, moving y down by the measured height of each line, so the larger title
// takes the space it needs.
void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    const HGDIOBJ stockFont = GetStockObject(ANSI_VAR_FONT);
    SelectObject(dc, stockFont);
    int y = 0;
    for (int i = 0; i < 8; ++i) {
        HFONT large;
        if (i == 1) {
            large = CreateTitleFont();
            SelectObject(dc, large);
        }
        const int length = static_cast<int>(std::strlen(kLines[i]));
        const DWORD extent = GetTextExtent(dc, kLines[i], length);
        const int width = LOWORD(extent);
        const int height = HIWORD(extent);
        if (i == 0) {
            y = height;  // one line below the top
        }
        // A line wider than the window overhangs both edges equally.
        TextOut(dc, (introWidth - width) / 2, y, kLines[i], length);
        y += height;
        if (i == 1) {
            // A font must not be deleted while it is selected, so the stock font goes back in
            // first; the remaining lines use it too.
            SelectObject(dc, stockFont);
            DeleteObject(large);
        }
    }
    // The 25 is the length of this text and has to change with it.
    TextOut(dc, 5, 5, "Press any key to start...", 25);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT INTROWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // A click anywhere in the program reaches this window.
            SetCapture(hwnd);
            return 0;
        case WM_SIZE:
            introWidth = LOWORD(static_cast<DWORD>(lParam));
            introHeight = HIWORD(static_cast<DWORD>(lParam));
            return 0;
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
            // Posting lets this handler finish before WM_CLOSE destroys the window.
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            // Gives back the capture taken in WM_CREATE, so the mouse reaches the other windows
            // again.
            ReleaseCapture();
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
