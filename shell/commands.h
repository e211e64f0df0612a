// The command dispatcher and the menu state kept when a menu opens. The
// commands other parts of the program put in place are in
// state/command_seams.h.
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/windowing/window.h"
#include "state/command_seams.h"

// Runs one command number; returns 0, or for Save and Save As the result of
// the save. Numbers it does not know do nothing.
LRESULT ExecuteCommand(HWND hwnd, UINT command);

// The enabling, greying, check marks and texts of the main menu's popup at
// position (0 File to 5 Options), brought up to date as it opens. A popup
// that is not the main menu's own at that position is left alone.
void UpdateMenuState(HMENU popup, int position);
