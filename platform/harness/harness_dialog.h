// Test harness for dialogs: drives the real Qt controls as a user would, so
// the controls' own notifications reach the dialog procedure.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

namespace harness {

// Focuses the control and types text key by key ("\n" is Enter).
void TypeText(HWND control, const std::string& text);
// Selects everything in an edit and types text over it.
void SetControlText(HWND control, const std::string& text);
// A left click in the middle of a button.
void ClickControl(HWND control);
// A key press and release at the control's Qt widget.
void PressKey(HWND control, unsigned virtualKey, bool ctrl = false, bool shift = false);
// A click (or a double click) on an item of a list box, scrolled into view.
void SelectListItem(HWND list, int index);
void DoubleClickListItem(HWND list, int index);
std::vector<std::string> ListItems(HWND list);
// The same with texts in UTF-8, for names that are no ANSI text.
void TypeTextUtf8(HWND control, const std::string& text);
void SetControlTextUtf8(HWND control, const std::string& text);
std::vector<std::string> ListItemsUtf8(HWND list);
// As the user sees it: false also when a window above it is disabled.
bool ControlEnabled(HWND control);
std::string DialogCaption(HWND dlg);
// True once the dialog has ended: a modal one stays on screen until its
// loop takes the result.
bool DialogEnded(HWND dlg);

}  // namespace harness
