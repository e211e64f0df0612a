// The view's mouse: presses, drags and releases turned into creating,
// selecting, moving and resizing objects and dragging selection windows;
// auto-scroll while a drag holds the mouse.
#pragma once

#include "platform/handles.h"
#include "platform/windowing/messages.h"
#include "platform/windowing/window.h"

// The view's private messages; wParam 0, lParam 0 except for UM_EDITTEXT.
inline constexpr UINT UM_OBJECTHIT = WM_USER + 0;      // 1024
inline constexpr UINT UM_HANDLEHIT = WM_USER + 1;      // 1025
inline constexpr UINT UM_EDITTEXT = WM_USER + 2;       // 1026, lParam a buffer offset
inline constexpr UINT UM_EDITTEXTLATER = WM_USER + 3;  // 1027
inline constexpr UINT UM_BEGINMOVE = WM_USER + 4;      // 1028
inline constexpr UINT UM_BEGINTRACK = WM_USER + 5;     // 1029
inline constexpr UINT UM_DRAWTRACK = WM_USER + 6;      // 1030
inline constexpr UINT UM_VIEWRESERVED = WM_USER + 7;   // 1031, does nothing

// Auto-scroll while a drag is tracked.
inline constexpr UINT kAutoScrollTimer = 1;
inline constexpr UINT kAutoScrollInterval = 200;

// The text dialog for the text record at tracking.editTextOffset, owned by
// the view; nonzero when it changed the record. Start-up puts the real one
// here (InstallDialogs); until then it shows nothing and returns 0, and
// tests may put their own in its place.
extern int (*editTextDialog)(HWND owner);

// Each returns what the view's window procedure returns for it.
LRESULT ViewButtonDown(HWND view, WPARAM wParam, LPARAM lParam);
LRESULT ViewMouseMove(HWND view, WPARAM wParam, LPARAM lParam);
LRESULT ViewButtonUp(HWND view, WPARAM wParam, LPARAM lParam);
LRESULT ViewObjectHit(HWND view);
LRESULT ViewHandleHit(HWND view);
LRESULT ViewEditText(HWND view, LPARAM offset);
LRESULT ViewBeginMove(HWND view);
LRESULT ViewBeginTrack(HWND view);
LRESULT ViewDrawTrack(HWND view);
LRESULT ViewAutoScroll(HWND view);
// WM_HSCROLL and WM_VSCROLL, keeping a tracked outline on the screen.
LRESULT ViewScroll(HWND view, UINT msg, WPARAM wParam, LPARAM lParam);
