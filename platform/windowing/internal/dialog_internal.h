// What the dialog module's files share. Not for the program.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "platform/windowing/dialog.h"

namespace platform::detail {

// The child windows of parent in creation order.
std::vector<HWND> ChildWindows(HWND parent);

// Sends a control's notification to its parent as WM_COMMAND.
void NotifyParent(HWND control, WORD code);

// A modal dialog or message box disables its owner's top-level window
// (returned, null when there was nothing to disable) and enables it again.
HWND DisableOwner(HWND owner);
void RestoreOwner(HWND disabled);

// True once EndDialog was called for dlg, or when it is no dialog.
bool DialogEnded(HWND dlg);

// Control kinds, by class and style.
bool IsEdit(HWND hwnd);
bool IsMultiLineEdit(HWND hwnd);
bool IsPushButton(HWND hwnd);
bool IsDefPushButton(HWND hwnd);

// Lets a label's "&x" focus target, as the next control of a template.
void SetLabelBuddy(HWND label, HWND target);

// Inserts a line break at the caret of a multi-line edit, within its limit.
void InsertLineBreak(HWND edit);

// List boxes with Qt text, for names that are file-system bytes rather
// than ANSI text. An item may say what it names, so that a file called
// "[x]" is not taken for a directory.
enum class ItemKind { Text, File, Directory };
// The index, or LB_ERR.
int ListAddItem(HWND list, const QString& text, ItemKind kind);
void ListReset(HWND list);
// The selected item; false without a selection.
bool ListSelection(HWND list, QString* text, ItemKind* kind);

// The text of an edit or a static in Qt's characters, for names that are
// no ANSI text; false for other controls. A static keeps it until its next
// WM_SETTEXT; GetWindowText still reads the ANSI form.
bool SetControlUnicodeText(HWND control, const QString& text);
bool ControlUnicodeText(HWND control, QString* text);

// Adds the entries of the current directory that fileType and pattern pick
// to the list box; returns the index of the last one or LB_ERR.
int ListDirectory(HWND list, UINT fileType, const QString& pattern);

}  // namespace platform::detail
