// Templates of the Open and Save dialogs, in dialog units.
#include "resources/file_dialogs.h"

#include "platform/windowing/dialog.h"

namespace {

// Builds the Open and Save dialogs as templates and registers them as "FileOpen" and "FileSave".
// Both take their width and button column from the constants below, and both use the same control
// ids, so code written for one finds the shared controls in the other; the file list is in Open
// alone.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kNameEditStyle = WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
// LBS_STANDARD brings sorting, a border, a vertical scroll bar and notification of the parent.
constexpr DWORD kListStyle = LBS_STANDARD | WS_TABSTOP;
// Names may hold "&": the directory is shown as it is.
constexpr DWORD kDirectoryStyle = SS_LEFT | SS_NOPREFIX;

// The name edit across the top, the buttons at its right.
constexpr int kMargin = 6;
constexpr int kEditWidth = 156;
// 6 + 156 + 8 = 170, which makes the dialog 170 + 48 + 6 = 224 wide. Widening the edit moves the
// buttons and the right edge along with it.
constexpr int kButtonX = kMargin + kEditWidth + 8;
constexpr int kButtonWidth = 48;
constexpr int kDialogWidth = kButtonX + kButtonWidth + kMargin;

// An "&" in a label marks a shortcut that moves the focus on to the next control able to take it,
// so a label has to stand before its control in the list.
ControlTemplate Label(const char* text, int x, int y, int cx) {
    return {ControlKind::Static, -1, text, x, y, cx, 10, SS_LEFT};
}

ControlTemplate Button(ControlKind kind, int id, const char* text, int y) {
    return {kind, id, text, kButtonX, y, kButtonWidth, 14, WS_TABSTOP};
}

void RegisterOpen() {
    DialogTemplate t;
    t.caption = "Open...";
    t.x = 40;
    t.y = 30;
    t.cx = kDialogWidth;
    t.cy = 150;
    t.style = kDialogStyle;
    constexpr int kListTop = 50;
    constexpr int kListWidth = 76;
    // 6 + 76 + 4 = 86. The directory list then gets 6 + 156 - 86 = 76 units, so that it ends at
    // 162, level with the name edit. Both lists end at 144, though the directory list starts 11
    // lower to leave room for its label.
    constexpr int kDirectoriesX = kMargin + kListWidth + 4;
    t.controls = {
        Label("Open File &Name:", kMargin, 6, 100),
        {ControlKind::Edit, kFileNameEdit, "", kMargin, 17, kEditWidth, 12, kNameEditStyle},
        Label("&Files in", kMargin, 36, 30),
        {ControlKind::Static, kFileDirectoryText, "", kMargin + 30, 36,
         kDialogWidth - 2 * kMargin - 30, 10, kDirectoryStyle},
        {ControlKind::ListBox, kFileList, "", kMargin, kListTop, kListWidth, 94, kListStyle},
        Label("&Directories", kDirectoriesX, kListTop, 76),
        {ControlKind::ListBox, kFileDirectoryList, "", kDirectoriesX, kListTop + 11,
         kMargin + kEditWidth - kDirectoriesX, 83, kListStyle},
        Button(ControlKind::DefPushButton, IDOK, "&Open", 6),
        Button(ControlKind::PushButton, IDCANCEL, "Cancel", 24),
    };
    RegisterDialogResource("FileOpen", std::move(t));
}

// With no file list, the directory list takes the full width of the edit.
void RegisterSave() {
    DialogTemplate t;
    t.caption = "SaveAs...";
    t.x = 40;
    t.y = 30;
    t.cx = kDialogWidth;
    t.cy = 130;
    t.style = kDialogStyle;
    t.controls = {
        Label("Save File &As:", kMargin, 6, 100),
        {ControlKind::Edit, kFileNameEdit, "", kMargin, 17, kEditWidth, 12, kNameEditStyle},
        {ControlKind::Static, kFileDirectoryText, "", kMargin, 36, kDialogWidth - 2 * kMargin, 10,
         kDirectoryStyle},
        Label("&Directories:", kMargin, 50, 100),
        {ControlKind::ListBox, kFileDirectoryList, "", kMargin, 61, kEditWidth, 63, kListStyle},
        Button(ControlKind::DefPushButton, IDOK, "&OK", 6),
        Button(ControlKind::PushButton, IDCANCEL, "Cancel", 24),
    };
    RegisterDialogResource("FileSave", std::move(t));
}

}  // namespace

void RegisterFileDialogTemplates() {
    RegisterOpen();
    RegisterSave();
}
