// Menus (menu bar, popups, picture items, check and grey state, popup
// tracking) and accelerator tables.
//
// Menus are data behind HMENU handles; the Qt menu bar and popups are built
// from that data when they are shown, so the program can change items at
// any time, typically while handling WM_INITMENUPOPUP.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/windowing/messages.h"

// Item flags. MF_BYPOSITION is only a lookup flag and is never stored.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_POPUP = 0x0010;
// Starts a new column; the bar variant also draws a line between columns.
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;

// A menu resource. For an MF_POPUP item, id is unused and popup holds the
// items of the popup.
struct MenuItemTemplate {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    std::vector<MenuItemTemplate> popup;
};

// Menu resources by name (names compare without case).
void RegisterMenuResource(const std::string& name, std::vector<MenuItemTemplate> items);
// A fresh menu tree built from the resource; null for an unknown name.
HMENU LoadMenu(HINSTANCE instance, const char* name);

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, recursively, its popups.
BOOL DestroyMenu(HMENU menu);

// Item texts: "&x" marks the mnemonic ("&&" is a literal "&"), the part
// after "\t" is shown as the key hint, and a leading "\b" is dropped.
// For MF_POPUP, id is the popup's handle value (HMENU::value).
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* text);
// A picture item showing the bitmap.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, HBITMAP bitmap);
// No text, as for a separator.
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT id, std::nullptr_t) {
    return AppendMenu(menu, flags, id, static_cast<const char*>(nullptr));
}
// Replaces the item at position (a command, or an index with
// MF_BYPOSITION). A popup that the item held and no longer holds is
// destroyed.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newId, const char* text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newId, HBITMAP bitmap);
inline BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newId, std::nullptr_t) {
    return ModifyMenu(menu, position, flags, newId, static_cast<const char*>(nullptr));
}
// Removes an item; DeleteMenu also destroys its popup, RemoveMenu keeps it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// Lookups by command search popups too, depth first. Bad handles and
// positions give the failure values below.
HMENU GetSubMenu(HMENU menu, int position);    // null when not a popup
int GetMenuItemCount(HMENU menu);              // -1 for a bad handle
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for a popup or none
// The item's flags (MF_GRAYED, MF_CHECKED, MF_POPUP, ...), or 0xFFFFFFFF.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
// Copies the text, truncated to max - 1 characters and NUL-terminated, and
// returns the number copied; with no buffer, returns the text's length.
int GetMenuString(HMENU menu, UINT id, char* out, int max, UINT flags);
// Both return the previous state (MF_CHECKED or MF_UNCHECKED; the
// MF_GRAYED and MF_DISABLED bits) or -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags);

// The menu bar of a top-level window.
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
// Shows the bar's current items. Changes to the bar's own items show at
// once; popups always show their current items when they open.
BOOL DrawMenuBar(HWND hwnd);

// Sends WM_INITMENUPOPUP to owner, shows the popup at screen point (x, y)
// and posts WM_COMMAND for the chosen item. Under the test harness the
// choice comes from its script.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* notUsed);

// Accelerators.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// With FVIRTKEY, key is a virtual key matched against key presses with
// exactly the given Shift, Ctrl and Alt; without it, key is a character
// matched against WM_CHAR.
struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

void RegisterAcceleratorResource(const std::string& name, std::vector<ACCEL> table);
// Null for an unknown name.
HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
// For a key that is in the table, sends WM_COMMAND (cmd,
// COMMAND_FROM_ACCELERATOR) to hwnd and returns 1; the message should then
// not be dispatched. When the command is an item of hwnd's menu, the popups
// holding it first get WM_INITMENUPOPUP, as if the user opened them; an
// item that is then greyed or disabled swallows the key: 1 and no
// WM_COMMAND. Returns 0 for other messages.
int TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG* msg);
