// The status window: the pointer position in inches and the two lines of
// the object description.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"
#include "platform/windowing/messages.h"
#include "view/pointer.h"

// To the status window, both parameters 0: pointerX or pointerY may have
// changed; the description lines may have changed.
inline constexpr UINT UM_POINTERMOVED = WM_USER + 10;        // 1034
inline constexpr UINT UM_DESCRIPTIONCHANGED = WM_USER + 12;  // 1036

// The fields of the status window's client area, in pixels.
struct StatusLayout {
    RECT collapseBox{};
    RECT xLabel{};
    RECT xValue{};
    RECT yLabel{};
    RECT yValue{};
    RECT line1{};
    RECT line2{};
    int separatorX = 0;
};

// What the status window shows: a field is repainted only when the value
// it is given differs from these.
struct StatusWindowState {
    StatusLayout layout;
    std::int16_t shownX = 0;
    std::int16_t shownY = 0;
    std::string shownLine1;
    std::string shownLine2;
};

extern StatusWindowState statusWindow;

// The layout from smallBoxSize, lineHeight and aveCharWidth.
StatusLayout ComputeStatusLayout();
