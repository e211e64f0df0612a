// The program instance, its windows and the frame's private messages.
#pragma once

#include "platform/window.h"

// Private messages of the frame window.
inline constexpr UINT UM_INIT = WM_USER + 20;            // 1044
inline constexpr UINT UM_CREATECHILDREN = WM_USER + 21;  // 1045
inline constexpr UINT UM_LAYOUT = WM_USER + 22;          // 1046
inline constexpr UINT UM_BUFFERCORRUPT = WM_USER + 23;   // 1047
inline constexpr UINT UM_REMEASURE = WM_USER + 25;       // 1049
inline constexpr UINT UM_FONTCHANGED = WM_USER + 26;     // 1050

// Each window stores its own handle when it is created and clears it when
// it goes.
struct AppWindows {
    HINSTANCE hInstance;
    HWND hwndMain;
    HWND hwndView;
    HWND hwndStatus;
    HWND hwndObjects;
};

extern AppWindows app;
