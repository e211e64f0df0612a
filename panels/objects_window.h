// The objects window (the toolbox): the current tool and drawing
// attributes in seven rows of two cells; a click sends a command or pops up
// a submenu of "SideMenu" for the frame.
#pragma once

#include "platform/handles.h"

inline constexpr int kToolboxCells = 14;

// Geometry in client pixels (right and bottom edges excluded), from
// smallBoxSize when the window is created.
struct ObjectsLayout {
    RECT collapseBox{};
    // Row r: cell 2r is its left cell, 2r + 1 its right cell.
    RECT cells[kToolboxCells]{};
    // The lower quadrants of the sheet counter (row 2) and the zoom
    // counter (row 3): left is up, right is down.
    RECT sheetUp{};
    RECT sheetDown{};
    RECT zoomUp{};
    RECT zoomDown{};
};

struct ObjectsWindowState {
    ObjectsLayout layout;
    // 32 by 32 monochrome: the number above, the two arrows below.
    HBITMAP sheetCounter;
    HBITMAP zoomCounter;
    // The commands last checked in "SideMenu": tool, pen, brush, ROP2.
    UINT checkedCommands[4] = {314, 701, 805, 913};
    // Set at every paint; only cells 1 and 3 are ever inverted.
    bool inverted[kToolboxCells] = {};
};

extern ObjectsWindowState objectsWindow;

ObjectsLayout ComputeObjectsLayout(int smallBoxSize);
