// Where the pointer is, as the view's last mouse message left it.
#pragma once

#include <cstdint>

#include "platform/handles.h"

struct PointerState {
    // wParam and lParam of the last mouse message (the auto-scroll timer
    // replays them).
    std::uint16_t lastMouseKeys = 0;
    std::uint32_t lastMousePos = 0;
    std::int16_t shiftDown = 0;
    // In device units, clamped, not snapped.
    std::uint16_t mouseX = 0;
    std::uint16_t mouseY = 0;
    // Beyond that edge of the visible part of the sheet.
    std::int16_t outLeft = 0;
    std::int16_t outRight = 0;
    std::int16_t outTop = 0;
    std::int16_t outBottom = 0;
    // What the status window shows: snapped when snapping is on.
    std::int16_t pointerX = 0;
    std::int16_t pointerY = 0;
};

extern PointerState pointer;

// Takes a mouse message's parameters into the pointer state and tells the
// status window; returns the working point (snapped when snapping is on).
POINT TakePointer(WPARAM wParam, LPARAM lParam);
