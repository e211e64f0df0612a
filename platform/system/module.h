// The running program's own file.
#pragma once

#include <string>

#include "platform/handles.h"

// Copies the absolute path of the running executable to out, truncated to
// size - 1 characters and NUL-terminated, and returns the number copied
// (0 when out is null, size is 0 or the path is unknown). The path is in the
// file system's bytes, as open() takes it. Every instance is this program.
DWORD GetModuleFileName(HINSTANCE instance, char* out, DWORD size);

// The folder holding the executable, without a trailing '/'; empty when
// unknown.
std::string ProgramDirectory();

// Tools that draw without windows still need the toolkit behind fonts and
// images: makes one on the offscreen platform unless one exists.
void EnsureDrawingSupport();
