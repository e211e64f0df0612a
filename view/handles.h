// Handles of selected objects: which one a press grabs, and how the edit
// copy follows the pointer while a handle is dragged.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// The view's drag in progress: which coordinates of the edit copy follow
// the pointer, and how a moved selection follows it.
struct TrackingState {
    // 1 from the press that starts a creation, resize or selection window
    // until its release.
    std::uint8_t trackStages = 0;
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
    // The snapped pointer at the press that led to a move, and the offset
    // the move has now, in device units.
    std::int16_t moveStartX = 0;
    std::int16_t moveStartY = 0;
    std::int16_t moveDX = 0;
    std::int16_t moveDY = 0;
    // The last move outline included the selection's frame.
    std::int16_t moveOutlineShown = 0;
    // While moving: from the pointer to the selection's edges at the start.
    std::int16_t dragMarginLeft = 0;
    std::int16_t dragMarginTop = 0;
    std::int16_t dragMarginRight = 0;
    std::int16_t dragMarginBottom = 0;
    // Open the text dialog for the tracked text after the release.
    std::int16_t editTextPending = 0;
    // The text record whose dialog is open.
    std::uint32_t editTextOffset = 0;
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
