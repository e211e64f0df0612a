// The help window: the program's own help pages, shipped inside it.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;
inline constexpr UINT HELP_HELPONHELP = 0x0004;

// HELP_INDEX and HELP_CONTEXT open the help window, or raise it when it is
// open, on the first page of helpFile: the page about using help when the
// file's name is WINHELP.HLP (any case, any folder), else the program's
// index. Contexts are not mapped to pages yet, so HELP_CONTEXT shows that
// first page too. HELP_HELPONHELP shows the page about using help.
// HELP_QUIT closes the window. Returns FALSE for an unknown command or when
// the page cannot be shown.
BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);
