// Start-up and the end of the program.
#pragma once

#include "platform/windowing/window.h"

// Registers the five window classes; false as soon as one fails.
bool RegisterWindowClasses(HINSTANCE instance);

// Everything from the toolbox pictures to the help path; false on failure.
bool InitInstance(HINSTANCE instance, int show);

// Releases the memory blocks and the pictures.
void Shutdown();
