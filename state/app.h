// The program instance, its windows, the values start-up measures and the
// frame's private messages: what every part of the program shares, kept
// below all of them so that the frame is never included from below.
#pragma once

#include <string>

#include "platform/windowing/window.h"

// Private messages of the frame window.
inline constexpr UINT UM_INIT = WM_USER + 20;            // 1044
inline constexpr UINT UM_CREATECHILDREN = WM_USER + 21;  // 1045
inline constexpr UINT UM_LAYOUT = WM_USER + 22;          // 1046
inline constexpr UINT UM_BUFFERCORRUPT = WM_USER + 23;   // 1047
inline constexpr UINT UM_REMEASURE = WM_USER + 25;       // 1049
inline constexpr UINT UM_FONTCHANGED = WM_USER + 26;     // 1050
// Ours: open the drawing named on the command line once the children exist.
inline constexpr UINT UM_OPENCOMMANDLINE = WM_USER + 40;  // 1064

// Each window stores its own handle when it is created and clears it when
// it goes. The other values are set once by start-up, except the client
// size (every WM_SIZE of the frame) and the flags.
struct AppWindows {
    HINSTANCE hInstance;
    HWND hwndMain;
    HWND hwndView;
    HWND hwndStatus;
    HWND hwndObjects;

    HMENU hMainMenu;
    HMENU hSideMenu;  // never attached; the objects window pops up its submenus
    HACCEL hAccel;
    // Registered as "Quillmar V2" at start-up.
    UINT privateClipboardFormat = 0;

    // Of ANSI_VAR_FONT on the frame's screen context.
    int lineHeight = 0;
    int smallBoxSize = 0;  // side of a collapsed status or objects window
    int maxCharWidth = 0;
    int aveCharWidth = 0;

    std::string helpFilePath;
    // The drawing named on the command line, opened after start-up.
    std::string commandLineFile;

    int clientWidth = 0;
    int clientHeight = 0;
    WORD statusExpanded = 0;
    WORD objectsExpanded = 0;
    WORD fontsMenuBuilt = 0;
    // From the frame's creation until its font-menus timer, or until the
    // menus are first needed: refreshes wait, so that enumerating the
    // printer's fonts does not hold up the first paint.
    WORD fontMenusDeferred = 0;
    // A corrupt buffer was reported and its New is still to run: every bad
    // record a paint meets reports again, and one message is enough.
    WORD bufferCorruptReported = 0;
};

extern AppWindows app;
