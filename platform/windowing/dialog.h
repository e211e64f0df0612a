// Dialog templates, the built-in controls, modal and modeless dialogs,
// message boxes and directory listings.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/windowing/messages.h"
#include "platform/windowing/window.h"

// Dialog results and the standard control identifiers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Button styles (class "Button"); the low four bits are the button's type.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
// Plain check boxes and radio buttons do not change their own state: the
// program checks them when it gets BN_CLICKED. The automatic ones toggle
// (check boxes) or check themselves and clear the other radio buttons of
// their group (radio buttons). A group runs from a control with WS_GROUP to
// the next one.
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_TYPEMASK = 0xF;

// BM_SETCHECK / BM_GETCHECK states.
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;

// Static styles (class "Static").
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_TYPEMASK = 0xF;
// "&" is shown as is instead of underlining the next letter.
inline constexpr DWORD SS_NOPREFIX = 0x80;

// Edit styles (class "Edit").
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
// A multi-line edit without it wraps long lines.
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
// In a dialog, Enter in a multi-line edit with this style starts a new line
// instead of pressing the default button.
inline constexpr DWORD ES_WANTRETURN = 0x1000;

// List box styles (class "Listbox").
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// Edit messages. Positions count a line break of a multi-line edit as two
// characters (CR LF), as its text does.
// EM_GETSEL returns MAKELONG(start, end).
inline constexpr UINT EM_GETSEL = 0x00B0;
// lParam = MAKELPARAM(start, end); an end of -1 means the end of the text, a
// start of -1 removes the selection.
inline constexpr UINT EM_SETSEL = 0x00B1;
// wParam = the most characters the user can enter, 0 for no limit of ours.
// Text the program sets is not cut.
inline constexpr UINT EM_LIMITTEXT = 0x00B2;
// lParam = the text that replaces the selection.
inline constexpr UINT EM_REPLACESEL = 0x00B3;
inline constexpr UINT EM_GETLINECOUNT = 0x00B4;

// Button messages.
inline constexpr UINT BM_GETCHECK = 0x00F0;
// wParam = BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
inline constexpr UINT BM_SETCHECK = 0x00F1;

// List box messages. LB_GETTEXT copies the whole item with its NUL: the
// buffer must hold LB_GETTEXTLEN + 1 bytes.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;  // wParam index, -1 appends
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0183;
inline constexpr UINT LB_SETCURSEL = 0x0184;  // wParam index, -1 for none
inline constexpr UINT LB_GETCURSEL = 0x0185;
inline constexpr UINT LB_GETTEXT = 0x0186;
inline constexpr UINT LB_GETTEXTLEN = 0x0187;
inline constexpr UINT LB_GETCOUNT = 0x0188;
// wParam = DDL_ file types, lParam = a pattern: adds the matching entries of
// the current directory; returns the index of the last one added.
inline constexpr UINT LB_DIR = 0x0189;
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;

// Templates. Positions and sizes are in dialog units: a quarter of the
// dialog font's average character width, an eighth of its height.
enum class ControlKind {
    PushButton,
    DefPushButton,
    CheckBox,     // BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE in style, else plain
    RadioButton,  // BS_AUTORADIOBUTTON in style, else plain
    GroupBox,
    Static,  // SS_LEFT, SS_CENTER or SS_RIGHT
    Icon,
    Edit,
    ListBox,
    ScrollBar,
};

// Controls are always created visible; style adds to what the kind implies.
struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = 0;
    std::string text;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
};

struct DialogTemplate {
    std::string caption;
    int x = 0;  // from the owner's client area
    int y = 0;
    int cx = 0;  // client area
    int cy = 0;
    DWORD style = 0;
    std::vector<ControlTemplate> controls;
};

// Names are matched without regard to case; a second registration of a
// name replaces the first.
void RegisterDialogResource(const std::string& name, DialogTemplate dialog);

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Modal: returns EndDialog's result, or -1 when the template is unknown, a
// control could not be made, or the loop ended without EndDialog (WM_QUIT,
// a test script that ran dry). The owner is disabled while the dialog runs.
int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                   LPARAM initParam);
// Modeless: shown at once; null on failure. The program destroys it.
HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam);
BOOL EndDialog(HWND dlg, int result);
// What a dialog does with a message its procedure left alone.
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// TRUE, after dispatching it, when msg is for dlg or one of its controls.
// Enter and Escape press the default and the Cancel button.
BOOL IsDialogMessage(HWND dlg, MSG* msg);

// Controls by identifier.
HWND GetDlgItem(HWND dlg, int id);
BOOL SetDlgItemText(HWND dlg, int id, const char* text);
// Copies at most maxCount - 1 characters and a NUL; returns the count.
int GetDlgItemText(HWND dlg, int id, char* buffer, int maxCount);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
// Spaces around the number are allowed; *translated is FALSE for anything
// else or a value outside the type.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
// Checks check and clears every other button whose id is in [first, last].
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
UINT IsDlgButtonChecked(HWND dlg, int id);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// The next (or previous) enabled, visible WS_TABSTOP control after ctl,
// wrapping around; the first one when ctl is null.
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);

// Average character width (low word) and height (high word) of the dialog
// font, in pixels.
LONG GetDialogBaseUnits();
// Dialog units to pixels, in place.
BOOL MapDialogRect(HWND dlg, RECT* rect);

// Message boxes.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;

// Text may hold "\n" line breaks; a null caption is "Error". Escape and
// the close box answer IDCANCEL when there is a Cancel button and IDOK for
// MB_OK; the yes/no and abort/retry/ignore boxes must be answered with a
// button. The owner is disabled while the box is open.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The same for a text that holds a file name: its bytes are UTF-8, as the
// file system's names are, not the program's 8-bit character set.
int MessageBoxUtf8(HWND owner, const std::string& text, const char* caption, UINT type);

// Directory listings.
inline constexpr UINT DDL_READWRITE = 0x0000;
// Hidden entries (names starting with a dot) as well.
inline constexpr UINT DDL_HIDDEN = 0x0002;
inline constexpr UINT DDL_DIRECTORY = 0x0010;
// There are no drives here: asking for them adds nothing.
inline constexpr UINT DDL_DRIVES = 0x4000;
// Only the types asked for; without DIRECTORY or DRIVES that is plain
// files.
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;

// path (in and out, at least 128 bytes) is a pattern with an optional
// directory part ("sub/*.QMD", "../", "*.*"), or a directory alone, which
// means "*.*" there; "\" separates like "/". Makes that directory current,
// leaves only the pattern in path, fills the list box (when idListBox
// is not 0) with the matching files (patterns with * and ? match without
// regard to case), "[name]" for directories and "[..]" above, and shows the
// directory in the static idStaticPath (when not 0) as its characters. FALSE, with nothing
// changed, when the directory cannot be read or the list box is missing.
int DlgDirList(HWND dlg, char* path, int idListBox, int idStaticPath, UINT fileType);
// The list box's selection into out (at least 128 bytes): "name/" and TRUE
// for a directory, the name and FALSE for a file; FALSE and "" without a
// selection. Names are in the file system's bytes.
BOOL DlgDirSelect(HWND dlg, char* out, int idListBox);
// The same for paths and names of any length, nothing cut; "\" is a
// character of a name, as it is on this file system.
int DlgDirList(HWND dlg, std::string* path, int idListBox, int idStaticPath, UINT fileType);
BOOL DlgDirSelect(HWND dlg, std::string* out, int idListBox);

// The text of an edit or a static as a name in the file system's bytes
// (UTF-8), shown as the characters it stands for rather than as ANSI text.
// FALSE (and "") for other controls.
BOOL SetDlgItemFileName(HWND dlg, int id, const std::string& name);
std::string GetDlgItemFileName(HWND dlg, int id);
