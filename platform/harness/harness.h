// The test harness: drives the real window procedures without a display.
//
// Start() puts the layer in test mode: time stands still until Advance(),
// message boxes, dialogs and popup menus are answered by script, and loops
// that would wait for the user run the next scripted step instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace harness {

void Start();
// Destroys every window, empties the queue, timers and scripts.
void Stop();

// The accelerators RunUntilIdle applies, as the program's own loop does.
void SetLoopAccelerators(HWND hwnd, HACCEL accel);

// Dispatches messages until none is waiting (queue, paint, due timers).
// Returns how many were dispatched; stops after maxMessages, which a test
// can check to catch a window that never settles.
int RunUntilIdle(int maxMessages = 100000);
// True when WM_QUIT came out of the queue during the last RunUntilIdle.
bool QuitReceived();
int QuitCode();

// Moves the manual clock and runs until idle.
void Advance(DWORD ms);

// Mouse input as Qt delivers it to a window's widget at client point
// (x, y) of that window; capture and focus routing then apply.
void Press(HWND hwnd, int x, int y, bool shift = false);
void Move(HWND hwnd, int x, int y, bool shift = false, bool buttonDown = true);
void Release(HWND hwnd, int x, int y, bool shift = false);
void Click(HWND hwnd, int x, int y, bool shift = false);

// The session manager asks to end the session; false when the program
// refused.
bool RequestEndSession();

// A key press and release at the focused window (or hwnd when given).
void Key(unsigned virtualKey, bool shift = false, bool ctrl = false, bool alt = false,
         HWND hwnd = HWND());

// Scripts for modal loops. Each step runs when a loop has nothing else to
// do; a dialog step gets the dialog that is open (or none).
void OnIdle(std::function<void(HWND activeDialog)> step);
std::size_t PendingSteps();

// Message boxes: the next answers, in order. Without one, a message box
// answers with its first button.
void AnswerMessageBox(int answer);
struct ShownMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    unsigned type = 0;
};
const std::vector<ShownMessageBox>& MessageBoxes();
void ClearMessageBoxes();

// Popup menus (TrackPopupMenu): the next choices; 0 dismisses the menu.
void ChoosePopupItem(unsigned command);
// The menus that popped up, in order.
const std::vector<HMENU>& PoppedMenus();

int Beeps();

// The caption the desktop shows for a top-level window, in UTF-8.
std::string WindowTitle(HWND hwnd);

// Pixels of a window's backing image, 0xAARRGGBB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};
Image WindowImage(HWND hwnd);

// Pixels of the image a surface draws into (a memory surface's selected
// bitmap, a window's client area); empty for metafile and information
// surfaces.
Image SurfaceImage(HDC hdc);
// Whether a bitmap still keeps eight grey bits a pixel (CreateGreyBitmap
// with nothing but greys drawn on it).
bool BitmapIsGrey(HBITMAP bitmap);
// PNG files as images, opaque; false when the file cannot be read or
// written.
bool ReadPng(const std::string& path, Image* out);
bool WritePng(const Image& image, const std::string& path);

// Pixels whose colour (alpha aside) differs between the top-left width by
// height pixels of two images, which must both hold them, and the first
// of them in row order (-1, -1 when none).
struct Difference {
    long count = 0;
    int firstX = -1;
    int firstY = -1;
};
Difference CompareImages(const Image& a, const Image& b, int width, int height);

}  // namespace harness
