// The program's entry routine, called by the process entry.
#pragma once

#include "platform/windowing/window.h"

// Returns the exit code: the wParam of the final WM_QUIT, or 0 when start-up
// fails.
int QuillmarMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
