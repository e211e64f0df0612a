/*
 * Gives each command pointer a callable default, so a caller can go through them without a null
 * check before the real handlers are assigned. Defaults with a result report that no work was
 * done: zero for a save, IDCANCEL for the dialog, false for paste. A handler takes over by plain
 * assignment to the pointer.
 */
#include "state/command_seams.h"

#include "platform/windowing/dialog.h"

namespace {

void DoNothing(HWND) {}
LRESULT NothingSaved(HWND) {
    return 0;
}
int NoSetupDocumentDialog(HWND) {
    return IDCANCEL;
}
void NoFontMenuCommand(HWND, UINT) {}
bool NothingToPaste() {
    return false;
}
void NoFontMenuRefresh(HWND) {}
void NoSizesMenuFace() {}
void NoFontMenuCheckMarks(HMENU, int) {}
void NoFormatToRender(HWND, UINT) {}
// IDNO lets the caller go on without saving, where IDCANCEL would make it stop.
int NoQuestionAsked(HWND, const std::string&) {
    return IDNO;
}

}  // namespace

void (*newCommand)(HWND) = DoNothing;
void (*openCommand)(HWND) = DoNothing;
LRESULT (*saveCommand)(HWND) = NothingSaved;
LRESULT (*saveAsCommand)(HWND) = NothingSaved;
void (*printCommand)(HWND) = DoNothing;
int (*setupDocumentDialog)(HWND) = NoSetupDocumentDialog;
void (*setupPrinterCommand)(HWND) = DoNothing;
void (*copyCommand)(HWND) = DoNothing;
void (*pasteCommand)(HWND) = DoNothing;
void (*clearClipboardCommand)(HWND) = DoNothing;
void (*fontMenuCommand)(HWND, UINT) = NoFontMenuCommand;
bool (*clipboardHasPastable)() = NothingToPaste;
void (*refreshFontMenus)(HWND) = NoFontMenuRefresh;
void (*forgetSizesMenuFace)() = NoSizesMenuFace;
void (*fontMenuCheckMarks)(HMENU, int) = NoFontMenuCheckMarks;
void (*renderClipboardFormat)(HWND, UINT) = NoFormatToRender;
void (*renderAllClipboardFormats)(HWND) = DoNothing;
void (*clipboardDestroyed)(HWND) = DoNothing;
int (*askSaveChanges)(HWND, const std::string&) = NoQuestionAsked;
