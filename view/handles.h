// Handles of selected objects: which one a press grabs, and how the edit
// copy follows the pointer while a handle is dragged.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// Which coordinates of the edit copy follow the pointer.
struct TrackingState {
    std::int16_t resizing = 0;
    std::int16_t moving = 0;
    std::int16_t dragX1 = 0;
    std::int16_t dragY1 = 0;
    std::int16_t dragX2 = 0;
    std::int16_t dragY2 = 0;
    std::int16_t dragArcStartX = 0;
    std::int16_t dragArcStartY = 0;
    std::int16_t dragArcEndX = 0;
    std::int16_t dragArcEndY = 0;
};

extern TrackingState tracking;

// 0 for no hit, else the buffer offset of the selected record whose handle
// lies within the pick tolerance of (x, y), plus 1. Sets that handle's
// flags after clearing them all, moving and resizing.
std::uint32_t HitTestHandles(std::int16_t x, std::int16_t y, std::int16_t sheet);

// Normalises the edit copy's frame (swapping the handle flags with it),
// derives the arc angles and points, and sets bounds to the frame. final
// nonzero turns a frame collapsed to one unit into a deleted record.
void UpdateTrackedGeometry(WORD final);

// Moves the flagged coordinates of the edit copy to the working point,
// keeping what the drag does not change in place on the screen when the
// object is turned.
void DragHandlesTo(std::uint16_t x, std::uint16_t y);

// Turns (px, py) about (cx, cy) by a radians, clockwise on the screen.
void RotatePointAbout(double cx, double cy, double& px, double& py, double a);

// Half-turns of the direction (u, v) from the centre, in (-1, 1].
float AngleOf(std::int32_t u, std::int32_t v);
